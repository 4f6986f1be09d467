/*
 * Keeps flags, series indices, instance identifiers and the file format in an image's XML. Most
 * values are attributes of the "general" group, read as trimmed text and interpreted on each call.
 * The identifiers of single slices form a list of entries below that group, and the file format is
 * an element below "temp_data". Nothing is cached, so a getter sees what the last setter wrote.
 */
#include "metadata/ImageFlags.h"

#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"

using namespace xmlfields;

namespace {

const char* const kFlagsGeneral = "general";
const char* const kFlagsTempData = "temp_data";
const char* const kSliceUids = "slice_dicom_instance_uids";
const char* const kInstanceUid = "dicom_instance_uid";

bool ReadIndex(const CSafePtr<CXmlTreeNode>& xml, const char* field, int& index)
{
    // A missing attribute and one that is no number end the same way: false, with the index set to
    // -1.
    if (ReadInt(GroupAttrTrimmed(xml, kFlagsGeneral, field), index))
        return true;
    index = -1;
    return false;
}

tXmlTreeNodePtr FindSliceEntry(const CSafePtr<CXmlTreeNode>& xml, int sliceIndex)
{
    const tXmlTreeNodePtr list = ElementPath(xml, {kFlagsGeneral, kSliceUids});
    if (!list.Get())
        return tXmlTreeNodePtr();
    // All entries share one element name and are told apart by their slice_index attribute; slice
    // 12 is the entry with slice_index "12".
    return list->GetChildByAttribute(kInstanceUid, "slice_index", IntToStr(sliceIndex), 0);
}

} // namespace

bool GetIgnoreInReconstruction(const CSafePtr<CXmlTreeNode>& xml)
{
    // Only the number 1 counts as set; missing or unreadable text falls back to 0 and gives false.
    return StrToIntDef(GroupAttrTrimmed(xml, kFlagsGeneral, "ignore_in_reconstruction"), 0) == 1;
}

void SetIgnoreInReconstruction(const CSafePtr<CXmlTreeNode>& xml, bool value)
{
    WriteGroupAttr(xml, kFlagsGeneral, "ignore_in_reconstruction", value ? "1" : "0");
}

int GetImageBookmarked(const CSafePtr<CXmlTreeNode>& xml)
{
    // Returned as a number because SetImageBookmarkType stores its type in this same attribute: a
    // 2 written there comes back as 2, not as true.
    return StrToIntDef(GroupAttrTrimmed(xml, kFlagsGeneral, "image_bookmarked"), 0);
}

void SetImageBookmarked(const CSafePtr<CXmlTreeNode>& xml, bool value)
{
    WriteGroupAttr(xml, kFlagsGeneral, "image_bookmarked", value ? "1" : "0");
}

bool GetDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, std::string& uid)
{
    uid = GroupAttrTrimmed(xml, kFlagsGeneral, kInstanceUid);
    return !uid.empty();
}

void SetDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid)
{
    WriteGroupAttr(xml, kFlagsGeneral, kInstanceUid, uid);
}

bool GetSliceDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, int sliceIndex, std::string& uid)
{
    uid.clear();
    const tXmlTreeNodePtr entry = FindSliceEntry(xml, sliceIndex);
    if (!entry.Get())
        return false;
    uid = entry->GetValue();
    return !uid.empty();
}

void SetSliceDicomInstanceUid(const CSafePtr<CXmlTreeNode>& xml, int sliceIndex, const std::string& uid)
{
    if (!xml.Get())
        return;
    // Reusing an entry that is already there keeps one entry per slice index when the identifier
    // is set again.
    const tXmlTreeNodePtr existing = FindSliceEntry(xml, sliceIndex);
    if (existing.Get())
    {
        existing->SetText(uid);
        return;
    }
    tXmlTreeNodePtr entry(new CXmlTreeNode(kInstanceUid));
    SetTagAttr(entry, "slice_index", IntToStr(sliceIndex));
    entry->SetText(uid);
    const tXmlTreeNodePtr list = AddElementPath(xml, {kFlagsGeneral, kSliceUids});
    // The list may have been created just now, so its child container is ensured before the entry
    // is appended.
    list->SetModified(true);
    list->EnsureChildList();
    list->AppendNode(entry);
}

std::string GetIrradiationEventUid(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, kFlagsGeneral, "irradiation_event_uid");
}

std::string GetImageFileFormat(const CSafePtr<CXmlTreeNode>& xml)
{
    return TrimText(ElementText(ElementPath(xml, {kFlagsTempData, "file_format"})));
}

void SetImageFileFormat(const CSafePtr<CXmlTreeNode>& xml, const std::string& extension)
{
    if (!xml.Get())
        return;
    if (extension.empty())
    {
        // Removal looks the group up without creating it, so clearing the format of an XML without
        // "temp_data" adds nothing.
        const tXmlTreeNodePtr tempData = Element(xml, kFlagsTempData);
        if (tempData.Get())
            RemoveChildBySpecifier(tempData, "file_format", 0);
        return;
    }
    AddElementNode(AddElementNode(*xml, kFlagsTempData), "file_format").SetText(extension);
}

bool GetIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int& index)
{
    return ReadIndex(xml, "index_in_series", index);
}

bool GetOrigIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int& index)
{
    return ReadIndex(xml, "orig_index_in_series", index);
}

void SetOrigIndexInSeries(const CSafePtr<CXmlTreeNode>& xml, int index)
{
    WriteGroupAttr(xml, kFlagsGeneral, "orig_index_in_series", IntToStr(index));
}

bool IsUnloadedImage(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrText(xml, "device_data", "is_unloaded_image") == "1";
}

bool IsImportedFromKmq(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrTrimmed(xml, kFlagsGeneral, "imported_from_kmq") == "1";
}

void SetImageBookmarkType(const CSafePtr<CXmlTreeNode>& xml, int type)
{
    // Overwrites the attribute that SetImageBookmarked writes, so the last of the two calls wins.
    WriteGroupAttr(xml, kFlagsGeneral, "image_bookmarked", std::to_string(type));
}
