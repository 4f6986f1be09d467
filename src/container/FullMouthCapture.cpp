// The capture template dialogs and the template list of the full-mouth
// series windows. The folder database of the viewer keeps no templates (it
// answers GetTemplates with its "not implemented" message), so the list is
// bound only in an edition that creates a template dialog, whose database
// serves templates; the viewer's series windows get an empty list and no
// message box.

#include <list>

#include "container/HandlerSupport.h"
#include "shell/RQState.h"

void TRQComponentContainer::CreateCaptureTemplateDialogs()
{
    if (Creators.IntraCaptureDialog && !IntraCaptureDialog) {
        IntraCaptureDialog = Creators.IntraCaptureDialog(*this, SectionKeys("IntraCaptureDialog\\"));
    }
    if (Creators.TemplateSelectDialog && !TemplateSelectDialog) {
        TemplateSelectDialog = Creators.TemplateSelectDialog(*this, SectionKeys("TemplateSelectDialog\\"));
    }
    Components.IntraCaptureDialog = IntraCaptureDialog.get();
    Components.TemplateSelectDialog = TemplateSelectDialog.get();
    BindTemplateList();
}

void TRQComponentContainer::BindTemplateList()
{
    if (!FormManager || (!IntraCaptureDialog && !TemplateSelectDialog)) {
        return;
    }
    FormManager->OnGetTemplateList = [this](std::vector<CSafePtr<CFMSTemplate>>& templates) {
        templates.clear();
        std::list<CSafePtr<CFMSTemplate>> list;
        if (Database && Database->GetTemplates(list)) {
            templates.assign(list.begin(), list.end());
        }
    };
}

bool TRQComponentContainer::HandCapturedImage(int source, const CSafePtr<CImage>& image, std::string& seriesGuid)
{
    seriesGuid.clear();
    auto* form = State ? dynamic_cast<IRQDocumentForm*>(State->GetActiveFmsForm()) : nullptr;
    if (!form || form->GetFormKind() != rqfkFMS) {
        return false;
    }
    if (!form->ImageCaptured(source, form->GetStudyGuid(), seriesGuid, image)) {
        return false;
    }
    // The next exposure goes into the next empty intraoral slot.
    form->StartSlotCapture(0);
    return true;
}
