// The ROI lens: a window-less grey-scale display over another display (the
// background) that shows the part of the background's image beneath it,
// optionally enlarged, through its own LUTs (windowed on the region under it
// at every paint) or the background's, as a square or an inscribed ellipse
// whose soft edge blends into the picture beneath.
#pragma once

#include <cstdint>
#include <functional>

#include "view/RQImage.h"
#include "view/RoiEnums.h"

class TRQRoiTool : public TRQCustomImage
{
public:
    TRQRoiTool();
    ~TRQRoiTool() override;

    void SetRQImageData(TRQImage* image);
    TRQImage* GetRQImageData() const { return ImageData; }
    void SetRoiToolShape(TRQRoiToolShape shape);
    TRQRoiToolShape GetShape() const { return Shape; }
    // Kept in 100 .. 199: from 200 on the enlarged region has no extent.
    void SetMagnification(int magnification);
    int GetMagnification() const { return Magnification; }
    void SetDissolve(bool dissolve);
    bool GetDissolve() const { return Dissolve; }
    void SetDissolveRadiusPercentage(int percent);
    int GetDissolveRadiusPercentage() const { return DissolveRadiusPercentage; }
    void SetSelected(bool selected);
    bool GetSelected() const { return Selected; }
    void SetUseBackgroundLut(bool use);
    bool GetUseBackgroundLut() const { return UseBackgroundLut; }
    void SetUseBackgroundColorMap(bool use);
    bool GetUseBackgroundColorMap() const { return UseBackgroundColorMap; }

    bool Assign(TObject* source) override;
    void SetCursor(TCursor cursor) override;
    // Lowers the skip counter, then repaints.
    void Invalidate() override;
    // The next paint reuses the last picture (unless invalidated meanwhile).
    void SkipUpdate();

    bool UpdatePixelSourceWindow();
    void UpdateImageData();
    void AttemptToUpdateLuts();
    TRect GetSourceWindow() const { return SourceWindow; }
    TPoint GetClipOffset() const { return TPoint{ClipOffsetX, ClipOffsetY}; }

    // ---- neutral pan and zoom ----
    void Paint(TRQCanvas& canvas) override;
    int GetPanPosX() override { return 0; }
    int GetPanPosY() override { return 0; }
    void SetPanPosX(int) override {}
    void SetPanPosY(int) override {}
    void SetZoomPercentage(Currency) override {}
    void SetMaxZoomPercentage(Currency) override {}
    void SetFitToView(bool) override {}
    Currency GetZoomPercentage() override { return CurrencyFromInt(100); }
    bool GetFitToView() override { return true; }
    int GetOriginalWidth() override { return 0; }
    int GetOriginalHeight() override { return 0; }
    int GetMinimizedImageWidth() override { return 0; }
    int GetMinimizedImageHeight() override { return 0; }
    bool GetLastPaintSuccessful() override { return LastPaintResult; }
    void SetCenterOfInterestForZooming(int, int) override {}
    int GetNewPseudoColorWindowOffset(int, int) override { return 0; }
    bool GetImageDimensionsForMinimizing(int& width, int& height) override
    {
        width = height = 0;
        return true;
    }
    void LoadDesignTimeImage() override {}
    void ApplyLut() override;
    void ApplyColorLut() override;
    void UpdateMinimizedData(bool force) override;
    void UpdateAfterEditingImageData(int, int) override {}

    // Mouse input goes to DispatchMouseTo when set (translated to its coordinates).
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool MouseWheel(TShiftState shift, int delta, int x, int y) override;

    TRQGraphicControl* DispatchMouseTo = nullptr;
    std::function<void(TObject* Sender, TCursor Cursor)> OnCursorChange;

private:
    void DrawLens(TRQCanvas& canvas);
    void DrawSelectionBounds(TRQCanvas& canvas);

    TRQImage* ImageData = nullptr;
    TRect SourceWindow{0, 0, 50, 50};
    int ClipOffsetX = 0;
    int ClipOffsetY = 0;
    TRQRoiToolShape Shape = rsEllipse;
    int Magnification = 100;
    bool UseBackgroundLut = false;
    bool UseBackgroundColorMap = true;
    bool Selected = false;
    bool Dissolve = false;
    bool LastPaintResult = true;
    int SkipCounter = 0;
    int DissolveRadiusPercentage = 50;
    // The table the picture is drawn through (opaque 0xFFRRGGBB).
    std::vector<std::uint32_t> PaintTable;
    CSafePtr<CImage> LensImage;
};
