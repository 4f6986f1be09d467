#include <gtest/gtest.h>

#include <QImage>

#include "../AllKinds.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/qt/QtGraphicsCanvas.h"
#include "support/qt/QtTestSupport.h"

TEST(QtGraphicsScene, EveryKindPaintedAndGrabbed)
{
    qttest::EnsureQtApplication();
    RegisterGraphicClasses();
    QImage surface(660, 440, QImage::Format_RGB32);
    surface.fill(QColor(40, 40, 40));
    CQtGraphicsCanvas canvas(surface);
    CGraphicsLayer layer;
    layer.SetCanvas(&canvas);
    CGraphicContainer container;
    DrawEveryKind(layer, container);

    // repaint from the document, as the view does after loading
    surface.fill(QColor(40, 40, 40));
    CGraphicContainer loaded;
    ASSERT_TRUE(loaded.SetXmlText(container.WriteXml()->GetXml()));
    loaded.Draw(layer);
    std::string path = qttest::SaveScreenshot(surface, "overlay_graphics_every_kind");
    EXPECT_FALSE(path.empty());

    // the plain line from (20, 20) is painted in its own red on the surface
    EXPECT_EQ(QColor(255, 0, 0), qttest::ColorAt(surface, QPoint(20, 20)));
    // every kind left its mark: the painted area covers all parts of the scene
    EXPECT_GT(qttest::CountPixels(surface, QRect(0, 0, 200, 160), QColor(255, 0, 0)), 100);  // lines and arrow
    EXPECT_GT(qttest::CountPixels(surface, QRect(200, 0, 200, 160), QColor(0, 160, 0)), 100); // measurements
    EXPECT_GT(qttest::CountPixels(surface, QRect(260, 280, 120, 160), QColor(0, 0, 255)), 20); // implant outline
    EXPECT_FALSE(qttest::IsUniform(surface, QRect(490, 195, 100, 30)));                        // the text
}
