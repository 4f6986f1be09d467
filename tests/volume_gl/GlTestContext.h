#pragma once
// A current OpenGL 3.3 core context on an offscreen surface with a frame
// buffer to draw into, for the volume renderer's tests. A test that cannot
// get one fails: these tests run under Xvfb with Mesa's software renderer.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <memory>

#include "support/qt/QtTestSupport.h"

class GlTestContext {
public:
    explicit GlTestContext(int width = 64, int height = 64)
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

private:
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    bool ok_ = false;
};
