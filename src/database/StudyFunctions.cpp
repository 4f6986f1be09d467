/*
 * Applies the rules for a study's values: where it came from, which lengths its fields may have,
 * how two studies are merged and when a worklist item is new. MergeStudyData settles the plain
 * values first, then the DICOM data set, and last passes the source's worklist items through
 * AddWorklistItem, which drops duplicates.
 */
#include "database/StudyFunctions.h"

#include "coretal/MessageSink.h"
#include "database/RecordDicomMerge.h"
#include "database/RecordXml.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/Translator.h"

namespace {

// An empty message means there is nothing to report, so callers can pass their result on without
// testing it.
void Warn(bool showMessage, const std::string& message)
{
    if (showMessage && !message.empty()) {
        ShowUserMessage(eUserMessageKind::Warning, Translate(message));
    }
}

const char* const kUidMissing = "Study's instance UID is missing. Please give study's instance UID.";

// The data set of a worklist item as text; an item without one gets an empty
// "dicom_item" first.
std::string ItemDataSet(CXmlTreeNode& item) { return item.GetOrAddChild("dicom_item")->GetXml(); }

// Items are equal when the new item's data set holds nothing that differs
// from the stored one's.
bool SameItemData(TDcmXmlInfo& newData, const std::string& storedXml)
{
    TDcmXmlInfo stored(storedXml);
    const TDcmXmlInfo difference(newData.GetDifferenceXml(&stored));
    return difference.GetElementCount() == 0;
}

}  // namespace

// Reading can change the study: a creator that is empty or not in the list is replaced and stored.
// The repaired value is "worklist" when the study has DICOM data and "default" otherwise.
std::string GetStudyCreator(const CSafePtr<CStudy>& study)
{
    if (!study.Get()) {
        return std::string();
    }
    const std::string creator = study->GetValue("creator");
    for (const char* known : {"default", "worklist", "user", "import", "query_retrieve"}) {
        if (SameTextNoCase(creator, known)) {
            // Returned as stored, in its own letter case, so callers should compare without regard
            // to case.
            return creator;
        }
    }
    const std::string repaired = GetDefaultDcmDataUtils()->HasStudyDicomData(study.Get()) ? "worklist" : "default";
    study->SetValue("creator", repaired);
    return repaired;
}

bool IsDefaultStudy(const CSafePtr<CStudy>& study)
{
    // The pointer test must come first. The creator lookup may also store a repaired value, so
    // this question can modify the study.
    return study.Get() && SameTextNoCase(GetStudyCreator(study), "default");
}

// Reports the first problem found and leaves the values as they are, unlike CheckStudyData, which
// shortens them. The study pointer must not be empty.
bool ValidateStudyData(bool showMessage, const CSafePtr<CStudy>& study)
{
    const std::string accession = study->GetValue("DICOM_accession_number");
    const std::string uid = study->GetValue("DICOM_instance_uid");
    const std::string description = study->GetValue("short_description");
    std::string message;
    if (TrimBlanks(uid).empty()) {
        message = kUidMissing;
    } else if (Utf8CharCount(uid) > 64) {
        message = "Study's instance UID is too long. Please give shorter value.";
    } else if (Utf8CharCount(description) > 64) {
        message = "Study's description is too long. Please give shorter value.";
    } else if (Utf8CharCount(accession) > 16) {
        message = "Study's accession number is too long. Please give shorter value.";
    }
    Warn(showMessage, message);
    return message.empty();
}

// Only a missing instance UID makes this false. Values that are too long are cut without a
// message: an accession number of 20 characters is stored as its first 16, and the result stays
// true.
bool CheckStudyData(bool showMessage, const CSafePtr<CStudy>& study)
{
    const bool result = !TrimBlanks(study->GetValue("DICOM_instance_uid")).empty();
    const struct {
        const char* name;
        std::size_t maximum;
    } limits[] = {{"DICOM_instance_uid", 64}, {"short_description", 64}, {"DICOM_accession_number", 16}};
    for (const auto& limit : limits) {
        const std::string value = study->GetValue(limit.name);
        if (Utf8CharCount(value) > limit.maximum) {
            study->SetValue(limit.name, Utf8FirstChars(value, limit.maximum));
        }
    }
    Warn(showMessage, result ? std::string() : std::string(kUidMissing));
    return result;
}

bool MergeStudyData(bool withWorklistItems, const CSafePtr<CStudy>& destination, const CSafePtr<CStudy>& source)
{
    if (!destination.Get() || !source.Get()) {
        return false;
    }
    // The source wins when it has a value: "A" merged with "B" becomes "B", while "A" merged with
    // an empty text stays "A".
    auto follow = [&](const char* name) {
        const std::string value = source->GetValue(name);
        if (!value.empty()) {
            destination->SetValue(name, value);
        }
    };
    // The destination wins when it has a value, and the source only fills a gap.
    auto fill = [&](const char* name) {
        if (destination->GetValue(name).empty()) {
            destination->SetValue(name, source->GetValue(name));
        }
    };
    follow("short_description");
    follow("date");
    follow("time");
    follow("modality");
    // The study ID and, below, the instance UID are filled rather than followed, so a destination
    // that has them keeps its own identity.
    fill("study_id");
    follow("DICOM_accession_number");
    fill("DICOM_instance_uid");

    // Must come after the values above, because it writes the destination's values into the merged
    // data set.
    MergeRecordDicomData(destination.Get(), source.Get(), &TDcmDataUtils::GetStudyDicomXmlInfo,
                         &TDcmDataUtils::SetStudyDicomData, &TDcmDataUtils::StudyToDicomData);

    if (withWorklistItems) {
        tXmlTreeNodePtr items = source->GetXmlNode().GetChild("worklist_items");
        if (items.Get()) {
            for (const tXmlTreeNodePtr& item : items->GetMatchingChildren("worklist_item")) {
                // Items travel as XML text, so the destination gets nodes of its own. An item that
                // is refused as a duplicate does not affect the merge result.
                AddWorklistItem(item->GetXml(), destination);
            }
        }
    }
    return true;
}

// False means that an equal item was already stored. The study pointer must not be empty.
bool AddWorklistItem(const std::string& itemXml, const CSafePtr<CStudy>& study)
{
    tXmlTreeNodePtr item(new CXmlTreeNode());
    item->ParseXml(itemXml, false);
    tXmlTreeNodePtr items = study->GetXmlNode().GetChild("worklist_items");
    // Without a list there is nothing to compare with, so the item goes straight to the append
    // below.
    if (items.Get()) {
        TDcmXmlInfo data(ItemDataSet(*item));
        for (const tXmlTreeNodePtr& existing : items->GetMatchingChildren("worklist_item")) {
            // Fetching the data set gives a stored item without one an empty "dicom_item", so the
            // comparison can add a node to it.
            if (SameItemData(data, ItemDataSet(*existing))) {
                return false;
            }
        }
    }
    // Taken by reference, so the append works on the list held in the study's own tree; the list
    // is created if this is the first item.
    tXmlTreeNodePtr& list = study->GetXmlNode().GetOrAddChild("worklist_items");
    list->SetModified(true);
    list->AppendNode(item);
    return true;
}
