// The viewers behind the container's ports: images become pictures by their
// layout, the full-screen viewer shows a 32-bit picture it was handed as an
// image, the restore selector offers and returns the database's media
// records, and the monitor test draws its picture from an image.

#include "options/qt/WorkstationComponents.h"

#include "image/Image.h"
#include "support/qt/QtTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An image of 8-bit samples whose every pixel holds the given bytes.
CSafePtr<CImage> Filled(unsigned width, unsigned height, unsigned bytesPerPixel, std::vector<unsigned char> pixel,
                        unsigned bits = 8)
{
    const unsigned type = bytesPerPixel == 1 || bits != 8 ? CImage::TypeGrey : CImage::TypeColour;
    CSafePtr<CImage> image(new CImage(width, height, bits, bytesPerPixel, type));
    unsigned char* data = image->GetFrameBuffer(0);
    for (unsigned i = 0; i < width * height; ++i)
        std::memcpy(data + i * bytesPerPixel, pixel.data(), bytesPerPixel);
    image->orientation = 7;
    return image;
}

}  // namespace

TEST(WorkstationComponents, ImagesBecomePicturesByTheirLayout)
{
    struct Case {
        const char* Name;
        CSafePtr<CImage> Image;
        bool Made;
        QColor Colour;
    };
    const Case cases[] = {
        {"32 bits, blue green red unused", Filled(5, 3, 4, {10, 20, 30, 0}), true, QColor(30, 20, 10)},
        {"24 bits, blue green red", Filled(5, 3, 3, {40, 50, 60}), true, QColor(60, 50, 40)},
        {"8-bit grey", Filled(5, 3, 1, {77}), true, QColor(77, 77, 77)},
        {"16-bit grey", Filled(5, 3, 2, {1, 2}, 12), false, QColor()},
        {"no image", CSafePtr<CImage>(), false, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage picture = PictureToQImage(c.Image);
        ASSERT_EQ(!picture.isNull(), c.Made);
        if (!c.Made)
            continue;
        EXPECT_EQ(picture.size(), QSize(5, 3));
        // Opaque whatever the unused byte held.
        EXPECT_EQ(QColor(picture.pixel(4, 2)), c.Colour);
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 255);
    }
}

TEST(WorkstationComponents, FullScreenViewerShowsThePictureItWasHandedAsAnImage)
{
    qttest::EnsureQtApplication();
    TRQFullScreenViewerComponent viewer;
    // A green 32-bit picture with a red left half.
    CSafePtr<CImage> picture = Filled(400, 300, 4, {0, 200, 0, 0});
    for (unsigned y = 0; y < 300; ++y)
        for (unsigned x = 0; x < 200; ++x) {
            unsigned char* p = picture->GetFrameBuffer(0) + (y * 400 + x) * 4;
            p[0] = 0, p[1] = 0, p[2] = 220;
        }
    IRQFullScreenViewerPort& port = viewer;
    port.SetImage(picture);
    ASSERT_NE(viewer.Viewer.GetImage(), nullptr);
    EXPECT_EQ(viewer.Viewer.GetImage()->size(), QSize(400, 300));
    bool ran = false;
    viewer.Viewer.OnFormShown = [&](TFormFullScreenViewer& form) {
        ran = true;
        const QImage shot = qttest::GrabImage(&form);
        const QRect all = shot.rect();
        const QPoint centre = all.center();
        // Fitted on black: red left of the centre, green right of it.
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, centre - QPoint(40, 0)), QColor(220, 0, 0), 8));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, centre + QPoint(40, 0)), QColor(0, 200, 0), 8));
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_TRUE(port.Execute());
    EXPECT_TRUE(ran);
    // An empty image leaves the viewer without a picture.
    port.SetImage(CSafePtr<CImage>());
    EXPECT_EQ(viewer.Viewer.GetImage(), nullptr);
}

TEST(WorkstationComponents, RestoreSelectorOffersAndReturnsTheDatabasesMediaRecords)
{
    qttest::EnsureQtApplication();
    TRQRestoreMediaComponent selector;
    tMediaInfo a, b;
    a.Guid = CGuid(std::string("{0A0A0A0A-0000-0000-0000-00000000000A}"));
    a.Path = "/archive/a/";
    a.Label = "Disc A";
    a.Created = "2012-01-02";
    b.Guid = CGuid(std::string("{0B0B0B0B-0000-0000-0000-00000000000B}"));
    b.Path = "/archive/b/";
    b.Label = "Disc B";
    b.Created = "2013-05-06";
    IRQRestoreMediaPort& port = selector;
    port.SetMediaList({a, b});
    selector.Selector.OnFormShown = [](TFormRestoreMediaSelector& form) {
        ASSERT_EQ(form.ListViewMedia->topLevelItemCount(), 2);
        EXPECT_EQ(form.ListViewMedia->topLevelItem(0)->text(0), "Disc A");
        EXPECT_EQ(form.ListViewMedia->topLevelItem(1)->text(1), "2013-05-06");
        form.ListViewMedia->setCurrentItem(form.ListViewMedia->topLevelItem(1));
        form.BrowseFolder = [] { return std::string("/mnt/moved"); };
        form.ButtonRestoreFrom->click();
    };
    ASSERT_TRUE(port.Execute());
    const tMediaInfo chosen = port.GetSelectedMedium();
    EXPECT_EQ(chosen.Guid.GetString(), "{0B0B0B0B-0000-0000-0000-00000000000B}");
    EXPECT_EQ(chosen.Path, "/archive/b/");
    EXPECT_EQ(chosen.Label, "Disc B");
    EXPECT_EQ(chosen.Created, "2013-05-06");
    EXPECT_EQ(port.GetAlternativeFolder(), "/mnt/moved");

    // A new list replaces the old one; a cancelled run keeps the results.
    port.SetMediaList({a});
    selector.Selector.OnFormShown = [](TFormRestoreMediaSelector& form) {
        EXPECT_EQ(form.ListViewMedia->topLevelItemCount(), 1);
        form.ButtonCancel->click();
    };
    EXPECT_FALSE(port.Execute());
    EXPECT_EQ(port.GetSelectedMedium().Label, "Disc B");
}

TEST(WorkstationComponents, MonitorTestDrawsItsPictureFromAnImageAndShowsOnlyWithOne)
{
    qttest::EnsureQtApplication();
    TRQMonitorTestComponent monitor;
    IRQMonitorTest& port = monitor;
    EXPECT_FALSE(port.HasPicture());
    // Without a picture nothing is shown.
    int shown = 0;
    monitor.Test.OnFormShown = [&](TFormMonitorTest& form) {
        ++shown;
        form.reject();
    };
    port.Execute();
    QTest::qWait(20);
    EXPECT_EQ(shown, 0);

    ASSERT_TRUE(port.SetImage(Filled(64, 32, 1, {180})));
    ASSERT_TRUE(port.HasPicture());
    const QImage* bitmap = monitor.Test.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->size(), QSize(64, 32));
    EXPECT_TRUE(qttest::SameColor(QColor(bitmap->pixel(32, 16)), QColor(180, 180, 180), 2));
    port.Execute();
    EXPECT_EQ(shown, 1);

    // An image a bitmap cannot describe gives no picture; an empty one clears.
    EXPECT_FALSE(port.SetImage(Filled(8, 8, 2, {1, 2}, 12)));
    EXPECT_FALSE(port.HasPicture());
    ASSERT_TRUE(port.SetImage(Filled(8, 8, 1, {1})));
    EXPECT_TRUE(port.SetImage(CSafePtr<CImage>()));
    EXPECT_FALSE(port.HasPicture());
}
