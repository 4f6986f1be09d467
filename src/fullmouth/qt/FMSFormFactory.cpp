/*
 * Creates the concrete series window and template control that callers see only as interfaces; the
 * window is returned as a plain pointer, the control as an owning one.
 */
#include "fullmouth/qt/FMSFormFactory.h"

#include "fullmouth/qt/RQFMSForm.h"
#include "fullmouth/qt/RQTemplate.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)
IRQDocumentForm* MakeHiddenFMSForm()
{
    auto* form = new TRQFMSForm();
    if (!GetGlobalMDIParent()) {
        form->AttachToMDIParent(nullptr);
    }
    form->WindowWidget()->hide();
    return form;
}
#endif

std::unique_ptr<IRQTemplateSlots> MakeTemplateSlots()
{
    auto layout = std::make_unique<TRQTemplate>();
    layout->SetMode(tmNormal);
    return layout;
}
