#pragma once
// The choice of the archive medium a series is restored from, without its
// window: the records offered, the check box "Do not copy image back to
// database" and what "Restore" and "Restore from" make of the user's choice.

#include <string>
#include <vector>

// One archive medium of a series: its GUID, where its files were written,
// its label and when it was made.
struct TRQMediaRecord {
    std::string Guid;
    std::string Path;
    std::string Label;
    std::string Created;
    bool operator==(const TRQMediaRecord&) const = default;
};

class TRQRestoreMediaSelection {
public:
    std::vector<TRQMediaRecord> MediaList;
    bool ShowCopySelection = false;
    bool OpenOnly = false;
    // Results: kept until the next successful choice.
    TRQMediaRecord SelectedMedium;
    std::string AlternativeFolder;

    enum TAnswer {
        // No row is selected: "Media must be selected." and the form stays.
        aNoSelection = 0,
        // The folder browser was cancelled: nothing changes, the form stays.
        aStay = 1,
        // The choice is taken: the form closes with OK.
        aChosen = 2,
    };
    // "Restore": row is the selected row (-1 none), doNotCopy the check box.
    TAnswer Restore(int row, bool doNotCopy);
    // "Restore from" once the browser has answered (empty: cancelled).
    TAnswer RestoreFrom(int row, bool doNotCopy, const std::string& folder);
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(MediaList.size()); }

    static const char* NoSelectionMessage() { return "Media must be selected."; }
};
