/*
 * Checks the patient search from its pure functions up to its modal window. Row comparison and
 * cell texts are tested directly and then serve as the reference for the order the model shows. In
 * the model tests a search goes from UpdatePatientList through the search component's
 * OnGetPatientList handler to the fixture's hits, and the model's rows and selection are read
 * back. Execute is tested with a form that answers at once, the layout functions with a text width
 * of 7 per character, and the settings with a store in memory, so no screen, database or settings
 * file is needed.
 */
#include "patients/PatientSearchLayout.h"
#include "patients/PatientSearchModel.h"
#include "patients/RQPatientSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "patients/PatientTestSupport.h"
#include "settings/IniWrapper.h"

namespace {

// Stands in for the translation, so that expected captions can be written as the source texts.
std::string NoTranslate(const std::string& text) { return text; }

// A search whose list handler serves a fixed set of patients.
struct CSearchFixture {
    // The handler reads hits, answer and tooManyAnswer at the time of the search, so a test can
    // change them between two runs. Both it and the model point into the fixture, which therefore
    // must not be copied or moved.
    CSearchFixture()
    {
        search.OnGetPatientList = [this](void*, TRQPatientSearchCriteria criteria, std::list<CSafePtr<CPatient>>& list,
                                         bool& success, bool& tooMany) {
            ++runs;
            lastCriteria = criteria;
            for (auto& p : hits) {
                list.push_back(p);
            }
            success = answer;
            tooMany = tooManyAnswer;
        };
        model.Translate = NoTranslate;
        // A fixed day makes the search periods give the same dates whenever the tests run.
        model.Today = [] {
            TDateTime day = 0;
            TryIsoTextToDate("2024-03-10", day);
            return day;
        };
    }
    // Last names in the order shown, after sorting, which need not be the order of hits.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < model.GetRowCount(); ++row) {
            names.push_back(model.RowPatient(row)->GetLastName());
        }
        return names;
    }
    // Must stay above the model: members are built in the order they are declared, and the model
    // is constructed from the search and works on it.
    TRQPatientSearch search;
    TRQPatientSearchModel model{search};
    std::vector<CSafePtr<CPatient>> hits;
    // The success flag the handler gives back. With false the search counts as failed, even though
    // the hits were put in the list.
    bool answer = true;
    bool tooManyAnswer = false;
    int runs = 0;
    TRQPatientSearchCriteria lastCriteria;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(PatientSearchCompare, OrderTable)
{
    // MakePatient takes last name, first name, date of birth and the flag for an unknown patient.
    // The names differ in letter case on purpose: "Baker" and "baker" must count as equal and
    // leave the decision to the first name.
    auto adams = MakePatient("adams", "Zoe", "1990-01-01");
    auto baker = MakePatient("Baker", "Ann", "1990-01-01");
    auto baker2 = MakePatient("baker", "Bob", "1980-05-05");
    auto unknown = MakePatient("", "", "", true);
    auto unknown2 = MakePatient("", "", "", true);
    struct Case {
        const char* what;
        CSafePtr<CPatient> a, b;
        int column;
        bool ascending;
        int expected;
    };
    // The expected value is the result after the direction is applied. Baker and baker tie, so Ann
    // before Bob gives -1 ascending and 1 descending. On a date of birth tie the names decide in
    // ascending order whatever the direction, hence -1 both times. An unknown patient comes first
    // ascending and last descending, whatever its column value.
    const Case cases[] = {
        {"last name without case", adams, baker, pscLastName, true, -1},
        {"last name descending", adams, baker, pscLastName, false, 1},
        {"equal last names fall to the first name", baker, baker2, pscLastName, true, -1},
        {"... in the direction of the sort", baker, baker2, pscLastName, false, 1},
        {"first name column", baker, adams, pscFirstName, true, -1},
        {"date of birth tie: last name ascending", adams, baker, pscDateOfBirth, true, -1},
        {"date of birth tie descending: still ascending by name", adams, baker, pscDateOfBirth, false, -1},
        {"date of birth order", baker2, baker, pscDateOfBirth, true, -1},
        {"date of birth descending", baker2, baker, pscDateOfBirth, false, 1},
        {"unknown first ascending", unknown, adams, pscLastName, true, -1},
        {"unknown last descending", unknown, adams, pscDateOfBirth, false, 1},
        {"known after unknown", adams, unknown, pscID, true, 1},
        {"two unknown are equal", unknown, unknown2, pscLastImage, true, 0},
        {"column outside the list", adams, baker, 7, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComparePatientRows(*c.a, *c.b, c.column, c.ascending, psidPatientID), c.expected) << c.what;
    }
}

// The hit list's order, for every column and both directions and each
// identifier, is the order the row comparison gives (the sort reads each
// row's values once): names alike but for letter case, ties of every column
// broken by the names, middle initials, dates that are no dates, the unknown
// patients.
TEST(PatientSearchModel, EveryColumnsOrderIsTheRowComparisonsOrder)
{
    CSearchFixture f;
    // The pointer is passed by value but the values are set on the record it refers to; returning
    // it lets the table be written in one expression.
    auto withValues = [](CSafePtr<CPatient> patient, const std::string& middle, const std::string& id,
                         const std::string& security, const std::string& bridge, const std::string& newest) {
        patient->SetValue("middle_initials", middle);
        patient->SetValue("patient_id", id);
        patient->SetValue("social_security", security);
        patient->SetValue("third_party_sw_id", bridge);
        patient->SetValue("NewestImage", newest);
        return patient;
    };
    const std::vector<CSafePtr<CPatient>> table = {
        withValues(MakePatient("baker", "Ann", "1990-01-01"), "", "p10", "S2", "b", "2024-01-01"),
        withValues(MakePatient("Baker", "ann", "1990-01-01"), "Q", "P10", "s1", "B", "2024-01-01"),
        withValues(MakePatient("Baker", "Ann", "1980-05-05"), "", "p9", "", "a", "not a date"),
        withValues(MakePatient("Adams", "Zoe", "not a date"), "", "", "S2", "", "2023-12-31"),
        withValues(MakePatient("adams", "zoe", ""), "A", "P10", "S3", "c", ""),
        withValues(MakePatient("", "", "", true), "", "U1", "", "", "2024-02-02"),
        withValues(MakePatient("Clark", "Bob", "1990-01-01"), "", "p9", "s1", "b", "2024-01-01"),
        withValues(MakePatient("Hidden", "Name", "1970-01-01", true), "", "U2", "", "", ""),
        withValues(MakePatient("clark", "", "1990-01-01"), "", "P9", "S1", "B", "2022-06-06"),
        withValues(MakePatient("Baker", "Ann ", "1990-01-01"), "", "p10", "S2", "b", "2024-01-01"),
    };
    f.hits = table;
    // The hits are loaded once. The loops below only change the sort, so f.hits keeps its order
    // and can be indexed by the expected numbers.
    f.model.UpdatePatientList("");
    for (const int idChoice : {psidPatientID, psidSocialSecurity, psidBridge}) {
        // Set before SetSort, so that the order checked below is made with this identifier. It
        // matters for the ID column, whose values come from the chosen field.
        f.model.IDChoice = idChoice;
        for (int column = 0; column < kPatientSearchColumnCount; ++column) {
            for (const bool ascending : {true, false}) {
                f.model.SetSort(column, ascending);
                // Holds positions in hits, starting as 0, 1, 2 and so on, and is sorted in place
                // of the patients themselves.
                std::vector<int> expected(f.hits.size());
                for (std::size_t i = 0; i < expected.size(); ++i)
                    expected[i] = static_cast<int>(i);
                // The sort is stable, so patients that compare equal stay in hit order. An
                // unstable sort could put them in either order and make the pointer comparison
                // below fail by chance.
                std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
                    return ComparePatientRows(*f.hits[static_cast<std::size_t>(x)], *f.hits[static_cast<std::size_t>(y)],
                                              column, ascending, idChoice) < 0;
                });
                ASSERT_EQ(f.model.GetRowCount(), static_cast<int>(expected.size()));
                for (int row = 0; row < f.model.GetRowCount(); ++row) {
                    // Pointers are compared because several records look almost the same; equal
                    // texts would not show that the right record is in the row.
                    EXPECT_EQ(f.model.RowPatient(row).Get(), f.hits[static_cast<std::size_t>(expected[static_cast<std::size_t>(row)])].Get())
                        << "id " << idChoice << " column " << column << (ascending ? " up" : " down") << " row " << row;
                }
            }
        }
    }
}

// A practice's list of every patient: thousands of rows (here the table's
// patients again and again, a record in many rows), whose keys are made and
// whose rows are sorted in parts on several threads. Every column's order is
// the row comparisons' order, with every row once. (Rows that compare equal
// keep the order of the sort before.)
TEST(PatientSearchModel, AListOfThousandsOfRowsIsInTheRowComparisonsOrder)
{
    CSearchFixture f;
    const std::vector<CSafePtr<CPatient>> table = {
        MakePatient("baker", "Ann", "1990-01-01"), MakePatient("Baker", "ann", "1980-05-05"),
        MakePatient("Adams", "Zoe", "not a date"), MakePatient("", "", "", true),
        MakePatient("Clark", "Bob", "1990-01-01"), MakePatient("clark", "", "1991-01-01"),
        MakePatient("Young", "Ida", "1950-07-07"),
    };
    // 4,200 rows: sorted in two parts where two processors may be used.
    for (std::size_t r = 0; r < 600; ++r)
        f.hits.insert(f.hits.end(), table.begin(), table.end());
    f.model.UpdatePatientList("");
    // Counts in how many rows a record belongs, here 600 for each of the seven. The rows shown are
    // counted in the same way for comparison.
    std::map<const CPatient*, int> rowsOf;
    for (const CSafePtr<CPatient>& patient : f.hits)
        ++rowsOf[patient.Get()];
    for (int column = 0; column < kPatientSearchColumnCount; ++column) {
        for (const bool ascending : {true, false}) {
            // Adds the column and direction to the failure messages, which the row number alone
            // would not tell.
            SCOPED_TRACE(testing::Message() << "column " << column << (ascending ? " up" : " down"));
            f.model.SetSort(column, ascending);
            ASSERT_EQ(f.model.GetRowCount(), static_cast<int>(f.hits.size()));
            std::map<const CPatient*, int> shown;
            for (int row = 0; row < f.model.GetRowCount(); ++row) {
                ++shown[f.model.RowPatient(row).Get()];
                if (row > 0) {
                    // Checking neighbours is enough for a consistent order and needs one
                    // comparison per row. Zero is allowed because the same record fills many rows.
                    // ASSERT stops at the first wrong pair instead of reporting thousands.
                    ASSERT_LE(ComparePatientRows(*f.model.RowPatient(row - 1), *f.model.RowPatient(row), column, ascending,
                                                 psidPatientID),
                              0)
                        << "row " << row;
                }
            }
            // A sort that lost one row and showed another twice could still pass the neighbour
            // check; the counts would then differ, for example 599 and 601.
            EXPECT_EQ(shown, rowsOf);
        }
    }
}

TEST(PatientSearchRows, TextsOfEachColumn)
{
    auto full = MakePatient("Smith", "John", "1970-01-02");
    full->SetValue("name_suffix", "Jr.");
    full->SetValue("name_prefix", "Dr.");
    full->SetValue("middle_initials", "Q");
    full->SetValue("patient_id", "P1");
    full->SetValue("social_security", "S1");
    full->SetValue("third_party_sw_id", "B1");
    full->SetValue("NewestImage", "2024-03-09");
    // Neither an empty first name nor a date that cannot be read produces text: those cells stay
    // empty.
    auto plain = MakePatient("Doe", "", "not a date");
    // Has a name, a date of birth and an ID, so the expected row shows that these are held back:
    // the last name cell says "Unknown patient" and the others are empty.
    auto unknown = MakePatient("Hidden", "Name", "1970-01-02", true);
    unknown->SetValue("patient_id", "P9");
    // The expected dates go through the display conversion, so the test does not fix a date
    // format. The check that follows matters because an empty result here would let empty date
    // cells pass.
    const std::string born = IsoDateTextToDisplayText("1970-01-02");
    const std::string newest = IsoDateTextToDisplayText("2024-03-09");
    ASSERT_FALSE(born.empty());
    // The texts are in column order. The three rows for the full record differ in the fourth text
    // alone, where the identifier choice picks P1, S1 or B1.
    const struct {
        CSafePtr<CPatient> patient;
        int idChoice;
        std::array<std::string, kPatientSearchColumnCount> texts;
    } cases[] = {
        {full, psidPatientID, {"Smith, Jr.", "Dr. John Q", born, "P1", newest}},
        {full, psidSocialSecurity, {"Smith, Jr.", "Dr. John Q", born, "S1", newest}},
        {full, psidBridge, {"Smith, Jr.", "Dr. John Q", born, "B1", newest}},
        {plain, psidPatientID, {"Doe", "", "", "", ""}},
        {unknown, psidPatientID, {"Unknown patient", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        // The row can be read as a whole or cell by cell. Both ways are held to the same table, so
        // they cannot drift apart.
        const auto all = PatientRowTexts(*c.patient, c.idChoice, NoTranslate);
        for (int column = 0; column < kPatientSearchColumnCount; ++column) {
            EXPECT_EQ(PatientRowText(*c.patient, column, c.idChoice, NoTranslate), c.texts[column])
                << c.patient->GetLastName() << " " << c.idChoice << " " << column;
            EXPECT_EQ(all[column], c.texts[column]) << c.patient->GetLastName() << " " << column;
        }
        // The count is the first column number past the end; it gives an empty text rather than an
        // error.
        EXPECT_EQ(PatientRowText(*c.patient, kPatientSearchColumnCount, c.idChoice, NoTranslate), "");
    }
    // The unknown patient's text goes through the translation.
    EXPECT_EQ(PatientRowText(*unknown, pscLastName, psidPatientID, [](const std::string& t) { return "<" + t + ">"; }),
              "<Unknown patient>");
}

TEST(PatientSearchModel, CriteriaFromTheControls)
{
    CSearchFixture f;
    // The blanks around the last name, the initials and the ID are there to be trimmed: the
    // criteria must hold "Smith", "Q" and "42".
    f.model.LastName = "  Smith ";
    f.model.FirstName = "John";
    f.model.Initials = " Q ";
    f.model.DateOfBirth = "1970-02-03";
    f.model.IDText = " 42 ";
    f.model.ModalityTexts = {"", "panorama"};
    // Picks the second modality text, "panorama". The first one is empty and stands for no
    // restriction.
    f.model.ModalityIndex = 1;
    f.model.PeriodIndex = 3;  // 7 days

    struct IdCase {
        int choice;
        int index;
    };
    // The one ID field goes to text 5, 6 or 10 depending on the choice. The inner loop also checks
    // that the other two stay empty, since a value left there would search by a second identifier.
    for (IdCase c : {IdCase{psidPatientID, 5}, IdCase{psidSocialSecurity, 6}, IdCase{psidBridge, 10}}) {
        f.model.IDChoice = c.choice;
        TRQPatientSearchCriteria criteria = f.model.ReadCriteria();
        for (int i : {5, 6, 10}) {
            EXPECT_EQ(criteria.Texts[i], i == c.index ? "42" : "") << "choice " << c.choice << " text " << i;
        }
        EXPECT_EQ(criteria.Texts[0], "Smith");
        EXPECT_EQ(criteria.Texts[1], "John");
        EXPECT_EQ(criteria.Texts[2], "Q");
        EXPECT_EQ(criteria.Texts[3], "1970-02-03");
        EXPECT_EQ(criteria.Texts[4], "1970-02-03");  // from and to come from the one field
        // The joined text is empty only if all three texts are.
        EXPECT_EQ(criteria.Texts[7] + criteria.Texts[8] + criteria.Texts[9], "");
        // Today is fixed at 2024-03-10, so 7 days back is 2024-03-03. The end of the period is the
        // day after today, 2024-03-11.
        EXPECT_EQ(criteria.Texts[11], "2024-03-03");
        EXPECT_EQ(criteria.Texts[12], "2024-03-11");
        EXPECT_EQ(criteria.Texts[13], "panorama");
    }
    // Without the image-date criterion the period is not searched for.
    f.search.AllowSearchByImageDate = false;
    EXPECT_EQ(f.model.ReadCriteria().Texts[11], "");
    EXPECT_EQ(f.model.ReadCriteria().Texts[12], "");
}

TEST(PatientSearchModel, SearchRunSortsOnceAndSelects)
{
    CSearchFixture f;
    auto c = MakePatient("Clark"), a = MakePatient("Adams"), b = MakePatient("Baker");
    f.hits = {c, a, b};
    int rebuilt = 0;
    // Counts how often the rows are announced as changed. One search must announce them once, with
    // the sorting included, so that a view is not built twice.
    f.model.OnRowsChanged = [&] { ++rebuilt; };
    f.model.UpdatePatientList("");
    EXPECT_EQ(f.RowNames(), Names({"Adams", "Baker", "Clark"}));
    EXPECT_EQ(f.model.GetSelectedRow(), 0);  // the first row when nothing was asked for
    EXPECT_EQ(rebuilt, 1);

    // The hits are the same but a GUID is given, so Baker is selected instead of the first row.
    f.model.UpdatePatientList(GuidOf(b));
    EXPECT_EQ(f.model.GetSelectedPatient().Get(), b.Get());

    // Header clicks: the sort column reverses, the selection follows its patient.
    f.model.ColumnClick(pscLastName);
    EXPECT_EQ(f.RowNames(), Names({"Clark", "Baker", "Adams"}));
    EXPECT_FALSE(f.model.GetSortAscending());
    EXPECT_EQ(f.model.GetSelectedPatient().Get(), b.Get());
    // A click on another column starts ascending, although the sort before it was descending.
    f.model.ColumnClick(pscDateOfBirth);
    EXPECT_EQ(f.model.GetSortColumn(), pscDateOfBirth);
    EXPECT_TRUE(f.model.GetSortAscending());
}

TEST(PatientSearchModel, AFailedSearchShowsNothingAndSelectsNothing)
{
    CSearchFixture f;
    f.hits = {MakePatient("Adams")};
    // Before the first search the empty list says that nothing was searched for. After a search,
    // even a failed one, the text changes to the no-patients message.
    EXPECT_EQ(f.model.EmptyListText(), "No search criteria applied.");
    f.answer = false;
    // The handler still puts Adams in the list but answers false, so the hit is thrown away. The
    // requested GUID then has no row to select, and the selected row is -1.
    f.model.UpdatePatientList(GuidOf(f.hits[0]));
    EXPECT_EQ(f.model.GetRowCount(), 0);
    EXPECT_EQ(f.model.GetSelectedRow(), -1);
    // NoResults means a search that succeeded with no hits. The failed search leaves it false; the
    // later run, with a true answer and empty hits, sets it.
    EXPECT_FALSE(f.model.GetNoResults());
    EXPECT_EQ(f.model.EmptyListText(), "No patients found with current search criteria.");
    f.answer = true;
    f.hits.clear();
    f.model.UpdatePatientList("");
    EXPECT_TRUE(f.model.GetNoResults());
}

TEST(PatientSearchModel, AMissingSelectedPatientIsAskedForSeparately)
{
    CSearchFixture f;
    auto a = MakePatient("Adams"), extra = MakePatient("Zed");
    f.hits = {a};
    std::string asked;
    // Asked when the patient to select is not among the hits. The record it returns joins the rows
    // and can then be selected.
    f.search.OnGetSinglePatient = [&](void*, const std::string& guid, CSafePtr<CPatient>& patient, bool& found) {
        asked = guid;
        patient = extra;
        found = true;
    };
    f.model.UpdatePatientList(GuidOf(extra));
    EXPECT_EQ(asked, GuidOf(extra));
    EXPECT_EQ(f.RowNames(), Names({"Adams", "Zed"}));
    EXPECT_EQ(f.model.GetSelectedPatient().Get(), extra.Get());
}

TEST(PatientSearchModel, TooManyHitsNoticeOnlyWhenWanted)
{
    CSearchFixture f;
    f.hits = {MakePatient("Adams")};
    // The handler reports too many hits in both runs, so the count of notices depends on
    // TooManyHitsNotification alone: none while it has its default, one after it is switched on.
    f.tooManyAnswer = true;
    int notices = 0;
    f.model.OnTooManyHits = [&] { ++notices; };
    f.model.UpdatePatientList("");
    EXPECT_EQ(notices, 0);
    f.search.TooManyHitsNotification = true;
    f.model.UpdatePatientList("");
    EXPECT_EQ(notices, 1);
}

TEST(PatientSearchModel, AThrowingHandlerIsReported)
{
    CSearchFixture f;
    // The exception must not leave UpdatePatientList. It is reported through OnError with the
    // model's own message, not the text of the exception, and the list ends up empty.
    f.search.OnGetPatientList = [](void*, TRQPatientSearchCriteria, std::list<CSafePtr<CPatient>>&, bool&, bool&) {
        throw std::runtime_error("database gone");
    };
    std::vector<TRQError> errors;
    f.search.OnError = [&](void*, TRQError& e) { errors.push_back(e); };
    f.model.UpdatePatientList("");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Cannot create patientlist.");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "TFormPatientSearch::UpdatePatientList");
    EXPECT_EQ(f.model.GetRowCount(), 0);
}

TEST(PatientSearchModel, NewPrefillsFromChangedCriteriaOnly)
{
    CSearchFixture f;
    // In this mode New hands the handler a record filled from the criteria, but only if they
    // differ from a baseline; otherwise the handler gets an empty pointer. With the search by
    // name, New then writes the created patient's name into the criteria and takes that as the new
    // baseline.
    f.search.NewPatientDefValueMode = rqdvmCriteria;
    f.search.ActionAfterNew = rqafSearchByName;
    std::vector<std::string> passed;
    CSafePtr<CPatient> created;
    // The name is noted before an empty pointer is filled, so the list shows what New passed in
    // and not what the handler made of it.
    f.search.OnCreatePatient = [&](void*, CSafePtr<CPatient>& patient, bool& success) {
        passed.push_back(patient.Get() ? patient->GetLastName() : "<empty>");
        if (!patient.Get()) {
            patient = MakePatient("Fresh", "Frank");
        }
        created = patient;
        success = true;
    };
    f.model.New();                         // untouched criteria equal the baseline
    EXPECT_EQ(f.model.LastName, "Fresh");  // the name search after New
    EXPECT_EQ(f.model.FirstName, "Frank");
    f.model.New();  // unchanged since that name search
    f.model.LastName = "Typed";
    f.model.New();
    // First call: criteria untouched, empty. Second: they hold Fresh and Frank, but New wrote
    // those itself, so empty again. Third: the last name was changed to "Typed", so a filled
    // record arrives.
    EXPECT_EQ(passed, Names({"<empty>", "<empty>", "Typed"}));
    // After New the search selects the created patient when the hits hold it.
    auto stored = MakePatient("Stored");
    // Replaces the record passed in by one that is also among the hits, so the search after New
    // can find it by its GUID. Stored is the second hit, so selecting the first row would fail the
    // check.
    f.search.OnCreatePatient = [&](void*, CSafePtr<CPatient>& patient, bool& success) {
        patient = stored;
        success = true;
    };
    f.hits = {MakePatient("Other"), stored};
    f.model.New();
    EXPECT_EQ(f.model.LastName, "Stored");
    EXPECT_EQ(f.model.GetSelectedPatient().Get(), stored.Get());
}

TEST(PatientSearchModel, CommandsAndButtons)
{
    CSearchFixture f;
    auto a = MakePatient("Adams"), b = MakePatient("Baker");
    f.hits = {a, b};
    std::vector<std::string> events;
    std::vector<int> closes;
    f.model.OnClose = [&](int result) { closes.push_back(result); };
    f.search.OnPatientRefresh = [&](void*, CSafePtr<CPatient> p) { events.push_back("Refresh:" + p->GetLastName()); };
    // Asked before a delete. Setting allow to false must stop the command before OnDeletePatient
    // is called.
    f.search.OnAllowDeletePatient = [&](void*, CSafePtr<CPatient>, bool& allow) { allow = false; };
    f.search.OnDeletePatient = [&](void*, CSafePtr<CPatient>, bool&) { events.push_back("Delete"); };
    f.search.OnPatientInfo = [&](void*, CSafePtr<CPatient> p, bool& changed, bool&) {
        events.push_back("Info:" + p->GetLastName());
        // Reports that the patient's data changed, which makes Info run the search again.
        changed = true;
    };

    // Taken before the first search: there are no rows and no selection, so Open is disabled.
    // Clean Up is hidden while DICOMMode is off.
    TRQPatientSearchButtons buttons = f.model.GetButtons();
    EXPECT_FALSE(buttons.OpenEnabled);
    EXPECT_FALSE(buttons.CleanUpVisible);
    f.model.UpdatePatientList("");
    // Row 1 is Baker in the sorted list. It is not the row a search selects by default, so the
    // check after Info shows that the selection was really kept.
    f.model.SelectRow(1);
    buttons = f.model.GetButtons();
    EXPECT_TRUE(buttons.OpenEnabled && buttons.InfoEnabled && buttons.DeleteEnabled);

    f.model.Delete();  // refused by the allow handler: the delete event never fires
    f.model.Info();    // data changed: searched again, the patient stays selected
    EXPECT_EQ(f.model.GetSelectedPatient().Get(), b.Get());
    f.model.Open();
    // No Delete line appears, and the last Refresh comes from Open. Open also closes the window
    // once with rqsmOK and leaves the selected patient in search.Patient.
    EXPECT_EQ(events, Names({"Refresh:Baker", "Info:Baker", "Refresh:Baker"}));
    EXPECT_EQ(closes, std::vector<int>({rqsmOK}));
    EXPECT_EQ(f.search.Patient.Get(), b.Get());

    // Transfer mode: Open does not refresh; New/Delete/Info hidden.
    events.clear();
    f.search.Mode = rqpsTransfer;
    f.model.Open();
    EXPECT_TRUE(events.empty());
    buttons = f.model.GetButtons();
    EXPECT_FALSE(buttons.NewVisible || buttons.DeleteVisible || buttons.InfoVisible);

    // ForceSelect in normal mode: Close disabled, closing needs a row.
    f.search.Mode = rqpsNormal;
    f.search.ForceSelect = true;
    EXPECT_FALSE(f.model.GetButtons().CloseEnabled);
    // Row 1 is still selected, so the window may close even though its Close button is disabled;
    // clearing the selection with -1 takes that away.
    EXPECT_TRUE(f.model.CanClose());
    f.model.SelectRow(-1);
    EXPECT_FALSE(f.model.CanClose());
    f.search.DICOMMode = true;
    EXPECT_TRUE(f.model.GetButtons().CleanUpVisible);
    f.search.AllowPatientEdit = false;
    EXPECT_FALSE(f.model.GetButtons().NewVisible);
}

TEST(PatientSearchComponent, ExecuteFiresOpenOnlyInNormalModeWithOK)
{
    struct CForm : IRQPatientSearchForm {
        CForm(TRQPatientSearch& s, int r) : search(s), result(r) {}
        // Runs while the outer Execute is still waiting for its result, which is the one moment
        // when a second call can be tried. It then acts as the user: it sets the patient and
        // answers with the given result.
        int ShowModal() override
        {
            EXPECT_FALSE(search.Execute());  // already open: refused
            search.Patient = MakePatient("Chosen");
            return result;
        }
        void Abort() override {}
        TRQPatientSearch& search;
        int result;
    };
    TRQPatientSearch search;
    int result = rqsmOK;
    // Called for each accepted Execute. The result is captured by reference, so changing the
    // variable later changes the answer of the next form.
    search.FormFactory = [&](TRQPatientSearch& s) { return std::make_unique<CForm>(s, result); };
    std::vector<std::string> opened;
    int busy = 0;
    search.OnBusyStart = [&](void*) { ++busy; };
    search.OnPatientOpen = [&](void*, CSafePtr<CPatient> p) { opened.push_back(p->GetLastName()); };
    EXPECT_TRUE(search.Execute());
    search.SetMode(rqpsExport);
    EXPECT_TRUE(search.Execute());
    search.SetMode(rqpsNormal);
    result = rqsmCancel;
    // Cancel makes Execute return false, although the form did set a patient.
    EXPECT_FALSE(search.Execute());
    // Three runs give one open event: the export run returned true but does not open, and the
    // cancelled run fires nothing.
    EXPECT_EQ(opened, Names({"Chosen"}));
    // One for each outer call. The three nested calls were refused before they could signal busy.
    EXPECT_EQ(busy, 3);
    EXPECT_TRUE(search.ReleasePatient());
    EXPECT_EQ(search.Patient.Get(), nullptr);

    // A window that cannot be made: busy end, then the exception goes on.
    int ended = 0;
    search.OnBusyEnd = [&](void*) { ++ended; };
    search.FormFactory = [](TRQPatientSearch&) -> std::unique_ptr<IRQPatientSearchForm> {
        throw std::runtime_error("no window");
    };
    // After the failure the search must not count as open, or later calls of Execute would be
    // refused as nested ones.
    EXPECT_THROW(search.Execute(), std::runtime_error);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(search.IsOpen());
}

TEST(PatientSearchLayout, ButtonsShareTheWidestText)
{
    // Seven per character stands in for a real font, so the expected sizes can be worked out from
    // the length of the texts.
    auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 7; };
    TRQSearchButtonLayout plain = ArrangeSearchButtons(width, NoTranslate, 8, 600);
    EXPECT_EQ(plain.Width, 80);  // 8 + 8 * 7 = 64 stays below 80
    // Makes one caption the widest, with 23 characters. Since the buttons share one width, this
    // changes the size and place of the others too.
    auto longer = [](const std::string& text) {
        return text == "Clean Up" ? std::string("Clean Up Everything Now") : text;
    };
    TRQSearchButtonLayout wide = ArrangeSearchButtons(width, longer, 8, 600);
    // 8 + 23 * 7 = 169. Delete then starts at 8 + 169 + 8 = 185, and Clean Up at 8 + 3 * 177 =
    // 539, three button steps from the left margin.
    EXPECT_EQ(wide.Width, 8 + 23 * 7);
    EXPECT_EQ(wide.DeleteLeft, 8 + wide.Width + 8);
    EXPECT_EQ(wide.CleanUpLeft, 8 + 3 * (wide.Width + 8));
    // Close and Open are placed from the right edge: Close at 600 - 8 - 169 = 423, and Open one
    // gap and one width further left, at 246.
    EXPECT_EQ(wide.CloseLeft, 600 - 8 - wide.Width);
    EXPECT_EQ(wide.OpenLeft, wide.CloseLeft - 8 - wide.Width);

    TRQSearchCriteriaLayout c = ArrangeSearchCriteria(width, NoTranslate, 609, 48);
    // The longest label sets the width of the label column: 21 * 7 = 147. The edit fields start 18
    // further right, at 165.
    EXPECT_EQ(c.LabelWidth, 147);  // "First name / Initials" is 21 characters
    EXPECT_EQ(c.EditLeft, 165);
    // 16 * 7 = 112 for the second label column. What is left, 609 - 165 - 112 - 38 = 294, is
    // shared by two fields of 147 each.
    EXPECT_EQ(c.EditWidth, (609 - 165 - 112 - 38) / 2);  // "Image modalities" is 16 characters
    // The initials field is 48 wide and ends where the edit fields above and below it end. The
    // first name gets the rest less a gap of 6: 147 - 54 = 93.
    EXPECT_EQ(c.InitialsLeft + 48, c.EditLeft + c.EditWidth);
    EXPECT_EQ(c.FirstNameWidth, c.EditWidth - 54);
    // The choice fields end 8 before the right edge, at 601.
    EXPECT_EQ(c.ChoiceLeft + c.ChoiceWidth, 609 - 8);
    auto longSearch = [](const std::string& text) { return text == "Search" ? std::string(20, 'S') : text; };
    EXPECT_EQ(ArrangeSearchCriteria(width, longSearch, 609, 48).SearchWidth, 8 + 140);
    EXPECT_EQ(PatientSearchMinimumWidth(4, 80), 8 + 480 + 56);
}

TEST(PatientSearchLayout, ChoiceListsAndModeTexts)
{
    // The position in this list is the model's PeriodIndex, so index 3 means 7 days. Inserting or
    // reordering entries changes the period that is searched for.
    EXPECT_EQ(NewestImageChoices(NoTranslate),
              Names({"", "1 day", "3 days", "7 days", "14 days", "21 days", "28 days"}));
    // The entry for all modalities is there even when no image type is given, so the choice is
    // never empty.
    auto none = ModalityChoices(TRQImageTypes(), NoTranslate);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].first, "All modalities");
    // The volume type is named first here but comes out last: the order of the choices does not
    // follow the order in the braces.
    auto some = ModalityChoices(TRQImageTypes{rqitCBCTVolume, rqitPanorama}, NoTranslate);
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[1].first, "Panoramic");
    // The first part of a pair is the caption to show, the second the text form of the image type,
    // which is not translated.
    EXPECT_EQ(some[1].second, ImageTypeToText(rqitPanorama));
    EXPECT_EQ(some[2].first, "Cone Beam 3D");
    EXPECT_EQ(SearchModeTexts(rqpsTransfer, NoTranslate),
              std::make_pair(std::string("Transfer images to patient"), std::string("Select")));
    EXPECT_EQ(SearchModeTexts(rqpsExport, NoTranslate).first, "Export images from patient");
    EXPECT_EQ(SearchModeTexts(rqpsNormal, NoTranslate), std::make_pair(std::string("Search"), std::string("Open")));
    EXPECT_EQ(IDColumnCaption(2, NoTranslate), "PatID (Bridge)");
    EXPECT_EQ(SearchColumnCaptions(NoTranslate).back(), "Last image");
}

namespace {

// An in-memory settings store.
class CMapIni : public TRQIniWrapper {
public:
    // Section and key are joined with "|" to form one map key. A missing entry gives the default
    // and returns false, so the caller can tell it from a stored value that equals the default.
    bool ReadString(const std::string& s, const std::string& k, std::string& v, const std::string& d) override
    {
        auto it = values.find(s + "|" + k);
        v = it == values.end() ? d : it->second;
        return it != values.end();
    }
    // The number is stored as text. std::stoi throws on text that does not start with a number, so
    // tests must store digits under keys that are read as integers.
    bool ReadInteger(const std::string& s, const std::string& k, int& v, int d) override
    {
        std::string text;
        if (!ReadString(s, k, text, "")) {
            v = d;
            return false;
        }
        v = std::stoi(text);
        return true;
    }
    // Stored as an integer, with anything but 0 read as true. For a missing key the default makes
    // the round trip as 1 or 0, so v gets d and the result is false.
    bool ReadBool(const std::string& s, const std::string& k, bool& v, bool d) override
    {
        int n = 0;
        bool ok = ReadInteger(s, k, n, d ? 1 : 0);
        v = n != 0;
        return ok;
    }
    bool WriteString(const std::string& s, const std::string& k, const std::string& v) override
    {
        values[s + "|" + k] = v;
        return true;
    }
    bool WriteInteger(const std::string& s, const std::string& k, int v) override
    {
        return WriteString(s, k, std::to_string(v));
    }
    bool WriteBool(const std::string& s, const std::string& k, bool v) override
    {
        return WriteInteger(s, k, v ? 1 : 0);
    }
    // Leaves the size as it is, so the placement expected below is exactly what the settings code
    // worked out.
    void FitSizeInfoToScreen(TRQSizeInfo&) override {}
    std::map<std::string, std::string> values;
};

}  // namespace

TEST(PatientSearchLayout, SettingsRoundTripAndClamps)
{
    CMapIni ini;
    TRQPatientSearchSettings defaults = ReadPatientSearchSettings(&ini, "PatientSearch", 1280, 1024);
    // With nothing stored, a window of 500 by 400 is centred on the screen: (1280 - 500) / 2 = 390
    // and (1024 - 400) / 2 = 312.
    EXPECT_EQ(defaults.Placement, TRQSizeInfo(390, 312, 500, 400, false));
    EXPECT_EQ(defaults.ColumnWidths[0], 140);
    EXPECT_EQ(defaults.ColumnWidths[4], 90);

    // The changed values all differ from the defaults read above or from a plain fallback to them,
    // so a value that was not written or read back would show.
    TRQPatientSearchSettings s = defaults;
    s.SortColumn = 3;
    s.SortAscending = false;
    s.ColumnWidths[2] = 77;
    s.SearchID = 1;
    WritePatientSearchSettings(&ini, "PatientSearch", s);
    TRQPatientSearchSettings back = ReadPatientSearchSettings(&ini, "PatientSearch", 1280, 1024);
    EXPECT_EQ(back.SortColumn, 3);
    EXPECT_FALSE(back.SortAscending);
    EXPECT_EQ(back.ColumnWidths[2], 77);
    EXPECT_EQ(back.SearchID, 1);

    struct Clamp {
        const char* key;
        const char* stored;
        int sortColumn;
        int searchId;
    };
    // The two settings treat bad values differently. A sort column of 7 falls back to 0, the first
    // column, while a search ID goes to the nearest limit: 5 becomes 2 and -1 becomes 0. The
    // setting that was not touched must keep its saved value, 1 or 3.
    for (Clamp c : {Clamp{"SortColumn", "7", 0, 1}, Clamp{"SearchID", "5", 3, 2}, Clamp{"SearchID", "-1", 3, 0}}) {
        ini.WriteString("PatientSearch", c.key, c.stored);
        TRQPatientSearchSettings read = ReadPatientSearchSettings(&ini, "PatientSearch", 1280, 1024);
        EXPECT_EQ(read.SortColumn, c.sortColumn) << c.key << "=" << c.stored;
        EXPECT_EQ(read.SearchID, c.searchId) << c.key << "=" << c.stored;
        // Restores the good values for the next case. Otherwise the 7 stored first would still be
        // there, and the search ID cases would read sort column 0 instead of 3.
        WritePatientSearchSettings(&ini, "PatientSearch", s);
    }

    // An empty section: nothing read, nothing written.
    CMapIni empty;
    WritePatientSearchSettings(&empty, "", s);
    EXPECT_TRUE(empty.values.empty());
    // This store still holds sort column 3 under "PatientSearch", so the 0 shows that the default
    // was used and not the values of another section.
    EXPECT_EQ(ReadPatientSearchSettings(&ini, "", 1280, 1024).SortColumn, 0);
}
