#pragma once
// The device install dialog: the capture device groups in a check list whose
// marks tell which are installed; OK reports the groups to install and to
// uninstall through the events and offers the maker's gain-file installer
// when a newly installed group needs gain files.

#include "options/DeviceInstallModel.h"

#include "shell/ModalComponentPort.h"

#include <QDialog>

#include <functional>
#include <string>

class QListWidget;
class QPushButton;

class TFormDeviceInstallDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormDeviceInstallDialog(QWidget* parent = nullptr);
    void SetDeviceList(const TRQDeviceGroupVector& groups);
    void ButtonOKClick();
    const TRQDeviceChanges& Changes() const { return Result; }

    QListWidget* CheckListBox;
    QPushButton *ButtonOK, *ButtonCancel;
    // Set by the dialog: the installer's path, the question and the start.
    std::function<std::string()> InstallerPath;
    std::function<bool(const std::string& text)> AskYesNo;
    std::function<void(const std::string& path)> StartInstaller;

private:
    TRQDeviceGroupVector Groups;
    TRQDeviceChanges Result;
};

class TRQDeviceInstallDialog : public IRQModalComponent {
public:
    TRQDeviceInstallDialog();

    std::string DictionaryName = "Dictionary1";
    std::function<void(TRQDeviceInstallDialog* sender, TRQDeviceGroupVector& groups)> OnGetDeviceList;
    std::function<void(TRQDeviceInstallDialog* sender, TRQDeviceGroup group)> OnInstallDevice;
    std::function<void(TRQDeviceInstallDialog* sender, TRQDeviceGroup group)> OnUninstallDevice;
    std::function<void(TRQDeviceInstallDialog* sender)> OnBusyStart;
    std::function<void(TRQDeviceInstallDialog* sender)> OnBusyEnd;
    // A failed install or uninstall of one group.
    std::function<void(TRQDeviceInstallDialog* sender, TRQError& error)> OnError;

    // The program's folder (where Tools/Velmora/Velmora lives), the question
    // and the start of a program from an argument vector; replaceable.
    std::function<std::string()> ProgramFolder;
    std::function<bool(const std::string& text)> AskYesNo;
    std::function<int(const std::vector<std::string>& arguments)> RunProgram;

    bool Execute() override;
    bool Abort() override;
    TFormDeviceInstallDialog* Form() const { return form_; }
    std::function<void(TFormDeviceInstallDialog& form)> OnFormShown;

private:
    void BusyStart();
    void BusyEnd();
    TFormDeviceInstallDialog* form_ = nullptr;
};
