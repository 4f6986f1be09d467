// The automatic window of pictures read from DICOM files: a signed picture,
// whose samples the load places in the upper half of their type's range,
// is windowed over the values it holds as the unsigned picture of the same
// values is, and both show as the toolkit's renderer shows them with its
// window over the picture's smallest to largest value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "image/Image.h"
#include "image/dicom/ImageDcm.h"
#include "processing/LutGenerator.h"
#include "support/dicom/DicomFixtures.h"

namespace {

// A 16-bit MR picture holding 0 to 12,021: a background of 0 and a few
// small values around a dense body, with the window the file names.
dicomtest::ImageSpec MrSpec(unsigned representation)
{
    dicomtest::ImageSpec spec;
    spec.sopClassUid = "1.2.840.10008.5.1.4.1.1.4";
    spec.bitsAllocated = 16;
    spec.bitsStored = 16;
    spec.pixelRepresentation = representation;
    spec.width = 128;
    spec.height = 128;
    for (unsigned y = 0; y < spec.height; ++y)
        for (unsigned x = 0; x < spec.width; ++x) {
            const int dx = static_cast<int>(x) - 64, dy = static_cast<int>(y) - 64;
            const int r2 = dx * dx + dy * dy;
            spec.samples.push_back(r2 < 40 * 40 ? 1500 + (r2 * 7 + static_cast<int>(x) * 13) % 6000
                                                : static_cast<int>((x * 7 + y * 3) % 30));
        }
    spec.samples[spec.width * 64 + 64] = 12021;
    return spec;
}

TEST(AutoWindowOfDicomPictures, SignedPictureIsWindowedOverTheValuesItHolds)
{
    std::vector<int> brightness;
    for (const unsigned representation : {0u, 1u}) {
        SCOPED_TRACE(representation == 1 ? "signed" : "unsigned");
        dicomtest::TempFolder folder;
        const dicomtest::ImageSpec spec = MrSpec(representation);
        std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(spec);
        file->getDataset()->putAndInsertString(DCM_WindowCenter, "6010");
        file->getDataset()->putAndInsertString(DCM_WindowWidth, "12021");
        const std::string path = folder.File("mr.dcm");
        dicomtest::SaveFile(*file, path);
        CSafePtr<CImage> image = LoadDicomImage(path.c_str());
        ASSERT_EQ(image->bytesPerPixel, 2u);

        CLutGenerator generator;
        generator.SetImage(image, true);
        generator.InitializeWindowingPriority(wpKeepAutoWindowing);
        generator.SetAutoWindowWidthPercent(100);
        generator.GenerateLuts();
        brightness.push_back(generator.GetBrightness());
        const CSafePtr<CLut> lut = generator.GetLut();
        ASSERT_TRUE(lut.Get() && lut->Table);
        lut->ScaleToRange(255);

        const dicomtest::RenderedPicture reference =
            dicomtest::RenderWithToolkit("dcm2pnm", path, folder.File("mr.pgm"), "+Wm +opn 8");
        ASSERT_EQ(reference.width, spec.width);
        ASSERT_EQ(reference.samples.size(), std::size_t{spec.width} * spec.height);
        const auto* words = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
        long farthest = 0;
        for (std::size_t k = 0; k < reference.samples.size(); ++k)
            farthest = std::max(farthest, std::labs(static_cast<long>(lut->GetValue(words[k])) - reference.samples[k]));
        EXPECT_LE(farthest, 2) << "the shown picture differs from the toolkit's";
        EXPECT_LE(lut->GetValue(words[0]), 1u) << "the background shows black";
    }
    ASSERT_EQ(brightness.size(), 2u);
    EXPECT_EQ(brightness[1], brightness[0]);
}

}  // namespace
