// What the full-mouth thumbnail editor needs of a capture template: laid out
// at a size from its full_mouth_series_template XML, its slots' rectangles.
// The full-mouth template component implements it.
#pragma once

#include <string>

#include "settings/ControlTypes.h"

class IRQTemplateSlots
{
public:
    virtual ~IRQTemplateSlots() = default;
    virtual void SetSize(int width, int height) = 0;
    // Rebuilds the slots from the template XML at the current size.
    virtual void SetXml(const std::string& xml) = 0;
    virtual int GetSlotCount() const = 0;
    // Bounds of slot n (1-based) in template coordinates.
    virtual TRect GetSlotBounds(int n) const = 0;
};
