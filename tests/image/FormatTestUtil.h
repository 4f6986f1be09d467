#pragma once
// Registration of the formats under test and helpers for file-format tests.

#include <string>

#include "coretal/Exceptions.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"

namespace imagetest {

struct Formats {
    int d32;
    int bmp;
};

// Registers the native and the bitmap format (once per process) and returns
// their indices.
inline Formats RegisterTestFormats()
{
    static const Formats formats{RegisterD32Format(true, true), RegisterBmpFormat(true, true)};
    return formats;
}

// Runs the call and returns the error number and module of the exception of
// class E it throws; 0 when it throws none.
template <typename E, typename Call> std::uint64_t ErrorOf(Call call, std::string* message = nullptr)
{
    try {
        call();
    } catch (E& e) {
        if (message) *message = e.GetMessage();
        return (static_cast<std::uint64_t>(e.ModuleId) << 32) | e.ErrorNumber;
    }
    return 0;
}

inline std::uint64_t Err(std::uint32_t module, std::uint32_t number)
{
    return (static_cast<std::uint64_t>(module) << 32) | number;
}

} // namespace imagetest
