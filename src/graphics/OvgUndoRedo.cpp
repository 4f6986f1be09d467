/*
 * Collects the graphics of one operation, skipping those that report themselves invalid, and on
 * Undo passes each to the container for the reverse step before a single redraw, which needs a
 * layer.
 */
#include "graphics/OvgUndoRedo.h"

#include "graphics/GraphicContainer.h"

void COvgUndoRedoCreate::AddGraphic(const TOVGGraphPtr& graphic)
{
    if (graphic.IsValid())
        items.push_back(graphic);
}

void COvgUndoRedoCreate::Undo()
{
    for (const TOVGGraphPtr& g : items)
        container->RemoveGraphic(g);
    if (layer)
        container->Draw(*layer);
}

void COvgUndoRedoDelete::AddGraphic(const TOVGGraphPtr& graphic)
{
    if (graphic.IsValid())
        items.push_back(graphic);
}

void COvgUndoRedoDelete::Undo()
{
    for (const TOVGGraphPtr& g : items)
        container->AppendGraphic(g);
    if (layer)
        container->Draw(*layer);
}

void COvgUndoRedoChange::AddGraphic(const TOVGGraphPtr& graphic)
{
    if (graphic.IsValid())
        objects.push_back(tUndoObject{graphic, graphic->GetXml()});
}

void COvgUndoRedoChange::Undo()
{
    // Restores in the order of adding, so a graphic added twice ends with the text captured last.
    for (const tUndoObject& o : objects)
        container->RestoreGraphic(o.graphic, o.xmlText);
    if (layer)
        container->Draw(*layer);
}
