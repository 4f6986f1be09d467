/*
 * Gives typed access to the fields of a series' XML, such as modality, dates, identifiers, frame
 * count and notes. Most functions read or write a single field directly on the given node,
 * converting between text and the typed value. What an absent field yields differs: some getters
 * supply a default, some clear their outputs, and one leaves them untouched, so callers need to
 * know which applies.
 */
#include "metadata/SeriesInfo.h"

#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"
#include "settings/DateTimeConv.h"

using namespace xmlfields;

TRQImageType GetSeriesModality(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToImageType(TrimText(AttrText(xml, "modality")));
}

void SetSeriesModality(const CSafePtr<CXmlTreeNode>& xml, TRQImageType type)
{
    WriteAttr(xml, "modality", ImageTypeToText(type));
}

void GetSeriesDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time, std::string& kind)
{
    ReadDateTimeKind(xml, "date_of_series", "time_of_series", date, time, kind);
}

void GetSeriesDateTimeDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time,
                              std::string& kind)
{
    std::string isoDate, isoTime;
    // The stored ISO texts are read first and only then turned into display form, while the kind
    // is passed on unchanged.
    GetSeriesDateTime(xml, isoDate, isoTime, kind);
    date = IsoDateTextToDisplayText(isoDate);
    time = IsoTimeTextToDisplayText(isoTime);
}

void SetSeriesDateTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& date, const std::string& time,
                       const std::string& kind)
{
    if (!xml.Get())
        return;
    // Date and time receive the same kind, since one value describes both.
    WriteAttrWithKind(xml, "date_of_series", date, kind);
    WriteAttrWithKind(xml, "time_of_series", time, kind);
}

TRQSeriesCreator GetSeriesCreator(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToSeriesCreator(TrimText(AttrText(xml, "creator")));
}

void SetSeriesCreator(const CSafePtr<CXmlTreeNode>& xml, TRQSeriesCreator creator)
{
    WriteAttr(xml, "creator", SeriesCreatorToText(creator));
}

void GetSeriesLastSaver(const CSafePtr<CXmlTreeNode>& xml, std::string& name, std::string& version)
{
    // Cleared first, so a series without a last saver does not return the caller's earlier texts.
    name.clear();
    version.clear();
    const tXmlTreeNodePtr saver = Element(xml, "last_saver");
    if (!saver.Get())
        return;
    name = TrimText(saver->GetChildValue("name"));
    version = TrimText(saver->GetChildValue("version"));
}

std::string GetSeriesGuid(const CSafePtr<CXmlTreeNode>& xml)
{
    return AttrText(xml, "guid");
}

void SetSeriesGuid(const CSafePtr<CXmlTreeNode>& xml, const std::string& guid)
{
    WriteAttr(xml, "guid", guid);
}

std::string GetSeriesDicomUid(const CSafePtr<CXmlTreeNode>& xml)
{
    return AttrText(xml, "DICOM_uid");
}

void SetSeriesDicomUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid)
{
    WriteAttr(xml, "DICOM_uid", uid);
    // The UID is stored under two names, and both must be kept equal. GetSeriesDicomUid reads just
    // the first.
    WriteAttr(xml, "DICOM_series_id", uid);
}

std::string GetSeriesFrameOfReferenceUid(const CSafePtr<CXmlTreeNode>& xml)
{
    return AttrText(xml, "frame_of_reference_uid");
}

void SetSeriesFrameOfReferenceUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid)
{
    WriteAttr(xml, "frame_of_reference_uid", uid);
}

// No XML gives 0, whereas XML with a missing or non-integer count gives 1. A stored integer is
// returned as it is, without a range check.
int GetSeriesFrameCount(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return 0;
    return StrToIntDef(TrimText(AttrText(xml, "frame_count")), 1);
}

void SetSeriesFrameCount(const CSafePtr<CXmlTreeNode>& xml, int count)
{
    if (!xml.Get())
        return;
    // Counts below 1 are not stored. Setting 0 removes the field, and GetSeriesFrameCount then
    // returns 1.
    if (count < 1)
        RemoveAttributeChild(xml, "frame_count");
    else
        WriteAttr(xml, "frame_count", IntToStr(count));
}

std::string GetSeriesStudyGuid(const CSafePtr<CXmlTreeNode>& xml)
{
    return AttrText(xml, "study_guid");
}

std::string GetSeriesNotes(const CSafePtr<CXmlTreeNode>& xml)
{
    // Line breaks are converted on reading alone, as the setter passes the notes on as given.
    // Notes set with "a\nb" therefore come back as "a\r\nb", and text compared with the original
    // may differ.
    return ConvertLineBreaksToCRLF(AttrText(xml, "series_notes"));
}

void SetSeriesNotes(const CSafePtr<CXmlTreeNode>& xml, const std::string& notes)
{
    WriteAttrCData(xml, "series_notes", notes);
}

bool GetSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& xml)
{
    // Any non-zero integer counts as on, while a missing or non-numeric value counts as off.
    return StrToIntDef(AttrText(xml, "series_bookmark_filtering_state"), 0) != 0;
}

void SetSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& xml, bool state)
{
    WriteAttr(xml, "series_bookmark_filtering_state", state ? "1" : "0");
}

bool GetSeriesSliceSumThickness(const CSafePtr<CXmlTreeNode>& xml, int& thickness)
{
    if (ReadInt(TrimText(AttrText(xml, "slice_sum_thickness")), thickness))
        return true;
    // The default of 1 goes with a false result, which lets a caller tell it from a stored 1.
    thickness = 1;
    return false;
}

void SetSeriesSliceSumThickness(const CSafePtr<CXmlTreeNode>& xml, int thickness)
{
    WriteAttr(xml, "slice_sum_thickness", IntToStr(thickness));
}

void GetSeriesVddsInfo(const CSafePtr<CXmlTreeNode>& xml, std::string& sourceId, std::string& imageId)
{
    const tXmlTreeNodePtr info = Element(xml, "vdds_info");
    // Without this element both outputs keep what the caller put in, so they should be initialised
    // before the call.
    if (!info.Get())
        return;
    sourceId = info->GetChildValue("source_id");
    imageId = info->GetChildValue("image_id");
}

void SetSeriesVddsInfo(const CSafePtr<CXmlTreeNode>& xml, const std::string& sourceId, const std::string& imageId)
{
    if (!xml.Get())
        return;
    // The returned node is used at once, so the check for a missing root has to come first. Both
    // paths share one parent, and the values are stored as element text.
    AddElementPath(xml, {"vdds_info", "source_id"})->SetText(sourceId);
    AddElementPath(xml, {"vdds_info", "image_id"})->SetText(imageId);
}

void RemoveSeriesTempImages(const CSafePtr<CXmlTreeNode>& xml)
{
    // Takes out the temporary images element and leaves the other fields of the series in place.
    RemoveChildBySpecifier(xml, "temp_images", 0);
}
