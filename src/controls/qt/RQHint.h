#pragma once
// A text hint shown at a chosen screen point, independent of the toolkit's
// own tool tips, with an optional progress bar under the text. It is placed
// by one of five anchor points, hides itself after its display time and can
// advance its progress bar by itself on a timer.

#include "settings/ControlTypes.h"
#include "controls/HintLayout.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// The pop-up window: never takes the focus, a one-pixel raised edge, the
// text at a margin and, when asked, a sunken progress bar along the bottom.
class TRQHintWindow : public QWidget {
    Q_OBJECT
public:
    TRQHintWindow();

    TRect CalcHintRect(const QString& text) const;
    // Places the window with its top-left corner at (x, y) and shows it.
    void ActivateHintAt(int x, int y, const QString& text);

    void SetShowProgressBar(bool value);
    void SetProgressPos(int value);
    void SetProgressMax(int value);
    void SetProgressColor(const QColor& color);
    void SetMargins(int horizontal, int vertical);
    void SetHintColor(const QColor& color);
    int GetProgressPos() const { return progressPos_; }
    int GetProgressMax() const { return progressMax_; }
    bool GetShowProgressBar() const { return showProgress_; }
    // The progress bar's frame in window coordinates (empty without a bar).
    QRect ProgressBarRect() const;
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool showProgress_ = false;
    int progressPos_ = 0;
    int progressMax_ = 100;
    QColor progressColor_ = QColor(0, 0, 128);
    int horizontalMargin_ = 5;
    int verticalMargin_ = 5;
};

class TRQHint : public QObject {
    Q_OBJECT
public:
    explicit TRQHint(QObject* parent = nullptr);
    ~TRQHint() override;

    bool GetHintVisible() const { return visible_; }
    void SetHintVisible(bool value);
    QString GetHintText() const { return text_; }
    void SetHintText(const QString& text);
    int GetDisplayTime() const { return displayTime_; }
    void SetDisplayTime(int ms);
    int GetXPosition() const { return x_; }
    int GetYPosition() const { return y_; }
    void SetXPosition(int x);
    void SetYPosition(int y);
    TRQHintPositionType GetPositionType() const { return positionType_; }
    void SetPositionType(TRQHintPositionType type);
    TColor GetHintColor() const { return hintColor_; }
    void SetHintColor(TColor color);
    bool GetAutoHide() const { return autoHide_; }
    void SetAutoHide(bool value);
    void SetHorizontalMargin(int value);
    void SetVerticalMargin(int value);
    int GetHorizontalMargin() const { return horizontalMargin_; }
    int GetVerticalMargin() const { return verticalMargin_; }
    int GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value) { maxWidth_ = value; }
    bool GetShowProgressBar() const { return showProgress_; }
    void SetShowProgressBar(bool value);
    int GetProgressPos() const { return progressPos_; }
    void SetProgressPos(int value);
    int GetProgressMax() const { return progressMax_; }
    void SetProgressMax(int value);
    TColor GetProgressColor() const { return progressColor_; }
    void SetProgressColor(TColor color);
    bool GetAutoProgress() const { return autoProgress_; }
    void SetAutoProgress(bool value);
    TRQHintAutoProgressStyle GetAutoProgressStyle() const { return autoProgressStyle_; }
    void SetAutoProgressStyle(TRQHintAutoProgressStyle style) { autoProgressStyle_ = style; }
    int GetAutoProgressInterval() const { return autoProgressInterval_; }
    void SetAutoProgressInterval(int ms);
    int GetAutoProgressStep() const { return autoProgressStep_; }
    void SetAutoProgressStep(int step);
    double GetFractionalProgress() const { return fraction_; }

    TRQHintWindow* Window() const { return window_; }
    QTimer* HideTimer() { return &hideTimer_; }
    QTimer* ProgressTimer() { return &progressTimer_; }
    // One tick of the progress timer.
    void AdvanceProgress();

    std::function<void(TRQHint* sender)> OnHintShow;
    std::function<void(TRQHint* sender)> OnHintHide;

    // Whether the application is active (hints show only then); replaceable.
    static std::function<bool()>& ApplicationActive();

private:
    void Update();
    void UpdateProgressTimer();

    TRQHintWindow* window_;
    QTimer hideTimer_;
    QTimer progressTimer_;
    bool visible_ = false;
    QString text_;
    int displayTime_ = 500;
    int x_ = 0;
    int y_ = 0;
    TRQHintPositionType positionType_ = hptTopLeft;
    TColor hintColor_ = 0xE1FAFF;
    bool autoHide_ = true;
    int maxWidth_ = 300;
    int horizontalMargin_ = 5;
    int verticalMargin_ = 5;
    bool showProgress_ = false;
    int progressPos_ = 0;
    int progressMax_ = 100;
    TColor progressColor_ = 0x800000;
    bool autoProgress_ = false;
    TRQHintAutoProgressStyle autoProgressStyle_ = apsFixed;
    int autoProgressInterval_ = 1000;
    int autoProgressStep_ = 1;
    double fraction_ = 0;
};
