// The tool windows and the mouse tools on the running program's
// reconstruction window (offscreen): the window hands its viewer's image
// interface to the image control and the isodensity window, and the zoom,
// pan, colour-pick and contrast/brightness tools act on its slices.

#include "OpenedReconstruction.h"

#if defined(QL_APP_WITH_TOMO_FORMS)

#include <QMouseEvent>

#include "EndToEndSteps.h"
#include "container/OptionsEvents.h"
#include "container/qt/ToolWindowComponents.h"
#include "processing/Currency.h"
#include "view/RQImageStubInterface.h"
#include "view/qt/ImageControlForm.h"
#include "view/qt/ImageController.h"
#include "view/qt/UberImage.h"

namespace {

// A display adapter with 3D textures, without which the program opens no
// reconstruction.
class VTToolsTextures : public IRQOpenGLInfo
{
public:
    bool IsOpenGLExtensionSupported(const std::string& name) override { return name == "GL_EXT_texture3D"; }
    bool GetMax3DTextureSize(int& size) override
    {
        size = 512;
        return true;
    }
};

// The change of the contrast by a drag of 50 pixels up from the middle of
// the cell with the contrast/brightness tool, at the given mouse sensitivity
// option.
int ContrastChangeOfADragUp(TRQComponentContainer* container, TRQCustomImageInterface* face, QWidget* cell,
                            double sensitivity)
{
    TRQOptionsSnapshot snapshot;
    snapshot.CBSensitivity = sensitivity;
    container->RQOptionsDialogSettingsChanged(snapshot);
    face->SetWindowingPriority(wpKeepContrastBrightness);
    face->SetContrast(0);
    face->Update();
    QApplication::processEvents();
    const int before = face->GetContrast();
    const QPoint from = cell->rect().center();
    apptest::Drag(cell, from, from - QPoint(0, 50));
    return face->GetContrast() - before;
}

TEST(VTToolWindows, TheImageControlAndTheMouseToolsWorkOnTheReconstructionSlices)
{
    VTToolsTextures openGL;
    recotest::OpenedReconstruction run;
    ASSERT_NO_FATAL_FAILURE(run.Open(&openGL));
    TRQComponentContainer* container = run.form->GetContainer();
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    auto* pseudo = dynamic_cast<TRQPseudoControllerComponent*>(container->GetPseudoController());
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(pseudo, nullptr);

    // The active reconstruction window gives its viewer's interface to the
    // tool windows; the image control is enabled on it.
    TRQCustomImageInterface* face = run.viewer->GetCustomImageInterface();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->GetImageInterface() == face; }, 180000));
    EXPECT_EQ(pseudo->GetImageInterface(), face);
    if (!controller->GetVisible()) {
        ASSERT_TRUE(container->ExecuteActionByName("ActionToggleImageController", true));
    }
    TRQImageControlForm* controlForm = controller->Controller().GetForm();
    ASSERT_NE(controlForm, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(controlForm->isEnabled());
    EXPECT_TRUE(controlForm->PresetButton(0).isEnabled());

    run.viewer->SetLastSelectedImageIndex(run.viewer->GetMatPanFirstVisibleImageIndex(), zqmsivNone, -1, true);
    QApplication::processEvents();
    TRQUberImage* cell = run.viewer->GetLastSelectedUberImage();
    ASSERT_NE(cell, nullptr);
    face->SetWindowingPriority(wpKeepContrastBrightness);
    face->Update();
    QApplication::processEvents();
    const int area = cell->width() * cell->height();

    // A drag up on the image control's LUT curve raises the contrast of the
    // slice, and the slice's picture follows.
    {
        const QImage before = qttest::GrabImage(cell);
        const int contrast = face->GetContrast();
        QWidget* lut = &controlForm->LutView();
        apptest::Drag(lut, lut->rect().center(), lut->rect().center() + QPoint(0, -40));
        EXPECT_GT(face->GetContrast(), contrast);
        EXPECT_GT(apptest::DifferentPixels(before, qttest::GrabImage(cell)), area / 10);
    }

    // Contrast and brightness: a drag to the left over the slice darkens it.
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBTool", true));
    EXPECT_EQ(cell->GetActiveTool(), rqatCB);
    {
        const QImage before = qttest::GrabImage(cell);
        const int brightness = face->GetBrightness();
        apptest::Drag(cell, cell->rect().center(), cell->rect().center() - QPoint(60, 0));
        EXPECT_LT(face->GetBrightness(), brightness);
        EXPECT_GT(apptest::DifferentPixels(before, qttest::GrabImage(cell)), area / 10);
    }
    // The drags follow the mouse sensitivity option.
    const int slow = ContrastChangeOfADragUp(container, face, cell, 0.2);
    const int fast = ContrastChangeOfADragUp(container, face, cell, 1.0);
    EXPECT_EQ(slow, 10);
    EXPECT_EQ(fast, 50);

    // Colour pick: the isodensity window shows, and a click centres the
    // pseudo-colour window on the grey under the mouse.
    ASSERT_TRUE(container->ExecuteActionByName("ActionColorPickTool", true));
    QApplication::processEvents();
    EXPECT_TRUE(pseudo->GetVisible());
    EXPECT_TRUE(face->GetPseudoColorsVisible());
    {
        const QPoint p = cell->rect().center();
        const int grey = face->GetNewPseudoColorWindowOffset(p.x(), p.y());
        const int width = face->GetPseudoColorWindowWidth();
        face->SetPseudoColorWindowOffset(grey + width + 100);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
        EXPECT_EQ(face->GetPseudoColorWindowOffset(), grey - width / 2);
    }
    ASSERT_TRUE(container->ExecuteActionByName("ActionPointTool", true));

    // Fit to view off: the zoom tool steps the slices' zoom in with the left
    // button and out with the right one.
    if (run.window->GetFitToView()) {
        ASSERT_TRUE(container->ExecuteActionByName("ActionFitToView", true));
    }
    ASSERT_FALSE(run.viewer->GetFitToView());
    ASSERT_TRUE(container->ExecuteActionByName("ActionZoomTool", true));
    EXPECT_EQ(cell->GetActiveTool(), rqatZoom);
    const Currency zoom = face->GetZoomPercentage();
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
    QApplication::processEvents();
    const Currency zoomedIn = face->GetZoomPercentage();
    EXPECT_GT(zoomedIn, zoom);
    QTest::mouseClick(cell, Qt::RightButton, Qt::NoModifier, cell->rect().center());
    QApplication::processEvents();
    EXPECT_LT(face->GetZoomPercentage(), zoomedIn);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
    }
    QApplication::processEvents();

    // Pan: the zoomed slice follows the mouse.
    ASSERT_TRUE(container->ExecuteActionByName("ActionPanTool", true));
    EXPECT_EQ(cell->GetActiveTool(), rqatPan);
    {
        const QImage before = qttest::GrabImage(cell);
        const int x = face->GetPanPosX();
        const int y = face->GetPanPosY();
        apptest::Drag(cell, cell->rect().center(), cell->rect().center() - QPoint(30, 20));
        EXPECT_GT(face->GetPanPosX(), x);
        EXPECT_GT(face->GetPanPosY(), y);
        EXPECT_GT(apptest::DifferentPixels(before, qttest::GrabImage(cell)), area / 10);
    }
    ASSERT_TRUE(container->ExecuteActionByName("ActionPointTool", true));
    EXPECT_TRUE(run.messages.Errors.empty()) << (run.messages.Errors.empty() ? "" : run.messages.Errors[0]);
}

}  // namespace

#endif
