/*
 * Keeps one image's graphics list, undo history and XML document in step. ReadXml turns the
 * elements of each layer into graphics, and WriteXml later updates the document, using
 * graphicElements to tell which elements have lost their graphic. Edits that can be undone fill a
 * record, name and stamp it, and pass it to AddUndoRecord, which takes ownership and notifies the
 * owner. Undo steps back through that history, and records change the list again through
 * RestoreGraphic, RemoveGraphic and AppendGraphic.
 */
#include "graphics/GraphicContainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <cstdlib>

#include "coretal/TextConversions.h"
#include "coretal/TranslationHook.h"
#include "coretal/UndoTimeStamp.h"
#include "coretal/XmlChildLookup.h"
#include "graphics/GraphicXml.h"
#include "graphics/GraphicsLayer.h"

namespace {

const char* const kUnselectedText = "Graphics objects UnSelected";
// The positions matter: WriteXml picks the visibility flag and the calibration fields by index
// into this table, whose order differs from that of tGroup.
const char* const kLayerNames[] = {"default", "measure", "implant", "marker"};

// The match is exact and case-sensitive. "line" is found, while "Line" or "arrow" is not and so
// gets an empty draw, colour or line width name.
bool IsNamedDrawing(const std::string& name)
{
    static const char* const names[] = {"angle", "circle", "line", "freeline", "measureline", "text", "rectangle"};
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// An empty name means the operation has no undo name, so it bypasses the translation hook.
std::string Translated(const std::string& name)
{
    return name.empty() ? name : TranslateByHook(name);
}

} // namespace

std::string DrawUndoName(const std::string& displayName)
{
    return IsNamedDrawing(displayName) ? "draw " + displayName : std::string();
}

std::string ColorUndoName(const std::string& displayName)
{
    return IsNamedDrawing(displayName) ? "change " + displayName + " color" : std::string();
}

std::string LineWidthUndoName(const std::string& displayName)
{
    return IsNamedDrawing(displayName) ? "change " + displayName + " object line width" : std::string();
}

namespace {

// Both strings must end together: "impl" against "implant" leaves the loop at i = 4, where b still
// has a character, and gives false. The casts to unsigned char are needed because std::tolower is
// undefined for negative char values.
bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

} // namespace

// Tries the lowercase drawing names first, then the two special cases, and falls back to a bare
// "move", so the result is never empty.
std::string MoveUndoName(const std::string& displayName)
{
    if (IsNamedDrawing(displayName))
        return "move " + displayName;
    if (displayName == "BallMarker")
        return "move Ballmarker";
    if (EqualsIgnoringCase(displayName, "implant"))
        return "move Implant";
    return "move";
}

std::string RotateUndoName(const std::string& displayName)
{
    return EqualsIgnoringCase(displayName, "implant") ? "rotate Implant" : "rotate";
}

// undoPos starts at the end of the empty list, which means there is nothing to undo. This relies
// on undoList being declared before undoPos, since members are initialised in declaration order.
CGraphicContainer::CGraphicContainer() : undoPos(undoList.end())
{
    RegisterGraphicClasses();
}

CGraphicContainer::~CGraphicContainer()
{
    graphics.clear();
    undoList.clear();
}

// The order of the tests decides: a graphic that answers true to more than one of them belongs to
// the first group that matches, and one that matches none is a drawing.
CGraphicContainer::tGroup CGraphicContainer::GroupOf(CGraphic& graphic)
{
    if (graphic.IsMeasurement())
        return gMeasurements;
    if (graphic.IsMarker())
        return gMarkers;
    if (graphic.IsImplant())
        return gImplants;
    return gDrawings;
}

bool CGraphicContainer::IsGroupVisible(tGroup group) const
{
    switch (group) {
    case gDrawings:
        return drawingsVisible;
    case gMeasurements:
        return measurementsVisible;
    case gMarkers:
        return markersVisible;
    default:
        return implantsVisible;
    }
}

void CGraphicContainer::Notify(int code, const char* text)
{
    if (notifyHandler)
        notifyHandler(code, text);
}

// Accepts a root that is the overlay_graphics node itself or one that holds it as a child. In the
// second case a missing child is added, so even a lookup can change the document. The result is
// null only without a document, and the pointer is borrowed from the tree.
CXmlTreeNode* CGraphicContainer::DocumentElement()
{
    if (!xml.IsValid())
        return nullptr;
    if (xml->GetName() == "overlay_graphics")
        return xml.Get();
    return xml->GetOrAddChild("overlay_graphics").Get();
}

bool CGraphicContainer::SetXmlText(const std::string& text)
{
    tXmlTreeNodePtr node(new CXmlTreeNode("overlay_graphics"));
    bool parsed = node->ParseXml(text, false);
    // ReadXml clears loadReport and unparsedText, so the failure has to be recorded after this
    // call; set earlier, both would be lost.
    ReadXml(node);
    if (!parsed) {
        unparsedText = text;
        loadReport.push_back("overlay graphics text is not XML: kept as it was stored");
    }
    return parsed;
}

void CGraphicContainer::ReadXml(tXmlTreeNodePtr node)
{
    RegisterGraphicClasses();
    graphics.clear();
    graphicElements.clear();
    loadReport.clear();
    unparsedText.clear();
    xml = node;
    CXmlTreeNode* doc = DocumentElement();
    if (!doc)
        return;
    // The Add calls below do not name this object, yet its lines become loadReport at the end, so
    // it has to be in place before the loop starts.
    CGraphicLoadReport report;
    bool full = false;
    for (const tXmlTreeNodePtr& layerNode : ElementChildren(*doc, "layer")) {
        std::string name = layerNode->AttributeValueRef("name");
        bool visible = layerNode->GetAttributeChildValue("visible") == "1";
        // Used for both the implant and the measure layer, which share one set of calibration
        // fields. If both are present, the later one in the document wins.
        auto readCalibration = [&] {
            calibrated = layerNode->GetAttributeChildValue("calibrated") == "1";
            pixelWidth = StrToDoubleC(layerNode->GetAttributeChildValue("pixel_width").c_str());
            pixelHeight = StrToDoubleC(layerNode->GetAttributeChildValue("pixel_height").c_str());
            // A size that is infinite or not a number is replaced by 0, so such a value never
            // reaches the pixel size fields from here.
            if (!std::isfinite(pixelWidth))
                pixelWidth = 0.0;
            if (!std::isfinite(pixelHeight))
                pixelHeight = 0.0;
        };
        if (name == "marker") {
            markersVisible = visible;
        } else if (name == "implant") {
            implantsVisible = visible;
            readCalibration();
        } else if (name == "measure") {
            measurementsVisible = visible;
            readCalibration();
        } else {
            // A layer with any other name, not just "default", sets the visibility of the
            // drawings.
            drawingsVisible = visible;
        }
        for (const tXmlTreeNodePtr& element : ElementChildren(*layerNode, "graphic")) {
            // The break leaves only the inner loop, so the visibility and calibration of later
            // layers are still read. The full flag keeps the message from being repeated for each
            // of those layers.
            if (graphics.size() >= kMaxGraphicItems) {
                if (!full)
                    CGraphicLoadReport::Add("more than " + UIntToText(kMaxGraphicItems) +
                                            " graphics: the rest is skipped");
                full = true;
                break;
            }
            TOVGGraphPtr graphic = CreateGraphic(element);
            // A skipped element is not added to graphicElements, and WriteXml removes only
            // elements listed there, so it stays in the document.
            if (!graphic.IsValid()) {
                CGraphicLoadReport::Add("graphic of type \"" + element->AttributeValue("type") + "\" in layer \"" +
                                        name + "\" skipped");
                continue;
            }
            if (graphic->IsMeasurement())
                graphic->SetCalibrated(calibrated);
            graphics.push_back(graphic);
            graphicElements.push_back(element);
        }
    }
    loadReport = report.GetLines();
}

tXmlTreeNodePtr CGraphicContainer::WriteXml()
{
    if (!xml.IsValid())
        xml = tXmlTreeNodePtr(new CXmlTreeNode("overlay_graphics"));
    CXmlTreeNode* doc = DocumentElement();
    tXmlTreeNodePtr layers[4];
    for (int k = 0; k < 4; ++k) {
        layers[k] = GetChildWithAttribute(*doc, "layer", "name", kLayerNames[k]);
        CXmlTreeNode& layerNode = *layers[k];
        // k follows kLayerNames: 0 drawings, 1 measurements, 2 implants, 3 markers.
        bool visible = k == 0 ? drawingsVisible : k == 1 ? measurementsVisible : k == 2 ? implantsVisible : markersVisible;
        layerNode.SetAttributeChildValue("visible", visible ? "1" : "0");
        // Calibration goes under the same two layers that ReadXml takes it from, with equal values
        // in both.
        if (k == 1 || k == 2) {
            layerNode.SetAttributeChildValue("calibrated", calibrated ? "1" : "0");
            layerNode.SetAttributeChildValue("pixel_width", NumberText(pixelWidth));
            layerNode.SetAttributeChildValue("pixel_height", NumberText(pixelHeight));
        }
    }
    // The elements of every listed graphic, up to date.
    std::vector<std::pair<TOVGGraphPtr, tXmlTreeNodePtr>> written;
    // All graphics are written before the layers are searched, because the set of current elements
    // must be complete before any old element can be judged stale.
    written.reserve(graphics.size());
    std::unordered_set<const CXmlTreeNode*> writtenSet;
    std::vector<tXmlTreeNodePtr> graphicElementsKept;
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid()) {
            written.emplace_back(g, g->WriteXml());
            writtenSet.insert(written.back().second.Get());
            // A graphic that writes nothing (an angle without its parts)
            // keeps the element it was read from.
            if (!written.back().second.IsValid() && g->GetXmlNode().IsValid()) {
                writtenSet.insert(g->GetXmlNode().Get());
                graphicElementsKept.push_back(g->GetXmlNode());
            }
        }
    // Which layer holds each graphic element now.

    std::unordered_map<const CXmlTreeNode*, CXmlTreeNode*> layerOf;
    // Maps each element to its layer once, so the steps below need no search through the layers
    // for each graphic.
    for (const tXmlTreeNodePtr& l : ElementChildren(*doc, "layer"))
        for (const tXmlTreeNodePtr& e : ElementChildren(*l, "graphic"))
            layerOf.emplace(e.Get(), l.Get());
    // Elements whose graphic left the list, or that a graphic replaced, go.
    for (const tXmlTreeNodePtr& old : graphicElements) {
        // An element still in use stays where it is; only one recorded earlier and no longer
        // written by a listed graphic is taken out.
        if (writtenSet.count(old.Get()))
            continue;
        auto found = layerOf.find(old.Get());
        if (found != layerOf.end()) {
            found->second->RemoveNode(old);
            // The map has to follow the tree, or a lookup further down could report a layer that
            // no longer holds the element.
            layerOf.erase(found);
        }
    }
    // The list is rebuilt for the next write, starting with the elements kept for graphics that
    // wrote nothing; the loop below adds the rest.
    graphicElements = std::move(graphicElementsKept);
    for (const auto& [g, element] : written) {
        if (!element.IsValid())
            continue;
        tGroup group = GroupOf(*g);
        // The enum order and the layer order differ: gMarkers is 2 but goes to layer 3, and
        // gImplants is 3 but goes to layer 2. Using the enum value as the index would swap the
        // two.
        int k = group == gDrawings ? 0 : group == gMeasurements ? 1 : group == gImplants ? 2 : 3;
        CXmlTreeNode* target = layers[k].Get();
        // A graphic read under another group's layer is kept under its own only.
        auto found = layerOf.find(element.Get());
        // An element already under the right layer is left alone and keeps its place. A new one is
        // appended, and one under another layer is first removed there, so it never sits in two
        // layers.
        if (found == layerOf.end() || found->second != target) {
            if (found != layerOf.end())
                found->second->RemoveNode(element);
            target->AppendNode(element);
            layerOf[element.Get()] = target;
        }
        graphicElements.push_back(element);
    }
    if (xml->GetName() == "overlay_graphics")
        return xml;
    return xml->GetOrAddChild("overlay_graphics");
}

// With all groups visible the list order decides what is painted first. Once a group is hidden,
// painting goes group by group: for a marker listed before a line, the marker is drawn first in
// the one case and the line first in the other.
void CGraphicContainer::Draw(CGraphicsLayer& layer)
{
    if (drawingsVisible && measurementsVisible && markersVisible && implantsVisible) {
        for (const TOVGGraphPtr& g : graphics)
            if (g.IsValid())
                g->Draw(layer);
        return;
    }
    for (tGroup group : {gDrawings, gMeasurements, gMarkers, gImplants}) {
        if (!IsGroupVisible(group))
            continue;
        for (const TOVGGraphPtr& g : graphics)
            if (g.IsValid() && GroupOf(*g) == group)
                g->Draw(layer);
    }
}

// Changes the group flag that Draw tests and also tells each graphic of the group, so both have to
// be updated together.
void CGraphicContainer::SetGroupVisible(tGroup group, bool on)
{
    switch (group) {
    case gDrawings:
        drawingsVisible = on;
        break;
    case gMeasurements:
        measurementsVisible = on;
        break;
    case gMarkers:
        markersVisible = on;
        break;
    default:
        implantsVisible = on;
        break;
    }
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && GroupOf(*g) == group) {
            if (on)
                g->Show();
            else
                g->Hide();
        }
}

void CGraphicContainer::SetDrawingsVisible(bool on)
{
    SetGroupVisible(gDrawings, on);
}

void CGraphicContainer::SetMeasurementsVisible(bool on)
{
    SetGroupVisible(gMeasurements, on);
}

void CGraphicContainer::SetImplantsVisible(bool on)
{
    SetGroupVisible(gImplants, on);
}

void CGraphicContainer::SetMarkersVisible(bool on)
{
    SetGroupVisible(gMarkers, on);
}

// Takes the pixel size from the layer and marks the measurements already listed. Those added or
// read later get their state from the calibrated field, while implants are only told that the
// calibration has changed.
void CGraphicContainer::Calibrate(const CGraphicsLayer& layer)
{
    pixelWidth = layer.GetPixelWidth();
    pixelHeight = layer.GetPixelHeight();
    for (const TOVGGraphPtr& g : graphics) {
        if (!g.IsValid())
            continue;
        if (g->IsMeasurement())
            g->SetCalibrated(true);
        if (g->IsImplant())
            g->SetCalibrationChanged(true);
    }
    calibrated = true;
}

// Markers do not count, so an image that holds nothing but markers gives false.
bool CGraphicContainer::HasGraphics()
{
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && !g->IsMarker())
            return true;
    return false;
}

TOVGGraphPtr CGraphicContainer::AddNewGraphic(CGraphicsLayer& layer, const std::string& xmlText)
{
    RegisterGraphicClasses();
    TOVGGraphPtr graphic = CreateGraphicFromXmlText(xmlText);
    if (graphic.IsValid()) {
        graphics.push_back(graphic);
        if (graphic->IsMeasurement())
            graphic->SetCalibrated(calibrated);
        // The record is created only for a valid graphic. It gets its name and time stamp before
        // AddUndoRecord, because that call notifies the owner, who may then ask for the last undo
        // name.
        auto* record = new COvgUndoRedoCreate(&layer, this);
        record->AddGraphic(graphic);
        record->SetTimeStamp(UndoTimeStamp());
        record->SetName(Translated(DrawUndoName(graphic->GetName())));
        AddUndoRecord(record);
    }
    // Runs on failure too: text that gives no graphic leaves current null, and the caller gets the
    // same null pointer.
    current = graphic;
    return graphic;
}

bool CGraphicContainer::FinishCurrent(CGraphicsLayer& layer)
{
    return current.IsValid() && current->FinishCreate(layer);
}

bool CGraphicContainer::RemoveIncomplete()
{
    auto it = graphics.end();
    if (current.IsValid() && !current->IsComplete())
        it = std::find_if(graphics.begin(), graphics.end(),
                          [&](const TOVGGraphPtr& g) { return g.Get() == current.Get(); });
    // Reached with no match when current is null, complete or not in the list; the search then
    // runs from the back to find the newest incomplete graphic.
    if (it == graphics.end())
        for (auto r = graphics.rbegin(); r != graphics.rend(); ++r)
            if (r->IsValid() && !(*r)->IsComplete()) {
                // A reverse iterator's base points one element further on. In a list a, b, c with
                // r at b, base() is c, and the step back gives b, which is the form erase needs.
                it = std::prev(r.base());
                break;
            }
    if (it == graphics.end())
        return false;
    graphics.erase(it);
    return true;
}

int CGraphicContainer::GetSelectedCount()
{
    int count = 0;
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && g->IsSelected())
            ++count;
    return count;
}

void CGraphicContainer::UnselectAll(CGraphicsLayer& layer)
{
    // With nothing selected the owner is not notified.
    if (GetSelectedCount() == 0)
        return;
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid())
            g->Unselect(layer);
    Notify(100, kUnselectedText);
}

// Clears the old selection, then offers the point to every graphic in list order. Each hit is
// unselected again and replaced by the next, so with a line and a later circle both under the
// point, the circle is selected after the loop. A text ends the search at once and keeps its
// selection.
TOVGGraphPtr CGraphicContainer::SelectAt(CGraphicsLayer& layer, const CGPoint& pt)
{
    TOVGGraphPtr selected;
    if (GetSelectedCount() > 0) {
        UnselectAll(layer);
        Notify(100, kUnselectedText);
        current.Reset();
    }
    for (const TOVGGraphPtr& g : graphics) {
        if (!g.IsValid() || !g->SelectAt(layer, pt))
            continue;
        // A graphic that is selected only in part hands over the selected part, which then becomes
        // current in its place.
        current = g->IsFullySelected() ? g : g->GetSelectedPart();
        selected = current;
        if (!selected.IsValid())
            continue;
        if (selected->GetName() == "text")
            return selected;
        selected->Unselect(layer);
    }
    if (selected.IsValid())
        selected->Select(layer);
    return selected;
}

bool CGraphicContainer::IsAnyHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && g->IsHit(layer, pt))
            return true;
    return false;
}

bool CGraphicContainer::IsAnySelectedHit(CGraphicsLayer& layer, const CGPoint& pt)
{
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && g->IsSelected() && g->IsHit(layer, pt))
            return true;
    return false;
}

// Shared removal loop for the delete methods. The flag is passed on to the test, a null record
// removes without undo, and the result tells whether anything left the list. Null entries are
// stepped over and stay.
bool CGraphicContainer::RemoveMatching(COvgUndoRedo* record, bool (*test)(CGraphic&, bool), bool flag,
                                       bool removeElements)
{
    bool changed = false;
    for (auto it = graphics.begin(); it != graphics.end();) {
        // A copy, not a reference: erase destroys the pointer held in the list while g is still in
        // scope.
        TOVGGraphPtr g = *it;
        if (!g.IsValid() || !test(*g, flag)) {
            ++it;
            continue;
        }
        tXmlTreeNodePtr element = g->WriteXml();
        if (removeElements && element.IsValid() && xml.IsValid())
            xml->RemoveNode(element);
        if (record)
            record->AddGraphic(g);
        // erase returns the next position; incrementing the erased iterator would be undefined.
        it = graphics.erase(it);
        // Whichever graphic is removed, current is dropped, so it cannot go on naming one that has
        // left the list.
        current.Reset();
        changed = true;
    }
    return changed;
}

namespace {

// The unused bool is there to fit the function pointer type that RemoveMatching takes.
bool IsSelectedGraphic(CGraphic& g, bool)
{
    return g.IsSelected();
}

bool IsDeletable(CGraphic& g, bool withMarkers)
{
    return withMarkers || !g.IsMarker();
}

} // namespace

bool CGraphicContainer::DeleteSelected(CGraphicsLayer& layer, CSafePtr<CUndoRedo>& record)
{
    auto* rec = new COvgUndoRedoDelete(&layer, this);
    if (!RemoveMatching(rec, IsSelectedGraphic, false, true)) {
        // Nothing owns the record until AddUndoRecord wraps it, so an unused one has to be deleted
        // here. The caller's record argument is then left as it was.
        delete rec;
        return false;
    }
    rec->SetName(TranslateByHook("delete graphics"));
    rec->SetTimeStamp(UndoTimeStamp());
    record = AddUndoRecord(rec);
    return true;
}

bool CGraphicContainer::DeleteAll(CGraphicsLayer& layer, CSafePtr<CUndoRedo>& record, bool withMarkers)
{
    auto* rec = new COvgUndoRedoDelete(&layer, this);
    // The whole document element is emptied below, so the elements need no
    // search one by one.
    bool changed = RemoveMatching(rec, IsDeletable, withMarkers, false);
    if (changed) {
        rec->SetName(TranslateByHook("delete all graphics"));
        rec->SetTimeStamp(UndoTimeStamp());
        record = AddUndoRecord(rec);
    } else {
        delete rec;
    }
    // Runs even when no graphic was deleted. Markers that survive are still in the list, so the
    // next WriteXml puts their elements back under the marker layer.
    if (CXmlTreeNode* doc = DocumentElement())
        doc->ClearContent();
    graphicElements.clear();
    return changed;
}

// Removes the selection without a record, so this cannot be undone.
bool CGraphicContainer::RemoveSelected()
{
    return RemoveMatching(nullptr, IsSelectedGraphic, false, true);
}

bool CGraphicContainer::ChangeColor(CGraphicsLayer& layer, TColor color)
{
    auto* rec = new COvgUndoRedoChange(&layer, this);
    std::string name;
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && g->IsSelected()) {
            // The record has to receive the graphic before the pen changes, while it still has the
            // colour that an undo should bring back.
            rec->AddGraphic(g);
            g->SetPenColor(color);
            name = g->GetName();
        }
    if (rec->GetCount() == 0) {
        delete rec;
        return false;
    }
    // name holds the last graphic changed, so it is used only when there was exactly one. A single
    // circle gives "change circle color"; two graphics give the text for multiple objects.
    std::string recordName =
        rec->GetCount() == 1 ? ColorUndoName(name) : std::string("change multiple graphic objects color");
    rec->SetTimeStamp(UndoTimeStamp());
    rec->SetName(Translated(recordName));
    AddUndoRecord(rec);
    return true;
}

bool CGraphicContainer::ChangeLineWidth(CGraphicsLayer& layer, int width)
{
    auto* rec = new COvgUndoRedoChange(&layer, this);
    std::string name;
    for (const TOVGGraphPtr& g : graphics)
        if (g.IsValid() && g->IsSelected()) {
            // As in ChangeColor, the graphic enters the record while it still has its old width.
            rec->AddGraphic(g);
            g->SetPenWidth(width);
            name = g->GetName();
        }
    if (rec->GetCount() == 0) {
        delete rec;
        return false;
    }
    std::string recordName =
        rec->GetCount() == 1 ? LineWidthUndoName(name) : std::string("change multiple graphic objects line width");
    rec->SetTimeStamp(UndoTimeStamp());
    rec->SetName(Translated(recordName));
    AddUndoRecord(rec);
    return true;
}

// Takes ownership of the record, so callers must not delete it afterwards. Records already undone
// are dropped first: with three records and two undone, adding one leaves the oldest and the new
// one.
CSafePtr<CUndoRedo> CGraphicContainer::AddUndoRecord(COvgUndoRedo* record)
{
    CSafePtr<CUndoRedo> shared(record);
    undoList.erase(undoPos, undoList.end());
    undoList.push_back(shared);
    // Needed because undoPos may have pointed at a record that was just erased; at the end it
    // marks the new record as the next to undo.
    undoPos = undoList.end();
    Notify(101, "");
    return shared;
}

// The position moves back before the record runs, and the record stays in the list until a new one
// is added or the history is cleared. False means that nothing is left to undo.
bool CGraphicContainer::Undo()
{
    if (undoPos == undoList.begin())
        return false;
    --undoPos;
    // Holding its own pointer keeps the record alive while its Undo calls back into the container.
    CSafePtr<CUndoRedo> record = *undoPos;
    if (record.IsValid())
        record->Undo();
    return true;
}

void CGraphicContainer::ClearUndo()
{
    undoList.clear();
    // Clearing invalidates an iterator that pointed at a record, so the position has to be set
    // again.
    undoPos = undoList.end();
}

bool CGraphicContainer::GetLastUndoTimeStamp(std::int64_t& stamp)
{
    try {
        if (undoPos == undoList.begin())
            return false;
        // The record before undoPos is the one that Undo would run next, not necessarily the last
        // in the list. The output is written only when true is returned.
        const CSafePtr<CUndoRedo>& record = *std::prev(undoPos);
        if (!record.IsValid())
            return false;
        stamp = record->GetTimeStamp();
        return true;
    } catch (...) {
        return false;
    }
}

bool CGraphicContainer::GetLastUndoName(std::string& name)
{
    try {
        if (undoPos == undoList.begin())
            return false;
        const CSafePtr<CUndoRedo>& record = *std::prev(undoPos);
        if (!record.IsValid())
            return false;
        name = record->GetName();
        return true;
    } catch (...) {
        return false;
    }
}

// Finds the graphic by object identity, not by content, and reads the stored state into that same
// object, so other holders of the pointer see it too. A graphic that is no longer listed gives
// false.
bool CGraphicContainer::RestoreGraphic(const TOVGGraphPtr& graphic, const std::string& xmlText)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    node->ParseXml(xmlText, false);
    for (const TOVGGraphPtr& g : graphics)
        if (g.Get() == graphic.Get() && g.IsValid()) {
            g->ReadXml(node);
            return true;
        }
    return false;
}

// Only the list changes here. An element recorded in graphicElements stays in the document until
// the next WriteXml finds that no listed graphic writes it.
bool CGraphicContainer::RemoveGraphic(const TOVGGraphPtr& graphic)
{
    for (auto it = graphics.begin(); it != graphics.end(); ++it)
        if (it->Get() == graphic.Get() && it->IsValid()) {
            graphics.erase(it);
            current.Reset();
            return true;
        }
    return false;
}

// The graphic goes to the end of the list, so one that is put back does not return to its former
// place in the drawing order.
void CGraphicContainer::AppendGraphic(TOVGGraphPtr graphic)
{
    if (graphic.IsValid())
        graphics.push_back(graphic);
}
