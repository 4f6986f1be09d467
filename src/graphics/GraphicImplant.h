/*
 * Declares the implant shape and the state its gestures share. The lines and refPoint are in
 * millimetres, while the frame marks, handles and rotation centre are screen positions worked out
 * from them. A new implant goes through SetPlacing, PlaceFromLibrary, CreateMove with Drag, and
 * finally AddPoint; an existing one through BeginDrag, Drag and EndDrag, or BeginRotate, Rotate
 * and EndRotate. Moving and rotating exclude each other, as starting one clears the flag of the
 * other.
 */
#pragma once
// CGraphicImplant: the outline of an implant from the implant library, kept
// in millimetres about a reference point and shown at its true size through
// the calibration (millimetres per image pixel) and the view's zoom. Placed by
// following the mouse, then selected, moved and rotated about its reference
// point. A pixel size that is not positive draws and hits nothing.

#include <list>
#include <string>
#include <vector>

#include "graphics/GraphicShape.h"

class CGraphicImplant : public CGraphicShape
{
public:
    CGraphicImplant();
    ~CGraphicImplant() override;

    void ReadXml(tXmlTreeNodePtr element) override;
    tXmlTreeNodePtr WriteXml() override;
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) override;
    void Draw(CGraphicsLayer& layer) override;
    bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) override;
    int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) override;
    void BeginMove() override
    {
        rotating = false;
        dragging = true;
    }
    bool Drag(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndDrag(CGraphicsLayer& layer) override;
    bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsRotating() override { return rotating; }
    int BeginRotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool EndRotate() override;
    bool Rotate(CGraphicsLayer& layer, const CGPoint& pt) override;
    // An implant has one anchor, so both points are the reference point.
    CGPoint& GetFirstPoint() override { return GetReferencePoint(); }
    CGPoint& GetSecondPoint() override { return GetReferencePoint(); }
    bool IsImplant() override { return true; }
    void SetCalibrationChanged(bool on) override { calibrationChanged = on; }
    // Must be on before PlaceFromLibrary, or the outline is shifted by its reference point;
    // AddPoint turns it off.
    void SetPlacing(bool on) override { placing = on; }

    virtual bool SetOutline(tXmlTreeNodePtr element, bool takeAngle);
    virtual std::string GetTypeName() { return "Implant"; }
    virtual CGPoint& GetReferencePoint() { return refPoint; }

    // Loads a library implant (a copy of its element, so the library stays
    // as it is) and turns it by insertAngle for placing.
    void PlaceFromLibrary(CGraphicsLayer& layer, tXmlTreeNodePtr libraryElement, double insertAngle);

    const std::list<CGLine>& GetLines() const { return lines; }
    double GetAngle() const { return angle; }
    double GetCommittedAngle() const { return committedAngle; }
    double GetHandleRadius() const { return handleRadius; }
    const CGPoint& GetTopHandle() const { return topHandle; }
    const CGPoint& GetBottomHandle() const { return bottomHandle; }
    const std::list<CGPoint>& GetFrameMarks() const { return frameMarks; }
    const std::string& GetPointsText() const { return pointsText; }

private:
    static bool HasPixelSize(const CGraphicsLayer& layer);
    CGPoint MmToImage(const CGraphicsLayer& layer, const CGPoint& p) const;
    CGPoint ImageToMm(const CGraphicsLayer& layer, const CGPoint& p) const;
    CGPoint MmToScreen(const CGraphicsLayer& layer, const CGPoint& p) const;
    CGPoint ScreenToMm(const CGraphicsLayer& layer, const CGPoint& p) const;
    CGPoint RotateAboutCentre(double a, const CGPoint& p) const;
    void RotateLines(CGraphicsLayer& layer, double a);
    void TranslateLines(const CGPoint& d);
    bool ParseOutline(const std::vector<std::string>& pieces);
    std::string LinesToText() const;
    void DrawRotatedLines(CGraphicsLayer& layer);
    void DrawUnrotatedLines(CGraphicsLayer& layer);
    void DrawFrame(CGraphicsLayer& layer);
    void UpdateFrame(CGraphicsLayer& layer, double mx, double my);
    void DrawSelection(CGraphicsLayer& layer);
    void DrawOutlineAndFrame(CGraphicsLayer& layer);
    void SetRubberPen(CGraphicsLayer& layer);
    void MoveToMouse(CGraphicsLayer& layer, const CGPoint& pt);

    // Unrotated between gestures; during a drag or a placement they carry the rotation themselves.
    std::list<CGLine> lines;
    // The layer's pen at the time of AddPoint, set on the layer again after Draw has drawn the
    // outline.
    TColor placementPenColor = clBlue;
    TPenStyle placementPenStyle = psSolid;
    double placementPenWidth = 1.0;
    CGPoint refPoint;
    CGPoint lastMousePoint;
    char dragPart = 0;
    char rotatePart = 0;
    bool placing = false;
    bool rotating = false;
    // Screen position of refPoint, out of date once the view or the implant moves, so Draw,
    // RotateLines and BeginRotate work it out afresh.
    CGPoint rotationCentre;
    // In radians, as shown now; it runs ahead of committedAngle during a rotation and is the value
    // WriteXml stores in degrees.
    double angle = 0.0;
    double insertAngle = 0.0;
    std::list<CGPoint> frameMarks;
    CGPoint topHandle;
    CGPoint bottomHandle;
    CGPoint frameTopLeft;
    CGPoint frameTopRight;
    // True while a gesture's XOR outline is on the layer and must be erased before the next one.
    bool xorShown = false;
    bool calibrationChanged = false;
    bool drawnOnce = false;
    // Pixel size of the last drawing, needed to convert refPoint after a calibration change.
    double drawnPixelWidth = 0.0;
    double drawnPixelHeight = 0.0;
    double handleRadius = 4.0;
    // The angle a rotation starts from; EndRotate replaces it with the new one.
    double committedAngle = 0.0;
    double rotateStartDirection = 0.0;
    double dragStartAngle = 0.0;
    std::string measureUnit;
    // Outline relative to the reference point; moves and rotations leave it as it is.
    std::string pointsText;
};
