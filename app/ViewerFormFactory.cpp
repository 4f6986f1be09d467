/*
 * Sends two series kinds to the tomography factory and the rest to the documents' factory, which
 * shows the forms of both.
 */
#include "ViewerFormFactory.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT) && defined(QL_APP_WITH_TOMO_FORMS)

TRQViewerFormFactory::TRQViewerFormFactory(std::unique_ptr<TRQDocumentFormFactory> documents)
    : Documents(std::move(documents))
{
    // Taken over once, so ResolveRecords must be set before the documents' factory is passed in.
    Tomography.ResolveRecords = Documents->ResolveRecords;
}

IRQDocumentForm* TRQViewerFormFactory::CreateForm(TRQFormKind kind)
{
    if (kind == rqfkProjSeries || kind == rqfkRecoSeries) {
        return Tomography.CreateForm(kind);
    }
    return Documents->CreateForm(kind);
}

void TRQViewerFormFactory::ShowForm(IRQDocumentForm* form) { Documents->ShowForm(form); }

#endif
