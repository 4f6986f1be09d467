/*
 * Puts one interface in front of a matrix viewer holding many image views: most calls go to the
 * viewer, some to a single view or to an image interface the viewer hands out. Without a viewer,
 * getters return fixed defaults and setters do nothing beyond storing event handlers. Calibration
 * changes and deletions for all images run in two passes, first through the views that hold a
 * grayscale image, then straight into the XML of series images whose cells are off screen. Events
 * travel the other way: lambdas installed on the viewer or its views call the handlers stored
 * here, so this object must be alive whenever they fire.
 */
#include "matrix/qt/MatrixUberIFImpl.h"

#include <QImage>

#include <cstring>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/XmlChildren.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "metadata/XmlFields.h"
#include "view/qt/UberImage.h"

namespace
{
// Returns false for a null picture and leaves the bitmap as it was; otherwise the bitmap is
// resized to the picture and overwritten.
bool ToPixelBuffer(const QImage& picture, TRQPixelBuffer& bitmap)
{
    if (picture.isNull())
        return false;
    // The conversion fixes the layout at four bytes per pixel, which the byte count in the copy
    // below relies on.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    bitmap.Resize(argb.width(), argb.height());
    // Copying row by row means the two buffers need not share a row stride. A picture 100 pixels
    // wide moves 400 bytes per row.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(bitmap.Row(y), argb.constScanLine(y), std::size_t(argb.width()) * 4);
    return true;
}

// Filter sets are kept under filters/filter_operation_set of the image XML.
tXmlTreeNodePtr FilterSet(const std::string& imageXml, tXmlTreeNodePtr& root)
{
    if (imageXml.empty())
        return {};
    root = tXmlTreeNodePtr(new CXmlTreeNode("image"));
    if (!root->ParseXml(imageXml))
        return {};
    const tXmlTreeNodePtr filters = root->GetChild("filters");
    return filters.IsValid() ? filters->GetChild("filter_operation_set") : tXmlTreeNodePtr();
}
} // namespace

// Picks the view that calibration and filter queries read from. A selected view wins, but if it
// has no grayscale image the result is null rather than another view. The search for the first
// view with an image runs only when nothing is selected.
TRQUberImage* TZQMMatrixUberIFImpl::ActiveView() const
{
    if (!FViewer)
        return nullptr;
    if (TRQUberImage* active = FViewer->GetLastSelectedUberImage())
        return active->GetGrayscaleImage() ? active : nullptr;
    for (TRQUberImage* view : FViewer->UberImages())
        if (view && view->GetGrayscaleImage())
            return view;
    return nullptr;
}

// ---- Bridges ----

void TZQMMatrixUberIFImpl::HookUberImageEvents(TRQUberImage* view)
{
    if (!view)
        return;
    // xml and flip are references owned by the caller, so with no handler set they keep the values
    // the view put in them.
    view->OnGetNewImplant = [this](tXmlTreeNodePtr& xml, bool& flip) {
        if (FOnGetNewImplant)
            FOnGetNewImplant(nullptr, xml, flip);
    };
    view->OnEditImplant = [this](CSafePtr<CGraphic> implant, bool& changed) {
        if (FOnEditImplant)
            FOnEditImplant(nullptr, implant, changed);
    };
    view->OnImageCropped = [this](TImagePtr cropped) {
        if (FOnImageCropped)
            FOnImageCropped(nullptr, cropped);
    };
    view->OnZoomPercentageChange = [this, view] {
        if (FOnZoomPercentageChange)
            FOnZoomPercentageChange(view);
    };
    // These two handlers run inside CallWithAutoModes, so the viewer's auto bookmark and auto lock
    // modes are on while they execute.
    view->OnGraphicAdded = [this, view] { CallWithAutoModes(FOnGraphicAdded, view); };
    view->OnRoiDrop = [this, view] { CallWithAutoModes(FOnRoiDrop, view); };
    view->OnCalibrate = [this, view] {
        // The active view's calibration reaches every image first.
        SetPixelWidth(GetPixelWidth());
        // The calibrated flag is set after both sizes, and the handler is called last, so it
        // already sees the new values on the views and in the off-screen XML.
        SetPixelHeight(GetPixelHeight());
        SetCalibrated(true);
        if (FOnCalibrate)
            FOnCalibrate(view);
    };
}

// Runs a handler with both auto modes switched on. Nothing happens, and the modes are not touched,
// when either the handler or the viewer is absent.
void TZQMMatrixUberIFImpl::CallWithAutoModes(const TNotify& handler, TObject* sender)
{
    if (!handler || !FViewer)
        return;
    FViewer->SetAutoBookmarkMode(true);
    FViewer->SetAutoLockMode(true);
    try
    {
        handler(sender);
    }
    catch (...)
    {
        // The exception stops here instead of reaching the view that raised the event, so the two
        // resets below run whether the handler succeeds or throws.
        FViewer->Error("Unknown error.", "UberImageGraphicAdded", "", true);
    }
    FViewer->SetAutoBookmarkMode(false);
    FViewer->SetAutoLockMode(false);
}

// Hooks each view that currently holds a grayscale image and moves the progress on by one per
// hooked view. Views without an image are passed over.
void TZQMMatrixUberIFImpl::SpreadBridges()
{
    if (!FViewer)
        return;
    for (TRQUberImage* view : FViewer->UberImages())
        if (view && view->GetGrayscaleImage())
        {
            HookUberImageEvents(view);
            FViewer->AdvanceProgress(1);
        }
}

// ---- Getters ----

bool TZQMMatrixUberIFImpl::GetLastSelectedImageVisible()
{
    return FViewer && FViewer->GetLastSelectedImageVisible();
}
bool TZQMMatrixUberIFImpl::GetUseColorMap() { return FViewer && FViewer->GetUseColorMap(); }

// A filter set alone is not enough: its filter_count must be above zero. A count of 2 gives true,
// while a missing count is read as 0 and gives false.
bool TZQMMatrixUberIFImpl::HasFilters()
{
    TRQUberImage* view = ActiveView();
    if (!view)
        return false;
    tXmlTreeNodePtr root;
    const tXmlTreeNodePtr set = FilterSet(view->GetImageXml(), root);
    return set.IsValid() && set->GetAttributeChildInt("filter_count", 0) > 0;
}

std::string TZQMMatrixUberIFImpl::GetFilters()
{
    TRQUberImage* view = ActiveView();
    return view ? view->GetFilterXml() : std::string();
}

bool TZQMMatrixUberIFImpl::GetDrawingsVisible() { return FViewer && FViewer->GetDrawingsVisible(); }
bool TZQMMatrixUberIFImpl::GetMeasurementsVisible() { return FViewer && FViewer->GetMeasurementsVisible(); }
bool TZQMMatrixUberIFImpl::GetRoisVisible() { return FViewer && FViewer->GetRoisVisible(); }
bool TZQMMatrixUberIFImpl::GetIsoDensityVisible() { return FViewer && FViewer->GetIsoDensityVisible(); }

// The 0.07 default also applies when the selected view has no grayscale image, because ActiveView
// does not move on to another view in that case. GetPixelHeight behaves the same way.
double TZQMMatrixUberIFImpl::GetPixelWidth()
{
    TRQUberImage* view = ActiveView();
    return view ? view->GetPixelWidth() : 0.07;
}

double TZQMMatrixUberIFImpl::GetPixelHeight()
{
    TRQUberImage* view = ActiveView();
    return view ? view->GetPixelHeight() : 0.07;
}

bool TZQMMatrixUberIFImpl::GetCalibrated()
{
    TRQUberImage* view = ActiveView();
    return view && view->GetCalibrated();
}

int TZQMMatrixUberIFImpl::GetLineWidth() { return FViewer ? FViewer->GetLineWidth() : 1; }
// Without a viewer this reports true, as do fit to view, overlay info, device suggestions,
// implants and markers. The other flag getters report false, so a caller cannot tell a default
// from a real setting.
bool TZQMMatrixUberIFImpl::GetViewOnly() { return !FViewer || FViewer->GetViewOnly(); }
bool TZQMMatrixUberIFImpl::GetFitToView() { return !FViewer || FViewer->GetFitToView(); }
bool TZQMMatrixUberIFImpl::GetShowOverlayInfo() { return !FViewer || FViewer->GetShowOverlayInfo(); }
bool TZQMMatrixUberIFImpl::GetUseDeviceSuggestions() { return !FViewer || FViewer->GetUseDeviceSuggestions(); }
bool TZQMMatrixUberIFImpl::GetBadPixelCorrection() { return FViewer && FViewer->GetBadPixelCorrection(); }
int TZQMMatrixUberIFImpl::GetBadPixelCorrectionWidth() { return FViewer ? FViewer->GetBadPixelCorrectionWidth() : 3; }
bool TZQMMatrixUberIFImpl::GetCalcBrightnessFromContrast()
{
    return FViewer && FViewer->GetCalcBrightnessFromContrast();
}
bool TZQMMatrixUberIFImpl::GetImplantsVisible() { return !FViewer || FViewer->GetImplantsVisible(); }
bool TZQMMatrixUberIFImpl::GetMarkersVisible() { return !FViewer || FViewer->GetMarkersVisible(); }
int TZQMMatrixUberIFImpl::GetLastSelectedImageIndex() { return FViewer ? FViewer->GetLastSelectedImageIndex() : -1; }
TRQCustomUberInterface::TSeriesPtr TZQMMatrixUberIFImpl::GetSeries() { return FViewer ? FViewer->GetSeries() : TSeriesPtr(); }

// Accepts indexes into the series, not cell numbers. With three images 0 to 2 are valid, and -1 or
// 3 gives an empty pointer. Testing for a negative index first matters because the cast to
// unsigned would turn -1 into a huge number. The off-screen loops rely on the empty result to skip
// cells without an image.
TRQCustomUberInterface::TImagePtr TZQMMatrixUberIFImpl::GetImage(int index)
{
    const TSeriesPtr series = GetSeries();
    if (!series.IsValid() || index < 0 || index >= int(series->GetImageCount()))
        return {};
    return series->GetImage(unsigned(index));
}

TRQCustomUberInterface::TImagePtr TZQMMatrixUberIFImpl::GetLastSelectedImage()
{
    // The active cell counts in displayed images; the series in all images.
    return FViewer ? GetImage(FViewer->GetLastSelectedImageIndex()) : TImagePtr();
}

TRQCustomImageInterface* TZQMMatrixUberIFImpl::GetCustomImageInterface()
{
    return FViewer ? FViewer->GetCustomImageInterface() : nullptr;
}

TRQImageStubInterface* TZQMMatrixUberIFImpl::GetImageStubInterface()
{
    return FViewer ? FViewer->GetImageStubInterface() : nullptr;
}

TColorMapPtr TZQMMatrixUberIFImpl::GetColorMap() { return FViewer ? FViewer->GetColorMap() : TColorMapPtr(); }

// Reads the selected view directly instead of using ActiveView, so a view without a grayscale
// image is still asked and there is no fallback to other views. The zoom and top-left position
// getters follow the same rule.
TRQImagePresetType TZQMMatrixUberIFImpl::GetNearestPreset()
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    return view ? view->GetNearestPreset() : TRQImagePresetType(0);
}

TColor TZQMMatrixUberIFImpl::GetDrawingColor() { return FViewer ? FViewer->GetDrawingColor() : clBlue; }

// Asks the selected view first, then the first non-null view in the list. Unlike ActiveView it
// does not require a grayscale image, so a tool is reported even for an empty view.
TRQActiveTool TZQMMatrixUberIFImpl::GetActiveTool()
{
    if (!FViewer)
        return rqatPoint;
    if (TRQUberImage* view = FViewer->GetLastSelectedUberImage())
        return view->GetActiveTool();
    for (TRQUberImage* view : FViewer->UberImages())
        if (view)
            return view->GetActiveTool();
    return rqatPoint;
}

TRQMeasurementUnit TZQMMatrixUberIFImpl::GetMeasurementUnit()
{
    return FViewer ? FViewer->GetMeasurementUnit() : muMillimeter;
}

Currency TZQMMatrixUberIFImpl::GetZoomPercentage()
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    return view ? view->GetZoomPercentage() : Currency();
}

TPoint TZQMMatrixUberIFImpl::GetTopLeftPixelPosition()
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    return view ? view->GetTopLeftPixelPosition() : TPoint{0, 0};
}

std::string TZQMMatrixUberIFImpl::GetUndoCaption() { return FViewer ? FViewer->GetUndoCaption() : std::string(); }

// ---- Setters ----

void TZQMMatrixUberIFImpl::SetSeries(TSeriesPtr series)
{
    if (FViewer)
        FViewer->SetSeries(series);
}

void TZQMMatrixUberIFImpl::SetImageAtIndex(int index, TImagePtr image)
{
    if (FViewer)
        FViewer->SetImageAtIndex(index, image);
}

// Token pasting builds both the setter name and the viewer call from one word:
// ZQM_FORWARD_SET(LineWidth, int) defines SetLineWidth(int) and calls
// FViewer->SetLineWidth(value). The name must therefore match on both classes. Values are passed
// on without a range check here.
#define ZQM_FORWARD_SET(Name, Type)                                                                                    \
    void TZQMMatrixUberIFImpl::Set##Name(Type value)                                                                   \
    {                                                                                                                  \
        if (FViewer)                                                                                                   \
            FViewer->Set##Name(value);                                                                                 \
    }
ZQM_FORWARD_SET(ColorMap, TColorMapPtr)
ZQM_FORWARD_SET(UseColorMap, bool)
ZQM_FORWARD_SET(DrawingsVisible, bool)
ZQM_FORWARD_SET(MeasurementsVisible, bool)
ZQM_FORWARD_SET(RoisVisible, bool)
ZQM_FORWARD_SET(IsoDensityVisible, bool)
ZQM_FORWARD_SET(DrawingColor, TColor)
ZQM_FORWARD_SET(LineWidth, int)
ZQM_FORWARD_SET(ViewOnly, bool)
ZQM_FORWARD_SET(ShowOverlayInfo, bool)
ZQM_FORWARD_SET(MeasurementUnit, TRQMeasurementUnit)
ZQM_FORWARD_SET(UseDeviceSuggestions, bool)
ZQM_FORWARD_SET(BadPixelCorrection, bool)
ZQM_FORWARD_SET(BadPixelCorrectionWidth, int)
ZQM_FORWARD_SET(CalcBrightnessFromContrast, bool)
ZQM_FORWARD_SET(ImplantsVisible, bool)
ZQM_FORWARD_SET(MarkersVisible, bool)
#undef ZQM_FORWARD_SET

void TZQMMatrixUberIFImpl::SetActiveTool(TRQActiveTool tool)
{
    if (FViewer)
        FViewer->SetActiveTool(tool);
}

// Goes through the stub interface, although GetFitToView reads from the viewer. The call has no
// effect when there is no viewer or the viewer returns no stub; SetZoomPercentage works the same
// way.
void TZQMMatrixUberIFImpl::SetFitToView(bool fit)
{
    if (TRQImageStubInterface* stub = GetImageStubInterface())
        stub->SetFitToView(fit);
}

void TZQMMatrixUberIFImpl::SetZoomPercentage(Currency percent)
{
    if (TRQImageStubInterface* stub = GetImageStubInterface())
        stub->SetZoomPercentage(percent);
}

void TZQMMatrixUberIFImpl::SetLastSelectedImageIndex(int index)
{
    if (FViewer)
        FViewer->SetLastSelectedImageIndex(index, zqmsivScrollAndEnd, -1, false);
}

// Second pass of SetCalibrationEverywhere: writes one calibration value into the XML of images
// whose cells lie outside the visible range. Cells inside it are left to the views.
void TZQMMatrixUberIFImpl::WriteCalibrationOffScreen(const std::string& name, const std::string& value)
{
    // This check also covers the viewer, which is used below without a test of its own: GetSeries
    // returns an empty pointer when there is no viewer.
    const TSeriesPtr series = GetSeries();
    if (!series.IsValid())
        return;
    const int first = FViewer->GetMatPanFirstVisibleImageIndex();
    const int last = FViewer->GetMatPanLastVisibleImageIndex();
    try
    {
        for (int cell = 0; cell < FViewer->Panel().GetCellCount(); ++cell)
        {
            // Both bounds are inclusive. With 12 cells and 4 to 7 visible, cells 0 to 3 and 8 to
            // 11 are written.
            if (cell >= first && cell <= last)
                continue;
            // Cells count displayed images; the images are the series'.
            const int index = FViewer->ImageStates().DisplayedToSeries(cell);
            // A translated index outside the series comes back as an invalid pointer, and the cell
            // is skipped without counting as progress.
            TImagePtr image = GetImage(index);
            if (!image.IsValid())
                continue;
            SetAttributeChildText(GetOrAddElementChild(image->info, "calibration"), name, value);
            FViewer->AdvanceProgress(1);
        }
    }
    catch (...)
    {
        // The try block surrounds the whole loop, so an exception ends the pass: images already
        // written keep the new value and the remaining ones keep their old one.
        FViewer->Error("Unknown error.", "WriteCalibrationOffScreen", name, true);
    }
}

// Applies one calibration value to all images. The views receive it through the set callback and
// the off-screen images as text under name, so the callback and the text must carry the same value
// or the two groups will disagree.
void TZQMMatrixUberIFImpl::SetCalibrationEverywhere(const std::function<void(TRQUberImage*)>& set,
                                                    const std::string& name, const std::string& value)
{
    if (!FViewer)
        return;
    for (TRQUberImage* view : FViewer->UberImages())
        if (view && view->GetGrayscaleImage())
        {
            set(view);
            // The XML is refreshed after the callback so that it is built from the value just set
            // on the view.
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
    WriteCalibrationOffScreen(name, value);
}

void TZQMMatrixUberIFImpl::SetPixelWidth(double width)
{
    // Capturing width by reference is fine because the callback is used only during this call and
    // is not stored.
    SetCalibrationEverywhere([&](TRQUberImage* view) { view->SetPixelWidth(width); }, "pixel_width", xmlfields::PlainNumber(width));
}

void TZQMMatrixUberIFImpl::SetPixelHeight(double height)
{
    SetCalibrationEverywhere([&](TRQUberImage* view) { view->SetPixelHeight(height); }, "pixel_height", xmlfields::PlainNumber(height));
}

void TZQMMatrixUberIFImpl::SetCalibrated(bool calibrated)
{
    SetCalibrationEverywhere([&](TRQUberImage* view) { view->SetCalibrated(calibrated); }, "calibrated", calibrated ? "1" : "0");
}

// ---- Event setters ----

void TZQMMatrixUberIFImpl::SetOnImageModified(TNotify handler)
{
    FOnImageModified = handler;
    // Naming std::function explicitly gives the conditional a common type, since a lambda and
    // nullptr have none.
    if (FViewer)
        FViewer->OnImageModified = handler ? std::function<void()>([this] { FOnImageModified(nullptr); }) : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnMouseMove(TMouseMoveEvent handler)
{
    FOnMouseMove = handler;
    if (FViewer)
        FViewer->OnImageMouseMove = handler ? std::function<void(bool, int, int, int)>(
                                                  [this](bool over, int x, int y, int gray) {
                                                      FOnMouseMove(nullptr, over, x, y, gray);
                                                  })
                                            : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnImageSelectionChange(TNotify handler)
{
    FOnImageSelectionChange = handler;
    if (FViewer)
        FViewer->OnLastSelectedImageChange =
            handler ? std::function<void()>([this] { FOnImageSelectionChange(nullptr); }) : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnFilterProgress(TProgressEvent handler)
{
    FOnFilterProgress = handler;
    if (FViewer)
        FViewer->OnFilterProgress =
            handler ? std::function<void(int)>([this](int p) { FOnFilterProgress(nullptr, p); }) : nullptr;
}

// Uses early returns in place of the conditional, with the same result. The settings are passed as
// references, so whatever the handler assigns goes straight back to the viewer's caller.
void TZQMMatrixUberIFImpl::SetOnGetDefaultImageSettings(TImageSettingsEvent handler)
{
    FOnGetDefaultImageSettings = handler;
    if (!FViewer)
        return;
    if (!handler)
    {
        FViewer->OnGetDefaultImageSettings = nullptr;
        return;
    }
    FViewer->OnGetDefaultImageSettings = [this](TImagePtr image, bool init, TBaseOperation& op,
                                                TWindowingPriority& priority, int& brightness, int& contrast,
                                                double& squeeze, double& gamma, bool& qa) {
        FOnGetDefaultImageSettings(nullptr, image, init, op, priority, brightness, contrast, squeeze, gamma, qa);
    };
}

void TZQMMatrixUberIFImpl::SetOnGraphicSelectionChanged(TNotify handler)
{
    FOnGraphicSelectionChanged = handler;
    if (FViewer)
        FViewer->OnGraphicSelectionChanged =
            handler ? std::function<void()>([this] { FOnGraphicSelectionChanged(nullptr); }) : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnOverlayDialogClosed(TNotify handler)
{
    FOnOverlayDialogClosed = handler;
    if (FViewer)
        FViewer->OnOverlayDialogClosed =
            handler ? std::function<void()>([this] { FOnOverlayDialogClosed(nullptr); }) : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnGetDefaultCalibration(TCalibrationEvent handler)
{
    FOnGetDefaultCalibration = handler;
    if (FViewer)
        FViewer->OnGetDefaultCalibration =
            handler ? std::function<void(TImagePtr, double&, double&)>(
                          [this](TImagePtr image, double& w, double& h) { FOnGetDefaultCalibration(nullptr, image, w, h); })
                    : nullptr;
}

void TZQMMatrixUberIFImpl::SetOnGetSoftwareVersion(TVersionEvent handler)
{
    FOnGetSoftwareVersion = handler;
    if (FViewer)
        FViewer->OnGetSoftwareVersion =
            handler ? std::function<void(std::string&)>([this](std::string& v) { FOnGetSoftwareVersion(nullptr, v); })
                    : nullptr;
}

// These events are raised by single views, so the handler is stored and the views are hooked again
// rather than one viewer slot being set. The handler can be moved because it is not tested
// afterwards, unlike in the setters above.
#define ZQM_BRIDGED_SET(Name, Type)                                                                                    \
    void TZQMMatrixUberIFImpl::SetOn##Name(Type handler)                                                               \
    {                                                                                                                  \
        FOn##Name = std::move(handler);                                                                                \
        SpreadBridges();                                                                                               \
    }
ZQM_BRIDGED_SET(ZoomPercentageChange, TNotify)
ZQM_BRIDGED_SET(Calibrate, TNotify)
ZQM_BRIDGED_SET(GetNewImplant, TNewImplantEvent)
ZQM_BRIDGED_SET(EditImplant, TEditImplantEvent)
ZQM_BRIDGED_SET(ImageCropped, TCroppedEvent)
ZQM_BRIDGED_SET(GraphicAdded, TNotify)
ZQM_BRIDGED_SET(RoiDrop, TNotify)
#undef ZQM_BRIDGED_SET

// ---- Operations ----

bool TZQMMatrixUberIFImpl::UpdateImageXml(int index) { return FViewer && FViewer->UpdateImageXml(index); }
bool TZQMMatrixUberIFImpl::UpdateAllImageXml() { return FViewer && FViewer->UpdateImageXml(); }
bool TZQMMatrixUberIFImpl::UpdateView() { return FViewer && FViewer->UpdateView(); }

bool TZQMMatrixUberIFImpl::InvertImages()
{
    if (TRQCustomImageInterface* face = GetCustomImageInterface())
        face->SetInverted(!face->GetInverted());
    return false;
}

void TZQMMatrixUberIFImpl::DeleteSelectedItem()
{
    if (FViewer)
        FViewer->DeleteSelectedItem(false);
}

// For the current scope the viewer does the work. For all images, views with a grayscale image
// delete their own items first, then the off-screen images are cleaned in their XML, using the
// same split by visible cells as WriteCalibrationOffScreen.
void TZQMMatrixUberIFImpl::DeleteAllItems(bool allImages)
{
    if (!FViewer)
        return;
    if (!allImages)
    {
        FViewer->DeleteAllItems(false);
        return;
    }
    for (TRQUberImage* view : FViewer->UberImages())
        if (view && view->GetGrayscaleImage())
        {
            view->DeleteAllItems();
            // Writes the now empty state of the view back to its image XML, so the deletion is not
            // confined to the view.
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
    const TSeriesPtr series = GetSeries();
    if (!series.IsValid())
        return;
    const int first = FViewer->GetMatPanFirstVisibleImageIndex();
    const int last = FViewer->GetMatPanLastVisibleImageIndex();
    try
    {
        for (int cell = 0; cell < FViewer->Panel().GetCellCount(); ++cell)
        {
            if (cell >= first && cell <= last)
                continue;
            TImagePtr image = GetImage(FViewer->ImageStates().DisplayedToSeries(cell));
            // The XML node is tested as well as the image, because the loop below reads children
            // from it directly.
            if (!image.IsValid() || !image->info.IsValid())
                continue;
            // Only these two children are removed; the rest of the image XML, such as the
            // calibration child, stays.
            for (const char* name : {"overlay_graphics", "rois"})
                if (tXmlTreeNodePtr node = image->info->GetChild(name); node.IsValid())
                    image->info->RemoveNode(node);
            FViewer->AdvanceProgress(1);
        }
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "DeleteAllItems", "", true);
    }
}

bool TZQMMatrixUberIFImpl::ApplyFilter(TFilterType filter, bool allImages)
{
    return FViewer && FViewer->ApplyFilter(filter, allImages);
}

bool TZQMMatrixUberIFImpl::RemoveFilters()
{
    return FViewer && FViewer->RemoveFilters();
}

bool TZQMMatrixUberIFImpl::ClearUndoBuffer() { return FViewer && FViewer->ClearUndoBuffer(); }
bool TZQMMatrixUberIFImpl::Undo() { return FViewer && FViewer->Undo(); }

// Needs the custom image interface, so it returns false both without a viewer and when the viewer
// has no such interface. The free and default preset calls do the same.
bool TZQMMatrixUberIFImpl::SetLUTPresets(TRQImagePresetType preset)
{
    TRQCustomImageInterface* face = GetCustomImageInterface();
    return face && face->SetLUTPresets(preset);
}

bool TZQMMatrixUberIFImpl::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority,
                                             int brightness, int contrast, int logarithmOffset, double gamma,
                                             double squeeze, bool inverted, bool keepContrastBrightness)
{
    TRQCustomImageInterface* face = GetCustomImageInterface();
    return face && face->SetFreeLUTPresets(baseOperation, priority, brightness, contrast, logarithmOffset, gamma,
                                           squeeze, inverted, keepContrastBrightness);
}

bool TZQMMatrixUberIFImpl::SetDefaultLUTPresets()
{
    TRQCustomImageInterface* face = GetCustomImageInterface();
    return face && face->SetDefaultLUTPresets();
}

bool TZQMMatrixUberIFImpl::SeriesPtrChanged(TSeriesPtr series)
{
    return FViewer && FViewer->SeriesPtrChanged(series);
}

bool TZQMMatrixUberIFImpl::GetThumbnail(TImagePtr& thumbnail)
{
    return FViewer && FViewer->GetThumbnail(thumbnail);
}

// True means that a selected view existed and its dialog was requested; it says nothing about what
// the user did there.
bool TZQMMatrixUberIFImpl::ShowImplantDialog()
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    if (!view)
        return false;
    view->ShowImplantDialog();
    return true;
}

bool TZQMMatrixUberIFImpl::SetImageCursor(TCursor cursor)
{
    if (!FViewer)
        return false;
    FViewer->SetCursor(cursor);
    // Reading the cursor back makes the result show whether the viewer really holds the requested
    // one.
    return FViewer->GetCursor() == cursor;
}

// Without a selected view both outputs stay untouched. With one, drawingTool is written even if
// the view returns false, and is then 0 unless the view changed it, so callers should check the
// result first.
bool TZQMMatrixUberIFImpl::GetSelectedGraphicInfo(int& drawingTool, tXmlTreeNodePtr& graphicXml)
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    if (!view)
        return false;
    // The view fills an 8-bit value while this interface exposes an int, so a local is needed to
    // bind the reference before widening.
    std::uint8_t kind = 0;
    const bool result = view->GetSelectedGraphicInfo(kind, graphicXml);
    drawingTool = kind;
    return result;
}

// The chain stops at the first failure, so bitmap is changed only once the viewer has delivered a
// picture that is not null. GetEntireImage and GetSizedImage work alike.
bool TZQMMatrixUberIFImpl::GetWindowImage(TRQPixelBuffer& bitmap, bool fullResolution)
{
    QImage picture;
    return FViewer && FViewer->GetWindowImage(picture, fullResolution) && ToPixelBuffer(picture, bitmap);
}

bool TZQMMatrixUberIFImpl::GetEntireImage(TRQPixelBuffer& bitmap, int index, TRQImageGetStyle style)
{
    QImage picture;
    return FViewer && FViewer->GetEntireImage(picture, index, style) && ToPixelBuffer(picture, bitmap);
}

bool TZQMMatrixUberIFImpl::GetSizedImage(TRQPixelBuffer& bitmap, int index, TPoint size, TRQImageGetStyle style)
{
    QImage picture;
    return FViewer && FViewer->GetSizedImage(picture, index, size.X, size.Y, style) && ToPixelBuffer(picture, bitmap);
}

// Hands back an image pointer from the viewer directly, without the pixel conversion that the
// bitmap getters above go through.
bool TZQMMatrixUberIFImpl::GetRawData(TImagePtr& image, int index)
{
    return FViewer && FViewer->GetRawData(image, index);
}

bool TZQMMatrixUberIFImpl::GetFilteredImage(TImagePtr& image, int index)
{
    return FViewer && FViewer->GetFilteredImage(image, index);
}
