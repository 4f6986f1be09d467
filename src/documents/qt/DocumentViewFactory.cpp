/*
 * Creates a document window's image view and renders its picture, with the kind of view fixed when
 * the program is built. Callers work through the returned widget and the view interface, and need
 * not know which kind they got.
 */
#include "documents/qt/DocumentViewFactory.h"

#include "documents/qt/SimpleDocumentView.h"

#include <QImage>

#if defined(QL_HAVE_VIEW_QT)
#include "documents/qt/UberDocumentView.h"
#include "view/qt/UberImage.h"
#endif

QWidget* CreateDocumentViewWidget(QWidget* parent, IRQDocumentView*& view,
                                  std::unique_ptr<IRQDocumentView>& adapter, const TRQDocumentViewEvents& events)
{
#if defined(QL_HAVE_VIEW_QT)
    auto uber = std::make_unique<TRQUberDocumentView>(parent);
    uber->Bind(events);
    // Both pointers are taken before the move, which leaves uber empty. From then on adapter owns
    // the object behind view, so view must not be used after adapter is reset.
    view = uber.get();
    QWidget* widget = uber->Widget();
    adapter = std::move(uber);
    return widget;
#else
    // Here the widget is itself the interface and belongs to parent, so adapter stays empty. Only
    // the five handlers below are connected; the other events are not raised by this view.
    adapter.reset();
    auto* simple = new TRQSimpleDocumentView(parent);
    simple->OnImageMouseMove = events.MouseMove;
    simple->OnImageMouseLeave = events.MouseLeave;
    simple->OnImageMouseDown = events.MouseDown;
    simple->OnOrientationChanged = events.OrientationChanged;
    simple->OnImageRotated = events.ImageRotated;
    view = simple;
    return simple;
#endif
}

QImage RenderDocumentPicture(QWidget* viewWidget, bool entireImage)
{
    if (auto* simple = qobject_cast<TRQSimpleDocumentView*>(viewWidget))
        return simple->Picture();
#if defined(QL_HAVE_VIEW_QT)
    if (auto* uber = dynamic_cast<TRQUberImage*>(viewWidget)) {
        QImage picture;
        const bool made = entireImage ? uber->GetEntireImage(picture, igsAsShown) : uber->GetWindowImage(picture, false);
        if (made && !picture.isNull())
            return picture;
        // Reached when the requested rendering failed or came back null.
        if (uber->GetSizedImage(picture, 1024, 1024, igsAsShown) && !picture.isNull())
            return picture;
    }
#endif
    return {};
}

bool DocumentViewsAreFullViews()
{
#if defined(QL_HAVE_VIEW_QT)
    return true;
#else
    return false;
#endif
}
