/*
 * Owns the elements of one print page, in millimetres, and arranges, prints and renders them. In
 * the free layout images keep their own position and size; in the grid layout each placed image is
 * fitted and centred in the slot its GridPosition names. Moves reported by an image come back
 * through ElementMoved, which may snap, swap or hide images. Header and footer heights reduce the
 * printable height, so headers and footers should be added before images are placed. An attached
 * view is told of elements added and removed, and PrintDocument, GetDicomBitmap and RenderPage
 * produce the output.
 */
#include "printing/PreviewDocument.h"

#include <algorithm>
#include <cmath>

#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "printing/PrintTarget.h"
#include "printing/RQBitmap.h"
#include "settings/Translator.h"

namespace {

// Converting a double outside the int range is undefined in C++, so the value is clamped first,
// and nan or infinity gives 0.
int Trunc(double value)
{
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -2.0e9, 2.0e9));
}

TImageElement* AsImage(TElement* element)
{
    return dynamic_cast<TImageElement*>(element);
}

}  // namespace

TPreviewDocument::TPreviewDocument(unsigned backgroundColor, IPrintCanvasFactory& factory)
    : BackgroundColor(backgroundColor), Factory(factory)
{
}

TPreviewDocument::~TPreviewDocument()
{
    // Elements leave through RemoveElement so that an attached view drops its pointer before the
    // element is deleted. The view must therefore still exist here or have been detached with
    // SetView(nullptr).
    while (!FElements.empty()) {
        std::unique_ptr<TElement> first(RemoveElement(FElements.front().get()));
    }
}

// True for the user's images alone: logos in the header or footer and the grid background are
// image elements too. Null gives false.
bool TPreviewDocument::IsPageImage(const TElement* element)
{
    return element && !element->IsHeaderFooter && !element->IsGridBackground &&
           dynamic_cast<const TImageElement*>(element) != nullptr;
}

// Hands the current elements over from the old view to the new one. Null detaches; setting the
// same view again does nothing, which avoids adding its elements twice.
void TPreviewDocument::SetView(IPreviewViewObserver* view)
{
    if (FView && FView == view) return;
    if (FView) {
        for (auto& element : FElements) FView->RemoveElement(element.get());
    }
    FView = view;
    if (FView) {
        for (auto& element : FElements) FView->AddElement(element.get());
    }
}

// Takes ownership of the element; the caller must not delete it afterwards.
void TPreviewDocument::AddElement(TElement* element)
{
    if (!element) return;
    FElements.emplace_back(element);
    if (FView) FView->AddElement(element);
}

// Gives ownership back to the caller, who has to delete the element. The view is told after the
// list has changed but while the object still exists. Returns null for an element that is not in
// the list.
TElement* TPreviewDocument::RemoveElement(TElement* element)
{
    auto it = std::find_if(FElements.begin(), FElements.end(), [&](const auto& e) { return e.get() == element; });
    if (it == FElements.end()) return nullptr;
    TElement* taken = it->release();
    FElements.erase(it);
    if (FView) FView->RemoveElement(taken);
    return taken;
}

// A set OnError handler receives silent errors as well; without one, silent errors are dropped and
// the others are shown.
void TPreviewDocument::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(error);
    } else if (!error.ErrorMessage.Silent) {
        ShowUserMessage(error.ErrorMessage.Type == 1 ? eUserMessageKind::Warning : eUserMessageKind::Error,
                        error.ErrorMessage.Message);
    }
}

// The margins are summed before the fraction is cut: 10.4 + 10.4 gives 20, so a 210 mm page has
// 190 mm.
double TPreviewDocument::PrintableWidth() const
{
    return PageWidth - std::trunc(LeftMargin + RightMargin);
}

double TPreviewDocument::PrintableHeight() const
{
    return PageHeight - std::trunc(TopMargin + BottomMargin) - FHeaderHeight - FFooterHeight;
}

void TPreviewDocument::SetPreviewUnits(TPreviewUnits units)
{
    PreviewUnits = units;
    for (auto& element : FElements) {
        if (IsPageImage(element.get())) AsImage(element.get())->Units = units;
    }
}

// Translates the physical width display between its free (1) and grid (2) form; a hidden one (0)
// stays hidden. Images are not rearranged here. SetGrid requires the grid layout, so this call has
// to come first.
void TPreviewDocument::SetLayoutType(TRQLayoutType type)
{
    LayoutType = type;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image) continue;
        if (type == LT_FREE_LAYOUT && image->PhysicalWidthMode == 2) image->PhysicalWidthMode = 1;
        if (type == LT_GRID_LAYOUT && image->PhysicalWidthMode == 1) image->PhysicalWidthMode = 2;
    }
}

TImageElement* TPreviewDocument::FindImage(int index) const
{
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (image && image->ImageIndex == index && !image->IsHeaderFooter && !image->IsGridBackground) return image;
    }
    return nullptr;
}

// Adds an image at its natural size, shrunk if it exceeds the printable area. False means nothing
// was added: a null record is refused silently, one without pixels with a warning.
bool TPreviewDocument::AddImage(const TRQBitmapPtr& bitmap, int index)
{
    const TRQBitmap* record = bitmap.Get();
    if (!record) return false;
    const CImage* picture = record->Bitmap.Get();
    if (!picture || picture->width == 0 || picture->height == 0) {
        ShowUserMessage(eUserMessageKind::Warning, Translate("An image without pixels cannot be printed."));
        return false;
    }
    auto element = std::make_unique<TImageElement>(BackgroundColor, index, *record, Factory);
    if (!element->GetPicture()) {
        ShowUserMessage(eUserMessageKind::Warning, Translate("An image without pixels cannot be printed."));
        return false;
    }
    // Each index shifts the image by 4 mm right and down so that new images do not cover one
    // another completely: index 2 starts 8 mm inside the margins.
    element->SetLeft(4.0 * index + LeftMargin);
    element->SetTop(FHeaderHeight + TopMargin + 4.0 * index);
    if (PrintableWidth() <= element->Width) element->SetWidth(PrintableWidth() - element->Left);
    if (PrintableHeight() <= element->Height) {
        const double h0 = element->Height;
        element->SetHeight(PrintableHeight());
        // The width follows the height to keep the proportions: an image 100 wide and 400 high,
        // cut to 250, becomes 62.5 wide.
        element->SetWidth(element->Width * element->Height / h0);
    }
    element->Units = PreviewUnits;
    // The handlers are attached after the first placement, so setting the start position cannot
    // reach ElementMoved. They capture this document, so the element must not outlive it.
    element->OnMoved = [this](TElement* e) { ElementMoved(e); };
    element->OnResized = [this](TElement* e) { ElementResized(e); };
    AddElement(element.release());
    return true;
}

void TPreviewDocument::FitImageToBox(TImageElement* element, double width, double height)
{
    std::unique_ptr<IPrintCanvas> screen = Factory.CreateScreenCanvas();
    element->FitToBox(*screen, width, height, TPreviewScreen::Resolution());
}

// Fits each visible page image to the whole printable area separately, so several images end up on
// top of each other at the same corner. The grid layout ignores the call because its slots
// determine the sizes.
void TPreviewDocument::FitToPage()
{
    if (LayoutType != LT_FREE_LAYOUT) return;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image || !image->Visible || image->IsHeaderFooter || image->IsGridBackground) continue;
        FitImageToBox(image, PrintableWidth(), PrintableHeight());
        image->SetLeft(LeftMargin);
        image->SetTop(FHeaderHeight + TopMargin);
    }
    if (FView) {
        FView->UpdateView();
        FView->UpdateComponents();
    }
}

void TPreviewDocument::MoveElementsToPage()
{
    if (LayoutType != LT_FREE_LAYOUT) return;
    // The images are collected first because moving one notifies the element and the view, and the
    // walk over FElements should not depend on what those do.
    std::vector<TElement*> list;
    for (auto& element : FElements) {
        if (AsImage(element.get()) && !element->IsHeaderFooter && !element->IsGridBackground) list.push_back(element.get());
    }
    for (TElement* element : list) MoveElementToPage(element);
}

// Brings an element back inside the margins by moving it and shrinks it only when it is too large.
// With a 297 mm page, 10 mm margins and no footer, an element at 50 with height 260 ends at 310
// and moves up to 27.
void TPreviewDocument::MoveElementToPage(TElement* element)
{
    if (!element) return;
    bool changed = false;
    if (PrintableWidth() < element->Width) {
        element->SetWidth(PrintableWidth());
        changed = true;
    }
    if (element->Left < LeftMargin) {
        element->SetLeft(LeftMargin);
        changed = true;
    }
    if (element->Left + element->Width > PageWidth - RightMargin) {
        element->SetLeft(PageWidth - RightMargin - element->Width);
        changed = true;
    }
    if (element->Top + element->Height > PageHeight - BottomMargin - FFooterHeight) {
        element->SetTop(PageHeight - BottomMargin - FFooterHeight - element->Height);
        changed = true;
    }
    // This follows the bottom check so that the top edge wins for an element that is too high; the
    // excess is then removed by the height limit below.
    if (element->Top < FHeaderHeight + TopMargin) {
        element->SetTop(FHeaderHeight + TopMargin);
        changed = true;
    }
    const double largestHeight = std::trunc(PrintableHeight());
    const double largestWidth = std::trunc(PrintableWidth());
    if (element->Height > largestHeight) {
        if (TImageElement* image = AsImage(element))
            FitImageToBox(image, largestWidth, largestHeight);
        else
            element->SetHeight(largestHeight);
        changed = true;
    }
    if (changed) {
        if (TImageElement* image = AsImage(element)) image->NotifyMoved();
        if (FView) FView->ElementModified(element);
    }
}

// In the free layout this just sets the flag. In the grid, showing also needs a slot and hiding
// gives it up; images already in the wanted state are left alone.
void TPreviewDocument::SetImageVisible(int index, bool visible)
{
    if (LayoutType == LT_FREE_LAYOUT) {
        for (auto& element : FElements) {
            TImageElement* image = AsImage(element.get());
            if (!image || image->ImageIndex != index || image->IsHeaderFooter || image->IsGridBackground) continue;
            image->Visible = visible;
            if (FView) FView->ElementModified(image);
        }
        return;
    }
    // The targets are collected beforehand, since showing one can hide another through the
    // recursive call below.
    std::vector<TImageElement*> targets;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (image && image->ImageIndex == index && IsPageImage(image)) targets.push_back(image);
    }
    for (TImageElement* image : targets) {
        if (visible && !image->Visible) {
            if (!FHasGrid || FGridSlots.empty()) {
                image->Visible = true;
                if (FView) FView->ElementModified(image);
                continue;
            }
            int target = -1;
            for (int s = 0; s < static_cast<int>(FGridSlots.size()); ++s) {
                if (!GetImageInGridPosition(s)) {
                    target = s;
                    break;
                }
            }
            // With all slots taken, the image in the last one makes room: in a 2 by 2 grid that is
            // slot 3. Its owner is told through ReportHidden, as the caller did not ask for that
            // change.
            if (target < 0) {
                target = static_cast<int>(FGridSlots.size()) - 1;
                if (TImageElement* evicted = GetImageInGridPosition(target)) {
                    // Cleared here because GetImageInGridPosition also finds hidden images, and
                    // the hiding branch leaves an already hidden image's slot untouched.
                    evicted->GridPosition = -1;
                    SetImageVisible(evicted->ImageIndex, false);
                    ReportHidden(evicted->ImageIndex);
                }
            }
            SetImageToGridPosition(image, target);
            image->Visible = true;
            // Placing the image notified the view while it was still hidden, so it is told again
            // once the flag is set.
            if (FView) FView->ElementModified(image);
        } else if (!visible && image->Visible) {
            image->Visible = false;
            image->GridPosition = -1;
            if (FView) FView->ElementModified(image);
        }
    }
}

// Used where the document itself hides an image, so that the caller can update its selection.
// Negative indices, which header, footer and background images carry, are not reported.
void TPreviewDocument::ReportHidden(int index)
{
    if (OnImageVisibility && index >= 0) OnImageVisibility(index, false);
}

// Scale and physical width are switched by a mode (0 hidden, 1 free layout, 2 grid), and the text
// argument is not used for them. Other items store their text, empty when hidden.
void TPreviewDocument::SetPropertiesVisible(int index, const std::string& text, bool visible, int item)
{
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image || image->ImageIndex != index || image->IsHeaderFooter || image->IsGridBackground) continue;
        const std::string value = visible ? text : std::string();
        if (item == II_SCALE) {
            image->ScaleMode = !visible ? 0 : (LayoutType == LT_GRID_LAYOUT ? 2 : 1);
        } else if (item == II_PHYSICAL_WIDTH) {
            image->PhysicalWidthMode = !visible ? 0 : (LayoutType == LT_GRID_LAYOUT ? 2 : 1);
        } else if (item >= 0 && item < IMAGE_INFORMATION_COUNT) {
            image->InfoTexts[static_cast<std::size_t>(item)] = value;
        }
        if (FView) {
            // A changed text changes the space the element needs: the free layout updates the
            // height, the grid fits the image into its slot again. An image without a slot has
            // position -1, for which the grid call does nothing.
            if (LayoutType == LT_FREE_LAYOUT) {
                image->UpdateHeight();
                FView->ElementModified(image);
            } else {
                SetImageToGridPosition(image, image->GridPosition);
            }
        }
    }
}

// In the free layout the scale resizes the image. In the grid it is only stored in GridScale, and
// the size on the page stays that of the slot.
void TPreviewDocument::SetImageScale(double scale, int index)
{
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image || image->ImageIndex != index || image->IsHeaderFooter || image->IsGridBackground) continue;
        if (LayoutType == LT_FREE_LAYOUT) {
            image->SetScale(scale);
        } else {
            image->GridScale = scale;
            if (FView) FView->ElementModified(image);
        }
    }
    if (LayoutType == LT_FREE_LAYOUT && FView) {
        FView->UpdateView();
        FView->UpdateComponents();
    }
}

double TPreviewDocument::GetImageScale(int index) const
{
    TImageElement* image = FindImage(index);
    if (!image) return 0.0;
    return LayoutType == LT_FREE_LAYOUT ? image->GetScale() : image->GridScale;
}

double TPreviewDocument::GetImagePhysicalWidth(int index) const
{
    TImageElement* image = FindImage(index);
    return image ? image->GetPhysicalWidth() : 0.0;
}

// The font must be set before measuring, because the height depends on it. The measured height is
// handed on explicitly so that AddHeaderFooter does not have to read it back from the element.
void TPreviewDocument::AddHFElement(const std::string& text, THFPositions position)
{
    if (text.empty()) return;
    auto element = std::make_unique<TTextElement>(BackgroundColor, text);
    element->SetFont(FHeaderFooterFont);
    double w = 0.0, h = element->Height;
    element->Measure(&w, &h, Factory);
    element->SetHeight(h);
    AddHeaderFooter(element.release(), position, h);
}

void TPreviewDocument::AddHFElement(const TRQBitmap* bitmap, THFPositions position)
{
    if (!bitmap || !bitmap->Bitmap.Get()) return;
    auto element = std::make_unique<TImageElement>(BackgroundColor, -1, *bitmap, Factory);
    if (!element->GetPicture()) return;
    AddHeaderFooter(element.release(), position);
}

// Takes ownership and places the element in one of three equal columns. Positions count in threes,
// so value 4 gives column 1; with 190 mm printable and a 10 mm margin it starts at 73.33. A
// negative measuredHeight means the element's own height is used.
void TPreviewDocument::AddHeaderFooter(TElement* element, THFPositions position, double measuredHeight)
{
    if (!element) return;
    element->SetMovable(false);
    element->Visible = true;
    element->IsHeaderFooter = true;
    const double third = PrintableWidth() * (1.0 / 3.0);
    const double needed = measuredHeight >= 0.0 ? measuredHeight : element->Height;
    // Limits a header or footer to 25 mm, so a tall logo cannot take up the page.
    const double h = needed > 25.0 ? 25.0 : needed;
    element->SetWidth(third);
    element->SetHeight(h);
    const int column = static_cast<int>(position) % 3;
    element->SetLeft(LeftMargin + column * third);
    element->Alignment = static_cast<std::uint8_t>(column);
    if (position <= HF_HEADER_RIGHT) {
        element->SetTop(TopMargin);
        // The tallest element sets the reserved height. It only grows while elements are added;
        // RemoveHFElements sets it back to 0.
        FHeaderHeight = std::max(FHeaderHeight, h);
    } else {
        element->SetTop(PageHeight - BottomMargin - h);
        FFooterHeight = std::max(FFooterHeight, h);
    }
    AddElement(element);
}

void TPreviewDocument::RemoveHFElements()
{
    // Walks backwards because each removal shifts the later elements down by one.
    for (std::size_t i = FElements.size(); i-- > 0;) {
        if (FElements[i]->IsHeaderFooter) {
            std::unique_ptr<TElement> taken(RemoveElement(FElements[i].get()));
        }
    }
    FHeaderHeight = 0.0;
    FFooterHeight = 0.0;
    if (FView) {
        FView->UpdateView();
        FView->UpdateComponents();
    }
}

void TPreviewDocument::SetHeaderFooterFont(const TPrintFont& font)
{
    FHeaderFooterFont = font;
    // Text in the background's colour would be invisible, so it is inverted: white on white
    // becomes black. The top byte is ignored in the comparison.
    if ((FHeaderFooterFont.Color & 0xFFFFFF) == (BackgroundColor & 0xFFFFFF))
        FHeaderFooterFont.Color = ~FHeaderFooterFont.Color & 0xFFFFFF;
    for (auto& element : FElements) {
        auto* text = dynamic_cast<TTextElement*>(element.get());
        if (text && text->IsHeaderFooter) text->SetFont(FHeaderFooterFont);
    }
}

// In the grid layout the centre of the dropped image decides its slot. Dropped outside the slots
// it returns to its old one, or is hidden if it had none. Dropped on an occupied slot, the two
// trade places; if the moved image had no slot, the occupant is hidden instead.
void TPreviewDocument::ElementMoved(TElement* element)
{
    TImageElement* image = AsImage(element);
    if (!image || image->IsHeaderFooter) return;
    if (LayoutType == LT_FREE_LAYOUT) {
        image->UpdateHeight();
        return;
    }
    const int target = GetGridIndexForPoint(Trunc(image->Left + image->Width * 0.5), Trunc(image->Top + image->Height * 0.5));
    if (target < 0) {
        if (image->GridPosition < 0) {
            SetImageVisible(image->ImageIndex, false);
            ReportHidden(image->ImageIndex);
        } else {
            SetImageToGridPosition(image, image->GridPosition);
        }
        return;
    }
    TImageElement* other = GetImageInGridPosition(target);
    if (other && other != image) {
        if (image->GridPosition < 0) {
            other->GridPosition = -1;
            SetImageVisible(other->ImageIndex, false);
            ReportHidden(other->ImageIndex);
        } else {
            SetImageToGridPosition(other, image->GridPosition);
        }
    }
    SetImageToGridPosition(image, target);
}

void TPreviewDocument::ElementResized(TElement* element)
{
    TImageElement* image = AsImage(element);
    if (!image || image->IsHeaderFooter || image->ImageIndex < 0) return;
    if (OnImageResized) OnImageResized(image->ImageIndex);
}

// ---- grid ----

void TPreviewDocument::SetGrid(int columns, int rows)
{
    if (columns <= 0 || rows <= 0 || LayoutType != LT_GRID_LAYOUT) return;
    // The old background and slots go first. UpdateGrid then needs the flag, the slot array and
    // the counts to compute the edges, and LayoutImagesToGrid needs those edges to fit the images.
    RemoveGrid();
    FHasGrid = true;
    FGridSlots.assign(static_cast<std::size_t>(columns) * rows, TGridSlot{0, 0, 1, 1});
    FGridColumns = columns;
    FGridRows = rows;
    UpdateGrid();
    LayoutImagesToGrid();
}

// The column and row counts and the images' GridPosition values stay as they are; the slot lookups
// return nothing while FHasGrid is false.
void TPreviewDocument::RemoveGrid()
{
    FGridSlots.clear();
    FHasGrid = false;
    for (std::size_t i = FElements.size(); i-- > 0;) {
        if (FElements[i]->IsGridBackground) {
            std::unique_ptr<TElement> taken(RemoveElement(FElements[i].get()));
            break;
        }
    }
}

// Recomputes the slot edges from the page size and margins, rebuilds the background picture and
// fits the placed images again. The image assignment does not change.
void TPreviewDocument::UpdateGrid()
{
    const double columnWidth = PrintableWidth() / FGridColumns;
    const double rowHeight = (PageHeight - std::trunc(TopMargin + BottomMargin)) / FGridRows;
    if (FHasGrid) {
        for (int j = 0; j < FGridRows; ++j) {
            for (int i = 0; i < FGridColumns; ++i) {
                TGridSlot& slot = FGridSlots[static_cast<std::size_t>(i + j * FGridColumns)];
                // Both edges use the same formula, so neighbouring slots meet without gap or
                // overlap. Four columns on 190 mm with a 10 mm margin give the edges 10, 57, 105,
                // 152 and 200.
                slot.Left = Trunc(i * columnWidth + LeftMargin);
                slot.Right = Trunc((i + 1) * columnWidth + LeftMargin);
                slot.Top = Trunc(j * rowHeight + TopMargin);
                slot.Bottom = Trunc((j + 1) * rowHeight + TopMargin);
            }
        }
    }
    for (auto& element : FElements) {
        if (element->IsGridBackground) {
            std::unique_ptr<TElement> taken(RemoveElement(element.get()));
            // The removal invalidates the loop's iterator, so the loop must end here.
            break;
        }
    }
    // The background: one pixel per millimetre, a white and light-grey
    // checkerboard of 14 mm squares with the slot lines dotted over it.
    const int w = std::max(1, Trunc(PageWidth)), h = std::max(1, Trunc(PageHeight));
    TDcmBitmapPixels pixels(w, h);
    auto set = [&](int x, int y, std::uint8_t v) {
        // Lines can fall on the first pixel past the picture, for example the last one when the
        // margin is 0; such points are skipped.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = pixels.Pixel(x, y);
        p[0] = p[1] = p[2] = v;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, ((x / 14) * 14 + (y / 14) * 14) / 14 % 2 ? 0xF0 : 0xFF);
    for (int r = 0; r <= FGridRows; ++r) {
        const int y = Trunc(r * rowHeight + TopMargin);
        for (int x = Trunc(LeftMargin); x < Trunc(FGridColumns * columnWidth + LeftMargin); x += 2) set(x, y, 0xC0);
    }
    for (int c = 0; c <= FGridColumns; ++c) {
        const int x = Trunc(c * columnWidth + LeftMargin);
        for (int y = Trunc(TopMargin); y < Trunc(FGridRows * rowHeight + TopMargin); y += 2) set(x, y, 0xC0);
    }
    auto background = std::make_unique<TImageElement>(BackgroundColor, -2, Factory.CreatePicture(pixels));
    background->SetLeft(0);
    background->SetTop(0);
    background->SetWidth(PageWidth);
    background->SetHeight(PageHeight);
    background->Visible = true;
    background->SetMovable(false);
    background->IsGridBackground = true;
    TElement* raw = background.release();
    // Inserted at the front instead of through AddElement, so that it comes before the images in
    // the list; the view has a separate call for it.
    FElements.insert(FElements.begin(), std::unique_ptr<TElement>(raw));
    if (FView) FView->AddBackgroundElement(raw);
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (IsPageImage(image) && image->GridPosition >= 0) SetImageToGridPosition(image, image->GridPosition);
    }
}

// Fills the slots in list order with the visible images and hides the rest: with five visible
// images and four slots, the fifth is hidden and reported. Earlier grid positions are overwritten,
// so a manual arrangement is lost.
void TPreviewDocument::LayoutImagesToGrid()
{
    if (!FHasGrid) return;
    int next = 0;
    std::vector<TImageElement*> images;
    for (auto& element : FElements) {
        if (IsPageImage(element.get())) images.push_back(AsImage(element.get()));
    }
    for (TImageElement* image : images) {
        if (image->Visible && next < static_cast<int>(FGridSlots.size())) {
            SetImageToGridPosition(image, next++);
        } else if (image->Visible) {
            image->GridPosition = -1;
            SetImageVisible(image->ImageIndex, false);
            ReportHidden(image->ImageIndex);
        } else {
            image->GridPosition = -1;
        }
    }
    if (FView) FView->UpdateComponents();
}

// Fits the image into the slot without moving whoever is already there; callers must free or swap
// the slot first. A slot outside the grid, including -1, does nothing. With a canvas and a
// positive resolution the fit uses those, otherwise the screen's.
void TPreviewDocument::SetImageToGridPosition(TImageElement* element, int slot, IPrintCanvas* canvas,
                                              double resolution)
{
    if (!element || slot < 0 || !FHasGrid || slot >= static_cast<int>(FGridSlots.size())) return;
    element->GridPosition = slot;
    const TGridSlot& s = FGridSlots[static_cast<std::size_t>(slot)];
    const double bw = s.Right - s.Left, bh = s.Bottom - s.Top;
    if (canvas && resolution > 0.0)
        element->FitToBox(*canvas, bw, bh, resolution);
    else
        FitImageToBox(element, bw, bh);
    // Centres the fitted image: 37 mm wide in a slot from 10 to 57, it starts at 15.
    element->SetLeft(s.Left + (bw - element->Width) * 0.5);
    element->SetTop(s.Top + (bh - element->Height) * 0.5);
    if (FView) FView->ElementModified(element);
}

int TPreviewDocument::GetGridIndexForPoint(int x, int y) const
{
    if (!FHasGrid) return -1;
    for (std::size_t i = 0; i < FGridSlots.size(); ++i) {
        const TGridSlot& s = FGridSlots[i];
        // The right and bottom edges are excluded, so a point on a shared edge belongs to one
        // slot: x = 57 in the example of four columns is in the second.
        if (x >= s.Left && x < s.Right && y >= s.Top && y < s.Bottom) return static_cast<int>(i);
    }
    return -1;
}

// Returns the first match in list order and does not look at Visible.
TImageElement* TPreviewDocument::GetImageInGridPosition(int slot) const
{
    if (slot < 0 || !FHasGrid || slot >= static_cast<int>(FGridSlots.size())) return nullptr;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (image && !image->IsHeaderFooter && !image->IsGridBackground && image->GridPosition == slot) return image;
    }
    return nullptr;
}

void TPreviewDocument::SetDicomScaleForAllImages(double scale)
{
    if (LayoutType != LT_GRID_LAYOUT) return;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image) continue;
        image->GridScale = scale;
        if (FView) FView->ElementModified(image);
    }
}

// ---- printing and bitmaps ----

bool TPreviewDocument::PrintDocument(IRQPrintTarget* printer)
{
    auto fail = [&](const char* text) {
        if (OnShowError) OnShowError(Translate(text));
        return false;
    };
    if (!printer) return fail("Error in printing. Invalid printer handle value.\nDocument could not be printed.");
    // Dots per inch divided by 25.4, that is dots per millimetre: 300 dpi gives about 11.81.
    const double r = printer->ResolutionX() * 0.03937007874015748;
    if (r <= 0.0)
        return fail("Error in printing. Could not retrieve the resolution of the printer.\nThe document could not be printed.");
    const int pw = printer->PhysicalWidth(), ph = printer->PhysicalHeight();
    const int tolerance = printer->SizeTolerance();
    // Compares in dots: at 300 dpi a 210 mm page needs about 2480. If OnAskYesNo is not set,
    // printing goes on without the question.
    if (PageWidth * r > pw + tolerance || PageHeight * r > ph + tolerance) {
        const std::string question = Translate(
            "The selected printer paper is smaller than the preview.\nAll Elements in the preview may not print "
            "correctly.\nDo you want to continue?");
        if (OnAskYesNo && !OnAskYesNo(question)) return false;
    }
    const int ox = printer->OffsetX(), oy = printer->OffsetY();
    if (!printer->BeginDocument(ProductName + " Print"))
        return fail("Error in printing. Could not start the print job.\nThe document could not be printed.");
    IPrintCanvas* canvas = printer->Canvas();
    if (!canvas) {
        // A job that cannot take a page is ended, not left open.
        printer->AbortDocument();
        return fail("Error in printing. Could not prepare the printer driver to accept data.\nThe document may not "
                    "have been printed.");
    }
    if ((BackgroundColor & 0xFFFFFF) != 0xFFFFFF) printer->FillSheet(BackgroundColor);
    for (auto& element : FElements) {
        if (!element->Visible) continue;
        // Element positions count from the sheet's edge, so the printer's offset is taken off. At
        // 300 dpi, 10 mm is 118.11 dots; with an offset of 50 the element starts at 68.
        element->Paint(*canvas, Trunc(element->Left * r - ox), Trunc(element->Top * r - oy), r);
    }
    if (!printer->EndPage()) {
        // The job is not ended as printed; it is abandoned, not left open.
        printer->AbortDocument();
        return fail("Error in printing. Could not end printing a page.\nThe document may not have been printed "
                    "correctly.");
    }
    if (!printer->EndDocument())
        return fail("Error in printing. Could not end the print job.\nThe document may not have been printed correctly.");
    return true;
}

// Renders one slot's image at its own pixel width where the limits allow it. Returns an empty
// pointer outside the grid layout, for a slot without a visible image, or when no bitmap could be
// made.
TDcmBitmapPtr TPreviewDocument::GetDicomBitmap(int column, int row)
{
    if (LayoutType != LT_GRID_LAYOUT || column < 0 || column >= FGridColumns || row < 0 || row >= FGridRows)
        return TDcmBitmapPtr();
    const int slot = column + row * FGridColumns;
    if (slot >= static_cast<int>(FGridSlots.size())) return TDcmBitmapPtr();
    TImageElement* element = GetImageInGridPosition(slot);
    if (!element || !element->Visible) return TDcmBitmapPtr();
    const TGridSlot& s = FGridSlots[static_cast<std::size_t>(slot)];
    // The width divides the resolution below, so a slot narrower than 1 mm is refused.
    if (s.Right - s.Left < 1) return TDcmBitmapPtr();
    {
        std::unique_ptr<IPrintCanvas> screen = Factory.CreateScreenCanvas();
        // Fits the image again at the bitmap's resolution instead of the screen's: 940 pixels in a
        // 47 mm slot are 20 per millimetre. The sizes read below depend on this fit.
        SetImageToGridPosition(element, slot, screen.get(),
                               static_cast<double>(element->GetBitmapWidth()) / (s.Right - s.Left));
    }
    TDcmBitmapPtr result(new TDcmBitmap);
    result->Position = TPoint{column, row};
    result->RequestedImageSize = element->GetScaledPhysicalWidth();
    int w = element->GetBitmapWidth();
    int h = Trunc(w * element->Height / element->Width);
    bool native = true;
    if (w > MaxDICOMWidth) {
        w = MaxDICOMWidth;
        h = Trunc(w * element->Height / element->Width);
        native = false;
    }
    // Checked after the width, using the height already reduced there. Reducing the height shrinks
    // the width further, so both limits hold at the end.
    if (h > MaxDICOMHeight) {
        h = MaxDICOMHeight;
        w = Trunc(h * element->Width / element->Height);
        native = false;
    }
    if (!native) {
        TRQError warning("Warning: The images have to be scaled down\nin order to print them.", 1, "uRQPreviewDocument",
                         "GetDicomBitmaps", "Bitmap too large for constraints", true);
        HandleErrorMessage(warning);
    }
    std::unique_ptr<IPrintBitmapCanvas> canvas = Factory.CreateBitmapCanvas(w, h, BackgroundColor);
    if (canvas) {
        element->Draw(*canvas, 0, 0, w / element->Width, native);
        result->Bitmap = canvas->TakeBitmap();
    }
    // Restores the fit for the screen. This has to run even if no canvas was created, which is why
    // the failure is tested afterwards.
    SetImageToGridPosition(element, slot);
    if (!result->Bitmap) return TDcmBitmapPtr();
    return result;
}

// The longer side gets its full limit and the other follows from the page's proportions; a square
// page is treated as portrait.
TDcmBitmapPtr TPreviewDocument::GetDicomBitmapPage()
{
    int w, h;
    if (PageWidth > PageHeight) {
        w = MaxDICOMWidth;
        h = Trunc(w * PageHeight / PageWidth);
    } else {
        h = MaxDICOMHeight;
        w = Trunc(h * PageWidth / PageHeight);
    }
    return RenderPage(w, h);
}

// The height follows from the page: a width of 1000 for 210 by 297 mm gives 1414.
TDcmBitmapPtr TPreviewDocument::GetDicomBitmapPage(int width)
{
    return RenderPage(width, Trunc(width * PageHeight / PageWidth));
}

// Paints the visible elements in list order, leaving out the grid background, which is an editing
// aid. The scale is pixels per millimetre from the width: 2100 pixels for 210 mm is 10, so an
// element at 12.34 starts at pixel 123. The negated page width test also refuses nan.
TDcmBitmapPtr TPreviewDocument::RenderPage(int w, int h)
{
    if (w <= 0 || h <= 0 || !(PageWidth > 0.0)) return TDcmBitmapPtr();
    std::unique_ptr<IPrintBitmapCanvas> canvas = Factory.CreateBitmapCanvas(w, h, BackgroundColor);
    if (!canvas) return TDcmBitmapPtr();
    const double r = w / PageWidth;
    for (auto& element : FElements) {
        if (!element->Visible || element->IsGridBackground) continue;
        element->Paint(*canvas, Trunc(element->Left * r), Trunc(element->Top * r), r);
    }
    TDcmBitmapPtr result(new TDcmBitmap);
    result->Bitmap = canvas->TakeBitmap();
    if (!result->Bitmap) return TDcmBitmapPtr();
    return result;
}

// Gives the second image the first one's width and puts it 10 mm to its right. On a 210 mm page a
// first image at 10 with width 90 leaves room, ending at 200; with width 100 the end would be 220,
// so the second is laid over it, shifted by 10 mm both ways. Nothing happens unless both are
// found.
void TPreviewDocument::SetImagesNearEachOther(int first, int second)
{
    TImageElement* a = nullptr;
    TImageElement* b = nullptr;
    for (auto& element : FElements) {
        TImageElement* image = AsImage(element.get());
        if (!image) continue;
        if (image->ImageIndex == first)
            a = image;
        else if (image->ImageIndex == second)
            b = image;
    }
    if (!a || !b) return;
    b->SetWidth(a->Width);
    b->UpdateHeight();
    const double e = a->Left + a->Width + 10.0;
    if (e + b->Width > PageWidth) {
        b->SetLeft(a->Left + 10.0);
        b->SetTop(a->Top + 10.0);
    } else {
        b->SetLeft(e);
        b->SetTop(a->Top);
    }
}
