/*
 * Holds the state of the tooth map window (checked teeth, highlighted areas, map type, colours and
 * size limits) independently of the window itself. Setters store the value and pass it on if a
 * window exists; CreateForm replays the stored state into a new one, so state set while hidden is
 * not lost. SetVisible creates or deletes the window, while ToothMapClosed handles a window that
 * closes by itself. Window events are forwarded to the owner's handlers. Two free functions at the
 * end work out placement and size.
 */
#include "patients/RQStatusView.h"

#include <exception>

#include "controls/WindowSizing.h"
#include "patients/PatientErrors.h"

TRQStatusView::TRQStatusView() = default;

TRQStatusView::~TRQStatusView()
{
    // The window is the component's: it goes with it, without events.
    IRQStatusViewWindow* window = Window;
    // Cleared first, so a call back from the window during its destruction finds no window to use.
    Window = nullptr;
    delete window;
}

void TRQStatusView::Error(const std::string& message, const std::string& function, const std::string& details)
{
    TRQError error(message, 2, kComponent, function, details, false);
    HandleErrorMessage(error);
}

void TRQStatusView::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else {
        ShowPatientErrorDialog(error);
    }
}

void TRQStatusView::FireVisibilityChange()
{
    if (OnVisibilityChanged) {
        // The argument is true when the change did not come through SetVisible, for example when
        // the window was closed by its user.
        OnVisibilityChanged(!ChangingByCode);
    }
}

void TRQStatusView::SetVisible(bool value)
{
    // Tells FireVisibilityChange that code is the cause. It has to be reset after a failure too,
    // or a later close by the user would be reported as one by code; the catch below makes sure
    // that line is reached.
    ChangingByCode = true;
    try {
        if (value) {
            if (!Window) {
                CreateForm();
            }
        } else if (Window) {
            DeleteFormA();
        }
    } catch (...) {
        // A window that could not be made or closed leaves the pointer as
        // it was at the failure.
    }
    ChangingByCode = false;
}

// A window that exists but is not shown counts as not visible.
bool TRQStatusView::GetVisible() const { return Window && Window->IsShown(); }

void TRQStatusView::CreateForm()
{
    if (Window || !WindowFactory) {
        return;
    }
    Window = WindowFactory(*this);
    if (!Window) {
        return;
    }
    // The window gets the path with a closing backslash: "Cfg" becomes "Cfg\", while "Cfg\" and an
    // empty path stay as they are. The path and the store type are set before LoadSettings is
    // called.
    Window->SetSettingsPath(SettingsPath.empty() || SettingsPath.back() == '\\' ? SettingsPath : SettingsPath + "\\");
    Window->SetSaveSettingsTo(SaveSettingsTo);
    Window->SetDictionaryName(DictionaryName);
    Window->SetShowDescription(ShowDescription);
    Window->SetMapType(MapType);
    Window->SetColor(BackGroundColor);
    Window->SetNumberSystem(System);
    Window->SetMinWidth(MinWidth);
    Window->SetMaxWidth(MaxWidth);
    Window->SetMinHeight(MinHeight);
    Window->SetMaxHeight(MaxHeight);
    Window->LoadSettings();
    Window->ShowWindow();
    for (int tooth = 0; tooth < kToothCodeCount; ++tooth) {
        // Just the checked teeth are sent, which relies on a new window starting with none
        // checked. The same goes for the highlighted areas.
        if (CheckedTeeth[tooth]) {
            Window->SetChecked(tooth, true);
        }
    }
    // Area codes start at 1, so entry 0 is left out here and refused by the accessors.
    for (int area = 1; area < kToothMapAreaCount; ++area) {
        if (HighlightedAreas[area]) {
            Window->SetHighlightVTArea(area, true);
        }
    }
    FireVisibilityChange();
}

void TRQStatusView::DeleteFormA()
{
    IRQStatusViewWindow* window = Window;
    // Dropped before the delete and the event, so GetVisible already answers false in the handler.
    Window = nullptr;
    delete window;  // saves the placement
    FireVisibilityChange();
}

void TRQStatusView::ToothMapClosed()
{
    // The window frees itself after its close.
    Window = nullptr;
    FireVisibilityChange();
}

void TRQStatusView::ToothMapTypeChanged()
{
    if (Window) {
        // Reads the type back from the window, so the member stays in step and the next window
        // starts with the same map.
        MapType = Window->GetMapType();
    }
    if (OnMapTypeChange) {
        OnMapTypeChange(this);
    }
}

bool TRQStatusView::GetChecked(int tooth)
{
    // Valid numbers run from 0 to kToothCodeCount - 1. Others are reported as an error and answer
    // false, the same answer as for an unchecked tooth.
    if (tooth < 0 || tooth >= kToothCodeCount) {
        Error("Tooth number out of range.", "GetChecked", "Tooth number: " + std::to_string(tooth));
        return false;
    }
    return CheckedTeeth[tooth];
}

void TRQStatusView::SetChecked(int tooth, bool value)
{
    if (tooth < 0 || tooth >= kToothCodeCount) {
        Error("Tooth number out of range.", "SetChecked", "Tooth number: " + std::to_string(tooth));
        return;
    }
    // Stored first and independent of the window, since CreateForm reads this array to fill a new
    // one.
    CheckedTeeth[tooth] = value;
    if (Window) {
        Window->SetChecked(tooth, value);
    }
}

bool TRQStatusView::GetVTAreaHighlight(int area)
{
    if (area < 1 || area >= kToothMapAreaCount) {
        Error("Tomography area code out of range.", "GetVTAreaHighlight", "Tomography area: " + std::to_string(area));
        return false;
    }
    return HighlightedAreas[area];
}

void TRQStatusView::SetVTAreaHighlight(int area, bool value)
{
    if (area < 1 || area >= kToothMapAreaCount) {
        Error("Tomography area code out of range.", "SetVTAreaHighlight", "Tomography area: " + std::to_string(area));
        return;
    }
    HighlightedAreas[area] = value;
    if (Window) {
        Window->SetHighlightVTArea(area, value);
    }
}

void TRQStatusView::SetShowDescription(bool value)
{
    ShowDescription = value;
    if (Window) {
        Window->SetShowDescription(value);
    }
}

void TRQStatusView::SetNumberSystem(TRQToothNumberSystem value)
{
    System = value;
    if (Window) {
        Window->SetNumberSystem(value);
    }
}

void TRQStatusView::SetMapType(TRQToothMapType value)
{
    MapType = value;
    if (Window) {
        Window->SetMapType(value);
    }
}

void TRQStatusView::SetBackGroundColor(TColor value)
{
    BackGroundColor = value;
    if (Window) {
        Window->SetColor(value);
    }
}

void TRQStatusView::SetMinWidth(int value)
{
    MinWidth = value;
    if (Window) {
        Window->SetMinWidth(value);
    }
}

void TRQStatusView::SetMaxWidth(int value)
{
    MaxWidth = value;
    if (Window) {
        Window->SetMaxWidth(value);
    }
}

void TRQStatusView::SetMinHeight(int value)
{
    MinHeight = value;
    if (Window) {
        Window->SetMinHeight(value);
    }
}

void TRQStatusView::SetMaxHeight(int value)
{
    MaxHeight = value;
    if (Window) {
        Window->SetMaxHeight(value);
    }
}

void TRQStatusView::SetSettingsPath(const std::string& value)
{
    SettingsPath = value;
    if (Window) {
        // The member keeps the path as given; the backslash is added on the way to the window, as
        // in CreateForm.
        Window->SetSettingsPath(value.empty() || value.back() == '\\' ? value : value + "\\");
    }
}

void TRQStatusView::SetDictionaryName(const std::string& value)
{
    DictionaryName = value;
    if (Window) {
        Window->SetDictionaryName(value);
    }
}

void TRQStatusView::ForceToScreen()
{
    if (Window) {
        Window->ForceToScreen();
    }
}

void TRQStatusView::ForwardMouseLeave()
{
    if (OnMouseLeave) {
        OnMouseLeave(this);
    }
}

void TRQStatusView::ForwardMouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnToothMapMouseDown) {
        OnToothMapMouseDown(this, button, shift, x, y);
    }
}

void TRQStatusView::ForwardDragOver(QObject* source, int toothNumber, int quadrant, int x, int y,
                                    TRQDragState state, bool& accept)
{
    // Without a handler accept keeps the value the caller put in.
    if (OnToothMapDragOver) {
        OnToothMapDragOver(this, source, toothNumber, quadrant, x, y, state, accept);
    }
}

void TRQStatusView::ForwardDragDrop(QObject* source, int toothNumber, int quadrant, int x, int y)
{
    if (OnToothMapDragDrop) {
        OnToothMapDragDrop(this, source, toothNumber, quadrant, x, y);
    }
}

TRQSizeInfo ForceStatusViewToScreen(const TRQSizeInfo& window, const TRQRect& workArea)
{
    TRQSizeInfo placed = window;
    // Right and bottom are corrected before left and top, so a window larger than the work area
    // keeps its top left corner on screen. In an area from 0 to 1000, left 900 with width 300
    // moves to 700; with width 1200 it goes to -200 and then to 0. The size is not changed.
    if (placed.Left + placed.Width > workArea.Right) {
        placed.Left = workArea.Right - placed.Width;
    }
    if (placed.Top + placed.Height > workArea.Bottom) {
        placed.Top = workArea.Bottom - placed.Height;
    }
    if (placed.Left < workArea.Left) {
        placed.Left = workArea.Left;
    }
    if (placed.Top < workArea.Top) {
        placed.Top = workArea.Top;
    }
    return placed;
}

TPoint CorrectStatusViewClientSize(const TPoint& oldSize, const TPoint& newSize, const TPoint& aspect,
                                   const TPoint& minSize, const TPoint& maxSize)
{
    const bool width = newSize.X != oldSize.X;
    const bool height = newSize.Y != oldSize.Y;
    if (!width && !height) {
        return newSize;  // a move, or the window system confirming the size
    }
    // The edge of a drag that makes this change: right, bottom or the corner.
    const int edge = width && height ? 8 : height ? 6 : 2;
    // Placed at the origin, so the corrected width and height can be read straight back as the
    // client size. If the helper answers false, the new size stands as it is.
    TRect rect{0, 0, newSize.X, newSize.Y};
    if (!HandleAspectSizing(WM_SIZING, edge, rect, 0, TRect{}, aspect, minSize, maxSize, TRect{})) {
        return newSize;
    }
    return TPoint{rect.Width(), rect.Height()};
}
