#include "volume/MatlabManager.h"

#include <mutex>

namespace {

const std::vector<std::string> kRuntimeOptions = {"-nojvm"};

}  // namespace

bool TZQMInProcessRuntime::InitializeApplication(const std::vector<std::string>& options)
{
    // Only the option the program passes is known.
    for (const std::string& option : options)
        if (option != "-nojvm")
            return false;
    return true;
}

mxArray* TZQMInProcessRuntime::CreateString(const char* text)
{
    mxArray* array = new mxArray;
    array->text = text ? text : "";
    return array;
}

unsigned char* TZQMInProcessRuntime::GetLogicals(mxArray* array)
{
    if (!array || array->logicals.empty())
        return nullptr;
    return array->logicals.data();
}

TZQMMatlabManager::TZQMMatlabManager(TRuntimeFactory runtimeFactory) : factory(std::move(runtimeFactory)) {}

TZQMMatlabManager::~TZQMMatlabManager()
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (userCount > 0)
        UnloadLocked();
}

bool TZQMMatlabManager::Acquire()
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (!runtime) {
        std::unique_ptr<IZQMMatlabRuntime> candidate =
            factory ? factory() : std::unique_ptr<IZQMMatlabRuntime>(new TZQMInProcessRuntime);
        bool started = false;
        try {
            started = candidate && candidate->InitializeApplication(kRuntimeOptions);
        } catch (...) {
            started = false;
        }
        if (!started)
            return false;
        runtime = std::move(candidate);
    }
    ++userCount;
    return true;
}

bool TZQMMatlabManager::Release()
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (userCount == 1 && !UnloadLocked())
        return false;
    if (userCount > 0)
        --userCount;
    return true;
}

bool TZQMMatlabManager::Unload()
{
    std::unique_lock<std::shared_mutex> guard(lock);
    return UnloadLocked();
}

bool TZQMMatlabManager::UnloadLocked()
{
    if (!runtime)
        return false;
    bool terminated = false;
    try {
        terminated = runtime->TerminateApplication();
    } catch (...) {
        terminated = false;
    }
    if (terminated)
        runtime.reset();
    return terminated;
}

mxArray* TZQMMatlabManager::CreateString(const std::string& text)
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (!runtime)
        return nullptr;
    try {
        return runtime->CreateString(text.c_str());
    } catch (...) {
        return nullptr;
    }
}

unsigned char* TZQMMatlabManager::GetLogicals(mxArray* array)
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (!runtime || !array)
        return nullptr;
    try {
        return runtime->GetLogicals(array);
    } catch (...) {
        return nullptr;
    }
}

void TZQMMatlabManager::DestroyArray(mxArray* array)
{
    std::unique_lock<std::shared_mutex> guard(lock);
    if (!runtime || !array)
        return;
    try {
        runtime->DestroyArray(array);
    } catch (...) {
    }
}

int TZQMMatlabManager::GetUserCount() const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    return userCount;
}

bool TZQMMatlabManager::IsLoaded() const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    return runtime != nullptr;
}

TZQMMatlabManager& GetDefaultMatlabManager()
{
    static TZQMMatlabManager manager;
    return manager;
}
