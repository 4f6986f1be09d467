// The DICOMDIR writer replaces a medium's DICOMDIR in one step: the old one
// stays in place until the new one is whole on disk, whatever stops the run
// (a crash, a cancel, a list none of whose files is there).

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "DcmDirTestFiles.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirWriter.h"

using namespace dcmdirtest;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in the folder that begin with "DICOMDIR".
std::set<std::string> DicomDirNames(const TTempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("DICOMDIR", 0) == 0)
            names.insert(name);
    }
    return names;
}

// A folder with images IM0 .. IM<count-1> of one series and a DICOMDIR of
// the first of them (the "old" one); the list names them all.
struct TMedium {
    explicit TMedium(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            TFileSpec spec;
            spec.SopUid += "." + std::to_string(i + 1);
            spec.InstanceNumber = std::to_string(i + 1);
            const std::string path = Folder / ("IM" + std::to_string(i));
            EXPECT_TRUE(WriteDicomFile(path, spec));
            List += path + "\n";
        }
        std::string errors;
        EXPECT_TRUE(CreateDicomDirFile(Folder / "DICOMDIR", (Folder / "IM0") + "\n", errors)) << errors;
        Old = ReadAll(Folder / "DICOMDIR");
    }
    std::size_t Images(const std::string& path) const
    {
        std::filesystem::copy_file(path, Folder / "copy", std::filesystem::copy_options::overwrite_existing);
        std::size_t images = 0;
        {
            DcmDicomDir dir(OFFilename((Folder / "copy").c_str()));
            DcmDirectoryRecord& root = dir.getRootRecord();
            if (root.cardSub() > 0)
                images = root.getSub(0)->getSub(0)->getSub(0)->cardSub();
        }
        std::filesystem::remove(Folder / "copy");
        return images;
    }
    TTempFolder Folder;
    std::string List;
    std::string Old;
};

// At every file of a run the old DICOMDIR is in place, whole; the new one
// replaces it at the end, and nothing is left beside it.
TEST(DcmDirReplace, TheOldDicomDirStaysUntilTheNewOneIsWhole)
{
    TMedium medium(12);
    ASSERT_EQ(medium.Images(medium.Folder / "DICOMDIR"), 1u);
    std::size_t calls = 0;
    std::string seen;
    std::string errors;
    TDcmDirIdCounters counters;
    ASSERT_TRUE(CreateDicomDirFile(
        medium.Folder / "DICOMDIR", medium.List, errors,
        [&](const std::string&, std::size_t, std::size_t) {
            ++calls;
            if (ReadAll(medium.Folder / "DICOMDIR") != medium.Old)
                seen += " file " + std::to_string(calls) + ": the DICOMDIR is missing or not the old one;";
            return true;
        },
        counters))
        << errors;
    EXPECT_EQ(calls, 12u);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(medium.Images(medium.Folder / "DICOMDIR"), 12u);
    EXPECT_EQ(DicomDirNames(medium.Folder), std::set<std::string>{"DICOMDIR"});
    if (testprocess::HasProgram("dciodvfy")) {
        std::string output;
        int exitCode = -1;
        ASSERT_TRUE(testprocess::RunProgram({"dciodvfy", medium.Folder / "DICOMDIR"}, output, exitCode));
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    }
}

// A process that dies at any file of the run (no destructor, no clean-up)
// leaves the old DICOMDIR in place; the next run clears what it left and
// writes the new one.
TEST(DcmDirReplace, AProcessThatDiesMidRunLeavesTheOldDicomDir)
{
    for (const std::size_t dieAt : {std::size_t{0}, std::size_t{5}, std::size_t{11}}) {
        SCOPED_TRACE("dies at file " + std::to_string(dieAt));
        TMedium medium(12);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string errors;
            TDcmDirIdCounters counters;
            CreateDicomDirFile(
                medium.Folder / "DICOMDIR", medium.List, errors,
                [&](const std::string&, std::size_t i, std::size_t) {
                    if (i == dieAt)
                        _exit(3);
                    return true;
                },
                counters);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 3) << "the run ended before the file it was to die at";
        EXPECT_EQ(ReadAll(medium.Folder / "DICOMDIR"), medium.Old);
        std::string errors;
        ASSERT_TRUE(CreateDicomDirFile(medium.Folder / "DICOMDIR", medium.List, errors)) << errors;
        EXPECT_EQ(medium.Images(medium.Folder / "DICOMDIR"), 12u);
        EXPECT_EQ(DicomDirNames(medium.Folder), std::set<std::string>{"DICOMDIR"});
    }
}

// What a run killed while writing left beside the DICOMDIR goes at the next
// run: a new DICOMDIR not yet renamed into place, the library's own file, and
// a DICOMDIR moved aside by an earlier writer, which comes back when the
// folder has none.
TEST(DcmDirReplace, LeftoversOfAnInterruptedRunGoAtTheNextRun)
{
    for (const bool withDicomDir : {true, false}) {
        SCOPED_TRACE(withDicomDir ? "the DICOMDIR is there" : "only the one moved aside is there");
        TMedium medium(3);
        std::filesystem::copy_file(medium.Folder / "DICOMDIR", medium.Folder / "DICOMDIR.old0");
        if (!withDicomDir)
            std::filesystem::remove(medium.Folder / "DICOMDIR");
        std::ofstream(medium.Folder / "DICOMDIR.new") << "half a DICOMDIR";
        std::ofstream(medium.Folder / "DICOMDIR.new.tmp") << "half a DICOMDIR";
        // A cancel at the first file writes nothing and leaves the old one.
        std::string errors;
        TDcmDirIdCounters counters;
        EXPECT_FALSE(CreateDicomDirFile(
            medium.Folder / "DICOMDIR", medium.List, errors,
            [](const std::string&, std::size_t, std::size_t) { return false; }, counters));
        EXPECT_EQ(ReadAll(medium.Folder / "DICOMDIR"), medium.Old);
        EXPECT_EQ(DicomDirNames(medium.Folder), std::set<std::string>{"DICOMDIR"});
    }
}

// A cancel keeps the old DICOMDIR and says it was cancelled; a list none of
// whose files is there keeps it too; without an old one neither writes one.
TEST(DcmDirReplace, CancelAndAnAllMissingListKeepTheOldDicomDir)
{
    const struct {
        const char* name;
        bool cancel;
        const char* reasonWithOld;
        const char* reasonWithout;
    } cases[] = {
        {"cancel", true, "(cancelled; the DICOMDIR that was there is kept)", "(cancelled)"},
        {"all missing", false, "(none of the listed files exists)", "(none of the listed files exists)"},
    };
    for (const auto& c : cases)
        for (const bool withOld : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withOld ? ", an old DICOMDIR" : ", no old DICOMDIR"));
            TMedium medium(3);
            if (!withOld)
                std::filesystem::remove(medium.Folder / "DICOMDIR");
            const std::string list =
                c.cancel ? medium.List : (medium.Folder / "GONE1") + "\n" + (medium.Folder / "GONE2") + "\n";
            std::string errors;
            TDcmDirIdCounters counters;
            EXPECT_FALSE(CreateDicomDirFile(
                medium.Folder / "DICOMDIR", list, errors,
                [&](const std::string&, std::size_t, std::size_t) { return !c.cancel; }, counters));
            EXPECT_NE(errors.find("Cannot create DICOMDIR file: " + (medium.Folder / "DICOMDIR") + " " +
                                  (withOld ? c.reasonWithOld : c.reasonWithout)),
                      std::string::npos)
                << errors;
            // Missing files themselves are skipped without a word.
            EXPECT_EQ(errors.find("GONE"), std::string::npos) << errors;
            if (withOld) {
                EXPECT_EQ(ReadAll(medium.Folder / "DICOMDIR"), medium.Old);
            }
            EXPECT_EQ(DicomDirNames(medium.Folder),
                      withOld ? std::set<std::string>{"DICOMDIR"} : std::set<std::string>{});
        }
    // One file of the list there is enough: the others are skipped silently.
    TMedium medium(2);
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(medium.Folder / "DICOMDIR",
                                   (medium.Folder / "GONE") + "\n" + (medium.Folder / "IM1") + "\n", errors))
        << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(medium.Images(medium.Folder / "DICOMDIR"), 1u);
}

// A DICOMDIR cut short anywhere is refused, and the message says why: the
// library's reason where it fails, else what the cut took away.
TEST(DcmDirReplace, ATruncatedDicomDirIsRefusedWithItsReason)
{
    TMedium medium(3);
    std::string errors;
    ASSERT_TRUE(CreateDicomDirFile(medium.Folder / "DICOMDIR", medium.List, errors)) << errors;
    const std::string bytes = ReadAll(medium.Folder / "DICOMDIR");
    const std::string cut = medium.Folder / "CUT";
    std::string accepted;
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
        std::string xml, error;
        if (LoadDicomDirXml(cut, xml, error))
            accepted += " " + std::to_string(length);
        else if (error.rfind("Error when reading file: " + cut + " (", 0) != 0 || error.back() != ')')
            ADD_FAILURE() << "cut at " << length << ": " << error;
    }
    EXPECT_EQ(accepted, "") << "of " << bytes.size() << " bytes";
    std::string xml, error;
    EXPECT_TRUE(LoadDicomDirXml(medium.Folder / "DICOMDIR", xml, error)) << error;
}

}  // namespace
