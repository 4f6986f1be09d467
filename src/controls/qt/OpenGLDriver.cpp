/*
 * Supplies the functions through which OpenGL is queried by way of Qt. The platform object makes
 * the surface first, then the context, and makes the context current on that surface; later steps
 * fail when an earlier one left nothing behind. The extension, texture size and version functions
 * read whichever context is current on the calling thread and give null or 0 without one.
 */
#include "controls/qt/OpenGLDriver.h"

#include <algorithm>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

#include <memory>

namespace {

constexpr unsigned kMax3DTextureSize = 0x8073;  // GL_MAX_3D_TEXTURE_SIZE

// Surface and context are both made with this format, since a context can only be made current on
// a surface of a compatible format.
QSurfaceFormat WindowFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

class TRQQtOpenGLPlatform : public IRQOpenGLPlatform {
public:
    bool CreateWindow() override
    {
        // An offscreen surface needs a QGuiApplication; a plain QCoreApplication is not enough.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            return false;
        }
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(WindowFormat());
        surface_->create();
        return surface_->isValid();
    }
    bool ChoosePixelFormat() override
    {
        return surface_ && surface_->isValid() && surface_->format().renderableType() != QSurfaceFormat::OpenGLES;
    }
    // The format was already given to the surface before it was created, so only its existence is
    // checked.
    bool SetPixelFormat() override { return surface_ != nullptr; }
    bool CreateRenderingContext() override
    {
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(WindowFormat());
        return context_->create();
    }
    bool MakeCurrent() override { return context_ && surface_ && context_->makeCurrent(surface_.get()); }
    bool ReleaseCurrent() override
    {
        // Another context that is current stays so; having nothing to release counts as success.
        if (context_ && QOpenGLContext::currentContext() == context_.get()) {
            context_->doneCurrent();
        }
        return true;
    }
    bool DeleteRenderingContext() override
    {
        context_.reset();
        return true;
    }
    bool DestroyWindow() override
    {
        if (surface_) {
            surface_->destroy();
        }
        surface_.reset();
        return true;
    }

private:
    // Declared before context_, so on destruction the context goes first, while its surface still
    // exists.
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
};

}  // namespace

TRQOpenGLDriver QtOpenGLDriver()
{
    TRQOpenGLDriver driver;
    driver.HasCurrentContext = []() { return QOpenGLContext::currentContext() != nullptr; };
    driver.CreatePlatform = []() -> std::unique_ptr<IRQOpenGLPlatform> {
        return std::make_unique<TRQQtOpenGLPlatform>();
    };
    driver.GetExtensions = []() -> const char* {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context) {
            return nullptr;
        }
        return reinterpret_cast<const char*>(context->functions()->glGetString(GL_EXTENSIONS));
    };
    driver.GetMax3DTextureSize = []() {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context) {
            return 0;
        }
        // Stays 0 when OpenGL rejects the query, which then writes nothing.
        GLint size = 0;
        context->functions()->glGetIntegerv(kMax3DTextureSize, &size);
        return static_cast<int>(size);
    };
    driver.GetVersion = []() {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (!context) {
            return 0;
        }
        const QPair<int, int> version = context->format().version();
        // Packs the version into two digits: 2.1 gives 21 and 4.6 gives 46. The minor number is
        // capped at 9 so it cannot spill into the major digit.
        return version.first * 10 + std::min(version.second, 9);
    };
    return driver;
}

void InstallQtOpenGLDriver(TRQOpenGLInfo& info)
{
    info.Driver = QtOpenGLDriver();
}
