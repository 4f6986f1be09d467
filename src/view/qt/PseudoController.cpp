/*
 * Builds a small dock window with a tool bar and a slider and ties it in both directions to a
 * model: user actions go from the widgets into model_, and the model's callbacks write the
 * resulting state back into the widgets. A change of docking passes through DockChanging, which
 * records the side, and then DockChanged, which lays out the content from that record, so the two
 * are called in this order. LoadSettings and SaveSettings move the placement through a temporary
 * TRQDockWidgetDockable, with floatLeft_ and floatTop_ holding the floating position in between.
 */
#include "view/qt/PseudoController.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "controls/qt/BitmapHelpers.h"
#include "controls/qt/DockableWindows.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/TrackBar.h"
#include "settings/Translator.h"

namespace {

// The transparency pictures: a grey and white chequer (normal), the same under
// a coloured veil (checked) and a flat grey one (disabled).
QIcon TransparencyIcon()
{
    auto picture = [](const QColor& light, const QColor& dark, const QColor& veil) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // The four tiles a side start at 4, 10, 16 and 22 and so fill pixels 4 to 27. The quotient
        // grows by one from tile to tile, which alternates the colours: at (4, 4) it is 8 / 6 = 1
        // and dark, at (10, 4) it is 14 / 6 = 2 and light.
        for (int y = 4; y < 28; y += 6)
            for (int x = 4; x < 28; x += 6)
                painter.fillRect(x, y, 6, 6, ((x + y) / 6) % 2 ? dark : light);
        if (veil.isValid())
            painter.fillRect(4, 4, 24, 24, veil);
        painter.setPen(Qt::black);
        // A one-pixel pen draws this outline one pixel further right and down than the size says,
        // so a size of 23 ends on pixel 27, the last one of the tiles.
        painter.drawRect(4, 4, 23, 23);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(picture(Qt::white, QColor(0xA0, 0xA0, 0xA0), QColor()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(picture(Qt::white, QColor(0xA0, 0xA0, 0xA0), QColor(255, 0, 0, 120)), QIcon::Normal, QIcon::On);
    icon.addPixmap(picture(QColor(0xD0, 0xD0, 0xD0), QColor(0xC0, 0xC0, 0xC0), QColor()), QIcon::Disabled,
                   QIcon::Off);
    return icon;
}

QIcon SwatchIcon(TColor color)
{
    QPixmap pixmap(80, 20);
    pixmap.fill(TColorToQColor(color));
    return QIcon(pixmap);
}

} // namespace

TRQPseudoController::TRQPseudoController(QMainWindow* owner) : QObject(owner), owner_(owner)
{
    window_ = new QDockWidget(owner);
    window_->setObjectName(QStringLiteral("RQPseudoToolWindow"));
    window_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    content_ = new QWidget(window_);
    content_->setAutoFillBackground(true);
    window_->setWidget(content_);
    toolbar_ = new QToolBar(content_);
    toolbar_->setIconSize(QSize(32, 32));
    transparency_ = new QAction(TransparencyIcon(), QString(), toolbar_);
    transparency_->setCheckable(true);
    // Qt has already toggled the action when this runs. Without an attached display the check mark
    // has to be taken back, or the button would show a transparency that nothing has.
    connect(transparency_, &QAction::triggered, this, [this]() {
        model_.TransparentButtonClick();
        if (!model_.GetImageDataInterface()) {
            QSignalBlocker block(transparency_);
            transparency_->setChecked(false);
        }
    });
    toolbar_->addAction(transparency_);
    colorButton_ = new QToolButton(toolbar_);
    colorButton_->setPopupMode(QToolButton::MenuButtonPopup);
    colorButton_->setIconSize(QSize(32, 32));
    colorButton_->setAutoRaise(true);
    colorMenu_ = new QMenu(colorButton_);
    colorButton_->setMenu(colorMenu_);
    connect(colorButton_, &QToolButton::clicked, this, [this]() { ColorButtonClick(); });
    toolbar_->addWidget(colorButton_);
    UpdateColorButton(model_.ButtonColor);

    slider_ = new TRQTrackBar(content_);
    slider_->SetMinValue(0);
    slider_->SetMaxValue(500);
    slider_->BackGroundColor = backgroundColor_;
    slider_->SetMarkerWidth(10);
    slider_->SetMarkerHeight(16);
    slider_->SetLineHeight(7);
    slider_->LineStyle = tbs3dsunken;
    slider_->SetFrameStyle(frsNone);
    slider_->OnChange = [this](TRQTrackBar* bar) { model_.RangeChanged(bar->GetPosition()); };
    slider_->OnMouseUp = [this](TRQTrackBar*, Qt::MouseButton, int, int) { model_.SliderMouseUp(); };

    model_.OnButtonColorChanged = [this](TColor color) { UpdateColorButton(color); };
    model_.OnTransparencyChanged = [this](bool transparent) {
        QSignalBlocker block(transparency_);
        transparency_->setChecked(transparent);
    };
    model_.OnSliderPositionChanged = [this](int width) { slider_->SetPosition(width); };

    connect(window_, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        DockChanging(floating, owner_ ? owner_->dockWidgetArea(window_) : Qt::NoDockWidgetArea);
        DockChanged();
    });
    connect(window_, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        DockChanging(window_->isFloating(), area);
        DockChanged();
    });
    window_->installEventFilter(this);

    if (owner_)
        owner_->addDockWidget(Qt::TopDockWidgetArea, window_);
    // The window joins the main window first, so that it has an area to dock into, and then starts
    // out floating and hidden.
    window_->setFloating(true);
    window_->hide();
    UpdateTranslations();
    DockChanged();
}

TRQPseudoController::~TRQPseudoController()
{
    model_.SetImageDataInterface(nullptr);
}

bool TRQPseudoController::eventFilter(QObject* watched, QEvent* event)
{
    // The event is consumed once the window is hidden here, so QDockWidget does not handle the
    // close as well. Changes made by SetVisible are left out, since that method reports them
    // itself with changedByUser false.
    if (watched == window_ && event->type() == QEvent::Close && !visibleSetByCode_) {
        // The user closes the window with its close button.
        window_->hide();
        if (VisibilityChanged)
            VisibilityChanged(this, true);
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TRQPseudoController::SetBackGroundColor(TColor color)
{
    backgroundColor_ = color;
    QPalette pal = content_->palette();
    pal.setColor(QPalette::Window, TColorToQColor(color, pal));
    content_->setPalette(pal);
    toolbar_->setPalette(pal);
    slider_->BackGroundColor = color;
    slider_->update();
}

TColor TRQPseudoController::GetTrackBarMarkerColor() const
{
    return slider_->MarkerColor;
}

void TRQPseudoController::SetTrackBarMarkerColor(TColor color)
{
    slider_->MarkerColor = color;
    slider_->update();
}

void TRQPseudoController::SetImageDataInterface(TRQCustomImageInterface* face)
{
    model_.SetImageDataInterface(face);
}

void TRQPseudoController::SetSettingsPath(const std::string& path)
{
    settingsPath_ = path;
    if (!settingsPath_.empty() && settingsPath_.back() != '\\')
        settingsPath_ += '\\';
}

bool TRQPseudoController::GetVisible() const
{
    // isHidden tells whether this window itself was hidden; isVisible would also answer false
    // while the main window is not shown yet.
    return window_ && !window_->isHidden();
}

void TRQPseudoController::SetVisible(bool visible)
{
    if (!window_)
        return;
    visibleSetByCode_ = true;
    // The state before the call is kept so that a call that changes nothing raises no
    // notification.
    const bool before = !window_->isHidden();
    window_->setVisible(visible);
    visibleSetByCode_ = false;
    if (before != visible && VisibilityChanged)
        VisibilityChanged(this, false);
}

void TRQPseudoController::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    transparency_->setEnabled(enabled);
    colorButton_->setEnabled(enabled);
    slider_->SetEnabledInvalidate(enabled);
}

int TRQPseudoController::GetRangeMaxValue() const
{
    return slider_->GetMaxValue();
}

void TRQPseudoController::SetRangeMaxValue(int value)
{
    slider_->SetMaxValue(value);
}

void TRQPseudoController::UpdateTranslations()
{
    window_->setWindowTitle(QString::fromStdString(Translate("Isodensity colorization")));
    transparency_->setToolTip(QString::fromStdString(Translate("Toggle transparency")));
    colorButton_->setToolTip(QString::fromStdString(Translate("Choose color")));
    slider_->setToolTip(QString::fromStdString(Translate("Adjust range")));
}

void TRQPseudoController::AddColor(TColor color)
{
    model_.AddColor(color);
    BuildColorSubMenu();
}

// Rebuilds the whole menu from the model's list. An entry passes on just its position, so menu and
// list must agree in order and length, and a colour put into the model without this call has no
// entry.
void TRQPseudoController::BuildColorSubMenu()
{
    colorMenu_->clear();
    const std::vector<TColor>& colors = model_.GetColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        QAction* item = colorMenu_->addAction(SwatchIcon(colors[i]), QString());
        const int index = static_cast<int>(i);
        connect(item, &QAction::triggered, this, [this, index]() { model_.ColorItemClick(index); });
    }
}

void TRQPseudoController::UpdateColorButton(TColor color)
{
    colorButton_->setIcon(QIcon(QPixmap::fromImage(CreateColorSelectBitmap(color))));
    colorButton_->setProperty("RQColor", static_cast<uint>(color));
}

void TRQPseudoController::ColorButtonClick()
{
    // Without an attached display there is nothing to colour, so no dialog opens. A cancelled
    // QColorDialog returns an invalid colour, which leaves the model's colour as it was.
    if (!model_.GetImageDataInterface())
        return;
    TColor color = model_.ButtonColor;
    bool confirmed = false;
    if (PickColor) {
        confirmed = PickColor(color);
    } else {
        const QColor picked = QColorDialog::getColor(TColorToQColor(color), owner_);
        confirmed = picked.isValid();
        if (confirmed)
            color = QColorToTColor(picked);
    }
    if (confirmed)
        model_.ColorSelected(color);
}

// Records where the window is, without touching any widget. Floating counts as horizontal; docked
// at the left or right gives vertical, at the top or bottom horizontal. A docked window whose area
// is not known yet (NoDockWidgetArea) keeps the direction it had.
void TRQPseudoController::DockChanging(bool floating, Qt::DockWidgetArea area)
{
    floating_ = floating;
    if (floating) {
        horizontal_ = true;
    } else if (area != Qt::NoDockWidgetArea) {
        horizontal_ = !(area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
    }
}

void TRQPseudoController::DockChanged()
{
    const bool horizontal = floating_ || horizontal_;
    // The first call, with no size, is made for the window size of this direction; the second
    // places the tool bar and the slider inside that size.
    const TRQPseudoControllerLayout size = PseudoControllerLayout(horizontal, 0, 0);
    const TRQPseudoControllerLayout layout =
        PseudoControllerLayout(horizontal, size.WindowWidth, size.WindowHeight);
    content_->setFixedSize(layout.WindowWidth, layout.WindowHeight);
    slider_->SetOrientation(layout.HorizontalSlider ? rqtbHorizontal : rqtbVertical);
    toolbar_->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    toolbar_->setGeometry(layout.Toolbar.Left, layout.Toolbar.Top, layout.Toolbar.Width(), layout.Toolbar.Height());
    slider_->setGeometry(layout.Slider.Left, layout.Slider.Top, layout.Slider.Width(), layout.Slider.Height());
    // Docked at a side the caption runs vertically, so that the window keeps
    // its narrow width.
    QDockWidget::DockWidgetFeatures features = window_->features();
    features.setFlag(QDockWidget::DockWidgetVerticalTitleBar, !horizontal);
    window_->setFeatures(features);
    // The window's own limits follow from the fixed content.
    if (window_->layout()) {
        // Makes the dock window work out its size limits from the new fixed content now.
        // adjustSize and minimumSize below would otherwise still go by the limits of the former
        // direction.
        window_->layout()->invalidate();
        window_->layout()->activate();
    }
    if (window_->isFloating()) {
        window_->adjustSize();
    } else if (owner_) {
        // In a top or bottom area the height is the side to shrink to the content, in a left or
        // right area the width.
        const QSize size = window_->minimumSize();
        if (horizontal)
            owner_->resizeDocks({window_.data()}, {size.height()}, Qt::Vertical);
        else
            owner_->resizeDocks({window_.data()}, {size.width()}, Qt::Horizontal);
    }
}

void TRQPseudoController::LoadSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get())
        return;
    TRQToolbarSizeInfo info;
    const TRQToolbarSizeInfo defaults(0, 0, 200, 50, 1, 0, 0, true);
    if (!settings->ReadToolbarSizeInfo(settingsPath_ + "PseudoToolbar", "", info, defaults))
        return;
    TRQDockWidgetDockable dockable(owner_, window_);
    SetToolbarSizeInfo(&dockable, info, TopDock, LeftDock, RightDock, BottomDock);
    floatLeft_ = dockable.FloatLeft;
    floatTop_ = dockable.FloatTop;
    // Qt sends its dock signals only on a change, so the record and the layout are brought up to
    // date here in any case, before ForceToScreen uses the window's size.
    DockChanging(window_->isFloating(), owner_ ? owner_->dockWidgetArea(window_) : Qt::NoDockWidgetArea);
    DockChanged();
    ForceToScreen();
}

void TRQPseudoController::SaveSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get())
        return;
    TRQDockWidgetDockable dockable(owner_, window_);
    // The floating position is handed over separately, so that a docked window is stored together
    // with the place it floats at.
    dockable.FloatLeft = floatLeft_;
    dockable.FloatTop = floatTop_;
    TRQToolbarSizeInfo info;
    GetToolbarSizeInfo(&dockable, info, TopDock, LeftDock, RightDock, BottomDock);
    settings->WriteToolbarSizeInfo(settingsPath_ + "PseudoToolbar", "", info);
}

void TRQPseudoController::ForceToScreen()
{
    if (!window_)
        return;
    TRQWorkArea area;
    if (WorkArea) {
        area = WorkArea();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // The right and bottom edges lie one past the last pixel. QRect::right() would be one
        // less: for a screen from 0 with a width of 1920 it gives 1919, this sum gives 1920.
        area = TRQWorkArea{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    } else {
        return;
    }
    TRQFrameMetrics metrics{16, 2, 2, 2, 2};
    // A docked window is not moved. Its remembered floating position is fitted to the screen
    // instead, ready for the time it floats again.
    int x = window_->isFloating() ? window_->x() : floatLeft_;
    int y = window_->isFloating() ? window_->y() : floatTop_;
    FitFloatingWindowToScreen(x, y, window_->width(), window_->height(), area, metrics);
    floatLeft_ = x;
    floatTop_ = y;
    if (window_->isFloating())
        window_->move(x, y);
}
