#pragma once
// The modal patient editor window ("Patient info"): the patient's names,
// identifiers, providers, contact data, tooth map type and notes, in a view
// state and an edit state. The logic lives in TRQPatientEditorModel; this
// window binds its controls to it.

#include <QDialog>

#include <array>
#include <utility>
#include <vector>

#include "patients/PatientEditorModel.h"

class TRQComboBox;

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDateEditPicker;
class TRQSizeGrip;

class TFormPatientEditor : public QDialog, public IRQPatientEditorForm {
    Q_OBJECT
public:
    explicit TFormPatientEditor(TRQPatientEditor& owner, QWidget* parent = nullptr);
    ~TFormPatientEditor() override;

    // IRQPatientEditorForm
    int ShowModal() override;
    void Abort() override;

    TRQPatientEditorModel& Model() { return model_; }
    // The edit of a plain text field (null for date, gender, physician, notes).
    QLineEdit* FieldEdit(TRQPatientEditorField field) const { return edits_[static_cast<std::size_t>(field)]; }
    QLabel* FieldLabel(TRQPatientEditorField field) const { return labels_[static_cast<std::size_t>(field)]; }
    QLineEdit* EditThirdPartySWID() const { return editBridge_; }
    QLineEdit* EditLastImage() const { return editLastImage_; }
    QLabel* LabelLastImage() const { return labelLastImage_; }
    TDateEditPicker* DateEditPickerDoB() const { return date_; }
    TRQComboBox* ComboBoxGender() const { return gender_; }
    QRadioButton* RadioButtonTMPermanent() const { return permanent_; }
    QRadioButton* RadioButtonTMDeciduous() const { return deciduous_; }
    QPlainTextEdit* MemoNotes() const { return notes_; }
    QPushButton* ButtonEdit() const { return buttonEdit_; }
    QPushButton* ButtonSave() const { return buttonSave_; }
    QPushButton* ButtonOpen() const { return buttonOpen_; }
    QPushButton* ButtonClose() const { return buttonClose_; }
    QPushButton* ButtonCancel() const { return buttonCancel_; }
    // The button Escape answers.
    QPushButton* CancelButton() const;

    // Copies the controls into the model (before the model reads them).
    void ReadControls();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* AddLabel(QWidget* parent, const char* text);
    QLineEdit* AddEdit(QWidget* parent, TRQPatientEditorField field);
    void WriteControls();
    void ApplyState();
    void FocusTarget(int target);
    void Retranslate();
    QString Tr(const char* text) const;

    TRQPatientEditor& owner_;
    TRQPatientEditorModel model_;
    std::array<QLineEdit*, kPatientEditorFieldCount> edits_{};
    std::array<QLabel*, kPatientEditorFieldCount> labels_{};
    std::vector<std::pair<QWidget*, const char*>> texts_;
    QLineEdit* editBridge_ = nullptr;
    QLineEdit* editLastImage_ = nullptr;
    QLabel* labelLastImage_ = nullptr;
    TDateEditPicker* date_ = nullptr;
    TRQComboBox* gender_ = nullptr;
    QRadioButton* permanent_ = nullptr;
    QRadioButton* deciduous_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* buttonEdit_ = nullptr;
    QPushButton* buttonSave_ = nullptr;
    QPushButton* buttonOpen_ = nullptr;
    QPushButton* buttonClose_ = nullptr;
    QPushButton* buttonCancel_ = nullptr;
    TRQSizeGrip* grip_ = nullptr;
};

// Makes the editor's window.
TRQPatientEditorFormFactory PatientEditorWindowFactory();
