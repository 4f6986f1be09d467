/*
 * Exercises the Qt overlay in three ways: modal dialogs driven from inside their own event loop,
 * the cursor table, and painting checked pixel by pixel. In a dialog test the driver gets its
 * callback before the dialog is executed; the callback types and clicks in the open window, and
 * the dialog's fields are read after it returns. The painting tests feed mouse events to an
 * overlay component, paint it into an in-memory buffer and read single pixels back. Each test
 * first makes sure that a Qt application exists.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "overlay/OverlayTestSupport.h"
#include "overlay/qt/OverlayGraphicsQt.h"
#include "controls/qt/Cursors.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Finds a descendant widget by its Qt object name, so renaming a widget in a dialog breaks these
// tests. A name that is not found is reported in the failure text.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace

TEST(OverlayDialogsQt, TextDialogOkOnlyWithTextAndTypedSizeThatIsNoNumberKeepsTheSize)
{
    qttest::EnsureQtApplication();
    TQtOVGTextDialog dialog;
    // Starts as true so that the check for false after the dialog passes only if the callback
    // really read the button.
    bool okWhileEmpty = true;
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* ok = Child<QPushButton>(modal, "BtnOK");
        okWhileEmpty = ok->isEnabled();
        auto* size = Child<QComboBox>(modal, "FontSizeCombo");
        // The first entry is a valid size and the second is not a number. The result must
        // therefore be 20: neither 12 from the leading digits nor a default size.
        size->setEditText("20");
        size->setEditText("12x");
        QTest::keyClicks(Child<QLineEdit>(modal, "InsertTextEdit"), "Apex");
        qttest::SaveScreenshot(modal, "overlay-text-dialog");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.ExecuteNew());
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_EQ(dialog.Text, "Apex");
    EXPECT_EQ(dialog.Font.size, 20);
}

TEST(OverlayDialogsQt, CalibrationDialogTakesOnlyDigitsAndStops)
{
    qttest::EnsureQtApplication();
    TQtOVGCalibrate dialog;
    EXPECT_EQ(dialog.Dialog()->windowTitle(), "Give lenght of measured line");
    dialog.SetUnit(0);
    // Presets a length and unit 0, so that the 12.5 and unit 1 expected at the end can only come
    // from what is entered in the window.
    dialog.SetLengthText("0.0");
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        EXPECT_TRUE(modal->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(modal->windowTitle(), "Give length of measured line");
        auto* edit = Child<QLineEdit>(modal, "LenghtEdit");
        // Removes the preset text, which would otherwise mix with the typed keys.
        edit->clear();
        // The minus sign and the letter are dropped key by key while digits and the point stay, so
        // "-1a2.5" leaves "12.5".
        QTest::keyClicks(edit, "-1a2.5");
        EXPECT_EQ(edit->text(), "12.5");
        Child<QComboBox>(modal, "CBUnit")->setCurrentIndex(1);
        qttest::SaveScreenshot(modal, "overlay-calibration-dialog");
        QTest::mouseClick(Child<QPushButton>(modal, "BtnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_DOUBLE_EQ(dialog.Value, 12.5);
    EXPECT_EQ(dialog.UnitIndex, 1);
}

// The Qt platform's overlay puts the drawing tools' cursors into the cursor
// table, each its own picture.
TEST(OverlayDialogsQt, QtPlatformRegistersTheDrawingToolsCursors)
{
    qttest::EnsureQtApplication();
    TOverlayGraphics overlay(QtOverlayPlatform());
    for (TCursor number : {crPencilLine, crPencilFreeLine, crPencilArrow, crPencilCircle, crPencilRectangle,
                           crPencilAngle, crPencilMeasure, crRotation}) {
        SCOPED_TRACE(number);
        const QCursor cursor = CursorFromNumber(number);
        // Qt reports BitmapCursor for a cursor made from a picture, so a number that fell back to
        // a stock shape would fail here.
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_FALSE(cursor.pixmap().isNull());
    }
    EXPECT_EQ(CursorFromNumber(1007).shape(), Qt::ArrowCursor);  // not used
}

// The component with the Qt platform paints a drawn line into the surface
// buffer at the expected pixels, and only inside the paint clip.
TEST(OverlayDialogsQt, QtPlatformPaintsTheLineIntoTheSurface)
{
    qttest::EnsureQtApplication();
    TOverlayGraphics overlay(QtOverlayPlatform());
    overlay.GetControl()->SetBounds(0, 0, 200, 100);
    overlay.SetImageScale(100.0);
    // The component takes red in the lowest byte, while the buffer holds it in bits 16 to 23. That
    // is why 0x0000FF set here is expected as 0xFF0000 in the pixels.
    overlay.SetColor(0x0000FF); // red
    overlay.SetLineWidth(1);
    overlay.SetDrawingTool(2);
    overlay.SetMouseEditing(true);
    // Two clicks set the ends of the line, which then runs along y 50 from x 20 to 180.
    overlay.HandleMouseDown(mbLeft, ssLeft, 20, 50);
    overlay.HandleMouseUp(mbLeft, 0, 20, 50);
    overlay.HandleMouseDown(mbLeft, ssLeft, 180, 50);
    overlay.HandleMouseUp(mbLeft, 0, 180, 50);
    overlay.UnselectAll();
    TRQPixelBuffer buffer(200, 100);
    buffer.Fill(0xFF000000);
    TRQCanvas full(buffer, 0, 0, TRect{0, 0, 200, 100});
    overlay.GetControl()->Paint(full);
    // The mask drops the alpha byte that the fill set, so only the colour is compared.
    EXPECT_EQ(buffer.Pixel(100, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer.Pixel(100, 60) & 0xFFFFFF, 0u);
    // Wipes the line of the first paint; otherwise the pixel at x 150 would still be red and the
    // clip check would fail.
    buffer.Fill(0xFF000000);
    // The clip ends at x 100 while the line goes on to 180, so x 50 must be painted and x 150 must
    // stay black.
    TRQCanvas clipped(buffer, 0, 0, TRect{0, 0, 100, 100});
    overlay.GetControl()->Paint(clipped);
    EXPECT_EQ(buffer.Pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer.Pixel(150, 50) & 0xFFFFFF, 0u);
}

// Rendering for print and export: the graphics drawn at the picture's own
// zoom and origin, not the screen's.
TEST(OverlayDialogsQt, RenderToDrawsAtTheGivenGeometry)
{
    qttest::EnsureQtApplication();
    TOverlayGraphics overlay(QtOverlayPlatform());
    overlay.GetControl()->SetBounds(0, 0, 200, 100);
    overlay.SetImageScale(100.0);
    overlay.SetColor(0x0000FF);
    overlay.SetDrawingTool(2);
    overlay.SetMouseEditing(true);
    overlay.HandleMouseDown(mbLeft, ssLeft, 10, 20);
    overlay.HandleMouseDown(mbLeft, ssLeft, 60, 20);
    overlay.UnselectAll();
    // At 200 % with the image's pixel (5, 0) at the picture's left edge:
    // the line from image (10, 20) to (60, 20) lies at y 40 from x 10 to 110.
    TRQPixelBuffer buffer(300, 100);
    buffer.Fill(0xFF000000);
    TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, 300, 100});
    overlay.RenderTo(canvas, 200.0, 5.0, 0.0, 7);
    // x 105 is reached only if the zoom is applied, since at 100 % the line would end by x 60. x
    // 130 lies past the end at 110, and (60, 20) is where the unzoomed line would be.
    EXPECT_EQ(buffer.Pixel(60, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer.Pixel(105, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(buffer.Pixel(130, 40) & 0xFFFFFF, 0u);
    EXPECT_EQ(buffer.Pixel(60, 20) & 0xFFFFFF, 0u);
    // The screen geometry is untouched.
    EXPECT_DOUBLE_EQ(overlay.GetLayer().GetScaleX(), 1.0);
}
