/*
 * Runs a modal editor window for one patient, built by a replaceable factory, and keeps the
 * patient afterwards only if the window ends with mrOk.
 */
#include "patients/RQPatientEditor.h"

#include "controls/MessageDialogs.h"
#include "patients/PatientErrors.h"

void TRQPatientEditor::SetPatient(const CSafePtr<CPatient>& patient)
{
    Patient = patient;
    PatientSaved = false;
}

bool TRQPatientEditor::ReleasePatient()
{
    Patient.Reset();
    return true;
}

void TRQPatientEditor::DoBusyStart()
{
    if (OnBusyStart) {
        OnBusyStart(this);
    }
}

void TRQPatientEditor::DoBusyEnd()
{
    if (OnBusyEnd) {
        OnBusyEnd(this);
    }
}

bool TRQPatientEditor::Execute()
{
    // Form is set while a window is open, so a nested call returns false and leaves the running
    // edit alone.
    if (Form) {
        return false;
    }
    int result = mrCancel;
    DoBusyStart();
    std::unique_ptr<IRQPatientEditorForm> form;
    try {
        if (EditorMode == rqemNew) {
            Patient = CSafePtr<CPatient>(new CPatient());
            PatientSaved = false;
        }
        if (FormFactory) {
            form = FormFactory(*this);
        }
        Form = form.get();
        if (Form) {
            result = Form->ShowModal();
        } else {
            // Without a form nothing else would end the busy state; once one is shown normally,
            // Execute leaves that to others.
            DoBusyEnd();
        }
    } catch (...) {
        result = mrCancel;
        DoBusyEnd();
    }
    // Cleared before the form is destroyed, so Abort cannot reach a dying window.
    Form = nullptr;
    form.reset();
    if (result != mrOk) {
        Patient.Reset();
    }
    return result == mrOk;
}

bool TRQPatientEditor::Abort()
{
    if (Form) {
        Form->Abort();
    }
    return true;
}

void TRQPatientEditor::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else {
        ShowPatientErrorDialog(error);
    }
}
