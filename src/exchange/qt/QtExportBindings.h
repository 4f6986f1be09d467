#pragma once
// The Qt side of the export jobs: the progress window (TRQProgressForm) as
// the job frame drives it, and the folder question.

#include <memory>
#include <string>

#include <QPointer>

#include "exchange/CustomExporter.h"

class QWidget;
class TRQFileManager;
class TRQFullPatientExporter;
class TRQProgressForm;

class TRQQtExportProgressWindow : public IRQExportProgressWindow {
public:
    explicit TRQQtExportProgressWindow(QWidget* parent);
    ~TRQQtExportProgressWindow() override;

    void SetStatusText(const std::string& text) override;
    void SetProgress(int value) override;
    void SetCancelEnabled(bool enabled) override;
    void StartTimer() override;
    void ShowModal() override;

    TRQProgressForm* GetForm() const { return Form; }

private:
    TRQProgressForm* Form;
};

// The folder question of an export: the folder dialog with the title,
// starting in folder; the chosen folder (with a trailing separator) replaces
// it. False when cancelled.
bool AskExportFolder(QWidget* parent, const std::string& title, std::string& folder);

// Gives the exporter its progress window and folder question over Qt.
void BindExporterToQt(TRQFullPatientExporter& exporter, QWidget* parent);

// Gives the file manager its windows over Qt: the export file dialog, the
// tomography import dialog (which reads the chosen files through it), its
// message boxes, the choice among the patients of an import, the quick
// export's progress window and warnings, and the renderer of information
// bands. Whatever creates the file manager calls it.
void BindFileManagerToQt(TRQFileManager& manager, QWidget* parent);
