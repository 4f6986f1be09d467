#pragma once
// The modal patient search window: criteria at the top, the hit list (sorted
// once per change by the search model's row order), and the command buttons.
// The logic lives in TRQPatientSearchModel; this window binds its controls to
// it. The hit list is a view over the search model's rows: a row's texts are
// made when the view asks for them (the rows it paints), not per hit up front.

#include <QDialog>
#include <QTimer>

#include "patients/PatientSearchLayout.h"
#include "patients/PatientSearchModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;
class TDateEditPicker;
class TPatientSearchRows;
class TRQSizeGrip;

class TFormPatientSearch : public QDialog, public IRQPatientSearchForm {
    Q_OBJECT
public:
    explicit TFormPatientSearch(TRQPatientSearch& owner, QWidget* parent = nullptr);
    ~TFormPatientSearch() override;

    // IRQPatientSearchForm
    int ShowModal() override;
    void Abort() override;

    TRQPatientSearchModel& Model() { return model_; }
    // The hit list; its model() holds the shown rows (DisplayRole texts).
    QTreeView* ListView() const { return list_; }
    QLineEdit* EditLastName() const { return editLastName_; }
    QLineEdit* EditFirstName() const { return editFirstName_; }
    QLineEdit* EditInitials() const { return editInitials_; }
    TDateEditPicker* DatePicker() const { return datePicker_; }
    QComboBox* IDSelector() const { return idSelector_; }
    QLineEdit* EditID() const { return editID_; }
    QComboBox* LastImage() const { return lastImage_; }
    QComboBox* Modality() const { return modality_; }
    QPushButton* ButtonSearch() const { return buttonSearch_; }
    QPushButton* ButtonNew() const { return buttonNew_; }
    QPushButton* ButtonDelete() const { return buttonDelete_; }
    QPushButton* ButtonInfo() const { return buttonInfo_; }
    QPushButton* ButtonCleanUp() const { return buttonCleanUp_; }
    QPushButton* ButtonOpen() const { return buttonOpen_; }
    QPushButton* ButtonClose() const { return buttonClose_; }
    QLabel* LabelLastImage() const { return labelLastImage_; }
    const TRQPatientSearchSettings& Settings() const { return settings_; }

    // The result the window closed with (TRQSearchModalResult).
    int GetModalResult() const { return modalResult_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadControls();
    void WriteControls();
    void RebuildRows();
    void ShowSelection();
    void UpdateButtons();
    void Arrange();
    void CloseWith(int result);
    void WriteSettings();
    void UpdateHeaderMarks();
    std::string Tr(const std::string& text) const;

    TRQPatientSearch& owner_;
    TRQPatientSearchModel model_;
    TRQPatientSearchSettings settings_;
    QWidget* panelCriteria_ = nullptr;
    QLabel* labelLastName_ = nullptr;
    QLabel* labelFirstName_ = nullptr;
    QLabel* labelDoB_ = nullptr;
    QLabel* labelLastImage_ = nullptr;
    QLabel* labelModality_ = nullptr;
    QLineEdit* editLastName_ = nullptr;
    QLineEdit* editFirstName_ = nullptr;
    QLineEdit* editInitials_ = nullptr;
    TDateEditPicker* datePicker_ = nullptr;
    QComboBox* idSelector_ = nullptr;
    QLineEdit* editID_ = nullptr;
    QComboBox* lastImage_ = nullptr;
    QComboBox* modality_ = nullptr;
    QPushButton* buttonSearch_ = nullptr;
    QTreeView* list_ = nullptr;
    TPatientSearchRows* rows_ = nullptr;
    QPushButton* buttonNew_ = nullptr;
    QPushButton* buttonDelete_ = nullptr;
    QPushButton* buttonInfo_ = nullptr;
    QPushButton* buttonCleanUp_ = nullptr;
    QPushButton* buttonOpen_ = nullptr;
    QPushButton* buttonClose_ = nullptr;
    TRQSizeGrip* grip_ = nullptr;
    QTimer timer_;
    int modalResult_ = rqsmNone;
    bool rebuilding_ = false;
    bool shownOnce_ = false;
};

// The window maker for TRQPatientSearch::FormFactory.
TRQPatientSearchFormFactory PatientSearchWindowFactory();
