#pragma once
// A stand-alone "DICOM settings" dialog over TDcmNetConfigPages alone: the six
// network pages (TDcmNetConfigPage), each with the settings that the DICOM
// configuration's own dialog would show beside it (the retired command
// elements, the worklist visibility and study options, storing on save and
// the automatic delete), and OK, Cancel and Apply.

#include <QDialog>

#include <vector>

#include "dicomnet/DcmNetConfigPages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDcmNetConfigPage;

class TFormDcmNetConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFormDcmNetConfig(TDcmNetConfigPages& pages, QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QLineEdit* EditAETitle = nullptr;
    QSpinBox* SpinTimeout = nullptr;
    QPlainTextEdit* MemoVerificationNodes = nullptr;
    QLineEdit* EditInitiatorNameForCmdMsg = nullptr;
    QLineEdit* EditReceiverNameForCmdMsg = nullptr;
    QCheckBox* CheckBoxSendLengthToEndInCmdMsg = nullptr;
    QCheckBox* CheckBoxSendRecognitionCodeInCmdMsg = nullptr;
    QCheckBox* CheckBoxSendMsgIDInCmdResponse = nullptr;
    QCheckBox* CheckBoxSendPriorityInCmdResponse = nullptr;
    QLineEdit* EditWorklistNode = nullptr;
    QComboBox* ComboBoxWklistItemVisibility = nullptr;
    QCheckBox* CheckBoxCopySchedProcStepDesc = nullptr;
    QCheckBox* CheckBoxCopyReqProcDesc = nullptr;
    QComboBox* ComboBoxDateTimeForStudies = nullptr;
    QCheckBox* CheckBoxStoreOnSave = nullptr;
    QPlainTextEdit* MemoStorageNodes = nullptr;
    QLineEdit* EditQueueFolder = nullptr;
    QComboBox* ComboBoxDeleteCommittedSeries = nullptr;
    QLineEdit* EditPrintNode = nullptr;
    QSpinBox* SpinMaxPrintWidth = nullptr;
    QSpinBox* SpinMaxPrintHeight = nullptr;
    QCheckBox* CheckBoxReqImgSize = nullptr;
    QLineEdit* EditQueryNode = nullptr;
    QSpinBox* SpinScpPort = nullptr;
    QLineEdit* EditScpAddress = nullptr;
    QLineEdit* EditScpFolder = nullptr;
    QSpinBox* SpinCommitmentPort = nullptr;
    QCheckBox* CheckBoxShowAllScpMessages = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonApply = nullptr;

private:
    void Fill();
    void UpdateApply();
    TDcmNetConfigPages& Model;
    std::vector<TDcmNetConfigPage*> NetPages;
    bool Filling = false;
};
