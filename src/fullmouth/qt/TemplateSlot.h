#pragma once
// The pieces of a capture template on screen: one slot (its design picture
// or image-type caption, the controls it adopts, its record in the template
// XML), the transparent dressing on top of each slot (caption, title, number,
// frame of the active slot) and the template's background (grid, origin).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fullmouth/TemplateRecord.h"

class TRQTemplate;
class TRQTemplateSlot;

// The eight oriented design pictures of one sensor, indexed by orientation.
using TRQSensorImageSet = std::array<QImage, 8>;

class TRQSlotDressing : public QWidget {
    Q_OBJECT
public:
    explicit TRQSlotDressing(TRQTemplateSlot* slot);

    bool GetActive() const { return Active; }
    void SetActive(bool value);
    bool GetShowSlotNumber() const { return ShowSlotNumber; }
    void SetShowSlotNumber(bool value);
    const std::string& GetCaption() const { return Caption; }
    void SetCaption(const std::string& caption);
    const std::string& GetTitle() const { return Title; }
    void SetTitle(const std::string& title);
    const QFont& GetCaptionFont() const { return CaptionFont; }
    void SetCaptionFont(const QFont& font, const QColor& colour);

    // Asked for the number text (the slot is the sender).
    std::function<void(TRQTemplateSlot* slot, std::string& text)> OnTextDraw;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateShown();

    TRQTemplateSlot* Slot;
    bool Active = false;
    bool ShowSlotNumber = true;
    std::string Caption;
    std::string Title;
    QFont CaptionFont;
    QColor CaptionColor = Qt::black;
    // The number's font size fitted to the last slot size.
    QSize FittedFor;
    std::string FittedText;
    int FittedPoints = 0;
};

class TRQTemplateSlot : public QWidget {
    Q_OBJECT
public:
    explicit TRQTemplateSlot(TRQTemplate* owner);
    ~TRQTemplateSlot() override;

    const TRQSlotRecord& Record() const { return SlotRecord; }
    TRQSlotType GetSlotType() const { return SlotRecord.SlotType; }
    void SetSlotType(TRQSlotType type);
    unsigned long GetOrientation() const { return SlotRecord.Orientation; }
    void SetOrientation(unsigned long code);
    void RotateLeft();
    void RotateRight();
    void FlipHorizontal();
    void FlipVertical();
    const TRQRelativeRect& GetRelativeRect() const { return SlotRecord.RelativeRect; }
    void SetRelativeRect(const TRQRelativeRect& rect);
    void ApplyRelativePosition();
    void UpdateRelativePosition();
    const std::string& GetSlotHint() const { return SlotRecord.SlotHint; }
    void SetSlotHint(const std::string& hint) { SlotRecord.SlotHint = hint; }
    const std::string& GetSlotTitle() const { return SlotRecord.SlotTitle; }
    void SetSlotTitle(const std::string& title);
    bool GetShowTitle() const { return ShowTitle; }
    void SetShowTitle(bool value);
    int GetToothMapType() const { return SlotRecord.ToothMapType; }
    void SetToothMapType(int type) { SlotRecord.ToothMapType = type; }
    // Numbers outside 0..99 are ignored (false).
    void SetToothSelected(int tooth, bool selected);
    bool GetToothSelected(int tooth) const;

    bool GetActive() const { return Active; }
    void SetActive(bool value);
    bool GetShowDesignImage() const { return ShowDesignImage; }
    void SetShowDesignImage(bool value);
    bool GetKeepAspectRatio() const { return KeepAspectRatio; }
    void SetKeepAspectRatio(bool value) { KeepAspectRatio = value; }
    void SetSensorImageSet(const TRQSensorImageSet* set);
    QColor GetBackGroundColor() const { return BackGroundColor; }
    void SetBackGroundColor(const QColor& colour);
    QColor GetSlotColor() const { return SlotColor; }
    void SetSlotColor(const QColor& colour);
    TRQTemplateMode GetMode() const { return Mode; }
    void SetMode(TRQTemplateMode mode);

    // Adopted controls fill the slot under the dressing and let the mouse
    // through to the slot. False when the control was attached already.
    bool AttachControl(QWidget* control);
    void DetachControls();
    void FreeAttachedControls();
    int GetAttachedControlCount() const;
    QWidget* GetAttachedControl(int index) const;

    TRQSlotDressing* Dressing() const { return DressingLayer; }
    void SetRequestedSize(int width, int height);
    QSize GetRequestedSize() const { return RequestedSize; }
    void GetDrawSize(int& width, int& height) const;

    // The slot record with the GUID the owner answers.
    std::string GetXml();
    void SetXml(const std::string& xml);
    // The same from a slot element already parsed.
    void SetSlotNode(const CXmlTreeNode& node);
    std::string GetGuid() const;

    std::function<void(TRQTemplateSlot*)> OnActivate;
    std::function<void(TRQTemplateSlot*)> OnActivityChange;
    std::function<void(TRQTemplateSlot*, std::string& guid)> OnGuidRequest;

    // The pixels of the design as painted (tests and the template's picture).
    void PaintSlot(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double click is no new click: the first has
    // already acted.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TRQTemplate* Owner() const;
    // The edges (1 left, 2 top, 4 right, 8 bottom) within 4 pixels of the point.
    int EdgesAt(const QPoint& point) const;
    // Ends a move or size: the slot takes the dragged place, its relative
    // rectangle follows (with grid snap) and it is placed from it.
    void MoveEnd(const QRect& geometry);
    void DrawFittedCaption(QPainter& painter, int width, int height, const std::string& text);

    TRQSlotRecord SlotRecord;
    QColor BackGroundColor = Qt::blue;
    QColor SlotColor = Qt::white;
    std::vector<QPointer<QWidget>> AttachedControls;
    bool Active = false;
    bool ShowDesignImage = true;
    bool KeepAspectRatio = true;
    QSize RequestedSize{0, 0};
    TRQSlotDressing* DressingLayer = nullptr;
    const TRQSensorImageSet* SensorImageSet = nullptr;
    TRQTemplateMode Mode = tmEditTemplate;
    bool ShowTitle = false;
    // The move and size of edit mode: a rubber band over the template shows
    // the new place while the left button is held; it applies at release.
    QRubberBand* Band = nullptr;
    bool Dragging = false;
    int DragEdges = 0;
    QPoint DragStart;
    QRect DragGeometry;
};

class TRQTemplateBackGround : public QWidget {
    Q_OBJECT
public:
    explicit TRQTemplateBackGround(QWidget* parent);

    void SetBackGroundColor(const QColor& colour);
    void SetGridColor(const QColor& colour);
    void SetOrigoColor(const QColor& colour);
    bool GetShowOrigo() const { return ShowOrigo; }
    void SetShowOrigo(bool value);
    bool GetShowGrid() const { return ShowGrid; }
    void SetShowGrid(bool value);
    int GetGridSize() const { return GridSize; }
    void SetGridSize(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor BackGroundColor = Qt::magenta;
    QColor GridColor = Qt::cyan;
    QColor OrigoColor = Qt::red;
    bool ShowOrigo = true;
    bool ShowGrid = false;
    int GridSize = 50;
};
