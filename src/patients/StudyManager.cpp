/*
 * Keeps the studies of one patient as a list of shared records, the display rows built from it,
 * and at most one active study, and mirrors them in an optional window. The data work is left to
 * handler callbacks: the list is fetched, and studies are created, edited, moved, deleted and
 * status-checked, through them, and this code updates list, rows and window from their answers.
 * Refresh rebuilds everything after a change of patient. Settings live in this object, so the
 * window can be dropped and created again at any time, and SetVisible hands it the full state.
 * List, rows and active study are meant to point to the same record, so a change made through one
 * shows in the others.
 */
#include "patients/StudyManager.h"

#include <algorithm>
#include <charconv>

#include "database/StudyFunctions.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "patients/PatientEditorMessages.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// Indexed by status number, so the order must stay: 1 is waiting, 2 captured, 3 stored, 4
// verified. The empty entry at 0 keeps the numbers and the words aligned.
const char* const kStatusWords[] = {"", "waiting", "captured", "stored", "verified"};

// An absent tag gives an empty text, which BuildStudyHint tests for when it decides whether to
// look for the value elsewhere.
std::string DisplayValue(const TDcmXmlInfo& data, TDicomTag tag)
{
    if (!data.TagExists(tag)) {
        return std::string();
    }
    std::string value;
    GetDefaultDcmDictionary().ValueFromDicom(tag, data.GetTagValue(tag), value);
    return value;
}

}  // namespace

// Lets a reported status replace a waiting one or lower a higher one, but not raise any other.
// With 2 reported, a study at 4 falls to "captured" and one at 1 rises to it; with 3 reported, a
// study at 2 stays as it is. The result tells whether the record was written.
bool ApplyUnsavedStatusRule(int reported, CStudy& study)
{
    // Numbers outside 2 to 4 change nothing; this also keeps the index into kStatusWords within
    // its bounds.
    if (reported < 2 || reported > 4) {
        return false;
    }
    const int current = StudyStatusNumber(study.GetValue("status"));
    if (current == 1 || reported < current) {
        study.SetValue("status", kStatusWords[reported]);
        return true;
    }
    return false;
}

// Starts with a centred 340 by 250 window: on a 1920 by 1080 screen its left edge is at 790 and
// its top at 415. LoadStudySettings uses the same placement as its fallback.
TRQStudyManager::TRQStudyManager()
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    SizeInfo = TRQSizeInfo((screen.GetScreenWidth() - 340) / 2, (screen.GetScreenHeight() - 250) / 2, 340, 250, false);
    FixedBottom = screen.GetScreenHeight();
    // The leading :: is needed, since inside the class the plain name means this member and not
    // the global function.
    Translate = [](const std::string& text) { return ::Translate(text); };
    // The builder holds a pointer to this manager, so the rows must not call it after the manager
    // is gone.
    Rows.SetHintBuilder([this](TRQStudyInfoContainer& row, std::string& hint, const TStudyPtr& study) {
        BuildStudyHint(row, hint, study);
    });
}

TRQStudyManager::~TRQStudyManager()
{
    // release() gives up ownership before DisposeLater, so the smart pointer does not delete the
    // window as well. The same hand-over is used wherever the window is dropped.
    if (Form) {
        Form.release()->DisposeLater();
    }
}

std::string TRQStudyManager::Tr(const std::string& text) const { return Translate ? Translate(text) : text; }

void TRQStudyManager::Inform(const std::string& text) { ShowPatientMessage(text, mtInformation, ButtonBit(mbOK)); }

// ---- Properties ----

void TRQStudyManager::SetDictionaryName(const std::string& name)
{
    if (name == DictionaryName) {
        return;
    }
    // The value is kept even when there is no window; SetVisible passes it to the next one. The
    // setters below work in the same way.
    DictionaryName = name;
    if (Form) {
        Form->SetDictionaryName(name);
    }
}

void TRQStudyManager::SetShowCloseButton(bool show)
{
    if (show == ShowCloseButton) {
        return;
    }
    ShowCloseButton = show;
    if (Form) {
        Form->SetShowCloseButton(show);
    }
}

void TRQStudyManager::SetKeepDefaultOnTop(bool keep)
{
    if (keep == KeepDefaultOnTop) {
        return;
    }
    KeepDefaultOnTop = keep;
    if (Form) {
        Form->SetKeepDefaultOnTop(keep);
    }
}

void TRQStudyManager::SetAllowDefaultStudyEdit(bool allow)
{
    AllowDefaultStudyEdit = allow;
    if (Form) {
        Form->SetAllowDefaultStudyEdit(allow);
    }
}

void TRQStudyManager::SetShowCleanUpButton(bool show)
{
    if (show == ShowCleanUpButton) {
        return;
    }
    ShowCleanUpButton = show;
    if (Form) {
        Form->SetShowCleanUpButton(show);
    }
}

void TRQStudyManager::SetEnabledButtons(TRQStudyManagerButtons buttons)
{
    if (buttons == EnabledButtons) {
        return;
    }
    EnabledButtons = buttons;
    if (Form) {
        Form->SetEnabledButtons(buttons);
    }
}

void TRQStudyManager::SetColors(const TRQStudyManagerColors& colors)
{
    if (colors == Colors) {
        return;
    }
    Colors = colors;
    if (Form) {
        Form->SetColors(colors);
    }
}

void TRQStudyManager::SetMarkedStudy(const std::string& guid)
{
    // GUID texts compare without letter case.
    if (SameGuidText(guid, MarkedStudy) && guid.size() == MarkedStudy.size()) {
        return;
    }
    MarkedStudy = guid;
    if (Form) {
        Form->SetMarkedStudy(guid);
    }
}

void TRQStudyManager::SetFixed(bool fixed)
{
    if (fixed == Fixed) {
        return;
    }
    Fixed = fixed;
    if (Form) {
        Form->SetFixed(fixed);
    }
}

void TRQStudyManager::SetFixedPlace(int left, int bottom)
{
    if (left == FixedLeft && bottom == FixedBottom) {
        return;
    }
    FixedLeft = left;
    FixedBottom = bottom;
    if (Form) {
        Form->SetFixedPlace(left, bottom);
    }
}

// ---- Window life ----

void TRQStudyManager::SetVisible(bool visible)
{
    // Asking for the present state does nothing and raises no event. The hiding branch below
    // relies on this test, as it uses Form without checking it.
    if (visible == GetVisible()) {
        return;
    }
    if (visible) {
        if (!FormFactory) {
            return;
        }
        // The window is filled through a local pointer and becomes Form when it is complete, so
        // calls back into the manager during the setup do not reach a half-prepared window. With
        // no factory, or an empty result, the manager stays hidden and no event is raised.
        std::unique_ptr<IRQStudyManagerForm> form = FormFactory(*this);
        if (!form) {
            return;
        }
        form->SetDictionaryName(DictionaryName);
        form->SetShowCloseButton(ShowCloseButton);
        form->SetPatientPresent(Patient.Get() != nullptr);
        form->SetColumns(Columns);
        form->SetStudies(Rows, GetActiveStudyGuid(), ActiveReadOnly);
        form->SetMarkedStudy(MarkedStudy);
        form->SetColors(Colors);
        form->SetKeepDefaultOnTop(KeepDefaultOnTop);
        form->SetAllowDefaultStudyEdit(AllowDefaultStudyEdit);
        form->SetShowCleanUpButton(ShowCleanUpButton);
        form->SetEnabledButtons(EnabledButtons);
        form->SetBounds(SizeInfo);
        form->SetFixedPlace(FixedLeft, FixedBottom);
        form->SetFixed(Fixed);
        // Form is set before Show, so handlers that run while the window appears already find it.
        Form = std::move(form);
        Form->Show();
    } else {
        // The widths the user dragged exist in the window alone, so they are copied before it is
        // let go.
        Columns.AssignWidths(Form->GetColumns());
        Form.release()->DisposeLater();
        UsableButtonsChanged();
    }
    // False marks a change made through SetVisible; FormClosed passes true for a window that was
    // closed from its own side.
    if (OnVisibilityChanged) {
        OnVisibilityChanged(false);
    }
}

void TRQStudyManager::StoreFormColumns()
{
    if (Form) {
        Columns.AssignWidths(Form->GetColumns());
    }
}

// Drops a window that has closed itself. Column widths and sorting are not read here, so
// StoreFormColumns and StoreSortColumn have to be called earlier if they are to be kept.
void TRQStudyManager::FormClosed()
{
    if (!Form) {
        return;
    }
    Form.release()->DisposeLater();
    if (OnVisibilityChanged) {
        OnVisibilityChanged(true);
    }
}

void TRQStudyManager::StoreSortColumn()
{
    if (Form) {
        Columns.SetSortColumn(Form->GetSortColumn());
        Columns.SetSortAscending(Form->GetSortAscending());
    }
}

void TRQStudyManager::UsableButtonsChanged()
{
    if (OnUsableButtonsChanged) {
        OnUsableButtonsChanged(this);
    }
}

void TRQStudyManager::SetDialogBounds(int left, int top, int width, int height, bool maximized)
{
    SizeInfo = TRQSizeInfo(left, top, width, height, maximized);
}

// Reads all values into locals first and applies them together at the end. It returns false, with
// nothing changed, when there is no settings path or no settings store.
bool TRQStudyManager::LoadStudySettings()
{
    if (SettingsPath.empty()) {
        return false;
    }
    TRQIniWrapperPtr ini = GetIniWrapper(SaveSettingsTo);
    if (!ini.Get()) {
        return false;
    }
    const IRQScreenInfo& screen = GetRQScreenInfo();
    const std::string& s = SettingsPath;
    TRQSizeInfo placement;
    const TRQSizeInfo centred((screen.GetScreenWidth() - 340) / 2, (screen.GetScreenHeight() - 250) / 2, 340, 250,
                              false);
    ini->ReadSizeInfo(s, "Dialog", placement, centred);
    TRQStudyManagerColors colors;
    // Colours are stored as texts: "0x00BBGGRR", "$00BBGGRR" or decimal.
    auto color = [&](const char* key, unsigned& value, unsigned fallback) {
        std::string text;
        // The fallback is set first, so each early exit and each failed parse leaves a usable
        // colour.
        value = fallback;
        if (!ini->ReadString(s, key, text, "") || text.empty()) {
            return;
        }
        std::string t = TrimText(text);
        int base = 10;
        // from_chars does not accept a base prefix, so it is cut off here: "0x0000FF" is parsed as
        // "0000FF" in base 16 and gives 255, while "255" gives the same in base 10.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            t = t.substr(2);
            base = 16;
        } else if (!t.empty() && t[0] == '$') {
            t = t.substr(1);
            base = 16;
        }
        unsigned parsed = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed, base);
        // The whole text must be used up. "12G" stops at the G and keeps the fallback, as do a
        // lone "$" and a number too large for unsigned.
        if (ec == std::errc() && end == t.data() + t.size()) {
            value = parsed;
        }
    };
    color("MarkerColor", colors.Marker, 0xFF0000);
    color("WaitingColor", colors.Waiting, 0x00FFFF);
    color("CapturedColor", colors.Captured, 0x0000FF);
    color("StoredColor", colors.Stored, 0x00FF00);
    color("VerifiedColor", colors.Verified, 0x00FF00);
    bool keepDefault = true, movable = true;
    ini->ReadBool(s, "KeepDefaultOnTop", keepDefault, true);
    ini->ReadBool(s, "Movable", movable, true);
    int fixedLeft = 0, fixedBottom = 0;
    ini->ReadInteger(s, "FixedLeft", fixedLeft, 0);
    ini->ReadInteger(s, "FixedBottom", fixedBottom, screen.GetScreenHeight());
    std::string columns;
    ini->ReadString(s, "studymanager_columns", columns, "");

    // The window is closed before the assignments, because closing copies its column widths into
    // Columns and would otherwise overwrite the loaded ones. Reopening then passes every new value
    // through SetVisible, so the setters are not needed. An open window therefore causes
    // visibility events for both steps.
    const bool wasVisible = GetVisible();
    SetVisible(false);
    SizeInfo = placement;
    Colors = colors;
    KeepDefaultOnTop = keepDefault;
    // The setting is stored the other way round: Movable true, which is also the default, means
    // not fixed.
    Fixed = !movable;
    FixedLeft = fixedLeft;
    FixedBottom = fixedBottom;
    Columns.SetXml(columns);
    SetVisible(wasVisible);
    return true;
}

// ---- Patient and studies ----

void TRQStudyManager::SetPatient(const CSafePtr<CPatient>& patient)
{
    // Compares the objects, not their contents, so another object for the same patient counts as a
    // change and reloads the list.
    if (patient.Get() == Patient.Get()) {
        return;
    }
    // Set before Refresh, which fetches the studies of this patient. The handlers called from
    // there, OnStudyDeactivated included, already receive the new one.
    Patient = patient;
    if (Form) {
        Form->SetPatientPresent(Patient.Get() != nullptr);
    }
    Refresh();
}

void TRQStudyManager::ReleasePatient()
{
    if (!Patient.Get()) {
        return;
    }
    Patient.Reset();
    if (Form) {
        Form->SetPatientPresent(false);
    }
    // Without a patient Refresh takes its failure path, which empties the list and the rows and
    // deactivates the active study.
    Refresh();
}

bool TRQStudyManager::GetStudy(const std::string& guid, CSafePtr<CStudy>& study)
{
    // Cleared first, so the caller holds an empty pointer, not an earlier study, when the GUID is
    // not in the list.
    study.Reset();
    for (const TStudyPtr& s : Studies) {
        if (SameGuidText(StudyGuidText(s), guid)) {
            study = s;
            return true;
        }
    }
    return false;
}

TStudyPtr TRQStudyManager::GetDefault() const
{
    for (const TStudyPtr& s : Studies) {
        if (IsDefaultStudy(s)) {
            return s;
        }
    }
    return TStudyPtr();
}

bool TRQStudyManager::GetDefaultStudy(CSafePtr<CStudy>& study)
{
    study = GetDefault();
    return study.Get() != nullptr;
}

std::string TRQStudyManager::GetSelectedStudyGuid() const { return Form ? Form->GetSelectedStudyGuid() : std::string(); }

TRQStudyManagerButtons TRQStudyManager::GetUsableButtons() const
{
    // Without a window the columns button is still reported, as EditColumnSet can run without one.
    return Form ? Form->GetUsableButtons() : StudyButtonBit(smbColumns);
}

void TRQStudyManager::SelectStudy(const std::string& guid)
{
    if (Form) {
        Form->SelectStudy(guid);
    }
}

void TRQStudyManager::RefreshWindow()
{
    if (Form) {
        Form->SetStudies(Rows, GetActiveStudyGuid(), ActiveReadOnly);
    }
}

// ---- Activation ----

bool TRQStudyManager::SetActiveStudy(const TStudyPtr& study)
{
    if (!study.Get()) {
        return false;
    }
    // The old study is given up before the new one is asked for. When OnAllowStudyActivation
    // refuses, no study is active afterwards; the old one does not come back.
    if (ActiveStudy.Get() && OnStudyDeactivated) {
        OnStudyDeactivated(this, ActiveReadOnly, ActiveStudy, Patient);
    }
    ActiveStudy.Reset();
    ActiveReadOnly = false;
    // Without a handler the study may be activated, but read-only. A handler has to clear
    // openReadOnly to permit changes.
    bool allow = true, openReadOnly = true;
    if (OnAllowStudyActivation) {
        OnAllowStudyActivation(this, allow, openReadOnly, study, Patient);
    }
    if (!allow) {
        return false;
    }
    // The window is not told here. Callers do that, through Form->SetActiveStudy or RefreshWindow,
    // or by returning the new state to the window.
    ActiveStudy = study;
    ActiveReadOnly = openReadOnly;
    if (OnStudyActivated) {
        OnStudyActivated(this, ActiveReadOnly, ActiveStudy, Patient);
    }
    return true;
}

// Makes sure the given study is not the active one, preferably by switching to the default study.
// A null or inactive study already meets this, so the answer is true at once.
bool TRQStudyManager::DeactivateStudy(const TStudyPtr& study)
{
    if (!study.Get() || study.Get() != ActiveStudy.Get()) {
        return true;
    }
    // Three cases end here: there is no default study, its activation was refused, or the study is
    // itself the default, in which case ActivateDefault reports true without changing anything.
    // After a refusal ActiveStudy is already empty, and the inner test keeps OnStudyDeactivated
    // from being raised twice.
    if (!ActivateDefault() || study.Get() == ActiveStudy.Get()) {
        if (ActiveStudy.Get() && OnStudyDeactivated) {
            OnStudyDeactivated(this, ActiveReadOnly, ActiveStudy, Patient);
        }
        ActiveStudy.Reset();
        ActiveReadOnly = false;
        if (Form) {
            Form->SetActiveStudy(false, TStudyPtr());
        }
    }
    return study.Get() != ActiveStudy.Get();
}

bool TRQStudyManager::Activate(const std::string& guid)
{
    // The active study's own GUID (in any letter case) changes nothing.
    if (ActiveStudy.Get() && SameGuidText(guid, GetActiveStudyGuid())) {
        return true;
    }
    TStudyPtr study;
    if (!GetStudy(guid, study)) {
        return false;
    }
    const bool done = SetActiveStudy(study);
    if (done && Form) {
        Form->SetActiveStudy(ActiveReadOnly, ActiveStudy);
    }
    return done;
}

bool TRQStudyManager::ActivateDefault()
{
    TStudyPtr study = GetDefault();
    if (!study.Get()) {
        return false;
    }
    if (study.Get() == ActiveStudy.Get()) {
        return true;
    }
    const bool done = SetActiveStudy(study);
    // The window is told after a refusal too, because SetActiveStudy has by then emptied the
    // active study.
    if (Form) {
        Form->SetActiveStudy(ActiveReadOnly, ActiveStudy);
    }
    return done;
}

// Accepts a study only if that very record is in the list; an equal GUID is not enough. Both
// outputs are filled in either way, so after a refusal the caller sees an empty active study.
bool TRQStudyManager::ActivateListedStudy(const TStudyPtr& study, TStudyPtr& active, bool& readOnly)
{
    bool done = false;
    if (std::any_of(Studies.begin(), Studies.end(), [&](const TStudyPtr& s) { return s.Get() == study.Get(); })) {
        done = SetActiveStudy(study);
    }
    active = ActiveStudy;
    readOnly = ActiveReadOnly;
    return done;
}

// Fetches the list again and settles which study is active: the previous one if it is still
// listed, otherwise the default study, otherwise the first. The window is redrawn last, on success
// and on failure.
bool TRQStudyManager::Refresh()
{
    // Starts as true, so a handler that fills the list without touching the flag counts as
    // successful.
    bool success = true;
    Rows.Clear();
    Studies.clear();
    const std::string activeGuid = GetActiveStudyGuid();
    if (Patient.Get() && OnGetStudies) {
        OnGetStudies(this, Studies, success, Patient);
    } else {
        success = false;
    }
    if (success) {
        // Points into the list so that the entry itself can be replaced below; nothing may be
        // added to or removed from Studies until then.
        TStudyPtr* found = nullptr;
        TStudyPtr candidate;
        for (TStudyPtr& s : Studies) {
            if (!activeGuid.empty() && SameGuidText(StudyGuidText(s), activeGuid)) {
                found = &s;
            }
            if (IsDefaultStudy(s)) {
                candidate = s;
            }
        }
        if (found) {
            // The list and the active study share one record.
            *found = ActiveStudy;
        } else {
            if (ActiveStudy.Get() && OnStudyDeactivated) {
                OnStudyDeactivated(this, ActiveReadOnly, ActiveStudy, Patient);
            }
            ActiveStudy.Reset();
            ActiveReadOnly = false;
            // For example, if C was active and the new list holds A and B with no default, C is
            // deactivated and A is offered to OnAllowStudyActivation. If A is refused, nothing is
            // active.
            if (!candidate.Get() && !Studies.empty()) {
                candidate = Studies.front();
            }
            if (candidate.Get()) {
                bool allow = true, openReadOnly = true;
                if (OnAllowStudyActivation) {
                    OnAllowStudyActivation(this, allow, openReadOnly, candidate, Patient);
                }
                if (allow) {
                    ActiveStudy = candidate;
                    ActiveReadOnly = openReadOnly;
                    if (OnStudyActivated) {
                        OnStudyActivated(this, ActiveReadOnly, ActiveStudy, Patient);
                    }
                }
            }
        }
        // Built after the active record was put into the list, so the rows refer to that record
        // and not to the freshly fetched copy.
        Rows.Build(Studies);
    } else {
        // Drops whatever a failing handler had already put into the list; the rows were cleared at
        // the start.
        Studies.clear();
        if (ActiveStudy.Get() && OnStudyDeactivated) {
            OnStudyDeactivated(this, ActiveReadOnly, ActiveStudy, Patient);
        }
        ActiveStudy.Reset();
        ActiveReadOnly = false;
    }
    RefreshWindow();
    return success;
}

bool TRQStudyManager::EditColumnSet()
{
    if (!ColumnsEditor) {
        return false;
    }
    // The editor works on a copy, so a cancelled edit leaves Columns as it was.
    TRQStudyManagerColumnList edited;
    edited.Assign(Columns);
    if (!ColumnsEditor(*this, edited)) {
        return false;
    }
    Columns.Assign(edited);
    if (Form) {
        Form->SetColumns(Columns);
    }
    return true;
}

// ---- Window events ----

bool TRQStudyManager::DragOverStudy(IRQOwnedComponent* item, const TStudyPtr& study)
{
    // Without a handler a drop is allowed.
    bool canDrop = true;
    if (OnDragOverStudy) {
        OnDragOverStudy(this, item, canDrop, study, Patient);
    }
    return canDrop;
}

void TRQStudyManager::DragDropToStudy(IRQOwnedComponent* item, const TStudyPtr& study)
{
    if (OnDragDropToStudy) {
        OnDragDropToStudy(this, item, study, Patient);
    }
}

void TRQStudyManager::StudyDoubleClicked(const TStudyPtr& study)
{
    if (OnStudyDoubleClicked) {
        OnStudyDoubleClicked(this, study, Patient);
    }
}

// ---- Study operations ----

bool TRQStudyManager::CreateStudy()
{
    // The handler has to deliver a study and also report success; either one alone adds nothing.
    TStudyPtr study;
    bool success = false;
    if (OnGetNewStudy) {
        OnGetNewStudy(this, study, success, Patient);
    }
    if (!success || !study.Get()) {
        return false;
    }
    Studies.push_back(study);
    Rows.Add(study);
    // A refused activation does not undo the creation: the study stays listed, but no study is
    // active then.
    if (ActivateNewStudy) {
        SetActiveStudy(study);
    }
    if (Form) {
        // The new row must be in the window before it can be selected. This call also passes on
        // the active study, which SetActiveStudy does not do.
        RefreshWindow();
        Form->SelectStudy(StudyGuidText(study));
    }
    return true;
}

void TRQStudyManager::EditOne(const std::string& guid, bool& success)
{
    success = false;
    if (!OnEditStudy) {
        return;
    }
    TStudyPtr study;
    if (!Rows.FindStudy(guid, study)) {
        return;
    }
    OnEditStudy(this, success, study, Patient);
    if (success) {
        // The handler edits the shared record in place, so the row just has to be read again from
        // it.
        Rows.RefreshByGuid(guid);
        if (Form) {
            // Read before the window gets its studies again and set afterwards, so the user's
            // selection outlasts the refill.
            const std::string selected = Form->GetSelectedStudyGuid();
            RefreshWindow();
            Form->SelectStudy(selected);
        }
    }
}

bool TRQStudyManager::DeleteOne(const std::string& guid)
{
    bool deleted = false;
    TRQStudyInfoContainer* row = Rows.FindRow(guid);
    if (!OnDeleteStudy || !row) {
        return false;
    }
    if (row->IsDefault) {
        Inform(Tr("Default study cannot be deleted."));
        return false;
    }
    // A pointer of its own keeps the study alive after its row and list entry are removed below.
    TStudyPtr study = row->Study;
    // The status is brought up to date first, so OnAllowDeleteStudy decides on current data.
    // Whether the update succeeded has no influence here.
    if (OnUpdateStudyStatus) {
        bool updated = false;
        OnUpdateStudyStatus(this, updated, study, Patient);
        row->Refresh();
    }
    bool allow = true;
    if (OnAllowDeleteStudy) {
        OnAllowDeleteStudy(this, allow, study, Patient);
    }
    if (!allow) {
        return false;
    }
    // The study must not be active while the handler deletes it; the default study takes over
    // where it can.
    DeactivateStudy(study);
    OnDeleteStudy(this, deleted, study, Patient);
    if (deleted) {
        Studies.remove_if([&](const TStudyPtr& s) { return s.Get() == study.Get(); });
        Rows.RemoveByGuid(guid);
        RefreshWindow();
    } else {
        Activate(guid);
    }
    return deleted;
}

// Follows the steps of DeleteOne, with a target patient asked for in between. Nothing is moved
// unless both the target handler and the move handler are set.
bool TRQStudyManager::MoveOne(const std::string& guid)
{
    TRQStudyInfoContainer* row = Rows.FindRow(guid);
    if (!OnGetMoveToPatient || !OnMoveStudy || !row) {
        return false;
    }
    if (row->IsDefault) {
        Inform(Tr("Default study cannot be moved."));
        return false;
    }
    TStudyPtr study = row->Study;
    if (OnUpdateStudyStatus) {
        bool updated = false;
        OnUpdateStudyStatus(this, updated, study, Patient);
        row->Refresh();
    }
    bool allow = true;
    if (OnAllowMoveStudy) {
        OnAllowMoveStudy(this, allow, study, Patient);
    }
    if (!allow) {
        return false;
    }
    CSafePtr<CPatient> target;
    bool got = false;
    // Asked before the study is deactivated, so cancelling the choice of patient leaves the active
    // study as it is.
    OnGetMoveToPatient(this, target, got, study, Patient);
    if (!got) {
        return false;
    }
    DeactivateStudy(study);
    // Only a handler that reports the move has moved the study.
    bool moved = false;
    OnMoveStudy(this, moved, study, Patient, target);
    if (moved) {
        // The study now belongs to the other patient, so it leaves this list and these rows.
        Studies.remove_if([&](const TStudyPtr& s) { return s.Get() == study.Get(); });
        Rows.RemoveByGuid(guid);
        RefreshWindow();
    } else {
        Activate(guid);
    }
    return moved;
}

void TRQStudyManager::CleanUp()
{
    // Without OnDeleteStudy there is nothing to do and no message appears. OnAllowCleanUp may
    // refuse; without it the clean-up goes ahead.
    bool success = static_cast<bool>(OnDeleteStudy);
    if (OnDeleteStudy && OnAllowCleanUp) {
        OnAllowCleanUp(this, success, Patient);
    }
    if (!success) {
        return;
    }
    Refresh();
    int deleted = 0, failed = 0, ignored = 0;
    // Runs backwards because Rows.Delete moves the later rows up. Deleting row 2 of four puts old
    // row 3, already handled, in its place, and the loop goes on with row 1.
    for (int i = Rows.Count() - 1; i >= 0; --i) {
        TRQStudyInfoContainer* row = Rows.Items(i);
        if (!row || row->IsDefault) {
            continue;
        }
        TStudyPtr study = row->Study;
        // A study whose status cannot be verified is left alone.
        bool verified = false;
        // Without this handler no study counts as verified, so all but the default study are
        // ignored and nothing is deleted.
        if (OnUpdateStudyStatus) {
            OnUpdateStudyStatus(this, verified, study, Patient);
        }
        if (!verified) {
            ++ignored;
            continue;
        }
        ApplyUnsavedImagesStatus(study);
        row->Refresh();
        // Stored and verified studies may go, and waiting ones if DeleteEmptyOnClean is set.
        // Captured studies stay and appear in none of the totals.
        const bool mayDelete = row->Status == 3 || row->Status == 4 || (row->Status == 1 && DeleteEmptyOnClean);
        if (!mayDelete) {
            continue;
        }
        DeactivateStudy(study);
        // A handler that does not answer has not deleted anything.
        bool done = false;
        OnDeleteStudy(this, done, study, Patient);
        if (done) {
            Studies.remove_if([&](const TStudyPtr& s) { return s.Get() == study.Get(); });
            Rows.Delete(i);
            ++deleted;
        } else {
            ++failed;
        }
    }
    if (Form && deleted >= 1) {
        RefreshWindow();
    }
    // The first line is always present and further ones follow when needed: 3 deleted, 1 failed
    // and 0 ignored give two lines. With none deleted, the first line says so even if some failed.
    std::string message =
        deleted == 0 ? Tr("No studies were deleted.") : FillCount(Tr("%d studies were deleted."), deleted);
    if (failed >= 1) {
        message += "\r\n" + FillCount(Tr("%d studies could not be deleted because of errors."), failed);
    }
    if (ignored >= 1) {
        message += "\r\n" + FillCount(Tr("%d studies were ignored because their status could not be verified."),
                                      ignored);
    }
    Inform(message);
}

// Appends without looking for the same GUID; TakeInStudy is the call that avoids duplicates.
bool TRQStudyManager::AddStudy(const TStudyPtr& study)
{
    Studies.push_back(study);
    Rows.Add(study);
    RefreshWindow();
    return true;
}

// Replaces the listed record that has the same GUID, in the list and in its row. An unknown GUID
// is added if addWhenMissing is set and otherwise gives false.
bool TRQStudyManager::TakeInStudy(const TStudyPtr& study, bool addWhenMissing)
{
    const std::string guid = StudyGuidText(study);
    for (TStudyPtr& s : Studies) {
        if (SameGuidText(StudyGuidText(s), guid)) {
            s = study;
            Rows.UpdateStudy(study);
            RefreshWindow();
            return true;
        }
    }
    return addWhenMissing ? AddStudy(study) : false;
}

bool TRQStudyManager::UpdateOneStatus(const std::string& guid)
{
    bool result = false;
    if (!OnUpdateStudyStatus) {
        return false;
    }
    TStudyPtr study;
    if (GetStudy(guid, study)) {
        // Read before the handler runs, because the handler changes this same record and the old
        // word would be lost.
        const std::string oldStatus = study->GetValue("status");
        OnUpdateStudyStatus(this, result, study, Patient);
        ApplyUnsavedImagesStatus(study);
        if (result) {
            Rows.RefreshByGuid(guid);
            RefreshWindow();
            const std::string newStatus = study->GetValue("status");
            // Raised when the words really differ; a change of letter case alone does not count.
            if (OnStudyStatusChanged && !SameTextIgnoringCase(oldStatus, newStatus)) {
                OnStudyStatusChanged(this, oldStatus, newStatus, study);
            }
        }
    } else {
        // A GUID outside the list is still passed on, as a temporary study that carries just the
        // GUID, with an empty patient; handlers must cope with both. The temporary record is not
        // kept, and no row, window or status event follows.
        TStudyPtr scratch(new CStudy(TStudyGuidTag{}, CGuid(guid)));
        OnUpdateStudyStatus(this, result, scratch, CSafePtr<CPatient>());
    }
    return result;
}

// One failure does not stop the rest, and it makes the result false. An empty list gives true.
bool TRQStudyManager::UpdateAllStatuses()
{
    bool result = true;
    // The GUIDs are copied first, so a handler that changes Studies during the updates does not
    // break the loop.
    std::vector<std::string> guids;
    for (const TStudyPtr& s : Studies) {
        guids.push_back(StudyGuidText(s));
    }
    for (const std::string& guid : guids) {
        if (!UpdateOneStatus(guid)) {
            result = false;
        }
    }
    return result;
}

// The result says that a handler is set and was asked, not that the status changed.
bool TRQStudyManager::ApplyUnsavedImagesStatus(const TStudyPtr& study)
{
    if (!OnGetStudyStatusByUnsavedImages) {
        return false;
    }
    // The owner's answer is a flag; the status it can report is "no status",
    // which changes nothing.
    bool answered = false;
    OnGetStudyStatusByUnsavedImages(this, answered, study, Patient);
    const int status = 0;
    if (study.Get()) {
        ApplyUnsavedStatusRule(status, *study);
    }
    return true;
}

// ---- Hint ----

void TRQStudyManager::BuildStudyHint(TRQStudyInfoContainer& row, std::string& hint, const TStudyPtr& study) const
{
    (void)row;
    // Cleared first, so a null study yields an empty hint and no leftover text.
    hint.clear();
    if (!study.Get()) {
        return;
    }
    const std::string creator = GetStudyCreator(study);
    const std::pair<const char*, const char*> origins[] = {{"default", "Default study"},
                                                           {"worklist", "Imported from worklist"},
                                                           {"user", "Created by user"},
                                                           {"import", "Imported from file"},
                                                           {"query_retrieve", "Imported with Query/Retrieve"}};
    // A creator word not listed here adds no origin line; the hint may then consist of worklist
    // items alone, or be empty.
    for (const auto& [word, line] : origins) {
        if (SameTextIgnoringCase(creator, word)) {
            hint = Tr(line) + "\r\n";
            break;
        }
    }
    std::string lines;
    tXmlTreeNodePtr items = study->GetXmlNode().GetChild("worklist_items");
    for (const tXmlTreeNodePtr& item : items.Get() ? items->GetMatchingChildren("worklist_item")
                                                   : std::vector<tXmlTreeNodePtr>()) {
        // Read without adding anything to the study.
        tXmlTreeNodePtr data = item->GetChild("dicom_item");
        // Works on a parser with its own copy of the XML, so opening sequences below does not
        // touch the study. A worklist item without data gets an empty data set and still produces
        // a line, with blank values.
        TDcmXmlInfo info(data.Get() ? data->GetXml() : std::string("<dicom_item/>"));
        std::string modality = DisplayValue(info, TDicomTag(0x0008, 0x0060));
        const std::string description = DisplayValue(info, TDicomTag(0x0008, 0x1030));
        std::string date = DisplayValue(info, TDicomTag(0x0008, 0x0020));
        std::string time = DisplayValue(info, TDicomTag(0x0008, 0x0030));
        // Worklist entries often carry these values in the scheduled procedure step sequence
        // instead of at the top level. Its first item fills just the values that are still empty:
        // with no modality outside and "CT" inside, the line shows CT. The description has no such
        // second source.
        if (info.OpenSequence(false, TDicomTag(0x0040, 0x0100))) {
            if (info.OpenNextItem(false)) {
                if (modality.empty()) {
                    modality = DisplayValue(info, TDicomTag(0x0008, 0x0060));
                }
                if (date.empty()) {
                    date = DisplayValue(info, TDicomTag(0x0040, 0x0002));
                }
                if (time.empty()) {
                    time = DisplayValue(info, TDicomTag(0x0040, 0x0003));
                }
                // Closed in the reverse order of opening, and the item only if one was opened, so
                // the parser returns to the top level.
                info.CloseItem();
            }
            info.CloseSequence();
        }
        lines += Tr("Modality") + ": " + modality + "  " + Tr("Date") + ": " + IsoDateTextToDisplayText(date) + "  " +
                 Tr("Time") + ": " + IsoTimeTextToDisplayText(time) + "  " + Tr("Description") + ": " + description +
                 "\r\n";
    }
    // The heading is added only when there is at least one item line, below the origin line if
    // there is one.
    if (!lines.empty()) {
        hint += Tr("Worklist items") + ":\r\n" + lines;
    }
}
