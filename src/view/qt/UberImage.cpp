/*
 * Shows one image of a series as a stack of layers on one surface: grey and colour display,
 * regions of interest, graphics and a text overlay on top. SetImageSeriesFrom drives the loading:
 * UpdateImagePtr picks OriginalImage and WorkingImage, UpdateFromImageXml restores the stored
 * settings and ReloadImage hands the pixels to a display. UpdateImageXml carries the layers' state
 * back into the XML. PrepareImage and TTurnedRows do the counting, turning and thumbnail work
 * ahead, and a view takes the results just for the very same image object. The layers keep
 * separate undo histories, which Undo merges by time stamp.
 */
#include "view/qt/UberImage.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/Graphic.h"
#include "coretal/XmlTreeNode.h"
#include "database/LiteDatabaseTypes.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageProcessing.h"
#include "processing/ColorMap.h"
#include "filtrix/Filtrix.h"
#include "filtrix/Lut.h"
#include "processing/ImageMinMax.h"
#include "image/ImageResample.h"
#include "processing/WindowConversions.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"
#include "view/RQRoiTool.h"
#include "view/RoiPreparations.h"
#include "view/GraphicColors.h"
#include "view/GraphicsScale.h"

namespace {

// Returns the named child and appends it when it is missing, so a caller can write through the
// result without a check. Because it may change the tree, places that only look something up use
// FindElement, which gives an empty pointer instead.
tXmlTreeNodePtr Element(CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (parent.FindChild(name, false, nullptr, 0, pos))
        return parent.GetChildAt(pos);
    return parent.GetChildAt(parent.AppendChild(name, false));
}

tXmlTreeNodePtr FindElement(const CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (parent.FindChild(name, false, nullptr, 0, pos))
        return parent.GetChildAt(pos);
    return tXmlTreeNodePtr();
}

// Parses the text into the element (the element becomes the document's
// root). A text that does not parse leaves the element as it was; false.
bool ParseInto(CXmlTreeNode& element, const std::string& text)
{
    // An empty text counts as success and leaves the element as it is, so a layer that has nothing
    // to store does not raise an error in UpdateImageXml.
    if (text.empty())
        return true;
    // The text is parsed into a tree of its own first. Parsing straight into the element could
    // leave it half replaced when the text turns out to be broken.
    CXmlTreeNode parsed;
    if (!parsed.ParseXml(text, false))
        return false;
    element = parsed;
    element.SetModified(true);
    return true;
}

std::string PlainNumber(double value)
{
    std::string text;
    FloatToPlainText(text, -1, false, value);
    return text;
}

// A search backwards from position 0 can match only at the start, so this is a test for a prefix.
// No map at all counts as the default one. UseColorMap is set to the opposite of this answer when
// settings are read and when a change of map is undone.
bool IsDefaultGrayscale(const TColorMapPtr& map)
{
    // The default map carries the text in its identifier, older ones in the name.
    return !map.Get() || map->Name.rfind("Default grayscale", 0) == 0 || map->Id.rfind("Default grayscale", 0) == 0;
}

std::string TranslateText(const std::string& text) { return Translate(text); }

// image_processing/image_element/image_orientation; 7 when missing or not a number.
int StoredOrientation(const CXmlTreeNode& xml)
{
    // A number outside 0 to 7 is passed on as it was read; ReloadImage checks the range before it
    // turns anything.
    int orientation = 7;
    if (auto processing = FindElement(xml, "image_processing"); processing.Get())
        if (auto element = FindElement(*processing, "image_element"); element.Get())
            if (!TryParseInt(element->GetAttributeChildValue("image_orientation"), orientation))
                orientation = 7;
    return orientation;
}

// image_processing/reco_slice/slice_in_acceptable_range: an integer, true
// when not 0; images without it (or with a text that is no integer) count as
// in range.
bool ReadSliceInAcceptableRange(const CXmlTreeNode& xml)
{
    int value = 1;
    if (auto processing = FindElement(xml, "image_processing"); processing.Get())
        if (auto slice = FindElement(*processing, "reco_slice"); slice.Get())
            if (auto element = FindElement(*slice, "slice_in_acceptable_range"); element.Get())
                if (!TryParseInt(TrimText(element->GetOwnValue()), value))
                    value = 1;
    return value != 0;
}

} // namespace

namespace {

// The largest 16-bit value of a frame outside its inner region (the region
// CLut::GetBorderBox leaves when borderWidth is left out on every side); 0
// when there is no such pixel.
int BorderMaximum16(const std::uint16_t* pixels, int width, int height, int borderWidth)
{
    // The box edges are inclusive. The four strips around the box do not overlap: the rows above
    // and below take the full width, the strips beside it just the rows between. If the box of a
    // 100 x 100 frame is 3 to 96 both ways, the strips are rows 0 to 2, rows 97 to 99, and columns
    // 0 to 2 and 97 to 99 of rows 3 to 96.
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    CLut::GetBorderBox(width, height, true, borderWidth, left, right, top, bottom);
    int maximum = 0;
    const auto take = [&](std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b) {
        // A box that touches the frame's edge gives an empty strip, for example rows 0 to -1 for a
        // top of 0, and the scan must not be called for that.
        if (l > r || t > b)
            return;
        std::uint16_t lo = 0, hi = 0;
        FindMinimumAndMaximumValuesWithBorder2DWord(pixels, width, height, l, r, t, b, &lo, &hi);
        maximum = std::max(maximum, static_cast<int>(hi));
    };
    take(0, width - 1, 0, top - 1);               // rows above
    take(0, width - 1, bottom + 1, height - 1);   // rows below
    take(0, left - 1, top, bottom);               // left of the region
    take(right + 1, width - 1, top, bottom);      // right of it
    return maximum;
}

// The view's handler of the grey display's zoom changes does nothing while
// the view sets up an image or shows none: the display is told so for the
// calls that hand it an image meanwhile, and need not build tables for it.
struct TZoomHandlerQuiet {
    // Remembers the flag it found and puts it back when it goes out of scope, so these objects can
    // be nested and also work when an exception leaves the block. With quiet false the flag stays
    // as it was; a flag that is already set is not cleared. Copying is ruled out because a copy
    // would write the old value back a second time.
    TZoomHandlerQuiet(TRQImageEx& display, bool quiet) : Display(display), Before(display.ZoomHandlerReadsNoTables)
    {
        Display.ZoomHandlerReadsNoTables = Before || quiet;
    }
    ~TZoomHandlerQuiet() { Display.ZoomHandlerReadsNoTables = Before; }
    TZoomHandlerQuiet(const TZoomHandlerQuiet&) = delete;
    TZoomHandlerQuiet& operator=(const TZoomHandlerQuiet&) = delete;
    TRQImageEx& Display;
    bool Before;
};

// The factory is created on first use and shared by all views. A view asks for it once, in its
// constructor, so a factory set later has no effect on views that exist already.
TRQOverlayGraphicsFactory& GraphicsFactory()
{
    static TRQOverlayGraphicsFactory factory;
    return factory;
}
} // namespace

void SetOverlayGraphicsFactory(TRQOverlayGraphicsFactory factory) { GraphicsFactory() = std::move(factory); }


// Wires the layers' callbacks and adds the layers to the surface from the bottom up: grey display,
// colour display, regions of interest, graphics, overlay. The overlay has to stay the topmost one,
// since it gets the mouse first and passes events down through the Route methods. The factory's
// graphics are put in last, when the layers they are placed between exist.
TRQUberImage::TRQUberImage(QWidget* parent) : TRQControlHostWidget(parent)
{
    resize(100, 100);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    ImageControl.SetBackGroundColor(clBtnFace);
    ImageControl.SetFitToView(true);
    ImageControl.LazyOnUndoEventLaunch = false;
    ImageControl.OnMouseMove = [this](TObject*, TShiftState, int x, int y) { ChildMouseMove(x, y); };
    // Moving the image also moves what lies over it, so the graphics, the regions and the target
    // marker follow before the owner is told. While a picture is rendered the owner hears nothing,
    // because the visible view has not changed.
    ImageControl.OnPanPosChange = [this](TObject*) {
        SyncGraphicsToView();
        UpdateTargetMarker();
        if (!Rendering && OnViewAreaChange)
            OnViewAreaChange();
    };
    // While an image is being set up, zoom changes are side effects of the loading, and the
    // graphics are synchronised once the image stands. Otherwise the other layers follow first,
    // and then the owner is told. A change of the visible area is reported in addition only
    // without fit to view, since a fitted image is shown whole.
    ImageControl.OnZoomPercentageChange = [this](TObject*) {
        if (SettingImage || !WorkingImage.Get())
            return;
        SyncGraphicsToView();
        UpdateTargetMarker();
        ImageControl.ForceNextToUndoBuffer();
        if (!Rendering && OnZoomPercentageChange)
            OnZoomPercentageChange();
        if (!Rendering && !GetFitToView() && OnViewAreaChange)
            OnViewAreaChange();
    };
    ImageControl.OnDisplaySettingsModified = [this](TObject*) { NotifyImageModified(); };
    ImageControl.OnUndoEventGenerated = [this](TObject*) {
        if (OnUndoEventGenerated)
            OnUndoEventGenerated(uetImage);
    };
    Surface().AddControl(&ImageControl);
    ColorControl.SetBackGroundColor(clBtnFace);
    ColorControl.SetFitToView(true);
    ColorControl.SetVisible(false);
    ColorControl.OnMouseMove = [this](TObject*, TShiftState, int x, int y) { ChildMouseMove(x, y); };
    // These two assignments copy the grey display's handlers as they are at this moment, so they
    // must come after the handlers were set above.
    ColorControl.OnPanPosChange = ImageControl.OnPanPosChange;
    ColorControl.OnZoomPercentageChange = ImageControl.OnZoomPercentageChange;
    ColorControl.OnUndoEventGenerated = [this](TObject*) {
        if (OnUndoEventGenerated)
            OnUndoEventGenerated(uetImage);
    };
    Surface().AddControl(&ColorControl);
    Surface().AddControl(&Rois);
    Rois.DropWhenMouseClick = true;
    Rois.SetImageData(&ImageControl);
    Rois.SetVisible(false);
    Rois.MinRoiSize = TPoint{64, 64};
    // When the regions come to the front they would cover the graphics and the overlay. Both are
    // raised again, the overlay last, which restores the order the mouse routing is built on.
    Rois.OnBringToFront = [this](TObject*) {
        Surface().BringToFront(Graphics->GetControl());
        Surface().BringToFront(&OverlayLayer);
    };
    Rois.OnCursorChange = [this](TObject*, TCursor cursor) { OverlayLayer.SetCursor(cursor); };
    Rois.OnModify = [this](TObject*) { NotifyImageModified(); };
    Rois.OnRoiDrop = [this](TObject*) {
        if (OnRoiDrop)
            OnRoiDrop();
    };
    Rois.OnUndoEventGenerated = [this](TObject*) {
        if (OnUndoEventGenerated)
            OnUndoEventGenerated(uetRoi);
    };
    WireGraphics();
    Surface().AddControl(Graphics->GetControl());

    TRQImageInfoOverlay& info = OverlayLayer.Overlay();
    info.HasDispatchTarget = true;
    info.SetMarginLeft(2);
    info.SetMarginRight(2);
    info.SetMarginTop(2);
    info.SetMarginBottom(2);
    info.SetShadowColor(0x800000); // navy
    info.SetShadowOffset(1);
    info.SetSpacing(0);
    info.SetTextVisible(true);
    info.OnKeyDown = [this](void*, std::uint16_t& key, TShiftState) {
        if (Graphics->GetMouseEditing())
            Graphics->HandleKey(key);
    };
    // With the point tool the right button belongs to the view: the press is withheld from the
    // layers below and its place remembered, and what follows decides between a drag and the popup
    // menu. The owner's handler runs in either case and can still change dispatch.
    info.OnButtonDown = [this](void*, TMouseButton button, TShiftState shift, int x, int y, bool& dispatch) {
        if (button == mbRight && ActiveTool == rqatPoint) {
            dispatch = false;
            DragPending = true;
            DragStart = TPoint{x, y};
        }
        if (OnImageMouseDown)
            OnImageMouseDown(button, shift, dispatch);
    };
    // A release ends the wait for a drag and opens the popup menu where the button came up. The
    // position is relative to the view and has to be converted for the menu, which is placed on
    // the screen.
    info.OnButtonUp = [this](void*, TMouseButton button, TShiftState shift, int x, int y, bool& dispatch) {
        if (button == mbRight && ActiveTool == rqatPoint) {
            dispatch = false;
            DragPending = false;
            DragStart = TPoint{0, 0};
            if (PopupMenu)
                PopupMenu->popup(mapToGlobal(QPoint(x, y)));
        }
        if (OnImageMouseUp)
            OnImageMouseUp(button, shift, dispatch);
    };
    info.OnMouseMove = [this](void*, TShiftState shift, int x, int y, bool& dispatch) {
        if ((shift & ssRight) == 0 || ActiveTool != rqatPoint)
            return;
        dispatch = false;
        // The pointer has to travel at least 5 pixels in a straight line before a drag starts:
        // from (10, 10) to (13, 14) is exactly 5 and starts it, to (13, 13) is about 4.2 and does
        // not. The flag is cleared first, so that one press starts at most one drag.
        if (DragPending && std::hypot(x - DragStart.X, y - DragStart.Y) >= 5.0) {
            DragPending = false;
            DoStartDrag();
        }
    };
    // The corners of the selection are converted from view positions to pixels of the shown image.
    // They are passed on in the order they were drawn, since CropImage sorts and clamps them.
    info.OnAreaSelected = [this](void*, TPoint start, TPoint end) {
        if (ActiveTool != rqatCrop || !WorkingImage.Get())
            return;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ShownPixelPosition(start.X, start.Y, x1, y1);
        ShownPixelPosition(end.X, end.Y, x2, y2);
        CropImage(x1, y1, x2, y2);
    };
    info.OnCaptureMouse = [](bool) {};
    OverlayLayer.BelowMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { RouteMouseDown(b, s, x, y); };
    OverlayLayer.BelowMouseMove = [this](TShiftState s, int x, int y) { RouteMouseMove(s, x, y); };
    OverlayLayer.BelowMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { RouteMouseUp(b, s, x, y); };
    Surface().AddControl(&OverlayLayer);

    Filter.UpdateWhileProcessing = true;
    Filter.ImageData = &ImageControl;
    // The filter's errors are its own records, except the one meant for the
    // user: a stored filter set refused when the image is shown.
    Filter.OnError = [this](TRQImageFilter*, TRQError& error) {
        if (!error.ErrorMessage.Silent)
            ReportError(error);
    };
    Filter.OnFilterProgress = [this](TRQImageFilter*, int p) {
        if (OnFilterProgress)
            OnFilterProgress(p);
    };
    // Gives the filter the unprocessed pixels to start again from. The image is emptied first and
    // stays empty on every failure, so that the filter can tell. What it gets is a clone, because
    // it goes on to work on these pixels and the original must not change with them.
    Filter.OnRemoveFilters = [this](TRQImageFilter*, TImagePtr& image) {
        image.Reset();
        const bool restorable = KeepOriginalImage || OnRestoreImages;
        if (!ForceOriginalImage())
            return;
        // Working on the series' own image with no owner to restore it, the
        // original holds the processed pixels: a copy of it would remove
        // nothing, so none is made.
        if (!restorable && OriginalImage.Get() == WorkingImage.Get()) {
            ReportMessage("Cannot create copy of image.", "ImageFilterRemoveFilters",
                          "index=" + std::to_string(ImageIndex));
            return;
        }
        try {
            image = OriginalImage->Clone();
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQUberImage", "ImageFilterRemoveFilters",
                           "Copy failed\r\nindex=" + std::to_string(ImageIndex), false);
            ReportError(error);
        }
        if (!image.Get())
            ReportMessage("Cannot create copy of image.", "ImageFilterRemoveFilters",
                          "index=" + std::to_string(ImageIndex));
    };
    Filter.OnRequest3DFilteringInfo = [this](TRQImageFilter*, int& count, int& target) {
        count = ImageSeries.Get() ? static_cast<int>(ImageSeries->GetImageCount()) : 0;
        target = ImageIndex;
    };
    // The requested range may reach past either end of the series. Such places get an empty
    // pointer, so that the position in the list still tells which neighbour is meant: a request
    // for -1 to 1 gives nothing, image 0 and image 1. An image that cannot be read ends the list
    // early.
    Filter.OnRequest3DFilteringData = [this](TRQImageFilter*, int first, int last, TImagePtrList& list) {
        if (!ImageSeries.Get())
            return;
        const int count = static_cast<int>(ImageSeries->GetImageCount());
        for (int i = first; i <= last; ++i) {
            try {
                list.push_back(i >= 0 && i < count ? ImageSeries->GetImage(static_cast<unsigned>(i)) : TImagePtr());
            } catch (const std::exception& e) {
                TRQError error(e, 2, "TRQUberImage", "ImageFilterRequest3DFilteringData",
                               "index=" + std::to_string(i), false);
                ReportError(error);
                return;
            }
        }
    };
    LayoutLayers();
    UpdateTools();
    // A factory that returns nothing leaves the view with the graphics it already has. OwnGraphics
    // keeps the object alive as long as the view uses it.
    if (GraphicsFactory())
        if ((OwnGraphics = GraphicsFactory()()))
            SetOverlayGraphics(OwnGraphics.get());
}

TRQUberImageMimeData::TRQUberImageMimeData(TRQUberImage* view) : View(view), SourceControl(view)
{
    setData(Format, QByteArray());
}

// The view travels as a member of the mime object and not in its data, which is empty. Mime data
// of any other class fails the cast and gives a null pointer, so this kind of drag is recognised
// just inside the running program.
TRQUberImage* TRQUberImage::FromMimeData(const QMimeData* data)
{
    const auto* own = qobject_cast<const TRQUberImageMimeData*>(data);
    return own ? own->View.data() : nullptr;
}

QWidget* TRQUberImage::SourceControlFromMimeData(const QMimeData* data)
{
    const auto* own = qobject_cast<const TRQUberImageMimeData*>(data);
    return own && own->View ? own->SourceControl.data() : nullptr;
}

// Two ways with different ownership: QDrag takes over the mime object it is given, whereas a
// DragExecutor merely uses it, so here it is deleted after the call. The owner may add to the data
// in OnStartDrag before either of them starts.
void TRQUberImage::DoStartDrag()
{
    auto* data = new TRQUberImageMimeData(this);
    if (OnStartDrag)
        OnStartDrag(*data);
    if (DragExecutor) {
        DragExecutor(data);
        delete data;
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

TRQUberImage::~TRQUberImage()
{
    // The view's own graphics are exchanged for the kept ones first, while the surface and the
    // callbacks are still in order. The layers are then taken off the surface, because the surface
    // belongs to the base class and outlives them; it would otherwise be left with pointers to
    // destroyed controls.
    if (OwnGraphics)
        SetOverlayGraphics(nullptr);
    Filter.ImageData = nullptr;
    Surface().RemoveControl(&OverlayLayer);
    Surface().RemoveControl(Graphics->GetControl());
    Surface().RemoveControl(&Rois);
    Surface().RemoveControl(&ColorControl);
    Surface().RemoveControl(&ImageControl);
}

void TRQUberImage::ReportError(TRQError& error)
{
    if (OnError)
        OnError(this, error);
}

void TRQUberImage::ReportMessage(const std::string& message, const std::string& function, const std::string& details)
{
    TRQError error(message, 2, "TRQUberImage", function, details, false);
    ReportError(error);
}

// Connects whichever graphics object is in use; the constructor and SetOverlayGraphics call it.
// SetOverlayGraphics clears the same ten callbacks on the object it replaces, so a callback added
// here has to be cleared there too. If one were left, the old object would go on calling into this
// view.
void TRQUberImage::WireGraphics()
{
    Graphics->OnModify = [this] { NotifyImageModified(); };
    Graphics->OnUndoRecord = [this] {
        if (OnUndoEventGenerated)
            OnUndoEventGenerated(uetGraphics);
    };
    Graphics->OnCursorChange = [this] { OverlayLayer.SetCursor(Graphics->GetCursor()); };
    // Pressing on a graphic leaves the regions of interest unselected.
    Graphics->OnGraphicMouseDown = [this](const CSafePtr<CGraphic>&) { Rois.UnselectAllRois(); };
    Graphics->OnSelectionChanged = [this] {
        if (OnGraphicSelectionChanged)
            OnGraphicSelectionChanged();
    };
    Graphics->OnDialogClosed = [this] {
        if (OnOverlayDialogClosed)
            OnOverlayDialogClosed();
    };
    Graphics->OnGraphicAdded = [this] {
        if (OnGraphicAdded)
            OnGraphicAdded();
    };
    // The new pixel size is stored and passed back to the graphics before the owner is told, so a
    // handler that reads the view finds the new values.
    Graphics->OnCalibrated = [this](double pixelWidth, double pixelHeight) {
        PixelWidth = pixelWidth;
        PixelHeight = pixelHeight;
        Calibrated = true;
        Graphics->SetCalibration(false, PixelWidth, PixelHeight);
        if (OnCalibrate)
            OnCalibrate();
    };
    // Both outputs are reset first, so a view without a handler answers that there is no implant
    // instead of handing back what the caller had in them.
    Graphics->OnGetNewImplant = [this](tXmlTreeNodePtr& implantXml, bool& flipRequired) {
        implantXml.Reset();
        flipRequired = false;
        if (OnGetNewImplant)
            OnGetNewImplant(implantXml, flipRequired);
    };
    Graphics->OnEditImplant = [this](CSafePtr<CGraphic> implant, bool& changed) {
        changed = false;
        if (OnEditImplant)
            OnEditImplant(implant, changed);
    };
}

// Replaces the graphics object and keeps its contents: they are read as XML text from the old
// object before it is taken away and given to the new one after it is wired. A null pointer
// selects KeptGraphics. The new object knows nothing of the view yet, so size, zoom, origin and
// tool are passed to it at the end.
void TRQUberImage::SetOverlayGraphics(IRQOverlayGraphics* graphics)
{
    IRQOverlayGraphics* next = graphics ? graphics : &KeptGraphics;
    if (next == Graphics)
        return;
    const std::string xml = Graphics->GetXml()->GetXml();
    Surface().RemoveControl(Graphics->GetControl());
    Graphics->OnModify = nullptr;
    Graphics->OnUndoRecord = nullptr;
    Graphics->OnCursorChange = nullptr;
    Graphics->OnSelectionChanged = nullptr;
    Graphics->OnDialogClosed = nullptr;
    Graphics->OnGraphicAdded = nullptr;
    Graphics->OnCalibrated = nullptr;
    Graphics->OnGetNewImplant = nullptr;
    Graphics->OnEditImplant = nullptr;
    Graphics->OnGraphicMouseDown = nullptr;
    Graphics = next;
    WireGraphics();
    // The overlay is taken off and added again after the new graphics, since a control added later
    // lies above the earlier ones. Without this the graphics would cover the overlay.
    Surface().RemoveControl(&OverlayLayer);
    Surface().AddControl(Graphics->GetControl());
    Surface().AddControl(&OverlayLayer);
    Graphics->SetXml(xml);
    LayoutLayers();
    SyncGraphicsToView();
    UpdateTools();
}

// All five layers cover the whole view, so a point has the same coordinates in each of them. The
// mouse routing depends on this: it passes x and y on unchanged.
void TRQUberImage::LayoutLayers()
{
    const int w = width();
    const int h = height();
    ImageControl.SetBounds(0, 0, w, h);
    ColorControl.SetBounds(0, 0, w, h);
    Rois.SetBounds(0, 0, w, h);
    Graphics->GetControl()->SetBounds(0, 0, w, h);
    OverlayLayer.SetBounds(0, 0, w, h);
}

void TRQUberImage::resizeEvent(QResizeEvent* event)
{
    TRQControlHostWidget::resizeEvent(event);
    LayoutLayers();
    SyncGraphicsToView();
    UpdateTargetMarker();
    if (!Rendering && OnViewAreaChange)
        OnViewAreaChange();
}

void TRQUberImage::mouseMoveEvent(QMouseEvent* event)
{
    // The leave notification is asked for only when someone listens to it.
    if (OnMouseLeave && !TrackingMouseLeave)
        TrackingMouseLeave = true;
    TRQControlHostWidget::mouseMoveEvent(event);
}

void TRQUberImage::leaveEvent(QEvent* event)
{
    // This runs only if the mouse moved here while a leave handler was set. The lens is hidden,
    // which also saves its size, and a drag that was waiting for more movement is given up. The
    // next move asks for the notification again.
    if (TrackingMouseLeave) {
        HideFloatingRoi();
        if (OnMouseLeave)
            OnMouseLeave();
        DragPending = false;
        DragStart = TPoint{0, 0};
        TrackingMouseLeave = false;
    }
    TRQControlHostWidget::leaveEvent(event);
}

void TRQUberImage::keyPressEvent(QKeyEvent* event)
{
    // Qt's codes for Escape and Delete are larger than 16 bits, and the cast would cut them down
    // to other values, so they are replaced by 27 and 46, which the handlers below expect. Codes
    // of letters and digits fit and are passed on as they are.
    OverlayLayer.Overlay().KeyDown(static_cast<std::uint16_t>(event->key() == Qt::Key_Escape   ? 27
                                                              : event->key() == Qt::Key_Delete ? 46
                                                                                               : event->key()),
                                   0);
}

// ---- mouse routing: overlay -> graphics -> (ROIs) -> shown display ----

void TRQUberImage::RouteMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (ViewOnly)
        return;
    // The graphics get each event first and end its way by returning true. What they leave goes to
    // the regions of interest while these are visible, else to the shown display. With the point
    // tool the display gets nothing, so that a click beside a graphic does not pan or zoom the
    // image.
    if (Graphics->HandleMouseDown(button, shift, x, y))
        return;
    if (Rois.GetVisible()) {
        ImageControl.ForceNextToUndoBuffer();
        Rois.MouseDown(button, shift, x, y);
    } else if (ActiveTool != rqatPoint) {
        ShownDisplay().MouseDown(button, shift, x, y);
    }
}

void TRQUberImage::RouteMouseMove(TShiftState shift, int x, int y)
{
    if (ViewOnly)
        return;
    // The position is reported before any layer can take the event, so the owner hears of every
    // move, also of those that drag a graphic. The lens is brought back here because leaveEvent
    // hides it when the pointer goes out.
    ChildMouseMove(x, y);
    ShowFloatingRoi();
    if (Graphics->HandleMouseMove(shift, x, y))
        return;
    if (Rois.GetVisible())
        Rois.MouseMove(shift, x, y);
    else if (ActiveTool != rqatPoint)
        ShownDisplay().MouseMove(shift, x, y);
}

void TRQUberImage::RouteMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (ViewOnly)
        return;
    if (Graphics->HandleMouseUp(button, shift, x, y))
        return;
    if (Rois.GetVisible())
        Rois.MouseUp(button, shift, x, y);
    else if (ActiveTool != rqatPoint)
        ShownDisplay().MouseUp(button, shift, x, y);
}

void TRQUberImage::ChildMouseMove(int x, int y)
{
    if (ViewOnly || !OnMouseMove)
        return;
    // Outside the image the handler gets (-1, -1) and a grey value of 0. The position is set back
    // by hand, since a failed conversion may have written to it. Over a colour image the position
    // is real but the grey value is still 0.
    int ix = -1;
    int iy = -1;
    const bool over = WorkingImage.Get() && ShownPixelPosition(x, y, ix, iy);
    if (!over)
        ix = iy = -1;
    const int gray = over && ShowingGrayscale ? ImageControl.GetOriginalPixelValueAt(x, y) : 0;
    OnMouseMove(over, ix, iy, gray);
}

// ---- tools ----

void TRQUberImage::SetActiveTool(TRQActiveTool tool)
{
    // The lens tools work on the grey display alone, so on a colour image they turn into the point
    // tool. This happens before the comparison: asking for a lens while the point tool is active
    // on a colour image changes nothing and reports nothing.
    if (!ShowingGrayscale && IsRoiTool(tool))
        tool = rqatPoint;
    if (tool == ActiveTool)
        return;
    ActiveTool = tool;
    UpdateTools();
    if (OnToolChanged)
        OnToolChanged();
    ImageControl.ForceNextToUndoBuffer();
    Rois.ForceNextToUndoBuffer();
}

void TRQUberImage::UpdateMouseRouting()
{
    // The ROI master passes to the shown display, with the point tool to nothing.
    Rois.SetDispatchTo(ActiveTool == rqatPoint ? nullptr : &ImageControl);
}

// Keeps the size the user gave the lens before it is hidden. ShowFloatingRoi makes a new lens and
// gives it this size, so the lens looks the same after the pointer has left the view and come
// back.
void TRQUberImage::HideFloatingRoi()
{
    if (Rois.GetShowFloatingRoi()) {
        if (TRQRoiTool* lens = Rois.GetActiveRoiTool()) {
            FloatingRoiWidth = lens->GetWidth();
            FloatingRoiHeight = lens->GetHeight();
        }
        Rois.SetShowFloatingRoi(false);
    }
}

// Makes the lens of the active tool when there is none yet. The preparation comes first and the
// remembered size last, so the size holds even if a preparation set another one. After the
// preparation it is checked again that the lens is still there.
void TRQUberImage::ShowFloatingRoi()
{
    if (Rois.GetShowFloatingRoi() || Rendering || !IsRoiTool(ActiveTool) || !WorkingImage.Get())
        return;
    Rois.SetShowFloatingRoi(true);
    TRQRoiTool* lens = Rois.GetActiveRoiTool();
    switch (ActiveTool) {
    case rqatLinearRoi: PrepareLinearRoi(lens); break;
    case rqatEqualizedRoi: PrepareEqualizedRoi(lens); break;
    case rqatEqualizedCyanRoi: PrepareEqualizedColorRoi(lens, 0x00FFFF00); break;
    case rqatMagnificationRoi: PrepareMagnificationRoi(lens, 140); break;
    case rqatEqMagnificationRoi: PrepareEqMagnificationRoi(lens, 140); break;
    default: break;
    }
    if (lens && Rois.GetShowFloatingRoi())
        lens->SetBounds(lens->GetLeft(), lens->GetTop(), FloatingRoiWidth, FloatingRoiHeight);
}

// Brings all layers into the state the active tool needs. It starts from neutral (no drawing tool,
// no mouse editing, no area selection), so each case sets just what it needs and nothing of the
// former tool is left. It is also called when the graphics object is replaced, which has no tool
// yet.
void TRQUberImage::UpdateTools()
{
    Graphics->SetDrawingTool(0);
    Graphics->SetMouseEditing(false);
    OverlayLayer.Overlay().SetSelectingArea(false);
    if (!IsRoiTool(ActiveTool))
        HideFloatingRoi();
    struct TDrawing
    {
        int Tool;
        int Group; // 0 drawings, 1 measurements, 2 implants
    };
    // Common to the tools that draw. The group a tool draws into is made visible first, because a
    // new item in a hidden group could not be seen. Making it visible counts as a modification of
    // the image if it was hidden.
    auto drawing = [&](int tool, int group) {
        Rois.UnselectAllRois();
        if (group == 0)
            SetDrawingsVisible(true);
        else if (group == 1)
            SetMeasurementsVisible(true);
        else
            SetImplantsVisible(true);
        Graphics->SetDrawingTool(tool);
        Graphics->SetMouseEditing(true);
        OverlayLayer.SetCursor(Graphics->GetCursor());
    };
    switch (ActiveTool) {
    case rqatPoint:
        Graphics->SetMouseEditing(true);
        OverlayLayer.SetCursor(Graphics->GetCursor());
        break;
    case rqatZoom:
    case rqatZoomIn:
    case rqatZoomOut:
    case rqatPan:
    case rqatColorPick:
    case rqatCB:
        Rois.UnselectAllRois();
        Graphics->UnselectAll();
        OverlayLayer.SetCursor(ImageControl.GetCursor());
        break;
    case rqatCrop:
        Rois.UnselectAllRois();
        Graphics->UnselectAll();
        OverlayLayer.Overlay().SetSelectingArea(true);
        OverlayLayer.SetCursor(crCross);
        break;
    case rqatLine: drawing(2, 0); break;
    case rqatFreeLine: drawing(1, 0); break;
    case rqatArrow: drawing(3, 0); break;
    case rqatText: drawing(6, 0); break;
    case rqatAngle: drawing(7, 1); break;
    case rqatFreeAngle: drawing(8, 1); break;
    case rqatRectangle: drawing(4, 0); break;
    case rqatCircle: drawing(5, 0); break;
    case rqatMultiLineMeasure: drawing(9, 1); break;
    case rqatMeasureImplant: drawing(14, 2); break;
    case rqatCalibrate: drawing(10, 1); break;
    case rqatBallMarker: drawing(11, 0); break;
    // The lens tools and whatever has no case of its own come here. The regions of interest are
    // made visible, since RouteMouseMove and its companions send the mouse to them only then.
    default:
        Rois.UnselectAllRois();
        Graphics->UnselectAll();
        SetRoisVisible(true);
        OverlayLayer.SetCursor(-1);
        break;
    }
    UpdateMouseRouting();
}

// ---- properties ----

bool TRQUberImage::GetFitToView() { return ImageControl.GetImageStubInterface()->GetFitToView(); }

// Both displays are switched, so the setting holds when the next image changes between grey and
// colour. That is why GetFitToView can read it from the grey display even while the colour one is
// shown. The zoom, in contrast, is read from and written to the shown display.
void TRQUberImage::SetFitToView(bool fit)
{
    ImageControl.GetImageStubInterface()->SetFitToView(fit);
    ColorControl.GetImageStubInterface()->SetFitToView(fit);
}

Currency TRQUberImage::GetZoomPercentage() { return ShownDisplay().GetImageStubInterface()->GetZoomPercentage(); }

void TRQUberImage::SetZoomPercentage(Currency percent)
{
    ShownDisplay().GetImageStubInterface()->SetZoomPercentage(percent);
}

TRQImageStub& TRQUberImage::ShownDisplay()
{
    if (ShowingGrayscale)
        return ImageControl;
    return ColorControl;
}

bool TRQUberImage::ShownPixelPosition(int x, int y, int& ix, int& iy)
{
    return ShowingGrayscale ? ImageControl.GetPixelPositionInOriginalImage(x, y, ix, iy)
                            : ColorControl.GetPixelPositionInOriginalImage(x, y, ix, iy);
}

void TRQUberImage::SetForceToGrayscale(bool value)
{
    if (value == ForceToGrayscale)
        return;
    // A reload is needed in two cases: a colour image is on show and shall turn grey, or the
    // loaded image is a colour one and may show its colours again. For a grey image the flag
    // changes nothing that can be seen.
    const bool reload = (!ShowingGrayscale && value) ||
                        (WorkingImage.Get() && WorkingImage->type == CImage::TypeColour && !value);
    ForceToGrayscale = value;
    if (reload) {
        ReloadImage();
        const TRQActiveTool tool = ActiveTool;
        // SetActiveTool does nothing for the tool that is already active, so the member is set to
        // the point tool first. This makes it apply the tool anew, and a lens tool falls back to
        // the point tool if the image is now shown in colour.
        ActiveTool = rqatPoint;
        SetActiveTool(tool);
    }
}

// The four groups of graphics follow the same pattern. Hiding a group first drops the selection,
// so that no hidden item stays selected and could be deleted unseen. The image counts as modified
// only when the visibility really changes, which lets UpdateTools and the loading call these
// methods freely.
void TRQUberImage::SetDrawingsVisible(bool value)
{
    if (!value)
        Graphics->UnselectAll();
    if (value != Graphics->GetDrawingsVisible()) {
        Graphics->SetDrawingsVisible(value);
        NotifyImageModified();
    }
}

void TRQUberImage::SetMeasurementsVisible(bool value)
{
    if (!value)
        Graphics->UnselectAll();
    if (value != Graphics->GetMeasurementsVisible()) {
        Graphics->SetMeasurementsVisible(value);
        NotifyImageModified();
    }
}

void TRQUberImage::SetImplantsVisible(bool value)
{
    if (!value)
        Graphics->UnselectAll();
    if (value != Graphics->GetImplantsVisible()) {
        Graphics->SetImplantsVisible(value);
        NotifyImageModified();
    }
}

void TRQUberImage::SetMarkersVisible(bool value)
{
    if (!value)
        Graphics->UnselectAll();
    if (value != Graphics->GetMarkersVisible()) {
        Graphics->SetMarkersVisible(value);
        NotifyImageModified();
    }
}

void TRQUberImage::SetRoisVisible(bool value)
{
    if (value == Rois.GetVisible())
        return;
    Rois.SetVisible(value);
    UpdateMouseRouting();
    NotifyImageModified();
}

void TRQUberImage::SetMeasurementUnit(TRQMeasurementUnit unit)
{
    if (unit == MeasurementUnit)
        return;
    // Any unit is remembered, but just millimetres and inches are passed to the graphics, which
    // otherwise keep the unit they had.
    MeasurementUnit = unit;
    if (unit == muMillimeter || unit == muInch)
        Graphics->SetMeasurementUnit(unit);
}

void TRQUberImage::SetPixelWidth(double value)
{
    if (value == PixelWidth)
        return;
    PixelWidth = value;
    Graphics->SetCalibration(false, PixelWidth, PixelHeight);
}

void TRQUberImage::SetPixelHeight(double value)
{
    if (value == PixelHeight)
        return;
    PixelHeight = value;
    Graphics->SetCalibration(false, PixelWidth, PixelHeight);
}

void TRQUberImage::SetUseTempImages(bool value)
{
    if (value == UseTempImages)
        return;
    UseTempImages = value;
    ClearImage();
}

// Decides whether the view works on a copy or on the series' own image. A change clears the view,
// as the images it holds were chosen under the other rule; so this is set before SetImageSeries.
// CopyFrom writes the member directly, because it brings its own matching pair of images.
// UseTempImages clears the view in the same way.
void TRQUberImage::SetKeepOriginalImage(bool value)
{
    if (value == KeepOriginalImage)
        return;
    KeepOriginalImage = value;
    ClearImage();
}

bool TRQUberImage::GetInverted() { return ShowingGrayscale && ImageControl.GetInverted(); }

void TRQUberImage::SetInverted(bool value)
{
    if (!ShowingGrayscale || value == ImageControl.GetInverted())
        return;
    ImageControl.GetCustomImageInterface()->SetInverted(value);
    NotifyImageModified();
}

void TRQUberImage::SetBackgroundColor(TColor color)
{
    if (color == ImageControl.GetBackGroundColor())
        return;
    ImageControl.SetBackGroundColor(color);
    Surface().SetColor(ColorToRGB(color));
}

std::string TRQUberImage::GetInfoText(int index) const
{
    const TRQImageInfoOverlay& info = OverlayLayer.Overlay();
    switch (index) {
    case 0: return info.GetTopLeftText();
    case 1: return info.GetTopRightText();
    case 2: return info.GetBottomLeftText();
    case 3: return info.GetBottomRightText();
    case 4: return info.GetCenterText();
    default: return std::string();
    }
}

void TRQUberImage::SetInfoText(int index, const std::string& text)
{
    TRQImageInfoOverlay& info = OverlayLayer.Overlay();
    switch (index) {
    case 0: info.SetTopLeftText(text); break;
    case 1: info.SetTopRightText(text); break;
    case 2: info.SetBottomLeftText(text); break;
    case 3: info.SetBottomRightText(text); break;
    case 4: info.SetCenterText(text); break;
    default: break;
    }
}

void TRQUberImage::SetColorMap(TColorMapPtr map)
{
    if (!ShowingGrayscale)
        return;
    // The map is remembered even while colour maps are switched off, and SetUseColorMap applies it
    // later. A null map is shown as a newly made default one, so the display is not handed an
    // empty pointer.
    ColorMap = map;
    if (UseColorMap)
        ImageControl.GetCustomImageInterface()->SetColorMap(ColorMap.Get() ? ColorMap : TColorMapPtr(new CColorMap()));
}

void TRQUberImage::SetUseColorMap(bool on)
{
    if (!ShowingGrayscale || on == UseColorMap)
        return;
    // Switching off gives the display a new default map but leaves ColorMap alone, so switching on
    // again brings back the same colours.
    UseColorMap = on;
    if (on) {
        if (!ColorMap.Get())
            ColorMap = TColorMapPtr(new CColorMap());
        ImageControl.GetCustomImageInterface()->SetColorMap(ColorMap);
    } else {
        ImageControl.GetCustomImageInterface()->SetColorMap(TColorMapPtr(new CColorMap()));
    }
}

TRQImagePresetType TRQUberImage::GetNearestPreset()
{
    return ShowingGrayscale ? ImageControl.GetCustomImageInterface()->GetNearestPreset() : 0;
}

void TRQUberImage::NotifyImageModified()
{
    // Two situations make changes that are no edits: rendering, which switches layers for the
    // length of one picture, and reading the stored XML. Without these checks, merely opening an
    // image would report it as modified.
    if (!Rendering && !ReloadingFromXml && OnImageModified)
        OnImageModified();
}

TRQImageEx* TRQUberImage::GetGrayscaleImage()
{
    return WorkingImage.Get() && ShowingGrayscale ? &ImageControl : nullptr;
}

std::string TRQUberImage::GetSeriesGuidText() const
{
    return ImageSeries.Get() ? ImageSeries->GetGuid().GetString() : std::string();
}

std::string TRQUberImage::GetImageXml() const
{
    return WorkingImage.Get() ? WorkingImage->info->GetXml() : std::string();
}

int TRQUberImage::GetShownImageOrientation() const
{
    return WorkingImage.Get() ? static_cast<int>(WorkingImage->orientation) : 7;
}

// Gives the image pixel under the view's corner (0, 0), or (-1, -1) when the image does not reach
// that corner, as with a small image centred in the view.
TPoint TRQUberImage::GetTopLeftPixelPosition()
{
    int x = -1;
    int y = -1;
    if (!ShownPixelPosition(0, 0, x, y))
        return TPoint{-1, -1};
    return TPoint{x, y};
}

void TRQUberImage::SetTopLeftPixelPosition(int x, int y)
{
    if (!WorkingImage.Get())
        return;
    // The pan position counts zoomed pixels, so the image pixel is scaled first: at 200 percent x
    // = 30 becomes 60, at 50 percent y = 25 becomes 12.5 and is rounded away from zero to 13.
    const double z = CurrencyToDouble(GetZoomPercentage());
    const int px = static_cast<int>(RoundHalfAwayFromZero(x * z / 100.0));
    const int py = static_cast<int>(RoundHalfAwayFromZero(y * z / 100.0));
    ShownDisplay().GetImageStubInterface()->SetPanPosition(px, py);
}

// Copies zoom, orientation and origin of the shown display to the graphics and the regions of
// interest, which do not watch the display themselves. It has to follow whatever changes one of
// these, or the size of the view; otherwise the drawings no longer lie on the parts of the image
// they belong to.
void TRQUberImage::SyncGraphicsToView()
{
    if (!WorkingImage.Get())
        return;
    Graphics->SetImageScale(CurrencyToDouble(GetZoomPercentage()));
    Graphics->SetImageOrientation(static_cast<int>(WorkingImage->orientation));
    const TPoint origin = GetTopLeftPixelPosition();
    Graphics->SetImageOrigin(origin.X, origin.Y);
    Rois.SetViewOrientation(WorkingImage->orientation);
    Rois.SetPanPositionX(ShownDisplay().GetPanPosX());
    Rois.SetPanPositionY(ShownDisplay().GetPanPosY());
    Rois.SetZoomPercentage(CurrencyToDouble(GetZoomPercentage()));
}

void TRQUberImage::SetTargetMarkerPosition(const TRangePoint3D& position)
{
    if (position.Point[0] == TargetMarkerPosition.Point[0] && position.Point[1] == TargetMarkerPosition.Point[1])
        return;
    TargetMarkerPosition = position;
    UpdateTargetMarker();
}

void TRQUberImage::UpdateTargetMarker()
{
    const TRangePoint3D& p = TargetMarkerPosition;
    // A position outside the image is ignored and the marker stays where it was last drawn.
    if (!WorkingImage.Get() || p.Point[0] < 0 || p.Point[0] >= static_cast<int>(WorkingImage->width) ||
        p.Point[1] < 0 || p.Point[1] >= static_cast<int>(WorkingImage->height))
        return;
    const TPoint t = GetTopLeftPixelPosition();
    const double z = CurrencyToDouble(GetZoomPercentage());
    // Converts an image coordinate to a view coordinate. With the view starting at pixel 100 and a
    // zoom of 200 percent, pixel 120 lies at 200 * 20 / 100 = 40. The values not filled in below
    // keep -10.
    auto conv = [&](int value, int origin) {
        return static_cast<int>(RoundHalfAwayFromZero(z * (value - origin) / 100.0));
    };
    TRangePoint3D result({-10, -10, -10}, {-10, -10, -10}, {-10, -10, -10});
    result.Point[0] = conv(p.Point[0], t.X);
    result.Point[1] = conv(p.Point[1], t.Y);
    result.RangeX[0] = conv(p.RangeX[0], t.X);
    result.RangeX[2] = conv(p.RangeX[2], t.X);
    result.RangeY[0] = conv(p.RangeY[0], t.Y);
    result.RangeY[2] = conv(p.RangeY[2], t.Y);
    OverlayLayer.Overlay().SetTargetMarkerPosition(result);
}

// ---- image management ----

bool TRQUberImage::UpdateImagePtr()
{
    // A failure here empties the whole view, the series included, so that no layer goes on showing
    // a former image. Finding no image at the index is no failure: the answer is then true with an
    // empty WorkingImage.
    const bool ok = ChooseImageObjects();
    if (!ok)
        ResetView();
    return ok;
}

void TRQUberImage::ResetView()
{
    // The state of a new view without series: nothing of the former image
    // (graphics, ROIs, calibration, colour map) stays behind.
    ImageSeries.Reset();
    ImageIndex = 0;
    WorkingImage.Reset();
    OriginalImage.Reset();
    OriginalThumbnail.Reset();
    LateThumbnailSource.Reset();
    ActiveTool = rqatPoint;
    PixelWidth = 0.07;
    PixelHeight = 0.07;
    Calibrated = false;
    ColorMap = TColorMapPtr();
    UseColorMap = false;
    ShowingGrayscale = true;
    TrackingMouseLeave = false;
    FiltersPending = false;
    ImageInitialized = false;
    Graphics->DeleteAll(false);
    Rois.SetXml("");
    SetDrawingsVisible(false);
    SetMeasurementsVisible(false);
    SetImplantsVisible(false);
    SetMarkersVisible(false);
    SetRoisVisible(false);
    ReloadImage();
}

// Picks the two image pointers. OriginalImage is what the series holds, WorkingImage what is shown
// and filtered; they are the same object unless KeepOriginalImage is set. With UseTempImages a
// temporary image is tried first, and when none is found, for whatever reason, the ordinary way
// follows. False means that an image should be there but could not be read or copied.
bool TRQUberImage::ChooseImageObjects()
{
    WorkingImage.Reset();
    OriginalImage.Reset();
    FiltersPending = false;
    // Without series, or without an image at the index, nothing is shown.
    if (!ImageSeries.Get() || ImageIndex < 0 || ImageIndex >= static_cast<int>(ImageSeries->GetImageCount()))
        return true;
    const std::string index = "index=" + std::to_string(ImageIndex);
    if (UseTempImages) {
        std::string guid;
        try {
            CSafePtr<CXmlTreeNode> info = ImageSeries->GetImageInfo(static_cast<unsigned>(ImageIndex));
            if (!info.Get()) {
                TRQError error("Image xml not found.", 2, "TRQUberImage", "UpdateImagePtr", index, true);
                ReportError(error);
            } else {
                guid = TrimText(Element(*info, "general")->GetAttributeChildValue("image_guid"));
                if (guid.empty()) {
                    TRQError error("Image guid not found.", 1, "TRQUberImage", "UpdateImagePtr", index, true);
                    ReportError(error);
                } else {
                    WorkingImage = ImageSeries->GetTempImage(CGuid(guid));
                }
            }
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQUberImage", "UpdateImagePtr", index + "\r\nguid=" + guid, true);
            ReportError(error);
        }
        // OriginalImage stays empty on this path. UpdateImageXml notices that and writes the
        // settings into the image information of the series instead.
        if (WorkingImage.Get()) {
            // A temporary image is shown as it is.
            FiltersPending = false;
            if (OnImageRecreated)
                OnImageRecreated(static_cast<int>(WorkingImage->width), static_cast<int>(WorkingImage->height));
            return true;
        }
    }
    try {
        OriginalImage = ImageSeries->GetImage(static_cast<unsigned>(ImageIndex));
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "UpdateImagePtr", index, false);
        ReportError(error);
        OriginalImage.Reset();
        return false;
    } catch (...) {
        ReportMessage("Unknown exception.", "UpdateImagePtr", index);
        OriginalImage.Reset();
        return false;
    }
    if (!OriginalImage.Get())
        return true; // the series has no image there: nothing is shown
    // An exception while the working image is made (the copy and its XML)
    // is reported as a failed copy.
    const std::string copyFailed = "Copy failed.\r\nindex=" + std::to_string(ImageIndex);
    try {
        // Keeping the original image means working on a copy of it (with
        // its own copy of the XML); otherwise the series' image is processed.
        // A copy turned ahead is taken only where the grey display turns it
        // so anyway: where it shows this one image.
        const bool turnedAsShown = Prepared && Prepared->Working.Get() &&
                                   (!Prepared->WorkingTurned ||
                                    (!UseWholeSeriesForLutCreation &&
                                     !(Prepared->Working->type == CImage::TypeColour && !ForceToGrayscale)));
        // The prepared copy is taken only if it was made from this very object; the addresses are
        // compared, not the contents. The view then shares the copy with the prepared record
        // instead of cloning again. In any other case the preparation is passed over and the copy
        // is made here.
        if (KeepOriginalImage && Prepared && Prepared->Source == OriginalImage.Get() && turnedAsShown) {
            WorkingImage = Prepared->Working;
        } else {
            WorkingImage = KeepOriginalImage ? OriginalImage->Clone() : OriginalImage;
            if (!WorkingImage.Get()) {
                ReportMessage("Cannot create copy of image.", "UpdateImagePtr", "index=" + std::to_string(ImageIndex));
                return false;
            }
            if (WorkingImage.Get() != OriginalImage.Get())
                WorkingImage->info->ParseXml(OriginalImage->info->GetXml(), true);
        }
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "UpdateImagePtr", copyFailed, false);
        ReportError(error);
        WorkingImage.Reset();
        return false;
    } catch (...) {
        ReportMessage("Unknown exception.", "UpdateImagePtr", copyFailed);
        WorkingImage.Reset();
        return false;
    }
    // The pixels are fresh and unfiltered, so the filters stored in the XML have to run once.
    // ReloadImage does this and clears the flag, which keeps a later reload from filtering the
    // same pixels twice.
    FiltersPending = FilteringEnabled;
    if (OnImageRecreated)
        OnImageRecreated(static_cast<int>(WorkingImage->width), static_cast<int>(WorkingImage->height));
    return true;
}

// Looks for the pixel size in the image's own calibration, then in the data of the capture device,
// then asks the owner, and at last takes 0.07 for both sides. Calibrated can become true only from
// the first of these sources.
void TRQUberImage::LoadCalibration()
{
    PixelWidth = 0.07;
    PixelHeight = 0.07;
    Calibrated = false;
    if (WorkingImage.Get()) {
        const CXmlTreeNode& xml = *WorkingImage->info;
        // The width first; the height only when the width parsed. A text that
        // does not parse leaves 0.
        auto readPair = [this](const tXmlTreeNodePtr& group) {
            const std::string width = group.Get() ? group->GetAttributeChildValue("pixel_width") : std::string();
            const std::string height = group.Get() ? group->GetAttributeChildValue("pixel_height") : std::string();
            return TryStrToFloatAnySeparator(width, PixelWidth, 0.0) &&
                   TryStrToFloatAnySeparator(height, PixelHeight, 0.0);
        };
        tXmlTreeNodePtr calibration = FindElement(xml, "calibration");
        if (readPair(calibration)) {
            Calibrated = calibration->GetAttributeChildValue("calibrated") == "1";
        } else if (!readPair(FindElement(xml, "device_data"))) {
            // The capture device's pixel size neither: the owner's default.
            if (OnGetDefaultCalibration) {
                // The failed reads may have left 0 in both members, and the handler gets these by
                // reference, so it is expected to fill in both.
                OnGetDefaultCalibration(WorkingImage, PixelWidth, PixelHeight);
            } else {
                PixelWidth = 0.07;
                PixelHeight = 0.07;
            }
        }
    }
    // Sizes that are not above 0 are kept in the members but not passed on, since no length can be
    // measured with them.
    if (PixelWidth > 0 && PixelHeight > 0)
        Graphics->SetCalibration(Calibrated, PixelWidth, PixelHeight);
}

void TRQUberImage::UpdateGraphicsScale()
{
    Graphics->SetFontSize(WorkingImage.Get() ? GraphicsFontFactor(WorkingImage->width, WorkingImage->height) : 2.0);
    Graphics->SetGraphicSizeFactor(0.5);
    if (PixelWidth > 0 && PixelHeight > 0)
        Graphics->SetCalibration(Calibrated, PixelWidth, PixelHeight);
}

// Hands WorkingImage to the display that fits its type. There are three ways out: without an image
// the grey display is emptied, a colour image is shown as it is, and a grey one is shown, turned
// and, if its pixels are still fresh, filtered. Each way ends with OnImageChanged, when the layers
// already agree with the image.
void TRQUberImage::ReloadImage()
{
    UpdateGraphicsScale();
    if (!WorkingImage.Get()) {
        const TZoomHandlerQuiet quiet(ImageControl, true);
        ImageControl.SetImage(TImagePtr());
        if (OnImageChanged)
            OnImageChanged();
        return;
    }
    ShowingGrayscale = !(WorkingImage->type == CImage::TypeColour && !ForceToGrayscale);
    ImageControl.SetVisible(ShowingGrayscale);
    ColorControl.SetVisible(!ShowingGrayscale);
    if (!ShowingGrayscale) {
        ColorControl.Loading = true;
        ColorControl.SetImageData(WorkingImage);
        // The display gets the image first and is then told that its pixels were turned. An
        // orientation outside 0 to 7 is passed over, and one the image already has needs no work.
        int orientation = StoredOrientation(*WorkingImage->info);
        if (orientation >= 0 && orientation <= 7 && static_cast<unsigned>(orientation) != WorkingImage->orientation) {
            WorkingImage->SetOrientation(static_cast<unsigned>(orientation));
            ColorControl.UpdateAfterEditingImageData();
        }
        ColorControl.Loading = false;
        FiltersPending = false;
        SyncGraphicsToView();
        UpdateTargetMarker();
        if (OnImageChanged)
            OnImageChanged();
        return;
    }
    const bool runFilters = FiltersPending && FilteringEnabled;
    // The loading state spans the handing over and the turning, and is ended before the filters
    // run.
    ImageControl.SetLoading(true);
    {
        const TZoomHandlerQuiet quiet(ImageControl, SettingImage);
        FillGrayDisplay();
    }
    SliceInAcceptableRange = ReadSliceInAcceptableRange(*WorkingImage->info);
    ImageControl.SetInAcceptableRange(SliceInAcceptableRange);
    // The display shows the image as it lies; the stored orientation turns it.
    int orientation = StoredOrientation(*WorkingImage->info);
    if (orientation >= 0 && orientation <= 7 && static_cast<unsigned>(orientation) != WorkingImage->orientation) {
        WorkingImage->SetOrientation(static_cast<unsigned>(orientation));
        const TZoomHandlerQuiet quiet(ImageControl, SettingImage);
        ImageControl.UpdateAfterEditingImageData();
    }
    ImageControl.SetLoading(false);
    if (runFilters) {
        // Missing or unreadable filter elements leave the count at 0, and the filter object is
        // then not called at all.
        int count = 0;
        if (auto filters = FindElement(*WorkingImage->info, "filters"); filters.Get())
            if (auto set = FindElement(*filters, "filter_operation_set"); set.Get())
                ReadFilterCount(*set, count);
        if (count > 0) {
            // The histogram counted ahead describes the unfiltered pixels, so it is withdrawn
            // before the filters change them.
            ImageControl.GetGenerator().OfferOriginalHistogram(nullptr, false, 0, CSafePtr<CLut>());
            Filter.ApplyXmlFilters();
            // Setting the size of the undo buffer to 0 empties it, and the second call restores
            // the size. Filters that were repeated from the stored XML are part of the image as
            // opened and are not offered as steps to undo.
            const int size = Filter.GetUndoBufferMaxSize();
            Filter.SetUndoBufferMaxSize(0);
            Filter.SetUndoBufferMaxSize(size);
        }
        FiltersPending = false;
    }
    SyncGraphicsToView();
    UpdateTargetMarker();
    if (OnImageChanged)
        OnImageChanged();
}

void TRQUberImage::FillGrayDisplay()
{
    if (!UseWholeSeriesForLutCreation || !ImageSeries.Get()) {
        ImageControl.SetImage(WorkingImage);
        return;
    }
    // In this mode the display is given all images of the series together with the index to show,
    // so that its tables can rest on the values of the whole series. One image that cannot be read
    // stops the whole exchange.
    std::list<TImagePtr> images;
    try {
        const unsigned count = ImageSeries->GetImageCount();
        for (unsigned i = 0; i < count; ++i)
            images.push_back(ImageSeries->GetImage(i));
    } catch (const std::exception& e) {
        // The display keeps what it had.
        TRQError error(e, 2, "TRQUberImage", "InitializeImageView", "index=" + std::to_string(ImageIndex), false);
        ReportError(error);
        return;
    }
    ImageControl.SetImageData(images, ImageIndex);
}

void TRQUberImage::SetUseWholeSeriesForLutCreation(bool value)
{
    if (value == UseWholeSeriesForLutCreation)
        return;
    UseWholeSeriesForLutCreation = value;
    // The display is about to be given the series' images.
    if (value)
        MakeLateThumbnail();
    if (WorkingImage.Get() && ShowingGrayscale) {
        ImageControl.SetLoading(true);
        // Handing over images resets the display's settings, so they are saved as XML before and
        // put back after. The thumbnail left for later has to be made before this point, because
        // the display turns the images it gets and the pixels would no longer be as they came.
        const std::string settings = ImageControl.GetXml();
        FillGrayDisplay();
        ImageControl.SetXml(settings);
        ImageControl.SetLoading(false);
    }
}

// Makes sure that OriginalImage is set and that the current settings are written to it. The answer
// is that of UpdateImageXml, so it is false as well when AllowImageXmlUpdate is off or nothing is
// shown. GetRawData and the removal of filters both start here.
bool TRQUberImage::ForceOriginalImage()
{
    if (!ImageSeries.Get())
        return false;
    const std::string index = "index=" + std::to_string(ImageIndex);
    try {
        if (KeepOriginalImage) {
            if (!OriginalImage.Get())
                OriginalImage = ImageSeries->GetImage(static_cast<unsigned>(ImageIndex));
        } else {
            // The view processes the series' own image: the owner puts the
            // unprocessed images back before the original is fetched again.
            if (OriginalImage.Get()) {
                // The view lets go of its pointer before the owner restores the images, and
                // fetches the image anew afterwards. The object it held carries the filtered
                // pixels, and the restored one may be another object.
                OriginalImage.Reset();
                if (OnRestoreImages)
                    OnRestoreImages(ImageSeries);
            }
            OriginalImage = ImageSeries->GetImage(static_cast<unsigned>(ImageIndex));
        }
        if (!OriginalImage.Get()) {
            ReportMessage("Image not found.", "ForceOriginalImage", index);
            return false;
        }
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "ForceOriginalImage", index, false);
        ReportError(error);
        return false;
    }
    return UpdateImageXml();
}

bool TRQUberImage::ApplyDeviceSuggestion(tXmlTreeNodePtr element)
{
    // Missing elements end the search with false, and the caller then uses the default settings.
    // Once an operation is found the answer is true, even if its parameters are incomplete;
    // brightness, contrast and gamma that were not found are then applied as 0.
    if (!element.Get())
        return false;
    tXmlTreeNodePtr lut = FindElement(*element, "lut");
    if (!lut.Get())
        return false;
    // Only the first operation counts.
    tXmlTreeNodePtr operation = FindElement(*lut, "operation");
    if (!operation.Get())
        return false;
    bool isBaseOperation = false;
    const TBaseOperation baseOp = TextToBaseOperation(operation->AttributeValue("name"), isBaseOperation);
    int brightness = 0;
    int contrast = 0;
    double gamma = 0;
    try {
        tXmlTreeNodePtr width = FindElement(*operation, "param2");
        tXmlTreeNodePtr start = FindElement(*operation, "param3");
        tXmlTreeNodePtr gammaText = FindElement(*operation, "param1");
        // The stored width and start of the window are grey values, but the display wants
        // percentages, so both are converted with the smallest and largest value of this image.
        // Numbers that do not parse count as 0.
        if (isBaseOperation && WorkingImage.Get() && width.Get() && start.Get() && gammaText.Get()) {
            int minimum = 0, maximum = 0;
            GetImageMinMax(minimum, maximum, ImageControl.GetIgnoreBorders(), WorkingImage,
                           ImageControl.GetIgnoreBorderWidth(), -1);
            int w = 0, s = 0;
            if (!TryParseInt(TrimText(width->GetOwnValue()), w))
                w = 0;
            if (!TryParseInt(TrimText(start->GetOwnValue()), s))
                s = 0;
            contrast = WindowToContrastPercent(minimum, maximum, w);
            brightness = WindowToBrightnessPercent(minimum, maximum, s, w);
            if (!TryStrToFloatAnySeparator(TrimText(gammaText->GetOwnValue()), gamma, 0.0))
                gamma = 0;
        }
    } catch (const std::exception&) {
        // Whatever was found is applied.
    }
    TRQCustomImageInterface& face = *ImageControl.GetCustomImageInterface();
    face.SetColorMap(TColorMapPtr(new CColorMap()));
    face.SetFreeLUTPresets(baseOp, wpKeepContrastBrightness, brightness, contrast, 0, gamma, 0.0, false, false);
    return true;
}

// Lets a handler change the display's settings in place: every value starts as the current one, so
// whatever the handler leaves alone stays. The second argument tells it whether the image is being
// shown for the first time. If it asks for the QA windowing and the display can do that, the other
// values are not used.
void TRQUberImage::ApplyImageSettings(const TImageSettingsEvent& event)
{
    if (!event || !ShowingGrayscale)
        return;
    // The handler starts from the display's current settings.
    TRQCustomImageInterface& face = *ImageControl.GetCustomImageInterface();
    TBaseOperation baseOp = face.GetBaseOperation();
    TWindowingPriority priority = face.GetWindowingPriority();
    int brightness = face.GetBrightness();
    int contrast = face.GetContrast();
    double squeeze = CurrencyToDouble(face.GetSqueeze());
    double gamma = CurrencyToDouble(face.GetGamma());
    bool qa = false;
    event(WorkingImage, !ImageInitialized, baseOp, priority, brightness, contrast, squeeze, gamma, qa);
    if (qa && ImageControl.SetQAWindowing())
        return;
    // The last argument keeps the brightness and contrast given here from being applied. It is set
    // when they are to be derived, which is the case with an automatic windowing priority or with
    // CalcBrightnessFromContrast.
    ImageControl.GetCustomImageInterface()->SetFreeLUTPresets(
        baseOp, priority, brightness, contrast, 0, gamma, squeeze, false,
        CalcBrightnessFromContrast || IsAutoWindowingPriority(priority));
}

void TRQUberImage::ApplyDefaultImageSettings() { ApplyImageSettings(OnGetDefaultImageSettings); }

bool TRQUberImage::ApplyRestoredImageSettings()
{
    ApplyImageSettings(OnGetRestoredImageSettings ? OnGetRestoredImageSettings : OnGetDefaultImageSettings);
    return true;
}

bool TRQUberImage::UpdateFromImageXml()
{
    const bool wasReloading = ReloadingFromXml;
    ReloadingFromXml = true;
    // Puts the flag back on every way out of the method, an exception included. It restores the
    // value found and not simply false, so that a nested call does not end the quiet time of the
    // outer one.
    struct TReloadEnd {
        bool& Flag;
        bool Before;
        ~TReloadEnd() { Flag = Before; }
    } reloadEnd{ReloadingFromXml, wasReloading};
    bool settingsFound = false;
    if (!WorkingImage.Get()) {
        // Without an image all layers are emptied and hidden, which is how ClearImage clears the
        // view.
        Graphics->DeleteAll(false);
        Rois.SetXml("");
        Filter.AppliedFiltersXml.clear();
        SetDrawingsVisible(false);
        SetMeasurementsVisible(false);
        SetImplantsVisible(false);
        SetMarkersVisible(false);
        SetRoisVisible(false);
    } else {
        CXmlTreeNode& xml = *WorkingImage->info;
        LoadCalibration();
        Graphics->SetXml(Element(xml, "overlay_graphics")->GetXml());
        tXmlTreeNodePtr rois = Element(xml, "rois");
        // Collects the element's own text and the XML of all its children, so that the regions are
        // read whether they are stored as text or as elements.
        std::string roiText = rois->GetOwnValue();
        for (std::size_t i = 0; i < rois->GetChildCount(); ++i)
            roiText += rois->GetChildAt(i)->GetXml();
        RoiXmlKept = false;
        try {
            Rois.SetXml(roiText);
        } catch (const std::exception& e) {
            // Stored regions that cannot be read are protected: while this flag is set,
            // UpdateImageXml leaves the element alone instead of overwriting it with the empty set
            // on show. The first region step the user makes ends the protection.
            RoiXmlKept = true;
            TRQError error(e, 2, "TRQUberImage", "UpdateFromImageXml", "index=" + std::to_string(ImageIndex), false);
            ReportError(error);
        }
        std::string visible[5];
        if (auto processing = FindElement(xml, "image_processing"); processing.Get()) {
            if (auto element = FindElement(*processing, "image_element"); element.Get()) {
                // Stored settings come first. The device's suggestion is looked at only when the
                // image has no image_element, that is when no view has stored settings for it yet,
                // and only if UseDeviceSuggestions is on. With neither, the display is set to its
                // defaults.
                ImageControl.SetXml(element->GetXml());
                const char* keys[5] = {"image_drawings_visible", "image_measurements_visible",
                                       "image_implants_visible", "image_markers_visible", "image_rois_visible"};
                for (int i = 0; i < 5; ++i)
                    visible[i] = element->GetAttributeChildValue(keys[i]);
                settingsFound = true;
            } else if (UseDeviceSuggestions) {
                settingsFound = ApplyDeviceSuggestion(FindElement(*processing, "device_suggestion"));
            }
        }
        if (!settingsFound) {
            ImageControl.GetCustomImageInterface()->SetColorMap(TColorMapPtr(new CColorMap()));
            ImageControl.GetCustomImageInterface()->SetDefaultLUTPresets();
        }
        ColorMap = ImageControl.GetColorMap();
        UseColorMap = !IsDefaultGrayscale(ColorMap);
        // Only a stored 1 shows a group. A missing key leaves an empty text, so an image without
        // stored settings opens with all five groups hidden.
        SetDrawingsVisible(visible[0] == "1");
        SetMeasurementsVisible(visible[1] == "1");
        SetImplantsVisible(visible[2] == "1");
        SetMarkersVisible(visible[3] == "1");
        SetRoisVisible(visible[4] == "1");
        tXmlTreeNodePtr set = FindElement(*Element(xml, "filters"), "filter_operation_set");
        // The filters are noted here as text and do not run yet; ReloadImage applies them when the
        // pixels are still unfiltered.
        Filter.AppliedFiltersXml = set.Get() ? set->GetXml() : std::string();
    }
    ImageControl.SetLoading(true);
    // The settings read are put back after the image is handed over (which
    // resets them); without stored settings the defaults follow instead, and
    // the settings need not be written out.
    const std::string settings = settingsFound ? ImageControl.GetXml() : std::string();
    ReloadImage();
    if (settingsFound)
        ImageControl.SetXml(settings);
    ImageControl.SetLoading(false);
    // The defaults have to wait until the display holds the image, since the handler is given
    // WorkingImage. They also come before ImageInitialized is set, because its old value tells the
    // handler that this is the first time.
    if (!settingsFound && WorkingImage.Get())
        ApplyDefaultImageSettings();
    ImageInitialized = true;
    return true;
}

void TRQUberImage::SetCreateOriginalThumbnails(bool value)
{
    if (value == CreateOriginalThumbnails)
        return;
    CreateOriginalThumbnails = value;
    if (value && ImageSeries.Get()) {
        CreateOriginalThumbnail();
    } else {
        OriginalThumbnail.Reset();
        LateThumbnailSource.Reset();
    }
}

void TRQUberImage::MakeLateThumbnail()
{
    if (!LateThumbnailSource.Get())
        return;
    // Made from the image the view left unchanged since it was shown.
    const TImagePtr source = LateThumbnailSource;
    // The source is let go before the work starts, so a failure is not tried again on every
    // request and the image is not held longer than needed.
    LateThumbnailSource.Reset();
    try {
        OriginalThumbnail = MakeOriginalThumbnail(source);
    } catch (...) {
        OriginalThumbnail.Reset();
    }
}

TImagePtr TRQUberImage::GetOriginalThumbnail()
{
    MakeLateThumbnail();
    // The thumbnail is turned to the orientation of the shown image each time it is asked for. The
    // caller gets the view's own object and not a copy, so a later call may turn the image it
    // holds.
    if (OriginalThumbnail.Get() && WorkingImage.Get() && WorkingImage->orientation <= 7)
        OriginalThumbnail->SetOrientation(WorkingImage->orientation);
    return OriginalThumbnail;
}

bool TRQUberImage::CreateOriginalThumbnail(bool late)
{
    OriginalThumbnail.Reset();
    LateThumbnailSource.Reset();
    try {
        TImagePtr source = WorkingImage;
        // SetImageSeriesFrom calls this before a working image is chosen; the source is then the
        // series' own image, still as it was loaded.
        if (!source.Get() && ImageSeries.Get() && ImageIndex >= 0 &&
            ImageIndex < static_cast<int>(ImageSeries->GetImageCount()))
            source = ImageSeries->GetImage(static_cast<unsigned>(ImageIndex));
        if (Prepared && source.Get() && Prepared->Source == source.Get() && Prepared->Thumbnail.Get()) {
            OriginalThumbnail = Prepared->Thumbnail;
        } else if (late && source.Get()) {
            // Only the image to use is noted, and MakeLateThumbnail does the work on request. True
            // here means that a thumbnail can be asked for, not that one exists.
            LateThumbnailSource = source;
            return true;
        } else {
            OriginalThumbnail = MakeOriginalThumbnail(source);
        }
        return OriginalThumbnail.Get() != nullptr;
    } catch (...) {
        OriginalThumbnail.Reset();
        return false;
    }
}

namespace {

// The size of an image's thumbnail: within 320 x 200, each side at least one
// pixel, also for very long thin images.
void ThumbnailSize(const CImage& source, unsigned& w, unsigned& h)
{
    // The smaller factor decides: 3000 x 2000 pixels give min(0.1, 0.107) = 0.1 and so 300 x 200.
    // Small images are enlarged, 32 x 20 becomes 320 x 200. For 10000 x 10 the height comes to
    // 0.32, rounds to 0 and is raised to 1. Neither side of the image may be 0, which the callers
    // check.
    const double s = std::min(200.0 / source.height, 320.0 / source.width);
    w = std::max(1u, static_cast<unsigned>(RoundHalfAwayFromZero(source.width * s)));
    h = std::max(1u, static_cast<unsigned>(RoundHalfAwayFromZero(source.height * s)));
}

// Hands the rows of a turn to the counter: copied rows (the working
// copy) or rows swapped in place (the image itself). Rows of another
// width than the counter's are only copied, and leave the counter
// incomplete: the frame is then counted apart.
// Rows visited in place may also be drawn into the thumbnail's means
// (Drawn) while they are in the caches.
struct TRowCounter : CImage::CRowCopier, CImage::CRowVisitor {
    CWordFrameCounter& Counter;
    const std::size_t RowBytes;
    CGrey16FitResampler* Drawn = nullptr;
    TRowCounter(CWordFrameCounter& counter, std::size_t rowBytes, CGrey16FitResampler* drawn = nullptr)
        : Counter(counter), RowBytes(rowBytes), Drawn(drawn)
    {
    }
    void CopyRow(const unsigned char* from, unsigned char* to, std::size_t bytes, unsigned row,
                 const unsigned char* nextFrom, unsigned char* nextTo) override
    {
        if (bytes != RowBytes) {
            std::memcpy(to, from, bytes);
            return;
        }
        Counter.CopyAndAddRow(reinterpret_cast<const std::uint16_t*>(from), reinterpret_cast<std::uint16_t*>(to),
                              static_cast<std::int32_t>(row), nextFrom, nextTo);
    }
    void VisitRow(const unsigned char* row, std::size_t bytes, unsigned index,
                  const unsigned char* next) override
    {
        if (bytes != RowBytes)
            return;
        const auto* values = reinterpret_cast<const std::uint16_t*>(row);
        Counter.AddRow(values, static_cast<std::int32_t>(index), next);
        if (Drawn)
            Drawn->AddRow(values, index);
    }
};

}  // namespace

// What one load leaves behind for the preparation that follows. Image serves as a mark of identity
// and is compared but not read through, so the record does not keep the image alive. Flipped says
// whether the rest may be used at all.
struct TRQUberImage::TTurnedRows::TState {
    bool CreateThumbnail = false;
    const CImage* Image = nullptr;  // what the load gave
    bool Flipped = false;           // its rows flipped to the display's orientation
    std::unique_ptr<CWordFrameCounter> Counter;
    std::unique_ptr<CGrey16FitResampler> Drawn;
    std::unique_ptr<CImage::CRowVisitor> Visitor;
    // What the counts and the means give, made by the load itself once its
    // last row was counted, on its thread while they are in its caches: the
    // frame's histogram and that of the region inside the border (the
    // counter is then used up), and the thumbnail drawn from them as it
    // shows the image of this orientation.
    CSafePtr<CLut> Whole;
    CSafePtr<CLut> Inner;
    TImagePtr Thumbnail;
    unsigned ThumbnailOrientation = 0;
};

TRQUberImage::TTurnedRows::TTurnedRows(bool createThumbnail) : State(std::make_unique<TState>())
{
    State->CreateThumbnail = createThumbnail;
}

TRQUberImage::TTurnedRows::~TTurnedRows() = default;

TImagePtr TRQUberImage::TTurnedRows::LoadD32(const std::string& fileName, bool withSecondText)
{
    // Everything of a former load is cleared first. If this load fails or is not suited for
    // counting, no result of another image can be taken for its own.
    TState& state = *State;
    state.Image = nullptr;
    state.Flipped = false;
    state.Counter.reset();
    state.Drawn.reset();
    state.Visitor.reset();
    state.Whole.Reset();
    state.Inner.Reset();
    state.Thumbnail.Reset();
    // The counter and the means as PrepareImage makes them where it flips
    // the rows itself: for a 16-bit grey frame.
    const auto rowsFor = [&state](const CImage& image) -> CImage::CRowVisitor* {
        // Called with the image whose rows are about to be read. Without a visitor the load goes
        // on and its rows are merely not counted; that is so for colour, for anything but two
        // bytes per pixel and for empty images.
        if (image.type == CImage::TypeColour || image.bytesPerPixel != 2 || image.frameCount == 0 ||
            image.width == 0 || image.height == 0)
            return nullptr;
        // The 3 is the border left out of the inner region. The same number is used where
        // PrepareImage and MakeOriginalThumbnail count for themselves, and the three have to
        // agree, or a thumbnail would depend on the way its histogram was made.
        state.Counter = std::make_unique<CWordFrameCounter>(static_cast<std::int32_t>(image.width),
                                                            static_cast<std::int32_t>(image.height), 3);
        if (state.CreateThumbnail) {
            unsigned tw = 0, th = 0;
            ThumbnailSize(image, tw, th);
            state.Drawn = std::make_unique<CGrey16FitResampler>(image.width, image.height, tw, th);
        }
        state.Visitor = std::make_unique<TRowCounter>(*state.Counter, std::size_t{image.width} * 2, state.Drawn.get());
        return state.Visitor.get();
    };
    bool flipped = false;
    TImagePtr image = LoadD32ImagePixelsFlippedTo(fileName.c_str(), TRQImage::kSingleImageOrientation, rowsFor,
                                                  flipped, withSecondText);
    state.Image = image.Get();
    state.Flipped = flipped && image.Get();
    // Finished here, as PrepareImage would finish them for the image as it
    // lies now. Counts that did not come out whole are made apart by the
    // preparation, as before.
    if (state.Flipped && state.Counter) {
        // A failure here costs no more than time: the results are dropped, the image is still
        // returned, and PrepareImage counts it in a pass of its own. The counter and the drawn
        // means are released in either case, since finishing has used them up.
        try {
            CSafePtr<CLut> whole(new CLut());
            CSafePtr<CLut> inner(new CLut());
            if (state.Counter->Finish(*whole, *inner)) {
                state.Whole = whole;
                state.Inner = inner;
                if (state.Drawn) {
                    state.Thumbnail = MakeOriginalThumbnail(image, whole.Get(), inner.Get(), true, state.Drawn.get());
                    state.ThumbnailOrientation = image->orientation;
                }
            }
        } catch (...) {
            state.Whole.Reset();
            state.Inner.Reset();
            state.Thumbnail.Reset();
        }
        state.Counter.reset();
        state.Drawn.reset();
    }
    return image;
}

namespace {

// A load's rows as a read ahead of the folder database hands them on.
struct TLiteTurnedRows : TRQLiteTurnedState {
    TRQUberImage::TTurnedRows Rows{true};
};

}  // namespace

void TRQUberImage::TTurnedRows::UseForDatabaseReadAhead()
{
    // Installs the loader for the database's read ahead. The rows' record travels with the image
    // as a TRQLiteTurnedState, a type that tells nothing of its contents, and OfClaim gets it back
    // out. The shared pointer keeps the record alive for as long as the read is kept.
    SetLiteTurnedReadAhead([](const std::string& fileName) {
        auto held = std::make_shared<TLiteTurnedRows>();
        TRQLiteTurnedRead read;
        read.Image = held->Rows.LoadD32(fileName, true);
        read.Flipped = held->Rows.State->Flipped;
        read.State = std::move(held);
        return read;
    });
}

std::shared_ptr<TRQUberImage::TTurnedRows> TRQUberImage::TTurnedRows::OfClaim(const TRQLiteTurnedClaim& claim,
                                                                               const TImagePtr& image)
{
    const std::shared_ptr<TRQLiteTurnedState>& state = claim.GetState();
    auto* held = dynamic_cast<TLiteTurnedRows*>(state.get());
    // The record is given out only if it is of the kind made above and if claim, record and caller
    // all mean the same image object. Anything else gives a null pointer, and the image is then
    // prepared like one from a plain load.
    if (!held || !image.Get() || claim.GetImage() != image.Get() || held->Rows.State->Image != image.Get())
        return nullptr;
    // This pointer leads to the rows but shares ownership of the whole state around them, so the
    // claim may go away while the rows are still in use.
    return std::shared_ptr<TTurnedRows>(state, &held->Rows);
}

TRQUberImage::TPrepared TRQUberImage::PrepareImage(const TImagePtr& image, bool keepOriginal, bool createThumbnail,
                                                   bool turnForGreyDisplay, TTurnedRows* turnedRows)
{
    // Does ahead what a view would do when it is given the image: the working copy, the turn for
    // the grey display, the histogram, the thumbnail and the automatic window. Each stage catches
    // its own exceptions and leaves its result empty, and the view then does that part itself. The
    // caller must treat the image as its own meanwhile, because with keepOriginal false it is
    // turned in place.
    TPrepared prepared;
    if (!image.Get())
        return prepared;
    prepared.Source = image.Get();
    // A 16-bit grey frame is counted once for both the display's histogram
    // (every pixel) and the thumbnail's (the region inside the border): while
    // the working copy is turned, row by row as each row is in the caches,
    // else in a pass of its own.
    const bool words = image->type != CImage::TypeColour && image->bytesPerPixel == 2 && image->frameCount > 0;
    std::unique_ptr<CWordFrameCounter> counter;
    // Or what the load finished from its counts (TTurnedRows::LoadD32).
    CSafePtr<CLut> finishedWhole;
    CSafePtr<CLut> finishedInner;
    TImagePtr finishedThumbnail;
    // The display shows a single image in one orientation; it is turned to
    // it only where its sides stay (bit 4 of an orientation: the axes
    // swapped), since the view tells its size before the display turns it.
    const unsigned shown = TRQImage::kSingleImageOrientation;
    // A load that flipped the rows to the shown orientation as it read them
    // left the pixels the working copy shows, and counted them: the copy
    // flipped back gives the image the pixels the plain load gave it, and
    // the copy takes the flipped ones (one pass, as for the plain load).
    if (keepOriginal && turnedRows && turnedRows->State->Flipped && turnedRows->State->Image == image.Get() &&
        turnForGreyDisplay && words && image->orientation == shown && !image->IsFramePagingOn()) {
        // The load's result is used up here, whatever becomes of the copy; the later stage for
        // images that are worked on directly must not take it again.
        turnedRows->State->Flipped = false;
        TImagePtr back;
        try {
            // The rows were counted as the load flipped them (the same rows,
            // the same border region).
            counter = std::move(turnedRows->State->Counter);
            finishedWhole = std::move(turnedRows->State->Whole);
            finishedInner = std::move(turnedRows->State->Inner);
            // Turning the copy flips its rows back, so at this moment the copy has the pixels of
            // the plain load and the image the flipped ones. Bit 2 of an orientation stands for
            // the direction of the rows: if the shown orientation were 5, the other one would be
            // 7.
            back = image->CloneTurned(shown ^ 2u);
        } catch (...) {
            back.Reset();
        }
        // The buffers may be exchanged only if both images have the same number of frames of the
        // same size.
        if (back.Get() && back->frames.size() == image->frames.size() && back->frameSize == image->frameSize) {
            // After the exchange the copy holds the pixels the display wants and the image those
            // of the file, without a second pass. The orientations have to be exchanged along with
            // the pixels, or each image would describe the other's rows. The image is as it was in
            // the file again and so counts as unmodified.
            std::swap(back->frames, image->frames);
            back->orientation = shown;
            image->orientation = shown ^ 2u;
            image->modified = false;
            try {
                back->info->ParseXml(image->info->GetXml(), true);
                prepared.Working = back;
                prepared.WorkingTurned = true;
            } catch (...) {
                prepared.Working.Reset();
            }
        } else {
            // As the plain load gave it, and prepared as that.
            counter.reset();
            finishedWhole.Reset();
            finishedInner.Reset();
            // There is no usable copy, so the image is flipped back in place and the load's counts
            // are dropped. From here on everything goes as after a plain load.
            image->FlipVertical();
            image->orientation = shown ^ 2u;
            image->modified = false;
        }
    }
    // The exclusive or gives the bits in which the two orientations differ. If the shown one were
    // 5, an image with 7 would differ by 2 and be turned, and one with 1 would differ by 4,
    // meaning swapped axes, and be left to the display.
    const bool turn = turnForGreyDisplay && image->orientation <= 7 && ((image->orientation ^ shown) & 4u) == 0;
    try {
        if (keepOriginal && prepared.Working.Get()) {
            // Made above from the flipped rows.
        } else if (keepOriginal) {
            if (turn && words) {
                // The rows of the copy are those of the frame, flipped: the
                // border region is the same, so are both histograms.
                counter = std::make_unique<CWordFrameCounter>(static_cast<std::int32_t>(image->width),
                                                              static_cast<std::int32_t>(image->height), 3);
                TRowCounter copier(*counter, std::size_t{image->width} * 2);
                prepared.Working = image->CloneTurned(shown, &copier);
            } else {
                prepared.Working = turn ? image->CloneTurned(shown) : image->Clone();
            }
            if (prepared.Working.Get()) {
                prepared.Working->info->ParseXml(image->info->GetXml(), true);
                prepared.WorkingTurned = turn;
            }
        }
    } catch (...) {
        prepared.Working.Reset();  // made again, with its error, when shown
        prepared.WorkingTurned = false;
    }
    // A view that works on the image itself has its grey display turn it in
    // place to the orientation it shows (below). Where that flips the rows,
    // they are counted as they are swapped, and the thumbnail is made from
    // the flipped rows read bottom up.
    // The thumbnail's means are then drawn from the same rows as they are
    // counted: the thumbnail needs no pass of its own over the frame.
    bool rowsReversed = false;
    std::unique_ptr<CGrey16FitResampler> drawn;
    // Rows a load flipped to the display's orientation as it read them,
    // counted and drawn meanwhile: what the flip below would have done (the
    // orientation they came in differed from it in the rows' direction
    // alone). Counts that did not come out whole are made apart.
    const bool loadTurned = turnedRows && turnedRows->State->Flipped && turnedRows->State->Image == image.Get() &&
                            !keepOriginal && turnForGreyDisplay && words;
    try {
        if (loadTurned) {
            counter = std::move(turnedRows->State->Counter);
            finishedWhole = std::move(turnedRows->State->Whole);
            finishedInner = std::move(turnedRows->State->Inner);
            if (createThumbnail) {
                drawn = std::move(turnedRows->State->Drawn);
                // Drawn for the image as it lies still.
                if (image->orientation == turnedRows->State->ThumbnailOrientation)
                    finishedThumbnail = std::move(turnedRows->State->Thumbnail);
            }
            rowsReversed = true;
        } else if (!keepOriginal && turn && words && (image->orientation ^ shown) == 2u) {
            // The two orientations differ just in the direction of the rows here, so the flip
            // swaps whole rows and each one can be counted as it passes. Other turns rearrange the
            // pixels within a row and are done at the end of this method.
            counter = std::make_unique<CWordFrameCounter>(static_cast<std::int32_t>(image->width),
                                                          static_cast<std::int32_t>(image->height), 3);
            if (createThumbnail && image->width > 0 && image->height > 0) {
                unsigned tw = 0, th = 0;
                ThumbnailSize(*image, tw, th);
                drawn = std::make_unique<CGrey16FitResampler>(image->width, image->height, tw, th);
            }
            TRowCounter visitor(*counter, std::size_t{image->width} * 2, drawn.get());
            rowsReversed = image->FlipRowsTo(shown, visitor);
            // If the flip was not done, no full count exists, and the half-filled helpers must not
            // be used further on.
            if (!rowsReversed) {
                counter.reset();
                drawn.reset();
            }
        }
    } catch (...) {
        counter.reset();
        drawn.reset();
        finishedWhole.Reset();
        finishedInner.Reset();
        finishedThumbnail.Reset();
    }
    CLut inner;
    bool innerCounted = false;
    try {
        CSafePtr<CLut> histogram(new CLut());
        // The pointer is fetched after the flips and exchanges above, since these change which
        // buffer belongs to the image.
        const unsigned char* frame = image->frameCount > 0 ? image->GetFrameBuffer(0) : nullptr;
        if (words && frame && finishedWhole.Get() && finishedInner.Get()) {
            // Counted and finished by the load.
            histogram = finishedWhole;
            // The inner histogram is needed just for making a thumbnail, so the copy is saved when
            // the load has already finished one.
            if (!finishedThumbnail.Get())
                inner.AssignFrom(*finishedInner);
            innerCounted = true;
            prepared.Histogram = histogram;
        } else if (words && frame) {
            finishedThumbnail.Reset();
            // Counted while copied where every row went through the copy.
            innerCounted = counter && counter->Finish(*histogram, inner);
            counter.reset();
            // A count that is not complete means that rows were missed, and the drawn means have
            // missed the same ones. They are dropped, and the thumbnail is drawn from the pixels.
            if (!innerCounted)
                drawn.reset();
            if (!innerCounted)
                innerCounted = histogram->BuildHistogramAndInner2DWord(reinterpret_cast<const std::uint16_t*>(frame),
                                                                       static_cast<int>(image->width),
                                                                       static_cast<int>(image->height), 3, inner);
            if (innerCounted)
                prepared.Histogram = histogram;
        } else if (CLutGenerator::BuildImageListHistogram(CLutGenerator::TImageList{image}, histogram, false, 0,
                                                          false)) {
            prepared.Histogram = histogram;
        }
    } catch (...) {
        prepared.Histogram.Reset();  // counted by the view when needed
        innerCounted = false;
    }
    try {
        if (createThumbnail && finishedThumbnail.Get() && innerCounted)
            prepared.Thumbnail = finishedThumbnail;
        else if (createThumbnail)
            prepared.Thumbnail = innerCounted
                                     ? MakeOriginalThumbnail(image, prepared.Histogram.Get(), &inner, rowsReversed,
                                                             drawn.get())
                                     : MakeOriginalThumbnail(image, nullptr, nullptr, rowsReversed);
    } catch (...) {
        prepared.Thumbnail.Reset();
    }
    // The other turns of an image the view works on itself: its grey
    // display would turn it in place when handed it, a pass over the pixels
    // on the GUI thread. It is turned here instead, in the same way (only
    // where its sides stay, as for the working copy above), after the
    // thumbnail was made from the pixels as they came; the display then
    // finds it turned.
    try {
        // This has to come after the thumbnail, which was told by rowsReversed how the rows lie at
        // that time. Turning the image earlier would make that wrong.
        if (!keepOriginal && turn && image->orientation != shown)
            image->SetOrientation(shown);
    } catch (...) {
        // Turned by the display as before.
    }
    // The view's set-up from the histogram (its auto window) found here too,
    // for the image its grey display is given; the view takes it where its
    // settings give the same.
    try {
        // The automatic window has to be looked for in the object the display will be given: the
        // working copy if there is one, else the image itself.
        const TImagePtr& displayed = keepOriginal && prepared.Working.Get() ? prepared.Working : image;
        if (prepared.Histogram.Get())
            prepared.AutoWindow = CLutGenerator::FindAutoWindowAhead(displayed, prepared.Histogram);
    } catch (...) {
        prepared.AutoWindow.reset();  // found by the view
    }
    return prepared;
}

TImagePtr TRQUberImage::MakeOriginalThumbnail(const TImagePtr& source, const CLut* whole, const CLut* inner,
                                              bool rowsReversed, const CGrey16FitResampler* drawn)
{
    // Draws the small picture in one of two ways. Colour and one-byte images are just reduced in
    // size. Deeper grey images are also brought down to 8 bits by a table built from the histogram
    // of the region inside the border, so that a bright or dark frame around the picture does not
    // spoil its contrast.
    if (!source.Get() || source->width == 0 || source->height == 0)
        return TImagePtr();
    unsigned w = 0, h = 0;
    ThumbnailSize(*source, w, h);
    TImagePtr thumbnail;
    if (source->type == CImage::TypeColour || source->bytesPerPixel == 1) {
        thumbnail = TImagePtr(new CImage(w, h, source->bits, source->bytesPerPixel, source->type));
        // The resampling may leave the last column or row undrawn: black,
        // not whatever the memory held.
        thumbnail->Fill(0);
        ResampleImageToFit(source.Get(), nullptr, thumbnail.Get(), rowsReversed);
    } else {
        int m1 = 0, m2 = 0;
        CLut lut;
        const unsigned char* frame = source->GetFrameBuffer(0);
        // Counts from the caller are taken only if both histograms exist and really hold a table.
        // In the other cases the same values are found here from the pixels.
        if (source->bytesPerPixel == 2 && frame && whole && inner && whole->Table && inner->Table) {
            // Counted already: the inner region's histogram and largest
            // value, the frame's largest value.
            lut.AssignFrom(*inner);
            m1 = lut.Last;
            m2 = std::max(m1, whole->Last);
        } else if (source->bytesPerPixel == 2 && frame) {
            const auto* words = reinterpret_cast<const std::uint16_t*>(frame);
            const int width = static_cast<int>(source->width);
            const int height = static_cast<int>(source->height);
            lut.BuildHistogram2DWord(words, width, height, true, 3);
            // The histogram runs from the inner region's smallest value to
            // its largest: only the border is left to scan for the frame's.
            m1 = lut.Last;
            m2 = std::max(m1, BorderMaximum16(words, width, height, 3));
        } else {
            int m1min = 0, m2min = 0;
            GetImageMinMaxInnerAndWhole(m1min, m1, m2min, m2, source, 3, 0);
            lut.BuildHistogram2DByt3(frame, static_cast<int>(source->width), static_cast<int>(source->height),
                                     true, 3);
        }
        // The depth goes by the largest value inside the border, not by the one of the whole
        // frame, so a few very bright border pixels do not stretch the scale.
        const int depth = GetEffectiveBitDepth(m1, static_cast<int>(source->bits));
        thumbnail = TImagePtr(new CImage(w, h, 8, 1, 1));
        thumbnail->Fill(0);
        // The running sum of the histogram, scaled to 255, gives each grey value a brightness by
        // the share of pixels up to it. Ranges with many pixels get more of the scale, which makes
        // the thumbnail readable without any window setting.
        lut.Cumulate();
        lut.ScaleToRange(255);
        const int n = depth <= 8 ? 256 : depth <= 12 ? 4096 : 65536;
        // The table must reach up to the largest value of the whole frame, because the border is
        // drawn too. With a depth of 12 and a largest value of 5000 it has 5001 entries: 0 to 4095
        // come from the histogram, and 4096 to 5000 keep the 255 they were filled with.
        const int length = n > m2 ? n : m2 + 1;
        std::vector<unsigned char> table(static_cast<std::size_t>(length), 255);
        for (int i = 0; i < n && i < length; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<unsigned char>(lut.GetValue(static_cast<std::uint16_t>(i)));
        // The means of the rows drawn while they were counted give the same
        // bytes as drawing them now.
        const bool counted = source->bytesPerPixel == 2 && frame && whole && inner && whole->Table && inner->Table;
        if (!(counted && drawn && drawn->Finish(table.data(), thumbnail.Get())))
            ResampleImageToFit(source.Get(), table.data(), thumbnail.Get(), rowsReversed);
    }
    // The orientation of the pixels as the thumbnail shows them (the
    // vertical mirror bit undone where the rows were flipped since).
    const unsigned shown = rowsReversed && source->orientation < 8 ? source->orientation ^ 2u : source->orientation;
    thumbnail->orientation = shown < 8 ? shown : 5;
    return thumbnail;
}

void TRQUberImage::SetImageSeries(TSeriesPtr series, int index) { SetImageSeriesFrom(series, index, nullptr); }

void TRQUberImage::SetImageSeries(TSeriesPtr series, int index, const TPrepared& prepared)
{
    SetImageSeriesFrom(series, index, &prepared);
}

void TRQUberImage::SetImageSeriesFrom(TSeriesPtr series, int index, const TPrepared* prepared)
{
    // Ends what was lent for this call on every way out. The prepared record belongs to the caller
    // and may be gone afterwards, and the histogram offered to the generator fits only as long as
    // the pixels are unchanged.
    struct TPreparedEnd {
        const TPrepared*& Slot;
        CLutGenerator& Generator;
        ~TPreparedEnd()
        {
            Slot = nullptr;
            Generator.OfferOriginalHistogram(nullptr, false, 0, CSafePtr<CLut>());
            Generator.OfferAutoWindow(nullptr);
        }
    } preparedEnd{Prepared, ImageControl.GetGenerator()};
    Prepared = prepared;
    // While this is set, the handler of zoom changes stays quiet. It is cleared at the very end,
    // so the owner does not get reports about zoom steps of a half-loaded image.
    SettingImage = true;
    const bool hadImage = WorkingImage.Get() != nullptr;
    ImageSeries = series;
    ImageIndex = index;
    WorkingImage.Reset();
    OriginalImage.Reset();
    OriginalThumbnail.Reset();
    LateThumbnailSource.Reset();
    ImageInitialized = false;
    // A view that keeps the original works on a copy: the series' image
    // stays as it is, and its thumbnail is made from the same pixels when it
    // is first asked for. (Not where the grey display is given the series'
    // images, which it turns, nor with temporary images.)
    if (CreateOriginalThumbnails)
        CreateOriginalThumbnail(KeepOriginalImage && !UseWholeSeriesForLutCreation && !UseTempImages);
    if (UpdateImagePtr()) {
        // The working image holds the prepared image's pixels (itself or a
        // copy) until filters run: the histogram counted ahead stands for its
        // own until then (withdrawn before filters and when this ends).
        if (prepared && prepared->Histogram.Get() && OriginalImage.Get() &&
            OriginalImage.Get() == prepared->Source && WorkingImage.Get()) {
            ImageControl.GetGenerator().OfferOriginalHistogram(WorkingImage.Get(), false, 0, prepared->Histogram);
            ImageControl.GetGenerator().OfferAutoWindow(prepared->AutoWindow);
        }
        UpdateFromImageXml();
    }
    // The grey tables of the settings the image is shown with: built once
    // here, not for each setting on the way (a picture of the view may be
    // made before the view is first painted). A prepared image whose zoom
    // its owner hands to a batch leaves them to the batch's job, which
    // builds them on a worker beside the other views'.
    if (!prepared || !LeavePreparedTablesToZoom)
        ImageControl.MakePendingTables();
    // Loading has set many properties and may have left undo records. They are removed, so that
    // the first step the user can undo is one of his own.
    ClearUndoBuffers();
    if (hadImage)
        SyncGraphicsToView();
    SettingImage = false;
}

bool TRQUberImage::CopyFrom(TRQUberImage* source)
{
    if (!source || source == this)
        return false;
    SettingImage = true;
    // The source writes its settings into the XML first. Both views then share the image objects,
    // and UpdateFromImageXml below reads the settings back from there, so this view looks like the
    // source.
    source->UpdateImageXml();
    SetMeasurementUnit(source->MeasurementUnit);
    // The members are written directly, since the setters would reload or clear the image that
    // this view is about to replace anyway.
    ForceToGrayscale = source->ForceToGrayscale;
    KeepOriginalImage = source->KeepOriginalImage;
    CalcBrightnessFromContrast = source->CalcBrightnessFromContrast;
    FilteringEnabled = source->FilteringEnabled;
    SetDrawingColor(source->GetDrawingColor());
    SetLineWidth(source->GetLineWidth());
    ImageInitialized = source->ImageInitialized;
    ImageSeries = source->ImageSeries;
    ImageIndex = source->ImageIndex;
    WorkingImage = source->WorkingImage;
    OriginalImage = source->OriginalImage;
    // Both views share one thumbnail, made now if it was left for later.
    source->MakeLateThumbnail();
    OriginalThumbnail = source->OriginalThumbnail;
    LateThumbnailSource.Reset();
    if (OnImageRecreated && WorkingImage.Get())
        OnImageRecreated(static_cast<int>(WorkingImage->width), static_cast<int>(WorkingImage->height));
    // The shared pixels already carry their filters.
    FiltersPending = false;
    const bool result = UpdateFromImageXml();
    ClearUndoBuffers();
    SettingImage = false;
    return result;
}

bool TRQUberImage::ReloadImageSeries(TSeriesPtr series)
{
    // Exchanges the series object for another one of the same series, for instance after it was
    // read again. The guid must match, and the index is kept. The answer true means that the
    // series was taken; an image that cannot be read has then emptied the view.
    if (!series.Get() || !ImageSeries.Get() ||
        !GuidTextEqual(series->GetGuid().GetString(), ImageSeries->GetGuid().GetString()))
        return false;
    ImageSeries = series;
    if (UpdateImagePtr())
        ReloadImage();
    return true;
}

bool TRQUberImage::ClearImage()
{
    ImageSeries.Reset();
    ImageIndex = 0;
    WorkingImage.Reset();
    OriginalImage.Reset();
    // Nothing of the former image stays, its thumbnail included.
    OriginalThumbnail.Reset();
    LateThumbnailSource.Reset();
    ImageInitialized = false;
    // With no working image this call empties and hides the layers, so the pointers have to be
    // reset before it.
    UpdateFromImageXml();
    ClearUndoBuffers();
    return true;
}

void TRQUberImage::SetKey(CXmlTreeNode& parent, const std::string& name, const std::string& value)
{
    // The character 1 stands for a missing key, since it is no value that is stored here. A key
    // that is present but empty can thus be told from one that is absent, and a value that is
    // already right is not written again.
    if (parent.GetAttributeChildValue(name, std::string(1, '\x01')) == value)
        return;
    parent.SetAttributeChildValue(name, value);
}

// Gathers the state of all layers in the working image's XML and then hands the whole document on
// to the original image or, if there is none, to the series. The answer is true only when the text
// got there. A part that cannot be parsed is reported and keeps its stored form, and the rest is
// still written.
bool TRQUberImage::UpdateImageXml()
{
    if (!AllowImageXmlUpdate || !WorkingImage.Get())
        return false;
    CXmlTreeNode& xml = *WorkingImage->info;
    tXmlTreeNodePtr graphics = Graphics->GetXml();
    tXmlTreeNodePtr overlay = Element(xml, "overlay_graphics");
    if (graphics.Get())
        *overlay = *graphics;
    // An undo record shows that the user has changed the regions since the unreadable ones were
    // met, and from then on the new set is stored.
    if (RoiXmlKept && Rois.GetUndoCount() > 0)
        RoiXmlKept = false;
    if (!RoiXmlKept) {
        tXmlTreeNodePtr roiElement = Element(*Element(xml, "rois"), "roi_graphics");
        if (!ParseInto(*roiElement, Rois.GetXml()))
            ReportMessage("Xml text could not be read; the stored element is kept.", "UpdateImageXml",
                          "index=" + std::to_string(ImageIndex) + "\r\nroi_graphics");
    }
    auto parseInto = [this](CXmlTreeNode& target, const std::string& text) {
        if (!ParseInto(target, text))
            ReportMessage("Xml text could not be read; the stored element is kept.", "UpdateImageXml",
                          "index=" + std::to_string(ImageIndex) + "\r\n" + target.GetName());
    };
    // With filtering switched off the stored filters stay as they are. Writing the empty set of
    // the unused filter object would delete them.
    if (FilteringEnabled)
        parseInto(*Element(*Element(xml, "filters"), "filter_operation_set"), Filter.GetXml());
    tXmlTreeNodePtr element = Element(*Element(xml, "image_processing"), "image_element");
    parseInto(*element, ImageControl.GetXml());
    SetKey(*element, "image_drawings_visible", GetDrawingsVisible() ? "1" : "0");
    SetKey(*element, "image_measurements_visible", GetMeasurementsVisible() ? "1" : "0");
    SetKey(*element, "image_implants_visible", GetImplantsVisible() ? "1" : "0");
    SetKey(*element, "image_markers_visible", GetMarkersVisible() ? "1" : "0");
    SetKey(*element, "image_rois_visible", Rois.GetVisible() ? "1" : "0");
    SetKey(*element, "image_orientation", std::to_string(WorkingImage->orientation));
    tXmlTreeNodePtr calibration = Element(xml, "calibration");
    SetKey(*calibration, "pixel_width", PlainNumber(PixelWidth));
    SetKey(*calibration, "pixel_height", PlainNumber(PixelHeight));
    SetKey(*calibration, "calibrated", Calibrated ? "1" : "0");
    tXmlTreeNodePtr general = Element(xml, "general");
    std::string version = general->GetAttributeChildValue("software");
    // The version is filled in once, when the image has none yet, so an image keeps the entry it
    // first got.
    if (version.empty() && OnGetSoftwareVersion) {
        OnGetSoftwareVersion(version);
        SetKey(*general, "software", version);
    }
    const std::string text = xml.GetXml();
    auto handOn = [&](CXmlTreeNode& target) {
        if (ParseInto(target, text))
            return true;
        ReportMessage("Xml text could not be read; the stored element is kept.", "UpdateImageXml",
                      "index=" + std::to_string(ImageIndex) + "\r\n" + target.GetName());
        return false;
    };
    if (OriginalImage.Get()) {
        // If the view works on the series' own image, the XML is already in its place and nothing
        // has to be copied.
        if (OriginalImage.Get() != WorkingImage.Get())
            return handOn(*OriginalImage->info);
        return true;
    }
    try {
        CSafePtr<CXmlTreeNode> target = ImageSeries.Get() ? ImageSeries->GetImageInfo(static_cast<unsigned>(ImageIndex))
                                                          : CSafePtr<CXmlTreeNode>();
        if (target.Get())
            return handOn(*target);
        ReportMessage("Image xml not found.", "UpdateImageXml", "index=" + std::to_string(ImageIndex));
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "UpdateImageXml", "index=" + std::to_string(ImageIndex), false);
        ReportError(error);
    }
    return false;
}

// ---- commands ----

template <class Turn> bool TRQUberImage::TurnImage(Turn turn, bool rotation)
{
    TRQImageStub& shown = ShownDisplay();
    // The shown size is read before the turn and again after it, so that the owner can fit its
    // window to a rotated image. That report is made only with fit to view. The turn is a generic
    // lambda, because the two displays are of different types that merely have methods of the same
    // names.
    const int w = shown.GetMinimizedImageWidth();
    const int h = shown.GetMinimizedImageHeight();
    const bool done = ShowingGrayscale ? turn(ImageControl) : turn(ColorControl);
    if (done) {
        SyncGraphicsToView();
        NotifyImageModified();
        if (rotation && GetFitToView() && OnImageRotated)
            OnImageRotated(w, h, shown.GetMinimizedImageWidth(), shown.GetMinimizedImageHeight());
        if (OnOrientationChanged)
            OnOrientationChanged();
    }
    return done;
}

bool TRQUberImage::FlipVertical()
{
    return TurnImage([](auto& display) { return display.FlipVertical(); }, false);
}

bool TRQUberImage::FlipHorizontal()
{
    return TurnImage([](auto& display) { return display.FlipHorizontal(); }, false);
}

bool TRQUberImage::RotateLeft()
{
    return TurnImage([](auto& display) { return display.RotateLeft(); }, true);
}

bool TRQUberImage::RotateRight()
{
    return TurnImage([](auto& display) { return display.RotateRight(); }, true);
}

bool TRQUberImage::ApplyFilter(TFilterType type)
{
    if (!GetGrayscaleImage() || !FilteringEnabled)
        return false;
    Filter.FilterType = type;
    Filter.ExecuteFilter();
    // Emboss changes the pixels so much that the old window no longer fits, so a linear preset
    // follows. This leaves two undo records, one for the filter and one for the preset, which Undo
    // takes back together.
    if (type == ftEmboss)
        ImageControl.GetCustomImageInterface()->SetFreeLUTPresets(
            boLinear, ImageControl.GetCustomImageInterface()->GetWindowingPriority(), 50, 0, 0, 1.0, 0.0, false,
            true);
    NotifyImageModified();
    return true;
}

bool TRQUberImage::AddFilter(TFilterType type)
{
    if (!ShowingGrayscale)
        return false;
    Filter.FilterType = type;
    Filter.AddFilter();
    return true;
}

bool TRQUberImage::SetLUTPresets(TRQImagePresetType preset)
{
    if (!ShowingGrayscale || !WorkingImage.Get())
        return false;
    return ImageControl.GetCustomImageInterface()->SetLUTPresets(preset);
}

bool TRQUberImage::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness,
                                     int contrast, int logarithmOffset, double gamma, double squeeze, bool inverted,
                                     bool skipContrastBrightness)
{
    if (!ShowingGrayscale || !WorkingImage.Get())
        return false;
    return ImageControl.GetCustomImageInterface()->SetFreeLUTPresets(
        baseOperation, priority, brightness, contrast, logarithmOffset, gamma, squeeze, inverted,
        skipContrastBrightness);
}

bool TRQUberImage::SetQAWindowing()
{
    if (!ShowingGrayscale)
        return false;
    return ImageControl.SetQAWindowing();
}

bool TRQUberImage::HasAnnotations() { return Graphics->HasGraphics() || Rois.HasRois(); }

void TRQUberImage::UnselectAllGraphicsItems()
{
    Rois.UnselectAllRois();
    Graphics->UnselectAll();
}

void TRQUberImage::ShowImplantDialog()
{
    Rois.UnselectAllRois();
    SetImplantsVisible(true);
    Graphics->InsertImplant();
}

bool TRQUberImage::GetSelectedGraphicInfo(std::uint8_t& kind, tXmlTreeNodePtr& xml)
{
    if (Graphics->GetSelectedGraphic(kind, xml))
        return true;
    // Without a selection both outputs are cleared, so the caller does not go on with the graphic
    // of an earlier call.
    kind = 0;
    xml.Reset();
    return false;
}

// Cuts the area out of the unfiltered image, turned as it is shown, and gives it to the owner; the
// view itself goes on showing the whole image. The corners may come in any order and may lie
// outside: x1 = 50 and x2 = 20 give the columns 20 to 50, both included, which makes a width of
// 31.
bool TRQUberImage::CropImage(int x1, int y1, int x2, int y2)
{
    TImagePtr copy;
    if (!GetRawData(copy) || copy->width == 0 || copy->height == 0)
        return false;
    const int maxX = static_cast<int>(copy->width) - 1;
    const int maxY = static_cast<int>(copy->height) - 1;
    const int left = std::clamp(std::min(x1, x2), 0, maxX);
    const int top = std::clamp(std::min(y1, y2), 0, maxY);
    const int right = std::clamp(std::max(x1, x2), 0, maxX);
    const int bottom = std::clamp(std::max(y1, y2), 0, maxY);
    // Selections under 10 pixels in either direction are taken as slips.
    if (right - left < 10 || bottom - top < 10)
        return false;
    TImagePtr cropped;
    try {
        const unsigned width = static_cast<unsigned>(right - left + 1);
        cropped = TImagePtr(new CImage(width, static_cast<unsigned>(bottom - top + 1), copy->bits,
                                       copy->bytesPerPixel, copy->type));
        cropped->orientation = copy->orientation < 8 ? copy->orientation : 5;
        const unsigned char* source = copy->GetFrameBuffer(0);
        unsigned char* target = cropped->GetFrameBuffer(0);
        const std::size_t bpp = copy->bytesPerPixel;
        // Copies row by row, since the rows of the area lie a whole image width apart in the
        // source but follow each other directly in the target. Offsets are counted in pixels and
        // then multiplied by the bytes per pixel.
        for (int row = top; row <= bottom; ++row)
            std::copy_n(source + (static_cast<std::size_t>(row) * copy->width + left) * bpp, width * bpp,
                        target + static_cast<std::size_t>(row - top) * width * bpp);
    } catch (const std::exception&) {
        cropped.Reset();
    }
    if (!cropped.Get())
        return false;
    if (OnImageCropped)
        OnImageCropped(cropped);
    return true;
}

void TRQUberImage::SetImageCursor(TCursor cursor) { OverlayLayer.SetCursor(cursor); }

bool TRQUberImage::RemoveFilters()
{
    if (!FilteringEnabled)
        return false;
    // A colour image carries no filters of this view, so there is nothing to do and the answer is
    // true.
    if (!ShowingGrayscale)
        return true;
    // The filter asks for the unprocessed pixels through OnRemoveFilters. The old window settings
    // were made for the filtered pixels, so the restored or default ones are applied afterwards.
    Filter.RemoveFilters();
    return ApplyRestoredImageSettings();
}

std::string TRQUberImage::GetFilterXml() { return Filter.GetXml(); }

bool TRQUberImage::HasFilters()
{
    if (!FilteringEnabled)
        return false;
    CXmlTreeNode doc;
    if (!doc.ParseXml(GetFilterXml()))
        return false;
    int count = 0;
    return ReadFilterCount(doc, count) && count > 0;
}

void TRQUberImage::SetFilterXml(const std::string& xml)
{
    if (!ShowingGrayscale)
        return;
    CXmlTreeNode doc;
    doc.ParseXml(xml);
    int count = 0;
    ReadFilterCount(doc, count);
    // The order matters: first the histogram of the old pixels is withdrawn, then the former
    // filters are removed, so that the new set starts from unfiltered pixels, and then the new
    // text is noted and applied. A text that describes no filter just removes those that were
    // there.
    ImageControl.GetGenerator().OfferOriginalHistogram(nullptr, false, 0, CSafePtr<CLut>());
    Filter.RemoveFilters();
    Filter.AppliedFiltersXml = doc.GetXml();
    if (count > 0)
        Filter.ApplyXmlFilters();
}

bool TRQUberImage::DeleteSelectedItem()
{
    Graphics->DeleteSelected();
    const bool deleted = Rois.DeleteSelectedRoi();
    if (ActiveTool == rqatPoint)
        SetImageCursor(crDefault);
    NotifyImageModified();
    return deleted;
}

bool TRQUberImage::DeleteAllItems()
{
    // The graphics go first and the regions second. GetLastUndoInfo and Undo rely on this order to
    // take both deletions back with one call.
    Graphics->DeleteAll(false);
    const bool deleted = Rois.DeleteAllRois();
    NotifyImageModified();
    return deleted;
}

bool TRQUberImage::ClearUndoBuffers()
{
    const int colourSize = ColorControl.GetUndoBufferMaxSize();
    // Setting a size of 0 throws the records away, and the second call gives the buffer its size
    // back. The same is done for the regions and the filters below.
    ColorControl.SetUndoBufferMaxSize(0);
    ColorControl.SetUndoBufferMaxSize(colourSize);
    const int imageSize = ImageControl.GetUndoBufferMaxSize();
    ImageControl.SetUndoBufferMaxSize(0);
    ImageControl.SetUndoBufferMaxSize(imageSize);
    const int roiSize = Rois.GetUndoBufferMaxSize();
    Rois.SetUndoBufferMaxSize(0);
    Rois.SetUndoBufferMaxSize(roiSize);
    const int filterSize = Filter.GetUndoBufferMaxSize();
    // The list reports records it deletes, and the filter normally acts on that. Here everything
    // goes at once, so the report is switched off during the clearing and connected again
    // afterwards.
    Filter.GetUndoList().OnDelete = nullptr;
    Filter.SetUndoBufferMaxSize(0);
    Filter.SetUndoBufferMaxSize(filterSize);
    Filter.GetUndoList().OnDelete = [this](TRQFilterUndoList* sender, int first, int last) {
        Filter.OnUndoBufferDelete(sender, first, last);
    };
    Graphics->ClearUndo();
    return true;
}

TRQFilterUndoKind TRQUberImage::FilterKind() const
{
    TRQFilterUndoKind kind;
    kind.Present = Filter.TypeOfLastOperation(kind.UndoType, kind.FilterType, kind.Caption);
    return kind;
}

bool TRQUberImage::GetLastUndoInfo(TRQUndoSource& source, TRQUndoOperationType& type, std::string& caption,
                                   std::int64_t& timeStamp, TFilterOperationType& filterType)
{
    // Asks each layer for the time of its newest undo record and lets ChooseUndoSource compare
    // them. A stamp of 0 means that the layer has none. The colour display takes the place of the
    // grey one when it is shown, and the filters are left out while filtering is off.
    std::int64_t i = 0, r = 0, f = 0, g = 0;
    if (!(ShowingGrayscale ? ImageControl.TimeStampOfLastOperation(i) : ColorControl.TimeStampOfLastOperation(i)))
        i = 0;
    if (!FilteringEnabled || !Filter.TimeStampOfLastOperation(f))
        f = 0;
    if (!Graphics->TimeStampOfLastOperation(g))
        g = 0;
    if (!Rois.TimeStampOfLastOperation(r))
        r = 0;
    source = ChooseUndoSource(i, r, f, g);
    // Emboss and the removal of filters set a free preset right after their
    // filter step; when the clock gave both the same stamp, the preset still
    // comes first, so that it is undone together with the filter step.
    if (source == usFilter && f == i && ShowingGrayscale) {
        TRQUndoOperationType imageType{};
        std::string imageCaption;
        int tag = 0;
        const TRQFilterUndoKind kind = FilterKind();
        if (ImageControl.TypeOfLastOperation(imageType, imageCaption, tag) && imageType == uotFreePreset &&
            kind.Present &&
            ((kind.UndoType == uotFilter && kind.FilterType == fotEmboss) || kind.UndoType == uotRemoveFilters))
            source = usImage;
    }
    // Deleting all items removes the graphics first and the ROIs second; on
    // equal stamps the ROIs' record still counts as the newer one.
    if (source == usGraphics && g == r && r > 0) {
        TRQUndoOperationType roiType{};
        std::string roiCaption;
        if (Rois.TypeOfLastOperation(roiType, roiCaption) && roiType == uotDeleteAllRois)
            source = usRoi;
    }
    std::string own;
    bool present = false;
    switch (source) {
    case usImage: {
        timeStamp = i;
        int tag = 0;
        present = ShowingGrayscale ? ImageControl.TypeOfLastOperation(type, own, tag)
                                   : ColorControl.TypeOfLastOperation(type, own);
        break;
    }
    case usRoi:
        timeStamp = r;
        present = Rois.TypeOfLastOperation(type, own);
        break;
    case usFilter: {
        timeStamp = f;
        present = Filter.TypeOfLastOperation(type, filterType, own);
        break;
    }
    case usGraphics:
        timeStamp = g;
        type = uotGraphics;
        present = Graphics->TypeOfLastOperation(own);
        break;
    }
    // The caption is built even when there is nothing to undo and then consists of the bare word.
    // The return value tells whether a step exists.
    if (!present)
        caption = TranslateText("Undo");
    else
        caption = TranslateText("Undo") + " " +
                  TranslateText(UndoOperationCaption(source, type, own, ShowingGrayscale, FilterKind()));
    return timeStamp > 0;
}

std::string TRQUberImage::GetUndoCaption()
{
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    std::string caption;
    std::int64_t stamp = 0;
    TFilterOperationType filterType{};
    GetLastUndoInfo(source, type, caption, stamp, filterType);
    return caption;
}

bool TRQUberImage::UndoImageOperation(TRQUndoOperationType& type)
{
    TRQImageStub& shown = ShownDisplay();
    const int w = shown.GetMinimizedImageWidth();
    const int h = shown.GetMinimizedImageHeight();
    if (!(ShowingGrayscale ? ImageControl.Undo(type) : ColorControl.Undo(type)))
        return false;
    // An undone rotation or flip is reported to the owner just as TurnImage reports a new one,
    // with the size before and after, so the owner needs no separate handling for undo.
    if (type == uotRotate && GetFitToView() && OnImageRotated)
        OnImageRotated(w, h, shown.GetMinimizedImageWidth(), shown.GetMinimizedImageHeight());
    if ((type == uotRotate || type == uotFlip) && OnOrientationChanged)
        OnOrientationChanged();
    return true;
}

bool TRQUberImage::Undo()
{
    try {
        TRQUndoSource source{};
        TRQUndoOperationType type{};
        std::string caption;
        std::int64_t stamp = 0;
        TFilterOperationType filterType{};
        // Takes back the newest step of all layers. Two commands leave a pair of records in
        // different layers, emboss or filter removal with its preset, and the deletion of all
        // items. For these the second half is looked for after the first was undone, and one call
        // takes back both.
        if (!GetLastUndoInfo(source, type, caption, stamp, filterType))
            return false;
        bool result = false;
        bool freePreset = false;
        bool deleteAllRois = false;
        switch (source) {
        case usImage: {
            TRQUndoOperationType undone{};
            result = UndoImageOperation(undone);
            freePreset = result && undone == uotFreePreset;
            if (result && undone == uotColorMapChange) {
                // The display has gone back to its former map, so the view's two members are read
                // from it again. Otherwise SetUseColorMap would work with the map that was just
                // undone.
                ColorMap = ImageControl.GetColorMap();
                UseColorMap = !IsDefaultGrayscale(ColorMap);
            }
            break;
        }
        case usRoi: {
            TRQUndoOperationType undone{};
            result = Rois.Undo(undone);
            deleteAllRois = result && undone == uotDeleteAllRois;
            break;
        }
        case usFilter:
            result = Filter.Undo();
            break;
        case usGraphics:
            result = Graphics->Undo();
            Graphics->UnselectAll();
            break;
        }
        SyncGraphicsToView();
        NotifyImageModified();
        if (freePreset) {
            // The filter step is undone with the preset only when it is the
            // newest entry left over all layers.
            TRQUndoSource next{};
            TRQUndoOperationType nextType{};
            std::string nextCaption;
            std::int64_t nextStamp = 0;
            TFilterOperationType nextFilter{};
            if (GetLastUndoInfo(next, nextType, nextCaption, nextStamp, nextFilter) && next == usFilter &&
                ((nextType == uotFilter && nextFilter == fotEmboss) || nextType == uotRemoveFilters))
                result = Filter.Undo();
        }
        if (result && deleteAllRois) {
            TRQUndoSource next{};
            TRQUndoOperationType nextType{};
            std::string nextCaption;
            std::int64_t nextStamp = 0;
            TFilterOperationType nextFilter{};
            // The graphics' record is undone only if it is the newest one now, as it is right
            // after all items were deleted. If the regions' deletion stands alone, something else
            // is the newest and stays.
            if (GetLastUndoInfo(next, nextType, nextCaption, nextStamp, nextFilter) && nextType == uotGraphics)
                result = Graphics->Undo();
        }
        return result;
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "Undo", "", false);
        ReportError(error);
    } catch (...) {
        ReportMessage("Unknown exception.", "Undo", "");
    }
    return false;
}

// ---- rendering ----

bool TRQUberImage::RenderPicture(QImage& picture, int width, int height, bool fit, Currency zoom, int panX, int panY)
{
    picture = QImage();
    if (!WorkingImage.Get() || width <= 0 || height <= 0)
        return false;
    // A hidden display without a window shows a copy of the image in the
    // view's orientation with the view's settings at the asked size; the live
    // display and the working image are not touched.
    TImagePtr copy = WorkingImage->Clone();
    TRQPixelBuffer buffer(width, height);
    // The colour has no alpha part, so full opacity is added. Wherever the image does not reach,
    // this background remains.
    buffer.Fill(0xFF000000 | ColorToRGB(ImageControl.GetBackGroundColor()));
    TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, width, height});
    auto place = [&](TRQImageStub& hidden) {
        hidden.SetBackGroundColor(ImageControl.GetBackGroundColor());
        hidden.SetBounds(0, 0, width, height);
        hidden.SetFitToView(fit);
        if (!fit) {
            hidden.SetZoomPercentage(zoom);
            hidden.SetPanPosX(panX);
            hidden.SetPanPosY(panY);
        }
    };
    int originX = 0;
    int originY = 0;
    Currency shownZoom = 0;
    if (ShowingGrayscale) {
        TRQImage hidden;
        // The image is handed over before the settings, since a new image resets them. The turn
        // comes in between, so the display has to be told afterwards that its pixels were changed.
        hidden.SetImage(copy);
        copy->SetOrientation(WorkingImage->orientation);
        hidden.SetXml(ImageControl.GetXml());
        hidden.SetPseudoColorsVisible(ImageControl.GetPseudoColorsVisible());
        if (ImageControl.GetColorMap().Get())
            hidden.SetColorMap(ImageControl.GetColorMap());
        hidden.UpdateAfterEditingImageData();
        place(hidden);
        hidden.Paint(canvas);
        if (!hidden.GetLastPaintSuccessful())
            return false;
        // If the image does not cover the corner of the picture, the graphics are placed as if it
        // began at pixel 0.
        if (!hidden.GetPixelPositionInOriginalImage(0, 0, originX, originY))
            originX = originY = 0;
        shownZoom = hidden.GetZoomPercentage();
    } else {
        TRQColorImage hidden;
        hidden.SetImageData(copy);
        copy->SetOrientation(WorkingImage->orientation);
        place(hidden);
        hidden.UpdateAfterEditingImageData();
        hidden.Paint(canvas);
        if (!hidden.GetLastPaintSuccessful())
            return false;
        if (!hidden.GetPixelPositionInOriginalImage(0, 0, originX, originY))
            originX = originY = 0;
        shownZoom = hidden.GetZoomPercentage();
    }
    // The graphics are drawn with the zoom and origin of the hidden display. Those of the view
    // belong to another size, and the drawings would miss their places.
    Graphics->RenderTo(canvas, CurrencyToDouble(shownZoom), originX, originY,
                       static_cast<int>(WorkingImage->orientation));
    // This QImage just wraps the memory of the buffer, so a real copy is taken before the texts
    // are painted on it and the buffer is gone.
    QImage frame(reinterpret_cast<const uchar*>(buffer.Bits()), width, height, width * 4, QImage::Format_RGB32);
    QImage composed = frame.copy();
    {
        QPainter painter(&composed);
        // The overlay texts are laid out for the asked size.
        TRQImageInfoOverlay info = OverlayLayer.Overlay();
        info.Width = width;
        info.Height = height;
        info.OnInvalidate = nullptr;
        info.OnRepaint = nullptr;
        TRQQtTextMeasurer measurer;
        PaintOverlayPrimitives(painter, info.Draw(measurer, 0, 0), info);
    }
    picture = composed.convertToFormat(QImage::Format_RGB888);
    return !picture.isNull();
}

bool TRQUberImage::GetSizedImage(QImage& picture, int width, int height, TRQImageGetStyle style)
{
    picture = QImage();
    if (!WorkingImage.Get())
        return false;
    // Notes which layers are visible, switches them as the style asks, renders, and puts
    // everything back, also when the rendering throws a standard exception. Rendering is set
    // during this time, so none of these switches is reported as a modification. The former value
    // is restored at the end, which allows nested calls.
    const bool textVisible = OverlayLayer.Overlay().GetTextVisible();
    const bool drawings = Graphics->GetDrawingsVisible(), measurements = Graphics->GetMeasurementsVisible(),
               implants = Graphics->GetImplantsVisible(), markers = Graphics->GetMarkersVisible();
    const bool rois = Rois.GetVisible();
    const bool pseudo = ImageControl.GetPseudoColorsVisible();
    const TColorMapPtr map = ImageControl.GetColorMap();
    const bool wasRendering = Rendering;
    Rendering = true;
    ImageControl.SetLoading(true);
    auto graphicsGroups = [&](bool d, bool m, bool i, bool k) {
        Graphics->SetDrawingsVisible(d);
        Graphics->SetMeasurementsVisible(m);
        Graphics->SetImplantsVisible(i);
        Graphics->SetMarkersVisible(k);
    };
    bool ok = false;
    try {
        switch (style) {
        case igsAllOverlays:
            graphicsGroups(true, true, true, true);
            Rois.SetVisible(true);
            ImageControl.SetPseudoColorsVisible(true);
            break;
        case igsPlainImage:
            OverlayLayer.Overlay().SetTextVisible(false);
            graphicsGroups(false, false, false, false);
            Rois.SetVisible(false);
            ImageControl.SetPseudoColorsVisible(false);
            // The map is replaced only while a colour map is in use, and the restoring below tests
            // the same condition.
            if (UseColorMap)
                ImageControl.SetColorMap(TColorMapPtr(new CColorMap()));
            break;
        case igsNoTexts:
            OverlayLayer.Overlay().SetTextVisible(false);
            break;
        default:
            break;
        }
        // With fit to view on, the image fills the asked size, and the zoom and pan arguments are
        // not used.
        ok = RenderPicture(picture, width, height, true, 0, 0, 0);
    } catch (const std::exception& e) {
        TRQError error(e, 2, "TRQUberImage", "GetSizedImage", "index=" + std::to_string(ImageIndex), false);
        ReportError(error);
        ok = false;
    }
    OverlayLayer.Overlay().SetTextVisible(textVisible);
    graphicsGroups(drawings, measurements, implants, markers);
    Rois.SetVisible(rois);
    ImageControl.SetPseudoColorsVisible(pseudo);
    if (style == igsPlainImage && UseColorMap)
        ImageControl.SetColorMap(map);
    ImageControl.SetLoading(false);
    Rendering = wasRendering;
    if (!ok)
        picture = QImage();
    return ok;
}

bool TRQUberImage::GetEntireImage(QImage& picture, TRQImageGetStyle style)
{
    if (!WorkingImage.Get())
        return false;
    // The shown size: the image's own size in its current orientation.
    const int w = ShownDisplay().GetOriginalWidth();
    const int h = ShownDisplay().GetOriginalHeight();
    return GetSizedImage(picture, w, h, style);
}

bool TRQUberImage::GetWindowImage(QImage& picture, bool atImageResolution)
{
    picture = QImage();
    // A view without an area shows nothing to take.
    if (!WorkingImage.Get() || width() <= 0 || height() <= 0)
        return false;
    // At the resolution of the screen the picture is simply drawn with the view's own size, zoom
    // and pan. The rest of the method is for the other case, where the visible part is worked out
    // in image pixels and drawn at 100 percent.
    if (!atImageResolution)
        return RenderPicture(picture, width(), height(), GetFitToView(), GetZoomPercentage(),
                             ShownDisplay().GetPanPosX(), ShownDisplay().GetPanPosY());
    // Where the visible part starts in the image: at 0 along a side the view
    // shows whole (the image may sit inside a margin there), else the image
    // pixel under the view's first screen pixel on that side.
    const int shownWidth = ShownDisplay().GetMinimizedImageWidth();
    const int shownHeight = ShownDisplay().GetMinimizedImageHeight();
    // The probe runs across the view: through its middle (an image centred
    // in a margin), else through the middle, the end or the start of the
    // shown image (an image at the view's edge).
    auto firstPixel = [this](bool horizontal, int along) {
        int px = 0, py = 0;
        const int middle = (horizontal ? height() : width()) / 2;
        // The first probe that hits the image decides. The positions are tried from the middle of
        // the view towards the edges of the shown image, as one line alone may fall into the
        // margin beside it. If none hits, -1 makes the whole method fail.
        for (int across : {middle, along / 2, along > 0 ? along - 1 : 0, 0}) {
            const bool hit = horizontal ? ShownPixelPosition(0, across, px, py) : ShownPixelPosition(across, 0, px, py);
            if (hit)
                return horizontal ? px : py;
        }
        return -1;
    };
    const int x1 = shownWidth <= width() ? 0 : firstPixel(true, std::min(height(), shownHeight));
    const int y1 = shownHeight <= height() ? 0 : firstPixel(false, std::min(width(), shownWidth));
    if (x1 < 0 || y1 < 0)
        return false;
    auto visiblePixels = [](int viewPixels, int shownPixels, int imagePixels, int start) {
        if (shownPixels <= 0 || imagePixels <= start)
            return 0;
        // A side that is shown whole counts from the start to its end. Else the part follows from
        // the proportion: a view of 500 pixels on an image of 1000 shown 2000 wide covers 500 *
        // 1000 / 2000 = 250. The limit keeps it inside the image, so with a start at 900 just 100
        // are left.
        const int covered = shownPixels <= viewPixels
                                ? imagePixels - start
                                : static_cast<int>(std::ceil(static_cast<double>(viewPixels) * imagePixels /
                                                             static_cast<double>(shownPixels)));
        return std::clamp(covered, 1, imagePixels - start);
    };
    const int w = visiblePixels(width(), ShownDisplay().GetMinimizedImageWidth(), ShownDisplay().GetOriginalWidth(), x1);
    const int h =
        visiblePixels(height(), ShownDisplay().GetMinimizedImageHeight(), ShownDisplay().GetOriginalHeight(), y1);
    if (w <= 0 || h <= 0)
        return false;
    // At 100 percent a zoomed pixel is an image pixel, so the start found above can be used
    // directly as the pan position.
    return RenderPicture(picture, w, h, false, CurrencyFromInt(100), x1, y1);
}

namespace {

TImagePtr PictureToImage(const QImage& picture)
{
    if (picture.isNull())
        return TImagePtr();
    // Colour images hold their pixels blue first, as every loader and painter
    // of the image container reads them.
    const QImage rgb = picture.convertToFormat(QImage::Format_BGR888);
    TImagePtr image(new CImage(static_cast<unsigned>(rgb.width()), static_cast<unsigned>(rgb.height()), 8, 3, 2));
    unsigned char* target = image->GetFrameBuffer(0);
    // QImage pads its lines to a multiple of 4 bytes, and the image container has no such gaps, so
    // the rows are copied one by one: 3 pixels take 9 bytes here but 12 in the QImage.
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 3,
                    target + static_cast<std::size_t>(y) * rgb.width() * 3);
    image->orientation = 7;
    return image;
}

} // namespace

bool TRQUberImage::GetProcessedImage(TImagePtr& image, TRQImageGetStyle style)
{
    image.Reset();
    // The settings on show are written to the XML first, because the new image gets a copy of that
    // document below.
    UpdateImageXml();
    QImage picture;
    if (!GetEntireImage(picture, style))
        return false;
    try {
        TImagePtr result = PictureToImage(picture);
        if (!result.Get())
            return false;
        if (WorkingImage.Get()) {
            // The derived image carries the source's XML; what is burned into
            // its pixels is taken out, the rest stays as data.
            result->info->ParseXml(WorkingImage->info->GetXml(), true);
            tXmlTreeNodePtr general = Element(*result->info, "general");
            SetKey(*general, "width", std::to_string(result->width));
            SetKey(*general, "height", std::to_string(result->height));
            SetKey(*general, "original", "0");
            // Says which parts of the XML are to survive. What was drawn into the pixels must go,
            // or it would appear twice when the image is opened. With the style as shown, hidden
            // overlays were not drawn and are kept as data; the plain style draws none and keeps
            // them all; the other styles keep nothing in this set.
            TProcessingKeepSet keep;
            if (style == igsAsShown) {
                if (!GetDrawingsVisible() && !GetMeasurementsVisible() && !GetImplantsVisible() &&
                    !GetMarkersVisible())
                    keep << pkOverlays;
                if (!GetRoisVisible())
                    keep << pkRois;
                if (!GetPseudoColorsVisible())
                    keep << pkPseudoColors;
            } else if (style == igsPlainImage) {
                keep << pkOverlays << pkRois << pkPseudoColors << pkColorMap;
            }
            ResetImageProcessing(result->info, keep);
            if (ShowingGrayscale)
                SetImagePseudoColorWindow(result->info, ImageControl.Get8BitIsodensityWidth(),
                                          ImageControl.Get8BitIsodensityOffset(), true);
        }
        image = result;
        return true;
    } catch (const std::exception&) {
        image.Reset();
        return false;
    }
}

bool TRQUberImage::GetThumbnail(TImagePtr& image)
{
    image.Reset();
    QImage picture;
    if (!GetSizedImage(picture, 320, 200, igsNoTexts))
        return false;
    image = PictureToImage(picture);
    return image.Get() != nullptr;
}

bool TRQUberImage::GetRawData(TImagePtr& image)
{
    image.Reset();
    // Getting the original also writes the current XML to it, and in a view that works on the
    // series' own image it has the owner restore the unprocessed pixels. The caller gets a clone
    // turned like the shown image, so positions picked on the screen fit it.
    if (!ForceOriginalImage() || !OriginalImage.Get())
        return false;
    try {
        image = OriginalImage->Clone();
        if (image.Get() && WorkingImage.Get())
            image->SetOrientation(WorkingImage->orientation);
    } catch (const std::exception& e) {
        image.Reset();
        TRQError error(e, 2, "TRQUberImage", "GetRawData", "Copy failed\r\nindex=" + std::to_string(ImageIndex),
                       false);
        ReportError(error);
    }
    if (!image.Get()) {
        ReportMessage("Cannot create copy of image.", "GetRawData", "index=" + std::to_string(ImageIndex));
        return false;
    }
    return true;
}

bool GetGraphicsOverlayBitmap(QImage& bitmap, int background, TColor colour, TImagePtr image)
{
    bitmap = QImage();
    if (!image.Get() || image->width == 0 || image->height == 0)
        return false;
    try {
        // An 8-bit grey picture of the background value (one byte per pixel
        // makes a grey image here; a colour-typed image needs three).
        TImagePtr plain(new CImage(image->width, image->height, 8, 1, 1));
        plain->orientation = image->orientation <= 7 ? image->orientation : 5;
        // Only the low 8 bits of the background count: 300 becomes 44.
        plain->Fill(static_cast<unsigned>(background) & 0xFF);
        plain->info->ParseXml(image->info->GetXml(), true);
        const std::string colourText = GraphicColorText(colour);
        tXmlTreeNodePtr overlay = Element(*plain->info, "overlay_graphics");
        // The colours are changed in the XML of the new picture, so the graphics of the given
        // image keep theirs. Only graphic elements inside layer elements are touched.
        for (std::size_t i = 0; i < overlay->GetChildCount(); ++i) {
            tXmlTreeNodePtr layer = overlay->GetChildAt(i);
            if (!layer.Get() || layer->GetName() != "layer")
                continue;
            for (std::size_t k = 0; k < layer->GetChildCount(); ++k)
                if (tXmlTreeNodePtr graphic = layer->GetChildAt(k); graphic.Get() && graphic->GetName() == "graphic")
                    SetGraphicColors(colourText, graphic);
        }
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        series->AddImage(plain);
        TRQUberImage view;
        view.resize(100, 100);
        view.SetImageSeries(series, 0);
        // The visibility is set after the series, because loading takes it from the stored XML and
        // would overwrite an earlier choice.
        view.SetDrawingsVisible(true);
        view.SetMeasurementsVisible(true);
        view.SetImplantsVisible(true);
        view.SetMarkersVisible(true);
        view.SetRoisVisible(false);
        view.SetPseudoColorsVisible(false);
        view.SetShowOverlayInfo(false);
        if (view.GetEntireImage(bitmap, igsAsShown))
            return true;
    } catch (...) {
    }
    bitmap = QImage();
    return false;
}
