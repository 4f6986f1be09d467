/*
 * Leads from dragged data back to the series window: FromMimeData takes the image view out of the
 * data, and GetFMSForm climbs its parent widgets to a series control and from there to the window.
 * Nothing found is kept, so each call goes by the parents of that moment.
 */
#include "fullmouth/qt/SlotImageDragSource.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "fullmouth/qt/RQFMSForm.h"
#include "fullmouth/qt/RQFullMouthSeries.h"
#include "view/qt/UberImage.h"

TRQSlotImageDragSource::TRQSlotImageDragSource(TRQUberImage* view) : View(view) {}

std::unique_ptr<TRQSlotImageDragSource> TRQSlotImageDragSource::FromMimeData(const QMimeData* data)
{
    TRQUberImage* view = TRQUberImage::FromMimeData(data);
    if (!view) {
        return nullptr;
    }
    return std::make_unique<TRQSlotImageDragSource>(view);
}

IRQDocumentForm* TRQSlotImageDragSource::GetFMSForm() const
{
    TRQUberImage* view = View.data();
    if (!view) {
        return nullptr;
    }
    // The series control that holds the view among its slot images.
    TRQFullMouthSeries* series = nullptr;
    for (QWidget* w = view->parentWidget(); w && !series; w = w->parentWidget()) {
        series = qobject_cast<TRQFullMouthSeries*>(w);
    }
    if (!series) {
        return nullptr;
    }
    // A series control among the parents is not enough; the view must also be one of its slot
    // images.
    bool held = false;
    for (int i = 0; i < series->GetImageCount() && !held; ++i) {
        held = series->GetImage(i) == view;
    }
    if (!held) {
        return nullptr;
    }
    // The series window that shows that control.
    for (QWidget* w = series->parentWidget(); w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<TRQFMSForm*>(w)) {
            // The first series window met decides, and the search does not go on above it.
            return form->SeriesView() == series ? form : nullptr;
        }
    }
    return nullptr;
}

#endif
