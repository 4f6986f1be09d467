#pragma once
// The creators the tomography windows use for their volume panels: the
// reconstruction series form's slice navigator and 3D measurement adjuster
// (hidden children of the given widget, shown by the form), and the
// reconstruction viewer's slice-angle adjuster (laid over the viewer).

#include <memory>

class QWidget;
class TZQMSliceScoutPanel;
class TZQM3DMeasurementAdjuster;
class IZQMSliceAngleAdjuster;

TZQMSliceScoutPanel* CreateSliceScoutPanel(QWidget* parent);
TZQM3DMeasurementAdjuster* Create3DMeasurementAdjuster(QWidget* parent);
std::unique_ptr<IZQMSliceAngleAdjuster> CreateSliceAngleAdjuster(QWidget* viewer);
// Whether the slice-angle adjuster's OpenGL panel can be shown here (see
// TImagePanel3D::WidgetAvailable); without it a viewer keeps its stored
// slices.
bool SliceAngleAdjusterAvailable();
