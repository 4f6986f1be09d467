/*
 * Turns the drag data of an image view into a drag object whose source control can be followed,
 * owner by owner, up to its window.
 */
#include "StudyDragSource.h"

#include "view/qt/UberImage.h"

std::unique_ptr<TRQStudyDragSource> TRQStudyDragSource::FromMimeData(const QMimeData* data)
{
    TRQUberImage* view = TRQUberImage::FromMimeData(data);
    QWidget* control = TRQUberImage::SourceControlFromMimeData(data);
    if (!view || !control) {
        return nullptr;
    }
    return std::unique_ptr<TRQStudyDragSource>(new TRQStudyDragSource(view, control));
}

TRQStudyDragSource::TRQStudyDragSource(QWidget* view, QWidget* control) : View(view), Control(control)
{
    std::vector<QWidget*> widgets;
    for (QWidget* w = control; w; w = w->parentWidget()) {
        widgets.push_back(w);
    }
    // Built from the top down so that each component can name its owner.
    Chain.resize(widgets.size());
    const CWidgetComponent* owner = nullptr;
    // The test comes before the decrement, so the unsigned index stops cleanly at 0: three widgets
    // give 2, 1, 0, making Chain[2] the ownerless window and Chain[0] the control.
    for (std::size_t i = widgets.size(); i-- > 0;) {
        Chain[i] = std::make_unique<CWidgetComponent>(widgets[i], owner);
        owner = Chain[i].get();
    }
}

const IRQOwnedComponent* TRQStudyDragSource::GetControl() const
{
    return View && Control && !Chain.empty() ? Chain.front().get() : nullptr;
}
