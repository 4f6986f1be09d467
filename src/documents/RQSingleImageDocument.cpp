/*
 * Keeps one image, together with its series, study and patient records, behind a view that draws
 * it, and passes changes both ways between the records and that view. One of the two initializers
 * fills the records, sets up the view, marks the document as loaded and then refreshes the
 * capabilities. The image's info XML is the state shared by nearly everything here: before it is
 * read, copied, saved or stored, UpdateImageXml is called for the view. View events, setters and
 * image operations report through StateChanged with numeric codes, and edits move a saved series
 * to the changed state. Saving, storing, exporting and calibrating work on images or record copies
 * taken from the view and bring their results back into the info XML afterwards.
 */
#include "documents/RQSingleImageDocument.h"

#include "documents/DocumentMessages.h"
#include "documents/ImageFormCaption.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/SeriesFunctions.h"
#include "database/Study.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/XrayModality.h"
#include "metadata/ImageFlags.h"
#include "database/ExportedImages.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/DateTimeConv.h"
#include "metadata/ToothTable.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kSingleImageComponent = "TRQImageForm";
// Damaged pictures are reported in the name of the form base.

CSafePtr<CXmlTreeNode> ImageXml(const CSafePtr<CImage>& image)
{
    // A missing image gives a null node, so callers can pass the result straight on without
    // testing the image first.
    return image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
}

CSafePtr<CXmlTreeNode> SeriesXml(const CSafePtr<CImageSeries>& series)
{
    return series.Get() ? series->GetInfo() : CSafePtr<CXmlTreeNode>();
}

// The first (unchanged) fiducial calibration is kept in the series XML.
bool HasFirstFiducialCalibration(const CSafePtr<CXmlTreeNode>& seriesXml)
{
    if (!seriesXml.Get())
        return false;
    const tXmlTreeNodePtr fiducials = seriesXml->GetChild("fiducials");
    if (!fiducials.Get())
        return false;
    const tXmlTreeNodePtr original = fiducials->GetChild("orig_calibration_file");
    // Both levels must exist: an orig_calibration_file node without a calibration child counts as
    // no kept calibration.
    return original.Get() && original->GetChild("calibration").Get();
}

// Reads an integer attribute child of device_data; -1 when missing or no integer.
int DeviceDataInt(const CSafePtr<CImage>& image, const std::string& name)
{
    if (!image.Get() || !image->info.Get())
        return -1;
    const CXmlTreeNode copy(*image->info);
    const tXmlTreeNodePtr device = copy.GetChild("device_data");
    if (!device.Get())
        return -1;
    std::size_t pos = 0;
    // pos receives the index of the match and is read only after FindChild has reported success.
    if (!device->FindChild(name, true, nullptr, 0, pos))
        return -1;
    int value = 0;
    // Text that is no integer gives -1 too, so a caller cannot tell a missing value from an
    // unreadable one, or from a stored -1.
    if (!TryParseInt(device->GetChildAt(pos)->GetValue(), value))
        return -1;
    return value;
}

// Replaces the info XML of target by a parsed copy of source's.
void CopyInfoXml(const CSafePtr<CImage>& source, const CSafePtr<CImage>& target)
{
    // The test for the same object matters because the working image and the original image of a
    // view can be one and the same; then there is nothing to copy.
    if (!source.Get() || !target.Get() || source.Get() == target.Get() || !source->info.Get())
        return;
    if (!target->info.Get())
        target->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    // The existing node object is refilled, not exchanged, so whoever already holds the target's
    // info pointer sees the new content.
    target->info->ParseXml(source->info->GetXml());
}

}  // namespace

TRQSingleImageDocument::TRQSingleImageDocument() = default;

TRQSingleImageDocument::~TRQSingleImageDocument()
{
    // The list holds pointers to other windows; clearing it forgets them without closing them. The
    // records are then released from the image up to the patient. The view is not deleted here.
    LinkedForms.clear();
    Image.Reset();
    Series.Reset();
    Study.Reset();
    Patient.Reset();
}

// Stores the pointer and gives the view neutral settings that hold until an image is known;
// passing null detaches the view. Attach it before initializing, because the initializers are what
// hand the series to the view through SetUpView, which also replaces several of these settings
// with values derived from the image.
void TRQSingleImageDocument::AttachView(IRQDocumentView* view)
{
    View = view;
    if (!View)
        return;
    View->SetViewOnly(false);
    View->SetShowOverlayInfo(false);
    View->SetForceToGrayscale(true);
    View->SetKeepOriginalImage(true);
    View->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
}

// ---- set-up ----

void TRQSingleImageDocument::SetUpView(bool copyFromSource, IRQDocumentView* source)
{
    // Needs a non-null View, and a non-null source when copyFromSource is true; both initializers
    // check this before calling. The display flags are worked out from the XML and set before the
    // picture goes into the view.
    const CSafePtr<CXmlTreeNode> imageXml = ImageXml(Image);
    const CSafePtr<CXmlTreeNode> seriesXml = SeriesXml(Series);
    const TRQImageType modality = ::GetImageModality(imageXml);
    // Remembered for GetLastCapturedImageInfo, which answers only for images that came from a
    // capture device.
    FromCaptureDevice = IsCaptureDeviceSource(::GetSeriesReceivedFrom(seriesXml));
    View->SetForceToGrayscale(modality != rqitPhoto);
    // The original pixels are kept just for a series that has not been saved yet; this replaces
    // the setting made in AttachView.
    View->SetKeepOriginalImage(GetSeriesSaveStatus(seriesXml) == rqsvUnsaved);
    View->SetViewOnly(!Active);
    View->SetFitToView(!IsSlashEProgramMsg(imageXml));
    View->SetDisplayColorInformation(modality == rqitReconstruction);
    if (copyFromSource)
        View->CopyFrom(*source);
    else
        View->SetImageSeries(Series, 0);
    // Adopt the image object the view really shows, so that later changes to Image->info and to
    // the shown picture concern the same object. If the view shows nothing, the image found by the
    // initializer stays.
    CSafePtr<CImage> shown = View->GetCurrentImage();
    if (shown.Get())
        Image = shown;
    if (Image.Get())
        SetAspectRatio(static_cast<int>(Image->width), static_cast<int>(Image->height));
    // Read back from the view instead of reusing the value set above, because the picture or the
    // other view's state has been taken over in between.
    SetKeepAspectRatio(View->GetFitToView());
    if (!copyFromSource)
        ImageViewCreated(View);
    UpdateCaptionAndOverlay();
    SetCaptionColorGroup(GetPatientGuidText());
    StateChanged(5);
}

// Loads the first image of the series. A document that is already loaded refuses and keeps its
// content; Clear makes it ready for another series. A null series is no failure: the document then
// counts as loaded with a null Image.
bool TRQSingleImageDocument::Initialize(CSafePtr<CPatient> patient, CSafePtr<CStudy> study,
                                        CSafePtr<CImageSeries> series)
{
    if (Loaded)
        return false;
    bool ok = false;
    try {
        Patient = patient;
        Study = study;
        Series = series;
        // Fetching the image can throw. The exception is reported and ok stays false, so the
        // records assigned so far are dropped again by Clear below.
        Image = series.Get() ? series->GetImage(0) : CSafePtr<CImage>();
        ok = true;
    } catch (...) {
        ReportException(kSingleImageComponent, "Initialize", "");
    }
    // Set-up runs while Loaded is still false, so modification events the view raises in the
    // meantime do not mark the series as changed.
    if (ok && View)
        SetUpView(false, nullptr);
    if (!ok)
        Clear();
    else
        ImageLoaded();
    // Done after a failure as well: the window still appears, with the capabilities of a document
    // that has no image.
    UpdateCapabilities();
    ShowForm();
    if (ok)
        ReportDamagedImage(Image, kSingleImageComponent, "Initialize");
    return ok;
}

// Takes series and image from another view instead of fetching them from the series, so the new
// window continues with the picture that view is showing. Returns false and changes nothing when a
// document is already loaded or source is null.
bool TRQSingleImageDocument::InitializeFromImageView(IRQDocumentView* source, CSafePtr<CPatient> patient,
                                                     CSafePtr<CStudy> study)
{
    if (Loaded || !source)
        return false;
    Patient = patient;
    Study = study;
    Series = source->GetImageSeries();
    Image = source->GetCurrentImage();
    if (View)
        SetUpView(true, source);
    ImageLoaded();
    UpdateCapabilities();
    ShowForm();
    return true;
}

CSafePtr<CImage> TRQSingleImageDocument::GetImage()
{
    // This is more than a plain getter: the XML is updated first, and the caller then receives the
    // document's own image, not a duplicate.
    UpdateImageXml(View);
    return Image;
}

// Returns the image XML with the patient, study and series records embedded under "referencies".
// The work is done on a copy, so the embedded records end up in the returned text and not in the
// image's own XML. Without image XML the text is empty.
std::string TRQSingleImageDocument::GetImageXmlWithReferences()
{
    if (!Image.Get() || !Image->info.Get())
        return {};
    UpdateImageXml(View);
    CXmlTreeNode copy(*Image->info);
    tXmlTreeNodePtr& references = copy.GetOrAddChild("referencies");
    // Handles one record, for example "patient" inside "patient_data". When the record is missing,
    // the whole data node goes, so that details left over from an earlier owner of the image
    // cannot stay in the result.
    auto replace = [&references](const std::string& dataName, const std::string& recordName, bool present,
                                 const std::string& xml) {
        if (!present) {
            const tXmlTreeNodePtr data = references->GetChild(dataName);
            if (data.Get())
                references->RemoveNode(data);
            return;
        }
        tXmlTreeNodePtr& data = references->GetOrAddChild(dataName);
        // The old record is removed before the new one is appended; otherwise XML that already
        // carries references would end up with two.
        const tXmlTreeNodePtr old = data->GetChild(recordName);
        if (old.Get())
            data->RemoveNode(old);
        tXmlTreeNodePtr record(new CXmlTreeNode(recordName));
        record->ParseXml(xml);
        data->AppendNode(record);
    };
    // Arguments are evaluated before the call, so the text argument needs its own null test; the
    // flag before it does not protect the pointer.
    replace("patient_data", "patient", Patient.Get() != nullptr, Patient.Get() ? Patient->GetXml() : "");
    replace("study_data", "study", Study.Get() != nullptr, Study.Get() ? Study->GetXml() : "");
    replace("series_data", "image_series", Series.Get() && Series->GetInfo().Get(),
            Series.Get() && Series->GetInfo().Get() ? Series->GetInfo()->GetXml() : "");
    return copy.GetXml();
}

void TRQSingleImageDocument::UpdateCaption()
{
    // Without a series or an image the caption becomes empty, which also wipes the title of a
    // document that has been emptied.
    std::string caption;
    if (Series.Get() && Image.Get()) {
        TRQCaptionOptions options;
        options.AmericanTeethNumbers = AmericanTeethNumbers;
        options.ExposureInImage = ExposureInImage;
        caption = BuildImageFormCaption(Image->info, Series->GetInfo(), options);
    }
    Caption = caption;
    SetCaptionText(Caption);
    StateChanged(46);
}

void TRQSingleImageDocument::UpdateInfoOverlay()
{
    // The overlay switch follows from the text: if no text comes out, the overlay is turned off,
    // so no empty overlay remains on the picture.
    std::string text;
    if (Image.Get()) {
        TRQCaptionOptions options;
        options.AmericanTeethNumbers = AmericanTeethNumbers;
        options.ExposureInImage = ExposureInImage;
        text = BuildImageInfoOverlayText(Image->info, options);
    }
    if (View) {
        View->SetOverlayText(0, text);
        View->SetShowOverlayInfo(!text.empty());
    }
}

void TRQSingleImageDocument::UpdateCaptionAndOverlay()
{
    UpdateCaption();
    UpdateInfoOverlay();
}

// Moves a saved series to changed. An unsaved series keeps its status, because later steps rely on
// it to know that the series is not stored yet, and a changed one needs no second transition.
// Before loading is complete the call is ignored.
void TRQSingleImageDocument::MarkSeriesChanged()
{
    if (!Loaded)
        return;
    if (Series.Get() && GetSeriesSaveStatus(Series->GetInfo()) == rqsvSaved) {
        SetSeriesSaveStatus(Series->GetInfo(), rqsvChanged);
        // Code 12 makes the override of StateChanged refresh the capabilities, which is needed
        // because saving has just become possible. Code 10 below goes out for every modification.
        if (Active)
            StateChanged(12);
    }
    StateChanged(10);
}

// Replaces a tool that does not suit the current image or view mode. Point passes every test here,
// so a request for it that comes back through SetActiveTool ends there instead of going round
// again.
void TRQSingleImageDocument::ValidateActiveTool()
{
    if (!Active || !View)
        return;
    const int tool = View->GetActiveTool();
    if (tool == rqtool::ColorPick)
        SetPseudoColorsVisible(true);
    // Panning needs a picture that can be moved; one fitted to the view is visible as a whole.
    if (tool == rqtool::Pan && View->GetFitToView())
        RequestActiveTool(rqtool::Point);
    // Example: with Calibrate active on an image that is not measurable, Point is requested; on a
    // measurable image the tool stays.
    if (!IsMeasurableImage(ImageXml(Image)) &&
        (tool == rqtool::Angle || tool == rqtool::FreeAngle || tool == rqtool::MultiLineMeasure || tool == rqtool::Calibrate))
        RequestActiveTool(rqtool::Point);
}

// Collects the study data entries known for this series and answers true as soon as one of them
// has reconstruction tasks. No series or no entries means false.
bool TRQSingleImageDocument::IsUsedByReconstructionTask()
{
    if (!Series.Get())
        return false;
    std::vector<std::string> list;
    if (!GetVTStudyData(RecordGuidText(Series), list))
        return false;
    for (const auto& entry : list)
        if (HasReconstructionTasks(entry))
            return true;
    return false;
}

// Provides a series and an image for a calibration command to work on. The image comes from the
// view's original if there is one, otherwise the series is loaded again by its GUID. When this
// returns false the outputs must not be used, since seriesCopy can be filled while imageCopy is
// null.
bool TRQSingleImageDocument::PrepareCalibrationCopy(CSafePtr<CImageSeries>& seriesCopy, CSafePtr<CImage>& imageCopy)
{
    seriesCopy.Reset();
    imageCopy.Reset();
    if (!Image.Get() || !IsPanoramaVtsProgram(Image->info) || !View || !Series.Get())
        return false;
    UpdateImageXml(View);
    CSafePtr<CImage> original = View->GetOriginalImage();
    if (original.Get()) {
        seriesCopy = CSafePtr<CImageSeries>(new CImageSeries(Series->GetGuid()));
        // The copy gets its own info node, so the command can change the series data without
        // touching the document's series. The image is not duplicated here: imageCopy is the
        // view's original image itself.
        seriesCopy->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*Series->GetInfo()));
        imageCopy = original;
        seriesCopy->AddImage(imageCopy);
    } else if (LoadSeriesByGuid(View->GetSeriesGuidText(), seriesCopy, false) && seriesCopy.Get()) {
        // The reloaded series may be behind what is on screen, so it receives the document's
        // current series info, and further down the image gets the XML of the image being shown.
        seriesCopy->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*Series->GetInfo()));
        try {
            imageCopy = seriesCopy->GetImage(0);
        } catch (...) {
            // A picture that cannot be loaded is treated as not available, which makes the
            // function return false.
            imageCopy.Reset();
        }
        CSafePtr<CImage> current = View->GetCurrentImage();
        if (imageCopy.Get() && current.Get() && current->info.Get())
            imageCopy->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*current->info));
    }
    return seriesCopy.Get() && imageCopy.Get();
}

// Brings the result of a calibration command back: the series info first, then the image XML for
// the shown and the original image. The series receives a new info node, so a node pointer fetched
// earlier from Series->GetInfo() no longer belongs to it.
bool TRQSingleImageDocument::ApplyCalibrationCopy(const CSafePtr<CImageSeries>& seriesCopy,
                                                  const CSafePtr<CImage>& imageCopy)
{
    if (!seriesCopy.Get() || !imageCopy.Get() || !Series.Get() || !View)
        return false;
    Series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*seriesCopy->GetInfo()));
    CSafePtr<CImage> current = View->GetCurrentImage();
    CopyInfoXml(imageCopy, current);
    CSafePtr<CImage> original = View->GetOriginalImage();
    if (original.Get() && original.Get() != current.Get())
        CopyInfoXml(imageCopy, original);
    // Comes last, because the view is to read the XML that has just been replaced.
    View->UpdateFromImageXml();
    return true;
}

bool TRQSingleImageDocument::HandleDeleteKey()
{
    if (HasCapability(fac_OLGDeleteSelected))
        DeleteSelectedGraphic();
    // The key counts as handled even when no graphic could be deleted.
    return true;
}

// ---- view events ----

void TRQSingleImageDocument::ViewMouseLeave()
{
    CursorInside = false;
    CursorPixel = {};
    CursorValue = 0;
    if (Active)
        StateChanged(9);
}

void TRQSingleImageDocument::ViewImageModified()
{
    MarkSeriesChanged();
    // The navigator's picture shows the display's greys: a new window/level
    // (or any other change of the shown image) gives it a new picture.
    if (Loaded && Active)
        StateChanged(5);
}

void TRQSingleImageDocument::ViewToolChanged()
{
    if (!Active)
        return;
    for (int code : {0, 2, 3, 11, 14, 15, 16, 17, 18, 19})
        StateChanged(code);
}

void TRQSingleImageDocument::ViewZoomChanged()
{
    if (Active)
        StateChanged(6);
}

void TRQSingleImageDocument::ViewMouseMove(bool inside, int value, int x, int y)
{
    CursorInside = inside;
    CursorPixel = {x, y};
    CursorValue = value;
    // Sent for inactive windows too, so the pixel readout can follow the cursor across a window
    // that has no focus.
    StateChanged(9);
}

void TRQSingleImageDocument::ViewCalibrate()
{
    if (View)
        View->UpdateImageXml();
}

void TRQSingleImageDocument::ViewImageGeometryChanged()
{
    if (Image.Get())
        SetAspectRatio(static_cast<int>(Image->width), static_cast<int>(Image->height));
}

void TRQSingleImageDocument::ViewImageMouseDown()
{
    if (!Active)
        RequestActivation();
}

void TRQSingleImageDocument::ViewFilterProgress(int percent)
{
    if (!Active)
        return;
    FilterProgress = percent;
    StateChanged(20);
}

void TRQSingleImageDocument::ViewGraphicSelectionChanged()
{
    if (!Active)
        return;
    for (int code : {21, 22, 29})
        StateChanged(code);
}

void TRQSingleImageDocument::ViewOverlayDialogClosed()
{
    // Text and Calibrate are finished by their dialog, so this is where they give way to Point.
    // ViewGraphicAdded leaves exactly these two alone, since switching already when the graphic is
    // added would end the tool too early.
    const int tool = GetActiveTool();
    if (tool == rqtool::Text || tool == rqtool::Calibrate)
        RequestActiveTool(rqtool::Point);
}

void TRQSingleImageDocument::ViewGraphicAdded()
{
    const int tool = GetActiveTool();
    if (tool != rqtool::Text && tool != rqtool::Calibrate)
        RequestActiveTool(rqtool::Point);
}

// Turns the cropped picture into an image of its own: it inherits the descriptive values of the
// shown image, gets a new GUID and is opened as a new unsaved series in the same study. The
// current document keeps its image.
void TRQSingleImageDocument::ViewImageCropped(const CSafePtr<CImage>& cropped)
{
    if (!cropped.Get() || !View)
        return;
    UpdateImageXml(View);
    CSafePtr<CImage> current = View->GetCurrentImage();
    if (!current.Get() || !current->info.Get())
        return;
    // A snapshot of the shown image's XML, read by all the copying steps below.
    const CSafePtr<CXmlTreeNode> source(new CXmlTreeNode(*current->info));
    if (!cropped->info.Get())
        cropped->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    const CSafePtr<CXmlTreeNode>& target = cropped->info;
    std::string date, time, type;
    GetImageDateTime(source, date, time, type);
    SetImageDateTime(target, date, time, type);
    SetImageModality(target, ::GetImageModality(source));
    SetNewImageGuid(cropped);
    SetOriginalFlag(target, ::GetOriginalFlag(source));
    double width = 0, height = 0;
    bool calibrated = false;
    // Cropping cuts pixels away but does not scale them, so the pixel size stays valid. For
    // example, at 0.1 per pixel a width of 1000 pixels measures 100, and a crop of 400 pixels
    // correctly measures 40.
    if (GetPixelSize(source, width, height, calibrated))
        SetPixelSize(target, width, height, calibrated);
    const tXmlTreeNodePtr processing = source->GetChild("image_processing");
    const tXmlTreeNodePtr element = processing.Get() ? processing->GetChild("image_element") : tXmlTreeNodePtr();
    if (element.Get()) {
        tXmlTreeNodePtr& targetProcessing = target->GetOrAddChild("image_processing");
        const tXmlTreeNodePtr old = targetProcessing->GetChild("image_element");
        // Any image_element the cropped image already has is taken out first, so it does not
        // compete with the one copied from the source.
        if (old.Get())
            targetProcessing->RemoveNode(old);
        targetProcessing->AppendNode(tXmlTreeNodePtr(new CXmlTreeNode(*element)));
    }
    int orientation = 0;
    if (GetImageOrientation(source, orientation))
        SetImageOrientation(target, orientation);

    CSafePtr<CImageSeries> copy = CreateImageSeries(GetStudyGuidText(), cropped);
    if (copy.Get()) {
        // These marks must be set before OpenImageCopy, because the set-up of a document reads
        // origin and save status from this XML. Being unsaved, the copy is subject to the save
        // question when it is closed.
        const CSafePtr<CXmlTreeNode>& xml = copy->GetInfo();
        SetSeriesCreator(xml, rqscCopy);
        SetSeriesReceivedFrom(xml, rqcsImport);
        SetSeriesSaveStatus(xml, rqsvUnsaved);
        SetSeriesReadOnly(xml, false);
        OpenImageCopy(cropped, copy, Study, Patient);
    }
    // Reached also when no series could be created, so the cropping tool is given up in either
    // case.
    RequestActiveTool(rqtool::Point);
    RepaintForm();
}

// ---- records and XML values ----

std::string TRQSingleImageDocument::GetSeriesGuidText()
{
    // With a view attached its GUID decides, not the one of Series; ReloadSeries and
    // ApplySaveDialogResults compare against this value.
    if (View)
        return View->GetSeriesGuidText();
    return RecordGuidText(Series);
}

// The leading :: is needed here and in the methods below, because inside the class the member of
// the same name hides the free function that takes the XML.
int TRQSingleImageDocument::GetImageModality() { return Image.Get() ? ::GetImageModality(Image->info) : 0; }

int TRQSingleImageDocument::GetSeriesReceivedFrom()
{
    return Series.Get() ? ::GetSeriesReceivedFrom(Series->GetInfo()) : 0;
}

int TRQSingleImageDocument::GetStoreStatus() { return ::GetStoreStatus(ImageXml(Image)); }

void TRQSingleImageDocument::SetStoreStatus(int status)
{
    // An unchanged status sends no notification.
    if (!Image.Get() || status == ::GetStoreStatus(Image->info))
        return;
    ::SetStoreStatus(Image->info, static_cast<TRQStoreStatus>(status));
    StateChanged(0);
}

int TRQSingleImageDocument::GetCommitmentStatus() { return ::GetCommitmentStatus(ImageXml(Image)); }

int TRQSingleImageDocument::GetOriginalFlag() { return ::GetOriginalFlag(ImageXml(Image)) ? 1 : 0; }

bool TRQSingleImageDocument::IsCalibrated()
{
    double width = 0, height = 0;
    // Starts as false, which is the answer when no pixel size can be read.
    bool calibrated = false;
    GetPixelSize(ImageXml(Image), width, height, calibrated);
    return calibrated;
}

bool TRQSingleImageDocument::IsEProgramImage() { return IsSlashEProgramMsg(ImageXml(Image)); }
bool TRQSingleImageDocument::IsReadOnly() { return IsSeriesReadOnly(SeriesXml(Series)); }
int TRQSingleImageDocument::GetSaveStatus() { return GetSeriesSaveStatus(SeriesXml(Series)); }

int TRQSingleImageDocument::GetDoseIndex() { return DeviceDataInt(Image, "dose_index"); }
int TRQSingleImageDocument::GetDoseCategory() { return DeviceDataInt(Image, "dose_category"); }

// ---- view properties ----

int TRQSingleImageDocument::GetActiveTool() { return View ? View->GetActiveTool() : rqtool::Point; }

void TRQSingleImageDocument::SetActiveTool(int tool)
{
    if (!View || tool == View->GetActiveTool())
        return;
    // The tool is checked right after it is set, so it may be replaced at once: asking for Pan
    // while the picture is fitted to the view ends in a request for Point. Callers should read the
    // active tool back.
    View->SetActiveTool(tool);
    ValidateActiveTool();
}

void TRQSingleImageDocument::SetShowOverlayInfo(bool on)
{
    if (on == ExposureInImage)
        return;
    // The switch changes how caption and overlay text are built. Whether the overlay is visible is
    // decided later by UpdateInfoOverlay, from the resulting text.
    ExposureInImage = on;
    UpdateCaptionAndOverlay();
    StateChanged(2);
}

TColorMapPtr TRQSingleImageDocument::GetColorMap() { return View ? View->GetColorMap() : TColorMapPtr(); }

void TRQSingleImageDocument::SetColorMap(const TColorMapPtr& map)
{
    if (View)
        View->SetColorMap(map);
    StateChanged(4);
}

void TRQSingleImageDocument::SetUseColorMap(bool on)
{
    if (View) {
        View->SetUseColorMap(on);
        const TColorMapPtr current = View->GetColorMap();
        // rfind with position 0 tests for a prefix: "Default grayscale 2" matches, "My Default
        // grayscale" does not. With such a grey map, switching colours on would show no colours,
        // so the default colour map takes its place. If there is none, the grey map stays.
        if (on && current.Get() && current->Id.rfind("Default grayscale", 0) == 0) {
            TColorMapPtr defaultMap;
            if (GetDefaultColorMap(defaultMap))
                View->SetColorMap(defaultMap);
        }
    }
    StateChanged(4);
}

void TRQSingleImageDocument::SetPseudoColorsVisible(bool on)
{
    if (View)
        View->SetPseudoColorsVisible(on);
    StateChanged(3);
    // The counterpart of ValidateActiveTool, which shows the pseudo colours for ColorPick: hiding
    // them has to end that tool, or the two would contradict each other.
    if (!on && GetActiveTool() == rqtool::ColorPick)
        RequestActiveTool(rqtool::Point);
}

void TRQSingleImageDocument::SetInverted(bool on)
{
    if (View)
        View->SetInverted(on);
}

std::uint32_t TRQSingleImageDocument::GetDrawingColor() { return View ? View->GetDrawingColor() : 0xFF0000; }

int TRQSingleImageDocument::GetLineWidth() { return View ? View->GetLineWidth() : 1; }

double TRQSingleImageDocument::GetZoomPercentage() { return View ? View->GetZoomPercentage() : 100.0; }

TRQFormPoint TRQSingleImageDocument::GetTopLeftPixelPosition()
{
    // Without a view the answer is (-1, -1), which cannot be mistaken for the image corner (0, 0).
    return View ? View->GetTopLeftPixelPosition() : TRQFormPoint{-1, -1};
}

void TRQSingleImageDocument::SetTopLeftPixelPosition(int x, int y)
{
    if (View)
        View->SetTopLeftPixelPosition(x, y);
}

TRQCustomImageInterface* TRQSingleImageDocument::GetCustomImageInterface()
{
    return View ? View->GetCustomImageInterface() : nullptr;
}

TRQImageStubInterface* TRQSingleImageDocument::GetImageStubInterface()
{
    return View ? View->GetImageStubInterface() : nullptr;
}

bool TRQSingleImageDocument::IsGrayscaleImage() { return View && View->IsGrayscaleImageShown(); }
bool TRQSingleImageDocument::GetFitToView() { return View && View->GetFitToView(); }

void TRQSingleImageDocument::SetFitToView(bool on)
{
    if (!View || View->GetFitToView() == on)
        return;
    View->SetFitToView(on);
    // Uses the mode the view reports after the change, so window and view agree even if the view
    // did not follow the request.
    SetKeepAspectRatio(View->GetFitToView());
    StateChanged(11);
    UpdateCapabilities();
    // Same rule as in ValidateActiveTool, applied here because this time the mode changes and not
    // the tool.
    if (View->GetFitToView() && View->GetActiveTool() == rqtool::Pan)
        RequestActiveTool(rqtool::Point);
}

void TRQSingleImageDocument::SetBadPixelCorrection(bool on)
{
    if (View)
        View->SetBadPixelCorrection(on);
    StateChanged(19);
}

int TRQSingleImageDocument::GetBadPixelCorrectionWidth() { return View ? View->GetBadPixelCorrectionWidth() : 0; }

void TRQSingleImageDocument::SetBadPixelCorrectionWidth(int width)
{
    if (View)
        View->SetBadPixelCorrectionWidth(width);
}

int TRQSingleImageDocument::GetNearestPreset() { return View ? View->GetNearestPreset() : 0; }

std::int64_t TRQSingleImageDocument::GetLastUndoTimeStamp() { return View ? View->GetLastUndoTimeStamp() : 0; }

std::string TRQSingleImageDocument::GetUndoCaption()
{
    if (!View)
        return {};
    // This one combination gets its caption built here from two translated parts; for all others
    // the view supplies the text.
    if (View->GetLastUndoOperationType() == 0 && View->GetLastFilterOperationType() == 1)
        return Translate("Undo") + " " + Translate("noise reduction");
    return View->GetUndoCaption();
}

CSafePtr<CImage> TRQSingleImageDocument::GetModifiedImage()
{
    if (!Loaded || !View)
        return {};
    CSafePtr<CImage> modified = View->GetModifiedImage();
    // The modality is taken from the document's image, so the modified image carries the same one
    // whatever its own XML says.
    if (modified.Get() && modified->info.Get())
        SetImageModality(modified->info, ::GetImageModality(ImageXml(Image)));
    return modified;
}

TRQFormPoint TRQSingleImageDocument::GetImageSize()
{
    if (!Loaded || !Image.Get())
        return {};
    return {static_cast<int>(Image->width), static_cast<int>(Image->height)};
}

TRQFormRect TRQSingleImageDocument::GetVisibleImageRect()
{
    if (!Loaded || !View)
        return {};
    return View->GetVisibleImageRect();
}

std::string TRQSingleImageDocument::GetFilterText() { return View ? FilterXmlToText(View->GetFiltersXml()) : ""; }

// ---- hooks ----

void TRQSingleImageDocument::ImageLoaded()
{
    // Set before the base class is called, so that code run from there already finds a loaded
    // document.
    Loaded = true;
    TRQImageDocument::ImageLoaded();
}

void TRQSingleImageDocument::FormActiveChanged()
{
    if (View) {
        // Active already has its new value here. The view is unlocked before the tool is checked,
        // and the check does nothing for an inactive window. On deactivation the selection is
        // dropped as well.
        View->SetViewOnly(!Active);
        ValidateActiveTool();
        if (!Active)
            View->UnselectAllGraphicsItems();
    }
    TRQImageDocument::FormActiveChanged();
}

void TRQSingleImageDocument::MeasurementUnitChanged()
{
    if (View)
        View->SetMeasurementUnit(MeasurementUnit);
}

void TRQSingleImageDocument::AmericanTeethNumbersChanged() { UpdateCaptionAndOverlay(); }

void TRQSingleImageDocument::BrightnessModeChanged()
{
    if (View)
        View->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
}

void TRQSingleImageDocument::StateChanged(int code)
{
    // The capabilities are refreshed before the code is passed on, so that listeners reacting to
    // code 12 find the new values.
    if (code == 12)
        UpdateCapabilities();
    TRQImageDocument::StateChanged(code);
}

// ---- capabilities ----

TRQCapabilityState TRQSingleImageDocument::GetCapabilityState()
{
    // Gathers the facts from which the capabilities are derived. Without a loaded image, the
    // defaults are returned with just Loaded filled in.
    TRQCapabilityState state;
    state.Loaded = IsImageLoaded();
    if (!state.Loaded)
        return state;
    const CSafePtr<CXmlTreeNode> imageXml = ImageXml(Image);
    state.Grayscale = IsGrayscaleImage();
    state.EProgram = IsEProgramImage();
    // Example: a changed series can be saved, the same series marked read only cannot, and a saved
    // one has nothing to save.
    state.Savable = !(GetSaveStatus() == rqsvSaved || IsReadOnly());
    state.Modality = GetImageModality();
    state.Measurable = IsMeasurableImage(imageXml);
    state.VtsPanorama = IsPanoramaVtsProgram(imageXml);
    state.FirstCalibrationKept = HasFirstFiducialCalibration(SeriesXml(Series));
    state.FitToView = GetFitToView();
    return state;
}

void TRQSingleImageDocument::UpdateCapabilities()
{
    // The codes are cleared and then set again between Begin and End, so a code that the steps do
    // not mention ends up switched off instead of keeping an old value.
    BeginCapabilityUpdate();
    ClearCapabilities();
    for (const auto& [code, on] : ImageFormCapabilitySteps(GetCapabilityState()))
        SetCapability(code, on);
    EndCapabilityUpdate();
}

// ---- image operations ----

void TRQSingleImageDocument::SetImageCursor(int cursor)
{
    if (View)
        View->SetImageCursor(cursor);
}

void TRQSingleImageDocument::FlipVertical()
{
    if (View)
        View->FlipVertical();
}

void TRQSingleImageDocument::FlipHorizontal()
{
    if (View)
        View->FlipHorizontal();
}

void TRQSingleImageDocument::RotateLeft()
{
    if (View)
        View->RotateLeft();
}

void TRQSingleImageDocument::RotateRight()
{
    if (View)
        View->RotateRight();
}

void TRQSingleImageDocument::ApplyFilter(int filterType)
{
    FilterProgress = 0;
    // True for as long as the view works; meanwhile ViewFilterProgress updates the percentage for
    // an active window.
    Filtering = true;
    StateChanged(20);
    try {
        // An exception from the view is caught and reported, so that the progress and the
        // Filtering flag are still reset below. Code 8 is then sent after a failed filter as well.
        if (View)
            View->ApplyFilter(filterType);
    } catch (...) {
        DoError(TRQDocumentError("Unexpected error occurred while filtering.", 2, kSingleImageComponent, "ApplyFilter", "",
                                 false));
    }
    FilterProgress = 0;
    Filtering = false;
    StateChanged(20);
    StateChanged(8);
}

bool TRQSingleImageDocument::ApplyAutoOperations()
{
    const CSafePtr<CXmlTreeNode> xml = ImageXml(Image);
    // For these images nothing is applied, and that counts as success.
    if (IsFlaggedCbctProgram(xml))
        return true;
    TRQXrayModality modality{};
    if (!Loaded || !Image.Get() || !GetXrayModality(xml, modality))
        return false;
    std::vector<int> operations;
    GetAutoOperations(static_cast<int>(modality), operations);
    bool result = true;
    // The call stands before && on purpose: with the order reversed, the first failure would stop
    // the remaining operations. If three operations give true, false, true, all three run and the
    // result is false.
    for (int code : operations)
        result = ApplyAutoOperation(code) && result;
    // Clears the whole undo history, so the automatic steps cannot be undone one by one
    // afterwards.
    ClearUndoBuffers();
    return result;
}

void TRQSingleImageDocument::Undo()
{
    if (View) {
        // Must be read before Undo, because undoing uses up the step it describes.
        const int source = View->GetLastUndoSource();
        if (View->Undo() && (source == 0 || source == 2))
            StateChanged(8);
    }
    StateChanged(4);
}

bool TRQSingleImageDocument::RestoreOriginal()
{
    const bool result = View && View->RemoveFilters();
    StateChanged(8);
    return result;
}

bool TRQSingleImageDocument::ClearUndoBuffers() { return View && View->ClearUndoBuffers(); }

bool TRQSingleImageDocument::ShowImplantDialog()
{
    RequestActiveTool(rqtool::Point);
    if (View)
        View->ShowImplantDialog();
    StateChanged(16);
    return true;
}

bool TRQSingleImageDocument::ReloadSeries(const CSafePtr<CImageSeries>& series)
{
    // Accepts only a newer object for the series already shown; another GUID or a missing view
    // leaves everything as it was.
    if (!series.Get() || !View || !GuidTextEqual(RecordGuidText(series), GetSeriesGuidText()))
        return false;
    Series = series;
    View->ReloadImageSeries(series);
    // The reload can bring a different image object, so Image is adopted again, as in SetUpView.
    CSafePtr<CImage> shown = View->GetCurrentImage();
    if (shown.Get())
        Image = shown;
    return true;
}

bool TRQSingleImageDocument::PresetActive(int preset) { return Loaded && View && View->IsPresetActive(preset); }

// Shared by the default settings and the numbered presets. Needs a loaded grayscale image, and
// returns false when no settings can be found.
bool TRQSingleImageDocument::ApplySettingsRecord(bool fromDefaults, int preset)
{
    if (!Loaded || !View || !View->IsGrayscaleImageShown())
        return false;
    TRQDisplaySettings settings;
    bool ok = false;
    if (fromDefaults) {
        // The preset argument is ignored in this branch. The image's default preset is looked up,
        // with 0 as the fallback, so ApplyDefaultSettings can pass any number.
        int chosen = 0;
        if (!GetDefaultPresetType(Image, chosen))
            chosen = 0;
        preset = chosen;
        ok = GetPresetDisplaySettings(preset, settings, Image);
    } else {
        ok = GetPresetDisplaySettings(preset, settings, Image);
    }
    if (!ok)
        return false;
    // Priorities 0 and 3 switch on brightness from contrast for this call even if the view has it
    // off; with priority 1, for example, the view's own setting decides. The inversion is handed
    // back unchanged.
    const bool autoPriority = settings.WindowingPriority == 0 || settings.WindowingPriority == 3;
    return View->ApplyDisplaySettings(preset, settings, View->GetCalcBrightnessFromContrast() || autoPriority,
                                      View->GetInverted());
}

bool TRQSingleImageDocument::ApplyDefaultSettings() { return ApplySettingsRecord(true, 0); }
bool TRQSingleImageDocument::ApplyImagePreset(int preset) { return ApplySettingsRecord(false, preset); }

bool TRQSingleImageDocument::ApplyQAWindowing()
{
    // The correction is switched off before the windowing and stays off, also when the windowing
    // fails.
    SetBadPixelCorrection(false);
    return View && View->SetQAWindowing();
}

// ---- images out ----

bool TRQSingleImageDocument::GetImageXml(CSafePtr<CXmlTreeNode>& xml)
{
    // Hands out the image's own node, so changes made through it change the image.
    xml = ImageXml(Image);
    return xml.Get() != nullptr;
}

void TRQSingleImageDocument::AddPatientData(CSafePtr<CImage>& image, bool withPatient)
{
    // Missing patient or image XML is skipped silently, so the three image getters below still
    // succeed, just without a patient record.
    if (!withPatient || !Patient.Get() || !image.Get() || !image->info.Get())
        return;
    tXmlTreeNodePtr& data = image->info->GetOrAddChild("patient_data");
    tXmlTreeNodePtr record(new CXmlTreeNode("patient"));
    record->ParseXml(Patient->GetXml());
    data->AppendNode(record);
}

bool TRQSingleImageDocument::GetRawData(CSafePtr<CImage>& image, bool withPatient)
{
    // The output is emptied first, so a caller's earlier image does not survive an early return.
    // The XML is then updated before the view builds the image; GetProcessedImage and
    // GetWindowImage follow the same order.
    image.Reset();
    if (!View)
        return false;
    UpdateImageXml(View);
    if (!View->GetRawData(image))
        return false;
    AddPatientData(image, withPatient);
    return true;
}

bool TRQSingleImageDocument::GetProcessedImage(CSafePtr<CImage>& image, int mode, bool withPatient)
{
    image.Reset();
    if (!View)
        return false;
    UpdateImageXml(View);
    if (!View->GetProcessedImage(image, mode))
        return false;
    AddPatientData(image, withPatient);
    return true;
}

bool TRQSingleImageDocument::GetWindowImage(CSafePtr<CImage>& image, int mode, bool withPatient)
{
    image.Reset();
    if (!View)
        return false;
    UpdateImageXml(View);
    if (!View->GetWindowImage(image, mode))
        return false;
    AddPatientData(image, withPatient);
    return true;
}

// Computes the window size that shows the image at the given zoom, with the frame added. The
// unnamed parameters have no influence.
bool TRQSingleImageDocument::GetFormSizeForImage(int, TRQFormPoint& size, int, int, double zoomPercent)
{
    size = {};
    if (!Image.Get())
        return false;
    const TRQFormRect frame = GetFormFrameRect();
    const auto scaled = [zoomPercent](unsigned extent) {
        // Halves round away from zero: 1001 pixels at 50 percent give 500.5, which becomes 501.
        return static_cast<int>(std::round(extent * zoomPercent / 100.0));
    };
    // The frame fields are used as border widths, not as coordinates. An image 1000 wide at 50
    // percent with borders of 8 on both sides needs 500 + 8 + 8 = 516.
    size.x = scaled(Image->width) + frame.Left + frame.Right;
    size.y = scaled(Image->height) + frame.Top + frame.Bottom;
    return true;
}

// ---- saving and dialogs ----

void TRQSingleImageDocument::CopySeriesImageXmlToWorkingImage()
{
    if (!View)
        return;
    // Used after dialogs that edit the series, whose image is the view's original: their changes
    // have to reach the image on screen. CopyWorkingImageXmlToSeriesImage goes the other way, for
    // changes made to the shown image. Where both are one object nothing is copied.
    CSafePtr<CImage> original = View->GetOriginalImage();
    CSafePtr<CImage> working = View->GetCurrentImage();
    if (original.Get() && working.Get())
        CopyInfoXml(original, working);
}

void TRQSingleImageDocument::CopyWorkingImageXmlToSeriesImage()
{
    if (!View)
        return;
    CSafePtr<CImage> original = View->GetOriginalImage();
    CSafePtr<CImage> working = View->GetCurrentImage();
    if (original.Get() && working.Get())
        CopyInfoXml(working, original);
}

bool TRQSingleImageDocument::ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed)
{
    const bool accepted = TRQImageDocument::ExecuteSaveDialog(series, changed);
    if (accepted)
        CopySeriesImageXmlToWorkingImage();
    return accepted;
}

// Saves through the base class and tidies up on success. It is the common end of all saving paths
// here, so the calibration rule below holds for each of them.
bool TRQSingleImageDocument::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    // New calibration data must not be saved while queued reconstruction tasks use the image. The
    // flag is tested first, so the task lookup is skipped for ordinary saves.
    if (CalibrationUpdated && IsUsedByReconstructionTask()) {
        docmsg::Show(Translate("Changes cannot be saved because VT reconstruction related data has been modified "
                               "and there are VT reconstruction tasks in the queue using this image."),
                     docmsg::Warning, docmsg::Ok);
        return false;
    }
    UpdateImageXml(View);
    const bool result = TRQImageDocument::DoImageSave(options, series);
    if (result) {
        // Only after a successful save: the undo steps are dropped and the calibration flag is
        // cleared. After a failure both stay, so the next attempt is checked again.
        if (View)
            View->ClearUndoBuffers();
        UpdateCaptionAndOverlay();
        CalibrationUpdated = false;
    }
    return result;
}

void TRQSingleImageDocument::UpdateSeriesThumbnail(const CSafePtr<CImageSeries>& series)
{
    if (!View || !series.Get())
        return;
    CSafePtr<CImage> thumbnail;
    // If the view cannot produce a thumbnail, the series keeps the preview it has.
    if (View->GetThumbnail(thumbnail) && thumbnail.Get())
        series->SetPreviewImage(thumbnail);
}

void TRQSingleImageDocument::DoSeriesAutoStore(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get())
        return;
    // For the document's own series the image is taken from the view, so changes on screen are
    // included; for any other series its first image is used.
    const bool own = Series.Get() && GuidTextEqual(RecordGuidText(series), RecordGuidText(Series));
    CSafePtr<CImage> image;
    if (own) {
        if (View)
            View->GetRawData(image);
    } else {
        image = series->GetImage(0);
    }
    if (!image.Get())
        return;
    // An image that has already been stored is not sent a second time automatically; StoreImages
    // asks the user instead.
    if (!AutoStore || ::GetStoreStatus(image->info) == rqstStored)
        return;
    if (!DoImageStore(true, image, series, CSafePtr<CFMSeries>(), Study))
        return;
    // The store result was written to the image that was sent, so for the own series its XML is
    // copied back to the document's image.
    if (own && Image.Get())
        CopyInfoXml(image, Image);
    if (own)
        UpdateImageXml(View);
    StateChanged(0);
}

void TRQSingleImageDocument::ApplySaveDialogResults(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || !GuidTextEqual(RecordGuidText(series), GetSeriesGuidText()))
        return;
    UpdateCaption();
    // The dialog may have changed the modality, so the choice made in SetUpView is repeated:
    // photos keep their colours, everything else is forced to greyscale.
    if (View)
        View->SetForceToGrayscale(GetImageModality() != rqitPhoto);
    if (Active)
        for (int code : {3, 4, 18, 19})
            StateChanged(code);
    UpdateCapabilities();
}

bool TRQSingleImageDocument::EditImageInfo()
{
    UpdateImageXml(View);
    bool changed = false;
    // An unloaded document does not open the dialog at all. The result of this method tells
    // whether the dialog was accepted, not whether the save succeeded.
    const bool accepted = Loaded && ExecuteImageInfoDialog(Series, changed);
    if (accepted) {
        // Has to come before DoImageSave, which starts by updating the XML from the view and
        // should find the edited values there. EditImageNotes follows the same sequence.
        CopySeriesImageXmlToWorkingImage();
        if (changed)
            ApplySaveDialogResults(Series);
        DoImageSave(rqisoForce | rqisoAutoStore, Series);
    }
    return accepted;
}

bool TRQSingleImageDocument::EditImageNotes()
{
    UpdateImageXml(View);
    bool changed = false;
    const bool accepted = Loaded && ExecuteImageNotesDialog(Series, changed);
    if (accepted) {
        CopySeriesImageXmlToWorkingImage();
        if (changed)
            ApplySaveDialogResults(Series);
        DoImageSave(rqisoForce | rqisoAutoStore, Series);
    }
    return accepted;
}

bool TRQSingleImageDocument::SaveImages(TRQImageSaveOptions options)
{
    return Loaded && DoImageSave(options, Series);
}

bool TRQSingleImageDocument::ShowDicomInfo()
{
    UpdateImageXml(View);
    const bool accepted = Loaded && ExecuteDicomInfoDialog(Image, Series, Study, Patient);
    if (accepted) {
        // This dialog works on the document's image and not on the series' one, so the values are
        // copied in the opposite direction before saving.
        CopyWorkingImageXmlToSeriesImage();
        DoImageSave(rqisoForce | rqisoAutoStore, Series);
    }
    return accepted;
}

// Sends a raw copy of the image to the storage destination, then records the outcome in the
// document's image and saves it. Every failure or refusal before sending returns false without
// changing the store status.
bool TRQSingleImageDocument::StoreImages()
{
    if (!Loaded || !View)
        return false;
    UpdateImageXml(View);
    CSafePtr<CImage> copy;
    if (!View->GetRawData(copy) || !copy.Get()) {
        DoError(TRQDocumentError("Image cannot be stored. Image data could not be created.", 2, kSingleImageComponent,
                                 "StoreImages", "", false));
        return false;
    }
    // The question appears only when the status is 1; in that case anything but Yes stops the
    // operation.
    if (GetStoreStatusTriState(copy->info) == 1 &&
        docmsg::Show(Translate("Image has already been stored. Do you wish to store it again?"),
                     docmsg::Confirmation, docmsg::Yes | docmsg::No) != docmsg::ResultYes)
        return false;
    if (!CheckStorageDestination(false))
        return false;
    if (!DoImageStore(false, copy, Series, CSafePtr<CFMSeries>(), Study))
        return false;
    // The status was set on the copy that was sent, so it has to be carried over to the document's
    // image before the save makes it permanent.
    CopyStoreResult(copy->info, ImageXml(Image));
    DoImageSave(rqisoForce, Series);
    StateChanged(0);
    if (Active)
        StateChanged(12);
    return true;
}

bool TRQSingleImageDocument::SetImageStored(const std::string& seriesGuid, int commitment,
                                            const std::string& aeTitle)
{
    if (!Image.Get() || !ContainsSeries(seriesGuid) || !View)
        return false;
    UpdateImageXml(View);
    // Taken once, so that the shown and the original image get the same commitment time.
    const TDateTime now = NowDateTime();
    for (const CSafePtr<CImage>& image : {View->GetCurrentImage(), View->GetOriginalImage()}) {
        if (!image.Get() || !image->info.Get())
            continue;
        SetCommitmentStatusAndTime(image->info, static_cast<TRQCommitmentStatus>(commitment), now);
        SetRetrieveAeTitle(image->info, aeTitle);
    }
    DoImageSave(rqisoForce, Series);
    StateChanged(1);
    if (Active)
        StateChanged(12);
    StudyUpdated(GetStudyGuidText());
    return true;
}

namespace {

void CleanForViewer(const CSafePtr<CImage>& copy, const CSafePtr<CImageSeries>& series, bool dicomData)
{
    if (!copy.Get() || !copy->info.Get())
        return;
    // The DICOM data stays in place when no default DICOM helper is available.
    if (dicomData)
        if (TDcmDataUtils* utils = GetDefaultDcmDataUtils())
            utils->RemoveImageDicomData(copy->info);
    RemoveAllTempData(copy->info);
    if (series.Get())
        SetExportedCurrentSeries(copy->info, series->GetInfo());
}

}  // namespace

// Produces the one image of this series for a viewer. Kind 1 gives the processed image, any other
// kind the raw data; kind 2 must also pass DICOM creation. A GUID of another series returns false
// with an empty list.
bool TRQSingleImageDocument::ExportSeriesForViewer(const std::string& seriesGuid, int kind,
                                                   std::vector<CSafePtr<CImage>>& images, bool dicomOption)
{
    images.clear();
    if (!ContainsSeries(seriesGuid))
        return false;
    CSafePtr<CImage> copy;
    const bool made = kind == 1 ? GetProcessedImage(copy, 0, false) : GetRawData(copy, false);
    if (!made || !copy.Get())
        return false;
    if (kind == 2) {
        RemoveAllTempData(copy->info);
        TRQDicomImages created;
        unsigned flags = 0;
        // Kind 2 fails without a handler, when the handler refuses and when it creates nothing.
        // The created images are used just for this test: the list receives the copy, whose DICOM
        // data, unlike for the other kinds, is not removed.
        if (!OnCreateDicomImages ||
            !OnCreateDicomImages(this, Patient, Study, CSafePtr<CFMSeries>(), Series, copy, dicomOption ? 1u : 0u,
                                 created, flags) ||
            created.empty())
            return false;
        SetExportedCurrentSeries(copy->info, Series->GetInfo());
        images.push_back(copy);
        return true;
    }
    CleanForViewer(copy, Series, true);
    images.push_back(copy);
    return true;
}

bool TRQSingleImageDocument::GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images)
{
    images.clear();
    if (!ContainsSeries(seriesGuid) || !View)
        return false;
    UpdateImageXml(View);
    CSafePtr<CImage> copy;
    if (!View->GetRawData(copy) || !copy.Get())
        return false;
    CSafePtr<CXmlTreeNode> temp;
    // The temporary data is moved into a local node that is then dropped; the point is to hand out
    // the image without it.
    ExtractImageTempData(copy->info, temp);
    images.push_back(copy);
    return true;
}

// ---- series queries, close question and linked windows ----

bool TRQSingleImageDocument::ContainsSeries(const std::string& guid)
{
    return Series.Get() && GuidTextEqual(guid, RecordGuidText(Series));
}

bool TRQSingleImageDocument::ContainsStudy(const std::string& guid)
{
    return Study.Get() && GuidTextEqual(guid, RecordGuidText(Study));
}

std::string TRQSingleImageDocument::GetSeriesFlagText(const std::string& guid)
{
    return ContainsSeries(guid) ? "1" : "";
}

CSafePtr<CImageSeries> TRQSingleImageDocument::GetSeriesByGuid(const std::string& guid)
{
    return ContainsSeries(guid) ? Series : CSafePtr<CImageSeries>();
}

bool TRQSingleImageDocument::QueryCanClose()
{
    // While other windows are linked, closing is allowed without a question; the view's values are
    // still written to the XML first.
    if (HasLinkedForms()) {
        UpdateImageXml(View);
        return true;
    }
    return QuerySaveChanges();
}

bool TRQSingleImageDocument::QuerySaveChanges()
{
    if (CloseWithoutQueryFlag)
        return true;
    // Read before the question is asked, because saving changes the status.
    const TRQSaveStatus status = GetSeriesSaveStatus(SeriesXml(Series));
    bool save = false;
    bool answer = AskSaveChanges(save, Series);
    // When the user wants to save, the result of the save becomes the answer, so a failed save
    // keeps the window open.
    if (save)
        answer = SaveImages(rqisoAutoStore);
    // Discarding a series that was never saved makes it disappear from its study, hence the
    // update. After a cancel, answer is false and nothing is reported.
    if (status == rqsvUnsaved && !save && answer)
        StudyUpdated(GetStudyGuidText());
    return answer;
}

bool TRQSingleImageDocument::CloseWithoutQuery()
{
    ReleaseSeries(Series);
    TRQImageDocument::CloseWithoutQuery();
    CloseForm();
    return true;
}

bool TRQSingleImageDocument::AddLinkedForm(TRQImageDocument* form)
{
    if (!form)
        return false;
    // Adding a window twice leaves one entry and still returns true, so a single RemoveLinkedForm
    // is enough.
    if (std::find(LinkedForms.begin(), LinkedForms.end(), form) == LinkedForms.end())
        LinkedForms.push_back(form);
    return true;
}

bool TRQSingleImageDocument::RemoveLinkedForm(TRQImageDocument* form, bool closeIfLast)
{
    if (!form)
        return false;
    const auto it = std::find(LinkedForms.begin(), LinkedForms.end(), form);
    if (it == LinkedForms.end())
        return false;
    // The entry is not erased when the window closes: closing can empty the list, and the iterator
    // must not be used after that.
    if (closeIfLast && LinkedForms.size() == 1)
        CloseForm();
    else
        LinkedForms.erase(it);
    return true;
}

bool TRQSingleImageDocument::IsLinkedForm(TRQImageDocument* form)
{
    return form && std::find(LinkedForms.begin(), LinkedForms.end(), form) != LinkedForms.end();
}

void TRQSingleImageDocument::Clear()
{
    // Reset first, so that events raised while the view is being emptied do not mark a series as
    // changed. The view stays attached, and the document can be initialized again.
    Loaded = false;
    LinkedForms.clear();
    Patient.Reset();
    Study.Reset();
    Series.Reset();
    Image.Reset();
    if (View)
        View->ClearImage();
    CursorInside = false;
    CursorPixel = {};
    CursorValue = 0;
    FilterProgress = 0;
    Filtering = false;
    CalibrationUpdated = false;
}

// ---- deleting and moving ----

bool TRQSingleImageDocument::DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted,
                                          bool& closeForm)
{
    // Deletes nothing itself; after the user agrees it reports what has to go. The series is
    // listed as dropped in any case, but as deleted only if it has been saved before, since an
    // unsaved one has no stored record.
    dropped.clear();
    deleted.clear();
    closeForm = false;
    if (docmsg::Show(Translate("Are you sure you want to delete selected image?"), docmsg::Confirmation,
                     docmsg::Yes | docmsg::No) != docmsg::ResultYes)
        return false;
    const std::string guid = RecordGuidText(Series);
    dropped.push_back(guid);
    if (GetSaveStatus() != rqsvUnsaved)
        deleted.push_back(guid);
    closeForm = true;
    return true;
}

bool TRQSingleImageDocument::MoveImagesToPatient(std::vector<std::string>& moved, bool& closeForm)
{
    moved.clear();
    closeForm = false;
    // The move concerns the stored series, so pending changes are saved first. If that fails, the
    // list stays empty and the window open.
    if (GetSaveStatus() != rqsvSaved && !SaveImages(rqisoForce))
        return false;
    moved.push_back(RecordGuidText(Series));
    closeForm = true;
    return true;
}

bool TRQSingleImageDocument::CanMoveToStudy(IRQDocumentView* view, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&)
{
    return view && view == View;
}

bool TRQSingleImageDocument::MoveToStudy(IRQDocumentView* view, std::vector<std::string>& changedStudies,
                                         const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    if (!view || view != View || !study.Get())
        return false;
    if (IsReadOnly()) {
        docmsg::Show(Translate("Image is in read only state and cannot be moved."), docmsg::Warning, docmsg::Ok);
        return false;
    }
    const std::string target = RecordGuidText(study);
    const std::string current = GetCurrentImageStudyGuidText();
    // Letter case alone makes no other study.
    if (GuidTextEqual(current, target))
        return true;
    // Both studies are added before the move is tried, so the list contains them even if it fails.
    // Entries already in the list are kept, and a move to the current study adds none.
    changedStudies.push_back(current);
    changedStudies.push_back(target);
    const bool moved = MoveSeriesToStudy(Series, target, study, false);
    // The document changes over to the new study only once the move has succeeded.
    if (moved)
        Study = study;
    return moved;
}

// ---- queries ----

bool TRQSingleImageDocument::GetSeriesGuids(std::vector<std::string>& guids)
{
    guids = {RecordGuidText(Series)};
    return true;
}

bool TRQSingleImageDocument::GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series)
{
    // The list has one entry even without a series; that entry is then a null pointer.
    series = {Series};
    return true;
}

bool TRQSingleImageDocument::GetSeries(CSafePtr<CImageSeries>& series)
{
    series = Series;
    return true;
}

bool TRQSingleImageDocument::GetLastCapturedImageInfo(std::string& imageGuid, int& id)
{
    if (!FromCaptureDevice) {
        imageGuid.clear();
        id = 0;
        return false;
    }
    return GetImageDatabaseID(imageGuid, id);
}

bool TRQSingleImageDocument::CanSetToothNumber(int number, IRQDocumentView* view)
{
    // Tooth numbers can be set for rqitIntra images only, and only by the view that belongs to
    // this document.
    return view && view == View && IsValidToothNumber(std::to_string(number), 0) && GetImageModality() == rqitIntra;
}

// Adds a tooth to the image instead of replacing the list: with tooth 11 present, 12 gives 11 and
// 12, while 11 again returns true without saving.
bool TRQSingleImageDocument::SetToothNumber(int number, IRQDocumentView* view)
{
    if (!CanSetToothNumber(number, view) || !Image.Get())
        return false;
    std::vector<std::string> teeth;
    // Read and written in the rqtnEuro scheme whatever AmericanTeethNumbers says; with mixed
    // schemes the text comparison below would miss a tooth already present.
    GetImageTeeth(Image->info, &teeth, rqtnEuro, true);
    const std::string text = std::to_string(number);
    if (std::find(teeth.begin(), teeth.end(), text) != teeth.end())
        return true;
    teeth.push_back(text);
    SetImageTeeth(Image->info, &teeth, rqtnEuro);
    return SaveImages(rqisoForce);
}

// ---- calibration and fiducial commands ----

bool TRQSingleImageDocument::RunCalibrationCommand(const std::string& guardText,
                                                   bool (TRQImageDocument::*operation)(const CSafePtr<CImageSeries>&))
{
    // Common frame of the calibration commands: check the task queue, prepare the copies, run the
    // operation, take over the result. An empty guard text skips the queue check, as
    // CheckFiducialCalibration does.
    if (!guardText.empty() && IsUsedByReconstructionTask()) {
        docmsg::Show(Translate(guardText), docmsg::Warning, docmsg::Ok);
        return false;
    }
    CSafePtr<CImageSeries> seriesCopy;
    CSafePtr<CImage> imageCopy;
    if (!PrepareCalibrationCopy(seriesCopy, imageCopy))
        return false;
    // When the operation fails or is cancelled, nothing is taken over into the document's series
    // info.
    if (!(this->*operation)(seriesCopy))
        return false;
    ApplyCalibrationCopy(seriesCopy, imageCopy);
    return true;
}

bool TRQSingleImageDocument::CheckFiducialCalibration()
{
    if (!RunCalibrationCommand("", &TRQImageDocument::CheckCalibration))
        return false;
    MarkSeriesChanged();
    // Called explicitly, because MarkSeriesChanged refreshes the capabilities only when a saved
    // series becomes changed in an active window, while the kept first calibration can appear at
    // other times too.
    UpdateCapabilities();
    return true;
}

bool TRQSingleImageDocument::UpdateFiducialCalibData()
{
    if (!RunCalibrationCommand("Calibration data cannot be updated while there are any VT reconstruction tasks in "
                               "the queue using this image.",
                               &TRQImageDocument::UpdateCalibration))
        return false;
    MarkSeriesChanged();
    UpdateCapabilities();
    docmsg::Show(Translate("Calibration data was successfully updated."), docmsg::Information, docmsg::Ok);
    // The queue was checked before the command, but a task may be added before the user saves.
    // With this flag set, DoImageSave checks again.
    CalibrationUpdated = true;
    return true;
}

bool TRQSingleImageDocument::ResetFiducialCalibData()
{
    if (!RunCalibrationCommand("Original calibration data cannot be restored while there are any VT reconstruction "
                               "tasks in the queue using this image.",
                               &TRQImageDocument::RestoreCalibration))
        return false;
    MarkSeriesChanged();
    UpdateCapabilities();
    docmsg::Show(Translate("Original calibration data was successfully restored."), docmsg::Information,
                 docmsg::Ok);
    CalibrationUpdated = true;
    return true;
}

namespace {

const char* const kFiducialSearchGuard =
    "Fiducials cannot be searched while there are any VT reconstruction tasks in the queue using this image.";

}  // namespace

bool TRQSingleImageDocument::FindFiducials()
{
    if (!RunCalibrationCommand(kFiducialSearchGuard, &TRQImageDocument::FindFiducialsOfSeries))
        return false;
    // The markers are switched on so that the user sees the positions just found; the manual
    // search and the editing do the same.
    SetMarkersVisible(true);
    MarkSeriesChanged();
    CalibrationUpdated = true;
    return true;
}

bool TRQSingleImageDocument::FindFiducialsManually()
{
    if (!RunCalibrationCommand(kFiducialSearchGuard, &TRQImageDocument::FindFiducialsManuallyOfSeries))
        return false;
    SetMarkersVisible(true);
    MarkSeriesChanged();
    CalibrationUpdated = true;
    return true;
}

bool TRQSingleImageDocument::EditFiducials()
{
    if (!RunCalibrationCommand("Fiducials cannot be edited while there are any VT reconstruction tasks in the queue "
                               "using this image.",
                               &TRQImageDocument::EditFiducialsOfSeries))
        return false;
    SetMarkersVisible(true);
    MarkSeriesChanged();
    CalibrationUpdated = true;
    return true;
}

// ---- exports and copies ----

namespace {

const char* const kExportError = "Cannot export image. Image may be too big.";

}  // namespace

bool TRQSingleImageDocument::ExportWindow()
{
    CSafePtr<CImage> image;
    if (!GetWindowImage(image, 0, false)) {
        DoError(TRQDocumentError(kExportError, 2, kSingleImageComponent, "ExportWindow", "", false));
        return false;
    }
    return ExportImage(false, false, Patient, Study, Series, image);
}

bool TRQSingleImageDocument::ExportEntireImage()
{
    CSafePtr<CImage> image;
    if (!GetProcessedImage(image, 0, false)) {
        DoError(TRQDocumentError(kExportError, 2, kSingleImageComponent, "ExportEntireImage", "", false));
        return false;
    }
    return ExportImage(false, false, Patient, Study, Series, image);
}

bool TRQSingleImageDocument::ExportRawData()
{
    CSafePtr<CImage> image;
    if (!GetRawData(image, false)) {
        DoError(TRQDocumentError(kExportError, 2, kSingleImageComponent, "ExportRawData", "", false));
        return false;
    }
    return ExportImage(false, false, Patient, Study, Series, image);
}

bool TRQSingleImageDocument::ExportDICOM(bool anonymous)
{
    CSafePtr<CImage> image;
    if (!GetRawData(image, false)) {
        DoError(TRQDocumentError(kExportError, 2, kSingleImageComponent, "ExportDICOM", "", false));
        return false;
    }
    // The first argument asks for DICOM output; the other exports pass false there and differ only
    // in which image they take from the view.
    return ExportImage(true, anonymous, Patient, Study, Series, image);
}

bool TRQSingleImageDocument::CreateImageCopy()
{
    if (!View)
        return false;
    // The copy is made after the XML update, so it starts with the values currently in the view.
    UpdateImageXml(View);
    CSafePtr<CImage> copy;
    if (!View->GetRawData(copy) || !copy.Get())
        return false;
    return OpenCopyOfImage(copy, Study, false);
}

// ---- implants and printing ----

bool TRQSingleImageDocument::GetSelectedImplantInfo(std::string& implantName, std::string& groupName)
{
    return ReadSelectedImplantInfo(Loaded ? View : nullptr, implantName, groupName);
}

bool TRQSingleImageDocument::GetPrintImages(std::vector<TRQPrintImage>& images)
{
    images.clear();
    if (!Loaded || !View)
        return false;
    // The view at the image's own resolution; when that cannot be rendered,
    // the whole image fitted into 1024 by 1024.
    TRQPrintImage print;
    if (!View->GetViewBitmap(print.Bitmap, true) || !print.Bitmap.Get()) {
        if (!View->GetSizedImage(print.Bitmap, 1024, 0, 1024) || !print.Bitmap.Get())
            return false;
    }
    // The print data carries the patient, study and series records inside the XML, so the page can
    // be labelled without access to this document.
    print.Xml = GetImageXmlWithReferences();
    images.push_back(print);
    return true;
}
