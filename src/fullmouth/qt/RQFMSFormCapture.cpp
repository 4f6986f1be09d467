// The full-mouth series window capturing into its slots (the capture slot,
// the hand-over of captured images, retakes) and moving its series to
// another study.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "database/SeriesFunctions.h"
#include "settings/ValueConversions.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/XrayModality.h"
#include "fullmouth/TemplateRecord.h"
#include "settings/Translator.h"
#include "view/qt/UberImage.h"

namespace {

// A null study gives an empty text, so a window without a study can still be compared with a
// move's target.
std::string GuidText(const CStudy* study) { return study ? study->GetGuid().GetString() : std::string(); }

}  // namespace

// ---- capture ----

bool TRQFMSForm::CanStartCapture(int mode) const
{
    // Idle, only mode 3 passes; while a capture runs, only mode 0 does. The search below works on
    // local variables, so asking leaves the capture slot and its index as they were.
    if (!Initialized || (CaptureActive ? mode != 0 : mode != 3)) {
        return false;
    }
    TRQTemplateSlot* slot = nullptr;
    int index = CaptureSlotIndex + 1;
    return FullMouthSeries->FindEmptySlot(stIntraoral, slot, index);
}

// Keeps a capture slot that is already chosen, by a click or a retake, and searches for an empty
// intraoral slot only when there is none. Without a slot the call fails and the capture state
// stays as it was, though the action states are refreshed either way.
bool TRQFMSForm::StartCapture(int mode)
{
    if (!Initialized) {
        return false;
    }
    bool result = false;
    if (mode == 0 || (mode == 3 && !CaptureActive)) {
        if (!CaptureSlot) {
            TRQTemplateSlot* slot = nullptr;
            // FindEmptySlot takes the index to start from and hands back the index it found. After
            // StopCapture the stored index is 0, so a new capture starts looking at 1; after an
            // image went into slot 3 the search starts at 4.
            int index = CaptureSlotIndex + 1;
            if (FullMouthSeries->FindEmptySlot(stIntraoral, slot, index)) {
                // Captured images are turned to the slot's orientation.
                HandCaptureOrientation(slot);
                CaptureSlot = slot;
                CaptureSlotIndex = index;
            }
        }
        if (CaptureSlot) {
            CaptureSlot->SetShowDesignImage(true);
            // For the length of the capture, filled slots get the capture menu and empty slots
            // have none. StopCapture puts the two normal menus back, so changes to either method
            // must keep the pairs matched.
            FullMouthSeries->ImageSlotPopupMenu = CaptureSlotPopupMenu;
            FullMouthSeries->EmptySlotPopupMenu = nullptr;
            PanelBottom->show();
            CaptureActive = true;
            result = true;
        }
    }
    UpdateActionStates();
    return result;
}

bool TRQFMSForm::StopCapture()
{
    // Stopping when no capture runs counts as success, so callers need not check first.
    if (!CaptureActive) {
        return true;
    }
    CaptureActive = false;
    CaptureSlot = nullptr;
    // With the index back at 0, the next capture searches from the first slot again.
    // LastCapturedGuid is kept.
    CaptureSlotIndex = 0;
    FullMouthSeries->HideDesignImages();
    FullMouthSeries->ImageSlotPopupMenu = ImageSlotPopupMenu;
    FullMouthSeries->EmptySlotPopupMenu = EmptySlotPopupMenu;
    UpdateActionStates();
    return true;
}

// Wraps the image in a new series, marks it unsaved and puts it into the capture slot. The capture
// stays active afterwards but has no slot, so StartCapture with mode 0, a click on an empty slot
// or a retake must choose one before the next image is accepted.
bool TRQFMSForm::ImageCaptured(int source, const std::string& studyGuid, std::string& seriesGuid,
                               CSafePtr<CImage> image)
{
    // Cleared first, so every failing return leaves the caller with an empty GUID; it is filled
    // only once the series is in its slot.
    seriesGuid.clear();
    if (!image.Get()) {
        return false;
    }
    if (!CaptureActive) {
        DoError(TRQError("Captured image cannot be added to FMS.", 2, "TRQFMSForm", "ImageCaptured",
                         "Form is not in capturing state.", false));
        return false;
    }
    EnsureImageGuid(image);
    CSafePtr<CImageSeries> series = CreateImageSeries(studyGuid, image);
    if (!series.Get()) {
        return false;
    }
    const auto captureSource = static_cast<TRQCaptureSource>(source);
    SetSeriesCreator(series->GetInfo(), CaptureSourceToSeriesCreator(captureSource));
    SetSeriesReceivedFrom(series->GetInfo(), captureSource);
    SetSeriesSaveStatus(series->GetInfo(), rqsvUnsaved);
    // A null slot also ends here, as when a second image arrives before a new slot was chosen.
    // CaptureSlotIndex is kept, so the next search goes on behind the slot that was filled.
    if (!CaptureSlot || !FullMouthSeries->IsSlotEmpty(CaptureSlot)) {
        // The slot was filled meanwhile (a drop): the image is dropped.
        CaptureSlot = nullptr;
        UpdateActionStates();
        return false;
    }
    bool result = false;
    if (FullMouthSeries->AddImageToSlot(CaptureSlot, CaptureSlotIndex, series)) {
        seriesGuid = series->GetGuid().GetString();
        LastCapturedGuid = seriesGuid;
        // The filters find their image through the series GUID in the slot view, so they can run
        // only after AddImageToSlot has succeeded.
        ApplyCaptureAutoOperations(image, seriesGuid);
        UpdateButtons();
        StateChanged(12);
        result = true;
    }
    // The next capture searches on after this slot.
    CaptureSlot->SetShowDesignImage(false);
    CaptureSlot = nullptr;
    UpdateActionStates();
    return result;
}

void TRQFMSForm::HandCaptureOrientation(const TRQTemplateSlot* slot)
{
    // A stored code outside 0..7 is drawn and turned as 7, and captured so.
    SetCaptureOrientation(static_cast<int>(EffectiveOrientation(slot->GetOrientation())));
}

void TRQFMSForm::ApplyCaptureAutoOperations(const CSafePtr<CImage>& image, const std::string& seriesGuid)
{
    // The automatic operations configured for the image's device model, in
    // their order; those that are no filter are left out. A failing filter
    // reports itself and the image stays in its slot.
    TRQXrayModality model{};
    if (!image.Get() || !::GetXrayModality(image->info, model)) {
        return;
    }
    std::vector<int> operations;
    GetAutoOperations(static_cast<int>(model), operations);
    for (int operation : operations) {
        int filterType = 0;
        if (AutoOperationToFilter(operation, filterType)) {
            // The filter goes to the slot that shows the series; the image parameter serves only
            // to find the device model.
            FullMouthSeries->ApplyFilter(seriesGuid, filterType);
        }
    }
}

// Empties the slot that shows the series and makes it the capture slot again. Slot, index and view
// are looked up before ExtractImage, because once the image is out the slot can no longer be found
// by the series GUID.
bool TRQFMSForm::SelectCaptureSlotOfSeries(const std::string& guid)
{
    if (!CaptureActive || guid.empty()) {
        return false;
    }
    TRQTemplateSlot* slot = nullptr;
    int index = -1;
    TRQUberImage* view = nullptr;
    if (!FullMouthSeries->FindSlotOfSeries(guid, slot) || !FullMouthSeries->GetSlotIndex(slot, index) ||
        !FullMouthSeries->GetSlotImage(slot, view)) {
        return false;
    }
    // ImageCaptured refuses a slot that is not empty, so the old image has to leave first. If it
    // does not, the current capture slot and its mark stay unchanged.
    if (!ExtractImage(view)) {
        return false;
    }
    if (CaptureSlot) {
        CaptureSlot->SetShowDesignImage(false);
    }
    CaptureSlot = slot;
    CaptureSlotIndex = index;
    HandCaptureOrientation(slot);
    CaptureSlot->SetShowDesignImage(true);
    // The extracted image opens in a window of its own, so this window is brought back to the
    // front and asks to be activated for the retake.
    raise();
    if (!IsFormActive() && OnRequestActivation) {
        OnRequestActivation(this);
    }
    UpdateActionStates();
    return true;
}

bool TRQFMSForm::RecaptureImage(int which)
{
    // Before any image was captured the GUID is empty, and SelectCaptureSlotOfSeries then returns
    // false.
    if (which == 1) {
        return SelectCaptureSlotOfSeries(LastCapturedGuid);
    }
    if (which == 0) {
        TRQTemplateSlot* slot = FullMouthSeries->LastPopupSlot;
        TRQUberImage* view = nullptr;
        if (slot && !FullMouthSeries->IsSlotEmpty(slot) && FullMouthSeries->GetSlotImage(slot, view) && view) {
            return SelectCaptureSlotOfSeries(view->GetSeriesGuidText());
        }
    }
    return false;
}

void TRQFMSForm::HandleSelectEmptyImageSlot(TRQTemplateSlot* slot, int slotIndex)
{
    // During a capture a click on an empty intraoral slot makes it the
    // capture slot; other slots change nothing.
    if (!CaptureActive || !slot || slot->GetSlotType() != stIntraoral || !FullMouthSeries->IsSlotEmpty(slot)) {
        return;
    }
    HandCaptureOrientation(slot);
    // The old mark goes off before the new one comes on. If the clicked slot already is the
    // capture slot, the reverse order would leave it unmarked.
    if (CaptureSlot) {
        CaptureSlot->SetShowDesignImage(false);
    }
    CaptureSlot = slot;
    // The clicked slot also moves the search position: after a click on slot 5 is filled, the next
    // search starts at 6.
    CaptureSlotIndex = slotIndex;
    CaptureSlot->SetShowDesignImage(true);
    UpdateActionStates();
}

// ---- moving to another study ----

bool TRQFMSForm::OwnsItem(const QObject* item) const
{
    // A slot position may have no view, so a null item must be turned away before the comparison
    // in the loop could match it.
    if (!item) {
        return false;
    }
    if (item == FullMouthSeries) {
        return true;
    }
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        if (FullMouthSeries->GetImage(k) == item) {
            return true;
        }
    }
    return false;
}

namespace {

// The item of the form that a dragged component stands for; null when it is
// none of them.
QObject* DraggedItem(TRQFullMouthSeries* seriesView, const IRQOwnedComponent* source)
{
    const void* item = source ? source->GetItem() : nullptr;
    if (!item) {
        return nullptr;
    }
    // The item comes as an untyped pointer, so both sides are compared as QObject addresses; a
    // derived class with several bases can have another address for the same object.
    if (item == static_cast<const QObject*>(seriesView)) {
        return seriesView;
    }
    for (int k = 0; k < seriesView->GetImageCount(); ++k) {
        QObject* view = seriesView->GetImage(k);
        if (view && item == static_cast<const QObject*>(view)) {
            return view;
        }
    }
    return nullptr;
}

}  // namespace

bool TRQFMSForm::CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>& study,
                                const CSafePtr<CPatient>&)
{
    return Initialized && study.Get() && DraggedItem(FullMouthSeries, source) != nullptr;
}

void TRQFMSForm::DropToStudy(const IRQOwnedComponent* source, TRQStudyGuidList& studies, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>&)
{
    QObject* item = Initialized ? DraggedItem(FullMouthSeries, source) : nullptr;
    if (!item || !study.Get()) {
        return;
    }
    std::vector<std::string> changed;
    // The result is not passed on. The studies noted so far are still handed to the caller, even
    // when the move failed or was only partial.
    MoveToStudy(item, changed, study);
    studies.insert(changed.begin(), changed.end());
}

bool TRQFMSForm::MoveToStudy(QObject* item, std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& target)
{
    // OwnsItem has matched the item to one of the slot views, which the static_cast below relies
    // on.
    if (item && item != FullMouthSeries && OwnsItem(item)) {
        const int answer = docmsg::Show(Translate("Do you want to move entire series? (Click \"Yes\" to move entire "
                                                  "series and \"No\" to move only selected image)"),
                                        docmsg::Confirmation, docmsg::Yes | docmsg::No);
        if (answer == docmsg::ResultYes) {
            return MoveSeriesToStudy(changedStudies, target);
        }
        return MoveSlotSeriesToStudy(changedStudies, static_cast<TRQUberImage*>(item), target);
    }
    if (item && item == FullMouthSeries) {
        return MoveSeriesToStudy(changedStudies, target);
    }
    return false;
}

bool TRQFMSForm::MoveSlotSeriesToStudy(std::vector<std::string>& changedStudies, TRQUberImage* view,
                                       const CSafePtr<CStudy>& target)
{
    CSafePtr<CImageSeries> series = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
    if (!series.Get() || !target.Get()) {
        return false;
    }
    if (IsSeriesReadOnly(series->GetInfo())) {
        docmsg::Show(Translate("Image is in read only state and cannot be moved."), docmsg::Warning, docmsg::Ok);
        return false;
    }
    const std::string targetGuid = GuidText(target.Get());
    const std::string oldGuid = series->GetInfoValue("study_guid");
    // A series already in the target study counts as moved, and no study is reported as changed.
    if (SameTextIgnoringCase(oldGuid, targetGuid)) {
        return true;
    }
    // Both studies are noted before the move is tried, so they are listed even if it fails.
    changedStudies.push_back(oldGuid);
    changedStudies.push_back(targetGuid);
    // By its save status: an unsaved series takes the study GUID, a changed
    // one is saved first, a saved one is transferred.
    return TRQImageDocument::MoveSeriesToStudy(series, targetGuid, target, true);
}

bool TRQFMSForm::MoveSeriesToStudy(std::vector<std::string>& changedStudies, const CSafePtr<CStudy>& target)
{
    if (!Initialized || !target.Get()) {
        return false;
    }
    const std::string targetGuid = GuidText(target.Get());
    // The record first: its slot series never move without it, so that the
    // record and the series it names stay in one study.
    if (ReadOnly) {
        docmsg::Show(Translate("Series is in read only state and cannot be moved."), docmsg::Warning, docmsg::Ok);
        return false;
    }
    const std::string ownGuid = GuidText(Study.Get());
    // When the record is already in the target study this step is skipped, but the slot series are
    // still checked. A repeated call can thus bring over series that stayed behind earlier.
    if (!SameTextIgnoringCase(ownGuid, targetGuid)) {
        changedStudies.push_back(ownGuid);
        changedStudies.push_back(targetGuid);
        bool moved = false;
        switch (ReportedSaveStatus()) {
        case rqsvSaved:
            // Without a transfer handler a stored record does not move, and the method ends before
            // any slot series is touched.
            moved = OnTransferFMS && OnTransferFMS(this, FMSeries, target);
            break;
        case rqsvChanged:
            // The chain stops at the first failure, so a record whose changes could not be saved
            // is not transferred.
            moved = SaveImages(0x04u) && OnTransferFMS && OnTransferFMS(this, FMSeries, target);
            break;
        default:
            // Any other status needs no transfer: the study GUID is written into the record held
            // in memory.
            FMSeries->GetXmlPtr()->SetAttributeChildValue("study_guid", targetGuid);
            moved = true;
            break;
        }
        if (!moved) {
            return false;
        }
        Study = target;
    }
    int readOnly = 0;
    bool allMoved = true;
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        TRQUberImage* view = FullMouthSeries->GetImage(k);
        CSafePtr<CImageSeries> series = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
        if (!series.Get()) {
            continue;
        }
        if (IsSeriesReadOnly(series->GetInfo())) {
            ++readOnly;
            continue;
        }
        const std::string oldGuid = series->GetInfoValue("study_guid");
        if (SameTextIgnoringCase(oldGuid, targetGuid)) {
            continue;
        }
        changedStudies.push_back(oldGuid);
        changedStudies.push_back(targetGuid);
        // The move stands left of the && so that it runs for every series, even after a failure.
        // If the second of three fails, the third is still moved and the result is false.
        allMoved = TRQImageDocument::MoveSeriesToStudy(series, targetGuid, target, true) && allMoved;
    }
    // Read-only series are counted in the loop and reported once at the end. They stay in their
    // study and make the result false, although the record and the other series may have moved.
    if (readOnly > 0) {
        docmsg::Show(Translate("Some of the images are in read only state and cannot be moved."), docmsg::Warning,
                     docmsg::Ok);
    }
    UpdateCaption();
    return readOnly == 0 && allMoved;
}

#endif
