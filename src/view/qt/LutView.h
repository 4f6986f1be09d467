// The LUT view widget: paints the curve and band of its TRQLutViewModel in the
// LUT colour over its parent's background and passes the mouse to the model.
// 300 x 100 at construction, with the contrast/brightness cursor.
#pragma once

#include <QWidget>

#include "view/LutView.h"

class TRQLutView : public QWidget
{
    Q_OBJECT
public:
    explicit TRQLutView(QWidget* parent = nullptr);
    ~TRQLutView() override;

    TRQLutViewModel& Model() { return model_; }
    void SetImageDataInterface(TRQCustomImageInterface* face) { model_.SetImageDataInterface(face); }
    void SetLutColor(TColor color);
    void SetLutType(TLutType type);
    void SetShowGamma(bool show);
    void SetUseAutoMinMax(bool use);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRQLutViewModel model_;
};
