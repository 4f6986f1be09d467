/*
 * Passes display queries, visibility switches and graphic commands on to the view that ShownView
 * names at that moment. The view keeps the state; nothing is stored here, so in a window whose
 * shown view changes the answers change with it. A visibility setter works in a fixed order: it
 * changes the view, reports the state change, and then may ask for another tool.
 */
#include "documents/ViewImageDocument.h"

// Without a view each of these queries answers false, so false can also mean that nothing is
// shown.
bool TRQViewImageDocument::GetUseColorMap() { return ShownView() && ShownView()->GetUseColorMap(); }
bool TRQViewImageDocument::GetPseudoColorsVisible() { return ShownView() && ShownView()->GetPseudoColorsVisible(); }
bool TRQViewImageDocument::GetDrawingsVisible() { return ShownView() && ShownView()->GetDrawingsVisible(); }
bool TRQViewImageDocument::GetMeasurementsVisible() { return ShownView() && ShownView()->GetMeasurementsVisible(); }
bool TRQViewImageDocument::GetImplantsVisible() { return ShownView() && ShownView()->GetImplantsVisible(); }
bool TRQViewImageDocument::GetMarkersVisible() { return ShownView() && ShownView()->GetMarkersVisible(); }
bool TRQViewImageDocument::GetRoisVisible() { return ShownView() && ShownView()->GetRoisVisible(); }
bool TRQViewImageDocument::GetInverted() { return ShownView() && ShownView()->GetInverted(); }
bool TRQViewImageDocument::IsFiltered() { return ShownView() && ShownView()->IsFiltered(); }
bool TRQViewImageDocument::GetBadPixelCorrection() { return ShownView() && ShownView()->GetBadPixelCorrection(); }

void TRQViewImageDocument::SetDrawingsVisible(bool on)
{
    // The view is set before StateChanged, so a listener that asks GetDrawingsVisible in response
    // gets the new value. The report goes out even when there is no view.
    if (IRQDocumentView* view = ShownView())
        view->SetDrawingsVisible(on);
    StateChanged(14);
    // A drawing tool must not stay active on hidden drawings, so hiding them falls back to the
    // point tool. Showing them again does not bring the old tool back.
    if (!on && IsDrawingToolActive())
        RequestActiveTool(rqtool::Point);
}

void TRQViewImageDocument::SetMeasurementsVisible(bool on)
{
    if (IRQDocumentView* view = ShownView())
        view->SetMeasurementsVisible(on);
    StateChanged(15);
    if (!on && IsMeasurementToolActive())
        RequestActiveTool(rqtool::Point);
}

void TRQViewImageDocument::SetImplantsVisible(bool on)
{
    if (IRQDocumentView* view = ShownView())
        view->SetImplantsVisible(on);
    StateChanged(16);
    if (!on && IsImplantToolActive())
        RequestActiveTool(rqtool::Point);
}

void TRQViewImageDocument::SetMarkersVisible(bool on)
{
    if (IRQDocumentView* view = ShownView())
        view->SetMarkersVisible(on);
    // Unlike the other visibility setters, this one leaves the active tool alone.
    StateChanged(17);
}

void TRQViewImageDocument::SetRoisVisible(bool on)
{
    if (IRQDocumentView* view = ShownView())
        view->SetRoisVisible(on);
    StateChanged(18);
    if (!on && IsRoiToolActive())
        RequestActiveTool(rqtool::Point);
}

void TRQViewImageDocument::SetDrawingColor(std::uint32_t colour)
{
    // Colour and line width go to the view without a state report; with no view the value is
    // dropped, not kept for a later one.
    if (IRQDocumentView* view = ShownView())
        view->SetDrawingColor(colour);
}

void TRQViewImageDocument::SetLineWidth(int width)
{
    if (IRQDocumentView* view = ShownView())
        view->SetLineWidth(width);
}

void TRQViewImageDocument::DeleteSelectedGraphic()
{
    if (IRQDocumentView* view = ShownView())
        view->DeleteSelectedItem();
    // The same three codes are reported for one deleted graphic as for all of them, and also when
    // there was no view to delete from.
    for (int code : {21, 22, 29})
        StateChanged(code);
}

void TRQViewImageDocument::DeleteAllGraphics()
{
    if (IRQDocumentView* view = ShownView())
        view->DeleteAllItems();
    for (int code : {21, 22, 29})
        StateChanged(code);
}
