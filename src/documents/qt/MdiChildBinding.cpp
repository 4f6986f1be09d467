/*
 * Wraps a form in an MDI window and connects the form's hooks to it. The UI controls' own area
 * supports all the hooks and caption colours; any other area gets a plain sub-window, where only
 * Activation is connected.
 */
#include "documents/qt/MdiChildBinding.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#if defined(QL_HAVE_CONTROLS_QT)
#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"
#endif

QMdiSubWindow* AttachFormToMDIArea(QWidget* form, QMdiArea* area, const TRQMdiChildHooks& hooks)
{
    if (!form || !area)
        return nullptr;
#if defined(QL_HAVE_CONTROLS_QT)
    if (auto* parent = qobject_cast<TRQMDIParent*>(area)) {
        auto* child = new TRQMDIChild(form);
        // The handlers hold copies of the hooks, because the caller's structure may be gone when
        // they run. They are set before SetMDIParent, so that events raised while attaching can
        // reach them.
        if (hooks.Sizing)
            child->OnSizing = [sizing = hooks.Sizing](TRQMDIChild*, int edge, QRect& proposed) {
                sizing(edge, proposed);
            };
        if (hooks.UserMoving)
            child->OnUserMoving = [moving = hooks.UserMoving](TRQMDIChild*) { moving(); };
        if (hooks.Activation) {
            child->OnActivate = [activation = hooks.Activation](QWidget*) { activation(true); };
            child->OnDeactivate = [activation = hooks.Activation](QWidget*) { activation(false); };
        }
        child->SetMDIParent(parent);
        return child;
    }
#endif
    QMdiSubWindow* sub = area->addSubWindow(form);
    // A sub-window made by addSubWindow would otherwise delete itself on closing, and the form
    // inside with it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // The area signals each change of its active window, so this hook also gets false when the
    // change is between two other windows. With sub as context the connection ends when sub is
    // destroyed.
    if (hooks.Activation)
        QObject::connect(area, &QMdiArea::subWindowActivated, sub,
                         [sub, activation = hooks.Activation](QMdiSubWindow* active) { activation(active == sub); });
    return sub;
}

void SetMdiCaptionColorGroup(QWidget* form, const std::string& group)
{
#if defined(QL_HAVE_CONTROLS_QT)
    if (auto* child = form ? qobject_cast<TRQMDIChild*>(form->parentWidget()) : nullptr)
        child->SetCaptionColorGroup(QString::fromStdString(group));
#else
    (void)form;
    (void)group;
#endif
}
