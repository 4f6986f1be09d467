#pragma once
// A slot image of a full-mouth-series window as the document area sees it
// when the image is dragged out of its slot: the drag carries the image view
// (TRQUberImageMimeData, what every image view's drag produces); this object
// finds the series window the view belongs to. The view is held guarded, so
// a view that goes before the drop is finished leads to no window.

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QPointer>

#include <memory>

#include "shell/DocumentFormPort.h"
#include "view/qt/UberImage.h"

class QMimeData;

class TRQSlotImageDragSource : public IRQDragSource {
public:
    explicit TRQSlotImageDragSource(TRQUberImage* view);

    // The source behind a drag's data: the dragged view when the data is a
    // view's own in-process drag data and the view is still there; null for
    // any other data (another program's, with the same format or not).
    static std::unique_ptr<TRQSlotImageDragSource> FromMimeData(const QMimeData* data);

    // The full-mouth-series window the view is a slot image of: the view is
    // one of the images of a series control, and that control belongs to a
    // series window; null otherwise (an image of a single-image window, a
    // cell of a matrix, a view that is gone).
    IRQDocumentForm* GetFMSForm() const override;
    TRQUberImage* GetView() const { return View.data(); }

private:
    QPointer<TRQUberImage> View;
};

#endif
