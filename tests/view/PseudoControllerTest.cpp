/*
 * Checks the isodensity controls in three layers: pure functions for the band and layout
 * arithmetic, a model without widgets, and the Qt tool window. The display holds the state. User
 * input goes through the custom image interface into the display, and the display's hooks bring
 * the change back to callbacks or widgets. Tests that use a display attach its interface first and
 * detach it with nullptr at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QLayout>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <fstream>
#include <vector>

#include "controls/qt/TrackBar.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/PseudoController.h"
#include "view/RQImage.h"
#include "view/RQImageCustomIFImpl.h"
#include "view/qt/PseudoController.h"

namespace {

// A display with a visible colour band at offset 1000 and width 200. Its pixels hold 2000, outside
// the band 1000 to 1199. The pointer from Face must not be used once this object is gone.
struct GreyDisplay
{
    GreyDisplay()
    {
        CSafePtr<CImage> image(new CImage(64, 64, 12, 2, 1));
        std::vector<std::uint16_t> pixels(64 * 64, 2000);
        image->WriteFramePixels(0, pixels.data(), static_cast<unsigned>(pixels.size()), 0);
        image->orientation = 7;
        display.SetImage(image);
        Face()->SetPseudoColorsVisible(true);
        Face()->SetPseudoColorWindow(TPoint{1000, 200});
    }
    TRQCustomImageInterface* Face() { return display.GetCustomImageInterface(); }
    TRQImage display;
};

} // namespace

// The expected offsets follow offset + width / 2 - position / 2 in whole numbers: 1000 + 100 - 150
// = 950 for the second case. The fourth would give 10 + 10 - 200 = -180, so the offset stops at 0
// and the centre is given up, while the width stays 400.
TEST(PseudoController, RangeKeepsTheWindowCentre)
{
    struct Case
    {
        int offset, width, position, newOffset;
    } cases[] = {{1000, 200, 100, 1050}, {1000, 200, 301, 950}, {1000, 201, 0, 1100},
                 {10, 20, 400, 0} /* never a negative offset */, {0, 0, 500, 0}};
    for (const Case& c : cases) {
        const TPoint window = PseudoWindowForRange(c.offset, c.width, c.position);
        EXPECT_EQ(window.X, c.newOffset) << c.offset << "," << c.width << "," << c.position;
        EXPECT_EQ(window.Y, c.position);
    }
}

TEST(PseudoController, LayoutsForBothDirections)
{
    // Right and bottom are exclusive in these rectangles. The buttons take 92 pixels, and the
    // slider gets the rest, 220 - 92 = 128, in both directions.
    TRQPseudoControllerLayout layout = PseudoControllerLayout(true, 220, 42);
    EXPECT_EQ(layout.WindowWidth, 220);
    EXPECT_EQ(layout.WindowHeight, 42);
    EXPECT_TRUE(layout.HorizontalSlider);
    EXPECT_EQ(layout.Toolbar, (TRect{0, 0, 92, 42}));
    EXPECT_EQ(layout.Slider, (TRect{92, 0, 220, 42}));
    layout = PseudoControllerLayout(false, 54, 220);
    EXPECT_EQ(layout.WindowWidth, 54);
    EXPECT_EQ(layout.WindowHeight, 220);
    EXPECT_FALSE(layout.HorizontalSlider);
    EXPECT_EQ(layout.Toolbar, (TRect{0, 0, 50, 92}));
    EXPECT_EQ(layout.Slider, (TRect{0, 92, 50, 220}));
}

TEST(PseudoController, ModelFollowsAndDrivesTheDisplay)
{
    GreyDisplay grey;
    TRQCustomImageInterface* face = grey.Face();
    face->SetPseudoColor(0x00FFFF);
    TRQPseudoControllerModel model;
    TColor colour = 0;
    const bool initiallyTransparent = face->GetTransparentPseudoColors();
    // Starts as the opposite of the display's value, so the check after attaching fails unless the
    // model reports it.
    bool transparent = !initiallyTransparent;
    int width = -1;
    model.OnButtonColorChanged = [&](TColor c) { colour = c; };
    model.OnTransparencyChanged = [&](bool t) { transparent = t; };
    model.OnSliderPositionChanged = [&](int w) { width = w; };
    // Attaching none changes nothing.
    model.SetImageDataInterface(nullptr);
    EXPECT_EQ(width, -1);
    model.SetImageDataInterface(face);
    EXPECT_EQ(colour, 0x00FFFFu);
    EXPECT_EQ(transparent, initiallyTransparent);
    EXPECT_EQ(width, 200);
    model.RangeChanged(100);
    EXPECT_EQ(face->GetPseudoColorWindowOffset(), 1050);
    EXPECT_EQ(face->GetPseudoColorWindowWidth(), 100);
    EXPECT_EQ(width, 100);
    // The centre is carried over from the last call: 1050 + 100 / 2 = 1100, then 1100 - 301 / 2 =
    // 950.
    model.RangeChanged(301);
    EXPECT_EQ(face->GetPseudoColorWindowOffset(), 1050 + 50 - 150);
    model.TransparentButtonClick();
    EXPECT_EQ(face->GetTransparentPseudoColors(), !initiallyTransparent);
    EXPECT_EQ(transparent, !initiallyTransparent);
    model.AddColor(0x0000FF);
    model.AddColor(0x00FF00);
    // Items count from 0, so 1 is the second colour added. The later click on 7 matches no item
    // and must leave the colour alone.
    model.ColorItemClick(1);
    EXPECT_EQ(face->GetPseudoColor(), 0x00FF00u);
    EXPECT_EQ(colour, 0x00FF00u);
    model.ColorItemClick(7);
    EXPECT_EQ(face->GetPseudoColor(), 0x00FF00u);
    // Detached: the display's hooks no longer reach the model.
    model.SetImageDataInterface(nullptr);
    face->SetPseudoColor(0x0000FF);
    EXPECT_EQ(colour, 0x00FF00u);
    model.RangeChanged(5);
    EXPECT_EQ(face->GetPseudoColorWindowWidth(), 301);
}

TEST(PseudoController, ToolWindowDocksVisibilityAndPlacement)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QMainWindow window;
    window.resize(700, 500);
    window.setCentralWidget(new QWidget());
    TRQPseudoController controller(&window);
    controller.TopDock = Qt::TopDockWidgetArea;
    controller.LeftDock = Qt::LeftDockWidgetArea;
    controller.RightDock = Qt::RightDockWidgetArea;
    controller.BottomDock = Qt::BottomDockWidgetArea;
    // A fixed work area keeps the placement independent of the screen the test runs on.
    controller.WorkArea = [] { return TRQWorkArea{0, 0, 1000, 800}; };
    window.show();
    QDockWidget* tool = controller.ToolWindow();
    EXPECT_TRUE(tool->isFloating());
    EXPECT_EQ(tool->widget()->size(), QSize(220, 42));
    EXPECT_EQ(controller.Slider()->GetOrientation(), rqtbHorizontal);
    EXPECT_EQ(tool->windowTitle(), QStringLiteral("Isodensity colorization"));

    std::vector<bool> changes;
    controller.VisibilityChanged = [&](TRQPseudoController*, bool byUser) { changes.push_back(byUser); };
    controller.SetVisible(true);
    EXPECT_TRUE(controller.GetVisible());
    controller.SetVisible(false);
    // The flag tells who caused the change: SetVisible reports false, while closing the tool
    // window itself, the fourth change below, reports true.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1]);
    controller.SetVisible(true);
    tool->close();
    EXPECT_FALSE(controller.GetVisible());
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_TRUE(changes[3]);

    // A first start without a saved placement leaves the window floating.
    const std::string file = QDir(dir.path()).filePath(QStringLiteral("settings.xml")).toStdString();
    {
        std::ofstream out(file);
        out << "<Settings><Tools/></Settings>";
    }
    // The path goes on inside the XML file after the file name. The setter adds the closing
    // backslash, so a name such as PseudoToolbar can be appended directly.
    controller.SetSettingsPath(file + "\\Settings\\Tools");
    EXPECT_EQ(controller.GetSettingsPath(), file + "\\Settings\\Tools\\");
    controller.LoadSettings();
    EXPECT_TRUE(tool->isFloating());
    // Docking 2 is the left dock: the slider turns vertical, the window 54 x 220.
    TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml);
    // The fifth argument is the docking code. The docked window takes its 54 x 220 from the
    // vertical layout, not from the numbers in this record.
    ASSERT_TRUE(settings->WriteToolbarSizeInfo(controller.GetSettingsPath() + "PseudoToolbar", "",
                                               TRQToolbarSizeInfo(10, 20, 200, 50, 2, 0, 0, true)));
    controller.LoadSettings();
    QApplication::processEvents();
    EXPECT_FALSE(tool->isFloating());
    EXPECT_EQ(window.dockWidgetArea(tool), Qt::LeftDockWidgetArea);
    EXPECT_EQ(tool->widget()->size(), QSize(54, 220));
    EXPECT_EQ(controller.Slider()->GetOrientation(), rqtbVertical);
    EXPECT_EQ(controller.Slider()->size(), QSize(50, 128));
    QApplication::processEvents();
    EXPECT_FALSE(qttest::SaveScreenshot(tool->widget(), "pseudo_controller_left_dock").empty());
    // Saved back: Docking 2 in the same encoding.
    controller.SaveSettings();
    // Variable and default are both 0, so a 2 has to come from the file.
    int docking = 0;
    ASSERT_TRUE(settings->ReadInteger(controller.GetSettingsPath() + "PseudoToolbar", "Docking", docking, 0));
    EXPECT_EQ(docking, 2);
    // Floating again restores 220 x 42.
    tool->setFloating(true);
    QApplication::processEvents();
    EXPECT_EQ(tool->widget()->size(), QSize(220, 42));
    EXPECT_EQ(controller.Slider()->GetOrientation(), rqtbHorizontal);
}

TEST(PseudoController, WidgetsFollowTheDisplay)
{
    qttest::EnsureQtApplication();
    QMainWindow window;
    TRQPseudoController controller(&window);
    GreyDisplay grey;
    grey.Face()->SetTransparentPseudoColors(true);
    controller.SetImageDataInterface(grey.Face());
    EXPECT_EQ(controller.Slider()->GetPosition(), 200);
    EXPECT_TRUE(controller.TransparencyButton()->isChecked());
    controller.TransparencyButton()->trigger();
    EXPECT_FALSE(grey.Face()->GetTransparentPseudoColors());
    EXPECT_FALSE(controller.TransparencyButton()->isChecked());
    controller.AddColor(0x0000FF);
    controller.AddColor(0xFF0000);
    controller.ColorButton()->menu()->actions()[1]->trigger();
    EXPECT_EQ(grey.Face()->GetPseudoColor(), 0xFF0000u);
    EXPECT_EQ(controller.ColorButton()->property("RQColor").toUInt(), 0xFF0000u);
    // Takes the place of a colour dialog: the choice comes back through the reference, and true
    // means it was accepted. Clicking the button itself asks for a colour, while its menu offers
    // the added ones.
    controller.PickColor = [](TColor& c) {
        c = 0x00FF00;
        return true;
    };
    controller.ColorButton()->click();
    EXPECT_EQ(grey.Face()->GetPseudoColor(), 0x00FF00u);
    // The slider's change moves the window; its position set by the display does not.
    controller.Slider()->OnChange(controller.Slider());
    EXPECT_EQ(grey.Face()->GetPseudoColorWindowWidth(), 200);
    controller.SetEnabled(false);
    EXPECT_FALSE(controller.ColorButton()->isEnabled());
    EXPECT_FALSE(controller.Slider()->isEnabled());
    controller.SetRangeMaxValue(800);
    EXPECT_EQ(controller.GetRangeMaxValue(), 800);
    // grey is declared after controller and is destroyed before it, so the controller has to be
    // detached while the display still exists.
    controller.SetImageDataInterface(nullptr);
}
