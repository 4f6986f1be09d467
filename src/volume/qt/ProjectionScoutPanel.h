#pragma once
// The projection scout of the navigator window: the jaw area's picture, the
// projection positions as lamps on an arc, the beam of the active position
// and a status bar naming the area, the active image and its angle. A click
// on a lamp (or a drag across the lamps) picks the active projection.

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <vector>

#include "volume/ProjectionScoutModel.h"

class QStatusBar;
class QLabel;

class TProjectionScoutPanel : public QWidget {
    Q_OBJECT
public:
    explicit TProjectionScoutPanel(QWidget* parent = nullptr);

    void SetViewArea(int area);
    void SetImageCount(int count);
    void SetActiveIndex(int index);
    void SetProjectionAngle(float degrees);
    // Colour 0x00BBGGRR that replaces the white surround of the pictures.
    void SetBackgroundColor(std::uint32_t colour);
    void SetProjectionStates(std::vector<int> states);
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return enabled_; }

    int ActiveIndex() const { return model_.GetActiveIndex(); }
    // The background picture's size ((1, 1) without one).
    QSize GetImageSize() const;
    // Space outside the picture: the status bar at the bottom.
    QMargins GetDecorationMargins() const;
    QString StatusText() const;
    const TProjectionScoutModel& Model() const { return model_; }

    std::function<void(TProjectionScoutPanel* sender)> OnActiveIndexChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void LoadAreaImage();
    void LoadLamps();
    void Relayout();

    TProjectionScoutModel model_;
    std::uint32_t background_ = 0xFFFFFF;
    bool enabled_ = true;
    QImage picture_;
    QPixmap lamps_[3];
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusLabel_ = nullptr;
};
