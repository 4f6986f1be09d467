#pragma once
// The steps the end-to-end main-window tests take alike: the window's
// options on an image folder, its start, the image dialog answered, the
// opened image window waited for, the mouse on a view and the view's pixels
// compared.

#include <QPoint>
#include <QSize>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FormMain.h"
#include "ViewerComponents.h"

class CFakeMessages;
class IRQDocumentForm;
class QImage;
class QMdiArea;
class QWidget;
class TRQImageForm;
class TRQUberImage;

namespace apptest {

// The main window's options on the folder `images`: the program folder
// `program` (see ProgramFolder), the parameter "-p <images>", the test's
// messages and the components `fillCreators` fills (the viewer's by default).
TRQMainFormOptions MainFormOptions(const std::filesystem::path& program, const std::filesystem::path& images,
                                   CFakeMessages& messages,
                                   std::function<void(TRQComponentCreators&)> fillCreators = FillViewerCreators);

// The window shown (at `size` when it is valid) and its start (scan,
// opening) ended within 60 s; a failure names the step that failed and, with
// `messages`, the first message the start showed.
testing::AssertionResult Started(TFormMain& form, QSize size, const CFakeMessages* messages = nullptr);

// The window shown (at `size` when it is valid) and a patient active within
// 30 s, the events of the next 300 ms handled.
testing::AssertionResult ShownWithActivePatient(TFormMain& form, QSize size);

// The window of `opened` shows in the area within 30 s.
bool DocumentWindowShows(QMdiArea* area, IRQDocumentForm* opened);

#if defined(QL_APP_WITH_THUMBNAILS)
// Image-dialog handlers for the modal watcher.
// The dialog closed without opening anything.
std::function<bool(QWidget*)> CloseImageDialog();
// The first thumbnail of the first row that shows one, once the thumbnails
// are there (20 s), selected and opened; when no row shows one, a failure
// and the dialog closed. `seen` is set when the dialog came, `rowSlots` to
// the opened row's thumbnail count.
std::function<bool(QWidget*)> OpenFirstImage(bool* seen = nullptr, int* rowSlots = nullptr);
#endif

// The calibration dialog answered with 10 mm; `calibrations` counts its
// showings. With `screenshot`, the dialog is saved under that name first.
std::function<bool(QWidget*)> CalibrateToTenMillimetres(int& calibrations, const std::string& screenshot = {});

#if defined(QL_APP_WITH_DOCUMENTS)
// The first visible image window of the area, once one shows (30 s); null
// when none does.
TRQImageForm* ShownImageForm(QMdiArea* area);

// Every window of the area maximised and `form`'s image view, once it shows
// wider than 400 pixels (30 s), in `view`; the events that follow handled.
testing::AssertionResult MaximizedView(QMdiArea* area, TRQImageForm* form, TRQUberImage*& view);
#endif

// A press and release of `button` at `at` on the widget.
void Click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
// The mouse moved to `at` with no button held.
void MoveTo(QWidget* widget, QPoint at);
// A drag with the left button held from `from` to `to` in ten even moves,
// the events that follow handled.
void Drag(QWidget* widget, QPoint from, QPoint to);

// How many pixels of two pictures differ; all of them when the sizes differ.
int DifferentPixels(const QImage& a, const QImage& b);

}  // namespace apptest
