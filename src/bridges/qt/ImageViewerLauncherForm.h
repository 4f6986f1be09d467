#pragma once
// The small modal form in which the user picks one of several configured
// outside viewers for the 3D images.

#include "options/ImageViewerTypes.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TRQImageViewerLauncherForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQImageViewerLauncherForm(QWidget* parent = nullptr);

    // Shows the viewers except Zovuz ones, in order; selects the first line.
    void SetViewers(TRQImageViewerInfoVector viewers);
    // Selects the entry with the GUID (letter case ignored), else the first.
    void SetSelectedGuid(const std::string& guid);
    // The selected entry, or a cleared record when none is selected.
    TRQImageViewerInfo GetSelectedViewer() const;

    QListWidget* GetListBox() const { return ListBoxViewers; }
    QPushButton* GetOkButton() const { return ButtonOK; }
    QPushButton* GetCancelButton() const { return ButtonCancel; }

private:
    TRQImageViewerInfoVector Viewers;
    QLabel* LabelSelectViewer = nullptr;
    QListWidget* ListBoxViewers = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
};
