#pragma once
// The modal progress dialog a processing step runs under, as the plain
// runners see it. The dialog asks the step to initialise 100 ms after it is
// shown, starts it on success (or closes at once on failure), offers Cancel
// only while the run is initialised and not cancelled, refuses to be closed
// by the user while the run goes on (a close attempt then acts as Cancel),
// and ticks the step's poll while it is shown. The step closes it (Finish)
// when its worker has a result.

#include <functional>
#include <memory>
#include <string>

#include "settings/RQError.h"

struct TZQMProgressDialogEvents
{
    std::function<void(bool& success)> OnInitialize;
    std::function<void()> OnStart;
    std::function<void()> OnCancel;
    std::function<void(TRQError& error)> OnError;
    // The poll timer's tick, every tick interval after OnStart.
    std::function<void()> OnTick;
};

class IZQMProgressDialog
{
public:
    virtual ~IZQMProgressDialog() = default;
    virtual void SetTexts(const std::string& initMessage, const std::string& executeMessage) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetCancelled() = 0;
    virtual void Finish() = 0;
    // Shows the dialog modally; returns when it has closed.
    virtual void ShowModal(const TZQMProgressDialogEvents& events, int tickMilliseconds) = 0;
};

using TZQMProgressDialogFactory = std::function<std::unique_ptr<IZQMProgressDialog>()>;
