#pragma once
// The modal dialog of one DICOM attribute (tag, VR, name, value) over the
// editor logic of dicomnet/DcmValueEditorModel.h.

#include <QDialog>

#include "dicomnet/DcmValueEditorModel.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormDcmValueEditor : public QDialog {
    Q_OBJECT
public:
    explicit TFormDcmValueEditor(TDcmValueEditorModel& model, QWidget* parent = nullptr);

    // Shows the dialog modally; true when it closed with OK.
    bool Execute();

    QLineEdit* EditTag = nullptr;
    QComboBox* ComboBoxVR = nullptr;
    QLineEdit* EditName = nullptr;
    QPlainTextEdit* MemoValue = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ButtonOKClick();
    void Refresh();
    QWidget* ControlOf(TDcmValueEditorControl control) const;

    TDcmValueEditorModel& Model;
    bool Filling = false;
};

// Runs the dialog for the model (the viewer's editor port).
bool ExecuteDcmValueEditor(TDcmValueEditorModel& model, QWidget* parent);
