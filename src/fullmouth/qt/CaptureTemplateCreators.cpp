/*
 * Installs two creators that build a dialog, give it its settings path and connect its callbacks
 * to the container's database and form manager. The callbacks look both up again on each call, so
 * they follow a change of database or active window. They hold a plain pointer to the container,
 * which must therefore outlive the dialogs.
 */
#include "fullmouth/qt/CaptureTemplateCreators.h"

#include "container/RQComponentContainer.h"
#include "fullmouth/qt/IntraCaptureDialog.h"
#include "fullmouth/qt/TemplateSelectDialog.h"
#include "shell/RQState.h"

namespace {

// A template because the two dialogs use different list types. The list is cleared first, so it
// stays empty when there is no database or the query fails.
template <class List> void DatabaseTemplates(TRQComponentContainer& container, List& list)
{
    list.clear();
    std::list<CSafePtr<CFMSTemplate>> templates;
    if (TRQLiteDatabase* database = container.GetDatabase(); database && database->GetTemplates(templates)) {
        list.assign(templates.begin(), templates.end());
    }
}

// The series window capturing into its slots, when it still has an empty one.
IRQDocumentForm* ActiveSeriesForm(TRQComponentContainer& container)
{
    TRQFormManager* manager = container.GetFormManager();
    IRQDocumentForm* form = manager ? manager->GetActiveImageForm() : nullptr;
    // A series window whose slots are all filled gives null too, so it is not offered for
    // continuing.
    return form && form->GetFormKind() == rqfkFMS && form->HasEmptySlot() ? form : nullptr;
}

// The template the series was built from (its slots as the series holds
// them), for the selector's preview of the series to continue.
TTemplatePtr SeriesTemplate(const CSafePtr<CFMSeries>& series)
{
    tXmlTreeNodePtr layout =
        series.Get() && series->GetXmlPtr().Get() ? series->GetXmlPtr()->GetChild("full_mouth_series_template")
                                                  : tXmlTreeNodePtr();
    if (!layout.Get()) {
        return TTemplatePtr();
    }
    TTemplatePtr templ(new CFMSTemplate());
    // Passing the layout on as XML text gives the new template a tree of its own, apart from the
    // nodes of the series.
    templ->GetXmlPtr()->ParseXml(layout->GetXml(), false);
    return templ;
}

}  // namespace

void SetCaptureTemplateCreators(TRQComponentCreators& creators)
{
    creators.IntraCaptureDialog = [](TRQComponentContainer& container,
                                     const TRQComponentKeys& keys) -> std::unique_ptr<IRQIntraCaptureDialog> {
        auto dialog = std::make_unique<TRQIntraCaptureDialog>();
        dialog->SetSettingsPath(keys.Path);
        TRQComponentContainer* owner = &container;
        dialog->OnGetTemplateList = [owner](TIntraTemplateList& list) { DatabaseTemplates(*owner, list); };
        dialog->OnGetContinueTemplate = [owner](TTemplatePtr& templ) {
            // Without such a form templ is left untouched; the dialog passes in an empty pointer
            // and takes an empty one back as no series to continue.
            if (IRQDocumentForm* form = ActiveSeriesForm(*owner)) {
                templ = SeriesTemplate(form->GetFullMouthSeries());
            }
        };
        return dialog;
    };
    creators.TemplateSelectDialog = [](TRQComponentContainer& container,
                                       const TRQComponentKeys& keys) -> std::unique_ptr<IRQTemplateSelectDialog> {
        auto dialog = std::make_unique<TRQTemplateSelectDialog>();
        dialog->SetSettingsPath(keys.Path);
        TRQComponentContainer* owner = &container;
        dialog->OnGetTemplateList = [owner](TTemplatePtrList& list) { DatabaseTemplates(*owner, list); };
        dialog->OnSaveTemplate = [owner](TTemplatePtr& templ, bool& success) {
            TRQLiteDatabase* database = owner->GetDatabase();
            // A missing database is reported as a failed save, and below as a failed delete.
            success = database && database->SaveTemplate(templ);
        };
        dialog->OnDeleteTemplate = [owner](TTemplatePtr templ, bool& result) {
            TRQLiteDatabase* database = owner->GetDatabase();
            result = database && database->DeleteTemplate(templ);
        };
        return dialog;
    };
}
