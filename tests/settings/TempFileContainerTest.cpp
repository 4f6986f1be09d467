/*
 * Drives a container that tracks temporary files in one folder through a text index,
 * TempFiles.idx. An index line holds an ID, a file name and optional custom data, separated by
 * tabs and ended by CR LF. Initialize has to come first, because it sets the folder and loads the
 * index; AddFile then registers a file that already exists on disk, and later changes are written
 * back to the index. Refusals and failures mostly reach OnError, where the fixture collects them
 * so that tests can compare their number, order and text.
 */
#include "settings/TempFileContainer.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <ctime>

namespace {

class TempFileContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sender and fixed fields are checked here for every report of container_, so the tests
        // only compare the texts in reports_.
        container_.OnError = [this](void* sender, const TRQError& error) {
            EXPECT_EQ(sender, &container_);
            EXPECT_EQ(error.Kind, TRQError::KindMessage);
            EXPECT_EQ(error.ErrorMessage.Component, "TRQTempFileContainer");
            EXPECT_EQ(error.ErrorMessage.Type, 2);
            EXPECT_FALSE(error.ErrorMessage.Silent);
            reports_.push_back(error.ErrorMessage);
        };
        // The folder does not exist yet at this point; Initialize or the first Put creates it.
        path_ = folder_.Path() + "/container";
    }

    // Writes straight to disk and returns the full path; the container knows nothing of the file
    // until AddFile or an index line names it.
    std::string Put(const std::string& name, const std::string& content = "x")
    {
        return folder_.Write("container/" + name, content);
    }

    // Reads the bytes on disk, which shows whether a change was saved and not just held in memory.
    std::string Index() const { return CScratchFolder::Read(path_ + "/TempFiles.idx"); }

    void SetAge(const std::string& file, double hours)
    {
        struct timeval times[2];
        // Negative hours give a time in the future: -25 results in now plus 90,000 seconds.
        time_t when = std::time(nullptr) - static_cast<time_t>(hours * 3600);
        // utimes expects the access time first and the modification time second; both get the same
        // value.
        times[0] = {when, 0};
        times[1] = {when, 0};
        ASSERT_EQ(utimes(file.c_str(), times), 0);
    }

    CScratchFolder folder_;
    std::string path_;
    TRQTempFileContainer container_;
    std::vector<TRQErrorMessage> reports_;
};

TEST_F(TempFileContainer, NothingBeforeInitialize)
{
    // The ID starts filled to show that a refused AddFile clears it.
    std::string id = "given";
    EXPECT_FALSE(container_.AddFile("x.d32", id));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(container_.AddCustomData("given", "d"));
    EXPECT_FALSE(container_.DeleteFilesOlderThan(1));
    // Calls made before Initialize just return false, without a report.
    EXPECT_TRUE(reports_.empty());
}

TEST_F(TempFileContainer, InitializeWritesAnEmptyIndex)
{
    ASSERT_TRUE(container_.Initialize(path_));
    EXPECT_TRUE(container_.IsInitialized());
    EXPECT_EQ(container_.GetPath(), path_ + "/");
    struct stat st {};
    ASSERT_EQ(stat((path_ + "/TempFiles.idx").c_str(), &st), 0);
    // The index is created at once and has no header, so an empty container gives a file of zero
    // bytes.
    EXPECT_EQ(st.st_size, 0);

    // A second container with its own handler keeps these reports out of reports_.
    TRQTempFileContainer bad;
    std::vector<std::string> details;
    bad.OnError = [&](void*, const TRQError& r) { details.push_back(r.ErrorMessage.Details); };
    EXPECT_FALSE(bad.Initialize(path_, ""));
    // The index name must be a bare file name; one with a path is refused.
    EXPECT_FALSE(bad.Initialize(path_, "../escape.idx"));
    ASSERT_EQ(details.size(), 2u);
    // The 33 characters are the 28 of the first line, CR LF and "Pat", the start of the next line,
    // so the cause has to come first.
    EXPECT_EQ(details[0].substr(0, 33), "Error: Undefined index file.\r\nPat");
    EXPECT_NE(details[1].find("The name of the index file should not contain path."), std::string::npos);
}

TEST_F(TempFileContainer, AddFileUnderANewGuid)
{
    ASSERT_TRUE(container_.Initialize(path_));
    Put("a.d32");
    std::string id;
    // An empty ID asks the container to make one and hand it back through the same argument.
    ASSERT_TRUE(container_.AddFile("a.d32", id));
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, which makes
        // 32 digits plus 4 hyphens.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // The conditional binds more loosely than &&, so the lower-case check belongs to the digit
        // positions only.
        EXPECT_TRUE(hyphen ? id[i] == '-' : std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(id[i]))
            << id;
    }
    EXPECT_EQ(id[14], '4');  // a random (version 4) identifier
    EXPECT_EQ(Index(), id + "\ta.d32\r\n");
    // Each call appends one more tab-separated field to the entry's line and saves the index.
    ASSERT_TRUE(container_.AddCustomData(id, "first"));
    ASSERT_TRUE(container_.AddCustomData(id, "second"));
    EXPECT_EQ(Index(), id + "\ta.d32\tfirst\tsecond\r\n");
}

TEST_F(TempFileContainer, AddFileRefusals)
{
    ASSERT_TRUE(container_.Initialize(path_));
    Put("a.d32");
    Put("A.D32");  // differs from a registered name only in letter case
    Put("B.d32");
    folder_.Write("elsewhere/c.d32", "x");
    std::string id = "one";
    // A full path is accepted when it leads into the container folder, and an ID given by the
    // caller is kept.
    ASSERT_TRUE(container_.AddFile(path_ + "/a.d32", id));
    EXPECT_EQ(id, "one");

    struct Case {
        std::string file;
        std::string id;
        std::string reason;
    };
    // Each row breaks one rule while its file is otherwise acceptable: B.d32 exists and is
    // unregistered, so only the ID can be the reason. The parent folder ".." does exist, but is
    // still reported as not found.
    const Case cases[] = {
        {"B.d32", "one", "ID already exists."},
        {"B.d32", "t\tab", "ID contains invalid characters."},
        {"A.D32", "", "File already exists."},
        {"missing.d32", "", "File not found."},
        {"..", "", "File not found."},
        {folder_.File("elsewhere/c.d32"), "", "File is not in the container folder."},
    };
    for (const Case& c : cases) {
        // Clearing first makes the count of one below belong to this case alone.
        reports_.clear();
        std::string caseId = c.id;
        EXPECT_FALSE(container_.AddFile(c.file, caseId)) << c.file;
        EXPECT_EQ(caseId, "") << c.file;
        ASSERT_EQ(reports_.size(), 1u) << c.file;
        EXPECT_EQ(reports_[0].Message, "Temporary file cannot be created.");
        EXPECT_EQ(reports_[0].Function, "AddFile");
        // A find result of 0 means the details start with this text; the file name appears as the
        // caller passed it.
        EXPECT_EQ(reports_[0].Details.find("Error: " + c.reason + "\r\nFilename: " + c.file), 0u) << reports_[0].Details;
    }
    // No refused call left an entry behind; only "one" is registered.
    EXPECT_EQ(container_.GetFiles().size(), 1u);
    // A full path with the container folder in another letter case is accepted.
    std::string upper = path_;
    // Only the last 9 characters, the word container, change case; the backslash before the file
    // name is accepted as well.
    upper.replace(upper.size() - 9, 9, "CONTAINER");
    std::string another;
    EXPECT_TRUE(container_.AddFile(upper + "\\B.d32", another));
}

TEST_F(TempFileContainer, CustomDataRefusals)
{
    ASSERT_TRUE(container_.Initialize(path_));
    Put("a.d32");
    std::string id = "one";
    ASSERT_TRUE(container_.AddFile("a.d32", id));
    // Kept so that the refused calls can be shown to leave the index byte for byte the same.
    std::string before = Index();
    EXPECT_FALSE(container_.AddCustomData("nope", "d"));
    // Tabs separate fields and line breaks separate entries, so data holding either would be read
    // back as something else.
    EXPECT_FALSE(container_.AddCustomData("one", "with\ttab"));
    EXPECT_FALSE(container_.AddCustomData("one", "two\r\nlines"));
    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[0].Details, "Error: Invalid ID.\r\nID: nope");
    EXPECT_EQ(reports_[1].Details, "Error: Data contains invalid characters.\r\nID: one\r\nData: with\ttab");
    EXPECT_EQ(reports_[1].Message, "Temporary file information could not be added.");
    EXPECT_EQ(Index(), before);

    ASSERT_TRUE(container_.SetCustomData("one", {"x", "y"}));
    std::vector<std::string> data;
    ASSERT_TRUE(container_.GetCustomData("one", data));
    EXPECT_EQ(data, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(container_.GetCustomData("nope", data));
    // The three earlier reports are still in the list, so the newest is taken from the end.
    EXPECT_EQ(reports_.back().Message, "Temporary file information could not be retrieved.");
}

TEST_F(TempFileContainer, DeleteByIndex)
{
    ASSERT_TRUE(container_.Initialize(path_));
    std::string a = Put("a.d32");
    std::string b = Put("b.d32");
    std::string idA, idB;
    ASSERT_TRUE(container_.AddFile("a.d32", idA));
    ASSERT_TRUE(container_.AddFile("b.d32", idB));
    // Valid indexes are 0 and 1 here. One outside that range returns false without a report.
    EXPECT_FALSE(container_.DeleteFileByIndex(2, false));
    EXPECT_FALSE(container_.DeleteFileByIndex(-1, false));
    EXPECT_TRUE(reports_.empty());
    // With true the entry is dropped but the file stays on disk.
    EXPECT_TRUE(container_.DeleteFileByIndex(0, true));
    EXPECT_EQ(access(a.c_str(), F_OK), 0);
    // Removing the first entry moved b.d32 from index 1 to 0.
    unlink(b.c_str());
    EXPECT_TRUE(container_.DeleteFileByIndex(0, false));  // already gone
    EXPECT_TRUE(container_.GetFiles().empty());
}

TEST_F(TempFileContainer, DeleteFilesOlderThan)
{
    ASSERT_TRUE(container_.Initialize(path_));
    std::string fresh = Put("fresh.d32");
    std::string old = Put("old.d32");
    std::string future = Put("future.d32");
    std::string id;
    for (const char* name : {"fresh.d32", "old.d32", "future.d32"}) {
        // AddFile would take the ID left from the previous round as the wanted one and refuse it
        // as already existing.
        id.clear();
        ASSERT_TRUE(container_.AddFile(name, id));
    }
    // One minute short of the 24 hour limit, which leaves time for the test to run; the old file
    // is an hour past it. The file dated 25 hours ahead is deleted as well.
    SetAge(fresh, 23.0 + 59.0 / 60.0);
    SetAge(old, 25.0);
    SetAge(future, -25.0);
    EXPECT_TRUE(container_.DeleteFilesOlderThan(24));
    ASSERT_EQ(container_.GetFiles().size(), 1u);
    EXPECT_EQ(container_.GetFiles()[0].FileName, "fresh.d32");
    EXPECT_NE(access(old.c_str(), F_OK), 0);
    EXPECT_NE(access(future.c_str(), F_OK), 0);
    // 36 characters of ID and one tab precede the name, so 37 shows that this entry is now the
    // first line of the index.
    EXPECT_EQ(Index().find("fresh.d32"), 37u);
}

TEST_F(TempFileContainer, IndexIsReadBackAndNamesStayInside)
{
    Put("a.d32");
    Put("b.d32");
    folder_.Write("outside.d32", "x");
    // Two of the six lines survive. The second points outside the folder, the third has no tab,
    // the fourth names a file that is gone and the fifth repeats id1. As the fifth is refused,
    // b.d32 is still free for id4 in the last line.
    folder_.Write("container/TempFiles.idx",
                  "id1\ta.d32\tdata\r\n"
                  "id2\t../outside.d32\r\n"
                  "broken line\r\n"
                  "id3\tgone.d32\r\n"
                  "id1\tb.d32\r\n"
                  "id4\tb.d32\r\n");
    // Bad lines are reported and skipped; they do not make Initialize fail.
    ASSERT_TRUE(container_.Initialize(path_));
    ASSERT_EQ(container_.GetFiles().size(), 2u);
    EXPECT_EQ(container_.GetFiles()[0].CustomData, std::vector<std::string>{"data"});
    EXPECT_EQ(container_.GetFiles()[1].ID, "id4");
    ASSERT_EQ(reports_.size(), 4u);
    EXPECT_EQ(reports_[0].Message, "Invalid line in temporary image index file.");
    EXPECT_EQ(reports_[0].Details.find("Line: \"id2\t../outside.d32\"\r\nPath: "), 0u);
    // Reports follow the order of the lines, so index 2 belongs to the third bad line, id3.
    EXPECT_EQ(reports_[2].Message, "Temporary image index file contained a missing file.");
    // Deleting old files never touches anything outside the folder.
    EXPECT_TRUE(container_.DeleteFilesOlderThan(0));
    EXPECT_EQ(access(folder_.File("outside.d32").c_str(), F_OK), 0);
}

// Every line was checked against every entry kept before it (the ID and the
// name looked up one by one): 100,000 entries took minutes. An index of
// 30,000 entries, each with its file, is read whole, and a repeated ID and a
// name repeated in other letters at its end are still refused.
TEST_F(TempFileContainer, ALargeIndexIsReadWholeAndRepeatsAreStillRefused)
{
    constexpr int kEntries = 30000;
    ASSERT_EQ(mkdir(path_.c_str(), 0777), 0);
    std::string index;
    index.reserve(kEntries * 40);
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "image" + std::to_string(i) + ".d32";
        // Every listed file has to exist, since an entry whose file is missing is dropped on
        // loading.
        const int fd = open((path_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0666);
        ASSERT_GE(fd, 0);
        // Closing at once keeps 30,000 open descriptors from running into the process limit.
        close(fd);
        index += "id" + std::to_string(i) + "\t" + name + "\t2024-01-31 12:00:00\r\n";
    }
    Put("extra.d32");
    index += "id7\textra.d32\r\n";      // an ID taken
    index += "idnew\tIMAGE7.D32\r\n";   // a name taken, in capitals
    // Both lines before this one are refused, so extra.d32 is still unused and this entry is
    // accepted.
    index += "idlast\textra.d32\tend\r\n";
    folder_.Write("container/TempFiles.idx", index);
    ASSERT_TRUE(container_.Initialize(path_));
    const std::vector<TRQTempFileInfo>& files = container_.GetFiles();
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kEntries) + 1);
    // Entries keep the order of their lines, so line number and position agree even in the middle
    // of the list.
    EXPECT_EQ(files[12345].ID, "id12345");
    EXPECT_EQ(files[12345].FileName, "image12345.d32");
    EXPECT_EQ(files[12345].CustomData, std::vector<std::string>{"2024-01-31 12:00:00"});
    EXPECT_EQ(files.back().ID, "idlast");
    // The lookup by name ignores letter case; image29999 was written last in the loop and sits at
    // 29999.
    EXPECT_EQ(container_.IndexOfFileName("Image29999.D32"), kEntries - 1);
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_[0].Message, "Invalid line in temporary image index file.");
    EXPECT_EQ(reports_[0].Details.find("Line: \"id7\textra.d32\"\r\nPath: "), 0u);
    EXPECT_EQ(reports_[1].Details.find("Line: \"idnew\tIMAGE7.D32\"\r\nPath: "), 0u);
}

// The index was read whole whatever its size. One of 16 MB is read; one
// byte more is not read at all, and the report names the cause after the
// usual details.
TEST_F(TempFileContainer, AnIndexOverTheLimitIsNotReadAndItsCauseIsNamed)
{
    Put("a.d32");
    const std::string line = "id1\ta.d32\r\n";
    for (const std::uint64_t size : {kMaxTempIndexFileBytes, kMaxTempIndexFileBytes + 1}) {
        SCOPED_TRACE(size);
        reports_.clear();
        // Line feeds fill the file up to the exact size. The blank lines they form are skipped
        // without a report, so one entry remains at the limit.
        folder_.Write("container/TempFiles.idx", line + std::string(static_cast<std::size_t>(size) - line.size(), '\n'));
        // Initialize succeeds in both rounds; an index that is too large only leads to an empty
        // list and a report.
        ASSERT_TRUE(container_.Initialize(path_));
        if (size <= kMaxTempIndexFileBytes) {
            ASSERT_EQ(container_.GetFiles().size(), 1u);
            EXPECT_EQ(container_.GetFiles()[0].FileName, "a.d32");
            EXPECT_TRUE(reports_.empty());
        } else {
            // The container is the same in both rounds, so the entry loaded in the first one has
            // been dropped.
            EXPECT_TRUE(container_.GetFiles().empty());
            ASSERT_EQ(reports_.size(), 1u);
            EXPECT_EQ(reports_[0].Message, "Index file for temporary images could not be read.");
            EXPECT_EQ(reports_[0].Details, "Path: " + path_ + "/\r\nIndex file: TempFiles.idx\r\n"
                                           "Error: The index file is larger than 16 MB.");
        }
    }
}

TEST_F(TempFileContainer, FailedIndexWriteIsReported)
{
    // This has to come before the index is replaced, as it loads and writes the index itself.
    ASSERT_TRUE(container_.Initialize(path_));
    Put("a.d32");
    // A folder in place of the index file makes every write fail.
    unlink((path_ + "/TempFiles.idx").c_str());
    mkdir((path_ + "/TempFiles.idx").c_str(), 0777);
    std::string id;
    // The entry is added in memory although saving fails, so the call returns false and clears the
    // ID while the list holds one file.
    EXPECT_FALSE(container_.AddFile("a.d32", id));
    EXPECT_EQ(id, "");
    EXPECT_EQ(container_.GetFiles().size(), 1u);  // the entry stays
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back().Message, "Index file for temporary images could not be written.");
    EXPECT_EQ(reports_.back().Details, "Path: " + path_ + "/\r\nIndex file: TempFiles.idx");
}

}  // namespace
