/*
 * Each row is a snapshot of its study record: SetStudy and Refresh compute the status number,
 * default flag, worklist count and hint, and a later change to the record shows only after one of
 * them runs again. The list keeps the study pointers and the rows in two containers, which Build
 * and Add fill together. Lookups compare GUID texts; FindStudy goes through the study pointers,
 * while FindRow, RefreshByGuid and UpdateStudy go through the rows.
 */
#include "patients/StudyRows.h"

#include "database/StudyFunctions.h"
#include "settings/ValueConversions.h"

int StudyStatusNumber(const std::string& word)
{
    if (SameTextIgnoringCase(word, "verified")) {
        return 4;
    }
    if (SameTextIgnoringCase(word, "stored")) {
        return 3;
    }
    if (SameTextIgnoringCase(word, "captured")) {
        return 2;
    }
    return 1;
}

std::string StudyGuidText(const TStudyPtr& study) { return study.Get() ? study->GetGuid().GetString() : std::string(); }

bool SameGuidText(const std::string& a, const std::string& b) { return SameTextIgnoringCase(a, b); }

TRQStudyInfoContainer::TRQStudyInfoContainer(TRQStudyHintBuilder builder, const TStudyPtr& study)
    : HintBuilder(std::move(builder))
{
    SetStudy(study);
}

void TRQStudyInfoContainer::SetStudy(const TStudyPtr& study)
{
    Study = study;
    // Cleared before Refresh reads the new record, so nothing of the former study stays in the row
    // if that reading throws.
    Status = 0;
    IsDefault = false;
    WorklistItemCount = 0;
    HintText.clear();
    Refresh();
}

void TRQStudyInfoContainer::ReadStatus()
{
    // A row without a study passes an empty word and gets 1, so Status is 0 only until the first
    // read.
    Status = static_cast<std::uint8_t>(StudyStatusNumber(Study.Get() ? Study->GetValue("status") : std::string()));
}

void TRQStudyInfoContainer::Refresh()
{
    ReadStatus();
    IsDefault = Study.Get() && IsDefaultStudy(Study);
    WorklistItemCount = 0;
    if (Study.Get()) {
        tXmlTreeNodePtr items = Study->GetXmlNode().GetChild("worklist_items");
        if (items.Get()) {
            WorklistItemCount = static_cast<int>(items->GetMatchingChildren("worklist_item").size());
        }
    }
    // The hint comes last because the builder receives the row itself and may use the status,
    // default flag and count set above. Without a builder the hint stays empty.
    HintText.clear();
    if (HintBuilder) {
        HintBuilder(*this, HintText, Study);
    }
}

void TRQStudyInfoContainerList::Build(TStudyList studies)
{
    // The studies arrive by value, so a caller may even pass this list's own Studies(): the copy
    // exists before Clear empties the original.
    Clear();
    studies_ = std::move(studies);
    for (const TStudyPtr& study : studies_) {
        rows_.push_back(std::make_unique<TRQStudyInfoContainer>(builder_, study));
    }
}

TRQStudyInfoContainer* TRQStudyInfoContainerList::Items(int index) const
{
    return index >= 0 && index < Count() ? rows_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TRQStudyInfoContainerList::SetHintBuilder(TRQStudyHintBuilder builder)
{
    builder_ = std::move(builder);
    // Rows hold their own copy of the builder, so it has to be handed to each one, and Refresh
    // then rebuilds the hint.
    for (auto& row : rows_) {
        row->HintBuilder = builder_;
        row->Refresh();
    }
}

void TRQStudyInfoContainerList::Clear()
{
    // The hint builder is kept, so rows built afterwards still get their hints.
    rows_.clear();
    studies_.clear();
}

bool TRQStudyInfoContainerList::Assign(const TRQStudyInfoContainerList& other)
{
    if (&other == this) {
        // Assigning a list to itself keeps what it has.
        return true;
    }
    Clear();
    studies_ = other.studies_;
    // Rows are cloned with their values as they stand; neither Refresh nor the hint builder runs.
    for (const auto& row : other.rows_) {
        rows_.push_back(std::make_unique<TRQStudyInfoContainer>(*row));
    }
    builder_ = other.builder_;
    return true;
}

bool TRQStudyInfoContainerList::Add(const TStudyPtr& study)
{
    studies_.push_back(study);
    rows_.push_back(std::make_unique<TRQStudyInfoContainer>(builder_, study));
    return true;
}

bool TRQStudyInfoContainerList::RemoveByGuid(const std::string& guid)
{
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (SameGuidText(StudyGuidText((*it)->Study), guid)) {
            // The address is taken before erase destroys the row, and it serves only for comparing
            // with the entries of studies_.
            CStudy* record = (*it)->Study.Get();
            rows_.erase(it);
            studies_.remove_if([record](const TStudyPtr& s) { return s.Get() == record; });
            return true;
        }
    }
    return false;
}

bool TRQStudyInfoContainerList::Delete(int index)
{
    if (index < 0 || index >= Count()) {
        return false;
    }
    rows_.erase(rows_.begin() + index);
    return true;
}

bool TRQStudyInfoContainerList::FindStudy(const std::string& guid, TStudyPtr& study) const
{
    // An unsuccessful search leaves the caller with a null study. The loop has no early exit, so
    // the last of several matches wins, whereas FindRow returns the first.
    study.Reset();
    bool found = false;
    for (const TStudyPtr& s : studies_) {
        if (SameGuidText(StudyGuidText(s), guid)) {
            study = s;
            found = true;
        }
    }
    return found;
}

// The list keeps ownership. The pointer survives further Add calls, since rows are allocated
// singly, but not the removal of its row or a Clear.
TRQStudyInfoContainer* TRQStudyInfoContainerList::FindRow(const std::string& guid) const
{
    for (const auto& row : rows_) {
        if (SameGuidText(StudyGuidText(row->Study), guid)) {
            return row.get();
        }
    }
    return nullptr;
}

bool TRQStudyInfoContainerList::RefreshByGuid(const std::string& guid)
{
    bool any = false;
    for (auto& row : rows_) {
        if (SameGuidText(StudyGuidText(row->Study), guid)) {
            row->Refresh();
            any = true;
        }
    }
    return any;
}

bool TRQStudyInfoContainerList::UpdateStudy(const TStudyPtr& study)
{
    const std::string guid = StudyGuidText(study);
    bool any = false;
    for (auto& row : rows_) {
        if (SameGuidText(StudyGuidText(row->Study), guid)) {
            row->SetStudy(study);
            any = true;
        }
    }
    return any;
}
