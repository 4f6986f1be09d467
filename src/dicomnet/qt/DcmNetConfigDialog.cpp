#include "dicomnet/qt/DcmNetConfigDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dicomnet/qt/DcmNetConfigPage.h"

TFormDcmNetConfig::TFormDcmNetConfig(TDcmNetConfigPages& pages, QWidget* parent) : QDialog(parent), Model(pages)
{
    setWindowTitle(tr("DICOM settings"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    // Each tab: the network page of its group, then what this dialog shows
    // itself beside it.
    auto page = [this](TDcmNetConfigGroup group) {
        auto* tab = new QWidget;
        auto* column = new QVBoxLayout(tab);
        auto* content = new TDcmNetConfigPage(Model, group, tab);
        column->addWidget(content);
        auto* extras = new QFormLayout;
        column->addLayout(extras);
        column->addStretch(1);
        NetPages.push_back(content);
        Pages->addTab(tab, tr(DcmNetConfigPageCaptions()[group].c_str()));
        return std::pair{content, extras};
    };
    auto [general, generalExtras] = page(dncGeneral);
    EditAETitle = general->EditAETitle;
    SpinTimeout = general->SpinTimeout;
    MemoVerificationNodes = general->MemoVerificationNodes;
    auto* retired = new QGroupBox(tr("Retired Command Elements"));
    auto* retiredForm = new QFormLayout(retired);
    EditInitiatorNameForCmdMsg = new QLineEdit;
    EditInitiatorNameForCmdMsg->setMaxLength(16);
    retiredForm->addRow(tr("Initiator name for command messages"), EditInitiatorNameForCmdMsg);
    EditReceiverNameForCmdMsg = new QLineEdit;
    EditReceiverNameForCmdMsg->setMaxLength(16);
    retiredForm->addRow(tr("Receiver name for command messages"), EditReceiverNameForCmdMsg);
    CheckBoxSendLengthToEndInCmdMsg = new QCheckBox(tr("Send Length to End (0000,0001) in command messages"));
    retiredForm->addRow(CheckBoxSendLengthToEndInCmdMsg);
    CheckBoxSendRecognitionCodeInCmdMsg = new QCheckBox(tr("Send Recognition Code (0000,0010) in command messages"));
    retiredForm->addRow(CheckBoxSendRecognitionCodeInCmdMsg);
    CheckBoxSendMsgIDInCmdResponse = new QCheckBox(tr("Send Message ID (0000,0110) in command response messages"));
    retiredForm->addRow(CheckBoxSendMsgIDInCmdResponse);
    CheckBoxSendPriorityInCmdResponse = new QCheckBox(tr("Send Priority (0000,0700) in command response messages"));
    retiredForm->addRow(CheckBoxSendPriorityInCmdResponse);
    generalExtras->addRow(retired);
    auto [worklistPage, worklist] = page(dncWorklist);
    EditWorklistNode = worklistPage->EditWorklistNode;
    ComboBoxWklistItemVisibility = new QComboBox;
    ComboBoxWklistItemVisibility->addItems(
        {tr("None"), tr("Older than current date"), tr("Stored (older than current date)")});
    worklist->addRow(tr("Hide following worklist items:"), ComboBoxWklistItemVisibility);
    CheckBoxCopySchedProcStepDesc = new QCheckBox(tr("Copy Scheduled Procedure Step Description To Study Description"));
    worklist->addRow(CheckBoxCopySchedProcStepDesc);
    CheckBoxCopyReqProcDesc = new QCheckBox(tr("Copy Requested Procedure Description To Study Description"));
    worklist->addRow(CheckBoxCopyReqProcDesc);
    ComboBoxDateTimeForStudies = new QComboBox;
    ComboBoxDateTimeForStudies->addItems(
        {tr("Use Scheduled Procedure Step date and time"), tr("Use current date and time")});
    worklist->addRow(tr("Study date/time"), ComboBoxDateTimeForStudies);
    auto [storagePage, storage] = page(dncStorage);
    MemoStorageNodes = storagePage->MemoStorageNodes;
    EditQueueFolder = storagePage->EditQueueFolder;
    CheckBoxStoreOnSave = new QCheckBox(tr("Store images automatically when saving"));
    storage->addRow(CheckBoxStoreOnSave);
    ComboBoxDeleteCommittedSeries = new QComboBox;
    ComboBoxDeleteCommittedSeries->addItems(
        {tr("no automatic delete"), tr("delete immediately after commitment"), tr("delete 12 hours after commitment"),
         tr("delete 24 hours after commitment"), tr("delete 48 hours after commitment")});
    storage->addRow(tr("Automatic delete for committed images"), ComboBoxDeleteCommittedSeries);
    auto [print, printExtras] = page(dncPrint);
    EditPrintNode = print->EditPrintNode;
    SpinMaxPrintWidth = print->SpinMaxPrintWidth;
    SpinMaxPrintHeight = print->SpinMaxPrintHeight;
    CheckBoxReqImgSize = print->CheckBoxReqImgSize;
    auto [query, queryExtras] = page(dncQueryRetrieve);
    EditQueryNode = query->EditQueryNode;
    auto [scp, scpExtras] = page(dncStorageScp);
    SpinScpPort = scp->SpinScpPort;
    EditScpAddress = scp->EditScpAddress;
    EditScpFolder = scp->EditScpFolder;
    SpinCommitmentPort = scp->SpinCommitmentPort;
    CheckBoxShowAllScpMessages = scp->CheckBoxShowAllScpMessages;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(tr("OK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(tr("Cancel"));
    ButtonApply = new QPushButton(tr("Apply"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonApply);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (Model.Apply())
            accept();
        UpdateApply();
    });
    connect(ButtonApply, &QPushButton::clicked, this, [this] {
        Model.Apply();
        UpdateApply();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The network pages change the model themselves; the Apply button follows.
    for (TDcmNetConfigPage* netPage : NetPages)
        connect(netPage, &TDcmNetConfigPage::Changed, this, [this] { UpdateApply(); });

    auto change = [this](TDcmNetConfigGroup group, std::function<void(TDcmNetPageSettings&)> edit) {
        if (Filling)
            return;
        Model.Change(group, edit);
        UpdateApply();
    };
    connect(EditInitiatorNameForCmdMsg, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncGeneral, [t](TDcmNetPageSettings& s) { s.SendInitiatorNameTag = t.toStdString(); });
    });
    connect(EditReceiverNameForCmdMsg, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncGeneral, [t](TDcmNetPageSettings& s) { s.SendReceiverNameTag = t.toStdString(); });
    });
    connect(CheckBoxSendLengthToEndInCmdMsg, &QCheckBox::toggled, this,
            [=, this](bool on) { change(dncGeneral, [on](TDcmNetPageSettings& s) { s.SendLengthToEndTag = on; }); });
    connect(CheckBoxSendRecognitionCodeInCmdMsg, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncGeneral, [on](TDcmNetPageSettings& s) { s.SendRecognitionCodeTag = on; });
    });
    connect(CheckBoxSendMsgIDInCmdResponse, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncGeneral, [on](TDcmNetPageSettings& s) { s.SendMessageIDTagInResponse = on; });
    });
    connect(CheckBoxSendPriorityInCmdResponse, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncGeneral, [on](TDcmNetPageSettings& s) { s.SendPriorityTagInResponse = on; });
    });
    connect(ComboBoxWklistItemVisibility, qOverload<int>(&QComboBox::currentIndexChanged), this, [=, this](int i) {
        change(dncWorklist, [i](TDcmNetPageSettings& s) { s.ItemVisibility = VisibilityFromItem(i); });
    });
    connect(CheckBoxCopySchedProcStepDesc, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncWorklist, [on](TDcmNetPageSettings& s) { s.CopySchedProcStepDescToStudyDesc = on; });
    });
    connect(CheckBoxCopyReqProcDesc, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncWorklist, [on](TDcmNetPageSettings& s) { s.CopyReqProcDescToStudyDesc = on; });
    });
    connect(ComboBoxDateTimeForStudies, qOverload<int>(&QComboBox::currentIndexChanged), this, [=, this](int i) {
        change(dncWorklist, [i](TDcmNetPageSettings& s) { s.DateTimeSourceForStudies = i == 1 ? 2 : 1; });
    });
    connect(CheckBoxStoreOnSave, &QCheckBox::toggled, this,
            [=, this](bool on) { change(dncStorage, [on](TDcmNetPageSettings& s) { s.StoreImagesAfterSave = on; }); });
    connect(ComboBoxDeleteCommittedSeries, qOverload<int>(&QComboBox::currentIndexChanged), this, [=, this](int i) {
        change(dncStorage, [i](TDcmNetPageSettings& s) {
            AutoDeleteFromItem(i, s.DeleteCommittedSeries, s.DeleteDelayAfterCommitment);
        });
    });
    Fill();
}

void TFormDcmNetConfig::Fill()
{
    Filling = true;
    const TDcmNetPageSettings& s = Model.Get();
    for (TDcmNetConfigPage* netPage : NetPages)
        netPage->Fill();
    EditInitiatorNameForCmdMsg->setText(QString::fromStdString(s.SendInitiatorNameTag.substr(0, 16)));
    EditReceiverNameForCmdMsg->setText(QString::fromStdString(s.SendReceiverNameTag.substr(0, 16)));
    CheckBoxSendLengthToEndInCmdMsg->setChecked(s.SendLengthToEndTag);
    CheckBoxSendRecognitionCodeInCmdMsg->setChecked(s.SendRecognitionCodeTag);
    CheckBoxSendMsgIDInCmdResponse->setChecked(s.SendMessageIDTagInResponse);
    CheckBoxSendPriorityInCmdResponse->setChecked(s.SendPriorityTagInResponse);
    ComboBoxWklistItemVisibility->setCurrentIndex(VisibilityItem(s.ItemVisibility));
    CheckBoxCopySchedProcStepDesc->setChecked(s.CopySchedProcStepDescToStudyDesc);
    CheckBoxCopyReqProcDesc->setChecked(s.CopyReqProcDescToStudyDesc);
    ComboBoxDateTimeForStudies->setCurrentIndex(s.DateTimeSourceForStudies == 2 ? 1 : 0);
    CheckBoxStoreOnSave->setChecked(s.StoreImagesAfterSave);
    ComboBoxDeleteCommittedSeries->setCurrentIndex(
        AutoDeleteItem(s.DeleteCommittedSeries, s.DeleteDelayAfterCommitment));
    Filling = false;
    UpdateApply();
}

void TFormDcmNetConfig::UpdateApply() { ButtonApply->setEnabled(Model.IsApplyEnabled()); }
