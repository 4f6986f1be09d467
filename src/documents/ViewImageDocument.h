#pragma once
// The part of a document window's interface that only forwards to the view
// it shows: the single-image window's one view, the stack window's active
// layer. Each operation reports the state change the window makes of it.

#include "documents/RQImageDocument.h"

class TRQViewImageDocument : public virtual TRQImageDocument {
public:
    bool GetUseColorMap() override;
    bool GetPseudoColorsVisible() override;
    bool GetDrawingsVisible() override;
    void SetDrawingsVisible(bool on) override;
    bool GetMeasurementsVisible() override;
    void SetMeasurementsVisible(bool on) override;
    bool GetImplantsVisible() override;
    void SetImplantsVisible(bool on) override;
    bool GetMarkersVisible() override;
    void SetMarkersVisible(bool on) override;
    bool GetRoisVisible() override;
    void SetRoisVisible(bool on) override;
    bool GetInverted() override;
    void SetDrawingColor(std::uint32_t colour) override;
    void SetLineWidth(int width) override;
    bool IsFiltered() override;
    bool GetBadPixelCorrection() override;
    void DeleteSelectedGraphic() override;
    void DeleteAllGraphics() override;

protected:
    // The view these operations address; null when there is none.
    virtual IRQDocumentView* ShownView() const = 0;
};
