/*
 * Shows one group of the network settings as a form and passes the user's edits to a shared model.
 * The constructor builds and connects the controls of the page's group, then calls Fill, which
 * copies the model's values into them. From then on an edit runs from a control's signal through
 * Change into the model, and Changed is emitted afterwards. The Filling flag keeps Fill's own
 * writes from coming back as edits. The free functions convert node lists to and from text and
 * plug the pages into the DICOM settings dialog.
 */
#include "dicomnet/qt/DcmNetConfigPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "dicomconv/DcmConfig.h"
#include "dicomconv/qt/FormDcmConfig.h"
#include "dicomnet/DcmNetServicesConfig.h"
#include "dicomnet/ServiceProgramRestart.h"

namespace {

// Turns a memo with one node per line into the semicolon-separated text that NodesFromText takes:
// the lines "A@h1:104" and " B@h2:105 " give "A@h1:104;B@h2:105".
std::string LinesToNodes(const QString& text)
{
    // Empty lines go before the join, so a line break at the end of the memo adds no empty entry.
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    return lines.join(';').toStdString();
}

// Reverse of LinesToNodes, for display. Every semicolon becomes a line break, so this relies on no
// node having one inside its own text.
QString NodesToLines(const std::vector<TDcmNetNode>& nodes)
{
    return QString::fromStdString(NodesToText(nodes)).replace(';', '\n');
}

// An empty host means "no node" whatever the port, so the node that NodeFromEdit makes of an empty
// edit is shown as an empty edit again.
QString NodeText(const TDcmNetNode& node)
{
    return node.Host.empty() ? QString() : QString::fromStdString(NodesToText({node}));
}

// An edit that does not read as a node keeps an invalid one, so that Apply
// refuses it instead of silently dropping what was typed; an empty edit is no node.
TDcmNetNode NodeFromEdit(const QString& text)
{
    const std::string typed = text.trimmed().toStdString();
    if (typed.empty())
        return TDcmNetNode{"", "", 104};
    const auto nodes = NodesFromText(typed);
    // When the text reads as several nodes only the first is used: "A@h1:104;B@h2:105" gives A's
    // node. Text that gives none is kept whole in the node, with 0 in place of a port.
    return nodes.empty() ? TDcmNetNode{"", typed, 0} : nodes.front();
}

}  // namespace

// Each case creates its own group's controls only, so Fill must touch the same ones in its
// matching case; the others are null. The controls are made without a parent: adding them to the
// form layout makes them children of the page, which deletes them with itself.
TDcmNetConfigPage::TDcmNetConfigPage(TDcmNetConfigPages& pages, TDcmNetConfigGroup group, QWidget* parent)
    : QWidget(parent), Model(pages), PageGroup(group)
{
    auto* form = new QFormLayout(this);
    switch (group) {
    case dncGeneral:
        EditAETitle = new QLineEdit;
        // DICOM limits an application entity title to 16 characters.
        EditAETitle->setMaxLength(16);
        form->addRow(tr("Application entity title"), EditAETitle);
        SpinTimeout = new QSpinBox;
        // A spin box clamps what it is given, so a stored time-out of 0 is shown as 1. The model
        // keeps its 0 until the user changes the box, because filling raises no change.
        SpinTimeout->setRange(1, 600);
        form->addRow(tr("Time-out (seconds)"), SpinTimeout);
        MemoVerificationNodes = new QPlainTextEdit;
        form->addRow(tr("Applications (TITLE@host:port)"), MemoVerificationNodes);
        // textEdited fires for the user's typing but not for setText. The valueChanged,
        // textChanged and toggled signals used on other controls also fire when the program sets
        // them, and those are what the Filling flag is for.
        connect(EditAETitle, &QLineEdit::textEdited, this,
                [this](const QString& t) { Change([t](TDcmNetPageSettings& s) { s.Net.AETitle = t.toStdString(); }); });
        connect(SpinTimeout, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int v) { Change([v](TDcmNetPageSettings& s) { s.Net.TimeoutSeconds = v; }); });
        // textChanged carries no text, so the whole memo is read and parsed again at each change,
        // and the new list replaces the model's old one.
        connect(MemoVerificationNodes, &QPlainTextEdit::textChanged, this, [this] {
            const QString t = MemoVerificationNodes->toPlainText();
            Change([t](TDcmNetPageSettings& s) { s.Net.VerificationNodes = NodesFromText(LinesToNodes(t)); });
        });
        break;
    case dncWorklist:
        EditWorklistNode = new QLineEdit;
        form->addRow(tr("Worklist provider (TITLE@host:port)"), EditWorklistNode);
        // The worklist node lies beside Net in the page settings, not inside it as the print and
        // query nodes do.
        connect(EditWorklistNode, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.WorklistNode = NodeFromEdit(t); });
        });
        break;
    case dncStorage:
        MemoStorageNodes = new QPlainTextEdit;
        form->addRow(tr("Destinations (TITLE@host:port)"), MemoStorageNodes);
        EditQueueFolder = new QLineEdit;
        form->addRow(tr("Queue folder"), EditQueueFolder);
        connect(MemoStorageNodes, &QPlainTextEdit::textChanged, this, [this] {
            const QString t = MemoStorageNodes->toPlainText();
            Change([t](TDcmNetPageSettings& s) { s.Net.StorageNodes = NodesFromText(LinesToNodes(t)); });
        });
        connect(EditQueueFolder, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.Net.StorageQueueFolder = t.toStdString(); });
        });
        break;
    case dncPrint:
        EditPrintNode = new QLineEdit;
        form->addRow(tr("Printer (TITLE@host:port)"), EditPrintNode);
        SpinMaxPrintWidth = new QSpinBox;
        // 65535 is the largest unsigned 16-bit number, the form in which DICOM stores an image's
        // rows and columns.
        SpinMaxPrintWidth->setRange(1, 65535);
        form->addRow(tr("Largest image width"), SpinMaxPrintWidth);
        SpinMaxPrintHeight = new QSpinBox;
        SpinMaxPrintHeight->setRange(1, 65535);
        form->addRow(tr("Largest image height"), SpinMaxPrintHeight);
        CheckBoxReqImgSize = new QCheckBox(tr("Send the requested image size on free layouts"));
        form->addRow(CheckBoxReqImgSize);
        connect(EditPrintNode, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.Net.PrintNode = NodeFromEdit(t); });
        });
        connect(SpinMaxPrintWidth, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int v) { Change([v](TDcmNetPageSettings& s) { s.MaxPrintImageWidth = v; }); });
        connect(SpinMaxPrintHeight, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int v) { Change([v](TDcmNetPageSettings& s) { s.MaxPrintImageHeight = v; }); });
        connect(CheckBoxReqImgSize, &QCheckBox::toggled, this,
                [this](bool on) { Change([on](TDcmNetPageSettings& s) { s.ReqImgSizeOnFreeLayout = on; }); });
        break;
    case dncQueryRetrieve:
        EditQueryNode = new QLineEdit;
        form->addRow(tr("Archive (TITLE@host:port)"), EditQueryNode);
        connect(EditQueryNode, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.Net.QueryRetrieveNode = NodeFromEdit(t); });
        });
        break;
    case dncStorageScp:
        SpinScpPort = new QSpinBox;
        SpinScpPort->setRange(0, 65535);
        form->addRow(tr("Port (0: off)"), SpinScpPort);
        EditScpAddress = new QLineEdit;
        form->addRow(tr("Address"), EditScpAddress);
        EditScpFolder = new QLineEdit;
        form->addRow(tr("Folder"), EditScpFolder);
        SpinCommitmentPort = new QSpinBox;
        SpinCommitmentPort->setRange(0, 65535);
        form->addRow(tr("Storage commitment port (0: none)"), SpinCommitmentPort);
        CheckBoxShowAllScpMessages = new QCheckBox(tr("Show all messages"));
        form->addRow(CheckBoxShowAllScpMessages);
        connect(SpinScpPort, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int v) { Change([v](TDcmNetPageSettings& s) { s.Net.StorageScpPort = v; }); });
        connect(EditScpAddress, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.Net.StorageScpAddress = t.toStdString(); });
        });
        connect(EditScpFolder, &QLineEdit::textEdited, this, [this](const QString& t) {
            Change([t](TDcmNetPageSettings& s) { s.Net.StorageScpFolder = t.toStdString(); });
        });
        connect(SpinCommitmentPort, qOverload<int>(&QSpinBox::valueChanged), this,
                [this](int v) { Change([v](TDcmNetPageSettings& s) { s.Net.CommitmentPort = v; }); });
        connect(CheckBoxShowAllScpMessages, &QCheckBox::toggled, this,
                [this](bool on) { Change([on](TDcmNetPageSettings& s) { s.ShowAllStoreScpMessages = on; }); });
        break;
    }
    // Comes last because Fill needs the group's controls to exist. They are already connected, so
    // the signals it raises do reach Change and are dropped there.
    Fill();
}

// The one way from the controls to the model. It does not refill the controls, since that would
// rewrite the text under the user's cursor in the middle of typing.
void TDcmNetConfigPage::Change(const std::function<void(TDcmNetPageSettings&)>& edit)
{
    if (Filling)
        return;
    Model.Change(PageGroup, edit);
    // Emitted once the model has been given the edit, so that a listener can read the model's
    // state from it.
    emit Changed();
}

void TDcmNetConfigPage::Fill()
{
    // Has to be set before the first setter, because setValue, setPlainText and setChecked emit
    // their signals before they return. Without it, showing the settings would count as editing
    // them. It also keeps Change away from the model while the reference below is in use.
    Filling = true;
    const TDcmNetPageSettings& s = Model.Get();
    switch (PageGroup) {
    case dncGeneral:
        EditAETitle->setText(QString::fromStdString(s.Net.AETitle));
        SpinTimeout->setValue(s.Net.TimeoutSeconds);
        MemoVerificationNodes->setPlainText(NodesToLines(s.Net.VerificationNodes));
        break;
    case dncWorklist:
        EditWorklistNode->setText(NodeText(s.WorklistNode));
        break;
    case dncStorage:
        MemoStorageNodes->setPlainText(NodesToLines(s.Net.StorageNodes));
        EditQueueFolder->setText(QString::fromStdString(s.Net.StorageQueueFolder));
        break;
    case dncPrint:
        EditPrintNode->setText(NodeText(s.Net.PrintNode));
        SpinMaxPrintWidth->setValue(s.MaxPrintImageWidth);
        SpinMaxPrintHeight->setValue(s.MaxPrintImageHeight);
        CheckBoxReqImgSize->setChecked(s.ReqImgSizeOnFreeLayout);
        break;
    case dncQueryRetrieve:
        EditQueryNode->setText(NodeText(s.Net.QueryRetrieveNode));
        break;
    case dncStorageScp:
        SpinScpPort->setValue(s.Net.StorageScpPort);
        EditScpAddress->setText(QString::fromStdString(s.Net.StorageScpAddress));
        EditScpFolder->setText(QString::fromStdString(s.Net.StorageScpFolder));
        SpinCommitmentPort->setValue(s.Net.CommitmentPort);
        CheckBoxShowAllScpMessages->setChecked(s.ShowAllStoreScpMessages);
        break;
    }
    Filling = false;
}

// Has an effect at the call itself, not only when the returned function runs: pending edits are
// discarded and the error handler is set. Call it once for each run of the dialog, before the
// pages are built.
std::function<QWidget*(TDcmConfigComponent page, QWidget* panel)> DcmNetPageCreator(TDcmConfig& config)
{
    auto* net = dynamic_cast<TDcmNetServicesConfig*>(config.GetNetConfig());
    if (!net)
        return [](TDcmConfigComponent, QWidget*) -> QWidget* { return nullptr; };
    net->Pages().Discard();
    // The handler and the returned function refer to the configuration and its network part
    // without owning them, so both must outlive their use.
    net->Pages().OnError = [&config](TRQError& error) { config.ReportError(&error); };
    return [net](TDcmConfigComponent page, QWidget* panel) -> QWidget* {
        TDcmNetConfigGroup group;
        // Pages of the dialog that belong to no network group get no widget from here.
        if (!TDcmNetServicesConfig::GroupOfPage(page, group))
            return nullptr;
        // The panel becomes the page's Qt parent and so deletes it. All pages of one run share the
        // same model.
        return new TDcmNetConfigPage(net->Pages(), group, panel);
    };
}

void UseDcmNetPagesInConfigDialog(TDcmConfig& config)
{
    // The creator is made inside the runner, so each opening of the dialog starts with the earlier
    // edits discarded.
    config.SetDialogRunner([](TDcmConfig& shown) { return RunDcmConfigDialog(shown, DcmNetPageCreator(shown)); });
    // The service programs that the settings name restart with their own
    // command; the window keeps responding between the polls.
    config.SetServiceProgramRestart([&config](const std::string& program, int intervalMs, int tries) {
        // The path is looked up at each restart, so a changed setting takes effect without
        // registering this again. An empty path means there is nothing to start and is reported as
        // false.
        const std::string path = config.ReadServiceProgramPath(program);
        if (path.empty())
            return false;
        // processEvents can deliver clicks and timers while this call is still waiting, so other
        // slots may run before it returns.
        return RestartProgram(TServiceProgram{path, {}}, intervalMs, tries,
                              [] { QCoreApplication::processEvents(); });
    });
}
