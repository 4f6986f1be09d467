// A patient with more pictures than the image dialog's width shows: the row
// of thumbnails is scrolled sideways to its end with the mouse's sideways
// wheel, and every thumbnail that comes into view shows its picture, up to
// the last one, which opens. (The pictures are DICOM files made by the
// toolkit's own dump2dcm, Debian package dcmtk.)

#include "ViewerSteps.h"
#include "dicom/Dump2dcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

constexpr int kLongRowWidth = 320;
constexpr int kLongRowHeight = 200;
constexpr int kLongRowPictures = 36;

// A dark gradient crossed by bright lines, a different pattern for each
// picture (a thumbnail stays one dark region on the screen).
void WriteLongRowPixels(const fs::path& path, int picture)
{
    dump2dcm::WritePixels(path, kLongRowWidth, kLongRowHeight, [picture](int x, int y) {
        const int period = 12 + picture % 17;
        return static_cast<std::uint16_t>(x % period < 2 ? 3800 : 150 + (x * (picture + 1) + y) % 700);
    });
}

std::string LongRowDump(int instance, const fs::path& pixels, bool otherPatient)
{
    std::ostringstream out;
    out << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
        << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143.778.1." << instance << "\n"
        << "(0008,0020) DA [20240506]\n"
        << "(0008,0060) CS [IO]\n"
        << "(0010,0010) PN [" << (otherPatient ? "Cole^Ben" : "Lund^Eva") << "]\n"
        << "(0010,0020) LO [" << (otherPatient ? "P-0889" : "P-0778") << "]\n"
        << "(0010,0030) DA [19800101]\n"
        << "(0020,000d) UI 1.2.826.0.1.3680043.2.1143.778." << (otherPatient ? "9" : "1") << "\n"
        << "(0020,000e) UI 1.2.826.0.1.3680043.2.1143.778.2." << instance << "\n"
        << "(0020,0013) IS [" << instance << "]\n"
        << dump2dcm::Grey12Picture(kLongRowWidth, kLongRowHeight, pixels);
    return out.str();
}

// The thumbnails wholly in view: those of (nearly) their row's widest one's
// width (a slot cut by the view's edge shows as a narrower dark region).
std::vector<Rect> WholeThumbnails(const std::vector<Rect>& all)
{
    // Rows by their top; the widest of each row.
    std::map<int, int> widest;
    for (const Rect& r : all)
        widest[r.y / 16] = std::max(widest[r.y / 16], r.w);
    std::vector<Rect> whole;
    for (const Rect& r : all)
        if (r.w * 10 >= widest[r.y / 16] * 9)
            whole.push_back(r);
    return whole;
}

}  // namespace

TEST(ImageDialogScrollDesktop, ThumbnailsScrolledIntoViewShowTheirPicturesUpToTheLast)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.session.Ready()) << viewer.session.Error();
    const fs::path work = fs::path(viewer.session.TempFolder()) / "long-row-source";
    const fs::path folder = fs::path(viewer.session.TempFolder()) / "long-row";
    fs::create_directories(work);
    fs::create_directories(folder);
    // The patient's pictures, and one of another patient so that the
    // program starts on its patient search.
    for (int i = 1; i <= kLongRowPictures + 1; ++i) {
        const bool other = i > kLongRowPictures;
        const fs::path pixels = work / ("pixels" + std::to_string(i) + ".raw");
        WriteLongRowPixels(pixels, i);
        const std::string file = "IMG" + std::to_string(i) + ".dcm";
        const std::string failed = dump2dcm::Write(LongRowDump(i, pixels, other), work / (file + ".dump"),
                                                   folder / file, "--write-xfer-little");
        ASSERT_TRUE(failed.empty()) << failed;
    }

    ASSERT_TRUE(viewer.Start(folder.string()));
    ASSERT_TRUE(viewer.OpenPatient("Lund"));
    ASSERT_GT(viewer.ThumbnailCount(), 1) << viewer.Output();
    const auto dialog = viewer.session.FindWindow("Images", Match::Contains);
    ASSERT_TRUE(dialog);
    const Rect box = dialog->geometry;
    std::vector<Rect> shown = WholeThumbnails(viewer.ThumbnailRects());
    ASSERT_GE(shown.size(), 2u) << viewer.Output();
    ASSERT_LT(static_cast<int>(shown.size()), kLongRowPictures) << "the row does not overflow the dialog";
    viewer.Save("long-row-start");
    const Point over = shown.front().Center();

    // Sideways wheel clicks (buttons 7) until the row stops moving; at each
    // stop every whole thumbnail in view shows a picture.
    Shot before = viewer.session.WaitStable(box, 300);
    int steps = 0;
    int seen = 0;
    bool moved = true;
    while (moved && steps < 80) {
        viewer.session.Move(over);
        for (int i = 0; i < 4; ++i)
            viewer.session.Click(over, 7);
        ++steps;
        moved = viewer.session.WaitChange(before, 1500, 50);
        const Shot now = viewer.session.WaitStable(box, 300);
        // How many whole thumbnails a stop shows depends on where it stops:
        // this dialog's row holds two, or one between two cut by its edges.
        shown = WholeThumbnails(viewer.ThumbnailRects());
        if (shown.empty())
            viewer.Save("long-row-no-whole-thumbnail");
        ASSERT_FALSE(shown.empty()) << "after " << steps << " scroll steps no whole thumbnail" << viewer.Output();
        for (const Rect& r : shown) {
            const Shot thumb = now.Crop(r.Inset(6));
            if (UniformShare(thumb) >= 0.5)
                viewer.Save("long-row-blank-thumbnail");
            ASSERT_LT(UniformShare(thumb), 0.5)
                << "a thumbnail scrolled into view shows no picture (step " << steps << ", at " << r.x - box.x
                << "," << r.y - box.y << " " << r.w << "x" << r.h << ")";
        }
        seen = std::max(seen, static_cast<int>(shown.size()));
        before = now;
    }
    viewer.Save("long-row-end");
    ASSERT_GT(steps, 2) << "the row did not scroll";
    EXPECT_FALSE(moved) << "the row did not reach its end";

    // The last picture opens in its window.
    const int last = static_cast<int>(viewer.ThumbnailRects().size()) - 1;
    ASSERT_TRUE(viewer.OpenThumbnail(last));
    const Shot opened = viewer.ImageShot();
    viewer.Save("long-row-last-opened");
    ASSERT_FALSE(opened.Empty());
    EXPECT_LT(UniformShare(opened), 0.5) << "the last picture's window shows no picture";
}
