/*
 * Runs a window whose image is a stack of layers. An entry in Items joins a study, a series and an
 * image to a view of its own, and ActiveIndex tells which one is shown. Layers enter through
 * InitNewItem or InitNewItemFromView and are ordered by their index in the image group. Tool,
 * colour, flip and filter commands go to the layers together, while the active view's windowing is
 * copied to another layer just before that layer is shown, saved, stored or exported. Raw and
 * processed copies are marked with GroupGuid, so NewGroupGuid belongs before a batch and not
 * between its layers.
 */
#include "documents/RQStackImageDocument.h"

#include "documents/DocumentMessages.h"
#include "documents/ImageFormCaption.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/TempData.h"
#include "metadata/XrayModality.h"
#include "database/ExportedImages.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/Translator.h"
#include "settings/DateTimeConv.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kStackImageComponent = "TRQImageStackForm";
// Damaged pictures are reported in the name of the form base.

CSafePtr<CXmlTreeNode> StackImageXml(const CSafePtr<CImage>& image)
{
    // An empty image gives an empty node pointer, the same result as an image without XML, so
    // callers need not check the image before asking for its XML.
    return image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
}

CSafePtr<CXmlTreeNode> StackSeriesXml(const CSafePtr<CImageSeries>& series)
{
    return series.Get() ? series->GetInfo() : CSafePtr<CXmlTreeNode>();
}

// Sort key for the layers. An image without group data counts as index 0 and therefore sorts to
// the front, level with a real first layer.
int IndexInGroup(const TRQImageStackItemInfo& item)
{
    std::string guid;
    int index = 0, count = 0;
    if (!GetImageGroup(StackImageXml(item.Image), guid, index, count))
        return 0;
    return index;
}

// Copies the XML as text, so source and target keep separate nodes and a later edit of one does
// not reach the other. Nothing happens when both are the same image or the source has no XML, so a
// target never loses its data to an empty source.
void CopyStackInfoXml(const CSafePtr<CImage>& source, const CSafePtr<CImage>& target)
{
    if (!source.Get() || !target.Get() || source.Get() == target.Get() || !source->info.Get())
        return;
    // ParseXml needs a node to fill, so an image that has none gets one first.
    if (!target->info.Get())
        target->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    target->info->ParseXml(source->info->GetXml());
}

}  // namespace

TRQStackImageDocument::TRQStackImageDocument() = default;

TRQStackImageDocument::~TRQStackImageDocument()
{
    Items.clear();
    Patient.Reset();
}

// ---- layers ----

bool TRQStackImageDocument::FindItemByView(IRQDocumentView* view, int& index) const
{
    // A null view never matches, even though a layer whose view has been given up also holds null.
    // On failure the index is set to -1, which must not be used on Items.
    for (int i = 0; i < GetItemCount(); ++i)
        if (Items[static_cast<std::size_t>(i)].View == view && view) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

// Compares GUID texts with GuidTextEqual instead of comparing series pointers, so another object
// for the same series is found as well. The first match wins.
bool TRQStackImageDocument::FindItemBySeriesGuid(const std::string& guid, int& index) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GuidTextEqual(RecordGuidText(Items[static_cast<std::size_t>(i)].Series), guid)) {
            index = i;
            return true;
        }
    index = -1;
    return false;
}

// Uses a strict comparison, so the first of several equally wide layers is kept: widths 1000,
// 1200, 1200 give index 1. The result is -1 when no layer has an image.
int TRQStackImageDocument::FindWidestItem() const
{
    int widest = -1;
    unsigned width = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const auto& image = Items[static_cast<std::size_t>(i)].Image;
        if (image.Get() && (widest < 0 || image->width > width)) {
            widest = i;
            width = image->width;
        }
    }
    return widest;
}

// Takes the maximum of width and height separately, so the result may fit no single layer: 1000 x
// 800 and 900 x 1000 give 1000 x 1000. Without images it stays at the default size.
TRQFormPoint TRQStackImageDocument::GetLargestImageSize() const
{
    TRQFormPoint size;
    for (const auto& item : Items)
        if (item.Image.Get()) {
            size.x = std::max(size.x, static_cast<int>(item.Image->width));
            size.y = std::max(size.y, static_cast<int>(item.Image->height));
        }
    return size;
}

// Gives a fresh view its starting values. It has to run before the layer's own settings are
// applied, because InitNewItem and InitNewItemFromView replace some of these values afterwards,
// such as the view-only state.
void TRQStackImageDocument::SetUpNewView(IRQDocumentView* view)
{
    view->SetViewOnly(false);
    view->SetShowOverlayInfo(false);
    view->SetForceToGrayscale(true);
    view->SetKeepOriginalImage(true);
    view->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
    view->SetDisplayColorInformation(false);
}

// Builds a layer from the first image of a series and appends it to Items. Without an image or a
// view it returns false with index -1 and leaves Items untouched. The source view is optional and
// supplies the tool, orientation, filters and windowing.
bool TRQStackImageDocument::InitNewItem(IRQDocumentView* source, bool makeActive, const CSafePtr<CStudy>& study,
                                        const CSafePtr<CImageSeries>& series, int& index)
{
    index = -1;
    CSafePtr<CImage> image;
    try {
        // Fetching the image may throw; the exception is reported and turned into a plain false,
        // so callers only have to test the result.
        image = series.Get() ? series->GetImage(0) : CSafePtr<CImage>();
    } catch (...) {
        ReportException(kStackImageComponent, "InitNewItem", "");
        return false;
    }
    if (!image.Get())
        return false;
    ReportDamagedImage(image, kStackImageComponent, "InitNewItem");
    TRQImageStackItemInfo item;
    item.Study = study;
    item.Series = series;
    item.Image = image;
    item.FromCaptureDevice = IsCaptureDeviceSource(::GetSeriesReceivedFrom(series->GetInfo()));
    item.View = CreateItemView();
    if (!item.View)
        return false;
    SetUpNewView(item.View);
    // Items holds a copy of the local entry from here on. Later changes must go through Items and
    // the index, since writing to the local variable would be lost.
    Items.push_back(item);
    index = GetItemCount() - 1;
    if (makeActive)
        ActiveIndex = index;
    IRQDocumentView* view = item.View;
    // ViewImageModified ignores this view while the pointer is set. Without it, loading a saved
    // series into a window that is already loaded could mark that series as changed.
    ViewBeingSetUp = view;
    // Replaces the value given by SetUpNewView: the original image is kept only for a series that
    // is still unsaved.
    view->SetKeepOriginalImage(GetSeriesSaveStatus(series->GetInfo()) == rqsvUnsaved);
    view->SetViewOnly(!Active);
    view->SetFitToView(FitMode);
    view->SetImageSeries(series, 0);
    if (source) {
        view->SetActiveTool(source->GetActiveTool());
        CopyViewSettings(view, source, true, true, true);
    }
    // New layers start hidden. The caller shows the view, directly or through ShowActiveItem, so
    // that two layers are not visible at once.
    view->SetVisible(false);
    // The view may present a different image object from the one fetched above. Taking it over
    // makes later XML reads and writes meet the image that is on display.
    CSafePtr<CImage> shown = view->GetCurrentImage();
    if (shown.Get())
        Items[static_cast<std::size_t>(index)].Image = shown;
    ViewBeingSetUp = nullptr;
    return index >= 0;
}

// Builds a layer from an existing view. copyView supplies the content and must not be null;
// toolView supplies the tool and the settings and may be null, in which case the copied ones stay.
bool TRQStackImageDocument::InitNewItemFromView(IRQDocumentView* copyView, IRQDocumentView* toolView,
                                                const CSafePtr<CStudy>& study, const CSafePtr<CImageSeries>& series,
                                                const CSafePtr<CImage>& image, bool makeActive, int& index)
{
    index = -1;
    if (!copyView)
        return false;
    TRQImageStackItemInfo item;
    item.Study = study;
    item.Series = series;
    item.Image = image;
    item.FromCaptureDevice = series.Get() && IsCaptureDeviceSource(::GetSeriesReceivedFrom(series->GetInfo()));
    item.View = CreateItemView();
    if (!item.View)
        return false;
    SetUpNewView(item.View);
    Items.push_back(item);
    index = GetItemCount() - 1;
    if (makeActive)
        ActiveIndex = index;
    IRQDocumentView* view = item.View;
    ViewBeingSetUp = view;
    // Copy first and set the window's own state after it, so that the view-only and fit states of
    // this window win over anything the copy brings along.
    view->CopyFrom(*copyView);
    view->SetViewOnly(!Active);
    view->SetFitToView(FitMode);
    if (toolView) {
        view->SetActiveTool(toolView->GetActiveTool());
        CopyViewSettings(view, toolView, true, true, true);
    }
    view->SetVisible(false);
    ViewBeingSetUp = nullptr;
    return index >= 0;
}

// Views are held by plain pointer, so clearing Items alone would not release them; each one is
// handed to FreeItemView first.
void TRQStackImageDocument::ClearItems()
{
    for (auto& item : Items)
        if (item.View)
            FreeItemView(item.View);
    Items.clear();
}

// Sets up the window once; a loaded window refuses. The first layer becomes the active one and is
// shown before any group members are fetched. If the layer cannot be made, the document is
// cleared, yet capabilities are still updated and the form is still shown.
bool TRQStackImageDocument::InitializeFromSeries(bool imageGroupMode, CSafePtr<CPatient> patient,
                                                 CSafePtr<CStudy> study, CSafePtr<CImageSeries> series)
{
    if (Loaded)
        return false;
    Patient = patient;
    int index = -1;
    const bool ok = InitNewItem(nullptr, true, study, series, index);
    if (ok) {
        IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
        view->SetVisible(true);
        // Remembered so that GetLastCapturedImageInfo can find the captured layer later, wherever
        // sorting has moved it.
        if (Items[static_cast<std::size_t>(index)].FromCaptureDevice)
            CapturedSeriesGuid = RecordGuidText(series);
        UpdateLayout();
        ImageViewCreated(view);
        UpdateCaptionAndOverlay();
        SetCaptionColorGroup(GetPatientGuidText());
        StateChanged(5);
        // The group is collected before ImageLoaded sets the loaded flag. Modification events from
        // the views are ignored until then, so fetching and aligning the layers does not mark
        // series as changed.
        SetImageGroupViewMode(imageGroupMode ? 1 : 0);
        ImageLoaded();
    } else {
        Clear();
    }
    UpdateCapabilities();
    ShowForm();
    return ok;
}

// Same course as InitializeFromSeries, but the series and image come from the source view and
// group mode is switched off. The source is only read, and a null source is refused.
bool TRQStackImageDocument::InitializeFromImageView(IRQDocumentView* source, CSafePtr<CPatient> patient,
                                                    CSafePtr<CStudy> study)
{
    if (Loaded || !source)
        return false;
    Patient = patient;
    int index = -1;
    const bool ok = InitNewItemFromView(source, nullptr, study, source->GetImageSeries(), source->GetCurrentImage(),
                                        true, index);
    if (ok) {
        IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
        view->SetVisible(true);
        if (Items[static_cast<std::size_t>(index)].FromCaptureDevice)
            CapturedSeriesGuid = RecordGuidText(Items[static_cast<std::size_t>(index)].Series);
        UpdateLayout();
        UpdateCaptionAndOverlay();
        SetCaptionColorGroup(GetPatientGuidText());
        StateChanged(5);
        SetImageGroupViewMode(0);
        ImageLoaded();
    } else {
        Clear();
    }
    UpdateCapabilities();
    ShowForm();
    return ok;
}

// Changes the layer on display. An index out of range and the layer already active are both
// ignored, so callers may pass an index without checking it.
void TRQStackImageDocument::SetActiveItem(int index)
{
    if (!IsValidIndex(index) || index == ActiveIndex)
        return;
    // Must come before ActiveIndex changes: the settings are read from the view that is still
    // active. Afterwards the target would be its own source and nothing would be copied.
    CopyActiveViewSettings(index);
    ActiveIndex = index;
    ShowActiveItem();
    // Clears the undo steps of the layers, not just of the new active one, so an undo cannot go
    // back across a change of layer.
    ClearUndoBuffers();
}

// Makes exactly the view at ActiveIndex visible and refreshes what depends on it. Call it after
// any change of ActiveIndex or of the order of Items.
void TRQStackImageDocument::ShowActiveItem()
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (Items[static_cast<std::size_t>(i)].View)
            Items[static_cast<std::size_t>(i)].View->SetVisible(i == ActiveIndex);
    UpdateLayerScrollBar();
    UpdateCaptionAndOverlay();
    // Listeners read these values from the active view, so a new active layer means the values may
    // have changed even though no setter was called.
    for (int code : {5, 31, 0, 1, 7, 8, 10, 13, 14, 15, 16, 17, 18, 21, 22, 23, 6})
        StateChanged(code);
}

void TRQStackImageDocument::UpdateLayout()
{
    // The form is shaped for the largest width and height in the stack, so that its proportions do
    // not change while scrolling through the layers.
    TRQFormPoint size = GetLargestImageSize();
    // Widened before multiplying because the product can exceed an int: 50000 x 50000 is 2.5
    // billion. A zero width or height is replaced by 100 x 100, which keeps a zero out of the
    // aspect ratio.
    if (static_cast<long long>(size.x) * size.y == 0)
        size = {100, 100};
    SetAspectRatio(size.x, size.y);
    SetKeepAspectRatio(FitMode);
    UpdateLayerScrollBar();
    ArrangeItemViews();
}

// Builds the caption from the active layer. Without an active layer that has both a series and an
// image the caption becomes empty, and it is still sent to the form so that an old text does not
// remain.
void TRQStackImageDocument::UpdateCaption()
{
    std::string caption;
    const TRQImageStackItemInfo* item = HasActiveItem() ? &Items[static_cast<std::size_t>(ActiveIndex)] : nullptr;
    if (item && item->Series.Get() && item->Image.Get()) {
        const CSafePtr<CXmlTreeNode> xml = item->Image->info;
        const std::string name = GetProgramDisplayName(xml);
        int cbct = 0;
        // The id is reset when the lookup fails, so only an id that was really found selects the
        // other caption text.
        if (!GetCbctSourceId(xml, cbct))
            cbct = 0;
        // A program name wins; otherwise the cbct id chooses the text. With no name, id 1 and the
        // distance text "5 mm", the caption starts as "DO3Z Panoramic image (5 mm)", before
        // translation, and the text from BuildImageFormCaption follows.
        caption = !name.empty() ? name : Translate(cbct != 0 ? "DO3Z Panoramic image" : "Panoramic image");
        std::string distance;
        if (GetCenterLayerDistanceDisplay(xml, distance))
            caption += " (" + distance + ")";
        // Date, time, exposure and the read-only mark as in the single-image caption.
        TRQCaptionOptions options;
        options.ExposureInImage = ExposureInImage;
        // Teeth and modality are taken out of a copy made for the caption. Removing them from the
        // image's own XML would lose data at the next save.
        CSafePtr<CXmlTreeNode> bare(new CXmlTreeNode(*xml));
        if (tXmlTreeNodePtr general = bare->GetChild("general"); general.Get()) {
            const tXmlTreeNodePtr teeth = general->GetChild("teeth");
            if (teeth.Get())
                general->RemoveNode(teeth);
        }
        SetImageModality(bare, rqitUnknown);
        caption += BuildImageFormCaption(bare, item->Series->GetInfo(), options);
    }
    Caption = caption;
    SetCaptionText(Caption);
    StateChanged(46);
}

// Writes the overlay text for each layer and not only for the visible one, so a change of layer
// needs no new text. With ExposureInImage off the text is empty, and an empty text also switches
// the overlay off.
void TRQStackImageDocument::UpdateInfoOverlay()
{
    for (auto& item : Items) {
        std::string text;
        if (item.Image.Get() && ExposureInImage) {
            TRQCaptionOptions options;
            options.ExposureInImage = true;
            CSafePtr<CXmlTreeNode> bare(new CXmlTreeNode(*item.Image->info));
            if (tXmlTreeNodePtr general = bare->GetChild("general"); general.Get()) {
                const tXmlTreeNodePtr teeth = general->GetChild("teeth");
                if (teeth.Get())
                    general->RemoveNode(teeth);
            }
            SetImageModality(bare, rqitUnknown);
            std::string lines = BuildImageInfoOverlayText(bare, options);
            // The layer distance goes before the AEC line.
            std::string distance;
            // The test looks at the last five characters, the three letters plus the line end.
            // That line is cut off and put back after the distance: "70 kV", "AEC" with distance 5
            // becomes "70 kV", "5 mm", "AEC". The length check keeps the subtraction from wrapping
            // on short texts.
            const bool aec = lines.size() >= 5 && lines.compare(lines.size() - 5, 5, "AEC\r\n") == 0;
            if (aec)
                lines.erase(lines.size() - 5);
            if (GetCenterLayerDistanceDisplay(item.Image->info, distance))
                lines += distance + " mm\r\n";
            if (aec)
                lines += "AEC\r\n";
            text = lines;
        }
        if (item.View) {
            item.View->SetOverlayText(0, text);
            item.View->SetShowOverlayInfo(!text.empty());
        }
    }
}

void TRQStackImageDocument::UpdateCaptionAndOverlay()
{
    UpdateCaption();
    UpdateInfoOverlay();
}

// Brings the tool in line with the state of the active view. An inactive window is left alone. The
// tool is read once at the start, and the later tests judge that value even if an earlier one has
// asked for another tool.
void TRQStackImageDocument::ValidateActiveTool()
{
    IRQDocumentView* view = ActiveView();
    if (!Active || !view)
        return;
    const int tool = view->GetActiveTool();
    if (tool == rqtool::ColorPick)
        SetPseudoColorsVisible(true);
    // Panning needs an image larger than its view, which a fitted image is not.
    if (tool == rqtool::Pan && view->GetFitToView())
        RequestActiveTool(rqtool::Point);
    // Angles and calibration are withdrawn for an image that IsMeasurableImage rejects; other
    // tools stay selected.
    if (!IsMeasurableImage(StackImageXml(ActiveItem()->Image)) &&
        (tool == rqtool::Angle || tool == rqtool::FreeAngle || tool == rqtool::MultiLineMeasure ||
         tool == rqtool::Calibrate))
        RequestActiveTool(rqtool::Point);
}

// ---- layer operations ----

void TRQStackImageDocument::SetImageGroupViewMode(int mode)
{
    // Only the value 1 means group mode; any other number counts as off. Repeating the current
    // mode does nothing, which keeps a group from being fetched or split twice.
    const bool on = mode == 1;
    if (on == ImageGroupMode)
        return;
    ImageGroupMode = on;
    if (on) {
        RetrieveGroupImages();
    } else {
        SplitImageGroup();
        RequestActivation();
    }
    StateChanged(41);
}

// Adds the other members of the image group to a window that has exactly one layer. Members
// already open in another window are taken over from there. A member that cannot be found is
// skipped, so the stack may hold fewer layers than the group count says.
void TRQStackImageDocument::RetrieveGroupImages()
{
    if (GetItemCount() != 1)
        return;
    std::string guid;
    int own = 0, count = 0;
    if (!GetImageGroup(StackImageXml(Items[0].Image), guid, own, count))
        return;
    RepaintForm();
    // The pointer stays valid while Items grows. A reference to the first entry would not, because
    // adding layers can move the entries in memory.
    IRQDocumentView* first = Items[0].View;
    for (int i = 0; i < count; ++i) {
        if (i == own)
            continue;
        CSafePtr<CStudy> study;
        CSafePtr<CImageSeries> series;
        CSafePtr<CImage> image;
        IRQDocumentView* otherView = nullptr;
        TRQImageDocument* otherForm = nullptr;
        if (!RetrieveImages(guid, i, study, series, image, otherView, otherForm))
            continue;
        first->SetOverlayText(4, Translate("Retrieving images..."));
        first->SetShowOverlayInfo(true);
        int index = -1;
        if (otherForm && otherView) {
            // The other window is closed only after its view has been copied. If the copy fails,
            // that window stays open and its image remains visible there.
            if (InitNewItemFromView(otherView, first, study, series, image, false, index))
                otherForm->CloseWithoutQuery();
        } else {
            InitNewItem(first, false, study, series, index);
        }
    }
    first->SetOverlayText(4, "");
    UpdateInfoOverlay();
    if (GetItemCount() >= 2) {
        // Sorting moves the entries, so the active layer is remembered by its series GUID and
        // looked up again afterwards; an index taken before the sort could point to another layer.
        const std::string firstGuid = RecordGuidText(Items[0].Series);
        std::sort(Items.begin(), Items.end(), [](const TRQImageStackItemInfo& a, const TRQImageStackItemInfo& b) {
            return IndexInGroup(a) < IndexInGroup(b);
        });
        int active = 0;
        if (!FindItemBySeriesGuid(firstGuid, active))
            active = 0;
        ActiveIndex = active;
        ShowActiveItem();
        UpdateLayout();
    }
}

// Leaves the active layer here and opens each other layer in a window of its own. It does nothing
// for fewer than two layers or without an active one.
void TRQStackImageDocument::SplitImageGroup()
{
    if (GetItemCount() < 2 || !HasActiveItem())
        return;
    // A copy, because Items is emptied below. It keeps the view pointer and the shared records of
    // the layer that stays.
    const TRQImageStackItemInfo kept = Items[static_cast<std::size_t>(ActiveIndex)];
    const int count = GetItemCount();
    const int oldActive = ActiveIndex;
    for (int i = 0; i < count; ++i) {
        if (i == oldActive)
            continue;
        TRQImageStackItemInfo& item = Items[static_cast<std::size_t>(i)];
        // The layer takes the active windowing and has its XML updated before the new form copies
        // it, so the new window opens with the look the stack had.
        CopyActiveViewSettings(i);
        UpdateImageXml(item.View);
        TRQImageDocument* newForm = nullptr;
        OpenImageStackForm(item.View, false, Patient, item.Study, newForm);
        // Freed only after the new form has been opened from it. The pointer is then cleared so
        // that nothing in the rest of the loop can reach the freed view.
        FreeItemView(item.View);
        item.View = nullptr;
        TileForm(newForm, i, count);
    }
    Items.clear();
    Items.push_back(kept);
    ActiveIndex = 0;
    UpdateLayout();
    // Uses the old index and the old count, so this window takes the tile that its layer had in
    // the stack, between the windows opened for its neighbours.
    TileForm(this, oldActive, count);
}

// Copies chosen groups of settings from one view to another; a null view makes it a no-op. Callers
// pick the groups: a new layer gets all three, while a change of layer passes on windowing alone.
void TRQStackImageDocument::CopyViewSettings(IRQDocumentView* target, IRQDocumentView* source, bool orientation,
                                             bool filters, bool windowing)
{
    if (!target || !source)
        return;
    if (orientation) {
        // Orientation is compared bit by bit and only differing bits lead to an operation. With
        // source 2 and target 0 the difference is 2, so only the vertical flip runs. The target is
        // read again before each test, because a rotation may also have changed the flip bits.
        const int wanted = source->GetOrientation();
        if (((target->GetOrientation() ^ wanted) & 4) != 0)
            target->RotateLeft();
        if (((target->GetOrientation() ^ wanted) & 2) != 0)
            target->FlipVertical();
        if (((target->GetOrientation() ^ wanted) & 1) != 0)
            target->FlipHorizontal();
    }
    // Equal filter XML is not set again, which spares the view a needless change.
    if (filters && target->GetFiltersXml() != source->GetFiltersXml())
        target->SetFiltersXml(source->GetFiltersXml());
    if (windowing) {
        target->SetInverted(source->GetInverted());
        target->SetBadPixelCorrection(source->GetBadPixelCorrection());
        target->SetBadPixelCorrectionWidth(source->GetBadPixelCorrectionWidth());
        target->CopyFreeLutPresetsFrom(*source);
        target->SetColorMap(source->GetColorMap());
        target->SetUseColorMap(source->GetUseColorMap());
        target->SetPseudoColorsVisible(source->GetPseudoColorsVisible());
    }
}

// Brings one layer up to the active view's windowing. The active layer itself is skipped, so
// calling this for each index in a loop is fine. Orientation and filters are left out because
// commands on the window already go to each layer.
void TRQStackImageDocument::CopyActiveViewSettings(int index)
{
    if (!IsValidIndex(index) || index == ActiveIndex || !HasActiveItem())
        return;
    CopyViewSettings(Items[static_cast<std::size_t>(index)].View, ActiveView(), false, false, true);
}

// Gives the other layers the same zoom and the same relative horizontal centre as the active one.
// In fit mode there is no area to follow, and a zoom of zero or less is refused because it would
// be a divisor.
void TRQStackImageDocument::SyncLayerViewAreas()
{
    IRQDocumentView* active = ActiveView();
    if (FitMode || !active || !ActiveItem()->Image.Get())
        return;
    const double zoom = active->GetZoomPercentage();
    const double factor = zoom / 100.0;
    if (factor <= 0.0)
        return;
    const TRQFormPoint topLeft = active->GetTopLeftPixelPosition();
    const TRQFormPoint client = GetClientSize();
    // Half the window width is turned into image pixels. At 50 percent the factor is 0.5, so 800
    // window pixels have a half of 400, or 800 image pixels; with the left edge at 200 the centre
    // is 1000, which is 0.5 of a 2000 pixel wide image.
    const double centre = topLeft.x + (client.x / 2.0) / factor;
    const double relative = centre / ActiveItem()->Image->width;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i == ActiveIndex)
            continue;
        auto& item = Items[static_cast<std::size_t>(i)];
        if (!item.View || !item.Image.Get())
            continue;
        item.View->SetZoomPercentage(zoom);
        // The reverse step with the other layer's width. For 2400 pixels the centre is 1200, and
        // minus 800 the left edge becomes 400. The vertical position is taken over unchanged.
        const double x = item.Image->width * relative - (client.x / 2.0) / factor;
        item.View->SetTopLeftPixelPosition(static_cast<int>(std::round(x)), topLeft.y);
    }
}

// Filters one layer and wraps the work in progress events: Operation is 1 while it runs and goes
// back to 0 afterwards, whether or not the filter threw. Leaving it set would make the window look
// busy for good.
bool TRQStackImageDocument::ApplyFilterToImage(int index, int filterType)
{
    if (!IsValidIndex(index))
        return false;
    Progress = 0;
    Operation = 1;
    StateChanged(20);
    bool result = false;
    try {
        Items[static_cast<std::size_t>(index)].View->ApplyFilter(filterType);
        result = true;
    } catch (...) {
        DoError(TRQDocumentError("Unexpected error occurred while filtering.", 2, kStackImageComponent, "ApplyFilterToImage",
                                 "", false));
    }
    Progress = 0;
    Operation = 0;
    StateChanged(20);
    StateChanged(8);
    return result;
}

// Runs the automatic filters that belong to the X-ray modality of the layer. An image without a
// modality returns false untouched, and an operation that maps to no filter makes the result false
// without stopping the rest.
bool TRQStackImageDocument::ApplyLayerAutoOperations(int index)
{
    if (!IsValidIndex(index))
        return false;
    auto& item = Items[static_cast<std::size_t>(index)];
    TRQXrayModality modality{};
    if (!GetXrayModality(StackImageXml(item.Image), modality))
        return false;
    std::vector<int> operations;
    GetAutoOperations(static_cast<int>(modality), operations);
    bool result = true;
    for (int operation : operations) {
        int filterType = 0;
        if (AutoOperationToFilter(operation, filterType))
            ApplyFilterToImage(index, filterType);
        else
            result = false;
    }
    // The automatic filters are not meant as undo steps of the user, so the steps they left are
    // removed.
    if (item.View)
        item.View->ClearUndoBuffers();
    return result;
}

// Starts a new group for copies leaving the document. Layers that receive the same value belong
// together, so call it once for a whole batch.
void TRQStackImageDocument::NewGroupGuid() { GroupGuid = CGuid().GetString(); }

namespace {

// Puts the patient's record into the XML of an image. Without a patient, an image or XML it does
// nothing.
void AddPatientReference(const CSafePtr<CImage>& image, const CSafePtr<CPatient>& patient)
{
    if (!patient.Get() || !image.Get() || !image->info.Get())
        return;
    tXmlTreeNodePtr& references = image->info->GetOrAddChild("referencies");
    tXmlTreeNodePtr& data = references->GetOrAddChild("patient_data");
    // An existing record is removed first, so calling this twice still leaves one patient node.
    const tXmlTreeNodePtr old = data->GetChild("patient");
    if (old.Get())
        data->RemoveNode(old);
    tXmlTreeNodePtr record(new CXmlTreeNode("patient"));
    record->ParseXml(patient->GetXml());
    data->AppendNode(record);
}

// Strips DICOM and temporary data from XML that leaves the program. The DICOM part depends on a
// default converter being there; the temporary data goes in either case.
void CleanRawXml(const CSafePtr<CXmlTreeNode>& xml)
{
    if (!xml.Get())
        return;
    if (TDcmDataUtils* utils = GetDefaultDcmDataUtils())
        utils->RemoveImageDicomData(xml);
    RemoveAllTempData(xml);
}

}  // namespace

// Makes a rendered copy of a layer with the active windowing, marked as a member of the current
// group. The output is reset first, so after a false it does not hold an image left from an
// earlier call.
bool TRQStackImageDocument::GetProcessedLayerImage(int index, CSafePtr<CImage>& image, bool option,
                                                   bool withPatient)
{
    image.Reset();
    if (!IsValidIndex(index))
        return false;
    CopyActiveViewSettings(index);
    IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
    // Writes the view's state to its image before the copy is made, so the copy carries the
    // present state and not the one from loading.
    UpdateImageXml(view);
    if (!view || !view->GetProcessedImage(image, option ? 1 : 0) || !image.Get())
        return false;
    if (!image->info.Get())
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    // Only the group GUID is replaced; position and count are kept. Layer 2 of 5 remains layer 2
    // of 5, but in the group named by GroupGuid. An image that had no group data gets 0 for both.
    std::string guid;
    int inGroup = 0, count = 0;
    GetImageGroup(image->info, guid, inGroup, count);
    SetImageGroup(image->info, GroupGuid, inGroup, count);
    if (withPatient)
        AddPatientReference(image, Patient);
    return true;
}

// Counterpart of GetProcessedLayerImage that takes the raw data of the view. The steps and the
// group marking are the same, so change the two together.
bool TRQStackImageDocument::GetRawLayerImage(int index, CSafePtr<CImage>& image, bool withPatient)
{
    image.Reset();
    if (!IsValidIndex(index))
        return false;
    CopyActiveViewSettings(index);
    IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
    UpdateImageXml(view);
    if (!view || !view->GetRawData(image) || !image.Get())
        return false;
    if (!image->info.Get())
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    std::string guid;
    int inGroup = 0, count = 0;
    GetImageGroup(image->info, guid, inGroup, count);
    SetImageGroup(image->info, GroupGuid, inGroup, count);
    if (withPatient)
        AddPatientReference(image, Patient);
    return true;
}

// Exports the window's images. With fewer than two layers the active image goes straight to
// OnExportImage. A larger stack first asks for the file through OnSelectExportFile and then lets
// TRQStackExporter work through the layers with the callbacks set below.
bool TRQStackImageDocument::DoStackExport(bool asDicom, bool anonymous, bool processed)
{
    NewGroupGuid();
    if (GetItemCount() < 2) {
        CSafePtr<CImage> image;
        const bool ok = processed ? GetProcessedLayerImage(ActiveIndex, image, false, false)
                                  : GetRawLayerImage(ActiveIndex, image, false);
        if (!ok || !HasActiveItem()) {
            DoError(TRQDocumentError("Cannot export image. Image may be too big.", 2, kStackImageComponent, "DoStackExport",
                                     "", false));
            return false;
        }
        auto* item = ActiveItem();
        // Raw XML is cleaned and then given the series it came from. In this order the cleaning
        // cannot touch the series reference that has just been added.
        if (!processed) {
            CleanRawXml(image->info);
            SetExportedCurrentSeries(image->info, StackSeriesXml(item->Series));
        }
        return OnExportImage ? OnExportImage(this, asDicom, anonymous, Patient, item->Study, item->Series, image)
                             : false;
    }
    // The exporter gets its own list of records, so it does not depend on Items while the
    // callbacks run.
    std::vector<TRQStackExportLayer> layers;
    for (const auto& item : Items)
        layers.push_back({item.Study, item.Series, item.Image});
    TRQStackExporter exporter;
    TRQExportParams params;
    DocumentBusyStart();
    params.Title = Translate("Multilayer stack export");
    params.Kind = 4;
    for (const auto& item : Items) {
        TRQImageFormatDescriptor descriptor = MakeImageFormatDescriptor(item.Image);
        // Descriptors describe the layers for the dialog without carrying the pictures themselves.
        descriptor.ExcludeBitmap = true;
        params.ImageDescriptors.push_back(descriptor);
    }
    params.DicomExport = asDicom;
    params.Anonymous = anonymous;
    params.FileName = MakeExportFileName(Patient, StackSeriesXml(ActiveItem()->Series), anonymous);
    params.OneFilePerImage = false;
    params.DialogFlagC = true;  // the user chooses one file per layer or the active layer
    params.OnGetFileNames = [this, layers, exporter](const TRQExportParams& p, std::vector<std::string>& names) {
        exporter.GetFileNames(p, layers, ActiveIndex, names);
    };
    // Progress calls outside a running export are ignored; Operation is non-zero only between the
    // two progress events further down.
    params.OnProgress = [this](const TRQExportParams& p) {
        if (Operation == 0)
            return;
        Progress = ExportProgressPercent(p.ProgressPosition, p.ProgressMax);
        StateChanged(20);
    };
    // The busy state ends before the file dialog opens, because the user has to work in it, and
    // starts again once a file has been chosen. Cancelling therefore leaves no busy state behind.
    DocumentBusyEnd();
    if (!OnSelectExportFile || !OnSelectExportFile(this, params))
        return false;
    DocumentBusyStart();
    Progress = 0;
    Operation = 4;
    StateChanged(20);
    // These callbacks capture the document and are used during Export below, so layers are
    // rendered one at a time as the exporter asks for them and not all held in memory beforehand.
    exporter.GetLayerImage = [this](int layer, bool processedCopy, CSafePtr<CImage>& image) {
        return processedCopy ? GetProcessedLayerImage(layer, image, false, false)
                             : GetRawLayerImage(layer, image, false);
    };
    exporter.NewGroupGuid = [this]() { NewGroupGuid(); };
    exporter.CleanRawImageXml = &CleanRawXml;
    exporter.ExportImages = [this](const std::string& fileName, const TRQExportParams& p,
                                   const TRQStackExportLayer& layer, const CSafePtr<CImage>& image) {
        return OnExportImages ? OnExportImages(this, fileName, p, Patient, layer.Study, layer.Series, image) : false;
    };
    const bool result = exporter.Export(params, layers, ActiveIndex, processed);
    Progress = 0;
    Operation = 0;
    StateChanged(20);
    DocumentBusyEnd();
    return result;
}

// ---- view events ----

void TRQStackImageDocument::ViewMouseMove(IRQDocumentView* view, bool inside, int value, int x, int y)
{
    // Hidden layers may send events as well; without this test their values would replace the ones
    // for the picture the user sees.
    if (!IsActiveView(view))
        return;
    CursorInside = inside;
    CursorPixel = {x, y};
    CursorValue = value;
    StateChanged(9);
}

void TRQStackImageDocument::ViewMouseLeave(IRQDocumentView* view)
{
    if (!IsActiveView(view))
        return;
    // The three cursor values are reset together even when the window is inactive; only the
    // notification is left out then.
    CursorInside = false;
    CursorPixel = {};
    CursorValue = 0;
    if (Active)
        StateChanged(9);
}

// Turns a change in a view into the changed state of its series. Events during loading or from a
// view still being set up do not count as changes by the user.
void TRQStackImageDocument::ViewImageModified(IRQDocumentView* view)
{
    if (!Loaded || !view || view == ViewBeingSetUp)
        return;
    int index = -1;
    if (!FindItemByView(view, index))
        return;
    auto& item = Items[static_cast<std::size_t>(index)];
    // Only a saved series becomes changed. An unsaved one keeps its state, since marking it as
    // changed would hide that it has never been saved.
    if (item.Series.Get() && GetSeriesSaveStatus(item.Series->GetInfo()) == rqsvSaved) {
        SetSeriesSaveStatus(item.Series->GetInfo(), rqsvChanged);
        if (Active && IsActiveView(view))
            StateChanged(12);
    }
    if (IsActiveView(view)) {
        StateChanged(10);
        // The navigator's picture follows the display's greys.
        if (Active)
            StateChanged(5);
    }
}

// A new tool affects many displayed values, so their codes are raised together, but only for the
// visible layer of the active window. SetActiveTool sets the tool on each layer, and without the
// test each one would trigger the whole list.
void TRQStackImageDocument::ViewToolChanged(IRQDocumentView* view)
{
    if (!Active || !IsActiveView(view))
        return;
    for (int code : {0, 2, 3, 11, 14, 15, 16, 17, 18, 19})
        StateChanged(code);
}

void TRQStackImageDocument::ViewGraphicSelectionChanged(IRQDocumentView* view)
{
    if (!Active || !IsActiveView(view))
        return;
    for (int code : {21, 22, 29})
        StateChanged(code);
}

void TRQStackImageDocument::ViewCalibrate(IRQDocumentView* view)
{
    if (IsActiveView(view))
        view->UpdateImageXml();
}

// A text or calibration ends with its dialog; another graphic ends when it
// is added. Either way the window goes back to the point tool.
void TRQStackImageDocument::ViewOverlayDialogClosed()
{
    // Only the two tools that work with a dialog are ended here. ViewGraphicAdded handles the
    // others with the opposite test, so one finished graphic leads to a single return to the point
    // tool.
    const int tool = GetActiveTool();
    if (tool == rqtool::Text || tool == rqtool::Calibrate)
        RequestActiveTool(rqtool::Point);
}

void TRQStackImageDocument::ViewGraphicAdded()
{
    const int tool = GetActiveTool();
    if (tool != rqtool::Text && tool != rqtool::Calibrate)
        RequestActiveTool(rqtool::Point);
}

void TRQStackImageDocument::ViewZoomChanged(IRQDocumentView* view)
{
    if (Active && IsActiveView(view))
        StateChanged(6);
}

void TRQStackImageDocument::ViewAreaChanged(IRQDocumentView* view)
{
    if (!Active || !IsActiveView(view))
        return;
    // The hidden layers follow before listeners hear of the new area, so a change of layer right
    // after the event already finds them in place.
    SyncLayerViewAreas();
    StateChanged(23);
}

// ---- records and XML values ----

CSafePtr<CStudy> TRQStackImageDocument::GetStudy() { return HasActiveItem() ? ActiveItem()->Study : CSafePtr<CStudy>(); }

std::string TRQStackImageDocument::GetSeriesGuidText()
{
    return HasActiveItem() ? RecordGuidText(ActiveItem()->Series) : std::string();
}

// The name returned is the group GUID stored in the image's XML, not the GroupGuid given to
// copies. It is empty for an image without a group.
std::string TRQStackImageDocument::GetImageGroupName()
{
    if (!HasActiveItem())
        return {};
    std::string guid;
    int index = 0, count = 0;
    return GetImageGroup(StackImageXml(ActiveItem()->Image), guid, index, count) ? guid : std::string();
}

int TRQStackImageDocument::GetImageModality()
{
    return HasActiveItem() ? ::GetImageModality(StackImageXml(ActiveItem()->Image)) : 0;
}

int TRQStackImageDocument::GetSeriesReceivedFrom()
{
    return HasActiveItem() ? ::GetSeriesReceivedFrom(StackSeriesXml(ActiveItem()->Series)) : 0;
}

int TRQStackImageDocument::GetStoreStatus()
{
    return HasActiveItem() ? ::GetStoreStatus(StackImageXml(ActiveItem()->Image)) : 0;
}

void TRQStackImageDocument::SetStoreStatus(int status)
{
    // An unchanged status is not written and raises no event.
    if (!HasActiveItem() || !ActiveItem()->Image.Get() || status == ::GetStoreStatus(ActiveItem()->Image->info))
        return;
    ::SetStoreStatus(ActiveItem()->Image->info, static_cast<TRQStoreStatus>(status));
    StateChanged(0);
}

int TRQStackImageDocument::GetCommitmentStatus()
{
    return HasActiveItem() ? ::GetCommitmentStatus(StackImageXml(ActiveItem()->Image)) : 0;
}

int TRQStackImageDocument::GetOriginalFlag()
{
    return HasActiveItem() && ::GetOriginalFlag(StackImageXml(ActiveItem()->Image)) ? 1 : 0;
}

bool TRQStackImageDocument::IsCalibrated()
{
    if (!HasActiveItem())
        return false;
    double w = 0, h = 0;
    bool calibrated = false;
    GetPixelSize(StackImageXml(ActiveItem()->Image), w, h, calibrated);
    return calibrated;
}

bool TRQStackImageDocument::IsReadOnly() { return HasActiveItem() && IsSeriesReadOnly(StackSeriesXml(ActiveItem()->Series)); }

// Starts from the saved value and takes the lowest status found, so one layer with a lower value
// decides for the whole window. An empty stack counts as saved.
int TRQStackImageDocument::GetSaveStatus()
{
    int lowest = rqsvSaved;
    for (const auto& item : Items)
        lowest = std::min<int>(lowest, GetSeriesSaveStatus(StackSeriesXml(item.Series)));
    return lowest;
}

// ---- view properties ----

int TRQStackImageDocument::GetActiveTool() { return ActiveView() ? ActiveView()->GetActiveTool() : rqtool::Point; }

void TRQStackImageDocument::SetActiveTool(int tool)
{
    // The comparison with the active view also ends the chain when setting the tool leads back
    // here through an event.
    if (!HasActiveItem() || tool == ActiveView()->GetActiveTool())
        return;
    for (auto& item : Items)
        if (item.View)
            item.View->SetActiveTool(tool);
    // The check may at once replace the tool just set, for example panning while the image is
    // fitted to the window.
    ValidateActiveTool();
}

void TRQStackImageDocument::SetShowOverlayInfo(bool on)
{
    if (on == ExposureInImage)
        return;
    ExposureInImage = on;
    UpdateCaptionAndOverlay();
    StateChanged(2);
}

TColorMapPtr TRQStackImageDocument::GetColorMap() { return ActiveView() ? ActiveView()->GetColorMap() : TColorMapPtr(); }

void TRQStackImageDocument::SetColorMap(const TColorMapPtr& map)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetColorMap(map);
    StateChanged(4);
}

// Switches the colour map for each layer. Turning it on while a map whose Id begins with "Default
// grayscale" is set would show no colours, so that map is replaced by the default colour map when
// one is available.
void TRQStackImageDocument::SetUseColorMap(bool on)
{
    for (auto& item : Items) {
        if (!item.View)
            continue;
        item.View->SetUseColorMap(on);
        const TColorMapPtr current = item.View->GetColorMap();
        if (on && current.Get() && current->Id.rfind("Default grayscale", 0) == 0) {
            TColorMapPtr defaultMap;
            if (GetDefaultColorMap(defaultMap))
                item.View->SetColorMap(defaultMap);
        }
    }
    StateChanged(4);
}

void TRQStackImageDocument::SetPseudoColorsVisible(bool on)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetPseudoColorsVisible(on);
    StateChanged(3);
    // The colour picker depends on visible pseudo colours, so hiding them also gives up that tool.
    // ValidateActiveTool goes the other way and shows the colours when the picker is chosen.
    if (!on && GetActiveTool() == rqtool::ColorPick)
        RequestActiveTool(rqtool::Point);
}

void TRQStackImageDocument::SetInverted(bool on)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetInverted(on);
}

std::uint32_t TRQStackImageDocument::GetDrawingColor() { return ActiveView() ? ActiveView()->GetDrawingColor() : 0xFF0000; }

int TRQStackImageDocument::GetLineWidth() { return ActiveView() ? ActiveView()->GetLineWidth() : 1; }

double TRQStackImageDocument::GetZoomPercentage() { return ActiveView() ? ActiveView()->GetZoomPercentage() : 100.0; }

TRQFormPoint TRQStackImageDocument::GetTopLeftPixelPosition()
{
    return ActiveView() ? ActiveView()->GetTopLeftPixelPosition() : TRQFormPoint{0, 0};
}

void TRQStackImageDocument::SetTopLeftPixelPosition(int x, int y)
{
    if (!ActiveView())
        return;
    ActiveView()->SetTopLeftPixelPosition(x, y);
    // The position was set on the active view only; this moves the other layers along.
    SyncLayerViewAreas();
}

TRQCustomImageInterface* TRQStackImageDocument::GetCustomImageInterface()
{
    return ActiveView() ? ActiveView()->GetCustomImageInterface() : nullptr;
}

TRQImageStubInterface* TRQStackImageDocument::GetImageStubInterface()
{
    return ActiveView() ? ActiveView()->GetImageStubInterface() : nullptr;
}

// Uses the widest layer and not the active one. It returns null when no layer has an image or that
// layer has no view.
TRQImageStubInterface* TRQStackImageDocument::GetPointedImageStubInterface()
{
    const int widest = FindWidestItem();
    if (!IsValidIndex(widest) || !Items[static_cast<std::size_t>(widest)].View)
        return nullptr;
    return Items[static_cast<std::size_t>(widest)].View->GetImageStubInterface();
}

// The mode is stored before the views are told, because the layout and the area synchronisation
// read FitMode and must already see the new value.
void TRQStackImageDocument::SetFitToView(bool on)
{
    if (on == FitMode)
        return;
    FitMode = on;
    for (auto& item : Items)
        if (item.View)
            item.View->SetFitToView(on);
    UpdateLayout();
    StateChanged(11);
    UpdateCapabilities();
    // A fitted image leaves nothing to pan, so the tool goes back to the point tool.
    if (on && GetActiveTool() == rqtool::Pan)
        RequestActiveTool(rqtool::Point);
}

void TRQStackImageDocument::SetBadPixelCorrection(bool on)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetBadPixelCorrection(on);
    StateChanged(19);
}

int TRQStackImageDocument::GetBadPixelCorrectionWidth()
{
    return ActiveView() ? ActiveView()->GetBadPixelCorrectionWidth() : 0;
}

void TRQStackImageDocument::SetBadPixelCorrectionWidth(int width)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetBadPixelCorrectionWidth(width);
}

int TRQStackImageDocument::GetNearestPreset() { return ActiveView() ? ActiveView()->GetNearestPreset() : 0; }

std::int64_t TRQStackImageDocument::GetLastUndoTimeStamp()
{
    return ActiveView() ? ActiveView()->GetLastUndoTimeStamp() : 0;
}

std::string TRQStackImageDocument::GetUndoCaption()
{
    IRQDocumentView* view = ActiveView();
    if (!view)
        return {};
    // A last undo type of 0 together with a filter type of 1 gets its own text built here; other
    // steps use the view's caption.
    if (view->GetLastUndoOperationType() == 0 && view->GetLastFilterOperationType() == 1)
        return Translate("Undo") + " " + Translate("noise reduction");
    return view->GetUndoCaption();
}

CSafePtr<CImage> TRQStackImageDocument::GetModifiedImage()
{
    if (!Loaded || !ActiveView())
        return {};
    CSafePtr<CImage> modified = ActiveView()->GetModifiedImage();
    // The modality is written again from the layer's image, so the modified image carries the same
    // one as the layer.
    if (modified.Get() && modified->info.Get())
        SetImageModality(modified->info, ::GetImageModality(StackImageXml(ActiveItem()->Image)));
    return modified;
}

TRQFormPoint TRQStackImageDocument::GetImageSize()
{
    if (!Loaded || !HasActiveItem() || !ActiveItem()->Image.Get())
        return {};
    return {static_cast<int>(ActiveItem()->Image->width), static_cast<int>(ActiveItem()->Image->height)};
}

TRQFormRect TRQStackImageDocument::GetVisibleImageRect()
{
    return Loaded && ActiveView() ? ActiveView()->GetVisibleImageRect() : TRQFormRect{};
}

std::string TRQStackImageDocument::GetFilterText()
{
    return ActiveView() ? FilterXmlToText(ActiveView()->GetFiltersXml()) : std::string();
}

// ---- hooks ----

void TRQStackImageDocument::ImageLoaded()
{
    // Set before the base class is called, so anything it triggers already finds the image loaded.
    Loaded = true;
    TRQImageDocument::ImageLoaded();
}

// Views accept editing only while the window is active. When it loses the focus, selected graphics
// are released in each layer, so no selection waits in a window the user has left.
void TRQStackImageDocument::FormActiveChanged()
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetViewOnly(!Active);
    ValidateActiveTool();
    if (!Active)
        for (auto& item : Items)
            if (item.View)
                item.View->UnselectAllGraphicsItems();
    TRQImageDocument::FormActiveChanged();
}

void TRQStackImageDocument::MeasurementUnitChanged()
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetMeasurementUnit(MeasurementUnit);
}

void TRQStackImageDocument::BrightnessModeChanged()
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
}

void TRQStackImageDocument::StateChanged(int code)
{
    // Code 12 goes with a changed save state, on which saving depends. Capabilities are updated
    // before the base passes the code on, so listeners read the new ones.
    if (code == 12)
        UpdateCapabilities();
    TRQImageDocument::StateChanged(code);
}

// ---- capabilities ----

TRQCapabilityState TRQStackImageDocument::GetCapabilityState()
{
    TRQCapabilityState state;
    state.Loaded = IsImageLoaded();
    // Both conditions must hold: something is left to save and the active layer is not read only.
    state.Savable = !(GetSaveStatus() == rqsvSaved || IsReadOnly());
    state.FitToView = FitMode;
    return state;
}

void TRQStackImageDocument::UpdateCapabilities()
{
    BeginCapabilityUpdate();
    // Capabilities are built afresh from nothing, so one that no longer applies cannot survive.
    // The begin and end calls bracket the interim state in which they are cleared.
    ClearCapabilities();
    for (const auto& [code, on] : ImageStackFormCapabilitySteps(GetCapabilityState()))
        SetCapability(code, on);
    EndCapabilityUpdate();
}

// ---- image operations ----

void TRQStackImageDocument::SetImageCursor(int cursor)
{
    for (auto& item : Items)
        if (item.View)
            item.View->SetImageCursor(cursor);
}

// Flips the active view first and the others after it, so the visible picture reacts before the
// hidden ones. The layers must turn together, because a change of layer copies windowing but not
// orientation. The other flips and the rotations work alike.
void TRQStackImageDocument::FlipVertical()
{
    if (ActiveView())
        ActiveView()->FlipVertical();
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != ActiveIndex && Items[static_cast<std::size_t>(i)].View)
            Items[static_cast<std::size_t>(i)].View->FlipVertical();
}

void TRQStackImageDocument::FlipHorizontal()
{
    if (ActiveView())
        ActiveView()->FlipHorizontal();
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != ActiveIndex && Items[static_cast<std::size_t>(i)].View)
            Items[static_cast<std::size_t>(i)].View->FlipHorizontal();
}

void TRQStackImageDocument::RotateLeft()
{
    if (ActiveView())
        ActiveView()->RotateLeft();
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != ActiveIndex && Items[static_cast<std::size_t>(i)].View)
            Items[static_cast<std::size_t>(i)].View->RotateLeft();
}

void TRQStackImageDocument::RotateRight()
{
    if (ActiveView())
        ActiveView()->RotateRight();
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != ActiveIndex && Items[static_cast<std::size_t>(i)].View)
            Items[static_cast<std::size_t>(i)].View->RotateRight();
}

// Filters the layers one after another, so progress starts again from 0 for each of them.
void TRQStackImageDocument::ApplyFilter(int filterType)
{
    for (int i = 0; i < GetItemCount(); ++i)
        ApplyFilterToImage(i, filterType);
}

bool TRQStackImageDocument::ApplyAutoOperations()
{
    // The layer call stands before the result in the conjunction, so a failure does not stop the
    // layers after it. Swapping the operands would skip them.
    bool result = true;
    for (int i = 0; i < GetItemCount(); ++i)
        result = ApplyLayerAutoOperations(i) && result;
    return result;
}

void TRQStackImageDocument::Undo()
{
    if (IRQDocumentView* view = ActiveView()) {
        // Read before undoing, because the undo removes the step it describes. For sources 0 and 2
        // the active view's orientation, filters and windowing are then copied to the other
        // layers, which keeps the stack alike; other sources concern the active layer alone.
        const int source = view->GetLastUndoSource();
        if (view->Undo() && (source == 0 || source == 2)) {
            for (int i = 0; i < GetItemCount(); ++i)
                if (i != ActiveIndex)
                    CopyViewSettings(Items[static_cast<std::size_t>(i)].View, view, true, true, true);
            StateChanged(8);
        }
    }
    StateChanged(4);
}

bool TRQStackImageDocument::RestoreOriginal()
{
    bool result = true;
    // The operands are ordered so that each view is asked even after a failure. A layer without a
    // view makes the result false.
    for (auto& item : Items)
        result = (item.View && item.View->RemoveFilters()) && result;
    StateChanged(8);
    return result;
}

bool TRQStackImageDocument::ClearUndoBuffers()
{
    bool result = true;
    for (auto& item : Items)
        result = (item.View && item.View->ClearUndoBuffers()) && result;
    return result;
}

bool TRQStackImageDocument::ApplyQAWindowing()
{
    // The correction is switched off before the windowing is applied, and it is not switched on
    // again afterwards.
    SetBadPixelCorrection(false);
    bool result = true;
    for (auto& item : Items)
        result = (item.View && item.View->SetQAWindowing()) && result;
    return result;
}

// ---- saving ----

bool TRQStackImageDocument::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    int index = -1;
    // A series that is not in this stack is refused instead of being saved with the state of some
    // other view.
    if (!FindItemBySeriesGuid(RecordGuidText(series), index))
        return false;
    // The layer first takes the active windowing and writes it to its XML, because the base class
    // saves what the image holds and not what the view shows.
    CopyActiveViewSettings(index);
    IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
    UpdateImageXml(view);
    const bool result = TRQImageDocument::DoImageSave(options, series);
    // Undo steps go only after a successful save; if it fails, the user can still step back.
    if (result) {
        if (view)
            view->ClearUndoBuffers();
        UpdateCaptionAndOverlay();
    }
    return result;
}

void TRQStackImageDocument::UpdateSeriesThumbnail(const CSafePtr<CImageSeries>& series)
{
    int index = -1;
    if (!FindItemBySeriesGuid(RecordGuidText(series), index))
        return;
    // The preview is taken from the layer's view, so it shows the image as adjusted. Without a
    // thumbnail the series keeps the one it has.
    CSafePtr<CImage> thumbnail;
    IRQDocumentView* view = Items[static_cast<std::size_t>(index)].View;
    if (view && view->GetThumbnail(thumbnail) && thumbnail.Get())
        series->SetPreviewImage(thumbnail);
}

void TRQStackImageDocument::DoSeriesAutoStore(const CSafePtr<CImageSeries>& series)
{
    int index = -1;
    if (!FindItemBySeriesGuid(RecordGuidText(series), index))
        return;
    auto& item = Items[static_cast<std::size_t>(index)];
    CSafePtr<CImage> image;
    if (item.View)
        item.View->GetRawData(image);
    // Stops when automatic storing is off or the image is stored already, so a repeated save does
    // not send it twice.
    if (!image.Get() || !AutoStore || ::GetStoreStatus(image->info) == rqstStored)
        return;
    std::string guid;
    int inGroup = 0, count = 0;
    // GroupGuid is used as it stands. Making a new one here would put the layers of one save into
    // different groups.
    GetImageGroup(image->info, guid, inGroup, count);
    SetImageGroup(image->info, GroupGuid, inGroup, count);
    if (!DoImageStore(true, image, series, CSafePtr<CFMSeries>(), item.Study))
        return;
    // Storing writes its result into the raw copy, so the XML is brought back to the layer's own
    // image.
    CopyStackInfoXml(image, item.Image);
    UpdateImageXml(item.View);
    StateChanged(0);
}

CSafePtr<CStudy> TRQStackImageDocument::GetSaveStudy(const CSafePtr<CImageSeries>& series)
{
    int index = -1;
    return FindItemBySeriesGuid(RecordGuidText(series), index) ? Items[static_cast<std::size_t>(index)].Study
                                                                 : CSafePtr<CStudy>();
}

bool TRQStackImageDocument::SaveImages(TRQImageSaveOptions options)
{
    // One new GUID for the whole save, made before the first layer is handled.
    NewGroupGuid();
    if (!Loaded || !HasActiveItem())
        return false;
    bool result = DoImageSave(options, ActiveItem()->Series);
    // The active layer is saved with the caller's options. The others get the force flag added,
    // and the loop ends at the first failure, leaving the remaining layers as they were.
    options |= rqisoForce;
    for (int i = 0; i < GetItemCount() && result; ++i)
        if (i != ActiveIndex)
            result = DoImageSave(options, Items[static_cast<std::size_t>(i)].Series) && result;
    return result;
}

// Stores the layers as one new group. Images stored before are sent again only if the user agrees.
// A layer that fails is passed over and the rest still go, so false means that at least one
// failed, not that none was stored.
bool TRQStackImageDocument::StoreImages()
{
    NewGroupGuid();
    if (!Loaded || Items.empty())
        return false;
    bool someStored = false;
    for (const auto& item : Items)
        if (GetStoreStatusTriState(StackImageXml(item.Image)) == 1) {
            someStored = true;
            break;
        }
    bool storeAll = false;
    if (someStored) {
        const int answer = docmsg::Show(Translate("Some images have already been stored. Do you wish to store them again?"),
                                        docmsg::Confirmation, docmsg::Yes | docmsg::No | docmsg::Cancel);
        // Yes sends everything again, No sends only what is not stored yet, and any other answer
        // leaves before anything has been sent.
        if (answer == docmsg::ResultYes)
            storeAll = true;
        else if (answer != docmsg::ResultNo)
            return false;
    }
    if (!CheckStorageDestination(false))
        return false;
    bool answer = true;
    for (int i = 0; i < GetItemCount(); ++i) {
        auto& item = Items[static_cast<std::size_t>(i)];
        CopyActiveViewSettings(i);
        UpdateImageXml(item.View);
        // Without the user's consent only images with state 0 are sent.
        if (!storeAll && GetStoreStatusTriState(StackImageXml(item.Image)) != 0)
            continue;
        CSafePtr<CImage> copy;
        if (!item.View || !item.View->GetRawData(copy) || !copy.Get()) {
            answer = false;
            DoError(TRQDocumentError("Image cannot be stored. Image data could not be created.", 2, kStackImageComponent,
                                     "StoreImages", "", false));
            continue;
        }
        if (!copy->info.Get())
            copy->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        std::string guid;
        int inGroup = 0, count = 0;
        GetImageGroup(copy->info, guid, inGroup, count);
        SetImageGroup(copy->info, GroupGuid, inGroup, count);
        if (!DoImageStore(false, copy, item.Series, CSafePtr<CFMSeries>(), item.Study)) {
            answer = false;
            continue;
        }
        // The status was written to the raw copy, which is dropped after this pass. It is carried
        // over to the layer's image and then saved, or the next call would take the image for
        // unstored.
        CopyStoreResult(copy->info, StackImageXml(item.Image));
        DoImageSave(rqisoForce, item.Series);
    }
    StateChanged(0);
    if (Active)
        StateChanged(12);
    return answer;
}

bool TRQStackImageDocument::SetImageStored(const std::string& seriesGuid, int commitment,
                                           const std::string& aeTitle)
{
    int index = -1;
    if (!FindItemBySeriesGuid(seriesGuid, index))
        return false;
    auto& item = Items[static_cast<std::size_t>(index)];
    UpdateImageXml(item.View);
    const TDateTime now = NowDateTime();
    // Both the current and the original image get the result, as a view may keep two separate
    // objects and either one may be read later.
    if (item.View)
        for (const CSafePtr<CImage>& image : {item.View->GetCurrentImage(), item.View->GetOriginalImage()}) {
            if (!image.Get() || !image->info.Get())
                continue;
            SetCommitmentStatusAndTime(image->info, static_cast<TRQCommitmentStatus>(commitment), now);
            SetRetrieveAeTitle(image->info, aeTitle);
        }
    DoImageSave(rqisoForce, item.Series);
    StateChanged(1);
    if (Active)
        StateChanged(12);
    StudyUpdated(RecordGuidText(item.Study));
    return true;
}

bool TRQStackImageDocument::ExportSeriesForViewer(const std::string& seriesGuid, int kind,
                                                  std::vector<CSafePtr<CImage>>& images, bool dicomOption)
{
    // Cleared at once, so the list is empty after any failure.
    images.clear();
    int index = -1;
    if (!FindItemBySeriesGuid(seriesGuid, index))
        return false;
    const auto item = Items[static_cast<std::size_t>(index)];
    CSafePtr<CImage> copy;
    const bool made =
        kind == 1 ? GetProcessedLayerImage(index, copy, false, false) : GetRawLayerImage(index, copy, false);
    if (!made || !copy.Get())
        return false;
    // Kind 2 also needs DICOM images to be created, and no result or an empty one counts as
    // failure. Kind 1 takes the processed picture, other kinds the raw one, and both of these have
    // their XML cleaned. GroupGuid is not renewed, so layers fetched one by one after
    // GetSeriesGuids share a group.
    if (kind == 2) {
        RemoveAllTempData(copy->info);
        TRQDicomImages created;
        unsigned flags = 0;
        if (!OnCreateDicomImages ||
            !OnCreateDicomImages(this, Patient, item.Study, CSafePtr<CFMSeries>(), item.Series, copy,
                                 dicomOption ? 1u : 0u, created, flags) ||
            created.empty())
            return false;
        SetExportedCurrentSeries(copy->info, StackSeriesXml(item.Series));
        images.push_back(copy);
        return true;
    }
    CleanRawXml(copy->info);
    SetExportedCurrentSeries(copy->info, StackSeriesXml(item.Series));
    images.push_back(copy);
    return true;
}

// ---- series queries and closing ----

bool TRQStackImageDocument::ContainsSeries(const std::string& guid)
{
    int index = -1;
    return FindItemBySeriesGuid(guid, index);
}

bool TRQStackImageDocument::ContainsStudy(const std::string& guid)
{
    for (const auto& item : Items)
        if (item.Study.Get() && GuidTextEqual(RecordGuidText(item.Study), guid))
            return true;
    return false;
}

std::string TRQStackImageDocument::GetSeriesFlagText(const std::string& guid) { return ContainsSeries(guid) ? "1" : ""; }

CSafePtr<CImageSeries> TRQStackImageDocument::GetSeriesByGuid(const std::string& guid)
{
    int index = -1;
    return FindItemBySeriesGuid(guid, index) ? Items[static_cast<std::size_t>(index)].Series
                                             : CSafePtr<CImageSeries>();
}

// Takes one layer out of the stack. False means the series is not here or is the only layer left;
// the window then still shows it, and the caller has to deal with the window as a whole.
bool TRQStackImageDocument::SeriesRemoved(const std::string& guid)
{
    int index = -1;
    if (GetItemCount() < 2 || !FindItemBySeriesGuid(guid, index))
        return false;
    // The copy keeps the view pointer beyond the erase. The view is freed at the very end, after
    // another layer has been shown and laid out.
    const TRQImageStackItemInfo removed = Items[static_cast<std::size_t>(index)];
    Items.erase(Items.begin() + index);
    // Keeps the index inside the shorter list. With three layers and the last one active, removing
    // that one turns index 2 into 1.
    if (ActiveIndex >= GetItemCount())
        ActiveIndex = GetItemCount() - 1;
    ShowActiveItem();
    UpdateLayout();
    FreeItemView(removed.View);
    return true;
}

// Decides whether the window may close, asking the user if needed. True allows closing; false
// keeps the window open.
bool TRQStackImageDocument::QuerySaveChanges()
{
    bool allAccepted = true;
    for (const auto& item : Items) {
        if (!allAccepted)
            break;
        allAccepted = IsSeriesClosingAccepted(StackSeriesXml(item.Series));
    }
    // No question when closing was forced, when nothing is unsaved, or when closing was accepted
    // for each series before. The last case keeps a user who has answered once from being asked
    // again.
    if (CloseWithoutQueryFlag || GetSaveStatus() == rqsvSaved || allAccepted)
        return true;
    // Images straight from a device that have never been saved cannot be fetched again, so a lost
    // database connection leads to a message of its own for them.
    bool directUnsaved = false;
    for (const auto& item : Items)
        if (item.Series.Get() && IsDirectDeviceSource(::GetSeriesReceivedFrom(item.Series->GetInfo())) &&
            GetSeriesSaveStatus(item.Series->GetInfo()) == rqsvUnsaved) {
            directUnsaved = true;
            break;
        }
    bool save = false, close = false, markAccepted = false, answer = true;
    if (IsDatabaseConnected()) {
        const int result = docmsg::Show(Translate("Do you want to save the changes?"), docmsg::Warning,
                                        docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (result == docmsg::ResultYes)
            save = close = true;
        else if (result == docmsg::ResultNo)
            close = markAccepted = true;
        else
            answer = false;
    } else if (directUnsaved) {
        const int result =
            docmsg::Show(Translate("Changes you have made cannot be saved because connection to database is down. "
                                   "Captured images will be saved to temporary location so that they can be "
                                   "restored later."),
                         docmsg::Warning, docmsg::Ok | docmsg::Cancel);
        // The series are marked as accepted but not released here, unlike in the other branches
        // that allow closing.
        if (result == docmsg::ResultOk)
            markAccepted = true;
        else
            answer = false;
    } else {
        const int result =
            docmsg::Show(Translate("Changes you have made cannot be saved because connection to database is down. "
                                   "Do you want to close without saving?"),
                         docmsg::Warning, docmsg::Yes | docmsg::No);
        if (result == docmsg::ResultYes)
            close = markAccepted = true;
        else
            answer = false;
    }
    // Replaces the answer with the outcome of the save, so a failed save keeps the window open and
    // the series are not released below.
    if (save)
        answer = SaveImages(rqisoAutoStore);
    if (close && answer)
        for (const auto& item : Items)
            ReleaseSeries(item.Series);
    // Recorded in the series themselves, where the test at the start of this method finds it on
    // the next call.
    if (markAccepted)
        for (const auto& item : Items)
            SetSeriesClosingAccepted(StackSeriesXml(item.Series), true);
    return answer;
}

bool TRQStackImageDocument::CloseWithoutQuery()
{
    // Series are released while Items still lists them, before the base class and the form begin
    // to close.
    for (const auto& item : Items)
        ReleaseSeries(item.Series);
    TRQImageDocument::CloseWithoutQuery();
    CloseForm();
    return true;
}

void TRQStackImageDocument::ScrollImages(int steps)
{
    if (!HasActiveItem() || steps == 0)
        return;
    // Positive steps lead to lower indexes and the ends hold: from index 2, one step gives 1 and
    // five steps give 0. At an end the index stays the same, which SetActiveItem ignores.
    SetActiveItem(std::clamp(ActiveIndex - steps, 0, GetItemCount() - 1));
}

void TRQStackImageDocument::Clear()
{
    // Reset first, so events from views that are just being freed find the document unloaded and
    // are ignored by ViewImageModified.
    Loaded = false;
    Patient.Reset();
    ClearItems();
    ActiveIndex = -1;
    CursorInside = false;
    CursorPixel = {};
    CursorValue = 0;
    Progress = 0;
    Operation = 0;
    GroupGuid.clear();
}

// ---- deleting and moving ----

bool TRQStackImageDocument::DeleteImages(std::vector<std::string>& dropped, std::vector<std::string>& deleted,
                                         bool& closeForm)
{
    dropped.clear();
    deleted.clear();
    closeForm = false;
    // Nothing is deleted here; the lists tell the caller what to do. A series that was never saved
    // is only listed as dropped, as there is no stored record to delete.
    auto add = [&](const TRQImageStackItemInfo& item) {
        const std::string guid = RecordGuidText(item.Series);
        dropped.push_back(guid);
        if (GetSeriesSaveStatus(StackSeriesXml(item.Series)) != rqsvUnsaved)
            deleted.push_back(guid);
    };
    if (GetItemCount() < 2) {
        if (!HasActiveItem() ||
            docmsg::Show(Translate("Are you sure you want to delete selected image?"), docmsg::Confirmation,
                         docmsg::Yes | docmsg::No) != docmsg::ResultYes)
            return false;
        add(*ActiveItem());
        closeForm = true;
        return true;
    }
    int chosen = 0;
    const std::vector<std::string> choices = {Translate("Only active image"), Translate("All images in the stack")};
    if (docmsg::ShowWithOptions(Translate("What do you want to delete?"), docmsg::Confirmation,
                                docmsg::Ok | docmsg::Cancel, chosen, choices) != docmsg::ResultOk)
        return false;
    // Deleting only the active layer leaves closeForm false, since other layers remain to be
    // shown.
    if (chosen == 0) {
        add(*ActiveItem());
    } else {
        for (const auto& item : Items)
            add(item);
        closeForm = true;
    }
    return true;
}

// Saves what is not saved yet and lists the series to move; the move itself is left to the caller.
// The loop stops at the first failed save.
bool TRQStackImageDocument::MoveImagesToPatient(std::vector<std::string>& moved, bool& closeForm)
{
    moved.clear();
    closeForm = false;
    bool answer = true;
    for (std::size_t i = 0; i < Items.size() && answer; ++i) {
        const auto series = Items[i].Series;
        if (GetSeriesSaveStatus(StackSeriesXml(series)) != rqsvSaved)
            answer = DoImageSave(rqisoForce, series);
        moved.push_back(RecordGuidText(series));
    }
    // A partial list is thrown away, so a stack is reported as a whole or not at all.
    if (!answer) {
        moved.clear();
        return false;
    }
    closeForm = true;
    return true;
}

bool TRQStackImageDocument::CanMoveToStudy(IRQDocumentView* view, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&)
{
    return view && IsActiveView(view);
}

bool TRQStackImageDocument::MoveToStudy(IRQDocumentView* view, std::vector<std::string>& changedStudies,
                                        const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&)
{
    if (!HasActiveItem() || !IsActiveView(view) || !study.Get())
        return false;
    // The test covers the whole stack before the first move, so one read-only layer stops it while
    // everything is still in place.
    for (const auto& item : Items)
        if (IsSeriesReadOnly(StackSeriesXml(item.Series))) {
            docmsg::Show(Translate("Image is in read only state and cannot be moved."), docmsg::Warning,
                         docmsg::Ok);
            return false;
        }
    const std::string target = RecordGuidText(study);
    bool answer = true;
    for (auto& item : Items) {
        const std::string current = RecordGuidText(item.Study);
        if (GuidTextEqual(current, target))
            continue;
        // Both studies are noted for each layer that leaves its study, so entries can repeat: two
        // layers going from A to B add A, B, A, B. The list is not cleared here and may already
        // hold entries from the caller.
        changedStudies.push_back(current);
        changedStudies.push_back(target);
        const bool moved = MoveSeriesToStudy(item.Series, target, study, true);
        // The layer's record follows only a successful move, so it keeps naming the study the
        // series is really in. A failure does not stop the remaining layers.
        if (moved)
            item.Study = study;
        answer = answer && moved;
    }
    return answer;
}

// ---- queries ----

bool TRQStackImageDocument::GetSeriesGuids(std::vector<std::string>& guids)
{
    // The layers leave as a group of their own.
    NewGroupGuid();
    guids.clear();
    for (const auto& item : Items)
        guids.push_back(RecordGuidText(item.Series));
    return true;
}

bool TRQStackImageDocument::GetOpenSeries(std::vector<CSafePtr<CImageSeries>>& series)
{
    series.clear();
    for (const auto& item : Items)
        series.push_back(item.Series);
    return true;
}

bool TRQStackImageDocument::GetSeries(CSafePtr<CImageSeries>& series)
{
    series = GetQuerySeries();
    return series.Get() != nullptr;
}

bool TRQStackImageDocument::GetLastCapturedImageInfo(std::string& imageGuid, int& id)
{
    imageGuid.clear();
    id = 0;
    int index = -1;
    // The captured layer is looked up by GUID, so this also fails once that layer has been removed
    // from the stack.
    if (CapturedSeriesGuid.empty() || !FindItemBySeriesGuid(CapturedSeriesGuid, index))
        return false;
    const auto& item = Items[static_cast<std::size_t>(index)];
    if (!item.Image.Get() || !item.Series.Get())
        return false;
    int answer = 0;
    if (!GetDatabaseID(0, item.Series, answer))
        return false;
    id = answer;
    imageGuid = ::GetImageGuid(item.Image);
    return true;
}

// Lends out the layer with the given group and index. Outputs are emptied first and stay so when
// nothing matches. The view remains the property of this document, so the receiver must copy it
// and not free it.
bool TRQStackImageDocument::FindGroupImage(const std::string& group, int indexInGroup, IRQDocumentView*& view,
                                           CSafePtr<CStudy>& study, CSafePtr<CImageSeries>& series,
                                           CSafePtr<CImage>& image)
{
    view = nullptr;
    study.Reset();
    series.Reset();
    image.Reset();
    for (int i = 0; i < GetItemCount(); ++i) {
        auto& item = Items[static_cast<std::size_t>(i)];
        std::string guid;
        int index = 0, count = 0;
        GetImageGroup(StackImageXml(item.Image), guid, index, count);
        if (!GuidTextEqual(guid, group) || index != indexInGroup)
            continue;
        // The layer is brought up to date first, because the receiver copies it as it stands,
        // perhaps just before this window closes.
        CopyActiveViewSettings(i);
        UpdateImageXml(item.View);
        study = item.Study;
        series = item.Series;
        image = item.Image;
        view = item.View;
        return true;
    }
    return false;
}

bool TRQStackImageDocument::AddSeries(bool, CSafePtr<CImageSeries> series, CSafePtr<CStudy> study)
{
    int index = -1;
    // The first layer serves as the model for the new one. In an empty stack there is none, and
    // the layer starts with default settings.
    IRQDocumentView* first = GetItemCount() > 0 ? Items[0].View : nullptr;
    if (!InitNewItem(first, false, study, series, index))
        return false;
    // The new layer was appended at the end and moves to its place in the group. ActiveIndex is
    // stale until the lookup by GUID below, which makes the added layer the active one.
    std::sort(Items.begin(), Items.end(), [](const TRQImageStackItemInfo& a, const TRQImageStackItemInfo& b) {
        return IndexInGroup(a) < IndexInGroup(b);
    });
    int active = 0;
    if (!FindItemBySeriesGuid(RecordGuidText(series), active))
        active = 0;
    ActiveIndex = active;
    ShowActiveItem();
    UpdateLayout();
    return true;
}

bool TRQStackImageDocument::GetFormSizeForImage(int, TRQFormPoint& size, int, int, double zoomPercent)
{
    size = {};
    if (GetItemCount() == 0)
        return false;
    // The frame's members are used as border widths, not as coordinates. With two or more layers
    // the right border grows by the scroll bar.
    TRQFormRect frame = GetFormFrameRect();
    if (GetItemCount() >= 2)
        frame.Right += GetLayerScrollBarWidth();
    const TRQFormPoint largest = GetLargestImageSize();
    // For 2000 x 1000 pixels at 50 percent and borders of 8, 8, 30 and 8 (left, right, top,
    // bottom) the form becomes 1016 x 538.
    size.x = static_cast<int>(std::round(largest.x * zoomPercent * 0.01)) + frame.Left + frame.Right;
    size.y = static_cast<int>(std::round(largest.y * zoomPercent * 0.01)) + frame.Top + frame.Bottom;
    return true;
}

// ---- exports and copies ----

bool TRQStackImageDocument::GetWindowImage(CSafePtr<CImage>& image, int mode, bool withPatient)
{
    image.Reset();
    if (!HasActiveItem())
        return false;
    IRQDocumentView* view = ActiveView();
    UpdateImageXml(view);
    if (!view || !view->GetWindowImage(image, mode) || !image.Get())
        return false;
    // A picture of the window stands alone, so it must not pass as a member of the stack's group.
    if (image->info.Get())
        ClearImageGroup(image->info);
    if (withPatient)
        AddPatientReference(image, Patient);
    return true;
}

bool TRQStackImageDocument::ExportWindow()
{
    CSafePtr<CImage> image;
    if (!GetWindowImage(image, 0, false)) {
        DoError(TRQDocumentError("Cannot export image. Image may be too big.", 2, kStackImageComponent, "ExportWindow", "",
                                 false));
        return false;
    }
    return ExportImage(false, false, Patient, ActiveItem()->Study, ActiveItem()->Series, image);
}

// Opens the raw data of the active layer as a new image in the same study. It fails without an
// active view or when the view delivers no data.
bool TRQStackImageDocument::CreateImageCopy()
{
    if (!HasActiveItem() || !ActiveView())
        return false;
    UpdateImageXml(ActiveView());
    CSafePtr<CImage> copy;
    if (!ActiveView()->GetRawData(copy) || !copy.Get())
        return false;
    return OpenCopyOfImage(copy, ActiveItem()->Study, true);
}

// ---- information dialogs ----

namespace {

// Copies XML between the two images a view may hold. With true the original's XML goes to the
// working image, with false the other way round. If either image is missing, nothing is copied.
void CopyImageXml(IRQDocumentView* view, bool seriesToWorking)
{
    if (!view)
        return;
    CSafePtr<CImage> original = view->GetOriginalImage();
    CSafePtr<CImage> working = view->GetCurrentImage();
    if (!original.Get() || !working.Get())
        return;
    if (seriesToWorking)
        CopyStackInfoXml(original, working);
    else
        CopyStackInfoXml(working, original);
}

}  // namespace

bool TRQStackImageDocument::ExecuteSaveDialog(const CSafePtr<CImageSeries>& series, bool& changed)
{
    const bool accepted = TRQImageDocument::ExecuteSaveDialog(series, changed);
    int index = -1;
    // The dialog edits the series' image, so the working image is brought level. Without this the
    // view's older XML could be written back over the new entries at the next save.
    if (accepted && series.Get() && FindItemBySeriesGuid(RecordGuidText(series), index))
        CopyImageXml(Items[static_cast<std::size_t>(index)].View, true);
    return accepted;
}

// Common course of the dialogs on the active layer: update the XML, run the dialog, copy the XML
// to the other image of the view and save. A cancelled dialog is followed by neither the copy nor
// the save.
bool TRQStackImageDocument::RunActiveLayerDialog(const std::function<bool(TRQImageStackItemInfo&)>& dialog,
                                                 bool xmlChanged)
{
    NewGroupGuid();
    if (!HasActiveItem())
        return false;
    auto* item = ActiveItem();
    UpdateImageXml(item->View);
    const bool accepted = Loaded && dialog(*item);
    if (accepted) {
        // The flag names the side that holds the result of the dialog. Info and notes edit the
        // series' image and pass true; the DICOM dialog works on the layer's image and passes
        // false.
        CopyImageXml(item->View, xmlChanged);
        DoImageSave(rqisoForce | rqisoAutoStore, item->Series);
    }
    return accepted;
}

bool TRQStackImageDocument::EditImageInfo()
{
    return RunActiveLayerDialog(
        [this](TRQImageStackItemInfo& item) {
            bool changed = false;
            return ExecuteImageInfoDialog(item.Series, changed);
        },
        true);
}

bool TRQStackImageDocument::EditImageNotes()
{
    return RunActiveLayerDialog(
        [this](TRQImageStackItemInfo& item) {
            bool changed = false;
            return ExecuteImageNotesDialog(item.Series, changed);
        },
        true);
}

bool TRQStackImageDocument::ShowDicomInfo()
{
    return RunActiveLayerDialog(
        [this](TRQImageStackItemInfo& item) {
            return ExecuteDicomInfoDialog(item.Image, item.Series, item.Study, Patient);
        },
        false);
}

// ---- printing ----

namespace {

// Puts a record into the named section, replacing an older one of the same name so that only one
// remains.
void ReplaceReference(CXmlTreeNode& xml, const std::string& dataName, const std::string& recordName,
                      const std::string& recordXml)
{
    // The node name must stay spelled exactly like this. AddPatientReference uses the same name,
    // and another spelling would open a second section beside the existing one.
    tXmlTreeNodePtr& references = xml.GetOrAddChild("referencies");
    tXmlTreeNodePtr& data = references->GetOrAddChild(dataName);
    const tXmlTreeNodePtr old = data->GetChild(recordName);
    if (old.Get())
        data->RemoveNode(old);
    tXmlTreeNodePtr record(new CXmlTreeNode(recordName));
    record->ParseXml(recordXml);
    data->AppendNode(record);
}

}  // namespace

// Collects one picture with its XML for each layer that can be rendered. The settings copied from
// the active view stay on the layers afterwards. The result is false when there is no active view
// or no layer gave a picture.
bool TRQStackImageDocument::GetPrintImages(std::vector<TRQPrintImage>& images)
{
    images.clear();
    IRQDocumentView* active = ActiveView();
    if (!active)
        return false;
    for (int i = 0; i < GetItemCount(); ++i) {
        TRQImageStackItemInfo& item = Items[static_cast<std::size_t>(i)];
        if (!item.View)
            continue;
        // Every layer prints as the active one is shown.
        if (item.View != active)
            CopyViewSettings(item.View, active, true, true, true);
        // Each layer at the image's own resolution; a layer that cannot be
        // rendered is left out.
        TRQPrintImage print;
        if (!item.View->GetViewBitmap(print.Bitmap, true) || !print.Bitmap.Get())
            continue;
        UpdateImageXml(item.View);
        // Patient, study and series are added to this node, made for printing, and not to the
        // layer's own. A layer without XML still prints, with a bare image node that holds only
        // these references.
        CXmlTreeNode xml("image");
        if (item.Image.Get() && item.Image->info.Get())
            xml = CXmlTreeNode(*item.Image->info);
        if (Patient.Get())
            ReplaceReference(xml, "patient_data", "patient", Patient->GetXml());
        if (item.Study.Get())
            ReplaceReference(xml, "study_data", "study", item.Study->GetXml());
        if (item.Series.Get() && item.Series->GetInfo().Get())
            ReplaceReference(xml, "series_data", "image_series", item.Series->GetInfo()->GetXml());
        print.Xml = xml.GetXml();
        images.push_back(print);
    }
    return !images.empty();
}
