// The DICOMDIR processor thread, reading a DICOMDIR into XML, and the
// resolution of referenced file IDs inside the media folder.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <thread>

#include "DcmDirTestFiles.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomdir/DcmDirFileIds.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomdir/DcmDirBrowserModel.h"
#include "dicomdir/DcmDirTree.h"
#include "support/Sanitizers.h"
#include "support/dicom/CraftedDicom.h"

using namespace dcmdirtest;

namespace {

// Serves the invoker until the condition holds (generous time-out).
bool ServeUntil(CQueuedMainThreadInvoker& invoker, const std::function<bool()>& done)
{
    // The 60 seconds are a ceiling for a hung run, not an expected duration. The limit is looked
    // at between rounds only, so a handler that blocks inside ProcessPending is not interrupted by
    // it.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the time, so one that already holds returns true without
    // serving a single queued call.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Sleeping only when nothing was pending lets a burst of queued calls be served without
        // delay, while an idle wait leaves the processor thread room to work.
        if (invoker.ProcessPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The test body plays the main thread: handlers run when it calls ServeUntil, and a test that
// stops serving receives no further events. The invoker, folder and counters are fixture members,
// so they outlive a processor declared in a test body, which holds a pointer to the counters and
// writes into the folder.
struct TProcessorFixture : ::testing::Test {
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    TTempFolder folder;
    TDcmDirIdCounters counters;

    // Writes count images and returns their paths, one per line with a closing newline, so that a
    // caller can append more. Apart from the SOP instance UID and the instance number the specs
    // are equal, so the files form one patient, one study and one series: MakeFiles(3) gives UIDs
    // ending in .1, .2 and .3 and the files IMG/IM1 to IMG/IM3.
    std::string MakeFiles(int count)
    {
        std::string list;
        for (int i = 0; i < count; ++i) {
            TFileSpec spec;
            spec.SopUid += "." + std::to_string(i + 1);
            spec.InstanceNumber = std::to_string(i + 1);
            const std::string path = folder / ("IMG/IM" + std::to_string(i + 1));
            EXPECT_TRUE(WriteDicomFile(path, spec));
            list += path + "\n";
        }
        return list;
    }
};


// Runs the processor over three images and a text file, and checks what reaches the handlers, on
// which thread and in which order, before reading the written DICOMDIR back.
TEST_F(TProcessorFixture, RunFiltersWritesAndReportsOnTheMainThread)
{
    std::string list = MakeFiles(3);
    {
        // The inner block closes the stream, so the text is on disk before the processor opens the
        // file.
        std::ofstream junk(folder / "junk.txt");
        junk << "text";
    }
    list += folder / "junk.txt" + "\n";
    TDcmDirProcessor processor(invoker);
    processor.SetIdCounters(&counters);
    processor.SetSourceFiles(list);
    processor.SetDicomDirFileName(folder / "DICOMDIR");
    std::vector<std::string> events;
    std::vector<double> progress;
    const auto mainThread = std::this_thread::get_id();
    // The handlers push into plain vectors without a lock. That holds because they run inside
    // ProcessPending on the test's own thread, which the first expectation checks at each call.
    processor.OnProgress = [&](TDcmDirProcessor*, const std::string&, bool filtering, double value) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        progress.push_back(value);
        // Both phases share one scale: filtering reports values below 0.5, writing reports values
        // from 0.5 up.
        EXPECT_EQ(filtering, value < 0.5);
    };
    processor.OnFilterEnd = [&](TDcmDirProcessor*) { events.push_back("filter"); };
    processor.OnCreateEnd = [&](TDcmDirProcessor*) { events.push_back("create"); };
    ASSERT_TRUE(processor.Start());
    ASSERT_TRUE(ServeUntil(*invoker, [&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"filter", "create"}));
    EXPECT_EQ(processor.GetFiles().size(), 3u);
    // Four listed files and three accepted ones make 4 + 3 = 7 calls; the refused text file still
    // counts as a step of the filter phase.
    EXPECT_EQ(progress.size(), 7u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(processor.GetErrorText(), "");
    // The create event is no proof that the thread has ended, so the end of the run is waited for
    // separately. Serving goes on meanwhile, since the thread may still have calls queued.
    ASSERT_TRUE(ServeUntil(*invoker, [&] { return processor.IsIdle() && !processor.IsRunning(); }));

    std::string xml, errors;
    ASSERT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors));
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
    ASSERT_EQ(patients.size(), 1u);
    // The path goes from patient to study to series; the last list holds the images, one for each
    // accepted file.
    EXPECT_EQ(patients[0]->Children[0]->Children[0]->Children.size(), 3u);
}

// Stops the run from inside a handler, at the first progress call of the writing phase. Start is
// tried at three moments: right after the first start, after Stop while the run is still working,
// and after the run has ended; only the last is accepted.
TEST_F(TProcessorFixture, StopSuppressesEndEventsAndAStartDuringTheRunIsRefused)
{
    std::string list = MakeFiles(4);
    TDcmDirProcessor processor(invoker);
    processor.SetIdCounters(&counters);
    processor.SetSourceFiles(list);
    processor.SetDicomDirFileName(folder / "DICOMDIR");
    int ends = 0;
    bool stopped = false;
    processor.OnFilterEnd = [&](TDcmDirProcessor*) { ++ends; };
    processor.OnCreateEnd = [&](TDcmDirProcessor*) { ++ends; };
    processor.OnProgress = [&](TDcmDirProcessor* sender, const std::string&, bool filtering, double) {
        // The flag keeps the handler from stopping twice. It stays true for the second run below,
        // which is therefore left to finish.
        if (!filtering && !stopped) {
            sender->Stop();
            stopped = true;
            // The stopped run still works: a new one would be lost.
            EXPECT_FALSE(sender->Start());
        }
    };
    ASSERT_TRUE(processor.Start());
    EXPECT_FALSE(processor.Start());
    // No end event can be waited for here, since the stopped run does not deliver its create end;
    // IsRunning is the signal that the run is over.
    ASSERT_TRUE(ServeUntil(*invoker, [&] { return !processor.IsRunning(); }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(ends, 1);  // the filter end came before the stop
    // Stop silences the event but does not undo the output: the folder was new, so the file can
    // only come from the stopped run.
    EXPECT_TRUE(std::filesystem::exists(folder / "DICOMDIR"));
    // Once it is over a new run starts.
    EXPECT_TRUE(processor.Start());
    ASSERT_TRUE(ServeUntil(*invoker, [&] { return !processor.IsRunning(); }));
}

// Destroys the processor from the thread that serves its events. While the destructor runs nobody
// calls ProcessPending, so a destructor that waited for a queued call to be served would hang the
// test rather than fail an expectation.
TEST_F(TProcessorFixture, DestroyedMidRunWithoutDeadlock)
{
    std::string list = MakeFiles(6);
    bool destroyedInEvent = false;
    {
        auto processor = std::make_unique<TDcmDirProcessor>(invoker);
        processor->SetIdCounters(&counters);
        processor->SetSourceFiles(list);
        processor->SetDicomDirFileName(folder / "DICOMDIR");
        int seen = 0;
        processor->OnProgress = [&](TDcmDirProcessor*, const std::string&, bool, double) { ++seen; };
        ASSERT_TRUE(processor->Start());
        // Two served progress calls show that the thread got going; six files leave it more work
        // at that point.
        ASSERT_TRUE(ServeUntil(*invoker, [&] { return seen >= 2; }));
        processor.reset();
        // Set after reset has returned, in the test body and not in a handler; it records that the
        // destructor came back.
        destroyedInEvent = true;
    }
    EXPECT_TRUE(destroyedInEvent);
}

// A list in which nothing passes the filter still runs through to the create end and leaves a
// readable DICOMDIR.
TEST_F(TProcessorFixture, EveryFileRefusedStillWritesAnEmptyDicomDir)
{
    {
        std::ofstream junk(folder / "a.txt");
        junk << "x";
    }
    TDcmDirProcessor processor(invoker);
    processor.SetIdCounters(&counters);
    // The list is a single path without a closing newline, which is accepted as well.
    processor.SetSourceFiles(folder / "a.txt");
    processor.SetDicomDirFileName(folder / "DICOMDIR");
    bool created = false;
    processor.OnCreateEnd = [&](TDcmDirProcessor*) { created = true; };
    ASSERT_TRUE(processor.Start());
    ASSERT_TRUE(ServeUntil(*invoker, [&] { return created; }));
    std::string xml, errors;
    ASSERT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors));
    TDcmXmlInfo info(xml);
    // (0004,1220) is the Directory Record Sequence. It must be present, so OpenSequence succeeds,
    // yet hold no item, so OpenNextItem fails at once.
    ASSERT_TRUE(info.OpenSequence(false, TDicomTag(0x0004, 0x1220)));
    EXPECT_FALSE(info.OpenNextItem(false));
}

// The tree of a read DICOMDIR is the one its text is written from, and the
// browser's record tree filled from it equals the one filled from the text.
TEST(DcmDirReading, TreeAndTextOfADicomDirFillTheSameRecordTree)
{
    // The index modulo 2 spreads the three images over two patients: P0 gets the first and third,
    // P1 the second. Each image has a series UID of its own, so P0 has two series to compare and
    // not just one.
    TTempFolder folder;
    std::string list;
    for (int i = 0; i < 3; ++i) {
        TFileSpec spec;
        spec.PatientId = "P" + std::to_string(i % 2);
        spec.SopUid += "." + std::to_string(i + 1);
        spec.SeriesUid += "." + std::to_string(i);
        spec.InstanceNumber = std::to_string(i + 1);
        ASSERT_TRUE(WriteDicomFile(folder / ("IM" + std::to_string(i + 1)), spec));
        list += (folder / ("IM" + std::to_string(i + 1))) + "\n";
    }
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", list, errors, nullptr, counters)) << errors;

    std::string xml;
    ASSERT_TRUE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors));
    CSafePtr<CXmlTreeNode> tree;
    ASSERT_TRUE(LoadDicomDirTree(folder / "DICOMDIR", tree, errors));
    ASSERT_TRUE(tree.IsValid());
    // Equal text here is what makes the later comparison meaningful: both fills start from the
    // same records, once parsed from text and once taken from nodes.
    EXPECT_EQ(tree->GetXml(), xml);

    // Breaking up series with multiple images changes how records are grouped, so the two sources
    // are compared under both settings.
    for (bool breakUp : {false, true}) {
        TDirItemList fromText, fromTree;
        ASSERT_TRUE(FillPatientList(xml, fromText, breakUp, nullptr));
        ASSERT_TRUE(FillPatientList(tree, fromTree, breakUp, nullptr));
        // A std::function is used because the lambda calls itself for the children. ASSERT_EQ
        // leaves only the current call, which is enough to keep the loop from indexing past the
        // end of the shorter list; the levels above carry on.
        std::function<void(const TDirItemList&, const TDirItemList&)> same = [&](const TDirItemList& a,
                                                                                 const TDirItemList& b) {
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i]->GetXml(), b[i]->GetXml());
                EXPECT_EQ(a[i]->Modality, b[i]->Modality);
                same(a[i]->Children, b[i]->Children);
            }
        };
        same(fromText, fromTree);
        EXPECT_EQ(fromTree.size(), 2u);
    }
    // Filling only reads the tree.
    EXPECT_EQ(tree->GetXml(), xml);

    // A faulty tree is reported with its text, as a faulty text is.
    CSafePtr<CXmlTreeNode> faulty(new CXmlTreeNode("dicom_item"));
    // The only record is a STUDY with no PATIENT before it, so there is no parent to hang it on
    // and the fill has to report an error.
    const std::string faultyXml = "<dicom_item><dicom_sequence group=\"0x0004\" element=\"0x1220\"><dicom_item>"
                                  "<dicom_tag group=\"0x0004\" element=\"0x1430\">STUDY</dicom_tag>"
                                  "</dicom_item></dicom_sequence></dicom_item>";
    ASSERT_TRUE(faulty->ParseXml(faultyXml));
    std::vector<std::string> details;
    auto onError = [&](void*, TRQError& error) { details.push_back(error.ErrorMessage.Details); };
    TDirItemList none;
    EXPECT_FALSE(FillPatientList(faultyXml, none, false, onError));
    EXPECT_FALSE(FillPatientList(faulty, none, false, onError));
    // One report per call, in call order: details[0] belongs to the text, details[1] to the tree.
    // The tree's report must carry the XML produced from its nodes, as the caller handed over no
    // text.
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[1], faulty->GetXml());
    EXPECT_NE(details[1].find("STUDY"), std::string::npos);
}

TEST(DcmDirReading, MissingTooLargeAndDamagedFilesFailCleanly)
{
    TTempFolder folder;
    std::string xml, errors;
    EXPECT_FALSE(LoadDicomDirXml(folder / "none", xml, errors));
    // The message is compared as a whole, so its wording, grammar included, is part of what this
    // test fixes.
    EXPECT_EQ(errors, "File doesn't exists: " + (folder / "none"));

    // A valid DICOMDIR cut short at several places.
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "IM1", spec));
    std::string writeErrors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", folder / "IM1", writeErrors));
    std::ifstream in(folder / "DICOMDIR", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cuts fall inside the 128-byte preamble (10), 8 bytes after the preamble and the 4-byte
    // DICM prefix (140 - 132), in the middle of the data, and 3 bytes before the end.
    for (std::size_t cut : {std::size_t(10), std::size_t(140), bytes.size() / 2, bytes.size() - 3}) {
        {
            std::ofstream out(folder / "CUT", std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(cut));
        }
        errors.clear();
        bool ok = LoadDicomDirXml(folder / "CUT", xml, errors);
        // A cut file may be read in part or refused; neither is demanded. Only a refusal is
        // checked, for its message.
        if (!ok) {
            EXPECT_NE(errors.find("Error when reading file:"), std::string::npos) << cut;
        }
        // Whatever was read must be usable by the record tree.
        TDirItemList patients;
        // A refused file is passed on as empty text. The result is ignored: the point is that the
        // fill returns for partial and for empty input.
        FillPatientList(ok ? xml : std::string(), patients, true, nullptr);
    }

    // Over 256 MiB: refused before it is read (a sparse file).
    {
        std::ofstream big(folder / "BIG", std::ios::binary);
        // Seeking to the limit and writing one byte makes the size kMaxDicomDirFileSize + 1, the
        // smallest size over the limit.
        big.seekp(static_cast<std::streamoff>(kMaxDicomDirFileSize));
        big.put('\0');
    }
    errors.clear();
    EXPECT_FALSE(LoadDicomDirXml(folder / "BIG", xml, errors));
    EXPECT_NE(errors.find("Error when reading file:"), std::string::npos);
}

// A DICOMDIR whose record the DICOM library throws on while it reads it (a
// Directory Record Type too long for the library's own check) is a damaged
// file for every reader, named with the library's failure; as an image to
// enter into a new DICOMDIR it is refused as unreadable.
TEST(DcmDirReading, ADicomDirTheLibraryThrowsOnIsRefusedAsDamaged)
{
    TTempFolder folder;
    const std::string path = folder / "DICOMDIR";
    dicomtest::WriteCraftedFile(
        path, dicomtest::CraftedFileTheLibraryThrowsOn("1.2.840.10008.1.3.10", "1.2.826.0.1.3680043.2.1125.92.9.4"));
    // The part after the colon is the text of the exception thrown by the standard library, so
    // this expectation depends on that library's wording.
    const std::string cause = "the DICOM library failed on the data: basic_string::erase";
    std::string xml, xmlErrors, treeErrors, recordErrors;
    EXPECT_FALSE(LoadDicomDirXml(path, xml, xmlErrors));
    CSafePtr<CXmlTreeNode> tree;
    EXPECT_FALSE(LoadDicomDirTree(path, tree, treeErrors, nullptr, nullptr));
    TDicomDirRecordsPtr records;
    EXPECT_FALSE(LoadDicomDirRecords(path, records, recordErrors, nullptr, nullptr));
    // A failed load must leave the pointer null, so that callers can test it as well as the return
    // value.
    EXPECT_EQ(records, nullptr);
    for (const std::string& errors : {xmlErrors, treeErrors, recordErrors}) {
        // rfind with position 0 can match only at the start, so this is a prefix test: the message
        // opens with the path, and the cause follows somewhere behind it.
        EXPECT_EQ(errors.rfind("Error when reading file: " + path, 0), 0u) << errors;
        EXPECT_NE(errors.find(cause), std::string::npos) << errors;
    }

    dicomtest::WriteCraftedFile(folder / "IM1", dicomtest::CraftedFileTheLibraryThrowsOn());
    std::string writeErrors;
    // The return value is left unchecked on purpose of this test's scope: what counts here is that
    // the refused image is named with the same cause as above.
    CreateDicomDirFile(folder / "NEWDIR", folder / "IM1", writeErrors);
    EXPECT_NE(writeErrors.find("Error when reading file:"), std::string::npos) << writeErrors;
    EXPECT_NE(writeErrors.find(cause), std::string::npos) << writeErrors;
}

// Reading the records without the data set's XML: the same answers, errors,
// progress calls and browser model as reading the data set tree, for a
// medium of two patients (one with a CT series), and for files that cannot
// be read.
TEST(DcmDirReading, RecordsReadAsTheTreeIsRead)
{
    TTempFolder folder;
    std::string list;
    // Patient goes by i % 2, series by i % 3. P0 gets images 0, 2, 4, 6 in series 0, 2, 1, 0; P1
    // gets 1, 3, 5 in series 1, 0, 2. Each patient thus has three series, although the UIDs repeat
    // between them. The series dates 20240101 to 20240103 differ, which gives the newest-first
    // order something to sort.
    for (int i = 0; i < 7; ++i) {
        TFileSpec image;
        image.PatientId = "P" + std::to_string(i % 2);
        image.PatientName = i % 2 ? "Roe^Rick" : "Doe^Jane";
        image.SopUid += "." + std::to_string(i + 1);
        image.SeriesUid += "." + std::to_string(i % 3);
        image.InstanceNumber = std::to_string(i + 1);
        image.SeriesDate = "2024010" + std::to_string(1 + i % 3);
        // Images 2 and 5 meet this, one for each patient, so both patients have a CT series beside
        // the others.
        if (i % 3 == 2) {
            image.SopClass = UID_CTImageStorage;
            image.Modality = "CT";
        }
        ASSERT_TRUE(WriteDicomFile(folder / ("IM" + std::to_string(i + 1)), image));
        list += (folder / ("IM" + std::to_string(i + 1))) + "\n";
    }
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", list, errors, nullptr, counters)) << errors;
    {
        std::ofstream junk(folder / "JUNK", std::ios::binary);
        junk << "not a DICOMDIR";
    }

    // The three names cover a readable DICOMDIR, a file that is not DICOM and a missing file. For
    // the last two the comparison ends after the error text, the step count, the inactive flag and
    // the null pointer.
    for (const std::string name : {"DICOMDIR", "JUNK", "NONE"}) {
        const std::string path = folder / name;
        CSafePtr<CXmlTreeNode> tree;
        TDicomDirRecordsPtr records;
        std::string treeErrors, recordErrors;
        int treeSteps = 0, recordSteps = 0;
        bool treeInactive = false, recordInactive = false;
        const bool treeOk =
            LoadDicomDirTree(path, tree, treeErrors, [&](double) { ++treeSteps; }, &treeInactive);
        const bool recordsOk =
            LoadDicomDirRecords(path, records, recordErrors, [&](double) { ++recordSteps; }, &recordInactive);
        EXPECT_EQ(treeOk, name == "DICOMDIR") << name;
        EXPECT_EQ(recordsOk, treeOk) << name;
        EXPECT_EQ(recordErrors, treeErrors) << name;
        EXPECT_EQ(recordSteps, treeSteps) << name;
        EXPECT_EQ(recordInactive, treeInactive) << name;
        EXPECT_EQ(records != nullptr, recordsOk) << name;
        if (!treeOk)
            continue;
        // One step per record: 2 patients, 2 studies, 3 series under each patient and 7 images, 17
        // in all.
        EXPECT_EQ(treeSteps, 2 + 2 + 2 * 3 + 7);
        EXPECT_EQ(records->MakeXmlTree()->GetXml(), tree->GetXml());

        for (bool breakUp : {false, true}) {
            TDcmDirBrowserModel fromTree, fromRecords;
            // Both models get the flag before their data, so that they are filled under the same
            // setting.
            fromTree.BreakUpSeriesesWithMultipleImages = fromRecords.BreakUpSeriesesWithMultipleImages = breakUp;
            ASSERT_TRUE(fromTree.SetXmlTree(tree, nullptr));
            ASSERT_TRUE(fromRecords.SetDicomDirRecords(records, nullptr));
            ASSERT_EQ(fromTree.Patients.size(), 2u);
            ASSERT_EQ(fromRecords.Patients.size(), 2u);
            EXPECT_EQ(fromRecords.GetActiveModalities(), fromTree.GetActiveModalities());
            for (int p = 0; p < 2; ++p) {
                EXPECT_EQ(fromRecords.GetPatientRow(p).Name, fromTree.GetPatientRow(p).Name);
                EXPECT_EQ(fromRecords.GetPatientRow(p).Id, fromTree.GetPatientRow(p).Id);
                // StudyRows and the slots belong to the patient filled last, so both models must
                // be moved to patient p before their rows are compared.
                fromTree.FillStudyRows(p);
                fromRecords.FillStudyRows(p);
                ASSERT_EQ(fromRecords.StudyRows.size(), fromTree.StudyRows.size());
                for (int r = 0; r < static_cast<int>(fromTree.StudyRows.size()); ++r) {
                    EXPECT_EQ(fromRecords.GetStudyRow(r).Modalities, fromTree.GetStudyRow(r).Modalities);
                    EXPECT_EQ(fromRecords.GetStudyRow(r).Date, fromTree.GetStudyRow(r).Date);
                    EXPECT_EQ(fromRecords.GetStudyRow(r).Description, fromTree.GetStudyRow(r).Description);
                }
                // The slots: the same series in the same (newest first) order.
                EXPECT_EQ(fromRecords.GetSlotImageRecords(), fromTree.GetSlotImageRecords()) << p << breakUp;
            }
            // The second patient's three images are in three series.
            EXPECT_EQ(fromTree.GetSlotImageRecords().size(), 3u);
            // Every record's values, read from the record or from its XML,
            // are the values its XML holds.
            const std::vector<std::pair<unsigned, unsigned>> tags = {
                {0x0004, 0x1500}, {0x0004, 0x1430}, {0x0008, 0x0020}, {0x0008, 0x0021}, {0x0008, 0x0022},
                {0x0008, 0x0023}, {0x0008, 0x0030}, {0x0008, 0x0031}, {0x0008, 0x0060}, {0x0010, 0x0010},
                {0x0010, 0x0020}, {0x0020, 0x000E}, {0x0020, 0x0013}, {0x0008, 0x1030}, {0x7777, 0x0001}};
            std::function<void(const TDirItemList&)> expectValues = [&](const TDirItemList& items) {
                for (const TDirItemPtr& item : items) {
                    TDcmXmlInfo info(item->GetXml());
                    for (const auto& [group, element] : tags)
                        EXPECT_EQ(item->GetValue(group, element),
                                  info.GetTagValue(TDicomTag(static_cast<std::uint16_t>(group),
                                                             static_cast<std::uint16_t>(element))))
                            << std::hex << group << "," << element;
                    expectValues(item->Children);
                }
            };
            expectValues(fromTree.Patients);
            expectValues(fromRecords.Patients);
            EXPECT_EQ(fromRecords.GetSlotImageItems().size(), fromRecords.GetSlotImageRecords().size());
            // A tick of the second patient's first slot and all of the
            // first patient give the same selection.
            for (TDcmDirBrowserModel* model : {&fromTree, &fromRecords}) {
                // The order matters: a slot index counts within the patient filled last, so
                // FillStudyRows(1) has to come before ToggleSlot(0). The selection then spans a
                // whole patient and a single slot of another.
                model->TogglePatient(0);
                model->FillStudyRows(1);
                model->ToggleSlot(0);
            }
            EXPECT_EQ(fromRecords.GetResultXml(), fromTree.GetResultXml());
            // Two empty results would also be equal; this makes sure that the selection contains
            // image records.
            EXPECT_NE(fromTree.GetResultXml().find("IMAGE"), std::string::npos);
        }
    }
}

TEST(DcmDirFileIds, RefusedIdsAndCaseInsensitiveMatchesInsideTheFolder)
{
    TTempFolder outer;
    const std::filesystem::path media = outer.Path() / "media";
    std::filesystem::create_directories(media / "Images" / "P1");
    {
        // The unnamed stream is destroyed at the end of the statement, which writes the file out
        // before it is looked up.
        std::ofstream(media / "Images" / "P1" / "Im0001") << "x";
    }
    // A canary beside the media folder and a link leading to it.
    {
        std::ofstream(outer.Path() / "canary") << "secret";
    }
    // LINK has a plain name within the folder and no dots in it, so it can only be refused by
    // looking at where it leads.
    std::filesystem::create_symlink(outer.Path() / "canary", media / "LINK");

    // Links inside the folder, to the file and to its folder.
    std::filesystem::create_symlink(media / "Images" / "P1" / "Im0001", media / "FILELINK");
    std::filesystem::create_symlink(media / "Images", media / "DIRLINK");

    std::string path;
    // Canonical, because the temporary folder may itself be reached through a link; the resolver's
    // answers are compared with the real path.
    const std::string target = std::filesystem::canonical(media / "Images" / "P1" / "Im0001").string();
    // Found without letter case, by exact names, and through links that stay
    // inside: always the file itself.
    for (const char* accepted : {"IMAGES\\P1\\IM0001", "images/p1/im0001 ", "Images\\P1\\Im0001", "Images/P1/Im0001",
                                 "FILELINK", "filelink", "DIRLINK\\P1\\Im0001", "dirlink\\p1\\IM0001"}) {
        EXPECT_TRUE(ResolveDicomFileId(media.string(), accepted, path)) << accepted;
        EXPECT_EQ(path, target) << accepted;
    }
    // These cover climbing out with dots, absolute and drive paths, empty and dot components, an
    // empty ID, the link that leads outside, folders in place of files, a missing file and a file
    // used as a folder.
    for (const char* refused :
         {"..\\canary", "IMAGES\\..\\..\\canary", "\\etc\\passwd", "/etc/passwd", "C:\\x", "IMAGES\\\\P1\\IM0001", "",
          "IMAGES\\.\\P1\\IM0001", "LINK", "IMAGES\\P1", "IMAGES\\P1\\IM0002", "Images\\P1", "Images\\P1\\Im0001\\x",
          "DIRLINK\\P1"}) {
        EXPECT_FALSE(ResolveDicomFileId(media.string(), refused, path)) << refused;
        // After the loop above, path still holds the target, so the first refusal already shows
        // that a refused ID clears the output and does not leave an old path behind.
        EXPECT_EQ(path, "") << refused;
    }
}

TEST(DcmDirReading, OffsetsOutsideOrLoopingAreNeverFollowed)
{
    TTempFolder folder;
    for (int i = 0; i < 2; ++i) {
        TFileSpec spec;
        spec.SopUid += "." + std::to_string(i + 1);
        spec.InstanceNumber = std::to_string(i + 1);
        ASSERT_TRUE(WriteDicomFile(folder / ("IM" + std::to_string(i + 1)), spec));
    }
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", (folder / "IM1") + "\n" + (folder / "IM2"), errors));
    // Point every record's offsets at itself, at the file's start and far
    // beyond its end.
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile((folder / "DICOMDIR").c_str()).good());
    DcmSequenceOfItems* records = nullptr;
    ASSERT_TRUE(file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, records).good());
    // In a DICOMDIR 0 means that there is no further record, 8 lies inside the preamble, and
    // 0x7FFFFFF0 is far past the end of so small a file.
    const Uint32 bogus[] = {0, 8, 0x7FFFFFF0u};
    for (unsigned long i = 0; i < records->card(); ++i) {
        DcmItem* item = records->getItem(i);
        // The two indices are shifted by one, so a record never gets the same value twice: record
        // 0 has next 0 and lower 8, record 1 has next 8 and lower 0x7FFFFFF0, record 2 has next
        // 0x7FFFFFF0 and lower 0, then the pattern repeats.
        item->putAndInsertUint32(DCM_OffsetOfTheNextDirectoryRecord, bogus[i % 3]);
        item->putAndInsertUint32(DCM_OffsetOfReferencedLowerLevelDirectoryEntity, bogus[(i + 1) % 3]);
    }
    file.getDataset()->putAndInsertUint32(DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, 0x7FFFFFF0u);
    ASSERT_TRUE(file.saveFile((folder / "DAMAGED").c_str(), EXS_LittleEndianExplicit).good());

    std::string xml;
    ASSERT_TRUE(LoadDicomDirXml(folder / "DAMAGED", xml, errors));
    TDirItemList patients;
    ASSERT_TRUE(FillPatientList(xml, patients, false, nullptr));
    // With no usable link the hierarchy comes from the record types in stored order, so the
    // patient and both images are found as in the undamaged file.
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(patients[0]->Children[0]->Children[0]->Children.size(), 2u);
    EXPECT_EQ(TDcmDataUtils::CountDicomDirRecords(xml, ddlImage, false), 2);
}

// A thumbnail's date read in place from the image's XML equals the date read
// from the text of its dicom_data layer, for every order of fallbacks, padded
// and blank values, and images without the layer.
TEST(DcmDirThumbnailDate, ReadInPlaceEqualsReadFromTheLayerText)
{
    // Builds a date element of group 0008; the cases vary only its element number and value.
    auto tag = [](const char* element, const char* value) {
        return std::string("<dicom_tag group=\"0x0008\" element=\"") + element + "\" vr=\"DA\">" + value +
               "</dicom_tag>";
    };
    struct TCase {
        std::string Item;  // the dicom_item XML; empty for an image without the layer
        std::string Expected;
    };
    // Series date (0021) wins over study date (0020) even when both are set, and a blank one falls
    // through to the next. Padding is trimmed, and text that is no date is passed on unchanged.
    // The first two cases both expect an empty date but differ in the return value: the first
    // image has no layer, the second has an empty one.
    const std::vector<TCase> cases = {
        {"", ""},
        {"<dicom_item />", ""},
        {"<dicom_item>" + tag("0x0021", "20240131") + tag("0x0020", "20230101") + "</dicom_item>",
         DcmDirDisplayDate("20240131")},
        {"<dicom_item>" + tag("0x0020", "20230101") + tag("0x0021", "  ") + "</dicom_item>",
         DcmDirDisplayDate("20230101")},
        {"<dicom_item>" + tag("0x0023", " 20220202 ") + "</dicom_item>", DcmDirDisplayDate("20220202")},
        {"<dicom_item>" + tag("0x0022", "20210303") + tag("0x0023", "") + "</dicom_item>",
         DcmDirDisplayDate("20210303")},
        {"<dicom_item>" + tag("0x0022", "not a date") + "</dicom_item>", "not a date"},
        {"<dicom_item><dicom_tag group=\"0x0010\" element=\"0x0020\">P-1</dicom_tag></dicom_item>", ""},
    };
    TDcmDataUtils& utils = *GetDefaultDcmDataUtils();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item);
        CSafePtr<CXmlTreeNode> image(new CXmlTreeNode("image"));
        if (!c.Item.empty())
            utils.SetImageDicomData(c.Item, image);
        std::string text;
        const bool hasLayer = utils.GetImageDicomData(text, image);
        EXPECT_EQ(hasLayer, !c.Item.empty());
        // The preset value shows that the function writes its output in each case, also when it
        // returns false or finds no date.
        std::string date = "stale";
        EXPECT_EQ(DcmDirImageDateOfImage(image.Get(), date), hasLayer);
        // The date read in place is checked twice: against the one derived from the layer's text,
        // and below against the fixed expectation, so that an error shared by both routes would
        // still show.
        EXPECT_EQ(date, hasLayer ? DcmDirImageDateText(text) : std::string());
        EXPECT_EQ(date, c.Expected);
        // Reading leaves the image's XML as it was.
        std::string after;
        utils.GetImageDicomData(after, image);
        EXPECT_EQ(after, text);
    }
    std::string date = "stale";
    EXPECT_FALSE(DcmDirImageDateOfImage(nullptr, date));
    EXPECT_EQ(date, "");
}

// A deflated file whose data set declares 4 GB, with the transfer syntax
// alone in the meta information or after an element of another group: the
// reader and the writer of DICOMDIRs refuse it before the library reserves
// the gigabytes (the address space of the child grows by less than 400 MB).
TEST(DcmDirReading, DeflatedFilesDeclaringGigabytesAreRefusedUnread)
{
    if (testsupport::kUnderAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves address space of its own";
    for (const dicomtest::CraftedMeta layout : {dicomtest::CraftedMeta::Plain, dicomtest::CraftedMeta::OtherGroupFirst}) {
        SCOPED_TRACE(static_cast<int>(layout));
        TTempFolder folder;
        dicomtest::WriteCraftedFile(folder / "DICOMDIR", dicomtest::CraftedDeflatedFileDeclaringGigabytes(layout));
        dicomtest::WriteCraftedFile(folder / "IM1", dicomtest::CraftedDeflatedFileDeclaringGigabytes(layout));
        // The read happens in a child, so its memory growth can be measured apart from the test's
        // own. Strings set inside the lambda do not come back; only the bool answer and the
        // measurements do.
        const dicomtest::CraftedReadOutcome read = dicomtest::ReadInChild([&] {
            std::string xml, errors;
            return LoadDicomDirXml(folder / "DICOMDIR", xml, errors);
        });
        ASSERT_TRUE(read.ran);
        EXPECT_FALSE(read.answer);
        // 400 shifted left by 20 is 419,430,400 bytes, far below the declared gigabytes but with
        // room for what an ordinary read needs.
        EXPECT_LT(read.grown, std::uint64_t{400} << 20);
        const dicomtest::CraftedReadOutcome written = dicomtest::ReadInChild([&] {
            // As the error text stays in the child, its check is folded into the answer: true
            // means that the file was accepted or refused with another message. The expected
            // outcome is therefore false.
            std::string errors;
            return CreateDicomDirFile(folder / "NEWDIR", folder / "IM1", errors) ||
                   errors.find("Error when reading file:") == std::string::npos;
        });
        ASSERT_TRUE(written.ran);
        EXPECT_FALSE(written.answer);
        EXPECT_LT(written.grown, std::uint64_t{400} << 20);
    }
}

// A DICOMDIR, or a file put into one, whose sequences nest 6,000 deep is
// refused by the reader and the writer with the cause, instead of ending
// the program on the library's recursion.
TEST(DcmDirReading, FilesNestedTooDeepAreRefusedUnread)
{
    const std::string cause = "the data set's sequences nest more than 32 deep";
    // Sequences can state their length or end with a delimiter. The nesting has to be noticed in
    // both encodings.
    for (const bool definedLength : {false, true}) {
        SCOPED_TRACE(definedLength);
        TTempFolder folder;
        const std::string nested = dicomtest::CraftedNestedSequences(6000, definedLength);
        dicomtest::WriteCraftedFile(folder / "DICOMDIR",
                                    dicomtest::CraftedPart10File("1.2.826.0.1.3680043.2.1125.92.9.11", nested,
                                                                 "1.2.840.10008.1.3.10"));
        dicomtest::WriteCraftedFile(folder / "IM1", dicomtest::CraftedPart10File("1.2.826.0.1.3680043.2.1125.92.9.12",
                                                                                  nested));
        std::string xml, errors;
        EXPECT_FALSE(LoadDicomDirXml(folder / "DICOMDIR", xml, errors));
        EXPECT_NE(errors.find(cause), std::string::npos) << errors;
        // Cleared so that text left by the reader cannot satisfy the check of the writer's
        // message.
        errors.clear();
        EXPECT_FALSE(CreateDicomDirFile(folder / "NEWDIR", folder / "IM1", errors));
        EXPECT_NE(errors.find("Error when reading file:"), std::string::npos) << errors;
    }
}

}  // namespace
