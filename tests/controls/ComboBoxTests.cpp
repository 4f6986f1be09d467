/*
 * Checks a combo box with its read-only text, the align layout, and panels that share their width
 * among columns or fit themselves to their children. Geometry is read right after the call that
 * changes it, without running the event loop, so layout and auto-size have to take effect at once.
 * Expected sizes come from the children's extent plus the frame made of border and bevel width.
 * The last test compares colours in the palette and then in a painted box.
 */
#include "controls/qt/ColumnPanel.h"
#include "controls/qt/ComboBox.h"
#include "controls/qt/ControlAlign.h"
#include "controls/qt/QtColors.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

TEST(ComboBox, ReadOnlyFieldUntilEditing)
{
    qttest::EnsureQtApplication();
    TRQComboBox box;
    EXPECT_EQ(box.size(), QSize(100, 21));
    EXPECT_TRUE(box.GetReadOnly());
    EXPECT_EQ(box.ReadOnlyText(), "");
    box.SetItems({"", "male", "female", "other"});
    int changes = 0;
    box.OnChange = [&changes](TRQComboBox*) { ++changes; };
    box.SetItemIndex(2);
    EXPECT_EQ(box.ReadOnlyText(), "female");
    EXPECT_EQ(changes, 1);
    box.SetItemIndex(2);  // unchanged: nothing
    EXPECT_EQ(changes, 1);
    // A typed text that is no item is dropped when the box becomes select-only.
    box.SetReadOnly(false);
    EXPECT_FALSE(box.GetReadOnly());
    box.Combo()->setCurrentIndex(-1);
    box.Combo()->setEditText(QStringLiteral("alien"));
    // Counted after the typing, so that only the notification caused by SetSelectOnly is measured.
    const int before = changes;
    box.SetSelectOnly(true);
    EXPECT_TRUE(box.GetSelectOnly());
    EXPECT_EQ(box.GetText(), "");
    EXPECT_EQ(box.ReadOnlyText(), "");
    EXPECT_EQ(changes, before + 1);
    // Text written while select-only is ignored.
    box.SetText("male");
    // The text stays empty even though "male" is one of the items; in this mode the selection
    // changes through the item index.
    EXPECT_EQ(box.GetText(), "");
    // With an item selected, select-only only changes the style.
    box.SetSelectOnly(false);
    box.SetItemIndex(1);
    const int selected = changes;
    box.SetSelectOnly(true);
    EXPECT_EQ(box.GetText(), "male");
    EXPECT_EQ(changes, selected);
    box.Clear();
    EXPECT_EQ(box.ReadOnlyText(), "");
}

TEST(ComboBox, ControlAlignKeepsBoundsWhenRemoved)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(300, 200);
    new TRQAlignLayout(&form);
    auto* child = new QWidget(&form);
    form.layout()->addWidget(child);
    SetControlAlign(child, alClient);
    form.show();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
    // The child keeps the bounds the layout last gave it, not those from before the alignment, and
    // the layout no longer touches it when the form grows to 400 by 300.
    SetControlAlign(child, alNone);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
    form.resize(400, 300);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
    SetControlAlign(nullptr, alTop);  // nothing
}

TEST(ComboBox, MultiColumnPanelSharesItsWidth)
{
    qttest::EnsureQtApplication();
    TMultiColumnPanel panel;
    panel.BorderWidth = 0;
    panel.BevelWidth = 1;
    auto* left = new TColumnPanel(&panel);
    panel.layout()->addWidget(left);
    auto* middle = new TColumnPanel(&panel);
    middle->SetWidthPercentage(10);
    panel.layout()->addWidget(middle);
    auto* right = new QWidget(&panel);
    SetControlAlign(right, alClient);
    panel.layout()->addWidget(right);
    panel.SetBounds(0, 0, 380, 120);
    // The bevel takes 1 on each side, leaving 378. The middle gets 10 percent, 37.8 cut to 37. The
    // other 90 percent is split between the free left column and one spare share, 170 each after
    // rounding down; the client widget fills what remains, 171.
    EXPECT_EQ(left->width(), 170);
    EXPECT_EQ(middle->width(), 37);
    EXPECT_EQ(right->width(), 378 - 170 - 37);
    // Percentages outside 0 to 100 are clamped when set, not refused.
    middle->SetWidthPercentage(150);
    EXPECT_EQ(middle->GetWidthPercentage(), 100);
    middle->SetWidthPercentage(-5);
    EXPECT_EQ(middle->GetWidthPercentage(), 0);
    // AdjustHeight takes the tallest column content.
    auto* content = new QWidget(left);
    content->setGeometry(0, 0, 10, 90);
    panel.AdjustHeight = true;
    // The requested height of 40 gives way to the content height of 90 plus the bevel at top and
    // bottom.
    panel.SetBounds(0, 0, 380, 40);
    EXPECT_EQ(panel.height(), 90 + 2);
}

TEST(ComboBox, AutoSizeColumnFollowsItsContent)
{
    qttest::EnsureQtApplication();
    // Content: children reaching x 70 and y 50; BorderWidth 2 and BevelWidth 1 add 3.
    struct Case {
        // The alignment decides which sides follow the content: both for alNone, only the width
        // for alLeft and alRight, only the height for alTop and alBottom, neither for alClient. A
        // side that does not follow keeps its 300 or 200.
        TAlign align;
        QSize expected;
    } cases[] = {
        {alNone, QSize(73, 53)}, {alLeft, QSize(73, 200)},  {alRight, QSize(73, 200)},
        {alTop, QSize(300, 53)}, {alBottom, QSize(300, 53)}, {alClient, QSize(300, 200)},
    };
    for (const Case& c : cases) {
        QWidget form;
        form.resize(400, 300);
        auto* column = new TColumnPanel(&form);
        SetControlAlign(column, c.align);
        column->setGeometry(0, 0, 300, 200);
        column->BorderWidth = 2;
        column->BevelWidth = 1;
        // The extent is taken per direction and may come from different children: a reaches 10 +
        // 60 = 70 across, b reaches 30 + 20 = 50 down. The frame is added once, giving 73 by 53.
        auto* a = new QWidget(column);
        a->setGeometry(10, 10, 60, 20);
        auto* b = new QWidget(column);
        b->setGeometry(0, 30, 20, 20);
        form.show();
        EXPECT_EQ(column->size(), QSize(300, 200)) << c.align;  // a flag alone changes nothing
        column->SetAutoSize(true);
        EXPECT_EQ(column->size(), c.expected) << c.align;
    }
}

TEST(ComboBox, AutoSizeColumnFollowsChildChanges)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(400, 300);
    auto* column = new TColumnPanel(&form);
    SetControlAlign(column, alNone);
    column->SetAutoSize(true);
    form.show();
    EXPECT_EQ(column->size(), QSize(0, 0));
    auto* a = new QWidget(column);
    a->setGeometry(5, 5, 40, 40);
    // The form is already visible, so a child added now stays hidden, and therefore uncounted,
    // until it is shown itself.
    a->show();
    // 5 + 40 = 45 with nothing added, so border and bevel are zero unless set.
    EXPECT_EQ(column->size(), QSize(45, 45));
    auto* b = new QWidget(column);
    b->setGeometry(0, 50, 10, 30);
    b->show();
    EXPECT_EQ(column->size(), QSize(45, 80));
    a->resize(100, 10);
    // The width now comes from a, 5 + 100, while the height still comes from b, 50 + 30.
    EXPECT_EQ(column->size(), QSize(105, 80));
    b->hide();  // hidden children do not count
    EXPECT_EQ(column->size(), QSize(105, 15));
    b->show();
    b->move(0, 60);
    EXPECT_EQ(column->size(), QSize(105, 90));
    // Deleting a child has to shrink the panel just as hiding it does; the height falls back to
    // a's 5 + 10.
    delete b;
    EXPECT_EQ(column->size(), QSize(105, 15));
    // Switched off, the panel keeps its size whatever the children do.
    column->SetAutoSize(false);
    a->resize(200, 200);
    EXPECT_EQ(column->size(), QSize(105, 15));
}

TEST(ComboBox, AdjustHeightCountsAutoSizeColumnsThatAreNotLeftAligned)
{
    qttest::EnsureQtApplication();
    TMultiColumnPanel panel;
    panel.BorderWidth = 0;
    panel.BevelWidth = 1;
    panel.AdjustHeight = true;
    auto* top = new TColumnPanel(&panel);
    SetControlAlign(top, alNone);
    auto* content = new QWidget(top);
    content->setGeometry(0, 0, 30, 70);
    panel.show();
    panel.SetBounds(0, 0, 200, 40);
    EXPECT_EQ(panel.height(), 2);  // neither left-aligned nor sizing itself: only the frame counts
    // Sizing itself to its content makes the column count, so the same requested bounds now give
    // 72 instead of 2.
    top->SetAutoSize(true);
    EXPECT_EQ(top->height(), 70);
    panel.SetBounds(0, 0, 200, 40);
    EXPECT_EQ(panel.height(), 70 + 2);
}

// A disabled combo box painted with the program's palette: its text stands out
// from its face (the style's light grey on grey could hardly be read), and it
// still looks disabled next to an enabled one.
TEST(ComboBox, DisabledTextStaysReadable)
{
    qttest::EnsureQtApplication();
    const QPalette palette = WithReadableDisabledText(QApplication::palette());
    // Each text role is tested against each face, since contrast with one background says nothing
    // about the others.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        for (QPalette::ColorRole face : {QPalette::Button, QPalette::Base, QPalette::Window}) {
            EXPECT_GE(ColourContrastRatio(palette.color(QPalette::Disabled, role), palette.color(QPalette::Disabled, face)),
                      4.5)
                << role << " on " << face;
        }
        EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role)) << role;
    }
    // Enabled colours stay as they were.
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText),
              QApplication::palette().color(QPalette::Active, QPalette::ButtonText));

    // Painted: the darkest pixel of the disabled box's text against its face.
    auto paint = [&](bool enabled) {
        QComboBox box;
        box.setPalette(palette);
        box.addItem("intraoral");
        box.resize(160, 26);
        box.setEnabled(enabled);
        return qttest::GrabImage(&box);
    };
    const QImage disabled = paint(false);
    const QImage enabled = paint(true);
    ASSERT_FALSE(disabled.isNull());
    // Taken at x 110 of a box 160 wide, to the right of the half scanned below, so that the sample
    // is face and not text.
    const QColor face = qttest::ColorAt(disabled, {disabled.width() / 2 + 30, 4});
    int darkest = 255;
    int darkestEnabled = 255;
    // The margin of 4 keeps the dark frame out of the minimum. Both boxes have the same size, so
    // one pair of loops can read both images.
    for (int y = 4; y < disabled.height() - 4; ++y) {
        for (int x = 4; x < disabled.width() / 2; ++x) {
            darkest = std::min(darkest, qGray(disabled.pixel(x, y)));
            darkestEnabled = std::min(darkestEnabled, qGray(enabled.pixel(x, y)));
        }
    }
    // Antialiasing can leave thin strokes lighter than the full text colour, so the bound here is
    // lower than the 4.5 asked of the palette.
    EXPECT_GE(ColourContrastRatio(QColor(darkest, darkest, darkest), face), 3.0)
        << "text grey " << darkest << " on face " << face.name().toStdString();
    // Assumes dark text on a light face: disabled text must be more than 20 grey levels lighter
    // than enabled text.
    EXPECT_GT(darkest, darkestEnabled + 20);
}
