/*
 * Checks the status view component together with the window it creates while visible. The
 * component owns the lasting state, such as checked teeth, map type and placement, and each new
 * window has to show it again, so the tests open, close and reopen windows around changes. Events
 * are recorded through the component's callbacks, which tell a close by the user from one made in
 * code. Each test names its own settings file, which keeps a stored placement from reaching
 * another test.
 */
#include "patients/qt/RQStatusViewForm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "patients/qt/RQToothMap.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Null while the view has no window. The pointer has to be fetched again after each reopening,
// because hiding the view gives up its window.
TRQStatusViewForm* FormOf(TRQStatusView& view) { return dynamic_cast<TRQStatusViewForm*>(view.GetWindow()); }

// An empty settings file of this test process; the path names the file and
// the section.
std::string SettingsSection(const std::string& name)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("ql-statusview-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / (name + ".xml");
    // The unnamed stream is closed at the end of this statement, so the content is written before
    // the path is used. A file left from before is overwritten.
    std::ofstream(file) << "<Settings/>";
    return file.string() + "\\Settings\\StatusView";
}

}  // namespace

TEST(StatusViewWindow, AStayOnTopToolWindowWhoseToothMapShowsTheKeptState)
{
    qttest::EnsureQtApplication();
    auto view = MakeStatusView(SettingsSection("state"), "Dictionary1");
    std::vector<TRQError> errors;
    view->OnError = [&errors](void*, TRQError& error) { errors.push_back(error); };
    // Set before any window exists, so the map can only get these values from the component when
    // the window is created.
    view->SetChecked(11, true);
    view->SetChecked(36, true);
    view->SetVTAreaHighlight(7, true);
    view->SetVisible(true);
    TRQStatusViewForm* form = FormOf(*view);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(view->GetVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::Tool);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->windowTitle(), "Status");
    TRQToothMap* map = form->ToothMap();
    EXPECT_EQ(map->GetAreaDisplayType(), rqadtDarken);
    EXPECT_TRUE(map->GetChecked(11));
    EXPECT_TRUE(map->GetChecked(36));
    EXPECT_FALSE(map->GetChecked(21));
    EXPECT_TRUE(map->GetHighlightVTArea(7));
    // Default placement 300 x 200 at (700, 100); the map fills the window.
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_EQ(form->pos(), QPoint(700, 100));
    EXPECT_EQ(map->size(), form->size());

    // The chart painted in the window: tooth 11 inverted, 21 as drawn.
    form->resize(580, 240);
    const QImage image = qttest::GrabImage(form);
    qttest::SaveScreenshot(image, "statusview");
    // The sample points belong to the 580 x 240 size set above; another size needs other points.
    const QColor eleven = qttest::ColorAt(image, {271, 120});
    const QColor twentyOne = qttest::ColorAt(image, {308, 120});
    EXPECT_LT(eleven.lightness(), 100);
    EXPECT_GT(twentyOne.lightness(), 200);

    // A window error goes to the component's OnError.
    map->SetChecked(120, true);
    // Tooth number 120 is refused by the map. The error has to travel from the map through the
    // window to the component's handler, once.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQToothMap");

    // Closed from code and opened again: the state is still there.
    view->SetVisible(false);
    EXPECT_EQ(view->GetWindow(), nullptr);
    // Set while there is no window, so the next one has to pick it up on opening.
    view->SetChecked(21, true);
    view->SetVisible(true);
    EXPECT_TRUE(FormOf(*view)->ToothMap()->GetChecked(21));
    EXPECT_TRUE(FormOf(*view)->ToothMap()->GetChecked(11));
    view->SetVisible(false);
}

TEST(StatusViewWindow, UserCloseIsToldApartFromSetVisibleFalse)
{
    qttest::EnsureQtApplication();
    auto view = MakeStatusView(SettingsSection("close"), "");
    std::vector<bool> changes;
    view->OnVisibilityChanged = [&changes](bool byUser) { changes.push_back(byUser); };
    view->SetVisible(true);
    // QPointer turns null when the window is destroyed, which makes the deletion observable; a
    // plain pointer would be left dangling.
    QPointer<TRQStatusViewForm> form = FormOf(*view);
    ASSERT_TRUE(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
    form->close();  // the close button
    // The component lets go of the window at once, while the window object itself is deleted later
    // from the event loop.
    EXPECT_EQ(view->GetWindow(), nullptr);
    EXPECT_FALSE(view->GetVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 180000));  // it freed itself
    view->SetVisible(true);
    view->SetVisible(false);
    // In order: opened from code, closed by the user, opened from code, closed from code. Only the
    // second is marked as the user's.
    EXPECT_EQ(changes, (std::vector<bool>{false, true, false, false}));
}

TEST(StatusViewWindow, MenuChoosesTheMapTypeAndTellsTheOwner)
{
    qttest::EnsureQtApplication();
    auto view = MakeStatusView(SettingsSection("menu"), "");
    int changes = 0;
    view->OnMapTypeChange = [&changes, &view](void* sender) {
        EXPECT_EQ(sender, static_cast<void*>(view.get()));
        ++changes;
    };
    view->SetVisible(true);
    TRQStatusViewForm* form = FormOf(*view);
    ASSERT_NE(form, nullptr);
    // The check marks are brought up to date when the menu is about to show. Emitting the signal
    // does that without opening a popup, which would wait for input.
    emit form->MapTypePopup()->aboutToShow();
    EXPECT_FALSE(form->DeciduousItem()->isChecked());
    EXPECT_TRUE(form->PermanentItem()->isChecked());
    EXPECT_EQ(form->DeciduousItem()->text(), "Deciduous");
    EXPECT_EQ(form->PermanentItem()->text(), "Permanent");

    form->DeciduousItem()->trigger();
    EXPECT_EQ(view->GetMapType(), rqmtChild);
    EXPECT_EQ(form->ToothMap()->GetMapType(), rqmtChild);
    EXPECT_EQ(changes, 1);
    emit form->MapTypePopup()->aboutToShow();
    EXPECT_TRUE(form->DeciduousItem()->isChecked());
    EXPECT_FALSE(form->PermanentItem()->isChecked());
    qttest::SaveScreenshot(form, "statusview_child");

    // From code: the map follows, no event.
    view->SetMapType(rqmtAdult);
    EXPECT_EQ(form->ToothMap()->GetMapType(), rqmtAdult);
    EXPECT_EQ(changes, 1);
    form->PermanentItem()->trigger();
    // The type was already rqmtAdult from the call above, so choosing an item reports a change
    // even when the type stays the same.
    EXPECT_EQ(changes, 2);
    view->SetVisible(false);
}

TEST(StatusViewWindow, LimitsSizingAndPlacementAcrossWindows)
{
    qttest::EnsureQtApplication();
    auto view = MakeStatusView(SettingsSection("placement"), "");
    view->SetVisible(true);
    TRQStatusViewForm* form = FormOf(*view);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetMinWidth(), 100);
    EXPECT_EQ(form->GetMaxWidth(), 600);
    EXPECT_EQ(form->GetMinHeight(), 50);
    EXPECT_EQ(form->GetMaxHeight(), 500);
    // Changes one limit and expects the other three to keep their values, both in the component's
    // numbers and in Qt's own maximum.
    view->SetMaxHeight(300);
    EXPECT_EQ(form->GetMaxHeight(), 300);
    EXPECT_EQ(form->GetMaxWidth(), 600);
    EXPECT_EQ(form->GetMinHeight(), 50);
    EXPECT_EQ(form->maximumHeight(), 300);

    // The user widens the window: the height follows the chart's proportions.
    form->resize(400, 200);
    // Called directly with the old and new size in place of a drag. Only the width differs, so the
    // width is kept and the height is fitted to it: 200 becomes 166.
    form->UserResized(QSize(300, 200), QSize(400, 200));
    EXPECT_EQ(form->size(), QSize(400, 166));

    // The placement is kept and read again by the next window.
    form->move(320, 180);
    // Lets the move and resize events arrive before the placement is read.
    QApplication::processEvents();
    EXPECT_EQ(form->GetSizeInfo(), TRQSizeInfo(320, 180, 400, 166, false));
    view->SetVisible(false);
    view->SetVisible(true);
    form = FormOf(*view);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->pos(), QPoint(320, 180));
    EXPECT_EQ(form->size(), QSize(400, 166));
    view->SetVisible(false);
}
