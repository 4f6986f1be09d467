/*
 * Turns the state of the full-mouth window into its caption, its set of enabled actions and the
 * image type a slot takes. Nothing is kept between calls, so the caller has to ask again whenever
 * a flag it passed has changed.
 */
#include "fullmouth/FMSFormRules.h"

#include "documents/FormActions.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

std::string MakeFMSCaption(bool hasSeries, const std::string& isoDate, const std::string& isoTime, bool readOnly)
{
    std::string caption = "FMS";
    if (!hasSeries) {
        return caption;
    }
    // Date and time are added independently, each with its own leading space, so one that gives no
    // display text leaves no gap.
    const std::string date = IsoDateTextToDisplayText(TrimText(isoDate));
    if (!date.empty()) {
        caption += " " + date;
    }
    const std::string time = IsoTimeTextToDisplayText(TrimText(isoTime));
    if (!time.empty()) {
        caption += " " + time;
    }
    if (readOnly) {
        caption += " - " + Translate("Read only");
    }
    return caption;
}

TRQFormActions FMSFormActions(const TRQFMSActionState& state)
{
    TRQFormActions actions;
    // Before initialisation the set goes back empty, which leaves every action off.
    if (!state.Initialized) {
        return actions;
    }
    auto set = [&actions](const char* name, bool on) {
        const int code = FormActionCode(name);
        // A negative code must be dropped before the cast, which would turn it into a huge index.
        if (code >= 0 && on) {
            actions.set(static_cast<std::size_t>(code));
        }
    };
    set("ActionSaveImage", !state.CaptureActive && state.SaveStatus != 2 && !state.ReadOnly);
    for (const char* name : {"ActionCopyToClipboard_View", "ActionExportFMSWindow", "ActionExportFMSImages",
                             "ActionQuickExport", "ActionStoreImage", "ActionPointTool"}) {
        set(name, true);
    }
    set("ActionImportToCurrentForm", state.PopupSlotExists && state.PopupSlotEmpty);
    // Extracting needs a filled slot and importing an empty one, so the two are never offered
    // together. Recapturing the selected image builds on the same condition and also needs a
    // running capture.
    const bool extract =
        state.PopupSlotExists && !state.PopupSlotEmpty && state.PopupViewFound && !state.PopupSeriesEditing;
    set("ActionExtractImageFromCurrentForm", extract);
    set("ActionExtractAndCloseImageFromCurrentForm", extract);
    set("ActionRecaptureLastImage", state.CaptureActive && state.LastCapturedShown && !state.LastCapturedEditing);
    set("ActionRecaptureSelectedImage", extract && state.CaptureActive);
    return actions;
}

TRQImageType AcceptedImageType(int slotType)
{
    // The cases are the TRQSlotType values 1 to 4; 0 and numbers outside the range, negative ones
    // included, end in the default.
    switch (slotType) {
    case 1:
        return rqitIntra;
    case 2:
        return rqitPanorama;
    case 3:
        return rqitCephalo;
    case 4:
        return rqitPhoto;
    default:
        return rqitUnknown;
    }
}
