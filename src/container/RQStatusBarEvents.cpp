// The status bar's progress display and the store-status popup of its
// store-status panel.

#include "container/RQComponentContainer.h"

#include "controls/MainStatusBarModel.h"
#include "controls/ProgressValues.h"

// Shows running progress in the status bar and opens a popup of store-status actions when its
// panel is clicked. A change in the progress container reaches UpdateProgressBar through OnChange;
// it reads ProgressInfo, which points to the object that OwnProgressInfo keeps alive. Clicks have
// no menu to show until CreateStoreStatusPopup has run.
void TRQComponentContainer::CreateProgressInfoContainer()
{
    OwnProgressInfo = std::make_unique<TRQProgressInfoContainer>();
    OwnProgressInfo->OnChange = [this](TRQProgressInfoContainer*) { ProgressInfoChange(); };
    ProgressInfo = OwnProgressInfo.get();
}

void TRQComponentContainer::ProgressInfoChange() { UpdateProgressBar(); }

void TRQComponentContainer::UpdateProgressBar()
{
    if (!StatusBar) {
        return;
    }
    // With nothing in progress the bar is hidden and set back to 0, so no old position is left in
    // it.
    if (!ProgressInfo || ProgressInfo->GetCount() <= 0) {
        StatusBar->SetProgressBarVisible(false);
        StatusBar->SetProgressBarPos(0);
        return;
    }
    StatusBar->SetProgressBarVisible(true);
    StatusBar->SetProgressBarPos(ProgressInfo->GetMaxProgress());
    if (OnRepaintStatusBar) {
        OnRepaintStatusBar();
    }
}

void TRQComponentContainer::CreateStoreStatusPopup(IRQPopupMenu* popup)
{
    // A null popup is stored too, which turns the click handler's menu off.
    StoreStatusPopup = popup;
    if (!popup) {
        return;
    }
    popup->Clear();
    for (const char* name : {"ActionImageStored", "ActionImageNotStored"}) {
        if (TRQAction* action = FindAction(name)) {
            popup->AddAction(action);
        }
    }
}

void TRQComponentContainer::RQStatusBarExStatusBarClick(int button, int x, int y, int panel)
{
    if (panel != 13 || (button != kStatusBarLeftButton && button != kStatusBarRightButton)) {
        return;
    }
    if (StoreStatusPopup && OnPopupStoreStatus) {
        OnPopupStoreStatus(StoreStatusPopup, x, y);
    }
}
