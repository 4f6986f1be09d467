#pragma once
// The on-screen page of the print editor: the page at the zoom factor with
// one component per document element, painted from a cached rendering per
// image; clicks select elements (or zoom under a zoom mode), a selected
// movable element is dragged and resized with the mouse and the result is
// written back to the element in millimetres.

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <vector>

#include "printing/PreviewDocument.h"
#include "printing/PreviewViewModel.h"

enum TPVZoomMode { pvzmNone = 0, pvzmInOut = 1, pvzmIn = 2, pvzmOut = 3 };

class TPreviewView : public QWidget, public IPreviewViewObserver {
    Q_OBJECT
public:
    explicit TPreviewView(unsigned pageColor, QWidget* parent = nullptr);
    ~TPreviewView() override;

    void SetDocument(TPreviewDocument* document);
    TPreviewDocument* GetDocument() const { return Document; }

    // IPreviewViewObserver
    void AddElement(TElement* element) override;
    void AddBackgroundElement(TElement* element) override;
    void RemoveElement(TElement* element) override;
    void ElementModified(TElement* element) override;
    void UpdateView() override;
    void UpdateComponents() override;

    void SetZoomMode(TPVZoomMode mode);
    TPVZoomMode GetZoomMode() const { return ZoomMode; }
    double GetZoomFactor() const { return TPreviewScreen::FZoomFactor; }
    int GetZoomListIndex() const { return ZoomListIndex; }
    // One step along the zoom list from the selected position (-1: from the
    // last entered value); answers the new position.
    int SetZoomFactorUp(int selected, double lastZoom);
    int SetZoomFactorDown(int selected, double lastZoom);
    // A typed zoom factor.
    void ZoomManual(double factor);
    // Selects the image's component (-1: none).
    void SetSelection(int imageIndex);
    int GetSelectedImage() const;
    // Component rectangle of an element in view pixels.
    QRect ElementRect(const TElement* element) const;

    std::function<void(int imageIndex)> ImageSelected;
    // A zoom by mouse changed the zoom-list position.
    std::function<void(int index)> OnZoomed;
    // Current zoom box position and last entered value for mouse zooms.
    std::function<int()> GetZoomBoxIndex;
    std::function<double()> GetLastZoom;

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The colour of the selection handles and frames.
    QColor GraphicColor() const;
    struct TComponent {
        TElement* Element = nullptr;
        bool Selected = false;
        QRect Bounds{};
        // The part of the element on the page, drawn at Bounds for CacheFor.
        QImage Cache{};
        QRect CacheFor{};
        QPoint CacheOffset{};
    };
    unsigned PageColor;
    TPreviewDocument* Document = nullptr;
    std::vector<TComponent> Components;
    TPVZoomMode ZoomMode = pvzmNone;
    int ZoomListIndex = 6;
    preview::TBoundaries Limits;
    // The edit in progress.
    int EditIndex = -1;
    preview::TSizeCommand Command = preview::scNone;
    QPoint PressPoint;
    QRect PressBounds;
    bool Warned = false;

    TComponent* Find(const TElement* element);
    void PlaceComponent(TComponent& component);
    void RenderComponent(TComponent& component);
    void PaintText(QPainter& painter, const TComponent& component) const;
    int ComponentAt(const QPoint& point) const;
    void ApplyZoom(int index);
    void WriteBack(TComponent& component);
};
