#include "tomo/qt/RQRecoSeriesForm.h"

#include <QPainter>

#include <algorithm>

#include "controls/qt/BitmapHelpers.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/RecoImageViewer.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "shell/DocumentFormPort.h"
#include "tomo/RecoCopyRules.h"
#include "tomo/qt/RecoSliceViewerAdapter.h"
#include "volume/qt/ZQM3DMeasurementAdjuster.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

namespace {

// The element "image" a print picture describes itself with.
tXmlTreeNodePtr NewDescription() { return tXmlTreeNodePtr(new CXmlTreeNode("image")); }

void AppendCopy(const tXmlTreeNodePtr& parent, const std::string& name, const std::string& xml)
{
    tXmlTreeNodePtr node(new CXmlTreeNode(name));
    if (!xml.empty()) {
        node->ParseXml(xml);
    }
    parent->AppendNode(node);
}

}  // namespace

TRQRecoSeriesForm::TRQRecoSeriesForm(QWidget* parent) : TRQCustomZQMForm(parent)
{
    RecoViewer = new TZQMRecoImageViewer(this);
    InstallViewer(RecoViewer, *this);
    RecoViewer->OnError = [this](TRQError& error) { DoError(error); };
    SliceViewer = std::make_unique<TRQRecoSliceViewerAdapter>(RecoViewer);
    Slices.Viewer = SliceViewer.get();
    RecoViewer->OnStartAdjustingLockedSlice = [this] { Slices.ViewerStartAdjustingLockedSlice(); };
    RecoViewer->OnQueryHasExternalOVGs = [this](int slice, bool& has) { has = IsSliceUsedByMeasurement(slice); };
    RecoViewer->OnSliceAngleChange = [this] {
        StateChanged(34);
        StateChanged(44);
    };
    ScoutCalculator.OnChange = [this](void*) {
        StateChanged(30);
        Measurements.SetRayGrid(ScoutCalculator.GetScoutInfo().RayGrid);
    };
    ScoutCalculator.OnError = [this](void*, TRQError& error) { DoError(error); };
    Measurements.OnError = [this](void*, TRQError& error) { DoError(error); };
}

TRQRecoSeriesForm::~TRQRecoSeriesForm()
{
    Slices.Viewer = nullptr;
    RecoViewer->OnQueryHasExternalOVGs = nullptr;
    RecoViewer->OnSliceAngleChange = nullptr;
    ScoutCalculator.OnChange = nullptr;
    ScoutCalculator.OnError = nullptr;
    Measurements.OnError = nullptr;
}

bool TRQRecoSeriesForm::CreateNavigatorBitmap(int index, QImage& out)
{
    out = QImage();
    if (!ScoutImage.Get()) {
        return false;
    }
    try {
        TZQMSliceScoutPanel panel;
        panel.setEnabled(false);
        panel.SetHideUnacceptedSlices(false);
        panel.SetMeasurementUnit(GetMeasurementUnit());
        panel.SetArea(GetVTImageArea());
        bool measurements = true;
        bool locks = true;
        bool bookmarks = true;
        if (OnGetSliceScoutOptions) {
            OnGetSliceScoutOptions(this, measurements, locks, bookmarks);
        }
        panel.SetShowMeasurements(measurements);
        panel.SetShowLocks(locks);
        panel.SetShowBookmarks(bookmarks);
        panel.SetSliceScoutInfo(ScoutCalculator.GetScoutInfo());
        const int current = GetSelectedImageIndex();
        if (index < 0) {
            panel.SetActiveSlice(current);
            panel.SetVisibleSliceRange(RecoViewer->GetMatPanFirstVisibleImageIndex(),
                                       RecoViewer->GetMatPanLastVisibleImageIndex());
        } else {
            panel.SetActiveSlice(-1);
            panel.SetVisibleSliceRange(-1, -1);
        }
        std::vector<std::string> angles;
        Slices.GetSliceAngleTexts(&angles, nullptr);
        panel.SetSliceAngles(angles);
        std::vector<tXmlTreeNodePtr> frameXmls;
        CSafePtr<CImageSeries> view = GetViewSeries();
        for (unsigned i = 0; view.Get() && i < view->GetImageCount(); ++i) {
            frameXmls.push_back(view->GetImageInfo(i));
        }
        panel.SetAcceptedSlices(ZQMSliceAcceptedFlags(frameXmls));
        panel.SetShowIndexesOnMarkers(true);
        panel.SetSliceThicknessValue(GetSliceSumCount());
        const TZQM3DMeasurementVector list = Measurements.GetMeasurements();
        panel.Set3DMeasurements(list);
        const std::vector<std::int32_t> colours = Slices.GetSliceMarkerColors();
        auto mark = [&](int slice) {
            if (slice >= 0 && slice < static_cast<int>(colours.size()) && colours[slice] != ZQMMarkerNone) {
                panel.AddSliceMarker(slice, static_cast<TColor>(colours[slice]));
            }
        };
        if (index < 0) {
            mark(current);
        } else if (index < static_cast<int>(list.size())) {
            mark(list[index].SliceStartPos.SliceIndex);
            mark(list[index].SliceEndPos.SliceIndex);
        }
        out = index < 0 ? panel.CreateScoutBitmap() : panel.CreateMeasurementBitmap(index);
        return !out.isNull();
    } catch (const std::exception&) {
        out = QImage();
        return false;
    }
}

QImage TRQRecoSeriesForm::RenderSlice(int slice)
{
    CSafePtr<CImageSeries> view = GetViewSeries();
    if (!view.Get() || slice < 0 || slice >= static_cast<int>(view->GetImageCount())) {
        return QImage();
    }
    CSafePtr<CImage> image = view->GetImage(static_cast<unsigned>(slice));
    if (!image.Get() || image->width == 0 || image->height == 0) {
        return QImage();
    }
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    QImage picture(w, h, QImage::Format_Grayscale8);
    const unsigned char* pixels = image->GetFrameBuffer(0);
    if (!pixels) {
        return QImage();
    }
    // The slice's own value range stretched over the grey scale.
    const std::size_t n = static_cast<std::size_t>(w) * h;
    auto sample = [&](std::size_t k) -> unsigned {
        return image->bytesPerPixel == 2 ? pixels[2 * k] | (pixels[2 * k + 1] << 8)
                                         : pixels[k * image->bytesPerPixel];
    };
    unsigned lo = 65535;
    unsigned hi = 0;
    for (std::size_t k = 0; k < n; ++k) {
        lo = std::min(lo, sample(k));
        hi = std::max(hi, sample(k));
    }
    const unsigned span = hi > lo ? hi - lo : 1;
    for (int y = 0; y < h; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x] = static_cast<uchar>((sample(static_cast<std::size_t>(y) * w + x) - lo) * 255 / span);
        }
    }
    return picture;
}

bool TRQRecoSeriesForm::CreateMeasurementBitmap(int index, QImage& out)
{
    out = QImage();
    if (index < 0 || index >= Measurements.GetCount()) {
        return false;
    }
    try {
        TZQM3DMeasurementAdjuster adjuster(this);
        adjuster.hide();
        adjuster.OnGetSliceBitmap = [this](int slice, QImage& image) { image = RenderSlice(slice); };
        adjuster.SetSliceCount(GetImageCount());
        adjuster.SetMeasurement(Measurements.GetMeasurement(index));
        out = adjuster.RenderToBitmap();
        return !out.isNull();
    } catch (const std::exception&) {
        out = QImage();
        return false;
    }
}

void TRQRecoSeriesForm::AppendBitmapRight(QImage& bitmap, const QImage& graphic)
{
    const int oldWidth = bitmap.isNull() ? 0 : bitmap.width();
    const int oldHeight = bitmap.isNull() ? 0 : bitmap.height();
    QImage grown(oldWidth + graphic.width(), std::max(oldHeight, graphic.height()), QImage::Format_RGB32);
    grown.fill(Qt::black);
    QPainter painter(&grown);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!bitmap.isNull()) {
        painter.drawImage(0, 0, bitmap);
    }
    painter.drawImage(oldWidth, 0, graphic);
    painter.end();
    bitmap = grown;
}

bool TRQRecoSeriesForm::BuildCopyBitmap(int index, TRQPrintBitmap& out)
{
    out = TRQPrintBitmap();
    if (!ScoutImage.Get()) {
        return false;
    }
    QImage picture;
    tXmlTreeNodePtr description = NewDescription();
    CSafePtr<CImageSeries> view = GetViewSeries();
    auto sliceXml = [&](int slice) -> std::string {
        if (!view.Get() || slice < 0 || slice >= static_cast<int>(view->GetImageCount())) {
            return std::string();
        }
        CSafePtr<CXmlTreeNode> xml = view->GetImageInfo(static_cast<unsigned>(slice));
        return xml.Get() ? xml->GetXml() : std::string();
    };
    int kind = 3;
    int number = 0;
    if (index < 0) {
        if (!CreateNavigatorBitmap(-1, picture)) {
            return false;
        }
        if (TRQRecoSeriesDocument::Viewer) {
            TRQRecoSeriesDocument::Viewer->UpdateImageXml();
        }
        const bool onlyBookmarked = GetDisplayOnlyBookmarked();
        const int first = RecoViewer->GetMatPanFirstVisibleImageIndex();
        const int last = RecoViewer->GetMatPanLastVisibleImageIndex();
        for (int slice = std::max(0, first); slice <= last; ++slice) {
            if (onlyBookmarked && !(TRQRecoSeriesDocument::Viewer && TRQRecoSeriesDocument::Viewer->GetImageBookmarked(slice))) {
                continue;
            }
            const std::string xml = sliceXml(slice);
            if (!xml.empty()) {
                AppendCopy(description, "image", xml);
            }
        }
    } else {
        if (index >= Measurements.GetCount()) {
            return false;
        }
        const TZQM3DMeasurement measurement = Measurements.GetMeasurement(index);
        QImage navigator;
        if (!CreateNavigatorBitmap(index, navigator)) {
            return false;
        }
        if (CreateMeasurementBitmap(index, picture)) {
            AppendBitmapRight(picture, navigator);
        } else {
            picture = navigator;
        }
        AppendCopy(description, "image", sliceXml(measurement.SliceStartPos.SliceIndex));
        AppendCopy(description, "image", sliceXml(measurement.SliceEndPos.SliceIndex));
        kind = 4;
        number = index + 1;
    }
    tXmlTreeNodePtr references(new CXmlTreeNode("referencies"));
    auto reference = [&](const std::string& data, const std::string& record, const std::string& xml) {
        tXmlTreeNodePtr holder(new CXmlTreeNode(data));
        AppendCopy(holder, record, xml);
        references->AppendNode(holder);
    };
    if (Patient.Get()) {
        reference("patient_data", "patient", Patient->GetXml());
    }
    if (Study.Get()) {
        reference("study_data", "study", Study->GetXml());
    }
    if (SourceSeries.Get() && SourceSeries->GetInfo().Get()) {
        reference("series_data", "image_series", SourceSeries->GetInfo()->GetXml());
    }
    description->AppendNode(references);

    CSafePtr<CImage> bitmap;
    if (!BitmapToImage(picture, bitmap) || !bitmap.Get()) {
        return false;
    }
    out.Kind = kind;
    out.Bitmap = bitmap;
    out.Xml = description->GetXml();
    out.Number = number;
    return true;
}

int TRQRecoSeriesForm::GetPrintImageCount()
{
    return ZQMRecoPrintImageCount(TRQRecoSeriesDocument::GetPrintImageCount(), ScoutImage.Get() != nullptr,
                                  Measurements.GetCount());
}

bool TRQRecoSeriesForm::GetPrintBitmaps(std::vector<TRQPrintBitmap>& images)
{
    images.clear();
    Measurements.SetActive(std::string());
    std::vector<TRQPrintImage> base;
    bool result = TRQRecoSeriesDocument::GetPrintImages(base);
    if (base.empty()) {
        result = true;
    }
    for (const TRQPrintImage& image : base) {
        TRQPrintBitmap bitmap;
        bitmap.Kind = image.Kind;
        bitmap.Bitmap = image.Bitmap;
        bitmap.Xml = image.Xml;
        images.push_back(bitmap);
    }
    if (ScoutImage.Get()) {
        for (int i = -1; i < Measurements.GetCount(); ++i) {
            TRQPrintBitmap bitmap;
            if (BuildCopyBitmap(i, bitmap)) {
                images.push_back(bitmap);
            } else {
                result = false;
            }
        }
    }
    return result;
}

bool TRQRecoSeriesForm::GetPrintImages(std::vector<TRQPrintImage>& images)
{
    images.clear();
    std::vector<TRQPrintBitmap> bitmaps;
    const bool result = GetPrintBitmaps(bitmaps);
    for (const TRQPrintBitmap& bitmap : bitmaps) {
        images.push_back(TRQPrintImage{bitmap.Kind, bitmap.Bitmap, bitmap.Xml});
    }
    return result;
}

bool TRQRecoSeriesForm::CreateSliceCopyWithNavigator(int slice, const QImage& navigator, CSafePtr<CImage>& out)
{
    out = CSafePtr<CImage>();
    CSafePtr<CImageSeries> view = GetViewSeries();
    if (!view.Get() || slice < 0 || slice >= static_cast<int>(view->GetImageCount())) {
        return false;
    }
    CSafePtr<CImage> source = view->GetImage(static_cast<unsigned>(slice));
    if (!source.Get()) {
        return false;
    }
    if (TRQRecoSeriesDocument::Viewer) {
        TRQRecoSeriesDocument::Viewer->UpdateImageXml();
    }
    const int w = static_cast<int>(source->width);
    const int h = static_cast<int>(source->height);
    const TZQMCopySize size = ZQMCopyBitmapSize(w, h);
    QImage picture = RenderSlice(slice);
    if (picture.isNull()) {
        return false;
    }
    if (!size.Entire) {
        picture = picture.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int drawnWidth = picture.width();
    const int drawnHeight = picture.height();
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (!navigator.isNull()) {
        AppendBitmapRight(picture, navigator);
    }
    CSafePtr<CImage> image;
    if (!BitmapToImage(picture, image) || !image.Get()) {
        return false;
    }
    image->orientation = 7;
    CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode("image"));
    if (source->info.Get()) {
        xml->ParseXml(source->info->GetXml());
    }
    tXmlTreeNodePtr processing = xml->GetChild("image_processing");
    if (processing.Get()) {
        xml->RemoveNode(processing);
    }
    TRQBurnedItems burned;
    burned.Include(rqbiImageNumber);
    burned.Include(rqbiSliceScout);
    SetBurnedItems(xml, burned);
    ZQMScaleCopyVoxelSize(xml, w, h, drawnWidth, drawnHeight);
    image->SetInfo(xml);
    image->orientation = 7;
    out = image;
    return true;
}
