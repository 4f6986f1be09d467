/*
 * Feeds the event model with made-up task events and checks what it shows, then checks the block
 * texts and the pixel layout built from such events. Events go in through AddTaskInfo, and the
 * shown list follows on RefreshEvents or SetPatientGuid, with OnRefresh counting the reports. The
 * block tests need no model: BuildRecoEventItem fills text and buttons from the item's Info, and
 * LayoutRecoEventItems must run after it because it measures those texts. Font sizes come from a
 * fixed measurer, so the expected rectangles are plain arithmetic.
 */
#include "tomo/ZQMRecoEventModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The defaults match the patient and computer used in the filter test, so a call names only the
// field in which an event is to differ.
TZQMRecoEventTaskInfo Event(double time, int kind, const std::string& patient = "p-1",
                            const std::string& computer = "ws-1")
{
    TZQMRecoEventTaskInfo info;
    info.EventTime = time;
    info.EventKind = kind;
    info.PatientGuid = patient;
    info.TaskComputer = computer;
    return info;
}

std::string Same(const std::string& text) { return text; }

// Ten pixels per line of 40 characters at most; captions 7 pixels a letter.
TZQMRecoEventMeasurer FixedMeasurer()
{
    TZQMRecoEventMeasurer m;
    m.TextHeight = [](const std::string& text, int) {
        int lines = 1;
        // Writing i + 1 < size() keeps the two-character compare inside the text and also holds
        // for an empty text, where size() - 1 would wrap around. "a\r\nb" counts as 2 lines, so 20
        // pixels.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            lines += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
        }
        return lines * 10;
    };
    m.CaptionWidth = [](const std::string& caption) { return static_cast<int>(caption.size()) * 7; };
    return m;
}

}  // namespace

TEST(RecoEventModel, FiltersSortAndLimit)
{
    TZQMRecoEventModel model;
    // Five events at 100 to 104 against a limit of 2: the newest two, 104 and 103, must remain,
    // newest first.
    model.MaxEventCount = 2;
    for (int i = 0; i < 5; ++i) {
        model.AddTaskInfo(Event(100.0 + i, 2));
    }
    int reports = 0;
    model.OnRefresh = [&](bool, const std::vector<TZQMRecoEventTaskInfo>&) { ++reports; };
    model.RefreshEvents();
    ASSERT_EQ(model.GetShown().size(), 2u);
    EXPECT_EQ(model.GetShown()[0].EventTime, 104.0);
    EXPECT_EQ(model.GetShown()[1].EventTime, 103.0);
    EXPECT_TRUE(model.IsVisible());

    // Hiding does not silence the report: the second refresh still calls OnRefresh, which makes 2.
    model.ShowEvents = false;
    model.RefreshEvents();
    EXPECT_FALSE(model.IsVisible());
    EXPECT_EQ(reports, 2);

    // Patient, computer and kind filters; kinds outside 0..2 never show.
    TZQMRecoEventModel filtered;
    filtered.ComputerName = "ws-1";
    filtered.FilterByComputer = true;
    filtered.FilterByPatient = true;
    filtered.EventKinds = {2};
    // The first four events each fail one filter: computer, patient, kind, and a kind beyond 2.
    // Only the one at time 5 passes them all.
    filtered.AddTaskInfo(Event(1, 2, "p-1", "ws-2"));
    filtered.AddTaskInfo(Event(2, 2, "p-2", "ws-1"));
    filtered.AddTaskInfo(Event(3, 1, "p-1", "ws-1"));
    filtered.AddTaskInfo(Event(4, 3, "p-1", "ws-1"));
    filtered.AddTaskInfo(Event(5, 2, "p-1", "ws-1"));
    // No RefreshEvents follows, so the new patient GUID alone has to rebuild the shown list.
    filtered.SetPatientGuid("p-1");
    ASSERT_EQ(filtered.GetShown().size(), 1u);
    EXPECT_EQ(filtered.GetShown()[0].EventTime, 5.0);
}

TEST(RecoEventModel, PatientChanges)
{
    TZQMRecoEventModel model;
    model.ClearOnPatientChange = true;
    model.SetPatientGuid("p-1");
    model.AddTaskInfo(Event(1, 2));
    model.RefreshEvents();
    EXPECT_TRUE(model.IsVisible());
    int reports = 0;
    model.OnRefresh = [&](bool, const std::vector<TZQMRecoEventTaskInfo>&) { ++reports; };
    model.SetPatientGuid("p-1");  // the same GUID: nothing
    EXPECT_EQ(reports, 0);
    model.SetPatientGuid("p-2");
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(model.GetTaskInfos().empty());
    EXPECT_FALSE(model.IsVisible());
}

TEST(RecoEventModel, BlockTextOfACompletedTask)
{
    TZQMRecoEventDisplayItem item;
    item.Info = Event(1, 2);
    TDateTime when = 0;
    ASSERT_TRUE(TryIsoTextToDateTime("2024-06-10 09:45:00", when) || TryIsoTextToDate("2024-06-10", when));
    item.Info.ProjectionSeriesTime = when;
    BuildRecoEventItem(item, Same);
    // Without name and area: completion, date, time, an empty line, the question.
    const std::string expected = "VT reconstruction task was completed.\r\nVT projection series date: " +
                                 DateToDisplayText(std::floor(when)) + "\r\nVT projection series time: " +
                                 TimeToDisplayText(when - std::floor(when)) +
                                 "\r\n\r\nDo you want to open slice images now?";
    EXPECT_EQ(item.Text, expected);
    EXPECT_EQ(item.ButtonCount, 2);
    EXPECT_EQ(item.ButtonCaptions[0], "Yes");

    item.Info.PatientName = "Lindqvist, Anna";
    item.Info.VTArea = 1;
    BuildRecoEventItem(item, Same);
    EXPECT_NE(item.Text.find("\r\nPatient name: Lindqvist, Anna\r\n"), std::string::npos);
    EXPECT_NE(item.Text.find("\r\nVT area: Mandibular Left Molar\r\n"), std::string::npos);

    // The item is reused on purpose: a rebuild for kind 1 has to clear the text and buttons left
    // by kind 2.
    item.Info.EventKind = 1;
    BuildRecoEventItem(item, Same);
    EXPECT_EQ(item.Text, "");
    EXPECT_EQ(item.ButtonCount, 0);
}

TEST(RecoEventModel, LayoutCentresTheButtons)
{
    std::vector<TZQMRecoEventDisplayItem> items(2);
    items[0].Info = Event(2, 2);
    BuildRecoEventItem(items[0], Same);
    items[1].Info = Event(1, 0);
    BuildRecoEventItem(items[1], Same);
    // Captions 20 pixels wide: the buttons are 40 wide, 6 apart, centred.
    TZQMRecoEventMeasurer m = FixedMeasurer();
    m.CaptionWidth = [](const std::string&) { return 20; };
    const int height = LayoutRecoEventItems(items, 300, m);
    const int textHeight = 5 * 10;  // completion, date, time, an empty line, the question
    // The 40 is made of 6 above the text, 8 between text and buttons, 20 for the buttons and 6
    // below: 50 + 40 = 90.
    EXPECT_EQ(items[0].ItemRect.Bottom, textHeight + 40);
    EXPECT_EQ(items[0].TextRect.Left, 6);
    EXPECT_EQ(items[0].TextRect.Right, 294);
    EXPECT_EQ(items[0].TextRect.Bottom, 6 + textHeight);
    // (300 - 80 - 6) / 2 = 107; the second button then spans 153 to 193, which leaves 107 at the
    // right as well.
    EXPECT_EQ(items[0].ButtonRects[0].Left, (300 - 2 * 40 - 6) / 2);
    EXPECT_EQ(items[0].ButtonRects[0].Right - items[0].ButtonRects[0].Left, 40);
    EXPECT_EQ(items[0].ButtonRects[1].Left, items[0].ButtonRects[0].Right + 6);
    EXPECT_EQ(items[0].ButtonRects[0].Top, items[0].TextRect.Bottom + 8);
    EXPECT_EQ(items[0].ButtonRects[0].Bottom, items[0].TextRect.Bottom + 28);
    // An empty block is 12 + one line high (at least 10).
    EXPECT_EQ(items[1].ItemRect.Top, items[0].ItemRect.Bottom);
    EXPECT_EQ(items[1].ItemRect.Bottom - items[1].ItemRect.Top, 22);
    EXPECT_EQ(height, items[1].ItemRect.Bottom);

    // The bottom-right corner sits on the anchor.
    const TRQFormRect bounds = RecoEventFormBounds({1000, 800}, 300, height);
    EXPECT_EQ(bounds.Right, 1000);
    EXPECT_EQ(bounds.Bottom, 800);
    EXPECT_EQ(bounds.Left, 700);
}
