// The single-image window's view moves and the state the container mirrors
// into the actions, the status bar and the tool windows (read from its
// document at the moment of each notification).

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "documents/qt/ShellFormBindings.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QWidget>

void TRQShellImageForm::MoveViewTo(int x, int y)
{
    if (IRQDocumentView* view = Doc().GetView())
        view->SetTopLeftPixelPosition(x, y);
}

const IRQFormStateSource* TRQShellImageForm::GetFormState() const
{
    if (!State) {
        TRQShellImageForm* self = const_cast<TRQShellImageForm*>(this);
        State = MakeShellFormState(self->Self(), [self] { return self->Self().GetView(); });
    }
    return State;
}

#endif
