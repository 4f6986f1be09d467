#pragma once
// The viewer's document-form factory: the tomography series windows from
// their own factory, every other kind from the documents' factory.

#include <memory>

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT) && defined(QL_APP_WITH_TOMO_FORMS)
#include "tomo/qt/ZQMShellForms.h"

class TRQViewerFormFactory : public IRQDocumentFormFactory
{
public:
    explicit TRQViewerFormFactory(std::unique_ptr<TRQDocumentFormFactory> documents);
    IRQDocumentForm* CreateForm(TRQFormKind kind) override;
    void ShowForm(IRQDocumentForm* form) override;
    // The display adapter's facts the reconstruction windows ask.
    void SetOpenGLInfo(std::function<IRQOpenGLInfo*()> source) { Tomography.OpenGLInfo = std::move(source); }

private:
    std::unique_ptr<TRQDocumentFormFactory> Documents;
    TRQTomoFormFactory Tomography;
};
#endif
