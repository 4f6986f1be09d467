/*
 * Connects the export code, which knows only callbacks and interfaces, to Qt windows. The bind
 * functions store factories and dialogs in an exporter or a file manager; the job later calls
 * these to open a progress window or ask for a folder. The progress window passes the form's shown
 * and cancel events on to whoever runs the job.
 */
#include "exchange/qt/QtExportBindings.h"

#include <QFileDialog>
#include <QWidget>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQProgressForm.h"
#include "exchange/FileManager.h"
#include "exchange/FullPatientExporter.h"
#include "exchange/qt/QtExportDialog.h"
#include "exchange/qt/QtVTImportDialog.h"
#include "exchange/qt/QtImportForms.h"
#include "exchange/qt/QtTextRenderer.h"
#include "settings/Translator.h"

TRQQtExportProgressWindow::TRQQtExportProgressWindow(QWidget* parent) : Form(new TRQProgressForm(parent))
{
    Form->setWindowTitle(QString::fromStdString(Translate("Export")));
    // OnStart is looked up when the form appears, so it can be set after construction; an empty
    // one is skipped.
    Form->OnShown = [this](TRQProgressForm*) {
        if (OnStart) {
            OnStart();
        }
    };
    Form->OnCancel = [this](TRQProgressForm*) {
        if (OnCancel) {
            OnCancel();
        }
    };
}

TRQQtExportProgressWindow::~TRQQtExportProgressWindow()
{
    // Both callbacks capture this object, so they are cleared before the form goes and cannot call
    // into a window being destroyed.
    Form->OnShown = nullptr;
    Form->OnCancel = nullptr;
    delete Form;
}

void TRQQtExportProgressWindow::SetStatusText(const std::string& text)
{
    Form->SetStatusText(QString::fromStdString(text));
}

void TRQQtExportProgressWindow::SetProgress(int value) { Form->SetProgress(value); }
void TRQQtExportProgressWindow::SetCancelEnabled(bool enabled) { Form->SetCancelEnabled(enabled); }
void TRQQtExportProgressWindow::StartTimer() { Form->StartTimer(); }
void TRQQtExportProgressWindow::ShowModal() { Form->exec(); }

bool AskExportFolder(QWidget* parent, const std::string& title, std::string& folder)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(folder),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Cancelling leaves the caller's folder untouched.
    if (chosen.isEmpty()) {
        return false;
    }
    folder = chosen.toStdString();
    // "/data/out" becomes "/data/out/", while the root "/" stays as it is.
    if (folder.back() != '/') {
        folder += '/';
    }
    return true;
}

void BindExporterToQt(TRQFullPatientExporter& exporter, QWidget* parent)
{
    // The factories can outlive the parent widget. QPointer turns null when it is destroyed, and a
    // later window then simply has no parent.
    QPointer<QWidget> owner(parent);
    exporter.CreateProgressWindow = [owner]() -> std::unique_ptr<IRQExportProgressWindow> {
        return std::make_unique<TRQQtExportProgressWindow>(owner.data());
    };
    exporter.SelectFolder = [owner](const std::string& title, std::string& folder) {
        return AskExportFolder(owner.data(), title, folder);
    };
}

void BindFileManagerToQt(TRQFileManager& manager, QWidget* parent)
{
    // The message boxes keep no state: one instance serves every manager.
    static TRQQtFileManagerMessages messages;
    QPointer<QWidget> owner(parent);
    manager.ExportDialog = std::make_unique<TRQQtExportDialog>(parent);
    auto vtImport = std::make_unique<TRQQtVTImportDialog>(parent);
    // ReadXml is set before the move, because vtImport is empty afterwards.
    vtImport->ReadXml = MakeFileManagerXmlReader(manager);
    manager.VTImportDialog = std::move(vtImport);
    manager.Messages = &messages;
    manager.PatientChoice = std::make_unique<TRQQtImportPatientChoice>();
    manager.CreateProgressWindow = [owner]() -> std::unique_ptr<IRQExportProgressWindow> {
        return std::make_unique<TRQQtExportProgressWindow>(owner.data());
    };
    manager.ShowWarning = [](const std::string& text) { ShowMessageDialog(text, mtWarning, ButtonBit(mbOK)); };
    manager.TextRenderer = MakeQtTextRenderer();
}
