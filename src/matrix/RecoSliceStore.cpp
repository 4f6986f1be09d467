#include "matrix/RecoSliceStore.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageOverlays.h"
#include "metadata/VTImageInfo.h"

CSafePtr<CXmlTreeNode> TZQMSeriesRecoSliceStore::Info(int index) const
{
    const CSafePtr<CImageSeries> series = FSeries ? FSeries() : CSafePtr<CImageSeries>();
    if (!series.IsValid() || index < 0 || index >= int(series->GetImageCount()))
        return {};
    const CSafePtr<CImage> image = series->GetImage(unsigned(index));
    return image.IsValid() ? image->info : CSafePtr<CXmlTreeNode>();
}

int TZQMSeriesRecoSliceStore::ImageCount() const
{
    const CSafePtr<CImageSeries> series = FSeries ? FSeries() : CSafePtr<CImageSeries>();
    return series.IsValid() ? int(series->GetImageCount()) : -1;
}

void TZQMSeriesRecoSliceStore::ReadAngleAndLock(int index, double& angle, TVTAngleLockType& lock) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    if (!info.IsValid())
        return;
    double a = 0.0;
    if (GetRecoSliceAngle(info, a))
        angle = a;
    TVTAngleLockType l = vtalFree;
    if (GetRecoSliceAngleLocked(info, l))
        lock = l;
}

void TZQMSeriesRecoSliceStore::ReadAngleSuggestion(int index, double& angle) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    double a = 0.0;
    if (info.IsValid() && GetRecoSliceAngleSuggestion(info, a))
        angle = a;
}

bool TZQMSeriesRecoSliceStore::ReadSlicePositionSuggestion(int index, TZQMSlicePosition& position) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    TZQMSlicePosition read = position;
    if (!info.IsValid() || !GetRecoSlicePositionSuggestion(info, read))
        return false;
    position = read;
    return true;
}

bool TZQMSeriesRecoSliceStore::SliceInAcceptableRange(int index) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    bool inRange = true;
    if (info.IsValid())
        GetSliceInAcceptableRange(info, inRange);
    return inRange;
}

bool TZQMSeriesRecoSliceStore::GraphicCounts(int index, int& drawings, int& measurements, int& implants, int& markers,
                                             int& rois) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    if (!info.IsValid())
        return false;
    GetOverlayAndRoiCounts(info, drawings, measurements, implants, markers, rois);
    return true;
}

void TZQMSeriesRecoSliceStore::WriteAngleAndLock(int index, double angle, TVTAngleLockType lock)
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    if (!info.IsValid())
        return;
    SetRecoSliceAngle(info, angle);
    SetRecoSliceAngleLocked(info, std::int8_t(lock));
}
