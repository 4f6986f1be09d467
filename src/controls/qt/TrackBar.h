#pragma once
// The program's own slider: a track, a marker, the value as text, an optional
// caption and, in the both-ends style, the range printed above both ends, a
// pointed marker and a tick scale. Left-button clicks and drags and the arrow
// keys move the marker; setting Position from code fires no OnChange.

#include "controls/TrackBarModel.h"

#include <QWidget>

#include <functional>
#include <string>

class TRQTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit TRQTrackBar(QWidget* parent = nullptr);

    TRQTrackBarModel& Model() { return model_; }
    const TRQTrackBarModel& Model() const { return model_; }

    int GetValueSpacing() const { return model_.GetValueSpacing(); }
    void SetValueSpacing(int spacing);
    int GetMinValue() const { return model_.GetMinValue(); }
    void SetMinValue(int value);
    int GetMaxValue() const { return model_.GetMaxValue(); }
    void SetMaxValue(int value);
    int GetPosition() const { return model_.GetPosition(); }
    void SetPosition(int value);
    void SetValueWidth(int width);
    void SetCaptionHeight(int height);
    void SetMarkerWidth(int width);
    void SetMarkerHeight(int height);
    void SetLineHeight(int height);
    void SetPadding(int padding);
    void SetTickMarkFrequency(double frequency);
    TRQTrackBarOrientation GetOrientation() const { return model_.Orientation; }
    // Swaps width and height when the orientation changes (not while loading).
    void SetOrientation(TRQTrackBarOrientation orientation);
    void SetValueStyle(TRQTrackBarValueStyle style);
    bool GetEnableTrackBar() const { return model_.EnableTrackBar; }
    void SetTrackBarEnabled(bool enabled);
    void SetEnabledInvalidate(bool enabled);
    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption);

    TColor BackGroundColor = 0xFFFFFF;
    TColor ValueTextColor = 0x000000;
    TColor MarkerColor = 0x00FF00;
    TColor DisabledMarkerColor = 0x808080;
    TColor LineColor = 0xEEEEEE;
    TColor DisabledLineColor = 0xBBBBBB;
    TColor DisabledValueTextColor = 0x000000;
    TColor FocusedMarkerColor = 0x1FFFFFFF;  // clNone: the marker colour darkened
    TColor DisabledTickColor = 0x666666;
    TRQTrackBarStyle MarkerStyle = tbs3draised;
    TRQTrackBarStyle LineStyle = tbs3draised;
    void SetColors();  // repaints after the colour fields were changed

    void SetFrame(const TRQFrameParams& params);
    void SetFrameStyle(TRQFrameStyle style);
    // While true, orientation changes keep the size (a form being built).
    bool Loading = false;

    std::function<void(TRQTrackBar* sender)> OnChange;
    std::function<void(TRQTrackBar* sender)> OnDisabledClick;
    // Assigning these replaces the built-in click handling (as a form's own
    // handler would).
    std::function<void(TRQTrackBar* sender, Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(TRQTrackBar* sender, Qt::MouseButton button, int x, int y)> OnMouseUp;

    // The colours the marker and line take now (focus and disabled states).
    QColor CurrentMarkerColor() const;
    QColor CurrentLineColor() const;
    // The font of the end labels and the value in the both-ends style: the
    // application font at 7 points.
    QFont SmallFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool DrawFrame(QPainter& painter);
    TRQTextMetrics Metrics() const;

    TRQTrackBarModel model_;
    std::string caption_;
    TRQFrameParams frame_;
    TRQFrameStyle frameStyle_ = frsRounded;
};
