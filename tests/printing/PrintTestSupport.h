#pragma once
// Records and canvases for the printing tests.

#include <string>
#include <vector>

#include "image/Image.h"
#include "printing/PrintCanvas.h"
#include "printing/RQBitmap.h"

namespace printtest {

// A w x h colour picture in a record whose XML holds the given children of
// the root element "image".
inline TRQBitmapPtr Record(int w, int h, const std::string& innerXml = std::string())
{
    TRQBitmapPtr record(new TRQBitmap);
    if (w > 0 && h > 0)
        record->Bitmap = CSafePtr<CImage>(new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 3, CImage::TypeColour));
    record->ImageXml = "<image>" + innerXml + "</image>";
    return record;
}

inline std::string Calibration(const std::string& node, const std::string& pw, const std::string& ph)
{
    return "<" + node + "><Attribute name=\"pixel_width\">" + pw + "</Attribute><Attribute name=\"pixel_height\">" + ph +
           "</Attribute></" + node + ">";
}

// Fixed metrics: every byte is charWidth pixels wide, a line lineHeight
// high; records the lines and rectangles drawn.
class TRecordingCanvas : public IPrintBitmapCanvas {
public:
    int CharWidth = 10;
    int Line = 12;
    std::vector<std::string> Lines;
    std::vector<TPrintRect> LineRects;
    std::vector<TPrintRect> Fills;
    std::vector<TPrintRect> Pictures;
    int FontHeight = 0;

    void SetFont(const TPrintFont&, int pixelHeight) override { FontHeight = pixelHeight; }
    void SetTextColor(unsigned) override {}
    int LineHeight() override { return Line; }
    int FitCharacters(const std::string& text, int width) override
    {
        return std::min<int>(static_cast<int>(text.size()), width / CharWidth);
    }
    void DrawTextLine(const TPrintRect& rect, const std::string& text, int) override
    {
        Lines.push_back(text);
        LineRects.push_back(rect);
    }
    int DrawWrappedBlock(const TPrintRect&, const std::string& text, int, bool) override
    {
        return text.empty() ? 0 : Line;
    }
    void FillRect(const TPrintRect& rect, unsigned) override { Fills.push_back(rect); }
    void DrawPicture(const IPrintPicture&, const TPrintRect& rect, bool) override { Pictures.push_back(rect); }
    void DrawDottedLine(int, int, int, int, unsigned) override {}
    bool Smooth() const override { return true; }
    TDcmBitmapPixels* TakeBitmap() override { return nullptr; }
};

}  // namespace printtest
