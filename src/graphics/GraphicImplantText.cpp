/*
 * Sets the font size before the base class places the text, then clears its styles.
 */
#include "graphics/GraphicImplantText.h"

#include "graphics/GraphicsLayer.h"

void CGraphicImplantText::AddPoint(CGraphicsLayer& layer, const CGPoint& pt)
{
    layer.SetFontSize(layer.GetFontScale() * 10);
    CGraphicText::AddPoint(layer, pt);
    fontStyles.Clear();
}
