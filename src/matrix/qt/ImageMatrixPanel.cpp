/*
 * Keeps three things in step for a grid of slices: the cell objects, the layout model with its
 * entry per cell, and the 8-bit LUTs the cells paint through. Appearance setters pass their value
 * to the model or the cells and request a repaint. Pictures are made in paintEvent, which gets a
 * LUT and its version from PaintLutFor and hands both to the cell. A LUT update drops the
 * converted LUT, so conversion waits for the next paint. The common-LUT flag has to be set before
 * SetImages, which gives the shared generator its images only while the flag is on.
 */
#include "matrix/qt/ImageMatrixPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include "filtrix/Lut.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace
{
QRect ToQRect(const TZQMRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
} // namespace

TZQMImageMatrixPanel::TZQMImageMatrixPanel(QWidget* parent) : QWidget(parent)
{
    // Qt does not erase an opaque widget before painting, so paintEvent has to cover every pixel
    // itself; old contents would stay visible in a gap.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and OnCellMouseMove
    // would stay silent during plain hovering.
    setMouseTracking(true);
    FModel.OnVisibleCellsChange = [this](int first, int last) {
        // Cells that left the window drop their pictures: memory stays at
        // one page, whatever the length of the series. One of them is kept
        // for a cell that comes into view to render into.
        for (int i = 0; i < int(FCells.size()); ++i)
            if (i < first || i > last)
            {
                TZQMImageCell& cell = *FCells[std::size_t(i)];
                // The first picture found fills an empty spare slot and later ones are freed. A
                // cell without a picture hands over a null image, so the slot stays open for the
                // next cell in the loop.
                if (FScratch.Spare.isNull())
                    FScratch.Spare = cell.TakePicture();
                else
                    cell.Invalidate();
            }
        if (OnVisibleCellsChange)
            OnVisibleCellsChange(first, last);
    };
    FModel.OnVisibleCellResize = [this](int index, const TZQMRect& r) {
        if (OnVisibleCellResize)
            OnVisibleCellResize(index, ToQRect(r));
    };
    FModel.OnMatrixSizeChange = [this] {
        if (OnMatrixSizeChange)
            OnMatrixSizeChange();
    };
}

TZQMImageMatrixPanel::~TZQMImageMatrixPanel() = default;

bool TZQMImageMatrixPanel::SetImageSeries(CSafePtr<CImageSeries> series)
{
    if (!series.IsValid() || series->GetImageCount() == 0)
        return false;
    std::vector<CSafePtr<CImage>> images;
    const unsigned count = series->GetImageCount();
    images.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        images.push_back(series->GetImage(i));
    return SetImages(images);
}

bool TZQMImageMatrixPanel::SetImages(const std::vector<CSafePtr<CImage>>& images)
{
    if (images.empty())
        return false;
    FCells.clear();
    FCellPaintLuts.assign(images.size(), CSafePtr<CLut>());
    FCellLutVersions.assign(images.size(), 0);
    std::vector<TZQMPoint> sizes;
    sizes.reserve(images.size());
    for (const CSafePtr<CImage>& image : images)
    {
        auto cell = std::make_unique<TZQMImageCell>();
        cell->SetImage(image);
        cell->SetSelectionColor(FSelectionBorderColor);
        cell->SetFrameColor(FCellFrameColor);
        cell->SetBackgroundColor(FBackgroundColor);
        cell->SetShowText(FShowCellText);
        cell->SetFitToView(FFitToView);
        // A cell with no image, or whose slice lies outside the acceptable range, keeps its place
        // in the grid but has its picture switched off.
        cell->SetImageVisible(image.IsValid() && ZQMSliceInAcceptableRange(image));
        CSafePtr<CXmlTreeNode> element;
        bool inverted = false;
        if (ZQMReadImageElement(image, element, inverted))
            cell->SetInverted(inverted);
        sizes.push_back({cell->ShownWidth(), cell->ShownHeight()});
        FCells.push_back(std::move(cell));
    }
    if (FCommonLut)
    {
        CLutGenerator::TImageList list(images.begin(), images.end());
        FLutGenerator.SetImages(list, 0, true);
    }
    // Updating the first cell is enough here: with the common LUT its settings drive the one
    // generator, and otherwise the cells are new and build their own LUT when first painted.
    UpdateCellLuts(true);
    FModel.SetPanelSize(width(), height());
    FModel.SetCells(sizes);
    update();
    return true;
}

void TZQMImageMatrixPanel::ClearCells()
{
    FCells.clear();
    FCellPaintLuts.clear();
    FCellLutVersions.clear();
    FScratch = TZQMPaintScratch();
    FModel.ClearCells();
    update();
}

void TZQMImageMatrixPanel::SetCellImage(int index, CSafePtr<CImage> image)
{
    if (!ValidIndex(index))
        return;
    TZQMImageCell& cell = CellAt(index);
    if (cell.Image().IsValid())
        FLutGenerator.ReleaseLuts();
    cell.SetImage(image);
    CSafePtr<CXmlTreeNode> element;
    bool inverted = false;
    if (ZQMReadImageElement(image, element, inverted))
        cell.SetInverted(inverted);
    FModel.SetCellImageSize(index, cell.ShownWidth(), cell.ShownHeight());
    UpdateCellLut(index);
    FModel.UpdateLayout();
    update();
}

CSafePtr<CImage> TZQMImageMatrixPanel::GetCellImage(int index) const
{
    return ValidIndex(index) ? FCells[std::size_t(index)]->Image() : CSafePtr<CImage>();
}

void TZQMImageMatrixPanel::SetMatrixSize(int columns, int rows)
{
    FModel.SetMatrixSize(columns, rows);
    update();
}

void TZQMImageMatrixPanel::SetLayoutMode(TZQMMatrixLayoutMode mode)
{
    FModel.SetLayoutMode(mode);
    update();
}

void TZQMImageMatrixPanel::SetScrollMode(TZQMMatrixScrollMode mode)
{
    FModel.SetScrollMode(mode);
    update();
}

void TZQMImageMatrixPanel::SetSpacing(int spacing)
{
    FModel.SetSpacing(spacing);
    update();
}

bool TZQMImageMatrixPanel::SetPosition(double value)
{
    const bool accepted = FModel.SetPosition(value);
    if (accepted)
        update();
    return accepted;
}

void TZQMImageMatrixPanel::ScrollIntoView(int index, bool relayout, bool toFirst)
{
    FModel.ScrollIntoView(index, relayout, toFirst);
    update();
}

void TZQMImageMatrixPanel::UpdateLayout(bool invalidate)
{
    FModel.UpdateLayout();
    if (invalidate)
        update();
}

void TZQMImageMatrixPanel::SetSelected(int index, bool selected)
{
    FModel.SetSelected(index, selected);
    update();
}

void TZQMImageMatrixPanel::SelectAll()
{
    FModel.SelectAll();
    update();
}

void TZQMImageMatrixPanel::UnselectAll()
{
    FModel.UnselectAll();
    update();
}

void TZQMImageMatrixPanel::SetCellBorderWidth(int width)
{
    FModel.SetCellBorderWidth(width);
    FModel.UpdateLayout();
    update();
}

void TZQMImageMatrixPanel::SetSelectionBorderColor(const QColor& color)
{
    // Remembered as well as applied, because SetImages builds new cells and colours them from this
    // field.
    FSelectionBorderColor = color;
    for (auto& cell : FCells)
        cell->SetSelectionColor(color);
    UpdateLayout(true);
}

// Overrides the colour of one cell. The value is held by the cell alone, so
// SetSelectionBorderColor or a rebuild in SetImages replaces it.
void TZQMImageMatrixPanel::SetCellBorderColor(int index, const QColor& color)
{
    if (!ValidIndex(index))
        return;
    CellAt(index).SetSelectionColor(color);
    update();
}

void TZQMImageMatrixPanel::SetBackgroundColor(const QColor& color)
{
    FBackgroundColor = color;
    for (auto& cell : FCells)
        cell->SetBackgroundColor(color);
    update();
}

QString TZQMImageMatrixPanel::GetCellText(int index) const
{
    return QString::fromStdString(FModel.GetCellText(index));
}

void TZQMImageMatrixPanel::SetCellText(int index, const QString& text)
{
    FModel.SetCellText(index, text.toStdString());
    update();
}

void TZQMImageMatrixPanel::SetShowCellText(bool show)
{
    FShowCellText = show;
    for (auto& cell : FCells)
        cell->SetShowText(show);
    update();
}

void TZQMImageMatrixPanel::SetFitToView(bool fit)
{
    FFitToView = fit;
    for (auto& cell : FCells)
        cell->SetFitToView(fit);
    update();
}

void TZQMImageMatrixPanel::SetPanX(int x)
{
    FPanX = x;
    update();
}

void TZQMImageMatrixPanel::SetPanY(int y)
{
    FPanY = y;
    update();
}

void TZQMImageMatrixPanel::SetZoom(double zoom)
{
    FZoom = zoom;
    update();
}

void TZQMImageMatrixPanel::SetActiveLocation(const TRangePoint3D& location)
{
    FModel.SetActiveLocation(location);
    // repaint draws at once, where update would wait for the event loop, so the new location shows
    // even while the caller keeps the loop busy.
    repaint();
}

// Sets the flag only. Existing LUTs and the screen are left alone, so a caller that switches modes
// has to refresh the LUTs afterwards.
void TZQMImageMatrixPanel::SetCommonLutForAllImages(bool common)
{
    FCommonLut = common;
}

// The version tells cells that a cached picture was made with an older LUT. It has to change
// together with the dropped LUT, or cells could go on showing pictures drawn through the previous
// one.
void TZQMImageMatrixPanel::SharedLutChanged()
{
    FSharedPaintLut = CSafePtr<CLut>();
    ++FLutVersion;
}

// Re-reads the cell's settings. With the common LUT they are loaded into the shared generator, so
// this one cell decides how all cells look; otherwise the cell's generator and converted LUT are
// dropped and rebuilt on demand. Returns false for an index out of range or a standard exception.
bool TZQMImageMatrixPanel::UpdateCellLut(int index)
{
    if (!ValidIndex(index))
        return false;
    try
    {
        TZQMImageCell& cell = CellAt(index);
        CSafePtr<CXmlTreeNode> element;
        bool inverted = false;
        const bool hasElement = ZQMReadImageElement(cell.Image(), element, inverted);
        if (hasElement)
            cell.SetInverted(inverted);
        if (FCommonLut)
        {
            if (hasElement)
                FLutGenerator.SetXml(element);
            FLutGenerator.GenerateLuts();
            SharedLutChanged();
        }
        else
        {
            cell.ResetOwnGenerator();
            FCellPaintLuts[std::size_t(index)] = CSafePtr<CLut>();
        }
        cell.Invalidate();
        update();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool TZQMImageMatrixPanel::UpdateCellLuts(bool firstOnly)
{
    bool result = true;
    if (firstOnly)
    {
        if (!FCells.empty())
            result = UpdateCellLut(0);
    }
    else
    {
        const int count = int(FCells.size());
        for (int i = 0; i < count; ++i)
        {
            if (!UpdateCellLut(i))
                result = false;
            // With four cells the callback gets 0, 0.25, 0.5 and 0.75 here. The call after the
            // loop supplies the final 1.0, also when only the first cell was updated or there are
            // no cells.
            if (OnLutUpdateProgress)
                OnLutUpdateProgress(double(i) / count);
        }
    }
    if (OnLutUpdateProgress)
        OnLutUpdateProgress(1.0);
    return result;
}

// In common mode the same LUT is added once per cell. Cells without a valid LUT are skipped, so
// positions in the list match cell indices only when the result is true; an empty panel gives an
// empty list and true. The inverted flag comes from the first cell alone.
bool TZQMImageMatrixPanel::GetLuts(std::vector<CSafePtr<CLut>>& luts, bool& inverted)
{
    luts.clear();
    for (int i = 0; i < int(FCells.size()); ++i)
    {
        CSafePtr<CLut> lut = FCommonLut ? FLutGenerator.GetLut() : CellAt(i).OwnGenerator().GetLut();
        if (lut.IsValid())
            luts.push_back(lut);
    }
    inverted = !FCells.empty() && FCells.front()->Inverted();
    return luts.size() == FCells.size();
}

CSafePtr<CLut> TZQMImageMatrixPanel::PaintLutFor(int index, unsigned long long& version)
{
    if (FCommonLut)
    {
        if (!FSharedPaintLut.IsValid())
        {
            if (!FLutGenerator.GetLut().IsValid())
                FLutGenerator.GenerateLuts();
            FSharedPaintLut = ZQMMakePaintLut(FLutGenerator.GetLut());
        }
        version = FLutVersion;
        return FSharedPaintLut;
    }
    CSafePtr<CLut>& lut = FCellPaintLuts[std::size_t(index)];
    if (!lut.IsValid())
    {
        lut = ZQMMakePaintLut(CellAt(index).OwnGenerator().GetLut());
        // Cell LUTs take their versions from one counter, so two cells never get the same number.
        // The cells share one scratch table that records the version it was built for, and equal
        // numbers could let one cell paint with another's greys.
        FCellLutVersions[std::size_t(index)] = ++FLutVersion;
    }
    version = FCellLutVersions[std::size_t(index)];
    return lut;
}

void TZQMImageMatrixPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Clamped so that a range reaching past the cells is never used as an index; with no cells
    // last becomes -1 and neither loop runs.
    const int first = std::max(0, FModel.FirstVisible());
    const int last = std::min(FModel.LastVisible(), GetCellCount() - 1);
    // The background between the cells; each cell fills its own.
    QRegion background(rect());
    for (int i = first; i <= last; ++i)
        if (FModel.Cell(i).Visible)
            background -= ToQRect(FModel.Cell(i).Bounds);
    for (const QRect& r : background)
        painter.fillRect(r, FBackgroundColor);
    for (int i = first; i <= last; ++i)
    {
        const TZQMCellState& state = FModel.Cell(i);
        if (!state.Visible)
            continue;
        TZQMImageCell::TPaintContext c;
        c.Geometry = &state.Geometry;
        c.Bounds = ToQRect(state.Bounds);
        c.PaintLut = PaintLutFor(i, c.LutVersion);
        c.Selected = state.Selected;
        c.Text = QString::fromStdString(state.Text);
        c.Location = state.Location;
        c.PanX = FPanX;
        c.PanY = FPanY;
        c.Zoom = FZoom;
        c.Scratch = &FScratch;
        CellAt(i).Paint(painter, c);
    }
    if (OnPaintOverCells)
        OnPaintOverCells(painter);
}

void TZQMImageMatrixPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FModel.SetPanelSize(width(), height());
    update();
}

void TZQMImageMatrixPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int index = FModel.CellAt(p.x(), p.y());
    if (index < 0)
        return;
    // The press goes to the model first, so the handler below already sees any selection this
    // click made.
    FModel.CellPressed(index);
    update();
    // A press at (150, 40) in a cell whose bounds start at (130, 10) is reported as (20, 30).
    const QPoint inCell = p - ToQRect(FModel.Cell(index).Bounds).topLeft();
    if (OnCellMouseDown)
        OnCellMouseDown(FModel.LastSelectedCell(), event->button(), event->modifiers(), inCell.x(), inCell.y());
}

void TZQMImageMatrixPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int index = FModel.CellAt(p.x(), p.y());
    if (index < 0)
        return;
    const QPoint inCell = p - ToQRect(FModel.Cell(index).Bounds).topLeft();
    if (OnCellMouseUp)
        OnCellMouseUp(FModel.LastSelectedCell(), event->button(), event->modifiers(), inCell.x(), inCell.y());
}

void TZQMImageMatrixPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const int index = FModel.CellAt(p.x(), p.y());
    if (index < 0)
        return;
    const QPoint inCell = p - ToQRect(FModel.Cell(index).Bounds).topLeft();
    if (OnCellMouseMove)
        OnCellMouseMove(FModel.LastSelectedCell(), event->modifiers(), inCell.x(), inCell.y());
}
