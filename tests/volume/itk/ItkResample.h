#pragma once
// The same slice plane resampled by ITK: ResampleImageFilter with linear
// interpolation over a 3D image of the volume (x = column, y = row,
// z = frame, spacing 1, origin 0), onto an output grid of one slice whose
// origin is the plane's origin and whose axes are the plane's u and v.

#include <itkIdentityTransform.h>
#include <itkImage.h>
#include <itkImportImageFilter.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkResampleImageFilter.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/Image.h"

namespace volume_itk {

using Image3 = itk::Image<std::uint16_t, 3>;

inline Image3::Pointer ToItk(const CSafePtr<CImage>& volume)
{
    Image3::Pointer image = Image3::New();
    Image3::RegionType region;
    region.SetSize({volume->width, volume->height, volume->frameCount});
    image->SetRegions(region);
    image->Allocate();
    std::uint16_t* out = image->GetBufferPointer();
    const std::size_t frame = std::size_t{volume->width} * volume->height;
    for (unsigned f = 0; f < volume->frameCount; ++f)
        std::memcpy(out + frame * f, volume->GetFrameBuffer(f), frame * 2);
    return image;
}

class PlaneResampler
{
public:
    PlaneResampler(Image3::Pointer input, int threads) : source(input)
    {
        filter = Filter::New();
        filter->SetInput(source);
        filter->SetInterpolator(itk::LinearInterpolateImageFunction<Image3, double>::New());
        filter->SetTransform(itk::IdentityTransform<double, 3>::New());
        filter->SetDefaultPixelValue(0);
        filter->SetNumberOfWorkUnits(threads);
    }

    // The plane's pixels (columns x rows), 0 outside the volume.
    const std::uint16_t* Resample(const float origin[3], const float u[3], const float v[3], unsigned columns,
                                  unsigned rows)
    {
        filter->SetSize({columns, rows, 1});
        Image3::PointType o;
        for (int i = 0; i < 3; ++i)
            o[i] = origin[i];
        filter->SetOutputOrigin(o);
        Image3::DirectionType d;
        const double n[3] = {double(u[1]) * v[2] - double(u[2]) * v[1], double(u[2]) * v[0] - double(u[0]) * v[2],
                             double(u[0]) * v[1] - double(u[1]) * v[0]};
        for (int r = 0; r < 3; ++r) {
            d(r, 0) = u[r];
            d(r, 1) = v[r];
            d(r, 2) = n[r];
        }
        filter->SetOutputDirection(d);
        Image3::SpacingType spacing;
        spacing.Fill(1.0);
        filter->SetOutputSpacing(spacing);
        filter->Update();
        return filter->GetOutput()->GetBufferPointer();
    }

private:
    using Filter = itk::ResampleImageFilter<Image3, Image3, double>;
    Image3::Pointer source;
    Filter::Pointer filter;
};

}  // namespace volume_itk
