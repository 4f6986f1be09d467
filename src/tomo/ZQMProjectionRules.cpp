/*
 * Decides what may be done with a tomography projection series: whether a reconstruction can
 * start, which slot is captured next, and whether images can be copied or the series moved. The
 * functions keep no state and display nothing; they hand back a message, an index, a step or
 * values filled in by reference, and an empty message means no objection. Messages with numbers
 * pass through the optional translator first and get their numbers afterwards, so a translation
 * has to keep the %d marks in the same order.
 */
#include "tomo/ZQMProjectionRules.h"

#include <charconv>
#include <cstdio>

namespace {

// The child's text as an integer; false when missing or no integer.
bool ReadInt(const CSafePtr<CXmlTreeNode>& parent, const std::string& specifier, int& value)
{
    tXmlTreeNodePtr child = parent->GetChild(specifier);
    if (!child.Get()) {
        return false;
    }
    const std::string text = TrimXmlText(child->GetValue());
    int parsed = 0;
    // The parse must reach the end of the text to count: "12x" stops at the x, and value keeps
    // what it held before.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
        value = parsed;
    }
    return true;
}

std::string Pattern(const TZQMTranslate& translate, const std::string& text)
{
    // Without a translator the English text itself is used, so callers need not test for one.
    return translate ? translate(text) : text;
}

}  // namespace

bool ZQMReadRecoLimits(const CSafePtr<CXmlTreeNode>& limits, int seriesSize, TZQMRecoLimits& values)
{
    // Reset first, so a limit that is not found shows its default and not a number from an earlier
    // call.
    values = TZQMRecoLimits();
    if (!limits.Get()) {
        return false;
    }
    // The specifier also selects by attribute: of several min_image_count children, the one whose
    // series_size equals seriesSize is read.
    bool all = ReadInt(limits, "min_image_count series_size=\"" + std::to_string(seriesSize) + "\"",
                       values.MinImageCount);
    // ReadInt stands to the left of && so that it runs even after an earlier limit was missing;
    // the other way round, the remaining limits would stay unread.
    all = ReadInt(limits, "proj_fiducial_min_count", values.ProjFiducialMin) && all;
    all = ReadInt(limits, "proj_fiducial_max_count", values.ProjFiducialMax) && all;
    all = ReadInt(limits, "pan_fiducial_min_count", values.PanFiducialMin) && all;
    all = ReadInt(limits, "pan_fiducial_max_count", values.PanFiducialMax) && all;
    return all;
}

// Fills the %d marks from left to right without printf, so a translated pattern with a wrong
// number of marks cannot read past the list: a surplus mark stays as text and a surplus number is
// dropped.
std::string ZQMFormatCount(const std::string& pattern, const std::vector<int>& numbers)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && next < numbers.size()) {
            out += std::to_string(numbers[next++]);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Checks the series as a whole before its slots, and the first failed check supplies the message.
std::string ZQMRecoStartFailure(const std::vector<TZQMRecoSlot>& slots, int minImageCount,
                                const TZQMTranslate& translate)
{
    const int n = static_cast<int>(slots.size());
    if (n < zqmMinProjectionCount || n > zqmMaxProjectionCount) {
        return ZQMFormatCount(Pattern(translate, "VT reconstruction cannot be started. Series must have %d - %d images."),
                              {zqmMinProjectionCount, zqmMaxProjectionCount});
    }
    if (n % 2 == 0) {
        return Pattern(translate, "VT reconstruction cannot be started. Series must have an odd number of images.");
    }
    int good = 0;
    int bad = 0;
    for (const TZQMRecoSlot& slot : slots) {
        // Such slots are neither good nor bad here, yet they did count in the size and odd-number
        // checks above.
        if (slot.Empty || slot.Ignored || slot.Placeholder) {
            continue;
        }
        if (slot.Markers < zqmMinProjFiducials || slot.Markers > zqmMaxProjFiducials) {
            ++bad;
        } else {
            ++good;
        }
    }
    // A single bad image refuses the start, however many good ones there are.
    if (bad > 0) {
        return ZQMFormatCount(Pattern(translate, "VT reconstruction cannot be started. There must be %d - %d fiducials in every image "
                              "used in VT reconstruction."),
                              {zqmMinProjFiducials, zqmMaxProjFiducials});
    }
    if (good < minImageCount) {
        return ZQMFormatCount(
            Pattern(translate, "VT reconstruction cannot be started. At least %d images are needed to create reconstructed image."),
            {minImageCount});
    }
    return {};
}

std::string ZQMFiducialQualityMessage(const std::vector<int>& counts, bool askToContinue)
{
    // Has to come first, because front and back must not be called on an empty vector.
    if (counts.empty()) {
        return {};
    }
    int zeros = 0;
    int ones = 0;
    for (int count : counts) {
        zeros += count <= 0 ? 1 : 0;
        ones += count == 1 ? 1 : 0;
    }
    // Accepts at most one image without fiducials and at most two with exactly one, provided the
    // first and last image have some. Counts of 1, 0, 3, 4, 1 pass; 0, 4, 4 do not, because of the
    // first image.
    if (zeros < 2 && ones < 3 && counts.front() >= 1 && counts.back() >= 1) {
        return {};
    }
    std::string text =
        "Image quality of the slice images may not be optimal due to low number of detected fiducials.";
    // With no zeros the cause is three or more images with a single fiducial, and this sentence
    // would not apply.
    if (zeros > 0) {
        text += "\r\nImages without any markers cannot be used in VT reconstruction and need to be ignored.";
    }
    text += "\r\nManually assisted fiducial search might be able to find the missing fiducials.";
    if (askToContinue) {
        text += "\r\nDo you want to continue to VT reconstruction anyway?";
    }
    return text;
}

int ZQMFirstCaptureIndex(int slotCount) { return slotCount / 2; }

// The middle slot comes first, then the others from 0 upward, stepping over the middle: with 5
// slots 2, 0, 1, 3, 4. After the last slot the result is slotCount, which is no valid index.
int ZQMNextCaptureIndex(int after, int slotCount)
{
    const int middle = slotCount / 2;
    if (after == middle) {
        return 0;
    }
    return after + 1 == middle ? after + 2 : after + 1;
}

void ZQMCaptureMatrixSize(int slotCount, int& columns, int& rows)
{
    // The layouts hold 12, 9 and 6 cells; more than 12 slots still get 4 by 3.
    if (slotCount >= 10) {
        columns = 4;
        rows = 3;
    } else if (slotCount >= 7) {
        columns = 3;
        rows = 3;
    } else {
        columns = 3;
        rows = 2;
    }
}

std::string ZQMImageCopyRefusal(int selectedCount, std::uint64_t bytes, const TZQMTranslate& translate)
{
    if (selectedCount <= 0) {
        return Pattern(translate, "Images cannot be copied. No images have been selected.");
    }
    // The division drops fractions, so a size less than one full megabyte above the limit still
    // passes. This check precedes the image count, so a selection breaking both limits gets the
    // memory message.
    if (bytes / 1048576u > static_cast<std::uint64_t>(zqmMaxCopiedMegabytes)) {
        return ZQMFormatCount(Pattern(translate, "Images cannot be copied. Maximum memory size for copied images is %d megabytes. "
                              "Please select fewer images."),
                              {zqmMaxCopiedMegabytes});
    }
    if (selectedCount > zqmMaxCopiedImages) {
        return ZQMFormatCount(
            Pattern(translate, "Images cannot be copied. Maximum number of copied images is %d. Please select fewer images."),
            {zqmMaxCopiedImages});
    }
    return {};
}

TZQMMoveStep ZQMMoveSeriesStep(bool readOnly, bool sameStudy, int saveStatus)
{
    // Comes before the study comparison, so a read-only series is refused even when its study
    // would not change.
    if (readOnly) {
        return TZQMMoveStep::Refused;
    }
    if (sameStudy) {
        return TZQMMoveStep::Nothing;
    }
    if (saveStatus == 0) {
        return TZQMMoveStep::RewriteXml;
    }
    return saveStatus == 1 ? TZQMMoveStep::SaveAndMove : TZQMMoveStep::Move;
}
