/*
 * Adapts the viewer's tool windows, tool selector and colour maps to the ports of the shell: an
 * adapter holds a view or model object, forwards port calls to it and passes its events on through
 * callbacks of its own. The callbacks are tested when an event fires, so they can be set after
 * construction or left empty. The pseudo-colour controller and the navigator frame can be deleted
 * by their Qt parent first, so both sit in a QPointer that is checked before use. The navigator
 * has the most logic: mode and image select a placement slot, content and geometry follow it, and
 * an event filter records what the user does.
 */
#include "container/qt/ToolWindowComponents.h"

#include <QCloseEvent>

#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QWidget>

#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "image/paint/DrawImage.h"
#include "processing/RQColorMapContainer.h"
#include "settings/Translator.h"
#include "view/qt/ImageControlForm.h"
#include "controls/MovableControls.h"
#include "controls/qt/ToolWindowWorkArea.h"
#include "shell/DocumentFormPort.h"
#include "view/RQImageToolSelector.h"
#include "view/qt/ImageController.h"
#include "view/qt/NavigatorPanel.h"
#include "view/qt/PseudoController.h"

namespace {

// The marker colour of the controllers' track bars (a dark teal, 0x00BBGGRR).
constexpr TColor kTrackBarMarkerColor = static_cast<TColor>(6566151);

}  // namespace

// ---- image controller ----

TRQImageControllerComponent::TRQImageControllerComponent(QWidget* owner, const std::string& settingsPath)
    : Impl(std::make_unique<TRQImageController>(owner))
{
    TRQImageController& c = *Impl;
    c.SaveSettingsTo = rqiwXml;
    c.SettingsPath = settingsPath;
    c.SetDictionaryName("Dictionary1");
    c.SetBackGroundColor(clBtnFace);
    c.SetEnabled(true);
    c.SetVisible(false);
    // Construction ends with the controller hidden and disabled; SetControllerEnabled and
    // SetVisible change that later.
    c.SetEnabled(false);
    c.SetTrackBarMarkerColor(kTrackBarMarkerColor);
    c.SetInvertBrightnessControl(true);
    c.SetUseAutoBrightnessRightEnd(true);
    // The handlers capture this, which holds because the component owns the controller through
    // Impl. They look up the port's callback at the time of the event, not now, while it is still
    // unset.
    c.VisibilityChanged = [this](TRQImageController*, bool byForm) {
        if (OnVisibilityChanged) {
            OnVisibilityChanged(byForm);
        }
    };
    c.OnPresetClick = [this](TRQImageController*, int preset, TRQCustomImageInterface*) {
        if (OnPresetClick) {
            OnPresetClick(preset);
        }
    };
    c.OnHistogramScaleChange = [this](TRQImageController*) {
        if (OnHistogramScaleChange) {
            OnHistogramScaleChange();
        }
    };
}

TRQImageControllerComponent::~TRQImageControllerComponent()
{
    // The form goes first, while the events it may raise still have a target.
    Impl->VisibilityChanged = nullptr;
    // With its handler cleared above, this hide is not reported through OnVisibilityChanged. The
    // preset and histogram handlers stay connected.
    Impl->SetVisible(false);
}

TRQImageToolzComponent::TRQImageToolzComponent() : Impl(std::make_unique<TRQImageToolSelector>())
{
    TRQImageToolSelector& tools = *Impl;
    tools.SetActiveTool(atNone);
    tools.SetMouseWheelZoom(false);
    tools.SetZoomRate(CurrencyFromDouble(1.3));
    tools.OnActiveCursorChange = [this](int cursor) {
        if (OnActiveCursorChange) {
            OnActiveCursorChange(cursor);
        }
    };
    // The sender arrives as a plain TObject. The cast gives null when it is not a document form,
    // so a receiver of OnZoomLimitHit has to accept null.
    tools.OnZoomLimitHit = [this](TObject* sender) {
        if (OnZoomLimitHit) {
            OnZoomLimitHit(dynamic_cast<IRQDocumentForm*>(sender));
        }
    };
    // Width and height are passed by reference and filled in by the receiver. With no receiver the
    // selector keeps the values it passed in; the minimum size query below works the same way.
    tools.OnQueryParentClientArea = [this](int& width, int& height) {
        if (OnQueryParentClientArea) {
            OnQueryParentClientArea(width, height);
        }
    };
    tools.OnQueryFormMinSize = [this](int& width, int& height) {
        if (OnQueryFormMinSize) {
            OnQueryFormMinSize(width, height);
        }
    };
    // Busy events name this component as their source, not the wrapped selector, so receivers deal
    // only with the port object.
    tools.OnBusyStart = [this] {
        if (OnBusyStart) {
            OnBusyStart(this);
        }
    };
    tools.OnBusyEnd = [this] {
        if (OnBusyEnd) {
            OnBusyEnd(this);
        }
    };
}

// Defaulted here and not in the header, because the header only forward-declares the selector and
// unique_ptr needs the complete type to delete it.
TRQImageToolzComponent::~TRQImageToolzComponent() = default;

// The port's enum and the selector's integer codes are converted by plain casts in both
// directions, so the two numberings have to stay equal. A tool added to one needs the same value
// in the other.
void TRQImageToolzComponent::SetActiveTool(TRQToolzTool tool) { Impl->SetActiveTool(static_cast<int>(tool)); }

TRQToolzTool TRQImageToolzComponent::GetActiveTool() const
{
    return static_cast<TRQToolzTool>(Impl->GetActiveTool());
}

void TRQImageToolzComponent::SetImageStubInterface(TRQImageStubInterface* stub)
{
    // Each document window's view runs mouse tools of its own on its display
    // (they hold its mouse hooks); the selector keeps the active display
    // without taking those hooks over.
    ActiveStub = stub;
}

void TRQImageToolzComponent::SetMouseSensitivity(double value) { Impl->SetMouseSensitivity(value); }

void TRQImageControllerComponent::SetVisible(bool visible) { Impl->SetVisible(visible); }
bool TRQImageControllerComponent::GetVisible() const { return Impl->GetVisible(); }
bool TRQImageControllerComponent::GetLogarithmicHistogramScale() const
{
    return Impl->GetLogarithmicHistogramScale();
}
void TRQImageControllerComponent::SetImageInterface(TRQCustomImageInterface* face)
{
    Impl->SetImageDataInterface(face);
}
TRQCustomImageInterface* TRQImageControllerComponent::GetImageInterface() const
{
    return Impl->GetImageDataInterface();
}
void TRQImageControllerComponent::SetControllerEnabled(bool enabled) { Impl->SetEnabled(enabled); }
void TRQImageControllerComponent::SetLimitHistogramPeakValueCount(int count)
{
    Impl->SetLimitHistogramPeakValueCount(count);
}
void TRQImageControllerComponent::SetLimitHistogramLeftEndValueCount(int count)
{
    Impl->SetLimitHistogramLeftEndValueCount(count);
}
void TRQImageControllerComponent::SetLimitHistogramRightEndValueCount(int count)
{
    Impl->SetLimitHistogramRightEndValueCount(count);
}
void TRQImageControllerComponent::SetMouseSensitivity(double value) { Impl->SetMouseSensitivity(value); }
void TRQImageControllerComponent::SetLogarithmicHistogramScale(bool value)
{
    Impl->SetLogarithmicHistogramScale(value);
}

// ---- pseudo-colour controller ----

TRQPseudoControllerComponent::TRQPseudoControllerComponent(QMainWindow* owner, const std::string& settingsPath)
    : Impl(new TRQPseudoController(owner))
{
    // The controller was created with the main window as parent, and Impl is a QPointer that turns
    // null if the window deletes it. That is why the methods below test Impl, unlike those of the
    // image controller, which owns its object outright.
    TRQPseudoController& c = *Impl;
    c.SaveSettingsTo = rqiwXml;
    c.SetSettingsPath(settingsPath);
    c.SetTrackBarMarkerColor(kTrackBarMarkerColor);
    c.TopDock = Qt::TopDockWidgetArea;
    c.LeftDock = Qt::LeftDockWidgetArea;
    c.BottomDock = Qt::BottomDockWidgetArea;
    c.RightDock = Qt::RightDockWidgetArea;
    // The byte order is blue, green, red from the top, so the four starting colours are red,
    // green, blue and yellow, added in that order.
    for (TColor color : {static_cast<TColor>(0xFF), static_cast<TColor>(0xFF00), static_cast<TColor>(0xFF0000),
                         static_cast<TColor>(0xFFFF)}) {
        c.AddColor(color);
    }
    c.VisibilityChanged = [this](TRQPseudoController*, bool byUser) {
        if (OnVisibilityChanged) {
            OnVisibilityChanged(byUser);
        }
    };
}

TRQPseudoControllerComponent::~TRQPseudoControllerComponent()
{
    // The main window owns the controller as a child object; it is freed
    // here, with the container, unless the window went first.
    if (Impl) {
        // Cleared first so that nothing raised during deletion calls back into a component that is
        // being destroyed.
        Impl->VisibilityChanged = nullptr;
        delete Impl.data();
    }
}

void TRQPseudoControllerComponent::LoadSettings()
{
    if (Impl) {
        Impl->LoadSettings();
    }
}

void TRQPseudoControllerComponent::SetVisible(bool visible)
{
    if (Impl) {
        Impl->SetVisible(visible);
    }
}

// Returns null once the main window has deleted the controller; callers have to test the result.
TRQPseudoController* TRQPseudoControllerComponent::Controller() const { return Impl.data(); }

void TRQPseudoControllerComponent::UpdateTranslations()
{
    if (Impl) {
        Impl->UpdateTranslations();
    }
}

// A controller that is already gone counts as hidden.
bool TRQPseudoControllerComponent::GetVisible() const { return Impl && Impl->GetVisible(); }

void TRQPseudoControllerComponent::SetImageInterface(TRQCustomImageInterface* face)
{
    if (Impl) {
        Impl->SetImageDataInterface(face);
    }
}

TRQCustomImageInterface* TRQPseudoControllerComponent::GetImageInterface() const
{
    return Impl ? Impl->GetImageDataInterface() : nullptr;
}

// ---- navigator window ----

namespace {

constexpr int kSlotEmpty = 0;
constexpr int kSlotNavigator = 1;  // 1 .. 5: any other, panorama, cephalo, intra, photo
constexpr int kSlotProjection = 6;
constexpr int kSlotSlice = 7;
// Sizes Placements and UserPlaced and bounds the load and save loops. A new slot needs a higher
// count here and a name in SlotPrefix.
constexpr int kSlotCount = 8;

// Gives the name under which a slot's placement is stored in the settings. Slot 3, for example,
// takes kKinds[3 - 1] and yields "DialogNavigator_cephalo", while slot 1 has no suffix. The slot
// must lie in 0 to 7, as the array is not range-checked, and a changed name no longer finds
// placements saved under the old one.
std::string SlotPrefix(int slot)
{
    static const char* const kKinds[] = {"", "_panorama", "_cephalo", "_intra", "_photo"};
    if (slot == kSlotEmpty) {
        return "DialogEmpty";
    }
    if (slot == kSlotProjection) {
        return "DialogProjection";
    }
    if (slot == kSlotSlice) {
        return "DialogSlice";
    }
    return std::string("DialogNavigator") + kKinds[slot - kSlotNavigator];
}

// The built-in place: 180 by 180 in the middle of the primary screen. The 1024 by 768 fallback,
// used when there is no screen, gives left 422 and top 294.
TRQSizeInfo CentredPlacement()
{
    QRect screen(0, 0, 1024, 768);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screen = primary->geometry();
    }
    return TRQSizeInfo((screen.width() - 180) / 2, (screen.height() - 180) / 2, 180, 180, false);
}

}  // namespace

// Holds the navigator panel at the largest centred rectangle of the image's
// aspect ratio, so that the picture fills the panel and the panel's mapping of
// image pixels matches the picture.
class TRQNavigatorPanelHolder : public QWidget {
public:
    explicit TRQNavigatorPanelHolder(QWidget* parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        Panel = new TRQNavigatorPanel(this);
    }
    // Takes the proportions only, not a size in screen pixels. Zero or negative values mean that
    // the shape is unknown, and the panel then fills the holder.
    void SetAspect(int width, int height)
    {
        AspectWidth = width;
        AspectHeight = height;
        Arrange();
    }
    TRQNavigatorPanel* Panel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The panel is in no layout of its own, so each resize of the holder has to place it
        // again.
        Arrange();
    }

private:
    void Arrange()
    {
        if (AspectWidth > 0 && AspectHeight > 0) {
            Panel->setGeometry(ImageTargetRect(0, 0, width(), height(), static_cast<unsigned>(AspectWidth),
                                               static_cast<unsigned>(AspectHeight), true));
        } else {
            Panel->setGeometry(rect());
        }
    }
    int AspectWidth = 0;
    int AspectHeight = 0;
};

// Reports the user's closing and the window's moves and resizes to the
// navigator.
class TRQNavigatorWindowFilter : public QObject {
public:
    // The frame is the Qt parent and frees the filter. Owner is a plain pointer, so the
    // navigator's destructor removes the filter before it deletes the frame.
    TRQNavigatorWindowFilter(TRQNavigatorWindow* owner, QObject* parent) : QObject(parent), Owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Owner->Frame.data()) {
            switch (event->type()) {
            case QEvent::Close:
                // A close that comes while the navigator itself is changing the visibility is not
                // the user's and is left to SetVisible.
                if (!Owner->ChangingVisibility) {
                    Owner->WindowClosed();
                }
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // Geometry set by the program runs under ChangingVisibility and is skipped, as are
                // events of a hidden frame. What remains counts as the user's doing: it is stored
                // in the present slot and marks the slot as placed, so AdoptLastPlaceIfUnplaced
                // leaves it alone from then on.
                if (!Owner->ChangingVisibility && Owner->Frame->isVisible()) {
                    Owner->RecordPlacement();
                    Owner->UserPlaced[static_cast<std::size_t>(Owner->PlacementSlot())] = true;
                }
                break;
            default:
                break;
            }
        }
        // The base class returns false, so the event still reaches the frame, and a close goes on
        // to hide it.
        return QObject::eventFilter(watched, event);
    }

private:
    TRQNavigatorWindow* Owner;
};

// Each slot starts at the same centred place and unmarked; LoadSettings may then overwrite the
// places, but it does not set the marks.
TRQNavigatorWindow::TRQNavigatorWindow(QWidget* owner, TRQSettingSaverPtr saver, const std::string& settingsPath)
    : Saver(std::move(saver)), SettingsPath(settingsPath), Placements(kSlotCount, CentredPlacement()),
      UserPlaced(kSlotCount, false)
{
    Frame = new QWidget(owner, Qt::Tool);
    Frame->setObjectName(QStringLiteral("RQNavigatorWindow"));
    // Closing must only hide the frame, since SetVisible shows the same object again.
    Frame->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QStackedLayout(Frame);
    layout->setContentsMargins(0, 0, 0, 0);
    Holder = new TRQNavigatorPanelHolder(Frame);
    NavigatorPanel = Holder->Panel;
    Empty = new QLabel(Frame);
    Empty->setAlignment(Qt::AlignCenter);
    Empty->setWordWrap(true);
    layout->addWidget(Holder);
    layout->addWidget(Empty);
    NavigatorPanel->OnViewAreaChange = [this](TRQNavigatorPanel*, bool byUser) {
        if (OnNavViewAreaChange) {
            OnNavViewAreaChange(byUser);
        }
    };
    Filter = new TRQNavigatorWindowFilter(this, Frame);
    Frame->installEventFilter(Filter);
    // Runs last because it uses the layout, the label and the panel created above.
    UpdateContent();
}

TRQNavigatorWindow::~TRQNavigatorWindow()
{
    // Frame is null if the owner window was destroyed first, and its children went with it.
    // Otherwise the filter and the panel's handler are disconnected before the delete, so that
    // teardown cannot call back into this object; the holder, label and filter are freed as
    // children of the frame.
    if (Frame) {
        Frame->removeEventFilter(Filter);
        if (NavigatorPanel) {
            NavigatorPanel->OnViewAreaChange = nullptr;
        }
        delete Frame.data();
    }
}

QWidget* TRQNavigatorWindow::Window() const { return Frame.data(); }
TRQNavigatorPanel* TRQNavigatorWindow::Panel() const { return NavigatorPanel.data(); }
QLabel* TRQNavigatorWindow::EmptyText() const { return Empty.data(); }

// Returns the untranslated text; UpdateContent passes it through Translate, so these strings also
// serve as translation keys.
std::string TRQNavigatorWindow::TitleOfMode(int mode)
{
    switch (mode) {
    case smNavigator:
    case smStackNavigator:
        return "Navigator";
    case smProjection:
        return "VT projection navigator";
    case smSlice:
        return "Slice navigator";
    default:
        return "Navigator";
    }
}

// Derives the slot from CurrentMode and, in the two navigator modes only, from NavigatorKind. The
// kind stays within 0 to 4, which gives slots 1 to 5: kind 2 gives slot 3. Because the result
// changes with those fields, code that stores a placement has to do so before it changes them.
int TRQNavigatorWindow::PlacementSlot() const
{
    switch (CurrentMode) {
    case smNavigator:
    case smStackNavigator:
        return kSlotNavigator + NavigatorKind;
    case smProjection:
        return kSlotProjection;
    case smSlice:
        return kSlotSlice;
    default:
        return kSlotEmpty;
    }
}

// Brings title, page, text and enabled state in line with the fields. It can be called at any
// time, so setters change their field first and then call it; it does not move the window.
void TRQNavigatorWindow::UpdateContent()
{
    if (!Frame) {
        return;
    }
    Frame->setWindowTitle(QString::fromStdString(Translate(TitleOfMode(CurrentMode))));
    // A picture only in the navigator modes and with an image; otherwise the
    // window says why it is empty.
    const bool picture =
        (CurrentMode == smNavigator || CurrentMode == smStackNavigator) && NavigatorImage.Get() != nullptr;
    auto* layout = static_cast<QStackedLayout*>(Frame->layout());
    // The two pages are of different pointer types, so one is cast to QWidget to give the
    // conditional a common type.
    layout->setCurrentWidget(picture ? static_cast<QWidget*>(Holder) : Empty.data());
    Empty->setText(QString::fromStdString(Translate("No image selected")));
    // The panel reacts only while it shows a picture, even if the navigator was enabled earlier;
    // Enabled is kept and takes effect when a picture appears.
    NavigatorPanel->SetEnabled(picture && Enabled);
}

void TRQNavigatorWindow::ApplyPlacement()
{
    if (!Frame) {
        return;
    }
    // A slot still at its built-in place goes beside the Image control window
    // in the document area (clear of it and of the status bar).
    TRQSizeInfo& p = Placements[static_cast<std::size_t>(PlacementSlot())];
    // p is a reference, so the place worked out here is written back to the slot and will be saved
    // with it.
    p = ToolWindowPlaceFor(TRQToolWindowLane::Navigator, p, BuiltInNavigatorPlace(PlacementSlot()),
                           ToolWindowWorkArea());
    // The earlier value is restored instead of false because SetVisible calls this with the flag
    // already set and shows the frame afterwards. Clearing it here would make the moves and
    // resizes caused by show() count as the user's.
    const bool changing = ChangingVisibility;
    ChangingVisibility = true;
    // A stored width or height below 40 is raised for display only, so a width of 0 gives a frame
    // 40 wide; the slot keeps its own number.
    Frame->setGeometry(p.Left, p.Top, std::max(p.Width, 40), std::max(p.Height, 40));
    ChangingVisibility = changing;
}

void TRQNavigatorWindow::AdoptLastPlaceIfUnplaced()
{
    const std::size_t slot = static_cast<std::size_t>(PlacementSlot());
    // HasLastPlace is false until a first placement is recorded, so the first showing uses the
    // loaded or built-in place. Afterwards a slot not marked in this run gives up its position,
    // even one read from the settings.
    if (HasLastPlace && !UserPlaced[slot]) {
        // Keeps the place; the size stays the slot's own (its picture's shape).
        Placements[slot].Left = LastLeft;
        Placements[slot].Top = LastTop;
    }
}

void TRQNavigatorWindow::FollowSlotChange()
{
    // A hidden window needs nothing now, because SetVisible takes the same two steps when it shows
    // the frame.
    if (!Frame || !Frame->isVisible()) {
        return;
    }
    AdoptLastPlaceIfUnplaced();
    ApplyPlacement();
}

// Stores the frame's geometry in the present slot and as the last place for others to adopt. The
// frame must exist, which the callers ensure. The geometry leaves out the window border, matching
// the setGeometry call in ApplyPlacement.
void TRQNavigatorWindow::RecordPlacement()
{
    const QRect g = Frame->geometry();
    HasLastPlace = true;
    LastLeft = g.x();
    LastTop = g.y();
    Placements[static_cast<std::size_t>(PlacementSlot())] = TRQSizeInfo(g.x(), g.y(), g.width(), g.height(), false);
}

void TRQNavigatorWindow::LoadSettings()
{
    if (!Saver.Get() || SettingsPath.empty()) {
        return;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        TRQSizeInfo& placement = Placements[static_cast<std::size_t>(slot)];
        // A copy, because placement is passed by reference to be filled and the value handed over
        // last must not change with it.
        const TRQSizeInfo present = placement;
        Saver->ReadSizeInfo(SettingsPath, SlotPrefix(slot), placement, present);
    }
    // A window already on screen moves to the loaded place at once; a hidden one picks it up when
    // it is shown.
    if (Frame && Frame->isVisible()) {
        ApplyPlacement();
    }
}

// Writes the placements of all slots, not just the present one, since a window that stayed open
// may have been moved in several modes. Without a saver or a path it does nothing.
void TRQNavigatorWindow::SaveSettings()
{
    if (!Saver.Get() || SettingsPath.empty()) {
        return;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Saver->WriteSizeInfo(SettingsPath, SlotPrefix(slot), Placements[static_cast<std::size_t>(slot)]);
    }
}

void TRQNavigatorWindow::SetVisible(bool visible)
{
    // Asking for the present state is a no-op, so nothing is saved or reported twice.
    if (!Frame || visible == Visible) {
        return;
    }
    ChangingVisibility = true;
    Visible = visible;
    if (visible) {
        // Content, position and size are settled before show(), so the frame appears in its final
        // place.
        UpdateContent();
        AdoptLastPlaceIfUnplaced();
        ApplyPlacement();
        Frame->show();
    } else {
        // The geometry is read and saved while the frame is still on screen, before it is hidden.
        RecordPlacement();
        SaveSettings();
        Frame->hide();
    }
    // The flag is dropped before the report, so a receiver may call SetVisible again. The argument
    // false marks a change made by the program; WindowClosed reports true for the user's.
    ChangingVisibility = false;
    if (OnVisibilityChanged) {
        OnVisibilityChanged(false);
    }
}

bool TRQNavigatorWindow::GetVisible() const { return Visible; }

// Called by the event filter while the close is still in progress, so the geometry is that of the
// open window. It does not hide the frame, as the close event does that itself.
void TRQNavigatorWindow::WindowClosed()
{
    if (!Visible) {
        return;
    }
    Visible = false;
    RecordPlacement();
    SaveSettings();
    if (OnVisibilityChanged) {
        OnVisibilityChanged(true);
    }
}

void TRQNavigatorWindow::GetSliceViewAreaTopLeft(int& x, int& y) const
{
    x = 0;
    y = 0;
    if (NavigatorPanel) {
        const TRect& area = NavigatorPanel->GetViewArea();
        x = area.Left;
        y = area.Top;
    }
}

void TRQNavigatorWindow::SetNavigatorMode(int mode)
{
    if (mode == CurrentMode) {
        return;
    }
    // The place has to be stored before CurrentMode changes, or it would land in the new slot. It
    // also becomes the last place, which FollowSlotChange gives to a new slot that the user has
    // not placed.
    if (Frame && Frame->isVisible()) {
        RecordPlacement();
    }
    CurrentMode = mode;
    UpdateContent();
    FollowSlotChange();
}

void TRQNavigatorWindow::SetNavigatorEnabled(bool enabled)
{
    Enabled = enabled;
    UpdateContent();
}

// Keeps the count within 2 to 11: 1 becomes 2 and 20 becomes 11.
void TRQNavigatorWindow::SetProjImageCount(int count) { ProjImageCount = std::clamp(count, 2, 11); }

void TRQNavigatorWindow::SetImage(const CSafePtr<CImage>& image)
{
    // Taken before NavigatorKind changes, to tell below whether the new image belongs to another
    // slot.
    const int slotBefore = PlacementSlot();
    NavigatorImage = image;
    NavigatorKind = 0;
    if (image.Get()) {
        const int modality = static_cast<int>(GetImageModality(image->info));
        // A modality outside 0 to 4 falls back to kind 0, the slot for other images, which also
        // keeps PlacementSlot and the name table in range.
        NavigatorKind = modality >= 0 && modality <= 4 ? modality : 0;
    }
    if (NavigatorPanel) {
        NavigatorPanel->SetImage(image);
    }
    // The picture's own width and height set the shape only while the panel's model has no real
    // image width. Otherwise the proportions given through SetImageSize stay in force.
    if (image.Get() && NavigatorPanel && NavigatorPanel->Model().GetImageWidth() <= 1) {
        Holder->SetAspect(static_cast<int>(image->width), static_cast<int>(image->height));
    }
    UpdateContent();
    // Changing between images of the same slot leaves the window where it is. In modes other than
    // the navigator ones the slot does not depend on the image.
    if (PlacementSlot() != slotBefore) {
        FollowSlotChange();
    }
}

void TRQNavigatorWindow::SetImageSize(int width, int height)
{
    if (NavigatorPanel) {
        // The panel gets negative sizes as 0, while the holder takes the raw values, since it
        // treats anything not above zero as an unknown shape.
        NavigatorPanel->SetImageSize(std::max(width, 0), std::max(height, 0));
        Holder->SetAspect(width, height);
    }
}

void TRQNavigatorWindow::SetVisibleRect(const TRQImageRect& rect)
{
    if (NavigatorPanel) {
        NavigatorPanel->SetViewArea(TRect{rect.Left, rect.Top, rect.Right, rect.Bottom});
    }
}

void TRQNavigatorWindow::Refresh()
{
    if (NavigatorPanel) {
        NavigatorPanel->update();
    }
}

// ---- colour maps ----

TRQColorMapContainerComponent::TRQColorMapContainerComponent() : Maps(std::make_unique<TRQColorMapContainer>()) {}

TRQColorMapContainerComponent::~TRQColorMapContainerComponent() = default;

bool TRQColorMapContainerComponent::LoadColorMaps(const std::string& section)
{
    // The port names the settings element that holds the maps (the settings
    // path followed by "colormaps"); the colour-map container reads the value
    // "colormaps" beneath the path it is given.
    static const std::string kElement = "colormaps";
    std::string path = section;
    // Only an ending that matches exactly, case included, is cut off, and the separator before it
    // stays: "Settings\colormaps" becomes "Settings\". Other paths pass unchanged. The length test
    // comes first so that the subtraction cannot wrap around on a short path.
    if (path.size() >= kElement.size() && path.compare(path.size() - kElement.size(), kElement.size(), kElement) == 0) {
        path.erase(path.size() - kElement.size());
    }
    return Maps->LoadColorMaps(path);
}

std::vector<std::string> TRQColorMapContainerComponent::GetColorMapNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < Maps->GetCount(); ++i) {
        TColorMapPtr map = Maps->GetColorMap(i);
        // A missing map adds an empty name instead of being skipped, so that a position in the
        // list is still the index to pass to GetColorMap.
        names.push_back(map.Get() ? map->Name : std::string());
    }
    return names;
}

CSafePtr<CColorMap> TRQColorMapContainerComponent::GetColorMap(int index) const { return Maps->GetColorMap(index); }

int TRQColorMapContainerComponent::GetColorMapCount() const { return Maps->GetCount(); }

TColorMapPtr TRQColorMapContainerComponent::GetColorMapAt(int index) const { return Maps->GetColorMap(index); }
