// The navigator panel: a small picture of an image with the rectangle of the
// part a larger view shows, which the user drags or re-centres with the left
// button. The logic is TRQNavigatorModel; the pointer stays inside the panel
// while the button is down.
#pragma once

#include <QWidget>

#include "coretal/SafePtr.h"
#include "view/NavigatorModel.h"

class CImage;

class TRQNavigatorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TRQNavigatorPanel(QWidget* parent = nullptr);
    ~TRQNavigatorPanel() override;

    TRQNavigatorModel& Model() { return model_; }
    void SetImage(CSafePtr<CImage> image);
    void SetEnabled(bool enabled) { model_.SetEnabled(enabled); }
    void SetImageSize(int width, int height) { model_.SetImageSize(width, height); }
    void SetViewArea(const TRect& area) { model_.SetViewArea(area); }
    const TRect& GetViewArea() const { return model_.GetViewArea(); }

    // (panel, changed by the user)
    std::function<void(TRQNavigatorPanel* Sender, bool ChangedByUser)> OnViewAreaChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRQNavigatorModel model_;
    CSafePtr<CImage> image_;
};
