#pragma once
// Runs the body of a window's slot so that an exception never leaves the Qt
// event loop: it becomes an error record for the component's error report.

#include <exception>
#include <functional>

#include "coretal/Exceptions.h"
#include "settings/RQError.h"

template <class Body>
void GuardedSlot(const char* component, const char* function, const std::function<void(TRQError&)>& report,
                 Body&& body)
{
    try {
        body();
    } catch (const eExcptAny& e) {
        TRQError error(e, 2, component, function, "", false);
        report(error);
    } catch (const std::exception& e) {
        TRQError error(e, 2, component, function, "", false);
        report(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, component, function, "", false);
        report(error);
    }
}
