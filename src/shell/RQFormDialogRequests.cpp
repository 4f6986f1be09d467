// The form manager's answers to the document forms' dialog, preset, scout,
// print, capture-region and settings requests. Each is passed to the event
// the container answers; an unassigned event gives the neutral answer.

#include "shell/RQFormManager.h"

#include "coretal/XmlTreeNode.h"

namespace {

// A fresh node holding a copy of the node's XML (an empty node for none).
CSafePtr<CXmlTreeNode> CopyOfNode(const CSafePtr<CXmlTreeNode>& node)
{
    CSafePtr<CXmlTreeNode> copy(new CXmlTreeNode());
    if (node.Get()) {
        // Going through the XML text gives the copy nodes of its own, so later changes to one tree
        // do not reach the other.
        copy->ParseXml(node->GetXml());
    }
    return copy;
}

}  // namespace

// Common path of the three requests below, which differ only in the mode they pass: 0 for the save
// dialog, 1 for the image information and 2 for the notes.
void TRQFormManager::ShowSaveDialog(int mode, bool& accepted, bool& changed, const CSafePtr<CImageSeries>& series)
{
    changed = false;
    accepted = OnExecuteSaveDialog ? OnExecuteSaveDialog(mode, series, changed) : false;
    // A handler may set changed and still refuse; clearing it here keeps the rule that changed is
    // true only together with accepted.
    if (!accepted) {
        changed = false;
    }
}

void TRQFormManager::FormShowImageInfo(IRQDocumentForm* sender, bool& accepted, bool& changed,
                                       const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    ShowSaveDialog(1, accepted, changed, series);
}

void TRQFormManager::FormEditNotes(IRQDocumentForm* sender, bool& accepted, bool& changed,
                                   const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    ShowSaveDialog(2, accepted, changed, series);
}

void TRQFormManager::FormShowSaveDialog(IRQDocumentForm* sender, bool& accepted, bool& changed,
                                        const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    ShowSaveDialog(0, accepted, changed, series);
}

void TRQFormManager::FormSelectImplant(IRQDocumentForm* sender, CSafePtr<CXmlTreeNode>& implant, bool& accepted)
{
    (void)sender;
    // The dialog works on a copy: the form's node changes only on OK.
    CSafePtr<CXmlTreeNode> working = CopyOfNode(implant);
    accepted = OnExecuteImplantDialog ? OnExecuteImplantDialog(working) : false;
    if (accepted) {
        // The form receives a second copy, so a handler that kept the working node cannot alter
        // the form's node afterwards.
        implant = CopyOfNode(working);
    } else if (implant.Get()) {
        implant->ClearContent();
    }
}

void TRQFormManager::FormGetImagePresetType(IRQDocumentForm* sender, int& presetType, bool& found,
                                            const CSafePtr<CImage>& image)
{
    (void)sender;
    found = false;
    presetType = 0;
    if (OnGetImagePresetType) {
        OnGetImagePresetType(image, presetType, found);
    }
    if (!found) {
        presetType = 0;
    }
}

void TRQFormManager::FormGetImagePreset(IRQDocumentForm* sender, int preset, bool& found, TRQImagePresetValues& values,
                                        const CSafePtr<CImage>& image)
{
    (void)sender;
    found = false;
    // The answer starts from the caller's values, so a handler may fill in just some of them. It
    // reaches the caller only when found is set; otherwise values keeps what it held.
    TRQImagePresetValues answer = values;
    if (OnGetImagePreset) {
        OnGetImagePreset(image, preset, found, answer);
    }
    if (found) {
        values = answer;
    }
}

void TRQFormManager::FormGetScoutOptions(IRQDocumentForm* sender, bool& measurements, bool& locks, bool& bookmarks)
{
    (void)sender;
    // All three are cleared before the event, so the handler needs to write only the options that
    // are on.
    measurements = false;
    locks = false;
    bookmarks = false;
    if (OnGetScoutOptions) {
        OnGetScoutOptions(measurements, locks, bookmarks);
    }
}

void TRQFormManager::FormGetFMSPrintSettings(IRQDocumentForm* sender, int& imageSize, bool& handled,
                                             unsigned& background)
{
    (void)sender;
    // Only handled is reset here. Image size and background keep what the caller passed in unless
    // the handler writes them, so the caller must set them beforehand or check handled.
    handled = false;
    if (OnGetFMSPrintSettings) {
        OnGetFMSPrintSettings(imageSize, handled, background);
    }
}

void TRQFormManager::FormSetCaptureRegion(IRQDocumentForm* sender, int region)
{
    (void)sender;
    if (OnSetCaptureRegion) {
        OnSetCaptureRegion(region);
    }
}

void TRQFormManager::FormGetDefaultSliceThickness(IRQDocumentForm* sender, int& thickness, bool& handled,
                                                  const CSafePtr<CImageSeries>& series)
{
    (void)sender;
    (void)series;
    // The series is not passed on to the event. Thickness keeps the caller's value when nothing
    // handles the request.
    handled = false;
    if (OnGetDefaultSliceThickness) {
        OnGetDefaultSliceThickness(thickness, handled);
    }
}

void TRQFormManager::FormIsDatabaseConnected(IRQDocumentForm* sender, bool& connected)
{
    (void)sender;
    connected = OnIsDatabaseConnected ? OnIsDatabaseConnected() : false;
}

void TRQFormManager::FormGetPseudoColorMap(IRQDocumentForm* sender, CSafePtr<CColorMap>& colorMap)
{
    // There is no found flag: with no handler, the map the caller passed in stays as it was.
    if (OnGetPseudoColorMap) {
        OnGetPseudoColorMap(sender, colorMap);
    }
}
