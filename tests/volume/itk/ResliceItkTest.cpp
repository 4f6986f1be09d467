// The trilinear reslicing against ITK's ResampleImageFilter with linear
// interpolation over the same planes (0, 17 and 90 degrees about y). The
// interior must agree within one grey level; samples whose neighbours leave
// the volume (the documented darkening at the edges) are left out.

#include <gtest/gtest.h>

#include <cmath>

#include "../VolumeFixtures.h"
#include "ItkResample.h"
#include "volume/Reslice.h"

using namespace volume_test;

TEST(ResliceAgainstItk, PlanesAboutY)
{
    const int n = 32;
    // A smooth but not linear pattern, so that the interpolation matters.
    auto series = MakeSeries(n, n, n, 2, [](int x, int y, int z) {
        return static_cast<unsigned>(x * x + 40 * y + 3 * z * z + 7 * x * z);
    });
    CSafePtr<CImage> volume;
    ASSERT_TRUE(BuildVolumeImage(series, volume));
    volume_itk::PlaneResampler itk(volume_itk::ToItk(volume), 1);

    for (double degrees : {0.0, 17.0, 90.0}) {
        for (double cz : {9.5, 16.0, 21.25}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, centre z " << cz);
            ZQM::Slice slice;
            slice.centre = ZQM::CPoint<float>(n / 2.0f, n / 2.0f, static_cast<float>(cz));
            slice.rotation = ZQM::CPoint<float>(0, static_cast<float>(degrees), 0);
            CBaseMatrix<float> origin, cu, cv, u, v;
            ASSERT_TRUE(CalculateSlicePlane(volume, slice, origin, cu, cv, u, v));
            CSafePtr<CImage> ours;
            const double position[3] = {slice.centre.x, slice.centre.y, slice.centre.z};
            const double angles[3] = {0, degrees * 0.017453292519943295, 0};
            CBaseMatrix<float> o2, cu2, cv2;
            ASSERT_TRUE(ResliceImage(volume, ours, position, angles, o2, cu2, cv2));
            float o[3], du[3], dv[3];
            for (int i = 0; i < 3; ++i) {
                o[i] = origin.Get(i, 0);
                du[i] = u.Get(i, 0);
                dv[i] = v.Get(i, 0);
            }
            const std::uint16_t* theirs = itk.Resample(o, du, dv, n, n);
            int compared = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    double p[3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = double(o[k]) + i * double(du[k]) + j * double(dv[k]);
                    // Interior: all eight neighbours inside, with a margin for rounding.
                    bool interior = true;
                    for (int k = 0; k < 3; ++k)
                        interior = interior && p[k] >= 0.01 && p[k] <= n - 1 - 0.01;
                    if (!interior)
                        continue;
                    ++compared;
                    const int a = static_cast<int>(Pixel(ours, i, j));
                    const int b = theirs[j * n + i];
                    ASSERT_LE(std::abs(a - b), 1) << "pixel " << i << "," << j;
                }
            EXPECT_GT(compared, n * n / 4);
        }
    }
}
