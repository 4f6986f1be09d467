#pragma once
// The elements of a printed page: a rectangle in millimetres (origin at the
// page's top-left corner) that can be shown, moved and resized; an image
// with its information texts, scale lines and notes; a header or footer text.
// Elements draw themselves on any canvas at any resolution (pixels per
// millimetre): the preview, the printer and the page bitmaps share it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "printing/PrintCanvas.h"

struct TRQBitmap;

// The twenty information items printed with an image.
enum Image_Information : int {
    II_PATIENT_NAME = 0,
    II_EXPOSURE_PARAMETERS = 1,
    II_IMPLANT_NAMES = 2,
    II_VT_AREA = 3,
    II_IMAGE_NUMBER = 4,
    II_DATE_TIME = 5,
    II_TEETH_NUMBERS = 6,
    II_PATIENT_ID = 7,
    II_DATE_OF_BIRTH = 8,
    II_SOCIAL_SECURITY = 9,
    II_BRIDGE_ID = 10,
    II_SCALE = 11,
    II_PHYSICAL_WIDTH = 12,
    II_NOTES = 13,
    II_ACCESSION_NUMBER = 14,
    II_IMAGING_PROGRAM = 15,
    II_DOSE_VALUE = 16,
    II_RECO_DATE_TIME = 17,
    II_CAPTURE_DATE_TIME = 18,
    II_CENTER_LAYER = 19
};
constexpr int IMAGE_INFORMATION_COUNT = 20;

enum TPreviewUnits { CENTIMETERS = 0, INCHES = 1 };

// One point in millimetres.
constexpr double PointMm = 25.4 / 72.0;

// The screen resolution shared by every preview, document and element:
// screen pixels per inch (75 until a preview reads the screen) and the
// preview's zoom factor.
struct TPreviewScreen {
    static int FScreenDPI;
    static double FZoomFactor;
    // Screen pixels per millimetre.
    static double Resolution() { return FScreenDPI * FZoomFactor / 25.4; }
};

class TElement {
public:
    explicit TElement(unsigned backgroundColor) : BackgroundColor(backgroundColor) {}
    virtual ~TElement() = default;
    TElement(const TElement&) = delete;
    TElement& operator=(const TElement&) = delete;

    bool IsHeaderFooter = false;
    bool IsGridBackground = false;
    std::function<void(TElement*)> OnMoved;
    std::function<void(TElement*)> OnResized;
    double Left = 7.0;
    double Top = 7.0;
    double Width = 0.0;
    double Height = 0.0;
    bool Visible = true;
    bool Movable = true;
    std::uint8_t Alignment = 0;
    unsigned BackgroundColor;

    void SetLeft(double value) { Left = value; }
    void SetTop(double value) { Top = value; }
    // At least 7 mm; notifies when the asked value differs from the old size.
    void SetWidth(double value);
    void SetHeight(double value);
    void SetVisible(bool value) { Visible = value; }
    virtual void SetMovable(bool value) { Movable = value; }
    // White on a black page, else black.
    unsigned GetTextColor() const { return BackgroundColor == 0 ? 0xFFFFFF : 0; }
    // Draws the element with its top-left corner at (x, y) pixels.
    virtual void Paint(IPrintCanvas& canvas, int x, int y, double r) = 0;
};

class TImageElement : public TElement {
public:
    // The record's picture is shared, never copied; its calibration read from
    // the record's XML (0.05 mm per pixel without one).
    TImageElement(unsigned backgroundColor, int imageIndex, const TRQBitmap& source,
                  IPrintCanvasFactory& factory = GetPrintCanvasFactory());
    // An element over a picture already made (the grid background).
    TImageElement(unsigned backgroundColor, int imageIndex, std::shared_ptr<IPrintPicture> picture);

    TPrintFont Font;
    int ImageIndex;
    int GridPosition = -1;
    double PixelWidth = 0.05;
    int ScaleMode = 0;
    int PhysicalWidthMode = 0;
    double GridScale = 0.0;
    // Texts of the items other than Scale and Physical Width (indexed by
    // item; entries 11 and 12 stay empty).
    std::array<std::string, IMAGE_INFORMATION_COUNT> InfoTexts;
    std::uint8_t BitmapType = 0;
    TPreviewUnits Units = CENTIMETERS;

    const std::shared_ptr<IPrintPicture>& GetPicture() const { return Picture; }
    int GetBitmapWidth() const;
    int GetBitmapHeight() const;
    double GetPhysicalWidth() const { return GetBitmapWidth() * PixelWidth; }
    double GetScale() const { return Width / (GetBitmapWidth() * PixelWidth); }
    double GetScaledPhysicalWidth() const { return GetBitmapWidth() * PixelWidth * GridScale; }
    void SetScale(double scale);
    void SetWidthAndUpdate(double width);
    void NotifyMoved();
    // Height of the information lines in millimetres.
    double GetInfoTextHeight() const;
    // The height the element needs at its current width.
    void UpdateHeight(IPrintCanvas& canvas, double r);
    void UpdateHeight();
    // Sizes texts, image and notes into the box.
    void FitToBox(IPrintCanvas& canvas, double maxWidth, double maxHeight, double r);
    void Draw(IPrintCanvas& canvas, int x, int y, double r, bool nativeSize);
    void Paint(IPrintCanvas& canvas, int x, int y, double r) override { Draw(canvas, x, y, r, false); }
    // The text of an item as stored (empty for 11, 12 and outside 0..19).
    const std::string& InfoText(int item) const;

    // The texts drawn above the image, in drawing order (for tests and the
    // information list).
    std::vector<std::string> InfoLines() const;
    // Tick positions (left pixel offsets) and full/half heights of the scale
    // bar for a width of w pixels: first = left offset, second = full tick.
    std::vector<std::pair<int, bool>> ScaleTicks(int w) const;

private:
    std::shared_ptr<IPrintPicture> Picture;
    void SelectFont(IPrintCanvas& canvas, double r) const;
};

class TTextElement : public TElement {
public:
    TTextElement(unsigned backgroundColor, const std::string& text);
    TPrintFont Font;
    std::string Text;
    void SetFont(const TPrintFont& font) { Font = font; }
    void Paint(IPrintCanvas& canvas, int x, int y, double r) override;
    // The size the text needs at 300 dots per inch within the element's width.
    void Measure(double* width, double* height, IPrintCanvasFactory& factory = GetPrintCanvasFactory());
};

// Word-wrapped drawing or measuring: lines break after the last blank that
// fits (inside a word when none does) and after every line feed. Answers
// the bottom of the last line (rect.Top for an empty text); nothing when the
// rectangle is empty.
int DrawWrappedText(IPrintCanvas& canvas, const std::string& text, bool measureOnly, TPrintRect& rect);

// Pixel height of a font of the given points at r pixels per millimetre.
int FontPixelHeight(int points, double r);
