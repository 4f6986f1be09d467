/*
 * Maps the lens shapes to fixed names and back; known lets a caller tell a real "rsEllipse" from
 * the fallback, which returns the same value.
 */
#include "view/RoiEnums.h"

std::string RoiToolShapeToText(TRQRoiToolShape shape)
{
    switch (shape) {
    case rsSquare:
        return "rsSquare";
    case rsEllipse:
        return "rsEllipse";
    }
    return std::string();
}

TRQRoiToolShape TextToRoiToolShape(const std::string& text, bool& known)
{
    known = text == "rsSquare" || text == "rsEllipse";
    return text == "rsSquare" ? rsSquare : rsEllipse;
}
