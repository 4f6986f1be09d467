// The histogram view widget: paints the bars of its THistogramViewModel over
// the background colour. 300 x 100 at construction.
#pragma once

#include <QWidget>

#include "view/HistogramView.h"

class TRQHistogramView : public QWidget
{
    Q_OBJECT
public:
    explicit TRQHistogramView(QWidget* parent = nullptr);
    ~TRQHistogramView() override;

    THistogramViewModel& Model() { return model_; }
    void SetImageDataInterface(TRQCustomImageInterface* face) { model_.SetImageDataInterface(face); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    THistogramViewModel model_;
    QImage picture_;
};
