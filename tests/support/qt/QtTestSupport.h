#pragma once
// Helpers for widget tests (run with QT_QPA_PLATFORM=offscreen).
//
//   #include "support/qt/QtTestSupport.h"
//
//   TEST(MyDialog, ClosesOnOk)
//   {
//       qttest::EnsureQtApplication();           // one QApplication per program
//       MyDialog dialog;
//       qttest::ModalDialogDriver driver([](QWidget* modal) {
//           // runs from the event loop once `modal` is the active modal widget
//           QTest::keyClick(modal, Qt::Key_Return);
//       });
//       EXPECT_EQ(dialog.exec(), QDialog::Accepted);
//   }   // the driver fails the test if no modal widget showed
//
// A modal widget that does not show within the driver's time-out, or that is
// still open that long after the action ran, fails the test; a dialog left open
// is closed (QDialog::done(Rejected), or close()) so that exec() returns and
// the program never hangs.
//
// Screenshots: SaveScreenshot(widget, "name") grabs the widget and writes
// name.png into $QL_TEST_SCREENS (default: <build>/test-screens).
// Pixel helpers work on QImages, usually GrabImage(widget).

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QApplication;
class QWidget;

namespace qttest {

// Creates the program's QApplication on first use (name "ql_tests") and
// returns it; later calls return the same object.
QApplication& EnsureQtApplication();

// Drives the next modal widget (dialog, message box) from the event loop.
class ModalDialogDriver {
public:
    explicit ModalDialogDriver(std::function<void(QWidget*)> action, int timeoutMs = 5000);
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    // Whether the action ran on a modal widget.
    bool Ran() const;
    // Whether the widget had to be closed by the time-out.
    bool TimedOut() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The widget as painted (QWidget::grab), in Format_ARGB32.
QImage GrabImage(QWidget* widget);

// Folder of the screenshots: $QL_TEST_SCREENS or <build>/test-screens; made
// when missing.
std::string ScreenshotFolder();
// Writes the grab of the widget (or the image) as <folder>/<name>.png and
// returns the path; empty on failure.
std::string SaveScreenshot(QWidget* widget, const std::string& name);
std::string SaveScreenshot(const QImage& image, const std::string& name);

// Colour of one pixel (invalid QColor outside the image).
QColor ColorAt(const QImage& image, QPoint point);
// Number of pixels in rect (clipped to the image) whose red, green and blue
// each differ from colour by at most tolerance.
int CountPixels(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 0);
// Whether every pixel of rect (clipped to the image, not empty) has the colour
// of its top-left pixel within tolerance; that colour goes to *colour.
bool IsUniform(const QImage& image, const QRect& rect, QColor* colour = nullptr, int tolerance = 0);
// Whether two colours match within tolerance per channel (alpha ignored).
bool SameColor(const QColor& a, const QColor& b, int tolerance = 0);

}  // namespace qttest
