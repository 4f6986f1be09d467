/*
 * Supplies the default behaviour of graphics, the table of creators and the loading of a graphic
 * from its XML element. CreateGraphic passes the type name to the registered creators until one
 * returns an object, which then reads its own state from the element. Reading may call
 * CreateGraphic again for nested graphics, so a per-thread counter limits the depth. Skipped
 * graphics are noted in the innermost open load report of the same thread.
 */
#include "graphics/Graphic.h"

#include <cstring>
#include <mutex>

#include "graphics/GraphicsLayer.h"

namespace {

constexpr int kCreatorSlots = 20;
// The extra entry keeps a null terminator possible when all 20 slots are filled.
tGraphicCreator gCreators[kCreatorSlots + 1] = {};

// Counts the ReadXml calls now running under CreateGraphic on this thread.
thread_local int tCreateDepth = 0;
thread_local CGraphicLoadReport* tOpenReport = nullptr;

struct tDepthGuard
{
    tDepthGuard() { ++tCreateDepth; }
    ~tDepthGuard() { --tCreateDepth; }
};

} // namespace

CGraphic::~CGraphic() = default;

std::string CGraphic::GetXml()
{
    tXmlTreeNodePtr element = WriteXml();
    // An empty element from WriteXml also replaces the held one, and the returned text is then
    // empty.
    xmlNode = element;
    return xmlNode.IsValid() ? xmlNode->GetXml() : std::string();
}

void CGraphic::CreateClick(CGraphicsLayer& layer, const CGPoint& pt, TShiftState*)
{
    AddPoint(layer, pt);
}

void CGraphic::AddPointAt(CGraphicsLayer& layer, const CGPoint& pt, double)
{
    AddPoint(layer, pt);
}

void CGraphic::CreateMoveAt(CGraphicsLayer& layer, const CGPoint& pt, double)
{
    CreateMove(layer, pt);
}

void CGraphic::SetText(const std::string&) {}
void CGraphic::PlaceText(CGraphicsLayer&, const CGPoint&, const std::string&) {}
void CGraphic::SetPenColor(TColor) {}
TColor CGraphic::GetPenColor()
{
    return 0;
}
bool CGraphic::IsFullySelected()
{
    return false;
}
TOVGGraphPtr CGraphic::GetSelectedPart()
{
    return TOVGGraphPtr();
}
int CGraphic::GetDragPart()
{
    return 0;
}
void CGraphic::SetSelectOnCreate(bool on)
{
    selectOnCreate = on;
}
bool CGraphic::GetSelectOnCreate()
{
    return selectOnCreate;
}
bool CGraphic::FinishCreate(CGraphicsLayer&)
{
    return false;
}
bool CGraphic::IsMeasurement()
{
    return false;
}
bool CGraphic::IsImplant()
{
    return false;
}
bool CGraphic::IsMarker()
{
    return false;
}
void CGraphic::SetCalibrated(bool) {}
void CGraphic::SetCalibrationChanged(bool) {}
void CGraphic::SetPlacing(bool) {}
std::string CGraphic::GetName()
{
    return displayName;
}

CXmlTreeNode& CGraphic::EnsureXmlNode()
{
    // An element that was loaded is kept, so writing changes it in place.
    if (!xmlNode.IsValid())
        xmlNode = tXmlTreeNodePtr(new CXmlTreeNode("graphic"));
    return *xmlNode;
}

int RegisterGraphicCreator(tGraphicCreator creator)
{
    int i = 0;
    // Stops at the first free slot, at the same creator, or at the end of the table.
    while (i < kCreatorSlots && gCreators[i] != nullptr && gCreators[i] != creator)
        ++i;
    if (i < kCreatorSlots && gCreators[i] == creator)
        return 1;
    if (i >= kCreatorSlots)
        return 2;
    gCreators[i] = creator;
    gCreators[i + 1] = nullptr;
    return 0;
}

CGraphic* CreateGraphicByType(const char** cursor)
{
    // The first creator to return an object wins, so registration order decides when two accept
    // the same name.
    for (int i = 0; i < kCreatorSlots && gCreators[i] != nullptr; ++i)
        if (CGraphic* graphic = gCreators[i](cursor))
            return graphic;
    return nullptr;
}

bool AcceptTypeName(const char** cursor, const char* typeName)
{
    while (**cursor == ' ' || **cursor == '\t' || **cursor == ',')
        ++*cursor;
    // Equality with the cursor means the text begins with the name; a match further on is refused.
    const char* found = std::strstr(*cursor, typeName);
    if (found != *cursor)
        return false;
    // Keeps a name from accepting a longer one: "Line" does not match "LineArrow".
    char after = (*cursor)[std::strlen(typeName)];
    return after == '\0' || after == '\t' || after == ' ' || after == ',';
}

TOVGGraphPtr CreateGraphic(tXmlTreeNodePtr element)
{
    if (!element.IsValid() || element->GetName() != "graphic")
        return TOVGGraphPtr();
    std::string type = element->AttributeValueRef("type");
    if (type.empty())
        return TOVGGraphPtr();
    // The outermost graphic is read at depth 0, so four levels load and a fifth is skipped.
    if (tCreateDepth >= kMaxGraphicNesting) {
        CGraphicLoadReport::Add("graphic \"" + type + "\" nested too deep: skipped");
        return TOVGGraphPtr();
    }
    const char* cursor = type.c_str();
    CGraphic* graphic = CreateGraphicByType(&cursor);
    if (!graphic)
        return TOVGGraphPtr();
    // The pointer takes ownership before ReadXml runs, so an exception there does not leak the
    // graphic; the guard lowers the depth again in that case too.
    TOVGGraphPtr result(graphic);
    tDepthGuard guard;
    graphic->ReadXml(element);
    return result;
}

TOVGGraphPtr CreateGraphicFromXmlText(const std::string& xmlText)
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    node->ParseXml(xmlText, false);
    return CreateGraphic(node);
}

CGraphicLoadReport::CGraphicLoadReport() : previous(tOpenReport)
{
    tOpenReport = this;
}

CGraphicLoadReport::~CGraphicLoadReport()
{
    // Reports form a stack through previous, so they must end in reverse order of opening, on the
    // thread that opened them.
    tOpenReport = previous;
}

void CGraphicLoadReport::Add(const std::string& line)
{
    if (tOpenReport)
        tOpenReport->lines.push_back(line);
}
