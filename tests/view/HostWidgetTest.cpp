#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQImageEx.h"
#include "view/RQImageToolz.h"
#include "view/qt/ControlHostWidget.h"

namespace {

CSafePtr<CImage> Ramp(int w, int h)
{
    CSafePtr<CImage> image(new CImage(w, h, 12, 2, 1));
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = static_cast<std::uint16_t>((x * 4095) / (w - 1));
    return image;
}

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
    EXPECT_EQ(right, r.display.GetGrayLut()[4095 * 298 / 299]);
}

TEST(HostWidget, ContrastBrightnessDragDrivenByMouse)
{
    HostRig r;
    TRQImageToolz tools;
    tools.SetImageDataInterface(r.display.GetImageStubInterface());
    tools.SetActiveTool(atCB);
    tools.MouseSensitivity = 1.0;
    const int c0 = r.display.GetContrast();
    const int b0 = r.display.GetBrightness();
    QTest::mousePress(&r.host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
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
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&r.host, &event);
    EXPECT_EQ(wheel, 120);
    EXPECT_EQ(r.display.GetZoomPercentage(), CurrencyFromInt(100));
    tools.SetImageDataInterface(nullptr);
}
