/*
 * Tests the display side of the study manager without opening a window: cell texts, sort order,
 * colours, usable buttons and window placement. The form model takes a copy of the rows and keeps
 * its own display order, so the tests read rows through the model after each click. Cell texts and
 * placement are checked through free functions that get everything they need as arguments.
 */
#include "patients/StudyManagerView.h"

#include <gtest/gtest.h>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "settings/DateTimeConv.h"

namespace {

// Fills every study field that the cell text table asks for with a different value, so a column
// that reads the wrong field shows up at once. The date may be empty, which the sort test needs.
TStudyPtr MakeDatedStudy(const std::string& creator, const std::string& status, const std::string& date = "")
{
    TStudyPtr study(new CStudy());
    study->SetValue("creator", creator);
    study->SetValue("status", status);
    study->SetValue("date", date);
    study->SetValue("time", "13:45:10");
    study->SetValue("modality", "PX");
    study->SetValue("short_description", "Check-up");
    study->SetValue("DICOM_accession_number", "ACC-1");
    study->SetValue("DICOM_instance_uid", "1.2.3");
    study->SetValue("study_id", "S1");
    study->SetValue("study_notes", "note");
    return study;
}

// Stands in for the translation and puts marks around its input. Expected texts with "<" and ">"
// therefore prove that a cell was translated, and texts without them that it was not.
std::string Identity(const std::string& text) { return "<" + text + ">"; }

}  // namespace

// Some DICOM tags are answered from the study's own fields and others from the data set. For a
// default study the modality becomes a translated "All" and the status stays empty.
TEST(StudyManagerView, CellTextsOfTheOwnTagsStatusAndWorklist)
{
    // The cell texts depend on the DICOM dictionary, so the test stops here if it cannot be
    // loaded.
    ASSERT_TRUE(EnsureDefaultDcmDictionaryLoaded());
    TRQStudyManagerColumnList columns;
    struct Case {
        TRQStudyManagerColumnType Type;
        int Group, Element;
        bool Default;
        std::string Expected;
    };
    // The same status appears in two forms: as tag 0032,1055 it is the raw "stored", as a status
    // column the translated "<Stored>". Dates and times are expected through the conversion
    // functions, so the table does not fix one display format.
    const std::vector<Case> cases = {
        {sctStdTag, 0x0020, 0x000D, false, "1.2.3"},
        {sctStdTag, 0x0008, 0x1030, false, "Check-up"},
        {sctStdTag, 0x0008, 0x0050, false, "ACC-1"},
        {sctStdTag, 0x0008, 0x0020, false, IsoDateTextToDisplayText("2024-05-02")},
        {sctStdTag, 0x0008, 0x0030, false, IsoTimeTextToDisplayText("13:45:10")},
        {sctStdTag, 0x0032, 0x1055, false, "stored"},
        {sctStdTag, 0x0008, 0x0060, false, "PX"},
        {sctStdTag, 0x0008, 0x0060, true, "<All>"},
        {sctStdTag, 0x0020, 0x0010, false, "S1"},
        {sctStdTag, 0x0032, 0x4000, false, "note"},
        {sctStdTag, 0x0008, 0x0090, false, "Doe^John"},  // from the data set
        {sctStatus, 0, 0, false, "<Stored>"},
        {sctStatus, 0, 0, true, ""},
        {sctWorklistItems, 0, 0, false, "0"},
    };
    TDcmXmlInfo data;
    // The study record has no field set for this tag, so the name can reach the cell only through
    // the data set.
    data.SetTagValue("Doe^John", TDicomTag(0x0008, 0x0090));
    for (const Case& c : cases) {
        TStudyPtr study = MakeDatedStudy(c.Default ? "default" : "user", "stored", "2024-05-02");
        TRQStudyInfoContainer row(nullptr, study);
        // The list grows by one column per case, and the returned pointer is used within the same
        // pass, before the next append.
        TRQStudyManagerColumn* column = columns.Append(c.Type, "c", true, 50, c.Group, c.Element);
        const std::string text = StudyCellText(row, *column, c.Default, data, Identity);
        if (c.Group == 0x0008 && c.Element == 0x0090) {
            // The dictionary's display form of a person name.
            EXPECT_NE(text.find("Doe"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, c.Expected) << std::hex << c.Group << "," << c.Element;
        }
    }
}

// Rows are sorted through an order of indices. The default study is pinned to the top apart from
// the sort, so reversing the direction must not send it to the bottom.
TEST(StudyManagerView, DefaultStaysOnTopInBothDirectionsAndUnparsableDatesSortFirst)
{
    ASSERT_TRUE(EnsureDefaultDcmDictionaryLoaded());
    TRQStudyManager manager;
    TRQStudyManagerFormModel model(nullptr);
    model.Translate = [](const std::string& t) { return t; };
    model.Columns.Append(sctStdTag, "Date", true, 100, 0x0008, 0x0020);
    model.Columns.Append(sctStatus, "Status", true, 100);
    TRQStudyInfoContainerList rows;
    auto late = MakeDatedStudy("user", "stored", "2024-05-02");
    auto early = MakeDatedStudy("user", "captured", "2020-01-01");
    auto none = MakeDatedStudy("user", "waiting", "");
    auto def = MakeDatedStudy("default", "waiting", "2022-02-02");
    // The default is third here, so neither the first nor the last place comes from the input
    // order.
    rows.Build({late, early, def, none});
    model.SetStudies(rows, "", false);
    auto descriptions = [&] {
        std::vector<std::string> order;
        // Order() holds row numbers in display order; the dates serve as names, since all four
        // differ.
        for (int r : model.Order()) {
            order.push_back(model.Rows.Items(r)->Study->GetValue("date"));
        }
        return order;
    };
    // Ascending by date: the default first, then the empty date (0.0).
    EXPECT_EQ(descriptions(), std::vector<std::string>({"2022-02-02", "", "2020-01-01", "2024-05-02"}));
    model.ColumnClick(0);  // the same column: descending, the default still first
    EXPECT_FALSE(model.Columns.SortAscending);
    EXPECT_EQ(descriptions(), std::vector<std::string>({"2022-02-02", "2024-05-02", "2020-01-01", ""}));
    // By status the order is waiting, captured, stored (1, 2, 3). With these studies that gives
    // the same dates as the ascending date sort, so the sort column and the header images are
    // checked as well.
    model.ColumnClick(1);  // another column: ascending by status
    EXPECT_TRUE(model.Columns.SortAscending);
    EXPECT_EQ(model.Columns.SortColumn, 1);
    EXPECT_EQ(descriptions(), std::vector<std::string>({"2022-02-02", "", "2020-01-01", "2024-05-02"}));
    // The sorted column has image 1 while ascending, and an unsorted column has -1, no image.
    EXPECT_EQ(model.HeaderImage(1), 1);
    EXPECT_EQ(model.HeaderImage(0), -1);
    // Without keep-on-top the default sorts by its value.
    model.KeepDefaultOnTop = false;
    model.ColumnClick(0);
    EXPECT_EQ(descriptions(), std::vector<std::string>({"", "2020-01-01", "2022-02-02", "2024-05-02"}));
    // Text that is no date gives 0.0 instead of an error, which places such rows before all real
    // dates in an ascending sort.
    EXPECT_EQ(StudyCellDateTime("not a date", vrDA), 0.0);
    EXPECT_EQ(StudyCellDateTime("", vrTM), 0.0);
}

// Two marks are kept apart: the active study, passed to SetStudies, shows in the image index, and
// MarkedStudy shows as a marker in the cells.
TEST(StudyManagerView, CellColoursAndActiveMarks)
{
    TRQStudyManagerFormModel model(nullptr);
    model.Columns.Append(sctStatus, "Status", true, 100);
    model.Columns.Append(sctStdTag, "Date", true, 100, 0x0008, 0x0020);
    TRQStudyInfoContainerList rows;
    auto def = MakeDatedStudy("default", "waiting");
    auto stored = MakeDatedStudy("user", "stored");
    auto captured = MakeDatedStudy("user", "captured");
    rows.Build({def, stored, captured});
    // Row 1 becomes the active one.
    model.SetStudies(rows, StudyGuidText(stored), true);
    // Row 2 is marked, so active and marked are different rows and cannot be confused in the
    // checks.
    model.MarkedStudy = StudyGuidText(captured);
    // Default rows silver in every cell, status cells in their colour.
    EXPECT_EQ(model.CellColors(0, 0).Background, kDefaultStudyBackground);
    EXPECT_EQ(model.CellColors(0, 1).Background, kDefaultStudyBackground);
    EXPECT_EQ(model.CellColors(1, 0).Background, model.Colors.Stored);
    // Outside the status column an ordinary row has no colour of its own.
    EXPECT_FALSE(model.CellColors(1, 1).HasBackground);
    EXPECT_EQ(model.CellColors(2, 0).Background, model.Colors.Captured);
    EXPECT_TRUE(model.CellColors(2, 1).Marker);
    EXPECT_FALSE(model.CellColors(1, 1).Marker);
    EXPECT_EQ(model.ImageIndex(1), 3);
    EXPECT_EQ(model.ImageIndex(0), -1);
}

// The set is computed on request and stored: after any change of a flag, ComputeUsableButtons must
// run again before UsableButtons is read. An argument of -1 means that no row is selected.
TEST(StudyManagerView, UsableButtons)
{
    TRQStudyManagerFormModel model(nullptr);
    TRQStudyInfoContainerList rows;
    rows.Build({MakeDatedStudy("default", "waiting"), MakeDatedStudy("user", "stored")});
    model.SetStudies(rows, "", false);
    using B = IRQStudyManager;
    const TRQStudyManagerButtons always = StudyButtonBit(B::smbColumns) | StudyButtonBit(B::smbRefresh);
    model.ComputeUsableButtons(-1);
    // Rows are present, yet without a patient just columns and refresh remain.
    EXPECT_EQ(model.UsableButtons, always);  // no patient
    model.PatientPresent = true;
    model.ComputeUsableButtons(-1);
    EXPECT_EQ(model.UsableButtons, always | StudyButtonBit(B::smbNew) | StudyButtonBit(B::smbClean));
    model.ComputeUsableButtons(0);  // the default study: no delete, no move
    EXPECT_EQ(model.UsableButtons, always | StudyButtonBit(B::smbNew) | StudyButtonBit(B::smbClean) |
                                       StudyButtonBit(B::smbEdit) | StudyButtonBit(B::smbActivate));
    // Takes editing away from the default study alone; the last check of this test still gets the
    // edit button for row 1.
    model.AllowDefaultStudyEdit = false;
    model.ComputeUsableButtons(0);
    EXPECT_FALSE(model.UsableButtons & StudyButtonBit(B::smbEdit));
    model.ComputeUsableButtons(1);
    EXPECT_TRUE(model.UsableButtons & StudyButtonBit(B::smbDelete));
    EXPECT_TRUE(model.UsableButtons & StudyButtonBit(B::smbMove));
    // EnabledButtons limits the result to edit, but columns and refresh are not subject to it and
    // stay usable.
    model.EnabledButtons = StudyButtonBit(B::smbEdit);
    model.ComputeUsableButtons(1);
    EXPECT_EQ(model.UsableButtons, always | StudyButtonBit(B::smbEdit));
}

// Rectangles are left, top, right, bottom. The corrected cases end at a width of 300 or a height
// of 258, and the edge being dragged is the one that gives way.
TEST(StudyManagerView, PlacementCorrections)
{
    // A window 400 wide and 300 high, large enough that the moves themselves need no size
    // correction.
    const TRQPlaceRect current{100, 400, 500, 700};
    struct Case {
        const char* Name;
        TRQPlaceRect Proposed;
        bool Fixed, Moving;
        int Edges;
        TRQPlaceRect Expected;
    };
    // Example for a movable window: dragged from the left to 300..500 it is 200 wide, so the left
    // edge goes back to 200 and the right stays at 500. A fixed window keeps left 100 and bottom
    // 700 whatever is proposed, so a width of 100 grows to the right, to 400, and a height of 100
    // grows upwards, to 442.
    const Case cases[] = {
        {"fixed refuses a move", {150, 300, 550, 600}, true, true, 0, current},
        {"movable moves", {150, 300, 550, 600}, false, true, 0, {150, 300, 550, 600}},
        {"fixed keeps left and bottom", {80, 350, 560, 680}, true, false, seLeft | seTop, {100, 350, 560, 700}},
        {"fixed minimum grows right and up", {100, 600, 200, 700}, true, false, seRight | seTop, {100, 442, 400, 700}},
        {"movable narrow from the left", {300, 400, 500, 700}, false, false, seLeft, {200, 400, 500, 700}},
        {"movable narrow from the right", {100, 400, 200, 700}, false, false, seRight, {100, 400, 400, 700}},
        {"movable low from the top", {100, 600, 500, 700}, false, false, seTop, {100, 442, 500, 700}},
        {"movable low from the bottom", {100, 400, 500, 500}, false, false, seBottom, {100, 400, 500, 658}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorrectStudyManagerPlace(c.Proposed, current, c.Fixed, c.Moving, c.Edges), c.Expected) << c.Name;
    }
}
