#pragma once
// The single-image document window: one image view filling the client area,
// over the single-image document. The form manager creates it, binds its
// events, pushes the common settings and calls Initialize.

#include "documents/RQSingleImageDocument.h"
#include "documents/qt/RQCustomImageForm.h"

#include <memory>

class TRQImageForm : public TRQCustomImageForm, public TRQSingleImageDocument {
    Q_OBJECT
public:
    explicit TRQImageForm(QWidget* parent = nullptr);
    ~TRQImageForm() override;

    // The view widget (the image view control's host).
    QWidget* GetViewWidget() const { return ViewWidget; }

    QImage RenderPicture(bool entireImage) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QWidget* ImagePopupAnchor() override { return ViewWidget ? ViewWidget : this; }

private:
    void CreateImageView();

    QWidget* ViewWidget = nullptr;
    std::unique_ptr<IRQDocumentView> ViewAdapter;
};
