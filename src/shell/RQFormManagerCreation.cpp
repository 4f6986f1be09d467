// The form manager's creations of new series, of forms made from another
// form's image view and of stored full-mouth series.

#include "shell/RQFormManager.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "database/FMSeries.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/TempData.h"
#include "shell/GuardedForm.h"
#include "settings/ValueConversions.h"

namespace {

// The group of the series' first image; false when the series has no first
// image (a failed read counts as none) or that image is in no group.
bool FirstImageGroup(const CSafePtr<CImageSeries>& series, std::string& guid)
{
    if (!series.Get()) {
        return false;
    }
    CSafePtr<CXmlTreeNode> info;
    try {
        if (series->GetImageCount() == 0) {
            return false;
        }
        info = series->GetImageInfo(0);
    } catch (...) {
        return false;
    }
    int index = 0;
    int count = 0;
    return info.Get() && GetImageGroup(info, guid, index, count);
}

}  // namespace

CSafePtr<CStudy> TRQFormManager::GetStudyOfSeries(const CSafePtr<CImageSeries>& series) const
{
    CSafePtr<CStudy> study;
    if (series.Get() && OnGetStudy) {
        OnGetStudy(series->GetInfoValue("study_guid"), study);
    }
    return study;
}

CSafePtr<CStudy> TRQFormManager::GetStudyOfFMS(const CSafePtr<CFMSeries>& series) const
{
    CSafePtr<CStudy> study;
    if (series.Get() && OnGetStudy) {
        OnGetStudy(series->GetValue("study_guid"), study);
    }
    return study;
}

bool TRQFormManager::LockSeries(const CSafePtr<CImageSeries>& series) const
{
    bool result = false;
    if (OnLockSeries) {
        OnLockSeries(result, series);
    }
    return result;
}

bool TRQFormManager::LockFMS(const CSafePtr<CFMSeries>& series) const
{
    bool result = false;
    if (OnLockFMS) {
        OnLockFMS(result, series);
    }
    return result;
}

IRQDocumentForm* TRQFormManager::FindFormByGroup(const std::string& groupGuid) const
{
    if (!Area || groupGuid.empty()) {
        return nullptr;
    }
    for (int i = 0; i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (form && SameTextIgnoringCase(form->GetGroupGuid(), groupGuid)) {
            return form;
        }
    }
    return nullptr;
}

TRQFormManager::GroupStepResult TRQFormManager::GroupStep(const CSafePtr<CImageSeries>& series, bool newSeries,
                                                          const CSafePtr<CStudy>& study, int& viewMode)
{
    std::string group;
    if (!FirstImageGroup(series, group)) {
        return gsNoForm;
    }
    IRQDocumentForm* existing = FindFormByGroup(group);
    if (existing && existing->GetViewMode() == 1) {
        // The group is shown as a stack already: a new series joins it, a
        // stored one is not opened a second time.
        if (newSeries) {
            existing->AddGroupSeries(series, study);
            return gsJoined;
        }
        return gsNoForm;
    }
    viewMode = existing ? 0 : StackImageViewMode;
    return gsNewForm;
}

bool TRQFormManager::LockStep(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    if (GetSeriesReceivedFrom(info) != rqcsDatabase) {
        return false;
    }
    bool locked = LockSeries(series);
    SetSeriesReadOnly(info, !locked);
    return locked;
}

IRQDocumentForm* TRQFormManager::MakeForm(TRQFormKind kind)
{
    if (!Factory) {
        return nullptr;
    }
    try {
        IRQDocumentForm* form = Factory->CreateForm(kind);
        BindFormEvents(form);
        return form;
    } catch (...) {
        // A form that could not be made leaves nothing behind and no report.
        return nullptr;
    }
}

void TRQFormManager::DropForm(IRQDocumentForm* form, bool locked, const CSafePtr<CImageSeries>& series)
{
    if (form) {
        form->CloseFormWithoutQuery();
    }
    if (locked && OnUnlockSeries) {
        OnUnlockSeries(series);
    }
}

void TRQFormManager::ShowReadOnlyNotice(const CSafePtr<CImageSeries>& series, bool seriesForm)
{
    if (!series.Get() || !IsSeriesReadOnly(series->GetInfo()) || !OnNotice) {
        return;
    }
    OnNotice(seriesForm ? "Series has been locked and will be opened in read-only mode."
                        : "Image has been locked and will be opened in read-only mode.");
}

void TRQFormManager::FinishForm(IRQDocumentForm* form, bool linked)
{
    PlaceForm(form, linked);
    if (Factory) {
        Factory->ShowForm(form);
    }
    if (OnGetActiveTool) {
        form->Perform("SetActiveTool", OnGetActiveTool());
    }
}

IRQDocumentForm* TRQFormManager::CreateImageForm(bool applyAutoOperations, const CSafePtr<CImageSeries>& series,
                                                 const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    IRQDocumentForm* form = MakeForm(rqfkImage);
    if (!form) {
        return nullptr;
    }
    if (OnRegisterNewSeries) {
        OnRegisterNewSeries(series);
    }
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    InitializeFormOptions(form);
    // A warning about the file (a damaged one) comes once the window has its
    // place and size.
    form->Perform("HoldDamageReports", 1);
    if (!form->InitializeNewSeries(0, series, study, patient)) {
        DropForm(form, false, series);
        return nullptr;
    }
    FinishForm(form, false);
    form->Perform("HoldDamageReports", 0);
    ShowReadOnlyNotice(series, false);
    if (applyAutoOperations) {
        form->Perform("ApplyAutoOperations", 0);
    }
    return form;
}

IRQDocumentForm* TRQFormManager::CreateImageStackForm(bool applyAutoOperations, const CSafePtr<CImageSeries>& series,
                                                      const CSafePtr<CStudy>& study, const CSafePtr<CPatient>& patient)
{
    int viewMode = StackImageViewMode;
    if (GroupStep(series, true, study, viewMode) != gsNewForm) {
        return nullptr;
    }
    IRQDocumentForm* form = MakeForm(rqfkImageStack);
    if (!form) {
        return nullptr;
    }
    if (OnRegisterNewSeries) {
        OnRegisterNewSeries(series);
    }
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    // A stack takes the options after it was started on its series.
    form->Perform("HoldDamageReports", 1);
    if (!form->InitializeNewSeries(viewMode, series, study, patient)) {
        DropForm(form, false, series);
        return nullptr;
    }
    InitializeFormOptions(form);
    FinishForm(form, false);
    form->Perform("HoldDamageReports", 0);
    ShowReadOnlyNotice(series, false);
    if (applyAutoOperations) {
        form->Perform("ApplyAutoOperations", 0);
    }
    return form;
}

IRQDocumentForm* TRQFormManager::CreateImageFormFromView(const IRQImageViewSource* view, bool linked,
                                                         const CSafePtr<CStudy>& study,
                                                         const CSafePtr<CPatient>& patient)
{
    if (!view) {
        return nullptr;
    }
    CSafePtr<CImageSeries> series = view->GetImageSeries();
    bool locked = LockStep(series);
    IRQDocumentForm* form = MakeForm(rqfkImage);
    if (!form) {
        DropForm(nullptr, locked, series);
        return nullptr;
    }
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    InitializeFormOptions(form);
    if (!form->InitializeFromView(view, study, patient)) {
        DropForm(form, locked, series);
        return nullptr;
    }
    FinishForm(form, linked);
    return form;
}

IRQDocumentForm* TRQFormManager::CreateImageStackFormFromView(const IRQImageViewSource* view,
                                                              const CSafePtr<CStudy>& study,
                                                              const CSafePtr<CPatient>& patient)
{
    if (!view) {
        return nullptr;
    }
    CSafePtr<CImageSeries> series = view->GetImageSeries();
    std::string group;
    if (!FirstImageGroup(series, group)) {
        return nullptr;
    }
    bool locked = LockStep(series);
    IRQDocumentForm* form = MakeForm(rqfkImageStack);
    if (!form) {
        DropForm(nullptr, locked, series);
        return nullptr;
    }
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    if (!form->InitializeFromView(view, study, patient)) {
        DropForm(form, locked, series);
        return nullptr;
    }
    InitializeFormOptions(form);
    FinishForm(form, false);
    return form;
}

IRQDocumentForm* TRQFormManager::CreateOpenedFMSForm(const CSafePtr<CFMSeries>& series,
                                                     const CSafePtr<CPatient>& patient)
{
    if (!series.Get()) {
        return nullptr;
    }
    CSafePtr<CStudy> study = GetStudyOfFMS(series);
    bool locked = LockFMS(series);
    // The slots' files are read ahead while the window is made: the window
    // asks for the same reads when it loads (series another window holds
    // are shared, not read).
    const std::vector<std::string> toRead = SeriesNotOpenElsewhere(nullptr, GetFMSSlotSeriesGuids(*series));
    if (!toRead.empty()) {
        FormReadAheadSeries(nullptr, toRead);
    }
    IRQDocumentForm* form = MakeForm(rqfkFMS);
    if (!form) {
        if (locked && OnUnlockFMS) {
            OnUnlockFMS(series);
        }
        // The user asked to open it: nothing opening is said, not left silent.
        ReportError("CreateOpenedFMSForm", "The form could not be created.", "");
        return nullptr;
    }
    TRQGuardedPtr<IRQDocumentForm> guarded(form);
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    InitializeFormOptions(form);
    std::vector<CSafePtr<CFMSTemplate>> templates;
    if (OnGetTemplateList) {
        OnGetTemplateList(templates);
    }
    form->SetTemplateSettingsPath(TemplateSettingsPath);
    form->SetTemplateList(templates);
    // A full-mouth window's place is the whole area whatever it holds: set
    // before the load, the slots are laid out and their pictures zoomed once,
    // at that size, while each is fresh from its file.
    PlaceForm(form, false);
    if (!form->LoadFullMouthSeries(!locked, series, study, patient)) {
        if (IRQDocumentForm* made = guarded.Get()) {
            made->CloseFormWithoutQuery();
        }
        if (locked && OnUnlockFMS) {
            OnUnlockFMS(series);
        }
        return nullptr;
    }
    if (Factory) {
        Factory->ShowForm(form);
    }
    return form;
}
