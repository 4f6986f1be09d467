/*
 * Checks the edit box with its suggestion list at two levels: the model alone, driven with plain
 * key codes and caret positions, and then the Qt widget in a real window. The model decides which
 * entry is chosen and whether a key is consumed, passed on or leaves the edit; the widget adds the
 * text, the focus and the list on the screen. The two focus tests need an active window first,
 * since the list follows the keyboard focus. The colour test reads pixels from a rendered list
 * instead.
 */
#include "controls/EditBoxModel.h"
#include "controls/qt/EditBox.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(EditBox, KeysWalkTheSuggestions)
{
    TRQEditBoxModel model;
    std::vector<int> changes;
    model.OnIndexChanged = [&changes](int index) { changes.push_back(index); };
    model.SetItems({"Mr.", "Dr."});
    using M = TRQEditBoxModel;
    // One key press with the state it meets: the key, whether a modifier is held, the caret and
    // text length, then the expected result and the index afterwards. The rows share one model, so
    // each starts from the index the row before it left; inserting or moving a row shifts the
    // expectations below it.
    struct Step {
        M::TKey key;
        bool modifiers;
        int caret, length;
        M::TKeyResult result;
        int index;
    } steps[] = {
        {M::keyDown, false, 0, 0, M::krConsumed, 0},   {M::keyDown, false, 3, 3, M::krConsumed, 1},
        {M::keyDown, false, 3, 3, M::krConsumed, 1},   {M::keyUp, false, 3, 3, M::krConsumed, 0},
        {M::keyUp, false, 3, 3, M::krConsumed, -1},    {M::keyUp, false, 3, 3, M::krConsumed, -1},
        {M::keyDown, false, 3, 3, M::krConsumed, 0},   {M::keyOther, false, 3, 3, M::krInherited, -1},
        {M::keyDown, false, 3, 3, M::krConsumed, 0},   {M::keyEscape, false, 3, 3, M::krConsumed, -1},
        {M::keyLeft, false, 0, 3, M::krExitToLeft, -1}, {M::keyLeft, true, 0, 3, M::krInherited, -1},
        {M::keyLeft, false, 1, 3, M::krInherited, -1}, {M::keyRight, false, 3, 3, M::krExitToRight, -1},
        {M::keyRight, false, 2, 3, M::krInherited, -1},
    };
    // The index stops at both ends instead of wrapping: with two entries, Down gives 0, 1, 1 and
    // Up then gives 0, -1, -1. Left and Right leave the edit only from the outer caret position,
    // so Right at caret 3 of 3 exits while at 2 of 3 it is inherited.
    for (const Step& s : steps) {
        EXPECT_EQ(model.KeyDown(s.key, s.modifiers, s.caret, s.length), s.result);
        EXPECT_EQ(model.GetDropDownIndex(), s.index);
    }
    // Shrinking the list below the choice moves it to the new last entry.
    model.SetDropDownIndex(1);
    // The steps above and the call just before have already reported changes, so the record is
    // emptied to catch what the shorter list alone causes.
    changes.clear();
    model.SetItems({"Mr."});
    EXPECT_EQ(model.GetDropDownIndex(), 0);
    EXPECT_EQ(changes, (std::vector<int>{0}));
    model.SetItems({});
    EXPECT_EQ(model.GetDropDownIndex(), -1);
    // With no entries, index 5 ends up as -1, which stands for no choice.
    model.SetDropDownIndex(5);
    EXPECT_EQ(model.GetDropDownIndex(), -1);
}

TEST(EditBox, ListUnderTheFocusedEdit)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(200, 80);
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    auto* box = new TRQEditBox(&form);
    box->SetDropDownItems({"Mr.", "Dr."});
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int exitsLeft = 0;
    box->OnExitToLeft = [&exitsLeft](TRQEditBox*) { ++exitsLeft; };
    box->SetFocusLeft();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    EXPECT_TRUE(box->DropDown()->isVisible());
    // The list is placed in screen coordinates, so the lower left corner of the edit has to be
    // mapped to global before the two are compared.
    EXPECT_EQ(box->DropDown()->pos(), box->mapToGlobal(QPoint(0, box->height())));
    EXPECT_EQ(box->DropDown()->height(), 2 * box->DropDown()->RowHeight());
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("Mr."));
    EXPECT_EQ(box->cursorPosition(), 3);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("Dr."));
    // From index 1 the first Up picks "Mr." again and the second drops the choice to -1, which
    // leaves the last text standing.
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->GetDropDownIndex(), -1);
    EXPECT_EQ(box->text(), QStringLiteral("Mr."));
    // Typing clears the choice but keeps the text.
    QTest::keyClick(box, Qt::Key_Down);
    // Down put the caret behind "Mr.", so the typed letter is appended to it.
    QTest::keyClick(box, Qt::Key_X);
    EXPECT_EQ(box->GetDropDownIndex(), -1);
    EXPECT_EQ(box->text(), QStringLiteral("Mr.x"));
    box->setCursorPosition(0);
    // With Shift the key belongs to text selection, so even at caret 0 it must not count as an
    // exit.
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(exitsLeft, 0);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(exitsLeft, 1);
    // Leaving the edit hides the list; the choice survives.
    QTest::keyClick(box, Qt::Key_Down);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(box->DropDown()->isVisible());
    EXPECT_EQ(box->GetDropDownIndex(), 0);
}

TEST(EditBox, EmptyListShownWhileFocusedAndFilledLater)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(200, 80);
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    auto* box = new TRQEditBox(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    box->SetFocusLeft();
    QApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    // The list is shown while the edit has the focus, though it has no size yet.
    EXPECT_TRUE(box->DropDown()->GetVisible());
    // GetVisible tells that the list is wanted, isVisible that it is really on the screen. An
    // empty list has the first without the second, and this is what lets entries that arrive later
    // show up without a new focus change.
    EXPECT_TRUE(box->IsFollowing());
    EXPECT_FALSE(box->DropDown()->isVisible());
    // Entries arriving while focused appear at once under the edit.
    box->SetDropDownItems({"Mr.", "Dr."});
    EXPECT_TRUE(box->DropDown()->isVisible());
    EXPECT_EQ(box->DropDown()->pos(), box->mapToGlobal(QPoint(0, box->height())));
    EXPECT_EQ(box->DropDown()->height(), 2 * box->DropDown()->RowHeight());
    // Emptying the list again leaves nothing on the screen.
    box->SetDropDownItems({});
    EXPECT_FALSE(box->DropDown()->isVisible());
    EXPECT_TRUE(box->DropDown()->GetVisible());
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(box->DropDown()->GetVisible());
    EXPECT_FALSE(box->IsFollowing());
    box->SetDropDownItems({"Mr."});
    // Once the focus is gone the list is no longer wanted, so new entries must not bring it up
    // over another control.
    EXPECT_FALSE(box->DropDown()->isVisible());
}

TEST(EditBox, DropDownColoursPaintTheList)
{
    qttest::EnsureQtApplication();
    TRQEditBox box;
    EXPECT_EQ(box.GetDropDownColor(), TColor(0xFF000005));      // clWindow
    EXPECT_EQ(box.GetDropDownItemColor(), TColor(0xFF00000D));  // clHighlight
    box.SetDropDownItems({"Mr.", "Dr."});
    box.SetDropDownColor(clYellow);
    box.SetDropDownItemColor(clNavy);
    box.SetDropDownIndex(1);
    TRQEditBoxDropDown* list = box.DropDown();
    // Grabbing renders the widget into an image, so the box need not be shown or focused here.
    const QImage image = list->grab().toImage();
    const int row = list->RowHeight();
    // Right edge of each row, away from the text and inside the frame.
    const int x = image.width() - 3;
    // Sampled at half the height of each row: row 0 has the list colour, row 1 is the chosen one
    // and has the item colour.
    EXPECT_EQ(QColor(image.pixel(x, row / 2)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(image.pixel(x, row + row / 2)), QColor(0, 0, 128));
}
