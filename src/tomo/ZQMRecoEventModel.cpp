/*
 * Picks the reconstruction events to show and turns each into a block of text with button
 * rectangles. SetPatientGuid leads to RefreshEvents, which sorts the kept events, filters them
 * into Shown and hands the result to OnRefresh. The display functions stand apart from the model:
 * BuildRecoEventItem has to fill text and captions before LayoutRecoEventItems measures them.
 */
#include "tomo/ZQMRecoEventModel.h"

#include <algorithm>
#include <cmath>

#include "metadata/VTImageArea.h"

void BuildRecoEventItem(TZQMRecoEventDisplayItem& item, const std::function<std::string(const std::string&)>& tr)
{
    // Old content goes first, so an item built again with a kind other than 2 ends up without text
    // or buttons.
    item.Text.clear();
    item.ButtonCount = 0;
    item.ButtonCaptions = {};
    if (item.Info.EventKind != 2) {
        return;
    }
    std::vector<std::string> parts;
    parts.push_back(tr("VT reconstruction task was completed."));
    if (!item.Info.PatientName.empty()) {
        parts.push_back(tr("Patient name:") + " " + item.Info.PatientName);
    }
    // The whole part is the day and the fraction the time of day: 45000.75 splits into 45000 and
    // 0.75, which is 18:00.
    const double day = std::floor(item.Info.ProjectionSeriesTime);
    parts.push_back(tr("VT projection series date:") + " " + DateToDisplayText(day));
    parts.push_back(tr("VT projection series time:") + " " + TimeToDisplayText(item.Info.ProjectionSeriesTime - day));
    if (item.Info.VTArea != 0) {
        parts.push_back(tr("VT area:") + " " + tr(VTImageAreaToText(item.Info.VTArea)));
    }
    parts.push_back("");
    parts.push_back(tr("Do you want to open slice images now?"));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        item.Text += (i ? "\r\n" : "") + parts[i];
    }
    item.ButtonCount = 2;
    item.ButtonCaptions = {tr("Yes"), tr("No"), ""};
}

int LayoutRecoEventItems(std::vector<TZQMRecoEventDisplayItem>& items, int itemWidth,
                         const TZQMRecoEventMeasurer& measurer)
{
    int y = 0;
    for (TZQMRecoEventDisplayItem& item : items) {
        const int textHeight = measurer.TextHeight ? measurer.TextHeight(item.Text, itemWidth - 12) : 0;
        // 12 is the margin of 6 above and below, 28 the gap of 8 plus a button of 20. Text 40 high
        // gives 80: text 6 to 46, buttons 54 to 74.
        int height = textHeight + 12 + (item.ButtonCount > 0 ? 28 : 0);
        height = std::max(height, 10);
        item.ItemRect = {0, y, itemWidth, y + height};
        item.TextRect = {item.ItemRect.Left + 6, item.ItemRect.Top + 6, item.ItemRect.Right - 6,
                         item.ItemRect.Top + 6 + textHeight};
        item.ButtonRects = {};
        if (item.ButtonCount > 0) {
            const int n = item.ButtonCount;
            int widest = 0;
            for (int b = 0; b < n; ++b) {
                widest = std::max(widest, measurer.CaptionWidth ? measurer.CaptionWidth(item.ButtonCaptions[b]) : 0);
            }
            const int blockWidth = item.ItemRect.Width();
            int width = std::max(widest + 8, 40);
            // The cap comes after the minimum of 40, so a narrow block may get smaller buttons.
            // Two buttons in a width of 200 get at most (200 - 12 - 6) / 2 = 91.
            width = std::min(width, (blockWidth - 12 - 6 * (n - 1)) / n);
            const int left = item.ItemRect.Left + (blockWidth - n * width - 6 * (n - 1)) / 2;
            const int top = item.TextRect.Bottom + 8;
            for (int b = 0; b < n; ++b) {
                const int x = left + b * (width + 6);
                item.ButtonRects[b] = {x, top, x + width, top + 20};
            }
        }
        y = item.ItemRect.Bottom;
    }
    return y;
}

TRQFormRect RecoEventFormBounds(TRQFormPoint anchor, int itemWidth, int height)
{
    return {anchor.x - itemWidth, anchor.y - height, anchor.x, anchor.y};
}

void TZQMRecoEventModel::SetPatientGuid(const std::string& guid)
{
    if (guid == PatientGuid) {
        return;
    }
    PatientGuid = guid;
    if (ClearOnPatientChange) {
        ClearTaskInfos();
    }
    RefreshEvents();
}

// Adding, removing or clearing events leaves Shown and Visible unchanged until this runs.
void TZQMRecoEventModel::RefreshEvents()
{
    // Sorting has to precede the trimming below, which cuts from the end and so drops the oldest.
    // Events of equal time keep their order.
    std::stable_sort(TaskInfos.begin(), TaskInfos.end(),
                     [](const TZQMRecoEventTaskInfo& a, const TZQMRecoEventTaskInfo& b) {
                         return a.EventTime > b.EventTime;
                     });
    Shown.clear();
    if (ShowEvents) {
        for (const TZQMRecoEventTaskInfo& info : TaskInfos) {
            const bool patient = !FilterByPatient || info.PatientGuid == PatientGuid;
            const bool computer = !FilterByComputer || info.TaskComputer == ComputerName;
            const bool kind = info.EventKind >= 0 && info.EventKind <= 2 && EventKinds.count(info.EventKind) != 0;
            if (patient && computer && kind) {
                Shown.push_back(info);
            }
        }
        while (static_cast<int>(Shown.size()) > std::max(MaxEventCount, 0)) {
            Shown.pop_back();
        }
    }
    Visible = !Shown.empty();
    if (OnRefresh) {
        OnRefresh(Visible, Shown);
    }
}
