#pragma once
// Registration of the formats under test and helpers for file-format tests.

#include <string>

#include "coretal/Exceptions.h"
#include "support/ErrorCodes.h"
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

using testsupport::ErrorOf;
using testsupport::Err;

} // namespace imagetest
