#pragma once
// The slice-angle curve strip above the slice navigator: paints what its
// model answers and reports a click on a lock mark.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "volume/AngleViewerModel.h"

class TZQMAngleViewer : public QWidget {
    Q_OBJECT
public:
    explicit TZQMAngleViewer(QWidget* parent = nullptr);

    TZQMAngleViewerModel& Model() { return model_; }
    const TZQMAngleViewerModel& Model() const { return model_; }

    // Every setter stores and repaints.
    void SetSliceAngles1(const std::vector<std::string>* list);
    void SetSliceAngles2(const std::vector<std::string>* list);
    void SetSliceLocks(const std::vector<bool>& locks);
    void SetColor1(std::uint32_t colour);
    void SetColor2(std::uint32_t colour);
    void SetMinAngle(double angle);
    void SetMaxAngle(double angle);
    void SetHighLightPosition(double position);
    void SetHightLightColor(std::uint32_t colour);
    void SetVisibleAreaBeginIndicator(double position);
    void SetVisibleAreaEndIndicator(double position);

    std::function<void(TZQMAngleViewer* sender, int slice)> OnLockClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TZQMAngleViewerModel model_;
};
