/*
 * Tests the name editor from its text and layout functions up to the live widget. The widget shows
 * the name as one combined line and switches to five separate fields while it has the focus; edits
 * in a field reach the combined line at once, and focus on another control ends editing.
 */
#include "controls/NameEditorModel.h"
#include "controls/qt/EditBox.h"
#include "controls/qt/NameEditor.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(NameEditor, CombinedLineAndFieldLayout)
{
    // An empty middle name still leaves its separator, hence the two spaces, while empty outer
    // parts leave none.
    EXPECT_EQ(CombinedName("", "John", "", "Smith", ""), "John  Smith");
    EXPECT_EQ(CombinedName("Dr.", "John", "F.", "Smith", "Jr."), "Dr. John F. Smith Jr.");
    EXPECT_EQ(CombinedName("", "", "", "", ""), "");
    const std::array<TRect, 5> rects = NameFieldRects(170, 19);
    // Four gaps of 2 leave 170 - 8 = 162, split 1:3:1:3:1 into units of 18.
    const int widths[5] = {18, 54, 18, 54, 18};
    int left = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].Left, left) << i;
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].Width(), widths[i]) << i;
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].Top, 2);
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].Height(), 15);
        left += widths[i] + 2;
    }
    EXPECT_EQ(rects[4].Right, 170);
    EXPECT_EQ(ClampCaptionHeight(300), 255);
    EXPECT_EQ(ClampCaptionHeight(-4), 0);
}

TEST(NameEditor, EditModeAndMovingBetweenFields)
{
    qttest::EnsureQtApplication();
    QWidget form;
    form.resize(300, 100);
    auto* editor = new TRQNameEditor(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 60);
    editor->SetCaptionHeight(20);
    EXPECT_EQ(editor->height(), 32 + 9);
    editor->SetFirstName("John");
    editor->SetLastName("Smith");
    EXPECT_EQ(editor->CombinedLine()->text(), QStringLiteral("John  Smith"));
    form.show();
    form.activateWindow();
    // Widgets receive keyboard focus only in an active window, so the focus steps below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(editor->IsEditing());
    // Focus into the combined line: the fields, caret in the prefix.
    editor->CombinedLine()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(editor->IsEditing());
    EXPECT_TRUE(editor->Field(0)->hasFocus());
    QTest::keyClicks(editor->Field(0), QStringLiteral("Dr."));
    EXPECT_EQ(editor->GetPrefix(), "Dr.");
    EXPECT_EQ(editor->CombinedLine()->text(), QStringLiteral("Dr. John  Smith"));
    // Right at the end of the prefix: the start of the first name; Left there: back.
    QTest::keyClick(editor->Field(0), Qt::Key_Right);
    EXPECT_TRUE(editor->Field(1)->hasFocus());
    EXPECT_EQ(editor->Field(1)->cursorPosition(), 0);
    QTest::keyClick(editor->Field(1), Qt::Key_Left);
    EXPECT_TRUE(editor->Field(0)->hasFocus());
    // The caret returns to the end of "Dr.", position 3, and moving between fields must not end
    // editing.
    EXPECT_EQ(editor->Field(0)->cursorPosition(), 3);
    EXPECT_TRUE(editor->IsEditing());
    // Focus to another control: back to the one-line display.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(editor->IsEditing());
    EXPECT_FALSE(editor->CombinedLine()->isHidden());
}
