/*
 * Runs the folder scan on small image folders written into temporary directories and compares the
 * resulting file list, patient tree and notices with what was written. Whole-scan tests go through
 * TRQLiteDatabase: its scan works on another thread, and its results reach the test while the test
 * serves the main thread's pending calls, so they wait with ServeUntil before looking at the tree.
 * Tests of single stages call TRQLiteDBInitThread directly, where ListFiles must come before the
 * reading, which fills in the entries the listing made. Further tests check the helpers for GUIDs,
 * extensions, shared XML blocks and records.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteRecordBuilders.h"
#include "database/RecordXml.h"
#include "formats/FormatCommon.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageD32.h"
#include "metadata/ImageInfo.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace scan_test {

using namespace dbtest;
using namespace dbsample;

namespace {

// The files a scan of the folder and its sub-folders lists on `threads`
// threads; with `read`, their information read as well.
TRQLiteDBFileVector ScannedFiles(const std::string& folder, unsigned threads, bool read)
{
    // This object is never resumed: the two stages are called directly, so the list is complete
    // when they return and there is no end notice to wait for. The settings must be in place
    // before ListFiles, which already works by them.
    TRQLiteDBInitThread thread;
    thread.Folder = folder;
    thread.Recursive = true;
    thread.ReadThreads = threads;
    TRQLiteDBFileVector files;
    // EXPECT rather than ASSERT, because a fatal assertion leaves the function with a plain return
    // and so does not compile in one that returns a value.
    EXPECT_TRUE(thread.ListFiles(files));
    if (read) {
        EXPECT_TRUE(thread.ReadFileInfos(files));
        // Runs whatever the read queued for the main thread now, while the thread object still
        // exists, so that nothing is left over for a later test.
        GetMainThreadInvoker().ProcessPending();
    }
    return files;
}

// Picture i is made with seed + i, so callers keep their series apart by spacing the seeds: three
// pictures from seed 1 use 1 to 3, three from seed 5 use 5 to 7.
std::vector<CSafePtr<CImage>> Pictures(int count, unsigned seed)
{
    std::vector<CSafePtr<CImage>> images;
    for (int i = 0; i < count; ++i) {
        images.push_back(MakeIntraoralImage(24, 16, seed + static_cast<unsigned>(i)));
    }
    return images;
}

// Adds up positions, not files: a series that lost a file keeps a placeholder in its count, so the
// sum equals the number of files only where the folder is complete.
int ImageCount(const TRQLiteDBStudy& study)
{
    int count = 0;
    for (const auto& series : study.GetSeriesNodes()) {
        count += series->GetImageCount();
    }
    return count;
}

TEST(FolderScan, SampleFolderScansIntoTheExportedTree)
{
    TempDir dir;
    const SampleFolderSummary summary = WriteSampleFolder(dir.Path());
    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    ASSERT_EQ(root.GetPatientCount(), 5);  // four exported patients and the unknown patient
    EXPECT_EQ(database->GetPatientCount(), 5);

    TRQLiteDBPatient* lindqvist = FindPatient(root, "Lindqvist");
    ASSERT_NE(lindqvist, nullptr);
    EXPECT_EQ(lindqvist->GetPatient()->GetPatientId(), "P-1001");
    // Asserted, not merely expected, because front() on an empty list would be undefined. The same
    // holds for the series count below, whose indexes 0 to 6 are read further on.
    ASSERT_EQ(lindqvist->GetStudyNodes().size(), 1u);
    const TRQLiteDBStudy& study = *lindqvist->GetStudyNodes().front();
    EXPECT_EQ(study.GetStudy()->GetValue("short_description"), "Check-up");
    ASSERT_EQ(study.GetSeriesCount(), 7);
    EXPECT_EQ(ImageCount(study), 4 + 1 + 2 + 4);
    EXPECT_EQ(study.GetSeriesNodes()[5]->GetModality(), rqitProjection);
    EXPECT_EQ(study.GetSeriesNodes()[6]->GetImageCount(), 4);

    // The full-mouth series points at the series made for the files it named.
    ASSERT_EQ(study.GetFMSCount(), 1);
    tXmlTreeNodePtr fms = study.GetFMSNodes().front()->GetFms()->GetXmlNode();
    tXmlTreeNodePtr templ = fms->GetChild("full_mouth_series_template");
    const auto& series = study.GetSeriesNodes();
    // Slots count from 1 and this array from 0, hence expected[k - 1]. Slot 3 was exported empty
    // and must stay so instead of moving the others up: slot 4 therefore holds the third series,
    // series[2].
    const std::string expected[] = {series[0]->GetGuid(), series[1]->GetGuid(), "", series[2]->GetGuid(),
                                    series[3]->GetGuid()};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(templ->GetChildByAttribute("slot", "index", std::to_string(k))->GetAttributeChildValue("guid"),
                  expected[k - 1])
            << "slot " << k;
    }

    // Tomography: the patient's two series share one VT study; the VT export has its own.
    ASSERT_EQ(root.GetVTStudies().size(), 2u);
    std::vector<CGuid> guids;
    // The projection and the other tomography series are looked up separately, and each must give
    // exactly one study, the same one. The second call's result is not tested itself; an empty
    // list would stop at the size check.
    EXPECT_TRUE(database->GetVTStudyGuidsForSeries(series[5]->GetGuid(), guids));
    ASSERT_EQ(guids.size(), 1u);
    std::vector<CGuid> guidsOfReconstruction;
    database->GetVTStudyGuidsForSeries(series[6]->GetGuid(), guidsOfReconstruction);
    ASSERT_EQ(guidsOfReconstruction.size(), 1u);
    EXPECT_TRUE(guids.front() == guidsOfReconstruction.front());

    // Exports without records: the unknown patient's default study.
    TRQLiteDBPatient* unknown = root.GetUnknownPatient();
    // Asserted before use, since GetUnknownPatient gives null for a tree without such a patient,
    // as the single-patient scan at the end of these tests shows.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetPatient()->GetFirstName(), "Unknown");
    EXPECT_EQ(unknown->GetPatient()->GetValue("is_unknown"), "1");
    EXPECT_EQ(unknown->GetPatient()->GetPatientId().size(), 17u);
    ASSERT_EQ(unknown->GetStudyNodes().size(), 1u);
    const TRQLiteDBStudy& defaultStudy = *unknown->GetStudyNodes().front();
    EXPECT_EQ(defaultStudy.GetStudy()->GetValue("creator"), "default");
    // Eight series in all, added up per export, so that a changed sample folder shows which term
    // to adjust.
    EXPECT_EQ(defaultStudy.GetSeriesCount(), 3 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(defaultStudy.GetFMSCount(), 1);

    // Sums over all patients, the unknown one included, and compares with the number of files the
    // sample writer reports. A file left out lowers the sum, and one placed under two patients
    // raises it.
    int placed = 0;
    for (const auto& patient : root.GetPatients()) {
        for (const auto& s : patient->GetStudyNodes()) {
            placed += ImageCount(*s);
        }
    }
    EXPECT_EQ(placed, summary.Files);
}

TEST(FolderScan, ProgressIsReportedPerFileAndTheEndOnce)
{
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    for (int i = 0; i < 3; ++i) {
        writer.WritePlain("p" + std::to_string(i) + ".d32", MakeIntraoralImage(24, 16, 7), rqitIntra, "2024-01-01");
    }
    TRQLiteDatabase database;
    database.SetDatabaseFolder(dir.Path());
    std::vector<int> progress;
    int finished = 0;
    // The handlers are set before StartInit so that no early notice is missed. They write to plain
    // locals without a lock, which works because they run on this thread while it serves pending
    // calls.
    database.SetOnProgress([&](void*, int percent) { progress.push_back(percent); });
    database.OnInitialized = [&](void*) { ++finished; };
    ASSERT_TRUE(database.StartInit());
    // A second start during a running scan is refused. The patient count must still be 0 on the
    // next line however fast the worker is, so the tree may arrive only while this thread serves
    // its pending calls.
    EXPECT_FALSE(database.StartInit());
    EXPECT_EQ(database.GetPatientCount(), 0);
    ASSERT_TRUE(ServeUntil([&] { return database.IsInitialized(); }));
    // IsInitialized can turn true with notices still waiting. Serving them first makes a second
    // end notice show up in the count below.
    GetMainThreadInvoker().ProcessPending();
    // One percentage per file, rounded to the nearest whole number: 1 of 3 is 33.3 and gives 33, 2
    // of 3 is 66.7 and gives 67. Cutting off the fraction would give 66.
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
    EXPECT_EQ(finished, 1);
    // The three plain files carry no patient record, so they gather under one patient, the unknown
    // one.
    EXPECT_EQ(database.GetPatientCount(), 1);
}

TEST(FolderScan, EmptyOrMissingFolderGivesAnEmptyTree)
{
    // A path that does not exist must not leave the caller waiting: the scan still ends, counts as
    // initialized and has no patients.
    auto database = Scan("/nonexistent/folder/for/scan");
    ASSERT_TRUE(database->IsInitialized());
    EXPECT_EQ(database->GetPatientCount(), 0);
}

TEST(FolderScan, VTExportWithMissingFirstFileKeepsPositionsWithPlaceholders)
{
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    CSafePtr<CPatient> patient = MakePatient("Eva", "Nord", "P-7", "", "");
    CSafePtr<CStudy> study = MakeStudy(patient, "2024-01-01", "VT");
    std::vector<ExportSeries> series;
    series.push_back(MakeExportSeries(rqitProjection, Pictures(3, 1), "2024-01-01"));
    series.push_back(MakeExportSeries(rqitReconstruction, Pictures(3, 5), "2024-01-01"));
    writer.WriteVTExport("vt", series, CGuid(0).GetString(), patient, study);
    // The file can be removed only after WriteVTExport, as the names in FileNames are those the
    // export gave its files. Taking the first one checks that the series is built from the index
    // in the remaining files and does not depend on its first file.
    ASSERT_EQ(unlink((dir.Path() + "/" + series[1].FileNames[0]).c_str()), 0);
    auto database = Scan(dir.Path());
    TRQLiteDBPatient* node = FindPatient(*database->GetRoot(), "Nord");
    ASSERT_NE(node, nullptr);
    const auto& nodes = node->GetStudyNodes().front()->GetSeriesNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // The series keeps its three positions. Position 0 has no file name, position 1 still has its
    // own, so later pictures do not move forward and tomography slices keep their places.
    ASSERT_EQ(nodes[1]->GetImageCount(), 3);
    EXPECT_EQ(nodes[1]->GetImage(0)->GetFileName(), "");
    EXPECT_NE(nodes[1]->GetImage(1)->GetFileName(), "");
    // Positions outside 0 to 2 give null rather than a placeholder, so a caller can tell a lost
    // file from an index out of range.
    EXPECT_EQ(nodes[1]->GetImage(-1), nullptr);
    EXPECT_EQ(nodes[1]->GetImage(3), nullptr);
    ASSERT_EQ(database->GetRoot()->GetVTStudies().size(), 1u);
    EXPECT_EQ(database->GetRoot()->GetVTStudies().front()->GetSeriesList().size(), 2u);
}

// Writes a patient export by hand so that its index can name anything.
void WriteHandMadeExport(const std::string& folder, const std::string& name, const std::string& indexXml)
{
    // indexXml goes into the description as it stands, beside the general element, so the caller
    // must pass well-formed elements with their own escaping. The file holds whatever index the
    // test needs, even one no export would write.
    CSafePtr<CImage> image = MakeIntraoralImage(24, 16, 3);
    image->SetInfoXmlText("<image><general><Attribute name=\"image_type\">intra</Attribute></general>" + indexXml +
                          "</image>");
    CExportFolderWriter writer(folder);
    // The order matters: the text set above becomes the info tree, the modality is added to it,
    // and SetInfo hands it back before the save. Saving earlier would write a file without the
    // modality.
    tXmlTreeNodePtr info = image->info;
    SetImageModality(info, rqitIntra);
    writer.WithRecords = false;
    image->SetInfo(info);
    SaveD32Image((folder + "/" + name).c_str(), image.Get(), nullptr);
}

TEST(FolderScan, IndexNamesWithSeparatorsOrDotsOpenNothingOutsideTheFolder)
{
    // The files the index points at really exist, one level above the scanned folder and in its
    // sub-folder. An empty name in the result therefore shows that the name was refused, not that
    // the file was missing.
    TempDir outer;
    const std::string folder = outer.Path() + "/scan";
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/sub").c_str(), 0700);
    CExportFolderWriter outside(outer.Path());
    outside.WritePlain("outside.d32", MakeIntraoralImage(24, 16, 9), rqitIntra, "2024-01-01");
    outside.WritePlain("thumb.d32", MakeIntraoralImage(24, 16, 9), rqitIntra, "2024-01-01");
    CExportFolderWriter inside(folder + "/sub");
    inside.WritePlain("x.d32", MakeIntraoralImage(24, 16, 9), rqitIntra, "2024-01-01");
    // Besides its own file the index tries three kinds of name: a step up with a slash, a path
    // into a sub-folder, and a step up with a backslash. The thumbnail name is a fourth way out
    // and is checked separately.
    WriteHandMadeExport(folder, "carrier.d32",
                        "<exported_images export_type=\"patient\"><current_series modality=\"intra\">"
                        "<file index=\"0\">carrier.d32</file><file index=\"1\">../outside.d32</file>"
                        "<file index=\"2\">sub/x.d32</file><file index=\"3\">..\\outside.d32</file>"
                        "<thumb_file>../thumb.d32</thumb_file></current_series></exported_images>");
    auto database = Scan(folder);
    ASSERT_EQ(database->GetPatientCount(), 1);
    TRQLiteDBPatient* unknown = database->GetRoot()->GetUnknownPatient();
    const auto& nodes = unknown->GetStudyNodes().front()->GetSeriesNodes();
    ASSERT_EQ(nodes.size(), 1u);
    // The refused names still take their positions, four in all, but stay without a file. The
    // carrier's own picture at index 0 is left out of the loop below because it is the one valid
    // entry.
    ASSERT_EQ(nodes[0]->GetImageCount(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(nodes[0]->GetImage(i)->GetFileName(), "") << i;
    }
    EXPECT_EQ(nodes[0]->GetThumbFile(), "");
}

TEST(FolderScan, HugeSlotCountIsBoundedBySlotsPresent)
{
    TempDir dir;
    // The template claims 4000000000 slots and holds one. Work that followed the claimed number
    // would run for a very long time or overflow a signed 32-bit counter, so the scan has to go by
    // the slot elements present.
    WriteHandMadeExport(dir.Path(), "a.d32",
                        "<exported_images export_type=\"fms\"><current_series modality=\"intra\">"
                        "<file index=\"0\">a.d32</file></current_series>"
                        "<full_mouth_series><full_mouth_series_template>"
                        "<Attribute name=\"slot_count\">4000000000</Attribute>"
                        "<slot index=\"1\"><Attribute name=\"guid\">A.D32</Attribute></slot>"
                        "</full_mouth_series_template></full_mouth_series></exported_images>");
    auto database = Scan(dir.Path());
    TRQLiteDBPatient* unknown = database->GetRoot()->GetUnknownPatient();
    ASSERT_NE(unknown, nullptr);
    const TRQLiteDBStudy& study = *unknown->GetStudyNodes().front();
    ASSERT_EQ(study.GetFMSCount(), 1);
    tXmlTreeNodePtr slot = study.GetFMSNodes().front()->GetFms()->GetXmlNode()->GetChild(
        "full_mouth_series_template")->GetChildByAttribute("slot", "index", "1");
    // The slot named its file as A.D32 while the file is a.d32. It is matched without regard to
    // case, and the file name is replaced by the GUID of the series made for it.
    EXPECT_EQ(slot->GetAttributeChildValue("guid"), study.GetSeriesNodes().front()->GetGuid());
}

TEST(FolderScan, FileNamedByTwoExportsIsPlacedOnce)
{
    TempDir dir;
    const std::string shared = "<file index=\"1\">b.d32</file>";
    // Three exports overlap: a names a and b, while b and c both name c and b. File b is claimed
    // by all three indexes, but it may end up in the tree once, whichever export is taken first.
    WriteHandMadeExport(dir.Path(), "a.d32",
                        "<exported_images export_type=\"patient\"><current_series modality=\"intra\">"
                        "<file index=\"0\">a.d32</file>" + shared + "</current_series></exported_images>");
    WriteHandMadeExport(dir.Path(), "b.d32",
                        "<exported_images export_type=\"patient\"><current_series modality=\"intra\">"
                        "<file index=\"0\">c.d32</file><file index=\"1\">b.d32</file></current_series>"
                        "</exported_images>");
    WriteHandMadeExport(dir.Path(), "c.d32",
                        "<exported_images export_type=\"patient\"><current_series modality=\"intra\">"
                        "<file index=\"0\">c.d32</file><file index=\"1\">b.d32</file></current_series>"
                        "</exported_images>");
    auto database = Scan(dir.Path());
    int placedB = 0;
    int total = 0;
    for (const auto& patient : database->GetRoot()->GetPatients()) {
        for (const auto& study : patient->GetStudyNodes()) {
            for (const auto& series : study->GetSeriesNodes()) {
                for (int i = 0; i < series->GetImageCount(); ++i) {
                    // A position whose file was already placed elsewhere may remain as a
                    // placeholder with an empty name, so positions are not counted here but names.
                    const std::string name = series->GetImage(i)->GetFileName();
                    total += name.empty() ? 0 : 1;
                    // The length is tested first: for a name shorter than five characters, size()
                    // - 5 would wrap round to a huge number and substr would throw. The end of the
                    // name is compared because it includes the folder.
                    placedB += name.size() >= 5 && name.substr(name.size() - 5) == "b.d32" ? 1 : 0;
                }
            }
        }
    }
    EXPECT_EQ(placedB, 1);
    EXPECT_EQ(total, 3);
}

TEST(FolderScan, CarriedGuidThatDoesNotParseGivesOneIdentity)
{
    TempDir dir;
    // The GUID text cannot be parsed, so the scan has to make one up. It must do so once: if the
    // record and the tree node each made their own, the two would differ and the patient could not
    // be found by its GUID.
    WriteHandMadeExport(dir.Path(), "a.d32",
                        "<exported_images><current_series><patient>"
                        "<Attribute name=\"guid\">not-a-guid</Attribute>"
                        "<Attribute name=\"last_name\">Quist</Attribute></patient></current_series>"
                        "</exported_images>");
    auto database = Scan(dir.Path());
    TRQLiteDBPatient* node = FindPatient(*database->GetRoot(), "Quist");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetPatient()->GetValue("guid"), node->GetGuid());
    EXPECT_TRUE(IsParsableGuidText(node->GetGuid()));
}

TEST(FolderScan, FifosLinksAndNonDicomFilesDoNotStopTheScan)
{
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    writer.WritePlain("a.d32", MakeIntraoralImage(24, 16, 1), rqitIntra, "2024-01-01");
    // Opening a FIFO for reading blocks until somebody writes to it, which here never happens, so
    // the scan must notice the file type beforehand. One has an image extension and one has none,
    // as both kinds of name are looked at.
    ASSERT_EQ(mkfifo((dir.Path() + "/pipe.d32").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.Path() + "/pipe").c_str(), 0600), 0);
    // A link back to the scanned folder: a recursive scan that followed it would enter the same
    // folder again and again.
    ASSERT_EQ(symlink(dir.Path().c_str(), (dir.Path() + "/loop").c_str()), 0);
    std::ofstream(dir.Path() + "/README") << "not a DICOM file";
    std::ofstream(dir.Path() + "/broken.d32") << "not an image";
    std::ofstream(dir.Path() + "/notes.txt") << "ignored";
    auto database = Scan(dir.Path(), true);
    ASSERT_TRUE(database->IsInitialized());
    // Of all these entries only a.d32 is a readable picture, so there is one patient with one
    // image and the others leave no trace in the tree.
    ASSERT_EQ(database->GetPatientCount(), 1);
    EXPECT_EQ(ImageCount(*database->GetRoot()->GetPatients().front()->GetStudyNodes().front()), 1);
}

TEST(FolderScan, ParallelReadGivesTheSameFilesAsOneReader)
{
    TempDir dir;
    // Three sample folders and some damaged files: enough files for several readers.
    for (const char* sub : {"a", "b", "c"}) {
        const std::string folder = dir.Path() + "/" + sub;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        WriteSampleFolder(folder);
        std::ofstream(folder + "/README") << "not a DICOM file";
        std::ofstream(folder + "/broken.d32") << "not an image";
    }
    auto read = [&](unsigned readers) { return ScannedFiles(dir.Path(), readers, true); };
    const TRQLiteDBFileVector one = read(1);
    const TRQLiteDBFileVector four = read(4);
    ASSERT_GE(one.size(), 64u);
    ASSERT_EQ(one.size(), four.size());
    int invalid = 0;
    // The lists are compared index by index without sorting, so the order must be the same as
    // well, however the files were divided among the readers.
    for (std::size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(one[i].Name);
        EXPECT_EQ(one[i].Name, four[i].Name);
        EXPECT_EQ(one[i].Valid, four[i].Valid);
        EXPECT_EQ(one[i].Format, four[i].Format);
        EXPECT_EQ(one[i].Kind, four[i].Kind);
        // Both must have a description or both have none; this is asserted because the next lines
        // follow both pointers after testing just one of them.
        ASSERT_EQ(one[i].Xml.Get() != nullptr, four[i].Xml.Get() != nullptr);
        if (one[i].Xml.Get()) {
            EXPECT_EQ(one[i].Xml->GetXml(), four[i].Xml->GetXml());
        }
        invalid += one[i].Valid ? 0 : 1;
    }
    // Two damaged files, README and broken.d32, in each of three folders: 2 * 3 = 6. They stay in
    // the list marked as invalid instead of being dropped.
    EXPECT_EQ(invalid, 6);
}

// A large folder's listed files become the scan's files on several threads:
// the same files in the same order as on one, each with the format of its
// extension, files of other extensions left out; read, each has its own
// size and time.
TEST(FolderScan, LargeFolderGivesTheSameFilesOnSeveralThreads)
{
    TempDir dir;
    ASSERT_EQ(mkdir((dir.Path() + "/sub").c_str(), 0700), 0);
    // What one listed file must turn out to be. The map's key is the bare file name, which is
    // enough although there are two folders, since the running number makes each name unique.
    struct TMade {
        std::string Folder;
        signed char Format;
        std::int64_t Size;
    };
    std::map<std::string, TMade> made;
    // Format 0 and -1 differ here: a file without extension has code 0 and is listed, because it
    // may be a DICOM file, while -1 marks kinds the listing leaves out.
    static const struct {
        const char* Extension;
        signed char Format;  // -1: not listed
    } kinds[] = {{".d32", 1}, {".D32", 1}, {".txt", -1}, {"", 0}, {".dcm", 9}, {".bmp", 8}, {".tmp", -1}};
    for (int i = 0; i < 3000; ++i) {
        // There are seven kinds, so i * 7 adds nothing to the remainder and i / 5 decides: files 0
        // to 4 are .d32, 5 to 9 .D32, 10 to 14 .txt, and file 35 starts over.
        const auto& kind = kinds[(i * 7 + i / 5) % std::size(kinds)];
        const std::string folder = dir.Path() + (i % 11 == 0 ? "/sub/" : "/");
        // Adding 10000 gives all numbers five digits, f10000 to f12999, so sorting by name and by
        // number agree.
        const std::string name = "f" + std::to_string(10000 + i) + kind.Extension;
        // Sizes run from 0 to 36 bytes and change from file to file, so a size given to the wrong
        // neighbour is noticed. The content is no image; the test needs only the listing and the
        // stamps.
        std::ofstream(folder + name) << std::string(static_cast<std::size_t>(i % 37), 'x');
        if (kind.Format >= 0) {
            made[name] = {folder, kind.Format, i % 37};
        }
    }
    // Lists on the given number of threads, then reads the files one after another here. The same
    // folder handle is passed to all reads although the files lie in two folders, so the handle
    // has to follow when the folder changes.
    auto list = [&](unsigned threads) {
        TRQLiteDBFileVector files = ScannedFiles(dir.Path(), threads, false);
        TRQLiteDBInitThread reader;
        CLiteFolderHandle folder;
        for (TRQLiteDBFile& file : files)
            reader.ReadFileInfo(file, true, false, nullptr, &folder);
        return files;
    };
    const TRQLiteDBFileVector one = list(1);
    // Equal counts together with the lookup of each name below show that the .txt and .tmp files
    // were left out, for these are not in the map.
    ASSERT_EQ(one.size(), made.size());
    for (const TRQLiteDBFile& file : one) {
        SCOPED_TRACE(file.Name);
        const auto found = made.find(file.Name);
        ASSERT_NE(found, made.end());
        EXPECT_EQ(file.GetPath(), found->second.Folder);
        EXPECT_EQ(file.Format, found->second.Format);
        EXPECT_EQ(file.ListedSize, found->second.Size);
        EXPECT_GT(file.ListedModifiedNs, 0);
    }
    // The files of a folder share a text of it instead of a copy each (the
    // list of a large folder is held for the whole scan).
    auto folderTexts = [](const TRQLiteDBFileVector& files) {
        // The set holds pointers, not texts: two equal copies of a folder's path count as two,
        // which is exactly what is measured.
        std::set<const std::string*> texts;
        for (const TRQLiteDBFile& file : files)
            texts.insert(file.Folder.get());
        return texts.size();
    };
    // Of the 3000 files 2145 are listed, so at most 21 separate folder texts are allowed for two
    // folders. That leaves room for several threads each making their own, but not for one per
    // file.
    EXPECT_LE(folderTexts(one), one.size() / 100);
    EXPECT_LE(folderTexts(list(4)), one.size() / 100);
    for (unsigned threads : {2u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        const TRQLiteDBFileVector many = list(threads);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(many[i].GetPath(), one[i].GetPath());
            EXPECT_EQ(many[i].Name, one[i].Name);
            EXPECT_EQ(many[i].Format, one[i].Format);
            EXPECT_EQ(many[i].ListedSize, one[i].ListedSize);
            EXPECT_EQ(many[i].ListedModifiedNs, one[i].ListedModifiedNs);
        }
    }
}

// The size and time checked before a picture is shown are those of the file
// whose description was read: one written anew between the listing and its
// read has the new file's, a link the stamp of the file it points to, and
// the files of a sub-folder theirs.
TEST(FolderScan, StampsAreThoseOfTheFileAsRead)
{
    TempDir dir;
    // This folder lies beside the scanned one, not in it, so c.d32 can come into the list only
    // through the link.
    const std::string elsewhere = dir.Path() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/scan").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir.Path() + "/scan/sub").c_str(), 0700), 0);
    CExportFolderWriter writer(dir.Path() + "/scan");
    writer.WritePlain("a.d32", MakeIntraoralImage(24, 16, 1), rqitIntra, "2024-01-01");
    CExportFolderWriter subWriter(dir.Path() + "/scan/sub");
    subWriter.WritePlain("b.d32", MakeIntraoralImage(20, 10, 2), rqitIntra, "2024-01-01");
    CExportFolderWriter otherWriter(elsewhere);
    otherWriter.WritePlain("c.d32", MakeIntraoralImage(30, 12, 3), rqitIntra, "2024-01-01");
    ASSERT_EQ(symlink((elsewhere + "/c.d32").c_str(), (dir.Path() + "/scan/link.d32").c_str()), 0);
    std::ofstream(dir.Path() + "/scan/plain.bmp") << "BM not a bitmap";

    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path() + "/scan";
    thread.Recursive = true;
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    // a.d32, link.d32, plain.bmp and b.d32 from the sub-folder. The count is taken before a.d32 is
    // written again, so the list still has the old file's entry.
    ASSERT_EQ(files.size(), 4u);
    // Written anew, larger, after the listing.
    writer.WritePlain("a.d32", MakeIntraoralImage(64, 48, 4), rqitIntra, "2024-01-01");
    for (TRQLiteDBFile& file : files) {
        SCOPED_TRACE(file.GetFileName());
        thread.ReadFileInfo(file);
        struct stat st {};
        // stat follows links, so for link.d32 this is the stamp of c.d32. With lstat it would be
        // the size and time of the link itself.
        ASSERT_EQ(stat(file.GetFileName().c_str(), &st), 0);
        EXPECT_EQ(file.ListedSize, static_cast<std::int64_t>(st.st_size));
        // Both sides use nanoseconds since the epoch. The seconds are widened to 64 bits before
        // they are multiplied by 1000000000, so the product cannot overflow on a narrower time
        // type.
        EXPECT_EQ(file.ListedModifiedNs,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
        // plain.bmp begins like a bitmap but is none. It is invalid and still gets its size and
        // time, so the stamp does not depend on the description being readable.
        EXPECT_EQ(file.Valid, file.Name != "plain.bmp");
    }
}

TEST(FolderScan, CancelledScanStillEndsOnceAndDestroyingMidScanDoesNotHang)
{
    // 40 files are read by one reader, 150 by several.
    for (int fileCount : {40, 150}) {
    SCOPED_TRACE(fileCount);
    TempDir dir;
    CExportFolderWriter writer(dir.Path());
    for (int i = 0; i < fileCount; ++i) {
        writer.WritePlain("p" + std::to_string(i) + ".d32", MakeIntraoralImage(24, 16, 2), rqitIntra, "2024-01-01");
    }
    {
        TRQLiteDatabase database;
        database.SetDatabaseFolder(dir.Path());
        int finished = 0;
        database.OnInitialized = [&](void*) { ++finished; };
        // The scan is stopped from inside its own progress notice, so TerminateInit must not wait
        // there for a worker that may be waiting for this thread.
        database.SetOnProgress([&](void*, int) { database.TerminateInit(); });
        database.StartInit();
        ASSERT_TRUE(ServeUntil([&] { return database.IsInitialized(); }));
        GetMainThreadInvoker().ProcessPending();
        EXPECT_EQ(finished, 1);
        // All files belong to the unknown patient, so the tree holds either that one or nobody,
        // depending on how far the scan came before it saw the stop.
        EXPECT_LE(database.GetPatientCount(), 1);
    }
    // Several rounds, since the moment at which the destructor meets the worker differs from run
    // to run: it may not have begun, be listing, or be reading.
    for (int round = 0; round < 5; ++round) {
        auto database = std::make_unique<TRQLiteDatabase>();
        database->SetDatabaseFolder(dir.Path());
        database->StartInit();
        database.reset();  // must stop and wait for the worker without a deadlock
    }
    // Serves what the destroyed databases may have left in the queue. A notice that still pointed
    // at one of them would be called here on a dead object.
    GetMainThreadInvoker().ProcessPending();
    }
}

// What a tree holds, patient by patient in order: names, studies, series
// and images.
std::string TreeSummary(TRQLiteDBRoot& root)
{
    // One line per patient, with series/images for each study: the sample's first patient, with
    // one study of 7 series and 11 images, gives "Lindqvist: 7/11". Nothing is sorted, so equal
    // texts also mean equal order.
    std::string text;
    for (const auto& patient : root.GetPatients()) {
        text += patient->GetPatient()->GetLastName() + ":";
        for (const auto& study : patient->GetStudyNodes()) {
            text += " " + std::to_string(study->GetSeriesCount()) + "/" + std::to_string(ImageCount(*study));
        }
        text += "\n";
    }
    return text;
}

TEST(FolderScan, ScansAtOnceAndOneAfterAnotherEachGiveTheWholeTree)
{
    TempDir dir;
    WriteSampleFolder(dir.Path());
    // The database returned by Scan is a temporary that lives to the end of this statement, so the
    // summary must be built within it; a root pointer kept for later would dangle.
    const std::string expected = TreeSummary(*Scan(dir.Path())->GetRoot());
    ASSERT_FALSE(expected.empty());
    // Scans run on threads kept from one scan to the next: more at once than
    // a machine has processors, and one after another, each ends once with
    // the whole tree, and its object can go right after its end.
    for (int atOnce : {12, 1, 1, 3}) {
        SCOPED_TRACE(atOnce);
        std::vector<std::unique_ptr<TRQLiteDatabase>> databases;
        // Has its full size before any handler refers to it, so the elements never move. The
        // handlers take i by value, because the loop variable has changed or is gone by the time
        // they are called.
        std::vector<int> ends(static_cast<std::size_t>(atOnce), 0);
        for (int i = 0; i < atOnce; ++i) {
            databases.push_back(std::make_unique<TRQLiteDatabase>());
            databases.back()->SetDatabaseFolder(dir.Path());
            databases.back()->OnInitialized = [&ends, i](void*) { ++ends[static_cast<std::size_t>(i)]; };
            ASSERT_TRUE(databases.back()->StartInit());
        }
        ASSERT_TRUE(ServeUntil([&] {
            return std::all_of(databases.begin(), databases.end(),
                               [](const auto& database) { return database->IsInitialized(); });
        }));
        GetMainThreadInvoker().ProcessPending();
        // Each database is destroyed in the same pass that checks it, while the later ones still
        // exist, so their trees must not depend on each other.
        for (int i = 0; i < atOnce; ++i) {
            EXPECT_EQ(ends[static_cast<std::size_t>(i)], 1);
            EXPECT_EQ(TreeSummary(*databases[static_cast<std::size_t>(i)]->GetRoot()), expected);
            databases[static_cast<std::size_t>(i)].reset();
        }
    }
    // A scan thread object alone: its end notice, then its tree, and it can
    // be destroyed at once.
    for (int round = 0; round < 3; ++round) {
        auto thread = std::make_unique<TRQLiteDBInitThread>();
        thread->Folder = dir.Path();
        bool finished = false;
        thread->OnFinished = [&](TRQLiteDBInitThread*) { finished = true; };
        thread->Resume();
        thread->Resume();  // once only
        ASSERT_TRUE(ServeUntil([&] { return finished; }));
        // The end notice can arrive while the worker is still on its way out. Only after WaitFor
        // is IsRunning certain to be false and the object free to go.
        thread->WaitFor();
        EXPECT_FALSE(thread->IsRunning());
        std::unique_ptr<TRQLiteDBRoot> root;
        // TakeRoot hands the tree over to the test's own pointer, so its lifetime no longer
        // depends on the thread object.
        ASSERT_TRUE(thread->TakeRoot(root));
        EXPECT_EQ(TreeSummary(*root), expected);
        thread.reset();
    }
}

TEST(FolderScan, ScanStartedAheadReportsFromStartInitAsAScanStartedThere)
{
    TempDir dir;
    const std::string sample = dir.Path() + "/sample";
    const std::string other = dir.Path() + "/other";
    ASSERT_EQ(mkdir(sample.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    WriteSampleFolder(sample);
    CExportFolderWriter(other).WritePlain("one.d32", MakeIntraoralImage(24, 16, 3), rqitIntra, "2024-01-01");
    const std::string sampleTree = TreeSummary(*Scan(sample)->GetRoot());
    const std::string otherTree = TreeSummary(*Scan(other)->GetRoot());
    // The two folders must give different trees, or the case that changes the folder could not
    // tell which of them was scanned.
    ASSERT_NE(sampleTree, otherTree);

    // The moments at which StartInit may meet a scan started ahead: already ended, probably still
    // running, no longer wanted because the folder was changed, or not called at all.
    enum class TWhen { AfterItsEnd, MidScan, AfterAnotherFolderWasSet, Never };
    for (TWhen when : {TWhen::AfterItsEnd, TWhen::MidScan, TWhen::AfterAnotherFolderWasSet, TWhen::Never}) {
        SCOPED_TRACE(static_cast<int>(when));
        std::vector<std::string> events;
        {
            TRQLiteDatabase database;
            database.SetDatabaseFolder(sample);
            database.OnInitStart = [&](void*) { events.push_back("start"); };
            database.SetOnProgress([&](void*, int percent) { events.push_back(std::to_string(percent)); });
            database.OnInitialized = [&](void*) { events.push_back("end"); };
            database.StartInitAhead();
            database.StartInitAhead();  // once only
            // A scan started ahead stays invisible: the database does not count as initializing,
            // and its handlers hear nothing until StartInit is called.
            EXPECT_FALSE(database.IsInitializing());
            if (when == TWhen::AfterItsEnd || when == TWhen::Never) {
                // Until the small folder's scan has ended: nothing is
                // reported meanwhile.
                ASSERT_TRUE(ServeUntil([&] { return database.HasScanAheadEnded(); }))
                    << "the scan started ahead did not end";
                EXPECT_TRUE(events.empty());
                EXPECT_FALSE(database.IsInitialized());
            }
            if (when == TWhen::AfterAnotherFolderWasSet) {
                // The scan already begun is for the old folder and has to be given up. The tree
                // compared below must be that of the new folder, without any mixture of the two.
                database.SetDatabaseFolder(other);
            }
            if (when == TWhen::Never) {
                continue;  // destroyed with its scan held: no report, no hang
            }
            // StartInit returns true although the work may be done, since to the caller the scan
            // begins here. The second call is refused, as with a scan that was not started ahead.
            ASSERT_TRUE(database.StartInit());
            EXPECT_FALSE(database.StartInit());
            EXPECT_TRUE(database.IsInitializing());
            ASSERT_TRUE(ServeUntil([&] { return database.IsInitialized(); }));
            GetMainThreadInvoker().ProcessPending();
            EXPECT_EQ(TreeSummary(*database.GetRoot()),
                      when == TWhen::AfterAnotherFolderWasSet ? otherTree : sampleTree);
        }
        GetMainThreadInvoker().ProcessPending();
        if (when == TWhen::Never) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // The start notice, rising percentages up to 100, the end once.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(), "start");
        EXPECT_EQ(events.back(), "end");
        EXPECT_EQ(events[events.size() - 2], "100");
        // Starts below 0 so that a first notice of 0 percent passes. Equal neighbours are allowed,
        // falling ones are not. The loop leaves out the first and last event because std::stoi
        // would throw on their words.
        int last = -1;
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            const int percent = std::stoi(events[i]);
            EXPECT_GE(percent, last);
            last = percent;
        }
        if (when == TWhen::AfterItsEnd) {
            // With the scan over before StartInit, its single steps are not played back: one
            // notice of 100 stands between start and end.
            EXPECT_EQ(events, (std::vector<std::string>{"start", "100", "end"}));
        }
    }
}

TEST(FolderScan, SettersAreIgnoredOnceTheScanStarted)
{
    TRQLiteDatabase database;
    database.SetDatabaseFolder("/tmp/some");
    // The folder text always ends with a separator, which callers rely on when they append a file
    // name. Until the scan starts the folder may be set again, as the next line does.
    EXPECT_EQ(database.GetDatabaseFolderText(), "/tmp/some/");
    database.SetDatabaseFolder("/nonexistent-folder");
    database.StartInit();
    database.SetFileMask("*.bmp");
    database.SetDatabaseFolder("/tmp");
    EXPECT_EQ(database.GetFileMask(), "*.*");
    EXPECT_EQ(database.GetDatabaseFolderText(), "/nonexistent-folder/");
    // Waits for the end so that the scan of the missing folder is finished before the database
    // leaves its scope.
    ServeUntil([&] { return database.IsInitialized(); });
}

TEST(GuidMapper, SameGuidInAnyCaseMapsToOneNewGuid)
{
    TRQLiteGuidMapper mapper;
    // The mapper must ignore case, so the second call finds the entry of the first. An empty GUID
    // stays empty and makes no entry, which is why the count is 1 after three calls.
    const std::string first = mapper.GetMappedGuid(0, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    EXPECT_EQ(mapper.GetMappedGuid(0, "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"), first);
    EXPECT_NE(first, "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    EXPECT_EQ(mapper.GetMappedGuid(0, ""), "");
    EXPECT_EQ(mapper.GetCount(), 1u);
}

TEST(ScanFormats, ExtensionsMapToFormatCodes)
{
    RegisterAllImageFormats();
    // The extension is expected with its dot and in any case: .JPG and .jpeg give the same code,
    // while "jp2" without the dot gives 0, the answer for anything unknown.
    const struct {
        const char* extension;
        int code;
    } cases[] = {
        {".JPG", 3}, {".jpeg", 3}, {".d12", 1}, {".D32", 1}, {".dcm", 9}, {".jp2", 2}, {".j2k", 2}, {".J2C", 2},
        {".jph", 2}, {".jhc", 2},  {".png", 4}, {".mng", 5}, {".tiff", 7}, {".bmp", 8}, {".", 0},  {".txt", 0},
        {"", 0},     {"jp2", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LiteFormatOfExtension(c.extension), c.code) << c.extension;
    }
    // Every extension of the format table has a code: the scan lists every
    // file the table loads.
    for (int i = 0; i < CImageFormatContainer::GetFormatCount(); ++i) {
        const CImageFormatContainer::tFmtEntry* format = CImageFormatContainer::GetFormat(i);
        // An entry without a load function cannot open files, so the scan need not know its
        // extensions.
        if (!format->load) {
            continue;
        }
        std::string extensions = format->extensions;
        // Cuts the list at its semicolons. For "jpg;jpeg" the first round takes 0 to 3, the second
        // 4 to 8, then start is 9 and the loop ends. At the last piece find returns npos, which
        // std::min turns into the length.
        for (std::size_t start = 0; start <= extensions.size();) {
            const std::size_t end = std::min(extensions.find(';', start), extensions.size());
            const std::string extension = "." + extensions.substr(start, end - start);
            EXPECT_NE(LiteFormatOfExtension(extension), 0) << extension;
            start = end + 1;
        }
    }
}

// JPEG 2000 files under each extension the format table loads them by (JP2
// files and raw codestreams) are listed and read.
TEST(ScanFormats, EveryJpeg2000ExtensionIsListed)
{
    RegisterAllImageFormats();
    TempDir dir;
    CSafePtr<CImage> picture = MakeIntraoralImage(24, 16, 3);
    const std::string jp2 = dir.Path() + "/a.jp2";
    SaveJpeg2000Image(jp2.c_str(), picture.Get(), nullptr);
    std::ifstream in(jp2, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string codestream;
    // The jp2c box of a JP2 file holds the bare codestream, so its data written alone makes a
    // valid raw file without a second encoder.
    for (const sJp2Box& box : ReadJp2Boxes(file, false)) {
        if (box.type == "jp2c") {
            codestream = box.data;
        }
    }
    ASSERT_FALSE(codestream.empty());
    std::ofstream(dir.Path() + "/b.j2k", std::ios::binary) << codestream;
    std::ofstream(dir.Path() + "/c.j2c", std::ios::binary) << codestream;
    // d.jph gets the whole JP2 file while the other new files get the raw codestream, so the
    // reader has to recognize the form by the content and not by the extension.
    std::ofstream(dir.Path() + "/d.jph", std::ios::binary) << file;
    std::ofstream(dir.Path() + "/e.JHC", std::ios::binary) << codestream;
    std::ofstream(dir.Path() + "/notes.txt") << "ignored";

    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path();
    thread.ReadThreads = 1;
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    ASSERT_TRUE(thread.ReadFileInfos(files));
    std::vector<std::string> names;
    for (const TRQLiteDBFile& listed : files) {
        SCOPED_TRACE(listed.Name);
        names.push_back(listed.Name);
        EXPECT_EQ(listed.Format, 2);
        EXPECT_TRUE(listed.Valid);
        CImageFormatContainer container;
        CSafePtr<CImage> loaded = container.Load(listed.GetFileName().c_str(), false);
        ASSERT_TRUE(loaded.IsValid());
        EXPECT_EQ(loaded->width, 24u);
        EXPECT_EQ(loaded->height, 16u);
    }
    // Sorted because the order of the listing is not what this test is about.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jp2", "b.j2k", "c.j2c", "d.jph", "e.JHC"}));
}

// A baseline TIFF file of 2 x 2 grey 8-bit pixels, little-endian, whose
// image description is the text given.
std::string TiffWithDescription(const std::string& description)
{
    // The length is given because the text contains a zero byte; without it the string would end
    // after three characters and all offsets below would be wrong.
    std::string file("II*\0", 4);
    auto put16 = [&file](unsigned v) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](unsigned v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::string text = description + '\0';
    // The pixels follow the 8-byte header, the text follows the four pixels, and the directory
    // starts at the next even offset. "Created with GIMP" has 17 characters and a zero, 18 bytes:
    // 12 + 18 = 30, already even. With 13 bytes 25 becomes 26.
    const unsigned pixelsAt = 8, textAt = 12, directoryAt = static_cast<unsigned>(12 + text.size() + 1) & ~1u;
    put32(directoryAt);
    file += std::string("\x00\x40\x80\xFF", 4);
    file += text;
    // Fills up to the offset already written in the header; without the padding byte an odd text
    // would put the directory one byte too early.
    file.resize(directoryAt, '\0');
    // Each row is tag, type, count and value, in the rising order of tags TIFF asks for. The
    // text's value is its offset, which is right only for texts over four bytes including the
    // zero; shorter ones would have to stand in the field itself.
    const unsigned tags[][4] = {{256, 3, 1, 2},  {257, 3, 1, 2},        {258, 3, 1, 8},
                                {259, 3, 1, 1},  {262, 3, 1, 1},        {270, 2, unsigned(text.size()), textAt},
                                {273, 4, 1, pixelsAt}, {277, 3, 1, 1}, {278, 3, 1, 2}, {279, 4, 1, 4}};
    put16(static_cast<unsigned>(std::size(tags)));
    for (const auto& tag : tags) {
        put16(tag[0]);
        put16(tag[1]);
        put32(tag[2]);
        // A 16-bit value may be written as 32 bits here because the file is little-endian: the
        // value comes first in the field and the rest is zero.
        put32(tag[3]);
    }
    put32(0);
    return file;
}

// A JP2 file of this program whose XML box holds the text given.
std::string Jp2WithXmlBox(const std::string& xml)
{
    // The process id keeps test programs that run at the same time from overwriting each other's
    // file, which is removed as soon as it has been read.
    const std::string path = (std::filesystem::temp_directory_path() / ("xmlbox_" + std::to_string(::getpid()) + ".jp2")).string();
    CSafePtr<CImage> picture = MakeIntraoralImage(8, 8, 5);
    SaveJpeg2000Image(path.c_str(), picture.Get(), nullptr);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    std::string file;
    auto box = [&file](const std::string& type, const std::string& data) {
        // The length of a box counts its own 8 bytes of length and type and is written high byte
        // first. "made by a scanner" has 17 characters, so the box begins with 00 00 00 19, which
        // is 25.
        const std::uint32_t length = static_cast<std::uint32_t>(data.size() + 8);
        for (int shift = 24; shift >= 0; shift -= 8)
            file += static_cast<char>((length >> shift) & 0xFF);
        file += type + data;
    };
    // The program's own XML box is left out and the given one added at the end, so the file has
    // one such box and the reader cannot find the genuine text first.
    for (const sJp2Box& part : ReadJp2Boxes(saved, false))
        if (part.type != "xml ")
            box(part.type, part.data);
    box("xml ", xml);
    return file;
}

// A JP2 file of this program (a grey picture) whose codestream and JP2 header
// boxes the given functions change.
std::string Jp2Changed(const std::function<void(std::string& codestream)>& changeCodestream,
                       const std::function<void(std::vector<sJp2Box>& header)>& changeHeader = nullptr)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("form_" + std::to_string(::getpid()) + ".jp2")).string();
    CSafePtr<CImage> picture = MakeIntraoralImage(8, 8, 5);
    SaveJpeg2000Image(path.c_str(), picture.Get(), nullptr);
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // Works out the length from the data each time, so a box whose content was changed gets a
    // matching length.
    auto boxOf = [](const std::string& type, const std::string& data) {
        std::string box;
        const std::uint32_t length = static_cast<std::uint32_t>(data.size() + 8);
        for (int shift = 24; shift >= 0; shift -= 8)
            box += static_cast<char>((length >> shift) & 0xFF);
        return box + type + data;
    };
    std::string file;
    for (sJp2Box& part : ReadJp2Boxes(saved, false)) {
        if (part.type == "jp2c" && changeCodestream)
            changeCodestream(part.data);
        // The header is a box of boxes: its children are taken apart, changed and put together
        // again before the outer box is written, so that the outer length covers any child added.
        // An empty function leaves its part as it was.
        if (part.type == "jp2h" && changeHeader) {
            std::vector<sJp2Box> children = ReadJp2Boxes(part.data, false);
            changeHeader(children);
            part.data.clear();
            for (const sJp2Box& child : children)
                part.data += boxOf(child.type, child.data);
        }
        file += boxOf(part.type, part.data);
    }
    return file;
}

// Component entries of the SIZ marker: (Ssiz, XRsiz, YRsiz) at 42 + 3c.
void AddSizComponents(std::string& codestream, unsigned count)
{
    // The bytes are read as unsigned because char may be signed, and a value from 0x80 up would
    // then turn negative and spoil the sum. The component count stands at 40 and the segment's
    // length at 4, both high byte first.
    const unsigned components = (static_cast<unsigned char>(codestream[40]) << 8) | static_cast<unsigned char>(codestream[41]);
    const unsigned length = (static_cast<unsigned char>(codestream[4]) << 8) | static_cast<unsigned char>(codestream[5]);
    codestream.insert(42 + 3 * components, std::string(3 * count, '\0'));
    // The new entries copy the first component's, so depth and sampling agree and the number of
    // components is the only thing to refuse. With one component and count 3, nine bytes go in at
    // 45, the count becomes 4 and the length grows by 9.
    for (unsigned k = 0; k < count; ++k)
        codestream.replace(42 + 3 * (components + k), 3, codestream.substr(42, 3));
    codestream[40] = static_cast<char>((components + count) >> 8);
    codestream[41] = static_cast<char>((components + count) & 0xFF);
    codestream[4] = static_cast<char>((length + 3 * count) >> 8);
    codestream[5] = static_cast<char>((length + 3 * count) & 0xFF);
}

// JPEG 2000 pictures whose form the reader does not decode (more than three
// components, subsampled or signed components, a palette without its
// component mapping, another colour space) are named by the scan with the
// load's own refusal, read from the header; the picture is still listed.
TEST(ScanFormats, Jpeg2000FormsTheLoadRefusesAreNamedByTheScan)
{
    RegisterAllImageFormats();
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    // Each case changes one property of an otherwise good file, so the refusal can have one cause.
    // Offsets 42 and 43 are the first component's depth byte, whose top bit marks signed values,
    // and its horizontal sampling step.
    const Case cases[] = {
        {"four.jp2", Jp2Changed([](std::string& c) { AddSizComponents(c, 3); }), "(4 components)"},
        {"subsampled.jp2", Jp2Changed([](std::string& c) { c[43] = 2; }), "(subsampled components)"},
        {"signed.jp2", Jp2Changed([](std::string& c) { c[42] = static_cast<char>(c[42] | 0x80); }),
         "(signed components)"},
        {"palette.jp2",
         Jp2Changed(nullptr,
                    [](std::vector<sJp2Box>& header) {
                        // Adds a palette and no cmap box to go with it. The length 6 is stated
                        // because the data begins with a zero byte.
                        header.push_back({"pclr", std::string("\x00\x02\x01\x07\x00\xFF", 6)});
                    }),
         "(palette without component mapping)"},
        {"cmyk.jp2",
         Jp2Changed(nullptr,
                    [](std::vector<sJp2Box>& header) {
                        // Changes the colour box in place instead of adding a second one, which a
                        // reader might ignore. The last four bytes are the number of the colour
                        // space, 0x0C or 12, the one the refusal has to name.
                        for (sJp2Box& box : header)
                            if (box.type == "colr")
                                box.data = std::string("\x01\x00\x00\x00\x00\x00\x0C", 7);
                    }),
         "(colour space 12)"},
    };
    TempDir dir;
    for (const Case& c : cases)
        std::ofstream(dir.Path() + "/" + c.name, std::ios::binary) << c.bytes;
    // The control: taken apart and put together without a change, it must load and have no note.
    // This shows that the rebuilding itself is not what the other files are refused for.
    std::ofstream(dir.Path() + "/good.jp2", std::ios::binary) << Jp2Changed(nullptr);
    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path();
    thread.ReadThreads = 1;
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    ASSERT_TRUE(thread.ReadFileInfos(files));
    for (const TRQLiteDBFile& file : files) {
        SCOPED_TRACE(file.Name);
        EXPECT_TRUE(file.Valid);
        std::string refusal;
        // Loading the same file gives the text to compare with, so the scan's note is held to the
        // loader's real words and not to a copy kept in the test.
        try {
            CImageFormatContainer().Load(file.GetFileName().c_str(), false);
        } catch (const eExcptAny& e) {
            refusal = e.GetMessage();
        }
        if (file.Name == "good.jp2") {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(file.Problem, "");
            continue;
        }
        const auto c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) { return file.Name == k.name; });
        ASSERT_NE(c, std::end(cases));
        EXPECT_NE(refusal.find(file.GetFileName() + " " + c->cause), std::string::npos) << refusal;
        EXPECT_EQ(file.Problem, refusal + " The image is listed, but cannot be shown.");
    }
}

// Another program's text where this program keeps its image XML (a TIFF's
// image description, a JPEG 2000 XML box) is foreign text, not damage: the
// file is listed without a note. This program's image XML that does not
// parse keeps its note.
TEST(ScanFormats, ForeignDescriptionTextIsNoDamage)
{
    RegisterAllImageFormats();
    const std::string damaged = "The image description in the file is damaged; the image is shown without its data.";
    struct Case {
        const char* name;
        std::string bytes;
        bool noted;
    };
    // The root element decides, not whether the text parses: otherxml.tif is cut off too but
    // begins with another root, so it gets no note. owndeclared.tif has a declaration, a line
    // break and a blank inside the tag, and must still be known as the program's own.
    const Case cases[] = {
        {"editor.tif", TiffWithDescription("Created with GIMP"), false},
        {"camera.tif", TiffWithDescription("NIKON D750  "), false},
        {"library.tif", TiffWithDescription("{\"shape\": [2, 2], \"dtype\": \"uint8\"}"), false},
        {"xmp.tif", TiffWithDescription("<?xml version=\"1.0\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>"), false},
        {"otherxml.tif", TiffWithDescription("<OME><Image ID=\"1\">"), false},
        {"owncut.tif", TiffWithDescription("<image><general><Attribute name=\"modality\">intra"), true},
        {"owndeclared.tif", TiffWithDescription("<?xml version=\"1.0\"?>\n<image ><general"), true},
        {"gml.jp2", Jp2WithXmlBox("<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\"/>"), false},
        {"text.jp2", Jp2WithXmlBox("made by a scanner"), false},
        {"owncut.jp2", Jp2WithXmlBox("<image><general"), true},
    };
    TempDir dir;
    for (const Case& c : cases)
        std::ofstream(dir.Path() + "/" + c.name, std::ios::binary) << c.bytes;
    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path();
    thread.ReadThreads = 1;
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    ASSERT_EQ(files.size(), std::size(cases));
    ASSERT_TRUE(thread.ReadFileInfos(files));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = std::find_if(files.begin(), files.end(), [&](const TRQLiteDBFile& f) { return f.Name == c.name; });
        ASSERT_NE(file, files.end());
        EXPECT_TRUE(file->Valid);
        EXPECT_EQ(file->Problem, c.noted ? damaged : std::string());
        // Every one of them opens.
        CImageFormatContainer container;
        // Declared outside the assertion because ASSERT_NO_THROW puts its statement in a block of
        // its own, where a variable declared there would end.
        CSafePtr<CImage> loaded;
        ASSERT_NO_THROW(loaded = container.Load(file->GetFileName().c_str(), false));
        ASSERT_TRUE(loaded.IsValid());
    }
}

}  // namespace

// The export blocks that consecutive files carry alike are held once; blocks
// that differ anywhere, and each file's own series record, stay separate.
TEST(FolderScanBlocks, EqualBlocksOfConsecutiveFilesAreSharedOthersKept)
{
    // Builds one file's description. The image_series block is the same text in all of them on
    // purpose: it must stay separate even though nothing in it differs.
    auto parse = [](const std::string& study, const std::string& entries) {
        tXmlTreeNodePtr xml(new CXmlTreeNode());
        EXPECT_TRUE(xml->ParseXml("<image><general><Attribute name=\"modality\">intra</Attribute></general>"
                                  "<exported_images export_type=\"patient\">" +
                                      entries +
                                      "<current_series modality=\"intra\"><file index=\"0\">a.d32</file>"
                                      "<image_series><Attribute name=\"guid\">g</Attribute></image_series>" +
                                      study +
                                      "<patient><Attribute name=\"last_name\">Lind</Attribute></patient>"
                                      "</current_series></exported_images></image>",
                                  false));
        return xml;
    };
    const std::string study = "<study><Attribute name=\"DICOM_instance_uid\">1.2</Attribute></study>";
    const std::string otherStudy = "<study><Attribute name=\"DICOM_instance_uid\">1.3</Attribute></study>";
    const std::string entryB = "<series modality=\"intra\"><file index=\"0\">b.d32</file></series>";
    const std::string entryC = "<series modality=\"intra\"><file index=\"0\">c.d32</file></series>";
    // The first two files list the same two entries in opposite order, and the third differs in
    // its study alone, so one set of files covers equal, moved and differing blocks.
    tXmlTreeNodePtr first = parse(study, entryB + entryC);
    tXmlTreeNodePtr second = parse(study, entryC + entryB);
    tXmlTreeNodePtr third = parse(otherStudy, entryB);

    TRQLiteBlockSharer sharer;
    sharer.ShareBlocks(*first);
    sharer.ShareBlocks(*second);
    sharer.ShareBlocks(*third);
    // Returns the raw pointer, so the comparisons below ask whether two trees hold the very same
    // node, not whether their content is equal.
    auto block = [](const tXmlTreeNodePtr& xml, const std::string& path) { return GetChildPath(xml, path).Get(); };
    const std::string current = "exported_images/current_series/";
    EXPECT_EQ(block(first, current + "study"), block(second, current + "study"));
    EXPECT_NE(block(second, current + "study"), block(third, current + "study"));
    EXPECT_EQ(block(first, current + "patient"), block(second, current + "patient"));
    // The third file's patient is shared although its study is not: blocks are matched one by one,
    // and a difference in one does not hold back its neighbours.
    EXPECT_EQ(block(second, current + "patient"), block(third, current + "patient"));
    EXPECT_NE(block(first, current + "image_series"), block(second, current + "image_series"));
    // Entries are matched wherever they stand in the index.
    EXPECT_EQ(first->GetChild("exported_images")->GetChild("series", 0).Get(),
              second->GetChild("exported_images")->GetChild("series", 1).Get());
    EXPECT_EQ(first->GetChild("exported_images")->GetChild("series", 1).Get(),
              second->GetChild("exported_images")->GetChild("series", 0).Get());
    // After the sharing each file must still read its own value. A match on something less than
    // the whole block would give the third file the study 1.2.
    EXPECT_EQ(GetChildPath(third, current + "study")->GetAttributeChildValue("DICOM_instance_uid"), "1.3");
    EXPECT_EQ(GetChildPath(first, current + "study")->GetAttributeChildValue("DICOM_instance_uid"), "1.2");
}

// The patient and study records made from a file's blocks equal the records
// that taking the blocks' text gives: same XML and same modified marks.
TEST(FolderScanRecords, RecordsFromBlocksEqualRecordsFromTheirText)
{
    // Holds what a shortcut past the text could treat differently: blanks round the GUID, an
    // escaped character, a CDATA section, an empty element and a nested one with an attribute.
    const std::string patientXml =
        "<patient><Attribute name=\"guid\"> 6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b </Attribute>"
        "<Attribute name=\"last_name\">Lind &amp; Co</Attribute><Attribute name=\"comment\"><![CDATA[a<b]]></Attribute>"
        "<empty_element/><nested kind=\"x\"><inner>t</inner></nested></patient>";
    const std::string studyXml = "<study><Attribute name=\"patient_guid\">0f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b</Attribute>"
                                 "<Attribute name=\"DICOM_instance_uid\">1.2.3</Attribute><empty_element/></study>";
    TRQLiteDBFile file;
    file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
    ASSERT_TRUE(file.Xml->ParseXml("<image><exported_images export_type=\"patient\"><current_series>" + patientXml +
                                       studyXml + "</current_series></exported_images></image>",
                                   false));

    // A std::function because the comparison calls itself by name, which a lambda held in an auto
    // variable cannot do. The child counts are asserted before the children are visited by index,
    // so a missing child ends this level instead of reading past the end.
    std::function<void(const CXmlTreeNode&, const CXmlTreeNode&)> sameMarks = [&](const CXmlTreeNode& a,
                                                                                  const CXmlTreeNode& b) {
        EXPECT_EQ(a.IsModified(), b.IsModified()) << a.GetName();
        ASSERT_EQ(a.GetChildCount(), b.GetChildCount());
        for (std::size_t i = 0; i < a.GetChildCount(); ++i) {
            sameMarks(*a.GetChildAt(i), *b.GetChildAt(i));
        }
    };

    CSafePtr<CPatient> patient;
    ASSERT_TRUE(ReadPatient(file, patient));
    CPatient fromText(CGuid(std::string("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b")));
    fromText.SetXml(GetChildPath(file.Xml, "exported_images/current_series/patient")->GetXml());
    EXPECT_EQ(patient->GetXml(), fromText.GetXml());
    sameMarks(patient->GetXmlNode(), fromText.GetXmlNode());

    const CGuid patientGuid(std::string("11111111-2222-4333-8444-555555555555"));
    CSafePtr<CStudy> study;
    ASSERT_TRUE(ReadStudy(file, patientGuid, study));
    // The study block carries no GUID, so the record made from it has one of its own. The
    // comparison record takes that one over; with a new GUID the two texts could never be equal.
    CStudy studyFromText(patientGuid, study->GetGuid());
    studyFromText.SetXml(GetChildPath(file.Xml, "exported_images/current_series/study")->GetXml());
    EXPECT_EQ(study->GetXml(), studyFromText.GetXml());
    // The block names another patient. The GUID passed to ReadStudy wins, so a study always points
    // at the patient it is placed under.
    EXPECT_EQ(study->GetValue("patient_guid"), patientGuid.GetString());
    sameMarks(study->GetXmlNode(), studyFromText.GetXmlNode());
}

namespace {

// The full-mouth series of the bundled folder's patients come with the
// thumbnail file their export names: the series' pictures in their slots,
// not the black square of a series without one. The thumbnail files are no
// images of the patients.
TEST(FolderScan, SampleFolderFullMouthSeriesOfPatientsHaveTheirPictureAsThumbnail)
{
    RegisterAllImageFormats();
    TempDir dir;
    const SampleFolderSummary summary = WriteSampleFolder(dir.Path());
    auto database = Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    int placed = 0;
    int seen = 0;
    for (const auto& patient : root.GetPatients()) {
        for (const auto& study : patient->GetStudyNodes()) {
            // Counted before the unknown patient is skipped, so that the total below covers the
            // whole tree.
            placed += ImageCount(*study);
            if (patient.get() == root.GetUnknownPatient()) {
                continue;  // a full-mouth-series export names no thumbnail file
            }
            for (const auto& fms : study->GetFMSNodes()) {
                ++seen;
                const std::string name = patient->GetPatient()->GetLastName();
                EXPECT_NE(fms->GetThumbFile().find("_thumb."), std::string::npos) << name;
                const CSafePtr<CImage> thumbnail = fms->GetThumbnail();
                ASSERT_TRUE(thumbnail.Get()) << name;
                EXPECT_GT(thumbnail->width, 100u) << name;
                long lit = 0;
                long dark = 0;
                const unsigned char* pixels = thumbnail->GetFrameBuffer(0);
                for (unsigned i = 0; i < thumbnail->frameSize; ++i) {
                    // Bright and dark bytes are counted separately, as both are needed: a black
                    // square fails the first check, and an empty white template without pictures
                    // fails the second.
                    lit += pixels[i] > 200 ? 1 : 0;
                    dark += pixels[i] < 100 ? 1 : 0;
                }
                // The white template and the slots' pictures on it.
                EXPECT_GT(lit, static_cast<long>(thumbnail->frameSize / 10)) << name;
                EXPECT_GT(dark, static_cast<long>(thumbnail->frameSize / 50)) << name;
            }
        }
    }
    EXPECT_EQ(seen, 4);
    // Thumbnail files placed as pictures would push the sum above the number of image files, so
    // equality shows that they were recognized.
    EXPECT_EQ(placed, summary.Files);
    EXPECT_EQ(root.GetPatientCount(), 5);

    // One patient's files with its thumbnail file alone: that patient alone.
    TempDir single;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        // rfind with position 0 tries the start of the name alone, so this asks whether the name
        // begins with the text.
        if (entry.path().filename().string().rfind("Tanaka", 0) == 0) {
            std::filesystem::copy_file(entry.path(), std::filesystem::path(single.Path()) / entry.path().filename());
            ++files;
        }
    }
    ASSERT_EQ(files, 6);
    auto alone = Scan(single.Path());
    EXPECT_EQ(alone->GetRoot()->GetPatientCount(), 1);
    // If the thumbnail file were taken for a picture without records, it would land under an
    // unknown patient, so none may exist here.
    EXPECT_EQ(alone->GetRoot()->GetUnknownPatient(), nullptr);
}

}  // namespace

}  // namespace scan_test
