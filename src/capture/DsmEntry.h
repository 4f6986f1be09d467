#pragma once
// The data-source-manager entry: the one function through which the TWAIN
// control talks to its sources. The program's layer maps it onto SANE
// (SaneDsm.h); tests script it.

#include <cstdint>
#include <functional>

#include "capture/TwainTypes.h"

class IDsmEntry {
public:
    virtual ~IDsmEntry() = default;
    // origin: the application identity; dest: the open source's identity for
    // calls to the source, null for calls to the manager; data: the record of
    // the triplet. Answers a TWRC_ code.
    virtual std::uint16_t Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, std::uint32_t group, std::uint16_t dataType,
                                std::uint16_t message, void* data) = 0;
    // Releases the bitmap of a native transfer.
    virtual void FreeHandle(void* handle) = 0;
    // Where the enabled source reports MSG_XFERREADY and MSG_CLOSEDSREQ. The
    // layer may call it from inside MSG_ENABLEDS: the control queues the
    // handling, so it never runs inside a triplet.
    std::function<void(std::uint16_t message)> OnSourceEvent;
};
