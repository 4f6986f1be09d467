/*
 * Reads and writes the identity fields of an image's XML: GUID, modality, date, notes, teeth,
 * capture identifier and the device fields that tell the capture source. The functions that take
 * an image forward to its info XML, and the rest work on the XML directly. Teeth are stored in one
 * fixed numbering system and converted on the way in and out, so callers may each use their own.
 * Dates are stored as ISO text and turned into display text only by the display getter.
 */
#include "metadata/ImageInfo.h"

#include "image/Guid.h"
#include "image/Image.h"
#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"
#include "settings/DateTimeConv.h"

using namespace xmlfields;

namespace {

const char* const kInfoGeneral = "general";
const char* const kInfoDeviceData = "device_data";
const char* const kInfoTempData = "temp_data";


bool ReadSourceId(const tXmlTreeNodePtr& xml, const char* field, int& id)
{
    id = 0;
    if (ReadInt(GroupAttrTrimmed(xml, kInfoDeviceData, field), id))
        return true;
    // ReadInt may have touched the id before it failed, so it is reset: false always comes with 0.
    id = 0;
    return false;
}

} // namespace

std::string GetImageGuid(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, kInfoGeneral, "image_guid");
}

std::string GetImageGuid(const CSafePtr<CImage>& image)
{
    return image.Get() ? GetImageGuid(image->info) : std::string();
}

void SetNewImageGuid(const CSafePtr<CImage>& image)
{
    // Replaces a GUID that is already there; EnsureImageGuid is the call that keeps it.
    if (image.Get())
        WriteGroupAttr(image->info, kInfoGeneral, "image_guid", CGuid(0).GetString());
}

void EnsureImageGuid(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return;
    CXmlTreeNode& general = AddElementNode(*xml, kInfoGeneral);
    std::size_t pos = 0;
    // The position comes either from the search or from the append, so the line at the end can
    // fill the attribute in both cases. An attribute that exists but holds only blanks is treated
    // as missing and gets a new GUID; any other text is kept.
    if (!general.FindChild("image_guid", true, nullptr, 0, pos))
        pos = general.AppendChild("image_guid", true);
    else if (!TrimText(general.GetChildren()->at(pos)->GetValue()).empty())
        return;
    (*general.GetChildren())[pos]->SetText(CGuid(0).GetString());
}

void EnsureImageGuid(const CSafePtr<CImage>& image)
{
    if (image.Get())
        EnsureImageGuid(image->info);
}

TRQImageType GetImageModality(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToImageType(GroupAttrTrimmed(xml, kInfoGeneral, "modality"));
}

void SetImageModality(const CSafePtr<CXmlTreeNode>& xml, TRQImageType type)
{
    WriteGroupAttr(xml, kInfoGeneral, "modality", ImageTypeToText(type));
}

void GetImageDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time, std::string& type)
{
    ReadDateTimeKind(Element(xml, kInfoGeneral), "date_of_image", "time_of_image", date, time, type);
}

void GetImageDateTimeDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time,
                             std::string& type)
{
    std::string isoDate, isoTime;
    GetImageDateTime(xml, isoDate, isoTime, type);
    // Only the date and the time are converted; the type goes out as read. Text for storing must
    // come from GetImageDateTime, since SetImageDateTime writes its arguments without conversion.
    date = IsoDateTextToDisplayText(isoDate);
    time = IsoTimeTextToDisplayText(isoTime);
}

void SetImageDateTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& date, const std::string& time,
                      const std::string& type)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr general = AddElement(xml, kInfoGeneral);
    // The same type is put on both attributes, so the date and the time cannot disagree about it
    // after this call.
    WriteAttrWithKind(general, "date_of_image", date, type);
    WriteAttrWithKind(general, "time_of_image", time, type);
}

void SetImageDateTimeValues(const CSafePtr<CXmlTreeNode>& xml, const std::string& type, TDateTime date,
                            TDateTime time)
{
    // The type comes first in this function's parameters but last in the call; both are easy to
    // mix up when editing.
    SetImageDateTime(xml, DateToIsoText(date), TimeToIsoText(time), type);
}

bool IsNonExistingImage(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, kInfoGeneral, "is_non_existing") == "1";
}

void SetNonExistingImage(const CSafePtr<CXmlTreeNode>& xml, bool value)
{
    WriteGroupAttr(xml, kInfoGeneral, "is_non_existing", value ? "1" : "0");
}

std::string GetImageNotes(const CSafePtr<CXmlTreeNode>& xml)
{
    // Notes are not trimmed, and their line breaks are brought to CRLF on reading, whichever form
    // was stored.
    return ConvertLineBreaksToCRLF(GroupAttrText(xml, kInfoGeneral, "image_notes"));
}

void SetImageNotes(const CSafePtr<CXmlTreeNode>& xml, const std::string& notes)
{
    // Written as CDATA, so that notes may hold markup characters such as "<" and "&".
    if (xml.Get())
        WriteAttrCData(AddElement(xml, kInfoGeneral), "image_notes", notes);
}

void GetImageTeeth(const CSafePtr<CXmlTreeNode>& xml, std::vector<std::string>* list, TRQToothNumberSystem system,
                   bool validOnly)
{
    if (!list)
        return;
    // Cleared before the lookup, so an image without teeth gives an empty list and not the
    // caller's old entries.
    list->clear();
    const tXmlTreeNodePtr teeth = ElementPath(xml, {kInfoGeneral, "teeth"});
    if (!teeth.Get())
        return;
    for (const tXmlTreeNodePtr& tooth : teeth->GetMatchingChildren("tooth"))
    {
        std::string number = TrimText(tooth->AttributeValue("number"));
        // The check uses rqtnEuro because that is the stored system; the conversion to the
        // caller's system follows only for numbers that passed. With validOnly off, any number
        // that is not blank is handed to the conversion.
        if (validOnly && !IsValidToothNumber(number, rqtnEuro))
            number.clear();
        if (!number.empty())
            list->push_back(ConvertToothNumber(number, rqtnEuro, system));
    }
}

std::string GetImageTeethText(const CSafePtr<CXmlTreeNode>& xml, TRQToothNumberSystem system, bool validOnly)
{
    std::vector<std::string> teeth;
    GetImageTeeth(xml, &teeth, system, validOnly);
    return JoinText(teeth, ", ");
}

void SetImageTeeth(const CSafePtr<CXmlTreeNode>& xml, const std::vector<std::string>* list,
                   TRQToothNumberSystem system)
{
    if (!xml.Get())
        return;
    // A null list and an empty one both mean "no teeth" and remove the element. The group is only
    // looked up, so nothing is created for it.
    if (!list || list->empty())
    {
        const tXmlTreeNodePtr general = Element(xml, kInfoGeneral);
        if (general.Get())
            RemoveChildBySpecifier(general, "teeth", 0);
        return;
    }
    const tXmlTreeNodePtr teeth = AddElementPath(xml, {kInfoGeneral, "teeth"});
    // The old teeth must go first, as the loop only appends; without this, each call would add to
    // the earlier list.
    teeth->ClearContent();
    for (const std::string& entry : *list)
    {
        const std::string fdi = ConvertToothNumber(TrimText(entry), system, rqtnEuro);
        // Entries that convert to no number are left out instead of being stored with an empty
        // attribute.
        if (fdi.empty())
            continue;
        // AppendChild gives the new child's position, which is used at once to fetch the node for
        // its attribute.
        const tXmlTreeNodePtr tooth = teeth->GetChildAt(teeth->AppendChild("tooth", false));
        SetTagAttr(tooth, "number", fdi);
    }
}

bool GetTempCaptureId(const CSafePtr<CXmlTreeNode>& xml, std::string& source, std::string& id)
{
    source.clear();
    id.clear();
    const tXmlTreeNodePtr capture = ElementPath(xml, {kInfoTempData, "capture_id"});
    if (!capture.Get())
        return false;
    const std::string s = TrimText(capture->AttributeValue("source"));
    const std::string i = TrimText(capture->GetValue());
    // Source and id count only as a pair. If either is blank, both outputs stay empty, as they
    // were cleared at the start.
    if (s.empty() || i.empty())
        return false;
    source = s;
    id = i;
    return true;
}

void SetTempCaptureId(const CSafePtr<CXmlTreeNode>& xml, const std::string& source, const std::string& id)
{
    if (!xml.Get())
        return;
    // An empty id removes the stored pair, whatever the source is, and does not create "temp_data"
    // for it.
    if (id.empty())
    {
        const tXmlTreeNodePtr tempData = Element(xml, kInfoTempData);
        if (tempData.Get())
            RemoveChildBySpecifier(tempData, "capture_id", 0);
        return;
    }
    const tXmlTreeNodePtr capture = AddElementPath(xml, {kInfoTempData, "capture_id"});
    capture->SetText(id);
    SetTagAttr(capture, "source", source);
}

void GetImageIgnoreBorders(const CSafePtr<CXmlTreeNode>& xml, bool& ignore, int& width)
{
    ignore = false;
    width = 0;
    const tXmlTreeNodePtr element = ElementPath(xml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kImageElement});
    // Both attributes must be present; with only one of them the result stays at false and 0.
    if (!HasAttrChild(element, ImageXmlKeys::kIgnoreBorders) || !HasAttrChild(element, ImageXmlKeys::kIgnoreBorderWidth))
        return;
    ignore = TrimText(AttrText(element, ImageXmlKeys::kIgnoreBorders)) == "1";
    // An unreadable width becomes 0 but does not change the ignore flag, so true with width 0 is
    // possible.
    width = StrToIntDef(TrimText(AttrText(element, ImageXmlKeys::kIgnoreBorderWidth)), 0);
}

bool GetZorvSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id)
{
    return ReadSourceId(xml, "zorv_source_id", id);
}

bool GetCbctSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id)
{
    return ReadSourceId(xml, "cbct_source_id", id);
}

bool GetVktSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id)
{
    return ReadSourceId(xml, "vkt_source_id", id);
}

bool GetZuDazuduzSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id)
{
    return ReadSourceId(xml, "zudazuduz_source_id", id);
}

std::string GetAecUsedText(const CSafePtr<CXmlTreeNode>& xml)
{
    const std::string text = GroupAttrTrimmed(xml, kInfoDeviceData, "aec_used");
    if (text.empty())
        return std::string();
    // Any text other than "0" counts as AEC, not just "1". A missing field has already returned an
    // empty text, so it is not shown as "MAN".
    return text == "0" ? "MAN" : "AEC";
}

std::string GetImagingModeText(const CSafePtr<CXmlTreeNode>& xml)
{
    static const char* const kModes[][2] = {{"M", "Manual"}, {"A", "AEC"},
                                            {"E", "EPS"},    {"F", "Frequency"},
                                            {"ADC", "ADC available"}, {"AES", "AES selected"}};
    const std::string text = GroupAttrTrimmed(xml, kInfoDeviceData, "imaging_mode");
    // Codes are compared whole and case-sensitively: "A" gives "AEC", while "ADC" gives "ADC
    // available". A code that is not in the table is returned as it is stored.
    for (const auto& mode : kModes)
        if (text == mode[0])
            return mode[1];
    return text;
}

bool GetCbctPatient(const CSafePtr<CXmlTreeNode>& xml, std::string& id, std::string& name)
{
    id = GroupAttrTrimmed(xml, kInfoDeviceData, "CBCT_patient_id");
    name = GroupAttrTrimmed(xml, kInfoDeviceData, "CBCT_patient_name");
    // One of the two fields is enough for true, so a caller must be ready for an empty id or an
    // empty name.
    return !id.empty() || !name.empty();
}

bool IsXrayImage(const CSafePtr<CImage>& image)
{
    if (!image.Get())
        return false;
    // The pixel type decides before the XML does, so a grey image counts as X-ray even if its
    // modality says photo. For other pixel types the modality alone decides.
    if (image->type == CImage::TypeGrey)
        return true;
    const TRQImageType type = GetImageModality(image->info);
    return type != rqitUnknown && type != rqitPhoto;
}
