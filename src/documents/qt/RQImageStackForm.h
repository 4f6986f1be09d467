#pragma once
// The image-stack document window: one image view per layer at the same
// place (only the active layer's is visible) and a vertical scroll bar on the
// right that moves through the layers.

#include "documents/RQStackImageDocument.h"
#include "documents/qt/RQCustomImageForm.h"

#include <map>
#include <memory>

class QScrollBar;

class TRQImageStackForm : public TRQCustomImageForm, public TRQStackImageDocument {
    Q_OBJECT
public:
    explicit TRQImageStackForm(QWidget* parent = nullptr);
    ~TRQImageStackForm() override;

    QScrollBar* GetLayerScrollBar() const { return ScrollBar; }
    QWidget* GetLayerWidget(int index) const;
    QImage RenderPicture(bool entireImage) override;
    const char* ComponentName() const override { return "TRQImageStackForm"; }

protected:
    IRQDocumentView* CreateItemView() override;
    void FreeItemView(IRQDocumentView* view) override;
    void ArrangeItemViews() override;
    void UpdateLayerScrollBar() override;
    int GetLayerScrollBarWidth() const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QWidget* ImagePopupAnchor() override;

private:
    struct LayerView {
        QWidget* Widget = nullptr;
        std::unique_ptr<IRQDocumentView> Adapter;
    };
    std::map<IRQDocumentView*, LayerView> LayerViews;
    QScrollBar* ScrollBar = nullptr;
    bool UpdatingScrollBar = false;
};
