// The overlay graphics component on the recording canvas, with dialogs that
// run a scripted answer instead of showing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "graphics/RecordingCanvas.h"
#include "overlay/OverlayGraphics.h"

// Stands in for the text dialog: ShowModal counts the showing and runs Answer on the spot, so the
// code that opened the dialog sees a finished one when the call returns. The two using lines make
// the button handlers public, because a script ends the dialog by calling OkClick or CancelClick.
// With no Answer set, a showing changes nothing but the count.
class TFakeTextDialog : public TOVGTextDialog
{
public:
    std::function<void(TFakeTextDialog&)> Answer;
    int Shows = 0;
    using TOVGTextDialog::CancelClick;
    using TOVGTextDialog::OkClick;

protected:
    void ShowModal() override
    {
        ++Shows;
        if (Answer)
            Answer(*this);
    }
    void CloseDialog() override {}
};

class TFakeCalibrate : public TOVGCalibrate
{
public:
    std::function<void(TFakeCalibrate&)> Answer;
    int Shows = 0;
    std::vector<std::string> Warnings;
    std::string ShownText;
    int ShownUnit = -1;
    bool Closed = false;

protected:
    void ShowModal() override
    {
        ++Shows;
        // Cleared at each showing, so Closed speaks for the latest one only.
        Closed = false;
        // Text and unit are copied before Answer runs, so they hold what the component offered,
        // not what the script typed over it.
        ShownText = LengthText;
        ShownUnit = UnitIndex;
        if (Answer)
            Answer(*this);
    }
    void CloseDialog() override { Closed = true; }
    void ShowWarning(const std::string& message) override { Warnings.push_back(message); }
};

// Wires one overlay to counters and lists that tests read directly. The callbacks capture this, so
// an instance must stay where it was built.
struct TOverlayFixture
{
    // Borrowed pointers: null until the overlay first asks for the dialog, then the newest one
    // made. The factory's caller owns the dialog.
    TFakeTextDialog* Text = nullptr;
    TFakeCalibrate* Calibration = nullptr;
    std::vector<TCanvasOp> Painted;
    std::unique_ptr<TOverlayGraphics> Overlay;
    int Modified = 0;
    int Added = 0;
    int Closed = 0;
    int UndoRecords = 0;
    std::vector<std::pair<double, double>> Calibrations;

    TOverlayFixture()
    {
        TOVGPlatform platform;
        platform.CreateTextDialog = [this] {
            auto d = std::make_unique<TFakeTextDialog>();
            Text = d.get();
            return d;
        };
        platform.CreateCalibrateDialog = [this] {
            auto d = std::make_unique<TFakeCalibrate>();
            Calibration = d.get();
            return d;
        };
        platform.CreateMeasureCanvas = [] { return std::make_unique<CRecordingCanvas>(); };
        platform.CreatePaintCanvas = [this](TRQCanvas&) -> std::unique_ptr<IGraphicsCanvas> {
            return std::make_unique<TSink>(Painted);
        };
        Overlay = std::make_unique<TOverlayGraphics>(platform);
        Overlay->GetControl()->SetBounds(0, 0, 400, 300);
        Overlay->SetImageScale(100.0);
        Overlay->OnModify = [this] { ++Modified; };
        Overlay->OnGraphicAdded = [this] { ++Added; };
        Overlay->OnDialogClosed = [this] { ++Closed; };
        Overlay->OnUndoRecord = [this] { ++UndoRecords; };
        Overlay->OnCalibrated = [this](double w, double h) { Calibrations.push_back({w, h}); };
    }

    // Selects the tool as the view does: tool 0 and editing off, then the tool.
    void Tool(int tool)
    {
        Overlay->SetDrawingTool(0);
        Overlay->SetMouseEditing(false);
        Overlay->SetDrawingTool(tool);
        Overlay->SetMouseEditing(true);
    }
    bool Click(int x, int y, TMouseButton button = mbLeft)
    {
        const TShiftState shift = button == mbLeft ? ssLeft : ssRight;
        // The result is that of the button press; the release that follows does not affect it.
        const bool kept = Overlay->HandleMouseDown(button, shift, x, y);
        Overlay->HandleMouseUp(button, 0, x, y);
        return kept;
    }
    void Move(int x, int y, TShiftState shift = 0) { Overlay->HandleMouseMove(shift, x, y); }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Overlay->HandleMouseDown(mbLeft, ssLeft, x0, y0);
        // Multiplying before dividing makes the last step land on the end point: from 10 to 20 the
        // moves go to 12, 15, 17 and 20.
        for (int i = 1; i <= 4; ++i)
            Overlay->HandleMouseMove(ssLeft, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        Overlay->HandleMouseUp(mbLeft, 0, x1, y1);
    }
    std::string Xml() { return Overlay->GetXml()->GetXml(); }
    std::string LastUndo()
    {
        std::string name;
        Overlay->TypeOfLastOperation(name);
        return name;
    }
    // Paints the layer and returns what it drew.
    std::vector<TCanvasOp> Paint()
    {
        // Emptied first, so a paint that creates no canvas returns an empty list instead of the
        // previous one.
        Painted.clear();
        TRQPixelBuffer buffer(400, 300);
        TRQCanvas canvas(buffer, 0, 0, TRect{0, 0, 400, 300});
        Overlay->GetControl()->Paint(canvas);
        return Painted;
    }

private:
    // Records into the fixture's list (the paint canvas lives for one paint).
    class TSink : public CRecordingCanvas
    {
    public:
        explicit TSink(std::vector<TCanvasOp>& out) : Out(out) {}
        // The operations reach the fixture only here, so Painted is complete once the canvas is
        // destroyed. The assignment replaces the list and does not append.
        ~TSink() override { Out = GetOps(); }

    private:
        std::vector<TCanvasOp>& Out;
    };
};
