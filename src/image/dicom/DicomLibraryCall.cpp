#include "image/dicom/DicomLibraryCall.h"

#include <cstddef>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QL_DICOM_CALLS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_DICOM_CALLS_LEAK_CHECKED 1
#endif
#endif

#ifdef QL_DICOM_CALLS_LEAK_CHECKED
#include <mutex>
#include <unordered_set>

#include <sanitizer/lsan_interface.h>

// The sanitizer runtime's allocation hooks (not every compiler ships the
// header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocated)(const volatile void*, std::size_t),
                                                         void (*onFreed)(const volatile void*));
#endif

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

#ifdef QL_DICOM_CALLS_LEAK_CHECKED

namespace {

// The blocks a guarded call on this thread allocated and has not freed; the
// innermost call's record is the thread's current one.
struct CallRecord {
    std::unordered_set<const void*> live;
    CallRecord* outer = nullptr;
};

thread_local CallRecord* tCurrent = nullptr;
thread_local bool tInHook = false;  // the record's own allocations are not recorded

void OnAllocated(const volatile void* block, std::size_t)
{
    if (!tCurrent || tInHook)
        return;
    tInHook = true;
    tCurrent->live.insert(const_cast<const void*>(block));
    tInHook = false;
}

void OnFreed(const volatile void* block)
{
    if (!tCurrent || tInHook)
        return;
    tInHook = true;
    for (CallRecord* record = tCurrent; record; record = record->outer)
        if (record->live.erase(const_cast<const void*>(block)))
            break;
    tInHook = false;
}

}  // namespace

DicomCallAllocations::DicomCallAllocations()
{
    static std::once_flag hooks;
    std::call_once(hooks, [] { __sanitizer_install_malloc_and_free_hooks(OnAllocated, OnFreed); });
    tInHook = true;
    auto* record = new CallRecord;
    tInHook = false;
    record->outer = tCurrent;
    tCurrent = record;
    record_ = record;
}

DicomCallAllocations::~DicomCallAllocations()
{
    auto* record = static_cast<CallRecord*>(record_);
    tCurrent = record->outer;
    tInHook = true;
    // What a call nested in another left alive still belongs to the outer one.
    if (tCurrent)
        tCurrent->live.insert(record->live.begin(), record->live.end());
    delete record;
    tInHook = false;
}

void DicomCallAllocations::LostToTheLibrary()
{
    auto* record = static_cast<CallRecord*>(record_);
    for (const void* block : record->live)
        __lsan_ignore_object(block);
    tInHook = true;
    record->live.clear();
    tInHook = false;
}

#else

DicomCallAllocations::DicomCallAllocations() = default;
DicomCallAllocations::~DicomCallAllocations() = default;
void DicomCallAllocations::LostToTheLibrary() {}

#endif
