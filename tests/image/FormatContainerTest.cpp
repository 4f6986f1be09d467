/*
 * Checks how the format container picks a format for loading, saving and reading info, and what it
 * does to the file on disk. A format is found by the file name's extension, by an explicit table
 * index, or, when the caller allows it, by probing the content in table order. The table belongs
 * to the whole process and keeps what a test adds, so tests compare relative positions or search
 * for their own entries instead of relying on fixed indices. Files live in a TempFolder that each
 * test creates for itself.
 */
#include <gtest/gtest.h>

#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"

#include <filesystem>
#include <sys/stat.h>

namespace format_container_test {

using namespace imagetest;

namespace {

// First argument of the Err calls below; the second tells the cases apart: 0x200001 for saving
// with an unknown extension, 0x200002 for a file that no format loads, 0x200003 for a format index
// outside the table.
constexpr std::uint32_t kContainer = 0x3F14081B;

// The test formats take the first places of the process-wide format table
// before any test runs, so that the order in which the tests run (a test of
// another suite may register DICOM first) does not decide which format a save
// without an extension picks.
class TTestFormatsFirst : public ::testing::Environment {
public:
    void SetUp() override { RegisterTestFormats(); }
};

// Initialising this at namespace scope adds the environment before the test run starts, which
// GoogleTest requires. GoogleTest owns the object and deletes it, so nothing here may.
const ::testing::Environment* const kTestFormatsFirst = ::testing::AddGlobalTestEnvironment(new TTestFormatsFirst);

// A 4 by 3 image with two bytes per pixel. The sides differ, so a load that swapped width and
// height would show.
CSafePtr<CImage> Grey16()
{
    auto image = MakeCounting(4, 3, 2);
    image->bits = 16;
    return image;
}

// Looks at the owner's write bit. A file that cannot be queried counts as not read-only, so a
// missing file fails an EXPECT_TRUE.
bool IsReadOnly(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

// A writer that always fails, to see what a failed save leaves behind.
void FailingSave(const char*, CImage*, const char*)
{
    // A plain runtime_error is not one of the container's own exceptions, so catching it shows
    // that the writer's error reaches the caller unchanged.
    throw std::runtime_error("disk full");
}

} // namespace

TEST(FormatContainer, ExtensionList)
{
    struct Case { const char* list; const char* ext; bool match; };
    // An extension has to equal a whole entry, ignoring case: neither the shorter d3 nor the
    // longer d320 matches d32. An empty list matches an empty extension, while a null list matches
    // nothing.
    const Case cases[] = {
        {"d32;d12", "D32", true}, {"d32;d12", "d12", true}, {"d32;d12", "d3", false},
        {"d32;d12", "d320", false}, {"bmp", "BMP", true}, {"", "", true}, {nullptr, "bmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExtensionInList(c.list, c.ext, std::strlen(c.ext)), c.match) << c.ext;
}

TEST(FormatContainer, RegistrationIsOnceAndNamesTheNativeFormat)
{
    const Formats formats = RegisterTestFormats();
    EXPECT_LT(formats.d32, formats.bmp);
    const int count = CImageFormatContainer::GetFormatCount();
    // Registering again, even with other flags, returns the index already given and leaves the
    // name and the number of entries as they were.
    EXPECT_EQ(RegisterD32Format(true, true), formats.d32);
    EXPECT_EQ(RegisterBmpFormat(false, false), formats.bmp);
    EXPECT_EQ(CImageFormatContainer::GetFormatCount(), count);
    EXPECT_STREQ(CImageFormatContainer::GetFormat(formats.d32)->name, NativeFormatName());
    EXPECT_STREQ(CImageFormatContainer::GetFormat(formats.bmp)->name, "Bitmap files");
}

TEST(FormatContainer, LoadByExtensionThenByProbe)
{
    RegisterTestFormats();
    TempFolder folder;
    const std::string upper = folder.File("SCAN.D32");
    // The upper-case name makes the load below depend on the extension comparison ignoring case,
    // since probing is off there.
    SaveD32Image(upper.c_str(), Grey16().Get(), nullptr);
    CImageFormatContainer container;
    EXPECT_EQ(container.Load(upper.c_str(), false)->width, 4u);

    // Only the last extension counts, and no format claims bak. The same bytes therefore load with
    // probing and fail without it.
    const std::string bak = folder.File("scan.d32.bak");
    std::filesystem::copy_file(upper, bak);
    EXPECT_EQ(container.Load(bak.c_str(), true)->width, 4u);
    std::string message;
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>([&] { container.Load(bak.c_str(), false); }, &message),
              Err(kContainer, 0x200002));
    EXPECT_NE(message.find("scan.d32.bak"), std::string::npos);
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>([&] { container.LoadInfo(bak.c_str(), false); }),
              Err(kContainer, 0x200002));
    EXPECT_NE(container.LoadInfo(bak.c_str(), true).find("saved_orientation"), std::string::npos);

    const std::string bare = folder.File("noextension");
    std::filesystem::copy_file(upper, bare);
    EXPECT_EQ(container.Load(bare.c_str(), true)->height, 3u);
    // A null file name is not an error: it gives an empty pointer or an empty text.
    EXPECT_FALSE(container.Load(nullptr, true).Get());
    EXPECT_EQ(container.LoadInfo(nullptr, true), "");
}

TEST(FormatContainer, FirstProbeThatSaysYesWins)
{
    RegisterTestFormats();
    TempFolder folder;
    const std::string path = folder.File("both");
    // A file the BMP probe accepts; the d32 probe, earlier in the table, does not.
    CImage grey(2, 2, 8, 1, CImage::TypeGrey);
    grey.Fill(3);
    SaveBmpImage(path.c_str(), &grey, nullptr);
    CImageFormatContainer container;
    auto image = container.Load(path.c_str(), true);
    // One grey byte per pixel also shows that the reader did not widen the image to colour.
    EXPECT_EQ(image->type, unsigned(CImage::TypeGrey));
    EXPECT_EQ(image->bytesPerPixel, 1u);
}

TEST(FormatContainer, SaveChoosesFormatAndName)
{
    const Formats formats = RegisterTestFormats();
    TempFolder folder;
    CImageFormatContainer container;
    // Index -1 leaves the choice to the extension. A name without one gets the first format of the
    // table and its extension. A trailing dot counts as no extension and is kept, so "scan."
    // becomes "scan..d32".
    container.Save(folder.File("out").c_str(), Grey16(), nullptr, -1, false);
    EXPECT_TRUE(std::filesystem::exists(folder.File("out.d32")));
    container.Save(folder.File("scan.").c_str(), Grey16(), nullptr, -1, false);
    EXPECT_TRUE(std::filesystem::exists(folder.File("scan..d32")));

    std::string message;
    // An extension that is present but unknown is refused; it does not fall back to the first
    // format as a missing one does.
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>(
                  [&] { container.Save(folder.File("out.xyz").c_str(), Grey16(), nullptr, -1, false); }, &message),
              Err(kContainer, 0x200001));
    EXPECT_NE(message.find("xyz"), std::string::npos);
    // The count is the first index past the end of the table, so it tests the upper bound exactly.
    const int count = CImageFormatContainer::GetFormatCount();
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>(
                  [&] { container.Save(folder.File("a").c_str(), Grey16(), nullptr, count, false); }, &message),
              Err(kContainer, 0x200003));
    EXPECT_NE(message.find("Invalid fmt index"), std::string::npos);

    // With an explicit index the last argument decides about the name. When true, the extension is
    // added unless the name already has one of that format's, so a.D12 stays and b becomes b.d32.
    // When false, the name is used as given.
    container.Save(folder.File("a.D12").c_str(), Grey16(), nullptr, formats.d32, true);
    EXPECT_TRUE(std::filesystem::exists(folder.File("a.D12")));
    container.Save(folder.File("b").c_str(), Grey16(), nullptr, formats.d32, true);
    EXPECT_TRUE(std::filesystem::exists(folder.File("b.d32")));
    container.Save(folder.File("c").c_str(), Grey16(), nullptr, formats.d32, false);
    EXPECT_TRUE(std::filesystem::exists(folder.File("c")));

    // A null name or an empty image makes the save do nothing, without an error.
    container.Save(nullptr, Grey16(), nullptr, -1, false);
    container.Save(folder.File("empty").c_str(), CSafePtr<CImage>(), nullptr, -1, false);
    EXPECT_FALSE(std::filesystem::exists(folder.File("empty.d32")));
}

TEST(FormatContainer, AddFormatExt)
{
    const Formats formats = RegisterTestFormats();
    CImageFormatContainer container;
    // The first extension of the format is appended unless the name already ends in one of its
    // list; a foreign extension such as tmp is kept in front of it. Index -1 means no format and
    // returns the name as it is, while -2 is an error. A null name acts as an empty one.
    EXPECT_EQ(container.AddFormatExt("scan", formats.d32), "scan.d32");
    EXPECT_EQ(container.AddFormatExt("scan.D12", formats.d32), "scan.D12");
    EXPECT_EQ(container.AddFormatExt("scan.tmp", formats.d32), "scan.tmp.d32");
    EXPECT_EQ(container.AddFormatExt("scan", -1), "scan");
    EXPECT_EQ(container.AddFormatExt(nullptr, formats.bmp), ".bmp");
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>([&] { container.AddFormatExt("x", -2); }),
              Err(kContainer, 0x200003));
}

TEST(FormatContainer, ReadOnlyTargetIsWrittenAndStaysReadOnly)
{
    const Formats formats = RegisterTestFormats();
    TempFolder folder;
    const std::string path = folder.File("ro.d32");
    CImageFormatContainer container;
    container.Save(path.c_str(), Grey16(), nullptr, -1, false);
    ::chmod(path.c_str(), 0444);
    // Seven columns instead of four let the load below tell the new content from the old.
    auto bigger = MakeCounting(7, 2, 2);
    container.Save(path.c_str(), bigger, nullptr, -1, false);
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(container.Load(path.c_str(), false)->width, 7u);

    // A failing save restores the attribute too, and leaves the file whole.
    CImage colour(2, 2, 8, 3, CImage::TypeColour);
    // The native writer throws for this colour image. The width of 7 read afterwards belongs to
    // the earlier save, so the failed one replaced nothing.
    EXPECT_NE(ErrorOf<eD32FileExcpt>([&] { container.Save(path.c_str(), &colour, nullptr, formats.d32, false); }),
              0u);
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_EQ(container.Load(path.c_str(), false)->width, 7u);
}

TEST(FormatContainer, FiltersListFormatsInTableOrder)
{
    const Formats formats = RegisterTestFormats();
    CImageFormatContainer container;
    CImageFormatContainer::tFmtInfoList list;
    const std::string load = container.GetLoadFilter(list);
    // Each entry is a description with its patterns in brackets, a bar, then the patterns again,
    // joined by semicolons.
    const std::string native = std::string(NativeFormatName()) + " (*.d32;*.d12)|*.d32;*.d12";
    const std::string bitmap = "Bitmap files (*.bmp)|*.bmp";
    // rfind with start position 0 can match only at the front, so this is a prefix test.
    ASSERT_EQ(load.rfind("All (", 0), 0u);
    EXPECT_NE(load.find(")|"), std::string::npos);
    const auto nativeAt = load.find(native);
    const auto bitmapAt = load.find(bitmap);
    ASSERT_NE(nativeAt, std::string::npos);
    ASSERT_NE(bitmapAt, std::string::npos);
    EXPECT_LT(nativeAt, bitmapAt);
    // The All entry lists every pattern, in the order of the pairs.
    const std::string head = load.substr(0, load.find('|'));
    EXPECT_LT(head.find("*.d32;*.d12"), head.find("*.bmp"));
    bool sawD32 = false, sawBmp = false;
    // The flags are gathered over the whole list because other tests may have registered further
    // formats; neither its length nor fixed positions can be expected.
    for (const auto& info : list) {
        sawD32 |= info.index == formats.d32;
        sawBmp |= info.index == formats.bmp && std::string(info.extensions) == "bmp";
    }
    EXPECT_TRUE(sawD32 && sawBmp);

    // The save filter has the All entry only on request, and then in front.
    const std::string save = container.GetSaveFilter(false);
    EXPECT_EQ(save.rfind("All (", 0), std::string::npos);
    EXPECT_NE(save.find(native), std::string::npos);
    EXPECT_EQ(container.GetSaveFilter(true).rfind("All (", 0), 0u);
}

TEST(FormatContainer, FailedSaveLeavesOldFileWhole)
{
    RegisterTestFormats();
    // Being static, the registration runs once even if the test is repeated in one process. The
    // entry stays in the table for later tests.
    static const int failing =
        RegisterImageFormat("qlfail", "Failing", FailingSave, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_GE(failing, 0);
    TempFolder folder;
    const std::string path = folder.File("keep.qlfail");
    WriteFile(path, "old content");
    CImageFormatContainer container;
    EXPECT_THROW(container.Save(path.c_str(), Grey16(), nullptr, -1, false), std::runtime_error);
    EXPECT_EQ(ReadFile(path), "old content");
    // A format without a loader or load-info function is not used for loading.
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>([&] { container.Load(path.c_str(), false); }),
              Err(kContainer, 0x200002));
}

namespace {

// Makes the test fail if reading the info ever falls back to loading the pixels.
CSafePtr<CImage> FailingLoadForInfoTest(const char*)
{
    throw std::runtime_error("no pixels here");
}

// Puts the file name into the text, so the result can be traced to the file asked for. The file
// itself is never opened.
std::string TextInfoOnly(const char* fileName)
{
    return std::string("<image><general/></image><!--") + fileName + "-->";
}

// The info read into a caller's text gives what the plain info read gives:
// through the reader into a text for the native format, through the plain
// reader for a format without one, by probe when asked, and the same error
// for a file no format reads (the text then is empty).
TEST(FormatContainer, InfoIntoATextIsThePlainInfo)
{
    RegisterTestFormats();
    // Has a plain info reader but no reader into a text, so the container has to take the plain
    // path for it.
    static const int infoOnly =
        RegisterImageFormat("tinfo", "Info only", nullptr, FailingLoadForInfoTest, nullptr, nullptr, TextInfoOnly, nullptr);
    ASSERT_GE(infoOnly, 0);
    EXPECT_EQ(CImageFormatContainer::GetFormat(infoOnly)->loadInfoInto, nullptr);
    TempFolder folder;
    const std::string d32 = folder.File("scan.d32");
    SaveD32Image(d32.c_str(), Grey16().Get(), nullptr);
    const std::string bak = folder.File("scan.d32.bak");
    std::filesystem::copy_file(d32, bak);
    CImageFormatContainer container;
    struct Case {
        // The third path is never created on disk; its info reader needs just the name.
        std::string path;
        bool allowProbe;
    } cases[] = {{d32, false}, {bak, true}, {folder.File("x.tinfo"), false}};
    // Starts with foreign text so that a read that appended to it instead of replacing it would
    // differ from the plain result.
    std::string kept = "text of an earlier file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string plain = container.LoadInfo(c.path.c_str(), c.allowProbe);
        EXPECT_FALSE(plain.empty());
        container.LoadInfo(c.path.c_str(), c.allowProbe, kept);
        EXPECT_EQ(kept, plain);
        // Listed as a regular file by the caller: the same text.
        kept = "text of an earlier file";
        container.LoadInfo(c.path.c_str(), c.allowProbe, kept, true);
        EXPECT_EQ(kept, plain);
    }
    EXPECT_NE(kept.find("x.tinfo"), std::string::npos);
    EXPECT_EQ(ErrorOf<eImageFormatContainerExcpt>([&] { container.LoadInfo(bak.c_str(), false, kept); }),
              Err(kContainer, 0x200002));
    // A null name leaves an empty text and raises no error, as in the plain read.
    container.LoadInfo(nullptr, true, kept);
    EXPECT_EQ(kept, "");
}

} // namespace

}  // namespace format_container_test
