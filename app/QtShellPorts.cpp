/*
 * Carries out the shell's requests on Qt: message boxes that wait for an answer, work on the
 * sub-windows of an MDI area, style metrics, clipboard state and OpenGL queries. Document forms
 * are the widgets inside the sub-windows, so a form is found by walking the windows and casting
 * their widgets, and no list of them is stored between calls. Where the area is the controls'
 * TRQMDIParent the work goes to it; a plain QMdiArea gets Qt's own equivalent or, for colours,
 * logo, menu and single-form tiling, nothing.
 */
#include "QtShellPorts.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "controls/qt/RQDialogs.h"
#include <QMimeData>
#include <QStyle>

#include "controls/OpenGLInfo.h"
#include "controls/SystemMetrics.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/RQMDIChild.h"
#include "controls/qt/RQMDIParent.h"

// Empty details leave the box without a detail area, so both calls share one way of building the
// box and reading the answer.
int TRQQtMessageDialogs::ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons)
{
    return ShowMessageDialogWithDetails(text, std::string(), type, buttons);
}

// Builds the box on the stack and blocks in exec until it is answered. The standard button that
// ended the box is turned into the shell's result code, so callers need not know Qt's values.
int TRQQtMessageDialogs::ShowMessageDialogWithDetails(const std::string& text, const std::string& details,
                                                      TRQMsgDlgType type, TRQMsgDlgButtons buttons)
{
    QMessageBox box(BoxOwnerWindow(Parent));
    // Above the tool windows, which would otherwise hide its buttons.
    if (ToolWindowsShown())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(MessageDialogApplicationTitle()());
    box.setText(QString::fromStdString(text));
    if (!details.empty()) {
        box.setDetailedText(QString::fromStdString(details));
    }
    switch (type) {
    case rqmtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case rqmtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case rqmtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    switch (buttons) {
    case rqmbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case rqmbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    // Other values, rqmbOK included, give a single OK button, so the box can always be answered.
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // With Yes and No, or OK and Cancel, leaving the box by Escape counts as No or Cancel, which
    // Qt picks as the escape button.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return rqmrYes;
    case QMessageBox::No:
        return rqmrNo;
    case QMessageBox::Ok:
        return rqmrOK;
    case QMessageBox::Cancel:
        return rqmrCancel;
    default:
        return rqmrNone;
    }
}

// With descriptions A, B, C stored oldest first, the result is B and A on lines of their own, a
// blank line, Component::Function and then the record's details. Without causes the text starts at
// Component::Function.
std::string ErrorDialogDetails(const TRQError& error)
{
    const TRQErrorMessage& m = error.ErrorMessage;
    // What the layers below the message said (the file and the reason of a
    // failed read, for one), newest first; the newest is the message itself.
    // The cause comes first, in the user's words; where in the program it
    // was met follows it.
    std::string causes;
    // Only this kind is read for its stack of descriptions; other kinds give the place and the
    // details alone.
    if (error.Kind == TRQError::KindBaseException) {
        const auto& stack = error.BaseException.Descriptions;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (it == stack.rbegin())
                continue;
            causes += (causes.empty() ? "" : "\n") + it->Text.GetText(std::string());
        }
    }
    const std::string place = m.Component + "::" + m.Function;
    if (causes.empty())
        return place + "\n" + m.Details;
    return causes + "\n\n" + place + (m.Details.empty() ? "" : "\n" + m.Details);
}

// Blocks until the box is closed and reports no answer. Type 0 gets the information icon, 1 the
// warning icon and any other value the error icon.
void TRQQtMessageDialogs::ShowErrorDialog(const TRQError& error)
{
    const TRQErrorMessage& m = error.ErrorMessage;
    QMessageBox box(BoxOwnerWindow(Parent));
    // Above the tool windows, which would otherwise hide its buttons.
    if (ToolWindowsShown())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The icon tells information, a warning (a picture read only in part)
    // and an error apart.
    box.setIcon(m.Type == 0 ? QMessageBox::Information : m.Type == 1 ? QMessageBox::Warning : QMessageBox::Critical);
    box.setWindowTitle(MessageDialogApplicationTitle()());
    box.setText(QString::fromStdString(m.Message));
    box.setDetailedText(QString::fromStdString(ErrorDialogDetails(error)));
    box.exec();
}

namespace {

// Sub-windows topmost first, taken as guarded pointers.
QList<QPointer<QMdiSubWindow>> Children(QMdiArea* area)
{
    QList<QPointer<QMdiSubWindow>> list;
    if (!area) {
        return list;
    }
    // StackingOrder lists the bottom window first, so the reverse walk puts the topmost at index
    // 0.
    QList<QMdiSubWindow*> stacking = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        // A hidden window is left out unless its ql_placing property is true; while that is set it
        // is counted and can be found by its form.
        if (!(*it)->isHidden() || (*it)->property("ql_placing").toBool()) {
            list.append(QPointer<QMdiSubWindow>(*it));
        }
    }
    return list;
}

// A cross-cast: the form interface comes from the widget's own class, not from QWidget. The result
// is null for an empty sub-window and for one whose widget is no document form.
IRQDocumentForm* FormOf(QMdiSubWindow* window)
{
    return window ? dynamic_cast<IRQDocumentForm*>(window->widget()) : nullptr;
}

QMdiSubWindow* WindowOf(QMdiArea* area, IRQDocumentForm* form)
{
    for (const auto& window : Children(area)) {
        if (window && FormOf(window) == form) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

int TRQQtDocumentArea::GetChildCount() const { return static_cast<int>(Children(Area).size()); }

int TRQQtDocumentArea::GetSubWindowCount() const { return GetChildCount(); }

// The index is a position in the current stacking order, so it can name another form once a window
// has been activated, shown or closed. A valid index also gives null when that window holds no
// document form, so loops up to GetChildCount must check each result.
IRQDocumentForm* TRQQtDocumentArea::GetChildForm(int index) const
{
    auto list = Children(Area);
    if (index < 0 || index >= list.size()) {
        return nullptr;
    }
    return FormOf(list[index]);
}

IRQDocumentForm* TRQQtDocumentArea::GetActiveForm() const
{
    // The controls' area keeps its active window also while the main window
    // is not the active one (a dialog is open).
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        return FormOf(parent->GetActiveChild());
    }
    return Area ? FormOf(Area->activeSubWindow()) : nullptr;
}

void TRQQtDocumentArea::ActivateChild(IRQDocumentForm* form)
{
    QMdiSubWindow* window = WindowOf(Area, form);
    if (!window) {
        return;
    }
    // The controls' area activates its window itself: to the front,
    // restored when minimised, and reported to its handlers.
    auto* parent = qobject_cast<TRQMDIParent*>(Area.data());
    auto* child = qobject_cast<TRQMDIChild*>(window);
    if (parent && child) {
        parent->ActivateChild(child);
    } else {
        // Area is not null here, because WindowOf finds no window without one.
        Area->setActiveSubWindow(window);
    }
}

void TRQQtDocumentArea::RestoreChild(IRQDocumentForm* form)
{
    if (QMdiSubWindow* window = WindowOf(Area, form)) {
        // Acts on a minimised window alone; a maximised one keeps its state, which showNormal
        // would undo.
        if (window->isMinimized()) {
            window->showNormal();
        }
    }
}

// The viewport is the part the sub-windows lie in, without the area's frame and scroll bars.
int TRQQtDocumentArea::GetClientWidth() const { return Area ? Area->viewport()->width() : 0; }
int TRQQtDocumentArea::GetClientHeight() const { return Area ? Area->viewport()->height() : 0; }

bool TRQQtDocumentArea::ClientToScreen(int x, int y, int& screenX, int& screenY) const
{
    // On false screenX and screenY are not written, so the caller must look at the result first.
    if (!Area || !Area->viewport()->isVisible()) {
        return false;
    }
    const QPoint global = Area->viewport()->mapToGlobal(QPoint(x, y));
    screenX = global.x();
    screenY = global.y();
    return true;
}

void TRQQtDocumentArea::Update()
{
    // QMdiArea is a scroll area and paints its background in the viewport, so it is the viewport
    // that needs the repaint.
    if (Area) {
        Area->viewport()->update();
    }
}

void TRQQtDocumentArea::Cascade()
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->Cascade();
    } else if (Area) {
        Area->cascadeSubWindows();
    }
}

void TRQQtDocumentArea::Tile()
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->Tile();
    } else if (Area) {
        Area->tileSubWindows();
    }
}

void TRQQtDocumentArea::TileForm(IRQDocumentForm* form, int index, int count)
{
    auto* parent = qobject_cast<TRQMDIParent*>(Area.data());
    if (auto* child = qobject_cast<TRQMDIChild*>(WindowOf(Area, form)); parent && child) {
        parent->TileForm(child, index, count);
    }
}

void TRQQtDocumentArea::MinimizeAll()
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->MinimizeAll();
        return;
    }
    // Minimising can run handlers that close other windows; the guarded pointers of windows
    // deleted meanwhile are null, so each is tested before use.
    for (const auto& window : Children(Area)) {
        if (window) {
            window->showMinimized();
        }
    }
}

void TRQQtDocumentArea::SetTopColor(int color)
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        // A TColor keeps red in the low byte, so 0x000000FF is pure red. The area's palette goes
        // along for the system colours.
        parent->SetTopColor(TColorToQColor(static_cast<TColor>(color), parent->palette()));
    }
}

void TRQQtDocumentArea::SetBottomColor(int color)
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->SetBottomColor(TColorToQColor(static_cast<TColor>(color), parent->palette()));
    }
}

void TRQQtDocumentArea::SetShowLogo(bool value)
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->SetShowLogo(value);
    }
}

void TRQQtDocumentArea::UpdateWindowMenu()
{
    if (auto* parent = qobject_cast<TRQMDIParent*>(Area.data())) {
        parent->UpdateWindowMenu();
    }
}

int TRQQtFrameMetrics::CaptionHeight() const { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }

int TRQQtFrameMetrics::FrameWidth() const
{
    return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
}

// Qt gives one metric for the sub-window frame, so height and width are the same.
int TRQQtFrameMetrics::FrameHeight() const { return FrameWidth(); }

// ClaimImage writes this format and OwnsImage looks for it, so both must take the name from here.
const char* TRQQtClipboard::MimeMarker() { return "application/x-quentarlite-image"; }

// Ownership is lost once another program copies something, and the marker tells a claimed picture
// from others this program may have copied itself; hence both are tested.
bool TRQQtClipboard::OwnsImage() const
{
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return clipboard && clipboard->ownsClipboard() && data && data->hasImage() && data->hasFormat(MimeMarker());
}

void TRQQtClipboard::Clear()
{
    if (QClipboard* clipboard = QApplication::clipboard()) {
        clipboard->clear();
    }
}

bool TRQQtOpenGLInfo::IsOpenGLExtensionSupported(const std::string& name)
{
    return Info.IsOpenGLExtensionSupported(name);
}

bool TRQQtOpenGLInfo::GetMax3DTextureSize(int& size) { return Info.GetMax3DTextureSize(size); }
