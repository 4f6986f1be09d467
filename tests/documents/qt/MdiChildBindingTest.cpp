/*
 * Attaches a plain widget to an MDI area with a set of hooks, then fires the child window's own
 * events by hand and checks that each one arrives at the matching hook.
 */
#include "documents/qt/MdiChildBinding.h"

#if defined(QL_HAVE_CONTROLS_QT)

#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(MdiChildBinding, FormsJoinTheControlsDocumentWindowWithTheirHooks)
{
    qttest::EnsureQtApplication();
    TRQMDIParent area;
    area.resize(800, 600);
    area.show();
    auto* form = new QWidget();
    std::vector<int> edges;
    int moves = 0;
    std::vector<bool> activations;
    TRQMdiChildHooks hooks;
    hooks.Sizing = [&](int edge, QRect& proposed) {
        edges.push_back(edge);
        proposed.setWidth(123);
    };
    hooks.UserMoving = [&]() { ++moves; };
    hooks.Activation = [&](bool active) { activations.push_back(active); };
    QMdiSubWindow* window = AttachFormToMDIArea(form, &area, hooks);
    auto* child = qobject_cast<TRQMDIChild*>(window);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Form(), form);
    // The child's frame drag goes through the form's sizing hook.
    ASSERT_TRUE(child->OnSizing);
    // The rectangle starts 400 wide and the hook sets 123, so the width read back shows that the
    // hook changes the caller's own rectangle and not a copy.
    QRect proposed(0, 0, 400, 300);
    child->OnSizing(child, 8, proposed);
    EXPECT_EQ(edges, std::vector<int>{8});
    EXPECT_EQ(proposed.width(), 123);
    ASSERT_TRUE(child->OnUserMoving);
    child->OnUserMoving(child);
    EXPECT_EQ(moves, 1);
    ASSERT_TRUE(child->OnActivate);
    child->OnActivate(form);
    child->OnDeactivate(form);
    EXPECT_EQ(activations, (std::vector<bool>{true, false}));
    SetMdiCaptionColorGroup(form, "patient-1");
    EXPECT_EQ(child->GetCaptionColorGroup().toStdString(), "patient-1");
    // The hooks hold references to the locals above, so the child goes while they still exist.
    delete child;
}

}  // namespace

#endif
