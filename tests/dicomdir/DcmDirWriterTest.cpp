// The DICOMDIR writer: records, keys, order, invented identifiers, file IDs,
// and what DCMTK's own tools make of the result.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "DcmDirTestFiles.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirWriter.h"

using namespace dcmdirtest;

namespace {

// The array form returns all components of a value joined by backslashes, so a file ID such as
// IMAGES\\IM1 comes back whole and not just its first part. An element that is absent gives an
// empty text.
std::string Value(DcmItem* item, const DcmTagKey& tag)
{
    OFString text;
    item->findAndGetOFStringArray(tag, text);
    return text.c_str();
}

// Reads a written DICOMDIR back through DCMTK (a copy, so that the reader
// cannot rewrite the original).
class TWrittenDir {
public:
    // An existing copy is overwritten, because a test may write and open the same DICOMDIR more
    // than once.
    explicit TWrittenDir(const std::string& path)
    {
        m_Copy = path + ".copy";
        std::filesystem::copy_file(path, m_Copy, std::filesystem::copy_options::overwrite_existing);
        m_Dir = std::make_unique<DcmDicomDir>(OFFilename(m_Copy.c_str()));
    }
    // The directory object has to go before its file does: its destructor can still write to the
    // path it was opened with.
    ~TWrittenDir()
    {
        m_Dir.reset();
        std::filesystem::remove(m_Copy);
    }
    // The records reached from the root belong to the directory object, so pointers to them are
    // valid only as long as this reader lives.
    DcmDirectoryRecord& Root() { return m_Dir->getRootRecord(); }
    DcmDicomDir& Dir() { return *m_Dir; }

private:
    std::string m_Copy;
    std::unique_ptr<DcmDicomDir> m_Dir;
};

// Makes the list of files the writer takes: one path per line, each closed by a newline, the last
// one included.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace

TEST(DcmDirWriter, DefaultIdsAndFileIds)
{
    // The number is filled up to six digits and the prefix is cut to ten characters:
    // "OSTREL_PATIENT" with 12 becomes "OSTREL_PAT" and "000012", 16 characters in all.
    EXPECT_EQ(MakeDefaultId("OSTREL_PAT", 0), "OSTREL_PAT000000");
    EXPECT_EQ(MakeDefaultId("OSTREL_PATIENT", 12), "OSTREL_PAT000012");
    EXPECT_EQ(MakeDefaultId("OSTREL_STD", 1), "OSTREL_STD000001");
    EXPECT_EQ(RelativePathToFileId("IMAGES/P1/IM0001"), "IMAGES\\P1\\IM0001");
    // An empty result is the refusal. It meets paths that leave the folder, absolute ones, and
    // those with an empty or "." component, none of which can be a file ID below the DICOMDIR.
    for (const char* refused : {"../outside", "/etc/passwd", "", "a//b", "a/./b"})
        EXPECT_EQ(RelativePathToFileId(refused), "") << refused;
}

TEST(DcmDirWriter, OnePatientStudySeriesWithImagesInInstanceOrder)
{
    TTempFolder folder;
    // The three files share patient, study and series and differ in their instance UID, so they
    // belong under one series record. They are listed with the numbers 2, 1, 2, which makes both
    // the sorting and the handling of equal numbers visible.
    TFileSpec first;
    first.InstanceNumber = "2";
    first.SopUid += ".2";
    TFileSpec second;
    second.InstanceNumber = "1";
    second.SopUid += ".1";
    TFileSpec third;
    third.InstanceNumber = "2";
    third.SopUid += ".3";
    ASSERT_TRUE(WriteDicomFile(folder / "IMAGES/IM2", first));
    ASSERT_TRUE(WriteDicomFile(folder / "IMAGES/IM1", second));
    ASSERT_TRUE(WriteDicomFile(folder / "IMAGES/IM3", third));
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(
        folder / "DICOMDIR",
        Lines({folder / "IMAGES/IM2", folder / "IMAGES/IM1", folder / "IMAGES/IM3", folder / "IMAGES/missing"}), errors,
        nullptr, counters));
    // The list also names IMAGES/missing, which was never written. Such an entry is passed over
    // without a message and does not make the call fail.
    EXPECT_EQ(errors, "");

    TWrittenDir dir(folder / "DICOMDIR");
    DcmDirectoryRecord& root = dir.Root();
    // Each count is asserted before a record is fetched by its index, since the lines after it use
    // the pointer at once.
    ASSERT_EQ(root.cardSub(), 1u);
    DcmDirectoryRecord* patient = root.getSub(0);
    EXPECT_EQ(patient->getRecordType(), ERT_Patient);
    EXPECT_EQ(Value(patient, DCM_PatientID), "P1");
    EXPECT_EQ(Value(patient, DCM_PatientName), "Doe^Jane");
    ASSERT_EQ(patient->cardSub(), 1u);
    DcmDirectoryRecord* study = patient->getSub(0);
    EXPECT_EQ(study->getRecordType(), ERT_Study);
    EXPECT_EQ(Value(study, DCM_StudyDate), "20240102");
    // The identifier has the form MakeDefaultId gives for the count 0: it was made up by the
    // writer, not read from the files.
    EXPECT_EQ(Value(study, DCM_StudyID), "OSTREL_STD000000");
    ASSERT_EQ(study->cardSub(), 1u);
    DcmDirectoryRecord* series = study->getSub(0);
    EXPECT_EQ(Value(series, DCM_Modality), "DX");
    ASSERT_EQ(series->cardSub(), 3u);
    // Ascending Instance Number; equal numbers in their order of arrival.
    EXPECT_EQ(Value(series->getSub(0), DCM_ReferencedFileID), "IMAGES\\IM1");
    EXPECT_EQ(Value(series->getSub(1), DCM_ReferencedFileID), "IMAGES\\IM2");
    EXPECT_EQ(Value(series->getSub(2), DCM_ReferencedFileID), "IMAGES\\IM3");
    // IM1 was listed second but has instance number 1, so its UID stands in the first record. Path
    // and UID must have moved together when the images were put in order.
    EXPECT_EQ(Value(series->getSub(0), DCM_ReferencedSOPInstanceUIDInFile), second.SopUid);
    EXPECT_EQ(Value(series->getSub(0), DCM_ReferencedSOPClassUIDInFile), UID_DigitalXRayImageStorageForProcessing);

    OFString id;
    // The file-set ID is a value of the data set itself and not of any record, so it is read
    // through the file format instead of the root record.
    dir.Dir().getDirFileFormat().getDataset()->findAndGetOFString(DCM_FileSetID, id);
    EXPECT_EQ(std::string(id.c_str()), "OSTREL_DICOMDIR");
}

TEST(DcmDirWriter, EmptyListWritesTheFileSetAloneAndReplacesAnOldDicomDir)
{
    TTempFolder folder;
    {
        // The inner block closes the stream, so the old content is on disk before the writer runs.
        std::ofstream old(folder / "DICOMDIR");
        old << "not a dicomdir";
    }
    std::string errors;
    // An empty list is a success and gives a DICOMDIR without records. That differs from a list in
    // which each file is refused, which is a failure.
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", "", errors));
    TWrittenDir dir(folder / "DICOMDIR");
    EXPECT_EQ(dir.Root().cardSub(), 0u);
}

TEST(DcmDirWriter, InventedIdsAlternativeDatesAndNameMatching)
{
    TTempFolder folder;
    // The first file has neither a patient ID nor a study date, so the writer has to make up the
    // one and take the other from elsewhere.
    TFileSpec a;
    a.PatientId = "";
    a.PatientName = "Nobody^A";
    a.StudyDate = "";
    a.SeriesDate = "20230505";
    a.SopUid += ".10";
    TFileSpec b = a;  // same patient by name, same study
    // The suffix grows from ".10" to ".101", which keeps the instance UID different from the first
    // file's while study and series stay the same.
    b.SopUid += "1";
    b.InstanceNumber = "2";
    // No patient ID here either, but another name, so this file must not fall in with the first
    // patient.
    TFileSpec c;
    c.PatientId = "";
    c.PatientName = "Nobody^C";
    c.StudyUid += ".9";
    c.SeriesUid += ".9";
    c.SopUid += ".99";
    ASSERT_TRUE(WriteDicomFile(folder / "A", a));
    ASSERT_TRUE(WriteDicomFile(folder / "B", b));
    ASSERT_TRUE(WriteDicomFile(folder / "C", c));
    // The caller keeps the counters and hands them to both calls below. That is what stops the
    // second DICOMDIR from giving out an identifier the first has already used.
    TDcmDirIdCounters counters;
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "A", folder / "B", folder / "C"}), errors,
                                   nullptr, counters));
    TWrittenDir dir(folder / "DICOMDIR");
    // Three files without a patient ID give two patients: the first two files match by name, and
    // the made-up ID is given once per patient, not once per file.
    ASSERT_EQ(dir.Root().cardSub(), 2u);
    EXPECT_EQ(Value(dir.Root().getSub(0), DCM_PatientID), "OSTREL_PAT000000");
    EXPECT_EQ(Value(dir.Root().getSub(1), DCM_PatientID), "OSTREL_PAT000001");
    DcmDirectoryRecord* study = dir.Root().getSub(0)->getSub(0);
    // The study has no date of its own, so the series date 20230505 takes its place.
    EXPECT_EQ(Value(study, DCM_StudyDate), "20230505");
    EXPECT_EQ(study->getSub(0)->cardSub(), 2u);

    // The counters go on in the next DICOMDIR.
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "C"}), errors, nullptr, counters));
    TWrittenDir again(folder / "DICOMDIR");
    // The first call used the numbers 0 and 1, so the same file that was patient 1 there becomes
    // patient 2 here.
    EXPECT_EQ(Value(again.Root().getSub(0), DCM_PatientID), "OSTREL_PAT000002");
}

TEST(DcmDirWriter, LeafTypesBySopClassAndUnreadableFilesReported)
{
    TTempFolder folder;
    // A report has no pixel data, and its record type must follow from the SOP class. The two
    // extra values are ones its directory record has to carry over from the file.
    TFileSpec sr;
    sr.SopClass = UID_BasicTextSRStorage;
    sr.Modality = "SR";
    sr.WithPixels = false;
    sr.SopUid += ".5";
    sr.SeriesUid += ".5";
    sr.Extra = {{DCM_CompletionFlag, "COMPLETE"}, {DCM_VerificationFlag, "UNVERIFIED"}};
    // Same study as the report but a series of its own, so the two leaf types can be checked side
    // by side under one study.
    TFileSpec pr;
    pr.SopClass = UID_GrayscaleSoftcopyPresentationStateStorage;
    pr.Modality = "PR";
    pr.WithPixels = false;
    pr.SopUid += ".6";
    pr.SeriesUid += ".6";
    pr.Extra = {{DCM_ContentLabel, "LABEL"}};
    ASSERT_TRUE(WriteDicomFile(folder / "SR", sr));
    ASSERT_TRUE(WriteDicomFile(folder / "PR", pr));
    {
        std::ofstream junk(folder / "JUNK");
        junk << "no dicom here";
    }
    std::string errors;
    ASSERT_TRUE(
        CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "SR", folder / "PR", folder / "JUNK"}), errors));
    // The unreadable file is reported by its path while the call still succeeds, because the other
    // two files were filed.
    EXPECT_NE(errors.find("Error when reading file:"), std::string::npos);
    EXPECT_NE(errors.find(folder / "JUNK"), std::string::npos);
    TWrittenDir dir(folder / "DICOMDIR");
    DcmDirectoryRecord* study = dir.Root().getSub(0)->getSub(0);
    ASSERT_EQ(study->cardSub(), 2u);
    // The first series holds the report and the second the presentation state, in the order in
    // which the files were listed.
    EXPECT_EQ(study->getSub(0)->getSub(0)->getRecordType(), ERT_SRDocument);
    EXPECT_EQ(Value(study->getSub(0)->getSub(0), DCM_CompletionFlag), "COMPLETE");
    EXPECT_EQ(study->getSub(1)->getSub(0)->getRecordType(), ERT_Presentation);
    EXPECT_EQ(Value(study->getSub(1)->getSub(0), DCM_ContentLabel), "LABEL");
}

TEST(DcmDirWriter, DcmtkToolsReadAndExtendIt)
{
    // The rest of the test depends on both programs, so it is skipped as a whole where either is
    // absent.
    if (!testprocess::HasProgram("dcmdump") || !testprocess::HasProgram("dcmmkdir"))
        GTEST_SKIP() << "dcmdump or dcmmkdir (Debian package dcmtk) is not installed";
    TTempFolder folder;
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "IMG/IM1", spec));
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "IMG/IM1"}), errors));
    std::string output;
    // Starts at a value that is not success, so a call that leaves it unset cannot pass for a
    // clean exit.
    int exitCode = -1;
    ASSERT_TRUE(testprocess::RunProgram({"dcmdump", folder / "DICOMDIR"}, output, exitCode));
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("OSTREL_DICOMDIR"), std::string::npos);
    EXPECT_NE(output.find("IMG\\IM1"), std::string::npos);

    // dcmmkdir appends a second image of the same series to it.
    TFileSpec more = spec;
    more.SopUid += ".2";
    more.InstanceNumber = "2";
    ASSERT_TRUE(WriteDicomFile(folder / "IMG/IM2", more));
    const std::string cwd = std::filesystem::current_path().string();
    // `+A` appends to the existing DICOMDIR, and `+id` names the folder the relative path IMG/IM2
    // is looked up in. The path has to stay relative, because it becomes the file ID in the new
    // record.
    ASSERT_TRUE(testprocess::RunProgram(
        {"dcmmkdir", "+A", "+I", "+id", folder.Path().string(), "+D", folder / "DICOMDIR", "IMG/IM2"}, output,
        exitCode));
    EXPECT_EQ(exitCode, 0) << output;
    TWrittenDir dir(folder / "DICOMDIR");
    // Two images below one series show that the tool found the writer's patient, study and series
    // records and matched them by their keys instead of adding new ones.
    EXPECT_EQ(dir.Root().getSub(0)->getSub(0)->getSub(0)->cardSub(), 2u);
}

TEST(DcmDirWriter, FilesWhoseNamesAreNoFileIdsAreRefusedByName)
{
    // A component may have up to eight characters out of capital letters, digits and the
    // underscore. The cases fail by a dot, by lower case, by length or by a hyphen, once in a
    // folder's content and otherwise at the top.
    struct {
        const char* relative;
        bool valid;
    } cases[] = {{"IMG_01", true},        {"SUB/IM1", true},  {"type1.dcm", false}, {"TYPE1.DCM", false},
                 {"TOOLONGNAME", false},  {"lower", false},   {"SUB/bad-name", false}};
    TTempFolder folder;
    std::string list;
    int index = 0;
    for (const auto& entry : cases) {
        // Each file gets its own instance UID, so no file can be turned away as a duplicate and
        // the name alone decides.
        TFileSpec spec;
        spec.SopUid += "." + std::to_string(++index);
        spec.InstanceNumber = std::to_string(index);
        ASSERT_TRUE(WriteDicomFile(folder / entry.relative, spec));
        list += std::string(folder / entry.relative) + "\n";
    }
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", list, errors));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.relative);
        EXPECT_EQ(IsValidDicomFileId(RelativePathToFileId(entry.relative)), entry.valid);
        // Checks both directions at once: a refused file must be named in the errors and an
        // accepted one must not appear there.
        EXPECT_EQ(errors.find(std::string(folder / entry.relative)) == std::string::npos, entry.valid) << errors;
    }
    // Every reference names a file that exists under exactly that name.
    TWrittenDir dir(folder / "DICOMDIR");
    DcmDirectoryRecord* series = dir.Root().getSub(0)->getSub(0)->getSub(0);
    // Two of the seven names are valid, and no record may exist for the other five.
    ASSERT_EQ(series->cardSub(), 2u);
    for (unsigned long i = 0; i < series->cardSub(); ++i) {
        std::string id = Value(series->getSub(i), DCM_ReferencedFileID);
        // A file ID separates its components by backslashes, so they are turned back into slashes
        // before the file is looked up.
        std::replace(id.begin(), id.end(), '\\', '/');
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / id)) << id;
    }
    // Refused are the empty ID, a separator at the end, at the start or doubled, a component of
    // nine characters, and nine components. Eight components, as in the check after the loop, are
    // still accepted.
    for (const char* refused : {"", "A\\", "\\A", "A\\\\B", "ABCDEFGHI", "1\\2\\3\\4\\5\\6\\7\\8\\9"})
        EXPECT_FALSE(IsValidDicomFileId(refused)) << refused;
    EXPECT_TRUE(IsValidDicomFileId("1\\2\\3\\4\\5\\6\\7\\8"));
}

// Files listed and every one refused (for its name, or unreadable) is a
// failure: no DICOMDIR is written, an old one stays as it was, and each file
// is still named with its cause.
TEST(DcmDirWriter, EveryFileRefusedWritesNoDicomDirAndKeepsTheOldOne)
{
    // The first round shows that no file comes into being, the second that an existing one is left
    // alone. Each round has a folder of its own, so nothing carries over.
    for (const bool withOld : {false, true}) {
        SCOPED_TRACE(withOld ? "an old DICOMDIR" : "no old DICOMDIR");
        TTempFolder folder;
        TFileSpec spec;
        // The first two files are readable and fail by their names, the third has no valid
        // content. That brings both kinds of refusal into one list.
        ASSERT_TRUE(WriteDicomFile(folder / "type1.dcm", spec));
        spec.SopUid += ".2";
        ASSERT_TRUE(WriteDicomFile(folder / "TOOLONGNAME", spec));
        {
            std::ofstream junk(folder / "JUNK");
            junk << "no dicom here";
        }
        if (withOld) {
            std::string errors;
            ASSERT_TRUE(WriteDicomFile(folder / "IM1", spec));
            // The old DICOMDIR is a real one with a record in it, made by the same writer that
            // must later leave it untouched.
            ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "IM1"}), errors)) << errors;
        }
        std::string before;
        if (withOld) {
            // Read as raw bytes, so that the later comparison covers the whole file and not just
            // the records a reader would find in it.
            std::ifstream in(folder / "DICOMDIR", std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string errors;
        EXPECT_FALSE(CreateDicomDirFile(folder / "DICOMDIR",
                                        Lines({folder / "type1.dcm", folder / "TOOLONGNAME", folder / "JUNK"}), errors));
        for (const char* name : {"type1.dcm", "TOOLONGNAME", "JUNK"})
            EXPECT_NE(errors.find(std::string(folder / name)), std::string::npos) << name << "\n" << errors;
        EXPECT_NE(errors.find("File name not valid in a DICOMDIR"), std::string::npos) << errors;
        EXPECT_NE(errors.find("Error when reading file:"), std::string::npos) << errors;
        // After the messages for the single files comes one for the whole, which names the
        // DICOMDIR that was not created.
        EXPECT_NE(errors.find("Cannot create DICOMDIR file: " + std::string(folder / "DICOMDIR")), std::string::npos)
            << errors;
        if (!withOld) {
            EXPECT_FALSE(std::filesystem::exists(folder / "DICOMDIR"));
        } else {
            std::ifstream in(folder / "DICOMDIR", std::ios::binary);
            // The extra parentheses around the first argument are needed: without them the line
            // would declare a function instead of reading the file.
            const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(after, before);
        }
        // Nothing is left beside it.
        std::size_t entries = 0;
        // Counts each entry whose name begins with DICOMDIR, so a leftover working file such as
        // one with an added suffix would be noticed too. One entry is expected where the old file
        // stays, none otherwise.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            entries += entry.path().filename().string().rfind("DICOMDIR", 0) == 0 ? 1 : 0;
        EXPECT_EQ(entries, withOld ? 1u : 0u);
    }
    // One file filed among refused ones still gives a DICOMDIR.
    TTempFolder folder;
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "IM1", spec));
    spec.SopUid += ".2";
    ASSERT_TRUE(WriteDicomFile(folder / "type1.dcm", spec));
    std::string errors;
    // The refused file comes first in the list, so its refusal must not end the work before the
    // good one is reached.
    EXPECT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "type1.dcm", folder / "IM1"}), errors));
    EXPECT_EQ(errors.find("Cannot create DICOMDIR file:"), std::string::npos) << errors;
    TWrittenDir dir(folder / "DICOMDIR");
    EXPECT_EQ(dir.Root().cardSub(), 1u);
}

TEST(DcmDirWriter, TwoFilesWithOneSopInstanceUidAreAnErrorNotOneRecord)
{
    TTempFolder folder;
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "IM1", spec));
    // Only the instance number changes. The UID stays the same, which makes IM2 a second file for
    // an instance already filed.
    spec.InstanceNumber = "2";
    ASSERT_TRUE(WriteDicomFile(folder / "IM2", spec));
    std::string errors;
    // IM1 appears again after IM2, so a repeated path and a repeated UID are tested in the same
    // call. The call succeeds, as the first file was filed.
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "IM1", folder / "IM2", folder / "IM1"}), errors));
    // The message names the later file: the one filed first keeps its record.
    EXPECT_NE(errors.find("SOP Instance UID already used by another file: " + spec.SopUid + " : " +
                          std::string(folder / "IM2")),
              std::string::npos)
        << errors;
    // The same file listed twice is no collision.
    EXPECT_EQ(errors.find(std::string(folder / "IM1")), std::string::npos) << errors;
    TWrittenDir dir(folder / "DICOMDIR");
    // Three lines in the list lead to a single image record.
    EXPECT_EQ(dir.Root().getSub(0)->getSub(0)->getSub(0)->cardSub(), 1u);
}

TEST(DcmDirWriter, RecordsKeepTheSetOfTheirFileAndReadBackAsUtf8)
{
    TTempFolder folder;
    // The two files use different single-byte character sets, and each has its own patient, study
    // and series. One set for the whole DICOMDIR could not hold both names, so each record needs
    // the set of the file it came from.
    TFileSpec latin;
    latin.PatientId = "P1";
    latin.PatientName = "M\xfcller^Zo\xeb";
    latin.Extra = {{DCM_SpecificCharacterSet, "ISO_IR 100"}};
    TFileSpec greek;
    greek.PatientId = "P2";
    // These bytes have a meaning only together with ISO_IR 126. The first, C4, is a capital delta
    // there and becomes CE 94 in UTF-8, the start of the text looked for below.
    greek.PatientName = "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2";
    greek.StudyUid += ".2";
    greek.SeriesUid += ".2";
    greek.SopUid += ".2";
    greek.Extra = {{DCM_SpecificCharacterSet, "ISO_IR 126"}};
    ASSERT_TRUE(WriteDicomFile(folder / "IM1", latin));
    ASSERT_TRUE(WriteDicomFile(folder / "IM2", greek));
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(folder / "DICOMDIR", Lines({folder / "IM1", folder / "IM2"}), errors));
    EXPECT_EQ(errors, "");
    CSafePtr<CXmlTreeNode> tree;
    // The tree is loaded by the program's own reader, so the check covers the whole way from the
    // file's bytes through the written record to the UTF-8 text.
    ASSERT_TRUE(LoadDicomDirTree(folder / "DICOMDIR", tree, errors, nullptr, nullptr)) << errors;
    const std::string xml = tree->GetXml();
    EXPECT_NE(xml.find("M\xc3\xbcller^Zo\xc3\xab"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\xce\x94\xce\xb9\xce\xbf\xce\xbd\xcf\x85\xcf\x83\xce\xb9\xce\xbf\xcf\x82"), std::string::npos);
    // dicom3tools' checker finds nothing wrong with the records' texts.
    if (!testprocess::HasProgram("dciodvfy")) {
        std::cout << "[ SKIPPED ] dciodvfy (Debian package dicom3tools) is not installed: DICOMDIR not checked\n";
        // A plain return leaves the test as passed on the strength of the checks already made;
        // GTEST_SKIP would mark all of it as skipped.
        return;
    }
    std::string report;
    int exitCode = -1;
    ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", folder / "DICOMDIR"}, report, exitCode));
    std::istringstream lines(report);
    // The report is judged line by line: a line that begins with "Error" fails the test, while the
    // word further along in a line does not.
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.rfind("Error", 0), 0u) << line;
    // Remarks about characters fail the test wherever they stand in the report, even in lines that
    // do not begin with "Error".
    EXPECT_EQ(report.find("Character"), std::string::npos) << report;
}
