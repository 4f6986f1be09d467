// The single-image window's size, store and original status, and the state
// the container mirrors into the actions, the status bar and the tool windows
// (read from its document at the moment of each notification).

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "documents/qt/ShellFormBindings.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QWidget>

TRQShellImageForm::~TRQShellImageForm() { delete State; }

void TRQShellImageForm::MoveViewTo(int x, int y)
{
    if (IRQDocumentView* view = Doc().GetView())
        view->SetTopLeftPixelPosition(x, y);
}

TRQFormSize TRQShellImageForm::GetFormSize() const
{
    const QWidget* window = WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

bool TRQShellImageForm::IsOriginalImage() const { return Doc().GetOriginalFlag() != 0; }
int TRQShellImageForm::GetStoreStatus() const { return Doc().GetStoreStatus(); }
int TRQShellImageForm::GetCommitmentState() const { return Doc().GetCommitmentStatus(); }

const IRQFormStateSource* TRQShellImageForm::GetFormState() const
{
    if (!State) {
        TRQShellImageForm* self = const_cast<TRQShellImageForm*>(this);
        State = MakeShellFormState(self->Self(), [self] { return self->Self().GetView(); });
    }
    return State;
}

#endif
