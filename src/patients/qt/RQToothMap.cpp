/*
 * Shows the tooth chart as a Qt widget and turns mouse and drag events into tooth, quadrant and
 * area numbers. The state and the geometry live in model_; the widget supplies its current size,
 * the artwork and a Qt painter, and draws the zoomed bitmap the model returns. Setters change the
 * model and then ask for a repaint. Handlers set by the window's user run inside Guard, which
 * turns an exception into an error record for OnError or, without one, the error dialog.
 */
#include "patients/qt/RQToothMap.h"

#include <cstring>
#include <exception>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/qt/BitmapHelpers.h"
#include "controls/qt/RQHint.h"
#include "patients/PatientErrors.h"

// The resource initialiser must be declared outside any namespace.
static void InitToothMapResources() { Q_INIT_RESOURCE(ToothMapArtwork); }

namespace {

// The result is opaque, since no alpha is passed on.
QColor ColorOf(TColor color)
{
    const std::uint32_t rgb = ColorToRGB(color);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The bitmap's pixels as an image, without copying.
QImage Wrap(TRQToothMapBitmap& bitmap)
{
    // The image only refers to the bitmap's memory: painting on it changes the bitmap, and it must
    // not be used after the bitmap is destroyed or its pixels are reallocated.
    return QImage(reinterpret_cast<uchar*>(bitmap.Pixels.data()), bitmap.Width, bitmap.Height, bitmap.Width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QImage Wrap(const TRQToothMapBitmap& bitmap)
{
    // Given const data, QImage treats the memory as read-only and would make its own copy before
    // any write.
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels.data()), bitmap.Width, bitmap.Height,
                  bitmap.Width * 4, QImage::Format_ARGB32_Premultiplied);
}

// Lends the model Qt's blending and rotation, so that it can work on plain pixel bitmaps. It holds
// no state, which lets all maps share one instance.
class TQtToothMapPainter : public IRQToothMapPainter {
public:
    void Blend(TRQToothMapBitmap& target, const TRQToothMapBitmap& source, int left, int top) override
    {
        // An empty bitmap gives a null image, on which QPainter cannot start.
        if (target.IsEmpty() || source.IsEmpty()) {
            return;
        }
        QImage canvas = Wrap(target);
        QPainter painter(&canvas);
        // With premultiplied pixels the result is the source plus the target times (1 - alpha).
        // Black with alpha 128 over white leaves 255 * 127 / 255 = 127 per channel. Parts of the
        // source beyond the target's edges are clipped, so left and top may be negative.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(left, top, Wrap(source));
    }

    TRQToothMapBitmap Rotate(const TRQToothMapBitmap& source, double angle) override
    {
        if (source.IsEmpty()) {
            return source;
        }
        QImage turned;
        RotateBitmap(Wrap(source), turned, angle);
        // Converts whatever format the rotation produced back to premultiplied ARGB and copies the
        // pixels, since turned ends with this call.
        return ToothMapBitmapFromImage(turned);
    }
};

// Combines keys and held buttons into one bit mask: Ctrl with the left button gives ssCtrl |
// ssLeft.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

}  // namespace

// The deep copy lets the returned image outlive the bitmap; the wrapped one would point into its
// memory.
QImage ToothMapBitmapToImage(const TRQToothMapBitmap& bitmap) { return Wrap(bitmap).copy(); }

TRQToothMapBitmap ToothMapBitmapFromImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TRQToothMapBitmap bitmap(argb.width(), argb.height());
    for (int y = 0; y < bitmap.Height; ++y) {
        // Copies row by row from the image's own line starts, so the result does not depend on how
        // the image lays out its lines. A null image has height 0 and yields an empty bitmap.
        std::memcpy(&bitmap.At(0, y), argb.constScanLine(y), static_cast<std::size_t>(bitmap.Width) * 4);
    }
    return bitmap;
}

// Reads a hit map picture into one byte per pixel, stored row by row: in a picture 100 wide, the
// code of x 5, y 2 is at index 2 * 100 + 5 = 205.
TRQToothMapCodes ToothMapCodesFromImage(const QImage& image)
{
    TRQToothMapCodes codes;
    codes.Width = image.width();
    codes.Height = image.height();
    codes.Codes.resize(static_cast<std::size_t>(codes.Width) * codes.Height);
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < codes.Height; ++y) {
            std::memcpy(&codes.Codes[static_cast<std::size_t>(y) * codes.Width], image.constScanLine(y),
                        static_cast<std::size_t>(codes.Width));
        }
        return codes;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < codes.Height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < codes.Width; ++x) {
            // In a grey pixel red, green and blue are equal, so green alone gives the code.
            codes.Codes[static_cast<std::size_t>(y) * codes.Width + x] = static_cast<std::uint8_t>(qGreen(line[x]));
        }
    }
    return codes;
}

// Stops at the first picture that fails and names it in error. Pictures loaded before it stay in
// artwork, and the later ones stay as they were.
bool LoadToothMapArtwork(TRQToothMapArtwork& artwork, std::string& error)
{
    // Resources linked in from a static library are not registered by themselves; this must
    // precede the first ":/toothmap/" path. Repeating it for further maps does no harm.
    InitToothMapResources();
    auto load = [&error](const char* name, QImage& image) {
        image = QImage(QString(":/toothmap/") + name + ".png");
        if (image.isNull()) {
            error = std::string("Could not load the bitmap ") + name + ".";
            return false;
        }
        return true;
    };
    QImage image;
    if (!load("ADULT_TOOTHMAP", image)) return false;
    artwork.AdultPicture = ToothMapBitmapFromImage(image);
    if (!load("CHILD_TOOTHMAP", image)) return false;
    artwork.ChildPicture = ToothMapBitmapFromImage(image);
    if (!load("ADULT_HITMAP", image)) return false;
    artwork.AdultHitMap = ToothMapCodesFromImage(image);
    if (!load("CHILD_HITMAP", image)) return false;
    artwork.ChildHitMap = ToothMapCodesFromImage(image);
    if (!load("TOMO_IMAGE_SMUDGE", image)) return false;
    artwork.Smudge = ToothMapBitmapFromImage(image);
    return true;
}

IRQToothMapPainter& ToothMapQtPainter()
{
    // Created on first use and kept until the program ends, so the pointer each model receives
    // stays valid for the map's whole life.
    static TQtToothMapPainter painter;
    return painter;
}

TRQToothMap::TRQToothMap(QWidget* parent) : QWidget(parent), hint_(new TRQHint(this))
{
    // Without tracking, Qt sends mouse moves only while a button is held, and no hint would follow
    // the plain pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    hint_->SetHorizontalMargin(1);
    hint_->SetVerticalMargin(1);
    // With automatic hiding off, the hint is taken down by MouseLeave and dragLeaveEvent.
    hint_->SetAutoHide(false);
    // Connected before the artwork is loaded. OnError cannot have been set yet while the
    // constructor runs, so an error reported now goes to the error dialog.
    model_.OnError = [this](TRQError& error) { HandleErrorMessage(error); };
    model_.SetPainter(&ToothMapQtPainter());
    // Converted once and kept, because painting the grid stretches this mask over every unselected
    // cell when blending is on.
    darkening_ = ToothMapBitmapToImage(model_.GetDarkeningBitmap());
    TRQToothMapArtwork artwork;
    try {
        std::string error;
        if (!LoadToothMapArtwork(artwork, error)) {
            model_.ReportLoadFailure(error);
        }
    } catch (const std::exception& e) {
        model_.ReportLoadFailure(e.what());
    } catch (...) {
        model_.ReportLoadFailure("");
    }
    // Reached after a failed load too, with whatever was loaded. The map is then still usable as
    // an object, and the drawing code skips empty bitmaps.
    model_.SetArtwork(std::move(artwork));
}

TRQToothMap::~TRQToothMap() = default;

void TRQToothMap::SetChecked(int tooth, bool value)
{
    model_.SetChecked(tooth, value);
    // update() only schedules the painting, so setting many teeth in a row normally costs one
    // repaint. The other setters rely on this too.
    update();
}

void TRQToothMap::SetMapType(TRQToothMapType value)
{
    model_.SetMapType(value);
    update();
}

void TRQToothMap::SetHintType(TRQToothMapHintType value)
{
    model_.SetHintType(value);
    update();
}

void TRQToothMap::SetBackGroundColor(TColor value)
{
    model_.SetBackGroundColor(value);
    update();
}

void TRQToothMap::SetGridExternalAreaColor(TColor value)
{
    model_.SetGridExternalAreaColor(value);
    update();
}

void TRQToothMap::SetHighlightVTArea(int area, bool value)
{
    model_.SetHighlightVTArea(area, value);
    update();
}

void TRQToothMap::SetAreaDisplayType(TRQAreaDisplayType value)
{
    model_.SetAreaDisplayType(value);
    update();
}

// Takes widget pixels. The current size goes along because the chart is zoomed to the widget, so
// the same point can mean another tooth after a resize.
void TRQToothMap::GetToothAndQuadrant(int x, int y, int& tooth, int& quadrant) const
{
    model_.GetToothAndQuadrant(width(), height(), x, y, tooth, quadrant);
}

void TRQToothMap::GetToothArea(int x, int y, int& area) { model_.GetToothArea(width(), height(), x, y, area); }

void TRQToothMap::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else {
        ShowPatientErrorDialog(error);
    }
}

// Runs a piece of an event handler so that its exceptions do not travel into Qt's event loop. The
// function name goes into the error record to show where it arose.
void TRQToothMap::Guard(const char* function, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        TRQError error(e, 2, TRQToothMapModel::kComponent, function, "", false);
        HandleErrorMessage(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, TRQToothMapModel::kComponent, function, "", false);
        HandleErrorMessage(error);
    }
}

void TRQToothMap::paintEvent(QPaintEvent*)
{
    // The QPainter is local to PaintChart, so after an exception it is already destroyed, and
    // painting ended, when Guard reports the error.
    Guard("Paint", [this] { PaintChart(); });
}

void TRQToothMap::PaintChart()
{
    const TRQToothMapBitmap* zoomed = model_.PrepareZoomed(width(), height());
    if (!zoomed) {
        return;
    }
    QPainter painter(this);
    const int w = zoomed->Width, h = zoomed->Height;
    const QColor background = ColorOf(model_.GetBackGroundColor());
    // The two strips cover just what the chart leaves free: the right one at full height, the
    // lower one only as wide as the chart. With a 300 x 275 widget and a 300 x 200 chart the right
    // strip is empty and the lower one is 75 high.
    painter.fillRect(QRect(w, 0, width() - w, height()), background);
    painter.fillRect(QRect(0, h, w, height() - h), background);
    if (!zoomed->IsEmpty()) {
        painter.drawImage(0, 0, Wrap(*zoomed));
    }
    if (model_.GetAreaDisplayType() == rqadtGrid) {
        // Darkening comes before the grid so that the lines stay visible on top of it.
        DarkenUnselectedGridAreas(painter, w, h);
        DrawAreaGrid(painter, w, h);
    }
}

void TRQToothMap::DarkenUnselectedGridAreas(QPainter& painter, int width, int height)
{
    for (int area : model_.GetUnselectedGridAreas()) {
        TRect cell;
        // An area without a cell to darken is passed over.
        if (!model_.GetDarkenAreaByTomoArea(area, width, height, cell)) {
            continue;
        }
        // Right and Bottom lie just past the cell: Left 10 and Right 60 give a width of 50, pixels
        // 10 to 59.
        const QRect target(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
        if (model_.GetBlending()) {
            // Stretches the mask over the cell; its alpha lets the chart show through.
            painter.drawImage(target, darkening_);
        } else {
            painter.fillRect(target, Qt::black);  // the mask drawn without its alpha
        }
    }
}

// The parameters are the chart's size, while this->width() and this->height() are the widget's.
// The lines are drawn across the whole widget, beyond the chart's edges.
void TRQToothMap::DrawAreaGrid(QPainter& painter, int width, int height)
{
    const TRQToothMapGrid grid = model_.GetAreaGrid(width, height, this->width(), this->height());
    // Lines two pixels wide: the pixel before the line's position and its own.
    for (int x : grid.Columns) {
        painter.fillRect(QRect(x - 1, 0, 2, this->height()), Qt::black);
    }
    for (int y : grid.Rows) {
        painter.fillRect(QRect(0, y - 1, this->width(), 2), Qt::black);
    }
    const QColor outer = ColorOf(model_.GetGridExternalAreaColor());
    // Filled after the lines, so these outer areas hide the parts of the lines that run into them.
    for (const TRect& r : {grid.LeftOuter, grid.RightOuter, grid.LowerOuter}) {
        if (!r.IsEmpty()) {
            painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), outer);
        }
    }
}

void TRQToothMap::ShowHintAt(int x, int y, const std::string& text)
{
    // Puts the hint 18 pixels above the given point, so y 50 becomes 32, then converts to the
    // screen coordinates the hint is positioned in.
    const QPoint screen = mapToGlobal(QPoint(x, y - 18));
    hint_->SetHintText(QString::fromStdString(text));
    hint_->SetXPosition(screen.x());
    hint_->SetYPosition(screen.y());
    // Shown last, once text and position are set, so it does not appear with the previous ones.
    hint_->SetHintVisible(true);
}

void TRQToothMap::ShowRQToothHint(int x, int y, int tooth, int quadrant)
{
    ShowHintAt(x, y, model_.ToothHintText(tooth, quadrant));
}

void TRQToothMap::ShowRQAreaHint(int x, int y, int area) { ShowHintAt(x, y, model_.AreaHintText(area)); }

void TRQToothMap::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Guard("MouseMove", [this, p] {
        int tooth = 0, quadrant = 0, area = 0;
        GetToothAndQuadrant(p.x(), p.y(), tooth, quadrant);
        GetToothArea(p.x(), p.y(), area);
        // Both look-ups have been made by now; the hint type only decides which result is shown.
        if (model_.GetHintType() == rqhtTooth) {
            ShowRQToothHint(p.x(), p.y(), tooth, quadrant);
        } else {
            ShowRQAreaHint(p.x(), p.y(), area);
        }
    });
    QWidget::mouseMoveEvent(event);
}

void TRQToothMap::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    int tooth = 0, quadrant = 0;
    GetToothAndQuadrant(p.x(), p.y(), tooth, quadrant);
    // A button other than right or middle is reported as left.
    TMouseButton button = mbLeft;
    if (event->button() == Qt::RightButton) {
        button = mbRight;
    } else if (event->button() == Qt::MiddleButton) {
        button = mbMiddle;
    }
    // On a press, buttons() already includes the button just pressed, so a left click carries
    // ssLeft.
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    Guard("MouseDown", [&] {
        if (OnToothMapMouseDown) {
            OnToothMapMouseDown(this, button, shift, tooth, quadrant);
        }
    });
    QWidget::mousePressEvent(event);
}

void TRQToothMap::leaveEvent(QEvent* event)
{
    MouseLeave();
    QWidget::leaveEvent(event);
}

void TRQToothMap::MouseLeave()
{
    // Hidden before the handler runs, so the hint goes even if the handler throws.
    hint_->SetHintVisible(false);
    Guard("MouseLeave", [this] {
        if (OnMouseLeave) {
            OnMouseLeave(this);
        }
    });
}

// Serves both entering and moving, as both Qt events derive from QDropEvent. The tooth hint is
// shown whatever the hint type, since a drag is aimed at a tooth.
bool TRQToothMap::DragOver(QDropEvent* event, TRQDragState state)
{
    const QPoint p = event->position().toPoint();
    int tooth = 0, quadrant = 0;
    GetToothAndQuadrant(p.x(), p.y(), tooth, quadrant);
    ShowRQToothHint(p.x(), p.y(), tooth, quadrant);
    // Stays false when there is no handler, or when it throws before setting it, and the drag is
    // then refused.
    bool accept = false;
    Guard("DragOver", [&] {
        if (OnToothMapDragOver) {
            // source() is null when the drag comes from another application, so the handler must
            // expect that.
            OnToothMapDragOver(this, event->source(), tooth, quadrant, p.x(), p.y(), state, accept);
        }
    });
    if (accept) {
        event->acceptProposedAction();
    } else {
        // Qt sends a widget drag moves only after it has accepted the entry, so a refusal on
        // entering also stops the moves.
        event->ignore();
    }
    return accept;
}

void TRQToothMap::dragEnterEvent(QDragEnterEvent* event) { DragOver(event, dsDragEnter); }

void TRQToothMap::dragMoveEvent(QDragMoveEvent* event) { DragOver(event, dsDragMove); }

void TRQToothMap::dragLeaveEvent(QDragLeaveEvent* event)
{
    hint_->SetHintVisible(false);
    bool accept = false;
    Guard("DragOver", [&] {
        if (OnToothMapDragOver) {
            // A leave event carries neither source nor position, hence null and zeros. The accept
            // value is required by the signature and is not used.
            OnToothMapDragOver(this, nullptr, 0, 0, 0, 0, dsDragLeave, accept);
        }
    });
    QWidget::dragLeaveEvent(event);
}

void TRQToothMap::dropEvent(QDropEvent* event)
{
    const QPoint p = event->position().toPoint();
    int tooth = 0, quadrant = 0;
    GetToothAndQuadrant(p.x(), p.y(), tooth, quadrant);
    Guard("DragDrop", [&] {
        if (OnToothMapDragDrop) {
            OnToothMapDragDrop(this, event->source(), tooth, quadrant, p.x(), p.y());
        }
    });
    // Accepted after the handler, also when none is set or it threw, so the drag source is told
    // that the proposed action took place.
    event->acceptProposedAction();
}
