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

namespace {
std::string LinesToNodes(const QString& text)
{
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines.join(';').toStdString();
}

QString NodesToLines(const std::vector<TDcmNetNode>& nodes)
{
    return QString::fromStdString(NodesToText(nodes)).replace(';', '\n');
}

QString NodeText(const TDcmNetNode& node)
{
    return node.Host.empty() ? QString() : QString::fromStdString(NodesToText({node}));
}

TDcmNetNode NodeFromEdit(const QString& text)
{
    const auto nodes = NodesFromText(text.trimmed().toStdString());
    return nodes.empty() ? TDcmNetNode{"", "", 104} : nodes.front();
}
}  // namespace

TFormDcmNetConfig::TFormDcmNetConfig(TDcmNetConfigPages& pages, QWidget* parent) : QDialog(parent), Model(pages)
{
    setWindowTitle(tr("DICOM settings"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    auto page = [this](int index) {
        auto* widget = new QWidget;
        auto* form = new QFormLayout(widget);
        Pages->addTab(widget, tr(DcmNetConfigPageCaptions()[static_cast<std::size_t>(index)].c_str()));
        return form;
    };
    auto* general = page(0);
    EditAETitle = new QLineEdit;
    EditAETitle->setMaxLength(16);
    general->addRow(tr("Application entity title"), EditAETitle);
    SpinTimeout = new QSpinBox;
    SpinTimeout->setRange(1, 600);
    general->addRow(tr("Time-out (seconds)"), SpinTimeout);
    MemoVerificationNodes = new QPlainTextEdit;
    general->addRow(tr("Applications (TITLE@host:port)"), MemoVerificationNodes);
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
    general->addRow(retired);
    auto* worklist = page(1);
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
    auto* storage = page(2);
    CheckBoxStoreOnSave = new QCheckBox(tr("Store images automatically when saving"));
    storage->addRow(CheckBoxStoreOnSave);
    MemoStorageNodes = new QPlainTextEdit;
    storage->addRow(tr("Destinations (TITLE@host:port)"), MemoStorageNodes);
    EditQueueFolder = new QLineEdit;
    storage->addRow(tr("Queue folder"), EditQueueFolder);
    ComboBoxDeleteCommittedSeries = new QComboBox;
    ComboBoxDeleteCommittedSeries->addItems(
        {tr("no automatic delete"), tr("delete immediately after commitment"), tr("delete 12 hours after commitment"),
         tr("delete 24 hours after commitment"), tr("delete 48 hours after commitment")});
    storage->addRow(tr("Automatic delete for committed images"), ComboBoxDeleteCommittedSeries);
    auto* print = page(3);
    EditPrintNode = new QLineEdit;
    print->addRow(tr("Printer (TITLE@host:port)"), EditPrintNode);
    SpinMaxPrintWidth = new QSpinBox;
    SpinMaxPrintWidth->setRange(1, 65535);
    print->addRow(tr("Largest image width"), SpinMaxPrintWidth);
    SpinMaxPrintHeight = new QSpinBox;
    SpinMaxPrintHeight->setRange(1, 65535);
    print->addRow(tr("Largest image height"), SpinMaxPrintHeight);
    CheckBoxReqImgSize = new QCheckBox(tr("Send the requested image size on free layouts"));
    print->addRow(CheckBoxReqImgSize);
    auto* query = page(4);
    EditQueryNode = new QLineEdit;
    query->addRow(tr("Archive (TITLE@host:port)"), EditQueryNode);
    auto* scp = page(5);
    SpinScpPort = new QSpinBox;
    SpinScpPort->setRange(0, 65535);
    scp->addRow(tr("Port (0: off)"), SpinScpPort);
    EditScpAddress = new QLineEdit;
    scp->addRow(tr("Address"), EditScpAddress);
    EditScpFolder = new QLineEdit;
    scp->addRow(tr("Folder"), EditScpFolder);
    SpinCommitmentPort = new QSpinBox;
    SpinCommitmentPort->setRange(0, 65535);
    scp->addRow(tr("Storage commitment port (0: none)"), SpinCommitmentPort);
    CheckBoxShowAllScpMessages = new QCheckBox(tr("Show all messages"));
    scp->addRow(CheckBoxShowAllScpMessages);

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

    auto change = [this](TDcmNetConfigGroup group, std::function<void(TDcmNetPageSettings&)> edit) {
        if (Filling)
            return;
        Model.Change(group, edit);
        UpdateApply();
    };
    connect(EditAETitle, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncGeneral, [t](TDcmNetPageSettings& s) { s.Net.AETitle = t.toStdString(); });
    });
    connect(SpinTimeout, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { change(dncGeneral, [v](TDcmNetPageSettings& s) { s.Net.TimeoutSeconds = v; }); });
    connect(MemoVerificationNodes, &QPlainTextEdit::textChanged, this, [=, this] {
        const QString t = MemoVerificationNodes->toPlainText();
        change(dncGeneral, [t](TDcmNetPageSettings& s) { s.Net.VerificationNodes = NodesFromText(LinesToNodes(t)); });
    });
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
    connect(MemoStorageNodes, &QPlainTextEdit::textChanged, this, [=, this] {
        const QString t = MemoStorageNodes->toPlainText();
        change(dncStorage, [t](TDcmNetPageSettings& s) { s.Net.StorageNodes = NodesFromText(LinesToNodes(t)); });
    });
    connect(EditQueueFolder, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncStorage, [t](TDcmNetPageSettings& s) { s.Net.StorageQueueFolder = t.toStdString(); });
    });
    connect(ComboBoxDeleteCommittedSeries, qOverload<int>(&QComboBox::currentIndexChanged), this, [=, this](int i) {
        change(dncStorage, [i](TDcmNetPageSettings& s) {
            AutoDeleteFromItem(i, s.DeleteCommittedSeries, s.DeleteDelayAfterCommitment);
        });
    });
    connect(EditPrintNode, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncPrint, [t](TDcmNetPageSettings& s) { s.Net.PrintNode = NodeFromEdit(t); });
    });
    connect(SpinMaxPrintWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { change(dncPrint, [v](TDcmNetPageSettings& s) { s.MaxPrintImageWidth = v; }); });
    connect(SpinMaxPrintHeight, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { change(dncPrint, [v](TDcmNetPageSettings& s) { s.MaxPrintImageHeight = v; }); });
    connect(CheckBoxReqImgSize, &QCheckBox::toggled, this,
            [=, this](bool on) { change(dncPrint, [on](TDcmNetPageSettings& s) { s.ReqImgSizeOnFreeLayout = on; }); });
    connect(EditQueryNode, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncQueryRetrieve, [t](TDcmNetPageSettings& s) { s.Net.QueryRetrieveNode = NodeFromEdit(t); });
    });
    connect(SpinScpPort, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { change(dncStorageScp, [v](TDcmNetPageSettings& s) { s.Net.StorageScpPort = v; }); });
    connect(EditScpAddress, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncStorageScp, [t](TDcmNetPageSettings& s) { s.Net.StorageScpAddress = t.toStdString(); });
    });
    connect(EditScpFolder, &QLineEdit::textEdited, this, [=, this](const QString& t) {
        change(dncStorageScp, [t](TDcmNetPageSettings& s) { s.Net.StorageScpFolder = t.toStdString(); });
    });
    connect(SpinCommitmentPort, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { change(dncStorageScp, [v](TDcmNetPageSettings& s) { s.Net.CommitmentPort = v; }); });
    connect(CheckBoxShowAllScpMessages, &QCheckBox::toggled, this, [=, this](bool on) {
        change(dncStorageScp, [on](TDcmNetPageSettings& s) { s.ShowAllStoreScpMessages = on; });
    });
    Fill();
}

void TFormDcmNetConfig::Fill()
{
    Filling = true;
    const TDcmNetPageSettings& s = Model.Get();
    EditAETitle->setText(QString::fromStdString(s.Net.AETitle));
    SpinTimeout->setValue(s.Net.TimeoutSeconds);
    MemoVerificationNodes->setPlainText(NodesToLines(s.Net.VerificationNodes));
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
    MemoStorageNodes->setPlainText(NodesToLines(s.Net.StorageNodes));
    EditQueueFolder->setText(QString::fromStdString(s.Net.StorageQueueFolder));
    ComboBoxDeleteCommittedSeries->setCurrentIndex(
        AutoDeleteItem(s.DeleteCommittedSeries, s.DeleteDelayAfterCommitment));
    EditPrintNode->setText(NodeText(s.Net.PrintNode));
    SpinMaxPrintWidth->setValue(s.MaxPrintImageWidth);
    SpinMaxPrintHeight->setValue(s.MaxPrintImageHeight);
    CheckBoxReqImgSize->setChecked(s.ReqImgSizeOnFreeLayout);
    EditQueryNode->setText(NodeText(s.Net.QueryRetrieveNode));
    SpinScpPort->setValue(s.Net.StorageScpPort);
    EditScpAddress->setText(QString::fromStdString(s.Net.StorageScpAddress));
    EditScpFolder->setText(QString::fromStdString(s.Net.StorageScpFolder));
    SpinCommitmentPort->setValue(s.Net.CommitmentPort);
    CheckBoxShowAllScpMessages->setChecked(s.ShowAllStoreScpMessages);
    Filling = false;
    UpdateApply();
}

void TFormDcmNetConfig::UpdateApply() { ButtonApply->setEnabled(Model.IsApplyEnabled()); }
