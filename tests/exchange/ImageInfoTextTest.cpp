/*
 * Checks the text lines written about an exported image and the band that burns such a text into
 * its pixels. The helpers build small 16-bit grey images with known extremes and, where needed,
 * device values in the image's XML info. The text tests switch single options off and compare the
 * whole string, so order, labels and blanks count too. The band tests hand in their own renderer,
 * so no fonts are involved, and then read the raw samples.
 */
#include "exchange/ImageInfoText.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both extremes occur in each frame, because the four-step pattern only shifts by one pixel per
// frame. Multiplying before the integer division keeps the ends exact: 100 to 3000 gives 100,
// 1066, 2033, 3000.
CSafePtr<CImage> Image16(unsigned frames, std::uint16_t low, std::uint16_t high)
{
    CSafePtr<CImage> image(new CImage(8, 4, 12, 2, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        auto* samples = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(f));
        for (unsigned i = 0; i < 32; ++i) {
            samples[i] = static_cast<std::uint16_t>(low + (high - low) * ((i + f) % 4) / 3);
        }
    }
    image->orientation = 7;
    // WithDevice and SetImageTeeth write below image->info, so the root node has to exist before
    // they run.
    image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    return image;
}

CSafePtr<CImage> WithDevice(const std::vector<std::pair<std::string, std::string>>& values)
{
    CSafePtr<CImage> image = Image16(1, 0, 100);
    tXmlTreeNodePtr device = image->info->GetOrAddChild("device_data");
    for (const auto& [name, value] : values) {
        device->SetAttributeChildValue(name, value);
    }
    return image;
}

// Sets only the master switch. The tests turn off by name the lines they do not want, so they lean
// on the other options being on by default.
TRQExportInfoOptions All()
{
    TRQExportInfoOptions options;
    options.export_patient_data_enabled = true;
    return options;
}

}  // namespace

TEST(ImageInfoText, LinesFollowTheOptions)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetFirstName("John");
    patient->SetLastName("Smith");
    patient->SetValue("patient_id", "P-7");
    // 0.125 is exact in binary, so it pins the rounding of a tie: the text must say 0.13, where
    // rounding half to even would give 0.12.
    CSafePtr<CImage> image = WithDevice({{"X_ray_tube_kV", "70"}, {"X_ray_tube_mA", "8"}, {"exposure_time", "0.125"}});
    std::vector<std::string> teeth{"11", "12"};
    SetImageTeeth(image->info, &teeth, rqtnEuro);

    // The name, ID, teeth and exposure options stay on here, yet the master switch alone empties
    // the text.
    TRQExportInfoOptions off = All();
    off.export_patient_data_enabled = false;
    EXPECT_EQ(MakeImageInfoText(off, patient, image, rqtnEuro), "");

    TRQExportInfoOptions nameAndId = All();
    nameAndId.export_image_datetime_enabled = nameAndId.export_exposure_data_enabled =
        nameAndId.export_tooth_numbering_enabled = false;
    EXPECT_EQ(MakeImageInfoText(nameAndId, patient, image, rqtnEuro), "Name: " + patient->GetFullName(true) + "\r\nID: P-7");

    TRQExportInfoOptions teethOnly = All();
    teethOnly.export_patient_name_enabled = teethOnly.export_patient_id_enabled =
        teethOnly.export_image_datetime_enabled = teethOnly.export_exposure_data_enabled = false;
    EXPECT_EQ(MakeImageInfoText(teethOnly, patient, image, rqtnEuro), "Tooth numbering: 11, 12");

    TRQExportInfoOptions exposure = teethOnly;
    exposure.export_tooth_numbering_enabled = false;
    exposure.export_exposure_data_enabled = true;
    // The units keep their two blanks: only the final line break is cut.
    EXPECT_EQ(MakeImageInfoText(exposure, patient, image, rqtnEuro), "Exposure values: 70 kV  8.0 mA  0.13 s  ");
}

TEST(ImageInfoText, ExposureLineHoldsOnlyTheKnownValues)
{
    TRQExportInfoOptions exposure = All();
    exposure.export_patient_name_enabled = exposure.export_patient_id_enabled =
        exposure.export_image_datetime_enabled = exposure.export_tooth_numbering_enabled = false;
    EXPECT_EQ(MakeImageInfoText(exposure, {}, WithDevice({{"exposure_time", "2.5"}}), rqtnEuro),
              "Exposure values: 2.50 s  ");
    // A value that is not a number is passed on as it stands, with its unit.
    EXPECT_EQ(MakeImageInfoText(exposure, {}, WithDevice({{"X_ray_tube_kV", "high"}}), rqtnEuro),
              "Exposure values: high kV  ");
    // Without any device value the label goes too, not just the numbers.
    EXPECT_EQ(MakeImageInfoText(exposure, {}, Image16(1, 0, 1), rqtnEuro), "");
}

TEST(ImageInfoText, TheBandTakesTheImagesMinimumAndMaximumOnEveryFrame)
{
    CSafePtr<CImage> image = Image16(2, 100, 3000);
    int calls = 0;
    // Stands in for the text drawing: it gets the image's own width and height and returns an
    // 8-bit band as wide as the image. The band's three rows raise the height from 4 to 7.
    const TRQTextRenderer render = [&](const std::string& text, int width, int height) {
        ++calls;
        EXPECT_EQ(text, "Name: X");
        EXPECT_EQ(width, 8);
        EXPECT_EQ(height, 4);
        // Three rows: background, text, a grey edge pixel that is text.
        CSafePtr<CImage> band(new CImage(8, 3, 8, 1, 1, CImage::TypeGrey));
        std::memset(band->GetFrameBuffer(0), 0, 24);
        std::memset(band->GetFrameBuffer(0) + 8, 255, 8);
        band->GetFrameBuffer(0)[16] = 200;
        return band;
    };
    ASSERT_TRUE(BurnImageInfoText(image, "Name: X", render));
    EXPECT_EQ(image->height, 7u);
    EXPECT_EQ(image->width, 8u);
    // The buffers are fetched again after the burn, since the frames have grown. Band samples
    // start at 8 * 4 = 32. Edge grey 200 must become the full maximum 3000; blending by 200/255
    // would give about 2374.
    for (unsigned f = 0; f < 2; ++f) {
        const auto* samples = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(f));
        EXPECT_EQ(samples[32], 100) << f;         // background row
        EXPECT_EQ(samples[32 + 8], 3000) << f;    // text row
        EXPECT_EQ(samples[32 + 16], 3000) << f;   // anti-aliased edge counts as text
        EXPECT_EQ(samples[32 + 17], 100) << f;
    }
    // An empty text renders nothing and leaves the image alone.
    EXPECT_FALSE(BurnImageInfoText(image, "", render));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(image->height, 7u);
}

TEST(ImageInfoText, MinimumAndMaximumSpanAllFrames)
{
    CSafePtr<CImage> image = Image16(2, 5, 50);
    // Both extremes sit in the second frame only; a scan of the first frame alone would report 5
    // and 50.
    reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(1))[3] = 4;
    reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(1))[4] = 4000;
    std::uint32_t low = 0, high = 0;
    GetImageMinMaxOverFrames(image, low, high);
    EXPECT_EQ(low, 4u);
    EXPECT_EQ(high, 4000u);
}
