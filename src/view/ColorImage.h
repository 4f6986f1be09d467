// The colour image display: shows a colour (or any) image as it is, without a
// LUT pipeline, with pan, zoom and fit to view and the conversions between
// control and image coordinates. TRQColorImageEx adds an undo buffer for
// rotations and flips; TRQColorImageStubIFImpl is the stub interface over a
// colour display.
#pragma once

#include <deque>
#include <memory>

#include "coretal/SafePtr.h"
#include "processing/RQUndoOperation.h"
#include "view/RQImageStub.h"
#include "view/ZoomAnchor.h"

class CImage;
class TRQColorImage;

class TRQColorImageStubIFImpl : public TRQImageStubInterface
{
public:
    explicit TRQColorImageStubIFImpl(TRQColorImage* image) : Image(image) {}
    TObject* GetImageControl() override;
    void SetPseudoColorWindowOffset(int offset) override;
    void SetPseudoColorWindowWidth(int width) override;
    void SetFitToView(bool fit) override;
    void SetZoomPercentage(Currency percent) override;
    void SetPanPosX(int x) override;
    void SetPanPosY(int y) override;
    Currency GetZoomPercentage() override;
    int GetPseudoColorWindowOffset() override { return 0; }
    int GetPseudoColorWindowWidth() override { return 0; }
    int GetOriginalWidth() override;
    int GetOriginalHeight() override;
    int GetPanPosX() override;
    int GetPanPosY() override;
    bool GetFitToView() override;
    TMouseEvent GetOnImageMouseDown() override;
    TMouseEvent GetOnImageMouseUp() override;
    TMouseMoveEvent GetOnImageMouseMove() override;
    TMouseWheelEvent GetOnImageMouseWheel() override;
    void SetOnImageMouseDown(TMouseEvent hook) override;
    void SetOnImageMouseUp(TMouseEvent hook) override;
    void SetOnImageMouseMove(TMouseMoveEvent hook) override;
    void SetOnImageMouseWheel(TMouseWheelEvent hook) override;
    void LazyLaunchOnUndoEventGenerated() override {}
    void Update() override;
    bool GetImageDimensionsForMinimizing(int& width, int& height) override;
    void SetCenterOfInterestForZooming(int x, int y) override;
    int GetNewPseudoColorWindowOffset(int, int) override { return 0; }

private:
    TRQColorImage* Image;
};

class TRQColorImage : public TRQImageStub
{
public:
    TRQColorImage();
    ~TRQColorImage() override;

    // A null image is ignored; the image is brought to orientation 7.
    void SetImageData(CSafePtr<CImage> image);
    CSafePtr<CImage> GetImage() const { return Image; }
    void UpdateAfterEditingImageData();
    void UpdateMinimizedData();

    void Paint(TRQCanvas& canvas) override;
    TRQImageStubInterface* GetImageStubInterface() override { return &Interface; }
    int GetPanPosX() override { return FitToView ? 0 : PanX; }
    int GetPanPosY() override { return FitToView ? 0 : PanY; }
    void SetPanPosX(int x) override;
    void SetPanPosY(int y) override;
    void SetZoomPercentage(Currency percent) override;
    void SetMaxZoomPercentage(Currency percent) override;
    void SetFitToView(bool fit) override;
    void SetPseudoColorWindowOffset(int) override {}
    void SetPseudoColorWindowWidth(int) override {}
    Currency GetZoomPercentage() override;
    bool GetFitToView() override { return FitToView; }
    int GetOriginalWidth() override;
    int GetOriginalHeight() override;
    int GetMinimizedImageWidth() override { return Bitmap.Width(); }
    int GetMinimizedImageHeight() override { return Bitmap.Height(); }
    int GetPseudoColorWindowOffset() override { return 0; }
    int GetPseudoColorWindowWidth() override { return 0; }
    bool GetLastPaintSuccessful() override { return LastPaintSuccessful; }
    void SetCenterOfInterestForZooming(int x, int y) override;
    int GetNewPseudoColorWindowOffset(int, int) override { return 0; }
    bool GetImageDimensionsForMinimizing(int& width, int& height) override;
    void AdjustPanPositionToCenterOfInterest();

    virtual bool RotateLeft();
    virtual bool RotateRight();
    virtual bool FlipVertical();
    virtual bool FlipHorizontal();

    bool GetPixelPositionInOriginalImage(int x, int y, int& imageX, int& imageY);
    // The displayed colour (0x00BBGGRR) under the control point.
    bool GetOriginalPixelValueAt(int x, int y, TColor& colour);
    bool TranslateToUpperLeftOrientation(int x, int y, double& outX, double& outY);

    TNotifyEvent OnPanPosChange;

protected:
    void FirePanPosChange();

    TRQColorImageStubIFImpl Interface{this};
    int PanX = 0;
    int PanY = 0;
    int CenterX = 0;
    int CenterY = 0;
    TRQZoomAnchor Anchor;  // a click's place for the next zoom
    bool FitToView = true;
    bool LastPaintSuccessful = true;
    CSafePtr<CImage> Image;
    TRQPixelBuffer Bitmap;
};

class TRQColorImageEx : public TRQColorImage
{
public:
    bool RotateLeft() override;
    bool RotateRight() override;
    bool FlipVertical() override;
    bool FlipHorizontal() override;

    bool Undo(TRQUndoOperationType& type);
    bool TimeStampOfLastOperation(std::int64_t& stamp) const;
    bool TypeOfLastOperation(TRQUndoOperationType& type, std::string& caption) const;
    void SetUndoBufferMaxSize(int size);
    int GetUndoBufferMaxSize() const { return UndoBufferMaxSize; }
    void FitToMaxSize();
    void AddToUndoBuffer(std::unique_ptr<TRQUndoOperation> record);
    bool Loading = false;

    TNotifyEvent OnUndoEventGenerated;

private:
    std::deque<std::unique_ptr<TRQUndoOperation>> Buffer;
    int UndoBufferMaxSize = 100;
};
