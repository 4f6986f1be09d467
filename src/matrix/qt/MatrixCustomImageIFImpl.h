// The image interface of the slice matrix as one display: the LUT tools,
// histogram and pseudo-colour controllers reach every cell through it. A
// setting goes to all cells (common LUT) or to the selected ones; a value is
// read from the active cell; mouse events are routed to the tool that hooked
// them, filtered by selection. Images outside the visible cells follow
// through their image XML: interactive adjustments when the drag ends, the
// others at once, and a matrix-wide undo gives each of them back its own
// previous settings.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "processing/RQUndoOperation.h"
#include "view/RQImageStubInterface.h"

class CImage;
class CLutGenerator;
class TRQUberImage;
class TZQMMatrixImageViewer;

enum TZQMPendingOperationKind : std::uint8_t
{
    pokGamma = 0,
    pokSqueeze = 1,
    pokContrast = 2,
    pokBrightness = 3,
    pokAutoWindowWidthPercent = 4,
    pokLogarithmOffset = 5,
    pokCB = 6,
    pokPseudoColorWindowOffset = 7,
    pokPseudoColorWindowWidth = 8,
    pokPseudoColorWindow = 9,
    pokNone = 10,
};

struct TZQMPendingViewOperation
{
    TZQMPendingOperationKind Kind = pokNone;
    Currency Gamma = 0;
    Currency Squeeze = 0;
    int Contrast = 0;
    int Brightness = 0;
    int AutoWindowWidthPercent = 0;
    int LogarithmOffset = 0;
    TPoint CB;
    int PseudoColorWindowOffset = 0;
    int PseudoColorWindowWidth = 0;
    TPoint PseudoColorWindow;
};

// Matrix-wide operations: undone in every cell and in the images not shown.
bool ZQMIsMatrixUndoOperation(TRQUndoOperationType type);

class TZQMMatrixCustomImageIFImpl : public TRQCustomImageInterface
{
public:
    explicit TZQMMatrixCustomImageIFImpl(TZQMMatrixImageViewer* viewer) : FViewer(viewer) {}

    const TZQMPendingViewOperation& PendingOperation() const { return FPendingOperation; }
    // Installs the mouse routing on a cell view that shows a grey image.
    void HookUberImage(TRQUberImage* view);
    bool ApplyPendingOperation(const TRQUndoOperation* record, TZQMPendingOperationKind kind);
    bool Undo();
    // Forgets the previous settings kept for the images not shown (new series).
    void ClearOffscreenUndo() { FOffscreenUndo.clear(); }

    // ---- Stub interface ----
    TObject* GetImageControl() override;
    void SetPseudoColorWindowOffset(int offset) override;
    void SetPseudoColorWindowWidth(int width) override;
    void SetFitToView(bool fit) override;
    void SetZoomPercentage(Currency percent) override;
    void SetPanPosX(int x) override;
    void SetPanPosY(int y) override;
    Currency GetZoomPercentage() override;
    int GetPseudoColorWindowOffset() override;
    int GetPseudoColorWindowWidth() override;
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
    void LazyLaunchOnUndoEventGenerated() override { ApplyPendingOperation(nullptr, pokNone); }
    void Update() override;
    bool GetImageDimensionsForMinimizing(int& width, int& height) override;
    void SetCenterOfInterestForZooming(int x, int y) override;
    int GetNewPseudoColorWindowOffset(int x, int y) override;
    void SetPanPosition(int x, int y) override;
    // The viewer's expected panel size at a zoom factor and the zoom factor
    // for a size (-1 and 0 without a viewer).
    int CalculateExpectedHeight(Currency zoom) const;
    int CalculateExpectedWidth(Currency zoom) const;
    Currency CalculateExpectedZoomFactorByHeight(int height) const;
    Currency CalculateExpectedZoomFactorByWidth(int width) const;

    // ---- Custom image interface ----
    void SetGamma(Currency gamma) override;
    void SetSqueeze(Currency squeeze) override;
    void SetContrast(int contrast) override;
    void SetBrightness(int brightness) override;
    void SetBaseOperation(TBaseOperation operation) override { ApplyBaseOperation(operation, false); }
    void SetLogarithmOffset(int offset) override;
    void SetWindowingPriority(TWindowingPriority priority) override { ApplyWindowingPriority(priority, 0, false, 0); }
    void SetAutoWindowWidthPercent(int percent) override;
    void SetPseudoColor(TColor color) override;
    void SetPseudoColorPhase(TPseudoColorPhase phase) override;
    void SetColorMap(TColorMapPtr map) override;
    void SetPseudoColorWindow(TPoint window) override;
    void SetPseudoColorsVisible(bool visible) override;
    void SetTransparentPseudoColors(bool transparent) override;
    void SetInverted(bool inverted) override { ApplyInverted(inverted, false); }
    Currency GetGamma() override;
    Currency GetSqueeze() override;
    TBaseOperation GetBaseOperation() override;
    TRQImagePresetType GetNearestPreset() override;
    TWindowingPriority GetWindowingPriority() override;
    TColor GetPseudoColor() override;
    TPseudoColorPhase GetPseudoColorPhase() override;
    TLutPtr GetBaseOperationLut() override;
    TLutPtr GetCompleteLut() override;
    TLutPtr GetWindowingGammaLut() override;
    TLutPtr GetWindowingLut() override;
    TLutPtr GetOriginalHistogram() override;
    TLutPtr GetHistogramAfterBaseOp() override;
    TColorMapPtr GetColorMap() override;
    TPoint GetPseudoColorWindow() override;
    int GetContrast() override;
    int GetBrightness() override;
    int GetLogarithmOffset() override;
    int GetAutoWindowWidthPercent() override;
    int GetMinPixelValue() override;
    int GetMaxPixelValue() override;
    int GetMinPixValAfterBaseOperation() override;
    int GetMaxPixValAfterBaseOperation() override;
    bool GetPseudoColorsVisible() override;
    bool GetTransparentPseudoColors() override;
    bool GetInverted() override;
#define ZQM_HOOK(Name)                                                                                                 \
    TNotifyEvent GetOn##Name() override;                                                                               \
    void SetOn##Name(TNotifyEvent hook) override;
    ZQM_HOOK(ImageDataChanged)
    ZQM_HOOK(BaseOperationLutChanged)
    ZQM_HOOK(BaseOperationLutChanged2)
    ZQM_HOOK(WindowingLutChanged)
    ZQM_HOOK(WindowingLutChanged2)
    ZQM_HOOK(ColorLutChanged)
    ZQM_HOOK(ColorLutChanged2)
    ZQM_HOOK(ColorMapChanged)
    ZQM_HOOK(BrightnessChanged)
    ZQM_HOOK(ContrastChanged)
    ZQM_HOOK(BaseOperationChanged)
    ZQM_HOOK(LogarithmOffsetChanged)
    ZQM_HOOK(WindowingPriorityChanged)
    ZQM_HOOK(GammaChanged)
    ZQM_HOOK(SqueezeChanged)
    ZQM_HOOK(PseudoColorChanged)
    ZQM_HOOK(PseudoColorTransparencyChanged)
    ZQM_HOOK(PseudoColorWidthChanged)
#undef ZQM_HOOK
    // The matrix answers pixel ranges itself.
    TPixelRangeProvider GetPixelRangeProvider() override { return {}; }
    void SetPixelRangeProvider(TPixelRangeProvider) override {}
    bool SetLUTPresets(TRQImagePresetType preset) override;
    bool SetFreeLUTPresets(TBaseOperation baseOperation, TWindowingPriority priority, int brightness, int contrast,
                           int logarithmOffset, double gamma, double squeeze, bool inverted,
                           bool keepContrastBrightness) override;
    bool SetDefaultLUTPresets() override { return false; }
    void SetCB(int brightness, int contrast) override;
    void UpdateAutoWindowWidthFromContrast() override;

    void ApplyBaseOperation(TBaseOperation operation, bool fromUndo);
    void ApplyWindowingPriority(TWindowingPriority priority, int contrast, bool fromUndo, int brightness);
    void ApplyColorMap(bool fromUndo, TColorMapPtr map);
    void ApplyInverted(bool inverted, bool fromUndo);
    bool ApplyFreeLUTPresets(bool fromUndo, TBaseOperation baseOperation, int priority, int brightness, int contrast,
                             int logarithmOffset, double gamma, double squeeze, bool inverted, bool keepWindow);

private:
    using TViewAction = std::function<void(TRQCustomImageInterface&)>;
    using TImageWriter = std::function<void(CLutGenerator& generator, const CSafePtr<CImage>& image, bool ownData)>;
    enum TTargets
    {
        ttAllOrSelected,
        ttSelected,
        ttEvery,
    };
    std::vector<TRQUberImage*> Targets(TTargets targets) const;
    void ForTargets(TTargets targets, const TViewAction& action);
    // The view answering reads: the active cell, else the first grey one.
    TRQCustomImageInterface* ReadFace() const;
    TRQCustomImageInterface* FirstFace() const;
    bool CommonLut() const;
    // Writes every image not shown (all of them, or the selected ones) and
    // keeps each one's previous settings for a matrix-wide undo.
    void WriteOffscreen(bool all, TRQUndoOperationType kind, const TImageWriter& writer);
    void RouteMouse(TObject* sender, const std::function<void()>& call, bool down);
    TRQUberImage* FindOwnerUberImage(TObject* sender) const;
    void StorePanPositions(int zoomMode);
    bool UndoInViews(TRQUndoOperationType kind);
    void RestoreOffscreen(TRQUndoOperationType kind);

    TZQMMatrixImageViewer* FViewer;
    QPointer<TRQUberImage> FMouseDownUberImage;
    bool FMouseDownSet = false;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TMouseWheelEvent FOnMouseWheel;
    TZQMPendingViewOperation FPendingOperation;

    // The previous image_element of each image not shown that a matrix-wide
    // operation changed, newest last.
    struct TOffscreenUndo
    {
        TRQUndoOperationType Kind = uotContrast;
        std::vector<std::pair<int, std::string>> Previous;
    };
    std::vector<TOffscreenUndo> FOffscreenUndo;
};
