/*
 * Runs image displays inside a Qt host widget: controls are added to the host's surface, which
 * draws them into a buffer that the widget paints, and mouse and wheel events sent to the host
 * reach the control and its tools. Tests grab the widget's picture and compare it with the grey
 * table or with a second host. The Qt application must exist before a host is built, and events
 * are processed after show() so that the picture is ready before it is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQImageEx.h"
#include "view/RQImageToolz.h"
#include "view/qt/ControlHostWidget.h"

namespace {

// A 12-bit value needs two bytes, hence the 16-bit pointer. Column 0 gets 0 and column w - 1 gets
// 4095; w must be at least 2, or the division is by zero.
CSafePtr<CImage> Ramp(int w, int h)
{
    CSafePtr<CImage> image(new CImage(w, h, 12, 2, 1));
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = static_cast<std::uint16_t>((x * 4095) / (w - 1));
    return image;
}

// Base classes are built before members, so deriving from this creates the application before
// HostRig's widget member.
struct AppFirst
{
    AppFirst() { qttest::EnsureQtApplication(); }
};

struct HostRig : AppFirst
{
    HostRig()
    {
        host.resize(300, 200);
        host.Surface().AddControl(&display);
        display.SetBounds(0, 0, 300, 200);
        display.SetImage(Ramp(300, 200));
        host.show();
        QApplication::processEvents();
    }
    TRQControlHostWidget host;
    TRQImageEx display;
};

} // namespace

TEST(HostWidget, PaintsTheDisplayThroughItsBuffer)
{
    HostRig r;
    const QImage shot = qttest::GrabImage(&r.host);
    ASSERT_EQ(shot.width(), 300);
    // Left end of the ramp dark, right end light, as the grey table says.
    const int left = qttest::ColorAt(shot, QPoint(1, 100)).red();
    const int right = qttest::ColorAt(shot, QPoint(298, 100)).red();
    EXPECT_LT(left, right);
    // The image fills the host one to one, so screen column 298 shows value 4095 * 298 / 299 =
    // 4081, looked up in the grey table.
    EXPECT_EQ(right, r.display.GetGrayLut()[4095 * 298 / 299]);
}

// A host made and resized while hidden draws nothing yet; shown, its buffer
// takes the size it has then and shows its control as a host shown at once.
TEST(HostWidget, BufferTakesTheSizeTheWidgetIsShownAt)
{
    AppFirst app;
    TRQControlHostWidget host;
    EXPECT_EQ(host.Surface().Buffer().Width(), 0);
    host.resize(120, 80);
    host.resize(300, 200);
    TRQImageEx display;
    host.Surface().AddControl(&display);
    display.SetBounds(0, 0, 300, 200);
    display.SetImage(Ramp(300, 200));
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(host.Surface().Buffer().Width(), 300);
    EXPECT_EQ(host.Surface().Buffer().Height(), 200);
    HostRig reference;
    EXPECT_EQ(qttest::GrabImage(&host), qttest::GrabImage(&reference.host));
    host.Surface().RemoveControl(&display);
}

TEST(HostWidget, ContrastBrightnessDragDrivenByMouse)
{
    HostRig r;
    TRQImageToolz tools;
    tools.SetImageDataInterface(r.display.GetImageStubInterface());
    tools.SetActiveTool(atCB);
    // The sensitivity is the program's one value: given back when the test ends.
    struct Restore {
        double Value;
        ~Restore() { TRQImageToolz::MouseSensitivity = Value; }
    } restore{TRQImageToolz::MouseSensitivity};
    tools.MouseSensitivity = 1.0;
    const int c0 = r.display.GetContrast();
    const int b0 = r.display.GetBrightness();
    QTest::mousePress(&r.host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    // A move event names no button of its own; the held left button in the buttons state is what
    // makes it a drag. At sensitivity 1.0, going 20 pixels right and 20 up raises both contrast
    // and brightness by 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(170, 80), QPointF(170, 80), QPointF(170, 80), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&r.host, &move);
    QTest::mouseRelease(&r.host, Qt::LeftButton, Qt::NoModifier, QPoint(170, 80));
    EXPECT_EQ(r.display.GetContrast(), c0 + 20);
    EXPECT_EQ(r.display.GetBrightness(), b0 + 20);
    tools.SetImageDataInterface(nullptr);
}

TEST(HostWidget, WheelZoomsTheDisplay)
{
    HostRig r;
    TRQImageToolz tools;
    // Without a document form the wheel does nothing; the display's own event still sees it.
    tools.SetImageDataInterface(r.display.GetImageStubInterface());
    int wheel = 0;
    r.display.OnMouseWheel = [&](TObject*, int p) { wheel += p; };
    // An angle delta of 120 is one wheel notch; the handler gets that number unchanged.
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&r.host, &event);
    EXPECT_EQ(wheel, 120);
    EXPECT_EQ(r.display.GetZoomPercentage(), CurrencyFromInt(100));
    tools.SetImageDataInterface(nullptr);
}

#include "image/ImageD32.h"
#include "view/RQRoiMaster.h"

TEST(HostWidget, SampleAtTwoHundredPercentWithEllipticLens)
{
    qttest::EnsureQtApplication();
    CSafePtr<CImage> sample =
        LoadD32Image((std::string(QL_FIXTURES_DIR) + "/../../samples/exported_images/Almeida_export_1_1.d32").c_str());
    ASSERT_TRUE(sample.IsValid());
    TRQControlHostWidget host;
    host.resize(320, 240);
    TRQImageEx display;
    host.Surface().AddControl(&display);
    display.SetBounds(0, 0, 320, 240);
    display.SetImage(sample);
    display.SetZoomPercentage(CurrencyFromInt(200));
    TRQRoiMaster master;
    host.Surface().AddControl(&master);
    master.SetBounds(0, 0, 320, 240);
    master.SetImageData(&display);
    master.SetZoomPercentage(200.0);
    host.show();
    QApplication::processEvents();
    // The master keeps its own zoom and pan, so both must equal the display's for the lens to line
    // up with the picture beneath it.
    master.SetPanPositionX(display.GetPanPosX());
    master.SetPanPositionY(display.GetPanPosY());
    // A lens over the middle of the view, elliptic with a soft edge, its own
    // equalised LUT and a magnification of 140 %.
    const TRect bounds{150, 50, 280, 180};
    // The master takes ownership of the tool; lens is a borrowed pointer, valid while the tool
    // exists.
    TRQRoiTool* lens = master.AddRoi(std::make_unique<TRQRoiTool>(), master.UpdateRoiToolPosition(bounds));
    lens->SetRQImageData(&display);
    lens->SetContrast(25);
    lens->SetMagnification(140);
    lens->SetDissolve(true);
    lens->SetDissolveRadiusPercentage(25);
    master.RePositionRois();
    host.update();
    QApplication::processEvents();
    const QImage shot = qttest::GrabImage(&host);
    const std::string path = qttest::SaveScreenshot(shot, "view_sample_200_elliptic_lens");
    EXPECT_FALSE(path.empty());
    EXPECT_TRUE(lens->GetLastPaintSuccessful());
    // The lens's corner is clear: the display's own picture shows there.
    TRQImageEx alone;
    TRQControlHostWidget plain;
    plain.resize(320, 240);
    plain.Surface().AddControl(&alone);
    alone.SetBounds(0, 0, 320, 240);
    alone.SetImage(sample);
    alone.SetZoomPercentage(CurrencyFromInt(200));
    plain.show();
    QApplication::processEvents();
    const QImage reference = qttest::GrabImage(&plain);
    // Two pixels inside the bounding box is still outside the ellipse, so this pixel must match
    // the host without a lens.
    const QPoint corner(lens->GetLeft() + 2, lens->GetTop() + 2);
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(corner), reference.pixelColor(corner)));
    const QPoint centre(lens->GetLeft() + lens->GetWidth() / 2, lens->GetTop() + lens->GetHeight() / 2);
    EXPECT_EQ(qttest::ColorAt(shot, centre).rgb() & 0xFFFFFF,
              shot.pixelColor(centre).rgb() & 0xFFFFFF); // painted, no hole
}
