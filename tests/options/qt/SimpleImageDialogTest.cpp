// The simple image dialog and its adapter to the form manager's panorama
// selector: the list shows the patient's panoramas from the database with
// the preset one selected (its row painted in the selection colour), the
// date filter keeps the images taken inside its window (both ends), OK gives
// the chosen image's GUID back, a double click too, Cancel answers false and
// leaves the GUID, and OK without a selected row does not close.

#include "options/qt/CaptureDialogShells.h"

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/XmlFields.h"
#include "settings/DateTimeConv.h"

#include "OptionsDialogWatch.h"
#include "support/qt/QtTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

// Puts four panoramas around noon of 2024-05-10 into a fake database and runs the selector over
// them. Execute asks that database for the active patient's panoramas, fills the form and calls
// OnFormShown, where the test plays the user; the choice comes back in the selector's
// SelectedGuid. Rows are told apart by GUID and by position, so the order in which the fixture
// adds the series is part of what the tests check.
CSafePtr<CImageSeries> PanoramaTaken(const std::string& date, const std::string& time, const std::string& message)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The series needs an image first: modality and program text are stored in the info of image
    // 0.
    series->AddImage(CSafePtr<CImage>(new CImage(4, 4, 8, 1, 1, 0)));
    SetImageModality(series->GetImageInfo(0), rqitPanorama);
    xmlfields::WriteGroupAttr(series->GetImageInfo(0), "device_data", "program_msg", message);
    SetSeriesDateTime(series->GetInfo(), date, time, "");
    return series;
}

// The patient's panoramas, in the order they were added.
class CPanoramaListDatabase : public TRQLiteDatabase {
public:
    // Notes what was asked and hands out Panoramas whatever the type. The list is filled even when
    // Answer is false, so a caller that ignored the result would show four rows.
    bool GetSeries(std::string type, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CPatient> patient) override
    {
        Asked.push_back(type);
        AskedFor = patient.Get();
        list.assign(Panoramas.begin(), Panoramas.end());
        return Answer;
    }
    std::vector<CSafePtr<CImageSeries>> Panoramas;
    std::vector<std::string> Asked;
    // Held only to compare identity with the fixture's patient, so a plain pointer will do.
    CPatient* AskedFor = nullptr;
    bool Answer = true;
};

std::string GuidOfSeries(const CSafePtr<CImageSeries>& series) { return series->GetGuid().GetString(); }

// Gives date and time as one number, counted in days: the clock part is a fraction, so 12:00:00
// adds 0.5 and one second 1/86400.
TDateTime Moment(const std::string& date, const std::string& time)
{
    TDateTime day = 0, clock = 0;
    EXPECT_TRUE(TryIsoTextToDate(date, day) && TryIsoTextToTime(time, clock));
    return day + clock;
}

// Wires the selector to the fake database and to one patient. The two handlers hold the fixture's
// address, so it must not be copied or moved.
struct SelectorFixture {
    SelectorFixture()
    {
        qttest::EnsureQtApplication();
        patient = CSafePtr<CPatient>(new CPatient());
        // early lies exactly one day before 2024-05-10 12:00:00, late one day and one second after
        // it; the filter cases rest on that second.
        early = PanoramaTaken("2024-05-09", "12:00:00", "P11vts scout");
        inside = PanoramaTaken("2024-05-10", "09:15:00", "P11vts scout");
        late = PanoramaTaken("2024-05-11", "12:00:01", "P1 standard");
        undated = PanoramaTaken("", "", "P1 standard");
        database.Panoramas = {early, inside, late, undated};
        selector.GetDatabase = [this]() -> TRQDatabaseInterface* { return &database; };
        selector.GetActivePatient = [this] { return patient; };
    }
    // The GUIDs of the rows the open form shows, top to bottom.
    static std::vector<std::string> Shown(TRQSimpleImageForm& form)
    {
        std::vector<std::string> guids;
        for (int i = 0; i < form.ListViewImages->topLevelItemCount(); ++i) {
            form.ListViewImages->setCurrentItem(form.ListViewImages->topLevelItem(i));
            guids.push_back(form.SelectedGuid());
        }
        return guids;
    }
    CPanoramaListDatabase database;
    CSafePtr<CPatient> patient;
    CSafePtr<CImageSeries> early, inside, late, undated;
    TRQSimpleImageSelector selector;
};

// The share of the pixels of the rectangle in the list's selection colour.
double SelectionShare(const QImage& shot, const QRect& rect, const QPalette& palette)
{
    // Both shades count, since the window may or may not be the active one when it is grabbed.
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12;
    };
    int hits = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!shot.rect().contains(x, y))
                continue;
            ++all;
            const QColor pixel = shot.pixelColor(x, y);
            hits += near(pixel, active) || near(pixel, inactive);
        }
    }
    // A rectangle wholly outside the picture has no pixels to count and gives 0 instead of a
    // division by zero.
    return all ? static_cast<double>(hits) / all : 0.0;
}

TEST(SimpleImageSelector, ListsThePatientsPanoramasWithThePresetOneSelectedAndOkGivesTheChoice)
{
    optionsqttest::ModalWatchdog watchdog;
    SelectorFixture f;
    f.selector.Caption = "Associate panorama";
    f.selector.SelectedGuid = GuidOfSeries(f.inside);
    std::vector<std::string> shown;
    std::string preselected;
    // These start values fail both later checks, so a callback that never ran cannot pass
    // unnoticed.
    double selectedShare = 0, otherShare = 1;
    f.selector.Dialog.OnFormShown = [&](TRQSimpleImageForm& form) {
        EXPECT_EQ(form.window()->windowTitle(), "Associate panorama");
        QTreeWidget* list = form.ListViewImages;
        ASSERT_EQ(list->topLevelItemCount(), 4);
        EXPECT_EQ(list->headerItem()->text(0), "Date");
        EXPECT_EQ(list->headerItem()->text(1), "Time");
        EXPECT_EQ(list->headerItem()->text(2), "Program");
        EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromStdString(IsoTimeTextToDisplayText("09:15:00")));
        EXPECT_EQ(list->topLevelItem(2)->text(2), "P1 standard");
        preselected = form.SelectedGuid();
        EXPECT_TRUE(form.ButtonOK->isEnabled());
        // The preset row is painted selected, the one above it is not.
        const QImage shot = qttest::GrabImage(list->viewport());
        qttest::SaveScreenshot(form.window(), "simple_image_selector");
        const QRect selectedRow = list->visualItemRect(list->topLevelItem(1));
        const QRect otherRow = list->visualItemRect(list->topLevelItem(0));
        selectedShare = SelectionShare(shot, selectedRow, list->palette());
        otherShare = SelectionShare(shot, otherRow, list->palette());
        shown = SelectorFixture::Shown(form);
        // The user picks the late one and confirms.
        list->setCurrentItem(list->topLevelItem(2));
        form.ButtonOK->click();
    };
    EXPECT_TRUE(f.selector.Execute());
    EXPECT_EQ(f.database.Asked, std::vector<std::string>{"panorama"});
    EXPECT_EQ(f.database.AskedFor, f.patient.Get());
    EXPECT_EQ(preselected, GuidOfSeries(f.inside));
    // Over half suffices, because the row's text covers some of its selection colour.
    EXPECT_GT(selectedShare, 0.5);
    EXPECT_LT(otherShare, 0.05);
    EXPECT_EQ(shown, (std::vector<std::string>{GuidOfSeries(f.early), GuidOfSeries(f.inside), GuidOfSeries(f.late),
                                               GuidOfSeries(f.undated)}));
    EXPECT_EQ(f.selector.SelectedGuid, GuidOfSeries(f.late));
}

TEST(SimpleImageSelector, TheDateFilterKeepsTheImagesInsideItsWindowEndsIncluded)
{
    optionsqttest::ModalWatchdog watchdog;
    struct Case {
        const char* name;
        bool on;
        TDateTime from, to;
        std::vector<int> kept;  // indexes into early, inside, late, undated
    };
    const TDateTime reference = Moment("2024-05-10", "12:00:00");
    // The first window runs from 05-09 12:00:00 to 05-11 12:00:00: early sits on its lower end and
    // stays, late misses the upper end by a second. Moved one second on, early falls out and late
    // sits on the upper end. The undated series appears only with the filter off.
    const std::vector<Case> cases = {
        {"off", false, 0, 0, {0, 1, 2, 3}},
        {"a day either side", true, reference - 1.0, reference + 1.0, {0, 1}},
        {"one second later", true, reference - 1.0 + 1.0 / 86400, reference + 1.0 + 1.0 / 86400, {1, 2}},
        {"nothing inside", true, reference + 3.0, reference + 4.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectorFixture f;
        // Same order as the indexes in kept.
        const std::vector<CSafePtr<CImageSeries>> all = {f.early, f.inside, f.late, f.undated};
        f.selector.DateFilter = c.on;
        f.selector.DateFrom = c.from;
        f.selector.DateTo = c.to;
        std::vector<std::string> shown;
        bool okEnabled = true;
        f.selector.Dialog.OnFormShown = [&](TRQSimpleImageForm& form) {
            // Nothing preset: no row is selected and OK does not close.
            okEnabled = form.ButtonOK->isEnabled();
            // A click on a disabled button does nothing, so the form is still there for the rows
            // to be read. This has to come before Shown, which selects rows.
            form.ButtonOK->click();
            shown = SelectorFixture::Shown(form);
            form.ButtonCancel->click();
        };
        f.selector.SelectedGuid = "";
        EXPECT_FALSE(f.selector.Execute());
        EXPECT_FALSE(okEnabled);
        std::vector<std::string> expected;
        for (int index : c.kept)
            expected.push_back(GuidOfSeries(all[static_cast<std::size_t>(index)]));
        EXPECT_EQ(shown, expected);
    }
}

TEST(SimpleImageSelector, CancelLeavesTheGuidAndADoubleClickConfirms)
{
    optionsqttest::ModalWatchdog watchdog;
    SelectorFixture f;
    f.selector.SelectedGuid = GuidOfSeries(f.early);
    f.selector.Dialog.OnFormShown = [](TRQSimpleImageForm& form) {
        form.ListViewImages->setCurrentItem(form.ListViewImages->topLevelItem(1));
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(f.selector.Execute());
    EXPECT_EQ(f.selector.SelectedGuid, GuidOfSeries(f.early));

    f.selector.Dialog.OnFormShown = [](TRQSimpleImageForm& form) {
        QTreeWidget* list = form.ListViewImages;
        // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not
        // to the tree itself.
        const QRect row = list->visualItemRect(list->topLevelItem(3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    };
    EXPECT_TRUE(f.selector.Execute());
    EXPECT_EQ(f.selector.SelectedGuid, GuidOfSeries(f.undated));

    // A failing query lists nothing; Cancel then answers false.
    f.database.Answer = false;
    // -1 tells a callback that never ran from an empty list.
    int rows = -1;
    f.selector.Dialog.OnFormShown = [&](TRQSimpleImageForm& form) {
        rows = form.ListViewImages->topLevelItemCount();
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(f.selector.Execute());
    // The database filled its list with four series here too; no rows means the selector went by
    // the return value.
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(f.selector.SelectedGuid, GuidOfSeries(f.undated));
}

}  // namespace
