/*
 * Runs a patient search on behalf of a window and keeps the hits, their shown order, the selection
 * and the button states. The criteria fields become a set of numbered texts, the owner's callbacks
 * fetch or change patients, and events tell the window what to redraw. The hits stay in results_
 * as they came, while order_ holds indexes into them, so sorting moves numbers and not patients,
 * and selected_ is a position in order_. New, Delete, Info and CleanUp can each run the search
 * again, which rebuilds all three.
 */
#include "patients/PatientSearchModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "coretal/ProcessorCount.h"
#include "coretal/WorkerPool.h"
#include "database/PatientFunctions.h"
#include "patients/RQPatientList.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

bool IsUnknown(const CPatient& patient) { return IsUnknownPatient(patient.GetXmlNode()); }

std::string IDTextOf(const CPatient& patient, int idChoice)
{
    switch (idChoice) {
    case psidSocialSecurity:
        return patient.GetValue("social_security");
    case psidBridge:
        return patient.GetValue("third_party_sw_id");
    default:
        return patient.GetPatientId();
    }
}

double DayNumber(const std::string& iso)
{
    TDateTime value = -1.0;
    if (!TryIsoTextToDate(iso, value)) {
        // Set again in case the failed parse wrote to value. A row without a date thus sorts as
        // day -1, ahead of days numbered from 0 up when ascending.
        value = -1.0;
    }
    return value;
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The order of the rows: unknown patients first, then the column; a tie is
// broken by the last name, then the first name (ascending unless the column
// is a name column). unknownA and unknownB tell whether the rows are the
// unknown patient, `compare(column)` compares the two rows in that column.
template <class tCompare>
int CompareChain(int column, bool ascending, bool (&marks)[5], bool unknownA, bool unknownB, const tCompare& compare)
{
    // The marks end the recursion: a tie on the date goes to the last name, then to the first
    // name, whose tie leads back to the last name, already marked, and gives 0.
    if (column < 0 || column >= kPatientSearchColumnCount || marks[column]) {
        return 0;
    }
    int result;
    // Unknown rows are settled before any column is compared, because their sort keys hold no
    // values.
    if (unknownA) {
        result = unknownB ? 0 : -1;
    } else if (unknownB) {
        result = 1;
    } else {
        result = compare(column);
    }
    marks[column] = true;
    if (result == 0) {
        if (column != pscLastName) {
            // Each level has its own direction. A tie of descending first names goes on to
            // descending last names, but equal dates list their last names ascending in either
            // direction.
            result = CompareChain(pscLastName, column == pscFirstName ? ascending : true, marks, unknownA, unknownB,
                                  compare);
        } else {
            result = CompareChain(pscFirstName, ascending, marks, unknownA, unknownB, compare);
        }
    } else if (!ascending) {
        // Only the level that found the difference turns it round; a result from a deeper level
        // has its direction already. Here the -1 of an unknown patient becomes 1, which puts it
        // last.
        result = -result;
    }
    return result;
}

// What the order of the rows reads of a patient (read once a sort): the
// names and the identifier folded to lower case, byte by byte, the dates as
// day numbers (-1 for a date that is none).
struct TRowSortKey {
    bool Unknown = false;
    std::string Last, First, Id;
    double Birth = -1, Newest = -1;
};

std::string FoldedText(std::string text)
{
    for (char& c : text) {
        // tolower is defined for unsigned char values only, and a plain char of a non-ASCII text
        // may be negative.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

int CompareFolded(const std::string& a, const std::string& b)
{
    const int result = a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Fills the names, which ties need, and besides them only the field of the given column. A key is
// therefore good just for the column and ID choice it was made with; in another column the
// unfilled fields would tie.
TRowSortKey SortKeyOf(const CPatient& patient, int column, int idChoice)
{
    TRowSortKey key;
    key.Unknown = IsUnknown(patient);
    if (key.Unknown) {
        return key;  // ordered before or after every other row, and equal to each other
    }
    key.Last = FoldedText(patient.GetLastName());
    // The initials take part in the first-name order, so "Anna B" comes after "Anna A".
    key.First = FoldedText(patient.GetFirstName() + " " + patient.GetMiddleInitials());
    if (column == pscID) {
        key.Id = FoldedText(IDTextOf(patient, idChoice));
    } else if (column == pscDateOfBirth) {
        key.Birth = DayNumber(patient.GetValue("date_of_birth"));
    } else if (column == pscLastImage) {
        key.Newest = DayNumber(patient.GetValue("NewestImage"));
    }
    return key;
}

int CompareKeys(const TRowSortKey& a, const TRowSortKey& b, int column)
{
    switch (column) {
    case pscLastName:
        return CompareFolded(a.Last, b.Last);
    case pscFirstName:
        return CompareFolded(a.First, b.First);
    case pscID:
        return CompareFolded(a.Id, b.Id);
    case pscDateOfBirth:
        // The result is the gap in whole days, so 45010 against 45000 gives 10. Callers may rely
        // on its sign, not on its size.
        return static_cast<int>(std::trunc(a.Birth - b.Birth));
    case pscLastImage:
        return static_cast<int>(std::trunc(a.Newest - b.Newest));
    default:
        return 0;
    }
}

// Two rows in the order of the column and direction.
int CompareRowKeys(const TRowSortKey& a, const TRowSortKey& b, int column, bool ascending)
{
    // CompareChain sets the marks on its way, so each comparison needs fresh ones.
    bool marks[5] = {false, false, false, false, false};
    return CompareChain(column, ascending, marks, a.Unknown, b.Unknown, [&](int c) { return CompareKeys(a, b, c); });
}

// Compares every slot, including the period and modality ones that New does not copy into a
// patient.
bool SameCriteria(const TRQPatientSearchCriteria& a, const TRQPatientSearchCriteria& b)
{
    return std::equal(std::begin(a.Texts), std::end(a.Texts), std::begin(b.Texts));
}

}  // namespace

// Builds both keys for this one comparison, which suits a single pair; Sort prepares its keys
// beforehand instead. Sign turns a date gap such as -10 into -1.
int ComparePatientRows(const CPatient& a, const CPatient& b, int column, bool ascending, int idChoice)
{
    return Sign(CompareRowKeys(SortKeyOf(a, column, idChoice), SortKeyOf(b, column, idChoice), column, ascending));
}

std::string PatientRowText(const CPatient& patient, int column, int idChoice,
                           const std::function<std::string(const std::string&)>& translate)
{
    if (IsUnknown(patient)) {
        if (column != pscLastName) {
            return {};
        }
        // Calling an empty std::function throws, so the untranslated text is used when there is
        // none.
        return translate ? translate("Unknown patient") : std::string("Unknown patient");
    }
    switch (column) {
    case pscLastName: {
        std::string text = patient.GetLastName();
        if (!patient.GetNameSuffix().empty()) {
            text += ", " + patient.GetNameSuffix();
        }
        return text;
    }
    case pscFirstName: {
        std::string given;
        // Empty parts add no space: "Dr.", "" and "J." give "Dr. J.".
        for (const std::string& part :
             {patient.GetNamePrefix(), patient.GetFirstName(), patient.GetMiddleInitials()}) {
            if (!part.empty()) {
                given += (given.empty() ? "" : " ") + part;
            }
        }
        return TrimText(given);
    }
    case pscDateOfBirth:
        return IsoDateTextToDisplayText(patient.GetValue("date_of_birth"));
    case pscID:
        return IDTextOf(patient, idChoice);
    case pscLastImage:
        return IsoDateTextToDisplayText(patient.GetValue("NewestImage"));
    default:
        return {};
    }
}

std::array<std::string, kPatientSearchColumnCount>
PatientRowTexts(const CPatient& patient, int idChoice, const std::function<std::string(const std::string&)>& translate)
{
    std::array<std::string, kPatientSearchColumnCount> texts;
    for (int column = 0; column < kPatientSearchColumnCount; ++column) {
        texts[column] = PatientRowText(patient, column, idChoice, translate);
    }
    return texts;
}

TRQPatientSearchModel::TRQPatientSearchModel(TRQPatientSearch& owner) : owner_(owner)
{
    // floor drops the time of day, so the period bounds in ReadCriteria are whole days.
    Today = [] { return std::floor(NowDateTime()); };
    // The :: is needed because the member of the same name hides the global function here.
    Translate = [](const std::string& text) { return ::Translate(text); };
}

// New reads these slots back by number to fill in a patient, so a slot that moves here has to move
// there as well.
TRQPatientSearchCriteria TRQPatientSearchModel::ReadCriteria() const
{
    TRQPatientSearchCriteria c;
    c.Texts[0] = TrimText(LastName);
    c.Texts[1] = TrimText(FirstName);
    c.Texts[2] = TrimText(Initials);
    c.Texts[3] = TrimText(DateOfBirth);
    c.Texts[4] = c.Texts[3];
    std::string id = TrimText(IDText);
    // The one ID text goes to the slot of the chosen identifier and the other two are emptied, so
    // a search uses a single kind of ID.
    c.Texts[5] = IDChoice == psidPatientID ? id : std::string();
    c.Texts[6] = IDChoice == psidSocialSecurity ? id : std::string();
    c.Texts[10] = IDChoice == psidBridge ? id : std::string();
    // PeriodIndex -1 and 0 both mean no period. Index 3 stands for 7 days: with today as day 45000
    // the slots get the dates of days 44993 and 45001, the upper one being tomorrow.
    if (owner_.AllowSearchByImageDate && PeriodIndex >= 1 &&
        PeriodIndex <= static_cast<int>(kNewestImagePeriods.size())) {
        TDateTime today = Today ? Today() : std::floor(NowDateTime());
        c.Texts[11] = DateToIsoText(today - kNewestImagePeriods[PeriodIndex - 1]);
        c.Texts[12] = DateToIsoText(today + 1);
    }
    if (ModalityIndex > 0 && ModalityIndex < static_cast<int>(ModalityTexts.size())) {
        c.Texts[13] = ModalityTexts[ModalityIndex];
    }
    return c;
}

// Goes from the shown row through order_ to the hit. A row outside the list, including the -1 of
// no selection, gives an empty pointer, which the commands test for.
CSafePtr<CPatient> TRQPatientSearchModel::RowPatient(int row) const
{
    if (row < 0 || row >= static_cast<int>(order_.size())) {
        return CSafePtr<CPatient>();
    }
    return results_[order_[row]];
}

std::array<std::string, kPatientSearchColumnCount> TRQPatientSearchModel::RowTexts(int row) const
{
    CSafePtr<CPatient> patient = RowPatient(row);
    if (!patient.Get()) {
        return {};
    }
    return PatientRowTexts(*patient, IDChoice, Translate);
}

// A row outside the list clears the selection. The event is raised even when the selected row
// stays the same.
void TRQPatientSearchModel::SelectRow(int row)
{
    selected_ = (row >= 0 && row < GetRowCount()) ? row : -1;
    if (OnSelectionChanged) {
        OnSelectionChanged();
    }
}

void TRQPatientSearchModel::Sort()
{
    // The selection is remembered as a patient, since its row number loses its meaning once order_
    // is rearranged.
    CSafePtr<CPatient> selected = RowPatient(selected_);
    // Each row's values are read once, not at each of the sort's
    // comparisons (some sixteen a row for 40,000 rows), and the keys go
    // with the sort.
    // A practice's list of every patient has tens of thousands of rows: their
    // keys are made in blocks on several threads (the records are only read).
    std::vector<TRowSortKey> keys(results_.size());
    constexpr std::size_t kKeyBlock = 512;
    const unsigned threads = UsefulThreadCount(keys.size(), kKeyBlock, std::min(UsableProcessorCount(), 4u));
    // Each block writes only its own elements of keys, which already has its full size, so the
    // threads need no lock.
    RunInBlocks(keys.size(), kKeyBlock, threads, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            // This needs results_ to hold no empty pointer; UpdatePatientList leaves those out
            // when it takes the hits.
            keys[i] = SortKeyOf(*results_[i], sortColumn_, IDChoice);
        }
    });
    // The rows sorted in parts side by side, then merged (keeping the order
    // of rows that compare equal, as one stable sort does).
    constexpr std::size_t kLeastSortPart = 2048;
    // order_ is sorted from its present state, so rows that tie keep the order of the previous
    // sort.
    SortInParts(
        order_.begin(), order_.end(), threads,
        [this, &keys](int x, int y) {
            // x and y are indexes into results_, and so into keys, not row numbers.
            return CompareRowKeys(keys[static_cast<std::size_t>(x)], keys[static_cast<std::size_t>(y)], sortColumn_,
                                  ascending_) < 0;
        },
        kLeastSortPart, true);
    // The patient is found again by object identity. During UpdatePatientList nothing was
    // selected, and this stays -1.
    selected_ = -1;
    for (int row = 0; row < GetRowCount() && selected.Get(); ++row) {
        if (RowPatient(row).Get() == selected.Get()) {
            selected_ = row;
        }
    }
}

// A column outside the list becomes 0. Only OnRowsChanged is raised, although the selected patient
// may now have another row number.
void TRQPatientSearchModel::SetSort(int column, bool ascending)
{
    sortColumn_ = (column >= 0 && column < kPatientSearchColumnCount) ? column : 0;
    ascending_ = ascending;
    Sort();
    if (OnRowsChanged) {
        OnRowsChanged();
    }
}

void TRQPatientSearchModel::ColumnClick(int column)
{
    if (column == sortColumn_) {
        SetSort(column, !ascending_);
    } else {
        SetSort(column, true);
    }
}

// noSearchYet_ is cleared as soon as a search starts, so a failed one also leads to the second
// text.
std::string TRQPatientSearchModel::EmptyListText() const
{
    return Translate(noSearchYet_ ? "No search criteria applied." : "No patients found with current search criteria.");
}

void TRQPatientSearchModel::Report(const std::string& function)
{
    TRQError error("Cannot create patientlist.", 2, "TRQPatientSearch", function, "", false);
    owner_.HandleErrorMessage(error);
}

void TRQPatientSearchModel::UpdatePatientList(const std::string& select)
{
    noSearchYet_ = false;
    bool success = false;
    bool tooMany = false;
    // The last run's rows go first, so a search callback that throws or reports no success leaves
    // an empty list instead of old hits.
    results_.clear();
    order_.clear();
    selected_ = -1;
    try {
        if (owner_.OnGetPatientList) {
            std::list<CSafePtr<CPatient>> hits;
            owner_.OnGetPatientList(&owner_, ReadCriteria(), hits, success, tooMany);
            // Taken before the single lookup below, so it tells whether the criteria themselves
            // found anyone, which New depends on. If there is no callback or it throws, the
            // earlier value stays.
            noResults_ = success && hits.empty();
            bool found = false;
            if (success) {
                // The hits are the list's own: taken, not shared (a shared
                // record takes a lock to join its owners and one to leave).
                results_.reserve(hits.size());
                for (CSafePtr<CPatient>& patient : hits) {
                    if (!patient.Get()) {
                        continue;
                    }
                    if (!select.empty() && SamePatientGuid(patient->GetGuid().GetString(), select)) {
                        found = true;
                    }
                    results_.push_back(std::move(patient));
                }
            }
            // The wanted patient may not match the criteria, for instance when it was just
            // created. It is then fetched alone and added, so that it can be selected.
            if (success && !select.empty() && !found && owner_.OnGetSinglePatient) {
                CSafePtr<CPatient> single;
                bool singleFound = false;
                owner_.OnGetSinglePatient(&owner_, select, single, singleFound);
                if (singleFound && single.Get()) {
                    results_.push_back(single);
                }
            }
        }
        // Sort only rearranges order_, so it must first hold each index once: 0, 1, 2 for three
        // hits.
        for (std::size_t i = 0; i < results_.size(); ++i) {
            order_.push_back(static_cast<int>(i));
        }
        Sort();
        // Looked up after Sort, because row numbers are not final before it.
        if (success && !select.empty()) {
            for (int row = 0; row < GetRowCount(); ++row) {
                if (SamePatientGuid(RowPatient(row)->GetGuid().GetString(), select)) {
                    selected_ = row;
                    break;
                }
            }
        }
        if (selected_ < 0 && GetRowCount() > 0) {
            selected_ = 0;
        }
    } catch (...) {
        // Clearing success also keeps the notice about too many hits from following an error.
        success = false;
        Report("TFormPatientSearch::UpdatePatientList");
    }
    // The events are raised after a failure too, rows before the selection that refers to them.
    // They stand outside the try, so an exception from a handler reaches the caller.
    if (OnRowsChanged) {
        OnRowsChanged();
    }
    if (OnSelectionChanged) {
        OnSelectionChanged();
    }
    if (success && tooMany && owner_.TooManyHitsNotification && OnTooManyHits) {
        OnTooManyHits();
    }
}

TRQPatientSearchButtons TRQPatientSearchModel::GetButtons() const
{
    TRQPatientSearchButtons b;
    bool row = selected_ >= 0;
    bool normal = owner_.Mode == rqpsNormal;
    b.NewEnabled = true;
    b.CleanUpEnabled = true;
    b.DeleteEnabled = b.InfoEnabled = b.OpenEnabled = row;
    // In the other modes Close stays enabled under ForceSelect, but CanClose still asks for a
    // selected row.
    b.CloseEnabled = !(owner_.ForceSelect && normal);
    b.NewVisible = b.DeleteVisible = owner_.AllowPatientEdit && normal;
    b.InfoVisible = normal;
    b.CleanUpVisible = normal && owner_.DICOMMode && owner_.ShowCleanUpButton;
    return b;
}

bool TRQPatientSearchModel::CanClose() const { return !owner_.ForceSelect || selected_ >= 0; }

void TRQPatientSearchModel::FocusAfterSearch()
{
    if (OnFocus) {
        OnFocus(GetRowCount() > 0);
    }
}

void TRQPatientSearchModel::Search()
{
    UpdatePatientList("");
    FocusAfterSearch();
}

// The ID choice and the modality stay, so a baseline read after this still contains the modality.
void TRQPatientSearchModel::ClearCriteria()
{
    LastName.clear();
    FirstName.clear();
    Initials.clear();
    DateOfBirth.clear();
    IDText.clear();
    PeriodIndex = 0;
}

void TRQPatientSearchModel::New()
{
    CSafePtr<CPatient> patient;
    TRQNewPatientDefValueMode mode = owner_.NewPatientDefValueMode;
    // In the second mode the criteria are used only if the last search succeeded without a hit.
    if (mode == rqdvmCriteria || (mode == rqdvmCriteriaIfNoResults && noResults_)) {
        TRQPatientSearchCriteria c = ReadCriteria();
        // Criteria equal to the baseline are those an earlier New left behind, or untouched ones,
        // and do not prefill another patient.
        if (!SameCriteria(c, baseline_)) {
            // These are the slots with a patient field. Slot 4 repeats slot 3, and 11 to 13
            // describe images: with only a period chosen, patient stays empty.
            const int used[] = {0, 1, 2, 3, 5, 6, 10};
            bool any = std::any_of(std::begin(used), std::end(used), [&](int i) { return !c.Texts[i].empty(); });
            if (any) {
                patient = CSafePtr<CPatient>(new CPatient());
                patient->SetValue("last_name", c.Texts[0]);
                patient->SetValue("first_name", c.Texts[1]);
                patient->SetValue("middle_initials", c.Texts[2]);
                patient->SetValue("date_of_birth", c.Texts[3]);
                patient->SetValue("patient_id", c.Texts[5]);
                patient->SetValue("social_security", c.Texts[6]);
                patient->SetValue("third_party_sw_id", c.Texts[10]);
            }
        }
    }
    if (!owner_.OnCreatePatient) {
        return;
    }
    bool success = false;
    owner_.OnCreatePatient(&owner_, patient, success);
    if (!success) {
        return;
    }
    switch (owner_.ActionAfterNew) {
    case rqafClearCriteria:
        ClearCriteria();
        baseline_ = ReadCriteria();
        break;
    case rqafSearchByName:
        ClearCriteria();
        if (patient.Get()) {
            LastName = patient->GetLastName();
            FirstName = patient->GetFirstName();
        }
        // Read after the names are filled in, so they do not count as newly typed criteria at the
        // next New.
        baseline_ = ReadCriteria();
        break;
    default:
        break;
    }
    if (OnCriteriaChanged) {
        OnCriteriaChanged();
    }
    // The GUID selects the new patient, and lets the single lookup add it when the criteria do not
    // match.
    UpdatePatientList(patient.Get() ? patient->GetGuid().GetString() : std::string());
    FocusAfterSearch();
}

void TRQPatientSearchModel::Delete()
{
    CSafePtr<CPatient> patient = GetSelectedPatient();
    if (!patient.Get()) {
        return;
    }
    // Without a handler to ask, deletion is allowed.
    bool allow = true;
    if (owner_.OnAllowDeletePatient) {
        owner_.OnAllowDeletePatient(&owner_, patient, allow);
    }
    if (!allow || !owner_.OnDeletePatient) {
        return;
    }
    bool deleted = false;
    owner_.OnDeletePatient(&owner_, patient, deleted);
    if (deleted) {
        Search();
    }
}

void TRQPatientSearchModel::Info()
{
    CSafePtr<CPatient> patient = GetSelectedPatient();
    if (!patient.Get()) {
        return;
    }
    bool dataChanged = false;
    bool selected = false;
    if (owner_.OnPatientRefresh) {
        owner_.OnPatientRefresh(&owner_, patient);
    }
    if (owner_.OnPatientInfo) {
        owner_.OnPatientInfo(&owner_, patient, dataChanged, selected);
    }
    // A choice made in the info window comes first: the window closes and the list is not searched
    // again, even if data changed.
    if (selected) {
        owner_.Patient = patient;
        if (OnClose) {
            OnClose(rqsmOK);
        }
    } else if (dataChanged) {
        // The changed data may sort elsewhere or no longer match, so the patient is followed by
        // its GUID.
        UpdatePatientList(patient->GetGuid().GetString());
        if (OnFocus) {
            OnFocus(true);
        }
    }
}

void TRQPatientSearchModel::CleanUp()
{
    if (!owner_.OnCleanUpPatients) {
        return;
    }
    bool success = false;
    owner_.OnCleanUpPatients(&owner_, success);
    if (success) {
        Search();
    }
}

void TRQPatientSearchModel::Open()
{
    CSafePtr<CPatient> patient = GetSelectedPatient();
    if (!patient.Get()) {
        return;
    }
    // Handed to the owner before OnClose, so the result is in place when the window closes.
    owner_.Patient = patient;
    if (owner_.Mode == rqpsNormal && owner_.OnPatientRefresh) {
        owner_.OnPatientRefresh(&owner_, patient);
    }
    if (OnClose) {
        OnClose(rqsmOK);
    }
}

void TRQPatientSearchModel::Shown()
{
    if (owner_.AutoSearchOnOpen) {
        UpdatePatientList("");
        FocusAfterSearch();
    } else if (OnFocus) {
        OnFocus(false);
    }
    // Comes last, so the busy state covers the automatic search.
    owner_.DoBusyEnd();
}
