// Commands every tomography series window carries out for the main window's
// actions: filters, undo and graphics, presets, printing, the burned-picture
// export, deletion, the panorama association, moving the series to another
// study and the implant names of the selected graphic.

#include "tomo/RQCustomZQMDocument.h"

#include <algorithm>
#include <cmath>

#include "database/ExportedImages.h"
#include "database/ExportParams.h"
#include "documents/DocumentMessages.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageProcessing.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"
#include "tomo/ZQMProjectionRules.h"

namespace {

const char* const kComponent = "TRQCustomZQMForm";

// Callers give only what differs between failures; the details stay empty unless the failing step
// can be named, as ExportBurnedImage does for burning and conversion.
TRQDocumentError FormError(const std::string& message, const std::string& method, const std::string& details = "")
{
    return TRQDocumentError(message, 2, kComponent, method, details, false);
}

void Warn(const std::string& text) { docmsg::Show(Translate(text), docmsg::Warning, docmsg::Ok); }

// Puts a copy of the record XML at parent/dataName/recordName, replacing what
// that element held.
void ReplaceReference(CXmlTreeNode& references, const std::string& dataName, const std::string& recordName,
                      const std::string& xml)
{
    tXmlTreeNodePtr& data = references.GetOrAddChild(dataName);
    // The old record has to go first, because the new one is appended. Calling this twice for the
    // same record would otherwise leave two elements of that name under the data node.
    const tXmlTreeNodePtr old = data->GetChild(recordName);
    if (old.Get()) {
        data->RemoveNode(old);
    }
    tXmlTreeNodePtr record(new CXmlTreeNode(recordName));
    record->ParseXml(xml);
    data->AppendNode(record);
}

// Sets and clears the association flag around a change of the association.
class TBusyFlag
{
public:
    // The destructor runs on each way out of the scope, exceptions included, so the flag cannot
    // stay set and keep VTStudyChanged blocked. It writes false instead of restoring an earlier
    // value, so two of these must not be nested on one flag.
    explicit TBusyFlag(bool& flag) : Flag(flag) { Flag = true; }
    ~TBusyFlag() { Flag = false; }
    // A copy would clear the flag as soon as the first of the two objects is destroyed, while the
    // other still stands for a running change.
    TBusyFlag(const TBusyFlag&) = delete;
    TBusyFlag& operator=(const TBusyFlag&) = delete;

private:
    bool& Flag;
};

}  // namespace

// ---- filters, undo and graphics ----

void TRQCustomZQMDocument::ApplyFilter(int filterType)
{
    // Without a loaded series or a viewer nothing is started and no state code is sent.
    if (!Loaded || !Viewer) {
        return;
    }
    StartProgress(pkFiltering);
    try {
        Viewer->ApplyFilter(filterType);
    } catch (...) {
        // The exception ends here, so EndProgress and the state message below also run after a
        // failed filter and the progress display does not stay open.
        DoError(FormError("Unexpected error occurred while filtering.", "ApplyFilter"));
    }
    EndProgress();
    StateChanged(8);
}

void TRQCustomZQMDocument::Undo()
{
    // Code 8 goes out only when the viewer really took a step back, code 4 on each call.
    if (Viewer && Viewer->Undo()) {
        StateChanged(8);
    }
    StateChanged(4);
}

void TRQCustomZQMDocument::DeleteSelectedGraphic()
{
    if (Viewer) {
        Viewer->DeleteSelectedGraphic();
    }
    // The three codes are sent whether or not a viewer is there to delete something, so receivers
    // must cope with being told about an unchanged state.
    StateChanged(21);
    StateChanged(22);
    StateChanged(29);
}

void TRQCustomZQMDocument::DeleteAllGraphics()
{
    if (Viewer) {
        Viewer->DeleteAllGraphics();
    }
    StateChanged(21);
    StateChanged(22);
    StateChanged(29);
}

bool TRQCustomZQMDocument::RemoveFilters()
{
    // Only the return value tells whether a filter was removed; code 8 is sent either way.
    const bool removed = Viewer && Viewer->RemoveFilters();
    StateChanged(8);
    return removed;
}

bool TRQCustomZQMDocument::ShowImplantDialog()
{
    // The tool is reset before the dialog opens, so the previous tool is no longer requested while
    // it is shown.
    RequestActiveTool(0);
    const bool shown = Viewer && Viewer->ShowImplantDialog();
    StateChanged(16);
    return shown;
}

// ---- presets ----

bool TRQCustomZQMDocument::ApplyLutPreset(int preset)
{
    // Valid presets run from 0 to 4; -1 or 5 returns false before the viewer is asked.
    if (!Loaded || !Viewer || preset < 0 || preset > 4) {
        return false;
    }
    return Viewer->ApplyLutPreset(preset);
}

// Picks the image whose metadata decides the display settings. With a common LUT the first
// existing image speaks for the whole series: if slots 0 and 1 are empty and slot 2 holds an
// image, slot 2 is taken. Without it the last selected image is used. The result is null when
// there is no such image, and ApplySettingsFrom then changes nothing.
CSafePtr<CImage> TRQCustomZQMDocument::GetSettingsReferenceImage()
{
    CSafePtr<CImageSeries> shown = GetShownSeries();
    if (!Viewer || !shown.Get()) {
        return {};
    }
    // A throwing lookup becomes a null pointer, so the search below moves on to the next index
    // instead of ending at one unreadable image.
    auto imageAt = [&shown](int index) {
        CSafePtr<CImage> image;
        try {
            image = shown->GetImage(static_cast<unsigned>(index));
        } catch (...) {
            image.Reset();
        }
        return image;
    };
    if (Viewer->GetCommonLut()) {
        const int count = static_cast<int>(shown->GetImageCount());
        for (int i = 0; i < count; ++i) {
            CSafePtr<CImage> image = imageAt(i);
            // Only the info can mark an image as non-existing, so an image without info counts as
            // existing.
            if (image.Get() && !(image->info.Get() && IsNonExistingImage(image->info))) {
                return image;
            }
        }
        return {};
    }
    const int current = Viewer->GetLastSelectedIndex();
    return current >= 0 ? imageAt(current) : CSafePtr<CImage>();
}

// Shared path of ApplyDefaultSettings and ApplyImagePreset. It returns false at the first step
// that yields nothing, so the viewer receives either complete settings or none.
bool TRQCustomZQMDocument::ApplySettingsFrom(bool defaults, int preset)
{
    if (!Loaded || !Viewer) {
        return false;
    }
    const CSafePtr<CImage> image = GetSettingsReferenceImage();
    if (!image.Get()) {
        return false;
    }
    // With defaults on, the passed preset is overwritten: by the type found for the reference
    // image, or by 0 when none is found.
    if (defaults) {
        int chosen = 0;
        preset = GetDefaultPresetType(image, chosen) ? chosen : 0;
    }
    TRQDisplaySettings settings;
    if (!GetPresetDisplaySettings(preset, settings, image)) {
        return false;
    }
    // Priorities 0 and 3 keep the automatic windowing.
    const bool automatic = settings.WindowingPriority == 0 || settings.WindowingPriority == 3;
    // The second argument is true for priorities 0 and 3 whatever the user's switch says; for
    // another priority, such as 1, the switch GetCalcBrightnessFromContrast decides alone.
    return Viewer->ApplyDisplaySettings(settings, GetCalcBrightnessFromContrast() || automatic, GetInverted());
}

bool TRQCustomZQMDocument::ApplyDefaultSettings() { return ApplySettingsFrom(true, 0); }

bool TRQCustomZQMDocument::ApplyImagePreset(int preset) { return ApplySettingsFrom(false, preset); }

bool TRQCustomZQMDocument::ApplyQAWindowing()
{
    // The correction goes off before the windowing runs, and nothing here switches it on again,
    // even when QAWindowing returns false.
    SetBadPixelCorrection(false);
    return Viewer && Viewer->QAWindowing();
}

// ---- display switches ----

bool TRQCustomZQMDocument::GetDrawingsVisible() { return Viewer && Viewer->GetDrawingsVisible(); }

void TRQCustomZQMDocument::SetDrawingsVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    // The viewer is switched before code 14 is sent, so a receiver that asks GetDrawingsVisible
    // already gets the new value. The other visibility setters keep the same order.
    Viewer->SetDrawingsVisible(on);
    // An active drawing tool would go on working on objects that are no longer shown, so hiding
    // them also requests tool 0. Showing them again does not bring the old tool back.
    if (!on && IsDrawingToolActive()) {
        RequestActiveTool(0);
    }
    StateChanged(14);
}

bool TRQCustomZQMDocument::GetMeasurementsVisible() { return Viewer && Viewer->GetMeasurementsVisible(); }

void TRQCustomZQMDocument::SetMeasurementsVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    Viewer->SetMeasurementsVisible(on);
    if (!on && IsMeasurementToolActive()) {
        RequestActiveTool(0);
    }
    StateChanged(15);
}

bool TRQCustomZQMDocument::GetImplantsVisible() { return Viewer && Viewer->GetImplantsVisible(); }

void TRQCustomZQMDocument::SetImplantsVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    Viewer->SetImplantsVisible(on);
    if (!on && IsImplantToolActive()) {
        RequestActiveTool(0);
    }
    StateChanged(16);
}

bool TRQCustomZQMDocument::GetMarkersVisible() { return Viewer && Viewer->GetMarkersVisible(); }

void TRQCustomZQMDocument::SetMarkersVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    // Unlike its neighbours, this switch leaves the active tool alone.
    Viewer->SetMarkersVisible(on);
    StateChanged(17);
}

bool TRQCustomZQMDocument::GetRoisVisible() { return Viewer && Viewer->GetRoisVisible(); }

void TRQCustomZQMDocument::SetRoisVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    Viewer->SetRoisVisible(on);
    if (!on && IsRoiToolActive()) {
        RequestActiveTool(0);
    }
    StateChanged(18);
}

bool TRQCustomZQMDocument::GetPseudoColorsVisible() { return Viewer && Viewer->GetPseudoColorsVisible(); }

void TRQCustomZQMDocument::SetPseudoColorsVisible(bool on)
{
    if (!Viewer) {
        return;
    }
    Viewer->SetPseudoColorsVisible(on);
    // SetActiveTool calls this method with true when it selects the ColorPick tool, and that call
    // must not reset the tool; the check on the value keeps the two from working against each
    // other.
    if (!on && GetActiveTool() == 5) {
        RequestActiveTool(0);
    }
    StateChanged(3);
}

void TRQCustomZQMDocument::SetBadPixelCorrection(bool on)
{
    // The code is sent even without a viewer, whereas the visibility setters return early in that
    // case.
    if (Viewer) {
        Viewer->SetBadPixelCorrection(on);
    }
    StateChanged(19);
}

// ---- printing ----

int TRQCustomZQMDocument::GetPrintImageCount()
{
    // Selected positions count when they show an image (an empty projection
    // slot gives no picture), so that the count and the pictures agree.
    int count = 0;
    if (Viewer) {
        const std::vector<bool> selection = Viewer->GetSelection();
        for (int i = 0; i < static_cast<int>(selection.size()); ++i) {
            int width = 0;
            int height = 0;
            // The conditional covers the whole && expression, so a slot adds 1 only when it is
            // selected and shows an image. With three selected slots, one of them empty, the count
            // is 2, and view mode 2 makes it 3 for the picture of the window.
            count += selection[static_cast<std::size_t>(i)] && GetShownImageSize(i, width, height) ? 1 : 0;
        }
    }
    return count + (GetViewMode() == 2 ? 1 : 0);
}

// Builds a new node instead of handing out the stored one, because callers rescale its calibration
// and add references to it. The result is null for an index out of range, for a lookup that throws
// and for an image without info.
CSafePtr<CXmlTreeNode> TRQCustomZQMDocument::CopyShownImageXml(int index)
{
    CSafePtr<CImageSeries> shown = GetShownSeries();
    if (!shown.Get() || index < 0 || index >= static_cast<int>(shown->GetImageCount())) {
        return {};
    }
    CSafePtr<CXmlTreeNode> info;
    try {
        info = shown->GetImageInfo(static_cast<unsigned>(index));
    } catch (...) {
        info.Reset();
    }
    return info.Get() ? CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*info)) : CSafePtr<CXmlTreeNode>();
}

bool TRQCustomZQMDocument::GetShownImageSize(int index, int& width, int& height)
{
    // Both sizes are cleared first, so a false result comes with 0 x 0 and not with leftovers of
    // the caller.
    width = 0;
    height = 0;
    CSafePtr<CImageSeries> shown = GetShownSeries();
    if (!shown.Get() || index < 0 || index >= static_cast<int>(shown->GetImageCount())) {
        return false;
    }
    CSafePtr<CImage> image;
    try {
        image = shown->GetImage(static_cast<unsigned>(index));
    } catch (...) {
        image.Reset();
    }
    if (!image.Get() || (image->info.Get() && IsNonExistingImage(image->info))) {
        return false;
    }
    width = static_cast<int>(image->width);
    height = static_cast<int>(image->height);
    return true;
}

// Adapts the stored pixel or voxel size to a picture with another resolution. A factor is the
// number of image pixels that one picture pixel covers: with 0.5, a width of 0.1 becomes 0.05. The
// calibrated flag is written back as it was read, and an image without a stored size stays
// untouched.
void TRQCustomZQMDocument::ScaleCalibration(const CSafePtr<CXmlTreeNode>& imageXml, double xFactor, double yFactor)
{
    if (!imageXml.Get()) {
        return;
    }
    // The leading :: is needed because the class has its own GetImageModality without arguments,
    // which would hide the free function here.
    if (::GetImageModality(imageXml) == rqitProjection) {
        double width = 0.0;
        double height = 0.0;
        bool calibrated = false;
        if (GetPixelSize(imageXml, width, height, calibrated)) {
            SetPixelSize(imageXml, width * xFactor, height * yFactor, calibrated);
        }
        return;
    }
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool calibrated = false;
    if (GetVoxelSize(imageXml, x, y, z, calibrated)) {
        SetVoxelSize(imageXml, x * xFactor, y * yFactor, z * xFactor, calibrated);
    }
}

void TRQCustomZQMDocument::AddPrintReferences(CXmlTreeNode& element)
{
    tXmlTreeNodePtr& references = element.GetOrAddChild("referencies");
    if (Patient.Get()) {
        // This has to run before GetXml, so that the text taken from the patient includes the node
        // it writes.
        Patient->WriteGuidNode();
        ReplaceReference(*references, "patient_data", "patient", Patient->GetXml());
    }
    if (Study.Get()) {
        ReplaceReference(*references, "study_data", "study", Study->GetXml());
    }
    CSafePtr<CXmlTreeNode> seriesXml;
    // Each of the three records is optional; one that is missing is left out and does not stop the
    // printing.
    if (GetSeriesXml(seriesXml) && seriesXml.Get()) {
        ReplaceReference(*references, "series_data", "image_series", seriesXml->GetXml());
    }
}

// Collects the pictures for the printer with their XML: in view mode 2 the window first, as kind
// 2, then the selected images in index order, as kind 0. Pictures that cannot be made are skipped,
// and the result is false only when the list ends up empty.
bool TRQCustomZQMDocument::GetPrintImages(std::vector<TRQPrintBitmap>& images)
{
    images.clear();
    if (!Viewer) {
        return false;
    }
    DocumentBusyStart();
    // The viewer writes its current state into the image XML first, because the copies taken below
    // would otherwise carry older values.
    Viewer->UpdateImageXml();
    if (GetViewMode() == 2) {
        const CSafePtr<CImage> window = Viewer->GetWindowPicture();
        if (window.Get()) {
            CXmlTreeNode element("image");
            int first = 0;
            // With 0 and -1 the loop below does not run at all if the viewer leaves the range
            // unset.
            int last = -1;
            Viewer->GetVisibleRange(first, last);
            const bool onlyBookmarked = Viewer->GetDisplayOnlyBookmarked();
            // Rounding keeps tiny deviations from counting as a zoom: 100.00001 gives 1000000 and
            // is treated as 100 %, while 50 gives 500000 and scales. A zoom of 0 is excluded
            // because it is a divisor below.
            const double zoom = Viewer->GetZoomPercent();
            // The zoom counts in 1/10000 %; only a zoom other than 100 % scales.
            const bool zoomed = std::llround(zoom * 10000.0) != 1000000 && zoom > 0.0;
            // A negative first index is raised to 0, and slots without XML are passed over inside
            // the loop.
            for (int i = std::max(first, 0); i <= last; ++i) {
                if (onlyBookmarked && !Viewer->GetImageBookmarked(i)) {
                    continue;
                }
                CSafePtr<CXmlTreeNode> copy = CopyShownImageXml(i);
                if (!copy.Get()) {
                    continue;
                }
                if (zoomed) {
                    // At a zoom of 200 % a screen pixel covers half an image pixel, so the factor
                    // is 100 / 200 = 0.5.
                    ScaleCalibration(copy, 100.0 / zoom, 100.0 / zoom);
                }
                element.AppendNode(copy);
            }
            AddPrintReferences(element);
            TRQPrintBitmap picture;
            picture.Kind = 2;
            picture.Bitmap = window;
            picture.Xml = element.GetXml();
            images.push_back(picture);
        }
    }
    const std::vector<bool> selection = Viewer->GetSelection();
    for (int i = 0; i < static_cast<int>(selection.size()); ++i) {
        int width = 0;
        int height = 0;
        // The same test as in GetPrintImageCount; both have to change together, or the announced
        // number and the delivered pictures drift apart.
        if (!selection[static_cast<std::size_t>(i)] || !GetShownImageSize(i, width, height)) {
            continue;
        }
        // An image with both sides up to 255 is requested at 256 x 256; one side above that is
        // enough for the entire picture, so 256 x 100 is not resized here.
        const CSafePtr<CImage> bitmap =
            width > 255 || height > 255 ? Viewer->GetEntirePicture(i) : Viewer->GetSizedPicture(i, 256, 256);
        if (!bitmap.Get()) {
            continue;
        }
        CSafePtr<CXmlTreeNode> xml = CopyShownImageXml(i);
        // An image without XML is still printed; the bare element gives the references below a
        // place to go.
        if (!xml.Get()) {
            xml = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        }
        const int bitmapWidth = static_cast<int>(bitmap->width);
        const int bitmapHeight = static_cast<int>(bitmap->height);
        // Image size over picture size gives the factor: an image 128 pixels wide in a picture 256
        // wide yields 0.5. The check for positive sizes keeps the division from meeting zero.
        if (bitmapWidth > 0 && bitmapHeight > 0 && (bitmapWidth != width || bitmapHeight != height)) {
            ScaleCalibration(xml, static_cast<double>(width) / bitmapWidth,
                             static_cast<double>(height) / bitmapHeight);
        }
        AddPrintReferences(*xml);
        TRQPrintBitmap picture;
        picture.Kind = 0;
        picture.Bitmap = bitmap;
        picture.Xml = xml->GetXml();
        images.push_back(picture);
    }
    DocumentBusyEnd();
    return !images.empty();
}

// ---- burned-picture export ----

bool TRQCustomZQMDocument::ExportWindow() { return ExportBurnedImage(true); }

bool TRQCustomZQMDocument::ExportEntireImage() { return ExportBurnedImage(false); }

// Asks for the target file, burns the picture, writes its metadata and passes it to
// OnExportImages. The window picture gets fresh metadata, while a single image starts from that of
// its source.
bool TRQCustomZQMDocument::ExportBurnedImage(bool window)
{
    const std::string method = "ExportBurnedImage";
    CSafePtr<CXmlTreeNode> seriesXml;
    // The result may be ignored because the only direct reader, datesFromSeries, checks the
    // pointer itself and then writes an empty date and time.
    GetSeriesXml(seriesXml);
    TRQExportParams params;
    params.Title = Translate("Export");
    params.Kind = rqekSingleImage;
    params.ImageDescriptors.push_back(TRQImageFormatDescriptor(2, 3, 8, 3, 100, 100, 1, false));
    params.DialogOptionSetA = 0;
    params.DialogOptionSetB = 0;
    params.Anonymous = false;
    params.FileName = MakeExportFileName(Patient, seriesXml, false);
    // The name is put together from the parameters passed in, not from captured values, so it
    // follows a folder, name or extension chosen later. The file name near the end is built in the
    // same way and must stay in step.
    params.OnGetFileNames = [](const TRQExportParams& p, std::vector<std::string>& names) {
        names.clear();
        names.push_back(p.Folder + p.FileName + p.Extension);
    };
    // A cancelled choice and a missing handler both end quietly, before the busy state starts and
    // without an error message.
    if (!OnSelectExportFile || !OnSelectExportFile(this, params)) {
        return false;
    }
    DocumentBusyStart();
    CSafePtr<CImage> picture;
    // Without a selection this stays -1 and no picture is made, so the export ends in the burning
    // error below.
    int selected = -1;
    if (Viewer) {
        if (window) {
            picture = Viewer->GetWindowPicture();
        } else {
            selected = Viewer->GetLastSelectedIndex();
            if (selected >= 0) {
                picture = Viewer->GetEntirePicture(selected);
            }
        }
    }
    if (!picture.Get()) {
        DoError(FormError("Export failed. Image could not be created.", method, "Burning failed."));
        // Each return after DocumentBusyStart needs its own DocumentBusyEnd.
        DocumentBusyEnd();
        return false;
    }
    CSafePtr<CImage> image;
    try {
        image = picture;
        // If this throws, the pointer is cleared and the failure is reported below as a failed
        // conversion.
        image->SetOrientation(7);
    } catch (...) {
        image.Reset();
    }
    if (!image.Get()) {
        DoError(FormError("Export failed. Image could not be created.", method, "Conversion failed."));
        DocumentBusyEnd();
        return false;
    }

    // The date and time of the series, without a type.
    auto datesFromSeries = [&seriesXml](const CSafePtr<CXmlTreeNode>& info) {
        std::string date;
        std::string time;
        std::string kind;
        if (seriesXml.Get()) {
            GetSeriesDateTime(seriesXml, date, time, kind);
        }
        SetImageDateTime(info, date, time, "");
    };
    if (window) {
        // The window can show several images at once, so no single image's metadata would fit;
        // only the date of the series is taken over.
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        datesFromSeries(image->info);
    } else {
        if (Viewer) {
            // The source XML has to be current before it is copied, as its processing settings
            // decide what remains after the reset below.
            Viewer->UpdateImageXml();
        }
        const CSafePtr<CXmlTreeNode> source = CopyShownImageXml(selected);
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        if (source.Get()) {
            image->info->ParseXml(source->GetXml());
        } else {
            datesFromSeries(image->info);
        }
        int width = 0;
        int height = 0;
        // For a slot that shows no image, the width and height from the source XML stay as they
        // are.
        if (GetShownImageSize(selected, width, height)) {
            tXmlTreeNodePtr& general = image->info->GetOrAddChild("general");
            general->SetAttributeChildValue("width", std::to_string(width));
            general->SetAttributeChildValue("height", std::to_string(height));
        }
    }
    SetImageModality(image->info, static_cast<TRQImageType>(GetImageModality()));
    // The result is derived from another image, so it is marked as not original and gets its own
    // GUID; the entire image would otherwise keep the one copied from its source.
    SetOriginalFlag(image->info, false);
    SetNewImageGuid(image);
    if (!window) {
        if (const tXmlTreeNodePtr references = image->info->GetChild("referencies"); references.Get()) {
            image->info->RemoveNode(references);
        }
        // What was burned into the picture leaves the processing; what was
        // hidden keeps its settings.
        TProcessingKeepSet keep;
        // Drawings, measurements, implants and markers share one keep entry. If just one of them
        // is visible, it has been burned in and the overlays of all four are reset.
        if (!GetDrawingsVisible() && !GetMeasurementsVisible() && !GetImplantsVisible() && !GetMarkersVisible()) {
            keep << pkOverlays;
        }
        if (!GetRoisVisible()) {
            keep << pkRois;
        }
        if (!GetPseudoColorsVisible()) {
            keep << pkPseudoColors;
        }
        ResetImageProcessing(image->info, keep);
        CSafePtr<CXmlTreeNode> tempData;
        ExtractImageTempData(image->info, tempData);
    }
    const std::string fileName = params.Folder + params.FileName + params.Extension;
    // Without a handler nothing is written and the result is false.
    const bool written =
        OnExportImages && OnExportImages(this, fileName, params, Patient, Study, GetSeriesPtr(), image);
    DocumentBusyEnd();
    return written;
}

// ---- deleting ----

bool TRQCustomZQMDocument::DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted,
                                        bool& closeForm)
{
    dropped.clear();
    deleted.clear();
    closeForm = false;
    // The question comes first, so all lists are still empty and closeForm is false when the user
    // declines.
    const int answer = docmsg::Show(Translate("Are you sure you want to delete selected image?"),
                                    docmsg::Confirmation, docmsg::Yes | docmsg::No);
    if (answer != docmsg::ResultYes) {
        return false;
    }
    const std::string guid = GetSeriesGuidText();
    if (guid.empty()) {
        return false;
    }
    dropped.push_back(guid);
    // This method only names the series; removing it is left to the caller. With save status 0 the
    // GUID appears in dropped alone, with another status in both lists.
    if (GetSaveStatus() != 0) {
        deleted.push_back(guid);
    }
    closeForm = true;
    return true;
}

// ---- panorama association ----

bool TRQCustomZQMDocument::ChangePanoramaAssociation(bool associate)
{
    const std::string vtStudy = GetVTStudyGuid();
    if (vtStudy.empty()) {
        return false;
    }
    // Waiting reconstruction tasks block both directions, associating as well as removing.
    if (HasReconstructionTasks(vtStudy)) {
        Warn(associate ? "Panoramic image cannot be associated while there are any VT reconstruction tasks in the "
                         "queue using this VT study."
                       : "Association cannot be removed while there are any VT reconstruction tasks in the queue "
                         "using this VT study.");
        return false;
    }
    // While this lives, VTStudyChanged returns at once, so a notice triggered by our own change
    // does not start a second update; the flag and the actions are brought up to date below
    // instead.
    TBusyFlag busy(AssociationBusy);
    bool changed = false;
    if (associate) {
        std::string panorama;
        changed = AssociatePanorama(vtStudy, panorama);
    } else {
        changed = RemovePanoramaAssociation(vtStudy);
    }
    // A failed change leaves the remembered association and the enabled actions as they were.
    if (changed) {
        PanoramaAssociated = associate;
        UpdateEnabledActions();
    }
    return changed;
}

void TRQCustomZQMDocument::VTStudyChanged(const std::string& vtStudyGuid)
{
    if (AssociationBusy || !Loaded) {
        return;
    }
    const std::string own = GetVTStudyGuid();
    // The order matters: the association is looked up only when the changed study is our own, and
    // the actions are recomputed only when that lookup gave a new answer.
    if (!own.empty() && GuidTextEqual(own, vtStudyGuid) && UpdatePanoramaAssociation()) {
        UpdateEnabledActions();
    }
}

bool TRQCustomZQMDocument::AssociateWithPanorama() { return ChangePanoramaAssociation(true); }

bool TRQCustomZQMDocument::RemovePanAssociation() { return ChangePanoramaAssociation(false); }

// ---- moving the series ----

bool TRQCustomZQMDocument::MoveSeriesToStudy(const CSafePtr<CStudy>& target, std::vector<std::string>& changedStudies)
{
    CSafePtr<CImageSeries> series = GetSeriesPtr();
    if (!series.Get() || !target.Get()) {
        return false;
    }
    const std::string targetGuid = RecordGuidText(target);
    // Read now, because Study is replaced after a successful move and the old GUID would then be
    // lost.
    const std::string ownGuid = RecordGuidText(Study);
    switch (ZQMMoveSeriesStep(IsReadOnly(), GuidTextEqual(targetGuid, ownGuid), GetSaveStatus())) {
    case TZQMMoveStep::Refused:
        Warn("Series is in read only state and cannot be moved.");
        return false;
    case TZQMMoveStep::Nothing:
        // Having nothing to move counts as success and leaves changedStudies untouched.
        return true;
    default:
        break;
    }
    // Both studies are listed before the move, so they remain in the list when it returns false.
    changedStudies.push_back(ownGuid);
    changedStudies.push_back(targetGuid);
    // The base class carries out the move; the document's own Study follows only on success, so it
    // keeps matching the place of the series.
    const bool moved = TRQImageDocument::MoveSeriesToStudy(series, targetGuid, target, true);
    if (moved) {
        Study = target;
    }
    return moved;
}

// ---- implant names and thumbnail ----

bool TRQCustomZQMDocument::GetSelectedImplantInfo(std::string& implantName, std::string& groupName)
{
    implantName.clear();
    groupName.clear();
    int kind = 0;
    std::string xml;
    // GetSelectedGraphic fills kind before it is compared, so the order of the conditions has to
    // stay. A graphic of another kind than 12 gives no names.
    if (!Viewer || !Viewer->GetSelectedGraphic(kind, xml) || kind != 12) {
        return false;
    }
    CXmlTreeNode graphic;
    if (xml.empty() || !graphic.ParseXml(xml)) {
        return false;
    }
    implantName = TrimXmlText(graphic.GetAttributeChildValue("displayname"));
    groupName = TrimXmlText(graphic.GetAttributeChildValue("ImplantGroupDisplayName"));
    // One name is enough: a blank display name with a filled group name still returns true.
    return !implantName.empty() || !groupName.empty();
}

bool TRQCustomZQMDocument::SelectAllImages()
{
    if (!Viewer) {
        return false;
    }
    Viewer->SelectAll();
    return true;
}

bool TRQCustomZQMDocument::CreateThumbnail(CSafePtr<CImage>& thumbnail)
{
    // Without a viewer the caller's pointer is cleared, so an old thumbnail cannot pass for a new
    // one.
    thumbnail = Viewer ? Viewer->GetThumbnail() : CSafePtr<CImage>();
    return thumbnail.Get() != nullptr;
}
