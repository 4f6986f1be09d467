#pragma once
// The rendering engine of the volume slice panel: one 3D texture of a
// tomography volume (W x H x D voxels) in the current OpenGL (3.3 core) context, and a small
// shader that draws a plane cut through it at any rotation and centre (the
// reslice done by the graphics card), with the outlines of the plane and of
// the volume and the path of the slice centres. Text, frames and icons are
// the panel's, drawn with QPainter over this content.
//
// Every operation works in the context that was current at
// InitializeContext; the owner makes it current again through MakeCurrent
// (a QOpenGLWidget's makeCurrent). Main thread only.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "processing/Currency.h"
#include "volume/ImagePanel3DModel.h"

class CImage;
class CImageSeries;
class CLut;
class QOpenGLContext;
class QOpenGLShaderProgram;

class COGL3DTexture {
public:
    using TVec3 = std::array<float, 3>;

    COGL3DTexture();
    ~COGL3DTexture();
    COGL3DTexture(const COGL3DTexture&) = delete;
    COGL3DTexture& operator=(const COGL3DTexture&) = delete;

    // Makes the owner's context current (set by the owner; without it the
    // context current at InitializeContext is assumed to stay current).
    std::function<void()> MakeCurrent;

    // Takes the current context, builds the shader and the quad and sets the
    // whole-window viewport; false without a current context or when the
    // shader cannot be built. Runs once: later calls answer the first result.
    bool InitializeContext(int width, int height, int colourBits);
    // Frees the texture, shader and buffers (the context must still exist).
    void ReleaseContext();
    bool IsInitialized() const { return initialised_; }

    void SetProjectionMode(unsigned char mode) { projectionMode_ = mode; }
    unsigned char GetProjectionMode() const { return projectionMode_; }
    void SetShowBox(bool show) { showBox_ = show; }
    bool GetShowBox() const { return showBox_; }
    void SetShowCentrePath(bool show) { showCentrePath_ = show; }

    void SetViewport(int width, int height);
    void SetCellProjection(const TRect& cell, int clientWidth, int clientHeight, bool fitToView, int panX, int panY,
                           Currency zoom);

    // Uploads a volume image (D frames of W x H voxels, each side at most
    // 256 and at most the driver's largest 3D texture) as the volume, burning in one LUT per frame when the list
    // matches the frame count (byte voxels through ApplyLutsToImage, others through ApplyLutsToImageData). False
    // (volume size 0) for any other shape, an unsupported voxel kind or an OpenGL error.
    bool SetCube(CSafePtr<CImage> cube, std::vector<CSafePtr<CLut>>* luts = nullptr, bool inverted = false);
    // Builds the cube of the series (frames upright as the reslicer has
    // them) and uploads it, with the LUTs when given.
    bool SetVolume(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CLut>>* luts = nullptr, bool inverted = false);
    CSafePtr<CImageSeries> GetSeries() const { return series_; }
    // Uploads the kept cube again with new LUTs; false without a cube.
    bool UpdateLuts(std::vector<CSafePtr<CLut>>* luts, bool inverted);
    CSafePtr<CImage> GetCubeImage() const { return cube_; }
    // The largest side of the loaded volume; 0 while none is loaded.
    int GetVolumeSize() const { return std::max({extent_.Width, extent_.Height, extent_.Frames}); }
    const volume3d::TVolumeExtent& GetVolumeExtent() const { return extent_; }
    unsigned GetTextureId() const { return texture_; }

    // Draws slice `index` of the centres (in voxels) at the rotation
    // (degrees) into the present cell; with clear, the cell is cleared
    // afterwards (a slice outside the acceptable range shows nothing). With
    // the box: the plane outline, the cube's edges and the centre path.
    bool RenderSlice(int index, const TVec3& rotation, const std::vector<TVec3>& centres, bool clear);

    // Clears colour, depth and stencil buffers (the whole target).
    void ClearBuffers();
    // Waits until OpenGL has drawn everything.
    void Present();

    // The converted LUT list for a cube of significant bits `bits`: each
    // LUT's entries rescaled from its maximum M to M / 65535 * (2^bits - 1).
    static std::vector<CSafePtr<CLut>> ConvertLuts(const std::vector<CSafePtr<CLut>>& luts, unsigned bits);

private:
    void Current();
    bool Upload();
    void DropTexture();
    void DrawLines(const std::vector<float>& points, unsigned mode, const TVec3& colour,
                   const volume3d::TMatrix4& modelView);

    QOpenGLContext* context_ = nullptr;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    unsigned vao_ = 0;
    unsigned quadBuffer_ = 0;
    unsigned lineBuffer_ = 0;
    unsigned texture_ = 0;
    // What the texture's storage was made for: a cube of the same extent and
    // voxel format is written into it instead of into fresh storage.
    volume3d::TVolumeExtent storageExtent_;
    volume3d::TVoxelFormat storageFormat_ = volume3d::TVoxelFormat::None;
    bool initialised_ = false;
    bool initialiseTried_ = false;
    unsigned char projectionMode_ = volume3d::pmPerspective;
    bool showBox_ = false;
    bool showCentrePath_ = true;
    volume3d::TVolumeExtent extent_;
    volume3d::TVoxelFormat format_ = volume3d::TVoxelFormat::None;
    volume3d::TCellProjection projection_;
    CSafePtr<CImage> cube_;
    CSafePtr<CImageSeries> series_;
    std::vector<CSafePtr<CLut>>* luts_ = nullptr;
    bool inverted_ = false;
};
