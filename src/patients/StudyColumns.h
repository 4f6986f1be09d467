#pragma once
// The column set of the study manager's list: which study attributes show,
// in which order and width, and which column sorts in which direction. Read
// from the settings value "studymanager_columns" (an XML element).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dicom/DicomVR.h"

enum TRQStudyManagerColumnType : std::uint8_t { sctUnknown = 0, sctStdTag = 1, sctStatus = 2, sctWorklistItems = 3 };

class TRQStudyManagerColumnList;

class TRQStudyManagerColumn {
public:
    explicit TRQStudyManagerColumn(TRQStudyManagerColumnList* owner);
    TRQStudyManagerColumn(TRQStudyManagerColumnList* owner, const TRQStudyManagerColumn& other);

    TRQStudyManagerColumnType Type = sctStdTag;
    std::string Caption;
    int Width = 50;
    std::uint16_t Group = 0;
    std::uint16_t Element = 0;

    bool GetVisible() const { return visible_; }
    // On a change stores the flag and tells the owner list.
    void SetVisible(bool visible);
    // The tag's value representation in the dictionary; false for unknown tags.
    bool GetTagVR(TDicomVR& vr) const;

private:
    friend class TRQStudyManagerColumnList;
    TRQStudyManagerColumnList* owner_;
    bool visible_ = false;
};

class TRQStudyManagerColumnList {
public:
    TRQStudyManagerColumnList() = default;
    TRQStudyManagerColumnList(const TRQStudyManagerColumnList&) = delete;
    TRQStudyManagerColumnList& operator=(const TRQStudyManagerColumnList&) = delete;

    int SortColumn = 0;
    bool SortAscending = true;

    void SetXml(const std::string& text);
    // The set as the settings value (the same XML).
    std::string GetXml() const;
    int GetCount() const { return static_cast<int>(columns_.size()); }
    int GetVisibleCount() const;
    TRQStudyManagerColumn* GetColumn(int index) const;
    int GetFirstVisibleIndex() const;
    TRQStudyManagerColumn* GetVisibleColumn(int n) const;
    void SetSortColumn(int n);
    void SetSortAscending(bool ascending) { SortAscending = ascending; }
    TRQStudyManagerColumn* GetSortedColumn() const { return GetVisibleColumn(SortColumn); }
    void Clear();
    void ColumnVisibilityChanged(TRQStudyManagerColumn* column, bool wasVisible);
    bool Assign(const TRQStudyManagerColumnList& other);
    bool AssignWidths(const TRQStudyManagerColumnList& other);
    bool MoveColumn(int from, int to);
    // Appends a column (used by the reader and by tests).
    TRQStudyManagerColumn* Append(TRQStudyManagerColumnType type, const std::string& caption, bool visible,
                                  int width, int group = 0, int element = 0);

private:
    std::vector<std::unique_ptr<TRQStudyManagerColumn>> columns_;
};
