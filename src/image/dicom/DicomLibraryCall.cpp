#include "image/dicom/DicomLibraryCall.h"

#include <string>

namespace {

// Module and code of the condition; modules from 1024 on belong to
// applications, so no library condition shares them.
constexpr unsigned short kLibraryCallModule = 1024 + 0x51;
constexpr unsigned short kLibraryCallThrew = 1;

}  // namespace

OFCondition DicomLibraryFailure(const char* what)
{
    std::string text = "the DICOM library failed on the data";
    if (what && *what)
        text += std::string(": ") + what;
    // The condition keeps its own copy of the text.
    return OFCondition(kLibraryCallModule, kLibraryCallThrew, OF_error, text.c_str());
}

bool IsDicomLibraryFailure(const OFCondition& status)
{
    return status.module() == kLibraryCallModule && status.code() == kLibraryCallThrew;
}
