#pragma once
// What the page elements draw on: a canvas in device pixels (the screen, a
// page bitmap, a slot bitmap or a printer page), the pictures they show and
// the factory that makes canvases and pictures. The plain library lays the
// page out and issues the drawing calls; the GUI layer implements them.
// Colours are TColor values (0x00BBGGRR).

#include <memory>
#include <string>

#include "dicom/DcmBitmap.h"

struct TRQBitmap;

// A rectangle in device pixels; right and bottom lie outside it.
struct TPrintRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPrintRect&) const = default;
};

// A font as the page elements use it; Size in points.
struct TPrintFont {
    std::string Name = "Arial";
    int Size = 10;
    unsigned Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TPrintFont&) const = default;
};

// Text alignment inside a rectangle (the element's Alignment byte).
enum TPrintAlign { paLeft = 0, paCenter = 1, paRight = 2 };

// A picture of an element: its size in pixels; the GUI keeps its pixels.
class IPrintPicture {
public:
    virtual ~IPrintPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

class IPrintCanvas {
public:
    virtual ~IPrintCanvas() = default;
    // Selects the font with the given height in pixels (at least 1).
    virtual void SetFont(const TPrintFont& font, int pixelHeight) = 0;
    virtual void SetTextColor(unsigned color) = 0;
    // Height of one line of the selected font.
    virtual int LineHeight() = 0;
    // How many leading bytes of text fit into width pixels on one line
    // (never splitting a UTF-8 sequence).
    virtual int FitCharacters(const std::string& text, int width) = 0;
    // One line of text in the rectangle, aligned, clipped to it.
    virtual void DrawTextLine(const TPrintRect& rect, const std::string& text, int alignment) = 0;
    // Word-wrapped text in the rectangle; the height it takes in pixels.
    // With measureOnly nothing is drawn.
    virtual int DrawWrappedBlock(const TPrintRect& rect, const std::string& text, int alignment, bool measureOnly) = 0;
    virtual void FillRect(const TPrintRect& rect, unsigned color) = 0;
    // The picture stretched into the rectangle; smooth filtering on request.
    virtual void DrawPicture(const IPrintPicture& picture, const TPrintRect& rect, bool smooth) = 0;
    // Dotted line of one pixel.
    virtual void DrawDottedLine(int x1, int y1, int x2, int y2, unsigned color) = 0;
    // Whether pictures are filtered smoothly when stretched (bitmaps: yes).
    virtual bool Smooth() const = 0;
};

// A canvas over a new 24-bit bitmap.
class IPrintBitmapCanvas : public IPrintCanvas {
public:
    // The drawn pixels; the canvas is spent afterwards.
    virtual TDcmBitmapPixels* TakeBitmap() = 0;
};

class IPrintCanvasFactory {
public:
    virtual ~IPrintCanvasFactory() = default;
    // A canvas that measures texts as the screen shows them.
    virtual std::unique_ptr<IPrintCanvas> CreateScreenCanvas() = 0;
    // A width x height bitmap filled with color; null when it cannot be made.
    virtual std::unique_ptr<IPrintBitmapCanvas> CreateBitmapCanvas(int width, int height, unsigned color) = 0;
    // The picture of a record; null when the record holds no drawable bitmap.
    virtual std::shared_ptr<IPrintPicture> CreatePicture(const TRQBitmap& record) = 0;
    // A picture from plain 24-bit pixels (the grid background).
    virtual std::shared_ptr<IPrintPicture> CreatePicture(const TDcmBitmapPixels& pixels) = 0;
};

// Without a GUI: fixed text metrics (a character is half the font height
// wide, a line is the font height plus a sixth), bitmaps filled and pictures
// drawn as grey blocks. Serves the plain tests and headless layouts.
class TPlainPrintCanvasFactory : public IPrintCanvasFactory {
public:
    std::unique_ptr<IPrintCanvas> CreateScreenCanvas() override;
    std::unique_ptr<IPrintBitmapCanvas> CreateBitmapCanvas(int width, int height, unsigned color) override;
    std::shared_ptr<IPrintPicture> CreatePicture(const TRQBitmap& record) override;
    std::shared_ptr<IPrintPicture> CreatePicture(const TDcmBitmapPixels& pixels) override;
};

// The factory the documents use when none is given: the GUI installs its own
// at start; the plain one otherwise. Never null.
IPrintCanvasFactory& GetPrintCanvasFactory();
void SetPrintCanvasFactory(IPrintCanvasFactory* factory);
