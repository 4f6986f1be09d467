#include "options/qt/FullScreenViewer.h"

#include "controls/qt/QtColors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace {

QRect ToQRect(const TRQViewRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRQViewerMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return vmbRight;
    case Qt::MiddleButton: return vmbMiddle;
    default: return vmbLeft;
    }
}

}  // namespace

TFormFullScreenViewer::TFormFullScreenViewer(const QImage* image, const QImage* reduced, TRQFullScreenView& view,
                                             QWidget* parent)
    : QDialog(parent), Image(image), Reduced(reduced), View(view)
{
    setObjectName("FormFullScreenViewer");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    auto makeButton = [this](QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(icon));
        button->setFixedSize(32, 32);
        button->setCursor(Qt::ArrowCursor);
        button->hide();
        return button;
    };
    spExit = makeButton(QStyle::SP_DialogCloseButton);
    spZoomOut = makeButton(QStyle::SP_ArrowDown);
    spZoomIn = makeButton(QStyle::SP_ArrowUp);
    spZoomIn->setCheckable(true);
    spZoomOut->setCheckable(true);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(spZoomIn);
    group->addButton(spZoomOut);
    spZoomIn->setChecked(true);
    connect(spExit, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(spZoomIn, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            View.ZoomButtonDown = vzbZoomIn;
    });
    connect(spZoomOut, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            View.ZoomButtonDown = vzbZoomOut;
    });
}

void TFormFullScreenViewer::Open(const QRect& screen)
{
    // The whole screen: no gap is needed for an auto-hiding panel here.
    setGeometry(screen);
    // Shown full screen on that screen, over any panel of the desktop.
    setWindowState(windowState() | Qt::WindowFullScreen);
    View.Open(Image ? Image->width() : 0, Image ? Image->height() : 0, Reduced ? Reduced->width() : 0, screen.width(),
              screen.height());
    spExit->move(screen.width() - 32, 0);
    spZoomOut->move(screen.width() - 64, 0);
    spZoomIn->move(screen.width() - 96, 0);
    View.ZoomButtonDown = spZoomIn->isChecked() ? vzbZoomIn : spZoomOut->isChecked() ? vzbZoomOut : vzbNone;
    // The view opens at the fitting zoom: the picture it shows there is
    // scaled now, so that the repaints only show it.
    if (Image && !Image->isNull()) {
        const TRQFullScreenView::TPaint paint = View.Layout();
        const bool reduced = paint.FromReduced && Reduced;
        const QImage& picture = reduced ? *Reduced : *Image;
        const QRect source = ToQRect(reduced ? paint.ReducedSource : paint.Source);
        const QRect destination = ToQRect(paint.Destination);
        if (KeepsFitted(picture, source, destination, devicePixelRatioF()))
            MakeFitted(picture, destination, std::nullopt);
    }
}

void TFormFullScreenViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!Image || Image->isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    try {
        const TRQFullScreenView::TPaint paint = View.Layout();
        // Black only around the picture: the picture covers the rest.
        const QRegion around = QRegion(rect()) - QRegion(ToQRect(paint.Destination));
        for (const QRect& part : around)
            painter.fillRect(part, Qt::black);
        // Only the visible part is scaled, pixel for pixel without smoothing.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (paint.FromReduced && Reduced)
            DrawPicture(painter, *Reduced, ToQRect(paint.ReducedSource), ToQRect(paint.Destination));
        else
            DrawPicture(painter, *Image, ToQRect(paint.Source), ToQRect(paint.Destination));
        if (paint.Scout) {
            const QImage& whole = Reduced ? *Reduced : *Image;
            DrawScout(painter, whole, ToQRect(paint.ScoutRect));
            painter.setPen(QPen(FrameColor, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(ToQRect(paint.ScoutFrame).adjusted(0, 0, -1, -1));
        }
    } catch (...) {
        // A failed repaint leaves what was drawn before.
    }
}

bool TFormFullScreenViewer::KeepsFitted(const QImage& picture, const QRect& source, const QRect& destination,
                                        qreal pixelRatio)
{
    // While the whole picture is on screen (at the fitting zoom, or any
    // zoom at which it fits) it does not move: each repaint shows the same
    // scaled picture. A part of the picture moves with every drag step and
    // is scaled each time, as are pictures with transparency, empty sizes
    // and screens of more pixels than their coordinates.
    return source == picture.rect() && !picture.hasAlphaChannel() && !destination.isEmpty() && pixelRatio == 1.0;
}

void TFormFullScreenViewer::MakeFitted(const QImage& picture, const QRect& destination,
                                       std::optional<QPainter::RenderHints> hints)
{
    // The same scaled draw into a picture of its own placed where the
    // picture goes: the same pixels come out.
    FittedPicture = QImage(destination.size(), QImage::Format_RGB32);
    FittedPicture.fill(Qt::black);
    QPainter own(&FittedPicture);
    // Without given hints, those of the repaint's painter: a new painter's
    // with smoothing off.
    own.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (hints)
        own.setRenderHints(*hints);
    FittedHints = hints ? *hints : own.renderHints();
    own.translate(-destination.topLeft());
    own.drawImage(destination, picture, picture.rect(), Qt::ColorOnly | Qt::ThresholdDither);
    own.end();
    FittedSourceKey = picture.cacheKey();
}

void TFormFullScreenViewer::DrawPicture(QPainter& painter, const QImage& picture, const QRect& source,
                                        const QRect& destination)
{
    const QPaintDevice* device = painter.device();
    if (!device || !KeepsFitted(picture, source, destination, device->devicePixelRatioF())) {
        painter.drawImage(destination, picture, source, Qt::ColorOnly | Qt::ThresholdDither);
        return;
    }
    // Scaled when the window opened, or by an earlier repaint.
    if (FittedPicture.size() != destination.size() || FittedSourceKey != picture.cacheKey() ||
        FittedHints != painter.renderHints())
        MakeFitted(picture, destination, painter.renderHints());
    painter.drawImage(destination.topLeft(), FittedPicture);
}

void TFormFullScreenViewer::DrawScout(QPainter& painter, const QImage& whole, const QRect& scout)
{
    // A picture with transparency is drawn over what lies beneath it each
    // time, as are empty sizes; on a screen of more pixels than its
    // coordinates the draw samples at the screen's own pixels.
    const QPaintDevice* device = painter.device();
    if (whole.hasAlphaChannel() || scout.isEmpty() || !device || device->devicePixelRatioF() != 1.0) {
        painter.drawImage(scout, whole);
        return;
    }
    if (ScoutPicture.size() != scout.size() || ScoutSourceKey != whole.cacheKey()) {
        // The same scaled draw, into a picture of its own placed where the
        // thumbnail goes: the same pixels come out.
        ScoutPicture = QImage(scout.size(), QImage::Format_RGB32);
        ScoutPicture.fill(Qt::black);
        QPainter own(&ScoutPicture);
        own.setRenderHints(painter.renderHints());
        own.translate(-scout.topLeft());
        own.drawImage(scout, whole);
        own.end();
        ScoutSourceKey = whole.cacheKey();
    }
    painter.drawImage(scout.topLeft(), ScoutPicture);
}

void TFormFullScreenViewer::mousePressEvent(QMouseEvent* event)
{
    if (!Image)
        return;
    View.MouseDown(ButtonOf(event->button()), event->position().toPoint().x(), event->position().toPoint().y());
    update();
}

void TFormFullScreenViewer::mouseMoveEvent(QMouseEvent* event)
{
    UpdateCursor(event->position().toPoint());
    if (View.Dragging()) {
        View.MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
        update();
    }
}

void TFormFullScreenViewer::mouseReleaseEvent(QMouseEvent*) { View.MouseUp(); }

void TFormFullScreenViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(QDialog::Accepted);
    } else if (event->key() == Qt::Key_Space) {
        View.ShowZoomScout = !View.ShowZoomScout;
        update();
    }
}

void TFormFullScreenViewer::UpdateCursor(const QPoint& at)
{
    const TRQViewRect scout = View.ScoutRect();
    if (View.ScoutActive() && at.x() < scout.Right && at.y() < scout.Bottom)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::CrossCursor);
}

// ---- component ----

TRQFullScreenViewer::TRQFullScreenViewer() = default;

TRQFullScreenViewer::~TRQFullScreenViewer() = default;

void TRQFullScreenViewer::SetImage(const QImage* image)
{
    Image.reset(image ? new QImage(image->copy()) : nullptr);
    Kludge.reset();
    int width = 0, height = 0;
    if (Image && FullScreenReducedSize(Image->width(), Image->height(), width, height))
        Kludge = std::make_unique<QImage>(
            Image->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

bool TRQFullScreenViewer::Execute()
{
    View.ShowZoomScout = ShowZoomScout;
    View.ZoomScoutSideLength = ZoomScoutSideLength;
    View.RelativeZoomScoutSideLength = RelativeZoomScoutSideLength;
    View.UseRelativeZoomScoutSize = UseRelativeZoomScoutSize;
    View.ShowZoomButtons = ShowZoomButtons;
    TFormFullScreenViewer form(Image.get(), Kludge.get(), View);
    form_ = &form;
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    form.Open(screen ? screen->geometry() : QRect(0, 0, 1280, 1024));
    form.FrameColor = TColorToQColor(static_cast<TColor>(ZoomScoutRoiFrameColor) & 0xFFFFFF);
    form.spExit->setVisible(ShowExitButton);
    form.spZoomIn->setVisible(ShowZoomButtons);
    form.spZoomOut->setVisible(ShowZoomButtons);
    if (OnFormShown)
        QTimer::singleShot(0, &form, [this, &form] {
            if (OnFormShown)
                OnFormShown(form);
        });
    form.exec();
    // Space toggles the thumbnail for later runs too.
    ShowZoomScout = View.ShowZoomScout;
    form_ = nullptr;
    return true;
}

bool TRQFullScreenViewer::Abort()
{
    if (form_)
        form_->done(3);
    return true;
}
