#pragma once
// The "DICOM Info" form of TDcmInfoDialog: the data tree viewer (sorted by
// tag, override mode), OK stores the changes, Ctrl+C copies the text listing.

#include <QDialog>

#include "dicomnet/DcmInfoDialog.h"

class TDcmXmlViewer;
class QPushButton;

class TFormDcmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormDcmInfo(TDcmInfoDialog& owner, QWidget* parent = nullptr);

    TDcmXmlViewer* Viewer = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The placement the owner keeps for the next opening.
    void KeepPlacement();

    TDcmInfoDialog& Owner;
    bool Loaded = false;
};

void BindDcmInfoForm(TDcmInfoDialog& dialog);
