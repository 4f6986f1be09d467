#pragma once
// What a drop onto a study carries: an image view dragged inside this
// program, as the view's own drag data holds it (a guarded pointer), and the
// control the drag comes from (the view, or the control hosting it that named
// itself when the drag started). Data from another program, or a view or
// control that is gone, carries nothing.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "shell/DocumentFormPort.h"

class QMimeData;

class TRQStudyDragSource : public IRQControlDragObject {
public:
    // Null when the data is no in-process view drag or its view is gone.
    static std::unique_ptr<TRQStudyDragSource> FromMimeData(const QMimeData* data);

    const IRQOwnedComponent* GetOwner() const override { return nullptr; }
    // The control the drag comes from; null once it or the view is gone.
    const IRQOwnedComponent* GetControl() const override;
    QWidget* GetView() const { return View.data(); }

private:
    // A widget of the view's parent chain in the owner chain of components:
    // the widget that is a document form stands for that form.
    class CWidgetComponent : public IRQOwnedComponent {
    public:
        CWidgetComponent(QWidget* widget, const CWidgetComponent* owner) : Widget(widget), Owner(owner) {}
        const IRQOwnedComponent* GetOwner() const override { return Widget ? Owner : nullptr; }
        IRQDocumentForm* AsDocumentForm() const override { return dynamic_cast<IRQDocumentForm*>(Widget.data()); }
        const void* GetItem() const override { return static_cast<const QObject*>(Widget.data()); }

    private:
        QPointer<QWidget> Widget;
        const CWidgetComponent* Owner;
    };

    TRQStudyDragSource(QWidget* view, QWidget* control);
    QPointer<QWidget> View;
    QPointer<QWidget> Control;
    // The source control first, then its parents up to the top-level window.
    std::vector<std::unique_ptr<CWidgetComponent>> Chain;
};
