#include <gtest/gtest.h>

#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"
#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <memory>

namespace {

// Caption 20 and frame 4: cascade steps of 24.
class TestMetrics : public IRQSystemMetrics {
public:
    int GetSystemMetric(int index) const override
    {
        if (index == SM_CYCAPTION)
            return 20;
        return fixed.GetSystemMetric(index);
    }
    TRQFixedSystemMetrics fixed;
};

class MDIArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        area = std::make_unique<TRQMDIParent>();
        area->SetSystemMetrics(&metrics);
        area->resize(900, 600);
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        area->OnChildActivate = [this](TRQMDIParent*, QWidget* form) { events.push_back("activate " + Name(form)); };
        area->OnChildDeactivate = [this](TRQMDIParent*, QWidget* form) {
            events.push_back("deactivate " + Name(form));
        };
    }

    static std::string Name(QWidget* form) { return form ? form->objectName().toStdString() : "none"; }

    TRQMDIChild* Open(const QString& name, const QString& group = "image")
    {
        auto* form = new QLabel(name);
        form->setObjectName(name);
        form->setWindowTitle("Caption " + name);
        auto* child = new TRQMDIChild(form);
        child->SetOpenGroup(group);
        child->SetCaptionColorGroup(group);
        child->SetMDIParent(area.get());
        child->show();
        return child;
    }

    TestMetrics metrics;
    std::unique_ptr<TRQMDIParent> area;
    std::vector<std::string> events;
};


TEST_F(MDIArea, OpeningActivatesAndFillsTheWindowMenu)
{
    QMenu menu;
    menu.addAction("Cascade");
    area->SetWindowMenu(&menu);
    TRQMDIChild* a = Open("a");
    // Default open mode: at (0, 0), 100 x 100 outer.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 100));
    TRQMDIChild* b = Open("b");
    EXPECT_EQ(area->GetChildCount(), 2);
    EXPECT_EQ(area->GetActiveChild(), b);
    EXPECT_TRUE(b->IsActiveChild());
    EXPECT_FALSE(a->IsActiveChild());
    EXPECT_EQ(events, (std::vector<std::string>{"activate a", "deactivate a", "activate b"}));
    EXPECT_EQ(area->GetChildForm(1)->objectName(), "b");  // the front is last

    // The rebuild is posted: it runs after the creating call has returned.
    EXPECT_EQ(menu.actions().size(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(menu.actions()[2]->text(), "1 Caption a");
    EXPECT_EQ(menu.actions()[3]->text(), "2 Caption b");
    EXPECT_FALSE(menu.actions()[2]->isChecked());
    EXPECT_TRUE(menu.actions()[3]->isChecked());

    // Choosing an entry activates its window.
    events.clear();
    menu.actions()[2]->trigger();
    EXPECT_EQ(area->GetActiveChild(), a);
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_FALSE(menu.actions()[3]->isChecked());
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate b", "activate a"}));

    // Closing a window releases it and rebuilds the menu.
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->GetChildCount(), 1);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[2]->text(), "1 Caption b");
    EXPECT_TRUE(menu.actions()[2]->isChecked());
    EXPECT_EQ(area->GetActiveChild(), b);
}

TEST_F(MDIArea, EmptyWindowMenuGetsNoSeparator)
{
    QMenu menu;
    area->SetWindowMenu(&menu);
    Open("a");
    QCoreApplication::processEvents();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "1 Caption a");

    QMenu other;
    other.addAction("Tile");
    area->SetWindowMenu(&other);
    area->CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->GetChildCount(), 0);
    ASSERT_EQ(other.actions().size(), 2);  // the separator stays even with no window open
    EXPECT_TRUE(other.actions()[1]->isSeparator());
}

TEST_F(MDIArea, DeactivatingAnInactiveWindowStillChoosesTheFrontmost)
{
    TRQMDIChild* a = Open("a");
    TRQMDIChild* b = Open("b");
    TRQMDIChild* c = Open("c");
    area->ActivateChild(a);
    EXPECT_EQ(area->GetChildForm(2)->objectName(), "a");  // activation brings it to the front
    events.clear();
    area->DeactivateChild(b);
    // The frontmost other window (a) becomes active; both events fire.
    EXPECT_EQ(area->GetActiveChild(), a);
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate b", "activate a"}));
    events.clear();
    area->DeactivateChild(a);
    EXPECT_EQ(area->GetActiveChild(), c);
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate a", "activate c"}));
    // Activating the active one does nothing.
    events.clear();
    area->ActivateChild(c);
    EXPECT_TRUE(events.empty());
}

TEST_F(MDIArea, DeactivatingAnInactiveWindowBehindAnotherLeavesOneActiveWindow)
{
    // a is active but c lies in front of it (raised without activation, as a
    // window placed after the activation is).
    TRQMDIChild* a = Open("a");
    TRQMDIChild* b = Open("b");
    TRQMDIChild* c = Open("c");
    area->ActivateChild(a);
    c->raise();
    ASSERT_EQ(area->GetChildForm(2)->objectName(), "c");
    events.clear();
    area->DeactivateChild(b);
    // The frontmost other window (c) becomes active and a is no longer.
    EXPECT_EQ(area->GetActiveChild(), c);
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate b", "deactivate a", "activate c"}));
    EXPECT_FALSE(a->IsActiveChild());
    EXPECT_FALSE(b->IsActiveChild());
    EXPECT_TRUE(c->IsActiveChild());
    // Deactivating c then hands the activation to a again, announced.
    events.clear();
    area->DeactivateChild(c);
    EXPECT_EQ(area->GetActiveChild(), a);
    EXPECT_TRUE(a->IsActiveChild());
    EXPECT_FALSE(c->IsActiveChild());
}

TEST_F(MDIArea, MinimizeDeactivatesAndRestoreActivates)
{
    TRQMDIChild* a = Open("a");
    TRQMDIChild* b = Open("b");
    b->showMinimized();
    EXPECT_EQ(area->GetActiveChild(), a);
    b->showNormal();
    EXPECT_EQ(area->GetActiveChild(), b);
}

TEST_F(MDIArea, CaptionButtonsDoNotActivateTheCaptionDoes)
{
    TRQMDIChild* a = Open("a");
    a->resize(300, 200);
    TRQMDIChild* b = Open("b");
    b->setGeometry(400, 0, 300, 200);
    ASSERT_EQ(area->GetActiveChild(), b);

    QStyleOptionTitleBar option;
    option.initFrom(a);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = a->windowFlags();
    option.titleBarState = a->windowState();
    const int frame = a->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, a);
    option.rect =
        QRect(frame, frame, a->width() - 2 * frame, a->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, a));
    for (QStyle::SubControl button :
         {QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarCloseButton}) {
        const QRect r = a->style()->subControlRect(QStyle::CC_TitleBar, &option, button, a);
        if (!r.isValid())
            continue;
        EXPECT_EQ(a->TitleBarControlAt(r.center()), button);
        area->ChildPressed(a, a, a->mapToGlobal(r.center()));
        EXPECT_EQ(area->GetActiveChild(), b) << button;
    }
    const QRect label = a->CaptionRect();
    ASSERT_TRUE(label.isValid());
    QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, label.center());
    QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, label.center());
    EXPECT_EQ(area->GetActiveChild(), a);

    // A click into the form activates too.
    QTest::mouseClick(b->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(area->GetActiveChild(), b);
}

TEST_F(MDIArea, OpenModesOfTheGroup)
{
    area->SetOpenMode("fixed", TRQWindowOpenMode{1, 1, 850, 30, 200, 150, 0});
    TRQMDIChild* fixed = Open("fixed", "fixed");
    // Pulled back inside the 900 wide area.
    EXPECT_EQ(fixed->geometry(), QRect(700, 30, 200, 150));

    area->SetOpenMode("percent", TRQWindowOpenMode{1, 2, 0, 0, 0, 0, 50});
    auto* form = new QLabel("p");
    auto* child = new TRQMDIChild(form);
    child->SetOpenGroup("percent");
    child->SetFullSize(401, 301);
    child->SetMDIParent(area.get());
    child->show();
    EXPECT_EQ(child->ClientSize(), QSize(200, 150));
    EXPECT_EQ(form->size(), QSize(200, 150));

    area->SetOpenMode("fill", TRQWindowOpenMode{1, 3, 100, 50, 0, 0, 0});
    TRQMDIChild* fill = Open("fill", "fill");
    EXPECT_EQ(fill->geometry(), QRect(100, 50, 800, 550));

    area->SetOpenMode("rows", TRQWindowOpenMode{3, 1, 0, 0, 500, 100, 0});
    TRQMDIChild* r1 = Open("r1", "rows");
    TRQMDIChild* r2 = Open("r2", "rows");
    EXPECT_EQ(r1->pos(), QPoint(0, 0));
    EXPECT_EQ(r2->pos(), QPoint(0, 100));
    EXPECT_EQ(area->GetOpenMode("rows").Left, 500);
    EXPECT_EQ(area->GetOpenMode("rows").Top, 100);
}

TEST_F(MDIArea, ArrangementsTileAndCascade)
{
    TRQMDIChild* a = Open("a");
    TRQMDIChild* b = Open("b");
    TRQMDIChild* c = Open("c");
    area->Tile();
    // Stacking order a, b, c (c in front).
    EXPECT_EQ(a->geometry(), QRect(0, 0, 450, 300));
    EXPECT_EQ(b->geometry(), QRect(450, 0, 450, 300));
    EXPECT_EQ(c->geometry(), QRect(0, 300, 450, 300));

    area->OnAllowFormPositioningQuery = [](TRQMDIParent*, QWidget* form, bool& allow) {
        allow = form->objectName() != "b";
    };
    area->Cascade();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 900 - 24, 600 - 24));
    EXPECT_EQ(c->geometry(), QRect(24, 24, 900 - 24, 600 - 24));
    EXPECT_EQ(b->geometry(), QRect(450, 0, 450, 300));
    area->OnAllowFormPositioningQuery = nullptr;

    area->TileVertically();
    EXPECT_EQ(a->geometry(), QRect(0, 0, 300, 600));
    EXPECT_EQ(c->geometry(), QRect(600, 0, 300, 600));
    area->TileHorizontally();
    EXPECT_EQ(b->geometry(), QRect(0, 200, 900, 200));
    area->TileForm(a, 3, 4);
    EXPECT_EQ(a->geometry(), QRect(450, 300, 450, 300));
    area->MinimizeAll();
    EXPECT_TRUE(a->isMinimized() && b->isMinimized() && c->isMinimized());
}

TEST_F(MDIArea, AspectDragKeepsTheProportionsAndHandsTheRectangleToTheForm)
{
    auto* form = new QLabel("aspect");
    auto* child = new TRQMDIChild(form);
    child->SetKeepAspectRatio(true);
    child->SetFullSize(400, 300);
    child->SetReleaseOnClose(false);
    area->SetOpenMode("aspect", TRQWindowOpenMode{1, 2, 10, 10, 0, 0, 100});
    child->SetOpenGroup("aspect");
    child->SetMDIParent(area.get());
    child->show();
    EXPECT_EQ(child->ClientSize(), QSize(400, 300));

    std::vector<int> edges;
    child->OnSizing = [&](TRQMDIChild*, int edge, QRect& proposed) {
        edges.push_back(edge);
        proposed.moveLeft(proposed.left() + 1);  // the form's own correction is applied
    };
    const TRect frame = child->FrameRect();
    // Drag the right edge 100 pixels to the right.
    const QPoint right(child->width() - 1, child->height() / 2);
    ASSERT_EQ(child->FrameEdgeAt(right), 2);
    QTest::mousePress(child, Qt::LeftButton, Qt::NoModifier, right);
    QMouseEvent move(QEvent::MouseMove, QPointF(right + QPoint(100, 0)),
                     child->mapToGlobal(QPointF(right + QPoint(100, 0))), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(child, &move);
    QTest::mouseRelease(child, Qt::LeftButton, Qt::NoModifier, right + QPoint(100, 0));
    EXPECT_EQ(edges, (std::vector<int>{2}));
    EXPECT_EQ(child->ClientSize(), QSize(500, 375));
    EXPECT_EQ(child->x(), 11);
    EXPECT_EQ(child->width(), 500 + frame.Left + frame.Right);
    child->SetClientSize(500, 200);
    child->ForceOwnerToAspectRatio();
    EXPECT_EQ(child->ClientSize(), QSize(267, 200));
    child->close();
    EXPECT_EQ(area->GetChildCount(), 1);  // not released: only hidden
}

TEST_F(MDIArea, GradientLogoAndTwoColouredCaptions)
{
    area->SetTopColor(QColor(0, 255, 255));
    area->SetBottomColor(QColor(0, 0, 128));
    area->SetBevelWidth(2);
    QImage logo(60, 40, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(255, 255, 255));
    area->SetLogo(logo);
    area->SetCaptionColor("patient-1", TRQCaptionColor{true, clRed, 0x000080});
    area->SetCaptionColor("patient-2", TRQCaptionColor{true, clLime, 0x008000});
    TRQMDIChild* a = Open("first", "patient-1");
    a->setGeometry(20, 20, 300, 200);
    TRQMDIChild* b = Open("second", "patient-2");
    b->setGeometry(360, 20, 300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->CurrentCaptionColor(), QColor(128, 0, 0));  // inactive colour of group 1
    EXPECT_EQ(b->CurrentCaptionColor(), QColor(0, 255, 0));  // active colour of group 2

    const QImage shot = qttest::GrabImage(area.get());
    qttest::SaveScreenshot(shot, "mdi_area_gradient_logo_captions");
    // Gradient: cyan-ish at the top, navy-ish at the bottom, left edge below the windows.
    const QColor top = qttest::ColorAt(shot, {5, 250});
    const QColor bottom = qttest::ColorAt(shot, {5, 590});
    EXPECT_GT(top.green(), bottom.green());
    EXPECT_GT(top.blue(), 128);
    EXPECT_NEAR(bottom.blue(), 130, 6);
    // The logo blends white at 120 of 255 into the bottom-right corner.
    const QColor logoPixel = qttest::ColorAt(shot, {870, 580});
    const QColor beside = qttest::ColorAt(shot, {820, 580});
    EXPECT_NEAR(logoPixel.red(), 120, 4);
    EXPECT_EQ(beside.red(), 0);
    // Both captions painted in their group colours.
    const QRect captionA = a->CaptionRect().translated(a->pos());
    const QRect captionB = b->CaptionRect().translated(b->pos());
    EXPECT_GT(qttest::CountPixels(shot, captionA, QColor(128, 0, 0), 40), 5);
    EXPECT_GT(qttest::CountPixels(shot, captionB, QColor(0, 255, 0), 40), 5);
    EXPECT_EQ(qttest::CountPixels(shot, captionA, QColor(0, 255, 0), 40), 0);

    // Changing a group's colours repaints its captions.
    area->SetCaptionColor("patient-1", TRQCaptionColor{true, clRed, clBlue});
    EXPECT_EQ(a->CurrentCaptionColor(), QColor(0, 0, 255));
}

TEST_F(MDIArea, LongCaptionsAreShortened)
{
    TRQMDIChild* a = Open("a");
    a->resize(160, 100);
    a->SetCaptionText(QString(200, 'x'));
    a->widget()->setWindowTitle("Followed title");
    EXPECT_EQ(a->GetCaptionText(), "Followed title");
    EXPECT_TRUE(a->windowTitle().isEmpty());
}


// Lets posted events and deferred deletions run, as the event loop would.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// The entry of the window's system menu whose text, without its
// accelerator mark, is the given one.
QAction* SystemMenuAction(TRQMDIChild* child, const QString& text)
{
    QMenu* menu = child->systemMenu();
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().remove('&') == text)
            return action;
    return nullptr;
}

// The centre of a caption button of the window, in its own coordinates.
QPoint TitleButton(TRQMDIChild* child, QStyle::SubControl button)
{
    QStyleOptionTitleBar option;
    option.initFrom(child);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = child->windowFlags();
    option.titleBarState = child->windowState();
    const int frame = child->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    option.rect = QRect(frame, frame, child->width() - 2 * frame,
                        child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
    const QRect r = child->style()->subControlRect(QStyle::CC_TitleBar, &option, button, child);
    return r.isValid() ? r.center() : QPoint(-1, -1);
}


// Maximising and minimising change how a window is shown, never whether it is
// open: it stays in the area and in the Window menu, whichever way the user
// asks (the caption button, the system menu or the program).
TEST_F(MDIArea, MaximiseAndMinimiseKeepTheWindowOpen)
{
    QMenu menu;
    menu.addAction("Cascade");
    area->SetWindowMenu(&menu);
    TRQMDIChild* a = Open("a");
    TRQMDIChild* b = Open("b");
    a->setGeometry(10, 10, 300, 200);
    b->setGeometry(200, 150, 320, 240);
    Settle();
    const QStringList listed{"Cascade", "1 Caption a", "2 Caption b"};
    ASSERT_EQ(MenuTexts(menu), listed);

    struct Way {
        const char* name;
        std::function<void(TRQMDIChild*)> maximise;
        std::function<void(TRQMDIChild*)> restore;
        std::function<void(TRQMDIChild*)> minimise;
    };
    const Way ways[] = {
        {"program", [](TRQMDIChild* c) { c->showMaximized(); }, [](TRQMDIChild* c) { c->showNormal(); },
         [](TRQMDIChild* c) { c->showMinimized(); }},
        {"system menu", [](TRQMDIChild* c) { SystemMenuAction(c, "Maximize")->trigger(); },
         [](TRQMDIChild* c) { SystemMenuAction(c, "Restore")->trigger(); },
         [](TRQMDIChild* c) { SystemMenuAction(c, "Minimize")->trigger(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        area->ActivateChild(b);
        const QRect normal = b->geometry();
        way.maximise(b);
        Settle();
        ASSERT_EQ(area->GetChildCount(), 2);
        EXPECT_TRUE(b->isMaximized());
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->geometry(), area->viewport()->rect());  // fills the area
        EXPECT_EQ(area->GetActiveChild(), b);
        EXPECT_EQ(MenuTexts(menu), listed);
        EXPECT_TRUE(b->widget()->isVisible());

        way.restore(b);
        Settle();
        ASSERT_EQ(area->GetChildCount(), 2);
        EXPECT_FALSE(b->isMaximized());
        EXPECT_EQ(b->geometry(), normal);  // back where it was

        way.minimise(b);
        Settle();
        ASSERT_EQ(area->GetChildCount(), 2);
        EXPECT_TRUE(b->isMinimized());
        EXPECT_TRUE(b->isVisible());  // still shown as its caption
        EXPECT_EQ(area->GetActiveChild(), a);
        EXPECT_EQ(MenuTexts(menu), listed);
        EXPECT_FALSE(menu.actions().last()->isChecked());

        // The Window menu's entry brings it back.
        menu.actions().last()->trigger();
        Settle();
        EXPECT_FALSE(b->isMinimized());
        EXPECT_EQ(area->GetActiveChild(), b);
        EXPECT_EQ(b->geometry(), normal);
    }
}

TEST_F(MDIArea, CaptionButtonsMaximiseAndRestore)
{
    TRQMDIChild* a = Open("a");
    a->setGeometry(30, 40, 300, 200);
    const QRect normal = a->geometry();
    const QPoint maximise = TitleButton(a, QStyle::SC_TitleBarMaxButton);
    ASSERT_GE(maximise.x(), 0);
    // The pointer comes over the button first, as a user's does.
    QTest::mouseMove(a, maximise);
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, maximise);
    Settle();
    ASSERT_EQ(area->GetChildCount(), 1);
    EXPECT_TRUE(a->isMaximized());
    EXPECT_EQ(a->geometry(), area->viewport()->rect());
    a->showNormal();
    Settle();
    EXPECT_EQ(a->geometry(), normal);

    const QPoint minimise = TitleButton(a, QStyle::SC_TitleBarMinButton);
    ASSERT_GE(minimise.x(), 0);
    QTest::mouseMove(a, minimise);
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, minimise);
    Settle();
    ASSERT_EQ(area->GetChildCount(), 1);
    EXPECT_TRUE(a->isMinimized());
    area->ActivateChild(a);  // activation restores a minimised window
    Settle();
    EXPECT_FALSE(a->isMinimized());
    EXPECT_EQ(a->geometry(), normal);
}

// Closing still releases the window: only a state change is not a close.
TEST_F(MDIArea, ClosingAfterMaximisingReleasesTheWindow)
{
    TRQMDIChild* a = Open("a");
    QPointer<TRQMDIChild> b = Open("b");
    b->showMaximized();
    Settle();
    b->close();
    Settle();
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(area->GetChildCount(), 1);
    EXPECT_EQ(area->GetActiveChild(), a);
}

// A window larger than the area makes the area scroll, and a wheel turn over
// the window scrolls it: the part outside stays reachable.
TEST_F(MDIArea, AWindowBeyondTheAreaIsReachableByScrolling)
{
    TRQMDIChild* a = Open("a");
    a->setGeometry(0, 0, 300, 200);
    Settle();
    QWheelEvent down(QPointF(20, 20), a->widget()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Nothing to scroll: the turn is left to the window.
    EXPECT_FALSE(area->ScrollByWheel(&down));

    a->setGeometry(0, 0, 1400, 1000);
    Settle();
    QScrollBar* vertical = area->verticalScrollBar();
    QScrollBar* horizontal = area->horizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible());
    ASSERT_TRUE(horizontal->isVisible());
    EXPECT_GE(vertical->maximum(), 1000 - area->viewport()->height());
    EXPECT_EQ(vertical->value(), 0);

    // One notch down over the window's content.
    QCoreApplication::sendEvent(a->widget(), &down);
    Settle();
    EXPECT_GT(vertical->value(), 0);
    EXPECT_EQ(a->y(), -vertical->value());  // the window moved up by as much
    // With Shift the turn goes sideways.
    QWheelEvent side(QPointF(20, 20), a->widget()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(a->widget(), &side);
    EXPECT_GT(horizontal->value(), 0);
    // Scrolled to the far corner, the window's bottom-right lies inside the area.
    vertical->setValue(vertical->maximum());
    horizontal->setValue(horizontal->maximum());
    Settle();
    EXPECT_TRUE(area->viewport()->rect().contains(a->geometry().bottomRight()));

    // Maximised, it fits the area again and nothing scrolls.
    a->showMaximized();
    Settle();
    EXPECT_EQ(a->geometry(), area->viewport()->rect());
    EXPECT_FALSE(area->ScrollByWheel(&down));
}

namespace {

// Document windows whose forms take the keyboard focus (an edit field), in
// an area that, like the main window's, leaves the focus where it is when it
// activates a window.
class MDIAreaActivation : public MDIArea {
protected:
    void SetUp() override
    {
        MDIArea::SetUp();
        area->SetFocusOnActivate(false);
        area->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
        menu = std::make_unique<QMenu>();
        area->SetWindowMenu(menu.get());
        area->OnChildActivate = [this](TRQMDIParent*, QWidget* form) { lastActivated = Name(form); };
    }

    TRQMDIChild* OpenEdit(const QString& name, const QRect& geometry)
    {
        auto* form = new QLineEdit(name);
        form->setObjectName(name);
        form->setWindowTitle("Caption " + name);
        auto* child = new TRQMDIChild(form);
        child->SetMDIParent(area.get());
        child->show();
        child->setGeometry(geometry);
        Settle();
        return child;
    }

    QAction* MenuEntry(TRQMDIChild* child) const
    {
        for (const QPointer<QAction>& item : area->WindowMenuItems())
            if (item && item->data().value<QObject*>() == child)
                return item;
        return nullptr;
    }

    // The window the user sees in front: the last shown, not minimised
    // window in stacking order.
    TRQMDIChild* Front() const
    {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if ((*it)->isVisible() && !(*it)->isMinimized())
                return qobject_cast<TRQMDIChild*>(*it);
        return nullptr;
    }

    // The window in front carries the active title (the area's own active
    // window, whose caption the style paints active, and the child's flag),
    // is the active child the program acts on and was the last announced.
    testing::AssertionResult FrontIsActive(TRQMDIChild* expected)
    {
        Settle();
        TRQMDIChild* front = Front();
        if (front != expected)
            return testing::AssertionFailure() << "in front: " << Name(front ? front->widget() : nullptr);
        if (area->activeSubWindow() != front)
            return testing::AssertionFailure()
                   << "active title on " << Name(area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr);
        if (area->GetActiveChild() != front)
            return testing::AssertionFailure()
                   << "active child " << Name(area->GetActiveChild() ? area->GetActiveChild()->widget() : nullptr);
        for (TRQMDIChild* child : area->Children())
            if (child->IsActiveChild() != (child == front))
                return testing::AssertionFailure() << Name(child->widget()) << " has the wrong activation flag";
        if (lastActivated != Name(front->widget()))
            return testing::AssertionFailure() << "last announced: " << lastActivated;
        if (QAction* entry = MenuEntry(front); !entry || !entry->isChecked())
            return testing::AssertionFailure() << "the Window menu does not tick it";
        return testing::AssertionSuccess();
    }

    std::unique_ptr<QMenu> menu;
    std::string lastActivated;
};

}  // namespace

// Whatever activates a window (the Window menu, a click, the keyboard, the
// area's own choice of a successor), the window in front with the active
// title is the one the program is told of, while the keyboard focus sat in
// another document window.
TEST_F(MDIAreaActivation, TheWindowInFrontIsTheActiveOneAfterEachWayOfActivating)
{
    TRQMDIChild* a = OpenEdit("a", QRect(0, 0, 400, 300));
    TRQMDIChild* b = OpenEdit("b", QRect(40, 40, 400, 300));
    TRQMDIChild* c = OpenEdit("c", QRect(80, 80, 400, 300));
    ASSERT_TRUE(FrontIsActive(c));

    // The Window menu's entry, with the focus in the front window's field
    // (the menu gives it back there when it closes).
    c->widget()->setFocus();
    Settle();
    MenuEntry(a)->trigger();
    EXPECT_TRUE(FrontIsActive(a));
    EXPECT_FALSE(c->widget()->hasFocus());

    // The area's own activation (Ctrl+Tab cycles through it).
    area->activateNextSubWindow();
    TRQMDIChild* next = Front();
    EXPECT_NE(next, a);
    EXPECT_TRUE(FrontIsActive(next));

    // A click into a window behind.
    TRQMDIChild* behind = next == b ? c : b;
    QTest::mouseClick(behind->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(FrontIsActive(behind));

    // The keyboard focus moved into another window by the program.
    a->widget()->setFocus();
    EXPECT_TRUE(FrontIsActive(a));

    // Minimising the front window, then closing the front one.
    a->showMinimized();
    TRQMDIChild* afterMinimise = Front();
    ASSERT_NE(afterMinimise, nullptr);
    EXPECT_NE(afterMinimise, a);
    EXPECT_TRUE(FrontIsActive(afterMinimise));
    afterMinimise->close();
    TRQMDIChild* afterClose = Front();
    ASSERT_NE(afterClose, nullptr);
    EXPECT_TRUE(FrontIsActive(afterClose));
}


// A press into a window behind that opens another window (a full-mouth
// slot's picture in a window of its own): the opened window ends in front and
// active, although the press then gives the keyboard focus to the window
// pressed.
TEST_F(MDIAreaActivation, AWindowOpenedByAPressIntoAnotherStaysInFrontAndActive)
{
    TRQMDIChild* series = OpenEdit("series", QRect(0, 0, 500, 400));
    TRQMDIChild* other = OpenEdit("other", QRect(300, 200, 400, 300));
    other->widget()->setFocus();
    ASSERT_TRUE(FrontIsActive(other));
    TRQMDIChild* opened = nullptr;
    struct OpenOnPress : QObject {
        std::function<void()> open;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress && open) {
                open();
                open = nullptr;
            }
            return false;
        }
    } filter;
    filter.open = [&] {
        auto* form = new QLineEdit("slot");
        form->setObjectName("slot");
        opened = new TRQMDIChild(form);
        opened->SetMDIParent(area.get());
        opened->setGeometry(100, 100, 300, 200);
        opened->show();
    };
    series->widget()->installEventFilter(&filter);
    QTest::mouseClick(series->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Settle();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(FrontIsActive(opened));
    // A plain click into the series afterwards activates it as always.
    QTest::mouseClick(series->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(FrontIsActive(series));
}

// The area keeps its windows maximised while one is: a window opened or
// activated then (by the program, the Window menu or a click) takes the
// maximised place, the one before is restored behind it, and the buttons the
// main window's menu bar shows for the maximised window act on the active one.
TEST(MDIAreaMaximised, OpenedAndActivatedWindowsTakeTheMaximisedPlaceAndTheMenuBarButtonsActOnThem)
{
    qttest::EnsureQtApplication();
    QMainWindow main;
    QMenu* windows = main.menuBar()->addMenu("&Window");
    auto* area = new TRQMDIParent;
    area->SetWindowMenu(windows);
    main.setCentralWidget(area);
    main.resize(900, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto open = [area](const QString& name) {
        auto* form = new QLabel(name);
        form->setObjectName(name);
        form->setWindowTitle("Caption " + name);
        auto* child = new TRQMDIChild(form);
        child->SetMDIParent(area);
        child->setGeometry(20, 20, 300, 200);
        child->show();
        Settle();
        return child;
    };
    auto maximisedAndActive = [area](TRQMDIChild* child) -> testing::AssertionResult {
        Settle();
        if (area->GetActiveChild() != child)
            return testing::AssertionFailure() << "another window is active";
        if (!child->isMaximized() || child->geometry() != area->viewport()->rect())
            return testing::AssertionFailure() << "the active window is not maximised";
        for (TRQMDIChild* other : area->Children())
            if (other != child && other->isMaximized())
                return testing::AssertionFailure() << other->widget()->objectName().toStdString() << " stays maximised behind it";
        if (area->subWindowList(QMdiArea::StackingOrder).last() != child)
            return testing::AssertionFailure() << "it is not in front";
        return testing::AssertionSuccess();
    };
    QPointer<TRQMDIChild> a = open("a");
    QPointer<TRQMDIChild> b = open("b");
    a->showMaximized();
    ASSERT_TRUE(maximisedAndActive(a));

    // Opened while a is maximised; placed by the program once shown (the
    // form's opening place), it stays maximised and keeps that place for
    // its restore.
    QPointer<TRQMDIChild> c = open("c");
    EXPECT_TRUE(maximisedAndActive(c));
    const QRect placed(30, 40, 320, 220);
    c->setGeometry(placed);
    EXPECT_TRUE(maximisedAndActive(c));
    // Chosen in the Window menu.
    for (const QPointer<QAction>& item : area->WindowMenuItems())
        if (item && item->data().value<QObject*>() == b.data())
            item->trigger();
    EXPECT_TRUE(maximisedAndActive(b));
    EXPECT_EQ(c->geometry(), placed);
    // Activated by the program (an open series' window brought up again).
    area->ActivateChild(a);
    EXPECT_TRUE(maximisedAndActive(a));

    // The menu bar's buttons belong to the active window: its close button
    // (the rightmost) closes a, and its successor takes the maximised place.
    QWidget* buttons = main.menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->isVisible());
    QTest::mouseClick(buttons, Qt::LeftButton, Qt::NoModifier, QPoint(buttons->width() - 6, buttons->height() / 2));
    Settle();
    EXPECT_TRUE(a.isNull()) << "the close button in the menu bar did not close the active window";
    ASSERT_FALSE(b.isNull());
    ASSERT_FALSE(c.isNull());
    TRQMDIChild* successor = area->GetActiveChild();
    ASSERT_NE(successor, nullptr);
    EXPECT_TRUE(maximisedAndActive(successor));

    // Minimised, the maximised window leaves its successor as it was.
    TRQMDIChild* other = successor == b ? c : b;
    successor->showMinimized();
    Settle();
    EXPECT_EQ(area->GetActiveChild(), other);
    EXPECT_FALSE(other->isMaximized());
}

}  // namespace
