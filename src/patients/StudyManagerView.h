#pragma once
// The logic of the study manager's window: the copies of the rows and the
// column set it shows, the cell texts, the order of the rows, the colours of
// the cells, the active-study marks, the usable buttons and the corrections
// of its placement while it is dragged or sized. The Qt window draws what
// this model says.

#include <functional>
#include <string>
#include <vector>

#include "patients/StudyManager.h"

class TDcmXmlInfo;

// The text of a cell: the nine study attributes from the record's own
// fields, other tags from its DICOM data (formatted by their value
// representation), the translated status word, the worklist item count.
std::string StudyCellText(const TRQStudyInfoContainer& row, const TRQStudyManagerColumn& column, bool isDefault,
                          const TDcmXmlInfo& data, const std::function<std::string(const std::string&)>& translate);

// A cell text of a date, date-time or time column as a date-time; 0.0 when
// it does not parse.
double StudyCellDateTime(const std::string& text, TDicomVR vr);

// A placement rectangle (screen pixels, right and bottom exclusive).
struct TRQPlaceRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRQPlaceRect&) const = default;
};
inline constexpr int kStudyManagerMinWidth = 300;
inline constexpr int kStudyManagerMinHeight = 258;
// Which edges a resize drags (bits).
enum TRQSizingEdge { seLeft = 1, seTop = 2, seRight = 4, seBottom = 8 };

// A proposed placement corrected: a fixed window stays at its left and bottom
// edge (a move is refused); no size below 300 x 258, corrected on the dragged
// side while movable.
TRQPlaceRect CorrectStudyManagerPlace(const TRQPlaceRect& proposed, const TRQPlaceRect& current, bool fixed,
                                      bool moving, int edges);

// What a cell looks like.
struct TRQStudyCellColors {
    bool Marker = false;          // text in the marker colour
    bool HasBackground = false;   // otherwise the list's own background
    unsigned Background = 0;      // TColor
};
inline constexpr unsigned kDefaultStudyBackground = 0xC0C0C0;  // clSilver

class TRQStudyManagerFormModel {
public:
    explicit TRQStudyManagerFormModel(TRQStudyManager* owner);

    TRQStudyManager* Owner() const { return owner_; }

    TRQStudyInfoContainerList Rows;
    TRQStudyManagerColumnList Columns;
    TStudyPtr ActiveStudy;
    bool ActiveReadOnly = false;
    bool PatientPresent = false;
    std::string MarkedStudy;
    TRQStudyManagerColors Colors;
    bool KeepDefaultOnTop = true;
    bool AllowDefaultStudyEdit = true;
    bool ShowCleanUpButton = true;
    TRQStudyManagerButtons EnabledButtons = kDefaultStudyManagerButtons;
    TRQStudyManagerButtons UsableButtons = 0;
    std::function<std::string(const std::string&)> Translate;

    // The rows' cell texts, by row and visible column (built by Rebuild).
    const std::vector<std::vector<std::string>>& Cells() const { return cells_; }
    // Builds the cell texts and the display order.
    void Rebuild();
    // Row indexes in display order.
    const std::vector<int>& Order() const { return order_; }
    void Sort();
    // ListViewCompare of two rows (negative: a before b).
    int Compare(int a, int b) const;
    TRQStudyCellColors CellColors(int row, int visibleColumn) const;
    // 3 active and read-only, 0 active, -1 otherwise.
    int ImageIndex(int row) const;
    // Header image of a visible column: 1 ascending, 2 descending, -1 none.
    int HeaderImage(int visibleColumn) const;
    std::string ColumnCaption(int visibleColumn) const;

    void SetStudies(const TRQStudyInfoContainerList& rows, const std::string& activeGuid, bool readOnly);
    // A header click.
    void ColumnClick(int visibleColumn);
    // Recomputes the usable buttons for the selected row (-1 none); true and
    // the owner told when they changed.
    bool ComputeUsableButtons(int selectedRow);
    // The window's Activate button on the selected row; true when it became
    // active.
    bool ActivateSelected(int selectedRow);
    std::string GuidOfRow(int row) const;
    int RowOfGuid(const std::string& guid) const;

private:
    std::string Tr(const std::string& text) const { return Translate ? Translate(text) : text; }

    TRQStudyManager* owner_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<int> order_;
};
