/*
 * Draws an image button and the pop-up grid it opens, and turns one press, drag and release into a
 * chosen size. The button handles the mouse throughout: a press creates a pop-up and opens its
 * model, each move feeds the pointer to the button's model, and the release reads the selection
 * back. The models work out bounds and selection, while the widgets here copy the bounds to the
 * window and paint. A pop-up lasts for one gesture, so the colours are stored in the button and
 * passed on to each new one.
 */
#include "controls/qt/GridSelector.h"

#include "controls/qt/QtColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

TRect ScreenWorkArea()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // TRect takes the edge past the last pixel, whereas QRect::right() is the last pixel
        // itself. A screen 1920 wide starting at 0 gives Right = 1920, not 1919, hence left plus
        // width.
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return {};
}

QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace

TFormGridSelector::TFormGridSelector(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    UpdateBounds();
}

void TFormGridSelector::UpdateBounds()
{
    // The model changes its bounds without touching the window, so this has to follow each call
    // that opens or drags the model.
    setGeometry(ToQRect(model_.GetBounds()));
    update();
}

void TFormGridSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette pal = palette();
    painter.fillRect(rect(), TColorToQColor(clBtnFace, pal));
    DrawEdgeRect(painter, rect(), edRaisedInner);
    for (int i = 0; i < model_.GetGridWidth(); ++i) {
        for (int j = 0; j < model_.GetGridHeight(); ++j) {
            const QRect cell = ToQRect(model_.CellRect(i, j));
            TColor colour = ClearColor;
            // A cell that is not allowed keeps its own colour even inside the selection. Indices
            // start at 0, so a selection of 3 by 2 colours columns 0 to 2 and rows 0 to 1.
            if (!model_.IsCellAllowed(i, j)) {
                colour = InvalidCellColor;
            } else if (i < model_.GetSelectedWidth() && j < model_.GetSelectedHeight()) {
                colour = SelectedColor;
            }
            painter.fillRect(cell, TColorToQColor(colour, pal));
            DrawEdgeRect(painter, cell.adjusted(0, 0, -1, -1), edSunkenOuter);
        }
    }
    if (model_.GetShowSizeInfo()) {
        QRect box = ToQRect(model_.SizeBoxRect());
        painter.fillRect(box, TColorToQColor(clBtnFace, pal));
        box = DrawEdgeRect(painter, box.adjusted(0, 0, -1, -1), edSunkenOuter);
        // Limits the text to the area inside the edge; a text wider than the box is cut at both
        // ends, as it stays centred.
        painter.setClipRect(box);
        const QFontMetrics metrics(font());
        const QString text = QString::fromStdString(model_.SizeText());
        const int x = box.left() + (box.width() - metrics.horizontalAdvance(text)) / 2;
        // drawText takes the baseline, not the top, so the ascent is added. With a box top of 100,
        // height 20, font height 14 and ascent 11, y is 100 + 3 + 11 = 114.
        const int y = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
        painter.setPen(TColorToQColor(0xFF000012, pal));
        painter.drawText(x, y, text);
    }
}

TRQGridSelector::TRQGridSelector(QWidget* parent) : QWidget(parent)
{
    resize(20, 20);
    setAttribute(Qt::WA_Hover);
}

TRQGridSelector::~TRQGridSelector()
{
    delete popup_;
}

QSize TRQGridSelector::sizeHint() const
{
    // The hint is the present size, so a layout is offered whatever size was last set, 20 by 20 at
    // first.
    return size();
}

void TRQGridSelector::PassSettings()
{
    // With no pop-up open the colours just wait in the button's fields until the next press passes
    // them on.
    if (!popup_) {
        return;
    }
    popup_->SelectedColor = selectedColor_;
    popup_->ClearColor = clearColor_;
    popup_->InvalidCellColor = invalidCellColor_;
    popup_->update();
}

void TRQGridSelector::SetSelectedColor(TColor color)
{
    if (color != selectedColor_) {
        selectedColor_ = color;
        PassSettings();
    }
}

void TRQGridSelector::SetClearColor(TColor color)
{
    if (color != clearColor_) {
        clearColor_ = color;
        PassSettings();
    }
}

void TRQGridSelector::SetInvalidCellColor(TColor color)
{
    if (color != invalidCellColor_) {
        invalidCellColor_ = color;
        PassSettings();
    }
}

void TRQGridSelector::SetStyle(TRQGridSelectorStyle style)
{
    style_ = style;
    update();
}

void TRQGridSelector::SetForcedDown(bool down)
{
    forcedDown_ = down;
    update();
}

void TRQGridSelector::SetUpImage(const QImage& image)
{
    upImage_ = image;
    update();
}

void TRQGridSelector::SetDownImage(const QImage& image)
{
    downImage_ = image;
    update();
}

void TRQGridSelector::SetDisabledImage(const QImage& image)
{
    disabledImage_ = image;
    update();
}

TRect TRQGridSelector::ButtonOnScreen() const
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    return TRect{topLeft.x(), topLeft.y(), topLeft.x() + width(), topLeft.y() + height()};
}

void TRQGridSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage* image = &upImage_;
    // Being pressed or forced down outranks being disabled. A missing down or disabled image falls
    // back to the up image.
    if (pressed_ || forcedDown_) {
        DrawEdgeRect(painter, rect(), edSunkenOuter);
        if (!downImage_.isNull()) {
            image = &downImage_;
        }
    } else {
        // The flat style shows its raised edge just while the pointer is over the button.
        if (style_ == gssButton || hot_) {
            DrawEdgeRect(painter, rect(), edRaisedInner);
        }
        if (!isEnabled() && !disabledImage_.isNull()) {
            image = &disabledImage_;
        }
    }
    if (!image->isNull()) {
        painter.drawImage((width() - image->width()) / 2, (height() - image->height()) / 2, *image);
    }
}

void TRQGridSelector::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true;
    // Clears a pop-up left from a press whose release did not arrive; deleting a null pointer does
    // nothing.
    delete popup_;
    popup_ = new TFormGridSelector(this);
    // The work area and colours are set before the model opens and the window shows, so the first
    // display already uses them.
    popup_->Model().WorkArea = WorkArea ? WorkArea() : ScreenWorkArea();
    PassSettings();
    model_.Open(popup_->Model(), ButtonOnScreen());
    popup_->UpdateBounds();
    popup_->show();
    update();
}

void TRQGridSelector::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps sending moves to the button while the mouse button is held, even outside it, so the
    // position may be negative or beyond its size.
    if (!popup_) {
        return;
    }
    const QPoint p = event->position().toPoint();
    model_.Drag(popup_->Model(), ButtonOnScreen(), p.x(), p.y());
    popup_->UpdateBounds();
}

void TRQGridSelector::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !popup_) {
        // A release without a press on the button opened nothing to report.
        return;
    }
    // Read the selection while the pop-up is still reachable; the pointer is cleared below.
    const int columns = popup_->Model().GetSelectedWidth();
    const int rows = popup_->Model().GetSelectedHeight();
    popup_->hide();
    // Deletion waits for the event loop, but the pointer is cleared at once. The handlers below
    // thus find the button released and GetPopup() null, and a new press can start cleanly.
    popup_->deleteLater();
    popup_ = nullptr;
    pressed_ = false;
    update();
    // Both counts must be at least 1: 3 by 2 is reported as a size, 0 by 2 as a cancel.
    if (columns >= 1 && rows >= 1) {
        if (OnSizeSelected) {
            OnSizeSelected(this, columns, rows);
        }
    } else if (OnSelectionCancelled) {
        OnSelectionCancelled(this);
    }
}

void TRQGridSelector::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hot_ = true;
    update();
}

void TRQGridSelector::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hot_ = false;
    update();
}

void TRQGridSelector::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The enabled state decides which image paintEvent picks, so a change of it calls for a
    // repaint.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}
