#include "SaveDialogComponent.h"

#include "container/RQComponentContainer.h"

#ifdef QL_APP_WITH_OPTIONS
#include "container/OptionsEvents.h"
#include "container/PatientHandlerPorts.h"
#include "options/qt/SaveDialog.h"

namespace {

// Offers the dialog through the ports the container and the form manager ask
// for: the shell's save-dialog port, the caption's patient name and the
// tooth numbering of the program settings.
class TViewerSaveDialog : public IRQComponent,
                          public IRQSaveDialogForm,
                          public IRQSaveDialogPatient,
                          public IRQToothNumbering {
public:
    TViewerSaveDialog(TRQComponentContainer& container, const TRQComponentKeys& keys)
    {
        Dialog.SettingsPath = keys.Path;
        Dialog.SetSettingSaver(keys.Saver);
        Dialog.Mode = sdmSave;
        Dialog.ToothNumberSystem = rqtnEuro;
        Dialog.ToothMapChild = false;
        Dialog.LockExistingValues = true;
        Dialog.AllowMissingDateTime = false;
        // The viewer edition shows the metadata and changes none of it.
        Dialog.ReadOnly = true;
        Dialog.OnGetDicomModality = [&container](TRQSaveDialog*, TRQImageType modality, std::string& code) {
            container.RQSaveDialogGetDicomModality(static_cast<int>(modality), code);
        };
        Dialog.OnError = [this](TRQCustomDialog*, const TRQError& error) {
            if (OnError) {
                TRQError copy = error;
                OnError(this, copy);
            }
        };
        Dialog.SetOnBusyStart([this](TRQCustomDialog*) {
            if (OnBusyStart)
                OnBusyStart(this);
        });
        Dialog.SetOnBusyEnd([this](TRQCustomDialog*) {
            if (OnBusyEnd)
                OnBusyEnd(this);
        });
    }

    void LoadSettings() override { Dialog.LoadSettings(); }

    void SetMode(TRQSaveDialogMode mode) override { Dialog.SetMode(mode); }
    void SetToothMapChild(bool child) override { Dialog.SetToothMapChild(child); }
    bool GetToothMapChild() const override { return Dialog.GetToothMapChild(); }
    void SetSeries(const CSafePtr<CImageSeries>& series) override { Dialog.SetSeries(series); }
    bool Execute() override { return Dialog.Execute(); }
    bool GetChanged() const override { return Dialog.GetChanged(); }

    void SetPatientName(const std::string& name) override { Dialog.PatientName = name; }
    void SetToothNumberSystem(TRQToothNumberSystem system) override { Dialog.ToothNumberSystem = system; }

private:
    TRQSaveDialog Dialog;
};

}  // namespace

std::unique_ptr<IRQComponent> CreateViewerSaveDialog(TRQComponentContainer& container, const TRQComponentKeys& keys)
{
    return std::make_unique<TViewerSaveDialog>(container, keys);
}
#else
std::unique_ptr<IRQComponent> CreateViewerSaveDialog(TRQComponentContainer&, const TRQComponentKeys&)
{
    return nullptr;
}
#endif
