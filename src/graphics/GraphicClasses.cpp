// The creators of every graphic class, registered in one explicit call.

#include "graphics/Graphic.h"
#include "graphics/GraphicAngle.h"
#include "graphics/GraphicArrow.h"
#include "graphics/GraphicBallMarker.h"
#include "graphics/GraphicCircle.h"
#include "graphics/GraphicFreeLine.h"
#include "graphics/GraphicImplant.h"
#include "graphics/GraphicImplantText.h"
#include "graphics/GraphicLine.h"
#include "graphics/GraphicMeasureImplant.h"
#include "graphics/GraphicMeasureLine.h"
#include "graphics/GraphicMeasureMultiLine.h"
#include "graphics/GraphicRectangle.h"
#include "graphics/GraphicText.h"

namespace {

// Shared body of the creators below. The object is built only when AcceptTypeName accepts the
// name; a null result tells the caller that this class does not match. The new object comes back
// as a raw pointer, so the caller takes ownership.
template <class T> CGraphic* CreateIfNamed(const char** cursor, const char* typeName)
{
    return AcceptTypeName(cursor, typeName) ? new T() : nullptr;
}

// Each creator is a plain function because the registration table holds tGraphicCreator values; it
// ties one type name to one class.
CGraphic* CreateLine(const char** cursor)
{
    return CreateIfNamed<CGraphicLine>(cursor, "Line");
}
CGraphic* CreateMeasureLine(const char** cursor)
{
    return CreateIfNamed<CGraphicMeasureLine>(cursor, "MeasureLine");
}
CGraphic* CreateText(const char** cursor)
{
    return CreateIfNamed<CGraphicText>(cursor, "Text");
}
CGraphic* CreateMeasureText(const char** cursor)
{
    return CreateIfNamed<CGraphicMeasureText>(cursor, "MeasureText");
}
CGraphic* CreateMeasureMultiLine(const char** cursor)
{
    return CreateIfNamed<CGraphicMeasureMultiLine>(cursor, "MeasureMultiLine");
}
CGraphic* CreateAngle(const char** cursor)
{
    return CreateIfNamed<CGraphicAngle>(cursor, "Angle");
}
CGraphic* CreateFreeLine(const char** cursor)
{
    return CreateIfNamed<CGraphicFreeLine>(cursor, "FreeLine");
}
CGraphic* CreateCircle(const char** cursor)
{
    return CreateIfNamed<CGraphicCircle>(cursor, "Circle");
}
CGraphic* CreateBallMarker(const char** cursor)
{
    return CreateIfNamed<CGraphicBallMarker>(cursor, "BallMarker");
}
CGraphic* CreateRectangle(const char** cursor)
{
    return CreateIfNamed<CGraphicRectangle>(cursor, "Rectangle");
}
CGraphic* CreateMeasureImplant(const char** cursor)
{
    return CreateIfNamed<CGraphicMeasureImplant>(cursor, "MeasureImplant");
}
CGraphic* CreateImplantWidthText(const char** cursor)
{
    return CreateIfNamed<CGraphicImplantWidthText>(cursor, "ImplantWidthText");
}
// The type name has Text before Height, unlike the class name and the width variant. The string is
// what gets compared, so changing it would stop elements that carry this name from being created.
CGraphic* CreateImplantHeightText(const char** cursor)
{
    return CreateIfNamed<CGraphicImplantHeightText>(cursor, "ImplantTextHeight");
}
CGraphic* CreateImplant(const char** cursor)
{
    return CreateIfNamed<CGraphicImplant>(cursor, "Implant");
}
CGraphic* CreateArrow(const char** cursor)
{
    return CreateIfNamed<CGraphicArrow>(cursor, "Arrow");
}

} // namespace

void RegisterGraphicClasses()
{
    // A static local is initialised once, so the table is registered on the first call and later
    // calls do nothing. That lets the container call this from its constructor, ReadXml and
    // AddNewGraphic alike.
    static const bool registered = [] {
        // A creator missing from this table is never registered, so a new class needs both a
        // function above and an entry here.
        const tGraphicCreator creators[] = {
            CreateAngle, CreateArrow, CreateLine, CreateMeasureLine, CreateMeasureMultiLine, CreateMeasureText,
            CreateText, CreateFreeLine, CreateCircle, CreateBallMarker, CreateRectangle,
            CreateMeasureImplant, CreateImplantWidthText, CreateImplantHeightText,
            CreateImplant,
        };
        for (tGraphicCreator creator : creators)
            RegisterGraphicCreator(creator);
        // The value carries no result; it gives the static something to be initialised with.
        return true;
    }();
    (void)registered;
}
