#pragma once
// Status bars with rows of panels: the widget paints a status-bar model,
// repainting only the panels that changed, feeds it the mouse, and hands the
// application's status tips to it. TRQStatusBarEx is the main window's bar
// with its hint window and LUT-state images.

#include "controls/MainStatusBarModel.h"
#include "controls/qt/RQHint.h"

#include <QImage>
#include <QWidget>

#include <array>

class TRQCustomStatusBarEx : public QWidget {
    Q_OBJECT
public:
    // The model is not owned and must outlive the widget.
    explicit TRQCustomStatusBarEx(TRQCustomStatusBarModel& model, QWidget* parent = nullptr);

    TRQCustomStatusBarModel& BarModel() { return model_; }
    // Paints the whole bar into the painter (the widget's paint, and renders).
    void PaintBar(QPainter& painter, const QRect& clip);
    // Paints one panel.
    void PaintPanel(QPainter& painter, const TRQStatusPanel& panel);
    // The picture of a panel's glyph number (none by default).
    virtual QImage GlyphImage(int glyph) const;
    // The font a panel paints with.
    QFont PanelFont(const TRQPanelFont& font) const;
    // Measures the panels' texts again (the font changed): fitted panels
    // refit, and a derived bar widens its fixed panels to their texts.
    virtual void RemeasureTexts();

    // Paint events received (tests count repaints).
    int PaintCount() const { return paintCount_; }
    // The union of the rectangles invalidated since the last paint.
    QRect PendingUpdate() const { return pending_; }

protected:
    // For a derived bar that owns its model: the model is attached once it exists.
    TRQCustomStatusBarEx(TRQCustomStatusBarModel& model, QWidget* parent, bool attach);
    void AttachModel();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TRQCustomStatusBarModel& model_;
    int paintCount_ = 0;
    QRect pending_;
};

class TRQStatusBarEx : public TRQCustomStatusBarEx {
    Q_OBJECT
public:
    explicit TRQStatusBarEx(QWidget* parent = nullptr);

    TRQStatusBarExModel& Model() { return model_; }
    TRQHint& Hint() { return hint_; }
    void SetHintColor(TColor color) { hint_.SetHintColor(color); }
    void SetHintDisplayTime(int ms) { hint_.SetDisplayTime(ms); }

    QImage GlyphImage(int glyph) const override;
    void RemeasureTexts() override;

private:
    TRQStatusBarExModel model_;
    TRQHint hint_;
    std::array<QImage, 7> images_;
};
