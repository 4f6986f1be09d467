// DICOM files in the folder the viewer starts on, as another maker's program
// writes them (made here by the toolkit's own dump2dcm, Debian package
// dcmtk): a 12-bit radiograph whose samples carry bits of an overlay above
// their twelve stored bits, once in little-endian order and once in big
// endian, with every other element the same. The two show the same picture,
// as thumbnails and opened, and the overlay's bits are not in it.

#include "ViewerSteps.h"
#include "dicom/Dump2dcm.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A dark gradient crossed by thin bright lines (a thumbnail stays one dark
// region on the screen), and in every third 16 x 16 block bits 12 and 15 set
// above the stored value.
void WritePixels(const fs::path& path)
{
    dump2dcm::WritePixels(path, kWidth, kHeight, [](int x, int y) {
        std::uint16_t v = static_cast<std::uint16_t>(x % 24 < 2 ? 4000 : 200 + (x + y) % 600);
        if ((x / 16 + y / 16) % 3 == 0)
            v = static_cast<std::uint16_t>(v | 0x9000);
        return v;
    });
}

// The data set as dump2dcm reads it; the pixels from the file beside it.
std::string Dump(int instance, const fs::path& pixels, const std::string& patient)
{
    std::ostringstream out;
    out << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
        << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143.777.1." << instance << "\n"
        << "(0008,0020) DA [20240506]\n"
        << "(0008,0060) CS [IO]\n"
        << "(0010,0010) PN [" << patient << "]\n"
        << "(0010,0020) LO [" << (patient == "Berg^Anna" ? "P-0777" : "P-0888") << "]\n"
        << "(0010,0030) DA [19800101]\n"
        << "(0020,000d) UI 1.2.826.0.1.3680043.2.1143.777." << (patient == "Berg^Anna" ? "1" : "9") << "\n"
        << "(0020,000e) UI 1.2.826.0.1.3680043.2.1143.777.2." << instance << "\n"
        << "(0020,0013) IS [" << instance << "]\n"
        << dump2dcm::Grey12Picture(kWidth, kHeight, pixels);
    return out.str();
}

}  // namespace

TEST(DicomFilesDesktop, LittleAndBigEndianFilesOfOnePictureShowTheSame)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const auto [work, folder] = MakeDicomFolders(viewer.session);
    WritePixels(work / "pixels.raw");
    // Another patient, so that the program starts on its patient search.
    for (const auto& [instance, patient, file, order] :
         {std::tuple{1, "Berg^Anna", "IMG1.dcm", "--write-xfer-little"},
          std::tuple{2, "Berg^Anna", "IMG2.dcm", "--write-xfer-big"},
          std::tuple{3, "Cole^Ben", "IMG3.dcm", "--write-xfer-little"}}) {
        const std::string failed = dump2dcm::Write(Dump(instance, work / "pixels.raw", patient),
                                                   work / (std::string(file) + ".dump"), folder / file, order);
        ASSERT_TRUE(failed.empty()) << failed;
    }

    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("Berg"));
    const int count = viewer.ThumbnailCount();
    viewer.Save("dicom-thumbnails");
    ASSERT_EQ(count, 2) << viewer.Output();
    const std::vector<Rect> thumbs = viewer.ThumbnailRects();
    ASSERT_EQ(thumbs.size(), 2u);
    // The first thumbnail's picture is the second one's, pixel for pixel
    // (the thumbnails' places are found to a few pixels).
    const auto dialog = viewer.session.FindWindow("Images", Match::Contains);
    ASSERT_TRUE(dialog);
    const Shot shown = viewer.session.WaitStable(dialog->geometry, 400);
    const Rect firstInner = thumbs[0].Inset(6);
    const Shot first = shown.Crop(firstInner);
    EXPECT_LT(UniformShare(first), 0.5) << "the thumbnail shows no picture";
    bool same = false;
    for (int dy = -6; dy <= 6 && !same; ++dy)
        for (int dx = -6; dx <= 6 && !same; ++dx)
            same = CountDifferent(first, shown.Crop({thumbs[1].x + 6 + dx, thumbs[1].y + 6 + dy, firstInner.w,
                                                     firstInner.h}),
                                  0) == 0;
    EXPECT_TRUE(same) << "the two files' thumbnails differ";

    ASSERT_TRUE(viewer.OpenThumbnail(0));
    const Shot little = viewer.ImageShot();
    viewer.Save("dicom-little-endian");
    auto open = viewer.ToolbarButton("Open image", {"Pan"});
    ASSERT_TRUE(open) << "the toolbar's buttons are not as expected";
    viewer.session.Click(open->Center());
    ASSERT_TRUE(viewer.OpenThumbnail(1));
    viewer.Save("dicom-big-endian");
    ASSERT_FALSE(little.Empty());
    EXPECT_LT(UniformShare(little), 0.5) << "the opened image shows no picture";
    // The second window opens over the first, moved down and right by the
    // window cascade: the first one's picture is there pixel for pixel.
    const Rect inner = little.area.Inset(4);
    const Shot picture = little.Crop(inner);
    const Shot screen = viewer.session.WaitStable(viewer.documentArea, 400);
    bool found = false;
    for (int dy = 0; dy <= 80 && !found; ++dy)
        for (int dx = 0; dx <= 80 && !found; ++dx)
            found = CountDifferent(picture, screen.Crop({inner.x + dx, inner.y + dy, inner.w, inner.h}), 0) == 0;
    EXPECT_TRUE(found) << "the big-endian file's window does not show the little-endian file's picture";
}

namespace {

// The patient info of the one patient of a folder that holds another maker's
// file of that patient (and a file of another patient, so that the program
// starts on its search), as the screen shows it.
testing::AssertionResult PatientInfoShot(const std::string& name, const std::string& otherIds, const std::string& save,
                                         Shot& shot, std::string& mainTitle)
{
    Viewer viewer;
    if (!viewer.session.Ready())
        return testing::AssertionFailure() << viewer.session.Error();
    const auto [work, folder] = MakeDicomFolders(viewer.session);
    WritePixels(work / "pixels.raw");
    for (const auto& [instance, patient, id, ids, file] :
         {std::tuple{21, name, "X1EXAMPLE", otherIds, "IMG1.dcm"},
          std::tuple{22, std::string("Cole^Ben"), "P-0999", std::string(), "IMG2.dcm"}}) {
        std::ostringstream dump;
        dump << "(0008,0005) CS [ISO_IR 192]\n"
             << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
             << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143.777.1." << instance << "\n"
             << "(0008,0020) DA [20240506]\n"
             << "(0008,0060) CS [IO]\n"
             << "(0010,0010) PN [" << patient << "]\n"
             << "(0010,0020) LO [" << id << "]\n"
             << "(0010,0030) DA [19800101]\n"
             << "(0020,000d) UI 1.2.826.0.1.3680043.2.1143.777." << instance << "\n"
             << "(0020,000e) UI 1.2.826.0.1.3680043.2.1143.777.2." << instance << "\n"
             << "(0020,0013) IS [1]\n"
             << dump2dcm::Grey12Picture(kWidth, kHeight, work / "pixels.raw");
        if (!ids.empty())
            dump << "(0010,1000) LO [" << ids << "]\n";
        const std::string failed =
            dump2dcm::Write(dump.str(), work / (std::string(file) + ".dump"), folder / file, "--write-xfer-little");
        if (!failed.empty())
            return testing::AssertionFailure() << failed;
    }
    if (!viewer.Start(folder.string()))
        return testing::AssertionFailure() << "the viewer did not start" << viewer.Output();
    if (auto opened = viewer.OpenPatient("Wang"); !opened)
        return opened;
    auto images = viewer.session.WaitForWindow("Images", Session::kPatienceMs, Match::Contains);
    if (!images)
        return testing::AssertionFailure() << "the image dialog did not come up" << viewer.Output();
    viewer.session.Key(XK_Escape);
    if (!viewer.session.WaitWindowGone(images->title, Session::kPatienceMs))
        return testing::AssertionFailure() << "the image dialog stays open" << viewer.Output();
    if (!viewer.Menu("p", {"i"}))
        return testing::AssertionFailure() << "no Patient > Info" << viewer.Output();
    auto editor = viewer.session.WaitForWindow("Patient info", Session::kPatienceMs);
    if (!editor)
        return testing::AssertionFailure() << "Patient > Info did not open the patient editor" << viewer.Output();
    viewer.ParkPointer();
    shot = viewer.session.WaitStable(editor->geometry);
    viewer.Save(save);
    const auto main = viewer.MainWindow();
    mainTitle = main ? main->title : std::string();
    return testing::AssertionSuccess();
}

}  // namespace

// Another maker's file whose name is written in component groups
// (alphabetic=ideographic=) and whose Other Patient IDs hold identifiers of
// other systems: the patient info shows the alphabetic name and the file's
// Patient ID, exactly as for the same patient written without them.
TEST(DicomFilesDesktop, AnotherMakersPatientShowsItsPatientIdAndOneNameGroup)
{
    Shot grouped, plain;
    std::string groupedTitle, plainTitle;
    ASSERT_TRUE(PatientInfoShot("Wang^XiaoDong=\xE7\x8E\x8B^\xE5\xB0\x8F\xE6\x9D\xB1=", "HOSP-77\\OLD-3",
                                "patient-info-grouped", grouped, groupedTitle));
    ASSERT_TRUE(PatientInfoShot("Wang^XiaoDong", "", "patient-info-plain", plain, plainTitle));
    // The main window names the patient by the alphabetic group alone.
    const std::string named = " - Wang, XiaoDong";
    ASSERT_GE(groupedTitle.size(), named.size()) << groupedTitle;
    EXPECT_EQ(groupedTitle.substr(groupedTitle.size() - named.size()), named) << groupedTitle;
    EXPECT_EQ(groupedTitle, plainTitle);
    ASSERT_FALSE(grouped.Empty());
    ASSERT_EQ(grouped.width, plain.width);
    ASSERT_EQ(grouped.height, plain.height);
    EXPECT_EQ(CountDifferent(grouped, plain, 0), 0) << "the patient info of the file with name groups and other "
                                                       "identifiers differs from the plain file's";
}

// DICOM files named as other makers name them, with an extension no format
// claims ("exam.MRDC.1" and "exam.MRDC.2" of one patient, "scan.img" of
// another), beside a text file: the viewer starts on them, finds both
// patients, and the first patient's two images show their picture.
TEST(DicomFilesDesktop, FilesOfAnyExtensionCarryingTheDicomMarkAreFound)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const auto [work, folder] = MakeDicomFolders(viewer.session);
    WritePixels(work / "pixels.raw");
    for (const auto& [instance, patient, file] : {std::tuple{1, "Berg^Anna", "exam.MRDC.1"},
                                                  std::tuple{2, "Berg^Anna", "exam.MRDC.2"},
                                                  std::tuple{3, "Cole^Ben", "scan.img"}}) {
        const std::string failed = dump2dcm::Write(Dump(instance, work / "pixels.raw", patient),
                                                   work / (std::string(file) + ".dump"), folder / file,
                                                   "--write-xfer-little");
        ASSERT_TRUE(failed.empty()) << failed;
    }
    std::ofstream(folder / "notes.txt") << "read me";

    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("Berg"));
    const int count = viewer.ThumbnailCount();
    viewer.Save("dicom-any-extension-thumbnails");
    ASSERT_EQ(count, 2) << viewer.Output();
    ASSERT_TRUE(viewer.OpenThumbnail(0));
    const Shot shown = viewer.ImageShot();
    viewer.Save("dicom-any-extension-image");
    ASSERT_FALSE(shown.Empty());
    EXPECT_LT(UniformShare(shown), 0.5) << "the opened image shows no picture";
}

namespace {

// An enhanced MR file of four frames as another maker writes it: a private
// block of long values (each line of the dump below dump2dcm's 4,096
// characters) and a private sequence, the shared functional groups, and
// per-frame functional groups whose items nest sequences, among the elements
// the viewer keeps (patient, study, series, picture).
std::string EnhancedDump(int instance, const fs::path& pixels, const std::string& patient, int frames)
{
    std::ostringstream out;
    out << dump2dcm::PatientImageLines("EnhancedMRImageStorage", "MR", "778", instance, patient)
        << "(0019,0010) LO [MAKER B]\n"
        << "(0019,1001) LT [" << std::string(4000, 'b') << "]\n"
        << "(0019,1002) LT [" << std::string(3000, 'c') << "]\n"
        << "(0028,0008) IS [" << frames << "]\n"
        << "(0029,0010) LO [MAKER C]\n"
        << "(0029,1010) SQ (Sequence with undefined length)\n";
    for (int i = 0; i < 3; ++i)
        out << "(fffe,e000) na (Item with undefined length)\n"
            << "(0008,0100) SH [C" << i << "]\n"
            << "(fffe,e00d) na (ItemDelimitationItem)\n";
    out << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
        << "(5200,9229) SQ (Sequence with undefined length)\n"
        << "(fffe,e000) na (Item with undefined length)\n"
        << "(0028,9110) SQ (Sequence with undefined length)\n"
        << "(fffe,e000) na (Item with undefined length)\n"
        << "(0018,0050) DS [2]\n"
        << "(0028,0030) DS [0.5\\0.5]\n"
        << "(fffe,e00d) na (ItemDelimitationItem)\n"
        << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
        << "(fffe,e00d) na (ItemDelimitationItem)\n"
        << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
        << "(5200,9230) SQ (Sequence with undefined length)\n";
    for (int frame = 0; frame < frames; ++frame)
        out << "(fffe,e000) na (Item with undefined length)\n"
            << "(0020,9113) SQ (Sequence with undefined length)\n"
            << "(fffe,e000) na (Item with undefined length)\n"
            << "(0020,0032) DS [0\\0\\" << frame * 2 << "]\n"
            << "(fffe,e00d) na (ItemDelimitationItem)\n"
            << "(fffe,e0dd) na (SequenceDelimitationItem)\n"
            << "(0020,9157) UL " << frame + 1 << "\n"
            << "(fffe,e00d) na (ItemDelimitationItem)\n";
    out << "(fffe,e0dd) na (SequenceDelimitationItem)\n" << dump2dcm::Grey12Picture(kWidth, kHeight, pixels);
    return out.str();
}

}  // namespace

// Enhanced MR files of another maker, written by dump2dcm in explicit and in
// implicit VR little endian (the two syntaxes in which the folder scan steps
// over the private groups and the per-frame groups it keeps nothing of): the
// viewer finds each file's patient through the patient search, shows its
// thumbnail, and opens its picture.
TEST(DicomFilesDesktop, EnhancedFilesOfAnotherMakerAreFoundAndOpen)
{
    constexpr int kFrames = 4;
    // Each patient is opened in a start of its own on the same two files.
    for (const char* opened : {"Lind", "Moss"}) {
        SCOPED_TRACE(opened);
        Viewer viewer;
        ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
        const auto [work, folder] = MakeDicomFolders(viewer.session);
        dump2dcm::WritePixels(work / "frames.raw", kWidth, kHeight * kFrames, [](int x, int y) {
            return static_cast<std::uint16_t>(x % 24 < 2 ? 4000 : 200 + (x + y) % 600);
        });
        for (const auto& [instance, patient, transfer] : {std::tuple{1, "Lind^Eva", "--write-xfer-little"},
                                                          std::tuple{2, "Moss^Tom", "--write-xfer-implicit"}}) {
            const fs::path file = folder / ("enhanced" + std::to_string(instance) + ".dcm");
            const std::string failed =
                dump2dcm::Write(EnhancedDump(instance, work / "frames.raw", patient, kFrames),
                                work / (file.filename().string() + ".dump"), file, transfer);
            ASSERT_TRUE(failed.empty()) << failed;
        }
        ASSERT_TRUE(viewer.Start(folder.string()));
        ASSERT_TRUE(viewer.OpenPatient(opened));
        const int count = viewer.ThumbnailCount();
        viewer.Save(std::string("enhanced-thumbnails-") + opened);
        ASSERT_EQ(count, 1) << viewer.Output();
        ASSERT_TRUE(viewer.OpenThumbnail(0));
        const Shot shown = viewer.ImageShot();
        viewer.Save(std::string("enhanced-image-") + opened);
        ASSERT_FALSE(shown.Empty());
        EXPECT_LT(UniformShare(shown), 0.5) << "the opened enhanced image shows no picture";
    }
}
