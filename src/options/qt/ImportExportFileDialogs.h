#pragma once
// The file dialogs of the file manager's tomography import and export: Qt's
// own (non-native) file dialog with the program's option controls added
// below its file list.

#include "options/ExportDialogOptions.h"
#include "options/VTImportSettings.h"

#include <QFileDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;

class TRQVTImportDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TRQVTImportDialog(QWidget* parent = nullptr);
    TRQVTImportSettings Settings;
    std::array<QCheckBox*, 3> Options{};
    // Starts in the default folder with the default extension; the chosen
    // files when confirmed, else none.
    QStringList Run(const QString& filter);
};

class TRQExportDialog : public QFileDialog, public IRQExportOptionArea {
    Q_OBJECT
public:
    explicit TRQExportDialog(QWidget* parent = nullptr);
    TRQExportDialogOptions Options{*this};

    QLabel* AdditionalLabel;
    std::array<QCheckBox*, 3> Additional{};
    // Options A to D: "Export individual images", "24-bit image format",
    // "Export complete stack", "Anonymize files".
    std::array<QCheckBox*, 4> OptionBoxes{};
    // "Include patient data in image" (the information band of a save-as).
    QCheckBox* PatientData;
    QLabel* ChoiceLabel;
    QComboBox* Choices;
    // "Following files will be created:" and the file the name typed gives
    // (the default extension added to a name without one).
    QLabel* FilesLabel;
    QLabel* FilesList;

    void SetAdditionalVisible(bool visible) override;
    void SetAdditionalEnabled(int index, bool enabled) override;
    void SetAdditionalChecked(int index, bool checked) override;
    void SetOptionChecked(int index, bool checked) override;
    bool GetOptionChecked(int index) const override;
    void SetOptionEnabled(int index, bool enabled) override;
    void SetChoices(const std::vector<std::string>& texts) override;
    void SetChoiceIndex(int index) override;

private:
    void ShowCreatedFiles(const QString& typed);
};
