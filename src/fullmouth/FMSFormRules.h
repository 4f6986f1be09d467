#pragma once
// The rules of the full-mouth series window that depend on its state only:
// its caption, the actions it offers, and which image type a slot accepts.

#include <string>

#include "controls/FormActions.h"
#include "metadata/ImageEnums.h"

// "FMS", the series' date and time in the display form when they read, and
// " - Read only" (translated) for a read-only series. No series: "FMS".
std::string MakeFMSCaption(bool hasSeries, const std::string& isoDate, const std::string& isoTime, bool readOnly);

// What the action rules read of the window.
struct TRQFMSActionState {
    bool Initialized = false;
    bool CaptureActive = false;
    bool ReadOnly = false;
    // GetSaveStatus: 0 unsaved, 1 changed, 2 saved.
    int SaveStatus = 2;
    // The slot of the last right-button release.
    bool PopupSlotExists = false;
    bool PopupSlotEmpty = false;
    bool PopupViewFound = false;
    bool PopupSeriesEditing = false;
    // The series of the last captured image is shown and not open elsewhere.
    bool LastCapturedShown = false;
    bool LastCapturedEditing = false;
};

TRQFormActions FMSFormActions(const TRQFMSActionState& state);

// The image type a slot of the type accepts; rqitUnknown (any) for an
// undefined slot.
TRQImageType AcceptedImageType(int slotType);
