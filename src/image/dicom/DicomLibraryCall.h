#pragma once
// Calls into the DICOM library on data that comes from outside the program
// (files, queued tasks, messages and data sets of peers). The library throws
// C++ exceptions on some damaged data (a standard-library exception out of
// the value checks it runs while it reads a directory record, for one);
// nothing in the library catches them, so they would end the program. Each
// place that hands outside data to the library makes the call through
// GuardedDicomCall, which answers such an exception as a failed condition.

#include <exception>
#include <utility>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofcond.h>

// The failed condition of a library call that threw: "the DICOM library
// failed on the data: WHAT" (without ": WHAT" when nothing says what).
OFCondition DicomLibraryFailure(const char* what);

// True for a condition made by DicomLibraryFailure.
bool IsDicomLibraryFailure(const OFCondition& status);

// What a guarded call allocates on its thread, in the leak-checked
// (AddressSanitizer) build only; elsewhere it does nothing. When the library
// throws, the objects it had made of the data so far are lost inside it: no
// pointer to them is left that the program could free. LostToTheLibrary
// tells the leak checker so for exactly the blocks the call allocated and
// did not free, so that a leak of the program's own is still reported.
class DicomCallAllocations {
public:
    DicomCallAllocations();
    ~DicomCallAllocations();
    DicomCallAllocations(const DicomCallAllocations&) = delete;
    DicomCallAllocations& operator=(const DicomCallAllocations&) = delete;
    void LostToTheLibrary();

private:
    void* record_ = nullptr;
};

// Runs call (answering an OFCondition) and answers its condition; an
// exception it throws becomes DicomLibraryFailure with the exception's text.
template <class Call>
OFCondition GuardedDicomCall(Call&& call)
{
    DicomCallAllocations allocations;
    try {
        return std::forward<Call>(call)();
    } catch (const std::exception& error) {
        allocations.LostToTheLibrary();
        return DicomLibraryFailure(error.what());
    } catch (...) {
        allocations.LostToTheLibrary();
        return DicomLibraryFailure(nullptr);
    }
}
