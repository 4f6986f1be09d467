// The scan builds its tree while its read threads are still reading, with
// part of the placing done ahead on the read threads. The tree must be the
// one that reading every file first and then building gives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcvrui.h>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteRecordBuilders.h"
#include "database/RQLiteDatabase.h"
#include "database/RecordXml.h"
#include "dicomconv/DcmDataUtils.h"
#include "support/dicom/DicomFixtures.h"
#include "image/ImageD32.h"
#include "image/dicom/ImageDcm.h"
#include "image/XmlChildren.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

namespace scan_pipeline_test {

namespace {

using namespace dbtest;
using namespace dbsample;

// Every node with its flags, attributes, value and children.
void DumpPipelineNode(const CXmlTreeNode& node, std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node.GetName();
    out += node.IsAttributeChild() ? " [a]" : "";
    out += node.IsCData() ? " [c]" : "";
    out += node.IsModified() ? " [m]" : "";
    // Which lists the node has, empty or not (the packed form keeps that).
    out += node.GetAttributes() ? " [t]" : "";
    out += node.GetChildren() ? " [l]" : "";
    if (const tXmlNodeAttributes* attributes = node.GetAttributes()) {
        for (const tXmlNodeAttribute& attribute : *attributes) {
            out += " " + attribute.Name + "=" + attribute.Value;
        }
    }
    out += " = " + node.GetOwnValue() + "\n";
    if (const tXmlTreeNodeList* children = node.GetChildren()) {
        for (const tXmlTreeNodePtr& child : *children) {
            DumpPipelineNode(*child, out, depth + 1);
        }
    }
}

std::string DumpPipelineXml(const CXmlTreeNode* node)
{
    std::string out;
    if (node) {
        DumpPipelineNode(*node, out, 2);
    } else {
        out = "    (none)\n";
    }
    return out;
}

std::string DumpPipelineXml(const tXmlTreeNodePtr& node) { return DumpPipelineXml(node.Get()); }

// The whole tree as text. GUIDs and UIDs the scan makes anew differ from run
// to run: each is replaced by the place of its first use, so that links
// between records still have to agree.
std::string WithMadeIdsByPlace(const std::string& out);

std::string DumpPipelineTree(TRQLiteDBRoot& root)
{
    std::string out;
    for (const auto& patient : root.GetPatients()) {
        out += "patient\n" + DumpPipelineXml(&patient->GetPatient()->GetXmlNode());
        for (const auto& study : patient->GetStudyNodes()) {
            out += " study\n" + DumpPipelineXml(&study->GetStudy()->GetXmlNode());
            for (const auto& series : study->GetSeriesNodes()) {
                out += "  series thumb=" + series->GetThumbFile() + "\n" + DumpPipelineXml(series->GetSeries()->GetInfo());
                for (int i = 0; i < series->GetImageCount(); ++i) {
                    TRQLiteDBImage* image = series->GetImage(i);
                    out += "   image " + image->GetFileName() + " format " + std::to_string(image->GetFormat()) +
                           (image->IsSingleFrame() ? " single" : " frames") + "\n" +
                           DumpPipelineXml(image->GetSharedXml());
                }
            }
            for (const auto& fms : study->GetFMSNodes()) {
                out += "  fms thumb=" + fms->GetThumbFile() + "\n" + DumpPipelineXml(fms->GetFms()->GetXmlNode());
            }
        }
    }
    for (const auto& vt : root.GetVTStudies()) {
        out += "vt " + vt->GetGuid();
        for (const TRQLiteDBSeries* series : vt->GetSeriesList()) {
            out += " " + series->GetGuid();
        }
        out += "\n";
    }
    return WithMadeIdsByPlace(out);
}

// GUIDs and UIDs made anew replaced by the place of their first use; patient
// IDs made from the clock named as such.
std::string WithMadeIdsByPlace(const std::string& out)
{
    const std::regex made(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|1\\.2\\.999\\.[0-9.]+");
    std::map<std::string, std::string> places;
    std::string result;
    auto last = out.cbegin();
    for (std::sregex_iterator it(out.begin(), out.end(), made), end; it != end; ++it) {
        result.append(last, out.cbegin() + it->position());
        auto found = places.emplace(it->str(), "#" + std::to_string(places.size())).first;
        result += found->second;
        last = out.cbegin() + it->position() + it->length();
    }
    result.append(last, out.cend());
    // Patients made without an ID get one from the clock.
    return std::regex_replace(result, std::regex("patient_id \\[a\\] \\[m\\] = [0-9]{17}"), "patient_id (from the clock)");
}

// A folder of the sample exports (patients, full-mouth series, tomography
// studies, single images) three times over, with files that cannot be read
// among them: enough files for several runs of every read thread.
void WritePipelineFolder(const std::string& folder)
{
    for (const char* sub : {"a", "b", "c"}) {
        const std::string path = folder + "/" + sub;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        WriteSampleFolder(path);
        std::ofstream(path + "/README") << "not a DICOM file";
        std::ofstream(path + "/broken.d32") << "not an image";
    }
    // Plain images in many runs after the exports.
    CExportFolderWriter writer(folder + "/c");
    // Images without a modality of their own, alone and in exported series
    // that name one: placing writes the series' modality into their XML.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(100 + i);
        writer.WritePlain("u" + n + ".d32", MakeIntraoralImage(8, 6, static_cast<unsigned>(i)), rqitUnknown,
                          "2024-03-01");
        ExportSeries series =
            MakeExportSeries(rqitIntra, {MakeIntraoralImage(8, 6, static_cast<unsigned>(i + 50))}, "2024-03-02");
        series.Modality = rqitUnknown;
        CSafePtr<CPatient> patient = MakePatient("Una", "Known" + n, "U" + n, "1970-01-01", "other");
        CSafePtr<CStudy> study = MakeStudy(patient, "2024-03-02", "Check");
        writer.WriteSingle("s" + n + ".d32", series, patient, study);
    }
    // A full-mouth-series export whose pictures name no modality: placing
    // puts the export's blocks back into its first file's XML, then writes
    // the series' modality into the XML of each picture.
    std::vector<ExportSeries> fmsSeries;
    for (unsigned i = 0; i < 3; ++i) {
        fmsSeries.push_back(MakeExportSeries(rqitUnknown, {MakeIntraoralImage(8, 6, 300 + i)}, "2024-03-03"));
    }
    ExportFms fms;
    fms.SlotSeries = {0, 1, 2};
    CSafePtr<CPatient> fmsPatient = MakePatient("Ina", "Slots", "F1", "1971-02-03", "female");
    writer.WriteFmsExport("fms_unknown", fmsSeries, fms, fmsPatient, MakeStudy(fmsPatient, "2024-03-03", "Round"));
    // A whole-patient export of a reconstruction that names its slice-scout
    // picture (a plain picture beside it): placing gives the series the scout.
    writer.WritePlain("scout_r.d32", MakeIntraoralImage(8, 6, 400), rqitIntra, "2024-03-04");
    std::vector<ExportSeries> reconstruction;
    reconstruction.push_back(MakeExportSeries(rqitReconstruction, {MakeVolume(8, 8, 3, 401)}, "2024-03-04"));
    reconstruction.back().SliceScoutFile = "scout_r.d32";
    CSafePtr<CPatient> volumePatient = MakePatient("Rei", "Volume", "R1", "1980-04-05", "male");
    writer.WritePatientExport("reco", reconstruction, {}, volumePatient,
                              MakeStudy(volumePatient, "2024-03-04", "Scan"));
    for (int i = 0; i < 120; ++i) {
        writer.WritePlain("z" + std::to_string(1000 + i) + ".d32", MakeIntraoralImage(8, 6, static_cast<unsigned>(i)),
                          rqitIntra, "2024-02-0" + std::to_string(1 + i % 9));
    }
}

// A scan of the folder and below on `threads` readers.
void SetUpScan(TRQLiteDBInitThread& thread, const std::string& folder, unsigned threads)
{
    thread.Folder = folder;
    thread.Recursive = true;
    thread.ReadThreads = threads;
}

std::string ScanThenBuild(const std::string& folder)
{
    TRQLiteDBInitThread thread;
    SetUpScan(thread, folder, 1);
    thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
    TRQLiteDBFileVector files;
    EXPECT_TRUE(thread.ListFiles(files));
    EXPECT_TRUE(thread.ReadFileInfos(files));
    thread.BuildTree(files);
    GetMainThreadInvoker().ProcessPending();
    return DumpPipelineTree(*thread.GetRoot());
}

// The folder scanned by the thread, building while reading; the thread holds
// the tree and the problems.
void BuildWhileReading(TRQLiteDBInitThread& thread, const std::string& folder, unsigned threads)
{
    SetUpScan(thread, folder, threads);
    thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
    TRQLiteDBFileVector files;
    EXPECT_TRUE(thread.ListFiles(files));
    thread.ReadAndBuild(files);
    GetMainThreadInvoker().ProcessPending();
}

std::string ScanWhileBuilding(const std::string& folder, unsigned threads, std::size_t* problems = nullptr)
{
    TRQLiteDBInitThread thread;
    BuildWhileReading(thread, folder, threads);
    if (problems) {
        *problems = thread.GetProblems().size();
    }
    return DumpPipelineTree(*thread.GetRoot());
}

TEST(FolderScanPipeline, BuildingWhileReadingGivesTheTreeOfReadingFirst)
{
    TempDir dir;
    WritePipelineFolder(dir.Path());
    const std::string expected = ScanThenBuild(dir.Path());
    ASSERT_NE(expected.find("fms"), std::string::npos);
    ASSERT_NE(expected.find("vt "), std::string::npos);
    ASSERT_NE(expected.find("scout_image_guid"), std::string::npos);
    for (unsigned threads : {1u, 2u, 4u, 7u}) {
        SCOPED_TRACE(threads);
        std::size_t problems = 0;
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads, &problems), expected);
        EXPECT_EQ(problems, 3u);  // the damaged images, one per folder
    }
}

// The hashes a listing makes for the file lookup serve only the list it made:
// a tree built from another list of as many files (the same folder's
// content elsewhere, read by another scan) finds every file an export names
// as the scan that listed them would, the slice-scout picture that lies
// away from its export among them.
TEST(FolderScanPipeline, ListingHashesServeOnlyTheListTheyWereMadeFor)
{
    TempDir first, second;
    WritePipelineFolder(first.Path());
    WritePipelineFolder(second.Path());
    std::size_t expectedProblems = 0;
    const std::string expected = ScanWhileBuilding(second.Path(), 1, &expectedProblems);
    ASSERT_NE(expected.find("scout_image_guid"), std::string::npos);
    TRQLiteDBInitThread other;
    SetUpScan(other, second.Path(), 1);
    TRQLiteDBFileVector secondFiles;
    ASSERT_TRUE(other.ListFiles(secondFiles));
    // This scan lists the first folder (as many files), then builds from
    // the second folder's list.
    TRQLiteDBInitThread thread;
    SetUpScan(thread, first.Path(), 1);
    thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
    TRQLiteDBFileVector firstFiles;
    ASSERT_TRUE(thread.ListFiles(firstFiles));
    ASSERT_EQ(firstFiles.size(), secondFiles.size());
    thread.ReadAndBuild(secondFiles);
    GetMainThreadInvoker().ProcessPending();
    EXPECT_EQ(DumpPipelineTree(*thread.GetRoot()), expected);
    EXPECT_EQ(thread.GetProblems().size(), expectedProblems);
}

// A practice's folder: many patients of a few single-image series each,
// every file carrying its export's description. The readers read many runs,
// each file's description going back to its reader once placed, whose room
// the reader reads its next files into: whatever file a description's room
// served before, the tree is the one of reading first (descriptions differ
// from patient to patient, and a few patients carry a longer one).
TEST(FolderScanPipeline, ManySmallExportsGiveTheTreeOfReadingFirst)
{
    TempDir dir;
    {
        CExportFolderWriter writer(dir.Path());
        for (int p = 0; p < 90; ++p) {
            const std::string name = (p % 7 == 3 ? std::string(40, 'n') : std::string()) + "Last" + std::to_string(p);
            CSafePtr<CPatient> patient =
                MakePatient("First" + std::to_string(p), name, "ID" + std::to_string(p), "1980-01-01", "other");
            CSafePtr<CStudy> study = MakeStudy(patient, "2024-01-0" + std::to_string(1 + p % 9), "Checkup");
            std::vector<ExportSeries> series;
            for (int k = 0; k < 1 + p % 4; ++k) {
                series.push_back(MakeExportSeries(rqitIntra, {MakeIntraoralImage(8, 6, static_cast<unsigned>(p * 7 + k))},
                                                  "2024-01-0" + std::to_string(1 + k)));
            }
            writer.WritePatientExport("p" + std::to_string(p), series, {}, patient, study);
        }
    }
    const std::string expected = ScanThenBuild(dir.Path());
    ASSERT_NE(expected.find("Last89"), std::string::npos);
    for (unsigned threads : {1u, 3u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
        // A second scan on the same thread (the scan threads are kept) reads
        // the same.
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
    }
}

// Many patients' newest dates, from the dates noted as the building thread
// made their series while four threads read: every patient takes the date of
// its newest series unless its record carries one, as when the whole folder
// is read on one thread before the tree is built.
TEST(FolderScanPipeline, ManyPatientsTakeTheirNewestDatesAsOnOneThread)
{
    TempDir dir;
    constexpr int kPatients = 1100;
    {
        CExportFolderWriter writer(dir.Path());
        for (int p = 0; p < kPatients; ++p) {
            const std::string n = std::to_string(p);
            CSafePtr<CPatient> patient = MakePatient("First" + n, "Last" + n, "ID" + n, "1980-01-01", "other");
            if (p % 9 == 4) {
                patient->SetValue("NewestImage", "2019-02-01");
            }
            CSafePtr<CStudy> study = MakeStudy(patient, "2024-01-01", "Checkup");
            std::vector<ExportSeries> series;
            for (int k = 0; k < 1 + p % 3; ++k) {
                series.push_back(MakeExportSeries(rqitIntra, {MakeIntraoralImage(4, 3, static_cast<unsigned>(p * 3 + k))},
                                                  "2024-0" + std::to_string(1 + (p + 2 * k) % 9) + "-1" +
                                                      std::to_string(k)));
            }
            writer.WritePatientExport("p" + n, series, {}, patient, study);
        }
    }
    const std::string expected = ScanThenBuild(dir.Path());
    EXPECT_EQ(ScanWhileBuilding(dir.Path(), 4), expected);
    TRQLiteDBInitThread thread;
    thread.Folder = dir.Path();
    thread.ReadThreads = 4;
    thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
    TRQLiteDBFileVector files;
    ASSERT_TRUE(thread.ListFiles(files));
    thread.ReadAndBuild(files);
    GetMainThreadInvoker().ProcessPending();
    const auto& patients = thread.GetRoot()->GetPatients();
    ASSERT_EQ(patients.size(), static_cast<std::size_t>(kPatients));
    for (const auto& node : patients) {
        const std::string last = node->GetPatient()->GetLastName();
        SCOPED_TRACE(last);
        const int p = std::stoi(last.substr(4));
        std::string newest;
        for (int k = 0; k < 1 + p % 3; ++k) {
            newest = std::max(newest, "2024-0" + std::to_string(1 + (p + 2 * k) % 9) + "-1" + std::to_string(k));
        }
        EXPECT_EQ(node->GetPatient()->GetValue("NewestImage"), p % 9 == 4 ? std::string("2019-02-01") : newest);
    }
}

// A series record made and packed ahead for the study its export names, whose
// file lands in another study (one of the same instance UID, under another
// identity, read first from another export of the patient), is made again
// with that study: the tree is the one of reading first.
TEST(FolderScanPipeline, SeriesPlacedInAnotherStudyThanItsExportNamesIsMadeForIt)
{
    TempDir dir;
    {
        CExportFolderWriter writer(dir.Path());
        CSafePtr<CPatient> patient = MakePatient("Ana", "Merged", "M1", "1981-02-03", "female");
        CSafePtr<CStudy> first = MakeStudy(patient, "2024-04-01", "Check");
        CSafePtr<CStudy> second = MakeStudy(patient, "2024-04-01", "Check");
        second->SetValue("DICOM_instance_uid", first->GetValue("DICOM_instance_uid"));
        for (int e = 0; e < 2; ++e) {
            std::vector<ExportSeries> series;
            for (int k = 0; k < 3; ++k) {
                series.push_back(MakeExportSeries(
                    rqitIntra, {MakeIntraoralImage(6, 4, static_cast<unsigned>(e * 10 + k))},
                    "2024-04-0" + std::to_string(1 + k)));
            }
            writer.WritePatientExport("e" + std::to_string(e), series, {}, patient, e == 0 ? first : second);
        }
    }
    const std::string expected = ScanThenBuild(dir.Path());
    // One study holds the series of both exports.
    ASSERT_EQ(expected.find(" study\n"), expected.rfind(" study\n"));
    std::size_t series = 0;
    for (std::size_t at = expected.find("  series "); at != std::string::npos; at = expected.find("  series ", at + 1)) {
        ++series;
    }
    EXPECT_EQ(series, 6u);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
    }
}

// Once the tree is built, what the readers made for each file is freed (by
// the reader that made it); the files keep their names and problems, and the
// tree is the one of reading first. The tree and the problems are complete
// when the scan hands them over, which it does once, before the readers free
// their parts.
TEST(FolderScanPipeline, ReadPartsOfTheFilesAreFreedOnceBuilt)
{
    TempDir dir;
    WritePipelineFolder(dir.Path());
    const std::string expected = ScanThenBuild(dir.Path());
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TRQLiteDBInitThread thread;
        SetUpScan(thread, dir.Path(), threads);
        thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
        TRQLiteDBFileVector files;
        ASSERT_TRUE(thread.ListFiles(files));
        int handed = 0;
        std::string treeWhenHanded;
        std::size_t problemsWhenHanded = 0;
        thread.ReadAndBuild(files, [&] {
            ++handed;
            treeWhenHanded = DumpPipelineTree(*thread.GetRoot());
            problemsWhenHanded = thread.GetProblems().size();
        });
        GetMainThreadInvoker().ProcessPending();
        EXPECT_EQ(handed, 1);
        EXPECT_EQ(treeWhenHanded, expected);
        EXPECT_EQ(problemsWhenHanded, 3u);
        EXPECT_EQ(DumpPipelineTree(*thread.GetRoot()), expected);
        EXPECT_EQ(thread.GetProblems().size(), 3u);
        for (const TRQLiteDBFile& file : files) {
            SCOPED_TRACE(file.GetFileName());
            EXPECT_FALSE(file.Name.empty());
            EXPECT_EQ(file.Xml.Get(), nullptr);
            EXPECT_TRUE(file.Export().IsEmpty());
            // The series made ahead (its XML node, packed text, study and
            // identity) goes whole.
            EXPECT_EQ(file.PreparedSeries, nullptr);
            EXPECT_TRUE(file.PreparedImage.Data.empty());
        }
    }
}

// A scan stopped before it has read every file hands nothing over early
// (its run gives its end notice once it has stopped).
TEST(FolderScanPipeline, StoppedScanHandsNoTreeOverBeforeItStops)
{
    TempDir dir;
    WritePipelineFolder(dir.Path());
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TRQLiteDBInitThread thread;
        SetUpScan(thread, dir.Path(), threads);
        thread.SetRoot(std::make_unique<TRQLiteDBRoot>());
        TRQLiteDBFileVector files;
        ASSERT_TRUE(thread.ListFiles(files));
        thread.Terminate();
        int handed = 0;
        thread.ReadAndBuild(files, [&] { ++handed; });
        GetMainThreadInvoker().ProcessPending();
        EXPECT_EQ(handed, 0);
        EXPECT_EQ(thread.GetRoot()->GetPatientCount(), 0);
    }
}

// The scan thread hands its tree over before it frees what it read: the
// tree can be taken once the end notice has come (WaitForTree), before the
// run has ended, and it is the whole tree; the run ends after it. A database
// takes the tree the same way; waiting for its scan thread ends that, and a
// start after it scans afresh.
TEST(FolderScanPipeline, TreeIsTakenBeforeTheRunEnds)
{
    TempDir dir;
    WritePipelineFolder(dir.Path());
    const std::string expected = ScanThenBuild(dir.Path());
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TRQLiteDBInitThread thread;
        SetUpScan(thread, dir.Path(), threads);
        int finished = 0;
        thread.OnFinished = [&](TRQLiteDBInitThread*) { ++finished; };
        thread.Resume();
        thread.WaitForTree();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(thread.IsRunning());
        std::unique_ptr<TRQLiteDBRoot> root;
        ASSERT_TRUE(thread.TakeRoot(root));
        EXPECT_EQ(DumpPipelineTree(*root), expected);
        EXPECT_EQ(thread.GetProblems().size(), 3u);
        thread.WaitFor();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(DumpPipelineTree(*root), expected);
    }
    TRQLiteDatabase database;
    database.SetDatabaseFolder(dir.Path());
    database.SetRecursive(true);
    int ends = 0;
    database.OnInitialized = [&](void*) { ++ends; };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(database.StartInit());
        ASSERT_TRUE(ServeUntil([&] { return ends == start; }));
        ASSERT_TRUE(database.IsInitialized());
        EXPECT_FALSE(database.IsInitializing());
        EXPECT_EQ(DumpPipelineTree(*database.GetRoot()), expected);
        EXPECT_EQ(database.GetScanProblems().size(), 3u);
    }
    database.WaitForInitThread();
    EXPECT_EQ(DumpPipelineTree(*database.GetRoot()), expected);
    EXPECT_EQ(ends, 2);
}

// The series record made ahead without its study, with the study written
// afterwards, equals the record made with its study: same values in the same
// order, same modified marks, whether the carried block names the same
// study, another one or none.
TEST(FolderScanPipeline, SeriesMadeAheadEqualsSeriesMadeWithItsStudy)
{
    const std::string studyGuid = "11111111-2222-4333-8444-555555555555";
    const struct {
        const char* name;
        std::string block;
    } cases[] = {
        {"no study", "<image_series><Attribute name=\"guid\">6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b</Attribute>"
                     "<Attribute name=\"modality\">intra</Attribute></image_series>"},
        {"same study", "<image_series><Attribute name=\"study_guid\">" + studyGuid +
                           "</Attribute><Attribute name=\"DICOM_uid\">1.2.3</Attribute></image_series>"},
        {"other study", "<image_series><Attribute name=\"DICOM_uid\">1.2.3</Attribute><Attribute "
                        "name=\"study_guid\">0f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b</Attribute></image_series>"},
        {"no block", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto makeFile = [&] {
            TRQLiteDBFile file;
            file.Name = "a.d32";
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
            EXPECT_TRUE(file.Xml->ParseXml(
                "<image><general><Attribute name=\"modality\">intra</Attribute><Attribute "
                "name=\"date_of_image\">2024-05-02</Attribute></general><exported_images export_type=\"patient\">"
                "<current_series><file index=\"0\">a.d32</file>" +
                    c.block + "</current_series></exported_images></image>",
                true));
            return file;
        };
        TRQLiteDBFile direct = makeFile();
        CSafePtr<CImageSeries> withStudy;
        ASSERT_TRUE(ReadSeries(direct, studyGuid, withStudy));
        TRQLiteDBFile ahead = makeFile();
        CSafePtr<CImageSeries> later;
        ASSERT_TRUE(ReadSeriesWithoutStudy(ahead, later));
        later->SetInfoValue("study_guid", studyGuid);
        // The series GUID and UID are made anew when the block has none.
        const std::regex made("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|1\\.2\\.999\\.[0-9.]+");
        auto masked = [&](const CSafePtr<CImageSeries>& series) {
            std::string text = DumpPipelineXml(series->GetInfo());
            return std::regex_replace(text, made, "#");
        };
        EXPECT_EQ(masked(later), masked(withStudy));
        EXPECT_EQ(later->GetInfoValue("study_guid"), studyGuid);
        // Both take the block out of the file alike.
        EXPECT_EQ(ahead.Xml->GetXml(), direct.Xml->GetXml());
    }
}

// The element the scan adds with room ahead of its writes is the one the
// general call adds: same place, flags and values, whether the node has such
// an element already, only a value of that name, or neither; and the room is
// there.
TEST(FolderScanPipeline, ElementAddedWithRoomEqualsTheGeneralOne)
{
    const char* const cases[] = {
        "<image><general><Attribute name=\"modality\">intra</Attribute></general></image>",
        "<image><temp_data><load_damage>x</load_damage></temp_data><general/></image>",
        "<image><Attribute name=\"temp_data\">1</Attribute></image>",
        "<image/>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto parse = [&] {
            tXmlTreeNodePtr xml(new CXmlTreeNode());
            EXPECT_TRUE(xml->ParseXml(text, true));
            return xml;
        };
        const tXmlTreeNodePtr general = parse();
        GetOrAddElementChild(GetOrAddElementChild(general, "temp_data"), "file_format")->SetText(".d32");
        const tXmlTreeNodePtr roomy = parse();
        AddElementWithRoom(*roomy, "temp_data", 1);
        std::size_t pos = 0;
        ASSERT_TRUE(roomy->FindChild("temp_data", false, nullptr, 0, pos));
        const tXmlTreeNodePtr temp = roomy->GetChildAt(pos);
        ASSERT_NE(nullptr, temp->GetChildren());
        EXPECT_GE(temp->GetChildren()->capacity(), temp->GetChildCount() + 1);
        GetOrAddElementChild(GetOrAddElementChild(roomy, "temp_data"), "file_format")->SetText(".d32");
        EXPECT_EQ(DumpPipelineXml(roomy), DumpPipelineXml(general));
    }
}

// Writes a d32 image whose image XML is the given text, byte for byte.
void WriteD32WithXmlText(const std::string& path, const std::string& xmlText)
{
    CSafePtr<CImage> image = MakeIntraoralImage(8, 6, 3);
    image->SetInfoXmlText("<image><general><Attribute name=\"modality\">intra</Attribute></general></image>");
    const std::string written = image->GetInfoXmlText();
    SaveD32Image(path.c_str(), image.Get(), nullptr);
    std::string content;
    {
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The text follows its length (four bytes, low byte first).
    const std::size_t at = content.find(written);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 4u);
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
        length = length << 8 | static_cast<unsigned char>(content[at - 4 + static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(length, written.size());
    std::string prefix(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        prefix[i] = static_cast<char>((xmlText.size() >> (8 * i)) & 0xFF);
    }
    content.replace(at - 4, 4 + written.size(), prefix + xmlText);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The image XML of one file of a two-file patient export, as the exporters
// write it.
std::string ExportXmlText(const std::string& self, const std::string& other, const std::string& seriesGuid)
{
    return "<image>\n"
           "  <general>\n"
           "    <Attribute name=\"modality\">intra</Attribute>\n"
           "    <Attribute name=\"date_of_image\">2024-05-02</Attribute>\n"
           "    <Attribute name=\"time_of_image\">09:45:00</Attribute>\n"
           "    <Attribute name=\"saved_orientation\">5</Attribute>\n"
           "  </general>\n"
           "  <exported_images export_type=\"patient\">\n"
           "    <current_series modality=\"intra\" single_image=\"1\">\n"
           "      <file index=\"0\">" + self + "</file>\n"
           "      <image_series>\n"
           "        <Attribute name=\"guid\">" + seriesGuid + "</Attribute>\n"
           "        <Attribute name=\"modality\">intra</Attribute>\n"
           "        <Attribute name=\"date_of_series\">2024-01-01</Attribute>\n"
           "      </image_series>\n"
           "      <study>\n"
           "        <Attribute name=\"guid\">cca205a5-66bc-43cd-a3fe-b97cafd0930d</Attribute>\n"
           "        <Attribute name=\"patient_guid\">3bfd7c2e-48da-4e0e-8274-02ec0951119f</Attribute>\n"
           "        <Attribute name=\"date\">2024-01-01</Attribute>\n"
           "        <Attribute name=\"DICOM_instance_uid\">2.25.8451384423477362051</Attribute>\n"
           "      </study>\n"
           "      <patient>\n"
           "        <Attribute name=\"guid\">3bfd7c2e-48da-4e0e-8274-02ec0951119f</Attribute>\n"
           "        <Attribute name=\"first_name\">First</Attribute>\n"
           "        <Attribute name=\"last_name\">Last</Attribute>\n"
           "        <Attribute name=\"patient_id\">ID0</Attribute>\n"
           "      </patient>\n"
           "    </current_series>\n"
           "    <series modality=\"intra\" single_image=\"1\">\n"
           "      <file index=\"0\">" + other + "</file>\n"
           "    </series>\n"
           "  </exported_images>\n"
           "</image>\n";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The scan that reads export descriptions flat builds the tree that reading
// them as nodes builds, for descriptions as exporters write them, damaged,
// with parts missing or added, and in other encodings; descriptions that
// cannot be kept flat are read as nodes.
TEST(FolderScanPipeline, FlatExportDescriptionGivesTheTreeOfTheNodes)
{
    const std::string a = ExportXmlText("a.d32", "b.d32", "aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb");
    const std::string b = ExportXmlText("b.d32", "a.d32", "bbbbbbbb-899b-4d4c-b1f8-7398c8c2d3fb");
    const std::string current = "    <current_series modality=\"intra\" single_image=\"1\">\n";
    const std::string ownFile = "<file index=\"0\">a.d32</file>\n";
    const std::string patientEnd = "      </patient>\n";
    const std::string lastName = "<Attribute name=\"last_name\">Last</Attribute>";
    const std::string exportStart = "  <exported_images export_type=\"patient\">\n";
    const std::string exportEnd = "  </exported_images>\n";
    const std::string studyBlock =
        a.substr(a.find("      <study>"), a.find("      <patient>") - a.find("      <study>"));
    const std::string patientBlock =
        a.substr(a.find("      <patient>"), a.find("    </current_series>") - a.find("      <patient>"));
    const std::string seriesBlock =
        a.substr(a.find("      <image_series>"), a.find("      <study>") - a.find("      <image_series>"));
    const std::string exportBlock =
        a.substr(a.find(exportStart), a.find(exportEnd) + exportEnd.size() - a.find(exportStart));
    const struct {
        const char* name;
        std::string first;
        std::string second;
        bool flat;  // the first file's description is kept flat
    } cases[] = {
        {"as exported", a, b, true},
        {"mixed content", Replaced(a, ownFile, ownFile + "note\n"), b, false},
        {"mixed content in the series block",
         Replaced(a, "      <image_series>\n", "      <image_series>x<y/>z\n"), b, false},
        {"CDATA values", Replaced(a, lastName, "<Attribute name=\"last_name\"><![CDATA[Last & <Co>]]></Attribute>"),
         b, true},
        {"entities", Replaced(a, lastName, "<Attribute name=\"last_name\">L &amp; &lt;C&gt;&#13;</Attribute>"), b,
         true},
        // The same markup as the second file's (the reading gives both one
        // form), with another image type in its own values.
        {"another image type in the same markup",
         Replaced(a, "<Attribute name=\"modality\">intra</Attribute>",
                  "<Attribute name=\"modality\">panorama</Attribute>"),
         b, true},
        {"no patient", Replaced(a, patientBlock, ""), Replaced(b, patientBlock, ""), true},
        {"no study", Replaced(a, studyBlock, ""), b, true},
        // The series XML is packed ahead with the study the export names:
        // names in other forms, names that do not parse and series that name
        // a study already.
        {"study GUID in upper case",
         Replaced(a, "cca205a5-66bc-43cd-a3fe-b97cafd0930d", "CCA205A5-66BC-43CD-A3FE-B97CAFD0930D"), b, true},
        {"study GUID in braces with blanks",
         Replaced(a, "cca205a5-66bc-43cd-a3fe-b97cafd0930d", " {cca205a5-66bc-43cd-a3fe-b97cafd0930d} "), b, true},
        {"study GUID that does not parse", Replaced(a, "cca205a5-66bc-43cd-a3fe-b97cafd0930d", "not a guid"), b,
         true},
        {"series naming its study",
         Replaced(a, "<Attribute name=\"date_of_series\">",
                  "<Attribute name=\"study_guid\">cca205a5-66bc-43cd-a3fe-b97cafd0930d</Attribute>"
                  "<Attribute name=\"date_of_series\">"),
         b, true},
        {"series naming another study",
         Replaced(a, "<Attribute name=\"date_of_series\">",
                  "<Attribute name=\"study_guid\">0f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b</Attribute>"
                  "<Attribute name=\"date_of_series\">"),
         b, true},
        {"no series block", Replaced(a, seriesBlock, ""), b, true},
        {"no own entry", Replaced(a, ownFile, ""), b, true},
        {"extra elements and attributes",
         Replaced(Replaced(Replaced(a, current,
                                    "    <current_series modality=\"intra\" single_image=\"1\" extra=\"1\">\n"
                                    "      <unknown a=\"b\"><deep><deeper>x</deeper></deep></unknown>\n"),
                           patientEnd, "        <Attribute name=\"remark\">r</Attribute>\n" + patientEnd),
                  exportEnd, "    <note>n</note>\n" + exportEnd),
         b, true},
        {"thumbnail, links and slice scout",
         Replaced(a, ownFile,
                  ownFile + "<thumb_file> a.png </thumb_file><vt_study_guid>1c2d3e4f-0000-4000-8000-000000000001"
                            "</vt_study_guid><vt_study_guid>1c2d3e4f-0000-4000-8000-000000000002</vt_study_guid>"
                            "<temp_image modality=\"VT_slicescout\"><file> s.d32 </file></temp_image>"),
         b, true},
        {"values named as the entry's elements, and a second patient and study",
         Replaced(Replaced(a, ownFile,
                           "<Attribute name=\"patient\">p</Attribute><Attribute name=\"study\">s</Attribute>"
                           "<Attribute name=\"thumb_file\">t.png</Attribute>" + ownFile),
                  patientEnd, patientEnd + "<patient/><study/>"),
         b, true},
        {"full-mouth series in the export",
         Replaced(a, ownFile,
                  ownFile + "<full_mouth_series><Attribute name=\"guid\">5d6e7f80-0000-4000-8000-000000000003"
                            "</Attribute><Attribute name=\"date\">2024-01-01</Attribute><Attribute "
                            "name=\"time\">09:30:00</Attribute><full_mouth_series_template>"
                            "<Attribute name=\"slot_count\">2</Attribute>"
                            "<slot index=\"1\"><Attribute name=\"guid\">a.d32</Attribute></slot>"
                            "<slot index=\"2\"><Attribute name=\"guid\">b.d32</Attribute></slot>"
                            "</full_mouth_series_template><thumb_file>f.png</thumb_file></full_mouth_series>"),
         b, true},
        {"no export type: full-mouth export", Replaced(a, " export_type=\"patient\"", ""),
         Replaced(b, " export_type=\"patient\"", ""), true},
        {"no export type: tomography export",
         Replaced(Replaced(a, " export_type=\"patient\"", ""), exportEnd,
                  "    <vt_study_guid>1c2d3e4f-0000-4000-8000-000000000009</vt_study_guid>\n" + exportEnd),
         b, true},
        {"unknown export type", Replaced(a, "export_type=\"patient\"", "export_type=\"other\""), b, true},
        {"files named twice and out of order",
         Replaced(a, "      <file index=\"0\">b.d32</file>\n",
                  "<file index=\"1\">x.d32</file><file index=\"0\">b.d32</file><file index=\"0\">a.d32</file>"
                  "<file index=\"2\">b.d32</file>"),
         b, true},
        {"file name with an element", Replaced(a, ownFile, "<file index=\"0\">a.d32<sub/></file>\n"), b, true},
        {"two descriptions", Replaced(a, exportEnd, exportEnd + Replaced(exportBlock, "Last", "Other")), b, false},
        {"damaged", Replaced(a, exportEnd, ""), b, false},
        {"ISO-8859-1 bytes", Replaced(a, lastName, "<Attribute name=\"last_name\">M\xFCller</Attribute>"), b, true},
        {"ISO-8859-1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
             Replaced(a, lastName, "<Attribute name=\"last_name\">\xC9t\xE9</Attribute>"),
         b, true},
        {"UTF-8", Replaced(a, lastName, "<Attribute name=\"last_name\">M\xC3\xBCller</Attribute>"), b, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteD32WithXmlText(dir.Path() + "/a.d32", c.first);
        WriteD32WithXmlText(dir.Path() + "/b.d32", c.second);
        const std::string expected = ScanThenBuild(dir.Path());
        EXPECT_NE(expected.find("image "), std::string::npos) << expected;
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), 1), expected);

        TRQLiteDBInitThread thread;
        TRQLiteDBFile file;
        file.SetPath(dir.Path() + "/");
        file.Name = "a.d32";
        file.Format = LiteFormatOfExtension(".d32");
        thread.ReadFileInfo(file, true, true);
        ASSERT_TRUE(file.Valid);
        EXPECT_EQ(!file.Export().IsEmpty(), c.flat);
        if (!file.Export().IsEmpty()) {
            EXPECT_FALSE(file.Xml->GetChild("exported_images").Get());
        }

        // Read and prepared as the scan does: the places it notes of the
        // description are those a walk over it finds, and a file read again
        // has none noted until it is prepared again.
        CXmlFlatBlock imagePart;
        thread.ReadFileInfo(file, false, true, &imagePart);
        thread.PrepareFile(file, &imagePart);
        const TRQLiteDBFile::TExportPlaces places = ExportPlacesOf(file);
        EXPECT_EQ(places.Known, !file.Export().IsEmpty());
        if (places.Known) {
            const CXmlFlatBlock& flat = file.Export();
            const int entry = flat.FindPath(flat.GetRoot(), "current_series");
            EXPECT_EQ(places.CurrentSeries, entry);
            EXPECT_EQ(places.Patient, flat.FindPath(flat.GetRoot(), "current_series/patient"));
            EXPECT_EQ(places.Study, flat.FindPath(flat.GetRoot(), "current_series/study"));
            const std::pair<const char*, bool> children[] = {{"thumb_file", places.ThumbFile},
                                                             {"vt_study_guid", places.VtStudyLinks},
                                                             {"full_mouth_series", places.FullMouthSeries},
                                                             {"temp_image", places.TempImages}};
            for (const auto& [name, noted] : children) {
                EXPECT_EQ(noted, flat.FindChild(entry, name, false) != CXmlFlatBlock::kNone) << name;
            }
        }
        thread.ReadFileInfo(file, false, true, &imagePart);
        EXPECT_FALSE(ExportPlacesOf(file).Known);
        EXPECT_FALSE(file.ExportPlaces.Known);
    }
}

// Every occurrence of `from` in the text replaced.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Series blocks as exporters write them and as they are found edited, in the
// image XML of the first file of a two-file patient export, and whether the
// scan can pack the series straight from the flat description.
struct TSeriesBlockCase {
    const char* name;
    std::string xml;
    bool direct;
};

std::vector<TSeriesBlockCase> SeriesBlockCases()
{
    const std::string studyGuid = "cca205a5-66bc-43cd-a3fe-b97cafd0930d";  // the study ExportXmlText names
    const std::string a = ExportXmlText("a.d32", "b.d32", "aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb");
    const std::string seriesStart = "      <image_series>\n";
    const std::string seriesBlock = a.substr(a.find(seriesStart), a.find("      <study>") - a.find(seriesStart));
    auto withSeries = [&](const std::string& values) {
        return Replaced(a, seriesBlock, "      <image_series>" + values + "</image_series>\n");
    };
    const std::string guid = "<Attribute name=\"guid\">aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb</Attribute>";
    const std::string modality = "<Attribute name=\"modality\">intra</Attribute>";
    const std::string date = "<Attribute name=\"date_of_series\">2024-01-01</Attribute>";
    return {
        {"as exported", a, true},
        {"no identity", withSeries(modality + date), true},
        {"identity in upper case",
         withSeries("<Attribute name=\"guid\">AAAAAAAA-899B-4D4C-B1F8-7398C8C2D3FB</Attribute>" + modality), true},
        {"identity in braces with blanks",
         withSeries("<Attribute name=\"guid\"> {aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb} </Attribute>"), true},
        {"identity that does not parse", withSeries("<Attribute name=\"guid\">series 1</Attribute>" + date), true},
        {"identity twice",
         withSeries(guid + "<Attribute name=\"guid\">bbbbbbbb-0000-4d4c-b1f8-7398c8c2d3fb</Attribute>"), true},
        {"naming its study",
         withSeries(guid + "<Attribute name=\"study_guid\">" + studyGuid + "</Attribute>" + date), true},
        {"naming another study",
         withSeries("<Attribute name=\"study_guid\">0f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b</Attribute>" + guid), true},
        {"empty study", withSeries(guid + "<Attribute name=\"study_guid\"></Attribute>"), true},
        {"its own UID", withSeries(guid + "<Attribute name=\"DICOM_uid\">1.2.3.4</Attribute>" + date), true},
        {"blank UID", withSeries("<Attribute name=\"DICOM_uid\">  </Attribute>" + guid), true},
        {"another modality", withSeries(guid + "<Attribute name=\"modality\">panorama</Attribute>"), true},
        {"modality twice", withSeries(modality + guid + "<Attribute name=\"modality\">cephalo</Attribute>"), true},
        {"no values", withSeries(""), true},
        {"empty element", Replaced(a, seriesBlock, "      <image_series/>\n"), true},
        {"date that does not parse", withSeries(guid + "<Attribute name=\"date_of_series\">soon</Attribute>"), true},
        {"empty, unknown and escaped values",
         withSeries(guid + "<Attribute name=\"remark\"></Attribute><Attribute name=\"x-ray &amp; more\">"
                           "M\xC3\xBCller &lt;1&gt;</Attribute><Attribute name=\"temp_data\">1</Attribute>"),
         true},
        {"two series blocks", Replaced(a, seriesBlock, seriesBlock + "      <image_series>" + modality + "</image_series>\n"),
         true},
        {"image without modality", Replaced(a, modality, ""), true},
        {"temp data of its own", withSeries(guid + "<temp_data><closing_accepted>0</closing_accepted></temp_data>"),
         false},
        {"value with a tag attribute",
         withSeries(guid + "<Attribute name=\"date_of_series\" type=\"estimated\">2024-01-01</Attribute>"), false},
        {"block with a tag attribute", Replaced(a, seriesStart, "      <image_series origin=\"import\">\n"), false},
        {"CDATA value", withSeries(guid + "<Attribute name=\"remark\"><![CDATA[a & b]]></Attribute>"), false},
        {"value with an element", withSeries(guid + "<Attribute name=\"remark\">x<b/></Attribute>"), false},
        {"element among the values", withSeries(guid + "<note>n</note>"), false},
        {"no series block", Replaced(a, seriesBlock, ""), false},
        {"mixed content", withSeries(guid + "x<y/>z"), false},
    };
}

// The problems a scan reports, each as its path and reason.
std::vector<std::string> ScanProblems(const std::string& folder, std::string& tree)
{
    TRQLiteDBInitThread thread;
    BuildWhileReading(thread, folder, 1);
    tree = DumpPipelineTree(*thread.GetRoot());
    std::vector<std::string> problems;
    for (const TRQLiteScanProblem& problem : thread.GetProblems()) {
        problems.push_back(problem.Path + ": " + problem.Reason);
    }
    return problems;
}

// An export whose entries name their files twice, present and missing, in
// entries of every size: each present file is placed once (a file named
// again leaves a slot without a file in its series) and each missing one is
// reported once, in the order first named, as when each is named once.
TEST(FolderScanPipeline, FilesNamedTwiceArePlacedAndReportedOnceInEntriesOfEverySize)
{
    for (int present : {3, 16, 17, 40}) {
        SCOPED_TRACE(present);
        const int missing = present + 5;
        // The entries' files: every present file of the current series, then
        // each missing file in an entry of its own.
        const auto description = [&](const std::string& self, bool twice) {
            std::string current;
            int index = 0;
            for (int round = 0; round < (twice ? 2 : 1); ++round) {
                for (int i = present - 1; i >= 0; --i) {
                    current += "<file index=\"" + std::to_string(index++) + "\">f" + std::to_string(i) + ".d32</file>";
                }
            }
            std::string entries;
            for (int i = 0; i < missing; ++i) {
                const std::string file = "<file index=\"0\">m" + std::to_string(i) + ".d32</file>";
                entries += "<series modality=\"intra\" single_image=\"1\">" + file +
                           (twice ? "<file index=\"1\">m" + std::to_string(i) + ".d32</file>" : "") + "</series>";
                if (twice) {
                    entries += "<series modality=\"intra\" single_image=\"1\">" + file + "</series>";
                }
            }
            std::string text = ExportXmlText(self, "m0.d32", "aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb");
            text = Replaced(text, "<file index=\"0\">" + self + "</file>\n", current);
            text = Replaced(text, "    <series modality=\"intra\" single_image=\"1\">\n", entries +
                                      "    <series modality=\"intra\" single_image=\"1\">\n");
            return Replaced(text, "    <current_series modality=\"intra\" single_image=\"1\">\n",
                            "    <current_series modality=\"intra\">\n");
        };
        std::string once, twice;
        std::vector<std::string> problemsOnce, problemsTwice;
        for (bool named2 : {false, true}) {
            TempDir dir;
            for (int i = 0; i < present; ++i) {
                const std::string self = "f" + std::to_string(i) + ".d32";
                WriteD32WithXmlText(dir.Path() + "/" + self, description(self, named2));
            }
            std::string& tree = named2 ? twice : once;
            std::vector<std::string>& problems = named2 ? problemsTwice : problemsOnce;
            problems = ScanProblems(dir.Path(), tree);
            // Compared without the folder's path.
            for (std::string& problem : problems) {
                problem = problem.substr(dir.Path().size());
            }
            for (std::size_t at; (at = tree.find(dir.Path())) != std::string::npos;) {
                tree.erase(at, dir.Path().size());
            }
        }
        // The slots of the files named again, and the tree without them.
        const std::string slot = "   image  format 0 single\n    (none)\n";
        std::size_t slotCount = 0;
        for (std::size_t at; (at = twice.find(slot)) != std::string::npos; ++slotCount) {
            twice.erase(at, slot.size());
        }
        EXPECT_EQ(slotCount, static_cast<std::size_t>(present));
        EXPECT_EQ(twice, once);
        EXPECT_EQ(problemsTwice, problemsOnce);
        ASSERT_EQ(problemsOnce.size(), static_cast<std::size_t>(missing));
        for (int i = 0; i < missing; ++i) {
            EXPECT_EQ(problemsOnce[static_cast<std::size_t>(i)].substr(0, 1 + 1 + std::to_string(i).size() + 4),
                      "/m" + std::to_string(i) + ".d32");
        }
        // Every present file is one image of the tree.
        std::size_t images = 0;
        for (std::size_t at = once.find("   image /"); at != std::string::npos; at = once.find("   image /", at + 1)) {
            ++images;
        }
        EXPECT_EQ(images, static_cast<std::size_t>(present)) << once;
        EXPECT_EQ(once.find(slot), std::string::npos);
    }
}

// The series XML packed straight from a flat description is the one the
// record that ReadSeriesWithoutStudy makes packs to once its study is
// written: the same packed nodes (GUIDs and UIDs made anew aside), identity,
// modality and date, and the same description left behind; blocks of any
// other shape are left to the record, the description untouched.
TEST(FolderScanPipeline, SeriesPackedFromTheDescriptionEqualsTheRecordsPacking)
{
    const std::string studyGuid = "cca205a5-66bc-43cd-a3fe-b97cafd0930d";
    const std::regex made("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|1\\.2\\.999\\.[0-9.]+");
    auto masked = [&](const tXmlTreeNodePtr& node) {
        EXPECT_TRUE(node.Get());
        return std::regex_replace(DumpPipelineXml(node), made, "#");
    };
    auto description = [](const TRQLiteDBFile& file) {
        return DumpPipelineXml(file.Xml) +
               (file.Export().IsEmpty() ? std::string("(not flat)\n")
                                      : DumpPipelineXml(file.Export().Materialize(file.Export().GetRoot())));
    };
    // The formats a scan lists by, as its listing sets them up.
    EnsureLiteScanFormats();
    int direct = 0, shaped = 0;
    for (const TSeriesBlockCase& c : SeriesBlockCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteD32WithXmlText(dir.Path() + "/a.d32", c.xml);
        TRQLiteDBInitThread thread;
        // Read as the scan reads (the image part flat too, its nodes made
        // after).
        auto readAs = [&](TRQLiteDBFile& file, const std::string& name) {
            file.SetPath(dir.Path() + "/");
            file.Name = name;
            file.Format = LiteFormatOfExtension(".d32");
            CXmlFlatBlock part;
            thread.ReadFileInfo(file, false, true, &part);
            ASSERT_TRUE(file.Valid);
            if (!part.IsEmpty()) {
                part.MaterializeInto(*file.Xml, part.GetRoot());
            }
        };
        auto read = [&](TRQLiteDBFile& file) { readAs(file, "a.d32"); };
        // First a description of the same markup with other texts, read and
        // packed on this thread: the series block packs after it as alone
        // (the thread keeps the shape of the blocks of the form it read).
        const std::string sibling = ReplacedAll(
            ReplacedAll(ReplacedAll(c.xml, "aaaaaaaa-899b", "abcdabcd-899b"), "2024-01-01", "1999-12-31"), "1.2.3.4",
            "1.2.3.4.5.6.7");
        WriteD32WithXmlText(dir.Path() + "/s.d32", sibling);
        TRQLiteDBFile siblingFile;
        readAs(siblingFile, "s.d32");
        const std::uint64_t siblingForm = siblingFile.Export().IsEmpty() ? 0 : siblingFile.Export().GetForm();
        if (siblingForm != 0) {
            TRQLitePackedSeries first;
            PackSeriesWithoutRecord(
                siblingFile,
                siblingFile.Export().FindPath(siblingFile.Export().GetRoot(), "current_series/image_series"),
                GetImageModality(siblingFile.Xml), studyGuid, first);
        }
        TRQLiteDBFile packedFile, recordFile, untouched;
        read(packedFile);
        read(recordFile);
        read(untouched);
        shaped += siblingForm != 0 && !packedFile.Export().IsEmpty() && packedFile.Export().GetForm() == siblingForm &&
                          sibling != c.xml
                      ? 1
                      : 0;
        const TRQImageType imageModality = GetImageModality(packedFile.Xml);
        const int block = packedFile.Export().IsEmpty()
                              ? CXmlFlatBlock::kNone
                              : packedFile.Export().FindPath(packedFile.Export().GetRoot(), "current_series/image_series");
        TRQLitePackedSeries packed;
        const bool madeDirectly = PackSeriesWithoutRecord(packedFile, block, imageModality, studyGuid, packed);
        EXPECT_EQ(madeDirectly, c.direct);
        CSafePtr<CImageSeries> series;
        ASSERT_TRUE(ReadSeriesWithoutStudy(recordFile, imageModality, series));
        if (!madeDirectly) {
            EXPECT_EQ(description(packedFile), description(untouched));
            continue;
        }
        ++direct;
        const tXmlTreeNodePtr& info = series->GetInfo();
        const tXmlTreeNodePtr fromRecord = CXmlTreeNode::Unpack(info->PackWithAttributeChildText("study_guid", studyGuid));
        const tXmlTreeNodePtr fromDescription = CXmlTreeNode::Unpack(packed.Packed);
        EXPECT_EQ(masked(fromDescription), masked(fromRecord));
        // The series UID of either way is one the DICOM toolkit takes as a
        // UID value (the one the packing made in the thread's kept text too).
        for (const tXmlTreeNodePtr& node : {fromDescription, fromRecord}) {
            const std::string uid = node->GetAttributeChildValue("DICOM_uid");
            EXPECT_TRUE(DcmUniqueIdentifier::checkStringValue(OFString(uid.c_str()), "1").good()) << uid;
        }
        EXPECT_EQ(fromDescription->GetAttributeChildValue("guid"), packed.Guid.GetString());
        EXPECT_EQ(fromRecord->GetAttributeChildValue("guid"), series->GetGuid().GetString());
        if (IsParsableGuidText(untouched.Export().GetAttributeChildValue(block, "guid"))) {
            EXPECT_EQ(packed.Guid.GetString(), series->GetGuid().GetString());
        }
        EXPECT_EQ(packed.Modality, GetSeriesModality(info));
        std::string date, time, kind;
        GetSeriesDateTime(info, date, time, kind);
        TDateTime value{};
        EXPECT_EQ(packed.Date, TryIsoTextToDate(date, value) ? date : std::string());
        EXPECT_EQ(description(packedFile), description(recordFile));
        EXPECT_NE(description(packedFile), description(untouched));
    }
    EXPECT_GE(direct, 15);
    EXPECT_GE(shaped, 15);
}

// The scan that packs series straight from the descriptions builds the tree
// of the scan that reads every file first and makes every record itself,
// down to the packed nodes, whatever the shape of the series blocks, on one
// reader and on several.
TEST(FolderScanPipeline, SeriesBlocksOfEveryShapeGiveTheTreeOfReadingFirst)
{
    TempDir dir;
    const std::vector<TSeriesBlockCase> cases = SeriesBlockCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Patients, studies and series of their own in every folder.
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%08zx", i + 1);
        auto own = [&](std::string text) {
            for (const char* known : {"3bfd7c2e", "cca205a5", "aaaaaaaa", "bbbbbbbb"}) {
                text = ReplacedAll(std::move(text), known, std::string(prefix).replace(0, 1, 1, known[0]));
            }
            return text;
        };
        const std::string folder = dir.Path() + "/" + std::to_string(i);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        WriteD32WithXmlText(folder + "/a.d32", own(cases[i].xml));
        WriteD32WithXmlText(folder + "/b.d32",
                            own(ExportXmlText("b.d32", "a.d32", "bbbbbbbb-899b-4d4c-b1f8-7398c8c2d3fb")));
    }
    // Enough files for several readers.
    CExportFolderWriter writer(dir.Path());
    for (int i = 0; i < 40; ++i) {
        writer.WritePlain("z" + std::to_string(1000 + i) + ".d32", MakeIntraoralImage(8, 6, static_cast<unsigned>(i)),
                          rqitIntra, "2024-02-0" + std::to_string(1 + i % 9));
    }
    const std::string expected = ScanThenBuild(dir.Path());
    EXPECT_NE(expected.find("x-ray & more"), std::string::npos);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
    }
}

// Image XML as the scan meets it (the image's own part, the export blocks
// kept apart), with the names of the files that hold it.
struct TImagePartCase {
    const char* name;
    std::string xml;
    std::string fileName;
};

std::vector<TImagePartCase> ImagePartCases()
{
    const std::string modality = "<Attribute name=\"modality\">intra</Attribute>";
    const std::string date = "<Attribute name=\"date_of_image\">2024-05-02</Attribute>"
                             "<Attribute name=\"time_of_image\">09:45:00</Attribute>";
    const std::string guid = "<Attribute name=\"image_guid\">f48f3e89-4af0-4942-881a-384da9e0968f</Attribute>";
    const std::string orientation = "<Attribute name=\"saved_orientation\">5</Attribute>";
    auto general = [](const std::string& values) { return "<image><general>" + values + "</general></image>"; };
    return {
        {"as exported", general(modality + date + guid + orientation), "a.d32"},
        {"no image GUID", general(modality + date + orientation), "a.d32"},
        {"blank image GUID", general(modality + "<Attribute name=\"image_guid\">  </Attribute>" + date), "a.d32"},
        {"blank image GUID with a tag attribute",
         general(modality + "<Attribute name=\"image_guid\" source=\"x\"></Attribute>"), "a.d32"},
        {"image GUID in upper case",
         general(modality + "<Attribute name=\"image_guid\">F48F3E89-4AF0-4942-881A-384DA9E0968F</Attribute>"),
         "a.d32"},
        {"orientation and frames twice",
         general(orientation + modality + "<Attribute name=\"saved_frames\">3</Attribute>" + guid + orientation +
                 "<Attribute name=\"saved_frames\">4</Attribute>"),
         "a.d32"},
        {"only values taken out",
         general("<Attribute name=\"saved_orientation\">1</Attribute><Attribute name=\"saved_frames\">2</Attribute>"),
         "a.d32"},
        {"no general group", "<image><other a=\"1\">x</other></image>", "a.d32"},
        {"empty image", "<image/>", "a.d32"},
        {"general with a tag attribute and an element",
         "<image><general kind=\"k\">" + modality + guid + "<teeth><tooth>11</tooth></teeth></general></image>",
         "a.d32"},
        {"general twice", "<image><general>" + modality + "</general><general>" + guid + "</general></image>",
         "a.d32"},
        {"temp data with a format",
         "<image><temp_data><load_damage>x</load_damage><file_format>.old</file_format></temp_data><general>" +
             modality + guid + "</general></image>",
         "a.d32"},
        {"temp data with a format with a tag attribute and an element",
         "<image><temp_data><file_format kind=\"k\">.old<sub/></file_format></temp_data><general>" + modality +
             "</general></image>",
         "a.d32"},
        {"temp data as a value", "<image><Attribute name=\"temp_data\">1</Attribute><general>" + modality +
                                     "</general></image>",
         "a.d32"},
        {"empty temp data", "<image><temp_data/><general>" + modality + "</general></image>", "a.d32"},
        {"name with two dots", general(modality + guid), "a.b.d32"},
        {"name without a dot", general(modality + guid), "noext"},
        {"name ending in a dot", general(modality + guid), "a."},
        {"name with a blank before its extension", general(modality + guid), "a. d32"},
        {"extension of other letters", general(modality + guid), "a.d\xC3\xA9"},
        {"image with tag attributes", "<image version=\"2\" kind=\"x\"><general>" + modality + "</general></image>",
         "a.d32"},
        {"letters beyond ASCII", general(modality + "<Attribute name=\"notes\">M\xC3\xBCller</Attribute>"), "a.d32"},
        {"CDATA value", general(modality + "<Attribute name=\"notes\"><![CDATA[a < b]]></Attribute>"), "a.d32"},
        {"escaped value", general(modality + "<Attribute name=\"notes\">a &amp; &lt;b&gt;</Attribute>"), "a.d32"},
        {"mixed content", general(modality + "text<x/>more"), "a.d32"},
        {"text of the image before its groups", "<image>t<general>" + modality + guid + "</general></image>", "a.d32"},
        {"text of the image after its groups", "<image><general>" + modality + guid + "</general>t</image>", "a.d32"},
        {"reconstruction of two frames",
         "<image><general><Attribute name=\"modality\">VT_reconstruction</Attribute>" + guid +
             "</general><frame_image_xmls><frame_image_xml>a</frame_image_xml><frame_image_xml>b</frame_image_xml>"
             "</frame_image_xmls></image>",
         "v.d32"},
        {"reconstruction of one frame",
         "<image><general><Attribute name=\"modality\">VT_reconstruction</Attribute></general><frame_image_xmls>"
         "<frame_image_xml>a</frame_image_xml></frame_image_xmls></image>",
         "v.d32"},
    };
}

// The image XML packed straight from the XML as read is the one that making
// the preparation's writes and then packing gives: the same bytes (an image
// GUID made anew aside), the same single-frame mark, and no packed form
// where the prepared XML is kept as text; the XML read stays as it was.
TEST(FolderScanPipeline, ImageXmlPackedWithoutItsWritesEqualsTheWrittenXmlsPacking)
{
    const std::regex newGuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    int packed = 0, frames = 0, readFlat = 0, packedFlat = 0;
    for (const TImagePartCase& c : ImagePartCases()) {
        SCOPED_TRACE(c.name);
        auto parse = [&] {
            tXmlTreeNodePtr xml(new CXmlTreeNode());
            EXPECT_TRUE(xml->ParseXml(c.xml, false));
            return xml;
        };
        const tXmlTreeNodePtr written = parse();
        const TRQImageType modality = GetImageModality(written);
        PrepareLiteImagePart(written, c.fileName);
        const TRQLiteImageXml expected = MakeLiteImageXml(written, modality);
        const tXmlTreeNodePtr read = parse();
        const std::string before = DumpPipelineXml(read);
        TRQLiteImageXml result;
        result.SingleFrame = !expected.SingleFrame;
        const bool made = PackPreparedLiteImagePart(read, c.fileName, modality, result);
        EXPECT_EQ(DumpPipelineXml(read), before);
        EXPECT_EQ(made, expected.Packed);
        // Read flat whole (the scan's common case), the XML names the same
        // modality and packs to the same bytes; where its parts hold tag
        // attributes, it is left to the nodes.
        CXmlFlatBlock flat, block;
        if (ParseXmlFlatKeepingBlock(c.xml, "exported_images", flat, block)) {
            ++readFlat;
            EXPECT_EQ(GetFlatImageModality(flat), modality);
            TRQLiteImageXml flatResult;
            flatResult.SingleFrame = !expected.SingleFrame;
            const bool flatMade = PackPreparedLiteImagePart(flat, c.fileName, modality, flatResult);
            EXPECT_TRUE(!flatMade || made);
            if (made && !flatMade) {
                // A tag attribute besides the names of the values.
                const std::string tags = std::regex_replace(c.xml, std::regex("<Attribute name=\"[^\"]*\""), "<v");
                EXPECT_NE(tags.find("=\""), std::string::npos);
            }
            if (flatMade) {
                ++packedFlat;
                EXPECT_EQ(flatResult.SingleFrame, expected.SingleFrame);
                if (made && GetImageGuid(CXmlTreeNode::Unpack(flatResult.Data)) ==
                                GetImageGuid(CXmlTreeNode::Unpack(result.Data))) {
                    EXPECT_EQ(flatResult.Data, result.Data);
                } else if (made) {
                    EXPECT_EQ(std::regex_replace(DumpPipelineXml(CXmlTreeNode::Unpack(flatResult.Data)), newGuid, "#"),
                              std::regex_replace(DumpPipelineXml(CXmlTreeNode::Unpack(result.Data)), newGuid, "#"));
                }
            }
        }
        if (!made) {
            continue;
        }
        ++packed;
        EXPECT_TRUE(result.Packed);
        EXPECT_EQ(result.SingleFrame, expected.SingleFrame);
        frames += expected.SingleFrame ? 0 : 1;
        const tXmlTreeNodePtr fromRead = CXmlTreeNode::Unpack(result.Data);
        const tXmlTreeNodePtr fromWritten = CXmlTreeNode::Unpack(expected.Data);
        ASSERT_TRUE(fromRead.Get());
        ASSERT_TRUE(fromWritten.Get());
        if (GetImageGuid(fromRead) == GetImageGuid(fromWritten)) {
            EXPECT_EQ(result.Data, expected.Data);
        } else {
            EXPECT_EQ(std::regex_replace(DumpPipelineXml(fromRead), newGuid, "#"),
                      std::regex_replace(DumpPipelineXml(fromWritten), newGuid, "#"));
        }
    }
    EXPECT_GE(packed, 18);
    EXPECT_GE(frames, 1);
    EXPECT_GE(readFlat, 20);
    EXPECT_GE(packedFlat, 16);
}

// A thread keeps the forms of the image parts it packed last: a part read
// of a document of the same markup as one before it (the reading gives it
// that one's form) packs as it packs on a thread that read nothing before,
// whatever its texts are; a part of another markup, or of a file of another
// format, packs as ever.
TEST(FolderScanPipeline, ImagePartOfAFormPackedBeforePacksAsAlone)
{
    const auto value = [](const std::string& name, const std::string& text) {
        return "<Attribute name=\"" + name + "\">" + text + "</Attribute>";
    };
    // An exported image's part, as its files hold it (the markup between the
    // texts the same for every text).
    const auto part = [&](const std::string& guid, const std::string& notes, const std::string& date) {
        return "<?xml version=\"1.0\"?>\n<image>\n  <general>\n    " + value("modality", "intra") + "\n    " +
               value("date_of_image", date) + "\n    " + (guid.empty() ? "" : value("image_guid", guid) + "\n    ") +
               value("image_notes", notes) + "\n    " + value("saved_orientation", "3") + "\n  </general>\n  <teeth>" +
               "<tooth>11</tooth><tooth>12</tooth></teeth>\n</image>\n";
    };
    const auto frames = [&](const std::string& first, const std::string& second) {
        return "<image><general>" + value("modality", "VT_reconstruction") +
               value("image_guid", "f48f3e89-4af0-4942-881a-384da9e0968f") +
               "</general><frame_image_xmls><frame_image_xml>" + first + "</frame_image_xml><frame_image_xml>" +
               second + "</frame_image_xml></frame_image_xmls></image>";
    };
    const std::string guid = "f48f3e89-4af0-4942-881a-384da9e0968f";
    const std::string other = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    struct TCase {
        const char* name;
        std::string first, second;
        std::string firstFile = "a.d32", secondFile = "b.d32";
        bool sameForm = true;
        // The packing makes an image GUID of its own.
        bool newGuid = false;
    };
    const std::vector<TCase> cases = {
        {"other texts in every value", part(guid, "first", "2024-05-02"), part(other, "a longer note", "1999-12-31")},
        {"the same texts", part(guid, "same", "2024-05-02"), part(guid, "same", "2024-05-02")},
        {"a GUID where the first has other text", part(guid, "note", "2024-05-02"), part(guid, other, "2024-05-02")},
        {"other text where the first has a GUID", part(guid, other, "2024-05-02"), part(guid, "note", "2024-05-02")},
        {"an image GUID in capitals", part(guid, "n", "2024-05-02"),
         part("F48F3E89-4AF0-4942-881A-384DA9E0968F", "n", "2024-05-02")},
        {"an image GUID not of its form", part(guid, "n", "2024-05-02"), part("not-a-guid", "n", "2024-05-02")},
        {"a text of 127 characters, then of 128", part(guid, std::string(127, 'x'), "d"),
         part(guid, std::string(128, 'y'), "d")},
        {"a text of 300 characters, then of one", part(guid, std::string(300, 'x'), "d"), part(guid, "y", "d")},
        {"a text with blanks inside", part(guid, "a", "d"), part(guid, "a b  c", "d")},
        {"a file of another format", part(guid, "a", "d"), part(other, "b", "d"), "a.d32", "b.jpg"},
        {"files without an extension", part(guid, "a", "d"), part(other, "b", "d"), "a", "b"},
        {"a file without an extension after one with", part(guid, "a", "d"), part(other, "b", "d"), "a.d32", "b"},
        {"files with two dots", part(guid, "a", "d"), part(other, "b", "d"), "a.b.d32", "c.d.d32"},
        {"no image GUID", part("", "a", "d"), part("", "b", "e"), "a.d32", "b.d32", true, true},
        {"frames of a reconstruction", frames("a", "b"), frames("first frame", "2")},
        {"another markup", part(guid, "a", "d"),
         "<image><general>" + value("modality", "intra") + value("image_guid", other) + "</general></image>", "a.d32",
         "b.d32", false},
    };
    const std::regex anyGuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    struct TPacked {
        bool read = false, made = false;
        TRQLiteImageXml xml;
        std::uint64_t form = 0;
    };
    const auto pack = [](const std::string& text, const std::string& fileName) {
        TPacked packed;
        CXmlFlatBlock flat, block;
        packed.read = ParseXmlFlatKeepingBlock(text, "exported_images", flat, block);
        if (packed.read) {
            packed.form = flat.GetForm();
            packed.made = PackPreparedLiteImagePart(flat, fileName, GetFlatImageModality(flat), packed.xml);
        }
        return packed;
    };
    int templated = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPacked alone, first, after;
        std::thread([&] { alone = pack(c.second, c.secondFile); }).join();
        std::thread([&] {
            first = pack(c.first, c.firstFile);
            after = pack(c.second, c.secondFile);
        }).join();
        ASSERT_TRUE(first.read && first.made);
        EXPECT_NE(first.form, 0u);
        EXPECT_EQ(after.form == first.form, c.sameForm);
        ASSERT_EQ(after.read, alone.read);
        ASSERT_EQ(after.made, alone.made);
        ASSERT_TRUE(after.made);
        EXPECT_EQ(after.xml.Packed, alone.xml.Packed);
        EXPECT_EQ(after.xml.SingleFrame, alone.xml.SingleFrame);
        if (c.newGuid) {
            EXPECT_EQ(std::regex_replace(DumpPipelineXml(CXmlTreeNode::Unpack(after.xml.Data)), anyGuid, "#"),
                      std::regex_replace(DumpPipelineXml(CXmlTreeNode::Unpack(alone.xml.Data)), anyGuid, "#"));
        } else {
            EXPECT_EQ(after.xml.Data, alone.xml.Data);
        }
        const auto format = [](const std::string& name) {
            const std::size_t dot = name.find_last_of('.');
            return dot == std::string::npos ? std::string("none") : name.substr(dot);
        };
        templated += c.sameForm && !c.newGuid && format(c.firstFile) == format(c.secondFile) ? 1 : 0;
    }
    EXPECT_GE(templated, 10);
}

// The scan that packs the image XML straight from the XML read builds the
// tree of the scan that reads every file first and makes the writes itself,
// for plain images and exported ones of every shape of the image part.
TEST(FolderScanPipeline, ImageXmlOfEveryShapeGivesTheTreeOfReadingFirst)
{
    TempDir dir;
    const std::vector<TImagePartCase> cases = ImagePartCases();
    const std::string exported = ExportXmlText("a.d32", "b.d32", "aaaaaaaa-899b-4d4c-b1f8-7398c8c2d3fb");
    const std::string exportStart = "  <exported_images";
    const std::string exportBlock = exported.substr(exported.find(exportStart),
                                                    exported.find("</image>") - exported.find(exportStart));
    int files = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string folder = dir.Path() + "/" + std::to_string(i);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string& xml = cases[i].xml;
        // Alone, and as the first file of an export (the image part as the
        // case has it, the export's description after it).
        WriteD32WithXmlText(folder + "/" + cases[i].fileName, xml);
        const std::size_t end = xml.rfind("</image>");
        if (end != std::string::npos) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "%07zx", i + 1);
            std::string block = exportBlock;
            for (const char* known : {"3bfd7c2e", "cca205a5", "aaaaaaaa", "bbbbbbbb"}) {
                block = ReplacedAll(std::move(block), known, known[0] + std::string(prefix));
            }
            const std::string exportFolder = folder + "/export";
            ASSERT_EQ(mkdir(exportFolder.c_str(), 0700), 0);
            WriteD32WithXmlText(exportFolder + "/a.d32", xml.substr(0, end) + block + "</image>");
            ++files;
        }
        ++files;
    }
    CExportFolderWriter writer(dir.Path());
    for (int i = 0; files < 70; ++i, ++files) {
        writer.WritePlain("z" + std::to_string(1000 + i) + ".d32", MakeIntraoralImage(8, 6, static_cast<unsigned>(i)),
                          rqitIntra, "2024-02-0" + std::to_string(1 + i % 9));
    }
    const std::string expected = ScanThenBuild(dir.Path());
    EXPECT_NE(expected.find("load_damage"), std::string::npos);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
    }
}

// A scan cancelled while its readers are ahead of the building ends, and a
// second scan of the same folder is whole.
TEST(FolderScanPipeline, CancelWhileReadingAheadEndsAndLeavesNoReaderBehind)
{
    TempDir dir;
    WritePipelineFolder(dir.Path());
    for (int round = 0; round < 3; ++round) {
        TRQLiteDBInitThread thread;
        SetUpScan(thread, dir.Path(), 4);
        int calls = 0;
        thread.OnProgress = [&](TRQLiteDBInitThread* sender, int) {
            if (++calls == 1 + round) {
                sender->Terminate();
            }
        };
        bool finished = false;
        thread.OnFinished = [&](TRQLiteDBInitThread*) { finished = true; };
        thread.Resume();
        ASSERT_TRUE(ServeUntil([&] { return finished; }));
        thread.WaitFor();
        EXPECT_FALSE(thread.IsRunning());
    }
    GetMainThreadInvoker().ProcessPending();
    const std::string whole = ScanWhileBuilding(dir.Path(), 4);
    EXPECT_EQ(whole, ScanThenBuild(dir.Path()));
}


// DICOM files of many makers: the test files Debian's python3-pydicom
// package ships (when installed), under names of their own, and files of
// this test with long private headers, nested sequences and a second file
// of one series.
void WriteDicomPipelineFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path corpus = "/usr/lib/python3/dist-packages/pydicom/data";
    std::error_code error;
    int copied = 0;
    for (const char* sub : {"test_files", "charset_files", "palettes"}) {
        for (auto it = fs::recursive_directory_iterator(corpus / sub, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const std::string extension = it->path().extension().string();
            if (!it->is_regular_file(error) || extension == ".py" || extension == ".pyc" || extension == ".json" ||
                extension == ".txt" || extension == ".gz" || extension == ".md" ||
                it->path().string().find("__pycache__") != std::string::npos) {
                continue;
            }
            fs::copy_file(it->path(), fs::path(folder) / ("corpus" + std::to_string(++copied) + ".dcm"), error);
        }
        error.clear();
    }
    for (int i = 0; i < 3; ++i) {
        dicomtest::ImageSpec spec;
        spec.width = 16;
        spec.height = 8;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.77." + std::to_string(i);
        std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(spec);
        DcmDataset& data = *file->getDataset();
        data.putAndInsertString(DCM_PatientName, i == 2 ? "Other^Olga" : "Lean^Ada");
        data.putAndInsertString(DCM_PatientID, i == 2 ? "L2" : "L1");
        data.putAndInsertString(DCM_Modality, "MR");
        data.putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.78");
        data.putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.79");
        data.putAndInsertString(DCM_ImageComments, std::string(3000, 'c').c_str());
        dicomtest::AddPrivateBlock(data, 0x2001, 0x10, "MAKER MR IMAGING", std::string(5000, 'x'));
        dicomtest::AddSequence(data, DCM_ReferencedImageSequence, 2, [](DcmItem& item, int n) {
            item.putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.3.4." + std::to_string(n)).c_str());
        });
        dicomtest::SaveFile(*file, fs::path(folder) / ("own" + std::to_string(i) + ".dcm"));
    }
    // A file this program exported: its image XML travels in its private
    // block, which the scan lays over the image fields.
    CPatient patient{CGuid(std::string("3c2b1a09-8f7e-4d6c-9b5a-4a3b2c1d0e9f"))};
    patient.SetValue("last_name", "Lind");
    patient.SetValue("patient_id", "D-30");
    ASSERT_TRUE(WriteOwnDicomExport((fs::path(folder) / "exported.dcm").string(), patient));
}

// The image types of DICOM data come from the conversion service's export-type
// mappings, which the application sets up at start.
class FolderScanPipelineDicom : public ::testing::Test {
protected:
    void SetUp() override { GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings(); }
};

// DICOM files are prepared on the read threads, and their image nodes keep
// the XML without the data set, which every copy of the XML reads from the
// file again: the tree, with every record and image XML (read from the
// files again) and every node's flags, is the one of reading first.
TEST_F(FolderScanPipelineDicom, DicomFilesOfEveryMakerGiveTheTreeOfReadingFirst)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteDicomPipelineFolder(dir.Path()));
    const std::string expected = ScanThenBuild(dir.Path());
    EXPECT_NE(expected.find("dicom_original_data"), std::string::npos);
    EXPECT_NE(expected.find("Lind"), std::string::npos);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanWhileBuilding(dir.Path(), threads), expected);
    }
}

// DICOM files whose scan read matters: other makers' private groups (long
// values, nested private sequences, private elements in a standard
// sequence's items), specific character sets, this program's export with
// its image XML, several frames, no pixel data, a directory, pixel data no
// decoder here reads, values longer than the header read loads, and a
// private sequence after the pixel data that ends in an empty item (which
// gives no data set XML).
struct TScanReadCase {
    const char* name;
    std::function<void(const std::string& path)> write;
};

void PutPrivateSequence(DcmItem& data, std::uint16_t group, const std::string& creator, int items)
{
    data.putAndInsertString(DcmTagKey(group, 0x0010), creator.c_str());
    auto* sequence = new DcmSequenceOfItems(DcmTag(DcmTagKey(group, 0x1001), DcmVR(EVR_SQ)));
    for (int i = 0; i < items; ++i) {
        auto* item = new DcmItem();
        if (i + 1 < items || items == 1) {
            item->putAndInsertString(DcmTagKey(group, 0x0010), creator.c_str());
            item->putAndInsertString(DcmTag(DcmTagKey(group, 0x1002), DcmVR(EVR_LO)), ("inner " + std::to_string(i)).c_str());
        }
        sequence->append(item);
    }
    ASSERT_TRUE(data.insert(sequence, true).good());
}

std::vector<TScanReadCase> ScanReadCases()
{
    using dicomtest::ImageSpec;
    const auto image = [](const std::string& id) {
        ImageSpec spec;
        spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.90." + id;
        std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(spec);
        file->getDataset()->putAndInsertString(DCM_PatientName, ("Read^Case" + id).c_str());
        file->getDataset()->putAndInsertString(DCM_PatientID, ("RC" + id).c_str());
        file->getDataset()->putAndInsertString(DCM_Modality, "MR");
        return file;
    };
    return {
        {"enhanced CT with per-frame functional groups",
         [](const std::string& path) {
             // Twelve frames, each described in the per-frame groups (its
             // own window, position and exposure), the shared groups with
             // the pixel measures and the exposure the image's fields are
             // read from; a private block inside every frame's item.
             ImageSpec spec;
             spec.frames = 12;
             spec.bitsAllocated = 16;
             spec.bitsStored = 12;
             spec.sopClassUid = "1.2.840.10008.5.1.4.1.1.2.1";
             spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.90.20";
             std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(spec);
             DcmDataset& data = *file->getDataset();
             data.putAndInsertString(DCM_PatientName, "Read^Enhanced");
             data.putAndInsertString(DCM_PatientID, "RC20");
             data.putAndInsertString(DCM_Modality, "CT");
             data.putAndInsertString(DCM_NumberOfFrames, "12");
             const auto window = [](DcmItem& item, int n) {
                 dicomtest::AddSequence(item, DCM_FrameVOILUTSequence, 1, [n](DcmItem& voi, int) {
                     voi.putAndInsertString(DCM_WindowCenter, std::to_string(40 + n).c_str());
                     voi.putAndInsertString(DCM_WindowWidth, std::to_string(400 + n).c_str());
                 });
             };
             dicomtest::AddSequence(data, DCM_SharedFunctionalGroupsSequence, 1, [](DcmItem& shared, int) {
                 dicomtest::AddSequence(shared, DCM_PixelMeasuresSequence, 1, [](DcmItem& measures, int) {
                     measures.putAndInsertString(DCM_PixelSpacing, "0.25\\0.25");
                     measures.putAndInsertString(DCM_SliceThickness, "0.5");
                 });
                 dicomtest::AddSequence(shared, DcmTagKey(0x0018, 0x9325), 1, [](DcmItem& details, int) {
                     details.putAndInsertString(DCM_KVP, "120");
                 });
                 dicomtest::AddSequence(shared, DcmTagKey(0x0018, 0x9321), 1, [](DcmItem& exposure, int) {
                     exposure.putAndInsertString(DcmTagKey(0x0018, 0x9328), "500");
                     exposure.putAndInsertString(DcmTagKey(0x0018, 0x9330), "200");
                 });
             });
             dicomtest::AddSequence(data, DCM_PerFrameFunctionalGroupsSequence, 12, [window](DcmItem& frame, int n) {
                 dicomtest::AddSequence(frame, DCM_PlanePositionSequence, 1, [n](DcmItem& plane, int) {
                     plane.putAndInsertString(DCM_ImagePositionPatient,
                                              ("0\\0\\" + std::to_string(n * 0.5)).c_str());
                 });
                 dicomtest::AddSequence(frame, DCM_FrameContentSequence, 1, [n](DcmItem& content, int) {
                     content.putAndInsertString(DCM_InStackPositionNumber, std::to_string(n + 1).c_str());
                 });
                 window(frame, n);
                 dicomtest::AddPrivateBlock(frame, 0x0021, 0x10, "MAKER FRAME", "fr");
             });
             dicomtest::SaveFile(*file, path);
         }},
        {"other makers' private groups",
         [image](const std::string& path) {
             auto file = image("1");
             DcmDataset& data = *file->getDataset();
             dicomtest::AddPrivateBlock(data, 0x0019, 0x10, "MAKER MR HEADER", std::string(3000, 'h'));
             dicomtest::AddPrivateBlock(data, 0x0029, 0x11, "MAKER CSA HEADER", std::string(900, 'c'));
             data.putAndInsertString(DcmTag(DcmTagKey(0x0029, 0x1120), DcmVR(EVR_LT)), std::string(2000, 't').c_str());
             PutPrivateSequence(data, 0x0051, "MAKER SEQUENCE", 3);
             dicomtest::AddSequence(data, DCM_ReferencedImageSequence, 2, [](DcmItem& item, int n) {
                 item.putAndInsertString(DCM_ReferencedSOPInstanceUID, ("1.2.3.4." + std::to_string(n)).c_str());
                 dicomtest::AddPrivateBlock(item, 0x0021, 0x10, "MAKER ITEM", "ab");
             });
             // A block in the program's own group under another creator.
             dicomtest::AddPrivateBlock(data, 0x000D, 0x20, "SOME OTHER CREATOR", "xy");
             dicomtest::SaveFile(*file, path);
         }},
        {"Latin-1 character set",
         [image](const std::string& path) {
             auto file = image("2");
             DcmDataset& data = *file->getDataset();
             data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
             data.putAndInsertString(DCM_PatientName, "M\xFCller^J\xF6rg");
             data.putAndInsertString(DCM_StudyDescription, "Kiefer \xE4u\xDF" "ere");
             data.putAndInsertString(DcmTagKey(0x0009, 0x0010), "MAKER LATIN");
             data.putAndInsertString(DcmTag(DcmTagKey(0x0009, 0x1001), DcmVR(EVR_LO)), "Gr\xF6\xDF" "e");
             dicomtest::SaveFile(*file, path);
         }},
        {"UTF-8 character set",
         [image](const std::string& path) {
             auto file = image("3");
             DcmDataset& data = *file->getDataset();
             data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
             data.putAndInsertString(DCM_PatientName, "\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E");
             dicomtest::SaveFile(*file, path);
         }},
        {"this program's export",
         [](const std::string& path) {
             CPatient patient{CGuid(std::string("5d4c3b2a-1f0e-4d9c-8b7a-6a5b4c3d2e1f"))};
             patient.SetValue("last_name", "Export");
             patient.SetValue("patient_id", "EX-1");
             ASSERT_TRUE(WriteOwnDicomExport(path, patient));
         }},
        {"several frames",
         [](const std::string& path) {
             ImageSpec spec;
             spec.frames = 3;
             spec.sopInstanceUid = "1.2.826.0.1.3680043.2.1143.90.4";
             auto file = dicomtest::MakeImage(spec);
             file->getDataset()->putAndInsertString(DCM_NumberOfFrames, "3");
             dicomtest::AddPrivateBlock(*file->getDataset(), 0x0043, 0x10, "MAKER CT", std::string(64, 'f'));
             dicomtest::SaveFile(*file, path);
         }},
        {"no pixel data",
         [image](const std::string& path) {
             auto file = image("5");
             file->getDataset()->findAndDeleteElement(DCM_PixelData);
             dicomtest::AddPrivateBlock(*file->getDataset(), 0x0019, 0x10, "MAKER", "zz");
             dicomtest::SaveFile(*file, path);
         }},
        {"directory records",
         [image](const std::string& path) {
             auto file = image("6");
             dicomtest::AddSequence(*file->getDataset(), DCM_DirectoryRecordSequence, 1, [](DcmItem& item, int) {
                 item.putAndInsertString(DCM_DirectoryRecordType, "PATIENT");
             });
             dicomtest::SaveFile(*file, path);
         }},
        {"pixel data no decoder reads",
         [image](const std::string& path) {
             auto file = image("7");
             DcmDataset& data = *file->getDataset();
             auto* pixelData = new DcmPixelData(DCM_PixelData);
             auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
             sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
             auto* fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
             const Uint8 codestream[] = {0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x29, 0x00, 0x00};
             fragment->putUint8Array(codestream, sizeof codestream);
             sequence->insert(fragment);
             pixelData->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
             data.insert(pixelData, true);
             dicomtest::AddPrivateBlock(data, 0x0019, 0x10, "MAKER", "zz");
             dicomtest::SaveFile(*file, path, EXS_JPEG2000LosslessOnly);
         }},
        {"values longer than the header read loads",
         [image](const std::string& path) {
             auto file = image("8");
             DcmDataset& data = *file->getDataset();
             data.putAndInsertString(DCM_ImageComments, std::string(9000, 'i').c_str());
             data.putAndInsertString(DCM_StudyDescription, std::string(60, 'd').c_str());
             dicomtest::AddPrivateBlock(data, 0x0029, 0x10, "MAKER BLOB", std::string(20000, 'b'));
             data.putAndInsertString(DcmTag(DcmTagKey(0x0029, 0x1001), DcmVR(EVR_UT)), std::string(12000, 'u').c_str());
             dicomtest::SaveFile(*file, path);
         }},
        {"private sequence after the pixel data ending in an empty item",
         [image](const std::string& path) {
             auto file = image("9");
             PutPrivateSequence(*file->getDataset(), 0x7FE1, "MAKER TRAILER", 2);
             dicomtest::SaveFile(*file, path);
         }},
    };
}

// What the read thread hands on to placing of a file read and prepared as
// the scan does, the file read as the preparation needs it or whole: every
// field placing takes, with every node's flags.
std::string DumpPreparedFile(const std::string& folder, const std::string& name, bool forPreparing)
{
    TRQLiteDBInitThread thread;
    CLiteFolderHandle handle;
    CXmlFlatBlock imagePart;
    TRQLiteDBFile file;
    file.SetPath(folder + "/");
    file.Name = name;
    thread.ReadFileInfo(file, false, true, &imagePart, &handle, forPreparing);
    thread.PrepareFile(file, &imagePart);
    if (!file.Prepared && file.Valid && file.Xml.Get()) {
        CompactChildLists(*file.Xml);
    }
    std::string out = "valid " + std::to_string(file.Valid) + " format " + std::to_string(file.Format) + " kind " +
                      std::to_string(file.Kind) + " prepared " + std::to_string(file.Prepared) + "\nproblem " +
                      file.Problem + "\nxml\n" + DumpPipelineXml(file.Xml);
    out += "image packed " + std::to_string(file.PreparedImage.Packed) + " single " +
           std::to_string(file.PreparedImage.SingleFrame) + " text " + std::to_string(file.HasPreparedText) +
           " modality " + std::to_string(file.PreparedImageModality) + "\n" +
           (file.PreparedImage.Packed ? DumpPipelineXml(CXmlTreeNode::Unpack(file.PreparedImage.Data))
                                      : file.PreparedImage.Data + "\n");
    const TRQLitePreparedSeries noSeries;
    const TRQLitePreparedSeries& series = file.PreparedSeries ? *file.PreparedSeries : noSeries;
    out += "series " + series.Guid.GetString() + "\n" + DumpPipelineXml(series.Info);
    if (const std::shared_ptr<TRQLiteDicomPrepared>& dicom = file.PreparedDicom) {
        out += "lean " + std::to_string(dicom->Lean) + " identity " + dicom->Layers.Identity + " at " +
               std::to_string(dicom->Layers.DataAt) + " " + std::to_string(dicom->Layers.OriginalAt) + "\n";
        out += "patient\n" + DumpPipelineXml(dicom->Patient.Get() ? &dicom->Patient->GetXmlNode() : nullptr);
        out += "study\n" + DumpPipelineXml(dicom->Study.Get() ? &dicom->Study->GetXmlNode() : nullptr);
    }
    return WithMadeIdsByPlace(out);
}

// The scan reads a DICOM file it prepares as nodes, without what the
// preparation does not read: what it hands on is what reading the whole
// description gives, file by file.
TEST_F(FolderScanPipelineDicom, DicomFileReadForPreparingGivesWhatTheWholeDescriptionGives)
{
    TempDir dir;
    int n = 0;
    for (const TScanReadCase& c : ScanReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string name = "case" + std::to_string(++n) + ".dcm";
        ASSERT_NO_FATAL_FAILURE(c.write(dir.Path() + "/" + name));
        const std::string whole = DumpPreparedFile(dir.Path(), name, false);
        EXPECT_EQ(DumpPreparedFile(dir.Path(), name, true), whole);
        // The cases are what they are meant to be.
        const std::string what = c.name;
        if (what == "no pixel data" || what == "directory records" ||
            what == "private sequence after the pixel data ending in an empty item") {
            EXPECT_NE(whole.find("valid 0"), std::string::npos) << whole;
        } else {
            EXPECT_NE(whole.find("prepared 1"), std::string::npos) << whole;
            EXPECT_NE(whole.find("lean 1"), std::string::npos) << whole;
        }
        if (what == "pixel data no decoder reads") {
            EXPECT_NE(whole.find("which this program cannot decode"), std::string::npos) << whole;
        }
        if (what == "private sequence after the pixel data ending in an empty item") {
            EXPECT_NE(whole.find("Could not create dicom xml"), std::string::npos) << whole;
        }
        if (what == "this program's export") {
            EXPECT_NE(whole.find("Export"), std::string::npos) << whole;
        }
        if (what == "Latin-1 character set") {
            EXPECT_NE(whole.find("M\xC3\xBCller"), std::string::npos) << whole;
        }
    }
}

// The data set the scan's read keeps is the whole description's, less the
// top-level elements of other makers' private groups and the per-frame
// functional groups.
TEST_F(FolderScanPipelineDicom, DicomScanReadIsTheWholeDescriptionLessOtherMakersPrivateGroups)
{
    TempDir dir;
    int n = 0;
    for (const TScanReadCase& c : ScanReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "/case" + std::to_string(++n) + ".dcm";
        ASSERT_NO_FATAL_FAILURE(c.write(path));
        sDicomFileContent wholeContent, scanContent;
        std::string text;
        tXmlTreeNodePtr scanned;
        std::string wholeError = "none", scanError = "none";
        try {
            text = LoadDicomInfo(path.c_str(), wholeContent);
        } catch (const eExcptAny& e) {
            wholeError = e.GetMessage();
        }
        try {
            scanned = LoadDicomScanXml(path.c_str(), scanContent);
        } catch (const eExcptAny& e) {
            scanError = e.GetMessage();
        }
        EXPECT_EQ(scanError, wholeError);
        EXPECT_EQ(scanContent.pixelData, wholeContent.pixelData);
        EXPECT_EQ(scanContent.directory, wholeContent.directory);
        EXPECT_EQ(scanContent.undecodable, wholeContent.undecodable);
        if (wholeError != "none") {
            continue;
        }
        ASSERT_TRUE(scanned.Get());
        tXmlTreeNodePtr expected(new CXmlTreeNode());
        ASSERT_TRUE(expected->ParseXml(text, false));
        const tXmlTreeNodePtr item = expected->GetChild("dicom_data")->GetChild("dicom_item");
        ASSERT_TRUE(item.Get());
        std::size_t left = 0, perFrame = 0;
        for (std::size_t i = item->GetChildCount(); i-- > 0;) {
            const tXmlTreeNodePtr child = (*item->GetChildren())[i];
            const std::string number =
                child->GetAttributes() ? child->AttributeValue("group") : child->GetAttributeChildValue("group");
            const long group = std::strtol(number.c_str(), nullptr, 16);
            const std::string elementNumber =
                child->GetAttributes() ? child->AttributeValue("element") : child->GetAttributeChildValue("element");
            const long element = std::strtol(elementNumber.c_str(), nullptr, 16);
            if ((group & 1) != 0 && group != 0x000D) {
                item->RemoveNode(child);
                ++left;
            } else if (group == 0x5200 && element == 0x9230) {
                item->RemoveNode(child);
                ++perFrame;
            }
        }
        if (std::string(c.name) == "enhanced CT with per-frame functional groups") {
            EXPECT_EQ(perFrame, 1u);
            EXPECT_NE(scanned->GetXml().find("0x9229"), std::string::npos) << "the shared groups stay";
        }
        if (std::string(c.name) == "other makers' private groups") {
            EXPECT_GT(left, 5u);
        }
        EXPECT_TRUE(scanned->GetXml() == expected->GetXml()) << scanned->GetXml() << "\n---\n" << expected->GetXml();
    }
}

struct TDicomFileChange {
    const char* name;
    // Changes the file; the reason a load then gives (empty: it loads).
    std::function<void(const std::string& file)> change;
    std::string reason;
};

// The image node of the folder's one file, after a scan that builds while
// reading; the thread holds the tree.
TRQLiteDBImage* ScanOneDicomFile(TRQLiteDBInitThread& thread, const std::string& folder)
{
    BuildWhileReading(thread, folder, 1);
    for (const auto& patient : thread.GetRoot()->GetPatients())
        for (const auto& study : patient->GetStudyNodes())
            for (const auto& series : study->GetSeriesNodes())
                if (series->GetImageCount() > 0)
                    return series->GetImage(0);
    return nullptr;
}

// The image XML without the data set layers.
std::string WithoutDataSetLayers(const tXmlTreeNodePtr& xml)
{
    tXmlTreeNodePtr copy(new CXmlTreeNode());
    copy->ParseXml(xml->GetXml(), false);
    for (const char* layer : {"dicom_data", "dicom_original_data"}) {
        if (tXmlTreeNodePtr node = copy->GetChild(layer); node.Get()) {
            copy->RemoveNode(node);
        }
    }
    return copy->GetXml();
}

// A file changed or gone after the scan gives no data set of either file:
// the rest of the image XML stays, and a load says why it refuses the file.
TEST_F(FolderScanPipelineDicom, DicomFileChangedOrGoneAfterTheScanGivesNoDataSetAndIsRefused)
{
    const auto rewrite = [](const std::string& path) {
        std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(dicomtest::ImageSpec{});
        file->getDataset()->putAndInsertString(DCM_PatientName, "Someone^Else");
        file->getDataset()->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.99");
        dicomtest::SaveFile(*file, path);
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    };
    const TDicomFileChange changes[] = {
        {"untouched", [](const std::string&) {}, ""},
        {"another file written in its place", rewrite, "no longer the image listed here"},
        {"touched", [](const std::string& path) {
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
         }, "no longer the image listed here"},
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }, std::strerror(ENOENT)},
    };
    for (const TDicomFileChange& c : changes) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(WriteDicomPipelineFolder(dir.Path()));
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().filename() != "own0.dcm") {
                std::filesystem::remove(entry.path());
            }
        }
        TRQLiteDBInitThread thread;
        TRQLiteDBImage* node = ScanOneDicomFile(thread, dir.Path());
        ASSERT_TRUE(node);
        const tXmlTreeNodePtr scanned = node->GetXml();
        ASSERT_TRUE(scanned->GetChild("dicom_data").Get());
        EXPECT_NE(scanned->GetXml().find("Lean^Ada"), std::string::npos);

        c.change(node->GetFileName());
        const tXmlTreeNodePtr now = node->GetXml();
        if (c.reason.empty()) {
            EXPECT_TRUE(now->GetXml() == scanned->GetXml()) << "read again, the XML differs";
            EXPECT_TRUE(node->LoadImage(false).Get());
            continue;
        }
        // Neither the data set the scan read nor the new file's.
        EXPECT_FALSE(now->GetChild("dicom_data").Get());
        EXPECT_FALSE(now->GetChild("dicom_original_data").Get());
        EXPECT_TRUE(now->GetXml() == WithoutDataSetLayers(scanned)) << "the rest of the XML differs";
        EXPECT_EQ(now->GetXml().find("Someone^Else"), std::string::npos);
        for (const std::function<void()>& use : std::vector<std::function<void()>>{
                 [&] { node->LoadImage(false); }, [&] { node->GetFullXml(); }}) {
            try {
                use();
                ADD_FAILURE() << "no error";
            } catch (const eExcptAnyWithDescStack& e) {
                EXPECT_EQ(e.GetMessage(), "Image file could not be loaded.");
                ASSERT_EQ(e.Descriptions.size(), 2u);
                const std::string details = e.Descriptions.front().Text.GetText();
                EXPECT_NE(details.find(node->GetFileName()), std::string::npos) << details;
                EXPECT_NE(details.find(c.reason), std::string::npos) << details;
            }
        }
    }
}

}  // namespace

}  // namespace scan_pipeline_test
