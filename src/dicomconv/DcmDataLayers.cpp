// The data set layers of records: dicom_data (the current data set),
// dicom_override_data (the user's edits of an image's data set) and
// dicom_original_data (an image's data set as it arrived). A layer is a direct
// child element of the record's root holding one dicom_item; only the first
// element of a layer name counts.

#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmLayerXml.h"

#include "dicom/DcmXmlInfo.h"

namespace {

// Finds, reads, writes and removes the DICOM layers in the XML trees of patients, studies, series
// and images. The TDcmDataUtils methods only choose the record's root and a layer name; the work
// is done by FindDicomLayerItem, ReadDicomLayer and WriteDicomLayer. Reads return false and hand
// out an empty data set when a layer is missing, while writing an empty text removes the layer. No
// state is kept here: everything lives in the tree passed in.
constexpr const char* kDataLayer = "dicom_data";
constexpr const char* kOverrideLayer = "dicom_override_data";
constexpr const char* kOriginalLayer = "dicom_original_data";

// A null record becomes a null root, which the layer functions treat as a record without layers,
// so the patient and study methods need no check of their own.
CXmlTreeNode* RecordNode(TDcmRecordAccess* record) { return record ? &record->GetDcmRecordNode() : nullptr; }

bool ReadLayerInfo(const CXmlTreeNode* root, const char* layer, CSafePtr<TDcmXmlInfo>& info)
{
    std::string xml;
    const bool present = ReadDicomLayer(root, layer, xml);
    // The info object is replaced even when the layer is missing, then built from the empty item
    // text. Only the return value tells a missing layer from one that is present but empty.
    info = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(xml));
    return present;
}

}  // namespace

// Both levels must exist: a layer element without a dicom_item inside counts as missing, just like
// no layer element at all.
tXmlTreeNodePtr FindDicomLayerItem(const CXmlTreeNode* root, const char* layer)
{
    if (!root)
        return tXmlTreeNodePtr();
    std::size_t pos = 0;
    if (!root->FindChild(layer, false, nullptr, 0, pos))
        return tXmlTreeNodePtr();
    const tXmlTreeNodePtr element = root->GetChildAt(pos);
    // The position is reused for the second search, which is possible because the layer element
    // has already been fetched with the first one.
    if (!element->FindChild("dicom_item", false, nullptr, 0, pos))
        return tXmlTreeNodePtr();
    return element->GetChildAt(pos);
}

bool ReadDicomLayer(const CXmlTreeNode* root, const char* layer, std::string& xml)
{
    const tXmlTreeNodePtr item = FindDicomLayerItem(root, layer);
    // Whatever the caller had in xml is overwritten, so no text of an earlier record survives a
    // failed read.
    xml = item.IsValid() ? item->GetXml() : std::string(kEmptyDicomItemXml);
    return item.IsValid();
}

void WriteDicomLayer(CXmlTreeNode* root, const char* layer, const std::string& xml)
{
    if (!root)
        return;
    std::size_t pos = 0;
    const bool present = root->FindChild(layer, false, nullptr, 0, pos);
    // Empty text means removal: the whole layer element goes, not just its item, and nothing is
    // created if there was none.
    if (xml.empty()) {
        if (present)
            root->RemoveNode(root->GetChildAt(pos));
        return;
    }
    if (!present) {
        pos = root->AppendChild(layer);
        // The parent that gains a child is marked as modified: the root for a new layer, the layer
        // element for a new item.
        root->SetModified(true);
    }
    const tXmlTreeNodePtr element = root->GetChildAt(pos);
    // A layer element left without an item is completed here rather than added a second time.
    if (!element->FindChild("dicom_item", false, nullptr, 0, pos)) {
        pos = element->AppendChild("dicom_item");
        element->SetModified(true);
    }
    // An existing item is parsed into in place, so its layer element keeps its position under the
    // root.
    element->GetChildAt(pos)->ParseXml(xml, false);
}

// ---- Patients, studies and full-mouth series ----

bool TDcmDataUtils::GetPatientDicomData(TDcmRecordAccess* patient, std::string& xml) const
{
    return ReadDicomLayer(RecordNode(patient), kDataLayer, xml);
}

bool TDcmDataUtils::GetPatientDicomXmlInfo(TDcmRecordAccess* patient, CSafePtr<TDcmXmlInfo>& info) const
{
    return ReadLayerInfo(RecordNode(patient), kDataLayer, info);
}

void TDcmDataUtils::SetPatientDicomData(const std::string& xml, TDcmRecordAccess* patient) const
{
    WriteDicomLayer(RecordNode(patient), kDataLayer, xml);
}

bool TDcmDataUtils::HasStudyDicomData(TDcmRecordAccess* study) const
{
    // Tests only that the item exists; a study whose dicom_item is empty still gives true.
    return FindDicomLayerItem(RecordNode(study), kDataLayer).IsValid();
}

bool TDcmDataUtils::GetStudyDicomData(TDcmRecordAccess* study, std::string& xml) const
{
    return ReadDicomLayer(RecordNode(study), kDataLayer, xml);
}

bool TDcmDataUtils::GetStudyDicomXmlInfo(TDcmRecordAccess* study, CSafePtr<TDcmXmlInfo>& info) const
{
    return ReadLayerInfo(RecordNode(study), kDataLayer, info);
}

void TDcmDataUtils::SetStudyDicomData(const std::string& xml, TDcmRecordAccess* study) const
{
    WriteDicomLayer(RecordNode(study), kDataLayer, xml);
}

bool TDcmDataUtils::GetFMSeriesDicomData(TDcmRecordAccess* fmSeries, std::string& xml) const
{
    return ReadDicomLayer(RecordNode(fmSeries), kDataLayer, xml);
}

// ---- Series ----

bool TDcmDataUtils::GetSeriesDicomData(const CSafePtr<CXmlTreeNode>& seriesXml, std::string& xml) const
{
    // GetSeriesInstanceUid ignores this result and relies on xml holding the empty item text when
    // the series has no layer.
    return ReadDicomLayer(seriesXml.Get(), kDataLayer, xml);
}

bool TDcmDataUtils::GetSeriesDcmXmlInfo(const CSafePtr<CXmlTreeNode>& seriesXml, CSafePtr<TDcmXmlInfo>& info) const
{
    return ReadLayerInfo(seriesXml.Get(), kDataLayer, info);
}

void TDcmDataUtils::SetSeriesDicomData(const std::string& xml, const CSafePtr<CXmlTreeNode>& seriesXml) const
{
    WriteDicomLayer(seriesXml.Get(), kDataLayer, xml);
}

// ---- Images ----

bool TDcmDataUtils::HasImageDicomData(const CSafePtr<CXmlTreeNode>& imageXml) const
{
    return FindDicomLayerItem(imageXml.Get(), kDataLayer).IsValid();
}

bool TDcmDataUtils::GetImageDicomData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    return ReadDicomLayer(imageXml.Get(), kDataLayer, xml);
}

bool TDcmDataUtils::GetImageDcmXmlInfo(const CSafePtr<CXmlTreeNode>& imageXml, CSafePtr<TDcmXmlInfo>& info) const
{
    return ReadLayerInfo(imageXml.Get(), kDataLayer, info);
}

void TDcmDataUtils::SetImageDicomData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    WriteDicomLayer(imageXml.Get(), kDataLayer, xml);
}

bool TDcmDataUtils::GetImageDicomOverrideData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    return ReadDicomLayer(imageXml.Get(), kOverrideLayer, xml);
}

void TDcmDataUtils::SetImageDicomOverrideData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    // Writes the edits beside the current data set, leaving dicom_data and dicom_original_data as
    // they are; an empty text drops the edits.
    WriteDicomLayer(imageXml.Get(), kOverrideLayer, xml);
}

bool TDcmDataUtils::GetImageDicomOriginalData(std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    return ReadDicomLayer(imageXml.Get(), kOriginalLayer, xml);
}

void TDcmDataUtils::SetImageDicomOriginalData(const std::string& xml, const CSafePtr<CXmlTreeNode>& imageXml) const
{
    WriteDicomLayer(imageXml.Get(), kOriginalLayer, xml);
}

void TDcmDataUtils::RemoveImageDicomData(const CSafePtr<CXmlTreeNode>& imageXml) const
{
    if (!imageXml.IsValid())
        return;
    // The position is looked up anew for each layer, since removing one child can shift those
    // after it. Elements are removed even if they hold no dicom_item.
    for (const char* layer : {kDataLayer, kOverrideLayer, kOriginalLayer}) {
        std::size_t pos = 0;
        if (imageXml->FindChild(layer, false, nullptr, 0, pos))
            imageXml->RemoveNode(imageXml->GetChildAt(pos));
    }
}
