#pragma once
// The modal study editor window ("Study editor"): the patient (read only),
// the study's date, time, modality, accession number, study ID, instance
// UID, description and referring physician, and the pages "Comments" and
// "Additional Tags". The logic lives in TRQStudyEditorModel.

#include <QDialog>

#include "patients/StudyEditor.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TDateEditPicker;
class TRQNameEditor;
class TTimeEdit;

// The tag viewer of the "Additional Tags" page: its widget and its port.
struct TRQStudyTagViewerParts {
    QWidget* Widget = nullptr;
    IRQStudyTagViewer* Viewer = nullptr;
};
using TRQStudyTagViewerFactory = std::function<TRQStudyTagViewerParts(QWidget* parent)>;
// The program installs the DICOM data viewer here; without one the page
// shows no viewer and the data set is kept as it was loaded.
void SetStudyTagViewerFactory(TRQStudyTagViewerFactory factory);

class TFormStudyEditor : public QDialog, public IRQStudyEditorForm {
    Q_OBJECT
public:
    explicit TFormStudyEditor(TRQStudyEditor& owner, QWidget* parent = nullptr);
    ~TFormStudyEditor() override;

    bool ShowModal() override;
    void SetBounds(const TRQSizeInfo& bounds) override;

    TRQStudyEditorModel& Model() { return model_; }
    QLineEdit* EditPatientName() const { return patientName_; }
    QLineEdit* EditPatientID() const { return patientID_; }
    TDateEditPicker* DateEditPicker() const { return date_; }
    TTimeEdit* TimeEdit() const { return time_; }
    QComboBox* ComboBoxModality() const { return modality_; }
    QLineEdit* EditAccNumber() const { return accession_; }
    QLineEdit* EditStudyID() const { return studyID_; }
    QLineEdit* EditStudyUID() const { return uid_; }
    QLineEdit* EditStudyDesc() const { return description_; }
    TRQNameEditor* NameEditorRefPhys() const { return physician_; }
    QPlainTextEdit* MemoComments() const { return comments_; }
    QTabWidget* PageControl() const { return pages_; }
    QWidget* TagViewerWidget() const { return viewerWidget_; }
    IRQStudyTagViewer* TagViewer() const { return viewer_; }
    QPushButton* ButtonSave() const { return save_; }
    QPushButton* ButtonCancel() const { return cancel_; }

    void ReadControls();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void WriteControls();

    TRQStudyEditor& owner_;
    TRQStudyEditorModel model_;
    QLineEdit* patientName_ = nullptr;
    QLineEdit* patientID_ = nullptr;
    TDateEditPicker* date_ = nullptr;
    TTimeEdit* time_ = nullptr;
    QComboBox* modality_ = nullptr;
    QLineEdit* accession_ = nullptr;
    QLineEdit* studyID_ = nullptr;
    QLineEdit* uid_ = nullptr;
    QLineEdit* description_ = nullptr;
    TRQNameEditor* physician_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* comments_ = nullptr;
    QWidget* viewerWidget_ = nullptr;
    IRQStudyTagViewer* viewer_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool shown_ = false;
};

TRQStudyEditorFormFactory StudyEditorWindowFactory();
