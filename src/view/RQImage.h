// The grey-scale image display: image data, painting through the LUTs, pan,
// zoom, fit to view, rotations and flips, and the conversions between control,
// zoomed-copy and image coordinates.
#pragma once

#include <list>
#include <optional>

#include "view/RQCustomImage.h"
#include "view/ZoomAnchor.h"

class TRQImage : public TRQCustomImage
{
public:
    TRQImage();

    // The orientation a single image is turned to when it is handed over.
    static constexpr unsigned kSingleImageOrientation = 7;
    void SetImageData(const std::list<CSafePtr<CImage>>& images, int index);
    void SetImage(CSafePtr<CImage> image);

    // ---- filled slots ----
    void Paint(TRQCanvas& canvas) override;
    // The display fills its whole bounds (image or background colour).
    bool IsOpaque() const override { return true; }
    int GetPanPosX() override;
    int GetPanPosY() override;
    void SetPanPosX(int x) override;
    void SetPanPosY(int y) override;
    void SetZoomPercentage(Currency percent) override;
    void SetMaxZoomPercentage(Currency percent) override;
    void SetFitToView(bool fit) override;
    Currency GetZoomPercentage() override;
    bool GetFitToView() override { return FitToView; }
    bool GetLastPaintSuccessful() override { return LastPaintSuccessful; }
    void SetCenterOfInterestForZooming(int x, int y) override;
    int GetNewPseudoColorWindowOffset(int x, int y) override;
    bool GetImageDimensionsForMinimizing(int& width, int& height) override;
    void LoadDesignTimeImage() override {}
    void ApplyLut() override;
    void ApplyColorLut() override;
    void UpdateAfterEditingImageData(int contrast, int brightness) override;

    virtual bool RotateLeft();
    virtual bool RotateRight();
    virtual bool FlipVertical();
    virtual bool FlipHorizontal();
    virtual void UpdateAfterEditingImageData();

    void AdjustPanPositionToCenterOfInterest();
    bool AdjustPanPositionToValidValues();
    void SetInAcceptableRange(bool value);
    bool GetInAcceptableRange() const { return InAcceptableRange; }
    TPoint GetCenterOfInterest() const { return TPoint{CenterX, CenterY}; }

    bool GetPixelPositionInMinimizedImage(int x, int y, int& mx, int& my);
    bool GetPixelPositionInOriginalImage(int x, int y, int& ix, int& iy);
    bool TranslateToUpperLeftOrientation(int x, int y, double& a, double& b);
    std::uint16_t GetOriginalPixelValueAt(int x, int y);
    void UpdateMinimizedDataSlice(int from, int to);

    TNotifyEvent OnRotate;
    TNotifyEvent OnPanPosChange;

protected:
    // The visible part of the copy (copy coordinates): rows and columns.
    void VisibleCopyRange(int& r0, int& r1, int& c0, int& c1) const;
    // Paints the image part of the control through the given 32-bit table.
    void Draw(TRQCanvas& canvas);

    int PanX = 0;
    int PanY = 0;
    int CenterX = 0;
    int CenterY = 0;
    TRQZoomAnchor Anchor;  // a click's place for the next zoom
    bool FitToView = false;
    bool LastPaintSuccessful = true;
    bool InAcceptableRange = true;
    // Sizes PaintTable on first use.
    void EnsurePaintTable();
    // Fills the grey paint table's entries for the values the copy holds
    // where they are not filled yet.
    void CoverPaintTable();
    // Opaque 0xFFRRGGBB per pixel value (65536 entries), chosen by
    // ApplyLut/ApplyColorLut; none until the first paint with an image.
    // Filled only over PaintFilled: the grey table's entries for the values
    // the copy holds (all of them for colours, or where those are unknown).
    std::unique_ptr<std::uint32_t[]> PaintTable;
    TValueRange PaintFilled;
    bool PaintWithImageColours = false;
    // The grey table's version PaintTable was last drawn from; none while
    // it holds colours.
    std::optional<std::uint64_t> PaintTableGreyVersion;
    void TakePaintTableJob(TCopyJob& job) override;
};
