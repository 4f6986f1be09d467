/*
 * Holds the state a tomography series window shares with its viewer and tells the outside when it
 * changes. Display setters change the viewer first and then send a numbered code through
 * StateChanged. The enabled actions are recomputed from a snapshot of the current state, so code
 * that alters one of its inputs has to call UpdateEnabledActions or send code 12. Patient and
 * study must be set before ContentLoaded, and can be replaced only after ResetContents.
 */
#include "tomo/RQCustomZQMDocument.h"

#include <cmath>

#include "documents/DocumentMessages.h"
#include "documents/FormActions.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"
#include "tomo/ZQMProjectionRules.h"
#include "view/RQImageStubInterface.h"

TRQCustomZQMDocument::TRQCustomZQMDocument() = default;

TRQCustomZQMDocument::~TRQCustomZQMDocument() = default;

bool TRQCustomZQMDocument::SetPatientAndStudy(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    if (Loaded || !patient.Get() || !study.Get()) {
        return false;
    }
    Patient = patient;
    Study = study;
    // Every window of one patient shares its caption colours.
    SetCaptionColorGroup(RecordGuidText(patient));
    return true;
}

bool TRQCustomZQMDocument::IsSeriesGuid(const std::string& guid)
{
    // An empty own GUID matches nothing, so a document without a series does not answer to an
    // empty argument.
    const std::string own = GetSeriesGuidText();
    return !own.empty() && GuidTextEqual(own, guid);
}

bool TRQCustomZQMDocument::IsStudyGuid(const std::string& guid)
{
    const std::string own = RecordGuidText(Study);
    return !own.empty() && GuidTextEqual(own, guid);
}

void TRQCustomZQMDocument::RefreshCaption()
{
    UpdateCaption();
    CaptionUpdated();
}

bool TRQCustomZQMDocument::HasCurrentImage() { return Viewer && Viewer->GetLastSelectedIndex() >= 0; }

TZQMActionState TRQCustomZQMDocument::GetActionState()
{
    TZQMActionState state;
    state.Loaded = Loaded;
    state.ViewMode = GetViewMode();
    state.AngleAdjust = GetAngleAdjustMode();
    state.HasImage = HasCurrentImage();
    state.SavedOrReadOnly = GetSaveStatus() == 2 || IsReadOnly();
    state.FitToView = Viewer && Viewer->GetFitToView();
    state.AnyBookmarked = GetBookmarkedCount() > 0;
    state.BookmarkFilter = GetDisplayOnlyBookmarked();
    state.PanoramaAssociated = PanoramaAssociated;
    return state;
}

void TRQCustomZQMDocument::UpdateEnabledActions()
{
    EnabledNames = ComputeEnabledActions(GetActionState());
    BeginCapabilityUpdate();
    // Clearing first takes away the capabilities of actions that are no longer in the new list;
    // the loop itself only switches on.
    ClearCapabilities();
    for (const std::string& name : EnabledNames) {
        const int code = FormActionCode(name);
        // A name without a form action code remains in EnabledNames but sets no capability.
        if (code >= 0) {
            SetCapability(code, true);
        }
    }
    EndCapabilityUpdate();
}

std::vector<bool> TRQCustomZQMDocument::GetBookmarks()
{
    std::vector<bool> marks;
    const int count = GetImageCount();
    // Without a viewer the list is empty, whatever the image count says.
    for (int i = 0; Viewer && i < count; ++i) {
        marks.push_back(Viewer->GetImageBookmarked(i));
    }
    return marks;
}

int TRQCustomZQMDocument::GetBookmarkedCount()
{
    int count = 0;
    for (bool mark : GetBookmarks()) {
        count += mark ? 1 : 0;
    }
    return count;
}

bool TRQCustomZQMDocument::IsSelectedImageBookmarked()
{
    if (!Loaded || !Viewer) {
        return false;
    }
    const int index = Viewer->GetLastSelectedIndex();
    return index >= 0 && Viewer->GetImageBookmarked(index);
}

bool TRQCustomZQMDocument::GetDisplayOnlyBookmarked() { return Viewer && Viewer->GetDisplayOnlyBookmarked(); }

void TRQCustomZQMDocument::SetDisplayOnlyBookmarked(bool value)
{
    if (!Viewer || value == Viewer->GetDisplayOnlyBookmarked()) {
        return;
    }
    Viewer->SetDisplayOnlyBookmarked(value);
    StateChanged(27);
    // The selection moves to the first bookmarked image when the filter goes on and also when it
    // goes off. The actions follow last because they depend on both the filter and the selection.
    Viewer->SetLastSelectedIndex(GetFirstBookmarkedIndex());
    UpdateEnabledActions();
}

bool TRQCustomZQMDocument::UpdatePanoramaAssociation()
{
    const bool before = PanoramaAssociated;
    const std::string vtStudy = GetVTStudyGuid();
    std::string panorama;
    PanoramaAssociated = !vtStudy.empty() && GetAssociatedPanorama(vtStudy, panorama);
    // Tells whether the answer changed, not whether a panorama is associated: true before and
    // after gives false.
    return before != PanoramaAssociated;
}

void TRQCustomZQMDocument::StartProgress(int kind)
{
    ProgressPosition = 0;
    ProgressKind = kind;
    StateChanged(20);
}

void TRQCustomZQMDocument::SetProgress(int percent)
{
    ProgressPosition = percent;
    // Outside a running progress the position is stored without telling anyone.
    if (ProgressKind != pkNone) {
        StateChanged(20);
    }
}

void TRQCustomZQMDocument::CopyStepDone(int index, bool ok, int& done, int count, bool& result)
{
    if (!ok) {
        // The result is only ever cleared, so the caller starts with true and one failed image
        // decides the whole copy. The index counts from 0, the message from 1.
        result = false;
        docmsg::Show(ZQMFormatCount(Translate("Image number %d could not be copied."), {index + 1}), docmsg::Warning,
                     docmsg::Ok);
    }
    // Failed images count as done too, so the progress still reaches the end. With three images
    // the steps show 33, 67 and 100; a count of 0 shows 100 without dividing.
    ++done;
    SetProgress(count > 0 ? static_cast<int>(std::lround(100.0 * done / count)) : 100);
}

void TRQCustomZQMDocument::EndProgress()
{
    ProgressPosition = 0;
    ProgressKind = pkNone;
    StateChanged(20);
}

void TRQCustomZQMDocument::ViewerProgressStart(int minimum, int maximum)
{
    // The range must be stored before positions arrive, as ViewerProgressPosition turns them into
    // percent with it.
    ProgressMin = minimum;
    ProgressMax = maximum;
    StartProgress(pkViewerLut);
}

void TRQCustomZQMDocument::ViewerProgressPosition(int position)
{
    SetProgress(ZQMProgressPercent(position, ProgressMin, ProgressMax));
}

void TRQCustomZQMDocument::SetCursorInfo(bool valid, int x, int y, int value)
{
    CursorInfoValid = valid;
    CursorPosition = {x, y};
    CursorValue = value;
    StateChanged(9);
}

void TRQCustomZQMDocument::StateChanged(int code)
{
    // The actions are refreshed before the base class passes the code on, so they are current by
    // then.
    if (code == 12) {
        UpdateEnabledActions();
    }
    TRQImageDocument::StateChanged(code);
}

int TRQCustomZQMDocument::GetActiveTool() { return Viewer ? Viewer->GetActiveTool() : rqtool::Point; }

void TRQCustomZQMDocument::SetActiveTool(int tool)
{
    if (!Viewer || tool == Viewer->GetActiveTool()) {
        return;
    }
    Viewer->SetActiveTool(tool);
    if (tool == rqtool::ColorPick && IsFormActive()) {
        SetPseudoColorsVisible(true);
    }
}

TRQCustomImageInterface* TRQCustomZQMDocument::GetCustomImageInterface()
{
    return Viewer ? Viewer->GetImageInterface() : nullptr;
}

TRQImageStubInterface* TRQCustomZQMDocument::GetImageStubInterface() { return GetCustomImageInterface(); }

bool TRQCustomZQMDocument::GetFitToView() { return Viewer && Viewer->GetFitToView(); }

void TRQCustomZQMDocument::SetFitToView(bool on)
{
    if (!Viewer || Viewer->GetFitToView() == on) {
        return;
    }
    Viewer->SetFitToView(on);
    StateChanged(11);
    UpdateEnabledActions();
    // The viewer is asked again, so the pan tool is dropped only if fitting really took effect.
    if (Viewer->GetFitToView() && GetActiveTool() == rqtool::Pan) {
        RequestActiveTool(rqtool::Point);
    }
}

void TRQCustomZQMDocument::ContentLoaded()
{
    // Set before ImageLoaded, so methods it may reach that check Loaded already work.
    Loaded = true;
    ImageLoaded();
}

void TRQCustomZQMDocument::ResetContents()
{
    // Clearing this lets SetPatientAndStudy accept a new pair. The viewer is not touched and no
    // state code is sent from here.
    Loaded = false;
    Patient = CSafePtr<CPatient>();
    Study = CSafePtr<CStudy>();
    CursorInfoValid = false;
    CursorPosition = {};
    CursorValue = 0;
    ProgressPosition = 0;
    ProgressKind = pkNone;
    ProgressMin = 0;
    ProgressMax = 100;
    PanoramaAssociated = false;
    AssociationBusy = false;
    EnabledNames.clear();
    ClearCapabilities();
}
