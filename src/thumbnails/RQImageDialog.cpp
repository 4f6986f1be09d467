/*
 * Runs the dialog form through the RunForm hook and turns an exception from it, or a missing hook,
 * into a false result. The Executing flag spans the run, so a nested Execute returns false before
 * any event fires.
 */
#include "thumbnails/RQImageDialog.h"

#include <exception>
#include <stdexcept>

TRQImageDialog::TRQImageDialog() = default;

TRQImageDialog::~TRQImageDialog()
{
    Study.Reset();
    Patient.Reset();
}

bool TRQImageDialog::Execute()
{
    if (Executing || CountVisibleRows(VisibleRows) == 0)
        return false;
    if (OnBusyStart)
        OnBusyStart(this);
    bool ok = false;
    Executing = true;
    try {
        if (!RunForm)
            throw std::runtime_error("The image dialog has no form.");
        ok = RunForm(*this);
    } catch (...) {
        ok = false;
        if (OnBusyEnd)
            OnBusyEnd(this);
        // The failure goes no further than a silent log record.
        if (OnError) {
            TRQError error;
            try {
                // Rethrows the exception being handled to sort it by type.
                throw;
            } catch (const std::exception& e) {
                error = TRQError(e, 3, "TRQImageDialog", "Execute", "", true);
            } catch (...) {
                error = TRQError("Unknown exception.", 3, "TRQImageDialog", "Execute", "", true);
            }
            // A throwing error handler is swallowed here, so Executing is still reset below.
            try {
                OnError(this, error);
            } catch (...) {
            }
        }
    }
    Executing = false;
    return ok;
}

bool TRQImageDialog::Clear()
{
    Patient.Reset();
    Study.Reset();
    return true;
}
