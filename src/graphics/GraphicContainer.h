#pragma once
// CGraphicContainer: the overlay graphics of one image: the list of graphics
// in drawing order, the visibility of the four layers (drawings,
// measurements, markers, implants), the calibration, the graphic being drawn
// or selected last, the undo history and the "overlay_graphics" XML document
// through which the graphics are loaded and saved. Each graphic's element is
// shared with the document, so writing updates the document in place.
//
// Loading never throws: what cannot be read is skipped, its element kept, and
// listed in the load report. The written document holds one element per
// listed graphic under the layer of its group, none for graphics that left
// the list, and keeps the elements of unknown types.

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "graphics/Graphic.h"
#include "graphics/GraphicsCanvas.h"
#include "graphics/OvgUndoRedo.h"

class CGraphicsLayer;

class CGraphicContainer
{
public:
    // code 100 "Graphics objects UnSelected", code 101 "" (undo record added).
    using tNotifyHandler = std::function<void(int code, const char* text)>;

    CGraphicContainer();
    virtual ~CGraphicContainer();
    CGraphicContainer(const CGraphicContainer&) = delete;
    CGraphicContainer& operator=(const CGraphicContainer&) = delete;

    // ---- Loading and saving ----
    // False (and the load report says so) when the text is not XML; the text
    // is then kept (GetUnparsedText) so that the owner can keep it stored.
    bool SetXmlText(const std::string& text);
    void ReadXml(tXmlTreeNodePtr node);
    tXmlTreeNodePtr WriteXml();
    const std::vector<std::string>& GetLoadReport() const { return loadReport; }
    const std::string& GetUnparsedText() const { return unparsedText; }

    // ---- Drawing, layers, calibration ----
    void Draw(CGraphicsLayer& layer);
    void SetDrawingsVisible(bool on);
    void SetMeasurementsVisible(bool on);
    void SetImplantsVisible(bool on);
    void SetMarkersVisible(bool on);
    bool GetDrawingsVisible() const { return drawingsVisible; }
    bool GetMeasurementsVisible() const { return measurementsVisible; }
    bool GetImplantsVisible() const { return implantsVisible; }
    bool GetMarkersVisible() const { return markersVisible; }
    void Calibrate(const CGraphicsLayer& layer);
    bool HasGraphics();
    void SetNotifyHandler(tNotifyHandler handler) { notifyHandler = std::move(handler); }

    // ---- Editing ----
    TOVGGraphPtr AddNewGraphic(CGraphicsLayer& layer, const std::string& xmlText);
    void SetCurrent(const TOVGGraphPtr& graphic) { current = graphic; }
    const TOVGGraphPtr& GetCurrent() const { return current; }
    bool FinishCurrent(CGraphicsLayer& layer);
    // Removes the graphic being drawn: current when it is incomplete, else
    // the last incomplete graphic of the list.
    bool RemoveIncomplete();
    TOVGGraphPtr SelectAt(CGraphicsLayer& layer, const CGPoint& pt);
    void UnselectAll(CGraphicsLayer& layer);
    int GetSelectedCount();
    bool IsAnyHit(CGraphicsLayer& layer, const CGPoint& pt);
    bool IsAnySelectedHit(CGraphicsLayer& layer, const CGPoint& pt);
    bool DeleteSelected(CGraphicsLayer& layer, CSafePtr<CUndoRedo>& record);
    bool DeleteAll(CGraphicsLayer& layer, CSafePtr<CUndoRedo>& record, bool withMarkers);
    bool RemoveSelected();
    bool ChangeColor(CGraphicsLayer& layer, TColor color);
    bool ChangeLineWidth(CGraphicsLayer& layer, int width);

    // ---- Undo history ----
    CSafePtr<CUndoRedo> AddUndoRecord(COvgUndoRedo* record);
    bool Undo();
    void ClearUndo();
    bool GetLastUndoTimeStamp(std::int64_t& stamp);
    bool GetLastUndoName(std::string& name);
    std::size_t GetUndoCount() const { return undoList.size(); }

    // ---- Called back by undo records ----
    bool RestoreGraphic(const TOVGGraphPtr& graphic, const std::string& xmlText);
    bool RemoveGraphic(const TOVGGraphPtr& graphic);
    void AppendGraphic(TOVGGraphPtr graphic);

    const std::list<TOVGGraphPtr>& GetGraphics() const { return graphics; }

    bool calibrated = false;
    double pixelWidth = 0.0;
    double pixelHeight = 0.0;

private:
    enum tGroup
    {
        gDrawings,
        gMeasurements,
        gMarkers,
        gImplants,
    };
    static tGroup GroupOf(CGraphic& graphic);
    bool IsGroupVisible(tGroup group) const;
    void SetGroupVisible(tGroup group, bool on);
    CXmlTreeNode* DocumentElement();
    void Notify(int code, const char* text);
    bool RemoveMatching(COvgUndoRedo* record, bool (*test)(CGraphic&, bool), bool flag, bool removeElements);

    tXmlTreeNodePtr xml;
    bool markersVisible = true;
    bool implantsVisible = true;
    bool measurementsVisible = true;
    bool drawingsVisible = true;
    std::list<TOVGGraphPtr> graphics;
    TOVGGraphPtr current;
    std::list<CSafePtr<CUndoRedo>> undoList;
    std::list<CSafePtr<CUndoRedo>>::iterator undoPos;
    tNotifyHandler notifyHandler;

    // Elements of graphics the document held at the last read or write;
    // those whose graphic left the list are taken out at the next write.
    std::vector<tXmlTreeNodePtr> graphicElements;
    std::vector<std::string> loadReport;
    std::string unparsedText;
};

// The undo name of a graphic operation by display name ("draw line",
// "change circle color" ...); empty for other names.
std::string DrawUndoName(const std::string& displayName);
std::string ColorUndoName(const std::string& displayName);
std::string LineWidthUndoName(const std::string& displayName);
// "move line", "move Ballmarker", "move Implant", "move"; "rotate Implant", "rotate".
std::string MoveUndoName(const std::string& displayName);
std::string RotateUndoName(const std::string& displayName);
