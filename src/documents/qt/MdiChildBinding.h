#pragma once
// Puts a document form into an MDI area. In the UI controls' document area
// the form gets their document window (caption colours, open groups, frame
// drags through the form's sizing hook); in any other QMdiArea a plain
// sub-window. Kept apart from the form headers: the controls' geometry types
// and the settings' do not meet in one file.

#include <QRect>

#include <functional>
#include <string>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

struct TRQMdiChildHooks {
    // The frame drag at the edge 1..8 with the proposed outer rectangle.
    std::function<void(int edge, QRect& proposed)> Sizing;
    // A title-bar move starts.
    std::function<void()> UserMoving;
    // The area activated (true) or deactivated (false) the window.
    std::function<void(bool active)> Activation;
};

QMdiSubWindow* AttachFormToMDIArea(QWidget* form, QMdiArea* area, const TRQMdiChildHooks& hooks);
// The caption colours of the form's document window follow the group (the
// patient's GUID text); nothing in a plain sub-window.
void SetMdiCaptionColorGroup(QWidget* form, const std::string& group);
