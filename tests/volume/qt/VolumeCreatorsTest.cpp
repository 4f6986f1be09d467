// The creators the tomography windows use: hidden children of their owner,
// and the adjuster laid over the viewer.

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"
#include "volume/qt/VolumeCreators.h"
#include "volume/qt/ZQM3DMeasurementAdjuster.h"
#include "volume/qt/ZQMSliceAngleAdjuster.h"
#include "volume/qt/ZQMSliceScoutPanel.h"

TEST(VolumeCreators, PanelsAreHiddenChildrenAndTheAdjusterCoversTheViewer)
{
    qttest::EnsureQtApplication();
    QWidget owner;
    owner.resize(300, 200);
    // The two panels come back as plain pointers and are freed by owner, their Qt parent.
    TZQMSliceScoutPanel* navigator = CreateSliceScoutPanel(&owner);
    TZQM3DMeasurementAdjuster* measurement = Create3DMeasurementAdjuster(&owner);
    EXPECT_EQ(navigator->parentWidget(), &owner);
    EXPECT_EQ(measurement->parentWidget(), &owner);
    EXPECT_TRUE(navigator->isHidden());
    EXPECT_TRUE(measurement->isHidden());
    // The adjuster comes in a unique_ptr although its widget is a child of owner. Declared after
    // owner, it is destroyed first, and a QWidget that dies leaves its parent's child list, so
    // owner does not delete it a second time.
    std::unique_ptr<IZQMSliceAngleAdjuster> adjuster = CreateSliceAngleAdjuster(&owner);
    QWidget* widget = SliceAngleAdjusterWidget(adjuster.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), &owner);
    EXPECT_EQ(widget->geometry(), owner.rect());
    EXPECT_FALSE(adjuster->IsAdjusting());
}
