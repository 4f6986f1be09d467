#pragma once
// Reslicing of a tomography reconstruction: the series becomes one
// multi-frame volume image (frame f = image f with its rows reversed), each
// slice (centre and angles) becomes a plane in volume coordinates, and the
// plane is resampled from the volume by trilinear interpolation. The batch
// form averages each delivered slice with its neighbours (slice thickness).
//
// Volume coordinates: x = column, y = row, z = frame. Plane rotation is
// Rz * Ry * Rx. Only 8- and 16-bit grey volumes are resliced.

#include <vector>

#include "coretal/SafePtr.h"
#include "graphics/BaseMatrix.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "volume/SliceGeometry.h"

// 1 or 2 for grey images (bytes per pixel), 15 for float, 0 for colour.
int GetImagePixelKind(const CSafePtr<CImage>& image);
bool IsImageUsable(const CSafePtr<CImage>& image);
// Every image has the width, height and bytes per pixel of image 0.
bool IsSeriesUniform(const CSafePtr<CImageSeries>& series);
// The volume image of a uniform series; the series' images are only read.
bool BuildVolumeImage(const CSafePtr<CImageSeries>& series, CSafePtr<CImage>& volume);

// Rz(az) * Ry(ay) * Rx(ax) from radians held in single precision.
CBaseMatrix<float> SliceRotationZYX(double ax, double ay, double az);

bool CalculateSlicePlane(const CSafePtr<CImage>& volume, const ZQM::Slice& slice, CBaseMatrix<float>& origin,
                         CBaseMatrix<float>& cornerU, CBaseMatrix<float>& cornerV, CBaseMatrix<float>& u,
                         CBaseMatrix<float>& v);
bool CalculateSlicePlanes(const CSafePtr<CImage>& volume, const std::vector<ZQM::Slice>& slices,
                          std::vector<CBaseMatrix<float>>& origins, std::vector<CBaseMatrix<float>>& cornersU,
                          std::vector<CBaseMatrix<float>>& cornersV);

// Resamples the plane (origin, column step u, row step v) into the
// destination; pixels whose point lies outside the volume are not written.
// Neighbours beyond the last column, row or frame are left out (their
// weight is lost, not wrapped to the next row).
void ResampleSlice8Bit(const std::vector<unsigned char*>& frames, int width, int height, unsigned char* destination,
                       int stride, int columns, int rows, int frameCount, const float origin[3], const float u[3],
                       const float v[3]);
void ResampleSlice16Bit(const std::vector<unsigned short*>& frames, int width, int height,
                        unsigned short* destination, int stride, int columns, int rows, int frameCount,
                        const float origin[3], const float u[3], const float v[3]);

// Some selected position c has max(c - h, 0) <= k <= c + h, h = (T - T mod 2) / 2.
bool IsSliceNeeded(int k, const std::vector<int>& selection, unsigned thickness);

// Reslices one plane (position: centre; angles in radians). A null image is
// made with the volume's frame size and zeroed; an image passed in must have
// the volume's bytes per pixel and keeps its pixels outside the volume.
bool ResliceImage(const CSafePtr<CImage>& volume, CSafePtr<CImage>& image, const double position[3],
                  const double angles[3], CBaseMatrix<float>& origin, CBaseMatrix<float>& cornerU,
                  CBaseMatrix<float>& cornerV);

// One entry per slice: the selected slices resliced and averaged over the
// thickness, null elsewhere. False when a selected slice or its filter failed.
bool ResliceSeries(const CSafePtr<CImage>& volume, const std::vector<ZQM::Slice>& slices,
                   const std::vector<int>& selection, unsigned thickness, std::vector<CSafePtr<CImage>>& images);
