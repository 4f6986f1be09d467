// The full-screen viewer's window: black around the fitted picture, the
// thumbnail with its red frame after a zooming click, Space and Escape.

#include "options/qt/FullScreenViewer.h"

#include "support/qt/QtTestSupport.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A wide grey picture with a white cross through its middle.
QImage WidePicture()
{
    QImage image(4000, 1000, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    QPainter painter(&image);
    painter.fillRect(1950, 0, 100, 1000, Qt::white);
    painter.fillRect(0, 450, 4000, 100, Qt::white);
    return image;
}


QImage StripedPicture(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x * 5 + y) % 256, (x % 3) * 100, (y * 3) % 256);
    }
    return picture;
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return differing;
}

// The fitting zoom's picture on black in a window of the given size, as a
// direct (unsmoothed) draw of the picture, or of its reduced copy where
// the layout takes that, shows it; and the layout's paint.
QImage FittedDirectDraw(const QImage& picture, const QImage* reduced, const QSize& window,
                        TRQFullScreenView::TPaint* paintOut = nullptr)
{
    TRQFullScreenView layout;
    layout.Open(picture.width(), picture.height(), reduced ? reduced->width() : 0, window.width(), window.height());
    const TRQFullScreenView::TPaint paint = layout.Layout();
    const auto toRect = [](const TRQViewRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); };
    QImage expected(window, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (paint.FromReduced)
            painter.drawImage(toRect(paint.Destination), *reduced, toRect(paint.ReducedSource));
        else
            painter.drawImage(toRect(paint.Destination), picture, toRect(paint.Source));
    }
    if (paintOut)
        *paintOut = paint;
    return expected;
}

}  // namespace

TEST(FullScreenViewer, FitsThePictureOnBlackZoomsOnClickAndShowsTheThumbnail)
{
    qttest::EnsureQtApplication();
    TRQFullScreenViewer viewer;
    const QImage picture = WidePicture();
    viewer.SetImage(&picture);
    ASSERT_NE(viewer.GetImage(), nullptr);
    EXPECT_EQ(viewer.GetKludgeImage(), nullptr);  // 1000 high: no reduced copy
    bool ran = false;
    viewer.OnFormShown = [&](TFormFullScreenViewer& form) {
        ran = true;
        QImage shot = qttest::GrabImage(&form);
        qttest::SaveScreenshot(shot, "fullscreen_viewer_fit");
        const QRect all = shot.rect();
        // Black above and below the wide picture, the picture in the middle.
        EXPECT_TRUE(qttest::IsUniform(shot, QRect(0, 0, all.width(), 10), nullptr, 0));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(5, 5)), Qt::black));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, all.center()), Qt::white, 8));
        EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(all.width() / 4, all.height() / 2 - 30)),
                                      QColor(120, 120, 120), 8));
        EXPECT_EQ(qttest::CountPixels(shot, all, Qt::red, 30), 0);

        // A left click zooms in: the picture is larger than the screen and
        // the thumbnail with its red frame shows at the top left.
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, all.center());
        shot = qttest::GrabImage(&form);
        qttest::SaveScreenshot(shot, "fullscreen_viewer_zoomed");
        const QRect corner(0, 0, all.width() / 4, all.height() / 4);
        EXPECT_GT(qttest::CountPixels(shot, corner, Qt::red, 30), 20);
        EXPECT_EQ(qttest::CountPixels(shot, QRect(all.width() / 2, all.height() / 2, all.width() / 2, all.height() / 2),
                                      Qt::red, 30),
                  0);

        // Space hides the thumbnail; Escape closes.
        QTest::keyClick(&form, Qt::Key_Space);
        shot = qttest::GrabImage(&form);
        EXPECT_EQ(qttest::CountPixels(shot, corner, Qt::red, 30), 0);
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_TRUE(viewer.Execute());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(viewer.ShowZoomScout);  // the toggle stays for later runs
}

TEST(FullScreenViewer, NullPictureShowsBlackAndTheExitButtonCloses)
{
    qttest::EnsureQtApplication();
    TRQFullScreenViewer viewer;
    const QImage big(1201, 1300, QImage::Format_RGB32);
    viewer.SetImage(&big);
    ASSERT_NE(viewer.GetKludgeImage(), nullptr);
    EXPECT_EQ(viewer.GetKludgeImage()->size(), QSize(1109, 1200));
    viewer.SetImage(nullptr);
    EXPECT_EQ(viewer.GetImage(), nullptr);
    EXPECT_EQ(viewer.GetKludgeImage(), nullptr);
    viewer.ShowExitButton = true;
    viewer.OnFormShown = [](TFormFullScreenViewer& form) {
        QImage shot = qttest::GrabImage(&form);
        EXPECT_TRUE(qttest::IsUniform(shot, QRect(0, 40, shot.width(), shot.height() - 40), nullptr, 0));
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_TRUE(form.spExit->isVisibleTo(&form));
        EXPECT_FALSE(form.spZoomIn->isVisibleTo(&form));
        form.spExit->click();
    };
    EXPECT_TRUE(viewer.Execute());
}

TEST(FullScreenViewer, AbortEndsTheRun)
{
    qttest::EnsureQtApplication();
    TRQFullScreenViewer viewer;
    viewer.OnFormShown = [&](TFormFullScreenViewer&) { EXPECT_TRUE(viewer.Abort()); };
    EXPECT_TRUE(viewer.Execute());
    EXPECT_EQ(viewer.Form(), nullptr);
}

// The thumbnail of a zoomed picture shows the reduced copy scaled to its
// place as a direct draw shows it, pixel for pixel, on the first repaint and
// on those after it, which draw it from what the first one scaled.
TEST(FullScreenViewer, ThumbnailOfAZoomedPictureIsTheScaledReducedCopyOnEveryRepaint)
{
    qttest::EnsureQtApplication();
    // Fine stripes and a gradient: any other sampling shows.
    QImage picture(3001, 2399, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x * 7 + y) % 256, (x % 3) * 100, (y / 5) % 256);
    }
    TRQFullScreenViewer viewer;
    viewer.SetImage(&picture);
    ASSERT_NE(viewer.GetKludgeImage(), nullptr);
    bool ran = false;
    viewer.OnFormShown = [&](TFormFullScreenViewer& form) {
        ran = true;
        const QRect all = qttest::GrabImage(&form).rect();
        QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, all.center());
        // The thumbnail lies at the top left, its side a fifth of the
        // screen's longer one; its red frame lies over it.
        const QImage first = qttest::GrabImage(&form).convertToFormat(QImage::Format_RGB32);
        const QImage& reduced = *viewer.GetKludgeImage();
        const int side = std::max(static_cast<int>(all.width() * 0.2), static_cast<int>(all.height() * 0.2));
        const double s = std::min(static_cast<double>(side) / picture.width(),
                                  static_cast<double>(side) / picture.height());
        const QRect scout(0, 0, static_cast<int>(picture.width() * s), static_cast<int>(picture.height() * s));
        QImage expected(all.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(scout, reduced);
        }
        for (int repaint = 0; repaint < 3; ++repaint) {
            SCOPED_TRACE(repaint);
            const QImage shot = repaint == 0 ? first : qttest::GrabImage(&form).convertToFormat(QImage::Format_RGB32);
            int differing = 0, red = 0;
            for (int y = 0; y < scout.height(); ++y)
                for (int x = 0; x < scout.width(); ++x) {
                    const QRgb got = shot.pixel(x, y) & 0xFFFFFF;
                    if (got == (qRgb(255, 0, 0) & 0xFFFFFF)) {
                        ++red;  // the frame
                        continue;
                    }
                    differing += got != (expected.pixel(x, y) & 0xFFFFFF);
                }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(red, 20);
        }
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_TRUE(viewer.Execute());
    EXPECT_TRUE(ran);
}

// At the fitting zoom the whole picture (or its reduced copy, where that
// covers the window) shows on black as a direct draw of it shows it, pixel
// for pixel, on the first repaint and on those after it, which show what
// the first one scaled; also after zooming in and back out.
TEST(FullScreenViewer, FittedPictureIsTheDirectDrawOnEveryRepaint)
{
    qttest::EnsureQtApplication();
    for (const QSize size : {QSize(3001, 2399), QSize(2001, 1100)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage picture = StripedPicture(size);
        TRQFullScreenViewer viewer;
        viewer.SetImage(&picture);
        const QImage* reduced = viewer.GetKludgeImage();
        bool ran = false;
        viewer.OnFormShown = [&](TFormFullScreenViewer& form) {
            ran = true;
            const QImage first = qttest::GrabImage(&form).convertToFormat(QImage::Format_RGB32);
            const QRect all = first.rect();
            TRQFullScreenView::TPaint paint;
            const QImage expected = FittedDirectDraw(picture, reduced, all.size(), &paint);
            EXPECT_EQ(paint.FromReduced, size.width() > 3000);
            for (int repaint = 0; repaint < 4; ++repaint) {
                SCOPED_TRACE(repaint);
                if (repaint == 3) {
                    // In and out again: the fitting zoom once more.
                    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, all.center());
                    EXPECT_NE(qttest::GrabImage(&form).convertToFormat(QImage::Format_RGB32), expected);
                    QTest::mouseClick(&form, Qt::RightButton, Qt::NoModifier, all.center());
                }
                const QImage shot = repaint == 0 ? first : qttest::GrabImage(&form).convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(shot.size(), expected.size());
                int differing = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        differing += (shot.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
                EXPECT_EQ(differing, 0);
            }
            QTest::keyClick(&form, Qt::Key_Escape);
        };
        EXPECT_TRUE(viewer.Execute());
        EXPECT_TRUE(ran);
    }
}


// A window opened at a given size (as on a screen of that size) shows at
// the fitting zoom, from its first repaint on, the black margins and the
// picture (or its reduced copy where that covers the window) as a direct
// scaled draw of it on black shows them, pixel for pixel: a reduced copy
// that covers the window, one that does not (the full picture is drawn), no
// reduced copy, and a picture smaller than the window (black on all sides).
TEST(FullScreenViewer, OpenedWindowShowsTheFittedPictureOnBlackFromTheFirstRepaint)
{
    qttest::EnsureQtApplication();
    struct TCase {
        QSize Picture;
        QSize Window;
    };
    for (const TCase& c : {TCase{{3001, 2399}, {800, 600}}, TCase{{4000, 3000}, {1920, 1080}},
                           TCase{{2001, 1100}, {1280, 1024}}, TCase{{900, 500}, {1280, 1024}}}) {
        SCOPED_TRACE(testing::Message() << c.Picture.width() << " x " << c.Picture.height() << " in "
                                        << c.Window.width() << " x " << c.Window.height());
        const QImage picture = StripedPicture(c.Picture);
        TRQFullScreenViewer component;
        component.SetImage(&picture);
        const QImage* reduced = component.GetKludgeImage();
        TRQFullScreenView view;
        TFormFullScreenViewer form(component.GetImage(), reduced, view);
        form.Open(QRect(QPoint(0, 0), c.Window));

        TRQFullScreenView::TPaint paint;
        const QImage expected = FittedDirectDraw(picture, reduced, c.Window, &paint);
        const auto toRect = [](const TRQViewRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); };
        // Some of the window is margin, except where the picture's shape
        // is the window's.
        EXPECT_TRUE(toRect(paint.Destination).width() < c.Window.width() ||
                    toRect(paint.Destination).height() < c.Window.height());
        for (int repaint = 0; repaint < 3; ++repaint) {
            SCOPED_TRACE(repaint);
            if (repaint == 2) {
                // In and out again: the fitting zoom once more.
                view.MouseDown(vmbLeft, c.Window.width() / 2, c.Window.height() / 2);
                view.MouseDown(vmbRight, c.Window.width() / 2, c.Window.height() / 2);
            }
            // Filled white first: every pixel comes from the repaint.
            QImage shot(c.Window, QImage::Format_RGB32);
            shot.fill(Qt::white);
            form.render(&shot);
            EXPECT_EQ(DifferingPixels(shot, expected), 0);
        }
    }
}
