/*
 * Fills the rows of a thumbnail dialog with a patient's image series and full-mouth series and
 * runs the commands on the selected slots. Initialize works out the row indexes, UpdateSeriesLists
 * sorts the data from the dialog's handlers into one list per image type, and a thread then
 * delivers the pictures to ThumbnailLoaded. An item's slot, list entry and FThumbFlags record
 * share one position, so code that removes one must remove the others. Types whose row index is 7
 * or more have lists and flags but no slots. Commands act through optional handlers in FDialog,
 * and the button states follow from the selection counters.
 */
#include "thumbnails/ImageDialogModel.h"

#include "coretal/TextConversions.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <set>
#include <stdexcept>

#include "controls/NumberOperations.h"
#include "coretal/Exceptions.h"
#include "database/ExportedImages.h"
#include "database/SeriesFunctions.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/dicom/DicomXmlLookup.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/ToothTable.h"
#include "metadata/XmlFields.h"
#include "settings/DateTimeConv.h"
#include "settings/FileFormatManager.h"
#include "settings/Translator.h"

using namespace xmlfields;

namespace {

// Goes as the form name into the errors that ReportCaught and ReportMessage build.
const char* const kForm = "TFormImageDialog";

// Folds case byte by byte with the C library. In the C locale just A to Z change, so accented
// letters in UTF-8 text stay different when their case differs.
std::string Lower(std::string text)
{
    // tolower is undefined for negative values, and a plain char that holds a byte above 127 can
    // be negative, hence the cast through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Drops the space character alone; tabs and line breaks stay. "0.2 x 5" becomes "0.2x5".
std::string RemoveBlanks(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ')
            out += c;
    }
    return out;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Linear search without regard to case that gives the first match or -1. It needs no sorted list,
// so it also serves lists in arrival order, such as the study GUIDs in GetVTStudies.
int IndexOfText(const TStringList& list, const std::string& text)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameText(list[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

// A sorted list without duplicates and without regard to letter case.
void AddSortedUnique(TStringList& list, const std::string& text)
{
    // The duplicate test does not rely on the order of the list. When the text is present in
    // another letter case, the spelling that came first stays.
    if (IndexOfText(list, text) >= 0)
        return;
    // The comparison folds case just as the duplicate test does. The binary search needs a list
    // already in this order, so a list filled here must not get entries in other ways.
    auto pos = std::lower_bound(list.begin(), list.end(), text,
                                [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    list.insert(pos, text);
}

// An empty series pointer gives an empty text, which FlagSeriesByGuid and LockSeriesByGuid skip.
std::string GuidText(const TSeriesPtr& series) { return series.Get() ? series->GetGuid().GetString() : std::string(); }

// Takes the long time format from the settings and cuts the seconds out of it, so "hh:mm:ss"
// becomes "hh:mm". A format without seconds comes back unchanged.
std::string ShortTimeFormat()
{
    std::string format = GetDateFormatSettings().LongTimeFormat;
    // The longer pattern must be tried first: ":s" is also found inside ":ss" and would leave a
    // stray "s" behind.
    for (const char* seconds : {":ss", ":s"}) {
        auto pos = format.find(seconds);
        if (pos != std::string::npos) {
            format.erase(pos, std::string(seconds).size());
            break;
        }
    }
    return format;
}

std::string GroupText(const CSafePtr<CXmlTreeNode>& xml, const char* group, const char* name)
{
    return GroupAttrText(xml, group, name);
}

std::string ModalityText(const CSafePtr<CXmlTreeNode>& xml) { return GroupText(xml, "general", "modality"); }

// The fallback stands in for text that is empty or no whole number. Callers pick one that suits
// the use: 100 for a picture size, 0 for a slot count, -1 for a tooth number that must match
// nothing.
int ReadIntDefault(const std::string& text, int fallback)
{
    int value = 0;
    return ReadInt(TrimWhiteSpace(text), value) ? value : fallback;
}

// Both values must be readable. The results are written at the end, so after a false return the
// caller's variables still hold what they held before.
bool GetImageNumberInSeries(const CSafePtr<CXmlTreeNode>& xml, int& number, int& count)
{
    int n = 0, c = 0;
    if (!ReadInt(TrimWhiteSpace(GroupText(xml, "device_data", "number_in_series")), n))
        return false;
    if (!ReadInt(TrimWhiteSpace(GroupText(xml, "device_data", "series_image_count")), c))
        return false;
    number = n;
    count = c;
    return true;
}

// Reads the study GUID from the series' own information, not from the XML of an image. The series
// must not be empty; GetVTStudies calls this after FirstImageXml has returned an XML, which an
// empty pointer can't give.
std::string SeriesVTStudyGuid(const TSeriesPtr& series)
{
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    if (!info.Get())
        return std::string();
    return TrimWhiteSpace(info->GetAttributeChildValue("vt_study_guid"));
}

// Layers of one panoramic stack carry the same group GUID. An empty text means the image belongs
// to no stack.
std::string StackGroupGuid(const CSafePtr<CXmlTreeNode>& xml) { return GroupText(xml, "device_data", "group_guid"); }

bool IsVTModality(const std::string& modality)
{
    const std::string m = Lower(modality);
    return m == "vt_projection" || m == "vt_reconstruction";
}

}  // namespace

// Rounds a numeric text to the given number of significant digits and adds the unit. An empty
// value gives an empty text without a unit, and text that is no number stays as written: "auto"
// with unit "kV" gives "auto kV".
std::string FormatMeasurement(const std::string& value, int digits, const std::string& unit)
{
    if (value.empty())
        return std::string();
    std::string text = value;
    double number = 0;
    // Both readers have to accept the text before it is rounded; if either refuses, the original
    // text is shown.
    if (TryStrToFloatAnySeparator(value, number, 0.0) && ReadNumber(value, number)) {
        std::string formatted;
        // The original text stays in place when the number can't be formatted.
        if (FloatToSignificantDigits(formatted, digits, number))
            text = formatted;
    }
    return text + " " + unit;
}

// Orders full-mouth series newest first, by date and then by time. Two entries with equal values
// are not newer than each other in either direction, which the sort in SortFMSList requires of its
// comparison.
bool IsFMSNewer(const TFMSPtr& first, const TFMSPtr& second)
{
    // Reads date and time independently. -1 stands for a value that is absent or unreadable, so
    // such an entry goes behind those with a date of zero or later, and an empty pointer counts as
    // having neither.
    auto read = [](const TFMSPtr& fms, double& date, double& time) {
        date = -1;
        time = -1;
        if (!fms.Get())
            return;
        TDateTime value = 0;
        if (TryIsoTextToDate(fms->GetValue("date"), value))
            date = value;
        if (TryIsoTextToTime(fms->GetValue("time"), value))
            time = value;
    };
    double d1, t1, d2, t2;
    read(first, d1, t1);
    read(second, d2, t2);
    // The time decides between equal dates alone: 0.5 (noon) comes before 0.25 (six in the
    // morning) on the same day. An entry without a time has -1 and so follows one at midnight,
    // which has 0.
    return d1 > d2 || (d1 == d2 && t1 > t2);
}

TRQImageDialogModel::TRQImageDialogModel(TRQImageDialog& dialog, IRQImageRows& rows)
    : FDialog(dialog), FImageListView(rows)
{
    // -1 marks a type that has no index yet; the real values come from GetListIndexes in
    // Initialize. Many methods test for a negative index and leave such a type alone.
    FListIndex.fill(-1);
}

// The thread was given a pointer to this object, so it must be stopped before the members are
// destroyed.
TRQImageDialogModel::~TRQImageDialogModel() { StopThread(); }

// The pointer is emptied after the stop, so a second call, such as the destructor's after an
// explicit stop, does nothing.
void TRQImageDialogModel::StopThread()
{
    if (ThumbUpdateThread) {
        ThumbUpdateThread->Stop();
        ThumbUpdateThread.reset();
    }
}

std::string TRQImageDialogModel::T(const std::string& text) const { return Translate(text); }

// Returns a reference to one static empty pointer, so the reference stays valid after the call.
const TSeriesPtr& TRQImageDialogModel::NullSeries()
{
    static const TSeriesPtr none;
    return none;
}

// Returns the live list, not a copy: a change made through the reference changes the dialog's
// data. Full-mouth series have a list of another type and end up in the default branch.
TSeriesList& TRQImageDialogModel::SeriesListOfType(int type)
{
    switch (type) {
    case rqttPanorama:
        return FPanoramaSeries;
    case rqttCephalo:
        return FCephaloSeries;
    case rqttIntra:
        return FIntraSeries;
    case rqttPhoto:
        return FPhotoSeries;
    case rqttVTStudy:
        return FVTSeries;
    case rqttCBCTVolume:
        return FCBCTSeries;
    default:
        // The one Empty list is handed out for each type without a series list, so it is emptied
        // first in case an earlier caller put something in it.
        Empty.clear();
        return Empty;
    }
}

// Sets the model up in a fixed order: row indexes, titles, lists, thread, buttons, preselection.
// Later steps use what the earlier ones made, so they can't be swapped freely.
void TRQImageDialogModel::Initialize(IRQMainThreadInvoker* invoker)
{
    // Comes first because the titles, the slots and the lists for the thread are all placed
    // through ListIndex.
    Rows = GetListIndexes(FDialog.VisibleRows, FListIndex.data());
    TranslateRowTitles();
    // The counters must be zero before PreselectTeeth below, which adds to them for each slot it
    // selects.
    FSelectedArchivedCount = 0;
    FSelectedCount = 0;
    FBusy = false;
    UpdateSeriesLists();
    // A type without a visible row hands the thread an empty list, so no pictures are requested
    // for it even though its series list is filled.
    auto copy = [this](int type) { return ListIndex(type) < 7 ? SeriesListOfType(type) : TSeriesList(); };
    TFMSList fms = ListIndex(rqttSeriesMount) < 7 ? FFMSList : TFMSList();
    // The thread gets lists returned by value. Erasing entries from the dialog's lists later
    // leaves the thread's lists as they are until RefreshThumbnails passes new ones.
    ThumbUpdateThread =
        std::make_unique<TThumbUpdateThread>(true, this, copy(rqttPanorama), copy(rqttCephalo), copy(rqttIntra),
                                             copy(rqttPhoto), copy(rqttVTStudy), fms, copy(rqttCBCTVolume), invoker);
    // The first pictures are made while the form is built and shown.
    ThumbUpdateThread->MakeEarly();
    UpdateButtons();
    // Needs the intraoral slots that UpdateSeriesLists made, because it selects them by position.
    PreselectTeeth();
    FDeletedVTPanoramas.clear();
}

void TRQImageDialogModel::TranslateRowTitles()
{
    for (int t = 0; t < rqttCount; ++t) {
        if (HasRow(ListIndex(t)))
            FImageListView.SetTitle(ListIndex(t), T(ThumbnailTypeTitle(t)));
    }
}

// ---------------------------------------------------------------- errors

void TRQImageDialogModel::ReportError(TRQError& error)
{
    // The dialog's own handler goes first and ShowError is the substitute. With neither set the
    // error is dropped without notice.
    if (FDialog.OnError) {
        FDialog.OnError(&FDialog, error);
    } else if (ShowError) {
        ShowError(error);
    }
}

// Turns the exception now being handled into a TRQError and reports it. It may be called from
// inside a catch block alone.
void TRQImageDialogModel::ReportCaught(const std::string& function, const std::string& details, bool silent)
{
    TRQError error;
    try {
        // Throws the current exception again so that the handlers below can sort it by type.
        // Without a current exception this statement would end the program through std::terminate.
        throw;
    } catch (const eExcptAnyWithDescStack& e) {
        error = TRQError(e, 2, kForm, function, details, silent);
    } catch (const eExcptAny& e) {
        error = TRQError(e, 2, kForm, function, details, silent);
    } catch (const std::exception& e) {
        error = TRQError(e, 2, kForm, function, details, silent);
    } catch (...) {
        error = TRQError("Unknown exception.", 2, kForm, function, details, silent);
    }
    ReportError(error);
}

// For problems found by a test rather than by an exception, such as a series without image XML.
// These errors are never marked silent.
void TRQImageDialogModel::ReportMessage(const std::string& message, const std::string& function,
                                        const std::string& details)
{
    TRQError error(message, 2, kForm, function, details, false);
    ReportError(error);
}

namespace {

// The DICOM Modality (0008,0060) an image's XML carries in its dicom_data,
// or "".
std::string DicomModalityOf(const CSafePtr<CXmlTreeNode>& xml)
{
    // Each step down yields an empty pointer when the one before it did, so an XML without this
    // tag falls through to the empty text instead of failing.
    CSafePtr<CXmlTreeNode> data = xml.Get() ? xml->GetChild("dicom_data", 0) : CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> item = data.Get() ? data->GetChild("dicom_item", 0) : CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> tag = item.Get() ? FindDicomTag(item, 0x0008, 0x0060) : CSafePtr<CXmlTreeNode>();
    if (!tag.Get())
        return std::string();
    std::string text = tag->GetValue();
    // Trims spaces at both ends. A text of nothing but spaces has no first other character, so
    // this erase clears it; in the next line npos + 1 wraps to 0, which is a valid position in the
    // empty string.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

// Keeps one total per kind of image, in the order in which the kinds first appear. Two series of
// kind "CT" with 3 images and 1 image give a single entry "CT" with 4.
void TRQImageDialogModel::CountUnshownImages(std::vector<std::pair<std::string, std::size_t>>& counts,
                                             const TSeriesPtr& series, const CSafePtr<CXmlTreeNode>& xml,
                                             const std::string& modality)
{
    // The DICOM modality names another maker's image best; the program's own
    // images are named by the row they would have.
    std::string kind = DicomModalityOf(xml);
    // Without a DICOM modality the volumetric types get a readable name and other modalities are
    // shown as they stand. That may be an empty text, for which UnshownImagesText puts in words of
    // its own.
    if (kind.empty()) {
        const std::string m = Lower(modality);
        kind = IsVTModality(m) ? Translate("Volumetric Tomography")
               : m == "cbct_volume" || m == "cbct_scout" ? Translate("Cone Beam 3D")
                                                         : modality;
    }
    // A series that reports no images still counts as one, so it can't vanish from the message.
    const std::size_t images = series.Get() ? std::max<std::size_t>(series->GetImageCount(), 1) : 1;
    for (auto& [known, count] : counts)
        if (known == kind) {
            count += images;
            return;
        }
    counts.emplace_back(kind, images);
}

// Builds the note about images without a place in the rows. With 3 of kind "CT" and 1 of kind "MR"
// the untranslated text reads "Not shown in this viewer: 4 images of this patient (3 CT, 1 MR)".
// No such images give an empty text.
std::string TRQImageDialogModel::UnshownImagesText() const
{
    if (FUnshownImages.empty())
        return std::string();
    std::size_t total = 0;
    std::string kinds;
    for (const auto& [kind, count] : FUnshownImages) {
        total += count;
        if (!kinds.empty())
            kinds += ", ";
        kinds += std::to_string(count) + " " + (kind.empty() ? Translate("of no known kind") : kind);
    }
    return Translate("Not shown in this viewer:") + " " + std::to_string(total) + " " +
           Translate(total == 1 ? "image of this patient" : "images of this patient") + " (" + kinds + ")";
}

// Takes the first image that has an XML, which need not be image 0, to speak for the whole series.
// An empty series pointer and a series without any XML both give an empty pointer. Reading image
// information may throw, which is why callers wrap this in a try block.
CSafePtr<CXmlTreeNode> TRQImageDialogModel::FirstImageXml(const TSeriesPtr& series)
{
    if (!series.Get())
        return CSafePtr<CXmlTreeNode>();
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CXmlTreeNode> xml = series->GetImageInfo(i);
        if (xml.Get())
            return xml;
    }
    return CSafePtr<CXmlTreeNode>();
}

// ---------------------------------------------------------------- settings

TRQIniWrapperPtr TRQImageDialogModel::Store()
{
    // A store handed in by the dialog's owner goes before the one named by SaveSettingsTo. The
    // result can be empty, and both callers test for that.
    return FDialog.SettingsStore.Get() ? FDialog.SettingsStore : GetIniWrapper(FDialog.SaveSettingsTo);
}

// Returns false without touching the bounds when there is no settings path or no store; the rows
// then share the height equally. True means that bounds holds the stored or the default size.
bool TRQImageDialogModel::LoadSettings(int screenWidth, int screenHeight, TRQSizeInfo& bounds)
{
    if (FDialog.SettingsPath.empty()) {
        FImageListView.EqualizeRowHeights();
        return false;
    }
    TRQIniWrapperPtr store = Store();
    if (!store.Get()) {
        FImageListView.EqualizeRowHeights();
        return false;
    }
    // The default window is 500 by 400 in the middle of the screen. On a screen of 1920 by 1080 it
    // starts at (1920 - 500) / 2 = 710 and (1080 - 400) / 2 = 340.
    const TRQSizeInfo defaults((screenWidth - 500) / 2, (screenHeight - 400) / 2, 500, 400, false);
    store->ReadSizeInfo(FDialog.SettingsPath, "Dialog", bounds, defaults);
    std::array<int, 7> heights{};
    bool match = true;
    for (int t = 0; t < rqttCount; ++t) {
        // Heights are stored by image type and not by row position, so a stored height keeps its
        // meaning when other rows are shown or hidden.
        store->ReadInteger(FDialog.SettingsPath, "RowHeight" + std::to_string(t), heights[static_cast<std::size_t>(t)],
                           40);
        // SaveSettings writes 0 for a type without a row, so a height other than 0 must go with a
        // visible type and 0 with a hidden one. One disagreement means the heights belong to
        // another choice of rows. With nothing stored, a hidden type reads the default 40 and
        // disagrees too.
        const bool visible = (FDialog.VisibleRows & ThumbnailTypeBit(t)) != 0;
        if ((heights[static_cast<std::size_t>(t)] != 0) != visible)
            match = false;
    }
    // Heights saved for another set of rows would not fill the window properly, so none of them is
    // used and the rows are made equal.
    if (!match) {
        FImageListView.EqualizeRowHeights();
    } else {
        for (int t = 0; t < rqttCount; ++t) {
            if (HasRow(ListIndex(t)))
                FImageListView.SetRowHeight(ListIndex(t), heights[static_cast<std::size_t>(t)]);
        }
    }
    return true;
}

// Does nothing without a settings path or store, the same two conditions under which LoadSettings
// has nothing to load.
void TRQImageDialogModel::SaveSettings(const TRQSizeInfo& sizeInfo)
{
    if (FDialog.SettingsPath.empty())
        return;
    TRQIniWrapperPtr store = Store();
    if (!store.Get())
        return;
    store->WriteSizeInfo(FDialog.SettingsPath, "Dialog", sizeInfo);
    for (int t = 0; t < rqttCount; ++t) {
        // The 0 for a type without a visible row is the sign LoadSettings compares with the
        // visible rows; another value here would make it discard the stored heights.
        const int height = ListIndex(t) < 7 ? FImageListView.GetRowHeight(ListIndex(t)) : 0;
        store->WriteInteger(FDialog.SettingsPath, "RowHeight" + std::to_string(t), height);
    }
}

// ---------------------------------------------------------------- lists

void TRQImageDialogModel::ClearSeriesLists()
{
    // The panoramic stacks are not emptied here; CreatePanoramicStacks does that when it builds
    // them anew.
    FAllSeries.clear();
    FAllPanoramas.clear();
    FPanoramaSeries.clear();
    FCephaloSeries.clear();
    FIntraSeries.clear();
    FPhotoSeries.clear();
    FVTSeries.clear();
    FCBCTSeries.clear();
    FFMSList.clear();
    FUnshownImages.clear();
}

// Empties the records of each row index but keeps the container for every index, so records can be
// appended right afterwards.
void TRQImageDialogModel::ClearThumbFlags()
{
    for (auto& v : FThumbFlags)
        v.clear();
}

void TRQImageDialogModel::SortSeriesList()
{
    // SortSeriesNewestFirst works on a std::list, so the pointers are copied there and back. The
    // series themselves are not copied.
    std::list<TSeriesPtr> sorted(FAllSeries.begin(), FAllSeries.end());
    SortSeriesNewestFirst(sorted);
    FAllSeries.assign(sorted.begin(), sorted.end());
}

// The sort is stable: full-mouth series with equal date and time keep the order in which the
// handler delivered them.
void TRQImageDialogModel::SortFMSList() { std::stable_sort(FFMSList.begin(), FFMSList.end(), IsFMSNewer); }

// Rebuilds everything the dialog shows. The volumetric row is filled study by study, then the
// panoramic stacks are formed, then the remaining series go into the list of their type, and the
// full-mouth series come last.
void TRQImageDialogModel::UpdateSeriesLists()
{
    // The rows are laid out once for the whole fill.
    struct TUpdate {
        // The destructor closes the update on each way out of the method, including the early
        // return when no full-mouth handler is set and an exception from a handler.
        explicit TUpdate(IRQImageRows& rows) : Rows(rows) { Rows.BeginUpdate(); }
        ~TUpdate() { Rows.EndUpdate(); }
        IRQImageRows& Rows;
    } update(FImageListView);
    // Lists, slots and flag records are cleared together because they are matched by position;
    // leftovers in one of them would shift the others.
    ClearSeriesLists();
    FImageListView.Clear();
    ClearThumbFlags();
    if (FDialog.OnGetSeriesList) {
        FDialog.OnGetSeriesList(Sender(), FDialog.Patient, FDialog.Study, FAllSeries);
        // Sorting FAllSeries here fixes the order in all series rows, because the loops below go
        // through it, or through studies made from it, and append.
        SortSeriesList();
        std::vector<TSeriesList> studies;
        GetVTStudies(studies, FAllSeries);
        const int r = ListIndex(rqttVTStudy);
        // Indexes 0 to 6 are visible rows. Without one for volumetric studies this part is
        // skipped, and the loop further down counts those series as not shown.
        if (r >= 0 && r <= 6) {
            for (std::size_t k = 0; k < studies.size(); ++k) {
                const std::string details = "VTStudyIndex=" + std::to_string(k);
                // The slots of one study are added between the begin and end of a group, which
                // keeps them together in the row. A series skipped by continue leaves the group
                // open for the next one, and the end call still follows the inner loop.
                FImageListView.BeginSlotGroup(r);
                for (const auto& series : studies[k]) {
                    CSafePtr<CXmlTreeNode> xml;
                    // One unreadable series is reported and left out; the others still get their
                    // slots.
                    try {
                        xml = FirstImageXml(series);
                    } catch (...) {
                        ReportCaught("UpdateSeriesLists", details);
                        continue;
                    }
                    if (!xml.Get()) {
                        ReportMessage("Image xml missing.", "UpdateSeriesList", details);
                        continue;
                    }
                    FVTSeries.push_back(series);
                    // The flag record is appended together with the list entry, because
                    // ShowThumbnailInfo below writes into it and throws when it is absent.
                    FThumbFlags[static_cast<std::size_t>(r)].emplace_back();
                    // A size that can't be read becomes 100, so the slot still gets a usable
                    // shape.
                    const int width = ReadIntDefault(GroupText(xml, "general", "width"), 100);
                    const int height = ReadIntDefault(GroupText(xml, "general", "height"), 100);
                    const int slot = FImageListView.AddSlot(r, width, height);
                    // A slot that could not be made gets no texts; its flag
                    // record is addressed by its own position.
                    const int index = slot >= 0 ? slot : static_cast<int>(FVTSeries.size()) - 1;
                    ShowThumbnailInfo(r, index, series, xml);
                }
                FImageListView.EndSlotGroup(r);
            }
        }
        // Must come before the loop below, which asks whether a panorama belongs to a stack and
        // whether it is the middle layer.
        CreatePanoramicStacks();
        for (const auto& series : FAllSeries) {
            CSafePtr<CXmlTreeNode> xml;
            try {
                xml = FirstImageXml(series);
            } catch (...) {
                ReportCaught("UpdateSeriesLists", "");
                continue;
            }
            if (!xml.Get()) {
                ReportMessage("Image xml missing.", "UpdateSeriesList", "");
                continue;
            }
            const std::string modality = ModalityText(xml);
            const std::string m = Lower(modality);
            const int width = ReadIntDefault(GroupText(xml, "general", "width"), 100);
            const int height = ReadIntDefault(GroupText(xml, "general", "height"), 100);
            int type = -1;
            if (m == "panorama") {
                // Takes in each panorama that has an XML, also the stack layers that get no slot
                // of their own below.
                FAllPanoramas.push_back(series);
                // In stack mode one slot stands for the whole stack, and the middle layer provides
                // it. Of five layers, at positions 0 to 4, position 2 is shown and the other four
                // are passed over. A panorama alone in its group does not count as stacked and is
                // shown normally.
                const bool hidden = FDialog.StackImageViewMode == rqsivmStack && IsInPanoramicStack(series) &&
                                    !IsMiddleStackLayer(series);
                if (hidden)
                    continue;
                FPanoramaSeries.push_back(series);
                type = rqttPanorama;
            } else if (m == "cephalo") {
                FCephaloSeries.push_back(series);
                type = rqttCephalo;
            } else if (m == "intra") {
                FIntraSeries.push_back(series);
                type = rqttIntra;
            } else if (m == "photo") {
                FPhotoSeries.push_back(series);
                type = rqttPhoto;
            } else if (IsVTModality(m)) {
                // Placed study by study above; a hidden row shows none.
                if (ListIndex(rqttVTStudy) > 6)
                    CountUnshownImages(FUnshownImages, series, xml, modality);
                continue;
            } else if (m == "cbct_volume" || m == "cbct_scout") {
                FCBCTSeries.push_back(series);
                type = rqttCBCTVolume;
            } else {
                // A modality without a row is reported and counted for the note about unshown
                // images, but gets no list entry, slot or flag record.
                ReportMessage("Unknown series modality.", "UpdateSeriesList", "modality=" + modality);
                CountUnshownImages(FUnshownImages, series, xml, modality);
                continue;
            }
            const int r = ListIndex(type);
            // Records are kept for types without a visible row as well. Their series can still be
            // included, locked or moved as members of a full-mouth series, and that works through
            // these records.
            auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
            flags.emplace_back();
            if (r < 7)
                FImageListView.AddSlot(r, width, height);
            else
                CountUnshownImages(FUnshownImages, series, xml, modality);
            // Also called without a slot, because it stores the archived state in the record just
            // appended. The last record's position is the position of the series in its list.
            ShowThumbnailInfo(r, static_cast<int>(flags.size()) - 1, series, xml);
        }
    }
    // Without this handler there are no full-mouth series to show, and the rows filled so far stay
    // as they are.
    if (!FDialog.OnGetFMSList)
        return;
    FDialog.OnGetFMSList(Sender(), FDialog.Patient, FDialog.Study, FFMSList);
    // The refresh runs before the sort, so that the order and the texts below are taken from the
    // values it leaves in each full-mouth series.
    if (FDialog.OnRefreshFMS) {
        for (const auto& fms : FFMSList)
            FDialog.OnRefreshFMS(&FDialog, fms);
    }
    SortFMSList();
    const int r = ListIndex(rqttSeriesMount);
    for (const auto& fms : FFMSList) {
        auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
        flags.emplace_back();
        // The records were cleared at the start and get one entry per full-mouth series, so the
        // last index is also the position in FFMSList.
        const int slot = static_cast<int>(flags.size()) - 1;
        if (r < 7) {
            FImageListView.AddSlot(r, 100, 100);
            std::string text;
            TDateTime value = 0;
            // Day and month, the year and the time each go on a line of their own, and a part that
            // can't be read is left out. The variable value is reused, which works because it is
            // read after a successful conversion only.
            if (fms.Get() && TryIsoTextToDate(fms->GetValue("date"), value)) {
                text += DayMonthToDisplayText(value) + "\n" + FormatDateTime("yyyy", value) + "\n";
            }
            if (fms.Get() && TryIsoTextToTime(fms->GetValue("time"), value)) {
                text += FormatDateTime(ShortTimeFormat(), value) + "\n";
            }
            FImageListView.SetInfoText(r, slot, text);
        }
        // Without a query handler the entry counts as not archived.
        bool archived = false;
        if (FDialog.OnFMSArchivedQuery)
            FDialog.OnFMSArchivedQuery(&FDialog, FDialog.Patient, fms, archived);
        if (r < 7) {
            FImageListView.SetMarked(r, slot, archived);
            // The word stays in the slot until ThumbnailLoaded clears it together with setting the
            // picture.
            FImageListView.SetMessage(r, slot, T("Loading"));
        }
        flags[static_cast<std::size_t>(slot)].Archived = archived;
    }
}

// ---------------------------------------------------------------- VT studies

void TRQImageDialogModel::GetVTStudies(std::vector<TSeriesList>& studies, TSeriesList list)
{
    // Groups series by study in two passes, so that within a study the volumetric series come
    // before the panoramas. The list passed in is already sorted, and that order is kept inside
    // both passes.
    studies.clear();
    TStringList guids;
    // Finds or opens the study for a GUID. guids and studies grow together, so the same index
    // points to the GUID and to its series. For the GUIDs A, B, A the first and third series land
    // in study 0 and the second in study 1.
    auto place = [&](const std::string& guid, const TSeriesPtr& series, const char* function) {
        int k = IndexOfText(guids, guid);
        if (k < 0) {
            guids.push_back(guid);
            studies.emplace_back();
            k = static_cast<int>(guids.size()) - 1;
        }
        // Guards the rule that both containers have the same length before the index is used.
        if (k < 0 || k >= static_cast<int>(studies.size())) {
            ReportMessage("Internal error when grouping series to VT-studies.", function, "VTStudyGuid=" + guid);
            return;
        }
        studies[static_cast<std::size_t>(k)].push_back(series);
    };
    for (const auto& series : list) {
        CSafePtr<CXmlTreeNode> xml;
        try {
            xml = FirstImageXml(series);
            if (!xml.Get()) {
                ReportMessage("Image xml missing.", "GetVTStudies", "");
                continue;
            }
            if (!IsVTModality(ModalityText(xml)))
                continue;
            const std::string guid = SeriesVTStudyGuid(series);
            // A series without a study GUID joins no study here.
            if (guid.empty())
                continue;
            place(guid, series, "GetVTStudies");
        } catch (...) {
            ReportCaught("GetVTStudies", "");
        }
    }
    // The second pass is for panoramas, whose studies come from a handler and not from their own
    // information. A panorama may name a study that the first pass did not meet, which then gets a
    // new entry.
    for (const auto& series : list) {
        CSafePtr<CXmlTreeNode> xml;
        try {
            xml = FirstImageXml(series);
        } catch (...) {
            ReportCaught("GetVTStudies - panorama", "");
            continue;
        }
        if (!xml.Get()) {
            ReportMessage("Image xml missing.", "GetVTStudies - panorama", "");
            continue;
        }
        if (!SameText(ModalityText(xml), "panorama") || !FDialog.OnGetBelongsToVTStudy || !series.Get())
            continue;
        try {
            // A panorama can belong to more than one study and is then placed in each of them, so
            // the same series may stand more than once in the volumetric row besides its place in
            // the panorama row.
            TStringList belongs;
            FDialog.OnGetBelongsToVTStudy(Sender(), series, belongs);
            for (const auto& entry : belongs) {
                const std::string guid = TrimWhiteSpace(entry);
                if (guid.empty())
                    continue;
                place(guid, series, "GetVTStudies - panorama");
            }
        } catch (...) {
            // A failing handler leaves the panorama ungrouped, unreported.
        }
    }
}

// ---------------------------------------------------------------- info text

void TRQImageDialogModel::ShowThumbnailInfo(int listIndex, int slotIndex, const TSeriesPtr& series,
                                            const CSafePtr<CXmlTreeNode>& xml)
{
    // A negative index has neither a row nor flag records.
    if (listIndex < 0)
        return;
    const auto system = static_cast<TRQToothNumberSystem>(FDialog.ToothNumberSystem);
    // 1. Teeth.
    std::vector<std::string> teeth;
    // Tooth numbers are stored in the rqtnEuro system and converted to the system chosen for the
    // dialog.
    if (tXmlTreeNodePtr node = ElementPath(xml, {"general", "teeth"}); node.Get()) {
        for (const tXmlTreeNodePtr& tooth : node->GetMatchingChildren("tooth")) {
            teeth.push_back(ConvertToothNumber(tooth->AttributeValue("number"), rqtnEuro, system));
        }
    }
    std::string fullTeeth, shortTeeth;
    // The hint gets the full list and the slot a short one with two teeth at most. The numbers 11,
    // 12 and 13 give "11,12,13" for the hint and "11,12..." for the slot.
    for (std::size_t i = 0; i < teeth.size(); ++i) {
        fullTeeth += (i ? "," : "") + teeth[i];
        if (i < 2)
            shortTeeth += (i ? "," : "") + teeth[i];
    }
    if (teeth.size() > 2)
        shortTeeth += "...";
    // 2. Info text. The image's groups of values are looked up once for the
    // values read from them (as GroupText finds them).
    const CXmlTreeNode* general = xml.Get() ? xmlfields::FindElementNode(*xml, "general") : nullptr;
    const CXmlTreeNode* deviceData = xml.Get() ? xmlfields::FindElementNode(*xml, "device_data") : nullptr;
    // Reads a value from a group found above, or an empty text when the image has no such group.
    const auto valueOf = [](const CXmlTreeNode* group, const char* name) {
        return group ? group->GetAttributeChildValue(name) : std::string();
    };
    std::string info;
    TDateTime value = 0;
    if (TryIsoTextToDate(valueOf(general, "date_of_image"), value)) {
        info += DayMonthToDisplayText(value) + "\n" + FormatDateTime("yyyy", value) + "\n";
    }
    if (TryIsoTextToTime(valueOf(general, "time_of_image"), value)) {
        info += FormatDateTime(ShortTimeFormat(), value) + "\n";
    }
    int source = 0;
    GetVktSourceId(xml, source);
    // 1 is the upper jaw and 2 the lower; 0 means that no jaw is recorded or that the word is
    // another one.
    const int jaw = [&] {
        tXmlTreeNodePtr device = xml.Get() ? xml->GetChild("device_data") : tXmlTreeNodePtr();
        if (!device.Get())
            return 0;
        const std::string j = Lower(TrimWhiteSpace(device->GetAttributeChildValue("patient_positioning_jaw")));
        return j == "maxilla" ? 1 : j == "mandible" ? 2 : 0;
    }();
    // For source 2 a recorded jaw takes the place of the tooth numbers in the slot text. In other
    // cases the short tooth list is shown, if there is one.
    if (source == 2 && jaw != 0) {
        info += T(jaw == 1 ? "Maxilla" : "Mandible") + "\n";
    } else if (!TrimWhiteSpace(shortTeeth).empty()) {
        info += shortTeeth + "\n";
    }
    int layers = 0;
    // The series stands for its whole stack, so the text gives the number of layers, such as "5
    // img", instead of the distance of this single layer.
    const bool stacked = FDialog.StackImageViewMode == rqsivmStack && IsInPanoramicStack(series);
    if (stacked) {
        int stackIndex = -1, position = -1;
        FindSeriesInStacks(series, stackIndex, position, layers);
        info += std::to_string(layers) + " img\n";
    } else {
        std::string distance;
        if (GetCenterLayerDistanceDisplay(xml, distance) && !distance.empty())
            info += distance + "\n";
    }
    info = TrimWhiteSpace(info);
    // 3. Count text.
    const TRQImageType type = GetImageModality(xml);
    std::string count;
    std::string area;
    int number = 0, seriesCount = 0;
    std::vector<CSafePtr<CXmlTreeNode>> frames;
    // The count comes from the first source that applies: the position and count noted by the
    // device, then the frames of a multi-frame image, then the number of images in a
    // reconstruction. Other images get no count text.
    if (GetImageNumberInSeries(xml, number, seriesCount)) {
        // The device's count may be higher than what the series holds. A series with a single
        // image shows 1, even when series_image_count says 20.
        const int n = series.Get() && series->GetImageCount() == 1 ? 1 : seriesCount;
        count = T("Image count") + ": " + std::to_string(n);
        if (GetImagingAreaText)
            area = GetImagingAreaText(xml);
    } else if (GetFrameImageXmls(frames, 0, xml) && !frames.empty()) {
        count = T("Image count") + ": " + std::to_string(frames.size());
        if (GetImagingAreaText)
            area = GetImagingAreaText(frames.front());
    } else if (type == rqitReconstruction) {
        count = T("Image count") + ": " + std::to_string(series.Get() ? series->GetImageCount() : 0);
    }
    // The area is added on a new line, with its blanks removed, and left out when nothing but
    // blanks remains.
    if (!RemoveBlanks(area).empty())
        count += "\n" + T("Imaging area") + ": " + RemoveBlanks(area);
    // 4. Notes.
    const std::string notes = (type == rqitProjection || type == rqitReconstruction)
                                  ? (series.Get() ? GetSeriesNotes(series->GetInfo()) : std::string())
                                  : GetImageNotes(xml);
    // 5. Hint.
    std::string hint;
    if (!fullTeeth.empty())
        hint += fullTeeth + "\n";
    const std::string kv = RemoveBlanks(valueOf(deviceData, "X_ray_tube_kV"));
    const std::string ma = RemoveBlanks(valueOf(deviceData, "X_ray_tube_mA"));
    const std::string time = RemoveBlanks(valueOf(deviceData, "exposure_time"));
    hint += FormatMeasurement(kv, 2, "kV");
    // Tested before formatting, because an empty value would otherwise leave a lone separating
    // blank in the hint.
    if (!ma.empty())
        hint += " " + FormatMeasurement(ma, 2, "mA");
    if (!time.empty())
        hint += " " + FormatMeasurement(time, 3, "s");
    hint = TrimWhiteSpace(hint);
    const std::string program = GetProgramDisplayName(xml);
    // Volumes get a block of their own in front of the tooth and exposure texts: date of exposure,
    // program, voxel size and, if wanted, the image number. Dose, volume size and mar_state follow
    // after them. The image count is left out for this type.
    if (type == rqitCBCTVolume) {
        std::string block = "Exposure: ";
        if (TryIsoTextToDate(GroupText(xml, "device_data", "date_of_exposure"), value)) {
            block += DateToDisplayText(value);
            // The time is added only behind a date that could be read; a time alone is not shown.
            if (TryIsoTextToTime(GroupText(xml, "device_data", "time_of_exposure"), value)) {
                block += " " + FormatDateTime(ShortTimeFormat(), value);
            }
        }
        if (!program.empty())
            block += "\n" + program;
        double vw = 0, vh = 0, vd = 0;
        bool calibrated = false;
        if (GetVoxelSize(xml, vw, vh, vd, calibrated)) {
            std::string w, h, d;
            FloatToSignificantDigits(w, 4, vw);
            FloatToSignificantDigits(h, 4, vh);
            FloatToSignificantDigits(d, 4, vd);
            // The rounded texts are compared, not the numbers, so edges that differ beyond the
            // fourth significant digit are shown as one size. Otherwise all three are written in
            // the form "0.2x0.2x0.3 mm".
            if (w == h && h == d) {
                block += "\n" + T("Voxel size") + ": " + w + " mm";
            } else {
                block += "\n" + T("Voxel size") + ": " + w + "x" + h + "x" + d + " mm";
            }
        }
        // The number is shown only when the callback is set and answers yes.
        const bool showId = ShowCBCTImageID && ShowCBCTImageID();
        if (showId && xml.Get() && xml->GetChild("device_data").Get()) {
            const std::string id = RemoveBlanks(GroupText(xml, "device_data", "device_image_number"));
            if (!id.empty())
                block += "\nUID: " + id;
        }
        hint = block + "\n" + hint;
        std::string dose;
        if (GetDoseText(xml, dose) && !dose.empty())
            hint += "\n" + dose + " mGycm2";
        int sw = 0, sh = 0, sd = 0;
        if (GetVolumeSize(xml, sw, sh, sd)) {
            hint += "\n" + std::to_string(sw) + "x" + std::to_string(sh) + "x" + std::to_string(sd);
        }
        std::string mar;
        if (tXmlTreeNodePtr device = xml.Get() ? xml->GetChild("device_data") : tXmlTreeNodePtr(); device.Get()) {
            mar = TrimWhiteSpace(device->GetAttributeChildValue("mar_state"));
        }
        if (!mar.empty())
            hint += "\n" + mar;
    } else {
        int cbctSource = 0;
        // The program name is left out for images without a CBCT source.
        if (GetCbctSourceId(xml, cbctSource) && !program.empty())
            hint += "\n" + program;
        if (!TrimWhiteSpace(count).empty()) {
            if (!hint.empty())
                hint += "\n";
            hint += count;
        }
    }
    if (!notes.empty()) {
        if (!hint.empty())
            hint += "\n";
        hint += "Notes:\n" + notes;
    }
    // Added last and without a condition, so an image without any details still gets this
    // character as its hint.
    hint += "|";
    // 6. Slot texts.
    if (listIndex < 7) {
        // Projections and reconstructions share a row and are told apart by these marks. For a
        // stacked panorama the mark is left as it is, while other images have it cleared.
        if (type == rqitProjection) {
            FImageListView.SetMessageExt(listIndex, slotIndex, "VTP");
        } else if (type == rqitReconstruction) {
            FImageListView.SetMessageExt(listIndex, slotIndex, "VTR");
        } else if (!(type == rqitPanorama && stacked)) {
            FImageListView.SetMessageExt(listIndex, slotIndex, "");
        }
        FImageListView.SetInfoText(listIndex, slotIndex, info);
        FImageListView.SetHintText(listIndex, slotIndex, hint);
    }
    // 7. Archived.
    bool archived = false;
    // The shown layer answers for the hidden ones: its slot is marked archived as soon as one
    // layer of the stack is.
    if (type == rqitPanorama && FDialog.StackImageViewMode == rqsivmStack && IsMiddleStackLayer(series)) {
        archived = IsStackArchived(series);
    } else if (FDialog.OnSeriesArchivedQuery) {
        FDialog.OnSeriesArchivedQuery(&FDialog, series, archived);
    }
    if (listIndex < 7) {
        FImageListView.SetMarked(listIndex, slotIndex, archived);
        FImageListView.SetMessage(listIndex, slotIndex, T("Loading"));
    }
    // Stored for hidden rows too, as RestoreSeries decides by this flag. The checked access throws
    // std::out_of_range when the caller did not append the record first.
    auto& flags = FThumbFlags.at(static_cast<std::size_t>(listIndex));
    flags.at(static_cast<std::size_t>(slotIndex)).Archived = archived;
}

// ---------------------------------------------------------------- selection

int TRQImageDialogModel::GetSelectedSlotCount(int listIndex)
{
    if (!HasRow(listIndex))
        return 0;
    int n = 0;
    const int count = FImageListView.GetSlotCount(listIndex);
    for (int i = 0; i < count; ++i)
        n += FImageListView.GetSelected(listIndex, i) ? 1 : 0;
    return n;
}

// True means that none of the selected series is open. Without a query handler or a visible row
// there is nothing to object to, so the answer is also true. The search ends at the first open
// series.
bool TRQImageDialogModel::SelectedSeriesClosed(const TSeriesList& list, int listIndex)
{
    if (!FDialog.OnSeriesOpenQuery || !HasRow(listIndex))
        return true;
    // The smaller of both counts bounds the loop, so neither a slot without a series nor a series
    // without a slot is touched.
    const int count = std::min<int>(FImageListView.GetSlotCount(listIndex), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(listIndex, i))
            continue;
        bool open = false;
        FDialog.OnSeriesOpenQuery(&FDialog, list[static_cast<std::size_t>(i)], open);
        if (open)
            return false;
    }
    return true;
}

// The same test for full-mouth series, which have a handler and a list of their own.
bool TRQImageDialogModel::SelectedFMSClosed(const TFMSList& list)
{
    const int r = ListIndex(rqttSeriesMount);
    if (!FDialog.OnFMSOpenQuery || !HasRow(r))
        return true;
    const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(r, i))
            continue;
        bool open = false;
        FDialog.OnFMSOpenQuery(&FDialog, list[static_cast<std::size_t>(i)], open);
        if (open)
            return false;
    }
    return true;
}

// The condition for moving and deleting, checked before either changes anything. The chain ends at
// the first row with an open image.
bool TRQImageDialogModel::SelectedImagesClosed()
{
    return SelectedSeriesClosed(FPanoramaSeries, ListIndex(rqttPanorama)) &&
           SelectedSeriesClosed(FCephaloSeries, ListIndex(rqttCephalo)) &&
           SelectedSeriesClosed(FIntraSeries, ListIndex(rqttIntra)) &&
           SelectedSeriesClosed(FPhotoSeries, ListIndex(rqttPhoto)) &&
           SelectedSeriesClosed(FVTSeries, ListIndex(rqttVTStudy)) && SelectedFMSClosed(FFMSList) &&
           SelectedSeriesClosed(FCBCTSeries, ListIndex(rqttCBCTVolume));
}

// An image whose state is unknown counts as not stored, so the question before a deletion warns
// once too often rather than too seldom.
bool TRQImageDialogModel::UnstoredImagesSelected(const TSeriesList& list, int listIndex)
{
    if (!HasRow(listIndex))
        return false;
    const int count = std::min<int>(FImageListView.GetSlotCount(listIndex), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(listIndex, i))
            continue;
        try {
            CSafePtr<CXmlTreeNode> xml = FirstImageXml(list[static_cast<std::size_t>(i)]);
            // The first image that has an XML answers for the whole series; a series without one
            // counts as not stored.
            if (!xml.Get() || GetStoreStatus(xml) != rqstStored)
                return true;
        } catch (...) {
            // Reported as a silent error, since the user is about to be asked a question anyway,
            // and counted as not stored.
            ReportCaught("UnstoredImagesSelected", "", true);
            return true;
        }
    }
    return false;
}

// Looks at the image series alone. Full-mouth series are not asked, as they are no images with a
// store status of their own.
bool TRQImageDialogModel::AnyUnstoredImagesSelected()
{
    return UnstoredImagesSelected(FPanoramaSeries, ListIndex(rqttPanorama)) ||
           UnstoredImagesSelected(FCephaloSeries, ListIndex(rqttCephalo)) ||
           UnstoredImagesSelected(FIntraSeries, ListIndex(rqttIntra)) ||
           UnstoredImagesSelected(FPhotoSeries, ListIndex(rqttPhoto)) ||
           UnstoredImagesSelected(FVTSeries, ListIndex(rqttVTStudy)) ||
           UnstoredImagesSelected(FCBCTSeries, ListIndex(rqttCBCTVolume));
}

// ---------------------------------------------------------------- full-mouth series

bool TRQImageDialogModel::ReadFMSSlots(const TFMSPtr& fms, bool addMissing, int& filled, TStringList* guids)
{
    // Counts the filled slots of a full-mouth series and, if asked, collects the GUIDs in them.
    // Each path returns true, since trouble shows itself as an exception, which the callers catch.
    filled = 0;
    if (!fms.Get())
        return true;
    tXmlTreeNodePtr& root = fms->GetXmlPtr();
    if (!root.Get())
        return true;
    // The template node is created when it is absent, whatever addMissing says; that flag governs
    // the slot nodes alone. It is fetched again after the append so that tmpl points to the node
    // in the tree.
    tXmlTreeNodePtr tmpl = root->GetChild("full_mouth_series_template");
    if (!tmpl.Get()) {
        root->AppendChild("full_mouth_series_template");
        tmpl = root->GetChild("full_mouth_series_template");
    }
    if (!tmpl.Get())
        return true;
    const int count = ReadIntDefault(tmpl->GetAttributeChildValue("slot_count"), 0);
    // Slots are numbered from 1. The same text, such as slot index="3", serves both to find a slot
    // and to create it, so the two must stay in step.
    for (int n = 1; n <= count; ++n) {
        tXmlTreeNodePtr slot;
        const std::string spec = "slot index=\"" + std::to_string(n) + "\"";
        if (addMissing) {
            slot = tmpl->GetOrAddChild(spec);
        } else {
            slot = tmpl->GetChild(spec);
        }
        if (!slot.Get())
            continue;
        const std::string guid = slot->GetAttributeChildValue("guid");
        // Any text that is not empty counts as filled, while text of nothing but white space is
        // kept out of the GUID list.
        if (!guid.empty())
            ++filled;
        if (guids && !TrimWhiteSpace(guid).empty())
            guids->push_back(guid);
    }
    return true;
}

// Adds up the filled slots of the selected full-mouth series, for the image count announced when
// opening. Without a refresh handler the result is 0.
int TRQImageDialogModel::GetSelectedFMSImageCount()
{
    const int r = ListIndex(rqttSeriesMount);
    if (!FDialog.OnRefreshFMS || !HasRow(r))
        return 0;
    int sum = 0;
    const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(FFMSList.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(r, i))
            continue;
        const TFMSPtr fms = FFMSList[static_cast<std::size_t>(i)];
        // Refreshed first, so that the slots are counted as they are after the handler has run.
        FDialog.OnRefreshFMS(&FDialog, fms);
        int filled = 0;
        try {
            ReadFMSSlots(fms, false, filled, nullptr);
        } catch (...) {
            // A full-mouth series that can't be read adds nothing, and the others still count.
            filled = 0;
        }
        sum += filled;
    }
    return sum;
}

// Collects the GUIDs of the images in full-mouth series: of one, when slotIndex is 0 or more, or
// of all selected ones when it is negative. No row or a position out of range gives true with an
// empty list. An exception gives false and no list at all, so callers test both.
bool TRQImageDialogModel::GetFMSSeriesGuids(std::unique_ptr<TStringList>& list, int slotIndex)
{
    list = std::make_unique<TStringList>();
    const int r = ListIndex(rqttSeriesMount);
    if (!HasRow(r))
        return true;
    try {
        // The entries are gathered before any handler runs, so a refresh that alters the selection
        // or the list does not change which ones are read.
        TFMSList taken;
        const int slots = FImageListView.GetSlotCount(r);
        if (slotIndex >= 0) {
            if (slotIndex >= slots || slotIndex >= static_cast<int>(FFMSList.size()))
                return true;
            taken.push_back(FFMSList[static_cast<std::size_t>(slotIndex)]);
        } else {
            const int count = std::min<int>(slots, static_cast<int>(FFMSList.size()));
            for (int i = 0; i < count; ++i) {
                if (FImageListView.GetSelected(r, i))
                    taken.push_back(FFMSList[static_cast<std::size_t>(i)]);
            }
        }
        for (const auto& fms : taken) {
            if (FDialog.OnRefreshFMS)
                FDialog.OnRefreshFMS(&FDialog, fms);
            int filled = 0;
            // Slot nodes that do not exist yet are created on this path, unlike in the plain count
            // above.
            ReadFMSSlots(fms, true, filled, list.get());
        }
        return true;
    } catch (...) {
        list.reset();
        return false;
    }
}

// Marks the series with one of the given GUIDs as included in an action or excluded from it, in
// the lists of hidden types as well. A panorama that also stands in the volumetric row is marked
// in both places. Excluded goes before Included when moving and restoring. The result tells
// whether at least one record was marked.
bool TRQImageDialogModel::FlagSeriesByGuid(const TStringList& guids, bool include)
{
    bool result = false;
    for (int t = 0; t < rqttCount; ++t) {
        // Full-mouth series are the source of the GUIDs and not their target.
        if (t == rqttSeriesMount || ListIndex(t) < 0)
            continue;
        TSeriesList& list = SeriesListOfType(t);
        auto& flags = FThumbFlags[static_cast<std::size_t>(ListIndex(t))];
        for (std::size_t i = 0; i < list.size() && i < flags.size(); ++i) {
            const std::string guid = GuidText(list[i]);
            if (guid.empty() || IndexOfText(guids, guid) < 0)
                continue;
            (include ? flags[i].Included : flags[i].Excluded) = true;
            result = true;
        }
    }
    return result;
}

// Locks or unlocks each listed series with one of the given GUIDs. It goes on after a failure, so
// the caller must undo what did get locked; LockFMSWithImages does that with a second call.
// Without a handler each match fails, while no match at all gives true.
bool TRQImageDialogModel::LockSeriesByGuid(const TStringList& guids, bool lock)
{
    bool result = true;
    for (int t = 0; t < rqttCount; ++t) {
        if (t == rqttSeriesMount || ListIndex(t) < 0)
            continue;
        TSeriesList& list = SeriesListOfType(t);
        for (const auto& series : list) {
            const std::string guid = GuidText(series);
            if (guid.empty() || IndexOfText(guids, guid) < 0)
                continue;
            bool success = false;
            auto& event = lock ? FDialog.OnSeriesLock : FDialog.OnSeriesUnlock;
            if (event)
                event(&FDialog, series, success);
            result = result && success;
        }
    }
    return result;
}

// ---------------------------------------------------------------- open and restore

bool TRQImageDialogModel::OpenSelectedImages()
{
    // Archived images must be back before they can be opened. If one restore fails, nothing is
    // opened and OnBeginOpen is not called.
    if (!RestoreSelectedImages())
        return false;
    const int n = GetSelectedImageCount();
    if (FDialog.OnBeginOpen)
        FDialog.OnBeginOpen(Sender(), n);
    bool result = true;
    // The call stands to the left of &&, so each type is opened even after an earlier failure. The
    // other way round the first failure would skip the remaining rows.
    result = OpenSelectedSeries(FPanoramaSeries, ListIndex(rqttPanorama)) && result;
    result = OpenSelectedSeries(FCephaloSeries, ListIndex(rqttCephalo)) && result;
    result = OpenSelectedSeries(FIntraSeries, ListIndex(rqttIntra)) && result;
    result = OpenSelectedSeries(FPhotoSeries, ListIndex(rqttPhoto)) && result;
    result = OpenSelectedSeries(FVTSeries, ListIndex(rqttVTStudy)) && result;
    result = OpenSelectedSeries(FCBCTSeries, ListIndex(rqttCBCTVolume)) && result;
    result = OpenSelectedFMS(FFMSList) && result;
    // Called after failures too, so that whatever OnBeginOpen started can be brought to an end.
    if (FDialog.OnEndOpen)
        FDialog.OnEndOpen(Sender());
    return result;
}

// A selected series slot counts as one, a selected full-mouth series as the number of its filled
// slots. Two series and a full-mouth series with 14 filled slots give 16.
int TRQImageDialogModel::GetSelectedImageCount()
{
    int n = 0;
    for (int t : {rqttPanorama, rqttCephalo, rqttIntra, rqttPhoto, rqttVTStudy, rqttCBCTVolume}) {
        n += GetSelectedSlotCount(ListIndex(t));
    }
    return n + GetSelectedFMSImageCount();
}

// Opens the selected series in row order and goes on after a failure. A missing handler or row is
// no failure.
bool TRQImageDialogModel::OpenSelectedSeries(const TSeriesList& list, int listIndex)
{
    bool result = true;
    if (!FDialog.OnSeriesOpen || !HasRow(listIndex))
        return true;
    const int count = std::min<int>(FImageListView.GetSlotCount(listIndex), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(listIndex, i))
            continue;
        // Starts as true, so a handler that leaves the value alone counts as having opened the
        // series. Restore, lock, move and delete start with false instead.
        bool success = true;
        FDialog.OnSeriesOpen(&FDialog, FDialog.Patient, list[static_cast<std::size_t>(i)], success);
        result = result && success;
    }
    return result;
}

bool TRQImageDialogModel::OpenSelectedFMS(const TFMSList& list)
{
    const int r = ListIndex(rqttSeriesMount);
    bool result = true;
    if (!FDialog.OnFMSOpen || !HasRow(r))
        return true;
    const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(r, i))
            continue;
        bool success = true;
        FDialog.OnFMSOpen(&FDialog, FDialog.Patient, list[static_cast<std::size_t>(i)], success);
        result = result && success;
    }
    return result;
}

bool TRQImageDialogModel::RestoreSelectedImages()
{
    // Marks the images inside the selected full-mouth series as included, so they are restored
    // along with what is selected directly.
    IncludeFMSMembers();
    // This chain ends at the first type that fails, unlike the one for opening: the later types
    // are then not restored.
    bool ok = RestoreSeries(FPanoramaSeries, ListIndex(rqttPanorama)) &&
              RestoreSeries(FCephaloSeries, ListIndex(rqttCephalo)) &&
              RestoreSeries(FIntraSeries, ListIndex(rqttIntra)) && RestoreSeries(FPhotoSeries, ListIndex(rqttPhoto)) &&
              RestoreSeries(FVTSeries, ListIndex(rqttVTStudy)) && RestoreFMS(FFMSList) &&
              RestoreSeries(FCBCTSeries, ListIndex(rqttCBCTVolume));
    // The archived state is asked for again even after a failure, since part of the series may
    // have been restored by then. The recount must follow it, because it counts the archived slots
    // by their marks.
    UpdateArchivedMarks();
    CountSelectedSlots();
    return ok;
}

bool TRQImageDialogModel::RestoreSeries(const TSeriesList& list, int listIndex)
{
    // Without a restore handler only an entry that needs restoring fails.
    if (listIndex < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(listIndex)];
    // Ends at the first entry that can't be restored.
    for (std::size_t i = 0; i < list.size() && i < flags.size() && result; ++i) {
        // A hidden row has no selection, so its entries are restored only when a full-mouth series
        // included them.
        const bool selected = listIndex < 7 && FImageListView.GetSelected(listIndex, static_cast<int>(i));
        // Takes part if selected or included, archived and not excluded. A selected series that is
        // not archived is passed over and counts as fine.
        if (!((flags[i].Included || selected) && flags[i].Archived && !flags[i].Excluded))
            continue;
        bool success = false;
        // The slot stands for the whole stack, so all archived layers are restored and not just
        // the visible one.
        if (FDialog.StackImageViewMode == rqsivmStack && IsInPanoramicStack(list[i])) {
            success = RestoreStackSeries(list[i]);
        } else if (FDialog.OnSeriesRestore) {
            FDialog.OnSeriesRestore(&FDialog, list[i], success);
        }
        // The flag and the mark show the same state and must change together; the Restore button
        // depends on the marks.
        if (success) {
            flags[i].Archived = false;
            if (listIndex < 7)
                FImageListView.SetMarked(listIndex, static_cast<int>(i), false);
        }
        result = result && success;
    }
    return result;
}

// Applies the rules of RestoreSeries to the full-mouth series themselves, with their own handler.
// Their member images are handled through the Included flag in the other rows.
bool TRQImageDialogModel::RestoreFMS(const TFMSList& list)
{
    const int r = ListIndex(rqttSeriesMount);
    if (r < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < list.size() && i < flags.size() && result; ++i) {
        const bool selected = r < 7 && FImageListView.GetSelected(r, static_cast<int>(i));
        if (!((flags[i].Included || selected) && flags[i].Archived && !flags[i].Excluded))
            continue;
        bool success = false;
        if (FDialog.OnFMSRestore)
            FDialog.OnFMSRestore(&FDialog, list[i], success);
        if (success) {
            flags[i].Archived = false;
            if (r < 7)
                FImageListView.SetMarked(r, static_cast<int>(i), false);
        }
        result = result && success;
    }
    return result;
}

bool TRQImageDialogModel::RestoreStackSeries(const TSeriesPtr& series)
{
    int stackIndex = -1, position = -1, count = -1;
    // A series outside the stacks leaves nothing to do here, which counts as success.
    if (!FindSeriesInStacks(series, stackIndex, position, count))
        return true;
    bool result = true;
    // Works on a copy of the stack, so the loop stays valid even if a handler leads to the stacks
    // being built anew.
    const TSeriesList stack = FPanoramicStacks[static_cast<std::size_t>(stackIndex)];
    // Goes through all layers even after a failure. Without a query handler it can't be known
    // which layers are archived, so the result is false.
    for (const auto& member : stack) {
        bool archived = false;
        if (FDialog.OnSeriesArchivedQuery) {
            FDialog.OnSeriesArchivedQuery(&FDialog, member, archived);
        } else {
            result = false;
        }
        if (archived) {
            bool success = false;
            if (FDialog.OnSeriesRestore)
                FDialog.OnSeriesRestore(&FDialog, member, success);
            if (!success)
                result = false;
        }
    }
    return result;
}

// ---------------------------------------------------------------- move and delete

bool TRQImageDialogModel::MoveSelectedImages()
{
    // Flags from an earlier action must not take part in this one.
    ClearActionFlags();
    IncludeFMSMembers();
    const int start = CountSelectedSeriesGuids();
    int count = start;
    // Selecting related series can bring in a series that belongs to further studies, so the step
    // is repeated until the number of distinct series stops growing. With counts of 1, 3, 5 and 5
    // it ends after the third pass.
    for (;;) {
        SelectRelatedVTSeries();
        const int now = CountSelectedSeriesGuids();
        if (now <= count)
            break;
        count = now;
    }
    // The selection has changed by now, also if the user declines below, so the counters behind
    // the buttons must follow.
    CountSelectedSlots();
    // The question comes only when series were added to what the user selected. With no way to
    // ask, the answer is no and nothing is moved.
    if (count > start) {
        const int answer =
            ShowMessage ? ShowMessage(T("You have selected one or more VT images to be moved. All related VT images "
                                        "will also be moved. Do you want to continue?"),
                                      mtConfirmation, mbYesNo)
                        : mrNo;
        // Declining is not a failure. ButtonMoveClick shows its message about images in use when
        // the result is false, so the ways out by choice return true.
        if (answer != mrYes)
            return true;
    }
    // Checked after the widening, so that the related series added above must be closed as well.
    if (!SelectedImagesClosed()) {
        if (ShowMessage) {
            ShowMessage(
                T("At least one of the selected images is currently open. Images must be closed before moving."),
                mtInformation, ButtonBit(mbOK));
        }
        return true;
    }
    // Without a handler, or when no target is chosen, ok stays false and the move ends without a
    // message.
    TPatientPtr target;
    bool ok = false;
    if (FDialog.OnGetTransferTarget)
        FDialog.OnGetTransferTarget(&FDialog, target, ok);
    if (!ok)
        return true;
    // Full-mouth series go first. When one can't be locked together with its images,
    // LockFMSWithImages marks those images as excluded, and MoveSeries must see these flags to
    // leave them where they are.
    bool result = MoveFMS(target);
    result = MoveSeries(FPanoramaSeries, ListIndex(rqttPanorama), target) && result;
    result = MoveSeries(FCephaloSeries, ListIndex(rqttCephalo), target) && result;
    result = MoveSeries(FIntraSeries, ListIndex(rqttIntra), target) && result;
    result = MoveSeries(FPhotoSeries, ListIndex(rqttPhoto), target) && result;
    result = MoveSeries(FVTSeries, ListIndex(rqttVTStudy), target) && result;
    result = MoveSeries(FCBCTSeries, ListIndex(rqttCBCTVolume), target) && result;
    // The thread still has the old lists and needs the shortened ones.
    RefreshThumbnails();
    return result;
}

bool TRQImageDialogModel::MoveFMS(const TPatientPtr& target)
{
    const int r = ListIndex(rqttSeriesMount);
    if (!FDialog.OnFMSTransfer)
        return false;
    if (r < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    // Goes from the end to the start, because a moved entry is erased from the row, the list and
    // the flags. In forward order each removal would shift the next entry into the current
    // position and it would be skipped. The index is signed so that the loop can end below 0.
    for (int i = static_cast<int>(std::min(FFMSList.size(), flags.size())) - 1; i >= 0; --i) {
        const auto ui = static_cast<std::size_t>(i);
        const bool selected = r < 7 && FImageListView.GetSelected(r, i);
        if (!((flags[ui].Included || selected) && !flags[ui].Excluded))
            continue;
        const TFMSPtr fms = FFMSList[ui];
        // Locks the full-mouth series and its images as one unit. If that fails, its entry is left
        // in place and the others go on.
        if (!LockFMSWithImages(i, fms)) {
            result = false;
            continue;
        }
        bool success = false;
        FDialog.OnFMSTransfer(&FDialog, fms, target, success);
        if (success) {
            // Slot, list entry and flag record go together; leaving one behind would pair later
            // positions with the wrong series.
            if (r < 7)
                FImageListView.DeleteSlot(r, i);
            FFMSList.erase(FFMSList.begin() + i);
            flags.erase(flags.begin() + i);
        } else {
            // The move failed: what this dialog locked for it is released.
            bool unlocked = false;
            if (FDialog.OnFMSUnlock)
                FDialog.OnFMSUnlock(&FDialog, fms, unlocked);
            result = false;
        }
    }
    return result;
}

// Moves the selected or included series of one type. Each goes through its own lock and transfer,
// so a failure keeps that one back and the rest still move.
bool TRQImageDialogModel::MoveSeries(TSeriesList& list, int listIndex, const TPatientPtr& target)
{
    if (!FDialog.OnSeriesLock || !FDialog.OnSeriesTransfer)
        return false;
    // The list and the flags are erased in step, which needs a valid row index.
    if (listIndex < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(listIndex)];
    // Runs backwards for the same reason as in MoveFMS: entries are erased on the way.
    for (int i = static_cast<int>(std::min(list.size(), flags.size())) - 1; i >= 0; --i) {
        const auto ui = static_cast<std::size_t>(i);
        const bool selected = listIndex < 7 && FImageListView.GetSelected(listIndex, i);
        if (!((flags[ui].Included || selected) && !flags[ui].Excluded))
            continue;
        const TSeriesPtr series = list[ui];
        bool ok = true;
        // The other layers of a stack go first, and the shown one follows only when all of them
        // have moved. Otherwise its slot stays and still stands for the layers left behind.
        if (FDialog.StackImageViewMode == rqsivmStack && IsInPanoramicStack(series)) {
            ok = MoveStackSeries(series, target);
        }
        if (!ok) {
            result = false;
            continue;
        }
        // The transfer needs the lock; a series that can't be locked is passed over and makes the
        // result false.
        bool locked = false;
        FDialog.OnSeriesLock(&FDialog, series, locked);
        if (!locked) {
            result = false;
            continue;
        }
        bool success = false;
        FDialog.OnSeriesTransfer(&FDialog, series, target, success);
        if (success) {
            if (listIndex < 7)
                FImageListView.DeleteSlot(listIndex, i);
            list.erase(list.begin() + i);
            flags.erase(flags.begin() + i);
        } else {
            // The move failed: what this dialog locked for it is released.
            bool unlocked = false;
            if (FDialog.OnSeriesUnlock)
                FDialog.OnSeriesUnlock(&FDialog, series, unlocked);
            result = false;
        }
    }
    return result;
}

// Moves the layers other than the given one, which MoveSeries moves itself afterwards. It calls
// the lock and transfer handlers without testing them, since MoveSeries has done so before calling
// here.
bool TRQImageDialogModel::MoveStackSeries(const TSeriesPtr& series, const TPatientPtr& target)
{
    int stackIndex = -1, position = -1, count = -1;
    if (!FindSeriesInStacks(series, stackIndex, position, count))
        return true;
    bool result = true;
    // A copy, because the original stack is erased at the end and handlers run in between.
    const TSeriesList stack = FPanoramicStacks[static_cast<std::size_t>(stackIndex)];
    for (const auto& member : stack) {
        if (member.Get() == series.Get())
            continue;
        bool locked = false;
        FDialog.OnSeriesLock(&FDialog, member, locked);
        if (!locked) {
            result = false;
            continue;
        }
        bool success = false;
        FDialog.OnSeriesTransfer(&FDialog, member, target, success);
        if (!success) {
            // A lock taken here is given back when the transfer fails, so the layer does not stay
            // blocked.
            bool unlocked = false;
            if (FDialog.OnSeriesUnlock)
                FDialog.OnSeriesUnlock(&FDialog, member, unlocked);
            result = false;
        }
    }
    // The stack is forgotten only when each of its other layers has moved. The series left in the
    // list then counts as a single panorama.
    if (result)
        FPanoramicStacks.erase(FPanoramicStacks.begin() + stackIndex);
    return result;
}

bool TRQImageDialogModel::DeleteSelectedImages()
{
    // Collects the GUIDs deleted in this run alone, for the clean-up of both rows below.
    FDeletedVTPanoramas.clear();
    if (!SelectedImagesClosed()) {
        if (ShowMessage) {
            ShowMessage(
                T("At least one of the selected images is currently open. Images must be closed before deleting."),
                mtInformation, ButtonBit(mbOK));
        }
        return true;
    }
    std::string question = T("Are you sure you want to delete selected images?");
    // The extra sentence is for DICOM mode, where a deleted image that was not stored yet has no
    // stored counterpart to go back to.
    if (FDialog.DICOMMode && AnyUnstoredImagesSelected()) {
        question += " " + T("Some of the selected images haven't been stored yet.");
    }
    // With no way to ask, the answer is no, so nothing is ever deleted without a confirmation.
    // Declining returns true, as it is not a failure.
    const int answer = ShowMessage ? ShowMessage(question, mtConfirmation, mbYesNo) : mrNo;
    if (answer != mrYes)
        return true;
    // The first call sets the result and the others stand to the left of &&, so each row is worked
    // through whatever happened before.
    bool result = DeleteSeries(FPanoramaSeries, ListIndex(rqttPanorama));
    result = DeleteSeries(FCephaloSeries, ListIndex(rqttCephalo)) && result;
    result = DeleteSeries(FIntraSeries, ListIndex(rqttIntra)) && result;
    result = DeleteSeries(FPhotoSeries, ListIndex(rqttPhoto)) && result;
    result = DeleteSeries(FVTSeries, ListIndex(rqttVTStudy)) && result;
    result = DeleteSeries(FCBCTSeries, ListIndex(rqttCBCTVolume)) && result;
    result = DeleteFMS(FFMSList) && result;
    // A full-mouth series may be gone without having been selected, so those that the handler no
    // longer knows are removed from the row.
    DropVanishedFMS(FFMSList);
    // A panorama can stand in the panorama row and in the volumetric row at the same time.
    // Deleting it in one leaves an entry in the other, which these two calls take out.
    DropDeletedVTPanoramas(FVTSeries, rqttVTStudy);
    DropDeletedVTPanoramas(FPanoramaSeries, rqttPanorama);
    RefreshThumbnails();
    return result;
}

// Deletes the selected series of one type. The Included flags are not looked at, so the images
// inside a selected full-mouth series are not deleted through it.
bool TRQImageDialogModel::DeleteSeries(TSeriesList& list, int listIndex)
{
    if (!FDialog.OnSeriesLock || !FDialog.OnSeriesDelete)
        return false;
    if (listIndex < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(listIndex)];
    // Backwards, because deleted entries are erased from the list, the flags and the row at the
    // same index.
    for (int i = static_cast<int>(std::min(list.size(), flags.size())) - 1; i >= 0; --i) {
        if (!(listIndex < 7 && FImageListView.GetSelected(listIndex, i)))
            continue;
        // Holds its own pointer to the series, since the GUID and image information are still read
        // after the delete handler has run.
        const TSeriesPtr series = list[static_cast<std::size_t>(i)];
        bool ok = true;
        // The hidden layers are deleted before the shown one. If one of them stays, the shown one
        // is kept as well, so the stack keeps its slot.
        if (FDialog.StackImageViewMode == rqsivmStack && IsInPanoramicStack(series))
            ok = DeleteStackSeries(series);
        bool locked = false;
        // Lock, delete and, on failure, unlock follow one another, and each step runs only if the
        // one before it succeeded.
        if (ok)
            FDialog.OnSeriesLock(&FDialog, series, locked);
        bool deleted = false;
        if (ok && locked)
            FDialog.OnSeriesDelete(&FDialog, series, deleted);
        if (deleted) {
            bool vtPanorama = false;
            // If the image information can't be read any more, the series counts as an ordinary
            // panorama. The deletion itself has already succeeded, so nothing is reported.
            try {
                vtPanorama = IsPanoramaVtsProgram(series->GetImageInfo(0));
            } catch (...) {
            }
            // The GUID is noted because the same panorama may have a second slot in the other row,
            // which DropDeletedVTPanoramas looks for.
            if (vtPanorama)
                FDeletedVTPanoramas.push_back(series->GetGuid());
            // Needs no further test of the row index, as the loop lets selected slots through and
            // those exist in visible rows only.
            FImageListView.DeleteSlot(listIndex, i);
            list.erase(list.begin() + i);
            flags.erase(flags.begin() + i);
        } else {
            if (locked) {
                // The delete failed: what this dialog locked for it is released.
                bool unlocked = false;
                if (FDialog.OnSeriesUnlock)
                    FDialog.OnSeriesUnlock(&FDialog, series, unlocked);
            }
            result = false;
        }
    }
    return result;
}

// Deletes the layers of the stack except the given one, which DeleteSeries handles next. That
// caller has already tested the lock and delete handlers used here.
bool TRQImageDialogModel::DeleteStackSeries(const TSeriesPtr& series)
{
    int stackIndex = -1, position = -1, count = -1;
    if (!FindSeriesInStacks(series, stackIndex, position, count))
        return true;
    bool result = true;
    const TSeriesList stack = FPanoramicStacks[static_cast<std::size_t>(stackIndex)];
    for (const auto& member : stack) {
        if (member.Get() == series.Get())
            continue;
        bool locked = false;
        FDialog.OnSeriesLock(&FDialog, member, locked);
        if (!locked) {
            result = false;
            continue;
        }
        bool deleted = false;
        FDialog.OnSeriesDelete(&FDialog, member, deleted);
        if (deleted) {
            bool vtPanorama = false;
            try {
                vtPanorama = IsPanoramaVtsProgram(member->GetImageInfo(0));
            } catch (...) {
            }
            // Hidden layers are noted as well, since a layer without a slot in the panorama row
            // can still have one in the volumetric row.
            if (vtPanorama)
                FDeletedVTPanoramas.push_back(member->GetGuid());
        } else {
            bool unlocked = false;
            if (FDialog.OnSeriesUnlock)
                FDialog.OnSeriesUnlock(&FDialog, member, unlocked);
            result = false;
        }
    }
    // If a layer remains, the stack stays known, so its shown layer goes on standing for the rest.
    if (result)
        FPanoramicStacks.erase(FPanoramicStacks.begin() + stackIndex);
    return result;
}

// Deletes the selected full-mouth series with the same sequence of lock, delete and unlock as
// DeleteSeries. Their images are not touched from here.
bool TRQImageDialogModel::DeleteFMS(TFMSList& list)
{
    const int r = ListIndex(rqttSeriesMount);
    if (!FDialog.OnFMSLock || !FDialog.OnFMSDelete)
        return false;
    if (r < 0)
        return true;
    bool result = true;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    for (int i = static_cast<int>(std::min(list.size(), flags.size())) - 1; i >= 0; --i) {
        if (!(r < 7 && FImageListView.GetSelected(r, i)))
            continue;
        const TFMSPtr fms = list[static_cast<std::size_t>(i)];
        bool locked = false;
        FDialog.OnFMSLock(&FDialog, fms, locked);
        bool deleted = false;
        if (locked)
            FDialog.OnFMSDelete(&FDialog, fms, deleted);
        if (deleted) {
            FImageListView.DeleteSlot(r, i);
            list.erase(list.begin() + i);
            flags.erase(flags.begin() + i);
        } else {
            if (locked) {
                bool unlocked = false;
                if (FDialog.OnFMSUnlock)
                    FDialog.OnFMSUnlock(&FDialog, fms, unlocked);
            }
            result = false;
        }
    }
    return result;
}

// Called after a move or delete, when the lists have become shorter. It passes the new lists to
// the thread, counts the selection again and has the pictures of the full-mouth series made anew.
void TRQImageDialogModel::RefreshThumbnails()
{
    if (ThumbUpdateThread) {
        // As in Initialize, types without a visible row pass empty lists.
        auto copy = [this](int type) { return ListIndex(type) < 7 ? SeriesListOfType(type) : TSeriesList(); };
        TFMSList fms = ListIndex(rqttSeriesMount) < 7 ? FFMSList : TFMSList();
        ThumbUpdateThread->SetLists(copy(rqttPanorama), copy(rqttCephalo), copy(rqttIntra), copy(rqttPhoto),
                                    copy(rqttVTStudy), fms, copy(rqttCBCTVolume));
    }
    CountSelectedSlots();
    const int r = ListIndex(rqttSeriesMount);
    if (HasRow(r)) {
        const int count = FImageListView.GetSlotCount(r);
        // A moved or deleted image may have been part of a full-mouth series, so each of their
        // pictures is dropped and asked for again. The pictures of the other rows stay.
        for (int i = 0; i < count; ++i) {
            FImageListView.SetMessage(r, i, T("Loading"));
            int slot = i;
            FImageListView.SetImage(r, slot, CSafePtr<CImage>());
        }
        if (ThumbUpdateThread)
            ThumbUpdateThread->ReloadFMSThumbnails();
    }
}

// ---------------------------------------------------------------- commands

bool TRQImageDialogModel::ButtonOpenClick()
{
    // The start and end handlers enclose the whole operation, the restoring of archived images
    // included. The result goes back to the caller and no message is shown here.
    if (FDialog.OnBusyStart)
        FDialog.OnBusyStart(&FDialog);
    const bool ok = OpenSelectedImages();
    if (FDialog.OnBusyEnd)
        FDialog.OnBusyEnd(&FDialog);
    return ok;
}

void TRQImageDialogModel::ButtonMoveClick()
{
    const bool ok = MoveSelectedImages();
    // The move has changed the selection counters, and the buttons are brought in line before the
    // message can hold things up.
    UpdateButtons();
    if (!ok && ShowMessage) {
        ShowMessage(T("Some of the selected images could not be moved because someone else is using them."),
                    mtInformation, ButtonBit(mbOK));
    }
}

void TRQImageDialogModel::ButtonDeleteClick()
{
    // A declined question and a notice about open images both return true, so the message below is
    // not shown on top of them.
    const bool ok = DeleteSelectedImages();
    UpdateButtons();
    if (!ok && ShowMessage) {
        ShowMessage(T("Some of the selected images could not be deleted because someone else is using them."),
                    mtInformation, ButtonBit(mbOK));
    }
}

void TRQImageDialogModel::ButtonRestoreClick()
{
    RestoreSelectedImages();
    UpdateButtons();
}

void TRQImageDialogModel::ButtonStoreClick()
{
    // The buttons are disabled while the store handler runs, so that no second command can be
    // started by them. They come back before the message is shown.
    BeginBusy();
    const bool ok = StoreSelected();
    EndBusy();
    if (!ok && ShowMessage) {
        ShowMessage(T("Some of the selected images could not be stored."), mtInformation, ButtonBit(mbOK));
    }
}

void TRQImageDialogModel::ButtonExportClick()
{
    BeginBusy();
    // A false result stands for a missing export handler or a failed layer of a stack. Cancelling
    // the stack's export dialog does not count as a failure.
    const bool ok = ExportSelected();
    EndBusy();
    if (!ok && ShowMessage) {
        ShowMessage(T("Some of the selected images could not be exported."), mtInformation, ButtonBit(mbOK));
    }
}

// Puts the pictures made before the form was shown into their slots, on the same path as the later
// ones from the thread.
void TRQImageDialogModel::PlaceEarlyThumbnails()
{
    if (!ThumbUpdateThread)
        return;
    for (const auto& picture : ThumbUpdateThread->TakeLeadingEarly())
        ThumbnailLoaded(picture.Type, picture.Record, picture.Image);
}

// Takes one finished picture. The record is a bare address that is compared and never
// dereferenced, so a picture for a series that has been moved or deleted in the meantime matches
// nothing and is dropped.
void TRQImageDialogModel::ThumbnailLoaded(int type, const void* record, const CSafePtr<CImage>& image)
{
    if (type < 0 || type >= rqttCount)
        return;
    const int r = ListIndex(type);
    if (!HasRow(r))
        return;
    // The picture goes to the slot of its own record.
    int slot = -1;
    if (type == rqttSeriesMount) {
        for (std::size_t i = 0; i < FFMSList.size(); ++i) {
            if (FFMSList[i].Get() == record) {
                slot = static_cast<int>(i);
                break;
            }
        }
    } else {
        const TSeriesList& list = SeriesListOfType(type);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].Get() == record) {
                slot = static_cast<int>(i);
                break;
            }
        }
    }
    // The list position is used as the slot number, so it must also lie within the slots that the
    // row has.
    if (slot < 0 || slot >= FImageListView.GetSlotCount(r))
        return;
    FImageListView.SetImage(r, slot, image);
    // Clears the "Loading" text set when the slot was made.
    FImageListView.SetMessage(r, slot, "");
}

// ---------------------------------------------------------------- store and export

void TRQImageDialogModel::CollectSelectedSeries(const TSeriesList& list, int listIndex, bool expand,
                                                TSeriesList& collected)
{
    // Appends to collected without clearing it, so one list can gather the selection of several
    // rows in turn.
    if (!HasRow(listIndex))
        return;
    const int count = std::min<int>(FImageListView.GetSlotCount(listIndex), static_cast<int>(list.size()));
    for (int i = 0; i < count; ++i) {
        if (!FImageListView.GetSelected(listIndex, i))
            continue;
        const TSeriesPtr& series = list[static_cast<std::size_t>(i)];
        int stackIndex = -1, position = -1, layers = -1;
        // In stack mode the selected slot stands for its stack, so with expand set all layers are
        // taken: one selected slot of a five-layer stack adds five series. In other view modes the
        // layers have their own slots, and just the selected ones are taken.
        if (FDialog.StackImageViewMode == rqsivmStack && expand && IsInPanoramicStack(series) &&
            FindSeriesInStacks(series, stackIndex, position, layers)) {
            for (const auto& layer : FPanoramicStacks[static_cast<std::size_t>(stackIndex)]) {
                collected.push_back(layer);
            }
        } else {
            collected.push_back(series);
        }
    }
}

// Hands the whole selection to the handler in a single call. The result is false only when there
// is no handler, since the handler gives no result back.
bool TRQImageDialogModel::StoreSelected()
{
    if (!FDialog.OnStoreSeries)
        return false;
    TSeriesList collected;
    // The panorama row alone is expanded, because that is where one slot can stand for several
    // layers.
    CollectSelectedSeries(FPanoramaSeries, ListIndex(rqttPanorama), true, collected);
    CollectSelectedSeries(FCephaloSeries, ListIndex(rqttCephalo), false, collected);
    CollectSelectedSeries(FIntraSeries, ListIndex(rqttIntra), false, collected);
    CollectSelectedSeries(FPhotoSeries, ListIndex(rqttPhoto), false, collected);
    CollectSelectedSeries(FVTSeries, ListIndex(rqttVTStudy), false, collected);
    CollectSelectedSeries(FCBCTSeries, ListIndex(rqttCBCTVolume), false, collected);
    FDialog.OnStoreSeries(&FDialog, FDialog.Patient, FDialog.Study, collected);
    return true;
}

// Exports in two parts: layers of a panoramic stack go out together through MultilayerStackExport,
// and what remains goes series by series to the export handler.
bool TRQImageDialogModel::ExportSelected()
{
    if (!FDialog.OnExport)
        return false;
    TSeriesList collected;
    CollectSelectedSeries(FPanoramaSeries, ListIndex(rqttPanorama), true, collected);
    CollectSelectedSeries(FCephaloSeries, ListIndex(rqttCephalo), false, collected);
    CollectSelectedSeries(FIntraSeries, ListIndex(rqttIntra), false, collected);
    CollectSelectedSeries(FPhotoSeries, ListIndex(rqttPhoto), false, collected);
    CollectSelectedSeries(FVTSeries, ListIndex(rqttVTStudy), false, collected);
    CollectSelectedSeries(FCBCTSeries, ListIndex(rqttCBCTVolume), false, collected);
    bool result = true;
    // The index moves on only past series that are in no stack. Stack layers are erased from the
    // list, which brings the next entry to the same index.
    for (std::size_t i = 0; i < collected.size();) {
        int stack = -1, position = -1, layers = -1;
        if (!IsInPanoramicStack(collected[i]) || !FindSeriesInStacks(collected[i], stack, position, layers)) {
            ++i;
            continue;
        }
        // Kept in a member and not in a local variable, because GetExportFileNames reads it while
        // the export dialog is open.
        FStackExportLayers.clear();
        // Takes the layers of the same stack out of the rest of the list, wherever they stand. The
        // entry at i is the first to go, so the outer loop always makes progress.
        for (std::size_t j = i; j < collected.size();) {
            int other = -1, p = -1, c = -1;
            if (IsInPanoramicStack(collected[j]) && FindSeriesInStacks(collected[j], other, p, c) && other == stack) {
                FStackExportLayers.push_back(collected[j]);
                collected.erase(collected.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
        bool failed = false;
        // The export has no return value. Its failures add to a counter, and the difference before
        // and after tells whether this stack had one.
        const auto before = StackExportFailures;
        MultilayerStackExport(FStackExportLayers);
        failed = StackExportFailures != before;
        if (failed)
            result = false;
    }
    for (const auto& series : collected)
        FDialog.OnExport(&FDialog, FDialog.Patient, series);
    return result;
}

void TRQImageDialogModel::MultilayerStackExport(const TSeriesList& layers)
{
    if (layers.empty())
        return;
    TRQExportParams params;
    params.Title = T("Multilayer stack export");
    // The same number is tested in GetExportFileNames, where it selects the names of the stack's
    // layers instead of a single file name.
    params.Kind = 4;
    for (const auto& layer : layers) {
        TRQImageFormatDescriptor descriptor = MakeImageFormatDescriptor(layer.Get() ? layer->GetImage(0) : TImagePtr());
        descriptor.ExcludeBitmap = true;
        params.ImageDescriptors.push_back(descriptor);
    }
    params.DialogFlagC = false;
    params.DicomExport = true;
    params.Anonymous = false;
    params.FileName = MakeExportFileName(FDialog.Patient, layers.front()->GetInfo(), false);
    params.OneFilePerImage = true;
    // Lets the export dialog ask for the file names with the settings it holds at that moment. The
    // names come from FStackExportLayers, so that member must be filled before this point.
    params.OnGetFileNames = [this](const TRQExportParams& p, std::vector<std::string>& names) {
        GetExportFileNames(p, names);
    };
    // Stays false if the user cancels. Neither that nor a missing handler adds to the failure
    // counter, so no error message follows.
    bool confirmed = false;
    if (!FDialog.OnGetExportParameters)
        return;
    FDialog.OnGetExportParameters(Sender(), params, confirmed);
    if (!confirmed)
        return;
    TDcmDataUtils dicom;
    for (const auto& layer : layers) {
        CSafePtr<CImage> source = layer->GetImage(0);
        // The export works on a clone, as the next lines strip DICOM and temporary data from it
        // and add an index that the series' own image should not carry.
        CSafePtr<CImage> image = source.Get() ? source->Clone() : CSafePtr<CImage>();
        if (!image.Get())
            continue;
        dicom.RemoveImageDicomData(image->info);
        RemoveAllTempData(image->info);
        // Built anew for each layer, because the index is made for the GUID of the layer being
        // written.
        CSafePtr<CXmlTreeNode> index = BuildStackExportIndex(params, GuidText(layer), layers);
        if (image->info.Get() && index.Get()) {
            tXmlTreeNodePtr& child = image->info->GetOrAddChild("exported_images");
            child->ParseXml(index->GetXml());
        }
        const std::string fileName = StackLayerFileName(params, layer);
        // Starts as false, so a missing handler counts as a failure for each layer that has an
        // image.
        bool success = false;
        if (FDialog.OnExportSingleImage) {
            FDialog.OnExportSingleImage(Sender(), FDialog.Patient, layer, image, fileName, params, success);
        }
        if (!success)
            ++StackExportFailures;
    }
}

CSafePtr<CXmlTreeNode> TRQImageDialogModel::BuildStackExportIndex(const TRQExportParams& params,
                                                                  const std::string& currentGuid,
                                                                  const TSeriesList& layers)
{
    // Pairs each layer with its first image, in the order of the layers; the entries of the
    // finished index are matched by that order below.
    std::vector<TRQStackExportLayer> items;
    for (const auto& layer : layers) {
        TRQStackExportLayer item;
        item.Series = layer;
        item.Image = layer.Get() ? layer->GetImage(0) : CSafePtr<CImage>();
        items.push_back(item);
    }
    TRQExportParams all = params;
    all.OneFilePerImage = true;  // every layer is named in the index
    CSafePtr<CXmlTreeNode> index(new CXmlTreeNode("exported_images"));
    ::BuildStackExportIndex(all, items, 0, currentGuid, *index);
    // The file entries hold the names this dialog gives the layers.
    for (std::size_t i = 0; i < layers.size() && i < index->GetChildCount(); ++i) {
        // Entry i is taken to describe layer i. An entry without a file node is left alone.
        tXmlTreeNodePtr entry = index->GetChildAt(i);
        tXmlTreeNodePtr file = entry.Get() ? entry->GetChild("file") : tXmlTreeNodePtr();
        if (!file.Get())
            continue;
        std::string name = StackLayerFileName(params, layers[i]);
        // The index holds bare file names without a folder, and both kinds of separator are
        // recognised: "out/pan_2.dcm" is written as "pan_2.dcm".
        const auto slash = name.find_last_of("/\\");
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        file->SetText(name);
    }
    return index;
}

// Builds the name of one layer as name, distance and extension. For the name "pan", the distance
// text "2" and the extension ".dcm" the result is "pan_2.dcm".
std::string TRQImageDialogModel::StackLayerFileName(const TRQExportParams& params, const TSeriesPtr& layer)
{
    const CSafePtr<CImage> image = layer.Get() ? layer->GetImage(0) : CSafePtr<CImage>();
    TRQExportParams base = params;
    // The shared function is first asked for the name without distance and extension, so that the
    // distance can be put between the two.
    base.OneFilePerImage = false;
    base.Extension.clear();
    std::string name = ::StackLayerFileName(base, image);
    // A second call, with the extension alone set, supplies the ending.
    TRQExportParams extension;
    extension.Extension = params.Extension;
    const std::string ext = ::StackLayerFileName(extension, image);
    if (params.OneFilePerImage) {
        std::string d = StackLayerDistanceText(image);
        // Keeps the suffix present for a layer without a distance text, which gives "pan_+.dcm".
        if (d.empty())
            d = "+";
        name += "_" + d;
    }
    return name + ext;
}

void TRQImageDialogModel::GetExportFileNames(const TRQExportParams& params, TStringList& names)
{
    // A stack export lists one file per layer if each layer gets its own file, and leaves the list
    // empty otherwise. Other kinds of export have the single name made of folder, name and
    // extension.
    names.clear();
    if (params.Kind != 4) {
        names.push_back(params.Folder + params.FileName + params.Extension);
    } else if (params.OneFilePerImage) {
        for (const auto& layer : FStackExportLayers)
            names.push_back(StackLayerFileName(params, layer));
    }
}

// ---------------------------------------------------------------- panoramic stacks

int TRQImageDialogModel::ReadStackIndex(const CSafePtr<CXmlTreeNode>& xml)
{
    // Reads the layer's place in its stack and throws when it is no whole number, an empty text
    // included. Both callers catch this and report it.
    const std::string text = TrimWhiteSpace(GroupText(xml, "device_data", "index_in_group"));
    int value = 0;
    if (!ReadInt(text, value))
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return value;
}

// Builds the stacks from FAllSeries by group GUID, each ordered by its index in the group. A
// series whose image information can't be read ends the building with false, while one without XML
// is just reported and passed over.
bool TRQImageDialogModel::CreatePanoramicStacks()
{
    FPanoramicStacks.clear();
    bool result = true;
    for (const auto& series : FAllSeries) {
        if (!result)
            break;
        CSafePtr<CXmlTreeNode> xml;
        try {
            xml = FirstImageXml(series);
        } catch (...) {
            ReportCaught("CreatePanoramicStacks", "");
            result = false;
            continue;
        }
        if (!xml.Get()) {
            ReportMessage("Image xml missing.", "CreatePanoramicStacks", "");
            continue;
        }
        const std::string group = StackGroupGuid(xml);
        // Other image types can carry a group GUID as well, so the image must also be a panorama.
        if (GetImageModality(xml) != rqitPanorama || group.empty())
            continue;
        // k is both the place to search from and the stack found. If that stack already has a
        // layer with this index, the search goes on behind it, and when no further stack of the
        // group exists a new one is opened. Layers 1 and 2 occurring twice under one GUID thus
        // become two stacks of two.
        int k = 0;
        bool pending = true;
        while (k >= 0 && pending && GetPanoramicStackIndex(group, k, k)) {
            // No stack of the group is left to try, so the series starts one of its own.
            if (k < 0) {
                FPanoramicStacks.push_back(TSeriesList{series});
                pending = false;
            } else {
                int index = 0;
                try {
                    index = ReadStackIndex(xml);
                } catch (...) {
                    // A stack position that is not a whole number is reported;
                    // the series stays outside the stacks and the dialog opens.
                    ReportCaught("CreatePanoramicStacks", "");
                    pending = false;
                    break;
                }
                if (InsertToStack(index, FPanoramicStacks[static_cast<std::size_t>(k)], series)) {
                    pending = false;
                } else {
                    // The stack did not take the layer; the next search starts one position
                    // further on.
                    ++k;
                }
            }
        }
    }
    return result;
}

// Looks for the next stack of the group from position start on. The return value tells whether the
// search ran without an exception; whether it found something is told by stackIndex, which is -1
// if not.
bool TRQImageDialogModel::GetPanoramicStackIndex(const std::string& group, int& stackIndex, int start)
{
    // The caller passes the same variable as start and as stackIndex. This works because start is
    // a copy, made before the variable is overwritten here.
    stackIndex = -1;
    bool ok = true;
    for (int i = start; i < static_cast<int>(FPanoramicStacks.size()) && ok && stackIndex < 0; ++i) {
        const auto& stack = FPanoramicStacks[static_cast<std::size_t>(i)];
        if (stack.empty())
            continue;
        CSafePtr<CXmlTreeNode> xml;
        try {
            // The first layer is enough to identify a stack, as its layers share one group GUID.
            xml = FirstImageXml(stack.front());
        } catch (...) {
            ReportCaught("GetPanoramicStackIndex", "");
            ok = false;
            continue;
        }
        if (!xml.Get()) {
            ReportMessage("Image xml missing.", "GetPanoramicStackIndex", "");
        } else if (SameText(StackGroupGuid(xml), group)) {
            stackIndex = i;
        }
    }
    return ok;
}

// Inserts a series so that the indexes stay in rising order. False means that it was not placed,
// because the index is taken or a layer could not be read, and the caller then tries another
// stack.
bool TRQImageDialogModel::InsertToStack(int indexInGroup, TSeriesList& stack, const TSeriesPtr& series)
{
    bool ok = true;
    bool placed = false;
    for (std::size_t i = 0; i < stack.size() && ok && !placed; ++i) {
        CSafePtr<CXmlTreeNode> xml;
        try {
            xml = FirstImageXml(stack[i]);
        } catch (...) {
            ReportCaught("InsertToStack", "");
            ok = false;
            continue;
        }
        if (!xml.Get()) {
            ReportMessage("Image xml missing.", "InsertToStack", "");
            continue;
        }
        int m = 0;
        try {
            m = ReadStackIndex(xml);
        } catch (...) {
            ReportCaught("InsertToStack", "");
            ok = false;
            continue;
        }
        // Two layers can't have the same place in a stack.
        if (m == indexInGroup) {
            ok = false;
        } else if (indexInGroup < m) {
            // Goes in front of the first layer with a higher index: 2 inserted into a stack of 1
            // and 3 lands between them. The insert ends the loop, so the changed vector is not
            // walked any further.
            stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(i), series);
            placed = true;
        }
    }
    // No layer has a higher index, so the series becomes the last one.
    if (ok && !placed)
        stack.push_back(series);
    return ok;
}

// Compares the pointers and not the GUIDs, so the series must be the same object that was in
// FAllSeries when the stacks were built. If it is not found, the output variables keep their
// values. count is the number of layers in the stack found.
bool TRQImageDialogModel::FindSeriesInStacks(const TSeriesPtr& series, int& stackIndex, int& position, int& count)
{
    if (!series.Get())
        return false;
    for (std::size_t s = 0; s < FPanoramicStacks.size(); ++s) {
        const auto& stack = FPanoramicStacks[s];
        for (std::size_t c = 0; c < stack.size(); ++c) {
            if (stack[c].Get() == series.Get()) {
                stackIndex = static_cast<int>(s);
                position = static_cast<int>(c);
                count = static_cast<int>(stack.size());
                return true;
            }
        }
    }
    return false;
}

bool TRQImageDialogModel::IsInPanoramicStack(const TSeriesPtr& series)
{
    int s = -1, p = -1, c = -1;
    // A stack with a single layer does not count; such a panorama is treated like any other.
    return FindSeriesInStacks(series, s, p, c) && c > 1;
}

bool TRQImageDialogModel::IsMiddleStackLayer(const TSeriesPtr& series, int* count)
{
    int s = -1, p = -1, c = -1;
    // The middle is the integer half of the layer count: position 2 of 5 layers, and also position
    // 2 of 4, the later one of the two in the middle. A single layer is its own middle, so callers
    // that mean a real stack must ask IsInPanoramicStack as well.
    if (!FindSeriesInStacks(series, s, p, c) || p != c / 2)
        return false;
    if (count)
        *count = c;
    return true;
}

// One archived layer is enough for the whole stack to count as archived, because opening the stack
// would need that layer restored. A series outside the stacks gives false.
bool TRQImageDialogModel::IsStackArchived(const TSeriesPtr& series)
{
    int s = -1, p = -1, c = -1;
    if (!FindSeriesInStacks(series, s, p, c))
        return false;
    bool archived = false;
    const TSeriesList stack = FPanoramicStacks[static_cast<std::size_t>(s)];
    for (int i = c - 1; i >= 0; --i) {
        bool layer = false;
        if (FDialog.OnSeriesArchivedQuery)
            FDialog.OnSeriesArchivedQuery(&FDialog, stack[static_cast<std::size_t>(i)], layer);
        archived = archived || layer;
    }
    return archived;
}

// ---------------------------------------------------------------- widening, marks, clean-up

void TRQImageDialogModel::ClearActionFlags()
{
    for (auto& vector : FThumbFlags) {
        for (auto& f : vector) {
            f.Included = false;
            f.Excluded = false;
        }
    }
}

bool TRQImageDialogModel::IncludeFMSMembers()
{
    std::unique_ptr<TStringList> guids;
    // The GUIDs are read first, so that after a failure the old flags are still untouched. -1 asks
    // for all selected full-mouth series.
    if (!GetFMSSeriesGuids(guids, -1) || !guids)
        return false;
    FImageListView.ClearSlotFlags();
    // Clearing before marking makes sure that images of a full-mouth series no longer selected do
    // not stay included.
    ClearActionFlags();
    return FlagSeriesByGuid(*guids, true);
}

// Gives the caller a copy that it may change freely. The full-mouth series have no series list, so
// their type is refused along with numbers out of range.
bool TRQImageDialogModel::GetTypeSeriesList(int type, TSeriesList& list)
{
    list.clear();
    if (type < 0 || type >= rqttCount || type == rqttSeriesMount)
        return false;
    list = SeriesListOfType(type);
    return true;
}

// Returns each selected series once, even when it is selected in the panorama row and in the
// volumetric row, so the count made from it is a count of different series and not of slots.
void TRQImageDialogModel::GetSelectedSeriesGuids(TStringList& list)
{
    list.clear();
    for (int t : {rqttPanorama, rqttCephalo, rqttIntra, rqttPhoto, rqttVTStudy, rqttCBCTVolume}) {
        const int r = ListIndex(t);
        const TSeriesList& entries = SeriesListOfType(t);
        if (!HasRow(r) || entries.empty())
            continue;
        const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(entries.size()));
        for (int i = 0; i < count; ++i) {
            if (FImageListView.GetSelected(r, i))
                AddSortedUnique(list, GuidText(entries[static_cast<std::size_t>(i)]));
        }
    }
}

int TRQImageDialogModel::CountSelectedSeriesGuids()
{
    TStringList list;
    GetSelectedSeriesGuids(list);
    return static_cast<int>(list.size());
}

// Does one step of widening: it selects the visible series that share a study with one already
// selected. It never removes a selection, and MoveSelectedImages repeats it until nothing new
// turns up.
void TRQImageDialogModel::SelectRelatedVTSeries()
{
    // All related GUIDs are gathered before anything is selected, so the result does not depend on
    // the order of the rows.
    TStringList related;
    const int types[] = {rqttPanorama, rqttCephalo, rqttIntra, rqttPhoto, rqttVTStudy, rqttCBCTVolume};
    for (int t : types) {
        const int r = ListIndex(t);
        const TSeriesList& entries = SeriesListOfType(t);
        if (!HasRow(r) || entries.empty())
            continue;
        const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(entries.size()));
        for (int i = 0; i < count; ++i) {
            if (!FImageListView.GetSelected(r, i))
                continue;
            TStringList studies;
            // Without this handler, or the one for the series of a study, nothing is found to be
            // related and the selection stays as it is.
            if (FDialog.OnGetBelongsToVTStudy) {
                FDialog.OnGetBelongsToVTStudy(Sender(), entries[static_cast<std::size_t>(i)], studies);
            }
            for (const auto& study : studies) {
                TStringList series;
                if (FDialog.OnGetVTStudySeries)
                    FDialog.OnGetVTStudySeries(Sender(), study, series);
                for (const auto& guid : series)
                    AddSortedUnique(related, guid);
            }
        }
    }
    for (int t : types) {
        const int r = ListIndex(t);
        const TSeriesList& entries = SeriesListOfType(t);
        if (!HasRow(r) || entries.empty())
            continue;
        const int count = std::min<int>(FImageListView.GetSlotCount(r), static_cast<int>(entries.size()));
        for (int i = 0; i < count; ++i) {
            // Sets the selection directly in the rows and leaves the counters alone, so the caller
            // has to count again afterwards.
            if (IndexOfText(related, GuidText(entries[static_cast<std::size_t>(i)])) >= 0) {
                FImageListView.SetSelected(r, i, true);
            }
        }
    }
}

// Locks a full-mouth series and all listed images in it, or nothing. After true they remain locked
// for the move; after false the entry at this position is marked as excluded.
bool TRQImageDialogModel::LockFMSWithImages(int position, const TFMSPtr& fms)
{
    bool locked = false;
    if (FDialog.OnFMSLock)
        FDialog.OnFMSLock(&FDialog, fms, locked);
    if (!locked) {
        // The full-mouth series' own lock failed: nothing of it was locked
        // here, so nothing is unlocked; its entry is left out of the move.
        const int r = ListIndex(rqttSeriesMount);
        // The record is used only if the position is valid, as it comes from the caller.
        if (r >= 0 && position >= 0 && position < static_cast<int>(FThumbFlags[static_cast<std::size_t>(r)].size())) {
            FThumbFlags[static_cast<std::size_t>(r)][static_cast<std::size_t>(position)].Excluded = true;
        }
        return false;
    }
    std::unique_ptr<TStringList> guids;
    // Passing the position limits the GUIDs to this one full-mouth series, whatever else is
    // selected.
    if (!GetFMSSeriesGuids(guids, position) || !guids) {
        locked = false;
    } else {
        locked = LockSeriesByGuid(*guids, true);
        if (!locked) {
            // One image could not be locked, so the images are excluded from the move that follows
            // and the unlock handler is called for them. Without the exclusion MoveSeries would
            // still move them out of a full-mouth series that stays.
            FlagSeriesByGuid(*guids, false);
            LockSeriesByGuid(*guids, false);
        }
    }
    // The lock on the full-mouth series itself was obtained above and must be given back when its
    // images could not follow.
    if (!locked) {
        bool unlocked = false;
        if (FDialog.OnFMSUnlock)
            FDialog.OnFMSUnlock(&FDialog, fms, unlocked);
        const int r = ListIndex(rqttSeriesMount);
        if (r >= 0 && position >= 0 && position < static_cast<int>(FThumbFlags[static_cast<std::size_t>(r)].size())) {
            FThumbFlags[static_cast<std::size_t>(r)][static_cast<std::size_t>(position)].Excluded = true;
        }
    }
    return locked;
}

// Asks the handlers for the archived state of each entry and writes it to the flag and, in visible
// rows, to the mark. The counters are not changed, so CountSelectedSlots has to run afterwards.
void TRQImageDialogModel::UpdateArchivedMarks()
{
    for (int t : {rqttPanorama, rqttCephalo, rqttIntra, rqttPhoto, rqttVTStudy, rqttCBCTVolume}) {
        const int r = ListIndex(t);
        if (r < 0)
            continue;
        const TSeriesList& entries = SeriesListOfType(t);
        auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
        for (std::size_t i = 0; i < entries.size() && i < flags.size(); ++i) {
            bool archived = false;
            if (FDialog.OnSeriesArchivedQuery)
                FDialog.OnSeriesArchivedQuery(&FDialog, entries[i], archived);
            flags[i].Archived = archived;
            if (r < 7)
                FImageListView.SetMarked(r, static_cast<int>(i), archived);
        }
    }
    const int r = ListIndex(rqttSeriesMount);
    if (r < 0)
        return;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < FFMSList.size() && i < flags.size(); ++i) {
        bool archived = false;
        if (FDialog.OnFMSArchivedQuery)
            FDialog.OnFMSArchivedQuery(&FDialog, FDialog.Patient, FFMSList[i], archived);
        flags[i].Archived = archived;
        if (r < 7)
            FImageListView.SetMarked(r, static_cast<int>(i), archived);
    }
}

// Selects the intraoral images that show the tooth or the quadrant with which the dialog was
// opened. It runs once after the rows are filled and adds to the counters itself.
void TRQImageDialogModel::PreselectTeeth()
{
    const int r = ListIndex(rqttIntra);
    if (r >= 0 && r < FImageListView.GetListCount() &&
        (FDialog.SelectToothNumber > 0 || FDialog.SelectToothQuadrant > 0)) {
        for (std::size_t i = 0; i < FIntraSeries.size(); ++i) {
            CSafePtr<CXmlTreeNode> xml;
            try {
                // An image that can't be read is passed over without a report; it simply isn't
                // preselected.
                xml = FIntraSeries[i]->GetImageInfo(0);
            } catch (...) {
                continue;
            }
            tXmlTreeNodePtr teeth = ElementPath(xml, {"general", "teeth"});
            bool match = false;
            for (const tXmlTreeNodePtr& tooth :
                 teeth.Get() ? teeth->GetMatchingChildren("tooth") : std::vector<tXmlTreeNodePtr>()) {
                if (match)
                    break;
                const std::string text = tooth->AttributeValue("number");
                // The number is compared as it is stored, before any conversion to the system used
                // for display. Unreadable text becomes -1, which matches no tooth.
                const int n = ReadIntDefault(text, -1);
                if (n > 0 && n == FDialog.SelectToothNumber)
                    match = true;
                // The number and the quadrant are alternatives: an image is selected when one of
                // its teeth meets either of them.
                if (FDialog.SelectToothQuadrant > 0 &&
                    ToothQuadrant(rqtnEuro, TrimWhiteSpace(text)) == FDialog.SelectToothQuadrant) {
                    match = true;
                }
            }
            if (!match || i >= static_cast<std::size_t>(FImageListView.GetSlotCount(r)))
                continue;
            // A slot that is selected already was counted before, and counting it again would make
            // the counter too high.
            if (!FImageListView.GetSelected(r, static_cast<int>(i))) {
                FImageListView.SetSelected(r, static_cast<int>(i), true);
                ++FSelectedCount;
                if (FImageListView.GetMarked(r, static_cast<int>(i)))
                    ++FSelectedArchivedCount;
            }
        }
    }
    // Runs even when nothing was to be preselected, so the buttons match the counters in each
    // case.
    UpdateButtons();
}

// Removes the entries of full-mouth series that the handler no longer finds. Without that handler
// the row stays as it is.
void TRQImageDialogModel::DropVanishedFMS(TFMSList& list)
{
    const int r = ListIndex(rqttSeriesMount);
    if (!FDialog.OnFMSExists || r < 0)
        return;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (r >= 7)
            continue;
        // Starts as false, so the handler must confirm that the full-mouth series exists for its
        // entry to stay.
        bool exists = false;
        const auto& fms = list[static_cast<std::size_t>(i)];
        FDialog.OnFMSExists(&FDialog, fms.Get() ? fms->GetGuid().GetString() : std::string(), exists);
        if (exists)
            continue;
        FImageListView.DeleteSlot(r, i);
        list.erase(list.begin() + i);
        if (i < static_cast<int>(flags.size()))
            flags.erase(flags.begin() + i);
    }
}

// Takes out the entries whose GUID was noted by a deletion in this run. An entry already removed
// by the deletion itself is no longer in the list, so calling this for both rows does no harm.
void TRQImageDialogModel::DropDeletedVTPanoramas(TSeriesList& list, int type)
{
    const int r = ListIndex(type);
    if (r < 0 || r >= 7)
        return;
    auto& flags = FThumbFlags[static_cast<std::size_t>(r)];
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const auto& series = list[static_cast<std::size_t>(i)];
        if (!series.Get())
            continue;
        // Compared by identifier and not by pointer, as just the GUIDs of the deleted series were
        // kept.
        const auto uuid = series->GetGuid().GetUuid();
        bool deleted = false;
        for (const auto& guid : FDeletedVTPanoramas)
            deleted = deleted || guid.GetUuid() == uuid;
        if (!deleted)
            continue;
        FImageListView.DeleteSlot(r, i);
        list.erase(list.begin() + i);
        if (i < static_cast<int>(flags.size()))
            flags.erase(flags.begin() + i);
    }
}

// ---------------------------------------------------------------- buttons

void TRQImageDialogModel::UpdateButtons()
{
    const bool any = FSelectedCount > 0 && !FBusy;
    Buttons.Enabled[rqbMove] = any;
    Buttons.Enabled[rqbDelete] = any;
    // Restoring makes sense only if something archived is selected, so this button has its own
    // counter.
    Buttons.Enabled[rqbRestore] = FSelectedArchivedCount > 0 && !FBusy;
    Buttons.Enabled[rqbStore] = any;
    Buttons.Enabled[rqbExport] = any;
    Buttons.Enabled[rqbOpen] = any;
    // Does not depend on the selection or the busy state, so the dialog can always be left.
    Buttons.Enabled[rqbClose] = true;
    // The commands that change the patient's images are hidden in read-only mode. Storing and
    // exporting have options of their own.
    Buttons.Visible[rqbMove] = !FDialog.ReadOnly;
    Buttons.Visible[rqbDelete] = !FDialog.ReadOnly;
    Buttons.Visible[rqbRestore] = !FDialog.ReadOnly;
    Buttons.Visible[rqbStore] = FDialog.ShowStoreButton;
    Buttons.Visible[rqbExport] = FDialog.ShowExportButton;
    Buttons.Visible[rqbOpen] = true;
    Buttons.Visible[rqbClose] = true;
    // -1 means that no button is to get the focus, which holds until the form is visible. After
    // that it is Open when usable, otherwise Close.
    Buttons.Focus = -1;
    if (IsFormVisible && IsFormVisible()) {
        Buttons.Focus = Buttons.Enabled[rqbOpen] ? rqbOpen : rqbClose;
    }
    if (ApplyButtons)
        ApplyButtons(Buttons);
}

// Disables the commands for the length of an operation. Each call needs a matching EndBusy, or the
// buttons stay disabled.
void TRQImageDialogModel::BeginBusy()
{
    FBusy = true;
    UpdateButtons();
}

void TRQImageDialogModel::EndBusy()
{
    FBusy = false;
    UpdateButtons();
}

// Counts from scratch what is selected in the visible rows. It is needed after any change made
// without ListViewSlotClick, such as widening the selection or removing slots. It counts slots, so
// a panorama selected in two rows counts twice.
void TRQImageDialogModel::CountSelectedSlots()
{
    FSelectedCount = 0;
    FSelectedArchivedCount = 0;
    for (int t = 0; t < rqttCount; ++t) {
        const int r = ListIndex(t);
        if (r < 0 || r > 6 || r >= FImageListView.GetListCount())
            continue;
        const int count = FImageListView.GetSlotCount(r);
        for (int i = 0; i < count; ++i) {
            if (!FImageListView.GetSelected(r, i))
                continue;
            ++FSelectedCount;
            // Uses the mark in the row and not the flag record, so the marks have to be current
            // before the count.
            if (FImageListView.GetMarked(r, i))
                ++FSelectedArchivedCount;
        }
    }
}

// Keeps the counters in step with a single click, where selected is the state after it. Selecting
// an archived slot adds 1 to both counters, and clearing it takes 1 from both. A call without a
// real change would make them wrong until the next full count.
void TRQImageDialogModel::ListViewSlotClick(int listIndex, int slotIndex, bool selected)
{
    const int step = selected ? 1 : -1;
    FSelectedCount += step;
    if (FImageListView.GetMarked(listIndex, slotIndex))
        FSelectedArchivedCount += step;
    UpdateButtons();
}
