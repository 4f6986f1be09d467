/*
 * Keeps the complete state of the navigator window, so that the window can be created when shown
 * and freed when hidden without losing anything. Setters store a value first and then pass it to
 * the form and the slice navigator if these exist; a new window is filled from the stored values
 * and only then connected. Reports from the window travel back through the connected handlers,
 * which update the stored state before they call the owner's events. Placements are kept per mode
 * and image kind, and are saved with the show flags when the window disappears.
 */
#include "volume/qt/RQScout.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "documents/qt/RQCustomDialog.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "settings/Translator.h"
#include "view/qt/NavigatorPanel.h"
#include "volume/VolumeRegistryValues.h"
#include "volume/qt/ProjectionScoutPanel.h"
#include "volume/qt/RQScoutForm.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

namespace {


// The work area of the primary screen, or 1024 x 768 at the origin when there is no screen.
QRect ScreenArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// The tool-window life cycle of the scout's window: created when shown,
// freed when hidden or closed by the user.
class TRQScoutDialog : public TRQCustomToolDialog {
public:
    // This runs from the scout's initialiser list, while the scout is still being constructed, so
    // the pointer may be stored here but not used. InitializeDefaults is called in this body
    // because this class's overrides are not in force in a base constructor.
    explicit TRQScoutDialog(TRQScout* scout) : Scout(scout) { InitializeDefaults(); }
    using TRQCustomToolDialog::SetForm;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override
    {
        const QRect screen = ScreenArea();
        info = CentredScoutPlacement(screen.width(), screen.height());
    }
    bool CreateForm() override { return Scout->CreateForm(); }
    // The form places itself for its mode. Clearing Creating ends the span opened by the scout's
    // CreateForm, in which placement reports are ignored; without it later moves by the user would
    // never be stored.
    void ApplySizeInfo() override
    {
        if (auto* form = dynamic_cast<TRQScoutForm*>(Form)) {
            form->ApplyModePlacement();
        }
        Scout->Creating = false;
    }
    bool FreeForm() override
    {
        // The navigator goes before the window, so it can cut its handlers while the panel still
        // exists.
        Scout->SliceNavigator.reset();
        return TRQCustomToolDialog::FreeForm();
    }

private:
    TRQScout* Scout;
};

namespace {

// The window's slice navigator: the scout's state goes to the panel, the
// panel's reports come back as the navigator's events.
class TScoutSliceNavigator : public IRQScoutSliceNavigator {
public:
    // The panel starts without a parent and belongs to this object until a window takes it. The
    // handlers look up the On... members at the time of a report, so these can be set, swapped or
    // emptied after construction.
    TScoutSliceNavigator() : panel_(new TZQMSliceScoutPanel())
    {
        TZQMSliceScoutPanelModel& model = panel_->Model();
        model.OnSliceChange = [this](int type, bool byUser) {
            if (OnSliceChange) OnSliceChange(type, byUser);
        };
        model.OnSliceChangeEnd = [this](int type) {
            if (OnSliceChangeEnd) OnSliceChangeEnd(type);
        };
        model.OnAdd3DMeasurement = [this](const std::string& guid, TPoint start, TPoint end) {
            if (OnAdd3DMeasurement) OnAdd3DMeasurement(guid, start, end);
        };
        model.OnChangeActive3DMeasurement = [this](const std::string& guid) {
            if (OnChangeActive3DMeasurement) OnChangeActive3DMeasurement(guid);
        };
        model.OnMove3DMeasurement = [this](const std::string& guid, TPoint start, TPoint end) {
            if (OnMove3DMeasurement) OnMove3DMeasurement(guid, start, end);
        };
        model.OnMove3DMeasurementText = [this](const std::string& guid, const TZQMRectPosMarker& position) {
            if (OnMove3DMeasurementText) OnMove3DMeasurementText(guid, position);
        };
        model.OnEdit3DMeasurementText = [this](const std::string& guid) {
            if (OnEdit3DMeasurementText) OnEdit3DMeasurementText(guid);
        };
        panel_->OnGraphicVisibilityChangedByUser = [this] {
            // The panel's flags are read after the user's change, and all three are reported
            // together, whichever one changed.
            if (OnShowFlagsChangedByUser && panel_) {
                const TZQMSliceScoutPanelModel& m = panel_->Model();
                OnShowFlagsChangedByUser(m.ShowMeasurements, m.ShowBookmarks, m.ShowLocks);
            }
        };
    }
    ~TScoutSliceNavigator() override
    {
        // The window owns the widget; only the reports are cut.
        if (panel_) {
            // These handlers capture this object, and the panel may live on in its window after
            // it, so they have to be emptied here.
            panel_->Model().OnSliceChange = nullptr;
            panel_->Model().OnSliceChangeEnd = nullptr;
            panel_->Model().OnAdd3DMeasurement = nullptr;
            panel_->Model().OnChangeActive3DMeasurement = nullptr;
            panel_->Model().OnMove3DMeasurement = nullptr;
            panel_->Model().OnMove3DMeasurementText = nullptr;
            panel_->Model().OnEdit3DMeasurementText = nullptr;
            panel_->OnGraphicVisibilityChangedByUser = nullptr;
            // A panel that was never given to a window has no owner to free it.
            if (!panel_->parent()) {
                delete panel_.data();
            }
        }
    }
    // The pointer turns null by itself when the window destroys the panel, which is why the
    // methods here test it first.
    QWidget* Widget() override { return panel_.data(); }
    void SetScoutInfo(const TZQMSliceScoutInfo& info) override
    {
        if (panel_) panel_->SetSliceScoutInfo(info);
    }
    void SetActiveSlice(int index) override
    {
        if (panel_) panel_->SetActiveSlice(index);
    }
    int GetActiveSlice() const override { return panel_ ? panel_->Model().GetActiveSlice() : -1; }
    void SetVisibleSliceRange(int first, int last) override
    {
        if (panel_) panel_->SetVisibleSliceRange(first, last);
    }
    void SetSliceAngles(const std::vector<std::string>& angles) override
    {
        if (panel_) panel_->SetSliceAngles(angles);
    }
    void SetArea(int area) override
    {
        if (panel_) panel_->SetArea(area);
    }
    void SetSelectRange(int minimum, int maximum) override
    {
        if (panel_) {
            // The limits are written straight into the model, without a call to the panel.
            panel_->Model().MinSelectIndex = minimum;
            panel_->Model().MaxSelectIndex = maximum;
        }
    }
    void SetThickness(int slices, double millimetres) override
    {
        if (panel_) {
            panel_->SetSliceThicknessValue(slices);
            panel_->SetPhysicalSliceThickness(millimetres);
        }
    }
    void SetAcceptedSlices(const std::vector<bool>& accepted) override
    {
        if (panel_) panel_->SetAcceptedSlices(accepted);
    }
    void SetHideUnacceptedSlices(bool hide) override
    {
        if (panel_) panel_->SetHideUnacceptedSlices(hide);
    }
    void SetShowFlags(bool measurements, bool bookmarks, bool locks) override
    {
        if (panel_) {
            panel_->SetShowMeasurements(measurements);
            panel_->SetShowBookmarks(bookmarks);
            panel_->SetShowLocks(locks);
        }
    }
    void SetMarkers(const std::vector<std::pair<int, std::uint32_t>>& markers) override
    {
        // The container is rebuilt from the whole list and lives just for this call. Several
        // markers on one slice are added in list order.
        if (!panel_) return;
        TZQMSliceMarkerContainer container;
        for (const auto& [slice, colour] : markers) container.Add(slice, colour);
        panel_->AssignSliceMarkers(&container);
    }
    void SetMeasureMode(bool measure) override
    {
        if (panel_) panel_->SetMeasureMode(measure);
    }
    void SetMeasurementUnit(int unit) override
    {
        if (panel_) panel_->SetMeasurementUnit(unit);
    }
    void GetContentSize(int& width, int& height, int& strip) const override
    {
        // Without a scout image the content is 0 x 0, but the strip keeps its 20.
        width = height = 0;
        strip = 20;
        if (panel_ && panel_->Model().GetSliceScoutInfo().ScoutImage.Get()) {
            const QSize size = panel_->GetScoutImageSize();
            width = size.width();
            height = size.height();
        }
    }
private:
    QPointer<TZQMSliceScoutPanel> panel_;
};

}  // namespace

// Returns the factory by reference, so a caller can replace or empty it. A change takes effect
// when the next window is filled; an open one keeps its navigator.
std::function<std::unique_ptr<IRQScoutSliceNavigator>()>& TRQScout::SliceNavigatorFactory()
{
    static std::function<std::unique_ptr<IRQScoutSliceNavigator>()> factory = [] {
        return std::unique_ptr<IRQScoutSliceNavigator>(new TScoutSliceNavigator());
    };
    return factory;
}

// The dialog is built first with a pointer back to this scout; its settings path and handler
// follow in the body. No window exists yet, and the placements start centred on the screen until
// settings are loaded.
TRQScout::TRQScout(QWidget* owner, TRQSettingSaverPtr saver, const std::string& settingsPath)
    : Dialog(std::make_unique<TRQScoutDialog>(this)), Owner(owner), Saver(std::move(saver)), SettingsPath(settingsPath)
{
    const QRect screen = ScreenArea();
    Placements = TRQScoutPlacements::Centred(screen.width(), screen.height());
    Dialog->SettingsPath = settingsPath;
    Dialog->OnVisibilityChanged = [this](TRQCustomToolDialog*, bool byUser) {
        // On hiding, the navigator is dropped and the settings are saved before the owner hears of
        // it, so the owner's handler already finds the final state.
        if (!Dialog->GetVisible()) {
            SliceNavigator.reset();
            SaveScoutSettings();
        }
        if (OnVisibilityChanged) {
            OnVisibilityChanged(byUser);
        }
    };
}

TRQScout::~TRQScout()
{
    // The order counts: the navigator goes while its window still exists, and the handler is
    // removed before hiding, so that destruction neither saves settings nor calls the owner.
    SliceNavigator.reset();
    Dialog->OnVisibilityChanged = nullptr;
    Dialog->SetVisible(false);
}

void TRQScout::Configure()
{
    SetNavigatorMode(smClear);
    Retranslate();
    SetHideUnacceptedSlices(false);
    SetProjectionBackground(0xC8D0D4);
}

void TRQScout::Retranslate()
{
    // The texts are translated when this runs and stored as plain titles, so it has to run again
    // after a change of language.
    SetNavigationScoutTitle(Translate("Navigator"));
    SetProjectionScoutTitle(Translate("VT projection navigator"));
    SetSliceScoutTitle(Translate("Slice navigator"));
    SetEmptyNavigatorTitle(Translate("No image selected"));
}

// Null while no window exists; callers test it each time instead of keeping the pointer.
TRQScoutForm* TRQScout::Form() const { return dynamic_cast<TRQScoutForm*>(Dialog->GetForm()); }

QWidget* TRQScout::Window() const { return Dialog->GetForm(); }

TRQNavigatorPanel* TRQScout::Panel() const { return Form() ? Form()->NavigatorPanel() : nullptr; }

QLabel* TRQScout::EmptyText() const { return Form() ? Form()->EmptyText() : nullptr; }

// ---- settings and visibility ----

void TRQScout::LoadSettings() { LoadScoutSettings(); }

bool TRQScout::LoadScoutSettings()
{
    // Without a settings path nothing is read and the present placements stay.
    if (SettingsPath.empty()) {
        return false;
    }
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide. Placements and flags are passed on below whatever the result is.
    const bool ok = ::LoadScoutSettings(Saver, SettingsPath, Placements, Flags);
    UpdateDialogPlacement();
    if (TRQScoutForm* form = Form()) {
        form->SetPlacements(Placements);
        ForwardSliceState();
    }
    return ok;
}

bool TRQScout::SaveScoutSettings() { return ::SaveScoutSettings(Saver, SettingsPath, Placements, Flags); }

void TRQScout::SetVisible(bool visible) { Dialog->SetVisible(visible); }

bool TRQScout::GetVisible() const { return Dialog->GetVisible(); }

const TRQSizeInfo& TRQScout::GetDialogPlacement() const { return Dialog->GetSizeInfo(); }

// Copies the placement for the present mode and image kind into the dialog. It has to follow each
// change of mode, kind or placements, otherwise the dialog would keep the place of the former
// mode.
void TRQScout::UpdateDialogPlacement() { Dialog->AssignSizeInfo(Placements.ForMode(Mode_, NavigatorKind)); }

// ---- the window ----

bool TRQScout::CreateForm()
{
    // Stays set until the dialog's ApplySizeInfo, so the moves made while the window is set up do
    // not overwrite the stored placements.
    Creating = true;
    auto* form = new TRQScoutForm(Owner.data());
    // Has to come before filling: Form() asks the dialog, and ForwardSliceState returns early
    // without a form.
    Dialog->SetForm(form);
    FillForm(form);
    // Connected last, so that filling the window does not come back as changes made in it.
    ConnectForm(form);
    return true;
}

void TRQScout::FillForm(TRQScoutForm* form)
{
    form->SetPlacements(Placements);
    form->SetNavigatorKind(NavigatorKind);
    if (SliceNavigatorFactory()) {
        // The factory itself may be empty or may return null; in both cases the form simply gets
        // no slice widget, and Slice() users skip their part.
        SliceNavigator = SliceNavigatorFactory()();
        if (SliceNavigator) {
            form->SetSliceNavigator(SliceNavigator->Widget());
        }
    }
    form->SetEnabledContent(Enabled);
    form->SetMode(Mode_);
    form->SetNavigationScoutTitle(NavigationScoutTitle);
    form->SetProjectionScoutTitle(ProjectionScoutTitle);
    form->SetSliceScoutTitle(SliceScoutTitle);
    form->SetEmptyNavigatorTitle(EmptyNavigatorTitle);
    form->SetShowAngleViewer(ShowAngleViewer);
    form->SetNavigatorImage(NavigatorImage);
    form->SetNavigatorImageSize(NavigatorImageWidth, NavigatorImageHeight);
    form->SetNavigatorViewArea(NavigatorViewArea);
    form->SetProjViewArea(ProjViewArea);
    form->SetProjImageCount(ProjImageCount);
    form->SetActiveProjIndex(ActiveProjIndex);
    form->SetProjectionAngle(ProjectionAngle);
    form->SetProjectionBackground(ProjectionBackground);
    form->SetProjectionStates(ProjectionStates);
    // The form is given the addresses of the scout's own lists, not values, so these members have
    // to stay in place as long as the window exists.
    form->SetSliceAngles(&SliceAngles);
    form->SetOffsetSliceAngles(&OffsetSliceAngles);
    form->SetSliceLocks(SliceLocks);
    ForwardSliceState();
    // Placements and kind are set a second time, so the stored ones stand whatever the content set
    // above did to the form's.
    form->SetPlacements(Placements);
    form->SetNavigatorKind(NavigatorKind);
}

void TRQScout::ForwardSliceState()
{
    // Pushes the whole slice state at once, for a new window, loaded settings or a new slice
    // scout. The slice count goes in before the ranges, and the active slice comes last, when
    // everything it refers to is known.
    TRQScoutForm* form = Form();
    if (!form) {
        return;
    }
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetArea(SliceViewArea);
        TZQMSliceScoutInfo info;
        info.SliceCount = SliceCount;
        info.ScoutImage = SliceScoutImage;
        info.SlicePlanes.Data = SliceGeometry.SlicePlanes;
        // A missing plane array forces the count to 0, so the two never disagree.
        info.SlicePlanes.Count = SliceGeometry.SlicePlanes.Get() ? SliceGeometry.SlicePlaneCount : 0;
        info.RayGrid = SliceGeometry.RayGrid;
        info.SliceMap = SliceGeometry.SliceMap;
        slice->SetScoutInfo(info);
        slice->SetSliceAngles(SliceAngles);
        slice->SetSelectRange(MinSliceSelectIndex, MaxSliceSelectIndex);
        slice->SetThickness(SliceThicknessValue, PhysicalSliceThickness);
        slice->SetAcceptedSlices(AcceptedSlices);
        slice->SetHideUnacceptedSlices(HideUnacceptedSlices);
        slice->SetShowFlags(Flags.ShowSliceMeasurements, Flags.ShowSliceBookmarks, Flags.ShowSliceLocks);
        slice->SetMarkers(Markers);
        slice->SetMeasureMode(MeasureMode);
        slice->SetMeasurementUnit(MeasurementUnit);
        slice->SetVisibleSliceRange(FirstVisibleSlice, LastVisibleSlice);
        // The window's slice navigator reports the slice back; the scout's
        // value stands, so the report is not passed on while filling.
        const auto report = slice->OnSliceChange;
        // The handler is copied, emptied and put back. During the first filling it is still empty,
        // because ConnectForm runs later.
        slice->OnSliceChange = nullptr;
        slice->SetActiveSlice(ActiveSlice);
        slice->OnSliceChange = report;
    }
    // Called directly because the silenced report would otherwise have updated the angle viewer.
    form->UpdateAngleViewer(SliceCount, ActiveSlice, FirstVisibleSlice, LastVisibleSlice);
    form->UpdateConstraints();
}

void TRQScout::ConnectForm(TRQScoutForm* form)
{
    // Wires the window's reports to the scout. The handlers ask for Form() and Slice() again at
    // each report instead of capturing them, as both come and go with the window.
    form->OnPlacementChanged = [this]() { FormPlacementChanged(); };
    form->OnAngleViewerToggled = [this]() {
        if (TRQScoutForm* f = Form()) {
            ShowAngleViewer = f->GetShowAngleViewer();
            // Showing or hiding the angle viewer affects the slice window's placement, so just
            // that slot is taken over.
            Placements.Slice = f->GetPlacements().Slice;
        }
    };
    form->OnNavViewAreaChange = [this](bool byUser) {
        if (TRQScoutForm* f = Form()) {
            // Stored before the event, so an owner that asks for GetSliceViewAreaTopLeft in its
            // handler gets the new position.
            NavigatorViewArea = f->NavigatorPanel()->GetViewArea();
        }
        if (OnNavViewAreaChange) {
            OnNavViewAreaChange(byUser);
        }
    };
    form->OnActiveProjIndexChange = [this]() {
        if (TRQScoutForm* f = Form()) {
            ActiveProjIndex = f->ProjectionScout()->ActiveIndex();
        }
        if (OnActiveProjIndexChange) {
            OnActiveProjIndexChange();
        }
    };
    form->OnLockClick = [this](int slice) {
        if (OnSliceLockClick) {
            OnSliceLockClick(slice);
        }
    };
    form->OnQuerySliceContentSize = [this](int& width, int& height, int& strip) {
        // Without a navigator the three values stay as the form set them.
        if (IRQScoutSliceNavigator* slice = Slice()) {
            slice->GetContentSize(width, height, strip);
        }
    };
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->OnSliceChange = [this](int type, bool byUser) {
            if (IRQScoutSliceNavigator* s = Slice()) {
                // Every change of slice in the window passes here, whether from the user or from
                // SetActiveSlice. The stored index comes first, then the angle viewer, then the
                // owner's event, so the owner sees a consistent state.
                ActiveSlice = s->GetActiveSlice();
            }
            if (TRQScoutForm* f = Form()) {
                f->UpdateAngleViewer(SliceCount, ActiveSlice, FirstVisibleSlice, LastVisibleSlice);
            }
            if (OnSliceChange) {
                OnSliceChange(type, byUser);
            }
        };
        slice->OnSliceChangeEnd = [this](int type) {
            if (OnSliceChangeEnd) {
                OnSliceChangeEnd(type);
            }
        };
        // Scout points are flat, so the third coordinate is 0: (12, 30) becomes (12.0, 30.0, 0.0).
        auto point = [](TPoint p) { return TRQPoint3D{double(p.X), double(p.Y), 0.0}; };
        slice->OnAdd3DMeasurement = [this, point](const std::string& guid, TPoint start, TPoint end) {
            if (OnAdd3DMeasurement) {
                OnAdd3DMeasurement(guid, point(start), point(end));
            }
        };
        slice->OnChangeActive3DMeasurement = [this](const std::string& guid) {
            if (OnChangeActive3DMeasurement) {
                OnChangeActive3DMeasurement(guid);
            }
        };
        slice->OnMove3DMeasurement = [this, point](const std::string& guid, TPoint start, TPoint end) {
            if (OnMove3DMeasurement) {
                OnMove3DMeasurement(guid, point(start), point(end));
            }
        };
        slice->OnMove3DMeasurementText = [this](const std::string& guid, const TZQMRectPosMarker& p) {
            if (OnMove3DMeasurementText) {
                OnMove3DMeasurementText(guid, TRQMeasurementLabelPosition{p.x, p.y, p.alignLeft, p.alignTop});
            }
        };
        slice->OnEdit3DMeasurementText = [this](const std::string& guid) {
            if (OnEdit3DMeasurementText) {
                OnEdit3DMeasurementText(guid);
            }
        };
        slice->OnShowFlagsChangedByUser = [this](bool measurements, bool bookmarks, bool locks) {
            // The flags are just stored here; they reach the settings with the next save, for
            // instance when the window is hidden.
            Flags.ShowSliceMeasurements = measurements;
            Flags.ShowSliceBookmarks = bookmarks;
            Flags.ShowSliceLocks = locks;
        };
    }
}

void TRQScout::FormPlacementChanged()
{
    TRQScoutForm* form = Form();
    // Moves during creation or while the form changes its content come from the program, not the
    // user, and must not replace the stored placements.
    if (Creating || !form || form->ContentUpdateCount() > 0) {
        return;
    }
    const TRQScoutPlacements& p = form->GetPlacements();
    Placements.Empty = p.Empty;
    // Of the navigator slots just the one for the present image kind is taken; the others keep
    // what the scout holds.
    Placements.Navigator[std::size_t(NavigatorKind)] = p.Navigator[std::size_t(NavigatorKind)];
    Placements.Projection = p.Projection;
    Placements.Slice = p.Slice;
    UpdateDialogPlacement();
}

// ---- IRQNavigator ----

void TRQScout::GetSliceViewAreaTopLeft(int& x, int& y) const
{
    x = NavigatorViewArea.Left;
    y = NavigatorViewArea.Top;
}

void TRQScout::SetMeasureToolMode(bool measure)
{
    if (measure == MeasureMode) {
        return;
    }
    MeasureMode = measure;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetMeasureMode(measure);
    }
}

// ---- state ----

void TRQScout::SetNavigatorMode(int mode)
{
    // Modes outside 0 to 4 fall back to the cleared window: 7 gives smClear.
    const TRQScoutMode m = mode >= 0 && mode <= 4 ? TRQScoutMode(mode) : ::smClear;
    if (m == Mode_) {
        return;
    }
    // Has to be set before the next call, which picks the placement by Mode_.
    Mode_ = m;
    UpdateDialogPlacement();
    if (TRQScoutForm* form = Form()) {
        form->SetMode(m);
        // The window stored the old mode's placement (and the empty
        // window's, which keeps the old place).
        Placements = form->GetPlacements();
    }
}

void TRQScout::SetNavigatorEnabled(bool enabled)
{
    if (enabled == Enabled) {
        return;
    }
    Enabled = enabled;
    if (TRQScoutForm* form = Form()) {
        form->SetEnabledContent(enabled);
    }
}

void TRQScout::SetProjImageCount(int count)
{
    // The count is held within 2 to 11: 1 becomes 2 and 20 becomes 11. The comparison below uses
    // the clamped value, so 20 after 11 changes nothing.
    count = std::clamp(count, 2, 11);
    if (count == ProjImageCount) {
        return;
    }
    ProjImageCount = count;
    if (TRQScoutForm* form = Form()) {
        form->SetProjImageCount(count);
    }
}

void TRQScout::SetImage(const CSafePtr<CImage>& image)
{
    // The image size held was the previous picture's: the new picture's
    // size reaches the window even where it is the same.
    if (image.Get() != NavigatorImage.Get()) {
        // No real size equals -1, so the next SetImageSize does not stop at its comparison.
        NavigatorImageWidth = NavigatorImageHeight = -1;
    }
    NavigatorImage = image;
    // The kind follows from the image's modality and selects the placement slot; without an image
    // it is 0.
    NavigatorKind = image.Get() ? ScoutNavigatorKind(static_cast<int>(GetImageModality(image->info))) : 0;
    if (TRQScoutForm* form = Form()) {
        form->SetNavigatorImage(image, NavigatorKind);
        // The slot may have taken the window's present place.
        Placements.Navigator[std::size_t(NavigatorKind)] =
            form->GetPlacements().Navigator[std::size_t(NavigatorKind)];
    }
    // Comes last, because both the kind and its slot may have changed above.
    UpdateDialogPlacement();
}

void TRQScout::SetImageSize(int width, int height)
{
    if (width == NavigatorImageWidth && height == NavigatorImageHeight) {
        return;
    }
    NavigatorImageWidth = width;
    NavigatorImageHeight = height;
    if (TRQScoutForm* form = Form()) {
        form->SetNavigatorImageSize(width, height);
    }
}

void TRQScout::SetVisibleRect(const TRQImageRect& rect)
{
    SetNavigatorViewArea(TRect{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

void TRQScout::SetNavigatorViewArea(const TRect& area)
{
    const TRect& a = NavigatorViewArea;
    // An equal area ends here without an event, which also stops an owner that answers the event
    // by setting the same area again.
    if (area.Left == a.Left && area.Top == a.Top && area.Right == a.Right && area.Bottom == a.Bottom) {
        return;
    }
    NavigatorViewArea = area;
    if (TRQScoutForm* form = Form()) {
        form->SetNavigatorViewArea(area);
        // Reads the area back, so the scout holds what the panel made of it rather than what was
        // asked for. The event follows with false, meaning not by the user.
        NavigatorViewArea = form->NavigatorPanel()->GetViewArea();
        if (OnNavViewAreaChange) {
            OnNavViewAreaChange(false);
        }
    } else if (OnNavViewAreaChange) {
        OnNavViewAreaChange(false);
    }
}

void TRQScout::SetActiveSlice(int index)
{
    // An index outside the list means no slice: with 5 slices, 5 becomes -1 just as -2 does.
    if (index < 0 || index >= SliceCount) {
        index = -1;
    }
    if (index == ActiveSlice) {
        return;
    }
    ActiveSlice = index;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        // The window's slice navigator reports the change (and the scout
        // passes it on).
        slice->SetActiveSlice(index);
        // Returning here avoids a second event: the navigator's report already updates the angle
        // viewer and calls OnSliceChange. The lines below do that work when there is no navigator.
        return;
    }
    if (TRQScoutForm* form = Form()) {
        form->UpdateAngleViewer(SliceCount, ActiveSlice, FirstVisibleSlice, LastVisibleSlice);
    }
    if (OnSliceChange) {
        OnSliceChange(GetDisplayActiveLocationType(), false);
    }
}

void TRQScout::SetActiveProjIndex(int index)
{
    // Works as for slices: an index outside the image count becomes -1, no projection.
    if (index < 0 || index >= ProjImageCount) {
        index = -1;
    }
    if (index == ActiveProjIndex) {
        return;
    }
    ActiveProjIndex = index;
    if (TRQScoutForm* form = Form()) {
        form->SetActiveProjIndex(index);
    }
}

void TRQScout::Refresh()
{
    if (TRQScoutForm* form = Form()) {
        form->UpdatePanels();
    }
}

void TRQScout::SetSliceLockFlags(const std::vector<bool>& flags)
{
    SliceLocks = flags;
    if (TRQScoutForm* form = Form()) {
        form->SetSliceLocks(flags);
    }
}

void TRQScout::SetSliceScoutInfo(const TRQSliceScoutRecord& info)
{
    SliceScoutImage = info.ScoutImage;
    // The count comes from the positions, not from the planes, which have a count of their own.
    SliceCount = static_cast<int>(info.SlicePositions.size());
    SliceGeometry = info;
    // Indices beyond the new count are dropped or cut. When 10 slices become 6, active slice 8
    // turns to -1, a visible range of 4 to 9 is cut to 4 to 5, and 7 to 9 becomes -1 to -1.
    if (ActiveSlice >= SliceCount) {
        ActiveSlice = -1;
    }
    if (FirstVisibleSlice >= SliceCount) {
        FirstVisibleSlice = LastVisibleSlice = -1;
    } else if (LastVisibleSlice >= SliceCount) {
        LastVisibleSlice = SliceCount - 1;
    }
    // Sends the corrected indices together with the new geometry. The owner gets no OnSliceChange,
    // even if the active slice was dropped, because reports are silenced meanwhile.
    ForwardSliceState();
}

void TRQScout::SetVisibleSliceRange(int first, int last)
{
    if (first == FirstVisibleSlice && last == LastVisibleSlice) {
        return;
    }
    // The range is stored as given; it is held against the slice count when new scout data
    // arrives.
    FirstVisibleSlice = first;
    LastVisibleSlice = last;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetVisibleSliceRange(first, last);
    }
    if (TRQScoutForm* form = Form()) {
        form->UpdateAngleViewer(SliceCount, ActiveSlice, FirstVisibleSlice, LastVisibleSlice);
    }
}

void TRQScout::SetSliceSelectRange(int minimum, int maximum)
{
    MinSliceSelectIndex = minimum;
    MaxSliceSelectIndex = maximum;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetSelectRange(minimum, maximum);
    }
}

void TRQScout::SetSliceAngles(const std::vector<std::string>& angles, const std::vector<std::string>& offsetAngles)
{
    // Both lists are stored before the form is called, since it receives pointers to these
    // members.
    SliceAngles = angles;
    OffsetSliceAngles = offsetAngles;
    if (TRQScoutForm* form = Form()) {
        form->SetSliceAngles(&SliceAngles);
        form->SetOffsetSliceAngles(&OffsetSliceAngles);
    }
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetSliceAngles(SliceAngles);
    }
}

// kClNone stands for every colour in RemoveSliceMarkers, so this empties the list.
void TRQScout::ClearSliceMarkers() { RemoveSliceMarkers(kClNone); }

void TRQScout::SetSliceMarker(int index, int value) { AddSliceMarker(index, static_cast<std::uint32_t>(value)); }

void TRQScout::AddSliceMarker(int slice, std::uint32_t colour)
{
    // Nothing is replaced: a slice can carry several markers, even two of the same colour.
    Markers.emplace_back(slice, colour);
    if (IRQScoutSliceNavigator* s = Slice()) {
        s->SetMarkers(Markers);
    }
}

void TRQScout::RemoveSliceMarkers(std::uint32_t colour)
{
    // The size before is kept to see whether anything went; if no marker had the colour, the
    // navigator is not called.
    const std::size_t before = Markers.size();
    if (colour == kClNone) {
        Markers.clear();
    } else {
        Markers.erase(std::remove_if(Markers.begin(), Markers.end(),
                                     [colour](const auto& marker) { return marker.second == colour; }),
                      Markers.end());
    }
    if (Markers.size() != before) {
        if (IRQScoutSliceNavigator* s = Slice()) {
            s->SetMarkers(Markers);
        }
    }
}

void TRQScout::SetSliceFlags(const std::vector<int>& flags)
{
    // Any value but 0 counts as accepted: the flags 0, 2, -1 give false, true, true.
    AcceptedSlices.assign(flags.size(), false);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        AcceptedSlices[i] = flags[i] != 0;
    }
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetAcceptedSlices(AcceptedSlices);
    }
}

void TRQScout::SetSliceViewArea(int area)
{
    SliceViewArea = area;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetArea(area);
    }
}

void TRQScout::SetProjViewArea(int area)
{
    if (area == ProjViewArea) {
        return;
    }
    ProjViewArea = area;
    if (TRQScoutForm* form = Form()) {
        form->SetProjViewArea(area);
    }
}

void TRQScout::SetProjectionAngle(double angle)
{
    // Narrowed before the comparison: 0.1 as a double differs from the stored float, so comparing
    // the double would report a change each time.
    const float value = static_cast<float>(angle);
    if (value == ProjectionAngle) {
        return;
    }
    ProjectionAngle = value;
    if (TRQScoutForm* form = Form()) {
        form->SetProjectionAngle(value);
    }
}

void TRQScout::SetSliceThicknessValue(int value)
{
    SliceThicknessValue = value;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        // The navigator takes both thickness values in one call, so each of the two setters sends
        // the other's stored value along.
        slice->SetThickness(SliceThicknessValue, PhysicalSliceThickness);
    }
}

void TRQScout::SetPhysicalSliceThickness(double value)
{
    PhysicalSliceThickness = value;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetThickness(SliceThicknessValue, PhysicalSliceThickness);
    }
}

void TRQScout::Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>& list) { Measurements3D = list; }

void TRQScout::SetProjectionValues(const std::vector<int>& values)
{
    ProjectionStates = values;
    if (TRQScoutForm* form = Form()) {
        form->SetProjectionStates(values);
    }
}

void TRQScout::SetNavigationScoutTitle(const std::string& title)
{
    NavigationScoutTitle = title;
    if (TRQScoutForm* form = Form()) {
        form->SetNavigationScoutTitle(title);
    }
}

void TRQScout::SetProjectionScoutTitle(const std::string& title)
{
    ProjectionScoutTitle = title;
    if (TRQScoutForm* form = Form()) {
        form->SetProjectionScoutTitle(title);
    }
}

void TRQScout::SetSliceScoutTitle(const std::string& title)
{
    SliceScoutTitle = title;
    if (TRQScoutForm* form = Form()) {
        form->SetSliceScoutTitle(title);
    }
}

void TRQScout::SetEmptyNavigatorTitle(const std::string& title)
{
    EmptyNavigatorTitle = title;
    if (TRQScoutForm* form = Form()) {
        form->SetEmptyNavigatorTitle(title);
    }
}

void TRQScout::SetProjectionBackground(std::uint32_t colour)
{
    ProjectionBackground = colour;
    if (TRQScoutForm* form = Form()) {
        form->SetProjectionBackground(colour);
    }
}

void TRQScout::SetHideUnacceptedSlices(bool hide)
{
    HideUnacceptedSlices = hide;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetHideUnacceptedSlices(hide);
    }
}

void TRQScout::SetMeasurementUnit(int unit)
{
    // Units other than 0 and 1 are ignored and the present one stays.
    if (unit != 0 && unit != 1) {
        return;
    }
    MeasurementUnit = unit;
    if (IRQScoutSliceNavigator* slice = Slice()) {
        slice->SetMeasurementUnit(unit);
    }
}

void TRQScout::SetShowAngleViewer(bool show)
{
    // Also keeps the height change below from being applied twice for the same state.
    if (show == ShowAngleViewer) {
        return;
    }
    if (TRQScoutForm* form = Form()) {
        // The flag and the slice placement are not set here: the handler from ConnectForm takes
        // both from the form.
        form->SetShowAngleViewer(show);  // reports back through OnAngleViewerToggled
    } else {
        ShowAngleViewer = show;
        // Without a window the stored height is changed by hand, so the next window has room for
        // the viewer: 300 becomes 400 when it is shown and 300 again when it is hidden.
        Placements.Slice.Height += show ? 100 : -100;
    }
}
