// The full-mouth window opening a stored series from the folder database
// with its slots read ahead (the reads flip and count the rows as they copy
// them, the preparation takes the counts) shows and keeps the same images as
// it does with every slot read the plain way: the series' images, the views'
// working images and thumbnails alike.

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "database/RQLiteDatabase.h"
#include "fullmouth/qt/RQFMSForm.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace {

// Checks that reading slots ahead changes nothing in what the full-mouth window ends up holding. A
// temporary export folder with four one-image series and one full-mouth series is written once.
// The window is then opened over it twice per mode, plain and read ahead, with a new database
// object and form each time. After a forced paint, the images of the slots are reduced to text
// dumps of size, state, XML and a pixel hash, and the two openings must give equal lists. The
// dumps hold values and no pointers, so they can be compared after the windows are gone.
std::string TurnedSlotDump(CImage* image)
{
    if (!image)
        return "none";
    std::string dump = std::to_string(image->width) + "x" + std::to_string(image->height) + " o" +
                       std::to_string(image->orientation) + " m" + (image->IsModified() ? "1" : "0") + " f" +
                       std::to_string(image->frameCount) + " extra " + image->extraText + "\n" +
                       (image->info.Get() ? image->info->GetXml() : std::string()) + "\n";
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t f = 0; f < image->frames.size(); ++f) {
        const unsigned char* p = image->GetFrameBuffer(static_cast<unsigned>(f));
        // A frame without a buffer adds nothing to the hash, but it still counts in frameCount
        // above. The multiplication after each byte makes the result depend on byte order, so
        // flipped rows give another hash.
        for (std::size_t k = 0; p && k < image->frameSize; ++k)
            hash = (hash ^ p[k]) * 1099511628211ull;
    }
    return dump + std::to_string(hash);
}

// What an opening needs from the written folder: the path for the database, the GUID to find the
// series by, and the patient and study that are handed to the form.
struct TTurnedSlotsFolder {
    std::filesystem::path Path;
    std::string FmsGuid;
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
};

TTurnedSlotsFolder WriteTurnedSlotsFolder()
{
    TTurnedSlotsFolder folder;
    // The process id keeps runs in parallel apart; the removal below clears what an ended process
    // with the same id may have left.
    folder.Path = std::filesystem::temp_directory_path() / ("fms-turned-slots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder.Path);
    std::filesystem::create_directories(folder.Path);
    dbsample::CExportFolderWriter writer(folder.Path.string());
    folder.Patient = dbsample::MakePatient("Turned", "Slots", "T004", "1981-02-03", "other");
    folder.Study = dbsample::MakeStudy(folder.Patient, "2024-05-06", "Full-mouth status");
    std::vector<dbsample::ExportSeries> series;
    dbsample::ExportFms fms;
    fms.Guid = CGuid().GetString();
    fms.Layout = dbsample::TwoRowIntraoralLayout(2);
    for (unsigned i = 0; i < 4; ++i) {
        // A device-sized frame (copied from a mapping of the file) and
        // small ones (read).
        const unsigned width = i == 0 ? 1600 : 300 + 10 * i;
        // Sizes are 1600x1200, 310x207, 320x214 and 330x221, and the last argument differs too, so
        // two slots that got each other's image show up in the dumps.
        const unsigned height = i == 0 ? 1200 : 200 + 7 * i;
        series.push_back(dbsample::MakeExportSeries(
            rqitIntra, {dbsample::MakeIntraoralImage(width, height, i + 1)}, "2024-05-06"));
        // The slot entry is the index of the series just pushed, so slot i shows series i.
        fms.SlotSeries.push_back(static_cast<int>(i));
    }
    writer.WritePatientExport("turned", series, {fms}, folder.Patient, folder.Study);
    folder.FmsGuid = fms.Guid;
    return folder;
}

// The three lists run in parallel: entry k of each comes from the same slot, as they are filled
// together.
struct TTurnedSlotsView {
    std::vector<std::string> Images;
    std::vector<std::string> Working;
    std::vector<std::string> Thumbnails;
};

// The window opened as the program opens a stored series (the slot series
// marked as received from the database and saved, or not: then its views
// work on copies), its slots read ahead or not.
TTurnedSlotsView OpenTurnedSlots(const TTurnedSlotsFolder& folder, bool readAhead, bool stored)
{
    TTurnedSlotsView view;
    TRQLiteDatabase database;
    database.SetDatabaseFolder(folder.Path.string());
    database.SetReadAheadThreads(2);
    database.StartInit();
    // Initialization needs calls run on the main thread, and no event loop is running here, so
    // this loop runs them itself and sleeps only when none was pending. The deadline turns a hang
    // into a failed expectation.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!database.IsInitialized() && std::chrono::steady_clock::now() < end) {
        if (GetMainThreadInvoker().ProcessPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(database.IsInitialized());
    CSafePtr<CFMSeries> fms;
    std::list<CSafePtr<CPatient>> patients;
    database.GetPatientList(patients);
    for (const CSafePtr<CPatient>& patient : patients) {
        std::list<CSafePtr<CFMSeries>> list;
        database.GetFMS(list, patient);
        for (const CSafePtr<CFMSeries>& one : list) {
            if (one.Get() && one->GetGuid().GetString() == folder.FmsGuid)
                fms = one;
        }
    }
    // The ASSERT macros return without a value and can't be used in this function. A missing
    // series therefore gives an empty view, which the caller's size check catches.
    EXPECT_TRUE(fms.Get());
    if (!fms.Get())
        return view;
    // Declared after the database, so it is destroyed first: its handlers hold the database by
    // reference.
    TRQFMSForm form;
    form.OnLoadSeriesByGuid = [&database, stored](TRQImageDocument*, const std::string& guid,
                                                  CSafePtr<CImageSeries>& series, bool lock) {
        if (!database.GetSeriesByGuid(guid, series) || !series.Get())
            return false;
        // The received and saved marks are set before the refresh, the read-only state after it. A
        // series asked for without a lock becomes read-only.
        if (stored) {
            SetSeriesReceivedFrom(series->GetInfo(), rqcsDatabase);
            SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
        }
        database.RefreshSeries(series);
        if (stored)
            SetSeriesReadOnly(series->GetInfo(), !lock);
        return true;
    };
    // Without this handler the form has nobody to ask for reading ahead, which makes the plain
    // opening.
    if (readAhead) {
        form.OnReadAheadSeries = [&database](TRQImageDocument*, const std::vector<std::string>& guids) {
            database.ReadAheadSeries(guids);
        };
    }
    form.resize(900, 500);
    EXPECT_TRUE(form.LoadFullMouthSeries(true, fms, folder.Study, folder.Patient));
    // Renders the window without showing it, so the images below are taken after a paint.
    form.grab();
    for (int i = 0; i < form.SeriesView()->GetImageCount(); ++i) {
        TRQUberImage* slot = form.SeriesView()->GetImage(i);
        if (!slot)
            continue;
        // Index 0 is enough, since each series was written with a single image.
        view.Images.push_back(TurnedSlotDump(slot->GetImageSeries()->GetImage(0).Get()));
        view.Working.push_back(TurnedSlotDump(slot->GetWorkingImage().Get()));
        view.Thumbnails.push_back(TurnedSlotDump(slot->GetOriginalThumbnail().Get()));
    }
    return view;
}

TEST(FullMouthTurnedSlots, ReadAheadSlotsShowAndKeepThePlainImages)
{
    qttest::EnsureQtApplication();
    const TTurnedSlotsFolder folder = WriteTurnedSlotsFolder();
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored series" : "series not saved yet");
        const TTurnedSlotsView plain = OpenTurnedSlots(folder, false, stored);
        const TTurnedSlotsView ahead = OpenTurnedSlots(folder, true, stored);
        // Two openings that both found nothing would compare equal, so the count of four must hold
        // first.
        ASSERT_EQ(plain.Images.size(), 4u);
        EXPECT_EQ(ahead.Images, plain.Images);
        EXPECT_EQ(ahead.Working, plain.Working);
        EXPECT_EQ(ahead.Thumbnails, plain.Thumbnails);
    }
    std::filesystem::remove_all(folder.Path);
}

}  // namespace
