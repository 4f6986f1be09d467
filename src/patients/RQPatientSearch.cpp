/*
 * Runs one modal search at a time, keeps the chosen patient and tells the owner when it is to be
 * opened.
 */
#include "patients/RQPatientSearch.h"

#include "patients/PatientErrors.h"

void TRQPatientSearch::SetMode(int mode)
{
    // Numbers other than transfer and export fall back to normal: 2 gives rqpsExport, 7 gives
    // rqpsNormal.
    Mode = (mode == rqpsTransfer || mode == rqpsExport) ? static_cast<TRQPatientSearchMode>(mode) : rqpsNormal;
}

void TRQPatientSearch::DoBusyStart()
{
    if (OnBusyStart) {
        OnBusyStart(this);
    }
}

void TRQPatientSearch::DoBusyEnd()
{
    if (OnBusyEnd) {
        OnBusyEnd(this);
    }
}

bool TRQPatientSearch::Execute()
{
    if (Form) {
        return false;
    }
    Patient.Reset();
    DoBusyStart();
    int result = rqsmNone;
    if (!FormFactory) {
        DoBusyEnd();
        return false;
    }
    std::unique_ptr<IRQPatientSearchForm> form;
    try {
        form = FormFactory(*this);
        // A borrowed pointer for Abort and IsOpen; the local form owns the window.
        Form = form.get();
        if (Form) {
            result = Form->ShowModal();
        }
    } catch (...) {
        Form = nullptr;
        form.reset();
        DoBusyEnd();
        throw;
    }
    Form = nullptr;
    form.reset();
    // Raised after the window is gone, so Form is already null for the handler.
    if (OnPatientOpen && result == rqsmOK && Mode == rqpsNormal) {
        OnPatientOpen(this, Patient);
    }
    return result == rqsmOK;
}

bool TRQPatientSearch::Abort()
{
    if (Form) {
        Form->Abort();
    }
    return true;
}

bool TRQPatientSearch::ReleasePatient()
{
    Patient.Reset();
    return true;
}

void TRQPatientSearch::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else {
        ShowPatientErrorDialog(error);
    }
}
