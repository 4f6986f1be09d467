#pragma once
// Dialog components: non-visual owners of a form that exists only while it
// is shown. The base keeps the window placement between showings and under
// the settings path, reports long work through busy events and passes the
// form's errors on. The modal kind shows its form in a QDialog during
// Execute; the tool kind shows a stay-on-top tool window while Visible.

#include "documents/qt/RQCustomForm.h"
#include "settings/RQError.h"
#include "settings/SettingSaver.h"
#include "settings/SizeInfo.h"

#include <functional>
#include <string>

class QDialog;

class TRQCustomDialog {
public:
    TRQCustomDialog();
    virtual ~TRQCustomDialog();
    TRQCustomDialog(const TRQCustomDialog&) = delete;
    TRQCustomDialog& operator=(const TRQCustomDialog&) = delete;

    std::string SettingsPath;
    bool RestoreSize = true;
    std::function<void(TRQCustomDialog*, const TRQError&)> OnError;

    virtual void SetSizeInfo(const TRQSizeInfo& info);
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    virtual void SetSettingSaver(const TRQSettingSaverPtr& saver);
    std::function<void(TRQCustomDialog*)> GetOnBusyStart() const { return OnBusyStart; }
    void SetOnBusyStart(std::function<void(TRQCustomDialog*)> handler) { OnBusyStart = std::move(handler); }
    std::function<void(TRQCustomDialog*)> GetOnBusyEnd() const { return OnBusyEnd; }
    void SetOnBusyEnd(std::function<void(TRQCustomDialog*)> handler) { OnBusyEnd = std::move(handler); }
    virtual void AssignSizeInfo(const TRQSizeInfo& info) { SizeInfo = info; }

    virtual bool LoadSettings();
    virtual bool SaveSettings();
    void FitFormToWorkArea();

    // The open form (null while closed).
    TRQCustomForm* GetForm() const { return Form; }

protected:
    // The concrete dialog's default placement; called once, from Initialize.
    virtual void GetDefaultSizeInfo(TRQSizeInfo& info) = 0;
    // Creates the form and stores it with SetForm; answers true.
    virtual bool CreateForm() = 0;
    // Call from the derived constructor: takes the default placement.
    void InitializeDefaults();

    void SetForm(TRQCustomForm* form) { Form = form; }
    virtual void ApplySizeInfo();
    virtual bool FreeForm();
    void FormSizeInfoChanged();
    void BusyStart();
    void BusyEnd();
    virtual void DoError(const TRQError& error);
    void BindForm();

    TRQCustomForm* Form = nullptr;
    TRQSizeInfo SizeInfo{0, 0, 640, 480, true};
    TRQSettingSaverPtr Saver;
    int BusyCount = 0;
    std::function<void(TRQCustomDialog*)> OnBusyStart;
    std::function<void(TRQCustomDialog*)> OnBusyEnd;
};

class TRQCustomModalDialog : public TRQCustomDialog {
public:
    // Shows the form modally; true only when it closed with OK. Never throws.
    virtual bool Execute();
    // Aborts the open modal form; true without one.
    virtual bool Abort();

protected:
    // The modal loop; the result code of the form's dialog (QDialog::Accepted
    // for OK). The default wraps the form in a QDialog and runs exec().
    virtual int ShowModal();

    QDialog* Host = nullptr;

private:
    void LogException(const char* step);
};

class TRQCustomToolDialog : public TRQCustomDialog {
public:
    std::function<void(TRQCustomToolDialog*, bool changedByUser)> OnVisibilityChanged;

    bool GetVisible() const { return Visible; }
    virtual void SetVisible(bool value);

protected:
    // The window's own close (close button, system menu).
    void FormClose();
    void DoVisibilityChanged(bool changedByUser);

    bool Visible = false;
};
