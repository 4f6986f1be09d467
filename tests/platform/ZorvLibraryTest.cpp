#include "platform/zorv/ZorvLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::zorv;

namespace {

// Puts a fake library into the table for the test and empties it again.
struct FakeLibrary {
    FakeLibrary()
    {
        saved = Table();
        ZorvLibraryTable& t = Table();
        t.Handle = &sensor;
        t.LoadCount = 2;
        t.ViewHandle = &view;
        t.ViewLoadCount = 1;
        t.ReleaseZorv = [this] {
            calls.push_back("release");
            return 7;
        };
        t.ZorvGetDeviceProperty = [this](void* device, int property, void** value) {
            calls.push_back("property " + std::to_string(property));
            *value = device;
            return 3;
        };
        t.ZorvFree = [this](void*) {
            calls.push_back("free");
            return 1;
        };
        t.Unload = [this](void* handle) { calls.push_back(handle == &sensor ? "unload sensor" : "unload view"); };
    }
    ~FakeLibrary() { Table() = saved; }

    int sensor = 0;
    int view = 0;
    std::vector<std::string> calls;
    ZorvLibraryTable saved;
};

}  // namespace

TEST(ZorvLibrary, NothingLoadedAnswersNotLoaded)
{
    // No library of the maker exists here: the table starts empty.
    EXPECT_EQ(Table().Handle, nullptr);
    EXPECT_EQ(ZorvReleaseLibrary(), 0);
    EXPECT_EQ(ZorvReleaseViewLibrary(), 0);
    int device = 0;
    void* value = &device;
    EXPECT_EQ(ZorvCallGetDeviceProperty(&device, 4, &value), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(ZorvCallGetDeviceProperty(&device, 4, nullptr), -1);
    EXPECT_EQ(ZorvCallFree(&device), -1);
}

TEST(ZorvLibrary, LoadedTableIsCalledAndReleasedByItsCount)
{
    FakeLibrary fake;
    int device = 0;
    void* value = nullptr;
    EXPECT_EQ(ZorvCallGetDeviceProperty(&device, 9, &value), 3);
    EXPECT_EQ(value, &device);
    EXPECT_EQ(ZorvCallFree(&device), 1);
    // The first release only counts down.
    EXPECT_EQ(ZorvReleaseLibrary(), 7);
    EXPECT_NE(Table().Handle, nullptr);
    // The second unloads the sensor library, then the view library.
    EXPECT_EQ(ZorvReleaseLibrary(), 7);
    EXPECT_EQ(Table().Handle, nullptr);
    EXPECT_EQ(Table().ViewHandle, nullptr);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"property 9", "free", "release", "release", "unload sensor",
                                                    "unload view"}));
    // Released: the calls answer "not loaded" again.
    EXPECT_EQ(ZorvCallFree(&device), -1);
    EXPECT_EQ(ZorvReleaseLibrary(), 0);
}
