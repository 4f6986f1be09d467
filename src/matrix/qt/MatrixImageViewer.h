// The slice matrix viewer: the matrix panel with its scroll bar, and a pool
// of full image views, one per visible cell, laid over the cells' image
// rectangles when scrolling ends. While the matrix scrolls the views are
// hidden and only the light-weight cells are painted.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "coretal/SafePtr.h"
#include "controls/ControlTypes.h"
#include "matrix/ImageStates.h"
#include "matrix/MatrixViewerState.h"
#include "view/UberImageTypes.h"

class CImageSeries;
class TRQUberImage;
class TScrollBarEx;
class TZQMImageMatrixPanel;

class TZQMMatrixImageViewer : public QWidget
{
    Q_OBJECT
public:
    explicit TZQMMatrixImageViewer(QWidget* parent = nullptr);
    ~TZQMMatrixImageViewer() override;

    std::function<void()> OnLastSelectedImageChange;
    std::function<void()> OnViewChange;

    bool SetSeries(CSafePtr<CImageSeries> series);
    CSafePtr<CImageSeries> GetSeries() const { return FSeries; }
    void SetMatrixSize(int columns, int rows);
    // Stack mode shows one image, the scroll position being the active image.
    void SetStackMode(bool stack);

    TZQMImageMatrixPanel& Panel() { return *FMatrixPanel; }
    TScrollBarEx& ScrollBar() { return *FScrollBar; }
    TZQMMatrixViewerState& State() { return *FState; }
    // Ignored, bookmarked and hour-glass state per image, read from the
    // images' XML when a series is set.
    TZQMImageStates& ImageStates() { return FImageStates; }
    const std::vector<TRQUberImage*>& UberImages() const { return FUberImages; }
    // The view of a visible cell, or null.
    TRQUberImage* GetUberImageByIndex(int imageIndex) const;
    TRQUberImage* GetLastSelectedUberImage() const;
    int GetImageCellIndexByUberImage(const TRQUberImage* view) const;
    bool AreUberImagesVisible() const;

    void SetActiveTool(TRQActiveTool tool);
    TRQActiveTool ActiveTool() const { return FActiveTool; }
    void SetActiveCellBorderColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TTimer;
    void Relayout();
    void UpdateUberImageCount(int n);
    void UpdateVisibleCellUbers(bool force);
    void SetAllUberImagesVisibility(bool visible);
    void MatrixVisibleCellResize(int index, const QRect& rect);
    void UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift, bool& carryOn);
    void UpdateScrollBarRange();
    void HighlightActiveCell(int index);
    void UpdateUberImageActiveTools();

    TZQMImageMatrixPanel* FMatrixPanel = nullptr;
    TScrollBarEx* FScrollBar = nullptr;
    QTimer FEndScrollTimer;
    std::unique_ptr<TTimer> FTimerPort;
    std::unique_ptr<TZQMMatrixViewerState> FState;
    std::vector<TRQUberImage*> FUberImages;
    TZQMImageStates FImageStates;
    CSafePtr<CImageSeries> FSeries;
    TRQActiveTool FActiveTool = rqatPoint;
    QColor FActiveCellBorderColor = QColor(255, 255, 0);
    bool FStackMode = false;
    bool FInternalUpdate = false;
    bool FUpdatingScrollBar = false;
};
