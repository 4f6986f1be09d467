/*
 * Supplies the canvases and pictures used while no other factory is installed. Text is measured by
 * arithmetic on the font height and never drawn, while fills reach real pixels only on a canvas
 * that holds a bitmap. The screen canvas has none and serves for measuring; a bitmap canvas owns
 * its pixels until TakeBitmap hands them over. Callers get the current factory from
 * GetPrintCanvasFactory, which depends on the pointer last set.
 */
#include "printing/PrintCanvas.h"

#include <algorithm>

#include "image/Image.h"
#include "printing/RQBitmap.h"

namespace {

// Keeps the size alone, since DrawPicture below paints a grey block whatever the picture.
class TPlainPicture : public IPrintPicture {
public:
    TPlainPicture(int width, int height) : W(width), H(height) {}
    int Width() const override { return W; }
    int Height() const override { return H; }

private:
    int W;
    int H;
};

// Fixed metrics: a character is half the font height wide.
class TPlainCanvas : public IPrintBitmapCanvas {
public:
    TPlainCanvas() = default;
    TPlainCanvas(int width, int height, unsigned color) : Pixels(new TDcmBitmapPixels(width, height))
    {
        FillRect({0, 0, width, height}, color);
    }
    // Pixels is null for a screen canvas and after TakeBitmap; delete then does nothing.
    ~TPlainCanvas() override { delete Pixels; }

    // A height of at least 1 keeps the line height positive.
    void SetFont(const TPrintFont&, int pixelHeight) override { FontHeight = std::max(1, pixelHeight); }
    void SetTextColor(unsigned) override {}
    int LineHeight() override { return FontHeight + FontHeight / 6; }
    int CharWidth() const { return std::max(1, FontHeight / 2); }
    int FitCharacters(const std::string& text, int width) override
    {
        return std::min<int>(static_cast<int>(text.size()), std::max(0, width) / CharWidth());
    }
    void DrawTextLine(const TPrintRect&, const std::string&, int) override {}
    int DrawWrappedBlock(const TPrintRect& rect, const std::string& text, int, bool) override
    {
        if (text.empty()) return 0;
        // Wraps by character count, not at blanks. At font height 10 a width of 50 holds 10
        // characters, so 25 characters take 3 lines of 11 pixels, 33 in all.
        const int perLine = std::max(1, rect.Width() / CharWidth());
        int lines = 0;
        std::size_t start = 0;
        // The comparison includes the end of the text, so a trailing line feed still counts one
        // empty line.
        while (start <= text.size()) {
            const std::size_t lf = text.find('\n', start);
            const std::size_t len = (lf == std::string::npos ? text.size() : lf) - start;
            lines += std::max<int>(1, static_cast<int>((len + perLine - 1) / perLine));
            if (lf == std::string::npos) break;
            start = lf + 1;
        }
        return lines * LineHeight();
    }
    void FillRect(const TPrintRect& rect, unsigned color) override
    {
        if (!Pixels) return;
        // Cut to the bitmap, so a rectangle reaching past its edges writes no pixel outside it.
        const int l = std::max(0, rect.Left), t = std::max(0, rect.Top);
        const int r = std::min(Pixels->Width, rect.Right), b = std::min(Pixels->Height, rect.Bottom);
        for (int y = t; y < b; ++y) {
            for (int x = l; x < r; ++x) {
                std::uint8_t* p = Pixels->Pixel(x, y);
                // The lowest colour byte goes first: 0x0000FF is stored as 255, 0, 0.
                p[0] = color & 0xFF;
                p[1] = (color >> 8) & 0xFF;
                p[2] = (color >> 16) & 0xFF;
            }
        }
    }
    void DrawPicture(const IPrintPicture&, const TPrintRect& rect, bool) override { FillRect(rect, 0x808080); }
    void DrawDottedLine(int, int, int, int, unsigned) override {}
    bool Smooth() const override { return Pixels != nullptr; }
    TDcmBitmapPixels* TakeBitmap() override
    {
        TDcmBitmapPixels* result = Pixels;
        // Ownership passes to the caller. Clearing the pointer keeps the destructor from freeing
        // the bitmap, and later fills do nothing.
        Pixels = nullptr;
        return result;
    }

private:
    TDcmBitmapPixels* Pixels = nullptr;
    int FontHeight = 10;
};

TPlainPrintCanvasFactory& PlainFactory()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static TPlainPrintCanvasFactory factory;
    return factory;
}

// Not owned: whoever installs a factory must keep it alive while it is set. Null selects the plain
// one.
IPrintCanvasFactory* InstalledFactory = nullptr;

}  // namespace

std::unique_ptr<IPrintCanvas> TPlainPrintCanvasFactory::CreateScreenCanvas()
{
    return std::make_unique<TPlainCanvas>();
}

std::unique_ptr<IPrintBitmapCanvas> TPlainPrintCanvasFactory::CreateBitmapCanvas(int width, int height, unsigned color)
{
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_unique<TPlainCanvas>(width, height, color);
}

std::shared_ptr<IPrintPicture> TPlainPrintCanvasFactory::CreatePicture(const TRQBitmap& record)
{
    const CImage* image = record.Bitmap.Get();
    if (!image || image->width == 0 || image->height == 0) return nullptr;
    return std::make_shared<TPlainPicture>(static_cast<int>(image->width), static_cast<int>(image->height));
}

std::shared_ptr<IPrintPicture> TPlainPrintCanvasFactory::CreatePicture(const TDcmBitmapPixels& pixels)
{
    if (pixels.IsEmpty()) return nullptr;
    return std::make_shared<TPlainPicture>(pixels.Width, pixels.Height);
}

IPrintCanvasFactory& GetPrintCanvasFactory()
{
    return InstalledFactory ? *InstalledFactory : PlainFactory();
}

void SetPrintCanvasFactory(IPrintCanvasFactory* factory)
{
    InstalledFactory = factory;
}
