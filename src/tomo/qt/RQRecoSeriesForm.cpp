/*
 * Shows a reconstruction's slices in a matrix viewer and turns them, the navigator and the 3D
 * measurements into pictures for printing and copying. The constructor wires the viewer, the scout
 * calculator and the measurements to the document part. Printing runs from GetPrintBitmaps through
 * BuildCopyBitmap, copying from CreateImageCopy through CreateImageCopies to OpenCopy. Both paths
 * take their slices from GetViewSeries and share the same drawing helpers. No navigator or
 * measurement picture is printed or copied unless ScoutImage is set.
 */
#include "tomo/qt/RQRecoSeriesForm.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/qt/BitmapHelpers.h"
#include "database/SeriesFunctions.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/RecoImageViewer.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "metadata/XmlFields.h"
#include "settings/Translator.h"
#include "shell/DocumentFormPort.h"
#include "tomo/ZQMFormRules.h"
#include "tomo/ZQMProjectionRules.h"
#include "tomo/RecoCopyRules.h"
#include "tomo/qt/RecoSliceViewerAdapter.h"
#include "tomo/qt/ZQMMeasurementFontDialog.h"
#include "volume/qt/ZQM3DMeasurementAdjuster.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

namespace {

// The element "image" a print picture describes itself with.
tXmlTreeNodePtr NewDescription() { return tXmlTreeNodePtr(new CXmlTreeNode("image")); }

// Parses the text into a node of its own, so the parent never shares a record's live node. Empty
// text still appends an empty element; a caller that wants none must check first, as the slice
// loop in BuildCopyBitmap does.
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
    // Slices only borrows the adapter. SliceViewer owns it and is destroyed before the base that
    // holds Slices, so the destructor clears the borrowed pointer first.
    SliceViewer = std::make_unique<TRQRecoSliceViewerAdapter>(RecoViewer);
    Slices.Viewer = SliceViewer.get();
    RecoViewer->OnStartAdjustingLockedSlice = [this] { Slices.ViewerStartAdjustingLockedSlice(); };
    RecoViewer->OnQueryHasExternalOVGs = [this](int slice, bool& has) { has = IsSliceUsedByMeasurement(slice); };
    RecoViewer->OnSliceAngleChange = [this] { SliceGeometryChanged(); };
    // A scout change also hands the new ray grid to the measurements, which would otherwise go on
    // working with the old one.
    ScoutCalculator.OnChange = [this](void*) {
        StateChanged(30);
        Measurements.SetRayGrid(ScoutCalculator.GetScoutInfo().RayGrid);
    };
    ScoutCalculator.OnError = [this](void*, TRQError& error) { DoError(error); };
    Measurements.OnError = [this](void*, TRQError& error) { DoError(error); };
}

TRangePoint3D TRQRecoSeriesForm::GetTargetMarkerPosition()
{
    const TZQMMatrixImageViewer* viewer = GetMatrixViewer();
    return viewer ? viewer->GetActiveImageLocation() : TRangePoint3D::Unset();
}

// This class's members go first, then the document base, then the form base with its child
// widgets. The viewer widget thus outlives the document, and a late event would reach a destroyed
// object, so links are cut here while both sides still exist.
TRQRecoSeriesForm::~TRQRecoSeriesForm()
{
    Slices.Viewer = nullptr;
    RecoViewer->OnQueryHasExternalOVGs = nullptr;
    RecoViewer->OnSliceAngleChange = nullptr;
    ScoutCalculator.OnChange = nullptr;
    ScoutCalculator.OnError = nullptr;
    Measurements.OnError = nullptr;
    ReleaseViewer();
}

// Fills a temporary, disabled scout panel with the document's current state and lets it paint
// itself into an image. A missing scout image or an exception gives false and a null image.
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
        // All three overlays are shown unless a handler of OnGetSliceScoutOptions changes the
        // flags.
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
        // The navigator for the slices shows where the user is now. A measurement picture passes
        // -1 for the active slice and the range, so it does not depend on what is scrolled into
        // view.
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
        // An index outside the colour list, or a slice without a marker colour, adds no marker
        // instead of reading past the list.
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

// Draws frame 0 only, and returns a null image for an index outside the view, an empty image or
// missing pixels. CreateSliceCopyWithNavigator treats that null as a failure, while
// CreateMeasurementBitmap hands it on to the adjuster.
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
    // Two-byte samples are put together low byte first: the bytes 0x34 and 0x12 give 0x1234. Other
    // depths read just the first byte of a pixel.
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
    // A slice with one single value has hi equal to lo; the span of 1 then avoids a division by
    // zero and the picture comes out black. With lo 1000 and hi 3000, a sample of 2000 becomes
    // 1000 * 255 / 2000 = 127. The largest product, 65535 * 255, still fits in 32 bits.
    const unsigned span = hi > lo ? hi - lo : 1;
    for (int y = 0; y < h; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[x] = static_cast<uchar>((sample(static_cast<std::size_t>(y) * w + x) - lo) * 255 / span);
        }
    }
    return picture;
}

// The adjuster is a child of this window but lives only in this scope, hidden, to paint one
// picture. It gets its slices by index through OnGetSliceBitmap, so that handler must be set
// before RenderToBitmap.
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

// Draws both pictures onto a new, larger image and then replaces the caller's. The height is the
// larger of the two: 300 x 200 with a graphic of 100 x 250 gives 400 x 250, with 50 black rows
// under the old picture. A null bitmap counts as 0 x 0, so the result is the graphic alone.
void TRQRecoSeriesForm::AppendBitmapRight(QImage& bitmap, const QImage& graphic)
{
    const int oldWidth = bitmap.isNull() ? 0 : bitmap.width();
    const int oldHeight = bitmap.isNull() ? 0 : bitmap.height();
    QImage grown(oldWidth + graphic.width(), std::max(oldHeight, graphic.height()), QImage::Format_RGB32);
    grown.fill(Qt::black);
    QPainter painter(&grown);
    // Source mode copies the pixels over the black fill instead of blending them with it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!bitmap.isNull()) {
        painter.drawImage(0, 0, bitmap);
    }
    painter.drawImage(oldWidth, 0, graphic);
    painter.end();
    bitmap = grown;
}

// Draws the picture first, then collects the XML of the slices it stands for. The result is filled
// in only at the very end, so after a failure it holds its default values.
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
        // This Viewer is the document's member, not the form's widget pointer of the same name;
        // both bases have one, so the name must be qualified. The update comes before sliceXml
        // reads the image info, so that the description does not lag behind the viewer.
        if (TRQRecoSeriesDocument::Viewer) {
            TRQRecoSeriesDocument::Viewer->UpdateImageXml();
        }
        const bool onlyBookmarked = GetDisplayOnlyBookmarked();
        const int first = RecoViewer->GetMatPanFirstVisibleImageIndex();
        const int last = RecoViewer->GetMatPanLastVisibleImageIndex();
        // A first index below 0 starts at slice 0, and a last index below 0 leaves the loop empty.
        // When only bookmarked slices are displayed, the others in the range are left out of the
        // description too.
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
        // If the strips cannot be drawn, the navigator alone becomes the picture.
        // CreateMeasurementCopy is stricter and fails in that case.
        if (CreateMeasurementBitmap(index, picture)) {
            AppendBitmapRight(picture, navigator);
        } else {
            picture = navigator;
        }
        // The start point's slice comes first. Two ends on the same slice give two equal entries,
        // and an index without a slice gives an empty element.
        AppendCopy(description, "image", sliceXml(measurement.SliceStartPos.SliceIndex));
        AppendCopy(description, "image", sliceXml(measurement.SliceEndPos.SliceIndex));
        kind = 4;
        number = index + 1;
    }
    tXmlTreeNodePtr references(new CXmlTreeNode("referencies"));
    // Wraps a record in an outer element of its own. A record the document does not have leaves
    // out the wrapper as well.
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

// The number is worked out from the document's state, not from finished pictures. GetPrintBitmaps
// leaves out a picture it cannot build, so it can deliver fewer.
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
    // Having no pictures of its own is no failure of the base, whatever it returned, since the
    // navigator pictures may still follow.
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
        // The navigator is -1 and the measurements follow: with two of them i runs through -1, 0
        // and 1. A failed picture makes the result false but does not stop the rest, so a caller
        // can get false together with a filled list.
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
    return GetPrintBitmaps(images);
}

// On failure the copy stays null and nothing is reported here; CreateImageCopies goes by that null
// and not by the returned value.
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
    // A small slice is stretched without keeping its proportions: 128 x 200 becomes 256 x 256, a
    // factor of 2 across and 1.28 down. The voxel size must therefore be corrected for each
    // direction separately.
    if (!size.Entire) {
        picture = picture.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The drawn size has to be taken before the navigator widens the picture.
    // ZQMScaleCopyVoxelSize compares it with the source size, and the navigator's width would
    // distort the horizontal scale.
    const int drawnWidth = picture.width();
    const int drawnHeight = picture.height();
    // Without a navigator nothing else would turn the grey picture into RGB32, so this gives
    // BitmapToImage the same format in both cases.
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
    // The copy holds the greys that RenderSlice stretched, not the source's samples, so the
    // source's processing entry is not carried along. It is removed from the newly parsed XML, and
    // the slice keeps its own.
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

void TRQRecoSeriesForm::CopyError(const std::string& details)
{
    DoError(TRQError("Image could not be copied.", 2, "TRQRecoSeriesForm", "CreateImageCopies", details, false));
}

// The picture shows strips and a navigator, not one slice, so the copy starts from an empty
// description and takes over only selected values. Failures in drawing or converting are reported
// through CopyError; an index outside the list returns false silently.
bool TRQRecoSeriesForm::CreateMeasurementCopy(int index, CSafePtr<CImage>& out)
{
    out = CSafePtr<CImage>();
    if (index < 0 || index >= Measurements.GetCount()) {
        return false;
    }
    const TZQM3DMeasurement measurement = Measurements.GetMeasurement(index);
    QImage navigator;
    if (!CreateNavigatorBitmap(index, navigator)) {
        CopyError("Slice scout bitmap creation failed.");
        return false;
    }
    QImage picture;
    if (!CreateMeasurementBitmap(index, picture)) {
        CopyError("Adjuster bitmap creation failed.");
        return false;
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);
    AppendBitmapRight(picture, navigator);
    CSafePtr<CImage> image;
    if (!BitmapToImage(picture, image) || !image.Get()) {
        CopyError("CImage creation failed.");
        return false;
    }
    // The first end point's slice, else the second's, describes the copy.
    CSafePtr<CImageSeries> view = GetViewSeries();
    const int count = view.Get() ? static_cast<int>(view->GetImageCount()) : 0;
    int slice = -1;
    for (const int candidate : {measurement.SliceStartPos.SliceIndex, measurement.SliceEndPos.SliceIndex}) {
        if (slice < 0 && candidate >= 0 && candidate < count) {
            slice = candidate;
        }
    }
    // With no valid end point this stays an empty node. The date, area and voxel size below are
    // written only when they are found in it.
    CSafePtr<CXmlTreeNode> basis(new CXmlTreeNode("image"));
    if (slice >= 0) {
        if (TRQRecoSeriesDocument::Viewer) {
            TRQRecoSeriesDocument::Viewer->UpdateImageXml();
        }
        CSafePtr<CXmlTreeNode> xml = view->GetImageInfo(static_cast<unsigned>(slice));
        if (xml.Get()) {
            basis->ParseXml(xml->GetXml());
        }
    }
    CSafePtr<CXmlTreeNode> info(new CXmlTreeNode("image"));
    SetImageModality(info, rqitReconstruction);
    std::string date;
    std::string time;
    std::string type;
    GetImageDateTime(basis, date, time, type);
    if (!date.empty() || !time.empty()) {
        SetImageDateTime(info, date, time, type);
    }
    const TVTImageArea area = ::GetVTImageArea(basis);
    if (area != 0) {
        SetVTImageArea(info, area);
    }
    double x = 0.0, y = 0.0, z = 0.0;
    bool calibrated = false;
    if (GetVoxelSize(basis, x, y, z, calibrated)) {
        SetVoxelSize(info, x, y, z, calibrated);
    }
    TRQBurnedItems burned;
    burned.Include(rqbiMeasurement3D);
    SetBurnedItems(info, burned);
    image->SetInfo(info);
    image->orientation = 7;
    SetNewImageGuid(image);
    out = image;
    return true;
}

// The last step for slice and measurement copies alike: the image gets a new GUID, is wrapped in a
// new series of Study and goes to OnOpenImageCopy. The info must exist and the GUID must be set
// before the series is made from the image. True means that the handler was called, not that a
// window opened.
bool TRQRecoSeriesForm::OpenCopy(const CSafePtr<CImage>& copy, bool withVTStudy)
{
    if (!copy.Get()) {
        return false;
    }
    if (!copy->info.Get()) {
        copy->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    }
    SetNewImageGuid(copy);
    CSafePtr<CXmlTreeNode> temp;
    ExtractImageTempData(copy->info, temp);
    CSafePtr<CImageSeries> series = CreateImageSeries(RecordGuidText(Study), copy);
    if (!series.Get()) {
        return false;
    }
    // Only the measurement copy asks for this link to the source's VT study. A source without such
    // a GUID leaves the new series without one.
    if (withVTStudy && SourceSeries.Get()) {
        const std::string vtStudy = ::GetVTStudyGuid(SourceSeries->GetInfo());
        if (!vtStudy.empty()) {
            SetVTStudyGuid(series->GetInfo(), vtStudy);
        }
    }
    SetSeriesCreator(series->GetInfo(), rqscCopy);
    SetSeriesReceivedFrom(series->GetInfo(), rqcsImport);
    SetSeriesSaveStatus(series->GetInfo(), rqsvUnsaved);
    if (!OnOpenImageCopy) {
        return false;
    }
    OnOpenImageCopy(this, copy, series, Study, GetPatient());
    return true;
}

// Checks the amount of data before anything is copied. A slice of 512 x 512 with 2 bytes per pixel
// adds 524288 bytes, so ten of them give 5242880; the sum is kept in 64 bits because large
// selections can pass 32. A selected slice without an image is counted but adds no bytes.
bool TRQRecoSeriesForm::CreateImageCopy()
{
    CSafePtr<CImageSeries> view = GetViewSeries();
    if (!view.Get() || !TRQRecoSeriesDocument::Viewer) {
        return false;
    }
    const std::vector<bool> selected = TRQRecoSeriesDocument::Viewer->GetSelection();
    int count = 0;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < selected.size() && i < view->GetImageCount(); ++i) {
        if (!selected[i]) {
            continue;
        }
        ++count;
        CSafePtr<CImage> image = view->GetImage(static_cast<unsigned>(i));
        if (image.Get()) {
            bytes += static_cast<std::uint64_t>(image->width) * image->height * image->bytesPerPixel;
        }
    }
    const std::string refusal =
        ZQMImageCopyRefusal(count, bytes, [](const std::string& text) { return Translate(text); });
    if (!refusal.empty()) {
        docmsg::Show(refusal, docmsg::Warning, docmsg::Ok);
        return false;
    }
    return CreateImageCopies(count);
}

// The count serves only the progress steps; which slices to copy is read from the viewer again
// after the dialogs. Each early return comes before StartProgress, so no progress is left open.
bool TRQRecoSeriesForm::CreateImageCopies(int count)
{
    UpdatePanoramaGuid();
    int choice = zqmckPlain;
    QImage navigator;
    if (ScoutImage.Get()) {
        const std::vector<std::string> choices =
            ZQMCopyChoices(Measurements.GetMeasurements(), GetMeasurementUnit() == 1);
        if (docmsg::ShowWithOptions(Translate("What kind of copy would you like to have?"), docmsg::Confirmation,
                                    docmsg::Ok | docmsg::Cancel, choice, choices) != docmsg::ResultOk) {
            return false;
        }
        // The navigator is drawn once and the same picture goes into each slice copy. If it cannot
        // be drawn, the user may go on with plain copies or end without any.
        if (choice == zqmckWithNavigator && !CreateNavigatorBitmap(-1, navigator)) {
            if (docmsg::Show(Translate("Navigator image could not be created. Do you want to create copies without "
                                       "the navigator image?"),
                             docmsg::Warning, docmsg::Yes | docmsg::No) != docmsg::ResultYes) {
                return false;
            }
            choice = zqmckPlain;
        }
    }
    // Choices from zqmckFirstMeasurement upwards are measurement indexes with that offset, so the
    // next value after it means index 1. This path makes one copy and ignores the slice selection.
    if (choice >= zqmckFirstMeasurement) {
        CSafePtr<CImage> copy;
        return CreateMeasurementCopy(choice - zqmckFirstMeasurement, copy) && OpenCopy(copy, true);
    }
    CSafePtr<CImageSeries> view = GetViewSeries();
    if (!view.Get() || !TRQRecoSeriesDocument::Viewer) {
        return false;
    }
    const std::vector<bool> selected = TRQRecoSeriesDocument::Viewer->GetSelection();
    StartProgress(pkImageCopies);
    TRQRecoSeriesDocument::Viewer->UpdateImageXml();
    bool result = true;
    int done = 0;
    for (int i = 0; i < static_cast<int>(view->GetImageCount()) && i < static_cast<int>(selected.size()); ++i) {
        if (!selected[static_cast<std::size_t>(i)]) {
            continue;
        }
        bool ok = false;
        // The try stands inside the loop, so a slice that throws counts as failed, the next one
        // still gets its turn and EndProgress is reached.
        try {
            CSafePtr<CImage> copy;
            if (choice == zqmckWithNavigator) {
                CreateSliceCopyWithNavigator(i, navigator, copy);
            } else {
                // A clone is passed on because OpenCopy gives its image a new GUID, which must not
                // replace that of the slice on view.
                CSafePtr<CImage> slice = view->GetImage(static_cast<unsigned>(i));
                copy = slice.Get() ? slice->Clone() : CSafePtr<CImage>();
            }
            if (copy.Get() && copy->info.Get()) {
                // The copy keeps where it came from.
                const std::string index = xmlfields::GroupAttrText(copy->info, "general", "index_in_series");
                if (!index.empty()) {
                    xmlfields::WriteGroupAttr(copy->info, "general", "orig_index_in_series", index);
                }
            }
            // A copy that could not be made arrives here as null, and OpenCopy answers that with
            // false.
            ok = OpenCopy(copy, false);
        } catch (const std::exception&) {
            ok = false;
        }
        // The loop changes result nowhere else, so a failed slice reaches the caller only through
        // this call.
        CopyStepDone(i, ok, done, count, result);
    }
    EndProgress();
    return result;
}

// ZQMEdit3DMeasurementText runs the edit and reaches the window only through these three
// functions. The document is marked as edited after Measurements has accepted the font, so a
// refused font leaves it unmarked.
bool TRQRecoSeriesForm::Edit3DMeasurementFont(const std::string& name)
{
    TZQMFontEditPorts ports;
    ports.GetFont = [this](const std::string& guid, TZQM3DMeasurementFont& font) {
        return Measurements.GetFont(guid, font);
    };
    ports.RunDialog = [this](TZQMFontStyle& style) { return ZQMRunMeasurementFontDialog(this, style); };
    ports.SetFont = [this](const std::string& guid, const TZQM3DMeasurementFont& font) {
        if (!Measurements.SetFont(guid, font)) {
            return false;
        }
        Store.MarkEdited();
        StateChanged(44);
        return true;
    };
    return ZQMEdit3DMeasurementText(name, ports);
}
