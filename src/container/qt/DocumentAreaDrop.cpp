#include "container/qt/DocumentAreaDrop.h"

#include "container/RQComponentContainer.h"
#include "shell/DocumentFormPort.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

TRQDragSourceMimeData::TRQDragSourceMimeData(QObject* source) : Source(source) { setData(MimeType(), QByteArray()); }

const char* TRQDragSourceMimeData::MimeType() { return "application/x-quentarlite-slot-image"; }

IRQDragSource* TRQDragSourceMimeData::SourceOf(const QMimeData* data)
{
    // Only our own in-process data counts; the same format from another
    // program arrives as a plain QMimeData.
    const auto* own = qobject_cast<const TRQDragSourceMimeData*>(data);
    if (!own || !own->Source) {
        return nullptr;
    }
    return dynamic_cast<IRQDragSource*>(own->Source.data());
}

TRQDocumentAreaDropTarget::TRQDocumentAreaDropTarget(QWidget* viewport, TRQComponentContainer* container)
    : QObject(viewport), Viewport(viewport), Container(container)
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

bool TRQDocumentAreaDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Viewport) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        IRQDragSource* source = TRQDragSourceMimeData::SourceOf(drag->mimeData());
        if (Container && Container->RQMDIParentDragOver(source)) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        IRQDragSource* source = TRQDragSourceMimeData::SourceOf(drop->mimeData());
        if (!Container || !source) {
            drop->ignore();
            return true;
        }
        const QPoint at = drop->position().toPoint();
        Container->RQMDIParentDragDrop(source, at.x(), at.y());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
