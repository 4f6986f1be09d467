#pragma once
// The notice of reconstruction-task events: the events kept, those that pass
// the filters (patient, computer, kind) newest first, each as a block of text
// with its buttons, and the layout of the blocks in a borderless window whose
// bottom-right corner sits at an anchor point. The window (tomo_qt) paints
// what this model lays out; text sizes come from an injected measurer.

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "documents/DocumentTypes.h"
#include "settings/DateTimeConv.h"

// One task event.
struct TZQMRecoEventTaskInfo
{
    TDateTime EventTime = 0.0;
    std::string Info1;
    // 2: the reconstruction task was completed; 0 and 1 give an empty block.
    int EventKind = 0;
    std::string PatientGuid;
    std::string Info2;
    std::string Info3;
    std::string PatientName;
    TDateTime ProjectionSeriesTime = 0.0;
    std::string TaskComputer;
    int VTArea = 0;
};

// One block of the window.
struct TZQMRecoEventDisplayItem
{
    TZQMRecoEventTaskInfo Info;
    std::string Text;
    int ButtonCount = 0;
    std::array<std::string, 3> ButtonCaptions;
    TRQFormRect ItemRect;
    TRQFormRect TextRect;
    std::array<TRQFormRect, 3> ButtonRects;
};

// Text sizes: the height of a word-wrapped text in a width (text font), and
// the width of a button caption (button font).
struct TZQMRecoEventMeasurer
{
    std::function<int(const std::string& text, int width)> TextHeight;
    std::function<int(const std::string& caption)> CaptionWidth;
};

// The block's text and buttons (labels translated by the caller's translator).
void BuildRecoEventItem(TZQMRecoEventDisplayItem& item, const std::function<std::string(const std::string&)>& tr);

// Lays the blocks out top to bottom in the width; returns the height.
int LayoutRecoEventItems(std::vector<TZQMRecoEventDisplayItem>& items, int itemWidth,
                         const TZQMRecoEventMeasurer& measurer);

// Where the window goes: its bottom-right corner on the anchor.
TRQFormRect RecoEventFormBounds(TRQFormPoint anchor, int itemWidth, int height);

class TZQMRecoEventModel
{
public:
    // The settings of the notice (nothing in the program sets them).
    bool ShowEvents = true;
    bool ClearOnPatientChange = false;
    int MaxEventCount = 5;
    bool FilterByComputer = false;
    bool FilterByPatient = false;
    std::set<int> EventKinds{0, 1, 2};
    // This computer's name, compared with the events' TaskComputer.
    std::string ComputerName;

    // Visibility and the shown events after each refresh.
    std::function<void(bool visible, const std::vector<TZQMRecoEventTaskInfo>& shown)> OnRefresh;

    void AddTaskInfo(const TZQMRecoEventTaskInfo& info) { TaskInfos.push_back(info); }
    const std::vector<TZQMRecoEventTaskInfo>& GetTaskInfos() const { return TaskInfos; }
    void ClearTaskInfos() { TaskInfos.clear(); }
    // Drops the events that match.
    void RemoveTaskInfos(const std::function<bool(const TZQMRecoEventTaskInfo&)>& match)
    {
        std::erase_if(TaskInfos, match);
    }
    // Nothing for the same GUID; otherwise stores it (dropping every event
    // when ClearOnPatientChange is set) and refreshes.
    void SetPatientGuid(const std::string& guid);
    const std::string& GetPatientGuid() const { return PatientGuid; }
    // Sorts the events newest first, picks those that pass the filters, at
    // most MaxEventCount, and reports them.
    void RefreshEvents();
    bool IsVisible() const { return Visible; }
    const std::vector<TZQMRecoEventTaskInfo>& GetShown() const { return Shown; }

private:
    std::vector<TZQMRecoEventTaskInfo> TaskInfos;
    std::vector<TZQMRecoEventTaskInfo> Shown;
    std::string PatientGuid;
    bool Visible = false;
};
