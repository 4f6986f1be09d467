/*
 * Keeps the tree of patients, studies and series read from a DICOMDIR and derives the rows, check
 * states and image slots that a browser displays. Loading fills Patients; FillStudyRows then
 * selects one patient's studies and shows all their series, and FillShownSeries can narrow these
 * to one study. Row and slot numbers are positions in the lists of the latest fill, so they lose
 * their meaning at the next one. The result XML and the active modalities are computed from
 * Patients, not from the displayed lists.
 */
#include "dicomdir/DcmDirBrowserModel.h"

#include "coretal/TextConversions.h"

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmLayerXml.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

// A record that cannot be parsed gives the same empty text as an empty record, so one damaged
// entry does not stop the display of the others. The record is parsed anew on each call.
std::string Value(const std::string& recordXml, TDicomTag tag)
{
    if (recordXml.empty())
        return std::string();
    try {
        TDcmXmlInfo info(recordXml);
        return info.GetTagValue(tag);
    } catch (...) {
        return std::string();
    }
}

// Splits a packed key into group and element: 0x00080020 becomes (0008,0020). The second cast
// keeps just the low 16 bits.
TDicomTag Tag(unsigned key)
{
    return TDicomTag(static_cast<std::uint16_t>(key >> 16), static_cast<std::uint16_t>(key));
}

}  // namespace

// The order of the tags is their priority. A value that consists only of white space is passed
// over like a missing one, and the result comes back trimmed.
std::string FirstRecordValue(const std::string& recordXml, const std::vector<unsigned>& tags)
{
    for (unsigned key : tags) {
        std::string value = TrimWhiteSpace(Value(recordXml, Tag(key)));
        if (!value.empty())
            return value;
    }
    return std::string();
}

std::string DcmDirDisplayDate(const std::string& dicomDate)
{
    std::string iso;
    if (!dicomDate.empty() && DicomDateToIsoText(dicomDate, iso))
        return IsoDateTextToDisplayText(iso);
    // A date that cannot be converted is shown as it stands in the record rather than hidden;
    // DcmDirDisplayTime treats times the same way.
    return dicomDate;
}

std::string DcmDirDisplayTime(const std::string& dicomTime)
{
    std::string iso;
    if (!dicomTime.empty() && DicomTimeToIsoText(dicomTime, iso))
        return IsoTimeTextToDisplayText(iso);
    return dicomTime;
}

std::string DcmDirImageDateText(const std::string& dicomXml)
{
    return TrimWhiteSpace(DcmDirDisplayDate(TDcmDataUtils::GetDicomSeriesDate(dicomXml)));
}

// False means that the image has no "dicom_data" item. True only says that the item was found: the
// date can still be empty.
bool DcmDirImageDateOfImage(const CXmlTreeNode* imageXml, std::string& date)
{
    date.clear();
    const tXmlTreeNodePtr item = FindDicomLayerItem(imageXml, "dicom_data");
    if (!item.IsValid())
        return false;
    // Read in place: the image's own item, not a parsed copy of its text.
    date = TrimWhiteSpace(DcmDirDisplayDate(TDcmDataUtils::GetDicomSeriesDate(CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(item)))));
    return true;
}

bool TDcmDirBrowserModel::SetXml(const std::string& xml, const TRQErrorEvent& onError, void* sender)
{
    // The old content goes first, so a failed load leaves an empty model and not the previous
    // DICOMDIR. Filling a local list keeps a partly read result out of Patients. SetXmlTree and
    // SetDicomDirRecords follow the same pattern.
    Clear();
    TDirItemList patients;
    if (!FillPatientList(xml, patients, BreakUpSeriesesWithMultipleImages, onError, sender))
        return false;
    Patients = patients;
    return true;
}

bool TDcmDirBrowserModel::SetXmlTree(const CSafePtr<CXmlTreeNode>& tree, const TRQErrorEvent& onError, void* sender)
{
    Clear();
    TDirItemList patients;
    if (!FillPatientList(tree, patients, BreakUpSeriesesWithMultipleImages, onError, sender))
        return false;
    Patients = patients;
    return true;
}

bool TDcmDirBrowserModel::SetDicomDirRecords(const TDicomDirRecordsPtr& records, const TRQErrorEvent& onError,
                                             void* sender)
{
    Clear();
    TDirItemList patients;
    if (!FillPatientList(records, patients, BreakUpSeriesesWithMultipleImages, onError, sender))
        return false;
    Patients = patients;
    return true;
}

// Adds to the loaded patients without clearing them. Only the last patient of the XML is taken, so
// a text with three patients adds the third. Since it goes to the end, existing patient numbers,
// study rows and slots stay valid.
bool TDcmDirBrowserModel::AddPatient(const std::string& xml, const TRQErrorEvent& onError, void* sender)
{
    TDirItemList patients;
    if (!FillPatientList(xml, patients, BreakUpSeriesesWithMultipleImages, onError, sender) || patients.empty())
        return false;
    Patients.push_back(patients.back());
    return true;
}

void TDcmDirBrowserModel::Clear()
{
    // The three lists are emptied together because the study rows and shown series were taken from
    // the patients' tree.
    Patients.clear();
    StudyRows.clear();
    ShownSeries.clear();
}

TDcmDirPatientRow TDcmDirBrowserModel::GetPatientRow(int patient) const
{
    TDcmDirPatientRow row;
    if (patient < 0 || patient >= static_cast<int>(Patients.size()))
        return row;
    const std::string& xml = Patients[static_cast<std::size_t>(patient)]->GetXml();
    if (!xml.empty()) {
        // The name is read from a copy, so the stored record stays untouched whatever the call
        // does with its argument.
        std::string data = xml;
        row.Name = GetDefaultDcmDataUtils()->GetPatientNameFromDicomData(data);
    }
    row.Id = Value(xml, TDicomTag(0x0010, 0x0020));
    return row;
}

int TDcmDirBrowserModel::GetPatientState(int patient) const
{
    if (patient < 0 || patient >= static_cast<int>(Patients.size()))
        return 2;
    return GetItemCheckState(*Patients[static_cast<std::size_t>(patient)]);
}

void TDcmDirBrowserModel::FillStudyRows(int patient)
{
    StudyRows.clear();
    ShownSeries.clear();
    if (patient < 0 || patient >= static_cast<int>(Patients.size()))
        return;
    // Studies without series get no row, so a row number can differ from the study's position in
    // the tree: if the second of three studies is empty, row 1 is the third study.
    for (const TDirItemPtr& study : Patients[static_cast<std::size_t>(patient)]->Children)
        if (study.Get() && !study->Children.empty())
            StudyRows.push_back(study.Get());
    // No study is selected yet, and -1 brings up the series of all the patient's studies.
    FillShownSeries(patient, -1);
}

TDcmDirStudyRow TDcmDirBrowserModel::GetStudyRow(int row) const
{
    TDcmDirStudyRow result;
    if (row < 0 || row >= static_cast<int>(StudyRows.size()))
        return result;
    const TDirItem& study = *StudyRows[static_cast<std::size_t>(row)];
    std::vector<std::string> modalities;
    GetStudyModalities(study, modalities);
    // Joins the modalities with a slash and no leading one: "CT" and "MR" become "CT/MR".
    for (const std::string& modality : modalities)
        result.Modalities += (result.Modalities.empty() ? "" : "/") + modality;
    if (result.Modalities.empty())
        result.Modalities = Translate("N/A");
    // The study date is preferred, then the content date, then the acquisition date. The time
    // below is chosen separately in the same order, so the two can come from different pairs of
    // fields.
    result.Date = DcmDirDisplayDate(FirstRecordValue(study.GetXml(), {0x00080020, 0x00080023, 0x00080022}));
    result.Time = DcmDirDisplayTime(FirstRecordValue(study.GetXml(), {0x00080030, 0x00080033, 0x00080032}));
    result.Description = Value(study.GetXml(), TDicomTag(0x0008, 0x1030));
    result.Physician = Value(study.GetXml(), TDicomTag(0x0032, 0x1032));
    return result;
}

int TDcmDirBrowserModel::GetStudyState(int row) const
{
    if (row < 0 || row >= static_cast<int>(StudyRows.size()))
        return 2;
    return GetItemCheckState(*StudyRows[static_cast<std::size_t>(row)]);
}

// The study row refers to StudyRows, so FillStudyRows must have run for the same patient before. A
// row outside the list, such as -1, selects all studies of the patient.
void TDcmDirBrowserModel::FillShownSeries(int patient, int studyRow)
{
    ShownSeries.clear();
    if (patient < 0 || patient >= static_cast<int>(Patients.size()))
        return;
    if (studyRow >= 0 && studyRow < static_cast<int>(StudyRows.size())) {
        AddStudySeriesToList(*StudyRows[static_cast<std::size_t>(studyRow)], ShownSeries);
    } else {
        for (const TDirItemPtr& study : Patients[static_cast<std::size_t>(patient)]->Children)
            if (study.Get())
                AddStudySeriesToList(*study, ShownSeries);
    }
    // Sorted after all studies have been merged, so the order runs across studies. Slot numbers
    // refer to this sorted order.
    SortSeriesNewestFirst(ShownSeries);
}

bool TDcmDirBrowserModel::IsSlotSelected(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(ShownSeries.size()))
        return false;
    return ShownSeries[static_cast<std::size_t>(slot)]->Checked;
}

TDirItemList TDcmDirBrowserModel::GetSlotImageItems() const
{
    TDirItemList items;
    // Yields exactly one item per slot, so positions match ShownSeries. The middle image
    // represents its series: index 2 of 5 images and also of 4. A series without images stands for
    // itself, which keeps later slots from shifting.
    for (const TDirItemPtr& series : ShownSeries)
        items.push_back(series->Children.empty() ? series : series->Children[series->Children.size() / 2]);
    return items;
}

std::vector<std::string> TDcmDirBrowserModel::GetSlotImageRecords() const
{
    std::vector<std::string> records;
    for (const TDirItemPtr& item : GetSlotImageItems())
        records.push_back(item->GetXml());
    return records;
}

void TDcmDirBrowserModel::TogglePatient(int patient)
{
    if (patient < 0 || patient >= static_cast<int>(Patients.size()))
        return;
    TDirItem& item = *Patients[static_cast<std::size_t>(patient)];
    // State 0 is the only one from which a toggle removes the check; from any other state the
    // patient becomes checked. ToggleStudy applies the same rule to a study.
    SetItemChecked(item, GetItemCheckState(item) != 0);
}

void TDcmDirBrowserModel::ToggleStudy(int row)
{
    if (row < 0 || row >= static_cast<int>(StudyRows.size()))
        return;
    TDirItem& item = *StudyRows[static_cast<std::size_t>(row)];
    SetItemChecked(item, GetItemCheckState(item) != 0);
}

void TDcmDirBrowserModel::ToggleSlot(int slot)
{
    if (slot < 0 || slot >= static_cast<int>(ShownSeries.size()))
        return;
    TDirItem& item = *ShownSeries[static_cast<std::size_t>(slot)];
    // A slot flips the series' own flag, the one that IsSlotSelected reports, instead of going
    // through GetItemCheckState.
    SetItemChecked(item, !item.Checked);
}

void TDcmDirBrowserModel::SetAllPatients(bool checked)
{
    for (const TDirItemPtr& patient : Patients)
        SetItemChecked(*patient, checked);
}

// The leading :: is required: inside the class the member of the same name hides the free
// function, and the call with an argument would not compile. The same holds for
// GetActiveModalities.
std::string TDcmDirBrowserModel::GetResultXml() const { return ::GetResultXml(Patients); }

std::vector<std::string> TDcmDirBrowserModel::GetActiveModalities() const
{
    std::vector<std::string> list;
    ::GetActiveModalities(Patients, list);
    return list;
}
