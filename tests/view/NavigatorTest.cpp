#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTest>

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/NavigatorModel.h"
#include "view/qt/NavigatorPanel.h"

TEST(NavigatorModel, ViewAreaIsKeptInsideTheImage)
{
    TRQNavigatorModel m;
    m.SetImageSize(100, 50);
    m.SetViewArea(TRect{-10, 0, 19, 9});
    EXPECT_EQ(m.GetViewArea(), (TRect{0, 0, 29, 9}));
    m.SetViewArea(TRect{90, 45, 119, 54});
    EXPECT_EQ(m.GetViewArea(), (TRect{70, 40, 99, 49}));
    m.SetViewArea(TRect{0, 0, 29, 9});
    std::vector<bool> reports;
    m.OnViewAreaChange = [&](void*, bool byUser) { reports.push_back(byUser); };
    m.SetImageSize(20, 10);
    EXPECT_EQ(m.GetViewArea(), (TRect{0, 0, 19, 9}));
    EXPECT_EQ(reports, std::vector<bool>{false});
    m.SetImageSize(0, 10);
    EXPECT_EQ(m.GetViewArea().Left, 0);
    EXPECT_EQ(m.GetViewArea().Right, 0);
}

TEST(NavigatorModel, MappingsRoundTrip)
{
    TRQNavigatorModel m;
    m.SetPanelSize(101, 51);
    m.SetImageSize(201, 101);
    EXPECT_EQ(m.ImageToPanel(100, 50), (TPoint{50, 25}));
    EXPECT_EQ(m.PanelToImage(50, 25), (TPoint{100, 50}));
    m.SetPanelSize(1, 51);
    EXPECT_EQ(m.PanelToImage(50, 25), (TPoint{0, 0}));
}

TEST(NavigatorModel, ClickCentresAndDragKeepsGrabPoint)
{
    TRQNavigatorModel m;
    m.SetPanelSize(101, 51);
    m.SetImageSize(201, 101);
    m.SetViewArea(TRect{0, 0, 40, 20}); // panel rect 0,0,20,10
    std::vector<bool> reports;
    m.OnViewAreaChange = [&](void*, bool byUser) { reports.push_back(byUser); };
    // Disabled: nothing moves.
    m.MouseDown(mbLeft, 60, 30);
    EXPECT_EQ(m.GetViewArea(), (TRect{0, 0, 40, 20}));
    m.SetEnabled(true);
    m.MouseDown(mbLeft, 60, 30);
    m.MouseUp(mbLeft, 60, 30);
    EXPECT_EQ(m.GetViewArea(), (TRect{100, 50, 140, 70}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0]);
    // Drag from inside: the grab point stays under the mouse.
    m.MouseDown(mbLeft, 55, 25); // grab offset (5, 0) from the rectangle at (50, 25)
    EXPECT_EQ(m.GetCursor(), crSizeAll);
    m.MouseMove(ssLeft, 65, 30);
    EXPECT_EQ(m.GetViewArea(), (TRect{120, 60, 160, 80}));
    // Points beyond the panel count as its edge.
    m.MouseMove(ssLeft, 500, 500);
    EXPECT_EQ(m.GetViewArea().Right, 200);
    m.MouseUp(mbLeft, 500, 500);
}

TEST(NavigatorPanel, PaintsRectangleRedWhenEnabledBlueWhenNot)
{
    qttest::EnsureQtApplication();
    TRQNavigatorPanel panel;
    panel.resize(101, 51);
    CSafePtr<CImage> image(new CImage(201, 101, 8, 1, 1));
    std::fill(image->GetFrameBuffer(0), image->GetFrameBuffer(0) + 201 * 101, 0);
    panel.SetImage(image);
    panel.SetImageSize(201, 101);
    panel.SetViewArea(TRect{20, 20, 100, 60});
    panel.show();
    QApplication::processEvents();
    QImage shot = qttest::GrabImage(&panel);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(10, 10)), Qt::blue));
    panel.SetEnabled(true);
    QApplication::processEvents();
    shot = qttest::GrabImage(&panel);
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(10, 10)), Qt::red));
    int byUser = 0;
    panel.OnViewAreaChange = [&](TRQNavigatorPanel*, bool user) { byUser += user ? 1 : 0; };
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(80, 30));
    EXPECT_EQ(byUser, 1);
    EXPECT_EQ(panel.GetViewArea().Right - panel.GetViewArea().Left, 80);
}

// The panel paints its picture with the shared image painter: a 24-bit
// colour image shows its colours, and an image that no bitmap describes (48-bit
// colour) leaves the button face instead of a picture made of misread bytes.
TEST(NavigatorPanel, PaintsColourPicturesThroughTheSharedImagePainter)
{
    qttest::EnsureQtApplication();
    struct Case {
        unsigned bits;
        unsigned bytesPerPixel;
        QColor expected;
    };
    const QColor face(0xF0, 0xF0, 0xF0);
    for (const Case& c : {Case{8, 3, QColor(255, 0, 0)}, Case{16, 6, face}}) {
        SCOPED_TRACE(c.bits);
        CSafePtr<CImage> image(new CImage(40, 20, c.bits, c.bytesPerPixel, CImage::TypeColour));
        unsigned char* frame = image->GetFrameBuffer(0);
        for (int i = 0; i < 40 * 20; ++i) {
            unsigned char* p = frame + static_cast<std::size_t>(i) * c.bytesPerPixel;
            std::fill(p, p + c.bytesPerPixel, 0);
            if (c.bytesPerPixel == 3) {
                p[2] = 255;  // red of a BGR pixel
            } else {
                p[0] = p[1] = 0xFF;  // full red sample, then green and blue 0 ...
                p[4] = 0x80;         // ... and a blue that a byte-wise reading turns into colour
            }
        }
        TRQNavigatorPanel panel;
        panel.resize(80, 40);
        panel.SetImage(image);
        panel.show();
        QApplication::processEvents();
        const QImage shot = qttest::GrabImage(&panel);
        for (QPoint p : {QPoint(10, 10), QPoint(40, 20), QPoint(70, 30)}) {
            EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, p), c.expected)) << p.x() << "," << p.y();
        }
    }
}
