// The grid of the slice matrix viewer: one opaque widget that lays out,
// paints and hit-tests the cells of a series (window-less objects, one per
// slice) into its own surface. Layout, scrolling and selection live in the
// plain panel model; this widget adds the images, the LUTs and the mouse.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/ImageSeries.h"  // SetImageSeries takes its pointer by value
#include "matrix/MatrixPanelModel.h"
#include "matrix/qt/ImageCell.h"
#include "processing/LutGenerator.h"
#include "image/ImageSeries.h"

class CImage;
class CLut;
class QPainter;

class TZQMImageMatrixPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TZQMImageMatrixPanel(QWidget* parent = nullptr);
    ~TZQMImageMatrixPanel() override;

    // ---- Events ----
    std::function<void(double fraction)> OnLutUpdateProgress;
    std::function<void(int first, int last)> OnVisibleCellsChange;
    std::function<void(int index, const QRect& imageRect)> OnVisibleCellResize;
    std::function<void(int index, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnCellMouseDown;
    std::function<void(int index, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnCellMouseUp;
    std::function<void(int index, Qt::KeyboardModifiers, int x, int y)> OnCellMouseMove;
    std::function<void()> OnMatrixSizeChange;
    // Paints over the cells (the stand-in overlays while scrolling).
    std::function<void(QPainter& painter)> OnPaintOverCells;

    // ---- Cells ----
    // Rebuilds the cells, one per image; false and no change for an empty
    // series.
    bool SetImageSeries(CSafePtr<CImageSeries> series);
    bool SetImages(const std::vector<CSafePtr<CImage>>& images);
    void ClearCells();
    int GetCellCount() const { return FModel.GetCellCount(); }
    void SetCellImage(int index, CSafePtr<CImage> image);
    CSafePtr<CImage> GetCellImage(int index) const;

    // ---- Layout and scrolling (see the panel model) ----
    TZQMMatrixPanelModel& Model() { return FModel; }
    const TZQMMatrixPanelModel& Model() const { return FModel; }
    void SetMatrixSize(int columns, int rows);
    void SetLayoutMode(TZQMMatrixLayoutMode mode);
    void SetScrollMode(TZQMMatrixScrollMode mode);
    void SetSpacing(int spacing);
    int GetColumnCount() const { return FModel.GetColumnCount(); }
    int GetRowCount() const { return FModel.GetRowCount(); }
    bool SetPosition(double value);
    double GetPosition() const { return FModel.GetPosition(); }
    double GetMinPosition() const { return FModel.GetMinPosition(); }
    double GetMaxPosition() const { return FModel.GetMaxPosition(); }
    void ScrollIntoView(int index, bool relayout, bool toFirst);
    void UpdateLayout(bool invalidate);
    int GetExpectedHeight(int cellHeight) const { return FModel.GetExpectedHeight(cellHeight); }

    // ---- Selection ----
    bool GetSelected(int index) const { return FModel.GetSelected(index); }
    void SetSelected(int index, bool selected);
    void SelectAll();
    void UnselectAll();
    int GetSelectedCount() const { return FModel.GetSelectedCount(); }
    void SetMultiSelect(bool multi) { FModel.SetMultiSelect(multi); }
    void SetSelectOnClick(bool select) { FModel.SetSelectOnClick(select); }

    // ---- Appearance ----
    void SetCellBorderWidth(int width);
    void SetSelectionBorderColor(const QColor& color);
    void SetCellBorderColor(int index, const QColor& color);
    void SetBackgroundColor(const QColor& color);
    QString GetCellText(int index) const;
    void SetCellText(int index, const QString& text);
    void SetShowCellText(bool show);
    void SetFitToView(bool fit);
    bool GetFitToView() const { return FFitToView; }
    void SetPanX(int x);
    void SetPanY(int y);
    void SetZoom(double zoom);
    void SetActiveLocation(const TRangePoint3D& location);

    // ---- LUTs ----
    // With the common LUT all cells paint with one LUT computed over the
    // whole series; without it every cell paints with its own.
    void SetCommonLutForAllImages(bool common);
    bool CommonLutForAllImages() const { return FCommonLut; }
    bool UpdateCellLut(int index);
    bool UpdateCellLuts(bool firstOnly);
    bool GetLuts(std::vector<CSafePtr<CLut>>& luts, bool& inverted);
    CLutGenerator& SharedGenerator() { return FLutGenerator; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TZQMImageCell& CellAt(int index) { return *FCells[std::size_t(index)]; }
    bool ValidIndex(int index) const { return index >= 0 && index < int(FCells.size()); }
    // The 8-bit LUT and its version that a cell paints with.
    CSafePtr<CLut> PaintLutFor(int index, unsigned long long& version);
    void SharedLutChanged();

    TZQMMatrixPanelModel FModel;
    std::vector<std::unique_ptr<TZQMImageCell>> FCells;
    CLutGenerator FLutGenerator;
    bool FCommonLut = false;
    bool FSharedInverted = false;
    CSafePtr<CLut> FSharedPaintLut;
    unsigned long long FLutVersion = 1;
    std::vector<unsigned long long> FCellLutVersions;
    std::vector<CSafePtr<CLut>> FCellPaintLuts;
    TZQMPaintScratch FScratch;
    QColor FSelectionBorderColor = Qt::black;
    QColor FCellFrameColor = Qt::white;
    QColor FBackgroundColor = Qt::black;
    bool FShowCellText = false;
    bool FFitToView = true;
    int FPanX = 0;
    int FPanY = 0;
    double FZoom = 100.0;
};
