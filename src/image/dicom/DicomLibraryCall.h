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

// Runs call (answering an OFCondition) and answers its condition; an
// exception it throws becomes DicomLibraryFailure with the exception's text.
template <class Call>
OFCondition GuardedDicomCall(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const std::exception& error) {
        return DicomLibraryFailure(error.what());
    } catch (...) {
        return DicomLibraryFailure(nullptr);
    }
}
