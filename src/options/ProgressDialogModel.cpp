/*
 * Decides the progress button's caption from the position and keeps one window placement for the
 * whole process behind a lock.
 */
#include "options/ProgressDialogModel.h"

#include "settings/Translator.h"

#include <mutex>

namespace {

struct TRemembered {
    std::mutex Lock;
    TRQProgressPlacement Placement;
    bool Set = false;
};

// A static inside the function is built on first use, which C++ makes safe when several threads
// arrive together.
TRemembered& Remembered()
{
    static TRemembered remembered;
    return remembered;
}

}  // namespace

bool ProgressAtEnd(int position, int maximum) { return position >= maximum; }

std::string ProgressButtonCaption(int position, int maximum)
{
    return Translate(ProgressAtEnd(position, maximum) ? "OK" : "Cancel");
}

bool GetRememberedProgressPlacement(TRQProgressPlacement& placement)
{
    TRemembered& remembered = Remembered();
    std::lock_guard<std::mutex> guard(remembered.Lock);
    // When nothing is remembered the caller's placement stays untouched, so defaults set before
    // the call survive.
    if (remembered.Set)
        placement = remembered.Placement;
    return remembered.Set;
}

void RememberProgressPlacement(const TRQProgressPlacement& placement)
{
    TRemembered& remembered = Remembered();
    std::lock_guard<std::mutex> guard(remembered.Lock);
    remembered.Placement = placement;
    remembered.Set = true;
}

void ForgetProgressPlacement()
{
    TRemembered& remembered = Remembered();
    std::lock_guard<std::mutex> guard(remembered.Lock);
    remembered.Placement = TRQProgressPlacement();
    remembered.Set = false;
}
