// The event-log entry of an image that came from a capture source or an
// import.

#include "container/ImageLogDescription.h"
#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"

namespace {

// These are the same kinds that ImageLogSourceCode maps to "ZO", so a change to one list needs a
// matching look at the other.
bool IsSensorKind(int kind) { return kind == 2 || (kind >= 5 && kind <= 7); }

}  // namespace

std::string TRQComponentContainer::ImageLogEventName(int kind, bool unloaded)
{
    if (kind == 1 || kind == 3) {
        return "Capture";
    }
    // The unloaded flag changes the event name only for these kinds; elsewhere it has no effect.
    // Kinds without a branch end in an empty name.
    if (IsSensorKind(kind) || kind == 8) {
        return unloaded ? "CaptureRescued" : "CaptureOriginal";
    }
    if (kind == 4 || kind == 9) {
        return "CaptureOriginal";
    }
    if (kind == 11) {
        return "Import";
    }
    return std::string();
}

std::string TRQComponentContainer::ImageLogSourceCode(int kind)
{
    switch (kind) {
    case 1:
        return "TW";
    case 2:
    case 5:
    case 6:
    case 7:
        return "ZO";
    case 3:
        return "IC";
    case 4:
        return "VK";
    case 8:
        return "CB";
    case 9:
        return "TZ";
    // Kind 11 lands here too, so an import has an event name but an empty source code.
    default:
        return std::string();
    }
}

void TRQComponentContainer::WriteImageEventLog(int kind, const CSafePtr<CPatient>& patient,
                                               const CSafePtr<CImage>& image)
{
    if (!image.Get()) {
        return;
    }
    // Done before the database check, so the call is made even when nothing can be logged. The
    // entry reads the GUID back further down.
    EnsureImageGuid(image);
    if (!Database) {
        return;
    }
    const CSafePtr<CXmlTreeNode>& xml = image->info;
    int cbctSource = 0;
    std::string group;
    int index = 0;
    int count = 0;
    if (GetCbctSourceId(xml, cbctSource) && cbctSource == 5 && GetImageGroup(xml, group, index, count) && index > 0) {
        return;  // of a cone-beam group only the first image is logged
    }
    TRQImageLogFields fields;
    TRQImageType modality = GetImageModality(xml);
    GetExposureValues(xml, fields.KV, fields.MA, fields.Time);
    std::string code, programName, message, position;
    GetProgramData(xml, code, programName, message, position);
    std::string dose, seriesTime, seriesDose, unloadedText;
    GetDoseText(xml, dose);
    GetSeriesExposureTimeText(xml, seriesTime);
    GetSeriesDoseText(xml, seriesDose);
    GetDeviceDataText(xml, "is_unloaded_image", unloadedText);
    // Only the exact text "1" counts as unloaded; a missing or different value does not.
    bool unloaded = unloadedText == "1";
    std::string cbctPatientId, cbctPatientName;
    GetCbctPatient(xml, cbctPatientId, cbctPatientName);
    // An unloaded image may belong to someone other than the given patient. If its stored id
    // differs from the patient's GUID, or there is no patient, name and id stay unset rather than
    // naming the wrong person.
    bool otherPatient = unloaded && (!patient.Get() || cbctPatientId != patient->GetGuid().GetString());
    if (!otherPatient && patient.Get()) {
        fields.Name = patient->GetFullName(false);
        fields.PatientId = patient->GetValue("patient_id");
    }
    fields.Modality = ImageTypeToText(modality);
    // For projections the series time replaces the exposure time read earlier, so this must run
    // after GetExposureValues.
    if (modality == rqitProjection) {
        fields.Time = seriesTime;
        fields.Dose = seriesDose;
    } else {
        fields.Dose = dose;
    }
    // Keeps the message up to its first space: "ABC 12" gives "ABC". Without a space, find returns
    // npos and substr takes the whole text.
    fields.Program = message.substr(0, message.find(' '));
    fields.Source = ImageLogSourceCode(kind);
    fields.ImageGuid = GetImageGuid(image);
    Database->AddLogEntry(ImageLogEventName(kind, unloaded), "Image", BuildImageLogDescription(fields));
}
