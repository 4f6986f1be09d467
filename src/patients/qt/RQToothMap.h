#pragma once
// The tooth map control: a dental chart scaled into the control, checked
// teeth inverted, highlighted tomography areas as smudges or as a grid with
// the other cells darkened, and under the mouse the tooth, quadrant or area
// as a hint and in the mouse and drag events. The chart and the hit test
// are TRQToothMapModel's; the control loads the artwork, paints the kept
// zoomed chart and feeds Qt's events to the model.

#include <functional>
#include <string>

#include <QImage>
#include <QWidget>

#include "patients/RQToothMapModel.h"

class TRQHint;

class TRQToothMap : public QWidget {
    Q_OBJECT
public:
    explicit TRQToothMap(QWidget* parent = nullptr);
    ~TRQToothMap() override;

    TRQToothMapModel& Model() { return model_; }
    const TRQToothMapModel& Model() const { return model_; }

    // Properties: each change that affects the chart repaints.
    bool GetChecked(int tooth) { return model_.GetChecked(tooth); }
    void SetChecked(int tooth, bool value);
    bool GetShowDescription() const { return model_.GetShowDescription(); }
    void SetShowDescription(bool value) { model_.SetShowDescription(value); }
    TRQToothMapType GetMapType() const { return model_.GetMapType(); }
    void SetMapType(TRQToothMapType value);
    TRQToothMapHintType GetHintType() const { return model_.GetHintType(); }
    void SetHintType(TRQToothMapHintType value);
    TColor GetBackGroundColor() const { return model_.GetBackGroundColor(); }
    void SetBackGroundColor(TColor value);
    TColor GetGridExternalAreaColor() const { return model_.GetGridExternalAreaColor(); }
    void SetGridExternalAreaColor(TColor value);
    TRQToothNumberSystem GetSystem() const { return model_.GetSystem(); }
    void SetSystem(TRQToothNumberSystem value) { model_.SetSystem(value); }
    bool GetHighlightVTArea(int area) { return model_.GetHighlightVTArea(area); }
    void SetHighlightVTArea(int area, bool value);
    TRQAreaDisplayType GetAreaDisplayType() const { return model_.GetAreaDisplayType(); }
    void SetAreaDisplayType(TRQAreaDisplayType value);

    int GetOriginalMapWidth() const { return model_.GetOriginalMapWidth(); }
    int GetOriginalMapHeight() const { return model_.GetOriginalMapHeight(); }
    bool IsAnyTomoAreaHighlighted() const { return model_.IsAnyTomoAreaHighlighted(); }
    // Tooth (0 for none) and quadrant (0..4) under a client point.
    void GetToothAndQuadrant(int x, int y, int& tooth, int& quadrant) const;
    // Tomography area under a client point (0 for none).
    void GetToothArea(int x, int y, int& area);
    bool GetDarkenAreaByTomoArea(int area, int width, int height, TRect& rect)
    {
        return model_.GetDarkenAreaByTomoArea(area, width, height, rect);
    }
    // To OnError when set, else the error dialog.
    void HandleErrorMessage(TRQError& error);

    TRQHint* Hint() const { return hint_; }

    std::function<void(void* sender, TRQError& error)> OnError;
    std::function<void(void* sender)> OnMouseLeave;
    // X carries the tooth number and Y the quadrant.
    std::function<void(void* sender, TMouseButton button, TShiftState shift, int x, int y)> OnToothMapMouseDown;
    std::function<void(void* sender, QObject* source, int toothNumber, int quadrant, int x, int y,
                       TRQDragState state, bool& accept)>
        OnToothMapDragOver;
    std::function<void(void* sender, QObject* source, int toothNumber, int quadrant, int x, int y)>
        OnToothMapDragDrop;

    // Hides the hint and fires OnMouseLeave.
    virtual void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Runs an event handler's work; an exception is reported through
    // HandleErrorMessage.
    void Guard(const char* function, const std::function<void()>& body);
    void ShowRQToothHint(int x, int y, int tooth, int quadrant);
    void ShowRQAreaHint(int x, int y, int area);
    void ShowHintAt(int x, int y, const std::string& text);
    void PaintChart();
    void DarkenUnselectedGridAreas(QPainter& painter, int width, int height);
    void DrawAreaGrid(QPainter& painter, int width, int height);
    bool DragOver(QDropEvent* event, TRQDragState state);

    TRQToothMapModel model_;
    TRQHint* hint_ = nullptr;
    QImage darkening_;
};

// Converts a 32-bit premultiplied bitmap to an image (copying) and back.
QImage ToothMapBitmapToImage(const TRQToothMapBitmap& bitmap);
TRQToothMapBitmap ToothMapBitmapFromImage(const QImage& image);
// The hit codes of a hit-map image: the green value of every pixel.
TRQToothMapCodes ToothMapCodesFromImage(const QImage& image);
// The five bitmaps from the program's resources; false at the first one
// that could not be loaded (with its name in error), the others empty.
bool LoadToothMapArtwork(TRQToothMapArtwork& artwork, std::string& error);
// Blending and rotation with QPainter and QTransform.
IRQToothMapPainter& ToothMapQtPainter();
