/*
 * Non-visual dialog objects here own a form for just one showing and keep its placement in
 * SizeInfo between showings. A showing runs in a fixed order: CreateForm, ApplySizeInfo to push
 * the placement in, then BindForm, after which the form's own changes flow back into SizeInfo.
 * Busy levels raised by the dialog and by its form share one counter. The modal kind frees its
 * form when the loop ends, while the tool kind frees it when hidden or lets Qt delete it after the
 * user closes the window.
 */
#include "documents/qt/RQCustomDialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Watches the tool window for its own close.
class CloseWatcher : public QObject {
public:
    // The watched form is the parent, so the watcher is deleted together with it.
    CloseWatcher(QObject* parent, std::function<void()> onClose) : QObject(parent), OnClose(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && OnClose)
            OnClose();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> OnClose;
};

}  // namespace

TRQCustomDialog::TRQCustomDialog() : Saver(new TRQNullSettingSaver()) {}

TRQCustomDialog::~TRQCustomDialog()
{
    // Derived destructors free their forms; a form left here goes too.
    delete Form;
    Form = nullptr;
}

// GetDefaultSizeInfo is pure virtual and can't be reached from the base constructor, so the
// derived constructor has to make this call.
void TRQCustomDialog::InitializeDefaults() { GetDefaultSizeInfo(SizeInfo); }

void TRQCustomDialog::SetSizeInfo(const TRQSizeInfo& info)
{
    SizeInfo = info;
    if (Form)
        Form->SetSizeInfo(info);
}

void TRQCustomDialog::SetSettingSaver(const TRQSettingSaverPtr& saver)
{
    // A null saver is replaced by the null object.
    Saver = saver.Get() ? saver : TRQSettingSaverPtr(new TRQNullSettingSaver());
}

void TRQCustomDialog::ApplySizeInfo()
{
    if (Form)
        Form->SetSizeInfo(SizeInfo);
}

bool TRQCustomDialog::FreeForm()
{
    delete Form;
    Form = nullptr;
    return true;
}

void TRQCustomDialog::FormSizeInfoChanged()
{
    if (Form)
        SizeInfo = Form->GetSizeInfo();
}

void TRQCustomDialog::BusyStart()
{
    if (++BusyCount == 1 && OnBusyStart)
        OnBusyStart(this);
}

void TRQCustomDialog::BusyEnd()
{
    // An unmatched end is ignored, so the count never drops below zero. After two starts, the
    // first end only lowers the count to 1 and the second fires OnBusyEnd.
    if (BusyCount == 0)
        return;
    if (--BusyCount == 0 && OnBusyEnd)
        OnBusyEnd(this);
}

void TRQCustomDialog::DoError(const TRQError& error)
{
    if (OnError)
        OnError(this, error);
}

void TRQCustomDialog::BindForm()
{
    if (!Form)
        return;
    // These assignments replace handlers that CreateForm may have put on the form. Because binding
    // comes after ApplySizeInfo, applying the initial placement is not reported back.
    Form->OnSizeInfoChanged = [this](TRQCustomForm*) { FormSizeInfoChanged(); };
    Form->OnBusyStart = [this](TRQCustomForm*) { BusyStart(); };
    Form->OnBusyEnd = [this](TRQCustomForm*) { BusyEnd(); };
    Form->OnFormError = [this](TRQCustomForm*, const TRQError& error) { DoError(error); };
}

bool TRQCustomDialog::LoadSettings()
{
    // Kept so that RestoreSize can undo part of the read. With 640 by 480 in memory and 800 by 600
    // at 10, 20 read from the settings, RestoreSize off gives 640 by 480 at 10, 20.
    const TRQSizeInfo remembered = SizeInfo;
    bool result = false;
    if (!SettingsPath.empty() && Saver.Get())
        result = Saver->ReadSizeInfo(SettingsPath, "Dialog", SizeInfo, remembered);
    if (!RestoreSize) {
        SizeInfo.Width = remembered.Width;
        SizeInfo.Height = remembered.Height;
        SizeInfo.Maximized = remembered.Maximized;
    }
    return result;
}

bool TRQCustomDialog::SaveSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    return Saver->WriteSizeInfo(SettingsPath, "Dialog", SizeInfo);
}

void TRQCustomDialog::FitFormToWorkArea()
{
    if (Form)
        Form->FitToWorkArea();
}

// ---- modal ----

int TRQCustomModalDialog::ShowModal()
{
    QDialog dialog;
    QPointer<QDialog> guard(&dialog);
    Host = &dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the dialog the form's parent for the length of the loop.
    layout->addWidget(Form);
    dialog.setWindowTitle(Form->windowTitle());
    dialog.setGeometry(SizeInfo.Left, SizeInfo.Top, SizeInfo.Width, SizeInfo.Height);
    const int result = dialog.exec();
    // Detached before the local dialog is destroyed, since a parent deletes its children and
    // FreeForm still has to delete the form.
    if (guard && Form)
        Form->setParent(nullptr);
    Host = nullptr;
    return result;
}

void TRQCustomModalDialog::LogException(const char* step)
{
    // A failed showing is not shown to the user: it goes to the log.
    const std::string component = "TRQCustomModalDialog";
    try {
        // Rethrows the exception being handled to sort it by type, so this method may only be
        // called from inside a catch block.
        throw;
    } catch (const eExcptAnyWithDescStack& e) {
        DoError(TRQError(e, 3, component, "Execute", step, true));
    } catch (const eExcptAny& e) {
        DoError(TRQError(e, 3, component, "Execute", step, true));
    } catch (const std::exception& e) {
        DoError(TRQError(e, 3, component, "Execute", step, true));
    } catch (...) {
        DoError(TRQError("Unknown exception.", 3, component, "Execute", step, true));
    }
}

bool TRQCustomModalDialog::Execute()
{
    // An open form refuses a second, nested Execute.
    if (Form)
        return false;
    BusyStart();
    bool result = false;
    try {
        result = CreateForm();
        ApplySizeInfo();
    } catch (...) {
        result = false;
        LogException("step=CreateForm");
    }
    // The busy period covers only the creation of the form, not the time the user spends in it.
    BusyEnd();
    if (result && Form) {
        BindForm();
        try {
            result = ShowModal() == QDialog::Accepted;
        } catch (...) {
            result = false;
            LogException("step=ShowModal");
        }
    } else {
        result = false;
    }
    FreeForm();
    return result;
}

bool TRQCustomModalDialog::Abort()
{
    if (!Form)
        return true;
    if (Host) {
        // Code 3 ends exec() and differs from QDialog::Accepted, so Execute answers false.
        Host->done(3);
        return true;
    }
    // Host is set only by the default ShowModal; with another loop the form has to end itself.
    return Form->AbortModal();
}

// ---- tool ----

void TRQCustomToolDialog::SetVisible(bool value)
{
    if (value == Visible)
        return;
    if (!value) {
        Visible = false;
        FreeForm();
        DoVisibilityChanged(false);
        return;
    }
    BusyStart();
    bool ok = false;
    try {
        ok = CreateForm();
        ApplySizeInfo();
    } catch (...) {
        FreeForm();
        ok = false;
    }
    BusyEnd();
    if (!ok || !Form) {
        // After a failed creation Visible is still false and no visibility event is sent.
        FreeForm();
        return;
    }
    Form->installEventFilter(new CloseWatcher(Form, [this]() { FormClose(); }));
    BindForm();
    // Changing window flags hides a widget, so this comes before show().
    Form->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    Visible = true;
    Form->show();
    DoVisibilityChanged(false);
}

void TRQCustomToolDialog::FormClose()
{
    if (!Form)
        return;
    TRQCustomForm* closing = Form;
    // Form is cleared first, so a handler that sets Visible again gets a new form. The old one is
    // still inside its close event, so deleting it is left to Qt.
    Form = nullptr;
    closing->setAttribute(Qt::WA_DeleteOnClose, true);
    Visible = false;
    DoVisibilityChanged(true);
}

void TRQCustomToolDialog::DoVisibilityChanged(bool changedByUser)
{
    if (OnVisibilityChanged)
        OnVisibilityChanged(this, changedByUser);
}
