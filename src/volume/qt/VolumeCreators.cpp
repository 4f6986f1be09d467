/*
 * Creates volume tool widgets hidden, leaving callers to show them, and reports whether
 * slice-angle adjusting is available.
 */
#include "volume/qt/VolumeCreators.h"

#include "volume/qt/ImagePanel3D.h"
#include "volume/qt/ZQM3DMeasurementAdjuster.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

TZQMSliceScoutPanel* CreateSliceScoutPanel(QWidget* parent)
{
    auto* panel = new TZQMSliceScoutPanel(parent);
    // An explicit hide keeps a child from appearing with its parent; TRQScoutForm::ShowPanels
    // reveals its slice panel in smSlice mode.
    panel->hide();
    return panel;
}

TZQM3DMeasurementAdjuster* Create3DMeasurementAdjuster(QWidget* parent)
{
    auto* adjuster = new TZQM3DMeasurementAdjuster(parent);
    adjuster->hide();
    return adjuster;
}

bool SliceAngleAdjusterAvailable() { return TImagePanel3D::WidgetAvailable(); }
