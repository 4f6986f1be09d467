/*
 * Checks a restore choice completely before storing any of it, so a refused call leaves the
 * previous result intact.
 */
#include "options/RestoreMediaSelection.h"

TRQRestoreMediaSelection::TAnswer TRQRestoreMediaSelection::Restore(int row, bool doNotCopy)
{
    if (!ValidRow(row))
        return aNoSelection;
    OpenOnly = doNotCopy;
    SelectedMedium = MediaList[static_cast<std::size_t>(row)];
    // Drops the folder of an earlier RestoreFrom, which would otherwise accompany this medium.
    AlternativeFolder.clear();
    return aChosen;
}

TRQRestoreMediaSelection::TAnswer TRQRestoreMediaSelection::RestoreFrom(int row, bool doNotCopy,
                                                                        const std::string& folder)
{
    // Row comes first: -1 with an empty folder gives aNoSelection, not aStay.
    if (!ValidRow(row))
        return aNoSelection;
    if (folder.empty())
        return aStay;
    OpenOnly = doNotCopy;
    SelectedMedium = MediaList[static_cast<std::size_t>(row)];
    AlternativeFolder = folder;
    return aChosen;
}
