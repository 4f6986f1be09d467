// Blanks the places of a series in a full-mouth series' template picture:
// the picture is drawn onto a bitmap, the series' template is laid over the
// same area, every slot that holds the given series is filled white, and the
// bitmap is given back as a new image.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "coretal/SafePtr.h"
#include "database/FMSeries.h"
#include "view/TemplateSlotsPort.h"

class TRQFMSThumbEditor
{
public:
    // The template that gives the slot rectangles (owned).
    explicit TRQFMSThumbEditor(std::unique_ptr<IRQTemplateSlots> templateSlots);
    ~TRQFMSThumbEditor();

    // False for an empty picture. The shared picture itself is not turned:
    // a copy is brought to orientation 7 and drawn.
    bool SetFullMouthSeries(TFMSPtr series, CSafePtr<CImage> templateImage);
    // True when at least one slot was blanked.
    bool ClearSeriesSlots(const std::string& seriesGuid);
    bool GetThumbnail(CSafePtr<CImage>& image);
    const QImage& Bitmap() const { return bitmap_; }

private:
    TFMSPtr series_;
    QImage bitmap_;
    std::unique_ptr<IRQTemplateSlots> slots_;
};
