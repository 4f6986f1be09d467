#pragma once
// A label whose text can show activity: while active, a run of dots after
// the caption grows step by step on a timer.

#include <QTimer>
#include <QWidget>

class TRQAnimatedLabel : public QWidget {
    Q_OBJECT
public:
    explicit TRQAnimatedLabel(QWidget* parent = nullptr);

    QString GetCaption() const { return caption_; }
    bool GetActive() const { return active_; }
    int GetAnimationStep() const { return step_; }
    Qt::Alignment GetAlignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    QTimer* AnimationTimer() { return &timer_; }

    // The caption as painted (the dots of the current step included).
    QString PaintedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend void SetAnimatedLabelText(TRQAnimatedLabel* label, const QString& text);
    friend void SetAnimatedLabelActive(TRQAnimatedLabel* label, bool active);
    void Tick();

    QString caption_;
    bool active_ = false;
    int step_ = -1;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    QTimer timer_;
};

// Stores a changed text and repaints the label at once; the same text does
// nothing.
void SetAnimatedLabelText(TRQAnimatedLabel* label, const QString& text);
// Starts (step 0, timer on) or stops (step -1, timer off) the animation and
// repaints at once; the current state does nothing.
void SetAnimatedLabelActive(TRQAnimatedLabel* label, bool active);
