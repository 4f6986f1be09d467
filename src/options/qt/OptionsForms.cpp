/*
 * Connects the options dialog's logic to its Qt windows and offers the whole as one component of
 * the program. The component owns a TRQOptionsDialog and gives it a factory, which builds the Qt
 * form for a mode and wraps it so that the dialog sees only IRQOptionsForm. Calls from the program
 * are passed on to that dialog, with plain integers checked and exceptions turned into reported
 * errors on the way.
 */
#include "options/qt/OptionsForms.h"

#include "options/qt/FormImageDefaults.h"
#include "options/qt/FormOptions.h"
#include "options/qt/SensorSettingsForms.h"
#include "options/qt/OptionsComponentFactory.h"
#include "settings/ValueConversions.h"

namespace {

// A Qt dialog shown modally as a settings form.
template <class TForm>
class TDialogForm : public IRQOptionsForm {
public:
    explicit TDialogForm(std::unique_ptr<TForm> form) : Form(std::move(form)) {}
    bool ShowModal() override { return Form->exec() == QDialog::Accepted; }
    bool Abort() override { return Form->Abort(); }

private:
    std::unique_ptr<TForm> Form;
};

}  // namespace

// The three sensor forms share one wrapper type through their base TFormSensorSettings. An unknown
// mode gives null, which the caller has to expect.
std::unique_ptr<IRQOptionsForm> TRQOptionsFormFactory::CreateForm(TRQOptionsDialogMode mode, TRQOptionsDialog& owner)
{
    switch (mode) {
    case rqomSettings:
        return std::make_unique<TDialogForm<TFormOptions>>(std::make_unique<TFormOptions>(owner, Parent));
    case rqomImageDefaults:
        return std::make_unique<TDialogForm<TFormImageDefaults>>(std::make_unique<TFormImageDefaults>(owner, Parent));
    case rqomZentaSettings:
        return std::make_unique<TDialogForm<TFormSensorSettings>>(std::make_unique<TFormZentaSettings>(owner, Parent));
    case rqomFlarixSettings:
        return std::make_unique<TDialogForm<TFormSensorSettings>>(std::make_unique<TFormFlarixSettings>(owner, Parent));
    case rqomPiloSettings:
        return std::make_unique<TDialogForm<TFormSensorSettings>>(std::make_unique<TFormPiloSettings>(owner, Parent));
    default:
        return nullptr;
    }
}

#if __has_include("shell/ShellPorts.h")

TRQOptionsComponent::TRQOptionsComponent(const std::string& settingsPath)
{
    Dialog.SaveSettingsTo = rqiwXml;
    Dialog.SettingsPath = StorePathOf(settingsPath);
    Dialog.CBCTSettingsVisible = true;
    Dialog.SetFormFactory(std::make_shared<TRQOptionsFormFactory>());
    // The handler captures this, so the component must stay at its address while Dialog can report
    // errors. OnError is looked up at each call and may be set later.
    Dialog.OnError = [this](TRQOptionsDialog*, TRQError& error) {
        if (OnError)
            OnError(this, error);
    };
}

// Cuts a last path part "General", in any case, but keeps the separator before it: "App\General\"
// becomes "App\", and "General" alone becomes empty. "App\MyGeneral" stays, as the name must be a
// whole part. Trailing separators go in every case, so "App\Other\" gives "App\Other".
std::string TRQOptionsComponent::StorePathOf(const std::string& componentPath)
{
    std::string path = componentPath;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    const std::string general = "General";
    // The equal-size test comes before the look at the preceding character, which would otherwise
    // index before the start of the string.
    if (path.size() >= general.size() && SameTextIgnoringCase(path.substr(path.size() - general.size()), general) &&
        (path.size() == general.size() || path[path.size() - general.size() - 1] == '\\' ||
         path[path.size() - general.size() - 1] == '/'))
        path.erase(path.size() - general.size());
    return path;
}

std::unique_ptr<IRQOptionsDialog> CreateOptionsComponent(const std::string& componentPath)
{
    return std::make_unique<TRQOptionsComponent>(componentPath);
}

void TRQOptionsComponent::LoadSettings() { Dialog.LoadSettings(); }

bool TRQOptionsComponent::Execute(int mode)
{
    Dialog.Mode = mode;
    // The program's menu action is the last caller: a failed form is
    // reported there and counts as cancelled.
    try {
        return Dialog.Execute();
    } catch (const std::exception& e) {
        // Only std::exception and its descendants are handled here; anything else thrown passes on
        // to the caller.
        TRQError error(e.what(), 2, "TRQOptionsDialog", "Execute", "", false);
        Dialog.HandleErrorMessage(error);
        return false;
    }
}

void TRQOptionsComponent::SetModeSelection(int mode)
{
    // The range is checked before the cast so that Dialog gets only known enum values; others are
    // ignored and the current selection stays.
    if (mode >= rqmsNormal && mode <= rqmsAutoSelect)
        Dialog.SetModeSelection(static_cast<TRQModeSelection>(mode));
}

void TRQOptionsComponent::SetStackImageViewMode(int mode)
{
    if (mode == rqsivmSingle || mode == rqsivmStack)
        Dialog.SetStackImageViewMode(static_cast<TRQStackImageViewMode>(mode));
}

#endif
