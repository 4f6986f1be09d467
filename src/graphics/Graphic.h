#pragma once
// CGraphic: the base of every overlay graphic (annotation or measurement).
// A graphic keeps its geometry in image coordinates, draws itself through a
// CGraphicsLayer, is created and edited by mouse through the virtual
// operations below (points arrive in screen coordinates), and owns its
// "graphic" XML element, which it reads its state from and writes it back
// into in place.
//
// Graphics are created by type name through a table of creators. The table
// is filled by RegisterGraphicClasses(), which must run before the first
// graphic is created from XML (static libraries drop registration objects
// nobody references).

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "graphics/Geometry.h"
#include "graphics/GraphicsCanvas.h"

class CGraphicsLayer;
class CGraphic;

using TOVGGraphPtr = CSafePtr<CGraphic, CBaseSafePtr>;

class CGraphic
{
public:
    CGraphic() = default;
    CGraphic(const CGraphic&) = delete;
    CGraphic& operator=(const CGraphic&) = delete;
    virtual ~CGraphic();

    virtual void ReadXml(tXmlTreeNodePtr element) = 0;
    virtual tXmlTreeNodePtr WriteXml() = 0;
    virtual std::string GetXml();
    virtual void CreateClick(CGraphicsLayer& layer, const CGPoint& pt, TShiftState* shift);
    virtual void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual void AddPointAt(CGraphicsLayer& layer, const CGPoint& pt, double angle);
    virtual void CreateMove(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual void CreateMoveAt(CGraphicsLayer& layer, const CGPoint& pt, double angle);
    virtual void Draw(CGraphicsLayer& layer) = 0;
    virtual bool IsComplete() = 0;
    virtual void DrawLabel(CGraphicsLayer& layer, const std::string& text) = 0;
    virtual void SetText(const std::string& text);
    virtual void PlaceText(CGraphicsLayer& layer, const CGPoint& pt, const std::string& text);
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual bool SelectAt(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual bool Select(CGraphicsLayer& layer) = 0;
    virtual void Unselect(CGraphicsLayer& layer) = 0;
    virtual int BeginDrag(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual void BeginMove() = 0;
    virtual bool Drag(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual bool MoveBy(CGraphicsLayer& layer, const CGPoint& screenOffset, int part) = 0;
    virtual bool DragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) = 0;
    virtual bool EndDrag(CGraphicsLayer& layer) = 0;
    virtual bool EndDragAt(CGraphicsLayer& layer, const CGPoint& pt, double angle) = 0;
    virtual bool EndMove() = 0;
    virtual bool IsPending() = 0;
    virtual void SetHitTolerance(double tolerance) = 0;
    virtual bool IsHit(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual bool IsSelected() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsDragging() = 0;
    virtual bool IsOnRotationHandle(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual bool IsRotating() = 0;
    // 2 when a rotation started, else 0.
    virtual int BeginRotate(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual bool EndRotate() = 0;
    virtual bool Rotate(CGraphicsLayer& layer, const CGPoint& pt) = 0;
    virtual void SetPenColor(TColor color);
    virtual TColor GetPenColor();
    virtual void SetPenWidth(int width) = 0;
    virtual double GetPenWidth() = 0;
    virtual void SetPenStyle(TPenStyle style) = 0;
    virtual CGPoint& GetFirstPoint() = 0;
    virtual CGPoint& GetSecondPoint() = 0;
    virtual bool IsFullySelected();
    virtual TOVGGraphPtr GetSelectedPart();
    virtual int GetDragPart();
    virtual void SetSelectOnCreate(bool on);
    virtual bool GetSelectOnCreate();
    virtual bool FinishCreate(CGraphicsLayer& layer);
    virtual bool IsMeasurement();
    virtual bool IsImplant();
    virtual bool IsMarker();
    virtual void SetCalibrated(bool on);
    virtual void SetCalibrationChanged(bool on);
    virtual void SetPlacing(bool on);
    virtual std::string GetName();

    const tXmlTreeNodePtr& GetXmlNode() const { return xmlNode; }

protected:
    // The element to write into: xmlNode, created as "graphic" when empty.
    CXmlTreeNode& EnsureXmlNode();

    tXmlTreeNodePtr xmlNode;
    std::string displayName;
    bool selectOnCreate = true;
};

// ---- Creation by type name ----
using tGraphicCreator = CGraphic* (*)(const char** cursor);

// 0 stored, 1 already in the table, 2 the table (20 creators) is full.
int RegisterGraphicCreator(tGraphicCreator creator);
// Registers every graphic class of this library, once; later calls do nothing.
void RegisterGraphicClasses();
CGraphic* CreateGraphicByType(const char** cursor);
// The graphic a "graphic" element describes, loaded from that element
// (shared, not copied); empty for another element, an empty or unknown type,
// or a graphic nested deeper than kMaxGraphicNesting.
TOVGGraphPtr CreateGraphic(tXmlTreeNodePtr element);
TOVGGraphPtr CreateGraphicFromXmlText(const std::string& xmlText);
// The common creator rule: skips blanks, tabs and commas at the cursor and
// accepts when the name starts there and ends the text or is followed by a
// tab, blank or comma.
bool AcceptTypeName(const char** cursor, const char* typeName);

// Graphics inside graphics (a line's arrow head, a measurement's label)
// nest at most this deep.
constexpr int kMaxGraphicNesting = 4;
// At most this many graphics per document, and segments or points per graphic.
constexpr std::size_t kMaxGraphicItems = 65536;

// While a load report is open on this thread, the readers list in it what
// they skip. Reports nest: the innermost one collects.
class CGraphicLoadReport
{
public:
    CGraphicLoadReport();
    ~CGraphicLoadReport();
    CGraphicLoadReport(const CGraphicLoadReport&) = delete;
    CGraphicLoadReport& operator=(const CGraphicLoadReport&) = delete;

    const std::vector<std::string>& GetLines() const { return lines; }
    // Adds a line to the open report, if any.
    static void Add(const std::string& line);

private:
    std::vector<std::string> lines;
    CGraphicLoadReport* previous = nullptr;
};
