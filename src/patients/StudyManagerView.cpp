/*
 * Turns the rows of the study list into what the window shows: cell texts, order, colours, images
 * and usable buttons. Rebuild computes the texts of the visible columns for each row, and Sort
 * then arranges row indices over these texts without moving the rows. Row arguments are therefore
 * indices into Rows, not positions on the screen. After a change to the rows or the column set the
 * texts must be rebuilt before anything sorts, because the comparison reads them by index. Clicks
 * and selections change the model first and are then reported to the manager, if there is one.
 */
#include "patients/StudyManagerView.h"

#include <algorithm>

#include "database/StudyFunctions.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

namespace {

// The study attributes read from the record's own fields.
const char* OwnField(std::uint16_t group, std::uint16_t element)
{
    // Maps a tag to a field name of the study record. A tag that is not in the table yields a null
    // pointer, which sends the caller to the study's DICOM data instead; (0020,000D), for example,
    // gives "DICOM_instance_uid".
    struct Field {
        std::uint16_t Group, Element;
        const char* Name;
    };
    static const Field kFields[] = {{0x0020, 0x000D, "DICOM_instance_uid"}, {0x0008, 0x1030, "short_description"},
                                    {0x0008, 0x0050, "DICOM_accession_number"}, {0x0008, 0x0020, "date"},
                                    {0x0008, 0x0030, "time"},                  {0x0032, 0x1055, "status"},
                                    {0x0008, 0x0060, "modality"},              {0x0020, 0x0010, "study_id"},
                                    {0x0032, 0x4000, "study_notes"}};
    for (const Field& f : kFields) {
        if (f.Group == group && f.Element == element) {
            return f.Name;
        }
    }
    return nullptr;
}

// Reduces a difference of date values to an int without truncation. A gap of 0.25, six hours,
// would become 0 if it were simply converted and the two would count as equal; here it gives 1.
int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Letter case ignored, as the list's locale comparison does.
int CompareText(const std::string& a, const std::string& b)
{
    std::string la = a, lb = b;
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 would be where char is signed.
    std::transform(la.begin(), la.end(), la.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(lb.begin(), lb.end(), lb.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return la < lb ? -1 : la > lb ? 1 : 0;
}

}  // namespace

// Produces the text of one cell. A standard tag comes from the record's own field if it has one,
// otherwise from the DICOM data, and stays empty if neither has it. An empty translate function
// leaves the words as they are.
std::string StudyCellText(const TRQStudyInfoContainer& row, const TRQStudyManagerColumn& column, bool isDefault,
                          const TDcmXmlInfo& data, const std::function<std::string(const std::string&)>& translate)
{
    auto tr = [&](const std::string& text) { return translate ? translate(text) : text; };
    switch (column.Type) {
    case sctStdTag: {
        std::string text;
        const TDicomTag tag(column.Group, column.Element);
        if (const char* field = OwnField(column.Group, column.Element)) {
            // The default study shows a fixed word here instead of the modality in its record.
            if (column.Group == 0x0008 && column.Element == 0x0060 && isDefault) {
                text = tr("All");
            } else {
                text = row.Study.Get() ? row.Study->GetValue(field) : std::string();
            }
        } else if (data.TagExists(tag)) {
            GetDefaultDcmDictionary().ValueFromDicom(tag, data.GetTagValue(tag), text);
        }
        TDicomVR vr = vrUN;
        // Only date and time types are rewritten for display. If the column's type cannot be
        // determined, the text stays as it was read.
        if (column.GetTagVR(vr)) {
            if (vr == vrDA) {
                text = IsoDateTextToDisplayText(text);
            } else if (vr == vrDT) {
                text = IsoDateTimeTextToDisplayText(text);
            } else if (vr == vrTM) {
                text = IsoTimeTextToDisplayText(text);
            }
        }
        return text;
    }
    case sctStatus: {
        if (row.IsDefault) {
            return std::string();
        }
        static const char* const kWords[] = {"", "Waiting", "Captured", "Stored", "Verified"};
        // The range test protects the array access and leaves status 0 blank. Status 3 gives
        // "Stored", passed through the translation.
        return row.Status >= 1 && row.Status <= 4 ? tr(kWords[row.Status]) : std::string();
    }
    case sctWorklistItems:
        return std::to_string(row.WorklistItemCount);
    default:
        return std::string();
    }
}

// Reads a displayed text back into a number so that dates sort by time and not by characters. Days
// are whole numbers and the time is the fraction, so noon adds 0.5. Empty or unreadable text gives
// 0.0 and sorts together with the lowest values.
double StudyCellDateTime(const std::string& text, TDicomVR vr)
{
    TDateTime value = 0;
    const std::string t = TrimText(text);
    if (t.empty()) {
        return 0.0;
    }
    if (vr == vrDA) {
        const std::string iso = DisplayDateTextToIsoText(t);
        return !iso.empty() && TryIsoTextToDate(iso, value) ? value : 0.0;
    }
    if (vr == vrTM) {
        const std::string iso = DisplayTimeTextToIsoText(t);
        return !iso.empty() && TryIsoTextToTime(iso, value) ? value : 0.0;
    }
    // A date-time: the display date, a blank, the display time.
    const std::size_t blank = t.find(' ');
    // Without a blank, find returns npos and substr takes the whole text, so a date alone counts
    // as midnight. The split is at the first blank, so the display date itself must not contain
    // one.
    const std::string date = DisplayDateTextToIsoText(t.substr(0, blank));
    TDateTime day = 0, time = 0;
    if (date.empty() || !TryIsoTextToDate(date, day)) {
        return 0.0;
    }
    if (blank != std::string::npos) {
        const std::string iso = DisplayTimeTextToIsoText(TrimText(t.substr(blank + 1)));
        // An unreadable time discards the date as well; the cell then sorts like an empty one.
        if (iso.empty() || !TryIsoTextToTime(iso, time)) {
            return 0.0;
        }
    }
    return day + time;
}

// Corrects a rectangle while the window is being moved or sized. A fixed window cannot be moved,
// and a free one moves without any size check.
TRQPlaceRect CorrectStudyManagerPlace(const TRQPlaceRect& proposed, const TRQPlaceRect& current, bool fixed,
                                      bool moving, int edges)
{
    TRQPlaceRect r = proposed;
    if (moving) {
        return fixed ? current : proposed;
    }
    if (fixed) {
        // The pinned edges are set before the size is measured. With a current Left of 100, a
        // proposal from 120 to 500 counts as 400 wide, not 380. The minimum is then restored at
        // the right and top edges, which leaves the anchor untouched.
        r.Left = current.Left;
        r.Bottom = current.Bottom;
        if (r.Width() < kStudyManagerMinWidth) {
            r.Right = r.Left + kStudyManagerMinWidth;
        }
        if (r.Height() < kStudyManagerMinHeight) {
            r.Top = r.Bottom - kStudyManagerMinHeight;
        }
        return r;
    }
    if (r.Width() < kStudyManagerMinWidth) {
        // The edge being dragged gives way and the opposite one stays. Correcting the other edge
        // would push the window along with the mouse.
        if (edges & seLeft) {
            r.Left = r.Right - kStudyManagerMinWidth;
        } else {
            r.Right = r.Left + kStudyManagerMinWidth;
        }
    }
    if (r.Height() < kStudyManagerMinHeight) {
        if (edges & seTop) {
            r.Top = r.Bottom - kStudyManagerMinHeight;
        } else {
            r.Bottom = r.Top + kStudyManagerMinHeight;
        }
    }
    return r;
}

TRQStudyManagerFormModel::TRQStudyManagerFormModel(TRQStudyManager* owner) : owner_(owner) {}

std::string TRQStudyManagerFormModel::ColumnCaption(int visibleColumn) const
{
    const TRQStudyManagerColumn* c = Columns.GetVisibleColumn(visibleColumn);
    return c ? Tr(c->Caption) : std::string();
}

// Fills the cell texts in the order of Rows, one entry for each visible column, and sorts
// afterwards. It has to run again whenever rows, columns or translation change.
void TRQStudyManagerFormModel::Rebuild()
{
    cells_.clear();
    const int visible = Columns.GetVisibleCount();
    TDcmXmlInfo data;
    TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    for (int r = 0; r < Rows.Count(); ++r) {
        const TRQStudyInfoContainer& row = *Rows.Items(r);
        std::string xml;
        if (row.Study.Get() && utils && utils->GetStudyDicomData(row.Study.Get(), xml)) {
            data.SetXml(xml);
        } else {
            // The same data object serves all rows, so it has to be emptied here; otherwise a
            // study without data would show the tags of the row before it.
            data.SetXml("");
        }
        const bool isDefault = IsDefaultStudy(row.Study);
        std::vector<std::string> texts;
        for (int c = 0; c < visible; ++c) {
            texts.push_back(StudyCellText(row, *Columns.GetVisibleColumn(c), isDefault, data, Translate));
        }
        cells_.push_back(std::move(texts));
    }
    Sort();
}

// Compares two rows by their index in Rows. Without a sorted column the result is 0, apart from
// the rule for the default study.
int TRQStudyManagerFormModel::Compare(int a, int b) const
{
    const TRQStudyInfoContainer* ra = Rows.Items(a);
    const TRQStudyInfoContainer* rb = Rows.Items(b);
    if (!ra || !rb) {
        return 0;
    }
    int result = 0;
    const TRQStudyManagerColumn* column = Columns.GetSortedColumn();
    if (column) {
        // SortColumn counts visible columns, as the cell texts do, so it can index them directly.
        const int index = Columns.SortColumn;
        const std::string& ta = cells_[static_cast<std::size_t>(a)][static_cast<std::size_t>(index)];
        const std::string& tb = cells_[static_cast<std::size_t>(b)][static_cast<std::size_t>(index)];
        if (column->Type == sctStdTag) {
            TDicomVR vr = vrUN;
            if (column->GetTagVR(vr) && (vr == vrDA || vr == vrDT || vr == vrTM)) {
                result = Sign(StudyCellDateTime(ta, vr) - StudyCellDateTime(tb, vr));
            } else {
                result = CompareText(ta, tb);
            }
        } else if (column->Type == sctStatus) {
            // Compares the numbers, not the words: ascending, Waiting (1) comes before Captured
            // (2), although the alphabet would reverse them.
            result = ra->Status - rb->Status;
        } else if (column->Type == sctWorklistItems) {
            result = ra->WorklistItemCount - rb->WorklistItemCount;
        }
        if (!Columns.SortAscending) {
            result = -result;
        }
    }
    // Applied after the direction has been reversed, so the default study stays on top in
    // descending order too.
    if (KeepDefaultOnTop && ra->IsDefault != rb->IsDefault) {
        result = ra->IsDefault ? -1 : 1;
    }
    return result;
}

void TRQStudyManagerFormModel::Sort()
{
    // Starts again from the order of Rows each time. As the sort is stable, equal rows keep that
    // order and not the one of an earlier sort.
    order_.clear();
    for (int r = 0; r < Rows.Count(); ++r) {
        order_.push_back(r);
    }
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return Compare(a, b) < 0; });
}

TRQStudyCellColors TRQStudyManagerFormModel::CellColors(int row, int visibleColumn) const
{
    TRQStudyCellColors colors;
    const TRQStudyInfoContainer* r = Rows.Items(row);
    const TRQStudyManagerColumn* column = Columns.GetVisibleColumn(visibleColumn);
    if (!r || !column) {
        return colors;
    }
    // The test for an empty mark keeps a row without a GUID from counting as marked when no study
    // is marked.
    colors.Marker = SameGuidText(StudyGuidText(r->Study), MarkedStudy) && !MarkedStudy.empty();
    // Comes before the status, so the default study has its own background in every column,
    // including the status column.
    if (r->IsDefault) {
        colors.HasBackground = true;
        colors.Background = kDefaultStudyBackground;
    } else if (column->Type == sctStatus) {
        colors.HasBackground = true;
        colors.Background = r->Status == 4   ? Colors.Verified
                            : r->Status == 3 ? Colors.Stored
                            : r->Status == 2 ? Colors.Captured
                                             : Colors.Waiting;
    }
    return colors;
}

int TRQStudyManagerFormModel::ImageIndex(int row) const
{
    const TRQStudyInfoContainer* r = Rows.Items(row);
    // Compares record pointers, not GUIDs. The active study therefore has to be the very record
    // held by a row, or no row gets an image.
    if (!r || !ActiveStudy.Get() || r->Study.Get() != ActiveStudy.Get()) {
        return -1;
    }
    return ActiveReadOnly ? 3 : 0;
}

int TRQStudyManagerFormModel::HeaderImage(int visibleColumn) const
{
    if (visibleColumn != Columns.SortColumn || !Columns.GetSortedColumn()) {
        return -1;
    }
    return Columns.SortAscending ? 1 : 2;
}

void TRQStudyManagerFormModel::SetStudies(const TRQStudyInfoContainerList& rows, const std::string& activeGuid,
                                          bool readOnly)
{
    // Cleared first, so that no study is active if the GUID is empty or not found in the new rows.
    ActiveStudy.Reset();
    ActiveReadOnly = false;
    Rows.Assign(rows);
    if (!activeGuid.empty()) {
        for (int r = 0; r < Rows.Count(); ++r) {
            if (SameGuidText(StudyGuidText(Rows.Items(r)->Study), activeGuid)) {
                // Takes the record from the window's own rows, which is what the pointer
                // comparison for the active image needs.
                ActiveStudy = Rows.Items(r)->Study;
                ActiveReadOnly = readOnly;
            }
        }
    }
    Rebuild();
}

void TRQStudyManagerFormModel::ColumnClick(int visibleColumn)
{
    // A second click on the sorted column reverses the direction; a click on another column starts
    // ascending.
    if (visibleColumn == Columns.SortColumn && Columns.GetSortedColumn()) {
        Columns.SortAscending = !Columns.SortAscending;
    } else {
        Columns.SetSortColumn(visibleColumn);
        Columns.SortAscending = true;
    }
    // Sorting is enough because the cell texts do not depend on the sort column. The manager is
    // told afterwards and finds the final state.
    Sort();
    if (owner_) {
        owner_->StoreSortColumn();
    }
}

// Works out the usable buttons for the selected row and returns true only if the set changed. If
// the default study is selected, editing it is not allowed and all buttons are enabled, then new,
// activate, clean, columns and refresh remain.
bool TRQStudyManagerFormModel::ComputeUsableButtons(int selectedRow)
{
    using B = IRQStudyManager;
    auto enabled = [&](B::Button b) { return (EnabledButtons & StudyButtonBit(b)) != 0; };
    TRQStudyManagerButtons usable = 0;
    if (PatientPresent && enabled(B::smbNew)) {
        usable |= StudyButtonBit(B::smbNew);
    }
    const TRQStudyInfoContainer* row = Rows.Items(selectedRow);
    if (PatientPresent && row) {
        const bool isDefault = IsDefaultStudy(row->Study);
        if ((AllowDefaultStudyEdit || !isDefault) && enabled(B::smbEdit)) {
            usable |= StudyButtonBit(B::smbEdit);
        }
        if (!isDefault && enabled(B::smbDelete)) {
            usable |= StudyButtonBit(B::smbDelete);
        }
        if (!isDefault && enabled(B::smbMove)) {
            usable |= StudyButtonBit(B::smbMove);
        }
        if (enabled(B::smbActivate)) {
            usable |= StudyButtonBit(B::smbActivate);
        }
    }
    if (PatientPresent && enabled(B::smbClean)) {
        usable |= StudyButtonBit(B::smbClean);
    }
    usable |= StudyButtonBit(B::smbColumns) | StudyButtonBit(B::smbRefresh);
    if (usable == UsableButtons) {
        return false;
    }
    // Stored before the manager is called, so that a query made during the notification already
    // sees the new set.
    UsableButtons = usable;
    if (owner_) {
        owner_->UsableButtonsChanged();
    }
    return true;
}

// Returns false without asking the manager if there is no such row, no manager, or the study is
// already active.
bool TRQStudyManagerFormModel::ActivateSelected(int selectedRow)
{
    const TRQStudyInfoContainer* row = Rows.Items(selectedRow);
    if (!row || !owner_ || row->Study.Get() == ActiveStudy.Get()) {
        return false;
    }
    // Both values are taken over below even if the activation fails, so the mark follows what the
    // manager reports. If it leaves this pointer null, no row stays marked.
    TStudyPtr active;
    bool readOnly = false;
    const bool done = owner_->ActivateListedStudy(row->Study, active, readOnly);
    // The manager's records are the rows' records: the window marks the row
    // of the manager's active study.
    ActiveStudy = active;
    ActiveReadOnly = readOnly;
    return done;
}

std::string TRQStudyManagerFormModel::GuidOfRow(int row) const
{
    const TRQStudyInfoContainer* r = Rows.Items(row);
    return r ? StudyGuidText(r->Study) : std::string();
}

int TRQStudyManagerFormModel::RowOfGuid(const std::string& guid) const
{
    // Searches from the top of the displayed order but returns the index in Rows. With the order
    // 2, 0, 1 and a match in row 0, the result is 0, although that row is shown second.
    for (int r : order_) {
        if (SameGuidText(GuidOfRow(r), guid)) {
            return r;
        }
    }
    return -1;
}
