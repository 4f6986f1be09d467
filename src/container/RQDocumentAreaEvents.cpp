// The document area's and the status bar's events: activation of document
// windows, the deferred drop of a slot image, the study button and the
// panel hints.

#include "container/RQComponentContainer.h"
#include "controls/MainStatusBarModel.h"

#include <algorithm>

#include "settings/Translator.h"

namespace {

// Shared by the activate and deactivate handlers; the function argument carries the calling
// handler's name into the error, so the two cases stay distinguishable in a report.
void ReportUnknownChild(TRQComponentContainer& container, const char* function, const std::string& className)
{
    TRQError error("Unknown child form type.", 2, "TRQComponentContainer", function, "class=" + className, false);
    container.DoError(error);
}

}  // namespace

void TRQComponentContainer::RQMDIParentChildActivate(IRQDocumentForm* form, const std::string& className)
{
    // The null test has to come first, since GetFormKind is called on the same pointer. A form of
    // kind rqfkNone is reported like a missing one, and its active flag is left alone.
    if (!form || form->GetFormKind() == rqfkNone) {
        ReportUnknownChild(*this, "RQMDIParentChildActivate", className);
        return;
    }
    form->SetActiveForm(true);
}

void TRQComponentContainer::RQMDIParentChildDeactivate(IRQDocumentForm* form, const std::string& className)
{
    if (!form || form->GetFormKind() == rqfkNone) {
        ReportUnknownChild(*this, "RQMDIParentChildDeactivate", className);
        return;
    }
    form->SetActiveForm(false);
}

void TRQComponentContainer::RQMDIParentChildShow()
{
    if (State) {
        State->ChildShown();
    }
}

void TRQComponentContainer::RQMDIParentChildClosed()
{
    if (State) {
        State->ChildClosed();
    }
}

// Accepts a drag only when its source belongs to a full-mouth form; RQDeferredDropFire needs that
// form to open the image.
bool TRQComponentContainer::RQMDIParentDragOver(IRQDragSource* source) const { return source && source->GetFMSForm(); }

// Only records the source and the drop point, then asks for the deferred call. The image is opened
// later, in RQDeferredDropFire. A second drop before that call replaces the first.
void TRQComponentContainer::RQMDIParentDragDrop(IRQDragSource* source, int x, int y)
{
    PendingDrop.Reset(source);
    PendingDropX = x;
    PendingDropY = y;
    if (OnStartDeferredDrop) {
        OnStartDeferredDrop();
    }
}

// Centres a window of the given size on the point and keeps it inside the client range. With size
// 400 and client 1000, point 500 gives 300, point 950 gives 600 instead of 750, and point 100
// gives 0 instead of -100. A window larger than the client range also starts at 0, because the
// outer max wins.
int TRQComponentContainer::ClampDropPosition(int point, int size, int client)
{
    return std::max(0, std::min(point - size / 2, client - size));
}

void TRQComponentContainer::RQDeferredDropFire()
{
    // The pending drop is copied to locals and cleared before the image is opened, so a drop
    // recorded while OpenDroppedImage runs is not wiped afterwards, and a repeated call finds no
    // source and ends early.
    IRQDragSource* source = PendingDrop.Get();
    int x = PendingDropX;
    int y = PendingDropY;
    PendingDrop.Reset(nullptr);
    PendingDropX = 0;
    PendingDropY = 0;
    IRQDocumentForm* fms = source ? source->GetFMSForm() : nullptr;
    if (!fms) {
        return;
    }
    IRQDocumentForm* opened = fms->OpenDroppedImage(source);
    if (!opened) {
        return;
    }
    TRQFormSize size = opened->GetFormSize();
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    // Without an area both client sizes are 0, which puts the window at 0, 0 with its own size
    // kept.
    int cw = area ? area->GetClientWidth() : 0;
    int ch = area ? area->GetClientHeight() : 0;
    opened->SetBounds(ClampDropPosition(x, size.Width, cw), ClampDropPosition(y, size.Height, ch), size.Width,
                      size.Height);
}

// The toolbar check mark follows the button in every case, while the study manager is shown only
// if no listed state flag is set, DICOM mode is on, a patient is active and the button is being
// pressed in. A null State hides it.
void TRQComponentContainer::RQStatusBarExStudyButtonClick(bool newState, bool& allowChange)
{
    if (ToolbarContainer) {
        ToolbarContainer->SetActionCheck("ActionToggleStudyManager", newState);
    }
    if (StudyManager) {
        bool busy = false;
        for (int position : {0, 1, 3, 4, 7, 8, 9, 10, 11, 12, 14}) {
            busy = busy || (State && State->GetFlag(position));
        }
        StudyManager->SetVisible(!busy && State && State->DicomMode && newState && State->PatientActive);
    }
    allowChange = true;
}

void TRQComponentContainer::RQStatusBarExGetPanelHint(int panel, std::string& hint) const
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    // The level a battery panel shows (device -1: the bar's own panel);
    // without a status bar the hint stays.
    auto battery = [this, &hint](int device) {
        if (!StatusBar) {
            return;
        }
        int level = device < 0 ? StatusBar->GetBatteryStatus() : StatusBar->GetCaptureDeviceBatteryStatus(device);
        hint = Translate("Battery level") + " " + std::to_string(level) + " %";
    };
    switch (panel) {
    case 11:
        if (form) {
            hint = Translate(form->IsOriginalImage() ? "Original" : "Derived");
        }
        break;
    case 12:
        if (form) {
            hint = form->GetImageTypeText();
        }
        break;
    case 13:
        if (form) {
            int status = form->GetStoreStatus();
            if (status == 0) {
                hint = Translate("Unstored");
            } else if (status == 1) {
                hint = Translate("Stored");
            }
            // The commitment line is appended to the hint, so the store status has to be written
            // first. A store status other than 0 or 1 leaves the incoming hint in front of it.
            switch (form->GetCommitmentState()) {
            case 0:
            case 1:
                hint += "\r\n" + Translate("Not yet committed");
                break;
            case 2:
                hint += "\r\n" + Translate("Storage commitment successful");
                break;
            case 3:
                hint += "\r\n" + Translate("Storage commitment failed");
                break;
            default:
                break;
            }
        }
        break;
    case 14:
        battery(-1);
        break;
    case 22:
    case 25:
    case 28:
    case 31:
        // Every third panel from 22 on belongs to the next capture device: 22 gives device 0, 25
        // gives 1, 28 gives 2 and 31 gives 3.
        battery((panel - 22) / 3);
        break;
    default:
        break;
    }
}
