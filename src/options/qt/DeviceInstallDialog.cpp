/*
 * Runs the check list of device groups and then hands the resulting changes to the owner's
 * handlers. Execute fetches and sorts the groups, the window turns the check marks into a set of
 * changes on OK, and the handlers run after that window is destroyed. Fetching and applying are
 * each enclosed by the busy events, while the window itself is shown outside them. Gain files are
 * offered earlier, from within the OK click.
 */
#include "options/qt/DeviceInstallDialog.h"

#include "controls/qt/QtText.h"
#include "controls/qt/RQDialogs.h"
#include "settings/SystemUtils.h"
#include "settings/Translator.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <QVBoxLayout>

namespace {


}  // namespace

TFormDeviceInstallDialog::TFormDeviceInstallDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormDeviceInstallDialog");
    setWindowTitle(TranslatedText("Installed devices"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(250, 150);
    resize(360, 240);
    auto* grid = new QGridLayout(this);
    CheckListBox = new QListWidget(this);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch(1);
    grid->addWidget(CheckListBox, 0, 0, 2, 1);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(new QSizeGrip(this), 1, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Row i of the list stands for Groups[i], which ButtonOKClick relies on, so both are filled here
// in the same order. Result is emptied too, so a cancelled window reports no changes.
void TFormDeviceInstallDialog::SetDeviceList(const TRQDeviceGroupVector& groups)
{
    Groups = groups;
    Result = TRQDeviceChanges();
    CheckListBox->clear();
    for (const TRQDeviceGroup& group : Groups) {
        auto* item = new QListWidgetItem(QString::fromStdString(group.Name), CheckListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(IsGroupInstalled(group) ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormDeviceInstallDialog::ButtonOKClick()
{
    // One flag per row, in row order: three rows with just the last one ticked give {false, false,
    // true}.
    std::vector<bool> checked;
    for (int i = 0; i < CheckListBox->count(); ++i)
        checked.push_back(CheckListBox->item(i)->checkState() == Qt::Checked);
    Result = DeviceChanges(Groups, checked);
    if (AnyNeedsGainFiles(Result.Install)) {
        // An unset InstallerPath counts as an empty path, which fails the test below. The
        // conditions run from left to right, so the user is asked after the file has been found
        // executable, and the installer starts after a yes.
        const std::string installer = InstallerPath ? InstallerPath() : std::string();
        const QFileInfo file(QString::fromStdString(installer));
        // A missing installer skips the question.
        if (!installer.empty() && file.isFile() && file.isExecutable() && AskYesNo &&
            AskYesNo(Translate("You have selected devices that require gain files. \n Would you like to install "
                               "gain files now?")) &&
            StartInstaller)
            StartInstaller(installer);
    }
    // Reached whatever the answer about the gain files was; that question cannot cancel the device
    // changes.
    accept();
}

TRQDeviceInstallDialog::TRQDeviceInstallDialog()
{
    ProgramFolder = [] { return GetProgramFolder(); };
    AskYesNo = [](const std::string& text) { return ShowMessageDialog(text, mtConfirmation, mbYesNo) == mrYes; };
    RunProgram = [](const std::vector<std::string>& arguments) {
        // The leading :: picks the global function, since the member of the same name would hide
        // it here.
        const int process = ::RunProgram(arguments, std::string());
        // Nothing waits for the program, so a nonzero handle is closed at once. The number
        // returned afterwards can be compared with zero but must not be used as a handle.
        if (process)
            CloseProgramHandle(process);
        return process;
    };
}

void TRQDeviceInstallDialog::BusyStart()
{
    if (OnBusyStart)
        OnBusyStart(this);
}

void TRQDeviceInstallDialog::BusyEnd()
{
    if (OnBusyEnd)
        OnBusyEnd(this);
}

bool TRQDeviceInstallDialog::Execute()
{
    // An open window blocks a second run, which would overwrite form_.
    if (form_)
        return false;
    TRQDeviceGroupVector groups;
    BusyStart();
    try {
        if (OnGetDeviceList)
            OnGetDeviceList(this, groups);
    } catch (...) {
        // The list stays as the handler left it.
    }
    // Sorting has to come before SetDeviceList, because the window keeps its own copy and matches
    // it to the rows by position.
    SortDeviceGroups(groups);
    BusyEnd();

    bool result = false;
    TRQDeviceChanges changes;
    try {
        TFormDeviceInstallDialog form;
        form_ = &form;
        form.SetDeviceList(groups);
        form.InstallerPath = [this] { return GainFileInstallerPath(ProgramFolder ? ProgramFolder() : std::string()); };
        form.AskYesNo = AskYesNo;
        form.StartInstaller = [this](const std::string& path) {
            // Started from its argument vector: no shell, no elevation; the
            // dialog does not wait for it.
            if (RunProgram)
                RunProgram({path});
        };
        // The zero timer fires once exec() below processes events, so the handler meets a running
        // window. With the form as context object, the call is dropped if the form is destroyed
        // first.
        if (OnFormShown)
            QTimer::singleShot(0, &form, [this, &form] {
                if (OnFormShown)
                    OnFormShown(form);
            });
        result = form.exec() == QDialog::Accepted;
        // Copied out because the form ends with this block, while the changes are applied after
        // it.
        changes = form.Changes();
    } catch (...) {
        result = false;
    }
    form_ = nullptr;
    // OK without any change still returns true but skips the busy events. Unset handlers are
    // passed on as null functions, and an error reported to OnError does not alter the result.
    if (result && !changes.Empty()) {
        BusyStart();
        RunDeviceChanges(
            changes,
            OnInstallDevice ? std::function<void(const TRQDeviceGroup&)>(
                                  [this](const TRQDeviceGroup& group) { OnInstallDevice(this, group); })
                            : nullptr,
            OnUninstallDevice ? std::function<void(const TRQDeviceGroup&)>(
                                    [this](const TRQDeviceGroup& group) { OnUninstallDevice(this, group); })
                              : nullptr,
            [this](TRQError& error) {
                if (OnError)
                    OnError(this, error);
            });
        BusyEnd();
    }
    return result;
}

bool TRQDeviceInstallDialog::Abort()
{
    // Code 3 differs from QDialog::Accepted, so Execute returns false and applies no changes.
    if (form_)
        form_->done(3);
    return true;
}
