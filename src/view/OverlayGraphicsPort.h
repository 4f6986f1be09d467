// What the image view needs of the overlay graphics layer (the measurements
// and annotations over an image): painting as a window-less layer, mouse
// input it may consume, the four visibility groups, drawing tools, undo, and
// its overlay_graphics XML. The overlay graphics component implements this
// port; TRQKeptOverlayGraphics stands in while none is plugged in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/MovableControls.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "graphics/Graphic.h"  // the events pass CSafePtr<CGraphic> by value

class IRQOverlayGraphics
{
public:
    virtual ~IRQOverlayGraphics() = default;

    // The layer that paints the graphics (added to the view's surface).
    virtual TRQGraphicControl* GetControl() = 0;
    // Mouse input in view coordinates; true when the graphics used it (it
    // then goes no further down).
    virtual bool HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual bool HandleMouseMove(TShiftState shift, int x, int y) = 0;
    virtual bool HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual void HandleKey(std::uint16_t key) = 0;

    virtual bool GetDrawingsVisible() const = 0;
    virtual bool GetMeasurementsVisible() const = 0;
    virtual bool GetImplantsVisible() const = 0;
    virtual bool GetMarkersVisible() const = 0;
    virtual void SetDrawingsVisible(bool visible) = 0;
    virtual void SetMeasurementsVisible(bool visible) = 0;
    virtual void SetImplantsVisible(bool visible) = 0;
    virtual void SetMarkersVisible(bool visible) = 0;

    virtual bool GetMouseEditing() const = 0;
    virtual void SetMouseEditing(bool editing) = 0;
    // 0 none, 1 free line, 2 line, 3 arrow, 4 rectangle, 5 circle, 6 text,
    // 7 angle, 8 free angle, 9 multi-line measurement, 10 calibration,
    // 11 ball marker, 14 implant measurement.
    virtual void SetDrawingTool(int tool) = 0;
    virtual TCursor GetCursor() const = 0;
    virtual std::uint32_t GetColor() const = 0;
    virtual void SetColor(std::uint32_t color) = 0;
    virtual int GetLineWidth() const = 0;
    virtual void SetLineWidth(int width) = 0;

    // Geometry of the image under the layer: zoom percentage, orientation
    // code and the original pixel shown at the layer's top-left corner.
    virtual void SetImageScale(double zoomPercent) = 0;
    virtual void SetImageOrientation(int orientation) = 0;
    virtual void SetImageOrigin(double x, double y) = 0;
    virtual void SetMeasurementUnit(int unit) = 0;
    virtual void SetCalibration(bool calibrated, double pixelWidth, double pixelHeight) = 0;
    // Text size factor of the graphics and the size factor of their handles.
    virtual void SetFontSize(double factor) { (void)factor; }
    virtual void SetGraphicSizeFactor(double factor) { (void)factor; }

    // Paints the visible graphics onto a picture of the image at another
    // geometry (rendering and export): zoom percentage, the original pixel at
    // the picture's top-left corner and the orientation code.
    virtual void RenderTo(TRQCanvas& canvas, double zoomPercent, double originX, double originY, int orientation) = 0;

    virtual tXmlTreeNodePtr GetXml() = 0;
    virtual void SetXml(const std::string& xml) = 0;
    virtual bool HasGraphics() const = 0;
    virtual void DeleteSelected() = 0;
    virtual void DeleteAll(bool all) = 0;
    virtual void UnselectAll() = 0;
    // Starts placing a new implant graphic (the stand-in has none to place).
    virtual void InsertImplant() {}
    // The selected graphic's kind and XML; false when nothing is selected.
    virtual bool GetSelectedGraphic(std::uint8_t& kind, tXmlTreeNodePtr& xml)
    {
        kind = 0;
        xml.Reset();
        return false;
    }

    virtual bool Undo() = 0;
    virtual void ClearUndo() = 0;
    virtual bool TimeStampOfLastOperation(std::int64_t& stamp) const = 0;
    virtual bool TypeOfLastOperation(std::string& caption) const = 0;

    // Notifications the view listens to.
    std::function<void()> OnModify;
    std::function<void()> OnUndoRecord;
    std::function<void()> OnCursorChange;
    // The selection of graphics changed (a graphic was selected or all were
    // unselected).
    std::function<void()> OnSelectionChanged;
    // The text or calibration dialog closed, also after an implant request.
    std::function<void()> OnDialogClosed;
    // A graphic was completed, a text or implant was placed, or Esc ended the
    // graphic being drawn.
    std::function<void()> OnGraphicAdded;
    // A calibration was accepted; the sizes of one pixel (mm) it computed.
    std::function<void(double pixelWidth, double pixelHeight)> OnCalibrated;
    // An implant is to be placed: the listener fills the implant XML and
    // whether it has to be mirrored.
    std::function<void(tXmlTreeNodePtr& implantXml, bool& flipRequired)> OnGetNewImplant;
    // A placed implant is to be edited: the listener sets changed when it
    // gave the graphic another implant.
    std::function<void(CSafePtr<CGraphic> implant, bool& changed)> OnEditImplant;
    // A left press without a drawing tool left a graphic current (the one
    // pressed on or being moved).
    std::function<void(const CSafePtr<CGraphic>& graphic)> OnGraphicMouseDown;
};

// Keeps the overlay_graphics element of an image unchanged while no overlay
// graphics component is plugged in: nothing is drawn or edited, the stored
// graphics survive a save, and the visibility groups keep their flags.
class TRQKeptOverlayGraphics : public IRQOverlayGraphics
{
public:
    TRQGraphicControl* GetControl() override { return &Layer; }
    bool HandleMouseDown(TMouseButton, TShiftState, int, int) override { return false; }
    bool HandleMouseMove(TShiftState, int, int) override { return false; }
    bool HandleMouseUp(TMouseButton, TShiftState, int, int) override { return false; }
    void HandleKey(std::uint16_t) override {}

    bool GetDrawingsVisible() const override { return Drawings; }
    bool GetMeasurementsVisible() const override { return Measurements; }
    bool GetImplantsVisible() const override { return Implants; }
    bool GetMarkersVisible() const override { return Markers; }
    void SetDrawingsVisible(bool visible) override { Drawings = visible; }
    void SetMeasurementsVisible(bool visible) override { Measurements = visible; }
    void SetImplantsVisible(bool visible) override { Implants = visible; }
    void SetMarkersVisible(bool visible) override { Markers = visible; }

    bool GetMouseEditing() const override { return Editing; }
    void SetMouseEditing(bool editing) override { Editing = editing; }
    void SetDrawingTool(int tool) override { Tool = tool; }
    TCursor GetCursor() const override { return crDefault; }
    std::uint32_t GetColor() const override { return Color; }
    void SetColor(std::uint32_t color) override { Color = color; }
    int GetLineWidth() const override { return LineWidth; }
    void SetLineWidth(int width) override
    {
        if (width >= 1 && width <= 150)
            LineWidth = width;
    }

    void SetImageScale(double) override {}
    void SetImageOrientation(int) override {}
    void SetImageOrigin(double, double) override {}
    void SetMeasurementUnit(int) override {}
    void SetCalibration(bool, double, double) override {}
    void RenderTo(TRQCanvas&, double, double, double, int) override {}

    tXmlTreeNodePtr GetXml() override
    {
        tXmlTreeNodePtr node(new CXmlTreeNode("overlay_graphics"));
        if (!Xml.empty())
            node->ParseXml(Xml, true);
        return node;
    }
    void SetXml(const std::string& xml) override { Xml = xml; }
    bool HasGraphics() const override { return false; }
    void DeleteSelected() override {}
    void DeleteAll(bool) override { Xml.clear(); }
    void UnselectAll() override {}

    bool Undo() override { return false; }
    void ClearUndo() override {}
    bool TimeStampOfLastOperation(std::int64_t&) const override { return false; }
    bool TypeOfLastOperation(std::string&) const override { return false; }

    int Tool = 0;

private:
    class TLayer : public TRQGraphicControl
    {
    public:
        bool HitTest(int, int) const override { return false; }
        void Paint(TRQCanvas&) override {}
    };
    TLayer Layer;
    std::string Xml;
    bool Drawings = false;
    bool Measurements = false;
    bool Implants = false;
    bool Markers = false;
    bool Editing = false;
    std::uint32_t Color = 0x0000FF;
    int LineWidth = 2;
};
