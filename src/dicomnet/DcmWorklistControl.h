#pragma once
// The worklist control over DCMTK: a modality worklist C-FIND to the
// configured worklist node fills the item list; the worklist dialog selects
// items and hands them over; the statuses set on items are kept here per
// Study Instance UID and decide, with the ItemVisibility setting ("ShowAll",
// "HideOld", "HideOldStored"), which items the list offers.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmWorklist.h"

struct TDcmWorklistEntry {
    std::string Xml;  // the item's data set XML
    std::string StudyInstanceUid;
    std::string PatientName;
    std::string PatientId;
    std::string ScheduledDate;  // DICOM form yyyymmdd
    std::string ScheduledTime;
    std::string Description;
    std::string Modality;
};

class TDcmtkWorklistControl : public IDcmWorklistControl {
public:
    TDcmtkWorklistControl(std::function<TDcmNetSettings()> config, std::function<TDcmNetNode()> worklistNode);

    std::string ItemVisibility = "ShowAll";
    // Today as yyyymmdd (the tests fix it).
    std::function<std::string()> Today;

    int GetCount() override { return static_cast<int>(Visible.size()); }
    void SelectWorklistItem(int index) override;
    std::string GetStudyInstanceUID() override;
    void RequeryWorklist() override;
    bool IsUseWorklistData() override { return UseData; }
    bool GetDicomStream(std::vector<std::uint8_t>& stream) override;
    int NextSelectedItem() override;
    void SetStatus(int code) override;

    // ---- The dialog's side ----
    const std::vector<TDcmWorklistEntry>& GetEntries() const { return Visible; }
    // The user's choice: the selected rows and whether they are to be used.
    void SetSelection(const std::vector<int>& rows, bool use);
    int GetStatus(const std::string& studyInstanceUid) const;
    const std::string& GetLastError() const { return LastError; }
    // The network's answer without querying (the dialog queries through
    // RequeryWorklist off the window's thread via TDcmNetTask).
    bool Query(std::vector<TDcmWorklistEntry>& entries, std::string& details) const;
    void SetEntries(std::vector<TDcmWorklistEntry> entries);

private:
    void Filter();

    std::function<TDcmNetSettings()> Config;
    std::function<TDcmNetNode()> Node;
    std::vector<TDcmWorklistEntry> All;
    std::vector<TDcmWorklistEntry> Visible;
    std::vector<int> Selected;
    std::size_t SelectedPos = 0;
    int Current = -1;
    bool UseData = false;
    std::map<std::string, int> Statuses;
    std::string LastError;
};
