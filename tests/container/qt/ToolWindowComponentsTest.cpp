// The viewer's tool windows behind the container's ports, offscreen: the
// image controller's window shows, adjusts the attached image with the mouse
// and reports the user's closing and preset clicks; the navigator window shows
// the picture and the view rectangle of its mode, reports the user's drags,
// closing and keeps its placements per mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "container/qt/ToolWindowComponents.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "metadata/ImageInfo.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQImage.h"
#include "view/qt/ImageControlForm.h"
#include "view/qt/ImageController.h"
#include "view/qt/NavigatorPanel.h"
#include "view/qt/PseudoController.h"

namespace {

// A 12-bit ramp whose grey rises from left to right.
CSafePtr<CImage> MakeRamp()
{
    CSafePtr<CImage> image(new CImage(64, 48, 12, 2, 1));
    std::vector<std::uint16_t> pixels(64 * 48);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint16_t>((i % 64) * 60);
    }
    image->WriteFramePixels(0, pixels.data(), 64 * 48, 0);
    image->orientation = 7;
    return image;
}

// An 8-bit grey picture of the given modality, as the navigator gets it.
CSafePtr<CImage> MakePicture(TRQImageType modality)
{
    CSafePtr<CImage> image(new CImage(100, 50, 8, 1, 1));
    std::fill(image->GetFrameBuffer(0), image->GetFrameBuffer(0) + 100 * 50, 90);
    if (!image->info.Get()) {
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    }
    SetImageModality(image->info, modality);
    return image;
}

class CMapSaver : public TRQCustomSettingSaver {
public:
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + "|" + key] = value;
        return true;
    }
    std::map<std::string, std::string> Values;
};

// A left-button drag over the widget from one point to another in steps.
void Drag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) {
        const QPoint p = from + (to - from) * step / 8;
        QMouseEvent move(QEvent::MouseMove, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

TEST(ImageControllerComponent, ShowsTheImageControlWindowOverTheAttachedImage)
{
    qttest::EnsureQtApplication();
    TRQImage display;
    display.SetImage(MakeRamp());
    TRQCustomImageInterface* face = display.GetCustomImageInterface();
    face->SetWindowingPriority(wpKeepContrastBrightness);

    TRQImageControllerComponent component(nullptr, "ImageController\\");
    // The container reaches the controller through these ports.
    EXPECT_NE(dynamic_cast<IRQImageInterfaceUser*>(&component), nullptr);
    EXPECT_NE(dynamic_cast<IRQImageControllerState*>(&component), nullptr);
    std::vector<bool> changes;
    std::vector<int> presets;
    component.OnVisibilityChanged = [&](bool byUser) { changes.push_back(byUser); };
    component.OnPresetClick = [&](int preset) { presets.push_back(preset); };

    EXPECT_FALSE(component.GetVisible());
    component.SetImageInterface(face);
    component.SetControllerEnabled(true);
    component.SetVisible(true);
    TRQImageControlForm* form = component.Controller().GetForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_TRUE(component.GetVisible());
    EXPECT_EQ(form->windowTitle().toStdString(), "Image control");
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_EQ(component.GetImageInterface(), face);

    // A drag up on the LUT curve raises the contrast; to the right it lowers
    // the brightness (the viewer's brightness control is inverted).
    const int contrast = face->GetContrast();
    const int brightness = face->GetBrightness();
    QWidget* lut = &form->LutView();
    const QPoint centre = lut->rect().center();
    Drag(lut, centre, centre + QPoint(20, -20));
    EXPECT_GT(face->GetContrast(), contrast);
    EXPECT_LT(face->GetBrightness(), brightness);

    // A preset button goes to the container (which lets the window apply it)
    // instead of being applied here.
    const TBaseOperation before = face->GetBaseOperation();
    form->PresetButton(1).click();
    EXPECT_EQ(presets, std::vector<int>{1});
    EXPECT_EQ(face->GetBaseOperation(), before);

    // Disabled while no image can be adjusted.
    component.SetControllerEnabled(false);
    EXPECT_FALSE(form->PresetButton(0).isEnabled());

    // The user closes the window: reported as the user's change.
    form->close();
    QApplication::processEvents();
    EXPECT_FALSE(component.GetVisible());
    EXPECT_EQ(changes.back(), true);
    component.SetImageInterface(nullptr);
}

// The Image control window belongs to the main window it floats over, as
// the other tool windows do: the window manager keeps it above that window
// (also while a dialog is open), and each new window has the same owner.
TEST(ImageControllerComponent, TheImageControlWindowIsOwnedByTheMainWindow)
{
    qttest::EnsureQtApplication();
    QMainWindow owner;
    owner.resize(640, 480);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TRQImageControllerComponent component(&owner, "ImageController\\");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        component.SetVisible(true);
        TRQImageControlForm* form = component.Controller().GetForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        EXPECT_TRUE(form->isWindow());
        EXPECT_EQ(form->parentWidget(), &owner);
        ASSERT_NE(form->windowHandle(), nullptr);
        EXPECT_EQ(form->windowHandle()->transientParent(), owner.windowHandle());
        component.SetVisible(false);
        EXPECT_EQ(component.Controller().GetForm(), nullptr);
    }
}

TEST(NavigatorWindow, ShowsThePictureAndRectangleOfItsModeAndReportsDrags)
{
    qttest::EnsureQtApplication();
    TRQSettingSaverPtr saver(new CMapSaver());
    TRQNavigatorWindow navigator(nullptr, saver, "Settings\\Scout");
    EXPECT_NE(dynamic_cast<IRQNavigatorState*>(static_cast<IRQNavigator*>(&navigator)), nullptr);
    std::vector<bool> visibility;
    std::vector<bool> areaChanges;
    navigator.OnVisibilityChanged = [&](bool byUser) { visibility.push_back(byUser); };
    navigator.OnNavViewAreaChange = [&](bool byUser) { areaChanges.push_back(byUser); };

    navigator.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.Window()));
    EXPECT_EQ(visibility, std::vector<bool>{false});
    // No image: the window says so.
    EXPECT_TRUE(navigator.EmptyText()->isVisible());
    EXPECT_EQ(navigator.EmptyText()->text().toStdString(), "No image selected");

    // A single image: its picture with the part its window shows.
    navigator.SetNavigatorMode(IRQNavigator::smNavigator);
    navigator.SetNavigatorEnabled(true);
    navigator.SetImage(MakePicture(rqitPanorama));
    navigator.SetImageSize(1000, 500);
    navigator.SetVisibleRect(TRQImageRect{100, 100, 299, 199});
    QApplication::processEvents();
    EXPECT_TRUE(navigator.Panel()->isVisible());
    EXPECT_FALSE(navigator.EmptyText()->isVisible());
    EXPECT_EQ(navigator.Window()->windowTitle().toStdString(), "Navigator");
    EXPECT_EQ(navigator.Panel()->GetViewArea(), (TRect{100, 100, 299, 199}));
    // The panel keeps the image's aspect ratio (2 : 1), so the rectangle lies
    // on the picture.
    EXPECT_LE(std::abs(navigator.Panel()->width() - 2 * navigator.Panel()->height()), 4);
    const QImage shot = qttest::GrabImage(navigator.Panel());
    const TRect r = navigator.Panel()->Model().ImageRectToPanel(TRect{100, 100, 299, 199});
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(r.Left, (r.Top + r.Bottom) / 2)), Qt::red));

    // The user drags the rectangle: the change is reported as the user's and
    // the container reads the new top-left corner.
    areaChanges.clear();
    const QPoint grab((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Drag(navigator.Panel(), grab, grab + QPoint(10, 5));
    ASSERT_FALSE(areaChanges.empty());
    EXPECT_TRUE(areaChanges.back());
    int x = -1;
    int y = -1;
    navigator.GetSliceViewAreaTopLeft(x, y);
    EXPECT_EQ(x, navigator.Panel()->GetViewArea().Left);
    EXPECT_EQ(y, navigator.Panel()->GetViewArea().Top);
    EXPECT_GT(x, 100);
    EXPECT_GT(y, 100);

    // Tomography modes are not navigated in this build: no picture.
    navigator.SetNavigatorMode(IRQNavigator::smSlice);
    QApplication::processEvents();
    EXPECT_TRUE(navigator.EmptyText()->isVisible());
    EXPECT_EQ(navigator.Window()->windowTitle().toStdString(), "Slice navigator");

    // The user closes the window.
    navigator.Window()->close();
    QApplication::processEvents();
    EXPECT_FALSE(navigator.GetVisible());
    EXPECT_EQ(visibility.back(), true);
}

TEST(NavigatorWindow, KeepsOnePlacementPerModeAndImageType)
{
    qttest::EnsureQtApplication();
    auto* map = new CMapSaver();
    TRQSettingSaverPtr saver(map);
    saver->WriteSizeInfo("Settings\\Scout", "DialogNavigator_panorama", TRQSizeInfo(40, 50, 220, 130, false));
    saver->WriteSizeInfo("Settings\\Scout", "DialogEmpty", TRQSizeInfo(60, 70, 150, 160, false));
    TRQNavigatorWindow navigator(nullptr, saver, "Settings\\Scout");
    navigator.LoadSettings();
    navigator.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.Window()));
    EXPECT_EQ(navigator.Window()->size(), QSize(150, 160));
    navigator.SetNavigatorMode(IRQNavigator::smNavigator);
    navigator.SetImage(MakePicture(rqitPanorama));
    QApplication::processEvents();
    EXPECT_EQ(navigator.Window()->size(), QSize(220, 130));
    // The user's new size is kept for the panorama slot and written on hiding.
    navigator.Window()->resize(240, 140);
    QApplication::processEvents();
    navigator.SetVisible(false);
    TRQSizeInfo stored;
    saver->ReadSizeInfo("Settings\\Scout", "DialogNavigator_panorama", stored, TRQSizeInfo());
    EXPECT_EQ(stored.Width, 240);
    EXPECT_EQ(stored.Height, 140);
    saver->ReadSizeInfo("Settings\\Scout", "DialogEmpty", stored, TRQSizeInfo());
    EXPECT_EQ(stored.Width, 150);
}

// The user's place is kept when an image of another type opens: a slot the
// window was never placed in takes the window's present place (its size stays
// the slot's own); a slot the user placed keeps that place.
TEST(NavigatorWindow, StaysWhereTheUserPutItWhenAnotherKindOfImageOpens)
{
    qttest::EnsureQtApplication();
    TRQSettingSaverPtr saver(new CMapSaver());
    saver->WriteSizeInfo("Settings\\Scout", "DialogNavigator_panorama", TRQSizeInfo(40, 50, 220, 130, false));
    saver->WriteSizeInfo("Settings\\Scout", "DialogNavigator_intra", TRQSizeInfo(400, 300, 180, 180, false));
    TRQNavigatorWindow navigator(nullptr, saver, "Settings\\Scout");
    navigator.LoadSettings();
    navigator.SetVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator.Window()));
    navigator.SetNavigatorMode(IRQNavigator::smNavigator);
    navigator.SetImage(MakePicture(rqitPanorama));
    QApplication::processEvents();
    // The user moves the window.
    navigator.Window()->move(700, 90);
    QApplication::processEvents();
    const QPoint placed = navigator.Window()->geometry().topLeft();
    // An intraoral opens: the window stays, in the intraoral slot's size.
    navigator.SetImage(MakePicture(rqitIntra));
    QApplication::processEvents();
    EXPECT_EQ(navigator.Window()->geometry().topLeft(), placed);
    EXPECT_EQ(navigator.Window()->size(), QSize(180, 180));
    // Back to the panorama: the user placed it there, so that place holds.
    navigator.Window()->move(720, 400);
    QApplication::processEvents();
    navigator.SetImage(MakePicture(rqitPanorama));
    QApplication::processEvents();
    EXPECT_EQ(navigator.Window()->geometry().topLeft(), placed);
    EXPECT_EQ(navigator.Window()->size(), QSize(220, 130));
    navigator.SetVisible(false);
}
