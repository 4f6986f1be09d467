/*
 * Stands between the program and the capture sources, which it owns by index and also keeps in a
 * list of plain pointers. Downwards, patient, study and device settings are stored and broadcast
 * when they change, while requests about one device kind go to the single source that
 * GetSourceIndex names. Upwards, SetSource wires the callbacks of each source to the handlers of
 * this object, with a default for those that are missing. Closing a patient or the application
 * needs the consent of all listed sources. Captured images that still carry a temporary id are
 * handed back to their source by ReleaseTempImages.
 */
#include "capture/RQImageCapture.h"

#include <algorithm>
#include <cctype>

#include "image/ImageSeries.h"
#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"

namespace {

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts matter because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Read with the same index as Owned in the destructor, so the order has to follow the source
// indexes.
const char* const kReleaseLines[] = {"ZORVCapture released.", "TWAINCapture released.", "VozerIviCapture released.",
                                     "VKTCapture released.",  "CBCTCapture released.",  "ZuDazuduzCapture released."};

}  // namespace

TRQImageCapture::TRQImageCapture() { KindModality.fill(0); }

TRQImageCapture::~TRQImageCapture()
{
    Log("RQImageCapture's destructor started.");
    // The callbacks of the sources capture this object, so they are released here, while its
    // handlers still exist and can also take the log lines.
    for (int i = 0; i < kCaptureSourceCount; ++i) {
        Owned[i].reset();
        Log(kReleaseLines[i]);
    }
    Sources.clear();
    Log("RQImageCapture's destructor ended.");
}

// Without an OnError handler the text is dropped; it is never shown to the user.
void TRQImageCapture::Log(const std::string& text)
{
    if (OnError) {
        TRQError record(text, 3, "TRQImageCapture", "", "", true);
        OnError(record);
    }
}

void TRQImageCapture::SetSource(int index, std::unique_ptr<TRQImageCaptureSource> source)
{
    if (index < 0 || index >= kCaptureSourceCount) {
        return;
    }
    // The old pointer must leave the list before the assignment below destroys its source, or the
    // list would keep a dangling entry.
    if (Owned[index]) {
        Sources.erase(std::remove(Sources.begin(), Sources.end(), Owned[index].get()), Sources.end());
    }
    Owned[index] = std::move(source);
    TRQImageCaptureSource* added = Owned[index].get();
    // A null source just empties the place.
    if (!added) {
        return;
    }
    // The list follows the order of adding, not the index, and the close queries ask in that
    // order. Settings stored earlier are not passed on here, so a source set later receives each
    // of them only at its next change.
    Sources.push_back(added);
    // These callbacks look up the handler when they fire, so handlers may be assigned or replaced
    // after the source was set.
    added->OnError = [this](TRQImageCaptureSource*, TRQError& error) {
        if (OnError) {
            OnError(error);
        } else if (!error.ErrorMessage.Silent) {
            ShowUserMessage(eUserMessageKind::Error, error.ErrorMessage.Message);
        }
    };
    added->OnShowMessage = [this](const std::string& text) {
        if (OnShowMessage) {
            OnShowMessage(text);
        } else {
            ShowUserMessage(eUserMessageKind::Error, text);
        }
    };
    added->OnAskQuestion = [this](const std::string& question, bool unanswered) {
        // With nobody to ask, the source gets back the answer it supplied for that case.
        return OnAskQuestion ? OnAskQuestion(question, unanswered) : unanswered;
    };
    // Without a handler every patient counts as existing.
    added->OnPatientExists = [this](const std::string& guid) { return OnPatientExists ? OnPatientExists(guid) : true; };
    added->OnImageCaptured = [this](TRQImageCaptureSource*, int kind, const CSafePtr<CImage>& image) {
        if (OnImageCaptured) {
            OnImageCaptured(kind, image);
        }
    };
    added->OnDeviceStatus = [this](TRQImageCaptureSource*, int kind, bool active, int statusKind,
                                   const std::string& text) {
        if (OnDeviceStatus) {
            OnDeviceStatus(kind, active, statusKind, text);
        }
    };
    added->OnCaptureStatusChanged = [this](TRQImageCaptureSource*) {
        if (OnCaptureStatusChanged) {
            OnCaptureStatusChanged();
        }
    };
}

TRQImageCaptureSource* TRQImageCapture::GetSource(int index) const
{
    return index >= 0 && index < kCaptureSourceCount ? Owned[index].get() : nullptr;
}

TRQImageCaptureSource* TRQImageCapture::GetSourceForDeviceKind(int kind) const
{
    // An index outside the range ends as null in GetSource, so callers need only test the pointer.
    return GetSource(GetSourceIndex(kind));
}

bool TRQImageCapture::IsDeviceKindAvailable(int kind) const
{
    TRQImageCaptureSource* source = GetSourceForDeviceKind(kind);
    return source && source->IsDeviceKindAvailable(kind);
}

std::string TRQImageCapture::GetDeviceKindName(int kind) const
{
    std::string name;
    if (TRQImageCaptureSource* source = GetSourceForDeviceKind(kind)) {
        source->GetDeviceName(kind, name);
    }
    return name;
}

void TRQImageCapture::SetDeviceKindModality(int kind, int type)
{
    // The modalities start at 0, so setting 0 on an untouched kind is not broadcast.
    if (kind < 0 || kind >= kCaptureDeviceKindCount || KindModality[kind] == type) {
        return;
    }
    KindModality[kind] = type;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetDeviceKindModality(kind, type); });
}

void TRQImageCapture::SetPatientGuid(const std::string& value)
{
    if (value == PatientGuid) {
        return;
    }
    // Stored before the broadcast, so a nested call with the same value returns at the check
    // above. The setters below work alike.
    PatientGuid = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetPatientGuid(value); });
}

void TRQImageCapture::SetPatientName(const TRQPatientName& value)
{
    if (value == PatientName) {
        return;
    }
    PatientName = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetPatientName(value); });
}

void TRQImageCapture::SetStudyGuid(const std::string& value)
{
    if (value == StudyGuid) {
        return;
    }
    StudyGuid = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetStudyGuid(value); });
}

void TRQImageCapture::SetClinicName(const std::string& value)
{
    if (value == ClinicName) {
        return;
    }
    ClinicName = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetClinicName(value); });
}

void TRQImageCapture::SetStudyDescription(const std::string& value)
{
    if (value == StudyDescription) {
        return;
    }
    StudyDescription = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetStudyDescription(value); });
}

void TRQImageCapture::SetImageOrientation(int value)
{
    if (value == ImageOrientation) {
        return;
    }
    ImageOrientation = value;
    Broadcast([&](TRQImageCaptureSource& s) { s.SetImageOrientation(value); });
}

bool TRQImageCapture::IsDeviceKindEnabled(int kind) const
{
    return kind >= 0 && kind < kCaptureDeviceKindCount && KindEnabled[kind] != 0;
}

void TRQImageCapture::SetDeviceKindEnabled(int kind, unsigned char value)
{
    if (kind >= 0 && kind < kCaptureDeviceKindCount) {
        // Kept here without telling the sources; EndCaptureAll reads it to choose the kinds it
        // ends.
        KindEnabled[kind] = value;
    }
}

bool TRQImageCapture::StartCapture(int kind)
{
    bool started = false;
    // The call stands left of the || so that it runs for each source even after one has started;
    // the other way round, the first success would skip the rest.
    Broadcast([&](TRQImageCaptureSource& s) { started = s.StartCapture(kind) || started; });
    return started;
}

bool TRQImageCapture::EndCaptureAll()
{
    bool result = true;
    for (int kind = 0; kind < kCaptureDeviceKindCount; ++kind) {
        if (!KindEnabled[kind]) {
            continue;
        }
        // A kind counts as ended when at least one source ended it. A failure does not stop the
        // loop, so the remaining enabled kinds are still ended. With no kind enabled the result is
        // true.
        bool ended = false;
        Broadcast([&](TRQImageCaptureSource& s) { ended = s.EndCapture(kind) || ended; });
        result = result && ended;
    }
    return result;
}

bool TRQImageCapture::ShowDeviceDialog(int kind, const std::string& dialog)
{
    TRQImageCaptureSource* source = GetSourceForDeviceKind(kind);
    return source && source->ShowSettingsDialog(kind, dialog);
}

bool TRQImageCapture::PerformDeviceOperation(const TRQDeviceOperationPtr& operation)
{
    // Tested first because the device kind is read from the operation itself.
    if (!operation.Get()) {
        return false;
    }
    TRQImageCaptureSource* source = GetSourceForDeviceKind(operation->GetDeviceKind());
    return source && source->PerformDeviceOperation(operation);
}

bool TRQImageCapture::QueryClosePatient(const CSafePtr<CPatient>& patient)
{
    // The first refusal ends the round, so sources later in the list are not asked. With no
    // sources the patient may close.
    for (TRQImageCaptureSource* source : Sources) {
        if (!source->QueryClosePatient(patient)) {
            return false;
        }
    }
    return true;
}

bool TRQImageCapture::QueryCloseApplication()
{
    for (TRQImageCaptureSource* source : Sources) {
        if (!source->QueryCloseApplication()) {
            return false;
        }
    }
    return true;
}

bool TRQImageCapture::CheckSourceReady(int index) const
{
    TRQImageCaptureSource* source = GetSource(index);
    // An absent source, or an index out of range, counts as ready and holds nothing up.
    return source ? source->CheckReady() : true;
}

bool TRQImageCapture::ReleaseTempImages(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    bool result = true;
    for (unsigned i = 0; i < series->GetImageCount(); ++i) {
        CSafePtr<CImage> image = series->GetImage(i);
        if (!image.Get()) {
            continue;
        }
        CSafePtr<CXmlTreeNode> info = image->info;
        std::string source, id;
        // Images without a temporary id have nothing to release and do not affect the result.
        if (!info.Get() || !GetTempCaptureId(info, source, id)) {
            continue;
        }
        // The owner stays null for an unknown source name or a source that is not set, and the
        // image then counts as not released.
        TRQImageCaptureSource* owner = nullptr;
        if (EqualNoCase(source, "ZORV")) {
            owner = GetSource(csiZORV);
        } else if (EqualNoCase(source, "VKT")) {
            owner = GetSource(csiVKT);
        } else if (EqualNoCase(source, "CBCT")) {
            owner = GetSource(csiCBCT);
        } else if (EqualNoCase(source, "ZuDazuduz")) {
            owner = GetSource(csiZuDazuduz);
        }
        const bool released = owner && owner->ReleaseTempImage(id);
        if (released) {
            // Cleared only after a release, so a refused image keeps its id and can be tried
            // again. Of three images, one without an id, one released and one refused, only the
            // second is cleared and the result is false.
            SetTempCaptureId(info, "", "");
        }
        result = result && released;
    }
    return result;
}
