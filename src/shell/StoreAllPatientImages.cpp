// Storing every storable series of the active patient to the DICOM storage
// destination in one run, the images of a full-mouth series optionally as
// one DICOM series, with one report at the end.

#include "shell/RQActionHandler.h"

#include <exception>
#include <list>
#include <set>

#include "coretal/Exceptions.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/XmlFields.h"
#include "settings/Translator.h"

namespace {

// The error record of an exception caught while storing.
TRQError ExceptionError(std::exception_ptr caught, const char* function)
{
    // Rethrowing is the only way back to the concrete type behind an exception_ptr, so the caller
    // must pass a non-null one. The handlers are tried from top to bottom, so a type derived from
    // another one in the list has to stand above it.
    try {
        std::rethrow_exception(caught);
    } catch (const eExcptAnyWithDescStack& e) {
        return TRQError(e, 2, "TRQActionHandler", function, "", false);
    } catch (const eExcptAny& e) {
        return TRQError(e, 2, "TRQActionHandler", function, "", false);
    } catch (const TRQDatabaseException& e) {
        return TRQError(e, 2, "TRQActionHandler", function, "", false);
    } catch (const std::exception& e) {
        return TRQError(e, 2, "TRQActionHandler", function, "", false);
    } catch (...) {
        return TRQError("Unknown exception.", 2, "TRQActionHandler", function, "", false);
    }
}

// Cuts blanks, tabs and line ends from both ends; an empty or all-blank text gives an empty
// string. For " 12\r\n" first is 1 and last is 2, so two characters, "12", remain.
std::string Trimmed(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The template's slot_count (0 when missing or not a number) and the series
// GUID of each slot 1 .. slot_count (empty for an empty or missing slot).
std::vector<std::string> TemplateSlotGuids(const CSafePtr<CFMSeries>& fms)
{
    std::vector<std::string> guids;
    tXmlTreeNodePtr layout = xmlfields::Element(fms->GetXmlNode(), "full_mouth_series_template");
    if (!layout.Get()) {
        return guids;
    }
    int count = 0;
    // A negative count is treated like an unreadable one, so the loop below does not run and the
    // list stays empty.
    if (!xmlfields::ReadInt(Trimmed(xmlfields::AttrText(layout, "slot_count")), count) || count < 0) {
        count = 0;
    }
    for (int n = 1; n <= count; ++n) {
        // Slots are looked up by their index attribute, not by their position in the XML. A slot
        // that is not found still adds an empty entry, so slot n is at position n - 1: with
        // slot_count 3 and no slot 2 the result is first GUID, empty, third GUID.
        std::size_t pos = 0;
        std::string guid;
        if (layout->FindChildBySpecifier("slot index=\"" + std::to_string(n) + "\"", 0, pos)) {
            guid = Trimmed(xmlfields::AttrText(layout->GetChildAt(pos), "guid"));
        }
        guids.push_back(guid);
    }
    return guids;
}

// Gives the series' loaded image data back to the database when it goes.
struct TReleaseImages {
    // Not owned; it must outlive this object. Null turns the release off.
    TRQDatabaseInterface* Database;
    CSafePtr<CImageSeries> Series;
    ~TReleaseImages()
    {
        if (Database) {
            // A destructor that lets an exception out ends the program, and this one may run while
            // another exception unwinds the stack, so a failed release is swallowed.
            try {
                Database->ReleaseImages(Series);
            } catch (...) {
            }
        }
    }
};

}  // namespace

void TRQActionHandler::ClearGroupGuidMap() { GroupGuidMap.Clear(); }

// Reads the same map that StoreSeries hands to the group GUID swap.
std::string TRQActionHandler::GetNewGroupGuid(const std::string& groupId) { return GroupGuidMap.Get(groupId); }

// Asks the database about each full-mouth series instead of reading the template slots. Without a
// database the count is 0.
int TRQActionHandler::CountFMSContainingSeries(TRQDatabaseInterface* database,
                                               const std::list<CSafePtr<CFMSeries>>& list, const TStoreItem& item)
{
    int count = 0;
    for (const CSafePtr<CFMSeries>& fms : list) {
        if (database && database->FMSHasSeries(item.Guid, fms)) {
            ++count;
        }
    }
    return count;
}

// Sends the first image of one series. True with alreadyStored set means nothing was sent and
// studyGuid is empty; true without it means the image was handed to the storage and studyGuid
// names its study. False means it was not sent, and studyGuid may still be filled then. A null fms
// stores the series on its own.
bool TRQActionHandler::StoreSeries(bool& alreadyStored, std::string& studyGuid, const CSafePtr<CPatient>& patient,
                                   const CSafePtr<CImageSeries>& series, const CSafePtr<CFMSeries>& fms)
{
    alreadyStored = false;
    studyGuid.clear();
    TRQDatabaseInterface* database = Components.Database;

    CSafePtr<CXmlTreeNode> info;
    try {
        info = series->GetImageInfo(0);
    } catch (...) {
        TRQError error = ExceptionError(std::current_exception(), "StoreSeries");
        ReportError(error);
    }
    if (!info.Get()) {
        TRQError error("Cannot store image. Image xml could not be read.", 2, "TRQActionHandler", "StoreSeries", "",
                       false);
        ReportError(error);
        return false;
    }
    // Tested on the XML alone, before GetImage, so a series that is already stored costs no
    // loading of image data.
    if (IsSeriesAlreadyStored(series, rqsrFirstImage)) {
        alreadyStored = true;
        return true;
    }

    CSafePtr<CImage> image;
    try {
        image = series->GetImage(0);
        if (image.Get()) {
            ApplyStoredImageOrientation(image);
        }
    } catch (...) {
        TRQError error = ExceptionError(std::current_exception(), "StoreSeries");
        ReportError(error);
    }
    if (!image.Get()) {
        return false;
    }

    // From here the loaded image data goes back to the database on every
    // path, an exception included.
    TReleaseImages release{database, series};
    studyGuid = series->GetInfoValue("study_guid");
    CSafePtr<CStudy> study;
    // The order of the tests matters: an unset callback must not be called, and the study is
    // looked at only after the lookup succeeded.
    if (!Components.DicomStore.GetStudy || !Components.DicomStore.GetStudy(studyGuid, study) || !study.Get()) {
        TRQError error("Cannot store image. Study could not be found.", 2, "TRQActionHandler", "StoreSeries", "",
                       false);
        ReportError(error);
        return false;
    }

    // Declared outside the block because the result is needed after the swap object has gone out
    // of scope at its end.
    bool sent = false;
    {
        // The renewed group GUID travels with the DICOM images only: the
        // image's own XML gets its group back before the record is written,
        // so a group stored over several runs stays one group.
        TRQGroupGuidSwap swap(image->info, GroupGuidMap);
        std::uint8_t options = 0;
        if (Components.DicomStore.SlotTitleToImageComments && Components.DicomStore.SlotTitleToImageComments()) {
            options |= rqdcoSlotTitleToImageComments;
        }
        std::uint8_t flags = 0;
        TRQDicomImageList dicomImages;
        if (!Components.DicomStore.Creator().CreateDicomImages(dicomImages, options, flags, image, series, fms, study,
                                                               patient)) {
            TRQError error("Cannot store image. Image could not be prepared for storing.", 2, "TRQActionHandler",
                           "StoreSeries", "", false);
            ReportError(error);
            return false;
        }
        sent = Components.DicomStore.Storage && Components.DicomStore.Storage->StoreImages(dicomImages);
    }
    // A failed send leaves the store status and the database record as they were, so a later run
    // can try the series again.
    if (!sent) {
        return false;
    }
    // The status has to be set before UpdateSeries, which writes the record.
    SetStoreStatus(image->info, rqstStored);
    if (database) {
        database->UpdateSeries(series);
    }
    return true;
}

// Runs in fixed phases: close image windows, collect and lock the candidates, choose the
// destination, store, unlock, report, refresh the studies. Each exit after locking has begun has
// to go through unlockAll.
void TRQActionHandler::ExecuteStoreAllPatientImages()
{
    TRQDicomStoreComponents& store = Components.DicomStore;
    if (!store.Storage) {
        // No storage front end in this edition: nothing is closed, locked or
        // asked.
        RoutineNotBuilt("ExecuteStoreAllPatientImages");
        return;
    }
    // Cleared once per run and not per series, so series of one group sent in the same run share
    // the map's entry.
    ClearGroupGuidMap();
    // Without a message dialog each question counts as answered No: windows stay open, a lock
    // failure ends the run, and full-mouth images are stored one by one.
    auto ask = [this](const char* text) {
        return Components.Messages &&
               Components.Messages->ShowMessageDialog(Translate(text), rqmtConfirmation, rqmbYesNo) == rqmrYes;
    };

    TRQFormManager* manager = Components.FormManager;
    if (manager && manager->HasImageForms()) {
        if (ask("All images must be closed before this operation. Do you want to close images now?")) {
            manager->CloseForms(std::string());
        }
        // Asked again because the user may have said No or a window may have stayed open; either
        // way the run ends before anything is locked.
        if (manager->HasImageForms()) {
            return;
        }
    }

    TRQDatabaseInterface* database = Components.Database;
    CSafePtr<CPatient> patient =
        Components.PatientList ? Components.PatientList->GetActivePatient() : CSafePtr<CPatient>();
    if (!database || !patient.Get()) {
        return;
    }
    std::list<CSafePtr<CImageSeries>> seriesList;
    std::list<CSafePtr<CFMSeries>> fmsList;
    if (!database->GetSeries(seriesList, patient, false) || !database->GetFMS(fmsList, patient)) {
        return;
    }

    std::vector<TStoreItem> items;
    int lockFailures = 0;
    for (const CSafePtr<CImageSeries>& series : seriesList) {
        if (!series.Get()) {
            continue;
        }
        const TRQImageType modality = GetSeriesModality(series->GetInfo());
        // A projection qualifies with exactly one image, a reconstruction only if its first image
        // has a single frame, which means loading it. Other modalities qualify unchecked.
        bool candidate = true;
        if (modality == rqitProjection) {
            candidate = series->GetImageCount() == 1;
        } else if (modality == rqitReconstruction) {
            CSafePtr<CImage> first;
            try {
                if (series->GetImageCount() > 0) {
                    first = series->GetImage(0);
                }
            } catch (...) {
                // An unreadable image only rules out this series; the run goes on.
                first.Reset();
            }
            candidate = first.Get() && first->frameCount == 1;
            if (first.Get()) {
                // One image in memory at a time: storing loads it again.
                first.Reset();
                database->ReleaseImages(series);
            }
        }
        if (!candidate) {
            continue;
        }
        TStoreItem item;
        item.Series = series;
        item.Guid = series->GetGuid().GetString();
        item.Modality = modality;
        item.Locked = database->LockSeries(series);
        if (!item.Locked) {
            ++lockFailures;
        }
        // Series that could not be locked are kept too, with Locked false; the storing passes skip
        // them.
        items.push_back(item);
    }

    // Gives back only the locks this run obtained.
    auto unlockAll = [&] {
        for (const TStoreItem& item : items) {
            if (item.Locked) {
                database->UnlockSeries(item.Series);
            }
        }
    };
    if (lockFailures > 0 &&
        !ask("Some of the images could not be locked. Do you wish to continue anyway? (Unlocked images will not be "
             "stored)")) {
        unlockAll();
        return;
    }
    if (!store.Storage->SelectDestination(false)) {
        unlockAll();
        return;
    }

    int alreadyStoredCount = 0;
    int storedWithFMS = 0;
    int storedAlone = 0;
    int attempted = 0;
    bool cancelledFMS = false;
    bool cancelledByUser = false;
    std::set<std::string> studies;
    int toAttempt = 0;
    for (const TStoreItem& item : items) {
        toAttempt += item.Locked ? 1 : 0;
    }

    IRQWorkProgress* progress = store.Progress;
    // Callers must check Locked and Done first. The attempt is counted before the call, so Step
    // receives 1 for the first series and an attempt that fails can be counted as an error.
    auto storeItem = [&](TStoreItem& item, const CSafePtr<CFMSeries>& fms) {
        bool already = false;
        std::string studyGuid;
        ++attempted;
        if (StoreSeries(already, studyGuid, patient, item.Series, fms)) {
            if (already) {
                ++alreadyStoredCount;
            } else {
                (fms.Get() ? storedWithFMS : storedAlone) += 1;
                studies.insert(studyGuid);
            }
        }
        // Also set after a failure, so a series that failed within its full-mouth series is not
        // tried a second time on its own.
        item.Done = true;
        if (progress && !progress->Step(attempted)) {
            cancelledByUser = true;
        }
    };

    // Holds the exception so that the progress display is ended and the locks are returned before
    // the error is reported.
    std::exception_ptr failure;
    if (progress) {
        progress->Start(Translate("Storing images..."), toAttempt);
    }
    try {
        if (!fmsList.empty() && ask("Do you want to store images in FMS to a single series?")) {
            for (const TStoreItem& item : items) {
                // One series in two full-mouth series has no single target, so the whole run is
                // given up before the first send: cancelledFMS stops both storing passes and the
                // final report.
                if (CountFMSContainingSeries(database, fmsList, item) >= 2) {
                    if (Components.Messages) {
                        Components.Messages->ShowMessageDialog(
                            Translate("Images cannot be stored to FMS because one or more of the images belong to "
                                      "several FMS."),
                            rqmtWarning, rqmbOK);
                    }
                    cancelledFMS = true;
                    break;
                }
            }
            for (auto fms = fmsList.begin(); !cancelledFMS && !cancelledByUser && fms != fmsList.end(); ++fms) {
                for (const std::string& guid : TemplateSlotGuids(*fms)) {
                    if (cancelledByUser || guid.empty()) {
                        continue;
                    }
                    for (TStoreItem& item : items) {
                        // Slot order decides the sending order. The search ends at the first
                        // matching item even if that is unlocked or done, so a GUID found in two
                        // slots is sent once.
                        if (GuidTextEqual(item.Guid, guid)) {
                            if (item.Locked && !item.Done) {
                                storeItem(item, *fms);
                            }
                            break;
                        }
                    }
                }
            }
        }
        // Takes what the first pass left over, or everything if the user declined the single
        // series or there is no full-mouth series.
        for (TStoreItem& item : items) {
            if (cancelledFMS || cancelledByUser) {
                break;
            }
            if (item.Locked && !item.Done) {
                storeItem(item, CSafePtr<CFMSeries>());
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (progress) {
        progress->End();
    }

    // The locks go back on every path, also when storing raised an exception.
    unlockAll();
    if (failure) {
        TRQError error = ExceptionError(failure, "ExecuteStoreAllPatientImages");
        ReportError(error);
    } else if (!cancelledFMS) {
        // items includes the unlocked series, so a single lock failure leads to the detailed
        // report instead.
        if (static_cast<int>(items.size()) == alreadyStoredCount) {
            if (Components.Messages) {
                Components.Messages->ShowMessageDialog(
                    Translate("All of the patient's images have already been stored."), rqmtInformation, rqmbOK);
            }
        } else {
            const int sent = storedWithFMS + storedAlone;
            // Series the user cancelled before they were tried are no errors.
            const int errors = attempted - alreadyStoredCount - sent;
            std::string text;
            auto line = [&](const char* message, int count) {
                if (count >= 1) {
                    text += (text.empty() ? "" : "\r\n") + FormatCount(Translate(message), count);
                }
            };
            line("%d image(s) were sent to storage queue.", sent);
            line("%d image(s) were not stored because they had already been stored earlier.", alreadyStoredCount);
            line("%d image(s) could not be stored because they could not be locked.", lockFailures);
            line("%d image(s) could not be stored because of errors.", errors);
            if (Components.Messages && !text.empty()) {
                Components.Messages->ShowMessageDialog(text, rqmtInformation, rqmbOK);
            }
        }
    }
    // Also runs after an exception or a cancel, since some series may have been sent by then. The
    // set holds each study once, however many of its series were sent.
    if (store.UpdateStudyStatus) {
        for (const std::string& guid : studies) {
            store.UpdateStudyStatus(guid);
        }
    }
}
