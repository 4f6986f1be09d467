#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filtrix/Filtrix.h"
#include "image/Image.h"
#include "view/RQImage.h"
#include "view/ZoomRegion.h"

namespace {

CSafePtr<CImage> Noise(int w, int h, int bytes, unsigned seed)
{
    CSafePtr<CImage> image(new CImage(w, h, bytes == 1 ? 8 : 16, bytes, 1));
    image->orientation = 7;
    std::mt19937 random(seed);
    unsigned char* p = image->GetFrameBuffer(0);
    for (int i = 0; i < w * h; ++i) {
        if (bytes == 1)
            p[i] = static_cast<unsigned char>(random() & 255);
        else
            reinterpret_cast<std::uint16_t*>(p)[i] = static_cast<std::uint16_t>(random() & 65535);
    }
    return image;
}

} // namespace

// A region of the copy holds exactly what the whole copy made by the shared
// library holds there, for both smoothing methods, both depths, reductions
// and enlargements, and regions touching the last row and column.
TEST(ZoomRegion, MatchesTheWholeCopy)
{
    struct Case { int sw, sh, bytes, dw, dh, method; };
    const Case cases[] = {
        {301, 203, 2, 231, 156, 1}, {301, 203, 2, 391, 264, 1}, {301, 203, 1, 150, 101, 1},
        {301, 203, 2, 602, 406, 1}, {301, 203, 2, 231, 156, 0}, {301, 203, 1, 455, 300, 0},
        {64, 48, 2, 640, 480, 1},   {640, 480, 2, 64, 48, 0},
    };
    for (const Case& k : cases) {
        CSafePtr<CImage> image = Noise(k.sw, k.sh, k.bytes, static_cast<unsigned>(k.dw * 7 + k.method));
        std::vector<std::uint16_t> whole(static_cast<std::size_t>(k.dw) * k.dh);
        const int kernel = k.method == 1 ? -1 : 0;
        if (k.bytes == 1)
            Zoom8BitTo16Bit(image->GetFrameBuffer(0), k.sw, k.sh, whole.data(), k.dw, k.dh, nullptr, kernel, kernel);
        else
            Zoom16BitTo16Bit(reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0)), k.sw, k.sh,
                             whole.data(), k.dw, k.dh, nullptr, kernel, kernel);
        for (const TRect& r : {TRect{0, 0, k.dw, k.dh}, TRect{k.dw / 3, k.dh / 4, k.dw, k.dh},
                               TRect{5, 7, 40, 33}, TRect{k.dw - 1, k.dh - 1, k.dw, k.dh}}) {
            std::vector<std::uint16_t> part(static_cast<std::size_t>(r.Width()) * r.Height());
            SampleZoomRegion(*image, k.method, k.dw, k.dh, r, part.data());
            int mismatches = 0;
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    if (part[static_cast<std::size_t>(y - r.Top) * r.Width() + (x - r.Left)] !=
                        whole[static_cast<std::size_t>(y) * k.dw + x])
                        ++mismatches;
            EXPECT_EQ(mismatches, 0) << k.sw << "x" << k.sh << " -> " << k.dw << "x" << k.dh << " method " << k.method
                                     << " region " << r.Left << "," << r.Top;
        }
    }
}

// A display whose copy is far larger than itself holds only a part of it and
// paints the same pixels as a display holding the whole copy.
TEST(ZoomRegion, LargeCopyIsHeldInPartAndPaintsTheSame)
{
    CSafePtr<CImage> image = Noise(2400, 1600, 2, 11);
    TRQControlSurface small;
    small.Resize(300, 200);
    TRQImage partial;
    small.AddControl(&partial);
    partial.SetBounds(0, 0, 300, 200);
    partial.SetImage(image);
    partial.SetZoomPercentage(769200);
    partial.SetPanPosX(900);
    partial.SetPanPosY(500);
    small.PaintRect(TRect{0, 0, 300, 200});
    ASSERT_TRUE(partial.IsCopyHeldInPart());
    EXPECT_LT(partial.GetHeldCopyRect().Width(), partial.GetCopyWidth());

    TRQControlSurface large;
    large.Resize(2000, 1300);
    TRQImage whole;
    large.AddControl(&whole);
    whole.SetBounds(0, 0, 2000, 1300);
    whole.SetImage(image);
    whole.SetZoomPercentage(769200);
    ASSERT_FALSE(whole.IsCopyHeldInPart());
    ASSERT_EQ(whole.GetCopyWidth(), partial.GetCopyWidth());
    int mismatches = 0;
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3)
            if (partial.CopyValueAt(x + 900, y + 500) != whole.CopyValueAt(x + 900, y + 500)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // The painted pixels are the copy's values through the table.
    EXPECT_EQ(small.Buffer().Pixel(10, 10),
              0xFF000000u | partial.GetGrayLut()[whole.CopyValueAt(910, 510)] * 0x010101u);
    // Panning far away makes a new part that again matches.
    partial.SetPanPosX(0);
    partial.SetPanPosY(0);
    small.PaintRect(TRect{0, 0, 300, 200});
    EXPECT_EQ(small.Buffer().Pixel(5, 5), 0xFF000000u | partial.GetGrayLut()[whole.CopyValueAt(5, 5)] * 0x010101u);
}
