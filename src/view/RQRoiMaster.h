// The ROI master: owns the lenses laid over one image display, keeps for each
// the rectangle it covers in image coordinates and places the lenses from the
// view's zoom, pan and orientation; routes the mouse to the display, to the
// selected lens or to its own floating-lens handling; keeps its own undo
// buffer and reads and writes the lenses as roi_graphics XML.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "graphics/CoordTransformation.h"
#include "processing/RQUndoOperation.h"
#include "view/RQRoiTool.h"

// One lens with the image rectangle it covers and an identifier that is
// never reused, by which undo entries find it.
struct TRQRoiEntry
{
    std::unique_ptr<TRQRoiTool> Lens;
    TRect Rect;
    std::int64_t Id = 0;
};

// Undo entries of the master. They name lenses by identifier; the delete
// entries own what they took out until they are undone or discarded.
class TRQRoiUndoMove : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotMoveRoi; }
    TRect PreviousRect;
    std::int64_t RoiId = 0;
};

class TRQRoiUndoDrop : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDropRoi; }
    std::int64_t RoiId = 0;
};

class TRQRoiUndoDelete : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDeleteRoi; }
    TRQRoiEntry Entry;
};

class TRQRoiUndoDeleteAll : public TRQUndoOperation
{
public:
    TRQUndoOperationType GetType() const override { return uotDeleteAllRois; }
    std::vector<TRQRoiEntry> Entries;
};

class TRQRoiMaster : public TRQGraphicControl
{
public:
    TRQRoiMaster();
    ~TRQRoiMaster() override;

    // ---- lenses ----
    // Takes the lens over with its image rectangle; returns the lens.
    TRQRoiTool* AddRoi(std::unique_ptr<TRQRoiTool> lens, const TRect& rect);
    bool HasRois() const { return !Rois.empty(); }
    std::size_t GetRoiCount() const { return Rois.size(); }
    TRQRoiTool* GetRoi(std::size_t index) const { return index < Rois.size() ? Rois[index].Lens.get() : nullptr; }
    TRect GetRoiRect(std::size_t index) const { return index < Rois.size() ? Rois[index].Rect : TRect{}; }
    TRQRoiTool* GetActiveRoiTool() const;
    TRQRoiTool* GetFloatingRoi() const { return FloatingRoi.get(); }
    bool DeleteSelectedRoi();
    void DeleteRoi(TRQRoiTool* lens);
    bool DeleteAllRois();
    void DestroyAllRois();
    void UnselectAllRois();
    void BringAllToFront();
    void UpdateAllRois();
    bool GetLastPaintSuccessful() const;

    // ---- view state ----
    void SetImageData(TRQImage* image);
    TRQImage* GetImageData() const { return ImageData; }
    void SetVisible(bool visible) override;
    void SetZoomPercentage(double percent);
    double GetZoomPercentage() const { return ZoomPercentage; }
    void SetPanPositionX(int x);
    void SetPanPositionY(int y);
    void SetViewOrientation(unsigned orientation);
    void SetRotation(double zDegrees, double xDegrees);
    void UpdateTransformOffsets();
    void RePositionRois();
    // The image rectangle that a lens with these bounds (host coordinates) covers.
    TRect UpdateRoiToolPosition(const TRect& bounds);
    // The bounds (host coordinates) of a lens covering this image rectangle.
    TRect ImageRectToBounds(const TRect& rect);

    // ---- mouse and cursor ----
    void SetDispatchTo(TRQGraphicControl* target);
    TRQGraphicControl* GetDispatchTo() const { return DispatchMouseTo; }
    void SetShowFloatingRoi(bool show);
    bool GetShowFloatingRoi() const { return ShowFloatingRoi; }
    void SetCursor(TCursor cursor) override;
    void ApplyCursor(TCursor cursor);
    void OnChildRoiCursorChange(TObject* sender, TCursor cursor);
    // The control's own test (its whole bounds) stays callable beside the lens's.
    using TRQGraphicControl::HitTest;
    // Whether the point (host coordinates) lies on the lens, edges included.
    bool HitTest(const TPoint& hostPoint, TRQRoiTool* lens) const;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool MouseWheel(TShiftState shift, int delta, int x, int y) override;
    void OnChildRoiMove(TObject* sender);
    void OnChildRoiMoveEnd(TObject* sender, TRQSizeCommand operation);

    // ---- undo ----
    bool Undo(TRQUndoOperationType& type);
    bool TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption) const;
    bool TimeStampOfLastOperation(std::int64_t& stamp) const;
    void AddToUndoBuffer(std::unique_ptr<TRQUndoOperation> entry);
    void DeleteFromUndoBuffer(int index);
    void FitToMaxSize();
    void SetUndoBufferMaxSize(int size);
    int GetUndoBufferMaxSize() const { return UndoBufferMaxSize; }
    std::size_t GetUndoCount() const { return UndoList.size(); }
    void ForceNextToUndoBuffer() { Force = true; }

    // ---- XML (roi_graphics) ----
    std::string GetXml() const;
    // Replaces all lenses and kept elements. A field that is no integer stops
    // the reading with std::invalid_argument; the lenses read before it stay.
    void SetXml(const std::string& text);
    void GenerateRois(CXmlTreeNode& node);
    void GenerateDensityAreas(CXmlTreeNode& node);
    void GenerateDensityLines(CXmlTreeNode& node);

    bool DropWhenMouseClick = true;
    bool SpeedOptimization = true;
    TPoint MinRoiSize{50, 50};
    TPoint MaxRoiSize{500, 500};
    std::function<void(TObject* Sender, TCursor Cursor)> OnCursorChange;
    TNotifyEvent OnBringToFront;
    TNotifyEvent OnModify;
    TNotifyEvent OnUndoEventGenerated;
    TNotifyEvent OnRoiDrop;
    // After a right-button resize of the floating lens: the host point (the
    // lens's centre) where the window puts the mouse pointer back.
    std::function<void(TObject* Sender, TPoint HostPoint)> OnPlacePointer;

private:
    TRQRoiEntry* FindEntry(std::int64_t id);
    int IndexOf(const TRQRoiTool* lens) const;
    void BindLens(TRQRoiTool& lens);
    void AttachToHost(TRQGraphicControl& control);
    std::unique_ptr<TRQRoiTool> NewLens();
    TRQGraphicControl* MouseTarget() const;
    void Forward(TRQGraphicControl* target, int& x, int& y) const;
    void Fire(const TNotifyEvent& e) { if (e) e(this); }

    TRQImage* ImageData = nullptr;
    double ZoomPercentage = 100.0;
    int PanPositionX = 0;
    int PanPositionY = 0;
    bool ShowFloatingRoi = false;
    TRQGraphicControl* DispatchMouseTo = nullptr;
    TCursor BaseCursor = crDefault;
    std::unique_ptr<TRQRoiTool> FloatingRoi;
    TRQRoiTool* ActiveRoi = nullptr;
    TPoint PreviousMouse;
    std::vector<TRQRoiEntry> Rois;
    std::int64_t NextId = 1;
    tCoordTransformation Transformation;
    unsigned ViewOrientation = 7;
    std::deque<std::unique_ptr<TRQUndoOperation>> UndoList;
    int UndoBufferMaxSize = 100;
    bool Force = false;
    CSafePtr<CXmlTreeNode> KeptDensityAreas;
    CSafePtr<CXmlTreeNode> KeptDensityLines;
};
