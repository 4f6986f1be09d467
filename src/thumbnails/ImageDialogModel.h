#pragma once
// The image dialog form's logic without widgets: its lists of series and
// full-mouth series by image type, the per-entry flags, the grouping of
// tomography studies and panoramic stacks, the texts of every thumbnail, and
// the open, restore, move, delete, store and export commands on the user's
// selection. It reaches the rows through IRQImageRows (the list view), the
// program through the events of its TRQImageDialog, and the user through the
// message and error hooks; the Qt form binds all three.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/MessageDialogs.h"
#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"
#include "settings/SizeInfo.h"
#include "thumbnails/ImageRows.h"
#include "thumbnails/RQImageDialog.h"
#include "thumbnails/ThumbUpdateThread.h"

// The command buttons in the form's order.
enum TRQImageDialogButton {
    rqbMove = 0,
    rqbDelete,
    rqbRestore,
    rqbStore,
    rqbExport,
    rqbOpen,
    rqbClose,
    rqbButtonCount
};

struct TRQImageDialogButtonState {
    std::array<bool, rqbButtonCount> Enabled{};
    std::array<bool, rqbButtonCount> Visible{};
    // The button that should take the focus (-1: none).
    int Focus = -1;
};

class TRQImageDialogModel : public IRQThumbnailReceiver {
public:
    TRQImageDialogModel(TRQImageDialog& dialog, IRQImageRows& rows);
    ~TRQImageDialogModel() override;

    // The form's construction after its widgets exist: list indexes, row
    // titles, the lists and rows, then the thumbnail thread (resting) and
    // the buttons and tooth pre-selection.
    void Initialize(IRQMainThreadInvoker* invoker = nullptr);
    // Stops and frees the thumbnail thread (first thing the form's
    // destruction does).
    void StopThread();
    TThumbUpdateThread* Thread() const { return ThumbUpdateThread.get(); }
    // Before the thread is first continued: places the pictures it made
    // early for the first records, in its order (the form's first paint
    // shows them).
    void PlaceEarlyThumbnails();

    // Sender of the events that the form fires itself (default: this model).
    void* FormSender = nullptr;

    // Hooks bound by the form (tests record them).
    std::function<int(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)> ShowMessage;
    std::function<void(TRQError& error)> ShowError;
    std::function<void(const TRQImageDialogButtonState& state)> ApplyButtons;
    // Whether the form is visible (focus rule of the buttons).
    std::function<bool()> IsFormVisible;
    // The imaging area text of an image XML (tomography images); empty when
    // unknown. Without a hook no area is shown.
    std::function<std::string(const CSafePtr<CXmlTreeNode>& imageXml)> GetImagingAreaText;
    // Whether the CBCT image identifier goes into the hint.
    std::function<bool()> ShowCBCTImageID;

    // Settings.
    // Reads the placement and row heights; answers false when nothing was
    // read (empty settings path: equal row heights, designed bounds).
    bool LoadSettings(int screenWidth, int screenHeight, TRQSizeInfo& bounds);
    void SaveSettings(const TRQSizeInfo& sizeInfo);

    // Lists.
    void UpdateSeriesLists();
    void ClearSeriesLists();
    // The images of the patient that no row shows (their series have a
    // modality without a row, or belong to a hidden row), counted by kind:
    // the DICOM modality where the image holds one, else its modality text.
    // Filled by UpdateSeriesLists.
    const std::vector<std::pair<std::string, std::size_t>>& UnshownImages() const { return FUnshownImages; }
    // What the dialog says about them; empty when every image has a row.
    std::string UnshownImagesText() const;
    void ClearThumbFlags();
    void SortSeriesList();
    void SortFMSList();
    // VT studies.
    void GetVTStudies(std::vector<TSeriesList>& studies, TSeriesList list);
    // Texts.
    void ShowThumbnailInfo(int listIndex, int slotIndex, const TSeriesPtr& series, const CSafePtr<CXmlTreeNode>& xml);
    // Selection and checks.
    int GetSelectedSlotCount(int listIndex);
    bool SelectedSeriesClosed(const TSeriesList& list, int listIndex);
    bool SelectedFMSClosed(const TFMSList& list);
    bool SelectedImagesClosed();
    bool UnstoredImagesSelected(const TSeriesList& list, int listIndex);
    bool AnyUnstoredImagesSelected();
    // Full-mouth membership.
    int GetSelectedFMSImageCount();
    bool GetFMSSeriesGuids(std::unique_ptr<TStringList>& list, int slotIndex);
    bool FlagSeriesByGuid(const TStringList& guids, bool include);
    bool LockSeriesByGuid(const TStringList& guids, bool lock);
    // Open and restore.
    bool OpenSelectedImages();
    int GetSelectedImageCount();
    bool OpenSelectedSeries(const TSeriesList& list, int listIndex);
    bool OpenSelectedFMS(const TFMSList& list);
    bool RestoreSelectedImages();
    bool RestoreSeries(const TSeriesList& list, int listIndex);
    bool RestoreFMS(const TFMSList& list);
    bool RestoreStackSeries(const TSeriesPtr& series);
    // Move and delete.
    bool MoveSelectedImages();
    bool MoveFMS(const TPatientPtr& target);
    bool MoveSeries(TSeriesList& list, int listIndex, const TPatientPtr& target);
    bool MoveStackSeries(const TSeriesPtr& series, const TPatientPtr& target);
    bool DeleteSelectedImages();
    bool DeleteSeries(TSeriesList& list, int listIndex);
    bool DeleteStackSeries(const TSeriesPtr& series);
    bool DeleteFMS(TFMSList& list);
    // Commands.
    // Returns true when the dialog is to close with the OK result.
    bool ButtonOpenClick();
    void ButtonMoveClick();
    void ButtonDeleteClick();
    void ButtonRestoreClick();
    void ButtonStoreClick();
    void ButtonExportClick();
    void ThumbnailLoaded(int type, const void* record, const CSafePtr<CImage>& image) override;
    void TranslateRowTitles();
    // Store and export.
    void CollectSelectedSeries(const TSeriesList& list, int listIndex, bool expand, TSeriesList& collected);
    bool StoreSelected();
    bool ExportSelected();
    void MultilayerStackExport(const TSeriesList& layers);
    CSafePtr<CXmlTreeNode> BuildStackExportIndex(const TRQExportParams& params, const std::string& currentGuid,
                                                 const TSeriesList& layers);
    std::string StackLayerFileName(const TRQExportParams& params, const TSeriesPtr& layer);
    void GetExportFileNames(const TRQExportParams& params, TStringList& names);
    // Panoramic stacks.
    bool CreatePanoramicStacks();
    bool GetPanoramicStackIndex(const std::string& group, int& stackIndex, int start);
    bool InsertToStack(int indexInGroup, TSeriesList& stack, const TSeriesPtr& series);
    bool FindSeriesInStacks(const TSeriesPtr& series, int& stackIndex, int& position, int& count);
    bool IsInPanoramicStack(const TSeriesPtr& series);
    bool IsMiddleStackLayer(const TSeriesPtr& series, int* count = nullptr);
    bool IsStackArchived(const TSeriesPtr& series);
    // Widening, marks and clean-up.
    void ClearActionFlags();
    bool IncludeFMSMembers();
    bool GetTypeSeriesList(int type, TSeriesList& list);
    void GetSelectedSeriesGuids(TStringList& list);
    int CountSelectedSeriesGuids();
    void SelectRelatedVTSeries();
    bool LockFMSWithImages(int position, const TFMSPtr& fms);
    void UpdateArchivedMarks();
    void PreselectTeeth();
    void DropVanishedFMS(TFMSList& list);
    void DropDeletedVTPanoramas(TSeriesList& list, int type);
    // Buttons and errors.
    void UpdateButtons();
    void BeginBusy();
    void EndBusy();
    void CountSelectedSlots();
    void ListViewSlotClick(int listIndex, int slotIndex, bool selected);
    void ReportError(TRQError& error);

    // State, for the form and tests.
    int ListIndex(int type) const { return FListIndex[static_cast<std::size_t>(type)]; }
    int RowCount() const { return Rows; }
    int SelectedCount() const { return FSelectedCount; }
    int SelectedArchivedCount() const { return FSelectedArchivedCount; }
    bool Busy() const { return FBusy; }
    const TRQImageDialogButtonState& ButtonState() const { return Buttons; }
    TSeriesList& SeriesListOfType(int type);
    TFMSList& FMSList() { return FFMSList; }
    const TSeriesList& AllSeries() const { return FAllSeries; }
    const TSeriesList& AllPanoramas() const { return FAllPanoramas; }
    const std::vector<TSeriesList>& PanoramicStacks() const { return FPanoramicStacks; }
    const TSeriesList& StackExportLayers() const { return FStackExportLayers; }
    TThumbFlagVector& ThumbFlags(int listIndex) { return FThumbFlags[static_cast<std::size_t>(listIndex)]; }
    std::vector<CGuid>& DeletedVTPanoramas() { return FDeletedVTPanoramas; }
    TRQImageDialog& Dialog() { return FDialog; }

private:
    static void CountUnshownImages(std::vector<std::pair<std::string, std::size_t>>& counts, const TSeriesPtr& series,
                                   const CSafePtr<CXmlTreeNode>& xml, const std::string& modality);
    void* Sender() { return FormSender ? FormSender : this; }
    bool HasRow(int listIndex) const { return listIndex >= 0 && listIndex < Rows; }
    std::string T(const std::string& text) const;
    void ReportCaught(const std::string& function, const std::string& details, bool silent = false);
    void ReportMessage(const std::string& message, const std::string& function, const std::string& details);
    CSafePtr<CXmlTreeNode> FirstImageXml(const TSeriesPtr& series);
    int ReadStackIndex(const CSafePtr<CXmlTreeNode>& xml);
    void RefreshThumbnails();
    bool ReadFMSSlots(const TFMSPtr& fms, bool addMissing, int& filled, TStringList* guids);
    TRQIniWrapperPtr Store();
    static const TSeriesPtr& NullSeries();

    TRQImageDialog& FDialog;
    IRQImageRows& FImageListView;
    int Rows = 0;
    int FSelectedArchivedCount = 0;
    int FSelectedCount = 0;
    std::array<int, 7> FListIndex{};
    bool FBusy = false;
    TSeriesList FAllSeries;
    TSeriesList FAllPanoramas;
    TSeriesList FPanoramaSeries;
    TSeriesList FCephaloSeries;
    TSeriesList FIntraSeries;
    TSeriesList FPhotoSeries;
    TSeriesList FVTSeries;
    TSeriesList FCBCTSeries;
    std::vector<std::pair<std::string, std::size_t>> FUnshownImages;
    std::vector<TSeriesList> FPanoramicStacks;
    TSeriesList FStackExportLayers;
    TFMSList FFMSList;
    std::vector<CGuid> FDeletedVTPanoramas;
    std::array<TThumbFlagVector, 14> FThumbFlags;
    std::unique_ptr<TThumbUpdateThread> ThumbUpdateThread;
    TRQImageDialogButtonState Buttons;
    int StackExportFailures = 0;
    TSeriesList Empty;
};

// "" for an empty value; else the value with that many significant digits
// when it reads as a number ("." or ","), else as given; then " " and the unit.
std::string FormatMeasurement(const std::string& value, int digits, const std::string& unit);
// Whether the first full-mouth series is newer (date, then time).
bool IsFMSNewer(const TFMSPtr& first, const TFMSPtr& second);
