#pragma once
// The error record that components of this subsystem hand to their OnError
// event; the user-interface layer turns it into its own error record.

#include <functional>
#include <string>

struct TRQErrorReport {
    std::string Message;
    int Type = 2;  // 0 information, 1 warning, 2 error, 3 log
    bool Silent = false;
    std::string Details;
    std::string Function;
    std::string Component;
};

// Sender and record; the handler copies what it keeps.
using TRQErrorEvent = std::function<void(void* sender, const TRQErrorReport& error)>;
