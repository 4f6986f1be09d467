#pragma once
// The one processing runtime of the process, shared by the processing steps:
// loaded for the first user, counted per user, terminated and unloaded when
// the last user leaves. It also passes texts in and reads logical results
// out as its own small arrays; every call is serialised by one lock.
//
// The runtime is in-process: starting it (with the option "-nojvm") and
// terminating it answer true. Tests give the manager a runtime of their own.

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

// A runtime array: a text or logical elements (one byte each, non-zero true).
struct TZQMMatlabArray
{
    std::string text;
    std::vector<unsigned char> logicals;
};
using mxArray = TZQMMatlabArray;

// The five entry points the program uses.
class IZQMMatlabRuntime
{
public:
    virtual ~IZQMMatlabRuntime() = default;
    virtual bool InitializeApplication(const std::vector<std::string>& options) = 0;
    virtual bool TerminateApplication() = 0;
    virtual mxArray* CreateString(const char* text) = 0;
    virtual unsigned char* GetLogicals(mxArray* array) = 0;
    virtual void DestroyArray(mxArray* array) = 0;
};

// The runtime of our own: arrays on the heap, start and end always succeed.
class TZQMInProcessRuntime : public IZQMMatlabRuntime
{
public:
    bool InitializeApplication(const std::vector<std::string>& options) override;
    bool TerminateApplication() override { return true; }
    mxArray* CreateString(const char* text) override;
    unsigned char* GetLogicals(mxArray* array) override;
    void DestroyArray(mxArray* array) override { delete array; }
};

class TZQMMatlabManager
{
public:
    using TRuntimeFactory = std::function<std::unique_ptr<IZQMMatlabRuntime>()>;
    // Without a factory the in-process runtime is used.
    explicit TZQMMatlabManager(TRuntimeFactory factory = {});
    ~TZQMMatlabManager();
    TZQMMatlabManager(const TZQMMatlabManager&) = delete;
    TZQMMatlabManager& operator=(const TZQMMatlabManager&) = delete;

    // Gives a user the runtime; loads and starts it for the first one.
    // False (nothing counted) when it cannot be started.
    bool Acquire();
    // Gives up one use; the last one terminates and unloads the runtime, and
    // when termination fails the use stays counted and false is answered.
    bool Release();
    bool Unload();

    // Null when the runtime is not loaded.
    mxArray* CreateString(const std::string& text);
    unsigned char* GetLogicals(mxArray* array);
    void DestroyArray(mxArray* array);

    int GetUserCount() const;
    bool IsLoaded() const;

    const std::string LibraryName = "mclmcrrt74";

private:
    bool UnloadLocked();

    TRuntimeFactory factory;
    mutable std::shared_mutex lock;
    int userCount = 0;
    std::unique_ptr<IZQMMatlabRuntime> runtime;
};

// The shared manager, created on first use.
TZQMMatlabManager& GetDefaultMatlabManager();
