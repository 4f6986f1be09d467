// The full-mouth series window importing images into its slots, reloading
// a series its slots show, and its answers about the last captured image
// and the series it shows.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "fullmouth/FMSFormRules.h"
#include "fullmouth/qt/RQTemplate.h"
#include "fullmouth/qt/TemplateSlot.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "shell/RQFormManager.h"
#include "view/qt/UberImage.h"

// Slots are filled and queried through FullMouthSeries, which owns the template and the list of
// views. Both import paths end in its AddImageToSlot, and the buttons are updated only once that
// succeeds. The answers start from a series guid, look up the view showing it, and read from that
// view's series.
bool TRQFMSForm::ImportToSelectedSlot()
{
    TRQTemplateSlot* slot = FullMouthSeries->LastPopupSlot;
    // LastPopupSlot is set when the right button is released over a slot with popup menus enabled,
    // and is null again after ClearImages.
    if (!slot || !FullMouthSeries->IsSlotEmpty(slot)) {
        return false;
    }
    // Slots count from 1, so a lower number means there is no usable slot.
    const int number = FullMouthSeries->Template()->GetSlotIndex(slot);
    if (number < 1) {
        return false;
    }
    const TRQImageType type = AcceptedImageType(slot->GetSlotType());
    // The owner runs the import; the new series takes what was imported.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    bool imported = false;
    if (Manager) {
        Manager->FormImportImage(this, type, imported, series);
    }
    if (!imported || series->GetImageCount() == 0) {
        return false;
    }
    // The slot may have been filled while the import dialog was open.
    if (!FullMouthSeries->IsSlotEmpty(slot)) {
        return false;
    }
    // An exception while the view is built or given its image comes back as false, with the view
    // already removed.
    if (!FullMouthSeries->AddImageToSlot(slot, number, series)) {
        return false;
    }
    UpdateButtons();
    return true;
}

bool TRQFMSForm::ImportToSlot(int slotNumber, const CSafePtr<CImageSeries>& series)
{
    // A number the template rejects by throwing comes back as null.
    TRQTemplateSlot* slot = FullMouthSeries->GetSlot(slotNumber);
    if (!slot || !series.Get()) {
        return false;
    }
    if (!FullMouthSeries->AddImageToSlot(slot, slotNumber, series)) {
        return false;
    }
    UpdateButtons();
    return true;
}

bool TRQFMSForm::ReloadSeries(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    for (int i = 0; i < FullMouthSeries->GetImageCount(); ++i) {
        if (TRQUberImage* view = FullMouthSeries->GetImage(i)) {
            view->ReloadImageSeries(series);
        }
    }
    return false;
}

bool TRQFMSForm::GetLastCapturedImageInfo(std::string& imageGuid, int& id)
{
    imageGuid.clear();
    id = 0;
    CSafePtr<CImageSeries> series;
    TRQUberImage* view = nullptr;
    // Guids are compared ignoring case; if several views match, the last one in the list is used.
    if (LastCapturedGuid.empty() || !FullMouthSeries->FindSeries(LastCapturedGuid, series, view) || !series.Get()) {
        return false;
    }
    CSafePtr<CImage> image;
    // A series that throws here is treated like one without images.
    try {
        if (series->GetImageCount() > 0) {
            image = series->GetImage(0);
        }
    } catch (...) {
        image.Reset();
    }
    if (!image.Get()) {
        return false;
    }
    imageGuid = ::GetImageGuid(image);
    int answer = 0;
    // The guid is already set at this point, so a failed lookup returns false with imageGuid
    // filled and id 0.
    const bool found = GetDatabaseID(0, series, answer);
    id = found ? answer : 0;
    return found;
}

bool TRQFMSForm::GetSeriesShownFlag(const std::string& seriesGuid, std::string& text) const
{
    // An empty guid is ruled out first, as it would match a view whose own guid text is empty.
    const bool shown = !seriesGuid.empty() && FullMouthSeries->HasSeries(seriesGuid);
    text.clear();
    if (shown)
        text.push_back('1');
    return shown;
}

std::string TRQFMSForm::GetSeriesFlagText(const std::string& guid)
{
    // The flag itself can be dropped, since the text is "1" when shown and empty otherwise.
    std::string text;
    GetSeriesShownFlag(guid, text);
    return text;
}

#endif
