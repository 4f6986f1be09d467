/*
 * Drives one set of mouse tools through plain numbers and callbacks. The constructor creates the
 * tools and hooks their events; the setters and getters then pass straight through to them. Events
 * travel the other way, and the outer callback is looked up as each event arrives, so it may be
 * set, replaced or cleared at any time after construction. The hooks capture this, which holds
 * because the class cannot be copied and owns the tools.
 */
#include "view/RQImageToolSelector.h"

#include "view/RQImageToolz.h"

TRQImageToolSelector::TRQImageToolSelector() : Impl(std::make_unique<TRQImageToolz>())
{
    TRQImageToolz& tools = *Impl;
    tools.OnActiveCursorChange = [this](TObject*, TCursor cursor) {
        if (OnActiveCursorChange)
            OnActiveCursorChange(static_cast<int>(cursor));
    };
    tools.OnZoomLimitHit = [this](TObject* sender) {
        if (OnZoomLimitHit)
            OnZoomLimitHit(sender);
    };
    // The tools see this hook as set even when no outer callback is; the point then goes back as
    // the tools passed it in.
    tools.OnQueryParentClientArea = [this](TObject*, TPoint& area) {
        if (OnQueryParentClientArea)
            OnQueryParentClientArea(area.X, area.Y);
    };
    tools.OnQueryFormMinSize = [this](TObject*, TPoint& size) {
        if (OnQueryFormMinSize)
            OnQueryFormMinSize(size.X, size.Y);
    };
    tools.OnBusyStart = [this](TObject*) {
        if (OnBusyStart)
            OnBusyStart();
    };
    tools.OnBusyEnd = [this](TObject*) {
        if (OnBusyEnd)
            OnBusyEnd();
    };
}

// Defined here because the unique_ptr needs the complete tools class, which the header only
// declares.
TRQImageToolSelector::~TRQImageToolSelector() = default;

void TRQImageToolSelector::SetActiveTool(int tool)
{
    // A number outside the enum, such as -1 or 7, leaves the present tool chosen.
    if (tool < atNone || tool > atZoomOut)
        return;
    Impl->SetActiveTool(static_cast<TActiveTool>(tool));
}

int TRQImageToolSelector::GetActiveTool() const { return static_cast<int>(Impl->GetActiveTool()); }

void TRQImageToolSelector::SetImageDataInterface(TRQImageStubInterface* image) { Impl->SetImageDataInterface(image); }

TRQImageStubInterface* TRQImageToolSelector::GetImageDataInterface() const { return Impl->GetImageDataInterface(); }

// The value is a static member of the tools class, so this changes the drag speed of every tools
// object.
void TRQImageToolSelector::SetMouseSensitivity(double value) { Impl->MouseSensitivity = value; }

double TRQImageToolSelector::GetMouseSensitivity() const { return Impl->MouseSensitivity; }

void TRQImageToolSelector::SetMouseWheelZoom(bool enabled) { Impl->EnableMouseWheelZoom = enabled; }

bool TRQImageToolSelector::GetMouseWheelZoom() const { return Impl->EnableMouseWheelZoom; }

bool TRQImageToolSelector::SetZoomRate(Currency rate) { return Impl->SetZoomRate(rate); }

Currency TRQImageToolSelector::GetZoomRate() const { return Impl->GetZoomRate(); }

int TRQImageToolSelector::GetActiveCursor() const { return static_cast<int>(Impl->GetActiveCursor()); }
