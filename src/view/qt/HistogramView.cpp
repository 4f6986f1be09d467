/*
 * Paints the model's bars into picture_ and copies that to the widget. The picture is redrawn when
 * the model delivers bars or the widget's size has changed.
 */
#include "view/qt/HistogramView.h"

#include <QPainter>

TRQHistogramView::TRQHistogramView(QWidget* parent) : QWidget(parent)
{
    resize(300, 100);
    model_.OnInvalidate = [this] { update(); };
}

TRQHistogramView::~TRQHistogramView()
{
    // Cleared first, so that detaching the interface cannot call update() through it.
    model_.OnInvalidate = nullptr;
    model_.SetImageDataInterface(nullptr);
}

void TRQHistogramView::paintEvent(QPaintEvent*)
{
    std::vector<TRQHistogramBar> bars;
    bool backgroundOnly = false;
    // Without a histogram the previous picture stays.
    if (model_.Draw(width(), height(), bars, backgroundOnly) || picture_.size() != size()) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        picture_.fill(QColor::fromRgb(ColorToRGB(model_.BackgroundColor)));
        QPainter painter(&picture_);
        for (const auto& bar : bars) {
            painter.setPen(QColor::fromRgb(bar.Color));
            // A bar of height 20 in a widget 100 high runs from y 100 up to y 80.
            painter.drawLine(bar.Column, height(), bar.Column, height() - bar.Height);
        }
    }
    QPainter(this).drawImage(0, 0, picture_);
}
