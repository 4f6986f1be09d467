#pragma once
// The rows of the study manager: one per study of the current patient, with
// what the study list draws, sorts and enables by (status number, default
// flag, worklist item count) and the row's hint text.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/Study.h"

class TRQStudyInfoContainer;

using TStudyPtr = CSafePtr<CStudy>;
using TStudyList = std::list<TStudyPtr>;
// Builds a row's hint text (may stay unset).
using TRQStudyHintBuilder =
    std::function<void(TRQStudyInfoContainer& row, std::string& hint, const TStudyPtr& study)>;

// The status number of a status word: "verified" 4, "stored" 3, "captured" 2,
// anything else (also "waiting" and the empty word) 1; without regard to case.
int StudyStatusNumber(const std::string& word);
// The GUID text of a study; "" for none.
std::string StudyGuidText(const TStudyPtr& study);
// GUID texts compare without regard to letter case.
bool SameGuidText(const std::string& a, const std::string& b);

class TRQStudyInfoContainer {
public:
    TRQStudyInfoContainer(TRQStudyHintBuilder builder, const TStudyPtr& study);
    TRQStudyInfoContainer(const TRQStudyInfoContainer& other) = default;
    TRQStudyInfoContainer& operator=(const TRQStudyInfoContainer&) = delete;

    TStudyPtr Study;
    std::uint8_t Status = 0;
    bool IsDefault = false;
    int WorklistItemCount = 0;
    std::string HintText;
    TRQStudyHintBuilder HintBuilder;

    void SetStudy(const TStudyPtr& study);
    void ReadStatus();
    void Refresh();
};

class TRQStudyInfoContainerList {
public:
    TRQStudyInfoContainerList() = default;
    TRQStudyInfoContainerList(const TRQStudyInfoContainerList&) = delete;
    TRQStudyInfoContainerList& operator=(const TRQStudyInfoContainerList&) = delete;

    void Build(TStudyList studies);
    int Count() const { return static_cast<int>(rows_.size()); }
    // Null outside 0 .. Count - 1.
    TRQStudyInfoContainer* Items(int index) const;
    void SetHintBuilder(TRQStudyHintBuilder builder);
    const TRQStudyHintBuilder& GetHintBuilder() const { return builder_; }
    void Clear();
    bool Assign(const TRQStudyInfoContainerList& other);
    bool Add(const TStudyPtr& study);
    bool RemoveByGuid(const std::string& guid);
    bool Delete(int index);
    bool FindStudy(const std::string& guid, TStudyPtr& study) const;
    TRQStudyInfoContainer* FindRow(const std::string& guid) const;
    bool RefreshByGuid(const std::string& guid);
    bool UpdateStudy(const TStudyPtr& study);
    const TStudyList& Studies() const { return studies_; }

private:
    TStudyList studies_;
    std::vector<std::unique_ptr<TRQStudyInfoContainer>> rows_;
    TRQStudyHintBuilder builder_;
};
