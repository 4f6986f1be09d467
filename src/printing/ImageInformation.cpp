/*
 * Works out which information rows an image offers, the text behind each row and the caption of
 * the image itself, all from the XML text in its record. Parse settles where the image element
 * sits, at the root or one level below it, and most helpers then read the nodes collected in
 * TParsed. GetImageInfoRows picks the items, and GetImageProperties later produces the text of one
 * of them. The functions that take a record parse its XML on each call, so no parsed state is
 * carried from one to the next.
 */
#include "printing/ImageInformation.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "controls/NumberOperations.h"
#include "coretal/XmlTreeNode.h"
#include "database/PatientFunctions.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/SeriesInfo.h"
#include "metadata/ToothTable.h"
#include "metadata/VTImageArea.h"
#include "metadata/VTImageInfo.h"
#include "printing/ImageInfoSelection.h"
#include "printing/RQBitmap.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// The nodes of one parsed record that the helpers share. Image is the element that describes the
// image; Wrapper is set only when that element is a child of the root. Patient and Series are null
// when the XML lacks them, which Path and ImageInfoAttr tolerate.
struct TParsed {
    CSafePtr<CXmlTreeNode> Root{new CXmlTreeNode};
    CSafePtr<CXmlTreeNode> Wrapper;
    CSafePtr<CXmlTreeNode> Image;
    CSafePtr<CXmlTreeNode> Patient;
    CSafePtr<CXmlTreeNode> Series;
    // 0 stands for no modality found, which makes Parse ask the wrapper as well.
    int Modality = 0;
};

// Goes down one name at a time and gives null at the first one missing. A null start is allowed
// too, so callers can pass p.Wrapper without testing it.
tXmlTreeNodePtr Path(tXmlTreeNodePtr node, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (!node.Get()) return node;
        node = node->GetChild(name);
    }
    return node;
}

std::string ImageInfoAttr(const tXmlTreeNodePtr& node, const char* name)
{
    return node.Get() ? node->GetAttributeChildValue(name) : std::string();
}

TParsed Parse(const TRQBitmap& record)
{
    TParsed p;
    p.Root->ParseXml(record.ImageXml);
    // Read from the root before the layout is known: for a wrapped image this is the wrapper's
    // series, otherwise the image's own.
    p.Series = Path(p.Root, {"referencies", "series_data", "image_series"});
    tXmlTreeNodePtr child = p.Root->GetChild("image");
    if (child.Get()) {
        p.Wrapper = p.Root;
        p.Image = child;
    } else {
        p.Image = p.Root;
    }
    // References inside the image win over those of the wrapper. With neither, this is null and so
    // is Patient, and its attributes read as empty texts.
    const tXmlTreeNodePtr reference = p.Image->GetChild("referencies").Get() ? p.Image : p.Wrapper;
    p.Patient = Path(reference, {"referencies", "patient_data", "patient"});
    p.Modality = GetImageModality(p.Image);
    if (p.Modality == 0 && p.Wrapper.Get()) p.Modality = GetImageModality(p.Wrapper);
    return p;
}

// The element with a full-mouth series' date and time: a child of that name
// under the image element, or the image element itself where the printed
// XML is the series record.
tXmlTreeNodePtr FullMouthSeriesOf(const TParsed& p)
{
    const tXmlTreeNodePtr child = Path(p.Image, {"full_mouth_series"});
    if (child.Get() || !p.Image.Get() || p.Image->GetName() != "full_mouth_series") return child;
    return p.Image;
}


// A date and time in the locale's forms; empty when the date is no date.
std::string WhenText(const std::string& date, const std::string& time)
{
    const std::string shown = IsoDateTextToDisplayText(date);
    if (shown.empty()) return std::string();
    return shown + " " + (time.empty() ? std::string() : IsoTimeTextToDisplayText(time));
}

// Chooses the remark behind the scale and width captions, which the caller translates. A
// calibrated flag of "1" outranks the device's pixel width. With that flag and modality 6, the
// width row (physical true) names the VT reconstruction while the scale row says "(User
// calibrated)".
std::string Status(const TParsed& p, bool physical)
{
    if (ImageInfoAttr(Path(p.Image, {"calibration"}), "calibrated") == "1")
        return physical && p.Modality == 6 ? "(Calibrated by VT reconstruction)" : "(User calibrated)";
    if (ImageInfoAttr(Path(p.Image, {"device_data"}), "pixel_width").empty()) return "(Uncalibrated)";
    return "(From device)";
}

std::string TeethText(const TParsed& p, int system)
{
    tXmlTreeNodePtr teeth = Path(p.Image, {"general", "teeth"});
    std::string text;
    bool first = true;
    for (std::size_t i = 0; teeth.Get() && i < teeth->GetChildCount(); ++i) {
        tXmlTreeNodePtr tooth = teeth->GetChildAt(i);
        // Attribute children sit in the same child list as elements, so they have to be skipped
        // along with elements of other names.
        if (!tooth.Get() || tooth->GetName() != "tooth" || tooth->IsAttributeChild()) continue;
        // A flag is used instead of testing the text, because a tooth number may convert to an
        // empty text and the next tooth still gets its separator.
        if (!first) text += ", ";
        first = false;
        text += ConvertToothNumber(tooth->AttributeValue("number"), 0, system);
    }
    return text;
}

bool HasTeeth(const TParsed& p, int system)
{
    const std::string text = TeethText(p, system);
    // Two teeth without a convertible number give ", ", so a test for an empty text would offer a
    // row with nothing but separators.
    return text.find_first_not_of(", ") != std::string::npos;
}

// The capture moment of the projection series a series element describes,
// shown in the locale's forms; false when either text is no valid date or
// time.
bool ReadCaptureMoment(const tXmlTreeNodePtr& series, std::string& text)
{
    // Cleared first, so that a false result leaves no earlier text behind.
    text.clear();
    std::string date, time;
    TDateTime moment = 0;
    // The numeric moment serves only as a validity test; what is shown comes from the two texts.
    if (!series.Get() || !GetProjSeriesCaptureDateTime(series, moment) || !GetProjSeriesCaptureTexts(series, date, time))
        return false;
    text = IsoDateTextToDisplayText(date) + " " + IsoTimeTextToDisplayText(time);
    return true;
}

// The projection series' capture moment: from the wrapper's series, else
// from the image's own references.
bool CaptureMoment(const TParsed& p, std::string& text)
{
    if (p.Wrapper.Get() && ReadCaptureMoment(Path(p.Wrapper, {"referencies", "series_data", "image_series"}), text))
        return true;
    return ReadCaptureMoment(Path(p.Image, {"referencies", "series_data", "image_series"}), text);
}

// The index range of the images a series view shows, and the series' frame
// count when above 1.
std::string SeriesViewNumbers(const TParsed& p)
{
    int low = 0, high = 0;
    bool any = false;
    // The wrapper is dereferenced without a test, so the caller must make sure it is set, as
    // GetImageProperties does.
    for (std::size_t i = 0; i < p.Wrapper->GetChildCount(); ++i) {
        tXmlTreeNodePtr child = p.Wrapper->GetChildAt(i);
        int index = 0;
        if (!child.Get() || child->GetName() != "image" || child->IsAttributeChild() || !GetIndexInSeries(child, index))
            continue;
        // The first usable index sets both ends, so the initial 0 does not count as a low value:
        // 7, 5 and 9 give "5-9", and a lone 7 gives "7-7". Images without a readable index are
        // passed over.
        low = any ? std::min(low, index) : index;
        high = any ? std::max(high, index) : index;
        any = true;
    }
    if (!any) return Translate("N/A");
    std::string text = std::to_string(low) + "-" + std::to_string(high);
    const int frames = GetSeriesFrameCount(Path(p.Wrapper, {"referencies", "series_data", "image_series"}));
    if (frames > 1) text += " / " + std::to_string(frames);
    return text;
}

std::string ImplantNames(const TParsed& p)
{
    std::string text;
    GetImplantListText(p.Image, text, true);
    return text;
}

}  // namespace

// Keeps letters, digits and underscores and drops the rest: "ab-c 2" becomes "abc2". Different
// texts can therefore end up as the same key part, and a text of punctuation alone becomes empty.
std::string SanitizeKeyPart(const std::string& text)
{
    std::string result;
    // The cast is needed because std::isalnum is undefined for negative values, which bytes above
    // 127 can have as plain char.
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') result += c;
    return result;
}

std::string ImageModalityText(const TRQBitmap& record)
{
    CXmlTreeNode root;
    root.ParseXml(record.ImageXml);
    std::string modality;
    // The general element at the root is asked first, and the one under image only if that gave
    // nothing. The value is returned as stored, without the lower-casing that ImageSelectorCaption
    // applies.
    if (tXmlTreeNodePtr general = root.GetChild("general"); general.Get()) modality = general->GetAttributeChildValue("modality");
    if (modality.empty())
        if (tXmlTreeNodePtr image = root.GetChild("image"); image.Get())
            if (tXmlTreeNodePtr general = image->GetChild("general"); general.Get())
                modality = general->GetAttributeChildValue("modality");
    return modality;
}

// Adds a row only where the record has something to show, with tests that follow what
// GetImageProperties reads; a change to the source of an item has to be made in both. The order of
// the add calls is the order of the rows and is independent of the item numbers.
std::vector<TImageInfoRow> GetImageInfoRows(const TRQBitmap& record, const TImageInfoContext& context)
{
    const TParsed p = Parse(record);
    const int kind = record.BitmapType;
    std::vector<TImageInfoRow> rows;
    auto add = [&](int item, const std::string& caption) { rows.push_back({item, caption}); };
    auto name = [](int item) { return Translate(ImageInfoCaption(item)); };
    const tXmlTreeNodePtr device = Path(p.Image, {"device_data"});
    if (!GetPatientNameFromXml(p.Patient).empty()) add(II_PATIENT_NAME, name(II_PATIENT_NAME));
    if (!ImageInfoAttr(p.Patient, "patient_id").empty()) add(II_PATIENT_ID, name(II_PATIENT_ID));
    if (!ImageInfoAttr(p.Patient, "date_of_birth").empty()) add(II_DATE_OF_BIRTH, name(II_DATE_OF_BIRTH));
    if (!ImageInfoAttr(p.Patient, "social_security").empty()) add(II_SOCIAL_SECURITY, name(II_SOCIAL_SECURITY));
    if (!ImageInfoAttr(device, "X_ray_tube_kV").empty() || !ImageInfoAttr(device, "X_ray_tube_mA").empty() ||
        !ImageInfoAttr(device, "exposure_time").empty())
        add(II_EXPOSURE_PARAMETERS, name(II_EXPOSURE_PARAMETERS));
    if (!ImageInfoAttr(device, "dose").empty()) add(II_DOSE_VALUE, name(II_DOSE_VALUE));
    if (!ImplantNames(p).empty()) add(II_IMPLANT_NAMES, name(II_IMPLANT_NAMES));
    if (static_cast<int>(GetVTImageArea(p.Image)) != viaUnknown) add(II_VT_AREA, name(II_VT_AREA));
    int index = 0;
    // The row needs modality 5 or 6, a type that is neither kind of scout, and a readable index.
    if ((p.Modality == 5 || p.Modality == 6) && kind != BT_SLICE_SCOUT && kind != BT_MEASUREMENT_SCOUT &&
        GetIndexInSeries(p.Image, index))
        add(II_IMAGE_NUMBER, name(II_IMAGE_NUMBER));
    // The three branches exclude each other. A full-mouth series is judged by its own date, a
    // modality 6 image gets separate reconstruction and capture rows, and the rest get the plain
    // date row. A scout of modality 6 falls through to that last branch.
    if (kind == BT_FULL_MOUTH_SERIES) {
        if (!ImageInfoAttr(FullMouthSeriesOf(p), "date").empty()) add(II_DATE_TIME, name(II_DATE_TIME));
    } else if (p.Modality == 6 && kind != BT_SLICE_SCOUT && kind != BT_MEASUREMENT_SCOUT) {
        if (!ImageInfoAttr(Path(p.Image, {"general"}), "date_of_image").empty()) add(II_RECO_DATE_TIME, name(II_RECO_DATE_TIME));
        std::string captured;
        if (CaptureMoment(p, captured)) add(II_CAPTURE_DATE_TIME, name(II_CAPTURE_DATE_TIME));
    } else if (!ImageInfoAttr(Path(p.Image, {"general"}), "date_of_image").empty()) {
        add(II_DATE_TIME, name(II_DATE_TIME));
    }
    if (HasTeeth(p, context.ToothNumberSystem)) add(II_TEETH_NUMBERS, name(II_TEETH_NUMBERS));
    // Picks between the image's references and the wrapper's by the same rule as Parse does for
    // the patient.
    if (!ImageInfoAttr(Path(p.Image->GetChild("referencies").Get() ? p.Image : p.Wrapper, {"referencies", "study_data", "study"}),
              "DICOM_accession_number")
             .empty())
        add(II_ACCESSION_NUMBER, name(II_ACCESSION_NUMBER));
    if (!GetProgramDisplayName(p.Image).empty()) add(II_IMAGING_PROGRAM, name(II_IMAGING_PROGRAM));
    if (!ImageInfoAttr(p.Patient, "third_party_sw_id").empty()) add(II_BRIDGE_ID, name(II_BRIDGE_ID));
    const bool scoutOrSeries = kind == BT_FULL_MOUTH_SERIES || kind == BT_SLICE_SCOUT || kind == BT_MEASUREMENT_SCOUT;
    // DICOM print mode removes only the scale row; the physical width row below is still offered.
    if (!scoutOrSeries && !context.DicomPrintMode) add(II_SCALE, Translate("Scale") + " " + Translate(Status(p, false)));
    if (!ImageInfoAttr(device, "center_layer_distance").empty()) add(II_CENTER_LAYER, name(II_CENTER_LAYER));
    if (!scoutOrSeries) add(II_PHYSICAL_WIDTH, Translate("Physical Width") + " " + Translate(Status(p, true)));
    if (!ImageInfoAttr(Path(p.Image, {"general"}), "image_notes").empty()) add(II_NOTES, name(II_NOTES));
    return rows;
}

// Does not check whether GetImageInfoRows would offer the item, so it can be asked for one the
// record lacks. An unknown item number gives an empty text.
std::string GetImageProperties(const TRQBitmap& record, int item, const TImageInfoContext& context)
{
    const TParsed p = Parse(record);
    const tXmlTreeNodePtr device = Path(p.Image, {"device_data"});
    const tXmlTreeNodePtr general = Path(p.Image, {"general"});
    std::string text;
    switch (item) {
    case II_ACCESSION_NUMBER:
        return ImageInfoAttr(Path(p.Image->GetChild("referencies").Get() ? p.Image : p.Wrapper, {"referencies", "study_data", "study"}),
                    "DICOM_accession_number");
    case II_IMAGING_PROGRAM:
        return GetProgramDisplayName(p.Image);
    case II_PATIENT_NAME:
        return GetPatientNameFromXml(p.Patient);
    case II_EXPOSURE_PARAMETERS: {
        const std::string kv = ImageInfoAttr(device, "X_ray_tube_kV"), ma = ImageInfoAttr(device, "X_ray_tube_mA"),
                          time = ImageInfoAttr(device, "exposure_time");
        if (!kv.empty()) text = FormatNumberText(kv, 2, kv) + " kV";
        if (!ma.empty()) text += ", " + FormatNumberText(ma, 2, ma) + " mA";
        if (!time.empty()) text += ", " + FormatNumberText(time, 3, time) + " s";
        return text;
    }
    case II_DOSE_VALUE: {
        const std::string dose = ImageInfoAttr(device, "dose");
        // The two escaped bytes are the UTF-8 form of the superscript two, so the unit reads as
        // mGy times square centimetres.
        return dose.empty() ? std::string() : FormatNumberText(dose, 3, dose) + " mGycm\xC2\xB2";
    }
    case II_IMAGE_NUMBER: {
        const std::string prefix = Translate("Image number: ");
        int index = 0;
        // A series view stands for several images, so it shows their index range in place of one
        // number.
        if (record.BitmapType == BT_SERIES_VIEW && p.Wrapper.Get()) return prefix + SeriesViewNumbers(p);
        if (!GetIndexInSeries(p.Image, index)) return prefix + Translate("N/A");
        int number = 0, count = 0;
        // Index 3 with a count of 12 gives "3 / 12". A count of 1 or less is ignored and the
        // series' frame count is tried instead; if that is 0, the text is just "3".
        if (GetImageNumberInSeries(p.Image, number, count) && count > 1)
            return prefix + std::to_string(index) + " / " + std::to_string(count);
        const int frames = GetSeriesFrameCount(p.Series);
        return prefix + std::to_string(index) + (frames != 0 ? " / " + std::to_string(frames) : std::string());
    }
    case II_IMPLANT_NAMES:
        return ImplantNames(p);
    case II_VT_AREA:
        return VTImageAreaToText(static_cast<int>(GetVTImageArea(p.Image)));
    case II_CAPTURE_DATE_TIME: {
        std::string captured;
        return CaptureMoment(p, captured) ? Translate("Captured:") + " " + captured : std::string();
    }
    case II_DATE_TIME:
    case II_RECO_DATE_TIME: {
        // A full-mouth series shows the date it offers the row for: its own.
        const tXmlTreeNodePtr series = record.BitmapType == BT_FULL_MOUTH_SERIES ? FullMouthSeriesOf(p) : tXmlTreeNodePtr();
        const std::string when =
            series.Get() ? WhenText(ImageInfoAttr(series, "date"), ImageInfoAttr(series, "time"))
                         : WhenText(ImageInfoAttr(general, "date_of_image"), ImageInfoAttr(general, "time_of_image"));
        // Returning here keeps an undated image from showing a label with nothing behind it.
        if (when.empty()) return when;
        return Translate(item == II_DATE_TIME ? "Created:" : "Reconstructed:") + " " + when;
    }
    case II_TEETH_NUMBERS:
        return TeethText(p, context.ToothNumberSystem);
    case II_PATIENT_ID:
        return ImageInfoAttr(p.Patient, "patient_id");
    case II_DATE_OF_BIRTH:
        return Translate("DOB:") + " " + IsoDateTextToDisplayText(ImageInfoAttr(p.Patient, "date_of_birth"));
    case II_SOCIAL_SECURITY:
        return ImageInfoAttr(p.Patient, "social_security");
    case II_BRIDGE_ID:
        return ImageInfoAttr(p.Patient, "third_party_sw_id");
    case II_SCALE:
        // The three decimals matter beyond looks: ImageInfoTip compares this text with "0.000".
        FloatToPlainText(text, 3, true, context.Scale);
        return text;
    case II_CENTER_LAYER: {
        const bool number = GetCenterLayerDistanceDisplay(p.Image, text);
        // The unit is added only when the call reports a number; any other text stands alone.
        return number ? text + " mm" : text;
    }
    case II_PHYSICAL_WIDTH:
        // The context holds the width in millimetres: 254 becomes 10 inches or 25.4 cm.
        FloatToPlainText(text, 3, true,
                         context.Units == INCHES ? context.PhysicalWidth / 25.4 : context.PhysicalWidth * 0.1);
        return text + " " + Translate(context.Units == INCHES ? "inches" : "cm");
    case II_NOTES:
        return ImageInfoAttr(general, "image_notes");
    default:
        return std::string();
    }
}

// Builds the caption from a name chosen by type or modality, followed by date and time. The type
// is tested first, so a full-mouth series gets its caption whatever its modality says. A modality
// that no branch knows adds no name, and the caption then consists of the date and time alone.
std::string ImageSelectorCaption(const TRQBitmap& record)
{
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode);
    root->ParseXml(record.ImageXml);
    CSafePtr<CXmlTreeNode> image = root->GetChild("image").Get() ? root->GetChild("image") : root;
    std::string modality = ImageInfoAttr(Path(image, {"general"}), "modality");
    // Lower-casing makes the comparisons below independent of how the XML spells the modality. The
    // lambda takes an unsigned char because std::tolower is undefined for negative values.
    std::transform(modality.begin(), modality.end(), modality.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string program = GetProgramDisplayName(image);
    // A program name made only of white space counts as missing, so the generic image name is
    // used.
    const bool blankProgram = program.find_first_not_of(" \t\r\n") == std::string::npos;
    std::string caption;
    if (record.BitmapType == BT_FULL_MOUTH_SERIES) {
        caption = Translate("FMS") + " " + IsoDateTextToDisplayText(ImageInfoAttr(image, "date")) + " " +
                  IsoTimeTextToDisplayText(ImageInfoAttr(image, "time"));
    } else if (modality == "panorama") {
        // The trailing blank belongs to the translated text here, while the other captions append
        // it after translation; removing it would change the text handed to Translate.
        caption = blankProgram ? Translate("Panoramic image ") : program + " ";
        std::string layer;
        if (!ImageInfoAttr(Path(image, {"device_data"}), "center_layer_distance").empty()) {
            GetCenterLayerDistanceDisplay(image, layer);
            caption += "(" + layer + ") ";
        }
    } else if (modality == "cephalo") {
        caption = (blankProgram ? Translate("Cephalometric image") : program) + " ";
    } else if (modality == "intra") {
        caption = Translate("Intraoral image") + " ";
    } else if (modality == "photo") {
        caption = Translate("Photographic image") + " ";
    } else if (modality == "vt_projection") {
        caption = Translate("VTP") + " ";
    } else if (modality == "vt_reconstruction") {
        // Both scout types are told apart inside this modality only. A measurement scout with
        // Number 2 carries "#2" in its caption.
        if (record.BitmapType == BT_SLICE_SCOUT)
            caption = Translate("VTR Navigator") + " ";
        else if (record.BitmapType == BT_MEASUREMENT_SCOUT)
            caption = Translate("VT 3D measurement") + " #" + std::to_string(record.Number) + " ";
        else
            caption = Translate("VTR") + " ";
    } else if (modality == "cbct_volume") {
        caption = Translate("DO3Z") + " ";
    } else if (modality == "cbct_scout") {
        caption = Translate("DO3Z Scout") + " ";
    }
    // A measurement scout ends with its number. The other types, a full-mouth series included,
    // also get the general element's date and time, each only if present.
    if (record.BitmapType != BT_MEASUREMENT_SCOUT) {
        const tXmlTreeNodePtr general = Path(image, {"general"});
        const std::string date = ImageInfoAttr(general, "date_of_image"), time = ImageInfoAttr(general, "time_of_image");
        if (!date.empty()) caption += IsoDateTextToDisplayText(date) + " ";
        if (!time.empty()) caption += IsoTimeTextToDisplayText(time);
    }
    return caption;
}

std::string ImageInfoTip(const TRQBitmap* selected, const TImageInfoRow& row, const TImageInfoContext& context,
                         bool gridLayout, const std::string& fitToSlot)
{
    // With no image selected there are no values to show, so the row's own caption serves as the
    // tip.
    if (!selected) return row.Caption;
    const std::string text = GetImageProperties(*selected, row.Item, context);
    if (row.Item != II_SCALE) return text;
    // In the grid layout a scale of "0.000" is replaced by the fit-to-slot text. Otherwise the
    // scale is shown as a ratio, so "1.250" becomes "1:1.250".
    return gridLayout && text == "0.000" ? fitToSlot : "1:" + text;
}

namespace {

// Reads the references at the root only, so for a wrapped image the wrapper's series is the one
// compared.
std::string SeriesGuidOf(const TRQBitmap& record)
{
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode);
    root->ParseXml(record.ImageXml);
    return GetSeriesGuid(Path(root, {"referencies", "series_data", "image_series"}));
}

}  // namespace

// Finds the slice scouts that share a series with the record at the index and returns their
// positions in ascending order. An index out of range, a null entry or a record that is neither a
// plain image nor a series view gives an empty list.
std::vector<int> SliceScoutsOf(const std::vector<TRQBitmapPtr>& records, int index)
{
    std::vector<int> scouts;
    if (index < 0 || index >= static_cast<int>(records.size()) || !records[static_cast<std::size_t>(index)].Get())
        return scouts;
    const TRQBitmap& record = *records[static_cast<std::size_t>(index)];
    if (record.BitmapType != BT_IMAGE && record.BitmapType != BT_SERIES_VIEW) return scouts;
    const std::string guid = SeriesGuidOf(record);
    // Without this exit, a record lacking a series GUID would match each scout that lacks one too,
    // since two empty texts compare as equal.
    if (guid.empty()) return scouts;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const TRQBitmap* other = records[static_cast<std::size_t>(i)].Get();
        // The type is tested before the GUID is fetched, so only slice scouts have their XML
        // parsed in this loop.
        if (i == index || !other || other->BitmapType != BT_SLICE_SCOUT) continue;
        // Compared without regard to case, so GUIDs that differ only in the case of their
        // hexadecimal letters still match.
        if (strcasecmp(SeriesGuidOf(*other).c_str(), guid.c_str()) == 0) scouts.push_back(i);
    }
    return scouts;
}
