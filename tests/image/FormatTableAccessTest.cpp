// The settings layer reaches the image-format table through opaque handles.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FormatTestUtil.h"
#include "ImageTestUtil.h"
#include "image/Image.h"
#include "image/ImageFormatTableAccess.h"
#include "settings/ImageFormatAccess.h"

namespace {

// The folder has a fixed name and is not removed afterwards, so a file from an earlier run may
// still be there.
std::string TempPath(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / "ql_format_table_access";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(FormatTableAccess, HandlesShareTheImage)
{
    // An empty image pointer and an empty handle turn into each other, so callers can test the
    // handle itself for "no image".
    EXPECT_FALSE(MakeImageHandle(CSafePtr<CImage>()));
    EXPECT_EQ(ImageFromHandle(TRQImageHandle()).Get(), nullptr);

    CSafePtr<CImage> image = imagetest::MakeCounting(4, 3, 2);
    const TRQImageHandle handle = MakeImageHandle(image);
    // The same address comes back: the handle shares the image and does not copy its pixels.
    EXPECT_EQ(ImageFromHandle(handle).Get(), image.Get());
}

TEST(FormatTableAccess, SettingsLayerSavesAndLoadsThroughTheTable)
{
    // The formats must be in the table before the filter is read and the image saved, or there
    // would be no d32 and bmp to find.
    imagetest::RegisterTestFormats();
    ConnectImageFormatTableToSettings();
    std::unique_ptr<IRQImageFormatTable> table = CreateImageFormatTable();
    ASSERT_TRUE(table);

    // The filter lists the registered formats that can save.
    const std::string filter = table->GetSaveFilter(false);
    EXPECT_NE(filter.find("*.d32"), std::string::npos) << filter;
    EXPECT_NE(filter.find("*.bmp"), std::string::npos) << filter;

    CSafePtr<CImage> image = imagetest::MakeCounting(5, 4, 2);
    const std::string path = TempPath("through_settings.d32");
    // Removes what an earlier run left, so that the load below cannot succeed on an old file if
    // the save wrote nothing.
    std::remove(path.c_str());
    // Index -1 lets the d32 extension choose the format.
    table->Save(path, MakeImageHandle(image), nullptr, -1, false);

    const CSafePtr<CImage> loaded = ImageFromHandle(table->Load(path, false));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->width, 5u);
    EXPECT_EQ(loaded->height, 4u);
    EXPECT_EQ(imagetest::FrameBytes(*loaded), imagetest::FrameBytes(*image));

    // A file no format reads is an error, not an empty handle.
    const std::string bogus = TempPath("not_an_image.xyz");
    { FILE* f = std::fopen(bogus.c_str(), "wb"); std::fputs("nothing", f); std::fclose(f); }
    EXPECT_ANY_THROW(table->Load(bogus, true));
}

} // namespace
