// The device-type table of the sensor library and the ZORV source's gain
// files, callbacks and release over the simulated library.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "capture/ZORVCapture.h"

namespace fs = std::filesystem;

namespace {

// The two constructor flags are edition flags. The first lets a type such as 16 be served, the
// second a type such as 18. With one flag missing, that family is refused although the type itself
// is known.
TEST(ZORVUtils, FamiliesKindsAndEditionFlags)
{
    TRQZORVUtils both(true, true), ostrelOnly(true, false), halvikOnly(false, true);
    struct {
        int Type;
        bool Mapped;
        int Kind;
    } cases[] = {{1, true, 1},  {2, true, 0},  {10, true, 0}, {11, true, 2},  {12, true, 3},  {16, true, 4},
                 {17, true, 5}, {18, true, 6}, {19, true, 7}, {5, true, 21},  {14, true, 21}, {0, false, 0},
                 {4, false, 0}, {15, false, 0}, {20, false, 0}, {-3, false, 0}};
    for (const auto& c : cases) {
        // No row expects 99, so a refused type has to overwrite the kind with 0 and not merely
        // leave it alone: type 4 answers false and turns 99 into 0.
        int kind = 99;
        EXPECT_EQ(both.DeviceTypeToCaptureDevice(c.Type, kind), c.Mapped) << c.Type;
        EXPECT_EQ(kind, c.Kind) << c.Type;
    }
    int kind = 99;
    // Type 11 maps to kind 2 when both flags are set. Without the first flag the mapping fails,
    // yet IsZentaMDevice still answers true, so telling the family and serving the device are
    // separate questions.
    EXPECT_FALSE(halvikOnly.DeviceTypeToCaptureDevice(11, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(halvikOnly.IsZentaMDevice(11));
    EXPECT_TRUE(ostrelOnly.IsServedFlarixDevice(16));
    EXPECT_FALSE(halvikOnly.IsServedFlarixDevice(16));
    EXPECT_TRUE(halvikOnly.IsServedPiloDevice(18));
    EXPECT_FALSE(ostrelOnly.IsServedPiloDevice(18));
    EXPECT_FALSE(ostrelOnly.IsMorrantDDevice(5));
    EXPECT_EQ(GetDefaultRQZORVUtils(), GetDefaultRQZORVUtils());
}

struct CZorvFixture : ::testing::Test {
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side out of one
        // another's files.
        Folder = fs::temp_directory_path() /
                 ("ql_zorv_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder / "Gain");
        // The closing slash matters because the tests append file names by plain concatenation, as
        // in GainFolder + "*.gf".
        GainFolder = (Folder / "Gain").string() + "/";
    }
    void TearDown() override
    {
        // The source logs while it is released, and its handler writes into log and types. Both
        // are declared after source and so would be destroyed before it; resetting here lets the
        // release run while they still exist.
        source.reset();
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }
    // The source takes ownership of the library, and the library member is a plain pointer for use
    // while the source lives. The handlers are attached after construction, so log holds nothing
    // the constructor reported.
    void Make(bool withLibrary = true, TRQZORVUtils utils = TRQZORVUtils(true, true))
    {
        std::unique_ptr<CSimulatedZorvLibrary> made;
        if (withLibrary) {
            made = std::make_unique<CSimulatedZorvLibrary>();
            library = made.get();
            // With -1 as the size the four bytes arrive as they are;
            // InvalidValuesAreFreedAndWriteNothing puts a false size in this place.
            library->GainFiles[16] = {8, {'G', 'A', 'I', 'N'}, -1};
        }
        source = std::make_unique<TRQZORVCapture>(std::move(made), GainFolder, utils);
        source->OnError = [this](TRQImageCaptureSource*, TRQError& e) {
            log.push_back(e.ErrorMessage.Message);
            types.push_back(e.ErrorMessage.Type);
        };
        source->OnStoreGainFile = [this](TRQImageCaptureSource*, const std::string& modality, const std::string& file,
                                         bool& stored) {
            storedFiles.push_back(modality + "|" + file);
            stored = StoreAnswer;
        };
    }
    std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Compares whole lines, so a test must give the complete text including the "ERROR: " prefix.
    bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
    fs::path Folder;
    std::string GainFolder;
    CSimulatedZorvLibrary* library = nullptr;
    std::unique_ptr<TRQZORVCapture> source;
    std::vector<std::string> log, storedFiles;
    std::vector<int> types;
    bool StoreAnswer = true;
};

TEST_F(CZorvFixture, GainRequestWithoutADatabaseCopyDownloadsUnderTheId)
{
    Make();
    // The library asks through its callback.
    ASSERT_NE(library->GainFileQuery, nullptr);
    const std::string path = GainFolder + "*.gf";
    // Calls the query the way the library does. The star in the pattern is replaced by the id,
    // which turns "*.gf" with "AB12" into "AB12.gf", and 1 reports success.
    EXPECT_EQ(library->GainFileQuery(16, "AB12", path.c_str()), 1);
    EXPECT_EQ(Read(Folder / "Gain" / "AB12.gf"), "GAIN");
    EXPECT_EQ(storedFiles, (std::vector<std::string>{"intra_sensors|" + GainFolder + "AB12.gf"}));
    EXPECT_TRUE(Logged("Gain file was not found from the database."));
    // A second download keeps the first file.
    EXPECT_TRUE(source->SendGainFileInstallRequest(16, "AB12", path));
    // When the name is taken, a counter goes in front of the extension, so the gain file already
    // there is not overwritten.
    EXPECT_TRUE(fs::exists(Folder / "Gain" / "AB12_1.gf"));
    // Zero after two downloads means that the values handed out by the library were given back.
    EXPECT_EQ(library->LiveValues, 0);
}

TEST_F(CZorvFixture, ADatabaseCopyNeedsNoDownload)
{
    Make();
    // The handler reports success only for the expected arguments; kind 4 is what type 16 maps to.
    // A wrong argument would leave loaded false and start a download, which the missing file below
    // rules out.
    source->OnLoadGainFile = [](TRQImageCaptureSource*, int kind, const std::string& id, const std::string& modality,
                                const std::string& folder, bool& loaded) {
        loaded = kind == 4 && id == "AB12" && modality == "intra_sensors" && !folder.empty();
    };
    EXPECT_TRUE(source->SendGainFileInstallRequest(16, "AB12", GainFolder + "*.gf"));
    EXPECT_FALSE(fs::exists(Folder / "Gain" / "AB12.gf"));
    EXPECT_TRUE(Logged("Gain file was successfully loaded from the database."));
}

TEST_F(CZorvFixture, DownloadRefusals)
{
    Make(true, TRQZORVUtils(true, false));
    struct {
        int Type;
        std::string Id;
        std::string Path;
        std::string Log;
    } cases[] = {
        {11, "AB12", GainFolder + "*.gf", "ERROR: Device not supported."},
        {18, "AB12", GainFolder + "*.gf", "ERROR: Device not supported."},  // Pilo without its edition flag
        {1, "AB12", GainFolder + "*.gf", "ERROR: Device not supported."},   // Zenta has no gain modality
        {16, "../../evil", GainFolder + "*.gf", "ERROR: Invalid gain file ID."},
        {16, "a/b", GainFolder + "*.gf", "ERROR: Invalid gain file ID."},
        {16, "AB12", (Folder / "elsewhere").string() + "/*.gf", "ERROR: Path is outside the gain file folder."},
        {16, "AB12", GainFolder + "../*.gf", "ERROR: Path is outside the gain file folder."},
    };
    for (const auto& c : cases) {
        // Clearing here keeps a line logged for an earlier row from satisfying the check of this
        // one.
        log.clear();
        EXPECT_FALSE(source->SendGainFileInstallRequest(c.Type, c.Id, c.Path)) << c.Id << " " << c.Path;
        EXPECT_TRUE(Logged(c.Log)) << c.Log;
    }
    EXPECT_FALSE(fs::exists(Folder / "elsewhere"));
    // The path with ".." begins with the gain folder as text but leads to its parent, where the
    // file would have been Folder/AB12.gf. A comparison of prefixes alone would let it through.
    EXPECT_FALSE(fs::exists(Folder / "AB12.gf"));
    // A path without a folder part: false after the first line only.
    log.clear();
    EXPECT_FALSE(source->DownloadGainfileFromSensor(16, "gain.gf"));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(CZorvFixture, InvalidValuesAreFreedAndWriteNothing)
{
    Make();
    library->GainFiles[17] = {7, {'X'}, -1};                          // a type below 8
    library->GainFiles[16] = {8, {'X'}, 0x7FFFFFFF};                  // a size beyond the bytes and the limit
    const int freedBefore = library->FreedValues;  // the version read by the initialisation
    for (int type : {17, 16}) {
        log.clear();
        EXPECT_FALSE(source->DownloadGainfileFromSensor(type, GainFolder + "g.gf"));
        EXPECT_TRUE(Logged("ERROR: Invalid result type."));
    }
    // One value was freed for each of the two refused downloads: a value has to be released even
    // when its type or size is rejected.
    EXPECT_EQ(library->FreedValues - freedBefore, 2);
    EXPECT_EQ(library->LiveValues, 0);
    EXPECT_FALSE(fs::exists(Folder / "Gain" / "g.gf"));
    library->ReadError = 5;
    log.clear();
    EXPECT_FALSE(source->DownloadGainfileFromSensor(16, GainFolder + "g.gf"));
    EXPECT_TRUE(Logged("ERROR: ZORV reported error 5."));
}

TEST_F(CZorvFixture, AWrittenFileWhoseStoringFailsStillAnswersTrue)
{
    StoreAnswer = false;
    Make();
    // True stands for the file having been written. That storing it failed shows in the log alone,
    // so a caller cannot learn it from the answer.
    EXPECT_TRUE(source->DownloadGainfileFromSensor(16, GainFolder + "g.gf"));
    EXPECT_TRUE(Logged("ERROR: File could not be installed."));
}

TEST_F(CZorvFixture, TranslationCallbackCopiesIntoTheBuffer)
{
    Make();
    ASSERT_NE(library->Translator, nullptr);
    // A null buffer asks for the length: "Sensor" gives 6, without the terminator.
    EXPECT_EQ(library->Translator("Sensor", nullptr, 0), 6);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The size counts the terminator. Size 1 has room for nothing else, so 0 characters are
    // copied; size 4 takes "Sen" and the terminator and answers 3.
    EXPECT_EQ(library->Translator("Sensor", buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(library->Translator("Sensor", buffer, 4), 3);
    EXPECT_STREQ(buffer, "Sen");
}

TEST_F(CZorvFixture, ReleaseOrderWithThePollThreadAndAFailedRelease)
{
    Make();
    library->ReleaseAnswer = 7;
    log.clear();
    types.clear();
    source.reset();
    // Comparing the whole list fixes the order: the poll thread has ended before the library is
    // released, and a refused release is logged without stopping the rest.
    EXPECT_EQ(log, (std::vector<std::string>{"Pollthread termination started.", "Pollthread::Quit returned.",
                                             "Pollthread::WaitFor returned.", "Pollthread terminated.",
                                             "ReleaseZorv called.", "JQL could not be released properly.",
                                             "ReleaseZorv returned."}));
    // Index 5 is the line about the failed release.
    EXPECT_EQ(types[5], 2);
    EXPECT_EQ(CurrentZORVCapture, nullptr);
}

TEST_F(CZorvFixture, WithoutTheLibraryTheSourceIsNotInitializedAndReleasesQuietly)
{
    Make(false);
    EXPECT_FALSE(source->IsInitialized());
    log.clear();
    source.reset();
    // No poll thread lines appear, and no failure line either, since without a library there is
    // nothing to stop or release.
    EXPECT_EQ(log, (std::vector<std::string>{"ReleaseZorv called.", "ReleaseZorv returned."}));
}

TEST(ZORVCaptureThread, QuitWaitsAtMostFiveSeconds)
{
    TRQZORVCaptureThread thread;
    thread.SimulateBusy(6000);  // a library call that outlasts the bound
    const auto start = std::chrono::steady_clock::now();
    thread.Quit();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The busy call lasts 6000 ms, so a Quit that waited for its end would break the upper limit,
    // and one that did not wait would break the lower. The margins around 5000 ms leave room for
    // timer and scheduling delays.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(5600));
}

}  // namespace
