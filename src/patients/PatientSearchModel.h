#pragma once
// The logic of the patient search window: the criteria controls' values, the
// search run and its result rows, the row order, the commands behind the
// buttons and their states. The Qt window binds its controls to this model
// and shows what it asks for through the view events.

#include <array>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/DatabaseInterface.h"
#include "database/Patient.h"
#include "patients/RQPatientSearch.h"
#include "settings/DateTimeConv.h"

// The five columns of the hit list.
enum TRQPatientSearchColumn { pscLastName = 0, pscFirstName = 1, pscDateOfBirth = 2, pscID = 3, pscLastImage = 4 };
constexpr int kPatientSearchColumnCount = 5;

// The ID choice: which identifier the ID edit holds.
enum TRQPatientSearchID { psidPatientID = 0, psidSocialSecurity = 1, psidBridge = 2 };

// The newest-image periods in days, after the empty first entry.
constexpr std::array<int, 6> kNewestImagePeriods = {1, 3, 7, 14, 21, 28};

// Compares two hit-list patients for column c and direction: unknown
// patients first ascending and last descending; ties of the column are
// broken by last name, then first name (ascending unless the column is a name
// column). idChoice picks the identifier of the ID column.
int ComparePatientRows(const CPatient& a, const CPatient& b, int column, bool ascending, int idChoice);

// The text of one column of a hit-list row ("" for a column outside the five).
std::string PatientRowText(const CPatient& patient, int column, int idChoice,
                           const std::function<std::string(const std::string&)>& translate);
// The five texts of a hit-list row.
std::array<std::string, kPatientSearchColumnCount>
PatientRowTexts(const CPatient& patient, int idChoice, const std::function<std::string(const std::string&)>& translate);

// Button states of the window.
struct TRQPatientSearchButtons {
    bool NewEnabled = true, DeleteEnabled = false, InfoEnabled = false, CleanUpEnabled = true, OpenEnabled = false;
    bool CloseEnabled = true;
    bool NewVisible = true, DeleteVisible = true, InfoVisible = true, CleanUpVisible = false;
    bool operator==(const TRQPatientSearchButtons&) const = default;
};

class TRQPatientSearchModel {
public:
    explicit TRQPatientSearchModel(TRQPatientSearch& owner);

    TRQPatientSearch& Owner() const { return owner_; }

    // The criteria controls (texts as typed; the date as ISO text, "" for none).
    std::string LastName, FirstName, Initials, DateOfBirth, IDText;
    int IDChoice = psidPatientID;
    // -1 nothing chosen, 0 the empty entry, 1..6 the periods.
    int PeriodIndex = -1;
    // 0 "All modalities", then the offered modalities in type order.
    int ModalityIndex = 0;
    // The modality XML texts parallel to the modality choice (0 is empty).
    std::vector<std::string> ModalityTexts = {""};

    // Today without time (replaceable in tests).
    std::function<TDateTime()> Today;
    // Translation of texts put on the window at run time.
    std::function<std::string(const std::string&)> Translate;

    TRQPatientSearchCriteria ReadCriteria() const;
    const TRQPatientSearchCriteria& GetBaseline() const { return baseline_; }

    // The search run; select is the GUID text of a patient to keep selected.
    void UpdatePatientList(const std::string& select);

    // Result rows: the hits in list order and the shown order of their indexes.
    const std::vector<CSafePtr<CPatient>>& GetResults() const { return results_; }
    const std::vector<int>& GetRowOrder() const { return order_; }
    int GetRowCount() const { return static_cast<int>(order_.size()); }
    // The patient of a shown row.
    CSafePtr<CPatient> RowPatient(int row) const;
    std::array<std::string, kPatientSearchColumnCount> RowTexts(int row) const;
    int GetSelectedRow() const { return selected_; }
    void SelectRow(int row);
    CSafePtr<CPatient> GetSelectedPatient() const { return RowPatient(selected_); }

    // Sorting.
    int GetSortColumn() const { return sortColumn_; }
    bool GetSortAscending() const { return ascending_; }
    void SetSort(int column, bool ascending);
    // A header click: the sort column reverses, another becomes ascending.
    void ColumnClick(int column);

    bool GetNoSearchYet() const { return noSearchYet_; }
    bool GetNoResults() const { return noResults_; }
    // The text the empty list shows.
    std::string EmptyListText() const;

    TRQPatientSearchButtons GetButtons() const;
    // The window may close (close query).
    bool CanClose() const;

    // Commands.
    void Search();
    void New();
    void Delete();
    void Info();
    void CleanUp();
    void Open();
    // The window has been shown: the automatic search, the focus, busy end.
    void Shown();

    // View events.
    std::function<void()> OnRowsChanged;           // rebuild the list from the rows
    std::function<void()> OnCriteriaChanged;       // put the criteria back into the controls
    std::function<void(bool list)> OnFocus;        // focus the list view (true) or the last-name edit
    std::function<void()> OnTooManyHits;           // start the deferred notice
    std::function<void(int modalResult)> OnClose;  // close the window with a result
    std::function<void()> OnSelectionChanged;

private:
    void FocusAfterSearch();
    void ClearCriteria();
    void Sort();
    void Report(const std::string& function);

    TRQPatientSearch& owner_;
    TRQPatientSearchCriteria baseline_;
    std::vector<CSafePtr<CPatient>> results_;
    std::vector<int> order_;
    int selected_ = -1;
    int sortColumn_ = 0;
    bool ascending_ = true;
    bool noSearchYet_ = true;
    bool noResults_ = false;
};
