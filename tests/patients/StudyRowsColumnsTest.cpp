/*
 * Tests the two lists behind the study manager's table: the rows, which wrap study records, and
 * the columns, which are read from and written to XML. Rows derive status, default mark and
 * worklist count from their study and are found by GUID. Columns keep one sort position that has
 * to follow its column whenever columns are hidden, shown, moved or reloaded.
 */
#include "patients/StudyColumns.h"
#include "patients/StudyRows.h"

#include <gtest/gtest.h>

namespace {

// An empty status is not written at all, so a row can also be tested on a study whose status was
// never set.
TStudyPtr MakeListedStudy(const std::string& status, const std::string& creator = "user", int worklistItems = 0)
{
    TStudyPtr study(new CStudy());
    if (!status.empty()) {
        study->SetValue("status", status);
    }
    study->SetValue("creator", creator);
    if (worklistItems > 0) {
        CXmlTreeNode& node = study->GetXmlNode();
        // The node is created only when items are wanted, so a count of 0 also covers a study
        // without the worklist_items node.
        tXmlTreeNodePtr& items = node.GetOrAddChild("worklist_items");
        for (int i = 0; i < worklistItems; ++i) {
            items->AppendChild("worklist_item");
        }
    }
    return study;
}

// Joins the captions with commas, so that one comparison checks both which columns exist and their
// order. The two modes use different index ranges: an index among the visible columns is not an
// index into the whole list.
std::string Captions(const TRQStudyManagerColumnList& list, bool visibleOnly)
{
    std::string text;
    const int count = visibleOnly ? list.GetVisibleCount() : list.GetCount();
    for (int i = 0; i < count; ++i) {
        const TRQStudyManagerColumn* c = visibleOnly ? list.GetVisibleColumn(i) : list.GetColumn(i);
        text += (text.empty() ? "" : ",") + c->Caption;
    }
    return text;
}

// Holds four columns, of which three are visible; Time is hidden. Sort column 1 is Date,
// ascending.
const char* const kThreeColumns = "<studymanager_columns>"
                                  "<column type=\"status\" caption=\"Status\" visible=\"1\" width=\"145\"/>"
                                  "<column type=\"std_tag\" caption=\"Date\" visible=\"1\" width=\"100\" "
                                  "group=\"0x0008\" element=\"0x0020\"/>"
                                  "<column type=\"std_tag\" caption=\"Time\" visible=\"0\" width=\"50\" "
                                  "group=\"0x0008\" element=\"0x0030\"/>"
                                  "<column type=\"std_tag\" caption=\"Modality\" visible=\"1\" width=\"60\" "
                                  "group=\"0x0008\" element=\"0x0060\"/>"
                                  "<studymanager_sortcolumn>1</studymanager_sortcolumn>"
                                  "<studymanager_sortascending>1</studymanager_sortascending>"
                                  "</studymanager_columns>";

}  // namespace

// The status text becomes a number without regard to letter case: waiting 1, captured 2, stored 3,
// verified 4. A missing or unknown text such as "archived" counts as 1.
TEST(StudyRows, StatusDefaultAndWorklistCountOfARow)
{
    struct Case {
        const char* Status;
        const char* Creator;
        int Items;
        int ExpectedStatus;
        bool Default;
    };
    const Case cases[] = {{"verified", "user", 0, 4, false}, {"Stored", "import", 1, 3, false},
                          {"CAPTURED", "worklist", 3, 2, false}, {"waiting", "user", 0, 1, false},
                          {"", "default", 0, 1, true},          {"archived", "default", 2, 1, true}};
    for (const Case& c : cases) {
        // The constructor alone fills all derived fields.
        TRQStudyInfoContainer row(nullptr, MakeListedStudy(c.Status, c.Creator, c.Items));
        EXPECT_EQ(row.Status, c.ExpectedStatus) << c.Status;
        EXPECT_EQ(row.IsDefault, c.Default) << c.Creator;
        EXPECT_EQ(row.WorklistItemCount, c.Items) << c.Status;
        // No hint builder was given, so the hint stays empty even for rows with worklist items.
        EXPECT_EQ(row.HintText, "");
    }
}

// Two rows may share a GUID, and the operations differ in which of them they treat. Callers that
// expect unique rows need to know which one they get.
TEST(StudyRows, ListLookupsTakeTheFirstRowOrEveryRowOfAGuid)
{
    TRQStudyInfoContainerList list;
    auto a = MakeListedStudy("stored"), b = MakeListedStudy("waiting");
    TStudyPtr twin(new CStudy(*a));  // the same GUID, another record
    // The two rows with the same GUID are put around "b", at 0 and 2, so first and last can be
    // told apart.
    list.Build({a, b, twin});
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(-1), nullptr);
    EXPECT_EQ(list.Items(3), nullptr);
    // Positions outside the list are refused, and the count below confirms that nothing was
    // removed.
    EXPECT_FALSE(list.Delete(-1));
    EXPECT_FALSE(list.Delete(3));
    EXPECT_EQ(list.Count(), 3);

    std::string upper = StudyGuidText(a);
    for (char& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Lookups ignore letter case; FindRow takes the first, FindStudy the last.
    EXPECT_EQ(list.FindRow(upper), list.Items(0));
    TStudyPtr found;
    EXPECT_TRUE(list.FindStudy(upper, found));
    EXPECT_EQ(found.Get(), twin.Get());
    // A failed search also clears the output pointer, which still held the twin. A caller cannot
    // go on with a study from an earlier search by mistake.
    EXPECT_FALSE(list.FindStudy("no-such-guid", found));
    EXPECT_EQ(found.Get(), nullptr);

    // Refresh and update treat every row of the GUID.
    a->SetValue("status", "verified");
    twin->SetValue("status", "verified");
    // The records were edited directly, behind the list's back. The refresh makes both rows derive
    // their status anew, from 3 to 4.
    EXPECT_TRUE(list.RefreshByGuid(upper));
    EXPECT_EQ(list.Items(0)->Status, 4);
    EXPECT_EQ(list.Items(2)->Status, 4);
    // The copy has the GUID of "a", so it matches rows 0 and 2.
    TStudyPtr replacement(new CStudy(*a));
    replacement->SetValue("status", "captured");
    // Both rows now point to the one replacement record, and their status follows it to 2.
    EXPECT_TRUE(list.UpdateStudy(replacement));
    EXPECT_EQ(list.Items(0)->Study.Get(), replacement.Get());
    EXPECT_EQ(list.Items(2)->Study.Get(), replacement.Get());
    EXPECT_EQ(list.Items(0)->Status, 2);

    // RemoveByGuid removes the first row only.
    EXPECT_TRUE(list.RemoveByGuid(upper));
    EXPECT_EQ(list.Count(), 2);
    // After the first row is gone, "b" moves up to position 0 and the second replacement row
    // remains at 1.
    EXPECT_EQ(list.Items(0)->Study.Get(), b.Get());
}

// Installing a builder fills the hints of rows that exist already; the list need not be built
// again.
TEST(StudyRows, HintBuilderRunsForEveryRowAndCopiesKeepTheRows)
{
    TRQStudyInfoContainerList list;
    list.Build({MakeListedStudy("stored"), MakeListedStudy("waiting", "user", 2)});
    EXPECT_EQ(list.Items(1)->HintText, "");
    int calls = 0;
    // The builder receives a row whose worklist count is already known, so the hint can use it.
    list.SetHintBuilder([&](TRQStudyInfoContainer& row, std::string& hint, const TStudyPtr&) {
        ++calls;
        hint = "items " + std::to_string(row.WorklistItemCount);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(list.Items(1)->HintText, "items 2");

    TRQStudyInfoContainerList copy;
    copy.Assign(list);
    EXPECT_EQ(calls, 2);  // copies are not refreshed
    ASSERT_EQ(copy.Count(), 2);
    // The copy has row objects of its own, with the finished hints carried over.
    EXPECT_NE(copy.Items(1), list.Items(1));
    EXPECT_EQ(copy.Items(1)->HintText, "items 2");
    EXPECT_EQ(copy.Studies().size(), 2u);
    // Assigning a list to itself keeps its rows.
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 2);
    copy.Build({});
    EXPECT_EQ(copy.Count(), 0);
}

// Loading never fails loudly: text that cannot be read, or has the wrong root, gives an empty list
// sorted ascending by column 0. Unusable columns are dropped one by one and the rest are kept.
TEST(StudyColumns, XmlTable)
{
    struct Case {
        const char* Name;
        std::string Xml;
        const char* AllCaptions;
        const char* VisibleCaptions;
        int SortColumn;
        bool Ascending;
    };
    // Adds the required root element, so each case shows just the part it tests.
    auto wrap = [](const std::string& body) { return "<studymanager_columns>" + body + "</studymanager_columns>"; };
    // The sort direction is ascending only if the XML says so, which is why the cases expecting
    // true carry that element and the last case, without it, gives false. In the case with sort
    // column 5, the text ">1" is replaced by ">5"; three columns are visible, so 5 is out of range
    // and 0 is used.
    const Case cases[] = {
        {"empty text", "", "", "", 0, true},
        {"not XML", "<studymanager_columns><column", "", "", 0, true},
        {"bad root", "<columns><column type=\"status\" caption=\"S\" visible=\"1\"/></columns>", "", "", 0, true},
        {"group 0x10000 dropped",
         wrap("<column type=\"std_tag\" caption=\"Big\" visible=\"1\" group=\"0x10000\" element=\"0x0020\"/>"
              "<studymanager_sortascending>1</studymanager_sortascending>"),
         "", "", 0, true},
        {"std_tag without element dropped, status without tag kept",
         wrap("<column type=\"std_tag\" caption=\"NoElement\" visible=\"1\" group=\"8\"/>"
              "<column type=\"status\" caption=\"Status\" visible=\"1\"/>"
              "<studymanager_sortascending>1</studymanager_sortascending>"),
         "Status", "Status", 0, true},
        {"STATUS in capitals, visible=true hides",
         wrap("<column type=\"STATUS\" caption=\"S\" visible=\"true\"/>"
              "<column type=\"wklist_items\" caption=\"W\" visible=\"1\"/>"
              "<column type=\"unknown\" caption=\"U\" visible=\"1\"/>"
              "<studymanager_sortascending>1</studymanager_sortascending>"),
         "S,W", "W", 0, true},
        {"$ and 0x numbers",
         wrap("<column type=\"std_tag\" caption=\"A\" visible=\"1\" group=\"$0008\" element=\"0x0020\"/>"
              "<column type=\"std_tag\" caption=\"B\" visible=\"1\" group=\"8\" element=\"32\"/>"
              "<studymanager_sortcolumn>1</studymanager_sortcolumn>"
              "<studymanager_sortascending>1</studymanager_sortascending>"),
         "A,B", "A,B", 1, true},
        {"sort column 5 of 3 falls back", std::string(kThreeColumns).replace(
                                              std::string(kThreeColumns).find(">1</studymanager_sortcolumn"), 2, ">5"),
         "Status,Date,Time,Modality", "Status,Date,Modality", 0, true},
        {"missing direction sorts descending",
         wrap("<column type=\"status\" caption=\"S\" visible=\"1\"/>"), "S", "S", 0, false},
    };
    for (const Case& c : cases) {
        // A new list for each case, so no columns or sort settings are left from the case before.
        TRQStudyManagerColumnList list;
        list.SetXml(c.Xml);
        EXPECT_EQ(Captions(list, false), c.AllCaptions) << c.Name;
        EXPECT_EQ(Captions(list, true), c.VisibleCaptions) << c.Name;
        EXPECT_EQ(list.SortColumn, c.SortColumn) << c.Name;
        EXPECT_EQ(list.SortAscending, c.Ascending) << c.Name;
    }
    TRQStudyManagerColumnList numbers;
    // Index 6 is the case with the "$" and "0x" numbers; a case inserted above it would shift this
    // index.
    numbers.SetXml(cases[6].Xml);
    EXPECT_EQ(numbers.GetColumn(0)->Group, 8);
    // "0x0020" is read as hexadecimal and the plain "32" of the next column as decimal, so both
    // give the same element number.
    EXPECT_EQ(numbers.GetColumn(0)->Element, 0x20);
    EXPECT_EQ(numbers.GetColumn(1)->Element, 32);
    // The case names no width, and 50 is the value used then.
    EXPECT_EQ(numbers.GetColumn(0)->Width, 50);
}

// SortColumn counts visible columns only, so the number has to change when a column before it is
// hidden, even though the sorted column stays the same.
TEST(StudyColumns, VisibilityChangesKeepTheSortedColumn)
{
    TRQStudyManagerColumnList list;
    list.SetXml(kThreeColumns);  // visible: Status, Date (sorted), Modality
    ASSERT_EQ(list.GetSortedColumn()->Caption, "Date");
    // Hiding a column before the sort column keeps Date sorted.
    list.GetColumn(0)->SetVisible(false);
    // With Status hidden, Date is the first visible column, so its position goes from 1 to 0.
    EXPECT_EQ(list.SortColumn, 0);
    EXPECT_EQ(list.GetSortedColumn()->Caption, "Date");
    list.GetColumn(0)->SetVisible(true);
    EXPECT_EQ(list.GetSortedColumn()->Caption, "Date");
    // Showing or hiding after it changes nothing.
    list.GetColumn(2)->SetVisible(true);
    EXPECT_EQ(list.GetSortedColumn()->Caption, "Date");
    // Hiding the sort column resets the sort to the first visible, ascending.
    list.SortAscending = false;
    list.GetColumn(1)->SetVisible(false);
    EXPECT_EQ(list.SortColumn, 0);
    EXPECT_TRUE(list.SortAscending);
    EXPECT_EQ(list.GetSortedColumn()->Caption, "Status");
    // Hiding every column leaves no sort column.
    for (int i = 0; i < list.GetCount(); ++i) {
        // The sort column is hidden along the way, so the reset is repeated until no visible
        // column is left to take over.
        list.GetColumn(i)->SetVisible(false);
    }
    // SortColumn alone cannot express "no column", so callers must be ready for a null pointer
    // here.
    EXPECT_EQ(list.GetSortedColumn(), nullptr);
    EXPECT_EQ(list.GetFirstVisibleIndex(), -1);
}

// Moving uses positions in the whole list, hidden columns included, while the sort position counts
// the visible ones.
TEST(StudyColumns, MoveKeepsTheSortOnItsColumnAndWidthsNeedEqualLengths)
{
    TRQStudyManagerColumnList list;
    list.SetXml(kThreeColumns);
    EXPECT_FALSE(list.MoveColumn(-1, 0));
    // Four columns give the valid positions 0 to 3, so a target of 4 is refused.
    EXPECT_FALSE(list.MoveColumn(0, 4));
    ASSERT_TRUE(list.MoveColumn(1, 3));  // Date to the end
    EXPECT_EQ(Captions(list, false), "Status,Time,Modality,Date");
    EXPECT_EQ(list.GetSortedColumn()->Caption, "Date");
    // The visible order is now Status, Modality, Date. Time is hidden and not counted, so Date is
    // at 2 although it is at 3 in the whole list.
    EXPECT_EQ(list.SortColumn, 2);

    TRQStudyManagerColumnList other;
    other.Assign(list);
    other.GetColumn(0)->Width = 7;
    // Widths are copied by position, which makes sense only between lists of the same length.
    EXPECT_TRUE(list.AssignWidths(other));
    EXPECT_EQ(list.GetColumn(0)->Width, 7);
    TRQStudyManagerColumnList shorter;
    shorter.SetXml("<studymanager_columns><column type=\"status\" caption=\"S\" visible=\"1\" width=\"9\"/>"
                   "</studymanager_columns>");
    // One column against four: the call is refused as a whole, and the first column keeps 7
    // instead of taking 9.
    EXPECT_FALSE(list.AssignWidths(shorter));
    EXPECT_EQ(list.GetColumn(0)->Width, 7);
    // The copy is independent and reads back from its own XML.
    TRQStudyManagerColumnList reread;
    // Writing and reading back must keep the order after the move, the hidden column, the sort
    // position and the tag numbers.
    reread.SetXml(list.GetXml());
    EXPECT_EQ(Captions(reread, false), Captions(list, false));
    EXPECT_EQ(reread.SortColumn, list.SortColumn);
    EXPECT_EQ(reread.GetColumn(3)->Group, 8);
}
