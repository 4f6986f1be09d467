#pragma once
// The rules of a projection series that need no window: when a
// reconstruction may start (slot count, markers per image, usable images),
// the reconstruction limits element, the fiducial-quality warning, the order
// in which a capture run fills the slots, and the limits of image copies.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

// The reconstruction limits as the database gives them.
struct TZQMRecoLimits
{
    int MinImageCount = 0;
    int ProjFiducialMin = 0;
    int ProjFiducialMax = 100;
    int PanFiducialMin = 0;
    int PanFiducialMax = 100;
};
// Reads the five children (min_image_count by the series size); a missing
// child or a text that is no integer keeps the default. True when all five
// were found.
bool ZQMReadRecoLimits(const CSafePtr<CXmlTreeNode>& limits, int seriesSize, TZQMRecoLimits& values);

// What the start check knows of one slot.
struct TZQMRecoSlot
{
    bool Empty = false;
    bool Ignored = false;
    bool Placeholder = false;
    int Markers = 0;
};
// The projection markers every image used must carry.
constexpr int zqmMinProjFiducials = 1;
constexpr int zqmMaxProjFiducials = 10;
constexpr int zqmMinProjectionCount = 5;
constexpr int zqmMaxProjectionCount = 11;
// Translates a message pattern before its numbers are filled in; unset
// keeps the pattern.
using TZQMTranslate = std::function<std::string(const std::string&)>;
// The failure text of the slot checks (the pattern translated, then its
// numbers filled in); empty when the slots allow a start.
std::string ZQMRecoStartFailure(const std::vector<TZQMRecoSlot>& slots, int minImageCount,
                                const TZQMTranslate& translate = {});
// A "%d" pattern with its numbers in order.
std::string ZQMFormatCount(const std::string& pattern, const std::vector<int>& numbers);

// The fiducial-quality message for the marker counts of a series (lines
// joined by "\r\n"); empty when the counts are good enough.
std::string ZQMFiducialQualityMessage(const std::vector<int>& counts, bool askToContinue);

// Capture order of a series of n slots: the middle slot first, then the
// others from 0 upward.
int ZQMFirstCaptureIndex(int slotCount);
// The slot after a (the expected or last captured index) in that order.
int ZQMNextCaptureIndex(int after, int slotCount);
// Columns and rows of the matrix during a capture run.
void ZQMCaptureMatrixSize(int slotCount, int& columns, int& rows);

// Image copies: at most 20 images and 30 MiB (whole megabytes, rounded down).
constexpr int zqmMaxCopiedImages = 20;
constexpr int zqmMaxCopiedMegabytes = 30;
// The refusal, with its number, of a selection; empty when the copies may
// be made. bytes: width x height x bytes per pixel, added up.
std::string ZQMImageCopyRefusal(int selectedCount, std::uint64_t bytes, const TZQMTranslate& translate = {});

// Moving the series to another study.
enum class TZQMMoveStep
{
    Refused,      // read-only series: warning, nothing changes
    Nothing,      // the own study: true, nothing changes
    RewriteXml,   // never saved: study_guid in the series XML
    SaveAndMove,  // changed: saved first, then moved in the database
    Move          // saved: moved in the database
};
TZQMMoveStep ZQMMoveSeriesStep(bool readOnly, bool sameStudy, int saveStatus);
