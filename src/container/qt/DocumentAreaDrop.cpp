#include "container/qt/DocumentAreaDrop.h"

#include "container/RQComponentContainer.h"
#include "shell/DocumentFormPort.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

TRQDocumentAreaDropTarget::TRQDocumentAreaDropTarget(QWidget* viewport, TRQComponentContainer* container,
                                                     TRQDropSourceResolver resolver)
    : QObject(viewport), Viewport(viewport), Container(container), Resolver(std::move(resolver))
{
    if (viewport) {
        viewport->setAcceptDrops(true);
        viewport->installEventFilter(this);
    }
}

TRQDocumentAreaDropTarget::~TRQDocumentAreaDropTarget()
{
    if (Viewport) {
        Viewport->removeEventFilter(this);
    }
}

std::unique_ptr<IRQDragSource> TRQDocumentAreaDropTarget::Resolve(const QMimeData* data) const
{
    return Resolver && data ? Resolver(data) : nullptr;
}

bool TRQDocumentAreaDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Viewport) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        std::unique_ptr<IRQDragSource> source = Resolve(drag->mimeData());
        if (Container && Container->RQMDIParentDragOver(source.get())) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::unique_ptr<IRQDragSource> source = Resolve(drop->mimeData());
        if (!Container || !Container->RQMDIParentDragOver(source.get())) {
            drop->ignore();
            return true;
        }
        Dropped = std::move(source);
        const QPoint at = drop->position().toPoint();
        Container->RQMDIParentDragDrop(Dropped.get(), at.x(), at.y());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
