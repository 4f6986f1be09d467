// A signed 16-bit MR picture (Pixel Representation 1) holding 0 to 12,021,
// with the window 6010/12021 in the file, as an MR scanner writes it
// (written by the toolkit's dump2dcm, Debian package dcmtk): it opens with
// its background black, as the unsigned file of the same values does and as
// the toolkit's renderer shows it.

#include "ViewerSteps.h"
#include "dicom/Dump2dcm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

constexpr int kMrSide = 256;

// A body of values 1,500-7,500 in a background of 0 to 29, one value of
// 12,021.
std::uint16_t MrSample(int x, int y)
{
    const int dx = x - kMrSide / 2, dy = y - kMrSide / 2;
    const int r2 = dx * dx + dy * dy;
    if (x == kMrSide / 2 && y == kMrSide / 2)
        return 12021;
    return static_cast<std::uint16_t>(r2 < 80 * 80 ? 1500 + (r2 * 7 + x * 13) % 6000 : (x * 7 + y * 3) % 30);
}

std::string MrDump(int instance, const std::string& patient, unsigned representation, const fs::path& pixels)
{
    std::ostringstream dump;
    dump << dump2dcm::PatientImageLines("MRImageStorage", "MR", "779", instance, patient)
         << "(0028,0002) US 1\n"
         << "(0028,0004) CS [MONOCHROME2]\n"
         << "(0028,0010) US " << kMrSide << "\n"
         << "(0028,0011) US " << kMrSide << "\n"
         << "(0028,0100) US 16\n"
         << "(0028,0101) US 16\n"
         << "(0028,0102) US 15\n"
         << "(0028,0103) US " << representation << "\n"
         << "(0028,1050) DS [6010]\n"
         << "(0028,1051) DS [12021]\n"
         << "(7fe0,0010) OW =" << pixels.string() << "\n";
    return dump.str();
}

// The mean grey of the opened picture's top left corner, its background.
testing::AssertionResult OpenedBackground(unsigned representation, const std::string& save, double& background)
{
    Viewer viewer;
    if (!viewer.session.Ready())
        return testing::AssertionFailure() << viewer.session.Error();
    const auto [work, folder] = MakeDicomFolders(viewer.session);
    dump2dcm::WritePixels(work / "pixels.raw", kMrSide, kMrSide, MrSample);
    // Another patient, so that the program starts on its patient search.
    for (const auto& [instance, patient, file] :
         {std::tuple{1, "Berg^Anna", "MR1.dcm"}, std::tuple{2, "Cole^Ben", "MR2.dcm"}}) {
        const std::string failed = dump2dcm::Write(MrDump(instance, patient, representation, work / "pixels.raw"),
                                                   work / (std::string(file) + ".dump"), folder / file,
                                                   "--write-xfer-little");
        if (!failed.empty())
            return testing::AssertionFailure() << failed;
    }
    if (!viewer.Start(folder.string()))
        return testing::AssertionFailure() << "the viewer did not start" << viewer.Output();
    if (auto opened = viewer.OpenPatient("Berg"); !opened)
        return opened;
    if (auto opened = viewer.OpenThumbnail(0); !opened)
        return opened;
    const Shot shot = viewer.ImageShot();
    viewer.Save(save);
    if (shot.Empty())
        return testing::AssertionFailure() << "no opened picture" << viewer.Output();
    const Rect area = shot.area.Inset(8);
    background = MeanGray(shot.Crop({area.x, area.y, area.w / 8, area.h / 8}));
    return testing::AssertionSuccess();
}

}  // namespace

TEST(DicomSignedWindowDesktop, SignedMrOpensWithItsBackgroundBlackAsTheUnsignedFile)
{
    double signedBackground = 0, unsignedBackground = 0;
    ASSERT_TRUE(OpenedBackground(1, "mr-signed", signedBackground));
    ASSERT_TRUE(OpenedBackground(0, "mr-unsigned", unsignedBackground));
    EXPECT_LT(unsignedBackground, 30);
    EXPECT_LT(signedBackground, 30) << "the signed picture's background is not black";
    EXPECT_NEAR(signedBackground, unsignedBackground, 10);
}
