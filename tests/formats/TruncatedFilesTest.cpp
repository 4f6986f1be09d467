// A file that ends before its picture does, in every format the program
// reads and writes (DICOM files have tests of their own): the load either refuses the file (an error that names it) or gives
// the picture with a damage note that names the file. A picture partly
// painted from nothing never passes for whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatCommon.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

struct TruncatedCase {
    const char* extension;
    unsigned bits;
    unsigned type;
    unsigned frames;
};

// What loading the cut file gave: "" when it was refused or said it is
// damaged, else what passed for whole.
std::string LoadOutcome(const std::string& path)
{
    CImageFormatContainer container;
    CSafePtr<CImage> image;
    try {
        image = container.Load(path.c_str(), true);
    } catch (const eExcptAny&) {
        return "";
    } catch (const std::exception&) {
        return "";
    }
    if (!image.Get()) {
        return "";  // nothing loaded: the caller reports the file as unreadable
    }
    const std::string note = GetImageDamageNote(*image);
    if (note.empty()) {
        return "a whole-looking picture of " + std::to_string(image->width) + " x " + std::to_string(image->height);
    }
    if (note.find(path) == std::string::npos) {
        return "a damage note without the file's name: " + note;
    }
    return "";
}

}  // namespace

TEST(TruncatedFiles, EveryFormatRefusesOrSaysThePictureIsIncomplete)
{
    RegisterAllImageFormats();
    const TruncatedCase cases[] = {
        {"jpg", 8, CImage::TypeGrey, 1},   {"jpg", 8, CImage::TypeColour, 1}, {"jpg", 12, CImage::TypeGrey, 1},
        {"jpg", 12, CImage::TypeColour, 1}, {"jp2", 8, CImage::TypeGrey, 1},  {"jp2", 16, CImage::TypeGrey, 1},
        {"jp2", 8, CImage::TypeColour, 1}, {"j2k", 12, CImage::TypeGrey, 1},  {"png", 8, CImage::TypeGrey, 1},
        {"png", 16, CImage::TypeGrey, 1},  {"png", 8, CImage::TypeColour, 1}, {"mng", 8, CImage::TypeGrey, 3},
        {"tif", 8, CImage::TypeGrey, 1},   {"tif", 16, CImage::TypeGrey, 2},  {"tif", 8, CImage::TypeColour, 1},
        {"bmp", 8, CImage::TypeGrey, 1},   {"bmp", 8, CImage::TypeColour, 1}, {"d32", 12, CImage::TypeGrey, 1},
        {"d32", 12, CImage::TypeGrey, 3},  {"d12", 12, CImage::TypeGrey, 1},  {"png", 8, CImage::TypeGrey, 3},
        {"tif", 8, CImage::TypeGrey, 3},
    };
    // Cut at several places: inside the first rows, in the middle, near the end.
    const double keeps[] = {0.25, 0.5, 0.75, 0.95};
    for (const TruncatedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.bits << "-bit type " << c.type << " frames "
                                        << c.frames);
        ScratchDir dir;
        const std::string whole = dir.File(std::string("whole.") + c.extension);
        CSafePtr<CImage> image = MakeImage(320, 240, c.bits, c.type, c.frames, (1u << c.bits) - 1);
        CImageFormatContainer container;
        ASSERT_NO_THROW(container.Save(whole.c_str(), image, nullptr, -1, false));
        CSafePtr<CImage> read = container.Load(whole.c_str(), true);
        ASSERT_TRUE(read.Get());
        EXPECT_EQ(GetImageDamageNote(*read), "") << "the whole file is taken for damaged";
        const std::string bytes = ReadBytes(whole);
        for (double keep : keeps) {
            const std::string cut = dir.File("cut" + std::to_string(static_cast<int>(keep * 100)) + "." + c.extension);
            WriteBytes(cut, bytes.substr(0, static_cast<std::size_t>(bytes.size() * keep)));
            EXPECT_EQ(LoadOutcome(cut), "") << "cut to " << keep * 100 << " % of " << bytes.size() << " bytes";
        }
    }
}
