// The volume panel's work while the angle changes: a 3 x 3 page of cells
// drawn from a 256^3 16-bit cube (glFinish included) against a minimal
// shader drawing the same nine textured quads from the same texture; and
// the cube's upload, into the texture of the cube before and into fresh
// storage, against bare uploads of the same voxels.

#include "../support/BenchReport.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "volume/qt/OGL3DTexture.h"

namespace {

constexpr int kN = 256;
constexpr int kCell = 256;

struct Gl {
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::unique_ptr<COGL3DTexture> texture;
    CSafePtr<CImage> cube;
    std::vector<unsigned char> voxels;
    std::vector<COGL3DTexture::TVec3> centres;
    std::unique_ptr<QOpenGLShaderProgram> baseline;
    GLuint vao = 0, quad = 0;
    float angle = 0.0f;
};

Gl* gl = nullptr;

bool SetUp()
{
    gl = new Gl;
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    gl->context = std::make_unique<QOpenGLContext>();
    gl->context->setFormat(format);
    if (!gl->context->create()) {
        return false;
    }
    gl->surface = std::make_unique<QOffscreenSurface>();
    gl->surface->setFormat(gl->context->format());
    gl->surface->create();
    if (!gl->context->makeCurrent(gl->surface.get())) {
        return false;
    }
    gl->fbo = std::make_unique<QOpenGLFramebufferObject>(3 * kCell, 3 * kCell);
    gl->fbo->bind();
    gl->cube = CSafePtr<CImage>(new CImage(kN, kN, 16, 2, kN, CImage::TypeGrey));
    for (int z = 0; z < kN; ++z) {
        auto* frame = reinterpret_cast<std::uint16_t*>(gl->cube->GetFrameBuffer(unsigned(z)));
        for (int i = 0; i < kN * kN; ++i) {
            frame[i] = static_cast<std::uint16_t>((i % kN) * 97 + (i / kN) * 31 + z * 211);
        }
    }
    gl->voxels.resize(std::size_t(kN) * kN * kN * 2);
    for (int z = 0; z < kN; ++z) {
        std::memcpy(gl->voxels.data() + std::size_t(z) * kN * kN * 2, gl->cube->GetFrameBuffer(unsigned(z)),
                    std::size_t(kN) * kN * 2);
    }
    gl->texture = std::make_unique<COGL3DTexture>();
    if (!gl->texture->InitializeContext(3 * kCell, 3 * kCell, 16) || !gl->texture->SetCube(gl->cube)) {
        return false;
    }
    gl->texture->SetProjectionMode(volume3d::pmOrthographic);
    for (int z = 0; z < kN; ++z) {
        gl->centres.push_back({kN / 2.0f, kN / 2.0f, float(z)});
    }
    // The baseline: the texture matrix as a uniform, one quad per cell.
    gl->baseline = std::make_unique<QOpenGLShaderProgram>();
    gl->baseline->addShaderFromSourceCode(QOpenGLShader::Vertex, R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 textureMatrix;
out vec3 texCoord;
void main() { texCoord = (textureMatrix * vec4(position, 1.0)).xyz; gl_Position = vec4(position, 1.0); })");
    gl->baseline->addShaderFromSourceCode(QOpenGLShader::Fragment, R"(#version 330 core
in vec3 texCoord;
uniform sampler3D volume;
out vec4 colour;
void main() { colour = vec4(vec3(texture(volume, texCoord).r), 1.0); })");
    if (!gl->baseline->link()) {
        return false;
    }
    QOpenGLExtraFunctions* f = gl->context->extraFunctions();
    f->glGenVertexArrays(1, &gl->vao);
    f->glBindVertexArray(gl->vao);
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    f->glGenBuffers(1, &gl->quad);
    f->glBindBuffer(GL_ARRAY_BUFFER, gl->quad);
    f->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    f->glBindVertexArray(0);
    return true;
}

void BM_Page_Panel(benchmark::State& state)
{
    for (auto _ : state) {
        gl->angle += 1.0f;
        gl->texture->ClearBuffers();
        for (int cell = 0; cell < 9; ++cell) {
            const TRect r{(cell % 3) * kCell, (cell / 3) * kCell, (cell % 3 + 1) * kCell, (cell / 3 + 1) * kCell};
            gl->texture->SetCellProjection(r, 3 * kCell, 3 * kCell, true, 0, 0, CurrencyFromDouble(100));
            gl->texture->RenderSlice(100 + cell * 5, {0.0f, gl->angle, 0.0f}, gl->centres, false);
        }
        gl->texture->Present();
    }
}

void BM_Page_MinimalShader(benchmark::State& state)
{
    QOpenGLExtraFunctions* f = gl->context->extraFunctions();
    for (auto _ : state) {
        gl->angle += 1.0f;
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->baseline->bind();
        f->glBindVertexArray(gl->vao);
        f->glBindBuffer(GL_ARRAY_BUFFER, gl->quad);
        f->glEnableVertexAttribArray(0);
        f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(0x806F, gl->texture->GetTextureId());
        gl->baseline->setUniformValue("volume", 0);
        for (int cell = 0; cell < 9; ++cell) {
            f->glViewport((cell % 3) * kCell, (2 - cell / 3) * kCell, kCell, kCell);
            const volume3d::TVolumeExtent extent{kN, kN, kN};
            const auto c = volume3d::VolumeSpaceCentre(gl->centres[std::size_t(100 + cell * 5)], extent);
            const volume3d::TMatrix4 t = volume3d::SliceTextureMatrix(c, {0.0f, gl->angle, 0.0f}, extent);
            f->glUniformMatrix4fv(gl->baseline->uniformLocation("textureMatrix"), 1, GL_FALSE, t.m.data());
            f->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        f->glBindVertexArray(0);
        f->glFinish();
    }
}

// The panel's next cube of the same size, written into the storage of the
// one before, against the same voxels written by one glTexSubImage3D into
// that same texture (so that both write the same memory).
void BM_Upload_Panel(benchmark::State& state)
{
    for (auto _ : state) {
        gl->texture->SetCube(gl->cube);
        gl->context->functions()->glFinish();
    }
}

void BM_Upload_BareTexSubImage3D(benchmark::State& state)
{
    QOpenGLExtraFunctions* f = gl->context->extraFunctions();
    gl->texture->SetCube(gl->cube);
    const GLuint name = gl->texture->GetTextureId();
    for (auto _ : state) {
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        f->glBindTexture(0x806F, name);
        f->glTexSubImage3D(0x806F, 0, 0, 0, 0, kN, kN, kN, 0x1903, GL_UNSIGNED_SHORT, gl->voxels.data());
        f->glFinish();
    }
    f->glBindTexture(0x806F, 0);
}

// A cube's first upload, into fresh storage (the panel's texture last held
// a cube of another size), against a bare glTexImage3D into a new texture.
// Both sides' time is mostly the driver's fresh 32 MB: a page fault for each
// 4 KB of it, or a few where the system hands out large pages, which differs
// from side to side and run to run, so this row is for information.
void BM_FirstUpload_Panel(benchmark::State& state)
{
    CSafePtr<CImage> other(new CImage(8, 8, 16, 2, 8, CImage::TypeGrey));
    for (auto _ : state) {
        state.PauseTiming();
        gl->texture->SetCube(other);
        gl->context->functions()->glFinish();
        state.ResumeTiming();
        gl->texture->SetCube(gl->cube);
        gl->context->functions()->glFinish();
    }
}

void BM_FirstUpload_BareTexImage3D(benchmark::State& state)
{
    QOpenGLExtraFunctions* f = gl->context->extraFunctions();
    for (auto _ : state) {
        GLuint name = 0;
        f->glGenTextures(1, &name);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        f->glBindTexture(0x806F, name);
        f->glTexImage3D(0x806F, 0, 0x822A, kN, kN, kN, 0, 0x1903, GL_UNSIGNED_SHORT, gl->voxels.data());
        f->glFinish();
        f->glDeleteTextures(1, &name);
    }
}

BENCHMARK(BM_Page_Panel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Page_MinimalShader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload_Panel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Upload_BareTexSubImage3D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstUpload_Panel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstUpload_BareTexImage3D)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Under xvfb-run with the software renderer, started again when needed.
    if (!std::getenv("QL_VOLUME_GL_BENCH_INNER")) {
        setenv("QL_VOLUME_GL_BENCH_INNER", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x1024x24"), argv[0]};
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    QGuiApplication app(argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "no OpenGL 3.3 core context\n");
        return 1;
    }
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qlbench::Summarize({
        {"volume page redraw, 3 x 3 cells of a 256^3 16-bit cube, vs minimal shader", reporter.Median("BM_Page_Panel"),
         reporter.Median("BM_Page_MinimalShader"), 1.5},
        {"cube upload 256^3 16-bit into the texture of the cube before vs bare glTexSubImage3D",
         reporter.Median("BM_Upload_Panel"), reporter.Median("BM_Upload_BareTexSubImage3D"), 1.3},
        {"first cube upload 256^3 16-bit, fresh storage, vs bare glTexImage3D (information)",
         reporter.Median("BM_FirstUpload_Panel"), reporter.Median("BM_FirstUpload_BareTexImage3D")},
    });
    benchmark::Shutdown();
    return 0;
}
