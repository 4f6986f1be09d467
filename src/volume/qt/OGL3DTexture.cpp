/*
 * Holds a volume as one OpenGL 3D texture and draws slices of it on a flat quad whose corners a
 * matrix maps into texture space, with an optional box and line overlay. InitializeContext has to
 * succeed before anything reaches the GPU. SetVolume builds a cube from a series and hands it to
 * SetCube, which, like UpdateLuts, sends it through Upload. SetViewport or SetCellProjection
 * stores the projection that the next RenderSlice reads, along with the extent and format left by
 * the last upload. The cube itself is kept in memory without LUTs, so new LUTs start from the
 * original voxels.
 */
#include "volume/qt/OGL3DTexture.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cstring>

#include "filtrix/Lut.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "view/LutApplier.h"
#include "volume/Reslice.h"

namespace {

constexpr GLenum kTexture3D = 0x806F;         // GL_TEXTURE_3D
constexpr GLenum kR8 = 0x8229;                // GL_R8
constexpr GLenum kR16 = 0x822A;               // GL_R16
constexpr GLenum kR32F = 0x822E;              // GL_R32F
constexpr GLenum kRed = 0x1903;               // GL_RED
constexpr GLenum kRgb8 = 0x8051;              // GL_RGB8
constexpr GLenum kWrapR = 0x8072;             // GL_TEXTURE_WRAP_R
constexpr GLenum kClampToEdge = 0x812F;       // GL_CLAMP_TO_EDGE
constexpr GLenum kMax3DTextureSize = 0x8073;  // GL_MAX_3D_TEXTURE_SIZE

// GLSL allows nothing but blanks and comments before #version, so the text has to start right
// after the opening parenthesis. Location 0 is the attribute index that RenderSlice and DrawLines
// feed.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 projection;
uniform mat4 modelView;
uniform mat4 textureMatrix;
out vec3 texCoord;
void main()
{
    texCoord = (textureMatrix * vec4(position, 1.0)).xyz;
    gl_Position = projection * modelView * vec4(position, 1.0);
}
)";

// A one-channel texture samples as (r, 0, 0), so red is spread over all three channels unless the
// voxels are RGB. The min caps values that valueScale lifts above 1.
const char* const kFragmentShader = R"(#version 330 core
in vec3 texCoord;
uniform sampler3D volume;
uniform int textured;
uniform int colourVoxels;
uniform vec3 colour;
uniform float valueScale;
out vec4 fragColour;
void main()
{
    if (textured == 0) {
        fragColour = vec4(colour, 1.0);
        return;
    }
    vec4 voxel = texture(volume, texCoord);
    vec3 grey = colourVoxels != 0 ? voxel.rgb : vec3(min(voxel.r * valueScale, 1.0));
    fragColour = vec4(grey * colour, 1.0);
}
)";

// Internal stays 0 for a voxel format without a GL counterpart; Upload tests this and refuses the
// cube.
struct TGlFormat {
    GLenum Internal = 0;
    GLenum Format = 0;
    GLenum Type = 0;
};

TGlFormat GlFormatOf(volume3d::TVoxelFormat format)
{
    switch (format) {
    case volume3d::TVoxelFormat::Grey8:
        return {kR8, kRed, GL_UNSIGNED_BYTE};
    case volume3d::TVoxelFormat::Grey16:
        // GL normalises unsigned integers when it converts them to a float texture, so 32-bit grey
        // samples in 0..1, while Float32 voxels keep their raw values.
        return {kR16, kRed, GL_UNSIGNED_SHORT};
    case volume3d::TVoxelFormat::Grey32:
        return {kR32F, kRed, GL_UNSIGNED_INT};
    case volume3d::TVoxelFormat::Float32:
        return {kR32F, kRed, GL_FLOAT};
    case volume3d::TVoxelFormat::Rgb8:
        return {kRgb8, GL_RGB, GL_UNSIGNED_BYTE};
    default:
        return {};
    }
}

}  // namespace

COGL3DTexture::COGL3DTexture() = default;

COGL3DTexture::~COGL3DTexture()
{
    // Object names are only meaningful in their own context: deleting them while another one is
    // current could destroy that context's objects of the same number.
    if (initialised_ && context_ && QOpenGLContext::currentContext() == context_) {
        ReleaseContext();
    }
    // Without the context current the objects die with the context itself.
}

// Makes the context current through the MakeCurrent callback; when it is unset, the caller must
// have done so already. DropTexture, DrawLines and ReleaseContext don't call this and rely on the
// context being current.
void COGL3DTexture::Current()
{
    if (MakeCurrent) {
        MakeCurrent();
    }
}

bool COGL3DTexture::InitializeContext(int width, int height, int /*colourBits*/)
{
    // The first attempt with a valid context decides: later calls repeat its result and at most
    // update the viewport, so a shader that failed to compile isn't tried again each time. A call
    // without a valid context doesn't count as an attempt.
    if (initialiseTried_) {
        if (initialised_) {
            SetViewport(width, height);
        }
        return initialised_;
    }
    Current();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid()) {
        return false;
    }
    initialiseTried_ = true;
    context_ = context;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !program->link()) {
        return false;
    }
    program_ = std::move(program);
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    gl->glGenVertexArrays(1, &vao_);
    gl->glBindVertexArray(vao_);
    // The four corners in triangle fan order, at z = 0. They never change; slices differ only in
    // the texture matrix.
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    gl->glGenBuffers(1, &quadBuffer_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl->glGenBuffers(1, &lineBuffer_);
    gl->glBindVertexArray(0);
    // Has to be set before SetViewport, which returns at once while the flag is false.
    initialised_ = true;
    SetViewport(width, height);
    return true;
}

void COGL3DTexture::ReleaseContext()
{
    if (!initialised_ || !context_) {
        initialised_ = false;
        return;
    }
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    // Needs context_, so it must run before the pointer is cleared below.
    DropTexture();
    gl->glDeleteBuffers(1, &quadBuffer_);
    gl->glDeleteBuffers(1, &lineBuffer_);
    gl->glDeleteVertexArrays(1, &vao_);
    quadBuffer_ = lineBuffer_ = vao_ = 0;
    program_.reset();
    initialised_ = false;
    // Allows InitializeContext to run again, for instance on a new context. cube_ is kept, but
    // initialising doesn't upload it.
    initialiseTried_ = false;
    context_ = nullptr;
}

// Sets the projection for the whole window. It replaces any cell projection, so SetCellProjection
// has to be called again before the next cell is drawn.
void COGL3DTexture::SetViewport(int width, int height)
{
    if (!initialised_) {
        return;
    }
    Current();
    projection_ = volume3d::WindowProjection(width, height, projectionMode_);
    context_->extraFunctions()->glViewport(0, 0, projection_.ViewportWidth, projection_.ViewportHeight);
}

// Points the following RenderSlice at one cell: projection_ supplies its matrix and also the
// scissor rectangle of its clear. Without a cube the image size is passed as 0 x 0.
void COGL3DTexture::SetCellProjection(const TRect& cell, int /*clientWidth*/, int clientHeight, bool fitToView,
                                      int panX, int panY, Currency zoom)
{
    if (!initialised_) {
        return;
    }
    Current();
    const int imageWidth = cube_.Get() ? static_cast<int>(cube_->width) : 0;
    const int imageHeight = cube_.Get() ? static_cast<int>(cube_->height) : 0;
    projection_ = volume3d::CellProjection(cell, clientHeight, projectionMode_, fitToView, showBox_, imageWidth,
                                           imageHeight, panX, panY, CurrencyToDouble(zoom));
    context_->extraFunctions()->glViewport(projection_.ViewportX, projection_.ViewportY, projection_.ViewportWidth,
                                           projection_.ViewportHeight);
}

std::vector<CSafePtr<CLut>> COGL3DTexture::ConvertLuts(const std::vector<CSafePtr<CLut>>& luts, unsigned bits)
{
    std::vector<CSafePtr<CLut>> converted;
    // The largest value at the cube's bit depth, for example 4095 for 12 bits; a depth of 0 or
    // above 16 leaves the 16-bit range.
    const double top = bits >= 1 && bits <= 16 ? double((1u << bits) - 1u) : 65535.0;
    for (const CSafePtr<CLut>& lut : luts) {
        // A null entry still yields a default LUT, so the list keeps its length and each LUT stays
        // with its frame; Upload compares that length with the frame count.
        CSafePtr<CLut> copy(new CLut);
        if (lut.Get()) {
            copy->AssignFrom(*lut.Get());
            // Maps the 16-bit maximum to the cube's range: at 12 bits a MaxValue of 32768 gives
            // 2047.5, cut to 2047. Only the copy is scaled, so the caller's LUTs stay as they are.
            const double scaled = double(copy->MaxValue) / 65535.0 * top;
            copy->ScaleToRange(static_cast<std::uint16_t>(scaled));
        }
        converted.push_back(copy);
    }
    return converted;
}

bool COGL3DTexture::SetCube(CSafePtr<CImage> cube, std::vector<CSafePtr<CLut>>* luts, bool inverted)
{
    // Stored before the check, so a cube given before the context exists is kept although the
    // answer is false; a later UpdateLuts can upload it.
    cube_ = cube;
    extent_ = {};
    if (!initialised_ || !cube.Get()) {
        return false;
    }
    std::vector<CSafePtr<CLut>> converted;
    if (luts && !luts->empty()) {
        converted = ConvertLuts(*luts, cube->bits);
        // luts_ points at a local list, so it is valid only during Upload and has to be reset
        // before returning.
        luts_ = &converted;
        inverted_ = inverted;
    }
    const bool ok = Upload();
    luts_ = nullptr;
    return ok;
}

bool COGL3DTexture::SetVolume(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CLut>>* luts, bool inverted)
{
    series_ = series;
    if (!series.Get()) {
        cube_ = CSafePtr<CImage>();
        extent_ = {};
        return false;
    }
    // Frames are gathered into one image first; if that fails, the former cube is dropped too, so
    // the old volume can't be mistaken for the new series.
    CSafePtr<CImage> cube;
    if (!BuildVolumeImage(series, cube) || !cube.Get()) {
        cube_ = CSafePtr<CImage>();
        extent_ = {};
        return false;
    }
    return SetCube(cube, luts, inverted);
}

// Uploads the cube again with other LUTs. A null or empty list uploads the plain voxels, which
// removes LUTs burnt in earlier.
bool COGL3DTexture::UpdateLuts(std::vector<CSafePtr<CLut>>* luts, bool inverted)
{
    if (!initialised_ || !cube_.Get()) {
        return false;
    }
    std::vector<CSafePtr<CLut>> converted;
    if (luts && !luts->empty()) {
        converted = ConvertLuts(*luts, cube_->bits);
        luts_ = &converted;
    }
    inverted_ = inverted;
    const bool ok = Upload();
    luts_ = nullptr;
    return ok;
}

void COGL3DTexture::DropTexture()
{
    if (texture_) {
        context_->extraFunctions()->glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
    // Clearing the remembered extent and format along with the texture keeps Upload from taking
    // the reuse path for storage that is gone.
    storageExtent_ = {};
    storageFormat_ = volume3d::TVoxelFormat::None;
}

bool COGL3DTexture::Upload()
{
    Current();
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    // Stays empty until the very end, so each failing return leaves no extent that would claim a
    // usable volume.
    extent_ = {};
    CImage& cube = *cube_.Get();
    GLint driverMax = 0;
    gl->glGetIntegerv(kMax3DTextureSize, &driverMax);
    // The edge limit is the smaller of what the driver reports and kMaxVolumeEdge.
    const volume3d::TVolumeExtent extent = volume3d::VolumeExtentForUpload(
        cube.width, cube.height, cube.frameCount, std::min<int>(driverMax, volume3d::kMaxVolumeEdge));
    format_ = volume3d::TextureVoxelFormat(cube.type, cube.bytesPerPixel);
    const TGlFormat glFormat = GlFormatOf(format_);
    if (extent.Empty() || glFormat.Internal == 0) {
        DropTexture();
        return false;
    }
    // The voxels as the texture gets them: with a list of one LUT per frame
    // a clone with the LUTs burnt in; otherwise the cube itself (a clone
    // would stay unchanged).
    CSafePtr<CImage> voxels = cube_;
    // A list whose length differs from the frame count is ignored and the plain voxels are
    // uploaded.
    if (luts_ && luts_->size() == cube.frameCount) {
        voxels = cube_->Clone();
        if (!voxels.Get()) {
            DropTexture();
            return false;
        }
        if (cube.bytesPerPixel == 1) {
            ApplyLutsToImage(voxels, luts_, inverted_, cube_);
        } else {
            ApplyLutsToImageData(voxels, luts_, inverted_, cube_);
        }
    }
    // Empties errors left by earlier GL calls, so that the check after the upload reports only
    // this one's.
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    // Rows are packed without padding, so any edge length uploads as it is.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (texture_ && storageExtent_ == extent && storageFormat_ == format_) {
        // A cube of the same size (the next volume of a scanner, the same
        // one with other LUTs) is written over the one before: the driver's
        // fresh storage would cost a page fault for every 4 KB of it.
        gl->glBindTexture(kTexture3D, texture_);
    } else {
        DropTexture();
        gl->glGenTextures(1, &texture_);
        gl->glBindTexture(kTexture3D, texture_);
        // GL's default minifying filter expects mipmaps, and none are made here; without this line
        // the texture would be incomplete and sample as black.
        gl->glTexParameteri(kTexture3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(kTexture3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Coordinates outside the volume take the nearest border voxels; the default repeat would
        // blend in the opposite side.
        gl->glTexParameteri(kTexture3D, GL_TEXTURE_WRAP_S, kClampToEdge);
        gl->glTexParameteri(kTexture3D, GL_TEXTURE_WRAP_T, kClampToEdge);
        gl->glTexParameteri(kTexture3D, kWrapR, kClampToEdge);
        // The storage once, then each frame straight from the image (a paged
        // frame is brought in by GetFrameBuffer): no copy of the whole volume.
        gl->glTexImage3D(kTexture3D, 0, static_cast<GLint>(glFormat.Internal), extent.Width, extent.Height,
                         extent.Frames, 0, glFormat.Format, glFormat.Type, nullptr);
        storageExtent_ = extent;
        storageFormat_ = format_;
    }
    for (int i = 0; i < extent.Frames; ++i) {
        const unsigned char* frame = voxels->GetFrameBuffer(static_cast<unsigned>(i));
        // Frames before this one may already have overwritten the old contents, so the mixed
        // texture is dropped rather than kept.
        if (!frame) {
            gl->glBindTexture(kTexture3D, 0);
            DropTexture();
            return false;
        }
        gl->glTexSubImage3D(kTexture3D, 0, 0, 0, i, extent.Width, extent.Height, 1, glFormat.Format, glFormat.Type,
                            frame);
    }
    // GL calls return no status, so a failed allocation, such as out of video memory, shows up
    // only here.
    bool failed = false;
    while (gl->glGetError() != GL_NO_ERROR) {
        failed = true;
    }
    gl->glBindTexture(kTexture3D, 0);
    if (failed) {
        DropTexture();
        return false;
    }
    extent_ = extent;
    return true;
}

// Draws points, three floats per vertex, in one flat colour. It expects RenderSlice to have bound
// the program and vertex array and set the projection. It leaves "textured" at 0 and attribute 0
// on the line buffer, which is why RenderSlice sets both again for each slice.
void COGL3DTexture::DrawLines(const std::vector<float>& points, unsigned mode, const TVec3& colour,
                              const volume3d::TMatrix4& modelView)
{
    if (points.empty()) {
        return;
    }
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    program_->setUniformValue("textured", 0);
    program_->setUniformValue("colour", colour[0], colour[1], colour[2]);
    // GL_FALSE means no transposing: the matrices have to be stored column by column.
    gl->glUniformMatrix4fv(program_->uniformLocation("modelView"), 1, GL_FALSE, modelView.m.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineBuffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(float)), points.data(),
                     GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    // The attribute remembers the buffer bound at this moment, so the bind above has to come
    // first.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDrawArrays(mode, 0, static_cast<GLsizei>(points.size() / 3));
}

bool COGL3DTexture::RenderSlice(int index, const TVec3& rotation, const std::vector<TVec3>& centres, bool clear)
{
    if (!initialised_) {
        return true;
    }
    Current();
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    const volume3d::TVolumeExtent& e = extent_;
    // An index outside the list falls back to the middle of the volume, in whole voxels: a width
    // of 5 gives 2.
    const TVec3 centre = index >= 0 && static_cast<std::size_t>(index) < centres.size()
                             ? centres[static_cast<std::size_t>(index)]
                             : TVec3{float(e.Width / 2), float(e.Height / 2), float(e.Frames / 2)};
    const TVec3 c = volume3d::VolumeSpaceCentre(centre, e);
    const volume3d::TMatrix4 camera = volume3d::Translation(0.0f, 0.0f, -4.0f);
    const volume3d::TMatrix4 texture = volume3d::SliceTextureMatrix(c, rotation, e);

    program_->bind();
    gl->glBindVertexArray(vao_);
    gl->glUniformMatrix4fv(program_->uniformLocation("projection"), 1, GL_FALSE, projection_.Projection.m.data());
    gl->glUniformMatrix4fv(program_->uniformLocation("modelView"), 1, GL_FALSE, camera.m.data());
    gl->glUniformMatrix4fv(program_->uniformLocation("textureMatrix"), 1, GL_FALSE, texture.m.data());
    // The sampler takes a texture unit number, so 0 matches GL_TEXTURE0 below.
    program_->setUniformValue("volume", 0);
    program_->setUniformValue("textured", texture_ ? 1 : 0);
    program_->setUniformValue("colourVoxels", format_ == volume3d::TVoxelFormat::Rgb8 ? 1 : 0);
    program_->setUniformValue("colour", 1.0f, 1.0f, 1.0f);
    // 16-bit voxels of fewer significant bits (12-bit reconstructions, and
    // LUTs burnt in at the cube's depth) fill the grey range.
    float valueScale = 1.0f;
    if (format_ == volume3d::TVoxelFormat::Grey16 && cube_.Get() && cube_->bits >= 8 && cube_->bits < 16) {
        // GL divides 16-bit voxels by 65535, so a full 12-bit value of 4095 samples as about
        // 0.0625; the factor 65535 / 4095, about 16.004, brings it back to 1.
        valueScale = 65535.0f / float((1u << cube_->bits) - 1u);
    }
    program_->setUniformValue("valueScale", valueScale);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(kTexture3D, texture_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    gl->glBindTexture(kTexture3D, 0);

    if (clear) {
        // Only this cell: the cells drawn before it in the frame stay.
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(projection_.ViewportX, projection_.ViewportY, projection_.ViewportWidth,
                      projection_.ViewportHeight);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glDisable(GL_SCISSOR_TEST);
    }

    if (showBox_) {
        DrawLines({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, GL_LINE_LOOP, {0, 0, 1}, camera);
        const volume3d::TMatrix4 outline = volume3d::OutlineModelView(volume3d::OutlineCentre(centre, e), rotation);
        // The volume's box, the width as unit: a thin stack is a flat box.
        const float half[3] = {1.0f, 1.0f, volume3d::OutlineHalfDepth(e)};
        std::vector<float> edges;
        // Each axis has four parallel edges, one for each sign pair of the other two, giving 12
        // edges and 24 vertices. With axis 0, a = -1 and b = 1, the edge runs from (-1, -1,
        // half[2]) to (1, -1, half[2]).
        for (int axis = 0; axis < 3; ++axis) {
            for (int a = -1; a <= 1; a += 2) {
                for (int b = -1; b <= 1; b += 2) {
                    float from[3], to[3];
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    from[axis] = -half[axis];
                    to[axis] = half[axis];
                    from[u] = to[u] = float(a) * half[u];
                    from[v] = to[v] = float(b) * half[v];
                    edges.insert(edges.end(), {from[0], from[1], from[2], to[0], to[1], to[2]});
                }
            }
        }
        DrawLines(edges, GL_LINES, {0.5f, 0.5f, 0.5f}, outline);
        if (showCentrePath_ && !e.Empty()) {
            std::vector<float> path;
            for (const TVec3& p : centres) {
                const TVec3 q = volume3d::OutlineCentre(p, e);
                // The height of each centre is replaced by 1, which lays the path on the box face
                // at y = 1; only the x and z of the centres show.
                path.insert(path.end(), {q[0], 1.0f, q[2]});
            }
            DrawLines(path, GL_LINE_STRIP, {0, 1, 0}, outline);
        }
    }
    gl->glBindVertexArray(0);
    program_->release();
    return true;
}

void COGL3DTexture::ClearBuffers()
{
    if (!initialised_) {
        return;
    }
    Current();
    QOpenGLExtraFunctions* gl = context_->extraFunctions();
    // The clear colour is context state, so the cell clear in RenderSlice uses it as well. The
    // viewport doesn't limit glClear, so this wipes the whole framebuffer and belongs before the
    // first cell of a frame.
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void COGL3DTexture::Present()
{
    if (!initialised_) {
        return;
    }
    Current();
    context_->extraFunctions()->glFlush();
    // Blocks until the GPU has carried out all commands; no buffers are swapped here.
    context_->extraFunctions()->glFinish();
}
