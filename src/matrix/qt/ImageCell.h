// One cell of the slice matrix: a window-less object that the panel paints
// into its own surface. It draws its slice through an 8-bit LUT, smoothly
// scaled into the image rectangle of its geometry, then the outline (no
// image), the text, the target marker and the selection frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "coretal/SafePtr.h"
#include "matrix/CellGeometry.h"
#include "processing/LutGenerator.h"
#include "view/RangePoint3D.h"

class CImage;
class CLut;
class QPainter;

// Maps pixel coordinates of image data held in the given orientation to the
// coordinates of the same picture in orientation 7 (rows top-down, as shown),
// for data of storedWidth x storedHeight pixels. Painting goes through this
// transform; the shared stored image is never reoriented.
QTransform ZQMOrientationTransform(unsigned orientation, int storedWidth, int storedHeight);

// A copy of a display LUT rescaled so that its top output becomes 255, for
// painting (an 8-bit LUT stays 8-bit, a 16-bit one is scaled down).
CSafePtr<CLut> ZQMMakePaintLut(const CSafePtr<CLut>& lut);

// The slice image read from the image XML: the view settings element and the
// inverted flag. False when image_processing or image_element is missing.
bool ZQMReadImageElement(const CSafePtr<CImage>& image, CSafePtr<CXmlTreeNode>& element, bool& inverted);

// The acceptable-range flag of a reconstructed slice: the
// image_processing/reco_slice/slice_in_acceptable_range value; true when it is
// missing or not a number.
bool ZQMSliceInAcceptableRange(const CSafePtr<CImage>& image);

// Buffers the cells of one panel render their pictures through, kept
// between paints so that a scroll step allocates nothing: the slice through
// the LUT, the same slice widened to 32 bits, a picture of a cell that left
// the window (taken by the next cell that needs one of its size), and the
// widened grey of every pixel value through the LUT last painted with.
struct TZQMPaintScratch
{
    std::vector<std::uint8_t> Rows;
    QImage Wide;
    QImage Spare;
    std::vector<std::uint32_t> Table;
    CSafePtr<CLut> TableLut;
    unsigned long long TableLutVersion = 0;
    bool TableInverted = false;
    unsigned TableBytesPerPixel = 0;
};

class TZQMImageCell
{
public:
    TZQMImageCell() = default;
    TZQMImageCell(const TZQMImageCell&) = delete;
    TZQMImageCell& operator=(const TZQMImageCell&) = delete;

    void SetImage(CSafePtr<CImage> image);
    CSafePtr<CImage> Image() const { return FImage; }
    // Width and height as shown (after the stored orientation is applied).
    int ShownWidth() const;
    int ShownHeight() const;

    // The cell's own LUT generator (used when the panel's LUT is not common
    // to all cells): created on demand from the cell's image and its XML.
    CLutGenerator& OwnGenerator();
    bool HasOwnGenerator() const { return FOwnGenerator != nullptr; }
    void ResetOwnGenerator() { FOwnGenerator.reset(); }

    void SetInverted(bool inverted) { FInverted = inverted; }
    bool Inverted() const { return FInverted; }
    void SetImageVisible(bool visible) { FImageVisible = visible; }
    bool ImageVisible() const { return FImageVisible; }
    void SetFitToView(bool fit) { FFitToView = fit; }
    void SetShowText(bool show) { FShowText = show; }
    void SetSelectionColor(const QColor& c) { FSelectionColor = c; }
    QColor SelectionColor() const { return FSelectionColor; }
    void SetFrameColor(const QColor& c) { FFrameColor = c; }
    void SetBackgroundColor(const QColor& c) { FBackgroundColor = c; }

    // Everything a paint needs from the panel.
    struct TPaintContext
    {
        const TZQMCellGeometry* Geometry = nullptr;
        QRect Bounds;              // cell rectangle in the surface
        CSafePtr<CLut> PaintLut;   // 8-bit LUT (ZQMMakePaintLut)
        unsigned long long LutVersion = 0; // changes whenever PaintLut does
        bool Selected = false;
        QString Text;
        TRangePoint3D Location = TRangePoint3D::Unset();
        int PanX = 0, PanY = 0;
        double Zoom = 100.0;
        TZQMPaintScratch* Scratch = nullptr; // optional, shared by the panel's cells
    };
    void Paint(QPainter& painter, const TPaintContext& context);

    // Drops the cached picture (new LUT, new image data).
    void Invalidate() { FCache = QImage(); }
    // Drops the cached picture and hands its memory over (null when none).
    QImage TakePicture() { return std::exchange(FCache, QImage()); }

private:
    QImage RenderImage(const CSafePtr<CLut>& lut, unsigned long long lutVersion, const QRect& source, const QSize& size,
                       TZQMPaintScratch& scratch);

    CSafePtr<CImage> FImage;
    std::unique_ptr<CLutGenerator> FOwnGenerator;
    bool FInverted = false;
    bool FImageVisible = true;
    bool FFitToView = true;
    bool FShowText = false;
    QColor FSelectionColor = Qt::blue;
    QColor FFrameColor = Qt::white;
    QColor FBackgroundColor = Qt::black;

    // The last picture drawn and what it was drawn from.
    QImage FCache;
    unsigned long long FCacheLutVersion = ~0ull;
    QRect FCacheSource;
    QSize FCacheSize;
    bool FCacheInverted = false;
};
