// The document area of the running program: its background follows the
// display options, its Window menu lists the open windows, and document
// windows keep to the area when they are maximised, minimised, tiled, zoomed
// or opened several at a time.

#include "AppTestFolders.h"
#include "FormMain.h"
#include "container/OptionsEvents.h"
#include "container/RQComponentContainer.h"
#include "controls/MDILayout.h"
#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"
#include "controls/qt/RQStatusBarEx.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#if defined(QL_APP_WITH_DOCUMENTS)
#include "documents/qt/RQImageForm.h"
#include "documents/qt/ShellImageForm.h"

namespace main_window_document_area_test {

namespace fs = std::filesystem;

namespace {

fs::path Samples() { return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images"; }

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

QStringList WindowEntries(QMenu* menu)
{
    QStringList entries;
    if (!menu)
        return entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isCheckable())
            entries << action->text();
    return entries;
}

// The started viewer on the bundled samples, at a fixed size.
class DocumentArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        static bool registered = false;
        if (!registered) {
            RegisterAllImageFormats();
            registered = true;
        }
        program = apptest::ProgramFolder("ql-app-area-");
        TRQMainFormOptions options;
        options.ProgramFolder = program.string() + "/";
        options.Parameters = {"-p" + Samples().string()};
        options.Messages = &messages;
        form = std::make_unique<TFormMain>(options);
        form->resize(1100, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->StartEnded(); }, 180000));
        container = form->GetContainer();
        area = form->GetMDIParent();
        ASSERT_NE(area, nullptr);
        // The start may have opened an image already: begin with none.
        ASSERT_TRUE(container->GetFormManager()->CloseForms(std::string()));
        Settle();
    }

    void TearDown() override
    {
        if (container && container->GetFormManager())
            container->GetFormManager()->CloseForms(std::string());
        Settle();
        form.reset();
        fs::remove_all(program);
    }

    // Opens the series of that type (the first one; the second with skip 1).
    TRQMDIChild* Open(int type, int skip = 0)
    {
        int seen = 0;
        CSafePtr<CImageSeries> series = apptest::FirstSeries(container, [&](const CSafePtr<CImageSeries>& one) {
            return GetSeriesModality(one->GetInfo()) == type && seen++ == skip;
        });
        if (!series.Get())
            return nullptr;
        IRQDocumentForm* opened = nullptr;
        if (!container->OpenDatabaseSeriesToForm(series, &opened) || !opened)
            return nullptr;
        Settle();
        auto* widget = dynamic_cast<QWidget*>(opened);
        return widget ? qobject_cast<TRQMDIChild*>(widget->parentWidget()) : nullptr;
    }

    static TRQImageForm* FormOf(TRQMDIChild* child)
    {
        return child ? dynamic_cast<TRQImageForm*>(child->widget()) : nullptr;
    }

    static double ZoomOf(TRQMDIChild* child)
    {
        TRQImageForm* form = FormOf(child);
        IRQDocumentView* view = form ? form->GetView() : nullptr;
        return view ? view->GetZoomPercentage() : 0.0;
    }

    fs::path program;
    CFakeMessages messages;
    std::unique_ptr<TFormMain> form;
    TRQComponentContainer* container = nullptr;
    TRQMDIParent* area = nullptr;
};


// The display options reach the area: gradient or single colour, and the
// logo in the bottom-right corner.
TEST_F(DocumentArea, BackgroundFollowsTheDisplayOptions)
{
    TRQOptionsSnapshot options;
    options.GradientColor = true;
    options.TopColor = 0x0000FF;     // red (0x00BBGGRR)
    options.BottomColor = 0xFF0000;  // blue
    options.ShowLogo = false;
    container->RQOptionsDialogSettingsChanged(options);
    Settle();
    QImage shot = qttest::GrabImage(area->viewport());
    ASSERT_FALSE(shot.isNull());
    const int w = shot.width(), h = shot.height();
    const QColor top = qttest::ColorAt(shot, {w / 2, 3});
    const QColor bottom = qttest::ColorAt(shot, {w / 2, h - 4});
    EXPECT_GT(top.red(), 230);
    EXPECT_LT(top.blue(), 25);
    EXPECT_GT(bottom.blue(), 230);
    EXPECT_LT(bottom.red(), 25);

    // Single colour: top and bottom alike.
    options.GradientColor = false;
    options.SingleColor = 0x00FF00;  // lime
    container->RQOptionsDialogSettingsChanged(options);
    Settle();
    shot = qttest::GrabImage(area->viewport());
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {w / 2, 3}), QColor(0, 255, 0), 2));
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, {w / 2, h - 4}), QColor(0, 255, 0), 2));

    // The logo shows in the bottom-right corner when asked for.
    options.GradientColor = true;
    container->RQOptionsDialogSettingsChanged(options);
    Settle();
    if (area->GetLogo().isNull()) {
        // A build without brand pictures: any logo shows the same way.
        QImage logo(80, 50, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::white);
        area->SetLogo(logo);
    }
    const QImage without = qttest::GrabImage(area->viewport());
    options.ShowLogo = true;
    container->RQOptionsDialogSettingsChanged(options);
    Settle();
    const QImage with = qttest::GrabImage(area->viewport());
    qttest::SaveScreenshot(with, "document_area_background_logo");
    const QRect logo(w - area->GetLogo().width(), h - area->GetLogo().height(), area->GetLogo().width(),
                     area->GetLogo().height());
    int changed = 0;
    for (int y = logo.top(); y <= logo.bottom(); ++y)
        for (int x = logo.left(); x <= logo.right(); ++x)
            if (!qttest::SameColor(qttest::ColorAt(without, {x, y}), qttest::ColorAt(with, {x, y}), 3))
                ++changed;
    EXPECT_GT(changed, logo.width() * logo.height() / 20);
    // Outside the logo nothing changed.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(without, {5, 5}), qttest::ColorAt(with, {5, 5}), 0));
}

// The Window menu lists every open window by number and caption, checks the
// active one, follows activation and drops a closed window.
TEST_F(DocumentArea, WindowMenuListsTheOpenWindows)
{
    QMenu* menu = area->GetWindowMenu();
    ASSERT_NE(menu, nullptr);
    TRQMDIChild* first = Open(rqitIntra, 0);
    TRQMDIChild* second = Open(rqitIntra, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Settle();
    QStringList entries = WindowEntries(menu);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], "1 " + first->GetCaptionText());
    EXPECT_EQ(entries[1], "2 " + second->GetCaptionText());
    EXPECT_FALSE(first->GetCaptionText().isEmpty());
    auto checked = [&] {
        QStringList on;
        for (QAction* action : menu->actions())
            if (action->isCheckable() && action->isChecked())
                on << action->text();
        return on;
    };
    EXPECT_EQ(checked(), QStringList{entries[1]});

    // Choosing the first entry activates that window; the check follows.
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == entries[0])
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();  // the menu is rebuilt meanwhile
    Settle();
    EXPECT_EQ(area->GetActiveChild(), first);
    EXPECT_EQ(container->GetFormManager()->GetActiveImageForm(), dynamic_cast<IRQDocumentForm*>(first->widget()));
    EXPECT_EQ(checked(), QStringList{"2 " + first->GetCaptionText()});  // the front window is listed last

    // The settings' menu update and a closed window.
    container->RQOptionsDialogSettingsChanged(TRQOptionsSnapshot{});
    EXPECT_EQ(WindowEntries(menu).size(), 2);
    second->close();
    Settle();
    EXPECT_EQ(WindowEntries(menu), QStringList{"1 " + first->GetCaptionText()});
    EXPECT_TRUE(messages.Errors.empty());
}

// The image actions follow the open windows: enabled while an image window
// is open, disabled again once the last one is closed by its close button,
// and again after the other ways of closing every window.
TEST_F(DocumentArea, ImageActionsAreDisabledOnceTheLastWindowCloses)
{
    const std::vector<std::string> imageActions = {"ActionFilterNoiseReduction", "ActionUndo",
                                                   "ActionRestoreOriginal", "ActionOLGMultiLineMeasureTool",
                                                   "ActionZoomTool", "ActionCloseWindows", "ActionPrint"};
    auto enabled = [&](const std::string& name) {
        TRQAction* action = container->FindAction(name);
        return action && action->GetEnabled();
    };
    auto anyEnabled = [&] {
        for (const std::string& name : imageActions)
            if (enabled(name))
                return true;
        return false;
    };
    // Nothing open after the set-up: nothing to act on.
    for (const std::string& name : imageActions)
        EXPECT_FALSE(enabled(name)) << name << " with no image open";

    TRQMDIChild* first = Open(rqitIntra, 0);
    TRQMDIChild* second = Open(rqitIntra, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Settle();
    for (const char* name : {"ActionFilterNoiseReduction", "ActionOLGMultiLineMeasureTool", "ActionCloseWindows"})
        EXPECT_TRUE(enabled(name)) << name << " with an image open";

    // Closing the front window leaves the other one active: still enabled.
    second->close();
    Settle();
    EXPECT_EQ(container->GetFormManager()->GetActiveImageForm(), dynamic_cast<IRQDocumentForm*>(first->widget()));
    EXPECT_TRUE(enabled("ActionFilterNoiseReduction"));

    // The last window closes as the user closes it.
    first->close();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Settle();
            return area->GetChildCount() == 0;
        },
        180000));
    EXPECT_EQ(container->GetFormManager()->GetActiveImageForm(), nullptr);
    for (const std::string& name : imageActions)
        EXPECT_FALSE(enabled(name)) << name << " after the last window closed";

    // Window > Close All closes the windows the same way.
    ASSERT_NE(Open(rqitIntra, 0), nullptr);
    ASSERT_NE(Open(rqitIntra, 1), nullptr);
    Settle();
    ASSERT_TRUE(enabled("ActionCloseWindows"));
    ASSERT_TRUE(container->ExecuteActionByName("ActionCloseWindows", true));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Settle();
            return area->GetChildCount() == 0;
        },
        180000));
    EXPECT_FALSE(anyEnabled());
    // What stays on with nothing open.
    EXPECT_TRUE(enabled("ActionExit"));
    EXPECT_TRUE(enabled("ActionShowAboutBox"));
    EXPECT_TRUE(messages.Errors.empty());
}

// A maximised document window fills the area, stays listed and open, and
// comes back to where it was; a minimised one stays open too.
TEST_F(DocumentArea, MaximiseAndMinimiseKeepTheDocumentWindow)
{
    TRQMDIChild* window = Open(rqitPanorama);
    ASSERT_NE(window, nullptr);
    IRQDocumentForm* document = dynamic_cast<IRQDocumentForm*>(window->widget());
    ASSERT_NE(document, nullptr);
    const QRect normal = window->geometry();
    const double zoomBefore = ZoomOf(window);
    ASSERT_GT(zoomBefore, 0.0);
    const QStringList listed = WindowEntries(area->GetWindowMenu());
    ASSERT_EQ(listed.size(), 1);

    auto stillThere = [&] {
        EXPECT_EQ(container->GetFormManager()->GetImageFormCount(), 1);
        EXPECT_EQ(area->GetChildCount(), 1);
        EXPECT_EQ(WindowEntries(area->GetWindowMenu()), listed);
    };

    window->showMaximized();
    Settle();
    stillThere();
    EXPECT_EQ(window->geometry(), area->viewport()->rect());
    EXPECT_EQ(container->GetFormManager()->GetActiveImageForm(), document);
    // The fitted image grew with its window, and the status bar shows its zoom.
    EXPECT_GT(ZoomOf(window), zoomBefore);
    EXPECT_NEAR(form->GetStatusBar()->Model().GetZoomPercentage(), ZoomOf(window), 1.0);
    const QImage maximised = qttest::GrabImage(area->viewport());
    qttest::SaveScreenshot(maximised, "document_area_maximised");
    EXPECT_FALSE(qttest::IsUniform(maximised, maximised.rect(), nullptr, 8));

    window->showNormal();
    Settle();
    stillThere();
    EXPECT_EQ(window->geometry(), normal);
    EXPECT_NEAR(ZoomOf(window), zoomBefore, 1.0);

    // The system menu's entries do the same.
    QAction* maximise = nullptr;
    for (QAction* action : window->systemMenu()->actions())
        if (action->text().remove('&') == "Maximize")
            maximise = action;
    ASSERT_NE(maximise, nullptr);
    maximise->trigger();
    Settle();
    stillThere();
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    Settle();

    window->showMinimized();
    Settle();
    stillThere();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(container->GetFormManager()->GetActiveImageForm(), nullptr);
    // Activating it again restores it.
    container->GetFormManager()->ActivateIfChild(document);
    Settle();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->geometry(), normal);
    EXPECT_TRUE(messages.Errors.empty());
}

// Windows opened one after the other do not hide each other: each further
// one is one caption-and-frame step further right and down.
TEST_F(DocumentArea, WindowsOpenedTogetherAreOffset)
{
    TRQMDIChild* first = Open(rqitIntra, 0);
    TRQMDIChild* second = Open(rqitIntra, 1);
    TRQMDIChild* third = Open(rqitIntra, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(first->pos(), second->pos());
    EXPECT_NE(second->pos(), third->pos());
    EXPECT_GT(second->x(), first->x());
    EXPECT_GT(second->y(), first->y());
    EXPECT_EQ(third->pos() - second->pos(), second->pos() - first->pos());
    for (TRQMDIChild* child : {first, second, third})
        EXPECT_TRUE(area->viewport()->rect().contains(child->geometry()));
    qttest::SaveScreenshot(qttest::GrabImage(area->viewport()), "document_area_three_windows");
}

// Tile gives each window a cell of the area and the fitted image refits.
TEST_F(DocumentArea, TileRefitsTheImages)
{
    TRQMDIChild* first = Open(rqitIntra, 0);
    TRQMDIChild* second = Open(rqitPanorama, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const double zoomFirst = ZoomOf(first);
    const double zoomSecond = ZoomOf(second);
    ASSERT_TRUE(container->ExecuteActionByName("ActionTileWindows", true));
    Settle();
    const QRect client = area->viewport()->rect();
    // Two cells of the area's grid, together the whole area.
    const std::vector<TRect> cells = TileRects(2, client.width(), client.height());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(first->geometry(), QRect(cells[0].Left, cells[0].Top, cells[0].Width(), cells[0].Height()));
    EXPECT_EQ(second->geometry(), QRect(cells[1].Left, cells[1].Top, cells[1].Width(), cells[1].Height()));
    EXPECT_EQ(first->geometry().united(second->geometry()), client);
    EXPECT_NE(ZoomOf(first), zoomFirst);
    EXPECT_NE(ZoomOf(second), zoomSecond);
    // The fitted image touches its view on one side at least.
    for (TRQMDIChild* child : {first, second}) {
        TRQImageForm* image = FormOf(child);
        ASSERT_NE(image, nullptr);
        QWidget* view = image->GetViewWidget();
        IRQDocumentView* document = image->GetView();
        const TRQFormSize size = dynamic_cast<IRQDocumentForm*>(image)->GetImageSize();
        ASSERT_GT(size.Width, 0);
        const double fitted =
            100.0 * std::min(double(view->width()) / size.Width, double(view->height()) / size.Height);
        EXPECT_NEAR(document->GetZoomPercentage(), fitted, 1.0);
    }
    qttest::SaveScreenshot(qttest::GrabImage(area->viewport()), "document_area_tiled");
}

// Zooming in on a fitted image grows its window up to the area's edges and
// no further: the window never leaves the visible area, and the zoom in that
// cannot grow it zooms the picture inside it (fit to view goes off, the
// window keeps its size), as in a maximised window.
TEST_F(DocumentArea, AFittedImageZoomedInGrowsToTheAreasEdgeThenZoomsInsideItsWindow)
{
    TRQMDIChild* window = Open(rqitPanorama);
    ASSERT_NE(window, nullptr);
    TRQImageForm* image = FormOf(window);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->GetView()->GetFitToView());
    ASSERT_TRUE(container->ExecuteActionByName("ActionZoomInTool", true));
    QWidget* view = image->GetViewWidget();
    const QSize viewport = area->viewport()->size();
    double last = ZoomOf(window);
    QSize size;
    for (int i = 0; i < 30 && image->GetView()->GetFitToView(); ++i) {
        size = window->size();
        QToolTip::hideText();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
        Settle();
        EXPECT_GT(ZoomOf(window), last) << "click " << i;
        last = ZoomOf(window);
        EXPECT_LE(window->geometry().right() + 1, viewport.width()) << "click " << i;
        EXPECT_LE(window->geometry().bottom() + 1, viewport.height()) << "click " << i;
    }
    ASSERT_FALSE(image->GetView()->GetFitToView()) << "30 zoom clicks kept growing the window";
    EXPECT_EQ(window->size(), size) << "the click that zoomed inside the window changed it";
    EXPECT_TRUE(window->geometry().right() + 1 == viewport.width() ||
                window->geometry().bottom() + 1 == viewport.height())
        << "the window stopped before the area's edges";
    EXPECT_NE(QToolTip::text(), "Image cannot be zoomed in more while fit to view is enabled.");
    // The next click zooms on inside the window.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    Settle();
    EXPECT_GT(ZoomOf(window), last);
    EXPECT_EQ(window->size(), size);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible() && area->horizontalScrollBar()->maximum() > 0);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible() && area->verticalScrollBar()->maximum() > 0);
    qttest::SaveScreenshot(qttest::GrabImage(area->viewport()), "document_area_zoomed_to_the_edge");
}

// Without fitting, the zoom stops at the view's largest zoom (500 %).
TEST_F(DocumentArea, ZoomInStopsAtTheLargestZoom)
{
    TRQMDIChild* window = Open(rqitIntra);
    ASSERT_NE(window, nullptr);
    TRQImageForm* image = FormOf(window);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(container->ExecuteActionByName("ActionFitToView", true));
    ASSERT_FALSE(image->GetView()->GetFitToView());
    ASSERT_TRUE(container->ExecuteActionByName("ActionZoomInTool", true));
    QWidget* view = image->GetViewWidget();
    for (int i = 0; i < 40; ++i)
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    Settle();
    EXPECT_DOUBLE_EQ(ZoomOf(window), 500.0);
    const QRect before = window->geometry();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    EXPECT_DOUBLE_EQ(ZoomOf(window), 500.0);
    EXPECT_EQ(window->geometry(), before);  // the window does not grow without fitting
}

}  // namespace

}  // namespace main_window_document_area_test

#endif
