// The events of the tool selector, the navigator and the image controller
// that the container passes on to the active image form, and the colour maps
// listed under the pseudo-colour action.

#include "container/RQComponentContainer.h"

namespace {

// Passes events of the image tools, the navigator and the image controller on to the document
// forms. Handlers meant for the active image form look it up anew through FormManager at each
// event and skip the form's part without one, while a cursor change goes to each child form that
// has a kind. Slice and projection changes also check the navigator's mode, so that the two do not
// mix. A user's slice change switches the form's scrolling mode on, and RQScoutSliceChangeEnd
// switches it off again.
constexpr int kLocationKeepsScout = 1;
constexpr int kLocationFollowsScout = 2;

}  // namespace

void TRQComponentContainer::RQImageControllerHistogramScaleChange()
{
    if (ImageController && OptionsDialog) {
        OptionsDialog->SetUseLogarithmicHistogramScale(ImageController->GetLogarithmicHistogramScale());
    }
}

void TRQComponentContainer::RQImageToolzActiveCursorChange(int cursor)
{
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    if (!area) {
        return;
    }
    for (int i = 0; i < area->GetChildCount(); ++i) {
        IRQDocumentForm* form = area->GetChildForm(i);
        if (form && form->GetFormKind() != rqfkNone) {
            form->SetImageCursor(cursor);
        }
    }
}

void TRQComponentContainer::RQImageToolzZoomLimitHit(IRQDocumentForm* sender)
{
    if (sender && sender->GetFormKind() != rqfkNone) {
        sender->ShowZoomLimitHint();
    }
}

// The sizes are zeroed before the form is looked up, so without an active image form the caller
// gets 0 by 0 and not its old values.
void TRQComponentContainer::RQImageToolzQueryFormMinSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        TRQFormSize size = form->GetMinimumOuterSize();
        width = size.Width;
        height = size.Height;
    }
}

void TRQComponentContainer::RQScoutActiveProjIndexChange()
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    if (form && Navigator && Navigator->GetMode() == IRQNavigator::smProjection) {
        form->Perform("ShowProjection", Navigator->GetActiveProjIndex());
    }
}

void TRQComponentContainer::RQScoutSliceChange(int activeLocType, bool changedByUser)
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    if (!form || !Navigator || Navigator->GetMode() != IRQNavigator::smSlice) {
        return;
    }
    if (changedByUser) {
        form->Perform("SetScrollingMode", 1);
        // Only these two location types hand the navigator's position to the form; for another
        // type a default-made TRQSlicePosition is sent in its place.
        bool located = activeLocType == kLocationKeepsScout || activeLocType == kLocationFollowsScout;
        form->SetSlicePosition(located ? Navigator->GetSlicePosition() : TRQSlicePosition());
        form->Perform("ShowSlice", Navigator->GetActiveSlice());
    } else if (activeLocType == kLocationFollowsScout) {
        // A change not made by the user sends no ShowSlice and leaves the scrolling mode alone; it
        // only passes on a position, and only for the following type. The first row of the local
        // copy is set to -1, while the rest goes through as the navigator gave it.
        TRQSlicePosition position = Navigator->GetSlicePosition();
        for (int& value : position.Values[0]) {
            value = -1;
        }
        form->SetSlicePosition(position);
    }
}

void TRQComponentContainer::RQScoutSliceChangeEnd(int activeLocType)
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    if (!form) {
        return;
    }
    form->Perform("SetScrollingMode", 0);
    // The keeping type replaces the position with a default one once scrolling ends, while the
    // following type leaves the last one on the form. The navigator's mode is not checked here, so
    // scrolling ends even if the mode changed meanwhile.
    if (activeLocType == kLocationKeepsScout) {
        form->SetSlicePosition(TRQSlicePosition());
    }
}

void TRQComponentContainer::RQScoutNavViewAreaChange(bool changed)
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    if (changed && form && Navigator) {
        int x = 0;
        int y = 0;
        Navigator->GetSliceViewAreaTopLeft(x, y);
        form->MoveViewTo(x, y);
    }
}

void TRQComponentContainer::RQScoutSliceLockClick(int index)
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    if (form && Navigator && Navigator->GetMode() == IRQNavigator::smSlice) {
        // The given index is shown as it is; the navigator's active slice is not asked for.
        form->Perform("ShowSlice", index);
    }
}

void TRQComponentContainer::RQScoutAdd3DMeasurement(const std::string& guid, const TRQPoint3D& start,
                                                    const TRQPoint3D& end)
{
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->Add3DMeasurement(guid, start, end);
    }
    // The measurement is placed: back to the point tool, with or without a form.
    if (State) {
        State->SetActiveTool(rqatPoint);
    }
}

void TRQComponentContainer::RQScoutChangeActive3DMeasurement(const std::string& guid)
{
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->SetActive3DMeasurement(guid);
    }
}

void TRQComponentContainer::RQScoutMove3DMeasurement(const std::string& guid, const TRQPoint3D& start,
                                                     const TRQPoint3D& end)
{
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->Move3DMeasurement(guid, start, end);
    }
}

void TRQComponentContainer::RQScoutMove3DMeasurementText(const std::string& guid,
                                                         const TRQMeasurementLabelPosition& position)
{
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->Move3DMeasurementText(guid, position);
    }
}

void TRQComponentContainer::RQScoutEdit3DMeasurementText(const std::string& guid)
{
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->Edit3DMeasurementText(guid);
    }
}

// False means that there is no colour map container or that loading failed. A missing toolbar is
// no failure: the maps are loaded and no items are added.
bool TRQComponentContainer::LoadPseudoColorItems()
{
    if (!ColorMapContainer || !ColorMapContainer->LoadColorMaps(SettingsPath + "colormaps")) {
        return false;
    }
    if (ToolbarContainer) {
        for (const std::string& name : ColorMapContainer->GetColorMapNames()) {
            ToolbarContainer->AddMultiSelectItem("ActionSetPseudoColor", name);
        }
    }
    return true;
}
