#pragma once
// The rules the tomography series windows share and that need no window:
// which form actions a window enables from its state, the bookmark search,
// the margins the viewer's cell frames add, the progress percentage, the
// window captions and the close question.

#include <set>
#include <string>
#include <vector>

#include "documents/DocumentTypes.h"

using TZQMActionNames = std::set<std::string>;

// What the base rules of every VT window read.
struct TZQMActionState
{
    bool Loaded = false;
    // 1 stack, 2 matrix, 3 3D-measurement view.
    int ViewMode = 2;
    bool AngleAdjust = false;
    // The viewer has a current image.
    bool HasImage = false;
    // Save status 2 (saved) or a read-only series: nothing to save.
    bool SavedOrReadOnly = false;
    bool FitToView = false;
    bool AnyBookmarked = false;
    bool BookmarkFilter = false;
    bool PanoramaAssociated = false;
};

// The actions every VT window enables (empty until loaded).
TZQMActionNames ZQMBaseEnabledActions(const TZQMActionState& state);

// The projection window: the base rules, then its own. originalCalibration:
// the series XML holds an original calibration.
TZQMActionNames ProjSeriesEnabledActions(const TZQMActionState& state, bool originalCalibration);
// The reconstruction window: the base rules, then its own.
TZQMActionNames RecoSeriesEnabledActions(const TZQMActionState& state);

// The lowest bookmarked index, -1 when none.
int ZQMFirstBookmarkedIndex(const std::vector<bool>& bookmarks);
// The bookmarked index nearest to i (the lower one on equal distance); -1
// when i is no index or nothing is bookmarked.
int ZQMNearestBookmarkedIndex(const std::vector<bool>& bookmarks, int i);

// The pixels the viewer's cell frames add around the images (left, top,
// right, bottom) in a view mode with a matrix size.
TRQFormRect ZQMViewFrameMargins(int viewMode, int columns, int rows);

// A viewer position in its range as percent, rounded half away from zero;
// an empty range (max equal to min) shows 0.
int ZQMProgressPercent(int value, int minimum, int maximum);

// Caption parts of a projection window.
struct TZQMProjCaptionParts
{
    // Already translated.
    std::string AreaText;
    std::string Date;
    std::string Time;
    bool ShowExposure = false;
    std::string KV;
    std::string MA;
    std::string ExposureTime;
    std::string SeriesDose;
    bool ReadOnly = false;
};
// Translated labels come from the caller's translator.
std::string ProjSeriesCaption(const TZQMProjCaptionParts& parts, const std::string& vtpLabel,
                              const std::string& readOnlyLabel);

// Caption of a reconstruction window: "VTR  date time - area - 1.0mm".
std::string RecoSeriesCaption(const std::string& vtrLabel, const std::string& date, const std::string& time,
                              const std::string& areaShortText, double thicknessMm, bool readOnly,
                              const std::string& readOnlyLabel);

// A number text written again with that many significant digits; a text
// that is no number stays as it is.
std::string ZQMSignificantText(const std::string& text, int digits);

// What closing a VT window asks.
enum class TZQMCloseQuestion
{
    None,               // closes at once
    SaveChanged,        // "Series has been changed. Do you want to save the changes?"
    SaveUnsaved,        // "Series has not been saved yet. Do you want to save it before closing?"
    KeepTemporary,      // database down, a captured series: keep it for later?
    CloseWithoutSaving  // database down: close without saving?
};
TZQMCloseQuestion ZQMCloseQuestion(bool closeWithoutQuery, bool readOnly, bool closingAccepted, int saveStatus,
                                   bool databaseConnected, bool directDeviceSource);
// The question's text (untranslated); empty for None.
std::string ZQMCloseQuestionText(TZQMCloseQuestion question);

// One character per slot: "1" for a real image, "0" for an empty slot or a
// placeholder.
std::string ZQMImageUsageFlags(const std::vector<bool>& realImages);
