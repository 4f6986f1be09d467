#pragma once
// The window of a VT reconstruction series: the slices of its view series in
// the reconstruction variant of the slice matrix viewer.

#include <memory>
#include <vector>

#include <QImage>

#include "tomo/RQRecoSeriesDocument.h"
#include "tomo/qt/RQCustomZQMForm.h"

struct TRQPrintBitmap;
class TZQMRecoImageViewer;
class TRQRecoSliceViewerAdapter;

class TRQRecoSeriesForm : public TRQCustomZQMForm, public TRQRecoSeriesDocument
{
    Q_OBJECT
public:
    explicit TRQRecoSeriesForm(QWidget* parent = nullptr);
    ~TRQRecoSeriesForm() override;
    const char* ComponentName() const override { return "TRQRecoSeriesForm"; }
    TZQMRecoImageViewer* GetRecoViewer() const { return RecoViewer; }
    // The 3D target marker: the active location of the slice matrix viewer
    // (all -1 without a viewer).
    TRangePoint3D GetTargetMarkerPosition() override;

    // The navigator picture: index < 0 for the current slice with the
    // visible range, else for 3D measurement index with its end points'
    // markers; false without a navigator image.
    bool CreateNavigatorBitmap(int index, QImage& out);
    // The measurement's two slice strips; false for an index outside the list.
    bool CreateMeasurementBitmap(int index, QImage& out);
    // The graphic drawn at the bitmap's right edge; the bitmap grows to hold
    // it and the new area the graphic leaves is black.
    static void AppendBitmapRight(QImage& bitmap, const QImage& graphic);
    // Kind 3 (index -1: the slices with the navigator) or kind 4 (index >= 0:
    // that measurement, number index + 1) with its description XML.
    bool BuildCopyBitmap(int index, TRQPrintBitmap& out);
    // The base's pictures, then the navigator's and every measurement's when
    // there is a navigator image.
    int GetPrintImageCount() override;
    bool GetPrintImages(std::vector<TRQPrintImage>& images) override;
    bool GetPrintBitmaps(std::vector<TRQPrintBitmap>& images);
    // A slice as the measurement strips draw it.
    QImage RenderSlice(int slice);
    // The picture of a copy of slice with the navigator picture at its
    // right: the slice at its own size when a side is 256 or more, else at
    // 256 x 256; the copy carries the slice's image XML, says that the
    // number and the navigator are burned in, and keeps its physical size.
    bool CreateSliceCopyWithNavigator(int slice, const QImage& navigator, CSafePtr<CImage>& out);
    // The picture of a copy of measurement index: its strips with the
    // navigator at their right, described by the image XML of its first end
    // point's slice; false with the failure reported.
    bool CreateMeasurementCopy(int index, CSafePtr<CImage>& out);
    // The label font of measurement name through the scalable-font dialog.
    bool Edit3DMeasurementFont(const std::string& name) override;
    // The selected slices within the copy limits, then the copies.
    bool CreateImageCopy() override;
    // With a navigator image the user chooses plain copies, copies with the
    // navigator or a measurement; each copy opens as a new unsaved series.
    bool CreateImageCopies(int count);

private:
    // A copy opens as a new series of the window's study.
    bool OpenCopy(const CSafePtr<CImage>& copy, bool withVTStudy);
    void CopyError(const std::string& details);

    TZQMRecoImageViewer* RecoViewer = nullptr;
    std::unique_ptr<TRQRecoSliceViewerAdapter> SliceViewer;
};
