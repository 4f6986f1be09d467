#pragma once
// The page drawing over QPainter: one canvas for the screen, page and slot
// bitmaps and printers, fonts sized in pixels, pictures shared with the
// caller's image (converted to a QImage once) and filtered smoothly on
// bitmaps and printers.

#include <QFont>
#include <QImage>
#include <QPainter>

#include <memory>

#include "printing/PrintCanvas.h"

class CImage;

// A picture: the caller's image as a QImage, made once per record.
class TQtPrintPicture : public IPrintPicture {
public:
    explicit TQtPrintPicture(QImage image) : Image(std::move(image)) {}
    int Width() const override { return Image.width(); }
    int Height() const override { return Image.height(); }
    const QImage& GetImage() const { return Image; }
    // A copy scaled to the size once asked (the preview asks again and
    // again for the same size).
    const QImage& Scaled(const QSize& size, bool smooth) const;

private:
    QImage Image;
    mutable QImage Cache;
};

class TQtPrintCanvas : public IPrintBitmapCanvas {
public:
    // Draws with an open painter (not owned).
    TQtPrintCanvas(QPainter* painter, bool smooth);
    // Draws on a new width x height bitmap filled with the TColor.
    TQtPrintCanvas(int width, int height, unsigned color);
    ~TQtPrintCanvas() override;

    void SetFont(const TPrintFont& font, int pixelHeight) override;
    void SetTextColor(unsigned color) override;
    int LineHeight() override;
    int FitCharacters(const std::string& text, int width) override;
    void DrawTextLine(const TPrintRect& rect, const std::string& text, int alignment) override;
    int DrawWrappedBlock(const TPrintRect& rect, const std::string& text, int alignment, bool measureOnly) override;
    void FillRect(const TPrintRect& rect, unsigned color) override;
    void DrawPicture(const IPrintPicture& picture, const TPrintRect& rect, bool smooth) override;
    void DrawDottedLine(int x1, int y1, int x2, int y2, unsigned color) override;
    bool Smooth() const override { return SmoothPictures; }
    TDcmBitmapPixels* TakeBitmap() override;

    QPainter* Painter() { return ActivePainter; }
    static QColor ToQColor(unsigned color);

private:
    QImage Bitmap;
    std::unique_ptr<QPainter> OwnPainter;
    QPainter* ActivePainter = nullptr;
    bool SmoothPictures;
    QFont Font;
    QColor TextColor = Qt::black;
};

class TQtPrintCanvasFactory : public IPrintCanvasFactory {
public:
    std::unique_ptr<IPrintCanvas> CreateScreenCanvas() override;
    std::unique_ptr<IPrintBitmapCanvas> CreateBitmapCanvas(int width, int height, unsigned color) override;
    std::shared_ptr<IPrintPicture> CreatePicture(const TRQBitmap& record) override;
    std::shared_ptr<IPrintPicture> CreatePicture(const TDcmBitmapPixels& pixels) override;
};

// Installs the Qt factory for every document (once; safe to call again).
void InstallQtPrintCanvas();
// The first frame of an image as the printed pages draw it: 8-bit grey or
// 24-bit colour, deeper samples brought to their top eight bits; a null
// QImage for an image it cannot show.
QImage PrintableQImage(CImage* image);

// The page bitmap as a QImage (24-bit RGB).
QImage DcmPixelsToQImage(const TDcmBitmapPixels& pixels);
