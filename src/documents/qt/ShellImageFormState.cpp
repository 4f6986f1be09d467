// The single-image window's size, store and original status, and the state
// the container mirrors into the actions, the status bar and the tool windows
// (read from its document at the moment of each notification).

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "documents/qt/ShellFormBindings.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"

#include <QWidget>

#include <algorithm>

TRQShellImageForm::~TRQShellImageForm() { delete State; }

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
        State = MakeShellFormState(const_cast<TRQShellImageForm*>(this)->Self());
    }
    return State;
}

#endif
