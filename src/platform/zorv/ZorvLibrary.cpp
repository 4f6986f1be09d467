/*
 * Releases and calls two libraries loaded at run time, through the one table that Table() builds
 * on first use. The release functions count loads down and unload a module when its count runs
 * out. The call functions forward to an entry point only while both the sensor handle and that
 * entry are set.
 */
#include "platform/zorv/ZorvLibrary.h"

#include <dlfcn.h>

namespace platform::zorv {

ZorvLibraryTable& Table()
{
    static ZorvLibraryTable table = [] {
        ZorvLibraryTable t;
        t.Unload = [](void* handle) { dlclose(handle); };
        return t;
    }();
    return table;
}

int ZorvReleaseViewLibrary()
{
    ZorvLibraryTable& t = Table();
    if (t.ViewHandle) {
        --t.ViewLoadCount;
        if (t.ViewLoadCount <= 0) {
            if (t.Unload) {
                t.Unload(t.ViewHandle);
            }
            t.ViewHandle = nullptr;
        }
    }
    return 0;
}

int ZorvReleaseLibrary()
{
    ZorvLibraryTable& t = Table();
    if (!t.Handle) {
        return 0;
    }
    const int result = t.ReleaseZorv ? t.ReleaseZorv() : 0;
    --t.LoadCount;
    if (t.LoadCount <= 0) {
        if (t.Unload) {
            t.Unload(t.Handle);
        }
        t.Handle = nullptr;
        // One view library load is given back here, when the sensor count has run out, and not on
        // each release.
        ZorvReleaseViewLibrary();
    }
    return result;
}

int ZorvCallGetDeviceProperty(void* device, int property, void** value)
{
    if (value) {
        *value = nullptr;
    }
    ZorvLibraryTable& t = Table();
    if (!t.Handle || !t.ZorvGetDeviceProperty) {
        return -1;
    }
    return t.ZorvGetDeviceProperty(device, property, value);
}

int ZorvCallFree(void* memory)
{
    ZorvLibraryTable& t = Table();
    if (!t.Handle || !t.ZorvFree) {
        return -1;
    }
    return t.ZorvFree(memory);
}

}  // namespace platform::zorv
