#pragma once
// A current OpenGL 3.3 core context on an offscreen surface with a frame
// buffer to draw into, for the volume renderer's tests. A test that cannot
// get one fails: these tests run under Xvfb with Mesa's software renderer.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <QOpenGLFunctions>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/qt/QtTestSupport.h"

class GlTestContext {
public:
    // With floatBuffer the frame buffer holds 32-bit floats, so that the
    // slices of 16-bit volumes can be read back at their full depth.
    explicit GlTestContext(int width = 64, int height = 64, bool floatBuffer = false) : float_(floatBuffer)
    {
        qttest::EnsureQtApplication();
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        if (!context_->create()) {
            return;
        }
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(context_->format());
        surface_->create();
        if (!context_->makeCurrent(surface_.get())) {
            return;
        }
        Resize(width, height);
        ok_ = fbo_ && fbo_->isValid();
    }
    ~GlTestContext()
    {
        if (context_ && surface_) {
            context_->makeCurrent(surface_.get());
            fbo_.reset();
            context_->doneCurrent();
        }
    }
    bool Ok() const { return ok_; }
    void Resize(int width, int height)
    {
        fbo_.reset();
        QOpenGLFramebufferObjectFormat fboFormat;
        fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        if (float_) {
            fboFormat.setInternalTextureFormat(0x8814);  // GL_RGBA32F
        }
        fbo_ = std::make_unique<QOpenGLFramebufferObject>(width, height, fboFormat);
        fbo_->bind();
    }
    void MakeCurrent()
    {
        context_->makeCurrent(surface_.get());
        fbo_->bind();
    }
    // The frame buffer, top row first.
    QImage Read() { return fbo_->toImage(true).convertToFormat(QImage::Format_RGB32); }
    QOpenGLContext* Context() const { return context_.get(); }
    // The red channel of the frame buffer as floats, top row first.
    std::vector<float> ReadRed()
    {
        const int w = fbo_->width(), h = fbo_->height();
        std::vector<float> bottomUp(std::size_t(w) * h);
        QOpenGLFunctions* f = context_->functions();
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        f->glReadPixels(0, 0, w, h, GL_RED, GL_FLOAT, bottomUp.data());
        std::vector<float> topDown(bottomUp.size());
        for (int y = 0; y < h; ++y) {
            std::copy_n(bottomUp.begin() + std::ptrdiff_t(y) * w, w, topDown.begin() + std::ptrdiff_t(h - 1 - y) * w);
        }
        return topDown;
    }

private:
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool ok_ = false;
    bool float_ = false;
};
