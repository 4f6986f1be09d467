// The projection window's reconstruction start: the checks before a task is
// asked for, the fiducial-quality warning, the ignore flag of an image and
// the save that reconstruction tasks in the queue may forbid.

#include "tomo/RQProjSeriesDocument.h"

#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"
#include "settings/Translator.h"

namespace {

// The four counters come back together from one call; just the marker count, which stands for the
// fiducials in this file, is passed on.
int MarkerCount(const CSafePtr<CXmlTreeNode>& xml)
{
    int drawings = 0;
    int measurements = 0;
    int implants = 0;
    int markers = 0;
    GetOverlayGraphicCounts(xml, drawings, measurements, implants, markers);
    return markers;
}

// Closing the message or answering No both count as a refusal, since Yes is the sole answer that
// gives true.
bool AskYes(const std::string& text, int type)
{
    return docmsg::Show(Translate(text), type, docmsg::Yes | docmsg::No) == docmsg::ResultYes;
}

void WarnReconstruction(const std::string& text) { docmsg::Show(Translate(text), docmsg::Warning, docmsg::Ok); }

}  // namespace

// Every slot gets an entry, so an index into counts is also a slot index. A slot without info XML
// adds 0 and turns the result to false, but the loop goes on: slots with 4 markers, no XML and 5
// markers give {4, 0, 5} and false.
bool TRQProjSeriesDocument::GetFiducialCounts(std::vector<int>& counts)
{
    counts.clear();
    bool all = true;
    for (int i = 0; i < GetImageCount(); ++i) {
        CSafePtr<CXmlTreeNode> xml;
        if (GetImageXmlAt(i, xml)) {
            counts.push_back(MarkerCount(xml));
        } else {
            counts.push_back(0);
            all = false;
        }
    }
    return all;
}

// Works in two stages. A failure found in the slots ends the start with a warning and no choice.
// After that come the panorama checks, where each problem is put as a question and the answer is
// returned at once, so the user sees one question at most. Without any problem the result is true
// and nothing is shown.
bool TRQProjSeriesDocument::CheckReconstructionStart(const CSafePtr<CXmlTreeNode>& limits)
{
    const int n = GetImageCount();
    TZQMRecoLimits values;
    ZQMReadRecoLimits(limits, n, values);
    std::vector<TZQMRecoSlot> slots(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TZQMRecoSlot& slot = slots[static_cast<std::size_t>(i)];
        CSafePtr<CXmlTreeNode> xml;
        // Empty is set first because the two XML reads below depend on it: an empty slot is never
        // tested as a placeholder and its marker count is 0, so neither call gets an XML that was
        // not filled.
        slot.Empty = !GetImageXmlAt(i, xml);
        // The flag is read from the viewer, not from the XML; without a viewer no slot counts as
        // ignored.
        slot.Ignored = Viewer && Viewer->GetImageIgnored(i);
        slot.Placeholder = !slot.Empty && IsNonExistingImage(xml);
        slot.Markers = slot.Empty ? 0 : MarkerCount(xml);
    }
    // The rule translates its own text through the callback, which is why the failure is shown
    // directly below and not passed through Translate again.
    const std::string failure =
        ZQMRecoStartFailure(slots, values.MinImageCount, [](const std::string& text) { return Translate(text); });
    if (!failure.empty()) {
        docmsg::Show(failure, docmsg::Warning, docmsg::Ok);
        return false;
    }
    if (!PanoramaAssociated) {
        return AskYes("Panorama image has not been associated with this series. Slice scout image cannot be created "
                      "during VT reconstruction. Do you want to start the VT reconstruction anyway?",
                      docmsg::Warning);
    }
    std::string panoramaGuid;
    CSafePtr<CImageSeries> panorama;
    // A failed lookup, an empty GUID and a series that does not load all leave panorama empty;
    // they end in the same question as an image that cannot be read.
    if (GetAssociatedPanorama(GetVTStudyGuid(), panoramaGuid) && !panoramaGuid.empty()) {
        LoadSeriesByGuid(panoramaGuid, panorama, false);
    }
    CSafePtr<CImage> first;
    if (panorama.Get() && panorama->GetImageCount() > 0) {
        // Reading the image may throw. That must not break off the start, so it is treated like a
        // missing image and left to the user.
        try {
            first = panorama->GetImage(0);
        } catch (...) {
            first.Reset();
        }
    }
    if (!first.Get()) {
        return AskYes("Associated panorama image could not be opened. Do you want to start the VT reconstruction "
                      "anyway?",
                      docmsg::Warning);
    }
    // Both limits are inclusive: with a range of 3 to 6, counts of 3 and 6 pass, while 2 and 7
    // lead to the question.
    const int markers = MarkerCount(first->info);
    if (markers < values.PanFiducialMin || markers > values.PanFiducialMax) {
        return AskYes(ZQMFormatCount(Translate("There is an invalid number of fiducials in the associated panorama "
                                               "image (%d - %d required). Do you want to start the VT "
                                               "reconstruction anyway?"),
                                     {values.PanFiducialMin, values.PanFiducialMax}),
                      docmsg::Warning);
    }
    return true;
}

// An empty programGuid means a start by hand, where each needed save is asked for; FindFiducials
// passes a program GUID for the automatic start, and then the saves are forced without a question.
// The order matters: first this series, then its panorama, then the checks, and last the request,
// so that the task is asked for on saved data.
bool TRQProjSeriesDocument::StartReconstruction(const std::string& programGuid)
{
    if (!Series.Get()) {
        return false;
    }
    if (GetSaveStatus() != rqsvSaved) {
        if (!programGuid.empty()) {
            SaveSeries(rqisoForce);
        } else if (AskYes("Series must be saved before VT reconstruction can be started. Do you want to save it now?",
                          docmsg::Information)) {
            SaveSeries(0);
        }
    }
    // The status is read again instead of the save's result, which covers a declined question and
    // a failed save alike.
    if (GetSaveStatus() != rqsvSaved) {
        return false;
    }
    const std::string vtStudy = GetVTStudyGuid();
    bool ok = true;
    std::string panoramaGuid;
    TRQImageDocument* panoramaForm = nullptr;
    // No associated panorama is no obstacle here: ok stays true and CheckReconstructionStart asks
    // about it later.
    if (GetAssociatedPanorama(vtStudy, panoramaGuid) && !panoramaGuid.empty()) {
        // An unsaved panorama shown in another window is saved first.
        if (FindSeriesForm(panoramaGuid, panoramaForm) && panoramaForm && panoramaForm->GetSaveStatus() != rqsvSaved) {
            if (!programGuid.empty()) {
                ok = panoramaForm->SaveImages(rqisoForce);
            } else if (AskYes("Associated panorama image must be saved before VT reconstruction can be started. Do "
                              "you want to save it now?",
                              docmsg::Information)) {
                ok = panoramaForm->SaveImages(rqisoForce);
            } else {
                // Declining the panorama's save cancels the whole start, just as a failed save
                // does.
                ok = false;
            }
        }
    }
    if (!ok) {
        return false;
    }
    CSafePtr<CXmlTreeNode> limits;
    // The callback's result is not looked at; when it is unbound, the check below still runs, with
    // empty limits.
    if (OnGetReconstructionLimits) {
        OnGetReconstructionLimits(this, limits);
    }
    if (!CheckReconstructionStart(limits)) {
        return false;
    }
    return OnRequestReconstruction &&
           OnRequestReconstruction(this, GetSeriesGuidText(), programGuid, GetStudyGuidText(), GetPatientGuidText());
}

// The result tells whether to go on. It is false for a series without slots, or when the question
// is not answered with Yes. With askToContinue false the message is a mere warning and the result
// stays true.
bool TRQProjSeriesDocument::ConfirmFiducialQuality(bool askToContinue)
{
    std::vector<int> counts;
    // The result is dropped on purpose of the count: a slot without XML takes part in the quality
    // message with 0 markers.
    GetFiducialCounts(counts);
    if (counts.empty()) {
        return false;
    }
    const std::string text = ZQMFiducialQualityMessage(counts, askToContinue);
    if (text.empty()) {
        return true;
    }
    if (askToContinue) {
        return AskYes(text, docmsg::Warning);
    }
    WarnReconstruction(text);
    return true;
}

bool TRQProjSeriesDocument::GetSelectedImageIgnored()
{
    const int index = GetSelectedImageIndex();
    return index >= 0 && Viewer && Viewer->GetImageIgnored(index);
}

// Without a series or during a capture the call does nothing and says nothing. The queue is
// checked before the selection, so the warning appears even when no image is selected.
void TRQProjSeriesDocument::SetSelectedImageIgnored(bool flag)
{
    if (!Series.Get() || Capturing) {
        return;
    }
    // The queued reconstructions read the ignore flags as they are.
    if (HasRecoTasksInQueue()) {
        WarnReconstruction("Ignore marker status cannot be changed while there are any VT reconstruction tasks in "
                           "the queue using this VT projection series.");
        return;
    }
    const int index = GetSelectedImageIndex();
    if (index < 0 || !Viewer) {
        return;
    }
    Viewer->SetImageIgnored(index, flag);
    StateChanged(28);
    MarkSeriesChanged();
    // Once set, this flag makes DoImageSave refuse while tasks are queued, which also covers a
    // task that enters the queue between this edit and the save.
    RecoDataModified = true;
}

bool TRQProjSeriesDocument::SaveSeries(TRQImageSaveOptions options)
{
    return Series.Get() && DoImageSave(options, Series);
}

// Both conditions are needed for a refusal: edits that leave the reconstruction data alone can be
// saved while tasks are queued. The flag is cleared after a successful save only, so a failed one
// keeps the protection.
bool TRQProjSeriesDocument::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    if (RecoDataModified && HasRecoTasksInQueue()) {
        WarnReconstruction("Changes cannot be saved because VT reconstruction related data has been modified and there are VT "
             "reconstruction tasks in the queue using this VT projection series.");
        return false;
    }
    // The viewer's pending edits must reach the image XMLs before the base class saves them, or
    // they would be missing from the saved series.
    if (Viewer) {
        Viewer->UpdateImageXml();
    }
    if (!TRQImageDocument::DoImageSave(options, series)) {
        return false;
    }
    RefreshCaption();
    RecoDataModified = false;
    return true;
}

// ---- fiducials and calibration ----

namespace {

// The state codes the window reports.
constexpr int kFiducialIgnoreFlagsState = 28;
// Reported when a search changed image data beyond the fiducials.
constexpr int kFiducialDataState = 37;
// Reported after each successful search, edit or calibration change.
constexpr int kFiducialsState = 45;

void ShowFiducialRefusal(const std::string& text) { docmsg::Show(Translate(text), docmsg::Warning, docmsg::Ok); }

}  // namespace

// The result tells about the search alone: it stays true when the user declines to continue or the
// automatic reconstruction does not start.
bool TRQProjSeriesDocument::FindFiducials()
{
    if (HasRecoTasksInQueue()) {
        ShowFiducialRefusal("Fiducials cannot be searched while there are any VT reconstruction tasks in the queue using this VT projection series.");
        return false;
    }
    if (Viewer) {
        Viewer->UpdateImageXml();
    }
    bool dataChanged = false;
    const bool ok = OnSearchFiducials && OnSearchFiducials(this, Series, dataChanged);
    if (!ok) {
        return false;
    }
    if (Viewer) {
        Viewer->Refresh();
    }
    StateChanged(kFiducialsState);
    // An image whose fiducials fit worse than its threshold allows is left
    // out of the reconstruction.
    bool ignored = false;
    // The comparison is strict: with a threshold of 0.5 an error of 0.5 is kept and 0.6 is
    // ignored. An image lacking either value is left as it is. Flags are only set here, so an
    // image ignored before the search stays ignored even if it now fits well.
    for (int i = 0; i < GetImageCount(); ++i) {
        CSafePtr<CXmlTreeNode> xml;
        double error = 0.0;
        double threshold = 0.0;
        if (GetImageXmlAt(i, xml) && GetFiducialError(xml, error) && GetFiducialErrorThreshold(xml, threshold) &&
            error > threshold && Viewer) {
            Viewer->SetImageIgnored(i, true);
            ignored = true;
        }
    }
    if (ignored) {
        StateChanged(kFiducialIgnoreFlagsState);
    }
    if (dataChanged) {
        StateChanged(kFiducialDataState);
        RefreshCaption();
    }
    // Must come before the automatic start: StartReconstruction then finds a status other than
    // saved and saves the new fiducials before it requests the task.
    MarkSeriesChanged();
    RecoDataModified = true;
    std::string programGuid;
    if (GetAutoRecoProgramGuid(programGuid) && !programGuid.empty()) {
        if (ConfirmFiducialQuality(true)) {
            StartReconstruction(programGuid);
        }
    } else {
        // Without an automatic program nothing follows the search, so the message only informs and
        // its result is not needed.
        ConfirmFiducialQuality(false);
    }
    return ok;
}

namespace {

// A fiducial command of the host over the series: refused while a queued
// reconstruction uses the series; once done, the viewer shows the new
// fiducials and the series counts as changed.
bool RunProjFiducialCommand(TRQProjSeriesDocument& doc, const char* refusal,
                            bool (TRQImageDocument::*operation)(const CSafePtr<CImageSeries>&),
                            const CSafePtr<CImageSeries>& series, IRQZQMViewerPort* viewer, bool& modified)
{
    if (doc.HasRecoTasksInQueue()) {
        ShowFiducialRefusal(refusal);
        return false;
    }
    if (viewer) {
        viewer->UpdateImageXml();
    }
    // A failed or cancelled operation leaves the change mark and the modified flag as they were.
    if (!(doc.*operation)(series)) {
        return false;
    }
    if (viewer) {
        viewer->Refresh();
    }
    doc.StateChanged(kFiducialsState);
    doc.MarkSeriesChanged();
    // This is the document's RecoDataModified, passed by reference because a free function cannot
    // reach the protected member.
    modified = true;
    return true;
}

}  // namespace

// Unlike FindFiducials, this sets no ignore flags by the fiducial error and starts no
// reconstruction afterwards.
bool TRQProjSeriesDocument::FindFiducialsManually()
{
    return RunProjFiducialCommand(
        *this, "Fiducials cannot be searched while there are any VT reconstruction tasks in the queue using this VT projection series.",
        &TRQImageDocument::FindFiducialsManuallyOfSeries, Series, Viewer, RecoDataModified);
}

bool TRQProjSeriesDocument::EditFiducials()
{
    return RunProjFiducialCommand(
        *this, "Fiducials cannot be edited while there are any VT reconstruction tasks in the queue using this VT projection series.",
        &TRQImageDocument::EditFiducialsOfSeries, Series, Viewer, RecoDataModified);
}

namespace {

// What differs between updating and restoring the calibration. The texts are held untranslated and
// translated when shown.
struct TProjCalibrationCommand {
    const char* Refusal;
    const char* Success;
    bool (TRQImageDocument::*Operation)(const CSafePtr<CImageSeries>&);
};

// The calibration of the series replaced by the host: the images' fiducials
// went with it, so no image stays ignored for them. The series is marked
// changed, so that closing the window asks to save the new calibration.
bool RunProjCalibrationCommand(TRQProjSeriesDocument& doc, const TProjCalibrationCommand& command,
                                  const CSafePtr<CImageSeries>& series, IRQZQMViewerPort* viewer, bool& modified)
{
    if (doc.HasRecoTasksInQueue()) {
        ShowFiducialRefusal(command.Refusal);
        return false;
    }
    if (viewer) {
        viewer->UpdateImageXml();
    }
    const bool ok = (doc.*command.Operation)(series);
    if (ok) {
        if (viewer) {
            viewer->Refresh();
        }
        doc.StateChanged(kFiducialsState);
        // Clears the flag of every slot, including flags the user set by hand; without a viewer
        // they stay untouched.
        if (viewer) {
            for (int i = 0; i < doc.GetImageCount(); ++i) {
                viewer->SetImageIgnored(i, false);
            }
        }
        doc.StateChanged(kFiducialIgnoreFlagsState);
        doc.MarkSeriesChanged();
        docmsg::Show(Translate(command.Success), docmsg::Information, docmsg::Ok);
        modified = true;
    }
    // Runs after a failed operation too, but not after a refusal, which returned earlier.
    doc.UpdateEnabledActions();
    return ok;
}

}  // namespace

bool TRQProjSeriesDocument::UpdateFiducialCalibData()
{
    // One shared instance serves all windows: it holds literals and a member pointer, and the
    // document itself is passed separately.
    static const TProjCalibrationCommand command{
        "Calibration data cannot be updated while there are any VT reconstruction tasks in the queue using this VT projection series.",
        "Calibration data was successfully updated.", &TRQImageDocument::UpdateCalibration};
    return RunProjCalibrationCommand(*this, command, Series, Viewer, RecoDataModified);
}

bool TRQProjSeriesDocument::ResetFiducialCalibData()
{
    static const TProjCalibrationCommand command{
        "Original calibration data cannot be restored while there are any VT reconstruction tasks in the queue using this VT projection series.",
        "Original calibration data was successfully restored.", &TRQImageDocument::RestoreCalibration};
    return RunProjCalibrationCommand(*this, command, Series, Viewer, RecoDataModified);
}
