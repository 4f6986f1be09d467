// The form manager's answers to the events of the document forms: closing,
// busy and error reports, notifications handed on to the container, and the
// small queries the forms make.

#include "shell/RQFormManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "settings/ValueConversions.h"

void TRQFormManager::BindFormEvents(IRQDocumentForm* form)
{
    if (form) {
        form->BindFormEvents(this);
    }
}

// Settles the series of the closing form one by one (unlock, closed notice, word to the other
// forms) and then remembers the form's placement. A null sender or one of kind rqfkNone is
// ignored, and a form that gives no series list still has its placement recorded.
void TRQFormManager::FormClose(IRQDocumentForm* sender)
{
    if (!sender || sender->GetFormKind() == rqfkNone) {
        return;
    }
    std::vector<CSafePtr<CImageSeries>> list;
    if (sender->GetSeriesList(list)) {
        for (const CSafePtr<CImageSeries>& series : list) {
            if (!series.Get()) {
                continue;
            }
            const std::string guid = series->GetGuid().GetString();
            // The list is taken anew for each series, so forms opened or closed by the handlers of
            // the previous series are accounted for. Entries can be null and are checked before
            // use.
            std::vector<TRQGuardedPtr<IRQDocumentForm>> others = GuardedDocumentForms(Area);
            // A database series stays locked while another form shows it.
            if (GetSeriesReceivedFrom(series->GetInfo()) == rqcsDatabase) {
                // The sender may still be among the children, so it must be left out or it would
                // keep its own series locked. With two forms showing the same series, closing the
                // first unlocks nothing and closing the second unlocks it.
                bool shownElsewhere = std::any_of(others.begin(), others.end(), [&](const auto& other) {
                    IRQDocumentForm* form = other.Get();
                    return form && form != sender && form->ShowsItem(guid);
                });
                if (!shownElsewhere && OnUnlockSeries) {
                    OnUnlockSeries(series);
                }
            }
            // Unlike the unlocking, this is reported for a series from any source, even while
            // another form still shows it.
            if (OnSeriesClosed) {
                OnSeriesClosed(series);
            }
            // Only a closing image form tells the other forms that the series is gone; other kinds
            // close without this notice.
            if (sender->GetFormKind() == rqfkImage) {
                for (const auto& other : others) {
                    IRQDocumentForm* form = other.Get();
                    if (form && form != sender) {
                        form->SeriesClosed(guid);
                    }
                }
            }
        }
    }
    // The next form of a panorama, projection or reconstruction opens where
    // and how large the last one was.
    PlacementGroup group = GroupOfType(sender->GetImageType());
    // Forms of the general group leave the stored positions and zooms untouched.
    if (group != pgGeneral) {
        int left = 0;
        int top = 0;
        sender->GetPosition(left, top);
        CascadePosition[group] = {left, top};
        // The zoom is kept as a whole number, rounded to the nearest: 66.6 is stored as 67.
        int zoom = static_cast<int>(std::lround(sender->GetZoom()));
        if (group == pgPanorama) {
            PanoramaZoom = zoom;
        } else if (group == pgProjection) {
            // The last branch takes whatever group is left, so a new placement group needs a
            // branch of its own or it would overwrite the reconstruction zoom.
            ProjectionZoom = zoom;
        } else {
            ReconstructionZoom = zoom;
        }
    }
}

void TRQFormManager::FormCloseQuery(IRQDocumentForm* sender, bool& canClose) const
{
    (void)sender;
    // The answer can only be withdrawn here, never granted: a false that came in stays false.
    // Without a State object, the incoming answer stands.
    canClose = canClose && !(State && State->GetSavingAllImages());
}

void TRQFormManager::FormClosing(IRQDocumentForm* sender)
{
    // The sender is not filtered out, so UnlinkForm has to cope with being given the form itself.
    for (const auto& entry : GuardedDocumentForms(Area)) {
        if (IRQDocumentForm* form = entry.Get()) {
            form->UnlinkForm(sender, true);
        }
    }
    if (!State) {
        return;
    }
    // The cast gives null both when no form is active and when the active one is not a document
    // form; in either case the stored pointer is left alone. A form that is still receiving a
    // capture also stays active.
    auto* capture = dynamic_cast<IRQDocumentForm*>(State->GetActiveFmsForm());
    if (capture && capture->GetFormKind() == rqfkFMS && !capture->IsReceivingCapture()) {
        State->SetActiveFmsForm(nullptr);
    }
}

void TRQFormManager::FormBusyStart(IRQDocumentForm* sender)
{
    if (OnBusyStart) {
        OnBusyStart(sender);
    }
}

void TRQFormManager::FormBusyEnd(IRQDocumentForm* sender)
{
    if (OnBusyEnd) {
        OnBusyEnd(sender);
    }
}

void TRQFormManager::FormError(IRQDocumentForm* sender, TRQError& error)
{
    (void)sender;
    // The error is passed by reference, so changes the handler makes to it are visible to the form
    // that raised it.
    if (OnError) {
        OnError(error);
    }
}

void TRQFormManager::FormImageModified(IRQDocumentForm* sender, int changeCode)
{
    if (OnImageModified) {
        OnImageModified(sender, changeCode);
    }
}

void TRQFormManager::FormActiveChanged(IRQDocumentForm* sender)
{
    if (OnActiveChanged) {
        OnActiveChanged(sender);
    }
}

void TRQFormManager::FormActionStateChanged(IRQDocumentForm* sender)
{
    // Only the form that is active in the area may refresh the actions; otherwise a change in a
    // background form would make them follow the wrong window.
    if (sender && Area && Area->GetActiveForm() == sender && OnUpdateActions) {
        OnUpdateActions(sender);
    }
}

void TRQFormManager::FormStateChanged(IRQDocumentForm* sender, int changeCode)
{
    if (OnStateChanged) {
        OnStateChanged(sender, changeCode);
    }
}

void TRQFormManager::FormActiveToolChanged(IRQDocumentForm* sender, int tool)
{
    if (OnActiveToolChanged) {
        OnActiveToolChanged(sender, tool);
    }
}

void TRQFormManager::FormCheckCaptureSources(IRQDocumentForm* sender, bool& result,
                                             const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    result = false;
    if (OnCheckCaptureSources) {
        OnCheckCaptureSources(result, series);
    }
}

void TRQFormManager::FormActivateRequest(IRQDocumentForm* sender) { ActivateIfChild(sender); }

// Collects the operations by asking for index 0, 1, 2 and so on until the handler leaves handled
// false. A handler that answers indexes 0 and 1 is called three times and gives a list of two. It
// must refuse some index, because nothing else ends the loop.
void TRQFormManager::FormGetAutoOperations(IRQDocumentForm* sender, int modality, std::vector<unsigned char>& list)
{
    (void)sender;
    list.clear();
    if (!OnGetAutoOperation) {
        return;
    }
    for (int index = 0;; ++index) {
        // Both answers are reset for each index, so a handler that does nothing ends the list
        // instead of repeating the previous operation.
        unsigned char operation = 0;
        bool handled = false;
        OnGetAutoOperation(modality, index, operation, handled);
        if (!handled) {
            return;
        }
        list.push_back(operation);
    }
}

void TRQFormManager::FormReleaseImages(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    if (OnReleaseImages) {
        OnReleaseImages(series);
    }
}

// Gives a fixed pixel size by image type, the same in both directions. A null image counts as
// rqitUnknown and gets the 0.07 of the default branch.
void TRQFormManager::FormGetPixelSize(IRQDocumentForm* sender, const CSafePtr<CImage>& image, double& width,
                                      double& height)
{
    (void)sender;
    TRQImageType type = image.Get() ? GetImageModality(image->info) : rqitUnknown;
    switch (type) {
    case rqitPanorama:
        width = 0.0692308;
        break;
    case rqitCephalo:
        width = 0.0789474;
        break;
    case rqitIntra:
        width = 0.039;
        break;
    case rqitPhoto: {
        // The longer side of a photo is taken to span 150, so 3000 x 2000 pixels give 150 / 3000 =
        // 0.05. An image with both sides zero gets the default, which avoids the division by zero.
        unsigned largest = std::max(image->width, image->height);
        width = largest > 0 ? 150.0 / largest : 0.07;
        break;
    }
    case rqitProjection:
        width = 0.096;
        break;
    case rqitReconstruction:
        width = 0.234375;
        break;
    case rqitCBCTVolume:
    case rqitCBCTScout:
        width = 0.2;
        break;
    default:
        width = 0.07;
        break;
    }
    height = width;
}

void TRQFormManager::FormGetProductNameAndVersion(IRQDocumentForm* sender, std::string& text) const
{
    (void)sender;
    text = ProductText;
}

void TRQFormManager::FormShowFullScreen(IRQDocumentForm* sender, const CSafePtr<CImage>& picture, bool& result)
{
    result = OnShowFullScreen ? OnShowFullScreen(sender, picture) : false;
}

void TRQFormManager::FormGetFilterDisplayName(IRQDocumentForm* sender, const std::string& filterName,
                                              std::string& displayName) const
{
    (void)sender;
    // The left text is compared as a whole, ignoring case, so "sharpen UM" does not catch "sharpen
    // UM 2" and the order of the rows does not matter. The right text is the action whose hint
    // becomes the display name.
    static const std::pair<const char*, const char*> kFilters[] = {
        {"noise reduction filter", "ActionFilterNoiseReduction"},
        {"horizontal edge detection filter", "ActionFilterEdgeDetectHorz"},
        {"vertical edge detection filter", "ActionFilterEdgeDetectVert"},
        {"diagonal (\\) edge detection filter", "ActionFilterEdgeDetectDiag1"},
        {"diagonal (/) edge detection filter", "ActionFilterEdgeDetectDiag2"},
        {"all direction edge detection filter", "ActionFilterEdgeDetectAll"},
        {"sharpen 1", "ActionFilterSharpening5x5"},
        {"sharpen 2", "ActionFilterSharpening7x7"},
        {"sharpen 3", "ActionFilterSharpening9x9"},
        {"sharpen 4", "ActionFilterSharpening11x11"},
        {"emboss filter", "ActionFilterEmboss"},
        {"median filter", "ActionFilterMedian"},
        {"sharpen UM", "ActionFilterUnsharpMasking"},
        {"sharpen UM 2", "ActionFilterUnsharpMasking2"},
        {"sharpen UM 3", "ActionFilterUnsharpMasking3"},
    };
    for (const auto& [text, action] : kFilters) {
        if (SameTextIgnoringCase(filterName, text)) {
            // A known filter with no hint event assigned gives an empty name; only unknown filters
            // fall through to their own name below.
            displayName = OnGetActionHint ? OnGetActionHint(action) : std::string();
            return;
        }
    }
    displayName = filterName;
}

void TRQFormManager::FormImagesStored(IRQDocumentForm* sender, const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    // The sender gets the refresh too if it is among the area's forms. Entries are checked one at
    // a time, since a refresh may change which forms exist.
    for (const auto& entry : GuardedDocumentForms(Area)) {
        if (IRQDocumentForm* form = entry.Get()) {
            form->StoredSeriesRefresh(series);
        }
    }
}

void TRQFormManager::FormUpdateStatusView(IRQDocumentForm* sender)
{
    (void)sender;
    if (OnUpdateStatusView) {
        OnUpdateStatusView();
    }
}

void TRQFormManager::FormApplyImageDefaults(IRQDocumentForm* sender, IRQImageDefaultsView* view)
{
    if (OnApplyImageDefaults) {
        OnApplyImageDefaults(sender, view);
    }
}

void TRQFormManager::FormGetImageDisplayDefaults(IRQDocumentForm* sender, bool initializing,
                                                 const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image,
                                                 TRQImageDisplayDefaults& defaults)
{
    // With no handler, the defaults stay as the caller filled them in, so the caller must pass
    // usable ones.
    if (OnGetImageDisplayDefaults) {
        OnGetImageDisplayDefaults(sender, initializing, series, image, defaults);
    }
}

void TRQFormManager::FormBuildPopupMenu(IRQDocumentForm* sender, IRQPopupMenu* popup, const std::string& area)
{
    if (OnBuildPopupMenu) {
        OnBuildPopupMenu(sender, popup, area);
    }
}
