// TOverlayGraphics: the overlay graphics of one image view. A window-less
// layer on the view's surface that shows the measurements, annotations,
// markers and implants of the image, lets the user draw, select, move,
// resize, rotate and delete them with the mouse and keys, keeps their undo
// list and gives the view their overlay_graphics XML. The graphics, their
// list, XML and undo records are the graphics library's; this class drives
// them and answers the view's port. The dialogs and the painting canvas come
// from the platform through TOVGPlatform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/CustomCursors.h"
#include "coretal/Exceptions.h"
#include "graphics/GraphicContainer.h"
#include "graphics/GraphicsLayer.h"
#include "graphics/OvgUndoRedo.h"
#include "overlay/FeedbackCanvas.h"
#include "overlay/OVGCalibrate.h"
#include "overlay/OVGTextDialog.h"
#include "overlay/OverlayForwarding.h"
#include "view/OverlayGraphicsPort.h"

// What the platform supplies: the dialogs, the canvases and the cursor table.
struct TOVGPlatform
{
    // Puts the cursor of the resource name into the application's cursor
    // table under the number (a cursor already there is kept); false when it
    // could not be loaded. Unset: the platform shows no custom cursors.
    std::function<bool(TCursor number, const char* resourceName)> RegisterCursor;
    std::function<std::unique_ptr<TOVGTextDialog>()> CreateTextDialog;
    std::function<std::unique_ptr<TOVGCalibrate>()> CreateCalibrateDialog;
    // A canvas that paints into the surface canvas (control coordinates, its clip).
    std::function<std::unique_ptr<IGraphicsCanvas>(TRQCanvas& canvas)> CreatePaintCanvas;
    // A canvas that measures text and takes drawing outside painting (the
    // graphics' own feedback while the mouse works; the layer repaints).
    std::function<std::unique_ptr<IGraphicsCanvas>()> CreateMeasureCanvas;
};

class TOverlayGraphics : public IRQOverlayGraphics
{
public:
    explicit TOverlayGraphics(TOVGPlatform platform);
    ~TOverlayGraphics() override;

    // ---- The view's port ----
    TRQGraphicControl* GetControl() override { return &Layer; }
    bool HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool HandleMouseMove(TShiftState shift, int x, int y) override;
    bool HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void HandleKey(std::uint16_t key) override;

    bool GetDrawingsVisible() const override { return Container.GetDrawingsVisible(); }
    bool GetMeasurementsVisible() const override { return Container.GetMeasurementsVisible(); }
    bool GetImplantsVisible() const override { return Container.GetImplantsVisible(); }
    bool GetMarkersVisible() const override { return Container.GetMarkersVisible(); }
    void SetDrawingsVisible(bool visible) override;
    void SetMeasurementsVisible(bool visible) override;
    void SetImplantsVisible(bool visible) override;
    void SetMarkersVisible(bool visible) override;

    bool GetMouseEditing() const override { return MouseEditing; }
    void SetMouseEditing(bool editing) override;
    void SetDrawingTool(int tool) override;
    TCursor GetCursor() const override { return Layer.GetCursor(); }
    std::uint32_t GetColor() const override;
    void SetColor(std::uint32_t color) override;
    int GetLineWidth() const override;
    void SetLineWidth(int width) override;

    void SetImageScale(double zoomPercent) override;
    void SetImageOrientation(int orientation) override;
    void SetImageOrigin(double x, double y) override;
    void SetMeasurementUnit(int unit) override;
    void SetCalibration(bool calibrated, double pixelWidth, double pixelHeight) override;
    void SetFontSize(double factor) override;
    void SetGraphicSizeFactor(double factor) override;
    void RenderTo(TRQCanvas& canvas, double zoomPercent, double originX, double originY, int orientation) override;

    tXmlTreeNodePtr GetXml() override;
    void SetXml(const std::string& xml) override;
    bool HasGraphics() const override;
    void DeleteSelected() override;
    void DeleteAll(bool all) override;
    void UnselectAll() override;
    bool GetSelectedGraphic(std::uint8_t& kind, tXmlTreeNodePtr& xml) override;
    // Asks OnGetNewImplant for an implant and lets it follow the mouse until
    // a left press places it.
    void InsertImplant() override;

    bool Undo() override;
    void ClearUndo() override;
    bool TimeStampOfLastOperation(std::int64_t& stamp) const override;
    bool TypeOfLastOperation(std::string& caption) const override;

    // ---- Own operations ----
    int GetDrawingTool() const { return Tool; }
    double GetPixelWidth() const { return DrawLayer.GetPixelWidth(); }
    double GetPixelHeight() const { return DrawLayer.GetPixelHeight(); }
    bool IsInchUnit() const { return InchUnit; }
    // Calibration from a measured line (fromTool: the line was just drawn
    // with the calibration tool and goes when the dialog is cancelled).
    bool Calibrate(bool fromTool, const TOVGGraphPtr& graphic);
    void InsertText();
    const CGraphicsLayer& GetLayer() const { return DrawLayer; }
    CGraphicContainer& GetContainer() { return Container; }
    const TOVGGraphPtr& GetCurrentGraphic() const { return Current; }
    // The dialogs, made on first use.
    TOVGTextDialog& GetTextDialog();
    TOVGCalibrate& GetCalibrateDialog();

    // Kind of a graphic type attribute ("MeasureText" as "Text": 6; unknown 0).
    static std::uint8_t KindOfType(const std::string& type);
    // In-plane angle and angle about the horizontal axis (degrees) of an orientation.
    static void OrientationAngles(int orientation, double& inPlane, double& aboutX);
    static TCursor ToolCursor(int tool);
    static std::string ToolTemplate(int tool);
    // The undo name of a move of the graphic named so.
    static std::string MoveName(const std::string& graphicName);
    static std::string RotateName(const std::string& graphicName);

    // Fired after every mouse move while mouse editing is on.
    std::function<void(TShiftState shift, int x, int y)> OnOverlayMouseMove;

private:
    class TLayerControl : public TRQGraphicControl
    {
    public:
        explicit TLayerControl(TOverlayGraphics& owner) : Owner(owner) {}
        bool HitTest(int, int) const override { return false; }
        void Paint(TRQCanvas& canvas) override { Owner.Paint(canvas); }
        void SetBounds(int left, int top, int width, int height) override;

    private:
        TOverlayGraphics& Owner;
    };

    void Paint(TRQCanvas& canvas);
    void Repaint() { Layer.Invalidate(); }
    // Where the graphic draws on the layer now (handles and labels included).
    TRect ScreenBox(CGraphic& graphic);
    void NotifyChange();
    void ContainerNotify(int code);
    // Registers the drawing tools' cursors through the platform; throws
    // eOverlayGraphics 0x200005 when one cannot be loaded.
    void RegisterCursors();
    void SetCurrentCursor(TCursor cursor);
    void SetToolCursor() { SetCurrentCursor(ToolCursor(Tool)); }
    void ClearCurrent() { Current.Reset(); }
    void UnselectIfSelected();
    TOVGForwardInput ForwardInput(TOVGMouseMessage message, const CGPoint& pt);
    bool Forward(TOVGMouseMessage message, int x, int y);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void BeginEditOrSelect();
    void AddPoint(TShiftState shift);
    void PushPending(const std::string& name);
    void CopyCanvasState(IGraphicsCanvas& from, IGraphicsCanvas& to);

    TOVGPlatform Platform;
    TLayerControl Layer;
    std::unique_ptr<TOVGFeedbackCanvas> MeasureCanvas;
    // While a graphic is dragged: where it was drawn last, so that a move
    // repaints only the old and the new place.
    TRect DragBox;
    CSafePtr<CUndoRedo> LastDeletion;
    std::unique_ptr<TOVGTextDialog> TextDialog;
    std::unique_ptr<TOVGCalibrate> CalibrateDialog;
    std::string NewGraphicTemplate;
    std::unique_ptr<COvgUndoRedoChange> PendingChange;
    bool Moved = false;
    bool Rotated = false;
    CGraphicContainer Container;
    TOVGGraphPtr Current;
    CGraphicsLayer DrawLayer;
    CGPoint MousePoint;
    CGPoint TextPoint;
    bool MouseEditing = false;
    TColor Color = 0xFF0000;
    double FontSizeFactor = 1.0;
    int LineWidth = 1;
    int Tool = 0;
    double ImageScale = 0.0;
    double OriginX = 0.0;
    double OriginY = 0.0;
    bool Tracking = true;
    bool InchUnit = false;
    TFont CanvasFont;
};
