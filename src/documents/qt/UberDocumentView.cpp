/*
 * Adapts the full image view control to the document interface, so that document code can show,
 * edit and export images without knowing the control's own types. Commands and queries go straight
 * to the control; on the way the code converts enums to plain integers, Currency to double and
 * rendered pictures to CImage. In the other direction, Bind hooks the document's callbacks onto
 * the control's events, reordering or dropping arguments where the two signatures differ. The
 * active tool is shared state: the control holds it, and SetActiveTool passes it on to the mouse
 * tools. Getters that depend on an image check for a working image first and fall back to a fixed
 * result.
 */
#include "documents/qt/UberDocumentView.h"

#if defined(QL_HAVE_VIEW_QT)

#include "documents/qt/OverlayGraphicAdapter.h"
#include "documents/qt/ViewMouseTools.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "processing/Currency.h"
#include "view/qt/UberImage.h"
#include "view/RQImageStubInterface.h"
#include "view/RQImageToolz.h"

#include <algorithm>

// The view is created first because the mouse tools need both it and its stub interface. It is
// handed to the Qt parent, which deletes it with its other children, so this class does not delete
// it.
TRQUberDocumentView::TRQUberDocumentView(QWidget* parent)
    : view(new TRQUberImage(parent)),
      mouseTools(std::make_unique<TRQViewMouseTools>(view, view->GetImageStubInterface()))
{
    // The mouse tools set the pointer of the display below the view's
    // layers; the view shows the pointer of its top layer, which takes the
    // tool's pointer whenever a mouse tool sets another one.
    TRQImageToolz& tools = mouseTools->Tools();
    // The handler passes a pointer on only while a mouse tool is active. With atNone the view
    // handles the current tool itself, and a late pointer from the mouse tools would replace the
    // one the view chose.
    tools.OnActiveCursorChange = [this](TObject*, TCursor cursor) {
        if (mouseTools && mouseTools->Tools().GetActiveTool() != atNone)
            view->SetImageCursor(cursor);
    };
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// TRQViewMouseTools type, which only this file includes. The view is left to its Qt parent.
TRQUberDocumentView::~TRQUberDocumentView() = default;

QWidget* TRQUberDocumentView::Widget() const { return view; }

// Callbacks whose signature matches the view's are assigned as they are, so an empty one clears
// the view's handler. The others are wrapped in a lambda and must be tested first: a lambda round
// an empty callback would itself count as set, and the view would call into nothing. Each wrapper
// holds its own copy of the callback, so the events record need not outlive this call.
void TRQUberDocumentView::Bind(const TRQDocumentViewEvents& events)
{
    view->PopupMenu = events.PopupMenu;
    // The grey value moves from last place to second. A view event of (true, 10, 20, 128) reaches
    // the document as f(true, 128, 10, 20). All three are ints, so the compiler would not notice a
    // mix-up.
    if (events.MouseMove)
        view->OnMouseMove = [f = events.MouseMove](bool over, int x, int y, int grey) { f(over, grey, x, y); };
    view->OnMouseLeave = events.MouseLeave;
    // The document only learns that a press happened. Button and shift state are dropped, and the
    // bool the view passes by reference keeps the value it came with.
    if (events.MouseDown)
        view->OnImageMouseDown = [f = events.MouseDown](TMouseButton, TShiftState, bool&) { f(); };
    view->OnOrientationChanged = events.OrientationChanged;
    if (events.ImageRotated)
        view->OnImageRotated = [f = events.ImageRotated](int, int, int, int) { f(); };
    // A reloaded image may have another size: the window keeps to its aspect as after a turn.
    if (events.ImageRotated)
        view->OnImageRecreated = [f = events.ImageRotated](int, int) { f(); };
    view->OnImageModified = events.ImageModified;
    view->OnToolChanged = events.ToolChanged;
    view->OnZoomPercentageChange = events.ZoomChanged;
    view->OnViewAreaChange = events.ViewAreaChanged;
    view->OnRoiDrop = events.RoiDrop;
    view->OnFilterProgress = events.FilterProgress;
    if (events.ImageCropped)
        view->OnImageCropped = [f = events.ImageCropped](TImagePtr image) { f(image); };
    if (events.DefaultImageSettings) {
        // Restored and default settings are asked alike.
        auto settings = [f = events.DefaultImageSettings](TImagePtr image, bool initializing, TBaseOperation& baseOp,
                                                          TWindowingPriority& priority, int& brightness, int& contrast,
                                                          double& squeeze, double& gamma, bool& qa) {
            // The record carries the settings both ways: it is filled with the view's present
            // values, offered to the callback and then written back. A callback that changes
            // nothing therefore leaves the view's values as they were. The qa flag is not part of
            // the record and goes through by reference.
            TRQDisplaySettings record;
            record.BaseOperation = static_cast<std::uint8_t>(baseOp);
            record.WindowingPriority = static_cast<std::uint8_t>(priority);
            record.Brightness = brightness;
            record.Contrast = contrast;
            record.Squeeze = squeeze;
            record.Gamma = gamma;
            f(image, initializing, record, qa);
            // The write-back has to follow the call to f, since these parameters are references
            // through which the view reads its answer.
            baseOp = static_cast<TBaseOperation>(record.BaseOperation);
            priority = static_cast<TWindowingPriority>(record.WindowingPriority);
            brightness = record.Brightness;
            contrast = record.Contrast;
            squeeze = record.Squeeze;
            gamma = record.Gamma;
        };
        view->OnGetDefaultImageSettings = settings;
        view->OnGetRestoredImageSettings = settings;
    }
    if (events.DefaultCalibration)
        view->OnGetDefaultCalibration = [f = events.DefaultCalibration](TImagePtr image, double& w, double& h) {
            f(image, w, h);
        };
    if (events.SoftwareVersion)
        view->OnGetSoftwareVersion = [f = events.SoftwareVersion](std::string& version) { version = f(); };
    if (events.RestoreImages)
        view->OnRestoreImages = [f = events.RestoreImages](TSeriesPtr series) { f(series); };
    view->OnGraphicSelectionChanged = events.GraphicSelectionChanged;
    view->OnOverlayDialogClosed = events.OverlayDialogClosed;
    view->OnGraphicAdded = events.GraphicAdded;
    view->OnCalibrate = events.Calibrate;
    view->OnGetNewImplant = events.GetNewImplant;
    if (events.EditImplant)
        view->OnEditImplant = [f = events.EditImplant](CSafePtr<CGraphic> implant, bool& changed) {
            // The wrapper lives only for the duration of this call, so the handler must not keep
            // the pointer it gets. When no wrapper can be made for the implant, the handler is not
            // called and changed keeps its value.
            const std::unique_ptr<IRQDocumentGraphic> graphic = WrapOverlayGraphic(implant);
            if (graphic)
                f(graphic.get(), changed);
        };
}

void TRQUberDocumentView::SetImageSeries(const CSafePtr<CImageSeries>& series, int index)
{
    view->SetImageSeries(series, index);
}

void TRQUberDocumentView::CopyFrom(IRQDocumentView& source)
{
    // Another view control: take over its image objects (shared, with their
    // edits and filters) and its settings. Any other view: its series afresh.
    if (auto* other = dynamic_cast<TRQUberDocumentView*>(&source); other && other->view) {
        // Copying a view onto itself ends here, before the view's CopyFrom could be given the same
        // object as source and target.
        if (other == this)
            return;
        view->CopyFrom(other->view);
        // The bad pixel settings are kept in this class and not in the view, so the view's
        // CopyFrom cannot carry them over.
        badPixel = other->badPixel;
        badPixelWidth = other->badPixelWidth;
        return;
    }
    view->SetImageSeries(source.GetImageSeries(), 0);
}

CSafePtr<CImageSeries> TRQUberDocumentView::GetImageSeries() { return view->GetImageSeries(); }
CSafePtr<CImage> TRQUberDocumentView::GetCurrentImage() { return view->GetWorkingImage(); }
CSafePtr<CImage> TRQUberDocumentView::GetOriginalImage() { return view->GetOriginalImage(); }
std::string TRQUberDocumentView::GetSeriesGuidText() { return view->GetSeriesGuidText(); }
void TRQUberDocumentView::ClearImage() { view->ClearImage(); }
bool TRQUberDocumentView::UpdateImageXml() { return view->UpdateImageXml(); }
void TRQUberDocumentView::UpdateFromImageXml() { view->UpdateFromImageXml(); }
void TRQUberDocumentView::SetViewOnly(bool on) { view->SetViewOnly(on); }
void TRQUberDocumentView::SetKeepOriginalImage(bool on) { view->SetKeepOriginalImage(on); }
void TRQUberDocumentView::SetForceToGrayscale(bool on) { view->SetForceToGrayscale(on); }
// Without a working image this answers false and the view is not asked at all.
bool TRQUberDocumentView::SetQAWindowing() { return view->GetWorkingImage().Get() && view->SetQAWindowing(); }

// Takes over the other view's windowing values, but only when both views are of this class and
// each shows a grayscale image. Otherwise nothing changes, and the caller is not told.
void TRQUberDocumentView::CopyFreeLutPresetsFrom(IRQDocumentView& source)
{
    auto* other = dynamic_cast<TRQUberDocumentView*>(&source);
    if (!other || other == this || !other->view || !other->IsGrayscaleImageShown() || !IsGrayscaleImageShown())
        return;
    TRQCustomImageInterface* from = other->view->GetCustomImageInterface();
    TRQCustomImageInterface* to = view->GetCustomImageInterface();
    if (!from || !to)
        return;
    // The inversion comes from this view, so the target stays inverted or not as it was. The final
    // false turns off brightness from contrast, which lets the source's brightness be taken over
    // as given.
    to->SetFreeLUTPresets(from->GetBaseOperation(), from->GetWindowingPriority(), from->GetBrightness(),
                          from->GetContrast(), from->GetLogarithmOffset(), CurrencyToDouble(from->GetGamma()),
                          CurrencyToDouble(from->GetSqueeze()), view->GetInverted(), false);
}
void TRQUberDocumentView::SetCalcBrightnessFromContrast(bool on) { view->SetCalcBrightnessFromContrast(on); }
// Only 1 selects inches; any other value, 0 and 2 included, selects millimetres.
void TRQUberDocumentView::SetMeasurementUnit(int unit) { view->SetMeasurementUnit(unit == 1 ? muInch : muMillimeter); }
void TRQUberDocumentView::SetOverlayText(int position, const std::string& text) { view->SetInfoText(position, text); }
void TRQUberDocumentView::SetShowOverlayInfo(bool on) { view->SetShowOverlayInfo(on); }
int TRQUberDocumentView::GetActiveTool() { return static_cast<int>(view->GetActiveTool()); }
void TRQUberDocumentView::SetActiveTool(int tool)
{
    // The view gets the tool first and is then asked which tool it has. The mouse tools thus
    // follow what the view really adopted, even if that differs from the argument.
    view->SetActiveTool(static_cast<TRQActiveTool>(tool));
    mouseTools->SetViewTool(view->GetActiveTool());
    // A mouse tool's pointer shows as soon as the tool is chosen (the view
    // gave its top layer the display's pointer from before the choice).
    const TRQImageToolz& tools = mouseTools->Tools();
    if (tools.GetActiveTool() != atNone)
        view->SetImageCursor(tools.GetActiveCursor());
}
bool TRQUberDocumentView::GetFitToView() { return view->GetFitToView(); }
void TRQUberDocumentView::SetFitToView(bool on) { view->SetFitToView(on); }
bool TRQUberDocumentView::GetPseudoColorsVisible() { return view->GetPseudoColorsVisible(); }
void TRQUberDocumentView::SetPseudoColorsVisible(bool on) { view->SetPseudoColorsVisible(on); }
bool TRQUberDocumentView::GetDrawingsVisible() { return view->GetDrawingsVisible(); }
void TRQUberDocumentView::SetDrawingsVisible(bool on) { view->SetDrawingsVisible(on); }
bool TRQUberDocumentView::GetMeasurementsVisible() { return view->GetMeasurementsVisible(); }
void TRQUberDocumentView::SetMeasurementsVisible(bool on) { view->SetMeasurementsVisible(on); }
bool TRQUberDocumentView::GetImplantsVisible() { return view->GetImplantsVisible(); }
void TRQUberDocumentView::SetImplantsVisible(bool on) { view->SetImplantsVisible(on); }
bool TRQUberDocumentView::GetMarkersVisible() { return view->GetMarkersVisible(); }
void TRQUberDocumentView::SetMarkersVisible(bool on) { view->SetMarkersVisible(on); }
bool TRQUberDocumentView::GetRoisVisible() { return view->GetRoisVisible(); }
void TRQUberDocumentView::SetRoisVisible(bool on) { view->SetRoisVisible(on); }
bool TRQUberDocumentView::GetInverted() { return view->GetInverted(); }
void TRQUberDocumentView::SetInverted(bool on) { view->SetInverted(on); }
std::uint32_t TRQUberDocumentView::GetDrawingColor() { return static_cast<std::uint32_t>(view->GetDrawingColor()); }
void TRQUberDocumentView::SetDrawingColor(std::uint32_t colour) { view->SetDrawingColor(static_cast<TColor>(colour)); }
int TRQUberDocumentView::GetLineWidth() { return view->GetLineWidth(); }
void TRQUberDocumentView::SetLineWidth(int width) { view->SetLineWidth(width); }
TColorMapPtr TRQUberDocumentView::GetColorMap() { return view->GetColorMap(); }
void TRQUberDocumentView::SetColorMap(const TColorMapPtr& map) { view->SetColorMap(map); }
bool TRQUberDocumentView::GetUseColorMap() { return view->GetUseColorMap(); }
void TRQUberDocumentView::SetUseColorMap(bool on) { view->SetUseColorMap(on); }
double TRQUberDocumentView::GetZoomPercentage() { return CurrencyToDouble(view->GetZoomPercentage()); }
void TRQUberDocumentView::SetZoomPercentage(double percent) { view->SetZoomPercentage(CurrencyFromDouble(percent)); }
// With no working image the answer is 7, the same orientation that UberDocViewPictureAsImage gives
// to the pictures it makes.
int TRQUberDocumentView::GetOrientation()
{
    return view->GetWorkingImage().Get() ? view->GetShownImageOrientation() : 7;
}
void TRQUberDocumentView::SetVisible(bool visible) { view->setVisible(visible); }

TRQFormPoint TRQUberDocumentView::GetTopLeftPixelPosition()
{
    const TPoint p = view->GetTopLeftPixelPosition();
    return {p.X, p.Y};
}

void TRQUberDocumentView::SetTopLeftPixelPosition(int x, int y) { view->SetTopLeftPixelPosition(x, y); }

void TRQUberDocumentView::SetImageCursor(int cursor) { view->SetImageCursor(cursor); }

// Both results are reset before the view is asked, so a false return leaves type at 0 and xml
// empty. A true return can still come with empty xml, namely when the selected graphic has no
// node.
bool TRQUberDocumentView::GetSelectedGraphicInfo(int& type, std::string& xml)
{
    type = 0;
    xml.clear();
    std::uint8_t kind = 0;
    tXmlTreeNodePtr node;
    if (!view->GetSelectedGraphicInfo(kind, node))
        return false;
    type = kind;
    if (node.Get())
        xml = node->GetXml();
    return true;
}

bool TRQUberDocumentView::IsGrayscaleImageShown()
{
    return view->IsShowingGrayscale() && view->GetWorkingImage().Get();
}
TRQCustomImageInterface* TRQUberDocumentView::GetCustomImageInterface() { return view->GetCustomImageInterface(); }
TRQImageStubInterface* TRQUberDocumentView::GetImageStubInterface() { return view->GetImageStubInterface(); }
bool TRQUberDocumentView::IsFiltered() { return view->HasFilters(); }
std::string TRQUberDocumentView::GetFiltersXml() { return view->GetFilterXml(); }
void TRQUberDocumentView::SetFiltersXml(const std::string& xml) { view->SetFilterXml(xml); }
// Presets are handed out as plain integers; IsPresetActive compares in the same form, so a value
// obtained here can be passed back there.
int TRQUberDocumentView::GetNearestPreset() { return static_cast<int>(view->GetNearestPreset()); }
bool TRQUberDocumentView::IsPresetActive(int preset) { return GetNearestPreset() == preset; }

namespace {

// Gathers the five outputs of the view's undo query. The members are initialised so that they hold
// defined values even if the view fills in nothing. As a default of 0 may also be a real enum
// value, valid is what tells the two apart.
struct UndoInfo {
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    std::string caption;
    std::int64_t stamp = 0;
    TFilterOperationType filter{};
    bool valid = false;
};

UndoInfo ReadUndo(TRQUberImage& view)
{
    UndoInfo info;
    info.valid = view.GetLastUndoInfo(info.source, info.type, info.caption, info.stamp, info.filter);
    return info;
}

}  // namespace

// Reads the stamp without looking at valid. If the view writes no stamp, the initial 0 comes back,
// and not the -1 that the three type and source queries use.
std::int64_t TRQUberDocumentView::GetLastUndoTimeStamp() { return ReadUndo(*view).stamp; }
std::string TRQUberDocumentView::GetUndoCaption() { return view->GetUndoCaption(); }
// Returns -1 when the view reports no undo step, because 0 could be a genuine operation type.
int TRQUberDocumentView::GetLastUndoOperationType()
{
    const UndoInfo info = ReadUndo(*view);
    return info.valid ? static_cast<int>(info.type) : -1;
}
int TRQUberDocumentView::GetLastFilterOperationType()
{
    const UndoInfo info = ReadUndo(*view);
    return info.valid ? static_cast<int>(info.filter) : -1;
}
int TRQUberDocumentView::GetLastUndoSource()
{
    const UndoInfo info = ReadUndo(*view);
    return info.valid ? static_cast<int>(info.source) : -1;
}

// The view's success flag is not used here: the caller judges by the pointer, which stays null if
// the view supplies no image.
CSafePtr<CImage> TRQUberDocumentView::GetModifiedImage()
{
    TImagePtr image;
    view->GetProcessedImage(image, igsPlainImage);
    return image;
}

TRQFormRect TRQUberDocumentView::GetVisibleImageRect()
{
    // The part of the image the view shows, in image pixels: the whole image
    // while it is fitted to the view; otherwise from the pixel under the
    // view's top-left corner to the pixel under its bottom-right corner, or
    // under the end of the displayed image where that ends first.
    const CSafePtr<CImage> image = view->GetWorkingImage();
    // With no image there is nothing to measure, and a default rectangle is returned.
    if (!image.Get())
        return {};
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    const TPoint topLeft = view->GetTopLeftPixelPosition();
    // Turns the percentage into a factor of screen pixels per image pixel: 200 becomes 2.0 and 50
    // becomes 0.5.
    const double zoom = CurrencyToDouble(view->GetZoomPercentage()) / 100.0;
    // A negative corner or a zoom of 0 or less gives no usable section, so the whole image is
    // reported, as it is for a fitted view. The zoom test also protects the divisions below.
    if (view->GetFitToView() || topLeft.X < 0 || topLeft.Y < 0 || zoom <= 0)
        return {0, 0, width, height};
    int shownWidth = view->width();
    int shownHeight = view->height();
    // An image displayed smaller than the widget does not reach the widget's far edges. Capping
    // the shown size at the displayed size keeps the empty margin from being counted as image.
    // Without a stub or with sizes that are not positive, the widget's own size stands.
    if (TRQImageStubInterface* stub = view->GetImageStubInterface()) {
        int w = 0;
        int h = 0;
        if (stub->GetImageDimensionsForMinimizing(w, h) && w > 0 && h > 0) {
            shownWidth = std::min(shownWidth, w);
            shownHeight = std::min(shownHeight, h);
        }
    }
    // Screen size divided by zoom gives image pixels. For an image 2000 wide, a view 800 wide at
    // 200 percent and a left edge at 100, the right edge is 100 + 400 = 500. With the left edge at
    // 1950 the sum is 2350, which is limited to 1999.
    const int right = std::min(width - 1, topLeft.X + static_cast<int>(shownWidth / zoom));
    const int bottom = std::min(height - 1, topLeft.Y + static_cast<int>(shownHeight / zoom));
    return {topLeft.X, topLeft.Y, right, bottom};
}

void TRQUberDocumentView::FlipVertical() { view->FlipVertical(); }
void TRQUberDocumentView::FlipHorizontal() { view->FlipHorizontal(); }
void TRQUberDocumentView::RotateLeft() { view->RotateLeft(); }
void TRQUberDocumentView::RotateRight() { view->RotateRight(); }
bool TRQUberDocumentView::ApplyFilter(int filterType)
{
    return view->ApplyFilter(static_cast<TFilterType>(filterType));
}
bool TRQUberDocumentView::Undo() { return view->Undo(); }
void TRQUberDocumentView::DeleteSelectedItem() { view->DeleteSelectedItem(); }
void TRQUberDocumentView::DeleteAllItems() { view->DeleteAllItems(); }
void TRQUberDocumentView::UnselectAllGraphicsItems() { view->UnselectAllGraphicsItems(); }
void TRQUberDocumentView::ShowImplantDialog() { view->ShowImplantDialog(); }
bool TRQUberDocumentView::RemoveFilters() { return view->RemoveFilters(); }
bool TRQUberDocumentView::ClearUndoBuffers() { return view->ClearUndoBuffers(); }

// Acts only when the given series is the one already shown, judged by its GUID text, and keeps the
// image index so that the user stays on the same image. A null or different series is ignored.
void TRQUberDocumentView::ReloadImageSeries(const CSafePtr<CImageSeries>& series)
{
    if (series.Get() && series->GetGuid().GetString() == view->GetSeriesGuidText())
        view->SetImageSeries(series, view->GetImageIndex());
}

bool TRQUberDocumentView::GetCalcBrightnessFromContrast() { return view->GetCalcBrightnessFromContrast(); }

// The preset number is not used; the settings record alone decides. Returns false without touching
// the display when there is no working image, the view is not showing grayscale, or no interface
// to the image is available. In contrast to CopyFreeLutPresetsFrom, inversion and brightness
// calculation come from the caller.
bool TRQUberDocumentView::ApplyDisplaySettings(int, const TRQDisplaySettings& settings, bool calcBrightness,
                                               bool inverted)
{
    if (!view->GetWorkingImage().Get() || !view->IsShowingGrayscale() || !view->GetGrayscaleImage())
        return false;
    TRQCustomImageInterface* image = view->GetCustomImageInterface();
    if (!image)
        return false;
    // With brightness from contrast (or automatic windowing) the record's
    // contrast and brightness are left to the display.
    return image->SetFreeLUTPresets(static_cast<TBaseOperation>(settings.BaseOperation),
                                    static_cast<TWindowingPriority>(settings.WindowingPriority), settings.Brightness,
                                    settings.Contrast, settings.LogarithmOffset, settings.Gamma, settings.Squeeze,
                                    inverted, calcBrightness);
}

// The caller's pointer is overwritten even when the call fails, so an image it held before is let
// go. Success needs both the view's consent and an actual image.
bool TRQUberDocumentView::GetRawData(CSafePtr<CImage>& image)
{
    TImagePtr copy;
    const bool ok = view->GetRawData(copy);
    image = copy;
    return ok && image.Get();
}

bool TRQUberDocumentView::GetProcessedImage(CSafePtr<CImage>& image, int mode)
{
    TImagePtr copy;
    const bool ok = view->GetProcessedImage(copy, static_cast<TRQImageGetStyle>(mode));
    image = copy;
    return ok && image.Get();
}

// Gives the same result as GetProcessedImage. A picture of the window as rendered comes from
// GetViewBitmap.
bool TRQUberDocumentView::GetWindowImage(CSafePtr<CImage>& image, int mode) { return GetProcessedImage(image, mode); }

namespace {

// A rendered picture as a 24-bit image, blue first, rows top-down (what the
// image painting reads back as the same picture).
CSafePtr<CImage> UberDocViewPictureAsImage(const QImage& picture)
{
    if (picture.isNull())
        return CSafePtr<CImage>();
    // Converting first fixes the layout at three bytes per pixel, whatever format the view
    // rendered in, so the copy below needs no cases.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    const auto w = static_cast<std::size_t>(bgr.width());
    CSafePtr<CImage> image(new CImage(static_cast<unsigned>(bgr.width()), static_cast<unsigned>(bgr.height()), 8, 3,
                                      CImage::TypeColour));
    unsigned char* target = image->GetFrameBuffer(0);
    // Rows are copied one at a time because QImage pads its scan lines to a multiple of four
    // bytes, while the target is packed. At a width of 5 a row has 15 bytes of pixels in a 16-byte
    // scan line, and row 2 starts at byte 30 of the target. A single block copy would skew the
    // picture.
    for (int y = 0; y < bgr.height(); ++y)
        std::copy_n(bgr.constScanLine(y), w * 3, target + static_cast<std::size_t>(y) * w * 3);
    image->orientation = 7;
    return image;
}

}  // namespace

// The result is cleared first, so any failure leaves a null picture and not the caller's earlier
// one. GetEntireImage and GetSizedImage follow the same pattern.
bool TRQUberDocumentView::GetViewBitmap(CSafePtr<CImage>& picture, bool fullResolution)
{
    picture.Reset();
    QImage shot;
    if (!view->GetWindowImage(shot, fullResolution) || shot.isNull())
        return false;
    picture = UberDocViewPictureAsImage(shot);
    return picture.Get() != nullptr;
}

bool TRQUberDocumentView::GetEntireImage(CSafePtr<CImage>& picture, int mode)
{
    picture.Reset();
    QImage shot;
    if (!view->GetEntireImage(shot, static_cast<TRQImageGetStyle>(mode)) || shot.isNull())
        return false;
    picture = UberDocViewPictureAsImage(shot);
    return picture.Get() != nullptr;
}

// The mode stands between width and height here but comes last in the view's call. As all three
// are ints, swapped arguments would compile. Sizes of 0 or less are refused before the view is
// asked.
bool TRQUberDocumentView::GetSizedImage(CSafePtr<CImage>& picture, int width, int mode, int height)
{
    picture.Reset();
    QImage shot;
    if (width <= 0 || height <= 0 ||
        !view->GetSizedImage(shot, width, height, static_cast<TRQImageGetStyle>(mode)) || shot.isNull())
        return false;
    picture = UberDocViewPictureAsImage(shot);
    return picture.Get() != nullptr;
}

// As with GetRawData, the caller's image is replaced whether or not the view succeeds.
bool TRQUberDocumentView::GetThumbnail(CSafePtr<CImage>& image)
{
    TImagePtr copy;
    const bool ok = view->GetThumbnail(copy);
    image = copy;
    return ok && image.Get();
}

#endif
