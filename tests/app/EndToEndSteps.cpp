/*
 * Drives the viewer's main window in the end-to-end tests. A test builds options, constructs the
 * window from them, then shows it and waits for its start or for an active patient. Dialogs that
 * come up on the way are answered by the functions returned here, which give false for a dialog
 * that is not theirs. The waits poll through QTest::qWaitFor, which keeps handling events, so
 * scanning and loading go on meanwhile. Nothing is stored between calls; the dialog functions
 * write to variables of the caller, which must outlive them.
 */
#include "EndToEndSteps.h"

#include "container/RQComponentContainer.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS)
#include "documents/qt/RQImageForm.h"
#include "view/qt/UberImage.h"
#endif
#if defined(QL_APP_WITH_THUMBNAILS)
#include "thumbnails/qt/FormImageDialog.h"
#include "thumbnails/qt/RQImageListView.h"
#endif

#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace apptest {

// Only the address of `messages` goes into the options, so the object must outlive them and the
// window built from them.
TRQMainFormOptions MainFormOptions(const std::filesystem::path& program, const std::filesystem::path& images,
                                   CFakeMessages& messages, std::function<void(TRQComponentCreators&)> fillCreators)
{
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    // Switch and path form a single argument without a space: the folder /tmp/a gives "-p/tmp/a".
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    options.FillCreators = std::move(fillCreators);
    return options;
}

testing::AssertionResult Started(TFormMain& form, QSize size, const CFakeMessages* messages)
{
    if (form.StartupFailed()) {
        return testing::AssertionFailure() << "the start-up failed";
    }
    if (size.isValid()) {
        form.resize(size);
    }
    form.show();
    // A termination request ends the wait early but still counts as a failure, since StartEnded()
    // is asked once more after the wait. Without that second question an aborted start would pass.
    const bool ended =
        QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000) && form.StartEnded();
    if (!ended) {
        return testing::AssertionFailure()
               << "the start did not end"
               << (messages && !messages->Messages.empty() ? ": " + messages->Messages[0].first : std::string());
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ShownWithActivePatient(TFormMain& form, QSize size)
{
    if (form.StartupFailed()) {
        return testing::AssertionFailure() << "the start-up failed";
    }
    if (size.isValid()) {
        form.resize(size);
    }
    form.show();
    TRQComponentContainer* container = form.GetContainer();
    // PatientList is tested first because the condition is polled from the moment the window shows
    // and may find it null. The wait lasts up to 180 s and ends at the first active patient.
    if (!QTest::qWaitFor(
            [&] {
                return container->Components.PatientList && container->Components.PatientList->GetActivePatient().Get();
            },
            180000)) {
        return testing::AssertionFailure() << "no patient became active";
    }
    QTest::qWait(300);
    return testing::AssertionSuccess();
}

// `opened` is only compared, never dereferenced. It must not be null: a visible window whose
// widget is no document form casts to null and would match it.
bool DocumentWindowShows(QMdiArea* area, IRQDocumentForm* opened)
{
    return QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (sub->isVisible() && dynamic_cast<IRQDocumentForm*>(sub->widget()) == opened) {
                    return true;
                }
            }
            return false;
        },
        180000);
}

#if defined(QL_APP_WITH_THUMBNAILS)
std::function<bool(QWidget*)> CloseImageDialog()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImageDialog*>(modal);
        if (!dialog) {
            return false;
        }
        dialog->Button(rqbClose)->click();
        return true;
    };
}

// Both pointers may be null, and each is written only when given. `seen` is set before the wait
// for thumbnails, so it tells that the dialog came even if no row fills.
std::function<bool(QWidget*)> OpenFirstImage(bool* seen, int* rowSlots)
{
    return [seen, rowSlots](QWidget* modal) {
        auto* dialog = qobject_cast<TFormImageDialog*>(modal);
        if (!dialog) {
            return false;
        }
        if (seen) {
            *seen = true;
        }
        TRQImageListView* rows = dialog->ListView();
        // Set inside the polled condition and read after it; -1 means no row has a thumbnail yet.
        // With slot counts 0, 0, 3 the search stops at row 2.
        int listIndex = -1;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < rows->GetListCount() && listIndex < 0; ++i) {
                    if (rows->GetSlotCount(i) > 0) {
                        listIndex = i;
                    }
                }
                return listIndex >= 0;
            },
            180000);
        if (listIndex < 0) {
            ADD_FAILURE() << "the image dialog shows no thumbnails";
            dialog->Button(rqbClose)->click();
            return true;
        }
        if (rowSlots) {
            *rowSlots = rows->GetSlotCount(listIndex);
        }
        // Slot 0 exists here, as the row was chosen for a slot count above zero.
        rows->SetSelected(listIndex, 0, true);
        dialog->ButtonOpenClick();
        return true;
    };
}
#endif

// `calibrations` is held by reference and must outlive the returned function; `screenshot` is
// copied. The dialog is recognised by its object name, and a showing is counted before its
// controls are looked up.
std::function<bool(QWidget*)> CalibrateToTenMillimetres(int& calibrations, const std::string& screenshot)
{
    return [&calibrations, screenshot](QWidget* modal) {
        if (modal->objectName() != "OVGCalibrate") {
            return false;
        }
        ++calibrations;
        auto* edit = modal->findChild<QLineEdit*>("LenghtEdit");
        auto* unit = modal->findChild<QComboBox*>("CBUnit");
        auto* ok = modal->findChild<QPushButton*>("BtnOK");
        if (!edit || !unit || !ok) {
            ADD_FAILURE() << "calibration dialog without its controls";
            return false;
        }
        if (!screenshot.empty()) {
            qttest::SaveScreenshot(modal, screenshot);
        }
        // Typed keys go into the text already there: a field reading 5 with the cursor at its end
        // would become 510.
        edit->clear();
        QTest::keyClicks(edit, "10");
        // Takes the first entry of the unit list, so the ten are millimetres only while that entry
        // stands for them.
        unit->setCurrentIndex(0);
        ok->click();
        return true;
    };
}

#if defined(QL_APP_WITH_DOCUMENTS)
TRQImageForm* ShownImageForm(QMdiArea* area)
{
    TRQImageForm* imageForm = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                // Once a form is found, later windows are skipped, so the first one in the area's
                // list wins. A visible window of another kind casts to null and the search goes
                // on.
                if (sub->isVisible() && !imageForm) {
                    imageForm = dynamic_cast<TRQImageForm*>(sub->widget());
                }
            }
            return imageForm != nullptr;
        },
        180000);
    return imageForm;
}

// `form` must not be null. `view` is null after the first failure below, but set after the second,
// when the view exists and merely stayed too narrow.
testing::AssertionResult MaximizedView(QMdiArea* area, TRQImageForm* form, TRQUberImage*& view)
{
    for (QMdiSubWindow* sub : area->subWindowList()) {
        sub->showMaximized();
    }
    view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    if (!view) {
        return testing::AssertionFailure() << "the image window has no image view";
    }
    // The windows were maximised before this wait, because the width depends on it. Exactly 400
    // pixels is not enough.
    if (!QTest::qWaitFor([&] { return view->isVisible() && view->width() > 400; }, 180000)) {
        return testing::AssertionFailure() << "the image view did not show wider than 400 pixels";
    }
    QApplication::processEvents();
    return testing::AssertionSuccess();
}
#endif

void Click(QWidget* widget, QPoint at, Qt::MouseButton button)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

void MoveTo(QWidget* widget, QPoint at)
{
    // Qt drops a move without a held button for a widget that has mouse tracking off, so the
    // widget needs it on to see this. The event can live on the stack because sendEvent delivers
    // it before returning.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void Drag(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing keeps the steps even and lands the last one exactly on `to`:
        // from (0,0) to (100,50), step 1 gives (10,5), step 3 (30,15) and step 10 (100,50).
        const QPoint p = from + (to - from) * step / 10;
        // No button causes a move, hence NoButton first; the held left button goes into the
        // second, the state of the buttons.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
}

// For different sizes the result is the pixel count of `a`: 40x30 against 50x30 gives 1200.
// Otherwise pixels are compared as colour values, so the two pictures may be stored in different
// formats.
int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        return a.width() * a.height();
    }
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return count;
}

}  // namespace apptest
