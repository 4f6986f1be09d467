/*
 * Queries a worklist server with C-FIND and keeps the answers as rows that the dialog can filter
 * and select. Query collects the answers in a network task, SetEntries stores them in All, and
 * Filter copies the rows to show into Visible. Selected and Current are indexes into Visible, so
 * each Filter call resets them. Statuses are kept apart by study UID and so outlast a new query.
 */
#include "dicomnet/DcmWorklistControl.h"

#include <ctime>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcsequen.h"

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomnet/DcmNetTask.h"
#include "dicomnet/DcmtkNet.h"

namespace {
std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // Same YYYYMMDD form as a DICOM date, so that Filter can compare the two as text.
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

void BuildQuery(DcmDataset& query)
{
    // An empty value matches everything in C-FIND and asks for the attribute to be returned. The
    // query thus narrows nothing down; rows are hidden later by Filter.
    for (const DcmTagKey& key :
         {DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex, DCM_StudyInstanceUID,
          DCM_AccessionNumber, DCM_RequestedProcedureDescription, DCM_RequestedProcedureID, DCM_ReferringPhysicianName})
        query.putAndInsertString(key, "");
    DcmItem* step = nullptr;
    // The value -2 tells DCMTK to append a new item. The step attributes have to sit inside it,
    // not at the top level.
    if (query.findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2).good() && step) {
        for (const DcmTagKey& key : {DCM_Modality, DCM_ScheduledStationAETitle, DCM_ScheduledProcedureStepStartDate,
                                     DCM_ScheduledProcedureStepStartTime, DCM_ScheduledProcedureStepDescription,
                                     DCM_ScheduledProcedureStepID, DCM_ScheduledPerformingPhysicianName})
            step->putAndInsertString(key, "");
    }
}

// False when the answer's data set XML does not read back whole.
bool EntryOf(const std::string& xml, TDcmWorklistEntry& entry)
{
    entry = TDcmWorklistEntry();
    entry.Xml = xml;
    tXmlTreeNodePtr root(new CXmlTreeNode);
    if (!root->ParseXml(xml))
        return false;
    TDcmXmlInfo data(root);
    entry.StudyInstanceUid = data.GetTagValue({0x0020, 0x000D});
    entry.PatientName = data.GetTagValue({0x0010, 0x0010});
    entry.PatientId = data.GetTagValue({0x0010, 0x0020});
    // Only the first step is read. An answer without one is still an entry, and its empty date
    // never counts as old.
    if (data.OpenSequence(false, {0x0040, 0x0100}) && data.OpenNextItem(false)) {
        entry.ScheduledDate = data.GetTagValue({0x0040, 0x0002});
        entry.ScheduledTime = data.GetTagValue({0x0040, 0x0003});
        entry.Description = data.GetTagValue({0x0040, 0x0007});
        entry.Modality = data.GetTagValue({0x0008, 0x0060});
    }
    return true;
}
}  // namespace

TDcmtkWorklistControl::TDcmtkWorklistControl(std::function<TDcmNetSettings()> config,
                                             std::function<TDcmNetNode()> worklistNode)
    : Config(std::move(config)), Node(std::move(worklistNode))
{
}

bool TDcmtkWorklistControl::Query(std::vector<TDcmWorklistEntry>& entries, std::string& details) const
{
    entries.clear();
    const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    const TDcmNetNode node = Node ? Node() : TDcmNetNode();
    // Shared with the task, which can go on after a cancel has let Query return; locals captured
    // by reference would be gone by then. Settings and node are copied into it for the same
    // reason.
    auto answers = std::make_shared<std::vector<std::string>>();
    auto error = std::make_shared<std::string>();
    auto stopped = std::make_shared<bool>(false);
    const auto outcome =
        TDcmNetTask::Execute("Worklist", [config, node, answers, error, stopped](const std::atomic<bool>& cancelled) {
        DcmDataset query;
        BuildQuery(query);
        const TDcmNetStatus status = DcmtkFind(config, node, UID_FINDModalityWorklistInformationModel, query,
                                               *answers, &cancelled, stopped.get());
        *error = status.Details;
        return status.Ok;
    });
    // A cancelled query still writes its answers: they are left to it.
    details = outcome == TDcmNetTask::eOutcome::Cancelled ? std::string() : *error;
    if (outcome != TDcmNetTask::eOutcome::Succeeded)
        return false;
    // An answer is an entry only when its data set XML reads back whole.
    for (const std::string& xml : *answers) {
        TDcmWorklistEntry entry;
        if (!EntryOf(xml, entry)) {
            // One unreadable answer discards the whole result, so the caller does not get a
            // partial list.
            entries.clear();
            details = "C-FIND: an answer could not be read";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    // This is still a success: details holds a notice here, so text in it does not by itself mean
    // failure.
    if (*stopped)
        details = "The query was stopped after " + std::to_string(kMaxDcmFindAnswers) +
                  " answers; the others were not kept.";
    return true;
}

void TDcmtkWorklistControl::RequeryWorklist()
{
    std::vector<TDcmWorklistEntry> entries;
    // A failed or cancelled query leaves the present rows and selection alone. LastError is
    // rewritten each time, and is empty after a cancel.
    if (Query(entries, LastError))
        SetEntries(std::move(entries));
}

void TDcmtkWorklistControl::SetEntries(std::vector<TDcmWorklistEntry> entries)
{
    All = std::move(entries);
    Filter();
}

void TDcmtkWorklistControl::Filter()
{
    Visible.clear();
    const std::string today = Today ? Today() : TodayText();
    for (const auto& entry : All) {
        // With today as 20240305, an entry of 20240304 is old and one of 20240305 is not. HideOld
        // drops each old row, HideOldStored only those whose status is 2, and other settings show
        // all.
        const bool old = !entry.ScheduledDate.empty() && entry.ScheduledDate < today;
        if (ItemVisibility == "HideOld" && old)
            continue;
        if (ItemVisibility == "HideOldStored" && old && GetStatus(entry.StudyInstanceUid) == 2)
            continue;
        Visible.push_back(entry);
    }
    Selected.clear();
    SelectedPos = 0;
    Current = -1;
    UseData = false;
}

void TDcmtkWorklistControl::SetSelection(const std::vector<int>& rows, bool use)
{
    Selected.clear();
    // Rows outside Visible are dropped: with five rows, {1, 9, 3} becomes {1, 3} and Current is 1.
    // If none is left, UseData stays false whatever use says.
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(Visible.size()))
            Selected.push_back(row);
    SelectedPos = 0;
    Current = Selected.empty() ? -1 : Selected.front();
    UseData = use && !Selected.empty();
}

void TDcmtkWorklistControl::SelectWorklistItem(int index)
{
    // Moves only Current; Selected and SelectedPos stay, so NextSelectedItem goes on from its own
    // position.
    Current = (index >= 0 && index < static_cast<int>(Visible.size())) ? index : -1;
}

std::string TDcmtkWorklistControl::GetStudyInstanceUID()
{
    return Current >= 0 ? Visible[static_cast<std::size_t>(Current)].StudyInstanceUid : std::string();
}

bool TDcmtkWorklistControl::GetDicomStream(std::vector<std::uint8_t>& stream)
{
    if (Current < 0)
        return false;
    return DcmStreamFromXml(Visible[static_cast<std::size_t>(Current)].Xml, stream);
}

int TDcmtkWorklistControl::NextSelectedItem()
{
    // Written as an addition because size() - 1 would wrap around on an empty selection.
    if (SelectedPos + 1 >= Selected.size())
        return 0;
    ++SelectedPos;
    Current = Selected[SelectedPos];
    return 1;
}

void TDcmtkWorklistControl::SetStatus(int code)
{
    const std::string uid = GetStudyInstanceUID();
    // The status is only recorded here; the visible rows change at the next Filter call.
    if (!uid.empty())
        Statuses[uid] = code;
}

int TDcmtkWorklistControl::GetStatus(const std::string& studyInstanceUid) const
{
    const auto it = Statuses.find(studyInstanceUid);
    // Unknown studies give -1, since 0 is itself a status code.
    return it == Statuses.end() ? -1 : it->second;
}
