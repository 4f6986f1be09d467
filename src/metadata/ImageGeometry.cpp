/*
 * Stores the orientation, burned-in items, image group and volume size of an image in its XML and
 * reads them back. Directions and burned-in items pass through text conversions, so the XML holds
 * names rather than enum numbers. Values that belong together, such as the three group fields or
 * the three volume dimensions, are read as a unit: if one is missing or unreadable, the getter
 * returns false and resets them all. The functions hold no state of their own.
 */
#include "metadata/ImageGeometry.h"

#include "metadata/ImageInfo.h"
#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"

using namespace xmlfields;

namespace {

const char* const kGeometryGeneral = "general";
const char* const kGeometryDeviceData = "device_data";

bool ReadDirection(const CSafePtr<CXmlTreeNode>& xml, const char* field, TRQAnatomicalDirection& direction)
{
    direction = rqadNone;
    direction = TextToAnatomicalDirection(GroupAttrTrimmed(xml, kGeometryGeneral, field));
    // A missing attribute and a text that names no direction both give rqadNone, and so does a
    // stored "none"; the caller cannot tell these cases apart.
    return direction != rqadNone;
}

void WriteDirection(const CSafePtr<CXmlTreeNode>& xml, const char* field, TRQAnatomicalDirection direction)
{
    WriteGroupAttr(xml, kGeometryGeneral, field, AnatomicalDirectionToText(direction));
}

} // namespace

bool GetCaptureOrientation(const CSafePtr<CXmlTreeNode>& xml, int& orientation)
{
    if (ReadInt(GroupAttrTrimmed(xml, kGeometryGeneral, "capture_orientation"), orientation))
        return true;
    // The fallback value 7 is delivered together with false, so a caller that ignores the result
    // still gets a defined orientation.
    orientation = 7;
    return false;
}

void SetCaptureOrientation(const CSafePtr<CXmlTreeNode>& xml, int orientation)
{
    WriteGroupAttr(xml, kGeometryGeneral, "capture_orientation", IntToStr(orientation));
}

bool GetSliceOrder(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction)
{
    return ReadDirection(xml, "slice_order", direction);
}

bool GetPatientOrientationHorz(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction)
{
    return ReadDirection(xml, "patient_orientation_horz", direction);
}

bool GetPatientOrientationVert(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection& direction)
{
    return ReadDirection(xml, "patient_orientation_vert", direction);
}

void SetSliceOrder(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction)
{
    WriteDirection(xml, "slice_order", direction);
}

void SetPatientOrientationHorz(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction)
{
    WriteDirection(xml, "patient_orientation_horz", direction);
}

void SetPatientOrientationVert(const CSafePtr<CXmlTreeNode>& xml, TRQAnatomicalDirection direction)
{
    WriteDirection(xml, "patient_orientation_vert", direction);
}

void RemoveSavedOrientationAndFrames(const CSafePtr<CXmlTreeNode>& xml, bool removeOrientation,
                                     bool removeFrameCount)
{
    // A lookup that creates nothing: without the group there are no saved fields to remove, and
    // the XML stays unchanged.
    CXmlTreeNode* general = xml.Get() ? FindElementNode(*xml, kGeometryGeneral) : nullptr;
    if (!general)
        return;
    if (removeOrientation)
        RemoveAttrChildNode(*general, "saved_orientation");
    if (removeFrameCount)
        RemoveAttrChildNode(*general, "saved_frames");
}

bool GetBurnedItems(const CSafePtr<CXmlTreeNode>& xml, TRQBurnedItems& items)
{
    items.Clear();
    const tXmlTreeNodePtr burned = ElementPath(xml, {ImageXmlKeys::kImageProcessing, ImageXmlKeys::kBurnedItems});
    // False means that the container is missing. A container without any known item still gives
    // true, with an empty set.
    if (!burned.Get())
        return false;
    const std::size_t count = burned->GetChildCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        const tXmlTreeNodePtr child = GetChildNodeAt(*burned, static_cast<unsigned>(i));
        const TRQBurnedItem item = TextToBurnedItem(child->GetName());
        // The range check skips child names that convert to no item, so unknown elements in the
        // XML do not reach the set.
        if (item >= rqbiImageNumber && item <= rqbiMeasurement3D)
            items.Include(item);
    }
    return true;
}

void SetBurnedItems(const CSafePtr<CXmlTreeNode>& xml, TRQBurnedItems items)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr processing = AddElement(xml, ImageXmlKeys::kImageProcessing);
    const tXmlTreeNodePtr burned = AddElement(processing, ImageXmlKeys::kBurnedItems);
    // The whole enum range is walked, not just the set's members, because items that left the set
    // must have their elements removed. After the loop the known children match the set.
    for (int i = rqbiNone; i <= rqbiMeasurement3D; ++i)
    {
        const TRQBurnedItem item = static_cast<TRQBurnedItem>(i);
        const std::string name = BurnedItemToText(item);
        // Enum values without a text have no element name to store and are passed over.
        if (name.empty())
            continue;
        if (items.Contains(item))
            AddElement(burned, name);
        else
            RemoveChildBySpecifier(burned, name, 0);
    }
    // An empty container is dropped, so after an empty set was written to an XML without other
    // children there, GetBurnedItems returns false.
    if (burned->GetChildCount() == 0)
        processing->RemoveNode(burned);
}

std::string GetCenterLayerDistanceText(const CSafePtr<CXmlTreeNode>& xml)
{
    return GroupAttrText(xml, kGeometryDeviceData, "center_layer_distance");
}

bool GetCenterLayerDistanceDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& text)
{
    return FormatSignedOneDecimal(GetCenterLayerDistanceText(xml), text);
}

bool FormatSignedOneDecimal(const std::string& text, std::string& result)
{
    double value = 0.0;
    if (!ReadNumber(text, value))
    {
        // Text that is no number goes out unchanged, so the caller can still show it; false tells
        // that no sign or rounding was applied.
        result = text;
        return false;
    }
    if (value == 0.0)
        value = 0.0; // a negative zero is written as zero
    // Only the plus is added here, as the conversion writes the minus itself: 2.5 gives "+2.5" and
    // -2.5 gives "-2.5". Zero counts as positive.
    result = (value >= 0.0 ? "+" : "") + FloatToPlainStr(value, 1, true);
    return true;
}

bool GetImageGroup(const CSafePtr<CXmlTreeNode>& xml, std::string& guid, int& index, int& count)
{
    const tXmlTreeNodePtr device = Element(xml, kGeometryDeviceData);
    const std::string guidText = TrimText(AttrText(device, "group_guid"));
    // The numbers go into locals first, so the outputs never hold half a group. A GUID with an
    // unreadable index, for example, ends below with an empty GUID, index 0 and count 0.
    int i = 0, c = 0;
    if (device.Get() && !guidText.empty() && ReadInt(TrimText(AttrText(device, "index_in_group")), i) &&
        ReadInt(TrimText(AttrText(device, "group_image_count")), c))
    {
        guid = guidText;
        index = i;
        count = c;
        return true;
    }
    guid.clear();
    index = 0;
    count = 0;
    return false;
}

void SetImageGroup(const CSafePtr<CXmlTreeNode>& xml, const std::string& guid, int index, int count)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr device = AddElement(xml, kGeometryDeviceData);
    WriteAttr(device, "group_guid", guid);
    WriteAttr(device, "index_in_group", IntToStr(index));
    WriteAttr(device, "group_image_count", IntToStr(count));
}

void RemoveGroupGuid(const CSafePtr<CXmlTreeNode>& xml)
{
    const tXmlTreeNodePtr device = Element(xml, kGeometryDeviceData);
    // Taking away the GUID alone is enough for GetImageGroup to report no group, while the index
    // and the count stay in the XML.
    if (device.Get())
        RemoveAttributeChild(device, "group_guid");
}

void ClearImageGroup(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return;
    for (const char* field : {"group_guid", "index_in_group", "group_image_count"})
        RemoveAttributeChild(AddElement(xml, kGeometryDeviceData), field);
}

bool IsGroupedPanorama(const CSafePtr<CXmlTreeNode>& xml)
{
    std::string guid;
    int index = 0, count = 0;
    // The modality alone is not enough: the GUID, the index and the count must all be readable
    // too. Their values are not used here.
    return GetImageModality(xml) == rqitPanorama && GetImageGroup(xml, guid, index, count);
}

bool GetVolumeSize(const CSafePtr<CXmlTreeNode>& xml, int& width, int& height, int& depth)
{
    const tXmlTreeNodePtr volume = ElementPath(xml, {kGeometryGeneral, "volume_size"});
    int w = 0, h = 0, d = 0;
    // The checks stop at the first dimension that fails, and the outputs are then set to 0
    // together.
    if (volume.Get() && ReadInt(TrimText(volume->GetChildValue("width")), w) &&
        ReadInt(TrimText(volume->GetChildValue("height")), h) && ReadInt(TrimText(volume->GetChildValue("depth")), d))
    {
        width = w;
        height = h;
        depth = d;
        return true;
    }
    width = height = depth = 0;
    return false;
}

void SetVolumeSize(const CSafePtr<CXmlTreeNode>& xml, int width, int height, int depth)
{
    if (!xml.Get())
        return;
    const std::pair<const char*, int> sizes[] = {{"width", width}, {"height", height}, {"depth", depth}};
    // The first pass creates "volume_size" if needed and the later ones find it again, so the
    // three dimensions end up under one element.
    for (const auto& [name, value] : sizes)
        AddElementPath(xml, {kGeometryGeneral, "volume_size", name})->SetText(IntToStr(value));
}

int SetNodeIntValue(CXmlTreeNode* node, int value)
{
    // The node is used without a check, so the caller must pass one that exists.
    node->SetText(IntToStr(value));
    return value;
}

CSafePtr<CXmlTreeNode> GetChildNodeAt(const CXmlTreeNode& parent, unsigned index)
{
    return parent.GetChildAt(index);
}
