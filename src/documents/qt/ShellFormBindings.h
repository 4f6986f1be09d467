#pragma once
// What every document window behind the shell's document-form port binds to
// the form manager, whatever its kind (single image, stack): the window's
// busy, error and full-screen events, the document's notifications, its
// dialog requests and its requests to the host, and the state the container
// mirrors. Each handler asks the manager the window holds at the moment of
// the call (the field it keeps) and gives the document's fallback answer when
// the window is no longer bound.

#if defined(QL_HAVE_SHELL_DOCUMENT_PORT)

#include "shell/DocumentFormPort.h"

#include <functional>
#include <memory>

class IRQDocumentView;
class IRQPopupMenu;
class QMenu;
class IRQFormStateSource;
class TRQCustomImageForm;
class TRQFormManager;
class TRQImageDocument;

// A layer's image view as the form manager sees it when the layer opens in a
// window of its own (a stack split into windows): the new window takes the
// view's whole state, windowing included.
class TRQDocumentViewSource : public IRQImageViewSource {
public:
    explicit TRQDocumentViewSource(IRQDocumentView* view) : View(view) {}
    CSafePtr<CImageSeries> GetImageSeries() const override;
    CSafePtr<CImage> GetViewImage() const override;
    IRQDocumentView* GetView() const { return View; }

private:
    IRQDocumentView* View;
};

// Makes the form manager's view of a window's popup menu (the shared actions
// as the menu's items); set once by the program. Unset, the image popup
// menus stay empty.
using TRQPopupMenuMaker = std::function<std::unique_ptr<IRQPopupMenu>(QMenu* menu)>;
void SetPopupMenuMaker(TRQPopupMenuMaker maker);

// The window's and the document's events, then both request groups below.
void BindShellFormEvents(IRQDocumentForm* self, TRQCustomImageForm& window, TRQImageDocument& doc,
                         TRQFormManager* const& manager);
// What the document reports itself (a picture read only in part, a failed
// command) reaches the user through the manager, as the window's own errors
// do: the single-image and stack windows.
void BindShellDocumentErrors(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& manager);
// Image information, notes, save and implant dialogs, presets, print and
// scout settings.
void BindShellDialogRequests(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& manager);
// Defaults, the database, studies, exports, tomography, calibration and the
// other windows.
void BindShellManagerRequests(IRQDocumentForm* self, TRQImageDocument& doc, TRQFormManager* const& manager);
// The state source read from the document at each question; shownView gives
// the image view the window shows (the navigator's picture comes from it).
// The caller owns it.
IRQFormStateSource* MakeShellFormState(TRQImageDocument& doc, std::function<IRQDocumentView*()> shownView);

#endif
