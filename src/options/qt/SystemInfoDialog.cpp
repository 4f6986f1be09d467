/*
 * Gathers memory, storage, server and calibration values once, shows them in read-only controls
 * and exports the same snapshot as text. When the dialog creates its form, CreateForm takes the
 * values from GatherValues, or from SystemValues if that hook is empty, and the form keeps its own
 * copy. Export asks for a name through AskExportFile, writes with ExportInfo and reports a failure
 * through ShowError. ShowModal queues OnFormShown before it enters the base dialog, so the
 * callback runs from the event loop.
 */
#include "options/qt/SystemInfoDialog.h"

#include "controls/qt/QtText.h"
#include "controls/qt/RQDialogs.h"
#include "settings/Translator.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {


QLineEdit* ReadOnlyEdit(const std::string& text, QWidget* parent)
{
    auto* edit = new QLineEdit(ToQString(text), parent);
    // Read-only rather than disabled, so the text can still be selected and copied.
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TRQSystemInfoDialogForm::TRQSystemInfoDialogForm(const TRQSystemInfoValues& values, QWidget* parent)
    : TRQCustomForm(parent), Values(values)
{
    setWindowTitle(TranslatedText("System Info"));
    PageControl = new QTabWidget(this);
    auto* general = new QWidget(PageControl);
    auto* generalLayout = new QFormLayout(general);
    EditTotalMemory = ReadOnlyEdit(FormatByteCount(values.TotalMemory), general);
    EditAvailableMemory = ReadOnlyEdit(FormatByteCount(values.AvailableMemory), general);
    EditFreeStorage = ReadOnlyEdit(FormatByteCount(values.FreeStorage), general);
    EditDatabasePath = ReadOnlyEdit(values.DatabasePath, general);
    generalLayout->addRow(TranslatedText("Total memory"), EditTotalMemory);
    generalLayout->addRow(TranslatedText("Available memory"), EditAvailableMemory);
    generalLayout->addRow(TranslatedText("Free storage space"), EditFreeStorage);
    generalLayout->addRow(TranslatedText("Database path"), EditDatabasePath);
    PageControl->addTab(general, TranslatedText("General"));

    auto* vt = new QWidget(PageControl);
    auto* vtLayout = new QVBoxLayout(vt);
    vtLayout->addWidget(new QLabel(TranslatedText("Reconstruction Servers"), vt));
    ListViewServers = new QTreeWidget(vt);
    ListViewServers->setRootIsDecorated(false);
    ListViewServers->setHeaderLabels({TranslatedText("Name"), TranslatedText("Status"), TranslatedText("Server version")});
    // Each item adds itself to the tree given as its parent, which then owns and deletes it.
    for (const TRQReconstructionServerRow& row : values.Servers)
        new QTreeWidgetItem(ListViewServers, {ToQString(row.Name), ToQString(row.Status), ToQString(row.Version)});
    vtLayout->addWidget(ListViewServers, 1);
    auto* calibration = new QFormLayout;
    EditCalibrationStatus = ReadOnlyEdit(values.CalibrationStatus, vt);
    calibration->addRow(TranslatedText("Calibration Status"), EditCalibrationStatus);
    vtLayout->addLayout(calibration);
    PageControl->addTab(vt, TranslatedText("VT"));

    ButtonExport = new QPushButton(TranslatedText("Export Info"), this);
    ButtonClose = new QPushButton(TranslatedText("Close"), this);
    ButtonClose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonExport);
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    AskExportFile = [this] {
        // The save dialog asks before it overwrites a file.
        return QFileDialog::getSaveFileName(this, TranslatedText("Export System Information"), QString(),
                                            TranslatedText("Text files (*.txt)") + " (*.txt)")
            .toStdString();
    };
    ShowError = [](const std::string& text) { ShowMessageDialog(text, mtError, ButtonBit(mbOK)); };
    connect(ButtonClose, &QPushButton::clicked, this, [this] {
        // The form is a widget inside a host window; the click closes that window only if it is a
        // QDialog.
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->accept();
    });
    connect(ButtonExport, &QPushButton::clicked, this, [this] {
        // An empty name means that the user cancelled or no hook is set; nothing is written then
        // and no error appears.
        const std::string name = AskExportFile ? AskExportFile() : std::string();
        if (!name.empty() && !ExportInfo(name) && ShowError)
            ShowError(Translate("Cannot write file ") + name);
    });
}

bool TRQSystemInfoDialogForm::ExportInfo(const std::string& fileName)
{
    QFile file(ToQString(fileName));
    // Truncate drops the old content, so a shorter text leaves no tail of a longer one. Without
    // the Text flag the line ends are written exactly as SystemInfoText made them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string text = SystemInfoText(Values);
    // A short count, such as 100 of 250 bytes, is reported as a failure too; a failed write gives
    // -1, which never equals the size.
    return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// Run here and not in the base constructor, since only now do virtual calls reach this class's
// overrides such as GetDefaultSizeInfo.
TRQSystemInfoDialog::TRQSystemInfoDialog() { InitializeDefaults(); }

TRQSystemInfoDialog::~TRQSystemInfoDialog() { FreeForm(); }

void TRQSystemInfoDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = TRQSizeInfo(200, 150, 460, 340, false); }

TRQSystemInfoValues TRQSystemInfoDialog::SystemValues(const std::string& databasePath)
{
    // Whatever cannot be read keeps the default of TRQSystemInfoValues: the memory if the file
    // does not open, the free space if the path is empty or its volume is not valid.
    TRQSystemInfoValues values;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        ParseMemInfo(meminfo.readAll().toStdString(), values.TotalMemory, values.AvailableMemory);
    values.DatabasePath = databasePath;
    if (!databasePath.empty()) {
        const QStorageInfo storage(ToQString(databasePath));
        if (storage.isValid())
            values.FreeStorage = storage.bytesAvailable();
    }
    return values;
}

bool TRQSystemInfoDialog::CreateForm()
{
    const TRQSystemInfoValues values = GatherValues ? GatherValues() : SystemValues(DatabasePath);
    SetForm(new TRQSystemInfoDialogForm(values));
    return true;
}

TRQSystemInfoDialogForm* TRQSystemInfoDialog::OpenForm() const
{
    return dynamic_cast<TRQSystemInfoDialogForm*>(GetForm());
}

int TRQSystemInfoDialog::ShowModal()
{
    if (OnFormShown)
        QTimer::singleShot(0, [this] {
            // Both the form and the hook are looked up again, as either may have gone between
            // queueing and firing.
            if (TRQSystemInfoDialogForm* form = OpenForm())
                if (OnFormShown)
                    OnFormShown(*form);
        });
    return TRQCustomModalDialog::ShowModal();
}
