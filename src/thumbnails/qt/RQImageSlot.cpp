#include "thumbnails/qt/RQImageSlot.h"

#include <QMouseEvent>
#include <QPainter>

#include "image/Image.h"
#include "view/ColorImage.h"
#include "view/RQImage.h"
#include "view/qt/InfoOverlayLayer.h"

namespace {

QColor ToQColor(TColor color) { return QColor::fromRgb(ColorToRGB(color) | 0xFF000000u); }

// Wraps the surface buffer for a QPainter in control coordinates.
struct TCanvasPainter {
    explicit TCanvasPainter(TRQCanvas& canvas)
        : Image(reinterpret_cast<uchar*>(canvas.Buffer().Bits()), canvas.Buffer().Width(), canvas.Buffer().Height(),
                canvas.Buffer().Width() * 4, QImage::Format_RGB32),
          Painter(&Image)
    {
        const TRect clip = canvas.ClipRect();
        Painter.translate(canvas.OriginX(), canvas.OriginY());
        Painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    }
    QImage Image;
    QPainter Painter;
};

QFont MessageFont()
{
    QFont font("Arial");
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

}  // namespace

// The slot's own painting: its colour, the empty-slot colour where the image
// goes while there is none, and the border.
class TRQSlotFrameLayer : public TRQGraphicControl {
public:
    explicit TRQSlotFrameLayer(TRQImageSlot& slot) : Slot(slot) {}
    bool HitTest(int, int) const override { return false; }
    void Paint(TRQCanvas& canvas) override
    {
        if (canvas.Buffer().Width() <= 0)
            return;
        TCanvasPainter p(canvas);
        p.Painter.fillRect(QRect(0, 0, GetWidth(), GetHeight()), ToQColor(Slot.BackgroundColor));
        const TRQSlotLayout& l = Slot.CurrentLayout;
        if (Slot.IsEmpty() && l.ImageWidth > 0 && l.ImageHeight > 0) {
            p.Painter.fillRect(QRect(l.ImageLeft, l.ImageTop, l.ImageWidth, l.ImageHeight),
                               ToQColor(Slot.EmptySlotColor));
        }
        const int bw = Slot.BorderWidth;
        if (bw > 0) {
            // An outline of a pen BW wide centred on the border rectangle
            // covers the outer BW pixels of each edge.
            const int w = GetWidth(), h = GetHeight();
            const QColor c = ToQColor(Slot.BorderColor);
            p.Painter.fillRect(QRect(0, 0, w, bw), c);
            p.Painter.fillRect(QRect(0, h - bw, w, bw), c);
            p.Painter.fillRect(QRect(0, 0, bw, h), c);
            p.Painter.fillRect(QRect(w - bw, 0, bw, h), c);
        }
    }

private:
    TRQImageSlot& Slot;
};

// The top layer: transparent except for the cross and the two messages; it
// receives every mouse event of the slot.
class TRQSlotDrawingLayer : public TRQGraphicControl {
public:
    explicit TRQSlotDrawingLayer(TRQImageSlot& slot) : Slot(slot) {}
    void Paint(TRQCanvas& canvas) override
    {
        if (canvas.Buffer().Width() <= 0 || GetWidth() <= 0 || GetHeight() <= 0)
            return;
        TCanvasPainter p(canvas);
        const TRQSlotLayout& l = Slot.CurrentLayout;
        if (Slot.ShowMarker) {
            QPen pen(ToQColor(Slot.MarkerColor));
            pen.setWidth(3);
            p.Painter.setPen(pen);
            const int m = Slot.MarkerSize, w = l.ImageWidth, t = l.ImageTop;
            p.Painter.drawLine(w - m, t, w, t + m);
            p.Painter.drawLine(w - m, t + m, w, t);
        }
        if (!Slot.Message.empty() || !Slot.MessageExt.empty()) {
            p.Painter.setFont(MessageFont());
            p.Painter.setPen(QColor(255, 0, 0));
            const QFontMetrics metrics(p.Painter.font());
            if (!Slot.Message.empty()) {
                const QString text = QString::fromStdString(Slot.Message);
                const int tw = metrics.horizontalAdvance(text);
                const int th = metrics.height();
                const int x = std::max(0, (l.ImageWidth - tw) / 2);
                const int y = std::max(0, (GetHeight() - th) / 2);
                p.Painter.drawText(x, y + metrics.ascent(), text);
            }
            if (!Slot.MessageExt.empty()) {
                p.Painter.drawText(5, 5 + metrics.ascent(), QString::fromStdString(Slot.MessageExt));
            }
        }
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TRQGraphicControl::MouseDown(button, shift, x, y);
        Pressed = true;
        if (Slot.OnMouseDown)
            Slot.OnMouseDown(&Slot);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TRQGraphicControl::MouseUp(button, shift, x, y);
        const bool click = Pressed && x >= 0 && y >= 0 && x < GetWidth() && y < GetHeight();
        Pressed = false;
        if (click && Slot.OnClick)
            Slot.OnClick(&Slot);
    }
    bool Pressed = false;

private:
    TRQImageSlot& Slot;
};

TRQImageSlot::TRQImageSlot(QWidget* parent, TRQSlotColorMode colorMode)
    : TRQControlHostWidget(parent), ColorMode(colorMode)
{
    resize(50, 50);
    setToolTipDuration(1800000);
    Surface().SetColor(BackgroundColor);
    Frame = std::make_unique<TRQSlotFrameLayer>(*this);
    Surface().AddControl(Frame.get());
    // The image display is made when a picture first needs it: its colour
    // tables are large, and a long row of thumbnails sets up the displays of
    // the visible slots only.
    Overlay = std::make_unique<TRQInfoOverlayLayer>();
    Surface().AddControl(Overlay.get());
    Drawing = std::make_unique<TRQSlotDrawingLayer>(*this);
    Surface().AddControl(Drawing.get());
    LayoutSlot();
}

TRQImageSlot::~TRQImageSlot()
{
    Surface().RemoveControl(Drawing.get());
    Surface().RemoveControl(Overlay.get());
    if (GrayImage)
        Surface().RemoveControl(GrayImage.get());
    if (ColorImage)
        Surface().RemoveControl(ColorImage.get());
    Surface().RemoveControl(Frame.get());
}

TRQImageStub* TRQImageSlot::ImageControl() const
{
    if (ColorMode == rqscmGrayscale)
        return GrayImage.get();
    return ColorImage.get();
}

TRQImageStub* TRQImageSlot::EnsureImageControl()
{
    if (TRQImageStub* control = ImageControl())
        return control;
    TRQImageStub* control = nullptr;
    if (ColorMode == rqscmGrayscale) {
        GrayImage = std::make_unique<TRQImage>();
        GrayImage->SetFitToView(true);
        GrayImage->SetBackGroundColor(EmptySlotColor);
        control = GrayImage.get();
    } else {
        ColorImage = std::make_unique<TRQColorImage>();
        ColorImage->SetFitToView(true);
        ColorImage->SetBackGroundColor(EmptySlotColor);
        control = ColorImage.get();
    }
    control->SetVisible(false);
    Surface().AddControl(control);
    // Behind the overlay and the drawing layer, above the frame.
    Surface().SendToBack(control);
    Surface().SendToBack(Frame.get());
    const TRQSlotLayout& l = CurrentLayout;
    control->SetBounds(l.ImageLeft, l.ImageTop, l.ImageWidth, l.ImageHeight);
    return control;
}

void TRQImageSlot::SetImage(const CSafePtr<CImage>& image)
{
    Image = image;
    if (image.Get()) {
        ImageWidth = static_cast<int>(image->width);
        ImageHeight = static_cast<int>(image->height);
        LayoutSlot();
    }
    // A slot on screen but scrolled out of its view sets its display up when
    // it comes into view; a slot not shown at all (and an empty picture) sets
    // it up at once.
    DisplayPending = image.Get() && isVisible() && visibleRegion().isEmpty();
    if (!DisplayPending) {
        SetUpDisplay();
    }
    // An empty slot shows its empty colour, whatever the display held last
    // (a slot without a display shows it anyway).
    if (TRQImageStub* control = ImageControl())
        control->SetVisible(!IsEmpty());
    update();
}

void TRQImageSlot::SetUpDisplay()
{
    DisplayPending = false;
    // An empty picture needs no display: without one the slot shows its
    // empty colour as a hidden display lets it.
    if (!Image.Get() && !ImageControl()) {
        DisplayHolds = false;
        return;
    }
    TRQImageStub* control = EnsureImageControl();
    control->SetVisible(!IsEmpty());
    if (ColorMode == rqscmGrayscale) {
        // A display that holds nothing is not emptied again.
        if (Image.Get() || DisplayHolds) {
            GrayImage->SetImage(Image);
        }
        DisplayHolds = Image.Get() != nullptr;
    } else if (Image.Get()) {
        ColorImage->SetImageData(Image);
    }
}

void TRQImageSlot::paintEvent(QPaintEvent* event)
{
    if (DisplayPending) {
        SetUpDisplay();
    }
    TRQControlHostWidget::paintEvent(event);
}

TRQImageSlot::TSizeInputs TRQImageSlot::SizeInputs() const
{
    return TSizeInputs{BorderWidth, ImageWidth, ImageHeight,  TextMinSize,
                       TextMaxSize, MaxWHRatio, InfoLocation, parentWidget() != nullptr};
}

TRQFont TRQImageSlot::InfoFontFor(int height, const TSizeInputs& in, const TRQImageInfoOverlay& info)
{
    TRQFont font = info.GetCornerInfoFont();
    font.Height = -in.TextMaxSize;
    font.Color = in.InfoLocation == rqilRight ? clBlack : clWhite;
    if (in.HasParent) {
        // The info area is as high as the slot inside its border.
        const int infoHeight =
            ComputeSlotLayout(height, in.BorderWidth, in.ImageWidth, in.ImageHeight, in.MaxWHRatio, in.InfoLocation, 0)
                .InfoHeight;
        font.Height =
            info.VisibleFontHeight(infoHeight, in.InfoLocation == rqilRight ? 0 : 1, font.Height, in.TextMinSize);
    }
    return font;
}

int TRQImageSlot::WidthFor(int height, const TSizeInputs& in, const TRQImageInfoOverlay& info)
{
    int infoWidth = 0;
    if (in.InfoLocation == rqilRight) {
        TRQQtTextMeasurer measurer;
        infoWidth = info.GetMinWidth(measurer, InfoFontFor(height, in, info), 0);
    }
    return ComputeSlotLayout(height, in.BorderWidth, in.ImageWidth, in.ImageHeight, in.MaxWHRatio, in.InfoLocation,
                             infoWidth)
        .SlotWidth;
}

TRQFont TRQImageSlot::InfoFontForHeight(int height) const
{
    return InfoFontFor(height, SizeInputs(), Overlay->Overlay());
}

int TRQImageSlot::InfoMinWidth(int height) const
{
    if (InfoLocation != rqilRight)
        return 0;
    const TRQFont font = InfoFontForHeight(height);
    if (InfoWidthCache < 0 || InfoWidthFontHeight != font.Height) {
        TRQQtTextMeasurer measurer;
        InfoWidthCache = Overlay->Overlay().GetMinWidth(measurer, font, 0);
        InfoWidthFontHeight = font.Height;
    }
    return InfoWidthCache;
}

TRQImageSlot::TWidthKey TRQImageSlot::WidthKey(int height) const
{
    return TWidthKey{height,      BorderWidth, ImageWidth,   ImageHeight,           TextMinSize,
                     TextMaxSize, MaxWHRatio,  InfoLocation, parentWidget() != nullptr, TextGeneration};
}

int TRQImageSlot::WidthForHeight(int height) const
{
    const TWidthKey key = WidthKey(height);
    if (WidthCached && CachedWidthKey == key)
        return CachedWidth;
    CachedWidth = ComputeSlotLayout(height, BorderWidth, ImageWidth, ImageHeight, MaxWHRatio, InfoLocation,
                                    InfoMinWidth(height))
                      .SlotWidth;
    CachedWidthKey = key;
    WidthCached = true;
    return CachedWidth;
}

bool TRQImageSlot::PlaceSlot(int left, int top, int h)
{
    const int w = WidthForHeight(h);
    // A slot whose place and size stay is already laid out.
    if (geometry() == QRect(left, top, w, h) && CurrentLayout.SlotWidth == w)
        return false;
    if (size() == QSize(w, h) && CurrentLayout.SlotWidth == w) {
        // Only moved: the parts keep their places inside.
        move(left, top);
        return true;
    }
    InLayout = true;
    setGeometry(left, top, w, h);
    InLayout = false;
    LayoutSlot();
    return true;
}

void TRQImageSlot::LayoutSlot()
{
    const int h = height();
    TRQImageInfoOverlay& info = Overlay->Overlay();
    info.SetShadowOffset(InfoLocation == rqilRight ? 0 : 1);
    // The font for this height (the text size shrinks where the lines would
    // not fit), and the text column as wide as the text in that font.
    const TRQFont font = InfoFontForHeight(h);
    if (!(font == info.GetCornerInfoFont()))
        info.SetCornerInfoFont(font);
    CurrentLayout = ComputeSlotLayout(h, BorderWidth, ImageWidth, ImageHeight, MaxWHRatio, InfoLocation,
                                      InfoMinWidth(h));
    const TRQSlotLayout& l = CurrentLayout;
    if (TRQImageStub* control = ImageControl())
        control->SetBounds(l.ImageLeft, l.ImageTop, l.ImageWidth, l.ImageHeight);
    Overlay->SetBounds(l.InfoLeft, l.InfoTop, l.InfoWidth, l.InfoHeight);
    if (width() != l.SlotWidth && !InLayout) {
        InLayout = true;
        resize(l.SlotWidth, h);
        InLayout = false;
    }
    Frame->SetBounds(0, 0, l.SlotWidth, h);
    Drawing->SetBounds(0, 0, l.SlotWidth, h);
    RedrawLayer();
}

void TRQImageSlot::RedrawLayer()
{
    if (Drawing->GetWidth() > 0 && Drawing->GetHeight() > 0)
        ++Redraws;
    update();
}

void TRQImageSlot::resizeEvent(QResizeEvent* event)
{
    // The pixel buffer is sized when the slot is painted: slots scrolled out
    // of sight keep none.
    QWidget::resizeEvent(event);
    if (!InLayout)
        LayoutSlot();
}

void TRQImageSlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    Drawing->Pressed = false;
    if (OnDblClick)
        OnDblClick(this);
    event->accept();
}

void TRQImageSlot::SetBorderWidth(int value)
{
    if (value == BorderWidth)
        return;
    BorderWidth = value;
    LayoutSlot();
}

void TRQImageSlot::SetBorderColor(TColor value)
{
    if (value == BorderColor)
        return;
    BorderColor = value;
    RedrawLayer();
}

void TRQImageSlot::SetImageWidth(int value)
{
    if (Image.Get() || value != ImageWidth)
        SetImage(CSafePtr<CImage>());
    ImageWidth = value;
    LayoutSlot();
}

void TRQImageSlot::SetImageHeight(int value)
{
    if (Image.Get() || value != ImageHeight)
        SetImage(CSafePtr<CImage>());
    ImageHeight = value;
    LayoutSlot();
}

void TRQImageSlot::SetInfoLocation(TRQInfoLocation value)
{
    if (value == InfoLocation)
        return;
    InfoLocation = value;
    InfoWidthCache = -1;
    LayoutSlot();
}

void TRQImageSlot::SetShowMarker(bool value)
{
    if (value == ShowMarker)
        return;
    ShowMarker = value;
    RedrawLayer();
}

void TRQImageSlot::SetMarkerSize(int value)
{
    if (value == MarkerSize)
        return;
    MarkerSize = value;
    RedrawLayer();
}

void TRQImageSlot::SetMarkerColor(TColor value)
{
    if (value == MarkerColor)
        return;
    MarkerColor = value;
    RedrawLayer();
}

void TRQImageSlot::SetBackgroundColor(TColor value)
{
    if (value == BackgroundColor)
        return;
    BackgroundColor = value;
    Surface().SetColor(value);
    RedrawLayer();
}

void TRQImageSlot::SetEmptySlotColor(TColor value)
{
    if (value == EmptySlotColor)
        return;
    EmptySlotColor = value;
    if (GrayImage)
        GrayImage->SetBackGroundColor(value);
    if (ColorImage)
        ColorImage->SetBackGroundColor(value);
    RedrawLayer();
}

std::string TRQImageSlot::GetInfoText() const { return Overlay->Overlay().GetTopLeftText(); }

void TRQImageSlot::SetInfoText(const std::string& text)
{
    Overlay->Overlay().SetTopLeftText(text);
    InfoWidthCache = -1;
    ++TextGeneration;
    LayoutSlot();
}

void TRQImageSlot::SetTextMinSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMinSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin != TextMinSize || oldMax != TextMaxSize) {
        InfoWidthCache = -1;
        LayoutSlot();
    }
}

void TRQImageSlot::SetTextMaxSize(int value)
{
    const int oldMin = TextMinSize, oldMax = TextMaxSize;
    SetTextMaxSizeBounded(TextMinSize, TextMaxSize, value);
    if (oldMin != TextMinSize || oldMax != TextMaxSize) {
        InfoWidthCache = -1;
        LayoutSlot();
    }
}

void TRQImageSlot::SetMessage(const std::string& text)
{
    if (text == Message)
        return;
    Message = text;
    RedrawLayer();
}

void TRQImageSlot::SetMessageExt(const std::string& text)
{
    if (text == MessageExt)
        return;
    MessageExt = text;
    RedrawLayer();
}

void TRQImageSlot::SetMaxWHRatio(double value)
{
    if (value == MaxWHRatio)
        return;
    MaxWHRatio = value;
    LayoutSlot();
}

void TRQImageSlot::SetHintText(const std::string& text)
{
    HintText = text;
    // The short part of a "short|long" hint is shown.
    const auto bar = text.find('|');
    setToolTip(QString::fromStdString(bar == std::string::npos ? text : text.substr(0, bar)));
}

void TRQImageSlot::SetColorMode(TRQSlotColorMode mode)
{
    if (mode == ColorMode)
        return;
    TRQImageStub* old = ImageControl();
    ColorMode = mode;
    if (!old) {
        // No display yet (nor one of the new mode: a change of mode always
        // makes it): the picture goes to the new mode's display when it
        // needs one, as it would have in the old mode.
        if (!DisplayPending)
            SetUpDisplay();
        RedrawLayer();
        return;
    }
    if (mode == rqscmGrayscale) {
        if (!GrayImage)
            GrayImage = std::make_unique<TRQImage>();
        GrayImage->Assign(old);
        GrayImage->SetImage(Image);
        DisplayHolds = Image.Get() != nullptr;
        DisplayPending = false;
        Surface().RemoveControl(ColorImage.get());
        Surface().AddControl(GrayImage.get());
    } else {
        if (!ColorImage)
            ColorImage = std::make_unique<TRQColorImage>();
        ColorImage->Assign(old);
        DisplayPending = false;
        if (Image.Get())
            ColorImage->SetImageData(Image);
        if (GrayImage)
            GrayImage->SetImage(CSafePtr<CImage>());
        DisplayHolds = false;
        Surface().RemoveControl(GrayImage.get());
        Surface().AddControl(ColorImage.get());
    }
    TRQImageStub* now = ImageControl();
    now->SetBounds(old->GetLeft(), old->GetTop(), old->GetWidth(), old->GetHeight());
    now->SetFitToView(true);
    now->SetVisible(!IsEmpty());
    // Behind the overlay and the drawing layer, above the frame.
    Surface().SendToBack(now);
    Surface().SendToBack(Frame.get());
    RedrawLayer();
}
