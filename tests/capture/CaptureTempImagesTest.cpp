// The capture sources' temporary images and their recovery: a captured image
// kept as a ".tif" file in the temporary folder and listed in its index, the
// folder chosen (or the fallback under the system's temporary location), the
// images an earlier run left listed and loaded back, and the index or files
// that are damaged, missing or point out of the folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/RQImageCaptureSource.h"
#include "capture/ZORVCapture.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"

namespace {

namespace tfs = std::filesystem;

// Runs the temporary image service of the capture sources against real folders on disk. A small
// source without a device records each reported error and log line, and tests stand in for
// successive program runs by creating one source after another on the same folder, with the index
// file carrying the state between them. A folder must be initialized before images can be added,
// listed or loaded, and an image stays on disk until it is released. The later tests damage the
// index or the files by hand, and the last ones repeat the recovery through the ZORV source over a
// simulated library.
struct sTempRecord {
    std::string Message;
    int Type = 0;
    bool Silent = false;
    std::string Function;
    std::string Details;
};

// A source with no device of its own: only the base's services.
class CTempImageSource : public TRQImageCaptureSource {
public:
    CTempImageSource()
    {
        ComponentName = "CTempImageSource";
        SupportedKinds = {1, 4, 10};
        // The handler captures this, so a source must stay where it was built; a copy would go on
        // writing into the first object's Records.
        OnError = [this](TRQImageCaptureSource*, TRQError& error) {
            Records.push_back({error.ErrorMessage.Message, error.ErrorMessage.Type, error.ErrorMessage.Silent,
                               error.ErrorMessage.Function, error.ErrorMessage.Details});
        };
    }
    bool DoStartCapture(int) override { return false; }
    bool DoEndCapture(int) override { return false; }
    // The records that are not silent log lines.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const sTempRecord& record : Records) {
            if (!record.Silent) {
                texts.push_back(record.Message);
            }
        }
        return texts;
    }
    // Matches the whole text, unlike LoggedContaining. The result points into Records, so it is
    // valid only until the next report is added or the list is cleared.
    const sTempRecord* FindLog(const std::string& text, const std::string& function) const
    {
        for (const sTempRecord& record : Records) {
            if (record.Silent && record.Type == 3 && record.Message == text && record.Function == function) {
                return &record;
            }
        }
        return nullptr;
    }
    bool LoggedContaining(const std::string& part) const
    {
        return std::any_of(Records.begin(), Records.end(), [&](const sTempRecord& record) {
            return record.Silent && record.Message.find(part) != std::string::npos;
        });
    }
    std::vector<sTempRecord> Records;
};

// A 12-bit grey picture whose every pixel differs from its neighbours.
CSafePtr<CImage> MakeTempTestImage(unsigned width, unsigned height)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, CImage::TypeGrey));
    auto* samples = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Neighbours differ by 37 across and 101 down, and the wrap at 4096 cannot make them
            // equal. Pixel (60, 46) gives 2220 + 4646 = 6866, stored as 2770. A shifted or swapped
            // row therefore shows up in the comparison.
            samples[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint16_t>((x * 37 + y * 101) % 4096);
        }
    }
    // The info node has to be attached first, since the two calls below write into image->info.
    image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    SetImageModality(image->info, rqitIntra);
    SetCaptureOrientation(image->info, 4);
    return image;
}

// The dimensions and sample size are compared first; without that, memcmp could read past the end
// of the smaller buffer.
bool SameTempPixels(CImage& a, CImage& b)
{
    if (a.width != b.width || a.height != b.height || a.bits != b.bits || a.bytesPerPixel != b.bytesPerPixel) {
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(a.width) * a.height * a.bytesPerPixel;
    return std::memcmp(a.GetFrameBuffer(0), b.GetFrameBuffer(0), bytes) == 0;
}

std::string ReadTempText(const std::string& file)
{
    // Binary mode keeps the index's line ends as they are. A file that cannot be opened reads as
    // an empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteTempText(const std::string& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> TempFolderTifs(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty list instead of an exception.
    // Folders below are not searched, and the order of the names is unspecified.
    for (const auto& entry : tfs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".tif") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// Points the system's temporary location (TMPDIR) elsewhere for one test.
class CTempDirOverride {
public:
    explicit CTempDirOverride(const std::string& folder)
    {
        if (const char* old = std::getenv("TMPDIR")) {
            Had = true;
            // The value is copied because the setenv below may invalidate the pointer getenv
            // returned.
            Old = old;
        }
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTempDirOverride()
    {
        // Had tells a variable that was unset from one that was set to an empty value, so the
        // destructor restores exactly the state found. The environment belongs to the whole
        // process, and later tests would otherwise inherit the folder.
        if (Had) {
            setenv("TMPDIR", Old.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool Had = false;
    std::string Old;
};

TEST(CaptureTempImages, AnImageKeptByOneRunIsListedAndLoadedBackByTheNextAndGoesWhenReleased)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "capture" nor "temp" exists yet, so initializing has to create both levels.
    const std::string folder = dir.path().toStdString() + "/capture/temp";
    CSafePtr<CImage> original = MakeTempTestImage(61, 47);
    std::string fileId;
    std::string tempPath;
    {
        CTempImageSource first;
        ASSERT_TRUE(first.InitializeTempPath(folder));
        tempPath = first.GetTempPath();
        EXPECT_EQ(tempPath, folder + "/");
        // The patient, study and orientation are set before the image is added because its index
        // line, checked below, is written from the values held at that time.
        first.SetPatientGuid("patient-1");
        first.SetStudyGuid("study-1");
        first.SetImageOrientation(4);
        ASSERT_TRUE(first.AddTempImage(1, original, "series-1", fileId));
        ASSERT_FALSE(fileId.empty());
        const std::string file = tempPath + fileId + ".tif";
        EXPECT_TRUE(tfs::is_regular_file(file));
        EXPECT_NE(first.FindLog("Filename: \"" + file + "\"", "AddTempImage"), nullptr);
        const std::string index = ReadTempText(tempPath + "TempFiles.txt");
        EXPECT_NE(index.find(fileId + "\t" + fileId + ".tif\tDEV=1\tPAG=patient-1\tSTG=study-1\tSEG=series-1\tIOR=4"),
                  std::string::npos)
            << index;
        // The run that kept the image does not offer it for recovery.
        std::vector<TRQRecoverableItem> items;
        EXPECT_TRUE(first.GetRecoverableItems({1}, items));
        EXPECT_TRUE(items.empty());
        EXPECT_TRUE(first.Errors().empty());
    }
    // The next run.
    CTempImageSource next;
    ASSERT_TRUE(next.InitializeTempPath(folder));
    std::vector<TRQRecoverableItem> items;
    // The image was kept for kind 1, so asking for 4 and 10 must succeed with an empty list:
    // finding nothing is not a failure.
    ASSERT_TRUE(next.GetRecoverableItems({4, 10}, items));
    EXPECT_TRUE(items.empty());
    EXPECT_NE(next.FindLog("\r\nDevices: 4, 10", "GetRecoverableItems"), nullptr);
    ASSERT_TRUE(next.GetRecoverableItems({1, 4}, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].FileId, fileId);
    EXPECT_EQ(items[0].FileName, fileId + ".tif");
    EXPECT_EQ(items[0].DeviceKind, 1);
    EXPECT_EQ(items[0].PatientGuid, "patient-1");
    EXPECT_EQ(items[0].StudyGuid, "study-1");
    EXPECT_EQ(items[0].SeriesGuid, "series-1");
    EXPECT_EQ(items[0].Orientation, 4);

    CSafePtr<CImage> loaded;
    TRQRecoverableItem item;
    ASSERT_TRUE(next.GetRecoverableImage(fileId, loaded, item));
    ASSERT_TRUE(loaded.Get());
    EXPECT_TRUE(SameTempPixels(*loaded, *original));
    EXPECT_EQ(GetImageModality(loaded->info), rqitIntra);
    int orientation = -1;
    ASSERT_TRUE(GetCaptureOrientation(loaded->info, orientation));
    EXPECT_EQ(orientation, 4);
    EXPECT_EQ(item.PatientGuid, "patient-1");
    EXPECT_NE(next.FindLog("\r\nFilename: \"" + tempPath + fileId + ".tif\"", "GetRecoverableImage"), nullptr);
    // Loaded back once: no longer offered, but kept until released.
    ASSERT_TRUE(next.GetRecoverableItems({1}, items));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(tfs::exists(tempPath + fileId + ".tif"));
    EXPECT_TRUE(next.Errors().empty());

    EXPECT_TRUE(next.RemoveTempImage(fileId));
    EXPECT_FALSE(tfs::exists(tempPath + fileId + ".tif"));
    EXPECT_EQ(ReadTempText(tempPath + "TempFiles.txt").find(fileId), std::string::npos);
    // A fresh source reads the index from disk, which proves that the removal was written there
    // and not just remembered by the source that did it.
    CTempImageSource third;
    ASSERT_TRUE(third.InitializeTempPath(folder));
    ASSERT_TRUE(third.GetRecoverableItems({1}, items));
    EXPECT_TRUE(items.empty());
}

TEST(CaptureTempImages, AFolderThatCannotBeMadeFallsBackUnderTheSystemsTemporaryLocation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    // A plain file cannot have folders below it, so creating "plain-file/images" fails whatever
    // rights the test runs with.
    WriteTempText(root + "/plain-file", "x");
    const std::string systemTemp = root + "/system-temp";
    tfs::create_directories(systemTemp);
    // It must outlive the loop: each source looks up the system's temporary location while the
    // override is in force.
    CTempDirOverride tempDir(systemTemp);

    struct sCase {
        const char* Name;
        std::string Requested;
    };
    const sCase cases[] = {
        {"under a file", root + "/plain-file/images"},
        {"none requested", ""},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CTempImageSource source;
        const std::string fallback = systemTemp + "/CaptureTemp/Capture/";
        EXPECT_EQ(source.FallbackTempPath(), fallback);
        ASSERT_TRUE(source.InitializeTempPath(c.Requested));
        EXPECT_EQ(source.GetTempPath(), fallback);
        EXPECT_NE(source.FindLog("Requested path: \"" + c.Requested + "\"\r\nUsing instead path: " + fallback,
                                 "InitializeTempPath"),
                  nullptr);
        EXPECT_TRUE(source.Errors().empty());
        // The index exists as soon as the service is on. In the second case it already lists the
        // image the first case left, as both share the fallback folder.
        EXPECT_TRUE(tfs::is_regular_file(fallback + "TempFiles.txt"));
        std::string fileId;
        EXPECT_TRUE(source.AddTempImage(1, MakeTempTestImage(8, 8), "", fileId));
        EXPECT_TRUE(tfs::is_regular_file(fallback + fileId + ".tif"));
    }
    // A folder that can be made is used as it is, without the log line.
    CTempImageSource direct;
    ASSERT_TRUE(direct.InitializeTempPath(root + "/wanted"));
    EXPECT_EQ(direct.GetTempPath(), root + "/wanted/");
    EXPECT_FALSE(direct.LoggedContaining("Using instead path: "));
}

TEST(CaptureTempImages, NoUsableFolderOrIndexLeavesTheServiceOff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    WriteTempText(root + "/plain-file", "x");
    {
        // The fallback's parent is a file as well.
        CTempDirOverride tempDir(root + "/plain-file");
        CTempImageSource source;
        EXPECT_FALSE(source.InitializeTempPath(root + "/plain-file/images"));
        EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Path for temporary images could not be found."}));
        // Type 2 is what this shown error carries, while the silent log lines looked up by FindLog
        // have type 3.
        EXPECT_EQ(source.Records.back().Type, 2);
        EXPECT_FALSE(source.IsTempPathInitialized());
        EXPECT_EQ(source.GetTempPath(), "");
        std::vector<TRQRecoverableItem> items;
        EXPECT_FALSE(source.GetRecoverableItems({1}, items));
        EXPECT_EQ(source.Errors().back(), "Image recovery could not be initialized.");
    }
    // The index cannot be written: a folder stands in its place.
    const std::string folder = root + "/blocked";
    // A folder of that name cannot be opened as a file, even though the folder around it is
    // usable. The error is therefore the one about recovery, not the one about the path.
    tfs::create_directories(folder + "/TempFiles.txt");
    CTempImageSource source;
    EXPECT_FALSE(source.InitializeTempPath(folder));
    EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Image recovery could not be initialized."}));
    EXPECT_FALSE(source.IsTempPathInitialized());
}

TEST(CaptureTempImages, ATemporaryFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/temp";
    struct sCase {
        const char* Name;
        bool Initialize;
        bool NullImage;
        bool FolderReplacedByFile;
    };
    const sCase cases[] = {
        {"service not initialized", false, false, false},
        {"no image", true, true, false},
        {"folder gone, a file in its place", true, false, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::error_code ec;
        // The cases share one path, and an earlier case may leave a folder or a file there;
        // remove_all clears either.
        tfs::remove_all(folder, ec);
        CTempImageSource source;
        if (c.Initialize) {
            ASSERT_TRUE(source.InitializeTempPath(folder));
        }
        // The swap comes after initializing, so the source believes its folder is usable and the
        // failure arises only when the image is written.
        if (c.FolderReplacedByFile) {
            tfs::remove_all(folder, ec);
            WriteTempText(folder, "not a folder");
        }
        // A leftover value shows that the failed call clears the ID, so a caller cannot go on with
        // one that names no file.
        std::string fileId = "stale";
        const CSafePtr<CImage> image = c.NullImage ? CSafePtr<CImage>() : MakeTempTestImage(8, 8);
        EXPECT_FALSE(source.AddTempImage(1, image, "", fileId));
        EXPECT_EQ(fileId, "");
        EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Temporary image file could not be created."}));
        EXPECT_EQ(source.Records.back().Function, "AddTempImage");
        // Just the "no image" case has a folder here: the first never made one and the last has a
        // file in its place. Its index must be empty too, so a failed add leaves no entry behind.
        if (tfs::is_directory(folder)) {
            EXPECT_TRUE(TempFolderTifs(folder).empty());
            EXPECT_EQ(ReadTempText(folder + "/TempFiles.txt"), "");
        }
    }
}

// A folder with one image left by an earlier run; Id names it.
struct CTempLeftoverFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path().toStdString() + "/temp/";
        // This source is destroyed when SetUp ends, so each test opens the folder as a later run
        // would. A failed ASSERT in SetUp keeps the test body from running.
        CTempImageSource earlier;
        ASSERT_TRUE(earlier.InitializeTempPath(Folder));
        earlier.SetPatientGuid("patient-1");
        ASSERT_TRUE(earlier.AddTempImage(4, MakeTempTestImage(16, 12), "", Id));
    }
    QTemporaryDir Dir;
    std::string Folder;
    std::string Id;
};

TEST_F(CTempLeftoverFixture, AFileIdThatNamesNoRecoverableImageIsRefused)
{
    CTempImageSource source;
    ASSERT_TRUE(source.InitializeTempPath(Folder));
    // An image kept by the current run is in the index, but it is not up for recovery by that same
    // run.
    std::string keptNow;
    ASSERT_TRUE(source.AddTempImage(4, MakeTempTestImage(4, 4), "", keptNow));
    CSafePtr<CImage> image;
    TRQRecoverableItem item;
    // Loading Id once uses it up, which is why the same ID appears at the end of the refused list
    // below.
    ASSERT_TRUE(source.GetRecoverableImage(Id, image, item));
    source.Records.clear();

    const std::string ids[] = {"", "no-such-id", "../TempFiles.txt", Id + ".tif", keptNow, Id};
    for (const std::string& id : ids) {
        SCOPED_TRACE("ID \"" + id + "\"");
        source.Records.clear();
        // Both outputs start with content, so the checks show that a refusal clears them rather
        // than leaving the previous image and item in the caller's hands.
        image = MakeTempTestImage(2, 2);
        item.FileId = "left over";
        EXPECT_FALSE(source.GetRecoverableImage(id, image, item));
        EXPECT_FALSE(image.Get());
        EXPECT_EQ(item.FileId, "");
        EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Invalid file ID."}));
        EXPECT_EQ(source.Records.back().Details, "ID: " + id);
    }
    // Releasing an ID the index does not hold changes nothing.
    EXPECT_FALSE(source.RemoveTempImage("no-such-id"));
    EXPECT_TRUE(source.LoggedContaining("Invalid file ID.\r\nID: no-such-id"));
    // The two files are the leftover and the one kept now; neither the refused requests nor the
    // failed release deleted anything.
    EXPECT_EQ(TempFolderTifs(Folder).size(), 2u);
}

TEST_F(CTempLeftoverFixture, AMissingOrUnreadableFileCannotBeLoaded)
{
    CTempImageSource source;
    ASSERT_TRUE(source.InitializeTempPath(Folder));
    struct sCase {
        const char* Name;
        bool Remove;
    };
    // The order matters little to the source: a failed load does not use up the entry, so the
    // second case gets the load error again and not "Invalid file ID.".
    for (const sCase& c : {sCase{"file deleted", true}, sCase{"not a TIFF", false}}) {
        SCOPED_TRACE(c.Name);
        std::error_code ec;
        tfs::remove(Folder + Id + ".tif", ec);
        if (!c.Remove) {
            // The length is passed because the text contains zero bytes, which would otherwise end
            // it after "II*". It starts like a little-endian TIFF header whose directory offset,
            // 16, lands inside plain text.
            WriteTempText(Folder + Id + ".tif", std::string("II*\0\x10\0\0\0garbage, no directory", 26));
        }
        source.Records.clear();
        CSafePtr<CImage> image;
        TRQRecoverableItem item;
        EXPECT_FALSE(source.GetRecoverableImage(Id, image, item));
        EXPECT_FALSE(image.Get());
        EXPECT_EQ(source.Errors(), (std::vector<std::string>{"File could not be loaded."}));
        // rfind with position 0 is a prefix test: the details must begin with the file name, and
        // more may follow.
        EXPECT_EQ(source.Records.back().Details.rfind("Filename: \"" + Folder + Id + ".tif\"", 0), 0u);
    }
    // The entry goes when released although its file is unreadable.
    EXPECT_TRUE(source.RemoveTempImage(Id));
    EXPECT_FALSE(tfs::exists(Folder + Id + ".tif"));
}

TEST_F(CTempLeftoverFixture, ADamagedIndexKeepsOnlyTheSoundEntriesAndNeverLeavesTheFolder)
{
    const std::string outside = Dir.path().toStdString() + "/outside.tif";
    const std::string outsideText = "outside, must stay";
    WriteTempText(outside, outsideText);
    tfs::create_directories(Folder + "sub");
    WriteTempText(Folder + "sub/inner.tif", "inner");
    WriteTempText(Folder + "other.tif", "other");
    WriteTempText(Folder + "nokind.tif", "nokind");
    const std::string good = ReadTempText(Folder + "TempFiles.txt");
    ASSERT_NE(good.find(Id), std::string::npos);
    // The sound line comes first, followed by lines that each break one rule: no tab, a path
    // leading up, an absolute path, a subfolder, "..", a file that is missing, an ID already used,
    // unreadable keys, an unsupported kind and empty fields.
    const std::string damaged = good +
                                "garbage without a tab\r\n"
                                "\r\n"
                                "up\t../outside.tif\tDEV=4\tPAG=patient-1\r\n"
                                "abs\t" + outside + "\tDEV=4\r\n"
                                "sub\tsub/inner.tif\tDEV=4\r\n"
                                "dot\t..\tDEV=4\r\n"
                                "missing\tmissing.tif\tDEV=4\r\n"
                                + Id + "\tother.tif\tDEV=4\r\n"
                                "odd\tother.tif\tDEV=4\tIOR=abc\tXYZ=1\tPAG\r\n"
                                "nokind\tnokind.tif\tDEV=99\tIOR=3\r\n"
                                "\t\t\t\r\n";
    WriteTempText(Folder + "TempFiles.txt", damaged);

    CTempImageSource source;
    ASSERT_TRUE(source.InitializeTempPath(Folder));
    EXPECT_TRUE(source.Errors().empty());
    EXPECT_TRUE(source.LoggedContaining("Invalid line in temporary image index file."));
    EXPECT_TRUE(source.LoggedContaining("Temporary image index file contained a missing file."));
    std::vector<TRQRecoverableItem> items;
    ASSERT_TRUE(source.GetRecoverableItems({4}, items));
    // What remains for kind 4 is the sound entry and "odd". The second line with the same Id adds
    // no entry.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].FileId, Id);
    // Keys that cannot be read keep their defaults.
    EXPECT_EQ(items[1].FileId, "odd");
    // "IOR=abc" is no number, so the orientation stays at 7. The unknown key XYZ and the PAG
    // without a value do not cost the line its place in the index.
    EXPECT_EQ(items[1].Orientation, 7);
    EXPECT_EQ(items[1].PatientGuid, "");
    EXPECT_TRUE(source.LoggedContaining("Entry without a device kind skipped.\r\nID: nokind"));
    for (const char* id : {"up", "abs", "sub", "dot", "missing", "nokind"}) {
        SCOPED_TRACE(id);
        CSafePtr<CImage> image;
        TRQRecoverableItem item;
        source.Records.clear();
        EXPECT_FALSE(source.GetRecoverableImage(id, image, item));
        EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Invalid file ID."}));
    }
    // The refused lines are not in the index: nothing to release.
    for (const char* id : {"up", "abs", "sub", "dot", "missing"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(source.RemoveTempImage(id));
    }
    // An entry of the folder without a kind is not recovered, but released.
    EXPECT_TRUE(source.RemoveTempImage("nokind"));
    EXPECT_FALSE(tfs::exists(Folder + "nokind.tif"));
    CSafePtr<CImage> image;
    TRQRecoverableItem item;
    // Loading succeeds because Id still names its own file. Had the duplicate line won, this would
    // have read other.tif, which is no image.
    EXPECT_TRUE(source.GetRecoverableImage(Id, image, item));
    EXPECT_TRUE(source.RemoveTempImage(Id));
    source.Records.clear();
    // "odd" passes the ID check and fails on its content, as other.tif holds the word "other". The
    // entry is not released, so that file must survive the test.
    EXPECT_FALSE(source.GetRecoverableImage("odd", image, item));
    EXPECT_EQ(source.Errors(), (std::vector<std::string>{"File could not be loaded."}));
    // What lies outside the folder, or in a folder below it, is untouched.
    EXPECT_EQ(ReadTempText(outside), outsideText);
    EXPECT_EQ(ReadTempText(Folder + "sub/inner.tif"), "inner");
    EXPECT_EQ(ReadTempText(Folder + "other.tif"), "other");
}

TEST_F(CTempLeftoverFixture, AnEntryWhoseFileLinksOutOfTheFolderIsNotRead)
{
    const std::string outside = Dir.path().toStdString() + "/elsewhere.tif";
    // The link's target is a valid image, so a refusal can only come from where the file lies and
    // not from what it contains.
    tfs::copy_file(Folder + Id + ".tif", outside);
    tfs::remove(Folder + Id + ".tif");
    tfs::create_symlink(outside, Folder + Id + ".tif");

    CTempImageSource source;
    ASSERT_TRUE(source.InitializeTempPath(Folder));
    std::vector<TRQRecoverableItem> items;
    // The entry is still listed, because the link leads to an existing file; the refusal comes
    // when the image is asked for, with a message different from that for a bad ID.
    ASSERT_TRUE(source.GetRecoverableItems({4}, items));
    ASSERT_EQ(items.size(), 1u);
    CSafePtr<CImage> image;
    TRQRecoverableItem item;
    EXPECT_FALSE(source.GetRecoverableImage(Id, image, item));
    EXPECT_FALSE(image.Get());
    EXPECT_EQ(source.Errors(), (std::vector<std::string>{"Image could not be recovered."}));
    // Releasing it removes the link, never the file it points at.
    EXPECT_TRUE(source.RemoveTempImage(Id));
    // symlink_status looks at the link itself. A plain exists would follow it and could not tell a
    // removed link from a dangling one.
    EXPECT_FALSE(tfs::exists(tfs::symlink_status(Folder + Id + ".tif")));
    EXPECT_TRUE(tfs::is_regular_file(outside));
}

// The ZORV source over the simulated library, its temporary images in Folder.
struct CZorvTempFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Folder = Dir.path().toStdString() + "/zorv-temp/";
    }
    std::unique_ptr<TRQZORVCapture> MakeSource()
    {
        auto made = std::make_unique<TRQZORVCapture>(
            std::make_unique<CSimulatedZorvLibrary>(), "", TRQZORVUtils(true, true),
            [this](std::function<void()> call) { Queue.push_back(std::move(call)); });
        made->OnError = [this](TRQImageCaptureSource*, TRQError& error) {
            if (!error.ErrorMessage.Silent) {
                Shown.push_back(error.ErrorMessage.Message);
            }
        };
        made->OnImageCaptured = [this](TRQImageCaptureSource*, int, const CSafePtr<CImage>& image) {
            Captured.push_back(image);
        };
        made->SetPatientGuid("patient-1");
        made->SetStudyGuid("study-1");
        return made;
    }
    void RunQueue()
    {
        while (!Queue.empty()) {
            // The call is taken out of the queue before it runs, because it may add further calls;
            // the loop goes on until those are done as well.
            auto call = std::move(Queue.front());
            Queue.pop_front();
            call();
        }
    }
    QTemporaryDir Dir;
    std::string Folder;
    std::deque<std::function<void()>> Queue;
    std::vector<std::string> Shown;
    std::vector<CSafePtr<CImage>> Captured;
};

TEST_F(CZorvTempFixture, ACapturedImageIsKeptUntilReleasedAndTheNextRunRecoversIt)
{
    std::string id;
    {
        auto source = MakeSource();
        ASSERT_TRUE(source->InitializeTempPath(Folder));
        ASSERT_TRUE(source->StartCapture(4));
        // The cast holds because MakeSource passes in a library of exactly this type.
        auto* library = static_cast<CSimulatedZorvLibrary*>(source->GetLibrary());
        ASSERT_TRUE(library->Expose(16));
        ASSERT_TRUE(library->Expose(16));
        RunQueue();
        ASSERT_EQ(Captured.size(), 2u);
        std::string from;
        // The captured image carries the source's name and its temporary ID in its info, which is
        // how a receiver knows what to release once the image is stored.
        ASSERT_TRUE(GetTempCaptureId(Captured[0]->info, from, id));
        EXPECT_EQ(from, "ZORV");
        EXPECT_TRUE(tfs::is_regular_file(Folder + id + ".tif"));
        // The second image is stored and released; the first is not.
        std::string second;
        ASSERT_TRUE(GetTempCaptureId(Captured[1]->info, from, second));
        EXPECT_TRUE(source->ReleaseTempImage(second));
        EXPECT_FALSE(tfs::exists(Folder + second + ".tif"));
        EXPECT_TRUE(Shown.empty());
        // Calls still waiting are run while the source is alive; whatever is queued after that is
        // dropped unrun by the clear below.
        RunQueue();
    }
    Queue.clear();
    CSafePtr<CImage> first = Captured[0];
    // The list is emptied so that the count after the next start covers recovered images alone;
    // the first image is held on to for the pixel comparison.
    Captured.clear();
    auto source = MakeSource();
    ASSERT_TRUE(source->InitializeTempPath(Folder));
    ASSERT_TRUE(source->StartCapture(4));
    // The recovered image arrives during StartCapture itself, before any queued call has run.
    ASSERT_EQ(Captured.size(), 1u);
    EXPECT_TRUE(SameTempPixels(*Captured[0], *first));
    EXPECT_EQ(Shown, (std::vector<std::string>{"Image was recovered from the sensor successfully."}));
    std::string from, recoveredId;
    ASSERT_TRUE(GetTempCaptureId(Captured[0]->info, from, recoveredId));
    // Recovery keeps the ID given at capture, so releasing that ID below removes the original
    // file.
    EXPECT_EQ(recoveredId, id);
    // A second start does not offer it again; storing it releases the file.
    source->DoEndCapture(4);
    ASSERT_TRUE(source->StartCapture(4));
    EXPECT_EQ(Captured.size(), 1u);
    EXPECT_TRUE(source->ReleaseTempImage(id));
    EXPECT_TRUE(TempFolderTifs(Folder).empty());
    RunQueue();
}

TEST_F(CZorvTempFixture, AnImageLeftForAnotherPatientIsRecoveredWithTheWarning)
{
    {
        CTempImageSource earlier;
        ASSERT_TRUE(earlier.InitializeTempPath(Folder));
        // The source made below works for patient-1, so this image belongs to someone else when it
        // is recovered.
        earlier.SetPatientGuid("patient-2");
        std::string id;
        ASSERT_TRUE(earlier.AddTempImage(4, MakeTempTestImage(10, 10), "", id));
        // The second image is of kind 1 and must not turn up when kind 4 starts. Its ID overwrites
        // the first, as neither is needed later.
        ASSERT_TRUE(earlier.AddTempImage(1, MakeTempTestImage(10, 10), "", id));
    }
    auto source = MakeSource();
    ASSERT_TRUE(source->InitializeTempPath(Folder));
    ASSERT_TRUE(source->StartCapture(4));
    // Only the image of the kind started.
    ASSERT_EQ(Captured.size(), 1u);
    // The warning replaces the success message and does not hold the image back: one image and one
    // text arrive.
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("A remainder image from an unknown patient has been received from the device.", 0), 0u);
    RunQueue();
}

}  // namespace
