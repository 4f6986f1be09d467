#pragma once
// The full workstation's small dialogs, retrieve-status notifier, monitor
// test, full-screen viewer, restore-media selector and simple image dialog.
// The viewer does not fill these creators (its actions for them stay
// disabled, and it has no panorama selector); a workstation build or a test
// adds them beside the viewer's own.

#include <string>

struct TRQComponentCreators;

// What the owner gives the dialogs: the texts of the two information
// dialogs and the image folder the system information reports on.
struct TRQWorkstationDialogValues {
    std::string ContactInfo;
    std::string LegalInfo;
    std::string DatabasePath;
};

void FillWorkstationDialogCreators(TRQComponentCreators& creators, const TRQWorkstationDialogValues& texts);
