#pragma once
// Dropping an image dragged out of a full-mouth-series slot onto the empty
// document area. The drag carries, in process only, a guarded pointer to its
// source object (which offers IRQDragSource); data from other programs, or a
// source that is gone, is never accepted. The area's viewport hands the drag
// events to the container, which opens the slot image a moment after the
// drop.

#include <QMimeData>
#include <QObject>
#include <QPointer>

class IRQDragSource;
class QWidget;
class TRQComponentContainer;

// The drag data of a slot image: no bytes, only the source object.
class TRQDragSourceMimeData : public QMimeData {
    Q_OBJECT
public:
    // The source must offer IRQDragSource.
    explicit TRQDragSourceMimeData(QObject* source);
    static const char* MimeType();
    // The drag source the data carries; null for foreign data, for a source
    // that is gone or one that is no drag source.
    static IRQDragSource* SourceOf(const QMimeData* data);

private:
    QPointer<QObject> Source;
};

// Watches a document area's viewport for drags and drops.
class TRQDocumentAreaDropTarget : public QObject {
    Q_OBJECT
public:
    // The viewport accepts drops from now on; the container answers them.
    TRQDocumentAreaDropTarget(QWidget* viewport, TRQComponentContainer* container);
    ~TRQDocumentAreaDropTarget() override;
    // Called before the container goes.
    void SetContainer(TRQComponentContainer* container) { Container = container; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> Viewport;
    TRQComponentContainer* Container;
};
