#pragma once
// Dropping an image dragged out of a full-mouth-series slot onto the empty
// document area. The drag carries what every image view's drag carries (the
// view, in process only); the program names how such data leads to a drag
// source (IRQDragSource). Data from other programs, data no source answers
// for, or a source that is gone, is never accepted. The area's viewport
// hands the drag events to the container, which opens the slot image a
// moment after the drop.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class IRQDragSource;
class QMimeData;
class QWidget;
class TRQComponentContainer;

// The drag source behind a drag's data; null when there is none.
using TRQDropSourceResolver = std::function<std::unique_ptr<IRQDragSource>(const QMimeData* data)>;

// Watches a document area's viewport for drags and drops.
class TRQDocumentAreaDropTarget : public QObject {
    Q_OBJECT
public:
    // The viewport accepts drops from now on; the container answers them.
    TRQDocumentAreaDropTarget(QWidget* viewport, TRQComponentContainer* container,
                              TRQDropSourceResolver resolver = {});
    ~TRQDocumentAreaDropTarget() override;
    // Called before the container goes.
    void SetContainer(TRQComponentContainer* container) { Container = container; }
    void SetResolver(TRQDropSourceResolver resolver) { Resolver = std::move(resolver); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<IRQDragSource> Resolve(const QMimeData* data) const;

    QPointer<QWidget> Viewport;
    TRQComponentContainer* Container;
    TRQDropSourceResolver Resolver;
    // The source of the last drop, kept until the next one: the container
    // finishes a drop later and holds it only guarded.
    std::unique_ptr<IRQDragSource> Dropped;
};
