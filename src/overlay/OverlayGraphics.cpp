/*
 * Ties the overlay together: Container holds the graphics, DrawLayer maps them to the screen, and
 * Layer is the control they show on. Mouse messages enter through the Handle methods, which first
 * let Forward settle whether the layer below gets them and then run the overlay's own handler.
 * Current is the graphic being drawn, placed or edited; PendingChange holds the undo record from
 * the press that starts a drag or rotation to the release. DrawLayer draws on MeasureCanvas except
 * while Paint has swapped in another canvas, which it must undo on every exit.
 */
#include "overlay/OverlayGraphics.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "coretal/TranslationHook.h"
#include "coretal/UndoTimeStamp.h"
#include "graphics/GraphicImplant.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicMeasureMultiLine.h"
#include "graphics/GraphicText.h"

namespace {

constexpr std::uint16_t kKeyEscape = 27;
constexpr std::uint16_t kKeyDelete = 46;

// A canvas that draws nothing and measures text as empty: the layer's
// canvas when the platform gives no measuring canvas.
class TNullCanvas : public IGraphicsCanvas
{
public:
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void TextOut(int, int, const std::string&) override {}
    int TextWidth(const std::string&) override { return 0; }
    int TextHeight(const std::string&) override { return 0; }
};

[[noreturn]] void ThrowOverlayError(std::uint32_t errorNumber, const char* message)
{
    throw eOverlayGraphics(errorNumber, kOverlayGraphicsModuleDesc.Id, kOverlayGraphicsModuleDesc, message, "");
}

// Only the digit after the full stop in the format is read, and anything but 2 counts as 1. With
// one decimal -12.34 gives 123, then whole 12 and frac 3, so "-12.3". Rounding before the split
// lets 0.999 carry to "1.00" with two decimals, and -0.04 with one comes out as "0.0" without a
// minus sign.
std::string FormatFixed(const char* format, double value)
{
    // '.' whatever the locale: the number is formatted by hand from its
    // rounded integer parts.
    const int decimals = format[2] - '0';
    const double scale = decimals == 2 ? 100.0 : 10.0;
    const double rounded = std::round(std::fabs(value) * scale);
    const long long whole = static_cast<long long>(rounded / scale);
    const long long frac = static_cast<long long>(rounded - static_cast<double>(whole) * scale);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, decimals == 2 ? "%s%lld.%02lld" : "%s%lld.%01lld",
                  value < 0 && rounded != 0 ? "-" : "", whole, frac);
    return buffer;
}

} // namespace

void TOverlayGraphics::TLayerControl::SetBounds(int left, int top, int width, int height)
{
    // The area of DrawLayer is kept equal to the control's size, which MouseMove also uses as its
    // limits.
    TRQGraphicControl::SetBounds(left, top, width, height);
    Owner.DrawLayer.SetAreaWidth(width);
    Owner.DrawLayer.SetAreaHeight(height);
}

TOverlayGraphics::TOverlayGraphics(TOVGPlatform platform) : Platform(std::move(platform)), Layer(*this)
{
    // A missing callback and a callback that returns null both end in TNullCanvas, so
    // MeasureCanvas is there from here on and DrawLayer can hold a plain pointer to it.
    std::unique_ptr<IGraphicsCanvas> measure = Platform.CreateMeasureCanvas ? Platform.CreateMeasureCanvas() : nullptr;
    if (!measure)
        measure = std::make_unique<TNullCanvas>();
    MeasureCanvas = std::make_unique<TOVGFeedbackCanvas>(std::move(measure));
    Layer.SetBounds(0, 0, 300, 300);
    DrawLayer.SetMeasureUnit("mm", 1.0);
    DrawLayer.SetCanvas(MeasureCanvas.get());
    DrawLayer.SetFont(CanvasFont);
    DrawLayer.SetPenColor(Color);
    DrawLayer.SetFontColor(Color);
    DrawLayer.SetPenWidth(LineWidth);
    Layer.SetCursor(crDefault);
    RegisterCursors();
    Container.SetNotifyHandler([this](int code, const char*) { ContainerNotify(code); });
}

void TOverlayGraphics::RegisterCursors()
{
    // The drawing tools' cursors (1007 is not used).
    static const TCursor numbers[] = {crPencilLine,      crPencilFreeLine, crPencilArrow,   crPencilCircle,
                                      crPencilRectangle, crPencilAngle,    crPencilMeasure, crRotation};
    if (!Platform.RegisterCursor)
        return;
    for (TCursor number : numbers) {
        const TRQCustomCursorInfo* info = FindCustomCursor(number);
        // A missing table entry and a refused registration both throw, and from the constructor
        // this means that no overlay object is made.
        if (!info || !Platform.RegisterCursor(number, info->ResourceName))
            ThrowOverlayError(0x200005, "Could not load cursors");
    }
}

// The handler captures this, so it is taken out before the members are destroyed.
TOverlayGraphics::~TOverlayGraphics() { Container.SetNotifyHandler(nullptr); }

// ---- notifications ----

void TOverlayGraphics::NotifyChange()
{
    if (OnModify)
        OnModify();
}

void TOverlayGraphics::ContainerNotify(int code)
{
    // Code 100 is passed on as a selection change and 101 as an undo record; other codes are
    // dropped.
    if (code == 100) {
        if (OnSelectionChanged)
            OnSelectionChanged();
    } else if (code == 101) {
        if (OnUndoRecord)
            OnUndoRecord();
    }
}

void TOverlayGraphics::SetCurrentCursor(TCursor cursor)
{
    // OnCursorChange fires for a real change only, since Forward and MouseMove ask for a cursor
    // again and again while the pointer moves.
    if (Layer.GetCursor() == cursor)
        return;
    Layer.SetCursor(cursor);
    if (OnCursorChange)
        OnCursorChange();
}

void TOverlayGraphics::UnselectIfSelected()
{
    // Current is left as it is. InsertImplant and InsertText rely on this: they call here when
    // Current already holds the new graphic.
    if (Container.GetSelectedCount() > 0) {
        Container.UnselectAll(DrawLayer);
        Repaint();
    }
}

// ---- tables ----

std::uint8_t TOverlayGraphics::KindOfType(const std::string& type)
{
    // The kinds follow the tool numbers of ToolTemplate, but not one to one: an open angle is of
    // type Angle too and gives 7, not 8, and MeasureText shares 6 with Text. Unknown types give 0.
    static const struct
    {
        const char* Type;
        std::uint8_t Kind;
    } kinds[] = {{"FreeLine", 1},         {"Line", 2},        {"Arrow", 3},           {"Rectangle", 4},
                 {"Circle", 5},           {"Text", 6},        {"MeasureText", 6},     {"Angle", 7},
                 {"MeasureMultiLine", 9}, {"MeasureLine", 10}, {"BallMarker", 11},     {"Implant", 12},
                 {"MeasureImplant", 14}};
    for (const auto& k : kinds)
        if (type == k.Type)
            return k.Kind;
    return 0;
}

void TOverlayGraphics::OrientationAngles(int orientation, double& inPlane, double& aboutX)
{
    // Degrees, the in-plane angle first; the callers turn them into radians. Orientation 1 gives
    // 90 and 0, and a number outside 0 to 6 gives no rotation.
    static const double angles[7][2] = {{-90, 180}, {90, 0}, {-90, 0}, {90, 180}, {180, 0}, {0, 180}, {180, 180}};
    if (orientation >= 0 && orientation <= 6) {
        inPlane = angles[orientation][0];
        aboutX = angles[orientation][1];
    } else {
        inPlane = 0;
        aboutX = 0;
    }
}

TCursor TOverlayGraphics::ToolCursor(int tool)
{
    static const TCursor cursors[15] = {crArrow,         crPencilFreeLine, crPencilLine, crPencilArrow, crPencilRectangle,
                                        crPencilCircle,  crIBeam,          crPencilAngle, crPencilAngle, crPencilMeasure,
                                        crCross,         crCross,          crCross,       crRotation,    crCross};
    // The table has one entry for each tool from 0 to 14, so a new tool needs an entry as well as
    // a wider range check, here and in SetDrawingTool.
    return tool >= 0 && tool <= 14 ? cursors[tool] : crArrow;
}

std::string TOverlayGraphics::ToolTemplate(int tool)
{
    // Tools 0, 6 and 13 get no template, and AddPoint then only unselects instead of starting a
    // graphic. An arrow is a Line with an Arrow nested as its end_image, and an open angle differs
    // from tool 7 by one attribute.
    switch (tool) {
    case 1: return "<graphic type=\"FreeLine\"></graphic>";
    case 2: return "<graphic type=\"Line\"></graphic>";
    case 3: return "<graphic type=\"Line\"><graphic type=\"Arrow\" name=\"end_image\"></graphic></graphic>";
    case 4: return "<graphic type=\"Rectangle\"></graphic>";
    case 5: return "<graphic type=\"Circle\"></graphic>";
    case 7: return "<graphic type=\"Angle\"></graphic>";
    case 8: return "<graphic type=\"Angle\"><Attribute name=\"open\">1</Attribute></graphic>";
    case 9: return "<graphic type=\"MeasureMultiLine\"></graphic>";
    case 10: return "<graphic type=\"MeasureLine\"></graphic>";
    case 11: return "<graphic type=\"BallMarker\"></graphic>";
    case 12: return "<graphic type=\"Implant\"></graphic>";
    case 14: return "<graphic type=\"MeasureImplant\"></graphic>";
    default: return std::string();
    }
}

std::string TOverlayGraphics::MoveName(const std::string& graphicName)
{
    static const struct
    {
        const char* Graphic;
        const char* Undo;
    } names[] = {{"angle", "move angle"},         {"circle", "move circle"},       {"line", "move line"},
                 {"freeline", "move freeline"},   {"measureline", "move measureline"}, {"text", "move text"},
                 {"rectangle", "move rectangle"}, {"BallMarker", "move Ballmarker"}, {"Implant", "move Implant"}};
    // The comparison minds letter case, so "BallMarker" matches while "ballmarker" would fall
    // through to the plain "move", which is not translated.
    for (const auto& n : names)
        if (graphicName == n.Graphic)
            return TranslateByHook(n.Undo);
    return "move";
}

std::string TOverlayGraphics::RotateName(const std::string& graphicName)
{
    return graphicName == "Implant" ? TranslateByHook("rotate Implant") : std::string("rotate");
}

// ---- visibility, pen, geometry ----

void TOverlayGraphics::SetDrawingsVisible(bool visible)
{
    // Like the three setters after it, this repaints but reports no change, as only the visibility
    // differs.
    Container.SetDrawingsVisible(visible);
    Repaint();
}

void TOverlayGraphics::SetMeasurementsVisible(bool visible)
{
    Container.SetMeasurementsVisible(visible);
    Repaint();
}

void TOverlayGraphics::SetImplantsVisible(bool visible)
{
    Container.SetImplantsVisible(visible);
    Repaint();
}

void TOverlayGraphics::SetMarkersVisible(bool visible)
{
    Container.SetMarkersVisible(visible);
    Repaint();
}

void TOverlayGraphics::SetMouseEditing(bool editing) { MouseEditing = editing; }

std::uint32_t TOverlayGraphics::GetColor() const
{
    // A selected current graphic wins over the colour kept for new ones, so the answer matches
    // what the user has selected.
    if (Current.IsValid() && Current->IsSelected())
        return Current->GetPenColor();
    return Color;
}

void TOverlayGraphics::SetColor(std::uint32_t color)
{
    // Sets the colour for later graphics and recolours through the container; only the second
    // counts as a change. A text dialog that does not exist yet is skipped, as GetTextDialog hands
    // it Color on creation.
    Color = color;
    DrawLayer.SetPenColor(color);
    DrawLayer.SetFontColor(color);
    if (TextDialog)
        TextDialog->SetTextColor(color);
    if (Container.ChangeColor(DrawLayer, color)) {
        Repaint();
        NotifyChange();
    }
}

int TOverlayGraphics::GetLineWidth() const
{
    if (Current.IsValid() && Current->IsSelected()) {
        const double w = Current->GetPenWidth();
        // Checked before the cast, because NaN or a value beyond int's range would make it
        // undefined; LineWidth stands in for those.
        return std::isfinite(w) && std::fabs(w) < 1e6 ? static_cast<int>(w) : LineWidth;
    }
    return LineWidth;
}

void TOverlayGraphics::SetLineWidth(int width)
{
    // Held to 1 to 150: 0 becomes 1 and 400 becomes 150.
    LineWidth = width < 1 ? 1 : width > 150 ? 150 : width;
    DrawLayer.SetPenWidth(LineWidth);
    if (Container.ChangeLineWidth(DrawLayer, LineWidth)) {
        Repaint();
        NotifyChange();
    }
}

void TOverlayGraphics::SetImageScale(double zoomPercent)
{
    // An infinite or NaN zoom leaves the last scale in place; 150 becomes a factor of 1.5 on both
    // axes. Unlike SetImageOrigin, this asks for no repaint.
    if (zoomPercent == ImageScale || !std::isfinite(zoomPercent))
        return;
    ImageScale = zoomPercent;
    DrawLayer.SetScale(zoomPercent * 0.01, zoomPercent * 0.01, 1.0);
    // The origin keeps its place at the top-left corner at the new scale.
    DrawLayer.SetTranslation(CGPoint{-OriginX, -OriginY, 0}, CGPoint{0, 0, 0});
}

void TOverlayGraphics::SetImageOrigin(double x, double y)
{
    if (x == OriginX && y == OriginY)
        return;
    OriginX = x;
    OriginY = y;
    DrawLayer.SetTranslation(CGPoint{-x, -y, 0}, CGPoint{0, 0, 0});
    Repaint();
}

void TOverlayGraphics::SetImageOrientation(int orientation)
{
    double inPlane = 0, aboutX = 0;
    OrientationAngles(orientation, inPlane, aboutX);
    DrawLayer.SetRotation(inPlane * std::numbers::pi / 180.0, aboutX * std::numbers::pi / 180.0);
    Repaint();
}

void TOverlayGraphics::SetMeasurementUnit(int unit)
{
    // Any number but 0 means inches. The second argument of SetMeasureUnit is the number of
    // millimetres in one unit.
    const bool inch = unit != 0;
    if (inch == InchUnit)
        return;
    InchUnit = inch;
    if (inch)
        DrawLayer.SetMeasureUnit("inch", 25.4);
    else
        DrawLayer.SetMeasureUnit("mm", 1.0);
    Repaint();
}

void TOverlayGraphics::SetCalibration(bool calibrated, double pixelWidth, double pixelHeight)
{
    DrawLayer.SetPixelWidth(pixelWidth);
    DrawLayer.SetPixelHeight(pixelHeight);
    // The flag is only raised here: false sets the pixel sizes but leaves it as it was.
    if (calibrated)
        Container.calibrated = true;
}

void TOverlayGraphics::SetFontSize(double factor)
{
    FontSizeFactor = factor;
    // Without a text dialog only the font scale changes, and GetTextDialog passes FontSizeFactor
    // on when it creates one. With a dialog, a factor of 1.5 also makes the canvas font size 12.
    if (TextDialog) {
        TextDialog->SetSizeFactor(factor);
        CanvasFont.size = TOVGTextDialog::FontSizeFromFactor(factor);
    }
    DrawLayer.SetFontScale(factor);
    DrawLayer.SetFont(CanvasFont);
}

void TOverlayGraphics::SetGraphicSizeFactor(double factor) { DrawLayer.SetLineWidthFactor(factor); }

// ---- painting ----

void TOverlayGraphics::CopyCanvasState(IGraphicsCanvas& from, IGraphicsCanvas& to)
{
    // Carries pen, brush and font across a change of canvas, so that drawing goes on with the
    // state it last set.
    to.SetPenMode(from.GetPenMode());
    to.SetPenColor(from.GetPenColor());
    to.SetPenStyle(from.GetPenStyle());
    to.SetPenWidth(from.GetPenWidth());
    to.SetBrushStyle(from.GetBrushStyle());
    to.SetBrushColor(from.GetBrushColor());
    to.SetFont(from.GetFont());
}

TRect TOverlayGraphics::ScreenBox(CGraphic& graphic)
{
    // Finds the screen rectangle by drawing the graphic on the measuring canvas, which collects
    // bounds while Bounding is on; with Recording off the drawing does not mix into the feedback.
    // This works only while DrawLayer draws on MeasureCanvas, so not from within Paint.
    TOVGFeedbackCanvas& canvas = *MeasureCanvas;
    const TCanvasPen pen = canvas.GetPen();
    const TCanvasBrush brush = canvas.GetBrush();
    const TFont font = canvas.GetFont();
    const bool recording = canvas.Recording;
    canvas.Recording = false;
    canvas.Bounding = true;
    canvas.Bounds = TRect{};
    try {
        graphic.Draw(DrawLayer);
    } catch (...) {
        // The flags are put back before the error goes on, or later drawing would still be taken
        // for measuring.
        canvas.Bounding = false;
        canvas.Recording = recording;
        throw;
    }
    canvas.Bounding = false;
    canvas.Recording = recording;
    RestoreCanvasState(canvas, pen, brush, font);
    return canvas.Bounds;
}

void TOverlayGraphics::Paint(TRQCanvas& canvas)
{
    if (!Platform.CreatePaintCanvas)
        return;
    std::unique_ptr<IGraphicsCanvas> paint = Platform.CreatePaintCanvas(canvas);
    if (!paint)
        return;
    // The state goes to the paint canvas here and comes back after the drawing, as if there were
    // one canvas throughout.
    CopyCanvasState(*MeasureCanvas, *paint);
    DrawLayer.SetCanvas(paint.get());
    try {
        Container.Draw(DrawLayer);
        // The graphic being drawn or placed shows as its own feedback left it.
        if (Current.IsValid() && (!Current->IsComplete() || Tool == 12))
            MeasureCanvas->Replay(*paint);
    } catch (...) {
        // paint is destroyed on leaving this method, so DrawLayer has to let go of it on the error
        // path too.
        DrawLayer.SetCanvas(MeasureCanvas.get());
        throw;
    }
    CopyCanvasState(*paint, *MeasureCanvas);
    DrawLayer.SetCanvas(MeasureCanvas.get());
}

void TOverlayGraphics::RenderTo(TRQCanvas& canvas, double zoomPercent, double originX, double originY, int orientation)
{
    if (!Platform.CreatePaintCanvas)
        return;
    std::unique_ptr<IGraphicsCanvas> paint = Platform.CreatePaintCanvas(canvas);
    if (!paint)
        return;
    CopyCanvasState(*MeasureCanvas, *paint);
    // A copy takes the other canvas, size, zoom, origin and orientation, so DrawLayer keeps the
    // screen view and needs no restoring.
    CGraphicsLayer layer = DrawLayer;
    layer.SetCanvas(paint.get());
    layer.SetAreaWidth(canvas.ClipRect().Right);
    layer.SetAreaHeight(canvas.ClipRect().Bottom);
    layer.SetScale(zoomPercent * 0.01, zoomPercent * 0.01, 1.0);
    double inPlane = 0, aboutX = 0;
    OrientationAngles(orientation, inPlane, aboutX);
    layer.SetRotation(inPlane * std::numbers::pi / 180.0, aboutX * std::numbers::pi / 180.0);
    layer.SetTranslation(CGPoint{-originX, -originY, 0}, CGPoint{0, 0, 0});
    Container.Draw(layer);
    // Graphics that lay out labels against the layer do so again on screen.
    Repaint();
}

// ---- XML, deletion, undo ----

tXmlTreeNodePtr TOverlayGraphics::GetXml() { return Container.WriteXml(); }

void TOverlayGraphics::SetXml(const std::string& xml)
{
    // Current, the pending undo record and the recorded feedback belong to the old graphics, so
    // they go before the container loads the new ones. Pixel sizes are taken over only when the
    // container is marked as calibrated; otherwise DrawLayer keeps its own.
    Current.Reset();
    PendingChange.reset();
    MeasureCanvas->Clear();
    Container.SetXmlText(xml);
    if (Container.calibrated) {
        DrawLayer.SetPixelWidth(Container.pixelWidth);
        DrawLayer.SetPixelHeight(Container.pixelHeight);
    }
    Repaint();
}

bool TOverlayGraphics::HasGraphics() const { return const_cast<CGraphicContainer&>(Container).HasGraphics(); }

void TOverlayGraphics::DeleteSelected()
{
    // When the container deletes nothing, Current stays and no change is reported.
    if (Container.DeleteSelected(DrawLayer, LastDeletion)) {
        Current.Reset();
        Repaint();
        NotifyChange();
    }
}

void TOverlayGraphics::DeleteAll(bool all)
{
    Current.Reset();
    if (Container.DeleteAll(DrawLayer, LastDeletion, all)) {
        Repaint();
        NotifyChange();
    }
}

void TOverlayGraphics::UnselectAll()
{
    // Unlike UnselectIfSelected, this also lets go of Current and repaints in every case.
    Current.Reset();
    Container.UnselectAll(DrawLayer);
    Repaint();
}

bool TOverlayGraphics::GetSelectedGraphic(std::uint8_t& kind, tXmlTreeNodePtr& xml)
{
    // Both outputs are cleared first, so a false result leaves kind 0 and an empty xml.
    kind = 0;
    xml.Reset();
    if (!Current.IsValid() || !Current->IsSelected())
        return false;
    Current->GetXml();
    xml = Current->GetXmlNode();
    kind = xml.IsValid() ? KindOfType(xml->AttributeValue("type")) : 0;
    return true;
}

bool TOverlayGraphics::Undo()
{
    if (!Container.Undo())
        return false;
    // The undo may have replaced or removed the graphic Current points to, so it is dropped.
    Current.Reset();
    Repaint();
    NotifyChange();
    return true;
}

void TOverlayGraphics::ClearUndo() { Container.ClearUndo(); }

bool TOverlayGraphics::TimeStampOfLastOperation(std::int64_t& stamp) const
{
    return const_cast<CGraphicContainer&>(Container).GetLastUndoTimeStamp(stamp);
}

bool TOverlayGraphics::TypeOfLastOperation(std::string& caption) const
{
    return const_cast<CGraphicContainer&>(Container).GetLastUndoName(caption);
}

// ---- keys ----

void TOverlayGraphics::HandleKey(std::uint16_t key)
{
    // Escape first tries to finish the unfinished graphic, which then counts as added. Only if
    // that fails is it removed, and no change is reported for one that was never completed.
    if (key == kKeyEscape) {
        // A multi-point graphic being drawn ends where it is; a graphic that
        // cannot end yet goes.
        if (Current.IsValid() && !Current->IsComplete() && Container.FinishCurrent(DrawLayer)) {
            Repaint();
            if (OnGraphicAdded)
                OnGraphicAdded();
            NotifyChange();
        } else if (Container.RemoveIncomplete()) {
            Current.Reset();
            Repaint();
        }
    } else if (key == kKeyDelete) {
        DeleteSelected();
    }
}

// ---- dialogs ----

TOVGTextDialog& TOverlayGraphics::GetTextDialog()
{
    // Created on first use. When creation fails the pointer stays empty, so the next call tries
    // again.
    if (!TextDialog) {
        if (Platform.CreateTextDialog)
            TextDialog = Platform.CreateTextDialog();
        if (!TextDialog)
            ThrowOverlayError(0x200002, "Could not create Text dialog");
        // OnDialogClosed is looked up when the dialog closes, so it may be set or changed after
        // the dialog was created.
        TextDialog->OnClose = [this] {
            if (OnDialogClosed)
                OnDialogClosed();
        };
        // Catches up on a colour and size factor set while there was no dialog.
        TextDialog->SetTextColor(Color);
        TextDialog->SetSizeFactor(FontSizeFactor);
    }
    return *TextDialog;
}

TOVGCalibrate& TOverlayGraphics::GetCalibrateDialog()
{
    if (!CalibrateDialog) {
        if (Platform.CreateCalibrateDialog)
            CalibrateDialog = Platform.CreateCalibrateDialog();
        if (!CalibrateDialog)
            ThrowOverlayError(0x200003, "Could not create calibrate dialog");
        CalibrateDialog->OnClose = [this] {
            if (OnDialogClosed)
                OnDialogClosed();
        };
    }
    return *CalibrateDialog;
}

// ---- tools ----

void TOverlayGraphics::SetDrawingTool(int tool)
{
    // Numbers outside 0 to 14 count as 0, so 15 and -1 both mean no drawing tool.
    if (tool < 0 || tool > 14)
        tool = 0;
    Tool = tool;
    SetToolCursor();
    NewGraphicTemplate = ToolTemplate(tool);
    // A half-drawn graphic of the former tool is not carried over to the new one, so it goes
    // before Current is used below.
    if (Container.RemoveIncomplete()) {
        Current.Reset();
        Repaint();
        NotifyChange();
    }
    if (tool == 6) {
        // A selected text is edited at once. Cancelling, or having no selected text, unselects,
        // and the next click in MouseDown inserts a new text.
        if (GetTextDialog().EditText(Current)) {
            Repaint();
            NotifyChange();
        } else {
            Current.Reset();
            UnselectIfSelected();
        }
    } else if (tool == 10) {
        // An existing measure line in Current is calibrated at once; for other graphics, or none,
        // Calibrate returns false without a dialog and the tool waits for a line to be drawn.
        Calibrate(false, Current);
    } else if (tool != 0 && tool != 12) {
        // Tools 0 and 12 do not come here and keep Current: InsertImplant sets the implant just
        // before choosing tool 12, and dropping it would leave nothing to place.
        Current.Reset();
        UnselectIfSelected();
    }
}

// ---- mouse: hand-over to the layer below ----

TOVGForwardInput TOverlayGraphics::ForwardInput(TOVGMouseMessage message, const CGPoint& pt)
{
    TOVGForwardInput in;
    in.MouseEditing = MouseEditing;
    in.Tool = Tool;
    in.Message = message;
    // ShouldForwardMouse decides these two cases without the other fields, so the hit tests are
    // skipped.
    if (!MouseEditing || Tool != 0)
        return in;
    in.HasCurrent = Current.IsValid();
    if (in.HasCurrent) {
        in.CurrentModifying = Current->IsDragging();
        in.CurrentSelected = Current->IsSelected();
        in.CurrentHit = Current->IsHit(DrawLayer, pt);
        in.CurrentRotationHandleHit = Current->IsOnRotationHandle(DrawLayer, pt);
        in.CurrentRotating = Current->IsRotating();
        // MousePoint is still the point of the previous message here, as the Handle methods call
        // Forward before their handlers store the new one.
        in.CurrentHitAtLast = Current->IsHit(DrawLayer, MousePoint);
        in.RotationHandleHitAtLast = Current->IsOnRotationHandle(DrawLayer, MousePoint);
    }
    in.SelectedHit = Container.IsAnySelectedHit(DrawLayer, pt);
    in.AnyHit = Container.IsAnyHit(DrawLayer, pt);
    return in;
}

bool TOverlayGraphics::Forward(TOVGMouseMessage message, int x, int y)
{
    // The cursor or unselect effect is carried out here; the caller learns only whether the layer
    // below gets the message.
    const TOVGForwardDecision decision = ShouldForwardMouse(ForwardInput(message, CGPoint{double(x), double(y), 0}));
    switch (decision.Effect) {
    case TOVGForwardSideEffect::Unselect:
        UnselectIfSelected();
        SetToolCursor();
        Repaint();
        break;
    case TOVGForwardSideEffect::HandCursor: SetCurrentCursor(crHandPoint); break;
    case TOVGForwardSideEffect::RotationCursor: SetCurrentCursor(crRotation); break;
    case TOVGForwardSideEffect::ToolCursor: SetToolCursor(); break;
    case TOVGForwardSideEffect::None: break;
    }
    return decision.Forward;
}

bool TOverlayGraphics::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Decided before MouseDown runs, since that can change the Current, Tool and selection the
    // rule looks at. The overlay's own handler runs even for a forwarded press; the method returns
    // true when the layer below must not get it.
    const bool forward = Forward((shift & ssDouble) ? TOVGMouseMessage::DoubleClick : TOVGMouseMessage::Press, x, y);
    if (MouseEditing)
        MouseDown(button, shift, x, y);
    return !forward;
}

bool TOverlayGraphics::HandleMouseMove(TShiftState shift, int x, int y)
{
    const bool forward = Forward(TOVGMouseMessage::Move, x, y);
    if (MouseEditing) {
        MouseMove(shift, x, y);
        if (OnOverlayMouseMove)
            OnOverlayMouseMove(shift, x, y);
    }
    return !forward;
}

bool TOverlayGraphics::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    const bool forward = Forward(TOVGMouseMessage::Release, x, y);
    if (MouseEditing)
        MouseUp(button, shift, x, y);
    return !forward;
}

// ---- mouse: the overlay's own handling ----

void TOverlayGraphics::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // A graphic started by this press begins with the overlay's own width and colour, whatever the
    // layer held before.
    DrawLayer.SetPenWidth(LineWidth);
    DrawLayer.SetPenColor(Color);
    MousePoint = CGPoint{double(x), double(y), 0};
    if (button == mbLeft && (shift & ssDouble)) {
        // With a tool, the second press of a double click counts as one more point. Without one,
        // it opens the dialog for a selected text or the callback for an implant.
        if (Tool != 0) {
            AddPoint(shift);
        } else {
            if (Current.IsValid() && Current->IsSelected() && GetTextDialog().EditText(Current)) {
                Repaint();
                NotifyChange();
            }
            if (OnEditImplant && Current.IsValid() && Current->IsImplant()) {
                bool changed = false;
                // The handler gets a handle of its own, so Current itself is not reassigned
                // through it.
                CSafePtr<CGraphic> implant = Current;
                OnEditImplant(implant, changed);
                if (OnDialogClosed)
                    OnDialogClosed();
                if (changed) {
                    Repaint();
                    NotifyChange();
                }
            }
        }
        return;
    }
    if (button == mbLeft) {
        if (Tool == 12) {
            // This press puts the carried implant down. SetDrawingTool(0) keeps Current, so the
            // tests below see tool 0 and go on to BeginEditOrSelect with the implant. Tracking
            // stays off until the next MouseUp, so moves before that leave the implant alone.
            MeasureCanvas->Clear();
            if (Current.IsValid()) {
                Current->AddPoint(DrawLayer, MousePoint);
                if (OnGraphicAdded)
                    OnGraphicAdded();
            }
            SetDrawingTool(0);
            Tracking = false;
        }
        if (Tool == 6) {
            // Kept apart from MousePoint, which later mouse messages overwrite, so the text lands
            // where the press was.
            TextPoint = MousePoint;
            InsertText();
        } else if (Tool != 0) {
            AddPoint(shift);
        } else {
            // Cleared at the press, so that MouseUp can tell a drag or rotation from a plain
            // click.
            Moved = false;
            Rotated = false;
            BeginEditOrSelect();
            if (Current.IsValid() && OnGraphicMouseDown) {
                CSafePtr<CGraphic> graphic = Current;
                OnGraphicMouseDown(graphic);
            }
        }
        if (Current.IsValid() && Current->IsSelected() && OnSelectionChanged)
            OnSelectionChanged();
        return;
    }
    // A right press goes through the same AddPoint, with shift handed on so that CreateClick can
    // tell the buttons apart.
    if (button == mbRight && (shift & ssRight))
        AddPoint(shift);
}

void TOverlayGraphics::BeginEditOrSelect()
{
    // A drag needs a graphic that is selected already, so one press selects and a later one moves.
    // The body is tested before the rotation handle and wins where both are hit.
    if (Current.IsValid() && Current->IsSelected() && !Current->IsDragging() && Current->IsHit(DrawLayer, MousePoint)) {
        Current->BeginDrag(DrawLayer, MousePoint);
        // The undo record takes the graphic before the first move; MouseUp stores the record or
        // throws it away.
        PendingChange = std::make_unique<COvgUndoRedoChange>(&DrawLayer, &Container);
        PendingChange->AddGraphic(Current);
        // The starting rectangle, so that the first move also repaints the place the graphic
        // leaves.
        DragBox = ScreenBox(*Current);
        Repaint();
        return;
    }
    if (Current.IsValid() && Current->IsSelected() && !Current->IsRotating() &&
        Current->IsOnRotationHandle(DrawLayer, MousePoint)) {
        Current->BeginRotate(DrawLayer, MousePoint);
        PendingChange = std::make_unique<COvgUndoRedoChange>(&DrawLayer, &Container);
        PendingChange->AddGraphic(Current);
        Repaint();
        return;
    }
    Current = Container.SelectAt(DrawLayer, MousePoint);
    Repaint();
}

void TOverlayGraphics::AddPoint(TShiftState shift)
{
    // A missing or complete Current means that this click starts a new graphic; otherwise it adds
    // a point to the one being drawn. With an empty template the click only unselects.
    if (!Current.IsValid() || Current->IsComplete()) {
        Current.Reset();
        if (!NewGraphicTemplate.empty()) {
            // A graphic starts unselected of the others.
            UnselectIfSelected();
            MeasureCanvas->Clear();
            Current = Container.AddNewGraphic(DrawLayer, NewGraphicTemplate);
        } else {
            UnselectIfSelected();
        }
        Repaint();
    }
    if (!Current.IsValid())
        return;
    // Recording keeps what the graphic draws as its feedback, for Paint to replay until the
    // graphic is complete.
    MeasureCanvas->Recording = true;
    Current->CreateClick(DrawLayer, MousePoint, &shift);
    MeasureCanvas->Recording = false;
    Repaint();
    if (Current->IsComplete()) {
        // The feedback belongs to the unfinished graphic and is not needed once it is complete.
        MeasureCanvas->Clear();
        Container.SetCurrent(Current);
        if (OnGraphicAdded)
            OnGraphicAdded();
        NotifyChange();
        // With tool 10 the finished line is calibrated at once, and Current is dropped if that is
        // refused.
        if (Tool == 10 && !Calibrate(true, Current))
            Current.Reset();
    }
}

void TOverlayGraphics::MouseMove(TShiftState, int x, int y)
{
    const int w = Layer.GetWidth();
    const int h = Layer.GetHeight();
    // Clamped to the layer, so drawing and dragging stay inside while the pointer is outside: with
    // a width of 300, x = 350 becomes 300 and x = -5 becomes 0.
    MousePoint = CGPoint{double(x < 0 ? 0 : x > w ? w : x), double(y < 0 ? 0 : y > h ? h : y), 0};
    if (!Tracking || !Current.IsValid())
        return;
    if (Current->IsRotating()) {
        if (Current->Rotate(DrawLayer, MousePoint))
            Rotated = true;
        Repaint();
    } else {
        // Feedback is recorded only for an unfinished graphic or an implant being placed, the same
        // two cases that Paint replays.
        MeasureCanvas->Recording = !Current->IsComplete() || Tool == 12;
        Current->CreateMove(DrawLayer, MousePoint);
        if (Current->Drag(DrawLayer, MousePoint))
            Moved = true;
        MeasureCanvas->Recording = false;
        // Rubber band: the layer repaints on every move. A dragged graphic
        // changes only itself (labels included), so its old and new places
        // are repainted.
        if (!Current->IsComplete()) {
            Repaint();
        } else if (Current->IsDragging()) {
            const TRect now = ScreenBox(*Current);
            // The union covers the place left and the place reached: without the old box a trace
            // would stay behind, without the new one the graphic would not appear there.
            Layer.InvalidateClientRect(UnionRect(DragBox, now));
            DragBox = now;
        }
    }
    if (Tool != 0 || !Current->IsSelected())
        SetToolCursor();
    else if (Current->IsHit(DrawLayer, MousePoint))
        SetCurrentCursor(crHandPoint);
    else if (Current->IsOnRotationHandle(DrawLayer, MousePoint))
        SetCurrentCursor(crRotation);
    else
        SetToolCursor();
}

void TOverlayGraphics::PushPending(const std::string& name)
{
    // The stamp is the time of the release, not of the press. release() hands the record to the
    // container and leaves PendingChange empty, so callers must check first that there is one.
    PendingChange->SetTimeStamp(UndoTimeStamp());
    PendingChange->SetName(name);
    Container.AddUndoRecord(PendingChange.release());
}

void TOverlayGraphics::MouseUp(TMouseButton, TShiftState, int x, int y)
{
    // Set even without a Current: placing an implant switched tracking off, and this turns it on
    // again.
    Tracking = true;
    MousePoint = CGPoint{double(x), double(y), 0};
    if (!Current.IsValid())
        return;
    if (Current->IsDragging()) {
        Current->EndDrag(DrawLayer);
        if (Moved && PendingChange) {
            PushPending(MoveName(Current->GetName()));
            Moved = false;
        } else {
            // No move happened, so the press was a click and the selection is made anew at that
            // point.
            Current = Container.SelectAt(DrawLayer, MousePoint);
        }
        // Already empty after PushPending; otherwise this discards the record of a press that
        // moved nothing.
        PendingChange.reset();
        Repaint();
    } else if (Current->IsRotating()) {
        Current->EndRotate();
        if (Rotated && PendingChange) {
            PushPending(RotateName(Current->GetName()));
            Rotated = false;
        }
        PendingChange.reset();
        Repaint();
    } else {
        PendingChange.reset();
        return;
    }
    // Only the end of a drag or rotation gets here, whether or not anything moved; other releases
    // have returned.
    NotifyChange();
}

// ---- implant, text and calibration ----

void TOverlayGraphics::InsertImplant()
{
    if (!OnGetNewImplant)
        return;
    tXmlTreeNodePtr implant;
    bool mirrored = false;
    // The handler does the choosing. An implant left invalid means that nothing is inserted,
    // though OnDialogClosed fires either way.
    OnGetNewImplant(implant, mirrored);
    if (OnDialogClosed)
        OnDialogClosed();
    if (!implant.IsValid())
        return;
    MeasureCanvas->Clear();
    Current = Container.AddNewGraphic(DrawLayer, ToolTemplate(12));
    if (!Current.IsValid())
        return;
    UnselectIfSelected();
    if (auto* outline = dynamic_cast<CGraphicImplant*>(Current.Get()))
        outline->PlaceFromLibrary(DrawLayer, implant, mirrored ? std::numbers::pi : 0.0);
    // Set before tool 12 is chosen. From then on MouseMove passes the pointer to the implant, and
    // the next left press puts it down.
    Current->SetPlacing(true);
    SetDrawingTool(12);
    NotifyChange();
}

void TOverlayGraphics::InsertText()
{
    TOVGTextDialog& dialog = GetTextDialog();
    dialog.SetTextColor(Color);
    // A cancelled dialog or empty words insert nothing and leave the canvas font as it was.
    if (!dialog.ExecuteNew() || dialog.Text.empty())
        return;
    // Kept in CanvasFont too, since SetFontSize hands that font to the layer again.
    CanvasFont = dialog.Font;
    DrawLayer.SetFont(dialog.Font);
    // Tool 6 has no entry in ToolTemplate, so the template is written out here.
    Current = Container.AddNewGraphic(DrawLayer, "<graphic type=\"Text\"></graphic>");
    if (!Current.IsValid())
        return;
    UnselectIfSelected();
    Repaint();
    Current->SetText(dialog.Text);
    Current->AddPoint(DrawLayer, TextPoint);
    if (OnGraphicAdded)
        OnGraphicAdded();
    NotifyChange();
}

// Works out the size of one pixel from the true length of a measured line. fromTool is true for a
// line just drawn for this purpose, which is removed again when the dialog is refused; a line that
// was there before stays.
bool TOverlayGraphics::Calibrate(bool fromTool, const TOVGGraphPtr& graphic)
{
    double length = 0.0;
    if (auto* multi = dynamic_cast<CGraphicMeasureMultiLine*>(graphic.Get()))
        length = multi->GetTotalLength();
    else if (auto* line = dynamic_cast<CGraphicMeasureLine*>(graphic.Get()))
        length = line->GetLength();
    else
        return false;
    // A line without length cannot give a pixel size: no dialog.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    // A length of 200 with a pixel width of 0.5 mm shows as "100.0" in millimetres, or as 100 /
    // 25.4 = "3.94" in inches.
    const double shown = length * DrawLayer.GetPixelWidth() / DrawLayer.GetUnitDivisor();
    TOVGCalibrate& dialog = GetCalibrateDialog();
    if (InchUnit) {
        dialog.SetUnit(1);
        dialog.SetLengthText(FormatFixed("%.2f", shown));
    } else {
        dialog.SetUnit(0);
        dialog.SetLengthText(FormatFixed("%.1f", shown));
    }
    if (dialog.Execute()) {
        // Pixel sizes are kept in millimetres: 50 mm over a length of 200 gives 0.25, and 2 inches
        // give 0.01 x 25.4 = 0.254. Width and height get the same value, so pixels are taken as
        // square.
        double pixel = dialog.Value / length;
        if (dialog.UnitIndex == 1)
            pixel *= 25.4;
        DrawLayer.SetPixelWidth(pixel);
        DrawLayer.SetPixelHeight(pixel);
        // The display follows the unit chosen in the dialog, which may differ from the one it
        // opened with.
        SetMeasurementUnit(dialog.UnitIndex == 1 ? 1 : 0);
        Container.Calibrate(DrawLayer);
        Repaint();
        if (OnCalibrated)
            OnCalibrated(pixel, pixel);
        NotifyChange();
        return true;
    }
    if (fromTool) {
        Container.RemoveSelected();
        Current.Reset();
        Repaint();
    }
    return false;
}
