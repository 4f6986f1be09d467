// An image that cannot be read when it is opened: the error names the file
// and why (missing, damaged), under "Image file could not be loaded."; one
// read only in part says so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "formats/FormatCommon.h"
#include "image/ImageDamage.h"
#include "support/database/RealisticImages.h"
#include "support/database/SampleData.h"

namespace {

struct LoadFailureCase {
    const char* name;
    // Damages the file; the reason must hold this text.
    std::function<void(const std::string& path)> damage;
    const char* reasonHolds;
};

void CutToHalf(const std::string& path)
{
    const auto size = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, size / 2);
}

void OverwriteWithText(const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "this is no picture at all";
}

const LoadFailureCase kLoadFailures[] = {
    {"deleted", [](const std::string& path) { std::filesystem::remove(path); }, "No such file or directory"},
    {"truncated", CutToHalf, "corrupted"},
    {"not-a-picture", OverwriteWithText, "d32"},
};

}  // namespace

TEST(ImageLoadError, NamesTheFileAndTheReasonBelowTheMessage)
{
    for (const LoadFailureCase& c : kLoadFailures) {
        SCOPED_TRACE(c.name);
        dbtest::TempDir dir;
        dbsample::WriteSampleFolder(dir.Path());
        auto database = dbtest::Scan(dir.Path());
        ASSERT_TRUE(database->IsInitialized());
        TRQLiteDBPatient* patient = dbtest::FindPatient(*database->GetRoot(), "Tanaka");
        ASSERT_TRUE(patient);
        // The first series with an image file of its own.
        TRQLiteDBImage* node = nullptr;
        for (const auto& study : patient->GetStudyNodes()) {
            for (const auto& series : study->GetSeriesNodes()) {
                if (!node && series->GetImageCount() > 0 && !series->GetImage(0)->GetFileName().empty())
                    node = series->GetImage(0);
            }
        }
        ASSERT_TRUE(node);
        const std::string path = node->GetFileName();
        ASSERT_NO_THROW(node->LoadImage(false));
        c.damage(path);

        bool thrown = false;
        try {
            node->LoadImage(false);
        } catch (const eExcptAnyWithDescStack& e) {
            thrown = true;
            EXPECT_EQ(e.GetMessage(), "Image file could not be loaded.");
            ASSERT_EQ(e.Descriptions.size(), 2u);
            const std::string details = e.Descriptions.front().Text.GetText();
            EXPECT_NE(details.find(path), std::string::npos) << details;
            EXPECT_NE(details.find("Reason:"), std::string::npos) << details;
            EXPECT_NE(details.find(c.reasonHolds), std::string::npos) << details;
        }
        EXPECT_TRUE(thrown) << "the damaged file loaded";
    }
}

// A JPEG photograph cut in half still loads (the decoder paints the missing
// rows grey), and the picture says it was read only in part: through the
// image node and through the series record, whether the form asked the
// series for the image's XML before its pixels or not.
TEST(ImageReadInPart, TheDamageNoteReachesTheImageWhateverIsAskedFirst)
{
    RegisterAllImageFormats();
    enum Road { kNode, kSeriesPixelsFirst, kSeriesXmlFirst };
    for (const Road road : {kNode, kSeriesPixelsFirst, kSeriesXmlFirst}) {
        SCOPED_TRACE(road);
        dbtest::TempDir dir;
        dbsample::CExportFolderWriter writer(dir.Path());
        dbsample::ExportSeries photo =
            dbsample::MakeExportSeries(rqitPhoto, {dbsample::MakeRealisticPhoto(400, 300, 41)}, "2024-05-02");
        photo.Extension = ".jpg";
        CSafePtr<CPatient> person = dbsample::MakePatient("Elena", "Marchetti", "P-1", "1972-03-14", "female");
        writer.WriteSingle("photo.jpg", photo, person, dbsample::MakeStudy(person, "2024-05-02", "Check-up"));
        const std::string path = dir.Path() + "/photo.jpg";
        CutToHalf(path);
        auto database = dbtest::Scan(dir.Path());
        ASSERT_TRUE(database->IsInitialized());
        TRQLiteDBPatient* patient = dbtest::FindPatient(*database->GetRoot(), "Marchetti");
        ASSERT_TRUE(patient);
        ASSERT_EQ(patient->GetStudyNodes().size(), 1u);
        ASSERT_EQ(patient->GetStudyNodes()[0]->GetSeriesNodes().size(), 1u);
        TRQLiteDBSeries* node = patient->GetStudyNodes()[0]->GetSeriesNodes()[0].get();
        CSafePtr<CImage> image;
        CRQLiteDBSeries series(node);
        if (road == kNode) {
            image = node->GetImage(0)->LoadImage(false);
        } else {
            if (road == kSeriesXmlFirst) {
                ASSERT_TRUE(series.GetImageInfo(0).Get());
            }
            image = series.GetImage(0);
        }
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->width, 400u);
        EXPECT_NE(GetImageDamageNote(*image).find(path), std::string::npos) << GetImageDamageNote(*image);
    }
}

// A CMYK JPEG (made by ImageMagick) is refused by its reader, which names the
// colour model its frame declares; opening it gives that reason. An RGB JPEG
// beside it opens.
TEST(ImageLoadError, ACmykJpegSaysWhyItShowsNoPicture)
{
    RegisterAllImageFormats();
    dbtest::TempDir dir;
    const std::string cmyk = dir.Path() + "/print.jpg", rgb = dir.Path() + "/screen.jpg";
    ASSERT_EQ(std::system(("convert -size 16x8 xc:red -colorspace CMYK '" + cmyk + "' >/dev/null 2>&1").c_str()), 0)
        << "convert (Debian package imagemagick) failed";
    ASSERT_EQ(std::system(("convert -size 16x8 xc:red '" + rgb + "' >/dev/null 2>&1").c_str()), 0);
    TRQLiteDBImage screen(rgb, tXmlTreeNodePtr(new CXmlTreeNode("image")), 1);
    EXPECT_NO_THROW(screen.LoadImage(false));
    TRQLiteDBImage print(cmyk, tXmlTreeNodePtr(new CXmlTreeNode("image")), 1);
    std::string details;
    try {
        print.LoadImage(false);
        ADD_FAILURE() << "the CMYK picture loaded";
    } catch (const eExcptAnyWithDescStack& e) {
        EXPECT_EQ(e.GetMessage(), "Image file could not be loaded.");
        ASSERT_FALSE(e.Descriptions.empty());
        details = e.Descriptions.front().Text.GetText();
    }
    EXPECT_NE(details.find(cmyk), std::string::npos) << details;
    // The reason is the loader's own, as the folder scan lists it.
    EXPECT_NE(details.find("Reason: The JPEG file " + cmyk + " holds CMYK colours coded as YCCK (4 components), which "
                           "this program cannot show."),
              std::string::npos)
        << details;
}
