#pragma once
// Guarded calls into the maker's sensor library and its view library, which
// are loaded at run time. The process-wide state (module handles, load
// counts, entry points) is one injectable table: the capture source that
// loads the libraries fills it; with nothing loaded every call answers "not
// loaded" and touches no entry point. No such library exists on this
// platform, so in this program the table stays empty.

#include <functional>

namespace platform::zorv {

struct ZorvLibraryTable
{
    // The sensor library: handle (null when not loaded), load count and the
    // entry points taken from it by name.
    void* Handle = nullptr;
    int LoadCount = 0;
    std::function<int()> ReleaseZorv;
    std::function<int(void* device, int property, void** value)> ZorvGetDeviceProperty;
    std::function<int(void* memory)> ZorvFree;
    // Unloads a module (dlclose); unset: nothing to do.
    std::function<void(void* handle)> Unload;

    // The view library: handle and load count.
    void* ViewHandle = nullptr;
    int ViewLoadCount = 0;
};

// The process-wide table.
ZorvLibraryTable& Table();

// Releases the sensor library: 0 when it is not loaded; otherwise what its
// release entry answered, after the load count went down (and the library,
// then the view library, were unloaded when it reached 0).
int ZorvReleaseLibrary();
// Counts down the view library's loads and unloads it at 0; always 0.
int ZorvReleaseViewLibrary();
// The device property (the out pointer set to null first); -1 when the
// sensor library is not loaded.
int ZorvCallGetDeviceProperty(void* device, int property, void** value);
// Frees memory the library handed out; -1 when it is not loaded.
int ZorvCallFree(void* memory);

}  // namespace platform::zorv
