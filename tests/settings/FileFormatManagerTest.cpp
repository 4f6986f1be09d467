/*
 * Checks how a format manager turns the container's save filter into sets of format codes and
 * answers lookups by code, extension and position. Tests that depend on availability register the
 * fake table, fill in the shared filter text and then create the manager. The others pass a null
 * table, because names, extensions and savability must come out without a container. Codes run
 * from 0, the entry for all files, to 9.
 */
#include "settings/FileFormatManager.h"

#include "FakeImageFormatTable.h"

#include "coretal/SafePtr.h"

#include <gtest/gtest.h>

namespace {

// The registration order of the image container: native, JPEG 2000, JPEG,
// PNG, MNG, TIFF, bitmap, DICOM.
const char kFullFilter[] =
    "QUENTAR File Format (*.d32;*.d12)|*.d32;*.d12|JPEG 2000 (*.jp2;*.j2k)|*.jp2;*.j2k|"
    "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|MNG (*.mng)|*.mng|TIFF (*.tif;*.tiff)|*.tif;*.tiff|"
    "Bitmap (*.bmp)|*.bmp|DICOM (*.dcm)|*.dcm";

// Ors the codes' bits together, so order and duplicates in the list make no difference.
TRQFileFormatSet SetOf(std::initializer_list<int> codes)
{
    TRQFileFormatSet set = 0;
    for (int code : codes) {
        set |= FormatBit(static_cast<TRQFileFormat>(code));
    }
    return set;
}

class FileFormatManager : public ::testing::Test {
protected:
    // The factory is process-wide and its lambda keeps the fake's state alive, so one left
    // registered would reach the next test.
    void TearDown() override { SetImageFormatTableFactory(nullptr); }
};

TEST_F(FileFormatManager, AvailabilityFromTheFilter)
{
    auto shared = CFakeImageFormatTable::Register();
    shared->filter = kFullFilter;
    TRQFileFormatManager manager;
    // Code 6 is PNG and MNG combined. The filter has no entry of its own for it, yet it counts as
    // available because both parts are.
    EXPECT_EQ(manager.GetAvailable(), SetOf({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    int index = 0;
    EXPECT_TRUE(manager.GetFormatIndex(1, index));
    EXPECT_EQ(index, 0);
    // Indexes are zero-based places in the filter, not codes. Eight entries serve codes 1 to 5 and
    // 7 to 9, so code 9 sits at 7, while code 6 has no place and gives -1.
    EXPECT_TRUE(manager.GetFormatIndex(9, index));
    EXPECT_EQ(index, 7);
    EXPECT_FALSE(manager.GetFormatIndex(6, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(manager.GetFormatIndex(0, index));

    shared->filter = "PNG (*.png)|*.png|TIFF (*.tif)|*.tif";
    TRQFileFormatManager partial;
    EXPECT_EQ(partial.GetAvailable(), SetOf({4, 7}));  // no MNG: no combined entry
    EXPECT_TRUE(partial.GetFormatIndex(7, index));
    EXPECT_EQ(index, 1);

    // A filter query that raises must end as an empty set, not as an exception leaving the
    // manager.
    shared->throwFilter = true;
    TRQFileFormatManager failing;
    EXPECT_EQ(failing.GetAvailable(), 0);
    SetImageFormatTableFactory(nullptr);
    TRQFileFormatManager none;
    EXPECT_EQ(none.GetAvailable(), 0);
}

TEST_F(FileFormatManager, NamesPatternsExtensions)
{
    TRQFileFormatManager manager(nullptr);
    EXPECT_EQ(manager.GetPatterns(1), "*.d32;*.d12");
    EXPECT_EQ(manager.GetPatterns(0), "*.*");
    EXPECT_EQ(manager.GetFormatName(7, true), "Tagged Image File Format (*.tif;*.tiff)");
    EXPECT_EQ(manager.GetFormatName(6, false), "Portable Network Graphics");
    EXPECT_EQ(manager.GetDefaultExtension(3), ".jpg");
    EXPECT_EQ(manager.GetDefaultExtension(0), "");
    std::vector<std::string> list{"x"};
    // The list starts with x to show that old content is replaced, not appended to.
    manager.GetExtensions(0, &list);
    EXPECT_EQ(list, std::vector<std::string>{"*"});
    manager.GetExtensions(6, &list);
    EXPECT_EQ(list, (std::vector<std::string>{"png", "mng"}));
    manager.GetExtensions(1, nullptr);
    manager.GetAllExtensions(&list);
    EXPECT_EQ(list, (std::vector<std::string>{"d32", "d12", "jp2", "j2k", "jpg", "jpeg", "png", "mng", "tif", "tiff",
                                              "bmp", "dcm"}));
}

TEST_F(FileFormatManager, ExtensionLookupTable)
{
    TRQFileFormatManager manager(nullptr);
    const std::pair<const char*, int> cases[] = {
        {"png", 4}, {".png", 4}, {".PNG", 4}, {"JPEG", 3}, {"d12", 1}, {"mng", 5}, {"tiff", 7}, {"", 0}, {"gif", 0},
    };
    for (const auto& [text, expected] : cases) {
        // Starting from 99 proves that a failed lookup writes 0 instead of leaving the variable
        // alone.
        TRQFileFormat code = 99;
        EXPECT_EQ(manager.FindFormatByExtension(text, code), expected != 0) << text;
        EXPECT_EQ(code, expected) << text;
    }
}

TEST_F(FileFormatManager, CanSaveTable)
{
    TRQFileFormatManager manager(nullptr);
    TRQImageFormatDescriptor grey16(1, 1, 12, 2, 100, 100, 1, false);
    EXPECT_EQ(manager.GetSavableFormats(grey16), SetOf({1, 2, 3, 4, 5, 6, 7, 9}));
    // Going from 12 to 16 bits drops JPEG, code 3. The second frame below then drops codes 1, 2
    // and 7.
    grey16.Bits = 16;
    EXPECT_EQ(manager.GetSavableFormats(grey16), SetOf({1, 2, 4, 5, 6, 7, 9}));
    grey16.Frames = 2;
    EXPECT_EQ(manager.GetSavableFormats(grey16), SetOf({4, 5, 6, 9}));
    TRQImageFormatDescriptor colour(2, 3, 8, 3, 100, 100, 1, false);
    EXPECT_EQ(manager.GetSavableFormats(colour), SetOf({2, 3, 4, 5, 6, 7, 8, 9}));
    colour.ExcludeBitmap = true;
    EXPECT_EQ(manager.GetSavableFormats(colour), SetOf({2, 3, 4, 5, 6, 7, 9}));
    TRQImageFormatDescriptor floating(3, 1, 32, 4, 10, 10, 1, false);
    EXPECT_EQ(manager.GetSavableFormats(floating), 0);
    EXPECT_FALSE(manager.CanSave(colour, 10));
    // Zero samples per pixel rule out even code 9, which took the grey and colour images above.
    TRQImageFormatDescriptor noSamples(1, 0, 8, 1, 1, 1, 1, false);
    EXPECT_FALSE(manager.CanSave(noSamples, 9));
}

TEST_F(FileFormatManager, CommonFormatsNeedAvailability)
{
    auto shared = CFakeImageFormatTable::Register();
    shared->filter = "PNG (*.png)|*.png|MNG (*.mng)|*.mng|Bitmap (*.bmp)|*.bmp";
    TRQFileFormatManager manager;
    TRQImageFormatDescriptor grey8(1, 1, 8, 1, 10, 10, 1, false);
    TRQImageFormatDescriptor grey16(1, 1, 16, 2, 10, 10, 1, false);
    EXPECT_EQ(manager.GetCommonSavableFormats({grey8}), SetOf({4, 5, 6, 8}));
    EXPECT_EQ(manager.GetCommonSavableFormats({grey8, grey16}), SetOf({4, 5, 6}));
    // With no images nothing narrows the set, so the ten lowest bits come back, even for formats
    // this filter lacks.
    EXPECT_EQ(manager.GetCommonSavableFormats({}), 0x3FF);
    TRQFileFormatSet set = SetOf({1, 4, 9});
    manager.RestrictToAvailable(set);
    EXPECT_EQ(set, SetOf({4}));
}

TEST_F(FileFormatManager, FiltersAndPositions)
{
    auto shared = CFakeImageFormatTable::Register();
    shared->filter = "QUENTAR File Format (*.d32;*.d12)|*.d32;*.d12|PNG (*.png)|*.png";
    TRQFileFormatManager manager;
    EXPECT_EQ(manager.GetFilter(0), "");
    // Bit 0 gives the all-files entry, which comes first and needs no entry in the container's
    // filter.
    EXPECT_EQ(manager.GetFilter(SetOf({0, 1})),
              "All files (*.*)|*.*|" + manager.GetFormatName(1, false) + " (*.d32;*.d12)|*.d32;*.d12");
    EXPECT_EQ(manager.GetFilter(SetOf({4, 7})), "Portable Network Graphics (*.png)|*.png");  // TIFF unavailable
    std::vector<std::string> entries;
    manager.GetFilterEntries(SetOf({0, 4, 7}), &entries);
    EXPECT_EQ(entries, (std::vector<std::string>{"All files (*.*)|*.*", "Portable Network Graphics (*.png)|*.png"}));

    TRQFileFormat code = 9;
    EXPECT_TRUE(manager.GetFormatAt(SetOf({4, 7}), 1, code));  // the set alone counts
    EXPECT_EQ(code, 7);
    // Positions outside 0 to 1 fail for this two-format set and reset the code to 0, so the
    // earlier 7 can't linger.
    EXPECT_FALSE(manager.GetFormatAt(SetOf({4, 7}), -1, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(manager.GetFormatAt(SetOf({4, 7}), 2, code));
    int position = 5;
    EXPECT_TRUE(manager.GetFormatPosition(SetOf({2, 4, 7}), 7, position));
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(manager.GetFormatPosition(SetOf({2, 4, 7}), 3, position));
    EXPECT_EQ(position, -1);
}

// The descriptor function accepts this local struct, so it goes by member names and not by a fixed
// image class. Renaming a member here breaks the build.
struct CImageFields {
    unsigned type = 1, samplesPerPixel = 1, bits = 12, bytesPerPixel = 2, width = 640, height = 480, frameCount = 1;
};

TEST_F(FileFormatManager, DescriptorOfAnImage)
{
    CSafePtr<CImageFields> image(new CImageFields());
    TRQImageFormatDescriptor d = MakeImageFormatDescriptor(image);
    EXPECT_EQ(d.ImageType, 1);
    EXPECT_EQ(d.Bits, 12);
    EXPECT_EQ(d.Width, 640);
    EXPECT_EQ(d.Frames, 1);
    EXPECT_FALSE(d.ExcludeBitmap);
    // An empty pointer must yield a zeroed width, not be dereferenced.
    TRQImageFormatDescriptor empty = MakeImageFormatDescriptor(CSafePtr<CImageFields>());
    EXPECT_EQ(empty.Width, 0);
}

}  // namespace
