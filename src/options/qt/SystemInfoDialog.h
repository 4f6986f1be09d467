#pragma once
// "System Info": the memory, the free space and the path of the image
// folder on the "General" page, the reconstruction servers and the
// calibration on the "VT" page, with "Export Info" saving it all as text.

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "options/SystemInfoModel.h"
#include "shell/ModalComponentPort.h"

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TRQSystemInfoDialogForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQSystemInfoDialogForm(const TRQSystemInfoValues& values, QWidget* parent = nullptr);
    QTabWidget* PageControl;
    QLineEdit *EditTotalMemory, *EditAvailableMemory, *EditFreeStorage, *EditDatabasePath;
    QTreeWidget* ListViewServers;
    QLineEdit* EditCalibrationStatus;
    QPushButton *ButtonClose, *ButtonExport;

    // The file the export writes to (empty: cancelled); replaceable in tests.
    std::function<std::string()> AskExportFile;
    // Writes the text file; false when it could not be written.
    bool ExportInfo(const std::string& fileName);
    std::function<void(const std::string& text)> ShowError;

private:
    TRQSystemInfoValues Values;
};

class TRQSystemInfoDialog : public TRQCustomModalDialog, public IRQModalComponent {
public:
    TRQSystemInfoDialog();
    ~TRQSystemInfoDialog() override;
    std::string DictionaryName = "Dictionary1";
    // The folder whose path and free space are shown.
    std::string DatabasePath;
    // Gathers the values when the window opens (the system's by default).
    std::function<TRQSystemInfoValues()> GatherValues;

    bool Execute() override { return TRQCustomModalDialog::Execute(); }
    bool Abort() override { return TRQCustomModalDialog::Abort(); }
    TRQSystemInfoDialogForm* OpenForm() const;
    std::function<void(TRQSystemInfoDialogForm& form)> OnFormShown;

    // The memory from /proc/meminfo and the free space of the folder.
    static TRQSystemInfoValues SystemValues(const std::string& databasePath);

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;
};
