/*
 * Turns the tree of patient, study and series entries into the XML of DICOMDIR records, and picks
 * the selected series out of the same tree. GetDicomDirXml joins the text of the top entries,
 * which GetDBEntryXml builds recursively from the data set of each level plus attributes for check
 * state, archive state and GUID. Those GUIDs link the two halves: a list of them, one per line,
 * tells CollectSelectedSeries which series to return. The functions keep no state of their own and
 * leave the entries unchanged.
 */
#include "dicomdir/DcmDirEntries.h"

#include "coretal/TextConversions.h"

#include <sstream>

#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirTree.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

namespace {

// Parses and rewrites the whole data set for one tag, so attributes that WithAttributes put on the
// root beforehand have to survive this round trip.
std::string SetTag(const std::string& xml, TDicomTag tag, const std::string& value)
{
    TDcmXmlInfo info(xml);
    info.SetTagValue(value, tag);
    return info.GetXml();
}

// The data set text with the record attributes on its root dicom_item.
std::string WithAttributes(const std::string& xml, bool checked, bool archived, const std::string& guid)
{
    CXmlTreeNode root;
    root.ParseXml(xml);
    // Empty data yields a node without a name; it gets one here so that the attributes have an
    // element to sit on.
    if (root.GetName().empty())
        root.SetName("dicom_item");
    root.AttributeValueRef("Checked") = checked ? "1" : "0";
    root.AttributeValueRef("Archived") = archived ? "1" : "0";
    root.AttributeValueRef("ItemGuid") = guid;
    return root.GetXml();
}

}  // namespace

std::string SetDicomDirRecordType(const std::string& dataSetXml, const std::string& type)
{
    return SetTag(dataSetXml, TDicomTag(0x0004, 0x1430), type);
}

std::string SetDicomDirRecordModality(const std::string& dataSetXml, const std::string& modality)
{
    return SetTag(dataSetXml, TDicomTag(0x0008, 0x0060), modality);
}

// Writes the entry and then its descendants as a flat run of records, where order alone shows the
// hierarchy: a patient with one study, one series and two images gives PATIENT, STUDY, SERIES,
// IMAGE, IMAGE. If several pointers are set, Patient wins over Study and Study over Series. An
// entry with none of them gives an empty string, and its children are skipped.
std::string GetDBEntryXml(const TDBEntry& entry, bool withRecordType)
{
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    std::string data;
    std::string type;
    std::string guid;
    if (entry.Patient.Get()) {
        utils->GetPatientDicomData(entry.Patient.Get(), data);
        type = "PATIENT";
        guid = entry.Patient->GetGuid().GetString();
    } else if (entry.Study.Get()) {
        utils->GetStudyDicomData(entry.Study.Get(), data);
        type = "STUDY";
        guid = entry.Study->GetGuid().GetString();
    } else if (entry.Series.Get()) {
        utils->GetSeriesDicomData(entry.Series->GetInfo(), data);
        type = "SERIES";
        guid = entry.Series->GetGuid().GetString();
    } else {
        return std::string();
    }
    std::string text = WithAttributes(data, entry.Checked, entry.Archived, guid);
    if (withRecordType)
        text = SetDicomDirRecordType(text, type);
    if (entry.Series.Get() && !entry.Patient.Get() && !entry.Study.Get()) {
        for (unsigned i = 0; i < entry.Series->GetImageCount(); ++i) {
            // An archived series uses its preview image for every index, so the number of IMAGE
            // records still equals GetImageCount.
            CSafePtr<CImage> image = entry.Archived ? entry.Series->GetPreviewImage() : entry.Series->GetImage(i);
            if (!image.Get())
                continue;
            std::string imageData;
            utils->GetImageDicomData(imageData, image->info);
            // Image records carry the GUID of their series, not one of their own; the thumbnail
            // code relies on this to get from a record to its series.
            std::string item = WithAttributes(imageData, entry.Checked, entry.Archived, guid);
            if (withRecordType)
                item = SetDicomDirRecordType(item, "IMAGE");
            text += item;
        }
        return text;
    }
    for (const TDBEntryPtr& child : entry.Children)
        if (child.Get())
            text += GetDBEntryXml(*child, withRecordType);
    return text;
}

std::string GetDicomDirXml(const std::vector<TDBEntryPtr>& entries)
{
    std::string records;
    for (const TDBEntryPtr& entry : entries)
        if (entry.Get())
            records += GetDBEntryXml(*entry, true);
    return MakeDirectoryRecordXml(records);
}

// Compares whole lines, case-sensitively, after trimming both sides. In "A\r\nB\n" both A and B
// are found, while a part of a GUID doesn't match.
bool IsGuidInList(const std::string& guid, const std::string& list)
{
    const std::string wanted = TrimWhiteSpace(guid);
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line))
        if (TrimWhiteSpace(line) == wanted)
            return true;
    return false;
}

// Walks the tree depth first, handing the nearest patient and study down to the series below them;
// the callback receives these with each match. A series entry ends its branch, so its children
// aren't visited. The pointers put into seriesEntries are not owning and last only as long as the
// entries do.
dcmdir::TSeriesList CollectSelectedSeries(const TDBEntryPtr& entry, const std::string& selectedGuids,
                                  const TPatientPtr& patient, const TStudyPtr& study,
                                  const TCollectSeriesCallback& callback, std::vector<TDBEntry*>* seriesEntries)
{
    dcmdir::TSeriesList result;
    if (!entry.Get())
        return result;
    TPatientPtr currentPatient = entry->Patient.Get() ? entry->Patient : patient;
    TStudyPtr currentStudy = entry->Study.Get() ? entry->Study : study;
    if (entry->Series.Get()) {
        if (IsGuidInList(entry->Series->GetGuid().GetString(), selectedGuids)) {
            if (callback)
                callback(entry->Series, currentPatient, currentStudy);
            result.push_back(entry->Series);
            if (seriesEntries)
                seriesEntries->push_back(entry.Get());
        }
        return result;
    }
    for (const TDBEntryPtr& child : entry->Children) {
        dcmdir::TSeriesList found =
            CollectSelectedSeries(child, selectedGuids, currentPatient, currentStudy, callback, seriesEntries);
        // splice moves the nodes over without copying them and keeps the order of the tree.
        result.splice(result.end(), found);
    }
    return result;
}
