// The capture status dialog: entry measures and visibility, the form that
// exists only while an entry shows, its corner at the anchor, and the
// container's port (titles from the facade, the fixed place).

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "capture/CaptureStatusEntries.h"
#include "capture/RQImageCapture.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "container/RQComponentContainer.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Checks the capture status display at three levels. Plain tests drive the measuring and
// visibility functions with hand-made entries. The fixture tests then feed titles and states into
// a dialog, and read back the entry heights, the form's geometry and its drawn pixels. The last
// test hands a dialog to the component container and sees it receive titles from the capture
// facade and an anchor from the container.
TEST(CaptureStatusEntries, MeasuresFollowTheTitleAndText)
{
    // The expected numbers fit Height = max(80, Title + Text + 6), with the spare height halved
    // above the text. For 15/15 the spare is 80 - 36 = 44, so the text starts at 15 + 22 = 37. For
    // 15/120 the height grows to 141, nothing is spare, and the text starts right under the title
    // at 15.
    struct {
        int Title, Text, Height, TextTop;
    } cases[] = {{15, 15, 80, 37}, {15, 120, 141, 15}, {20, 0, 80, 20 + (80 - 26) / 2}, {30, 60, 96, 30}};
    for (const auto& c : cases) {
        TRQCaptureDeviceDisplayInfo entry;
        MeasureEntry(entry, c.Title, c.Text);
        EXPECT_EQ(entry.Height, c.Height) << c.Title << "/" << c.Text;
        EXPECT_EQ(entry.TextTop, c.TextTop) << c.Title << "/" << c.Text;
    }
}

TEST(CaptureStatusEntries, OnlyActiveEntriesOfShownKindsAreVisible)
{
    TRQCaptureStatusEntries entries;
    entries[1] = {"A", true, 3, "", false, 0, 0};
    entries[2] = {"B", true, 13, "", false, 0, 0};
    entries[3] = {"C", true, -1, "", false, 0, 0};
    entries[4] = {"D", false, 3, "", false, 0, 0};
    entries[5] = {"E", true, 5, "", false, 0, 0};
    // Entry 5 is active but its kind is not in the shown set {3}, so it stays hidden while the
    // call still returns true for entry 1.
    EXPECT_TRUE(UpdateEntryVisibility(entries, {3}));
    EXPECT_TRUE(entries[1].Visible);
    EXPECT_FALSE(entries[2].Visible);
    EXPECT_FALSE(entries[3].Visible);
    EXPECT_FALSE(entries[4].Visible);
    EXPECT_FALSE(entries[5].Visible);
    std::set<int> all = AllCaptureStatusKinds();
    // Kinds 13 and -1 are put into the shown set on purpose: entries 2 and 3 must stay hidden
    // because of their kind, not because the set lacks it.
    all.insert(13);
    all.insert(-1);
    UpdateEntryVisibility(entries, all);
    EXPECT_FALSE(entries[2].Visible);
    EXPECT_FALSE(entries[3].Visible);
    // These are the last two entries that could show, so switching them off must turn the return
    // value to false.
    entries[1].Active = false;
    entries[5].Active = false;
    EXPECT_FALSE(UpdateEntryVisibility(entries, all));
}

struct CDialogFixture : ::testing::Test {
    // The dialog member is constructed before SetUp runs, so the application object is in place
    // for the form but not yet for the dialog's constructor.
    void SetUp() override { qttest::EnsureQtApplication(); }
    TRQCaptureStatusDialog dialog;
};

TEST_F(CDialogFixture, FormExistsOnlyWhileAnEntryShowsAndStandsAtTheAnchor)
{
    dialog.SetAnchor(900, 700);
    EXPECT_FALSE(dialog.IsVisible());
    dialog.SetDeviceText(8, "TWAIN");
    EXPECT_FALSE(dialog.IsVisible());  // not active: no change
    dialog.SetEntryStatus(8, true, 1, "Waiting for the scanner");
    ASSERT_TRUE(dialog.IsVisible());
    TRQCaptureStatusDialogForm* form = dialog.GetForm();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 to compare with the
    // anchor.
    EXPECT_EQ(form->geometry().right() + 1, 900);
    EXPECT_EQ(form->geometry().bottom() + 1, 700);
    EXPECT_EQ(form->height(), dialog.Entry(8).Height);
    EXPECT_GE(dialog.Entry(8).Height, 80);
    // The same title again measures nothing again.
    dialog.Entry(8).Height = 55;
    // The planted 55 lies below the minimum of 80, so it can survive only if this call measures
    // nothing.
    dialog.SetDeviceText(8, "TWAIN");
    EXPECT_EQ(dialog.Entry(8).Height, 55);
    dialog.SetDeviceText(8, "TWAIN source");
    EXPECT_GE(dialog.Entry(8).Height, 80);
    // Moving the anchor moves the form; the same point does nothing.
    dialog.SetAnchor(800, 600);
    EXPECT_EQ(dialog.GetForm()->geometry().right() + 1, 800);
    EXPECT_EQ(dialog.GetForm()->geometry().bottom() + 1, 600);
    dialog.SetEntryStatus(8, false, 1, "Waiting for the scanner");
    EXPECT_FALSE(dialog.IsVisible());
    dialog.SetEntryStatus(9, true, 0, "Camera ready");
    ASSERT_TRUE(dialog.IsVisible());
    // The form was gone in between; the new one still takes the anchor set earlier, so the dialog
    // keeps that point itself.
    EXPECT_EQ(dialog.GetForm()->geometry().right() + 1, 800);
}

TEST_F(CDialogFixture, SeveralEntriesStackAndTheCornerIsDrawn)
{
    dialog.SetAnchor(1000, 800);
    dialog.SetDeviceText(1, "Zenta");
    dialog.SetDeviceText(8, "TWAIN");
    dialog.SetDeviceText(22, "QUENTAR 3D");
    dialog.SetEntryStatus(1, true, 2, "Sensor not connected");
    dialog.SetEntryStatus(8, true, 1, "Scanning");
    dialog.SetEntryStatus(22, true, 4,
                          "The unit is downloading the volume; this can take a few minutes, please keep the "
                          "program open.");
    ASSERT_TRUE(dialog.IsVisible());
    TRQCaptureStatusDialogForm* form = dialog.GetForm();
    const int total = dialog.Entry(1).Height + dialog.Entry(8).Height + dialog.Entry(22).Height;
    EXPECT_EQ(form->height(), total);
    EXPECT_GT(dialog.Entry(22).Height, 80);
    qttest::SaveScreenshot(form, "capture_status_dialog");
    QImage image = qttest::GrabImage(form);
    ASSERT_FALSE(image.isNull());
    // The last entry's frame ends in the bottom-right pixel, at the anchor.
    const QColor ink = form->palette().windowText().color();
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, QPoint(image.width() - 1, image.height() - 1)), ink, 40));
    // Six pixels above the bottom edge the middle must be free of ink while the right side has it:
    // this tells a drawn corner from a plain frame or a filled strip.
    EXPECT_FALSE(qttest::SameColor(qttest::ColorAt(image, QPoint(image.width() / 2, image.height() - 6)), ink, 0) &&
                 qttest::SameColor(qttest::ColorAt(image, QPoint(image.width() - 6, image.height() - 6)), ink, 0));
    EXPECT_EQ(form->geometry().bottomRight(), QPoint(999, 799));
}

class CNamedSource : public TRQImageCaptureSource {
public:
    CNamedSource() { SupportedKinds = {8}; }
    bool GetDeviceName(int kind, std::string& name) const override
    {
        name = "Kind " + std::to_string(kind);
        return true;
    }
    bool DoStartCapture(int) override { return false; }
    bool DoEndCapture(int) override { return false; }
};

TEST_F(CDialogFixture, ContainerFillsTheTitlesFromTheFacade)
{
    TRQComponentContainer container;
    auto owned = std::make_unique<TRQCaptureStatusDialog>();
    // The raw pointer is taken before the move because the container owns the dialog afterwards.
    TRQCaptureStatusDialog* status = owned.get();
    // Without a facade nothing is filled.
    container.SetCaptureStatusDialog(std::move(owned));
    EXPECT_EQ(status->Entry(8).Title, "");
    auto facade = std::make_unique<TRQImageCapture>();
    facade->SetSource(csiTWAIN, std::make_unique<CNamedSource>());
    container.SetImageCapture(std::move(facade));
    container.TranslateCaptureStatusTexts();
    EXPECT_EQ(status->Entry(8).Title, "Kind 8");
    EXPECT_EQ(status->Entry(0).Title, "");  // no ZORV source in this facade
    // Without a document area the fixed place is the screen's corner.
    container.UpdateStudyManager();
    // The exact corner depends on the screen the test runs on, so the check is just that a place
    // was set.
    EXPECT_GT(status->GetAnchorX(), 0);
    EXPECT_GT(status->GetAnchorY(), 0);
}

}  // namespace
