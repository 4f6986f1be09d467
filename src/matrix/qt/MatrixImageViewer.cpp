#include "matrix/qt/MatrixImageViewer.h"

#include <QResizeEvent>

#include <algorithm>

#include "controls/ControlTypes.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/MatrixXmlParameters.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/ScrollBarEx.h"
#include "view/qt/UberImage.h"

class TZQMMatrixImageViewer::TTimer : public IZQMSingleShotTimer
{
public:
    explicit TTimer(QTimer& timer) : FTimer(timer) {}
    void Start(int ms) override { FTimer.start(ms); }
    void Stop() override { FTimer.stop(); }

private:
    QTimer& FTimer;
};

namespace
{
constexpr int ScrollBarWidth = 16;
constexpr int CellBorderWidth = 4;
} // namespace

TZQMMatrixImageViewer::TZQMMatrixImageViewer(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FMatrixPanel = new TZQMImageMatrixPanel(this);
    FMatrixPanel->SetSelectOnClick(false);
    FMatrixPanel->SetCellBorderWidth(CellBorderWidth);
    FMatrixPanel->SetSelectionBorderColor(Qt::blue);
    FMatrixPanel->SetCommonLutForAllImages(true);
    FScrollBar = new TScrollBarEx(Qt::Vertical, this);
    FScrollBar->setRange(0, 0);

    FEndScrollTimer.setSingleShot(true);
    FTimerPort = std::make_unique<TTimer>(FEndScrollTimer);
    FState = std::make_unique<TZQMMatrixViewerState>(FMatrixPanel->Model(), *FTimerPort);

    FState->OnLastSelectedImageChange = [this] {
        FMatrixPanel->update();
        UpdateUberImageActiveTools();
        if (OnLastSelectedImageChange)
            OnLastSelectedImageChange();
    };
    FState->OnViewChange = [this] {
        FMatrixPanel->update();
        if (OnViewChange)
            OnViewChange();
    };
    FState->OnHighlightActiveCell = [this](int index) { HighlightActiveCell(index); };
    FState->OnScrollStart = [this] {
        // The cells read the view settings from the XML: let the views write
        // theirs before they hide.
        for (TRQUberImage* view : FUberImages)
            if (view && view->GetImageSeries().IsValid())
                view->UpdateImageXml();
        FMatrixPanel->UpdateCellLuts(true);
        SetAllUberImagesVisibility(false);
    };
    FState->OnScrollEnd = [this](bool show) {
        UpdateVisibleCellUbers(true);
        SetAllUberImagesVisibility(show);
        FMatrixPanel->update();
    };

    FMatrixPanel->OnVisibleCellResize = [this](int index, const QRect& r) { MatrixVisibleCellResize(index, r); };
    FMatrixPanel->OnMatrixSizeChange = [this] { UpdateScrollBarRange(); };
    FMatrixPanel->OnCellMouseDown = [this](int, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {};

    connect(&FEndScrollTimer, &QTimer::timeout, this, [this] { FState->EndScrollTimerFired(); });
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!FUpdatingScrollBar)
        {
            FState->ScrollBarPositionChanged(value);
            FMatrixPanel->update();
        }
    });
    connect(FScrollBar, &QScrollBar::sliderReleased, this, [this] { FState->ScrollBarReleased(); });
    FScrollBar->OnMouseRelease = [this] { FState->ScrollBarReleased(); };
    FScrollBar->OnButtonScrollEnd = [this] { FState->ScrollBarKeyStep(); };
}

TZQMMatrixImageViewer::~TZQMMatrixImageViewer()
{
    FEndScrollTimer.stop();
}

bool TZQMMatrixImageViewer::SetSeries(CSafePtr<CImageSeries> series)
{
    if (!series.IsValid() || series->GetImageCount() == 0)
        return false;
    FSeries = series;
    FState->UnSelectAllImages();
    const int count = int(series->GetImageCount());
    FImageStates.DisplayOnlyBookmarked = false;
    FImageStates.Reset(count);
    std::vector<CSafePtr<CXmlTreeNode>> infos;
    infos.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        CSafePtr<CImage> image = series->GetImage(unsigned(i));
        infos.push_back(image.IsValid() ? image->info : CSafePtr<CXmlTreeNode>());
    }
    ZQMReadImageSpecificParameters(FImageStates, infos);
    if (!FMatrixPanel->SetImageSeries(series))
        return false;
    Relayout();
    UpdateUberImageCount(-1);
    FState->StartScrolling();
    FState->EndScrolling(true);
    UpdateScrollBarRange();
    return true;
}

void TZQMMatrixImageViewer::SetMatrixSize(int columns, int rows)
{
    FState->StartScrolling();
    FMatrixPanel->SetMatrixSize(columns, rows);
    UpdateUberImageCount(-1);
    FState->EndScrolling(true);
    UpdateScrollBarRange();
}

void TZQMMatrixImageViewer::SetStackMode(bool stack)
{
    FStackMode = stack;
    FState->StackMode = stack;
    if (stack)
        SetMatrixSize(1, 1);
}

void TZQMMatrixImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TZQMMatrixImageViewer::Relayout()
{
    FScrollBar->setGeometry(width() - ScrollBarWidth, 0, ScrollBarWidth, height());
    FMatrixPanel->setGeometry(0, 0, std::max(0, width() - ScrollBarWidth), height());
}

void TZQMMatrixImageViewer::UpdateScrollBarRange()
{
    FUpdatingScrollBar = true;
    FScrollBar->setRange(0, FState->ScrollBarMaximum());
    FScrollBar->setPageStep(std::max(1, FMatrixPanel->GetColumnCount() * FMatrixPanel->GetRowCount()));
    FScrollBar->setValue(int(FMatrixPanel->GetPosition()));
    FUpdatingScrollBar = false;
}

void TZQMMatrixImageViewer::UpdateUberImageCount(int n)
{
    for (TRQUberImage* view : FUberImages)
        if (view->GetImageSeries().IsValid())
            view->ClearImage();
    if (n == -1)
        n = FMatrixPanel->GetColumnCount() * FMatrixPanel->GetRowCount();
    n = std::max(0, n);
    while (int(FUberImages.size()) < n)
    {
        auto* view = new TRQUberImage(FMatrixPanel);
        view->hide();
        view->OnImageMouseDown = [this, view](TMouseButton button, TShiftState shift, bool& carryOn) {
            UberImageMouseDown(view, button, shift, carryOn);
        };
        FUberImages.push_back(view);
    }
    while (int(FUberImages.size()) > n)
    {
        delete FUberImages.back();
        FUberImages.pop_back();
    }
}

void TZQMMatrixImageViewer::UpdateVisibleCellUbers(bool force)
{
    if (!force && !AreUberImagesVisible())
        return;
    const bool saved = FInternalUpdate;
    FInternalUpdate = true;
    const int first = FMatrixPanel->Model().FirstVisible();
    const int last = FMatrixPanel->Model().LastVisible();
    for (int i = first; i <= last; ++i)
    {
        const int p = i - first;
        if (p < 0 || p >= int(FUberImages.size()) || !FUberImages[std::size_t(p)])
            continue;
        TRQUberImage* view = FUberImages[std::size_t(p)];
        if (FSeries.IsValid())
            view->SetImageSeries(FSeries, i);
        view->ClearUndoBuffers();
    }
    // Views beyond the visible range (a short last page) stay empty.
    for (std::size_t p = std::size_t(std::max(0, last - first + 1)); p < FUberImages.size(); ++p)
        if (FUberImages[p]->GetImageSeries().IsValid())
            FUberImages[p]->ClearImage();
    UpdateUberImageActiveTools();
    FInternalUpdate = saved;
}

void TZQMMatrixImageViewer::SetAllUberImagesVisibility(bool visible)
{
    const int shown = FMatrixPanel->Model().LastVisible() - FMatrixPanel->Model().FirstVisible() + 1;
    for (std::size_t p = 0; p < FUberImages.size(); ++p)
    {
        TRQUberImage* view = FUberImages[p];
        const bool on = visible && int(p) < shown && view->GetImageSeries().IsValid();
        view->setVisible(on);
        if (on)
            view->raise();
    }
}

bool TZQMMatrixImageViewer::AreUberImagesVisible() const
{
    return !FUberImages.empty() && FUberImages.front()->isVisible();
}

void TZQMMatrixImageViewer::MatrixVisibleCellResize(int index, const QRect& rect)
{
    const int first = FMatrixPanel->Model().FirstVisible();
    const int p = index - first;
    if (p < 0 || p >= int(FUberImages.size()))
        return;
    TRQUberImage* view = FUberImages[std::size_t(p)];
    if (view)
        view->setGeometry(rect);
}

TRQUberImage* TZQMMatrixImageViewer::GetUberImageByIndex(int imageIndex) const
{
    for (TRQUberImage* view : FUberImages)
        if (view && view->GetImageSeries().IsValid() && view->GetImageIndex() == imageIndex)
            return view;
    return nullptr;
}

TRQUberImage* TZQMMatrixImageViewer::GetLastSelectedUberImage() const
{
    const int index = FState->LastSelectedIndex();
    if (index < 0 || index >= FMatrixPanel->GetCellCount())
        return nullptr;
    const int p = index - FMatrixPanel->Model().FirstVisible();
    if (p < 0 || p >= int(FUberImages.size()) || index > FMatrixPanel->Model().LastVisible())
        return nullptr;
    return FUberImages[std::size_t(p)];
}

int TZQMMatrixImageViewer::GetImageCellIndexByUberImage(const TRQUberImage* view) const
{
    const auto it = std::find(FUberImages.begin(), FUberImages.end(), view);
    if (it == FUberImages.end())
        return -1;
    return int(it - FUberImages.begin()) + FMatrixPanel->Model().FirstVisible();
}

void TZQMMatrixImageViewer::UberImageMouseDown(TRQUberImage* view, TMouseButton button, TShiftState shift,
                                               bool& carryOn)
{
    if (button != mbLeft)
        return;
    const int cell = GetImageCellIndexByUberImage(view);
    if (cell < 0)
        return;
    const bool keepOn = FState->Click(cell, (shift & ssCtrl) != 0, (shift & ssShift) != 0, FActiveTool);
    if (!keepOn)
        carryOn = false;
    FMatrixPanel->update();
}

void TZQMMatrixImageViewer::HighlightActiveCell(int index)
{
    // Every selected cell gets the selection colour, the active one its own.
    FMatrixPanel->SetSelectionBorderColor(Qt::blue);
    FMatrixPanel->SetCellBorderColor(index, FActiveCellBorderColor);
}

void TZQMMatrixImageViewer::SetActiveCellBorderColor(const QColor& color)
{
    FActiveCellBorderColor = color;
    HighlightActiveCell(FState->LastSelectedIndex());
}

void TZQMMatrixImageViewer::SetActiveTool(TRQActiveTool tool)
{
    FActiveTool = tool;
    UpdateUberImageActiveTools();
}

void TZQMMatrixImageViewer::UpdateUberImageActiveTools()
{
    TRQUberImage* active = GetLastSelectedUberImage();
    const bool viewBound = ZQMIsViewBoundTool(FActiveTool);
    for (TRQUberImage* view : FUberImages)
    {
        if (!view)
            continue;
        if (viewBound && view != active)
        {
            view->SetActiveTool(rqatPoint);
            view->SetViewOnly(true);
        }
        else
        {
            view->SetActiveTool(FActiveTool);
            view->SetViewOnly(false);
        }
    }
}
