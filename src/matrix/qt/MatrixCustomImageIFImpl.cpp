/*
 * Lets a whole matrix viewer be driven through the interface of a single image. A setting reaches
 * the cells in two ways: views that exist for shown cells get the call directly through their own
 * interface, and WriteOffscreen edits the stored XML of the other images and keeps the old XML for
 * undo. Interactive setters change the views at once and leave one pending operation, which
 * ApplyPendingOperation later writes to the remaining images. Reads come from the last selected
 * view or else the first usable one. Undo brings the views and the stored XML back together.
 */
#include "matrix/qt/MatrixCustomImageIFImpl.h"

#include <algorithm>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "processing/LutGenerator.h"
#include "view/RQCustomImage.h"
#include "view/qt/UberImage.h"

namespace
{
// Gives null both for a null view and for a view without a grayscale image, so callers need to
// test just the result before using the interface.
TRQCustomImageInterface* FaceOf(TRQUberImage* view)
{
    return view && view->GetGrayscaleImage() ? view->GetCustomImageInterface() : nullptr;
}

// Creates the two nodes when they do not exist yet, so a setting can be written to an image that
// never had one. The image and its info must be valid; WriteOffscreen and RestoreOffscreen check
// both before they get here.
tXmlTreeNodePtr ImageElement(const CSafePtr<CImage>& image)
{
    tXmlTreeNodePtr& processing = image->info->GetOrAddChild("image_processing");
    return processing->GetOrAddChild("image_element");
}

void WriteAttribute(const CSafePtr<CImage>& image, const char* name, const std::string& text)
{
    const tXmlTreeNodePtr element = ImageElement(image);
    element->SetModified(true);
    element->SetAttributeChildValue(name, text);
}

// Text that is absent or not recognised falls back to keeping contrast and brightness, so the
// caller always has a usable priority.
TWindowingPriority StoredPriority(const tXmlTreeNodePtr& element)
{
    bool found = false;
    const TWindowingPriority p = TextToWindowingPriority(element->GetAttributeChildValue("image_windowing_priority"), found);
    return found ? p : wpKeepContrastBrightness;
}
} // namespace

// The first test is a range over the enumeration, so it depends on the order in which the kinds
// are declared: a new kind placed between uotInvert and uotFreePreset would count as a matrix
// operation without any change here. Undo uses the answer to choose between undoing across the
// matrix and undoing in one view.
bool ZQMIsMatrixUndoOperation(TRQUndoOperationType type)
{
    return (type >= uotInvert && type <= uotFreePreset) || type == uotGamma || type == uotSqueeze ||
           type == uotQAWindowing || type == uotColorMapChange;
}

// ---- Targets and reads ----

bool TZQMMatrixCustomImageIFImpl::CommonLut() const
{
    // Without a viewer the answer is false, which makes the callers treat the images as having
    // separate LUTs.
    return FViewer && FViewer->GetCommonLutForAllImages();
}

// Picks the views an operation applies to. With ttAllOrSelected the common LUT widens the choice
// to all views, because a shared LUT cannot differ between cells: of nine views with two selected,
// nine are returned in common mode and two otherwise. Views without a grayscale image are left
// out, so callers may use the view's interface without testing for the image again.
std::vector<TRQUberImage*> TZQMMatrixCustomImageIFImpl::Targets(TTargets targets) const
{
    std::vector<TRQUberImage*> result;
    if (!FViewer)
        return result;
    const bool all = targets == ttEvery || (targets == ttAllOrSelected && CommonLut());
    for (TRQUberImage* view : FViewer->UberImages())
    {
        if (!view || !view->GetGrayscaleImage())
            continue;
        if (all || FViewer->GetSelected(FViewer->GetImageCellIndexByUberImage(view)))
            result.push_back(view);
    }
    return result;
}

// Runs the action on the chosen views in the viewer's order. The list is built before the loop, so
// a selection change made by an action does not alter which views are visited. Progress advances
// by one per view.
void TZQMMatrixCustomImageIFImpl::ForTargets(TTargets targets, const TViewAction& action)
{
    for (TRQUberImage* view : Targets(targets))
    {
        if (TRQCustomImageInterface* face = FaceOf(view))
            action(*face);
        FViewer->AdvanceProgress(1);
    }
}

// When a view was selected last, it alone decides the answer: if it has no grayscale image the
// result is null, and FirstFace is not tried. The first usable view serves only when nothing was
// selected.
TRQCustomImageInterface* TZQMMatrixCustomImageIFImpl::ReadFace() const
{
    if (!FViewer)
        return nullptr;
    if (TRQUberImage* active = FViewer->GetLastSelectedUberImage())
        return FaceOf(active);
    return FirstFace();
}

TRQCustomImageInterface* TZQMMatrixCustomImageIFImpl::FirstFace() const
{
    if (!FViewer)
        return nullptr;
    for (TRQUberImage* view : FViewer->UberImages())
        if (TRQCustomImageInterface* face = FaceOf(view))
            return face;
    return nullptr;
}

// ---- Images not shown ----

void TZQMMatrixCustomImageIFImpl::WriteOffscreen(bool all, TRQUndoOperationType kind, const TImageWriter& writer)
{
    // Changes the stored settings of images outside the visible range; the caller handles the
    // shown views itself. The writer gets a generator, the image, and a flag that tells whether
    // the generator must first load that image's own data. Callers need a valid FViewer, since it
    // is not tested here.
    const CSafePtr<CImageSeries> series = FViewer->GetSeries();
    if (!series.IsValid())
        return;
    const int first = FViewer->GetMatPanFirstVisibleImageIndex();
    const int last = FViewer->GetMatPanLastVisibleImageIndex();
    CLutGenerator generator;
    // The viewer may supply a pixel range for the generator; returning false says there is none.
    // Values above the largest int are cut to it, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    generator.OnGetPixelRange = [this](int& lo, int& hi) {
        long long a = 0, b = 0;
        if (!FViewer->UberImageRequestMinMaxPixelValue(a, b))
            return false;
        lo = int(std::min<long long>(a, 0x7FFFFFFF));
        hi = int(std::min<long long>(b, 0x7FFFFFFF));
        return true;
    };
    // A write limited to the selection never uses the shared histogram, even in common mode, so
    // both conditions are needed.
    const bool common = all && CommonLut();
    if (common)
    {
        // One histogram over the whole series.
        const CSafePtr<CImageSeries> source =
            FViewer->GetFilterOnTheFly() ? FViewer->GetSeriesForFiltering() : FViewer->GetFilteredSeriesProperty();
        CLutGenerator::TImageList images;
        if (source.IsValid())
            for (unsigned i = 0; i < source->GetImageCount(); ++i)
                images.push_back(source->GetImage(i));
        // Loaded once before the loop. The writers then get false as their last argument and leave
        // these images in the generator; loading a single image there would replace the
        // series-wide data.
        generator.SetImages(images, 0, false);
    }
    TOffscreenUndo undo;
    undo.Kind = kind;
    for (int cell = 0; cell < FViewer->Panel().GetCellCount(); ++cell)
    {
        // Cells 4 to 9 in view means that the loop writes cells 0 to 3 and 10 onwards. Writing a
        // shown cell here as well would add a second undo record for a change its view already
        // keeps.
        if (cell >= first && cell <= last)
            continue;
        if (!all && !FViewer->GetSelected(cell))
            continue;
        // Cells are in display order while the series has its own order, so the cell number must
        // be translated before it is used on the series. A cell without a matching series image is
        // skipped.
        const int index = FViewer->ImageStates().DisplayedToSeries(cell);
        if (index < 0 || index >= int(series->GetImageCount()))
            continue;
        const CSafePtr<CImage> image = series->GetImage(unsigned(index));
        if (!image.IsValid() || !image->info.IsValid())
            continue;
        // The old XML has to be taken before the writer runs, or undo would restore the new
        // settings. It is stored under the series index, not the cell number, so it still finds
        // its image after the display order changes.
        undo.Previous.emplace_back(index, ImageElement(image)->GetXml());
        writer(generator, image, !common);
        FViewer->AdvanceProgress(1);
    }
    // An operation that touched no image off screen leaves no record, so RestoreOffscreen may find
    // a different kind on top and then does nothing.
    if (!undo.Previous.empty())
        FOffscreenUndo.push_back(std::move(undo));
}

namespace
{
// A record write: the element's settings through the generator.
void RecordWrite(CLutGenerator& generator, const CSafePtr<CImage>& image, bool ownData,
                 const std::function<void(CLutGenerator&, const tXmlTreeNodePtr&)>& change)
{
    // The order matters: the image data goes in first when this image has its own LUT, then the
    // stored settings, then the change on top of them, and finally the result is written back to
    // the same element. Loading the XML after the change would overwrite it with the old values.
    tXmlTreeNodePtr element = ImageElement(image);
    if (ownData)
        generator.SetImage(image, false);
    generator.SetXml(element);
    change(generator, element);
    generator.GetXml(element);
}
} // namespace

bool TZQMMatrixCustomImageIFImpl::ApplyPendingOperation(const TRQUndoOperation* record, TZQMPendingOperationKind kind)
{
    if (!FViewer)
        return false;
    bool result = false;
    FViewer->StartProgress(2 * FViewer->Panel().GetCellCount());
    try
    {
        // Works on a copy, so the member can be reset below while the values are still in use.
        TZQMPendingViewOperation op = FPendingOperation;
        if (record)
            op.Kind = kind;
        bool all = CommonLut();
        using G = CLutGenerator;
        // Stays empty for kinds that do not go through the generator. The test after the switch
        // relies on that to tell LUT settings from pseudo-colour settings and from no pending
        // operation at all.
        std::function<void(G&, const tXmlTreeNodePtr&)> change;
        TRQUndoOperationType undoKind = uotContrast;
        switch (op.Kind)
        {
        case pokGamma:
            change = [v = op.Gamma](G& g, const tXmlTreeNodePtr&) { g.Gamma = v; };
            undoKind = uotGamma;
            break;
        case pokSqueeze:
            change = [v = op.Squeeze](G& g, const tXmlTreeNodePtr&) { g.SetSqueeze(v); };
            undoKind = uotSqueeze;
            break;
        case pokContrast:
            change = [v = op.Contrast](G& g, const tXmlTreeNodePtr&) { g.SetContrast(v); };
            undoKind = uotContrast;
            break;
        case pokBrightness:
            change = [v = op.Brightness](G& g, const tXmlTreeNodePtr&) { g.SetBrightness(v); };
            undoKind = uotBrightness;
            break;
        case pokAutoWindowWidthPercent:
            change = [v = op.AutoWindowWidthPercent](G& g, const tXmlTreeNodePtr&) { g.SetAutoWindowWidthPercent(v); };
            undoKind = uotAutoWindowing;
            break;
        case pokLogarithmOffset:
            change = [v = op.LogarithmOffset](G& g, const tXmlTreeNodePtr&) { g.SetLogarithmOffset(v); };
            undoKind = uotLogarithmOffset;
            break;
        case pokCB:
            // The pair is stored as X for contrast and Y for brightness, the same layout SetCB
            // writes.
            change = [v = op.CB](G& g, const tXmlTreeNodePtr&) {
                g.SetContrast(v.X);
                g.SetBrightness(v.Y);
            };
            undoKind = uotCB;
            break;
        default:
            break;
        }
        if (change)
        {
            WriteOffscreen(all, undoKind, [&](G& g, const CSafePtr<CImage>& image, bool own) {
                RecordWrite(g, image, own, change);
            });
            result = true;
        }
        else if (op.Kind >= pokPseudoColorWindowOffset && op.Kind <= pokPseudoColorWindow)
        {
            // Pseudo-colour windows are plain attributes, so the generator is not involved and
            // only selected cells are written, whatever the LUT mode. An offset kind writes just
            // the offset, a width kind just the width, and pokPseudoColorWindow writes both, X as
            // offset and Y as width. The range test before this needs the three kinds to be next
            // to each other in the enumeration.
            WriteOffscreen(false, uotColorMapChange, [&](G&, const CSafePtr<CImage>& image, bool) {
                if (op.Kind != pokPseudoColorWindowWidth)
                    WriteAttribute(image, "image_pseudocolor_window_offset",
                                   std::to_string(op.Kind == pokPseudoColorWindow ? op.PseudoColorWindow.X
                                                                                  : op.PseudoColorWindowOffset));
                if (op.Kind != pokPseudoColorWindowOffset)
                    WriteAttribute(image, "image_pseudocolor_window_width",
                                   std::to_string(op.Kind == pokPseudoColorWindow ? op.PseudoColorWindow.Y
                                                                                  : op.PseudoColorWindowWidth));
            });
            // Narrows the view update below to the selection, matching the cells just written.
            all = false;
            result = true;
        }
        if (result)
            for (TRQUberImage* view : Targets(all ? ttEvery : ttSelected))
            {
                // The interactive setters already gave the views their values, so here their XML
                // is only brought up to date. It has to happen before the LUT update that follows.
                view->UpdateImageXml();
                FViewer->AdvanceProgress(1);
            }
        // Clearing the kind makes a second call without a new adjustment do nothing and return
        // false.
        FPendingOperation.Kind = pokNone;
        if (result)
        {
            if (all)
                FViewer->UpdateLuts();
            else
                FViewer->Panel().UpdateCellLuts(false);
        }
    }
    catch (...)
    {
        // The pending kind is dropped on failure too, so a failing operation is not tried again by
        // the next call. EndProgress stands after the handler and runs on both paths.
        FPendingOperation.Kind = pokNone;
        FViewer->Error("Unknown error.", "ApplyPendingOperation", "", true);
    }
    FViewer->EndProgress();
    return result;
}

// ---- Immediate operations ----

void TZQMMatrixCustomImageIFImpl::ApplyBaseOperation(TBaseOperation operation, bool fromUndo)
{
    if (!FViewer)
        return;
    FViewer->StartProgress(4 * FViewer->Panel().GetCellCount());
    try
    {
        // The shown views come first: they either undo their newest step or take the operation,
        // and then refresh their XML. The stored records of the other images follow, and the LUTs
        // are updated last, when both sides hold the new settings.
        for (TRQUberImage* view : Targets(ttAllOrSelected))
        {
            if (fromUndo)
                view->Undo();
            else
                view->GetCustomImageInterface()->SetBaseOperation(operation);
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
        // On the undo path nothing is written off screen, since WriteOffscreen would push a new
        // undo record in the middle of an undo.
        if (!fromUndo)
            WriteOffscreen(CommonLut(), uotBaseOperation, [operation](CLutGenerator& g, const CSafePtr<CImage>& image,
                                                                      bool own) {
                RecordWrite(g, image, own, [operation](CLutGenerator& gen, const tXmlTreeNodePtr&) {
                    gen.SetBaseOperation(operation);
                });
            });
        FViewer->UpdateLuts();
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "ApplyBaseOperation", "", true);
    }
    FViewer->EndProgress();
}

// Follows the same steps as ApplyBaseOperation: views, then stored records unless undoing, then
// LUTs. The two unnamed int parameters are ignored.
void TZQMMatrixCustomImageIFImpl::ApplyWindowingPriority(TWindowingPriority priority, int, bool fromUndo, int)
{
    if (!FViewer)
        return;
    FViewer->StartProgress(4 * FViewer->Panel().GetCellCount());
    try
    {
        for (TRQUberImage* view : Targets(ttAllOrSelected))
        {
            if (fromUndo)
                view->Undo();
            else
                view->GetCustomImageInterface()->SetWindowingPriority(priority);
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
        if (!fromUndo)
            WriteOffscreen(CommonLut(), uotWindowingPriority,
                           [priority](CLutGenerator& g, const CSafePtr<CImage>& image, bool own) {
                               RecordWrite(g, image, own, [priority](CLutGenerator& gen, const tXmlTreeNodePtr&) {
                                   gen.SetWindowingPriority(priority);
                               });
                           });
        FViewer->UpdateLuts();
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "ApplyWindowingPriority", "", true);
    }
    FViewer->EndProgress();
}

// The viewer does the whole job for colour maps, including the undo, so no views or records are
// walked here. The map is not used when undoing.
void TZQMMatrixCustomImageIFImpl::ApplyColorMap(bool fromUndo, TColorMapPtr map)
{
    if (!FViewer)
        return;
    if (fromUndo)
        FViewer->UndoColorMap();
    else
        FViewer->SetColorMap(map);
}

// Inversion applies to all images, whatever the selection and the LUT mode, so the views are taken
// with ttEvery and the other records are written with the all flag set. It is stored as the
// attribute "1" or "0" and leaves the generator untouched.
void TZQMMatrixCustomImageIFImpl::ApplyInverted(bool inverted, bool fromUndo)
{
    if (!FViewer)
        return;
    FViewer->StartProgress(FViewer->Panel().GetSelectedCount());
    try
    {
        for (TRQUberImage* view : Targets(ttEvery))
        {
            if (fromUndo)
                view->Undo();
            else
                view->SetInverted(inverted);
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
        if (!fromUndo)
            WriteOffscreen(true, uotInvert, [inverted](CLutGenerator&, const CSafePtr<CImage>& image, bool) {
                WriteAttribute(image, "image_inverted", inverted ? "1" : "0");
            });
        FViewer->UpdateLuts();
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "ApplyInverted", "", true);
    }
    FViewer->EndProgress();
}

bool TZQMMatrixCustomImageIFImpl::SetLUTPresets(TRQImagePresetType preset)
{
    if (!FViewer)
        return false;
    FViewer->StartProgress(4 * FViewer->Panel().GetCellCount());
    try
    {
        for (TRQUberImage* view : Targets(ttAllOrSelected))
        {
            view->GetCustomImageInterface()->SetLUTPresets(preset);
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
        // The views apply the preset through their interface, while images without a view get it
        // through a generator that starts from their stored settings. RecordWrite does the loading
        // and the writing back.
        WriteOffscreen(CommonLut(), uotPreset, [preset](CLutGenerator& g, const CSafePtr<CImage>& image, bool own) {
            RecordWrite(g, image, own, [preset](CLutGenerator& gen, const tXmlTreeNodePtr&) {
                TRQCustomImage::ApplyLUTPresetToGenerator(gen, preset);
            });
        });
        FViewer->UpdateLuts();
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "SetLUTPresets", "", true);
    }
    FViewer->EndProgress();
    return false;
}

bool TZQMMatrixCustomImageIFImpl::ApplyFreeLUTPresets(bool fromUndo, TBaseOperation baseOperation, int priority,
                                                      int brightness, int contrast, int logarithmOffset, double gamma,
                                                      double squeeze, bool inverted, bool keepWindow)
{
    if (!FViewer)
        return false;
    FViewer->StartProgress(4 * FViewer->Panel().GetCellCount());
    try
    {
        for (TRQUberImage* view : Targets(ttAllOrSelected))
        {
            if (fromUndo)
                view->Undo();
            else
            {
                TRQCustomImageInterface* face = view->GetCustomImageInterface();
                face->SetFreeLUTPresets(baseOperation,
                                        priority < 0 ? face->GetWindowingPriority() : TWindowingPriority(priority),
                                        brightness, contrast, logarithmOffset, gamma, squeeze, inverted, keepWindow);
            }
            view->UpdateImageXml();
            FViewer->AdvanceProgress(1);
        }
        if (!fromUndo)
        {
            // With the common LUT the preset is computed once and its record
            // copied to the other images.
            tXmlTreeNodePtr shared;
            WriteOffscreen(CommonLut(), uotFreePreset, [&](CLutGenerator& g, const CSafePtr<CImage>& image, bool own) {
                tXmlTreeNodePtr element = ImageElement(image);
                // With separate LUTs own is true and each image is computed from its own data. In
                // common mode only the first image gets here, and its element then serves as the
                // source for the rest.
                if (own || !shared.IsValid())
                {
                    RecordWrite(g, image, own, [&](CLutGenerator& gen, const tXmlTreeNodePtr&) {
                        // The images off screen have no view to ask, so a negative priority is
                        // resolved from the stored element of the image itself.
                        const TWindowingPriority p =
                            priority < 0 ? StoredPriority(element) : TWindowingPriority(priority);
                        TRQCustomImage::ApplyFreeLUTPresetToGenerator(gen, baseOperation, p, brightness, contrast,
                                                                      logarithmOffset, gamma, squeeze, false,
                                                                      keepWindow);
                    });
                    shared = element;
                }
                else
                {
                    // A fresh generator carries the settings across: it reads the shared element
                    // and writes them into this image's element. The image keeps its own XML node,
                    // so a later change to one does not reach the other.
                    CLutGenerator copy;
                    copy.SetXml(shared);
                    copy.GetXml(element);
                }
            });
        }
        FViewer->UpdateLuts();
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "ApplyFreeLUTPresets", "", true);
    }
    FViewer->EndProgress();
    return false;
}

bool TZQMMatrixCustomImageIFImpl::SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority,
                                                    int brightness, int contrast, int logarithmOffset, double gamma,
                                                    double squeeze, bool inverted, bool keepContrastBrightness)
{
    return ApplyFreeLUTPresets(false, baseOperation, priority, brightness, contrast, logarithmOffset, gamma, squeeze,
                               inverted, keepContrastBrightness);
}

// Builds setters that act on the selection only. The views get the value and refresh their XML,
// then the selected images off screen get the attribute. Text is an expression pasted into the
// lambda, which is why it can refer to value; the lambda captures value by copy.
#define ZQM_PSEUDO_SETTER(Name, Type, Attribute, Text)                                                                 \
    void TZQMMatrixCustomImageIFImpl::Set##Name(Type value)                                                            \
    {                                                                                                                  \
        if (!FViewer)                                                                                                  \
            return;                                                                                                    \
        FViewer->StartProgress(FViewer->Panel().GetSelectedCount());                                                   \
        ForTargets(ttSelected, [value](TRQCustomImageInterface& face) { face.Set##Name(value); });                     \
        for (TRQUberImage* view : Targets(ttSelected))                                                                 \
            view->UpdateImageXml();                                                                                    \
        WriteOffscreen(false, uotColorMapChange, [value](CLutGenerator&, const CSafePtr<CImage>& image, bool) {        \
            WriteAttribute(image, Attribute, Text);                                                                    \
        });                                                                                                            \
        FViewer->EndProgress();                                                                                        \
    }
// This line produces SetPseudoColor, which stores the colour as a signed decimal number. The two
// visibility switches are stored as "1" or "0".
ZQM_PSEUDO_SETTER(PseudoColor, TColor, "image_pseudo_color", std::to_string(std::int32_t(value)))
ZQM_PSEUDO_SETTER(PseudoColorPhase, TPseudoColorPhase, "image_pseudocolor_phase", std::to_string(int(value)))
ZQM_PSEUDO_SETTER(PseudoColorsVisible, bool, "image_pseudocolors_visible", value ? "1" : "0")
ZQM_PSEUDO_SETTER(TransparentPseudoColors, bool, "image_transparent_pseudocolors", value ? "1" : "0")
#undef ZQM_PSEUDO_SETTER

void TZQMMatrixCustomImageIFImpl::SetColorMap(TColorMapPtr map)
{
    ApplyColorMap(false, map);
}

// ---- Interactive adjustments (written to the images not shown on release) ----

#define ZQM_PENDING(Name, Type, Scope, PendingKind, Field)                                                              \
    void TZQMMatrixCustomImageIFImpl::Set##Name(Type value)                                                            \
    {                                                                                                                  \
        if (FViewer)                                                                                                   \
            ForTargets(Scope, [value](TRQCustomImageInterface& face) { face.Set##Name(value); });                      \
        FPendingOperation.Field = value;                                                                               \
        FPendingOperation.Kind = PendingKind;                                                                          \
    }
// Each line produces a setter that changes the views at once and notes the value for
// ApplyPendingOperation. There is one Kind for all of them, so a second setter replaces the first:
// after SetGamma and then SetSqueeze only the squeeze is still pending. A change of adjustment
// therefore needs ApplyPendingOperation in between. The value is noted even without a viewer.
ZQM_PENDING(Gamma, Currency, ttAllOrSelected, pokGamma, Gamma)
ZQM_PENDING(Squeeze, Currency, ttAllOrSelected, pokSqueeze, Squeeze)
ZQM_PENDING(Contrast, int, ttAllOrSelected, pokContrast, Contrast)
ZQM_PENDING(Brightness, int, ttAllOrSelected, pokBrightness, Brightness)
ZQM_PENDING(LogarithmOffset, int, ttAllOrSelected, pokLogarithmOffset, LogarithmOffset)
ZQM_PENDING(AutoWindowWidthPercent, int, ttAllOrSelected, pokAutoWindowWidthPercent, AutoWindowWidthPercent)
ZQM_PENDING(PseudoColorWindowOffset, int, ttSelected, pokPseudoColorWindowOffset, PseudoColorWindowOffset)
ZQM_PENDING(PseudoColorWindowWidth, int, ttSelected, pokPseudoColorWindowWidth, PseudoColorWindowWidth)
ZQM_PENDING(PseudoColorWindow, TPoint, ttSelected, pokPseudoColorWindow, PseudoColorWindow)
#undef ZQM_PENDING

void TZQMMatrixCustomImageIFImpl::SetCB(int brightness, int contrast)
{
    if (FViewer)
        ForTargets(ttAllOrSelected, [=](TRQCustomImageInterface& face) { face.SetCB(brightness, contrast); });
    // The order is swapped on purpose of the pair's layout: SetCB(30, 70) stores X 70 for contrast
    // and Y 30 for brightness, as ApplyPendingOperation expects.
    FPendingOperation.CB = TPoint{contrast, brightness};
    FPendingOperation.Kind = pokCB;
}

// Reaches the selected views only and leaves the pending operation as it was, so nothing is
// written to images off screen by this call.
void TZQMMatrixCustomImageIFImpl::UpdateAutoWindowWidthFromContrast()
{
    if (FViewer)
        ForTargets(ttSelected, [](TRQCustomImageInterface& face) { face.UpdateAutoWindowWidthFromContrast(); });
}

// ---- Reads ----

#define ZQM_READ(Type, Name, Default)                                                                                  \
    Type TZQMMatrixCustomImageIFImpl::Get##Name()                                                                      \
    {                                                                                                                  \
        try                                                                                                            \
        {                                                                                                              \
            if (TRQCustomImageInterface* face = ReadFace())                                                            \
                return face->Get##Name();                                                                              \
        }                                                                                                              \
        catch (...)                                                                                                    \
        {                                                                                                              \
        }                                                                                                              \
        return Default;                                                                                                \
    }
// Each line produces a getter that asks the view chosen by ReadFace. Without such a view, or when
// the view throws, the caller gets the default in the last argument: a zoom of 100 percent, for
// example. A default is thus no proof that an image is present.
ZQM_READ(Currency, ZoomPercentage, CurrencyFromInt(100))
ZQM_READ(int, PseudoColorWindowOffset, 0)
ZQM_READ(int, PseudoColorWindowWidth, 0)
ZQM_READ(int, OriginalWidth, 0)
ZQM_READ(int, OriginalHeight, 0)
ZQM_READ(int, PanPosX, 0)
ZQM_READ(int, PanPosY, 0)
ZQM_READ(Currency, Gamma, 0)
ZQM_READ(Currency, Squeeze, 0)
ZQM_READ(TBaseOperation, BaseOperation, boLinear)
ZQM_READ(TRQImagePresetType, NearestPreset, 0)
ZQM_READ(TWindowingPriority, WindowingPriority, wpKeepContrastBrightness)
ZQM_READ(TColor, PseudoColor, TColor(0x1FFFFFFF))
ZQM_READ(TPseudoColorPhase, PseudoColorPhase, TPseudoColorPhase(0))
ZQM_READ(TLutPtr, BaseOperationLut, TLutPtr())
ZQM_READ(TLutPtr, CompleteLut, TLutPtr())
ZQM_READ(TLutPtr, WindowingGammaLut, TLutPtr())
ZQM_READ(TLutPtr, WindowingLut, TLutPtr())
ZQM_READ(TLutPtr, OriginalHistogram, TLutPtr())
ZQM_READ(TLutPtr, HistogramAfterBaseOp, TLutPtr())
ZQM_READ(TColorMapPtr, ColorMap, TColorMapPtr())
ZQM_READ(TPoint, PseudoColorWindow, TPoint{})
ZQM_READ(int, Contrast, 0)
ZQM_READ(int, Brightness, 0)
ZQM_READ(int, LogarithmOffset, 0)
ZQM_READ(int, AutoWindowWidthPercent, 0)
ZQM_READ(int, MinPixelValue, 0)
ZQM_READ(int, MaxPixelValue, 0)
ZQM_READ(int, MinPixValAfterBaseOperation, 0)
ZQM_READ(int, MaxPixValAfterBaseOperation, 0)
ZQM_READ(bool, PseudoColorsVisible, false)
ZQM_READ(bool, TransparentPseudoColors, true)
#undef ZQM_READ

bool TZQMMatrixCustomImageIFImpl::GetInverted()
{
    // Asks the view itself and not its interface, so unlike the reads above it accepts a view that
    // has no grayscale image. Without a last selected view the first non-null one answers, and
    // without any view the result is false.
    if (!FViewer)
        return false;
    TRQUberImage* view = FViewer->GetLastSelectedUberImage();
    if (!view)
        for (TRQUberImage* v : FViewer->UberImages())
            if (v)
            {
                view = v;
                break;
            }
    return view && view->GetInverted();
}

// The getter reads from the view ReadFace chooses, while the setter places the hook on the first
// usable view alone. A change applied to many views therefore calls the hook from one of them, not
// once per view. Setting a hook with no usable view has no effect and is not remembered for later.
#define ZQM_HOOK(Name)                                                                                                 \
    TNotifyEvent TZQMMatrixCustomImageIFImpl::GetOn##Name()                                                            \
    {                                                                                                                  \
        TRQCustomImageInterface* face = ReadFace();                                                                    \
        return face ? face->GetOn##Name() : TNotifyEvent();                                                            \
    }                                                                                                                  \
    void TZQMMatrixCustomImageIFImpl::SetOn##Name(TNotifyEvent hook)                                                   \
    {                                                                                                                  \
        if (TRQCustomImageInterface* face = FirstFace())                                                               \
            face->SetOn##Name(hook);                                                                                   \
    }
ZQM_HOOK(ImageDataChanged)
ZQM_HOOK(BaseOperationLutChanged)
ZQM_HOOK(BaseOperationLutChanged2)
ZQM_HOOK(WindowingLutChanged)
ZQM_HOOK(WindowingLutChanged2)
ZQM_HOOK(ColorLutChanged)
ZQM_HOOK(ColorLutChanged2)
ZQM_HOOK(ColorMapChanged)
ZQM_HOOK(BrightnessChanged)
ZQM_HOOK(ContrastChanged)
ZQM_HOOK(BaseOperationChanged)
ZQM_HOOK(LogarithmOffsetChanged)
ZQM_HOOK(WindowingPriorityChanged)
ZQM_HOOK(GammaChanged)
ZQM_HOOK(SqueezeChanged)
ZQM_HOOK(PseudoColorChanged)
ZQM_HOOK(PseudoColorTransparencyChanged)
ZQM_HOOK(PseudoColorWidthChanged)
#undef ZQM_HOOK

// ---- Stub interface: display, pan and zoom ----

TObject* TZQMMatrixCustomImageIFImpl::GetImageControl()
{
    return FViewer;
}

void TZQMMatrixCustomImageIFImpl::SetFitToView(bool fit)
{
    if (FViewer)
        FViewer->SetFitToView(fit);
}

bool TZQMMatrixCustomImageIFImpl::GetFitToView()
{
    // Without a viewer the answer is true.
    return !FViewer || FViewer->GetFitToView();
}

// Saves the first view's pan, and its zoom unless zoomMode is negative, in which case -1 goes to
// the viewer in place of a zoom. SetZoomPercentage passes 0 and the pan setters pass -1. Nothing
// is saved when the viewer's first view has no grayscale image, since Targets then starts with a
// different view.
void TZQMMatrixCustomImageIFImpl::StorePanPositions(int zoomMode)
{
    const std::vector<TRQUberImage*> views = Targets(ttEvery);
    if (views.empty() || FViewer->UberImages().empty() || views.front() != FViewer->UberImages().front())
        return;
    TRQCustomImageInterface* face = views.front()->GetCustomImageInterface();
    FViewer->StorePanPositions(face->GetPanPosX(), face->GetPanPosY(),
                               zoomMode < 0 ? Currency(-1) : face->GetZoomPercentage());
}

// Zoom is set on the views themselves, not through their interfaces. The stored values are read
// back from the first view, so this must come after the loop.
void TZQMMatrixCustomImageIFImpl::SetZoomPercentage(Currency percent)
{
    if (!FViewer)
        return;
    for (TRQUberImage* view : Targets(ttEvery))
    {
        view->SetZoomPercentage(percent);
        FViewer->AdvanceProgress(1);
    }
    StorePanPositions(0);
}

void TZQMMatrixCustomImageIFImpl::SetPanPosX(int x)
{
    if (!FViewer)
        return;
    // Pan applies to all views regardless of the selection, which keeps the cells showing the same
    // part of their slices.
    ForTargets(ttEvery, [x](TRQCustomImageInterface& face) { face.SetPanPosX(x); });
    Update();
    StorePanPositions(-1);
}

void TZQMMatrixCustomImageIFImpl::SetPanPosY(int y)
{
    if (!FViewer)
        return;
    ForTargets(ttEvery, [y](TRQCustomImageInterface& face) { face.SetPanPosY(y); });
    Update();
    // The value is read back from the first view instead of passing y on, so the panel gets what
    // that view really holds. An empty list becomes a null view, for which FaceOf returns null.
    if (TRQCustomImageInterface* face = FaceOf(FViewer->UberImages().empty() ? nullptr : FViewer->UberImages().front()))
        FViewer->Panel().SetPanY(face->GetPanPosY());
}

void TZQMMatrixCustomImageIFImpl::SetPanPosition(int x, int y)
{
    if (!FViewer)
        return;
    ForTargets(ttEvery, [x, y](TRQCustomImageInterface& face) { face.SetPanPosition(x, y); });
    Update();
    StorePanPositions(-1);
}

void TZQMMatrixCustomImageIFImpl::Update()
{
    if (FViewer)
        for (TRQUberImage* view : FViewer->UberImages())
            if (view)
                view->update();
}

bool TZQMMatrixCustomImageIFImpl::GetImageDimensionsForMinimizing(int& width, int& height)
{
    TRQUberImage* view = FViewer ? FViewer->GetLastSelectedUberImage() : nullptr;
    TRQCustomImageInterface* face = FaceOf(view);
    // When no usable view is selected the call is skipped, so width and height keep the caller's
    // values and the result is false.
    return face && face->GetImageDimensionsForMinimizing(width, height);
}

int TZQMMatrixCustomImageIFImpl::CalculateExpectedHeight(Currency zoom) const
{
    // Without a viewer the expected sizes are -1 and the expected zoom factors below are 0.
    return FViewer ? FViewer->CalculateExpectedHeight(zoom) : -1;
}

int TZQMMatrixCustomImageIFImpl::CalculateExpectedWidth(Currency zoom) const
{
    return FViewer ? FViewer->CalculateExpectedWidth(zoom) : -1;
}

Currency TZQMMatrixCustomImageIFImpl::CalculateExpectedZoomFactorByHeight(int height) const
{
    return FViewer ? FViewer->CalculateExpectedZoomFactorByHeight(height) : 0;
}

Currency TZQMMatrixCustomImageIFImpl::CalculateExpectedZoomFactorByWidth(int width) const
{
    return FViewer ? FViewer->CalculateExpectedZoomFactorByWidth(width) : 0;
}

void TZQMMatrixCustomImageIFImpl::SetCenterOfInterestForZooming(int x, int y)
{
    if (FViewer)
        ForTargets(ttEvery, [x, y](TRQCustomImageInterface& face) { face.SetCenterOfInterestForZooming(x, y); });
}

int TZQMMatrixCustomImageIFImpl::GetNewPseudoColorWindowOffset(int x, int y)
{
    // After a press, the offset is computed by the view that was pressed, even if another has been
    // selected since. If that view is gone the result is 0; the method does not fall back to
    // another view, whose coordinates would not fit x and y.
    if (FMouseDownSet)
    {
        // The clicked view may have been destroyed or replaced since.
        TRQUberImage* view = FMouseDownUberImage.data();
        if (!view)
            return 0;
        // A view can still exist after the viewer has stopped using it, so a non-null pointer is
        // not enough and it is also looked up in the current list.
        const auto& views = FViewer->UberImages();
        if (std::find(views.begin(), views.end(), view) == views.end())
            return 0;
        TRQCustomImageInterface* face = FaceOf(view);
        return face ? face->GetNewPseudoColorWindowOffset(x, y) : 0;
    }
    TRQCustomImageInterface* face = ReadFace();
    return face ? face->GetNewPseudoColorWindowOffset(x, y) : 0;
}

// ---- Mouse routing ----

TRQUberImage* TZQMMatrixCustomImageIFImpl::FindOwnerUberImage(TObject* sender) const
{
    // The sender is an image control inside a view, so the owner is found by comparing it with the
    // control each view's interface reports. Views without a grayscale image cannot match.
    if (!FViewer || !sender)
        return nullptr;
    for (TRQUberImage* view : FViewer->UberImages())
        if (TRQCustomImageInterface* face = FaceOf(view); face && face->GetImageControl() == sender)
            return view;
    return nullptr;
}

// Decides whether a view's mouse event reaches the user's hook. With the zoom or pan tool it
// passes for any cell, selected or not; with other tools the cell must be selected. An event from
// a control that belongs to no current view is dropped.
void TZQMMatrixCustomImageIFImpl::RouteMouse(TObject* sender, const std::function<void()>& call, bool down)
{
    TRQUberImage* view = FindOwnerUberImage(sender);
    if (!view)
        return;
    const TRQActiveTool tool = view->GetActiveTool();
    if (tool == rqatZoom || tool == rqatPan)
    {
        call();
        return;
    }
    // The pressed view is remembered before the selection test, so it is known to
    // GetNewPseudoColorWindowOffset even when the hook is not called. Zoom and pan presses have
    // returned already and leave the earlier view in place.
    if (down)
    {
        FMouseDownUberImage = view;
        FMouseDownSet = true;
    }
    if (FViewer->GetSelected(FViewer->GetImageCellIndexByUberImage(view)))
        call();
}

// Installs four handlers that send the view's events through RouteMouse. They look up the hook
// when an event arrives, so a hook replaced or cleared later takes effect without new handlers.
// They hold a plain pointer to this object, which must outlive them. The inner lambdas capture by
// reference, which works because RouteMouse runs them before it returns.
void TZQMMatrixCustomImageIFImpl::HookUberImage(TRQUberImage* view)
{
    TRQCustomImageInterface* face = FaceOf(view);
    if (!face)
        return;
    face->SetOnImageMouseDown([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RouteMouse(s, [&] { if (FOnMouseDown) FOnMouseDown(s, b, sh, x, y); }, true);
    });
    face->SetOnImageMouseUp([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RouteMouse(s, [&] { if (FOnMouseUp) FOnMouseUp(s, b, sh, x, y); }, false);
    });
    face->SetOnImageMouseMove([this](TObject* s, TShiftState sh, int x, int y) {
        RouteMouse(s, [&] { if (FOnMouseMove) FOnMouseMove(s, sh, x, y); }, false);
    });
    face->SetOnImageMouseWheel([this](TObject* s, int progress) {
        RouteMouse(s, [&] { if (FOnMouseWheel) FOnMouseWheel(s, progress); }, false);
    });
}

// The setter stores the hook first and then hooks all usable views. It covers the views that exist
// at that moment; one created afterwards needs its own HookUberImage call. Hooking a view again
// simply sets the four handlers anew.
#define ZQM_MOUSE(Name, Type, Field)                                                                                   \
    Type TZQMMatrixCustomImageIFImpl::GetOnImage##Name()                                                               \
    {                                                                                                                  \
        TRQCustomImageInterface* face = ReadFace();                                                                    \
        return face ? face->GetOnImage##Name() : Type();                                                               \
    }                                                                                                                  \
    void TZQMMatrixCustomImageIFImpl::SetOnImage##Name(Type hook)                                                      \
    {                                                                                                                  \
        Field = std::move(hook);                                                                                       \
        for (TRQUberImage* view : Targets(ttEvery))                                                                    \
        {                                                                                                              \
            HookUberImage(view);                                                                                       \
            FViewer->AdvanceProgress(1);                                                                               \
        }                                                                                                              \
    }
ZQM_MOUSE(MouseDown, TMouseEvent, FOnMouseDown)
ZQM_MOUSE(MouseUp, TMouseEvent, FOnMouseUp)
ZQM_MOUSE(MouseMove, TMouseMoveEvent, FOnMouseMove)
ZQM_MOUSE(MouseWheel, TMouseWheelEvent, FOnMouseWheel)
#undef ZQM_MOUSE

// ---- Undo ----

void TZQMMatrixCustomImageIFImpl::RestoreOffscreen(TRQUndoOperationType kind)
{
    // Only the newest record is considered, and only if its kind matches the step being undone. A
    // record of a different kind stays on the stack, because the operation being undone may have
    // changed shown images alone and left no record.
    if (FOffscreenUndo.empty() || FOffscreenUndo.back().Kind != kind)
        return;
    // Moved out before the pop, which destroys the element on the stack. The record is used up
    // from here on, even if the series turns out to be invalid.
    const TOffscreenUndo undo = std::move(FOffscreenUndo.back());
    FOffscreenUndo.pop_back();
    const CSafePtr<CImageSeries> series = FViewer->GetSeries();
    if (!series.IsValid())
        return;
    for (const auto& [index, xml] : undo.Previous)
    {
        // The series may have changed since the record was made, so the index and the image are
        // checked again before the old XML is parsed back.
        if (index < 0 || index >= int(series->GetImageCount()))
            continue;
        const CSafePtr<CImage> image = series->GetImage(unsigned(index));
        if (image.IsValid() && image->info.IsValid())
            ImageElement(image)->ParseXml(xml, false);
    }
}

bool TZQMMatrixCustomImageIFImpl::UndoInViews(TRQUndoOperationType kind)
{
    // Every view whose newest step is this operation undoes it.
    try
    {
        // Goes through all views and not just the selected ones, since the selection may have
        // changed after the operation. A view whose newest step is of another kind is left alone,
        // so it does not lose an unrelated change.
        for (TRQUberImage* view : Targets(ttEvery))
        {
            TRQUndoSource source{};
            TRQUndoOperationType type{};
            TFilterOperationType filterType{};
            std::string caption;
            std::int64_t stamp = 0;
            if (view->GetLastUndoInfo(source, type, caption, stamp, filterType) && type == kind)
            {
                view->Undo();
                view->UpdateImageXml();
            }
            FViewer->AdvanceProgress(1);
        }
    }
    catch (...)
    {
        FViewer->Error("Unknown error.", "UndoInViews", "", true);
    }
    return true;
}

bool TZQMMatrixCustomImageIFImpl::Undo()
{
    if (!FViewer)
        return false;
    // Compares the newest filter step with the newest view step and undoes the later of the two.
    TRQUberImage* latest = FViewer->GetUberImageWithLatestUndo();
    TRQUndoSource source{};
    TRQUndoOperationType type{};
    TFilterOperationType filterType{};
    std::string caption;
    std::int64_t viewStamp = 0;
    // A time stamp of 0 stands for no view step, both when no view has one and when its details
    // cannot be read.
    if (!latest || !latest->GetLastUndoInfo(source, type, caption, viewStamp, filterType))
        viewStamp = 0;
    switch (ZQMNewestUndo(FViewer->FilterUndoStack().LatestTimeStamp(), viewStamp))
    {
    case zqmusFilter:
        return FViewer->UndoPreviousFilterIfAny();
    case zqmusView:
        break;
    default:
        return false;
    }
    // Operations that belong to one view are undone there, and the other cells are not touched.
    if (!ZQMIsMatrixUndoOperation(type))
        return latest->Undo();
    // A quality-assurance windowing has no matrix-wide undo.
    if (type == uotQAWindowing)
        return false;
    // An adjustment still waiting is dropped, or a later ApplyPendingOperation would write to the
    // images off screen what is being undone here.
    FPendingOperation.Kind = pokNone;
    FViewer->StartProgress(FViewer->Panel().GetCellCount());
    if (type == uotColorMapChange)
        ApplyColorMap(true, {});
    else
    {
        // Stored records and views are both put back before UpdateLuts, so the LUTs are computed
        // from the restored settings.
        RestoreOffscreen(type);
        UndoInViews(type);
        FViewer->UpdateLuts();
    }
    FViewer->EndProgress();
    return true;
}
