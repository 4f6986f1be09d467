#include "documents/qt/ViewMouseTools.h"

#if defined(QL_HAVE_VIEW_QT)

#include "documents/qt/RQCustomImageForm.h"
#include "view/RQImageStubInterface.h"
#include "view/RQImageToolz.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The mouse tool that handles a view tool on the display; none for the
// point, drawing, crop and lens tools (the view handles those itself).
TActiveTool MouseToolOf(int tool)
{
    switch (tool) {
    case rqatZoom:
        return atZoom;
    case rqatZoomIn:
        return atZoomIn;
    case rqatZoomOut:
        return atZoomOut;
    case rqatPan:
        return atPan;
    case rqatColorPick:
        return atColorPick;
    case rqatCB:
        return atCB;
    default:
        return atNone;
    }
}

// The document window round a display, and the document form holding it.
QMdiSubWindow* DocumentWindowOf(QWidget* display)
{
    for (QWidget* w = display ? display->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(w))
            return window;
    return nullptr;
}

TRQCustomImageForm* FormOf(QWidget* display)
{
    for (QWidget* w = display ? display->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* form = dynamic_cast<TRQCustomImageForm*>(w))
            return form;
    return nullptr;
}

// The window round a display as the zoom tools see it: the display is the
// image's client area, and the window to grow or shrink is the document
// sub-window holding it (or the display's own top-level window outside a
// document area).
class TDisplayToolsForm : public IRQCustomImageForm {
public:
    TDisplayToolsForm(QWidget* display, TRQImageStubInterface* stub) : view(display), stub(stub) {}

    TRQImageStubInterface* GetActiveImageStubInterface() override { return view ? stub : nullptr; }
    TPoint GetImageClientArea() override { return view ? TPoint{view->width(), view->height()} : TPoint{}; }
    TRect GetImageMargins() override { return TRect{0, 0, 0, 0}; }
    int GetClientWidth() override { return view ? view->width() : 0; }
    int GetClientHeight() override { return view ? view->height() : 0; }
    void SetClientWidth(int width) override
    {
        if (QWidget* outer = Outer())
            outer->resize(outer->width() + width - view->width(), outer->height());
    }
    void SetClientHeight(int height) override
    {
        if (QWidget* outer = Outer())
            outer->resize(outer->width(), outer->height() + height - view->height());
    }
    TRect GetFormBounds() override
    {
        QWidget* outer = Outer();
        if (!outer)
            return TRect{0, 0, 0, 0};
        const QRect g = outer->geometry();
        return TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    TRect GetFormFrameRect() override
    {
        QWidget* outer = Outer();
        if (!outer || outer == view.data())
            return TRect{0, 0, 0, 0};
        const QPoint topLeft = view->mapTo(outer, QPoint(0, 0));
        return TRect{topLeft.x(), topLeft.y(), outer->width() - view->width() - topLeft.x(),
                     outer->height() - view->height() - topLeft.y()};
    }
    void Repaint() override
    {
        if (view)
            view->update();
    }
    bool IsMaximized() override
    {
        QWidget* outer = Outer();
        return outer && outer != view.data() && outer->isMaximized();
    }
    void LeaveFitToView() override
    {
        if (TRQCustomImageForm* form = view ? FormOf(view) : nullptr)
            form->SetFitToView(false);
    }

private:
    QWidget* Outer() const
    {
        if (!view)
            return nullptr;
        if (QMdiSubWindow* window = DocumentWindowOf(view))
            return window;
        return view->window();
    }

    QPointer<QWidget> view;
    TRQImageStubInterface* stub;
};

}  // namespace

TRQViewMouseTools::TRQViewMouseTools(QWidget* display, TRQImageStubInterface* stub)
    : Display(display), Impl(std::make_unique<TRQImageToolz>()),
      Form(std::make_unique<TDisplayToolsForm>(display, stub))
{
    TRQImageToolz& tools = *Impl;
    tools.SetImageDataInterface(stub);
    // The window is not one of the display's own objects, so the tools are
    // told about it rather than finding it among the display's parents.
    tools.SetForm(Form.get());
    // The tools zoom by clicks; a wheel turn zooms nothing.
    tools.EnableMouseWheelZoom = false;
    QPointer<QWidget> shown(display);
    // A fitted image grows its window first up to the edge of the document
    // area, and the window never shrinks below the form's smallest size.
    tools.OnQueryParentClientArea = [shown](TObject*, TPoint& area) {
        QMdiSubWindow* window = shown ? DocumentWindowOf(shown) : nullptr;
        QMdiArea* mdi = window ? window->mdiArea() : nullptr;
        area = mdi ? TPoint{mdi->viewport()->width(), mdi->viewport()->height()} : TPoint{0, 0};
    };
    tools.OnQueryFormMinSize = [shown](TObject*, TPoint& minimum) {
        TRQCustomImageForm* form = shown ? FormOf(shown) : nullptr;
        if (!form)
            return;
        const TRQFormPoint client = form->GetMinimumFormSize();
        const TRQFormRect frame = form->GetFormFrameRect();
        minimum = TPoint{client.x + frame.Left + frame.Right, client.y + frame.Top + frame.Bottom};
    };
    // A zoom in that cannot grow a fitted image's window any more says so.
    tools.OnZoomLimitHit = [shown](TObject*) {
        if (TRQCustomImageForm* form = shown ? FormOf(shown) : nullptr)
            form->ShowZoomLimitHint();
    };
}

TRQViewMouseTools::~TRQViewMouseTools()
{
    if (Display)
        return;  // the tools unhook themselves from the living display
    // The display went first, with its interface: nothing is left to
    // unhook, and the tools must not reach into it.
    (void)Impl.release();
}

void TRQViewMouseTools::SetViewTool(int tool) { Impl->SetActiveTool(MouseToolOf(tool)); }

#endif
