#include "StudyDragSource.h"

#include "view/qt/UberImage.h"

std::unique_ptr<TRQStudyDragSource> TRQStudyDragSource::FromMimeData(const QMimeData* data)
{
    TRQUberImage* view = TRQUberImage::FromMimeData(data);
    if (!view) {
        return nullptr;
    }
    return std::unique_ptr<TRQStudyDragSource>(new TRQStudyDragSource(view));
}

TRQStudyDragSource::TRQStudyDragSource(QWidget* view) : View(view)
{
    std::vector<QWidget*> widgets;
    for (QWidget* w = view; w; w = w->parentWidget()) {
        widgets.push_back(w);
    }
    // Built from the top down so that each component can name its owner.
    Chain.resize(widgets.size());
    const CWidgetComponent* owner = nullptr;
    for (std::size_t i = widgets.size(); i-- > 0;) {
        Chain[i] = std::make_unique<CWidgetComponent>(widgets[i], owner);
        owner = Chain[i].get();
    }
}

const IRQOwnedComponent* TRQStudyDragSource::GetControl() const
{
    return View && !Chain.empty() ? Chain.front().get() : nullptr;
}
