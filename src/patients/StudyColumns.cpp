/*
 * Keeps an ordered list of columns with a sort column and direction, and turns them into settings
 * XML and back. The list owns its columns; each column holds a plain pointer back and reports a
 * change of visibility, so that the list can correct its sort state. SortColumn counts visible
 * columns, not positions in the list, so hiding, showing or moving a column can change the number
 * while the sort stays on the same column. SetXml clears everything, appends the columns it
 * recognises and sets the sort column afterwards, because that index is checked against the
 * columns present.
 */
#include "patients/StudyColumns.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "coretal/XmlTreeNode.h"
#include "dicom/DicomDictionary.h"
#include "settings/ValueConversions.h"

namespace {

// Decimal, or hexadecimal after "0x" or "$"; fallback when none of these.
int ReadNumber(const std::string& text, int fallback)
{
    // A lone "0x" or "$" is too short for the prefix tests, is parsed as decimal and ends in the
    // fallback, as does empty text. "0x0010" and "$10" both give 16.
    std::string t = TrimText(text);
    int base = 10;
    std::size_t start = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (t.size() > 1 && t[0] == '$') {
        base = 16;
        start = 1;
    }
    bool negative = false;
    if (base == 10 && start < t.size() && t[start] == '-') {
        negative = true;
        ++start;
    }
    if (start >= t.size()) {
        return fallback;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), value, base);
    // The whole text must be consumed, so "12px" falls back, as does a number above the int range;
    // parsing into long long lets the range be tested before the cast.
    if (ec != std::errc() || end != t.data() + t.size() || value > 0x7FFFFFFF) {
        return fallback;
    }
    return static_cast<int>(negative ? -value : value);
}

// Masks to 16 bits so that the text has four digits and fits the buffer with its terminator: 8
// becomes "0x0008", which ReadNumber reads back as 8.
std::string Hex4(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value & 0xFFFF);
    return buffer;
}

std::string EscapeAttribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

TRQStudyManagerColumn::TRQStudyManagerColumn(TRQStudyManagerColumnList* owner) : owner_(owner) {}

// Copies the values but takes the new owner, so later visibility changes reach the list that holds
// the copy.
TRQStudyManagerColumn::TRQStudyManagerColumn(TRQStudyManagerColumnList* owner, const TRQStudyManagerColumn& other)
    : Type(other.Type), Caption(other.Caption), Width(other.Width), Group(other.Group), Element(other.Element),
      owner_(owner), visible_(other.visible_)
{
}

void TRQStudyManagerColumn::SetVisible(bool visible)
{
    if (visible == visible_) {
        return;
    }
    const bool was = visible_;
    // Stored before the call because the list reads the new state through GetVisible and gets the
    // old one as an argument.
    visible_ = visible;
    if (owner_) {
        owner_->ColumnVisibilityChanged(this, was);
    }
}

bool TRQStudyManagerColumn::GetTagVR(TDicomVR& vr) const
{
    vr = vrUN;
    return GetDefaultDcmDictionary().GetTagVR(TDicomTag(Group, Element), vr) == 0;
}

void TRQStudyManagerColumnList::Clear()
{
    columns_.clear();
    SortColumn = 0;
    SortAscending = true;
}

// Sets visible_ directly, so SortColumn is not shifted for a new column. The list keeps ownership;
// the returned pointer survives further appends and moves, since the vector holds unique_ptr and
// not the columns themselves, but not Clear.
TRQStudyManagerColumn* TRQStudyManagerColumnList::Append(TRQStudyManagerColumnType type, const std::string& caption,
                                                         bool visible, int width, int group, int element)
{
    auto column = std::make_unique<TRQStudyManagerColumn>(this);
    column->Type = type;
    column->Caption = caption;
    column->visible_ = visible;
    column->Width = width;
    column->Group = static_cast<std::uint16_t>(group);
    column->Element = static_cast<std::uint16_t>(element);
    columns_.push_back(std::move(column));
    return columns_.back().get();
}

void TRQStudyManagerColumnList::SetXml(const std::string& text)
{
    Clear();
    CXmlTreeNode root;
    // Empty text, failed parsing or another root name leaves an empty list sorted by column 0,
    // ascending.
    if (text.empty() || !root.ParseXml(text) || root.GetName() != "studymanager_columns") {
        return;
    }
    for (int n = 0;; ++n) {
        tXmlTreeNodePtr node = root.GetChild("column", n);
        if (!node.Get()) {
            break;
        }
        const tXmlNodeAttributes* attributes = node->GetAttributes();
        auto find = [&](const char* name) -> const tXmlNodeAttribute* {
            if (attributes) {
                for (const tXmlNodeAttribute& a : *attributes) {
                    if (a.Name == name) {
                        return &a;
                    }
                }
            }
            return nullptr;
        };
        auto attribute = [&](const char* name) {
            const tXmlNodeAttribute* a = find(name);
            return a ? a->Value : std::string();
        };
        auto has = [&](const char* name) { return find(name) != nullptr; };
        const std::string type = attribute("type");
        const bool visible = attribute("visible") == "1";
        const int width = has("width") ? ReadNumber(attribute("width"), 50) : 50;
        // -1 marks a missing or unreadable number; the range test below then drops the std_tag
        // column instead of giving it a wrong tag.
        const int group = has("group") ? ReadNumber(attribute("group"), -1) : -1;
        const int element = has("element") ? ReadNumber(attribute("element"), -1) : -1;
        if (SameTextIgnoringCase(type, "std_tag")) {
            if (group >= 0 && group <= 0xFFFF && element >= 0 && element <= 0xFFFF) {
                Append(sctStdTag, attribute("caption"), visible, width, group, element);
            }
        } else if (SameTextIgnoringCase(type, "status")) {
            Append(sctStatus, attribute("caption"), visible, width);
        } else if (SameTextIgnoringCase(type, "wklist_items")) {
            Append(sctWorklistItems, attribute("caption"), visible, width);
        }
    }
    tXmlTreeNodePtr sortColumn = root.GetChild("studymanager_sortcolumn");
    // Needs the columns appended above: an index with no visible column behind it is ignored and
    // the 0 from Clear stays.
    SetSortColumn(sortColumn.Get() ? ReadNumber(sortColumn->GetValue(), 0) : 0);
    tXmlTreeNodePtr ascending = root.GetChild("studymanager_sortascending");
    SortAscending = ascending.Get() && ascending->GetValue() == "1";
}

std::string TRQStudyManagerColumnList::GetXml() const
{
    std::string xml = "<studymanager_columns>";
    for (const auto& c : columns_) {
        const char* type = c->Type == sctStatus ? "status" : c->Type == sctWorklistItems ? "wklist_items" : "std_tag";
        xml += "<column type=\"" + std::string(type) + "\" caption=\"" + EscapeAttribute(c->Caption) +
               "\" visible=\"" + (c->visible_ ? "1" : "0") + "\" width=\"" + std::to_string(c->Width) + "\"";
        if (c->Type == sctStdTag) {
            xml += " group=\"" + Hex4(c->Group) + "\" element=\"" + Hex4(c->Element) + "\"";
        }
        xml += "/>";
    }
    xml += "<studymanager_sortcolumn>" + std::to_string(SortColumn) + "</studymanager_sortcolumn>";
    xml += std::string("<studymanager_sortascending>") + (SortAscending ? "1" : "0") + "</studymanager_sortascending>";
    xml += "</studymanager_columns>";
    return xml;
}

int TRQStudyManagerColumnList::GetVisibleCount() const
{
    return static_cast<int>(
        std::count_if(columns_.begin(), columns_.end(), [](const auto& c) { return c->GetVisible(); }));
}

TRQStudyManagerColumn* TRQStudyManagerColumnList::GetColumn(int index) const
{
    return index >= 0 && index < GetCount() ? columns_[static_cast<std::size_t>(index)].get() : nullptr;
}

int TRQStudyManagerColumnList::GetFirstVisibleIndex() const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (columns_[static_cast<std::size_t>(i)]->GetVisible()) {
            return i;
        }
    }
    return -1;
}

// n counts visible columns from 0. The && lets n fall only at a visible column: with visible,
// hidden, visible, n = 1 skips the hidden one and returns the third.
TRQStudyManagerColumn* TRQStudyManagerColumnList::GetVisibleColumn(int n) const
{
    if (n < 0) {
        return nullptr;
    }
    for (const auto& c : columns_) {
        if (c->GetVisible() && n-- == 0) {
            return c.get();
        }
    }
    return nullptr;
}

void TRQStudyManagerColumnList::SetSortColumn(int n)
{
    if (GetVisibleColumn(n)) {
        SortColumn = n;
    }
}

// Keeps the sort on the same column when another one before it is shown or hidden. With A, B, C
// visible and SortColumn 2 (C), hiding A finds C at position 2 and A at position 0, so SortColumn
// drops to 1, which is C again. A change after the sorted column needs no correction.
void TRQStudyManagerColumnList::ColumnVisibilityChanged(TRQStudyManagerColumn* column, bool wasVisible)
{
    // The sort column as it was before the change: its visible index counts
    // the changed column as it was.
    int visibleIndex = 0;
    TRQStudyManagerColumn* sorted = nullptr;
    int sortedPosition = -1;
    for (int i = 0; i < GetCount(); ++i) {
        TRQStudyManagerColumn* c = columns_[static_cast<std::size_t>(i)].get();
        const bool visible = c == column ? wasVisible : c->GetVisible();
        if (visible) {
            if (visibleIndex == SortColumn) {
                sorted = c;
                sortedPosition = i;
                break;
            }
            ++visibleIndex;
        }
    }
    if (!sorted) {
        return;
    }
    // The sorted column itself was hidden, so its index no longer stands for it; the sort starts
    // over at the first visible column, ascending.
    if (sorted == column && !column->GetVisible()) {
        SortColumn = 0;
        SortAscending = true;
        return;
    }
    int changedPosition = -1;
    for (int i = 0; i < GetCount(); ++i) {
        if (columns_[static_cast<std::size_t>(i)].get() == column) {
            changedPosition = i;
        }
    }
    if (changedPosition >= 0 && changedPosition < sortedPosition) {
        SortColumn += column->GetVisible() ? 1 : -1;
    }
}

bool TRQStudyManagerColumnList::Assign(const TRQStudyManagerColumnList& other)
{
    // Without this test Clear would destroy the source before it is copied.
    if (&other == this) {
        return true;
    }
    Clear();
    for (const auto& c : other.columns_) {
        columns_.push_back(std::make_unique<TRQStudyManagerColumn>(this, *c));
    }
    SortColumn = other.SortColumn;
    SortAscending = other.SortAscending;
    return true;
}

// Matches by position and compares only the counts, not the kinds of column; on a different count
// nothing changes.
bool TRQStudyManagerColumnList::AssignWidths(const TRQStudyManagerColumnList& other)
{
    if (other.GetCount() != GetCount()) {
        return false;
    }
    for (int i = 0; i < GetCount(); ++i) {
        columns_[static_cast<std::size_t>(i)]->Width = other.columns_[static_cast<std::size_t>(i)]->Width;
    }
    return true;
}

// The target is the position the column has afterwards, as it is inserted after the removal: A B C
// D with from 0 and to 2 becomes B C D, then B C A D.
bool TRQStudyManagerColumnList::MoveColumn(int from, int to)
{
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount()) {
        return false;
    }
    // Taken before the move, since SortColumn may stand for another column afterwards; the pointer
    // stays valid because only the unique_ptr moves.
    TRQStudyManagerColumn* sorted = GetSortedColumn();
    auto column = std::move(columns_[static_cast<std::size_t>(from)]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(column));
    if (sorted) {
        SortColumn = 0;
        for (int n = 0; n < GetCount(); ++n) {
            if (GetVisibleColumn(n) == sorted) {
                SortColumn = n;
                break;
            }
        }
    }
    return true;
}
