/*
 * Finds out what the OpenGL driver supports, building a temporary context when none is current.
 * TRQOpenGLInfo::QueryData leads the way: ForceOpenGLRenderingContext supplies a context, the
 * Driver callbacks read from it, the answers go into members guarded by queried_, and the context
 * is released again. TRQOpenGLWindow runs the platform steps in a fixed order and keeps one flag
 * per resource, which is how Finalize can undo a setup that stopped halfway. The extension list
 * and texture size are meaningful only after QueryData has succeeded, so their getters call it
 * first.
 */
#include "controls/OpenGLInfo.h"

#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"

#include <algorithm>

TRQOpenGLWindow::TRQOpenGLWindow(std::unique_ptr<IRQOpenGLPlatform> platform) : platform_(std::move(platform)) {}

TRQOpenGLWindow::~TRQOpenGLWindow()
{
    Finalize();
}

void TRQOpenGLWindow::Report(const std::string& message, const std::string& function, const std::string& details)
{
    if (OnError) {
        TRQError error(message, 2, "TRQOpenGLWindow", function, details, false);
        OnError(this, error);
    }
}

bool TRQOpenGLWindow::Initialize()
{
    const char* step = "Unknown exception occurred.";
    // Finalize goes by the flags set so far: a failure in GetDeviceContext destroys the window and
    // unregisters the class but touches no context. With a null platform_ no flag is set, so the
    // pointer is not used.
    auto fail = [this](const std::string& details) {
        Report("OpenGL initialization failed.", "Initialize", details);
        Finalize();
        return false;
    };
    try {
        if (!platform_) {
            return fail("OpenGL is not available.");
        }
        // This answer, like those of the other resource steps, is stored in its flag before the
        // test, because Finalize decides by the flags what to release.
        classRegistered_ = platform_->RegisterWindowClass();
        if (!classRegistered_) {
            return fail("Window class could not be registered.");
        }
        window_ = platform_->CreateWindow();
        if (!window_) {
            return fail("Window could not be created.");
        }
        deviceContext_ = platform_->GetDeviceContext();
        if (!deviceContext_) {
            return fail("Device context could not be retrieved.");
        }
        if (!platform_->ChoosePixelFormat()) {
            return fail("No suitable pixel format available.");
        }
        if (!platform_->SetPixelFormat()) {
            return fail("Could not set suitable pixel format.");
        }
        renderingContext_ = platform_->CreateRenderingContext();
        if (!renderingContext_) {
            return fail("Could not create rendering context.");
        }
        if (!platform_->MakeCurrent()) {
            return fail("Could not activate rendering context.");
        }
        return true;
    } catch (...) {
        return fail(step);
    }
}

bool TRQOpenGLWindow::Finalize()
{
    bool result = true;
    // The flag is cleared even when the release fails or throws, so a second Finalize, such as the
    // destructor's, does not repeat the step. A failure turns the result false while the later
    // steps still run; an exception does so without a report.
    auto step = [this, &result](bool& flag, const std::function<bool()>& release, const char* details) {
        if (!flag) {
            return;
        }
        try {
            if (!release()) {
                result = false;
                Report("OpenGL finalization failed.", "Finalize", details);
            }
        } catch (...) {
            result = false;
        }
        flag = false;
    };
    // The context is made non-current before it is deleted. The flag says only that it was
    // created, so ReleaseCurrent also runs after a failed MakeCurrent.
    if (renderingContext_) {
        try {
            if (!platform_->ReleaseCurrent()) {
                result = false;
                Report("OpenGL finalization failed.", "Finalize", "Rendering context could not be released.");
            }
        } catch (...) {
            result = false;
        }
    }
    // Each resource depends on the one released after it: the rendering context on its device
    // context, that on the window, and the window on its class.
    step(renderingContext_, [this]() { return platform_->DeleteRenderingContext(); },
         "Rendering context could not be deleted.");
    step(deviceContext_, [this]() { return platform_->ReleaseDeviceContext(); },
         "Device context could not be released.");
    step(window_, [this]() { return platform_->DestroyWindow(); }, "Window handle could not be destroyed.");
    step(classRegistered_, [this]() { return platform_->UnregisterWindowClass(); },
         "Window class could not be unregistered.");
    return result;
}

TRQOpenGLInfo::TRQOpenGLInfo()
{
    ChecksDisabled = []() { return GetRQRegistry().GetDisableOpenGLExtensionChecks(); };
}

TRQOpenGLInfo::~TRQOpenGLInfo()
{
    window_.reset();
}

// Handlers receive a null sender from here and from Fail, whereas TRQOpenGLWindow::Report passes
// the window.
void TRQOpenGLInfo::Note(const std::string& message, const std::string& function)
{
    if (OnError) {
        TRQError error(message, 3, "TRQOpenGLInfo", function, "", true);
        OnError(nullptr, error);
    }
}

void TRQOpenGLInfo::Fail(const std::string& message, const std::string& function)
{
    if (OnError) {
        TRQError error(message, 2, "TRQOpenGLInfo", function, "", false);
        OnError(nullptr, error);
    }
}

bool TRQOpenGLInfo::ForceOpenGLRenderingContext()
{
    if (window_) {
        Note("Using existing OpenGL window.", "ForceOpenGLRenderingContext");
        return true;
    }
    // When a context from elsewhere is current, window_ stays null, so
    // ReleaseOpenGLRenderingContext later skips it and leaves that context alone.
    if (Driver.HasCurrentContext && Driver.HasCurrentContext()) {
        Note("Using existing OpenGL context.", "ForceOpenGLRenderingContext");
        return true;
    }
    try {
        auto window =
            std::make_unique<TRQOpenGLWindow>(Driver.CreatePlatform ? Driver.CreatePlatform() : nullptr);
        // Must be set before Initialize, which reports its failures through it.
        window->OnError = OnError;
        if (window->Initialize()) {
            window_ = std::move(window);
            Note("OpenGL window was successfully created.", "ForceOpenGLRenderingContext");
            return true;
        }
    } catch (...) {
    }
    window_.reset();
    Note("OpenGL window could not be created.", "ForceOpenGLRenderingContext");
    return false;
}

bool TRQOpenGLInfo::ReleaseOpenGLRenderingContext()
{
    if (!window_) {
        Note("OpenGL window release skipped, window does not exist.", "ReleaseOpenGLRenderingContext");
        return true;
    }
    // The destructor run by reset calls Finalize again, but finds the flags cleared, so the result
    // has to be taken here.
    const bool result = window_->Finalize();
    window_.reset();
    Note("OpenGL window was successfully released.", "ReleaseOpenGLRenderingContext");
    return result;
}

std::vector<std::string> SplitOpenGLExtensions(const std::string& text)
{
    std::vector<std::string> list;
    std::string rest = TrimText(text);
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        if (blank == std::string::npos) {
            list.push_back(rest);
            break;
        }
        list.push_back(rest.substr(0, blank));
        // Trimming the remainder swallows runs of blanks, so "A  B" gives "A" and "B" without an
        // empty entry between them.
        rest = TrimText(rest.substr(blank + 1));
    }
    return list;
}

bool TRQOpenGLInfo::QueryData()
{
    // One success serves all later calls without a context; a failure leaves queried_ false, so
    // the next call tries again.
    if (queried_) {
        return true;
    }
    extensions_.clear();
    if (!ForceOpenGLRenderingContext()) {
        return false;
    }
    const char* text = Driver.GetExtensions ? Driver.GetExtensions() : nullptr;
    if (!text) {
        Fail("Supported OpenGL features could not be queried.", "QueryData");
    } else {
        extensions_ = SplitOpenGLExtensions(text);
        max3DTextureSize_ = Driver.GetMax3DTextureSize ? Driver.GetMax3DTextureSize() : 0;
        version_ = Driver.GetVersion ? Driver.GetVersion() : 0;
        queried_ = true;
    }
    // Also runs after a failed read, and releases a window that an earlier
    // ForceOpenGLRenderingContext call left in window_.
    ReleaseOpenGLRenderingContext();
    return queried_;
}

bool TRQOpenGLInfo::GetOpenGLExtensions(std::vector<std::string>* list)
{
    if (!list) {
        return false;
    }
    list->clear();
    if (!QueryData()) {
        return false;
    }
    *list = extensions_;
    return true;
}

bool TRQOpenGLInfo::IsOpenGLExtensionSupported(const std::string& name)
{
    if (ChecksDisabled && ChecksDisabled()) {
        Note("OpenGL feature checks disabled, check successful.", "IsOpenGLExtensionSupported");
        return true;
    }
    std::vector<std::string> list;
    if (!GetOpenGLExtensions(&list)) {
        return false;
    }
    // version_ is filled by the query above, so this test cannot come earlier.
    if (version_ >= 12 && SameTextIgnoringCase(name, "GL_EXT_texture3D")) {
        return true;
    }
    // Whole entries are compared, so a name that is merely the beginning of a listed one does not
    // match.
    return std::any_of(list.begin(), list.end(),
                       [&name](const std::string& entry) { return SameTextIgnoringCase(entry, name); });
}

bool TRQOpenGLInfo::GetMax3DTextureSize(int& size)
{
    const bool result = QueryData();
    size = result ? max3DTextureSize_ : 0;
    return result;
}

TRQOpenGLInfo& GetOpenGLInfo()
{
    static TRQOpenGLInfo info;
    return info;
}
