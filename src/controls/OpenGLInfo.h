#pragma once
// What the display adapter's OpenGL driver supports: its extension list and
// the largest 3D texture. Asking needs a current rendering context; when none
// exists, TRQOpenGLInfo makes a hidden one through TRQOpenGLWindow, reads both
// once and releases it again. Failures and progress notes go to OnError as
// error records (failures type 2, notes type 3 and silent).
//
// The steps of making a context are those of the platform: the Qt layer
// installs an offscreen surface with a compatibility-profile context
// (InstallQtOpenGLDriver); without one every step answers "not available" and
// the queries fail with their error records.

#include "settings/RQError.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The platform steps of one hidden OpenGL window; each answers whether it
// worked.
class IRQOpenGLPlatform {
public:
    virtual ~IRQOpenGLPlatform() = default;
    virtual bool RegisterWindowClass() { return true; }
    virtual bool CreateWindow() = 0;
    virtual bool GetDeviceContext() { return true; }
    virtual bool ChoosePixelFormat() = 0;
    virtual bool SetPixelFormat() = 0;
    virtual bool CreateRenderingContext() = 0;
    virtual bool MakeCurrent() = 0;
    virtual bool ReleaseCurrent() = 0;
    virtual bool DeleteRenderingContext() = 0;
    virtual bool ReleaseDeviceContext() { return true; }
    virtual bool DestroyWindow() = 0;
    virtual bool UnregisterWindowClass() { return true; }
};

// What the information object needs of the driver.
struct TRQOpenGLDriver {
    // Whether the calling thread has a current rendering context.
    std::function<bool()> HasCurrentContext;
    // A new hidden window's steps; null when OpenGL is not available.
    std::function<std::unique_ptr<IRQOpenGLPlatform>()> CreatePlatform;
    // The extension string of the current context (null when none) and its
    // largest 3D texture.
    std::function<const char*()> GetExtensions;
    std::function<int()> GetMax3DTextureSize;
    // The version of the current context as major * 10 + minor (12 for
    // 1.2); null or 0 when unknown. 3D textures are core from 1.2 on, so
    // "GL_EXT_texture3D" counts as supported there whether listed or not.
    std::function<int()> GetVersion;
};

class TRQOpenGLWindow {
public:
    explicit TRQOpenGLWindow(std::unique_ptr<IRQOpenGLPlatform> platform);
    ~TRQOpenGLWindow();
    TRQOpenGLWindow(const TRQOpenGLWindow&) = delete;
    TRQOpenGLWindow& operator=(const TRQOpenGLWindow&) = delete;

    // Makes the window with its context current; on a failure reports it,
    // releases what was made and answers false.
    bool Initialize();
    // Releases everything in reverse order; false when a step failed.
    bool Finalize();

    std::string ClassName = "RQOpenGLWindow";
    std::string Title = "foo";
    int ColorBits = 24;
    TRQErrorEvent OnError;

private:
    void Report(const std::string& message, const std::string& function, const std::string& details);

    std::unique_ptr<IRQOpenGLPlatform> platform_;
    bool classRegistered_ = false;
    bool window_ = false;
    bool deviceContext_ = false;
    bool renderingContext_ = false;
};

class TRQOpenGLInfo {
public:
    TRQOpenGLInfo();
    ~TRQOpenGLInfo();

    bool ForceOpenGLRenderingContext();
    bool ReleaseOpenGLRenderingContext();
    bool QueryData();
    bool GetOpenGLExtensions(std::vector<std::string>* list);
    bool IsOpenGLExtensionSupported(const std::string& name);
    bool GetMax3DTextureSize(int& size);

    bool HasOwnWindow() const { return window_ != nullptr; }
    bool IsQueried() const { return queried_; }

    TRQErrorEvent OnError;
    TRQOpenGLDriver Driver;
    // The registry switch DisableOpenGLExtensionChecks (read from the registry
    // by default).
    std::function<bool()> ChecksDisabled;

private:
    void Note(const std::string& message, const std::string& function);
    void Fail(const std::string& message, const std::string& function);

    std::unique_ptr<TRQOpenGLWindow> window_;
    std::vector<std::string> extensions_;
    int max3DTextureSize_ = 0;
    int version_ = 0;
    bool queried_ = false;
};

// The process's information object, made on first use and destroyed at exit.
TRQOpenGLInfo& GetOpenGLInfo();
// Splits a driver's extension string into its blank-separated entries.
std::vector<std::string> SplitOpenGLExtensions(const std::string& text);
