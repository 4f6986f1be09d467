#pragma once
// One thumbnail cell: an image scaled into a frame, an info text beside or
// over it, a red message over it, an optional corner cross and a coloured
// border. The slot is a host of window-less layers painted in this order: the
// border and empty-slot background, the image display (grey or colour), the
// info overlay, and the drawing layer with the cross and the messages, which
// takes every mouse event of the slot. Its owner sets its height; the slot
// computes its width.

#include <functional>
#include <memory>
#include <string>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "settings/RQError.h"
#include "thumbnails/SlotGeometry.h"
#include "thumbnails/ThumbnailTypes.h"
#include "view/ImageInfoOverlay.h"
#include "view/qt/ControlHostWidget.h"

class CImage;
class TRQImage;
class TRQColorImage;
class TRQImageStub;
class TRQInfoOverlayLayer;
class TRQSlotFrameLayer;
class TRQSlotDrawingLayer;

class TRQImageSlot : public TRQControlHostWidget {
    Q_OBJECT
public:
    TRQImageSlot(QWidget* parent, TRQSlotColorMode colorMode);
    ~TRQImageSlot() override;

    void SetImage(const CSafePtr<CImage>& image);
    CSafePtr<CImage> GetImage() const { return Image; }
    bool IsEmpty() const { return !Image.Get(); }

    int GetBorderWidth() const { return BorderWidth; }
    void SetBorderWidth(int value);
    TColor GetBorderColor() const { return BorderColor; }
    void SetBorderColor(TColor value);
    int GetImageWidth() const { return ImageWidth; }
    void SetImageWidth(int value);
    int GetImageHeight() const { return ImageHeight; }
    void SetImageHeight(int value);
    TRQInfoLocation GetInfoLocation() const { return InfoLocation; }
    void SetInfoLocation(TRQInfoLocation value);
    bool GetShowMarker() const { return ShowMarker; }
    void SetShowMarker(bool value);
    bool SelectionFlag = false;
    bool IgnoreFlag = false;
    int GetMarkerSize() const { return MarkerSize; }
    void SetMarkerSize(int value);
    TColor GetMarkerColor() const { return MarkerColor; }
    void SetMarkerColor(TColor value);
    TColor GetBackgroundColor() const { return BackgroundColor; }
    void SetBackgroundColor(TColor value);
    TColor GetEmptySlotColor() const { return EmptySlotColor; }
    void SetEmptySlotColor(TColor value);
    std::string GetInfoText() const;
    void SetInfoText(const std::string& text);
    int GetTextMinSize() const { return TextMinSize; }
    void SetTextMinSize(int value);
    int GetTextMaxSize() const { return TextMaxSize; }
    void SetTextMaxSize(int value);
    const std::string& GetMessage() const { return Message; }
    void SetMessage(const std::string& text);
    const std::string& GetMessageExt() const { return MessageExt; }
    void SetMessageExt(const std::string& text);
    double GetMaxWHRatio() const { return MaxWHRatio; }
    void SetMaxWHRatio(double value);
    const std::string& GetHintText() const { return HintText; }
    void SetHintText(const std::string& text);
    TRQSlotColorMode GetColorMode() const { return ColorMode; }
    void SetColorMode(TRQSlotColorMode mode);

    // Places the slot: left, top and height from the owner, the width its own.
    // True when the slot moved or changed size.
    bool PlaceSlot(int left, int top, int height);
    // The width the slot takes for a height.
    int WidthForHeight(int height) const;
    // What the width of a slot comes from besides its height and info text.
    struct TSizeInputs {
        int BorderWidth, ImageWidth, ImageHeight, TextMinSize, TextMaxSize;
        double MaxWHRatio;
        TRQInfoLocation InfoLocation;
        bool HasParent;
    };
    // The width a slot of these inputs whose overlay holds info's texts takes
    // for a height (WidthForHeight without a slot: a strip places the slots
    // it has not made yet by it).
    static int WidthFor(int height, const TSizeInputs& inputs, const TRQImageInfoOverlay& info);
    // Lays the parts out for the current height (and sets the own width).
    void LayoutSlot();
    const TRQSlotLayout& Layout() const { return CurrentLayout; }
    // Times the drawing layer was redrawn (a repeated message does not).
    int DrawingLayerRedraws() const { return Redraws; }
    // The image display of the colour mode; none until a picture needed one.
    TRQImageStub* ImageControl() const;

    std::function<void(TRQImageSlot*)> OnMouseDown;
    std::function<void(TRQImageSlot*)> OnClick;
    std::function<void(TRQImageSlot*)> OnDblClick;
    std::function<void(void*, TRQError&)> OnError;

    // Whether the picture waits for the slot to come into view before its
    // display is set up.
    bool IsDisplayPending() const { return DisplayPending; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TRQSlotFrameLayer;
    friend class TRQSlotDrawingLayer;
    void RedrawLayer();
    // The info text's font at a slot height: the largest text size, made
    // smaller where the lines would not fit the height (the same for the
    // width a strip asks for and for the layout, so that the text column is
    // as wide as its text is drawn).
    TRQFont InfoFontForHeight(int height) const;
    int InfoMinWidth(int height) const;
    TSizeInputs SizeInputs() const;
    static TRQFont InfoFontFor(int height, const TSizeInputs& inputs, const TRQImageInfoOverlay& info);
    // Hands the picture to the display of the colour mode.
    void SetUpDisplay();
    // The display of the colour mode, made (hidden) when there is none.
    TRQImageStub* EnsureImageControl();

    CSafePtr<CImage> Image;
    // A shown slot scrolled out of view sets its display up when it is first
    // painted: a long row of thumbnails costs the set-up of the visible ones.
    bool DisplayPending = false;
    // Whether the display holds a picture (an empty display is not emptied
    // again).
    bool DisplayHolds = false;
    int BorderWidth = 2;
    TColor BorderColor = 0x00FF0000;
    int ImageWidth = 50;
    int ImageHeight = 50;
    TRQInfoLocation InfoLocation = rqilOnTop;
    bool ShowMarker = false;
    int MarkerSize = 10;
    TColor MarkerColor = 0x000000FF;
    TColor BackgroundColor = clBtnFace;
    TColor EmptySlotColor = 0x00FFFFFF;
    int TextMinSize = 3;
    int TextMaxSize = 14;
    std::string Message;
    std::string MessageExt;
    double MaxWHRatio = 1.33;
    std::string HintText;
    TRQSlotColorMode ColorMode;
    TRQSlotLayout CurrentLayout;
    int Redraws = 0;
    // The text column's width for the font height it was measured with.
    mutable int InfoWidthCache = -1;
    mutable int InfoWidthFontHeight = 0;
    // The last width WidthForHeight gave, with everything it was worked out
    // from: a strip asks every slot for its width whenever one slot changes,
    // and the text measures behind it are the costly part.
    struct TWidthKey {
        int Height, BorderWidth, ImageWidth, ImageHeight, TextMinSize, TextMaxSize;
        double MaxWHRatio;
        TRQInfoLocation InfoLocation;
        bool HasParent;
        unsigned TextGeneration;
        bool operator==(const TWidthKey&) const = default;
    };
    TWidthKey WidthKey(int height) const;
    mutable bool WidthCached = false;
    mutable TWidthKey CachedWidthKey{};
    mutable int CachedWidth = 0;
    // Counts the changes of the info text (the overlay's only text input).
    unsigned TextGeneration = 0;
    bool InLayout = false;

    std::unique_ptr<TRQSlotFrameLayer> Frame;
    std::unique_ptr<TRQImage> GrayImage;
    std::unique_ptr<TRQColorImage> ColorImage;
    std::unique_ptr<TRQInfoOverlayLayer> Overlay;
    std::unique_ptr<TRQSlotDrawingLayer> Drawing;
};
