// The image dialog form offscreen: rows filled by the thread, a screenshot
// with selected, marked and loading slots, the double click that opens and
// closes, the stored placement and row heights, and the component's Execute
// through the shell port.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <map>
#include <condition_variable>
#include <thread>

#include "support/qt/QtTestSupport.h"
#include "thumbnails/ThumbnailFixtures.h"
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageDialogComponent.h"
#include "thumbnails/SlotGeometry.h"
#include "thumbnails/qt/RQImageListView.h"
#include "thumbnails/qt/RQImageSlot.h"
#include "thumbnails/qt/RQImageSlotList.h"

using namespace thumbtest;

namespace {

// A series whose preview waits until the test lets it go (a slot that is
// still loading in the screenshot).
class HeldSeries : public CImageSeries {
public:
    using CImageSeries::CImageSeries;
    // Blocks the calling thread until Release(), then hands over to the base class. The predicate
    // covers a release that came before the wait as well as spurious wake-ups. After three minutes
    // the preview is delivered anyway, so a failed test does not hold the loading thread for ever.
    CSafePtr<CImage> GetPreviewImage() override
    {
        std::unique_lock<std::mutex> lock(Mutex);
        Changed.wait_for(lock, std::chrono::minutes(3), [this] { return Released; });
        return CImageSeries::GetPreviewImage();
    }
    void Release()
    {
        {
            // Set under the mutex, so the change cannot slip in between a waiter's check of the
            // flag and its going to sleep. The flag is not reset: later calls pass straight
            // through.
            std::lock_guard<std::mutex> lock(Mutex);
            Released = true;
        }
        Changed.notify_all();
    }
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Released = false;
};

// Settings kept in memory.
class MemoryIni : public TRQIniWrapper {
public:
    // Returns whether the key was stored, while value is filled either way. ReadInteger relies on
    // that result to choose between stored text and default.
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "/" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    // Returns true even for a missing key, so a caller can recognise one only by passing a default
    // that would not be stored, such as -1 for a row height.
    bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue) override
    {
        std::string text;
        value = ReadString(section, key, text, "") ? std::stoi(text) : defaultValue;
        return true;
    }
    bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue) override
    {
        int v = 0;
        ReadInteger(section, key, v, defaultValue ? 1 : 0);
        value = v != 0;
        return true;
    }
    // The other writers end here, so each setting is held as text: true is stored as "1" and a
    // width of 760 as "760".
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + "/" + key] = value;
        return true;
    }
    bool WriteInteger(const std::string& section, const std::string& key, int value) override
    {
        return WriteString(section, key, std::to_string(value));
    }
    bool WriteBool(const std::string& section, const std::string& key, bool value) override
    {
        return WriteInteger(section, key, value ? 1 : 0);
    }
    // Keyed by section and key joined with a slash, for example "ImageDialog/RowHeight0".
    std::map<std::string, std::string> Values;
};

// Sets up nine series and a dialog object wired to lambdas in place of a real database. Each test
// builds its own TFormImageDialog on that shared dialog object, some of them several in turn, to
// see what carries over from one form to the next.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        // Order and ids matter to the tests. Indices 0-4 are intraorals with ids 10-14, 5-7
        // panoramas with ids 20-22, and 8 is the cephalo with id 30. Dates rise with the ids, and
        // the rows show the newest first, so slot 0 of the intraoral row is id 14 and slot 2 is id
        // 12.
        for (int i = 0; i < 5; ++i) {
            SeriesRecipe s;
            s.Id = 10 + i;
            s.Modality = "intra";
            s.Date = "2020-01-0" + std::to_string(i + 1);
            s.Teeth = {std::to_string(11 + i)};
            s.Width = 60;
            s.Height = 40;
            series.push_back(MakeSeries(s));
        }
        for (int i = 0; i < 3; ++i) {
            SeriesRecipe s;
            s.Id = 20 + i;
            s.Modality = "panorama";
            s.Date = "2021-02-0" + std::to_string(i + 1);
            s.Width = 120;
            s.Height = 50;
            series.push_back(MakeSeries(s));
        }
        SeriesRecipe ceph;
        ceph.Id = 30;
        ceph.Modality = "cephalo";
        series.push_back(MakeSeries(ceph));
        // Reads the member at the time of the call, so a test may change series before it builds a
        // form.
        dialog.OnGetSeriesList = [this](void*, TPatientPtr, TStudyPtr, TSeriesList& list) { list = series; };
        // Only panorama 21 counts as archived. It is the middle one of three, so it sits in slot 1
        // whichever way the row is sorted.
        dialog.OnSeriesArchivedQuery = [](void*, TSeriesPtr s, bool& a) {
            a = GuidNumber(s->GetGuid().GetString()) == 21;
        };
        dialog.OnSeriesOpen = [this](void*, TPatientPtr, TSeriesPtr s, bool& ok) {
            opened.push_back(GuidNumber(s->GetGuid().GetString()));
            ok = true;
        };
        dialog.OnSeriesRestore = [](void*, TSeriesPtr, bool& ok) { ok = true; };
    }

    // Runs the main thread's side of the loading by hand: calls queued in the invoker first, then
    // Qt events. The condition is tested before anything is pumped, so one that already holds
    // returns true without processing an event. The short sleep leaves time to the loading thread,
    // and the three-minute limit turns a hang into a false result.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done()) {
            invoker.ProcessPending();
            QApplication::processEvents();
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Counts the slots of one row that have their picture; a slot that is still loading counts as
    // empty.
    int Loaded(TRQImageListView* view, int row)
    {
        int n = 0;
        for (int i = 0; i < view->GetSlotCount(row); ++i)
            n += view->Row(row)->Slot(i)->IsEmpty() ? 0 : 1;
        return n;
    }

    // Declared before the dialog and therefore destroyed after it.
    CQueuedMainThreadInvoker invoker;
    TRQImageDialog dialog;
    TSeriesList series;
    std::vector<int> opened;
};


TEST_F(FormTest, RowsFillFromTheThreadAndTheScreenshotShowsSelectedMarkedAndLoadingSlots)
{
    // Kept with its own type beside the smart pointer made below, so that the test can release the
    // preview later.
    auto* held = new HeldSeries(CGuid(GuidText(40)));
    {
        SeriesRecipe s;
        s.Id = 40;
        s.Modality = "photo";
        CSafePtr<CImage> image(new CImage(50, 50, 8, 1, 1));
        image->Fill(128);
        image->SetInfoXmlText(ImageXmlText(s));
        held->AddImage(image);
    }
    TSeriesPtr heldPtr(held);
    series.push_back(heldPtr);
    // Gives three rows: 0 for panoramas, 1 for intraorals and 2 for photos. The cephalo's type is
    // left out, so that series gets no row.
    dialog.VisibleRows = ThumbnailTypeBit(rqttPanorama) | ThumbnailTypeBit(rqttIntra) | ThumbnailTypeBit(rqttPhoto);
    int busyEnds = 0;
    dialog.OnBusyEnd = [&](void*) { ++busyEnds; };
    {
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.resize(900, 520);
        form.show();
        TRQImageListView* view = form.ListView();
        ASSERT_EQ(view->GetListCount(), 3);
        EXPECT_EQ(view->TitleLabel(1)->text(), "Intraoral");
        // Waits for the first two rows only. The photo cannot load before it is released, so
        // waiting for it here would use up the whole time limit.
        ASSERT_TRUE(PumpUntil([&] { return Loaded(view, 0) == 3 && Loaded(view, 1) == 5; }));
        // Busy has already ended although the photo is still loading: the end of busy does not
        // mean that all pictures have arrived.
        EXPECT_EQ(busyEnds, 1);
        EXPECT_EQ(Loaded(view, 2), 0);
        EXPECT_EQ(view->Row(2)->Slot(0)->GetMessage(), "Loading");
        EXPECT_EQ(view->Row(0)->Slot(0)->GetMessage(), "");
        // Slot 1 of the panorama row is series 21, the one reported as archived; that is what
        // marks it.
        EXPECT_TRUE(view->GetMarked(0, 1));
        // A click in one row leaves the selection in another alone, so the two clicks add up to
        // two selected series. One of them is archived, which is what enables the restore button.
        view->Row(1)->SlotClick(view->Row(1)->Slot(1));
        view->Row(0)->SlotClick(view->Row(0)->Slot(1));
        EXPECT_EQ(form.Model().SelectedCount(), 2);
        EXPECT_EQ(form.Model().SelectedArchivedCount(), 1);
        EXPECT_TRUE(form.Button(rqbRestore)->isEnabled());
        QApplication::processEvents();
        const QImage shot = qttest::GrabImage(&form);
        const std::string path = qttest::SaveScreenshot(shot, "image_dialog");
        EXPECT_FALSE(path.empty());
        // the selected slot's border is blue
        TRQImageSlot* selected = view->Row(1)->Slot(1);
        // The point is the middle of the slot's left edge, not a corner. It is mapped to the
        // form's coordinates because the picture shows the whole form.
        const QPoint corner = selected->mapTo(&form, QPoint(0, selected->height() / 2));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, corner), QColor(0, 0, 255)));
        // From here the waiting thread can go on; the last slot must then fill without another
        // click or reload.
        held->Release();
        ASSERT_TRUE(PumpUntil([&] { return Loaded(view, 2) == 1; }));
    }
}

// A patient whose CT slices have no row: the dialog says under its rows how
// many of the patient's images it does not show, and of what kind; the line
// is gone for a patient whose images all have their rows.
TEST_F(FormTest, ImagesWithoutARowAreNamedUnderTheRows)
{
    std::vector<std::string> reported;
    // Collects the messages so that the test can count below how often the unknown modality was
    // reported.
    dialog.OnError = [&](void*, TRQError& error) { reported.push_back(error.ErrorMessage.Message); };
    SeriesRecipe ct;
    ct.Id = 50;
    // With no modality in its own data, the series fits none of the rows; its kind can only come
    // from the DICOM tag added below.
    ct.Modality = "";
    ct.Images = 12;
    CSafePtr<CImageSeries> slices = MakeSeries(ct);
    std::string xml = ImageXmlText(ct);
    // Inserted before the last closing tag, so the block ends up inside the image element. Tag
    // (0008,0060) is the DICOM modality. Only the first image gets it, yet the note is expected to
    // count all 12 images as CT.
    xml.insert(xml.rfind("</image>"), "<dicom_data><dicom_item><dicom_tag group=\"0x0008\" element=\"0x0060\" "
                                      "vr=\"CS\">CT</dicom_tag></dicom_item></dicom_data>");
    slices->GetImage(0)->SetInfoXmlText(xml);
    // Added last, so that pop_back() further down removes exactly this series.
    series.push_back(slices);
    {
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.resize(900, 520);
        form.show();
        QApplication::processEvents();
        QLabel* note = form.UnshownImagesLabel();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), "Not shown in this viewer: 12 images of this patient (12 CT)");
        // Checks the order from top to bottom: rows, note, buttons, with no overlap.
        EXPECT_LT(form.ListView()->geometry().bottom(), note->geometry().top());
        EXPECT_LT(note->geometry().bottom(), form.Button(rqbOpen)->geometry().top());
        // The two bounds belong together: the hint must be wide enough for a real line of text,
        // and no wider than the label, or the end of the line would not show.
        EXPECT_GE(note->sizeHint().width(), 200);
        EXPECT_LE(note->sizeHint().width(), note->width()) << "the line is cut";
        // The text is painted: dark pixels in the line's place.
        const QImage shot = qttest::GrabImage(&form);
        qttest::SaveScreenshot(shot, "image_dialog_unshown_images");
        // Counts pixels with a grey value below 100. A label can be visible and have the right
        // text and still paint nothing readable. The label's geometry is relative to its parent,
        // so using it on the form's picture needs that parent to start at the form's origin.
        int dark = 0;
        const QRect area = note->geometry();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(dark, 50);
        // One report for the series, not one for each of its 12 images.
        EXPECT_EQ(std::count(reported.begin(), reported.end(), "Unknown series modality."), 1);
    }
    // The same dialog object gets a second form, now without the slices: the label still exists
    // but must stay hidden.
    series.pop_back();
    TFormImageDialog form(&dialog, nullptr, &invoker);
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.UnshownImagesLabel()->isVisible());
}

TEST_F(FormTest, DoubleClickOpensTheSelectionAndClosesWithOk)
{
    TFormImageDialog form(&dialog, nullptr, &invoker);
    form.show();
    TRQImageListView* view = form.ListView();
    // Asks the model for the row, because the row number of a type depends on which types are
    // visible.
    const int intra = form.Model().ListIndex(rqttIntra);
    // The test pumps no events before this, so slots must exist and take a double click even while
    // their pictures are still missing.
    view->Row(intra)->SlotDblClick(view->Row(intra)->Slot(2));
    // Slot 2 is the third newest intraoral, id 12. Comparing the whole list also proves that it
    // was opened only once.
    EXPECT_EQ(opened, (std::vector<int>{12}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FormTest, PlacementAndRowHeightsRoundTripThroughTheSettings)
{
    dialog.SettingsPath = "ImageDialog";
    // The store belongs to the dialog object, not to a form, so it outlives each form below and
    // carries the settings from one to the next.
    dialog.SettingsStore = TRQIniWrapperPtr(new MemoryIni());
    dialog.VisibleRows = ThumbnailTypeBit(rqttPanorama) | ThumbnailTypeBit(rqttIntra);
    // One intraoral and one panorama: rows that fit every width used here
    // (wider rows widen the dialog, below).
    series = {series[0], series[5]};
    TRQIniWrapper& store = *dialog.SettingsStore;
    {
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.show();
        // no saved size: 500 x 400 (or the form's minimum)
        EXPECT_EQ(form.width(), std::max(500, form.minimumWidth()));
        EXPECT_EQ(form.height(), std::max(400, form.minimumHeight()));
        // Different from the default size checked above, so that finding 760 later proves it was
        // saved and not just the default again.
        form.resize(760, 500);
        QApplication::processEvents();
        // Set after the events of the resize were processed, so that the new layout does not
        // override the height.
        form.ListView()->SetRowHeight(0, 120);
        form.reject();
    }
    // The start values and defaults differ from what is expected. For RowHeight1 the default is
    // -1, so reading 0 proves that a zero was really written for the hidden type. The number in
    // the key is the type, not the row: intraorals are row 1 here, but RowHeight1 belongs to
    // another type.
    int h0 = 0, h1 = -1, w = 0;
    store.ReadInteger("ImageDialog", "RowHeight0", h0, 0);
    store.ReadInteger("ImageDialog", "RowHeight1", h1, -1);
    store.ReadInteger("ImageDialog", "DialogWidth", w, 0);
    EXPECT_EQ(h0, 120);
    EXPECT_EQ(h1, 0);  // hidden type
    EXPECT_EQ(w, 760);
    {
        // A new form on the same store must take over width and row height without any help from
        // the test.
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.width(), 760);
        EXPECT_EQ(form.ListView()->GetRowHeight(0), 120);
        form.reject();
    }
    // The visible types changed since: equal heights.
    dialog.VisibleRows |= ThumbnailTypeBit(rqttPhoto);
    {
        // Saved heights apply only to the set of visible types they were saved with. With photos
        // added, the 120 of the first row is not used and the rows share the space equally.
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.ListView()->GetRowHeight(0), form.ListView()->GetRowHeight(1));
        form.reject();
    }
}

// Rows wider than the dialog's saved width: the dialog grows to hold the
// widest (five intraorals), as far as the screen's work area allows, so that
// no thumbnail is cut at its edge with its date half shown; rows that fit
// leave the saved width as it is.
TEST_F(FormTest, RowsWiderThanTheSavedWidthWidenTheDialogUpToTheWorkArea)
{
    dialog.SettingsPath = "ImageDialog";
    dialog.SettingsStore = TRQIniWrapperPtr(new MemoryIni());
    dialog.VisibleRows = ThumbnailTypeBit(rqttIntra);
    TRQIniWrapper& store = *dialog.SettingsStore;
    // Puts a saved width of 300 in place before the first form is built.
    store.WriteSizeInfo("ImageDialog", "Dialog", TRQSizeInfo{0, 0, 300, 400, false});
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width();
    struct Case {
        int intraorals;
        bool widened;
    };
    // The narrow case has to come first. All rounds share one store and a closed form saves its
    // width, so a widened form before it would spoil the exact check against 300; the widened
    // cases only check lower bounds.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{5, true}}) {
        SCOPED_TRACE(c.intraorals);
        // Works from a copy, because series is cut down to the first few intraorals for this round
        // and put back at its end.
        TSeriesList all = series;
        series.assign(all.begin(), all.begin() + c.intraorals);
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.show();
        // One pass is not enough: handling a layout or resize event can post further ones.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QScrollArea* scroll = form.ListView()->ScrollArea();
        const int widest = form.ListView()->WidestRowWidth();
        ASSERT_GT(widest, 0);
        // Form width minus viewport width is what borders, margins and a scroll bar take. With a
        // widest row of 700, a form of 560 and a viewport of 520, the form needs 700 + 40 = 740.
        const int need = widest + form.width() - scroll->viewport()->width();
        EXPECT_LE(form.frameGeometry().width(), room);
        if (c.widened) {
            // Grown to what the widest row needs (the screen's room aside:
            // checked above); a width it grew by while the rows' layout was
            // still taking the arriving pictures is kept, as it only grows.
            const int roomLeft = room - (form.frameGeometry().width() - form.width());
            // Either the rows fit or the screen is used up, whichever limit comes first. The
            // window frame is taken off the room because width() does not include it.
            EXPECT_GE(form.width(), std::min(need, roomLeft));
            EXPECT_GT(form.width(), std::max(300, form.minimumWidth()));
        } else {
            EXPECT_EQ(form.width(), std::max(300, form.minimumWidth()));
        }
        // What fits shows whole: the row's end is inside the view.
        if (need <= room - (form.frameGeometry().width() - form.width())) {
            EXPECT_LE(widest, scroll->viewport()->width());
        }
        form.reject();
        series = all;
    }
}

// A dialog left maximised opens maximised with the rows as the user left
// them there: the saved heights are those of the maximised window, and no row
// (the photo row, the last one, least of all) is pressed to the minimum.
TEST_F(FormTest, AMaximisedDialogKeepsItsRowHeightsAndTheLastRowFillsTheRest)
{
    dialog.SettingsPath = "ImageDialog";
    dialog.SettingsStore = TRQIniWrapperPtr(new MemoryIni());
    dialog.VisibleRows = ThumbnailTypeBit(rqttPanorama) | ThumbnailTypeBit(rqttCephalo) |
                         ThumbnailTypeBit(rqttIntra) | ThumbnailTypeBit(rqttSeriesMount) |
                         ThumbnailTypeBit(rqttPhoto);
    // Indexed by thumbnail type, like the RowHeight keys.
    int saved[rqttCount] = {};
    {
        // The user maximises the dialog and leaves it so.
        TFormImageDialog form(&dialog, nullptr, &invoker);
        form.show();
        QApplication::processEvents();
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
        // Waits for two things: the window state, which changes through events, and the form's own
        // record of it, which must be up to date before the form closes and saves.
        ASSERT_TRUE(PumpUntil([&] { return form.isMaximized() && form.SizeInfo().Maximized; }));
        QApplication::processEvents();
        // Gives the rows known, equal heights in the maximised window; these are the ones saved
        // when the form closes.
        form.ListView()->EqualizeRowHeights();
        form.reject();
    }
    TRQIniWrapper& store = *dialog.SettingsStore;
    // All types up to rqttPhoto are visible in this test, so type and row numbers agree and
    // saved[i] can be compared with row i further down. The default of 0 makes a missing key fail
    // the check.
    for (int t = 0; t <= rqttPhoto; ++t) {
        store.ReadInteger("ImageDialog", "RowHeight" + std::to_string(t), saved[t], 0);
        ASSERT_GT(saved[t], 0) << t;
    }
    int maximised = 0;
    store.ReadInteger("ImageDialog", "DialogMaximized", maximised, 0);
    ASSERT_EQ(maximised, 1);
    // The saved heights fill far more than the dialog's normal size.
    const int rows = 5;
    // The saved height is that of the normal window, even though the dialog was closed maximised.
    int nonMaximisedHeight = 0;
    store.ReadInteger("ImageDialog", "DialogHeight", nonMaximisedHeight, 0);
    // Makes sure that the test means something: the heights must be too large to come from the
    // normal window. With a normal height of 400, four rows have to exceed 300 together, so each
    // must be at least 76.
    ASSERT_GT(saved[0] * (rows - 1), nonMaximisedHeight - 100);

    TFormImageDialog form(&dialog, nullptr, &invoker);
    form.show();
    // Nothing maximises this second form here; the state has to come from the settings.
    ASSERT_TRUE(PumpUntil([&] { return form.isMaximized(); }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    TRQImageListView* view = form.ListView();
    ASSERT_EQ(view->GetListCount(), rows);
    // Leaves out the last row, which takes the space that remains and so may differ from its saved
    // height.
    for (int i = 0; i + 1 < rows; ++i)
        EXPECT_EQ(view->GetRowHeight(i), saved[i]) << "row " << i;
    // The last row fills the rest of the view, as tall as the others.
    EXPECT_GE(view->GetRowHeight(rows - 1), saved[0] - 20);
    // Guards against the case where saved heights are applied while the window still has its
    // normal size and the last row is squeezed to the minimum.
    EXPECT_GT(view->GetRowHeight(rows - 1), 2 * kMinimumRowHeight);
    // The heights together must not exceed the view, or the last row would run out at the bottom.
    int bottom = 0;
    for (int i = 0; i < rows; ++i)
        bottom += view->GetRowHeight(i);
    EXPECT_LE(bottom, view->height());
    form.reject();
}

TEST_F(FormTest, ComponentExecutesModallyThroughThePortEvents)
{
    TRQImageDialogComponent component(thumbtest::ComponentSettingsPath());
    // Names are accepted with or without a capital, and an unknown one adds no row.
    component.SetVisibleRows({"Panorama", "intra", "nonsense"});
    EXPECT_EQ(component.Dialog().VisibleRows, ThumbnailTypeBit(rqttPanorama) | ThumbnailTypeBit(rqttIntra));
    std::vector<std::string> events;
    component.OnBusyStart = [&](void*) { events.push_back("busy"); };
    component.OnBusyEnd = [&](void*) { events.push_back("idle"); };
    // The component's event passes the list first, then study and patient, unlike the dialog's own
    // event, and uses a std::list; hence the assign from the fixture's series.
    component.OnGetSeriesList = [this](void*, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CStudy>,
                                       CSafePtr<CPatient> patient) {
        EXPECT_TRUE(patient.Get());
        list.assign(series.begin(), series.end());
    };
    component.OnSeriesOpen = [&](void*, CSafePtr<CImageSeries> s, CSafePtr<CPatient>, bool& ok) {
        events.push_back("open:" + std::to_string(GuidNumber(s->GetGuid().GetString())));
        ok = true;
    };
    component.OnSeriesRestore = [](void*, bool& ok, CSafePtr<CImageSeries>) { ok = true; };
    // Must exist before Execute, which blocks until the dialog closes; the driver's timer then
    // fires inside that modal loop. A failed ASSERT in the lambda leaves only the lambda: the
    // dialog stays open until the driver's time-out closes it, and Execute still returns.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormImageDialog*>(modal);
        ASSERT_TRUE(form);
        TRQImageListView* view = form->ListView();
        const int intra = form->Model().ListIndex(rqttIntra);
        ASSERT_EQ(view->GetSlotCount(intra), 5);
        // Slot 0 holds the newest intraoral, which is why the event list below expects "open:14".
        view->Row(intra)->SlotClick(view->Row(intra)->Slot(0));
        form->Button(rqbOpen)->click();
    });
    EXPECT_TRUE(component.Execute(TPatientPtr(new CPatient())));
    EXPECT_TRUE(driver.Ran());
    // Checks the order as well as the calls: one busy period is over before the series is opened,
    // and a second one encloses the opening.
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "idle", "busy", "open:14", "idle"}));
    // Execute lets go of the patient before it returns, so none is left over for the next call.
    EXPECT_FALSE(component.Dialog().Patient.Get());
}

TEST_F(FormTest, ComponentTakesTheOptionsThroughTheContainersPorts)
{
    TRQImageDialogComponent component(thumbtest::ComponentSettingsPath());
    // The test goes through the base port and asks it for the optional ones by dynamic_cast, as
    // code that knows only IRQImageDialog would have to. A null result means that the option is
    // not supported, so both are checked before use.
    IRQImageDialog* port = &component;
    auto* numbering = dynamic_cast<IRQToothNumbering*>(port);
    auto* stack = dynamic_cast<IRQStackViewOptions*>(port);
    ASSERT_NE(numbering, nullptr);
    ASSERT_NE(stack, nullptr);
    // Sets both systems in turn, so at least one call has to change the value, whatever the
    // default is.
    numbering->SetToothNumberSystem(rqtnAmi);
    EXPECT_EQ(component.Dialog().ToothNumberSystem, rqtnAmi);
    numbering->SetToothNumberSystem(rqtnEuro);
    EXPECT_EQ(component.Dialog().ToothNumberSystem, rqtnEuro);
    struct Row {
        int mode;
        TRQStackImageViewMode shown;
    };
    // Only mode 1 selects the stack view; 0 and values outside the range, such as 7 and -1, give
    // the single view.
    for (Row row : {Row{1, rqsivmStack}, Row{0, rqsivmSingle}, Row{7, rqsivmSingle}, Row{-1, rqsivmSingle}}) {
        stack->SetStackImageViewMode(row.mode);
        EXPECT_EQ(component.Dialog().StackImageViewMode, row.shown) << row.mode;
    }
}

TEST_F(FormTest, ComponentOpensOnOneStudyOfThePatient)
{
    TRQImageDialogComponent component(thumbtest::ComponentSettingsPath());
    // Goes through IRQImageDialog first, so the study port is found from the general port and not
    // from the concrete class.
    auto* studyDialog = dynamic_cast<IRQStudyImageDialog*>(static_cast<IRQImageDialog*>(&component));
    ASSERT_NE(studyDialog, nullptr);
    TPatientPtr patient(new CPatient());
    // The study is built with the patient's GUID, so the two belong together.
    TStudyPtr study(new CStudy(patient->GetGuid()));
    std::vector<std::string> asked;
    component.OnGetSeriesList = [&](void*, std::list<CSafePtr<CImageSeries>>& list, CSafePtr<CStudy> s,
                                    CSafePtr<CPatient> p) {
        // Compares the pointers themselves: the event must receive the very objects that were set,
        // not equal ones. The expected entry is "patient+study"; without a study it would read
        // "patient+none".
        asked.push_back(std::string(p.Get() == patient.Get() ? "patient" : "other") +
                        (s.Get() == study.Get() ? "+study" : "+none"));
        list.assign(series.begin(), series.end());
    };
    // ExecuteDialog takes no arguments, so patient, study and tooth have to be set before it.
    studyDialog->SetPatientAndStudy(patient, study);
    studyDialog->SetSelectTooth(12, 1);
    EXPECT_EQ(component.Dialog().SelectToothNumber, 12);
    EXPECT_EQ(component.Dialog().SelectToothQuadrant, 1);
    // Closes the dialog without choosing anything; this test is about what the dialog asks for and
    // keeps.
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormImageDialog*>(modal);
        ASSERT_TRUE(form);
        form->Button(rqbClose)->click();
    });
    studyDialog->ExecuteDialog();
    EXPECT_TRUE(driver.Ran());
    // Only the first query is checked for its arguments, so further ones do not disturb the test.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "patient+study");
    // Patient and study stay until the dialog is cleared.
    EXPECT_EQ(component.Dialog().Study.Get(), study.Get());
    // Unlike Execute, which drops the patient on return, this port keeps its objects until the
    // caller clears them.
    studyDialog->Clear();
    EXPECT_FALSE(component.Dialog().Patient.Get());
    EXPECT_FALSE(component.Dialog().Study.Get());
}

}  // namespace
