/*
 * Wraps TRQSaveDialog as a container component that shows image information without letting it be
 * edited. Constructing the component installs program-wide hooks, a factory for the tooth chart
 * and lookups into tomography XML, then configures the dialog and links its callbacks to the
 * container and to the component's own handlers. After that the ports merely forward to the one
 * dialog member. Build switches decide how much exists: without the options part the creating
 * function returns null, and without the tooth map its hook does nothing.
 */
#include "SaveDialogComponent.h"

#include "container/RQComponentContainer.h"

#ifdef QL_APP_WITH_OPTIONS
#include "container/OptionsEvents.h"
#include "container/PatientHandlerPorts.h"
#include "options/qt/ImageInfoFrames.h"
#include "metadata/VTImageArea.h"
#include "metadata/VTImageInfo.h"
#include "options/qt/SaveDialog.h"

#if defined(QL_APP_WITH_PATIENTS) && __has_include("patients/qt/RQToothMap.h")
// Set only when patients are built in and the control's header can be found; otherwise the empty
// InstallToothMap is used and the factory is left as it is.
#define QL_SAVE_DIALOG_TOOTH_MAP 1
#include "metadata/VTImageArea.h"
#include "patients/qt/RQToothMap.h"

#include <QResizeEvent>
#endif

namespace {

#ifdef QL_SAVE_DIALOG_TOOTH_MAP
// The tooth frame's chart: the program's tooth map control.
class TToothMapView : public TRQToothInfoMapView {
public:
    // The map is a child widget of this view, so Qt deletes it with the view and no destructor is
    // needed.
    explicit TToothMapView(QWidget* parent) : TRQToothInfoMapView(parent), Map(new TRQToothMap(this))
    {
        Map->SetBackGroundColor(clBtnFace);
        Map->SetGridExternalAreaColor(clBtnFace);
        Map->SetAreaDisplayType(rqadtDarken);
        // The map reports the tooth under the mouse in its X argument.
        Map->OnToothMapMouseDown = [this](void*, TMouseButton button, TShiftState, int tooth, int) {
            // Tested at each click, because the handler can be set after construction or stay
            // empty. The flag is true for the left button and false for the others.
            if (OnToothMouseDown)
                OnToothMouseDown(button == mbLeft, tooth);
        };
    }
    void SetChildMap(bool child) override { Map->SetMapType(child ? rqmtChild : rqmtAdult); }
    bool GetChildMap() const override { return Map->GetMapType() == rqmtChild; }
    void SetNumberSystem(TRQToothNumberSystem system) override { Map->SetSystem(system); }
    // Display and hints change together: a grid with area hints for tomography, darkening with
    // tooth hints otherwise.
    void SetTomographyDisplay(bool tomography) override
    {
        Map->SetAreaDisplayType(tomography ? rqadtGrid : rqadtDarken);
        Map->SetHintType(tomography ? rqhtArea : rqhtTooth);
    }
    void SetToothChecked(int tooth, bool checked) override { Map->SetChecked(tooth, checked); }
    void SetAreaHighlighted(int area, bool highlighted) override { Map->SetHighlightVTArea(area, highlighted); }
    QSize OriginalMapSize() const override { return {Map->GetOriginalMapWidth(), Map->GetOriginalMapHeight()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TRQToothInfoMapView::resizeEvent(event);
        // No layout manages the map, so it is fitted to the view here at each resize.
        Map->setGeometry(rect());
    }

private:
    TRQToothMap* Map;
};

void InstallToothMap()
{
    // The function captures nothing, so it stays valid after the component that installed it is
    // gone. The new view belongs to the parent passed in.
    ToothInfoMapFactory() = [](QWidget* parent) -> TRQToothInfoMapView* { return new TToothMapView(parent); };
}
#else
void InstallToothMap() {}
#endif

// The series and tooth frames read a tomography image's area and
// projection angle from its XML.
void InstallTomographyLookups()
{
    // One shared set, written again with the same functions by each new component. The area
    // travels as an int: AreaOf produces the value that AreaText expects.
    TRQTomographyLookups& lookups = TomographyLookups();
    lookups.AreaOf = [](const CSafePtr<CXmlTreeNode>& xml) { return static_cast<int>(GetVTImageArea(xml)); };
    lookups.AreaText = [](int area) { return VTImageAreaToText(area); };
    lookups.ProjectionAngleOf = [](const CSafePtr<CXmlTreeNode>& xml, double& angle) {
        return GetImageProjectionPosition(xml, angle);
    };
}

// Offers the dialog through the ports the container and the form manager ask
// for: the shell's save-dialog port, the caption's patient name and the
// tooth numbering of the program settings.
class TViewerSaveDialog : public IRQComponent,
                          public IRQSaveDialogForm,
                          public IRQSaveDialogPatient,
                          public IRQToothNumbering {
public:
    // The container is captured by reference and must outlive this component. The other callbacks
    // capture this, which works because the dialog is a member and lives no longer than the
    // component; the object must therefore stay at one address.
    TViewerSaveDialog(TRQComponentContainer& container, const TRQComponentKeys& keys)
    {
        InstallToothMap();
        InstallTomographyLookups();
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
                // The handler gets a copy, so changes it makes to the record do not reach the
                // dialog's own error.
                TRQError copy = error;
                OnError(this, copy);
            }
        };
        // The busy handlers are read when the dialog calls, so those set after construction work
        // and missing ones are skipped.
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
// Same signature as the full version, so callers link in either build and need only check for
// null.
std::unique_ptr<IRQComponent> CreateViewerSaveDialog(TRQComponentContainer&, const TRQComponentKeys&)
{
    return nullptr;
}
#endif
