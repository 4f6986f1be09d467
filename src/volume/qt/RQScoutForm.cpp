#include "volume/qt/RQScoutForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "controls/qt/ToolWindowWorkArea.h"
#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "settings/Translator.h"
#include "view/qt/NavigatorPanel.h"
#include "volume/qt/ProjectionScoutPanel.h"
#include "volume/qt/ZQMAngleViewer.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

// Keeps the navigator panel at the largest centred rectangle of the image's
// shape, so the panel's image mapping matches the picture it shows.
class TRQScoutNavigatorHolder : public QWidget {
public:
    explicit TRQScoutNavigatorHolder(QWidget* parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        Panel = new TRQNavigatorPanel(this);
    }
    void SetAspect(int width, int height)
    {
        aspectWidth_ = width;
        aspectHeight_ = height;
        Arrange();
    }
    TRQNavigatorPanel* Panel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Arrange();
    }

private:
    void Arrange()
    {
        if (aspectWidth_ > 0 && aspectHeight_ > 0) {
            Panel->setGeometry(ImageTargetRect(0, 0, width(), height(), unsigned(aspectWidth_),
                                               unsigned(aspectHeight_), true));
        } else {
            Panel->setGeometry(rect());
        }
    }
    int aspectWidth_ = 0;
    int aspectHeight_ = 0;
};

namespace {

// Whether a window's frame corner and size are where the program put them
// (the window manager may settle them a pixel or two apart).
bool PlaceIsNear(const QRect& now, const QRect& placed)
{
    return std::abs(now.x() - placed.x()) <= 2 && std::abs(now.y() - placed.y()) <= 2 &&
           std::abs(now.width() - placed.width()) <= 2 && std::abs(now.height() - placed.height()) <= 2;
}

QRect AvailableScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

TRQScoutForm::TRQScoutForm(QWidget* parent) : TRQCustomToolForm(parent)
{
    setObjectName(QStringLiteral("RQScoutForm"));
    resize(429, 363);
    const QRect screen = AvailableScreen();
    layout_.Placements = TRQScoutPlacements::Centred(screen.width(), screen.height());
    layout_.Placements.Empty.Left += screen.left();
    empty_ = new QLabel(QString::fromStdString(Translate("No image selected")), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    navigatorHolder_ = new TRQScoutNavigatorHolder(this);
    projection_ = new TProjectionScoutPanel(this);
    angleViewer_ = new TZQMAngleViewer(this);
    for (QWidget* w : {static_cast<QWidget*>(navigatorHolder_), static_cast<QWidget*>(projection_),
                       static_cast<QWidget*>(angleViewer_)}) {
        w->hide();
    }
    navigatorHolder_->Panel->OnViewAreaChange = [this](TRQNavigatorPanel*, bool byUser) {
        if (OnNavViewAreaChange) {
            OnNavViewAreaChange(byUser);
        }
    };
    projection_->OnActiveIndexChange = [this](TProjectionScoutPanel*) {
        if (OnActiveProjIndexChange) {
            OnActiveProjIndexChange();
        }
    };
    angleViewer_->OnLockClick = [this](TZQMAngleViewer*, int slice) {
        if (OnLockClick) {
            OnLockClick(slice);
        }
    };
    setFocusPolicy(Qt::StrongFocus);
    ShowPanels();
    UpdateConstraints();
    UpdateCaption();
}

TRQScoutForm::~TRQScoutForm()
{
    navigatorHolder_->Panel->OnViewAreaChange = nullptr;
    projection_->OnActiveIndexChange = nullptr;
    angleViewer_->OnLockClick = nullptr;
}

TRQNavigatorPanel* TRQScoutForm::NavigatorPanel() const { return navigatorHolder_->Panel; }

void TRQScoutForm::SetSliceNavigator(QWidget* panel)
{
    if (slice_) {
        delete slice_.data();
    }
    slice_ = panel;
    if (panel) {
        panel->setParent(this);
        if (auto* navigator = qobject_cast<TZQMSliceScoutPanel*>(panel)) {
            navigator->SetEnabledFlag(enabled_);
        }
    }
    ShowPanels();
}

void TRQScoutForm::SetEnabledContent(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    navigatorHolder_->Panel->SetEnabled(enabled);
    projection_->SetEnabled(enabled);
    angleViewer_->setEnabled(enabled);
    // The slice navigator keeps its own flag (disabled it ignores presses).
    if (auto* navigator = qobject_cast<TZQMSliceScoutPanel*>(slice_.data())) {
        navigator->SetEnabledFlag(enabled);
    }
}

void TRQScoutForm::UpdateCaption()
{
    std::string caption = navigationTitle_;
    if (layout_.Mode == smProjection) {
        caption = projectionTitle_;
    } else if (layout_.Mode == smSlice) {
        caption = sliceTitle_;
    }
    setWindowTitle(QString::fromStdString(caption));
}

void TRQScoutForm::SetNavigationScoutTitle(const std::string& title)
{
    if (title != navigationTitle_) {
        navigationTitle_ = title;
        UpdateCaption();
    }
}

void TRQScoutForm::SetProjectionScoutTitle(const std::string& title)
{
    if (title != projectionTitle_) {
        projectionTitle_ = title;
        UpdateCaption();
    }
}

void TRQScoutForm::SetSliceScoutTitle(const std::string& title)
{
    if (title != sliceTitle_) {
        sliceTitle_ = title;
        UpdateCaption();
    }
}

void TRQScoutForm::SetEmptyNavigatorTitle(const std::string& title)
{
    if (title != emptyTitle_) {
        emptyTitle_ = title;
        empty_->setText(QString::fromStdString(title));
    }
}

void TRQScoutForm::ShowPanels()
{
    const TRQScoutMode mode = layout_.Mode;
    const bool navigator = mode == smNavigator || mode == smStackNavigator;
    const bool slice = mode == smSlice;
    navigatorHolder_->setVisible(navigator);
    projection_->setVisible(mode == smProjection);
    if (slice_) {
        slice_->setVisible(slice);
    }
    angleViewer_->setVisible(slice && layout_.ShowAngleViewer);
    empty_->setVisible(mode == smClear || (slice && !slice_));
    const QRect all = rect();
    navigatorHolder_->setGeometry(all);
    projection_->setGeometry(all);
    empty_->setGeometry(all);
    if (layout_.ShowAngleViewer) {
        angleViewer_->setGeometry(0, 0, width(), 100);
        if (slice_) {
            slice_->setGeometry(0, 100, width(), std::max(height() - 100, 0));
        }
    } else {
        angleViewer_->setGeometry(0, 0, 100, 100);
        if (slice_) {
            slice_->setGeometry(all);
        }
    }
}

void TRQScoutForm::StoreModePlacement()
{
    if (updateCount_ > 0 || applying_ || NavigatorWithoutPicture()) {
        return;
    }
    layout_.Current() = PresentInfo();
}

bool TRQScoutForm::NavigatorWithoutPicture() const
{
    return (layout_.Mode == smNavigator || layout_.Mode == smStackNavigator) && !navigatorImage_.Get();
}

TRQSizeInfo TRQScoutForm::PresentInfo() const
{
    // The window system moves a shown window some time after it is asked
    // to; until then the window is where it was asked to be.
    if (asked_) {
        return TRQSizeInfo(asked_->x(), asked_->y(), asked_->width(), asked_->height(), false);
    }
    return GetSizeInfo();
}

void TRQScoutForm::NoteAsked(const QRect& rect, const QPoint& actual)
{
    if (!shown_ || !isVisible()) {
        asked_.reset();
        inFlight_.clear();
        return;
    }
    if (asked_) {
        if (asked_->topLeft() == rect.topLeft()) {
            asked_ = rect;
            return;
        }
        inFlight_.push_back(asked_->topLeft());
    } else if (rect.topLeft() == actual) {
        return;
    } else {
        inFlight_.assign(1, actual);
    }
    asked_ = rect;
}

void TRQScoutForm::PlaceAt(const QRect& rect)
{
    const QPoint actual = WindowRect().topLeft();
    PlaceWindow(rect);
    NoteAsked(rect, actual);
}

void TRQScoutForm::ApplySizeInfo(const TRQSizeInfo& info)
{
    const QPoint actual = WindowRect().topLeft();
    SetSizeInfo(info);
    NoteAsked(QRect(info.Left, info.Top, info.Width, info.Height), actual);
}

void TRQScoutForm::ApplyModePlacement()
{
    // The navigator between two pictures (the one shown so far gone, the
    // next not yet given) stays where it is: its slot is the next picture's.
    if (NavigatorWithoutPicture()) {
        return;
    }
    applying_ = true;
    // A slot still at its built-in place is placed beside the Image control
    // window in the document area (clear of it and of the status bar).
    int slot = 0;
    switch (layout_.Mode) {
    case smNavigator:
    case smStackNavigator:
        slot = 1 + std::clamp(layout_.NavigatorKind, 0, 4);
        break;
    case smProjection:
        slot = 6;
        break;
    case smSlice:
        slot = 7;
        break;
    default:
        break;
    }
    // A slot that took over the window's first place (an image of another
    // type while the user had not moved the window) stays there too.
    const TRQSizeInfo stored = layout_.Current();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    const bool tookFirstPlace =
        firstPlaced_ && std::any_of(firstCorners_.begin(), firstCorners_.end(), [&](const QPoint& corner) {
            return near(stored.Left, corner.x()) && near(stored.Top, corner.y());
        });
    const bool firstPlace = tookFirstPlace || IsBuiltInPlace(stored, BuiltInNavigatorPlace(slot));
    const TRQSizedRect area = ToolWindowWorkArea();
    layout_.Current() =
        ToolWindowPlaceFor(TRQToolWindowLane::Navigator, layout_.Current(), BuiltInNavigatorPlace(slot), area);
    // A place the window was dragged to partly off the screen comes back
    // onto the screen whenever it is applied (a switch of picture, the
    // patient closed), not only when a resize moves it.
    layout_.Current() = OnScreen(layout_.Current());
    const TRQSizeInfo info = layout_.Current();
    // Until the new picture's size comes, the window's present shape is a
    // passing one (the previous picture's or none).
    const QRect before = imageSizePending_ && settled_.isValid() ? settled_ : WindowRect();
    ApplySizeInfo(info);
    firstPlaced_ = firstPlace;
    KeepFirstPlace();
    // A slot that took the window's present place with a size of its own
    // (another type of picture) grows from the corner that keeps it clear. A
    // slot the user placed the window in is applied as it is, also where its
    // place is the present one.
    const bool navigatorMode = layout_.Mode == smNavigator || layout_.Mode == smStackNavigator;
    if (QPoint(info.Left, info.Top) == before.topLeft() && !layout_.CurrentPlaced() &&
        !(navigatorMode && !navigatorImage_.Get())) {
        KeepClearAfterResize(before);
        const QRect now = WindowRect();
        layout_.Current() = TRQSizeInfo(now.x(), now.y(), now.width(), now.height(), false);
    }
    applying_ = false;
}

TRQSizeInfo TRQScoutForm::OnScreen(const TRQSizeInfo& info) const
{
    const QRect screenArea = screen() ? screen()->availableGeometry() : AvailableScreen();
    if (screenArea.width() <= 0 || screenArea.height() <= 0 || info.Maximized) {
        return info;
    }
    // The frame the window has (or a usual one before it is shown).
    TRQFrameAllowance frame;
    if (isVisible()) {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        frame = TRQFrameAllowance{inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    int left = info.Left - frame.Left;
    int top = info.Top - frame.Top;
    const int width = info.Width + frame.Left + frame.Right;
    const int height = info.Height + frame.Top + frame.Bottom;
    // Back from the right and bottom edges first, then off the left and top
    // edges (the top left corner wins).
    left = std::max(std::min(left, screenArea.x() + screenArea.width() - width), screenArea.x());
    top = std::max(std::min(top, screenArea.y() + screenArea.height() - height), screenArea.y());
    return TRQSizeInfo(left + frame.Left, top + frame.Top, info.Width, info.Height, false);
}

void TRQScoutForm::KeepFirstPlace()
{
    if (!firstPlaced_) {
        return;
    }
    const bool wasApplying = applying_;
    applying_ = true;
    const QSize sized = size();
    const TRQFrameAllowance frame;
    const TRQSizedRect place =
        FirstToolWindowPlace(TRQToolWindowLane::Navigator, sized.width(), sized.height(), ToolWindowWorkArea(), frame);
    // By the frame's corner (the one the window has, or will have once shown).
    firstPlace_ = QRect(place.Left, place.Top, sized.width(), sized.height());
    if (std::find(firstCorners_.begin(), firstCorners_.end(), firstPlace_.topLeft()) == firstCorners_.end()) {
        firstCorners_.push_back(firstPlace_.topLeft());
    }
    PlaceAt(firstPlace_);
    layout_.Current() = TRQSizeInfo(place.Left, place.Top, sized.width(), sized.height(), false);
    applying_ = wasApplying;
}

void TRQScoutForm::SetPlacements(const TRQScoutPlacements& placements)
{
    layout_.Placements = placements;
    // A type whose stored place is not the built-in one (nor the window's
    // centred first one) has that place of its own.
    const QRect screen = AvailableScreen();
    const TRQSizeInfo centred = CentredScoutPlacement(screen.width(), screen.height());
    for (std::size_t kind = 0; kind < placements.Navigator.size(); ++kind) {
        const TRQSizeInfo& stored = placements.Navigator[kind];
        if (!IsBuiltInPlace(stored, BuiltInNavigatorPlace(1 + static_cast<int>(kind))) && !(stored == centred)) {
            layout_.OwnPlaces[kind] = true;
        }
    }
}

void TRQScoutForm::SetNavigatorKind(int kind)
{
    const bool visible = shown_ && isVisible();
    layout_.ChangeNavigatorKind(kind, visible, visible ? PresentInfo() : layout_.Current());
}

void TRQScoutForm::BeginContentUpdate()
{
    if (!shown_) {
        return;
    }
    if (updateCount_ == 0) {
        StoreModePlacement();
    }
    ++updateCount_;
    UpdateConstraints();
}

void TRQScoutForm::EndContentUpdate()
{
    if (!shown_ || updateCount_ == 0) {
        return;
    }
    if (--updateCount_ == 0) {
        UpdateConstraints();
        StoreModePlacement();
    }
}

void TRQScoutForm::UpdateConstraints()
{
    const QRect before = WindowRect();
    TRQScoutContentSizes sizes;
    const TRQNavigatorModel& nav = navigatorHolder_->Panel->Model();
    // The image size held is the previous picture's until the new one's
    // comes: fitted to that shape, the window would be resized (and moved
    // clear of the others) for a picture it no longer shows.
    sizes.NavigatorWidth = imageSizePending_ ? 0 : nav.GetImageWidth();
    sizes.NavigatorHeight = imageSizePending_ ? 0 : nav.GetImageHeight();
    const QSize projectionSize = projection_->GetImageSize();
    sizes.ProjectionWidth = projectionSize.width();
    sizes.ProjectionHeight = projectionSize.height();
    sizes.ProjectionStatusHeight = projection_->GetDecorationMargins().bottom();
    if (OnQuerySliceContentSize) {
        OnQuerySliceContentSize(sizes.SliceWidth, sizes.SliceHeight, sizes.SliceStripHeight);
    }
    sizes.ShowAngleViewer = layout_.ShowAngleViewer;
    const TRQScoutConstraints c = ScoutConstraints(layout_.Mode, updateCount_ > 0, sizes);
    constraining_ = true;
    SetKeepAspectRatio(false);
    SetMinimumSize(0, 0);
    SetAspectMargins(c.MarginLeft, c.MarginTop, c.MarginRight, c.MarginBottom);
    SetAspectRatio(c.AspectWidth, c.AspectHeight);
    SetMinimumSize(c.MinWidth, c.MinHeight);
    SetKeepAspectRatio(c.KeepAspect);
    constraining_ = false;
    KeepFirstPlace();
    if (updateCount_ == 0 && !applying_) {
        KeepClearAfterResize(before);
    }
}

void TRQScoutForm::KeepClearAfterResize(const QRect& before)
{
    if (firstPlaced_ || !shown_ || !isVisible()) {
        return;
    }
    const QRect now = WindowRect();
    if (now.size() == before.size()) {
        return;
    }
    // The other tool windows (the Image control) and the screen it must stay on.
    std::vector<TRQSizedRect> others;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == this || !top->isVisible() || top->isMinimized() ||
            (top->windowFlags() & Qt::WindowType_Mask) != Qt::Tool) {
            continue;
        }
        const QRect f = top->frameGeometry();
        others.push_back(TRQSizedRect{f.x(), f.y(), f.width(), f.height()});
    }
    const QRect screenArea = screen() ? screen()->availableGeometry() : AvailableScreen();
    const QRect outer = frameGeometry();
    const TRQFrameAllowance frame{now.left() - outer.left(), now.top() - outer.top(), outer.right() - now.right(),
                                  outer.bottom() - now.bottom()};
    const TRQSizedRect place = ResizedToolWindowPlace(
        TRQSizedRect{before.x(), before.y(), before.width(), before.height()}, now.width(), now.height(),
        TRQSizedRect{screenArea.x(), screenArea.y(), screenArea.width(), screenArea.height()}, others, frame);
    if (QPoint(place.Left, place.Top) != now.topLeft()) {
        PlaceAt(QRect(place.Left, place.Top, place.Width, place.Height));
    }
}

void TRQScoutForm::SetMode(TRQScoutMode mode)
{
    if (mode == layout_.Mode) {
        return;
    }
    BeginContentUpdate();
    // The old mode's slot takes the present placement (once shown); the empty
    // window keeps the place of the mode before it.
    // The navigator between two pictures has no slot of its own to store.
    const bool between = NavigatorWithoutPicture();
    const TRQSizeInfo kept = layout_.Current();
    layout_.ChangeMode(mode, shown_ ? PresentInfo() : layout_.Current());
    if (between) {
        layout_.Placements.ForMode(smNavigator, layout_.NavigatorKind) = kept;
    }
    if (shown_) {
        ApplyModePlacement();
    }
    ShowPanels();
    UpdateCaption();
    EndContentUpdate();
}

void TRQScoutForm::SetShowAngleViewer(bool show)
{
    if (show == layout_.ShowAngleViewer) {
        return;
    }
    TRQSizeInfo apply;
    if (layout_.ToggleAngleViewer(PresentInfo(), apply) && shown_) {
        setUpdatesEnabled(false);
        UpdateConstraints();
        applying_ = true;
        ApplySizeInfo(apply);
        applying_ = false;
        setUpdatesEnabled(true);
    }
    ShowPanels();
    if (OnAngleViewerToggled) {
        OnAngleViewerToggled();
    }
}

void TRQScoutForm::SetNavigatorImage(const CSafePtr<CImage>& image, int kind)
{
    const bool navigatorMode = layout_.Mode == smNavigator || layout_.Mode == smStackNavigator;
    if (navigatorMode) {
        // The batch stores the present place in the slot of the picture
        // shown so far, before the new picture's type picks its slot.
        BeginContentUpdate();
    }
    if (image.Get() != navigatorImage_.Get()) {
        navigatorImage_ = image;
        imageSizePending_ = true;
    }
    if (kind >= 0) {
        if (image.Get()) {
            SetNavigatorKind(kind);
        } else {
            // No picture: no type whose place the window would take.
            layout_.NavigatorKind = kind;
        }
    }
    navigatorHolder_->Panel->SetImage(image);
    if (image.Get() && navigatorHolder_->Panel->Model().GetImageWidth() <= 1) {
        navigatorHolder_->SetAspect(int(image->width), int(image->height));
    }
    if (navigatorMode) {
        if (shown_) {
            ApplyModePlacement();
            if (image.Get()) {
                layout_.MarkShown();
            }
        }
        EndContentUpdate();
    }
    navigatorHolder_->Panel->update();
}

void TRQScoutForm::SetNavigatorImageSize(int width, int height)
{
    imageSizePending_ = false;
    navigatorHolder_->Panel->SetImageSize(std::max(width, 0), std::max(height, 0));
    navigatorHolder_->SetAspect(width, height);
    UpdateConstraints();
    if (shown_ && isVisible())
        settled_ = WindowRect();
}

void TRQScoutForm::SetNavigatorViewArea(const TRect& area)
{
    navigatorHolder_->Panel->SetViewArea(area);
    navigatorHolder_->Panel->update();
}

void TRQScoutForm::SetProjViewArea(int area)
{
    projection_->SetViewArea(area);
    UpdateConstraints();
}

void TRQScoutForm::SetProjImageCount(int count) { projection_->SetImageCount(count); }
void TRQScoutForm::SetActiveProjIndex(int index) { projection_->SetActiveIndex(index); }
void TRQScoutForm::SetProjectionAngle(float angle) { projection_->SetProjectionAngle(angle); }
void TRQScoutForm::SetProjectionBackground(std::uint32_t colour) { projection_->SetBackgroundColor(colour); }
void TRQScoutForm::SetProjectionStates(const std::vector<int>& states) { projection_->SetProjectionStates(states); }

void TRQScoutForm::SetSliceAngles(const std::vector<std::string>* angles)
{
    // The present angles are the curve's second (red) list.
    angleViewer_->SetSliceAngles2(angles);
}

void TRQScoutForm::SetOffsetSliceAngles(const std::vector<std::string>* angles)
{
    angleViewer_->SetSliceAngles1(angles);
}

void TRQScoutForm::SetSliceLocks(const std::vector<bool>& locks) { angleViewer_->SetSliceLocks(locks); }

void TRQScoutForm::UpdateAngleViewer(int sliceCount, int activeSlice, int firstVisible, int lastVisible)
{
    const TRQAngleIndicators a = AngleIndicators(sliceCount, activeSlice, firstVisible, lastVisible);
    angleViewer_->SetHighLightPosition(a.HighLight);
    angleViewer_->SetVisibleAreaBeginIndicator(a.Begin);
    angleViewer_->SetVisibleAreaEndIndicator(a.End);
}

void TRQScoutForm::UpdatePanels()
{
    for (QWidget* w : {static_cast<QWidget*>(navigatorHolder_->Panel), static_cast<QWidget*>(projection_),
                       static_cast<QWidget*>(angleViewer_), slice_.data()}) {
        if (w && w->isVisible()) {
            w->repaint();
        }
    }
}

void TRQScoutForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11 && (event->modifiers() & Qt::ControlModifier)) {
        SetShowAngleViewer(!layout_.ShowAngleViewer);
        event->accept();
        return;
    }
    TRQCustomToolForm::keyPressEvent(event);
}

void TRQScoutForm::PlacementReport()
{
    if (applying_ || !shown_) {
        return;
    }
    // The window was asked to move: a report of a place it had before (or
    // was asked to take before) is one the window system sent before it
    // moved the window there; the report of the place asked for last is the
    // program's own placing, not the user's.
    bool ownPlacing = false;
    if (asked_) {
        const QPoint now = WindowRect().topLeft();
        const auto near = [now](const QPoint& p) { return std::abs(now.x() - p.x()) <= 2 && std::abs(now.y() - p.y()) <= 2; };
        if (near(asked_->topLeft())) {
            ownPlacing = true;
        } else if (std::any_of(inFlight_.begin(), inFlight_.end(), near)) {
            return;
        }
        asked_.reset();
        inFlight_.clear();
    }
    if (firstPlaced_ && updateCount_ == 0 && !constraining_ && !PlaceIsNear(WindowRect(), firstPlace_)) {
        // Moved or sized from outside: the user's place from now on.
        firstPlaced_ = false;
    }
    StoreModePlacement();
    if (updateCount_ == 0 && !imageSizePending_)
        settled_ = WindowRect();
    if (updateCount_ == 0) {
        if (!ownPlacing && !NavigatorWithoutPicture())
            layout_.MarkPlaced();
        if (OnPlacementChanged)
            OnPlacementChanged();
    }
}

void TRQScoutForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomToolForm::resizeEvent(event);
    ShowPanels();
    PlacementReport();
}

void TRQScoutForm::moveEvent(QMoveEvent* event)
{
    TRQCustomToolForm::moveEvent(event);
    PlacementReport();
}

void TRQScoutForm::showEvent(QShowEvent* event)
{
    TRQCustomToolForm::showEvent(event);
    shown_ = true;
}
