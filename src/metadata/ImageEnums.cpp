#include "metadata/ImageEnums.h"

#include "coretal/SameBytes.h"

#include "metadata/MetadataText.h"
#include "metadata/SettingsBridge.h"

#include <cstdlib>
#include <vector>

namespace {

template <std::size_t N>
std::string TextOf(const char* const (&table)[N], int value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= N || table[value] == nullptr)
        return std::string();
    return table[value];
}

// Index of the table entry equal to the text without regard to case; 0 when none.
template <std::size_t N>
int ValueOfNoCase(const char* const (&table)[N], const std::string& text)
{
    // The first letters are compared here first: a scan looks up the type
    // of every series it reads, most entries differ from its first letter.
    if (text.empty())
        return 0;
    const char first = LowerAscii(text[0]);
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] != nullptr && table[i][0] != '\0' && LowerAscii(table[i][0]) == first &&
            SameTextIgnoringCase(text, table[i]))
            return static_cast<int>(i);
    return 0;
}

const char* const kImageTypeTexts[] = {"",      "panorama",      "cephalo",           "intra",
                                       "photo", "VT_projection", "VT_reconstruction", "CBCT_volume",
                                       "CBCT_scout"};
const char* const kImageTypeDisplayTexts[] = {"",      "panorama",      "cephalo",           "intra",
                                              "photo", "VT projection", "VT reconstruction", "DO3Z",
                                              "DO3Z scout"};
const char* const kCaptureSourceTexts[] = {"",     "TWAIN", "ZORV", "VozerIvi",  "VKT",      "ZentaM",
                                           "Flarix", "Pilo", "CBCT", "ZuDazuduz", "Database", "Import"};
const char* const kSeriesCreatorTexts[] = {"",          "TWAIN",  "ZORV",     "VozerIvi", "VKT",  "CBCT",
                                           "ZuDazuduz", "Import", "DICOMDIR", "QR",       "Copy", "VTReco"};
const TRQSeriesCreator kCaptureSourceCreators[] = {rqscNone, rqscTWAIN, rqscZORV, rqscVozerIvi,
                                                   rqscVKT,  rqscZORV,  rqscZORV, rqscZORV,
                                                   rqscCBCT, rqscZuDazuduz, rqscNone, rqscImport};
const char* const kSaveStatusTexts[] = {"unsaved", "changed", "saved"};
const char* const kStoreStatusTexts[] = {"unstored", "stored"};
const char* const kCommitmentStatusTexts[] = {"not_sent", "waiting", "success", "failed"};
const char* const kSliceSumThicknessTexts[] = {"Minimum slice thickness", "Moderate slice thickness",
                                               "Thick slice thickness", "Maximum slice thickness"};
const char* const kBurnedItemTexts[] = {nullptr, "image_number", "slice_scout", "measurement_3d"};
const char* const kAnatomicalDirectionTexts[] = {"",
                                                 "foot_to_head",
                                                 "head_to_foot",
                                                 "left_to_right",
                                                 "right_to_left",
                                                 "anterior_to_posterior",
                                                 "posterior_to_anterior"};
const double kAnatomicalVectors[][3] = {{0, 0, 0},  {0, 0, 1}, {0, 0, -1}, {-1, 0, 0},
                                        {1, 0, 0},  {0, 1, 0}, {0, -1, 0}};

const char* const kBaseOperationTexts[] = {"boLinear", "boLogarithmic", "boEqualisation"};
const char* const kWindowingPriorityTexts[] = {"wpKeepAutoWindowing", "wpKeepContrastBrightness",
                                               "wpKeepWidthOffset", "wpKeepAutoWindowingRightEnd"};

} // namespace

const char* const kPseudoColorPhaseTexts[2] = {"pcpBeforeBaseOperation", "pcpAfterBaseOperation"};

std::string ImageTypeToText(TRQImageType type)
{
    return TextOf(kImageTypeTexts, type);
}

std::string ImageTypeDisplayText(TRQImageType type)
{
    return TextOf(kImageTypeDisplayTexts, type);
}

TRQImageType TextToImageType(const std::string& text)
{
    return static_cast<TRQImageType>(ValueOfNoCase(kImageTypeTexts, text));
}

std::string ImageTypesToText(const TRQImageTypes& types)
{
    std::string text;
    bool first = true;
    for (int v = rqitPanorama; v <= rqitCBCTScout; ++v)
    {
        if (!types.Contains(static_cast<TRQImageType>(v)))
            continue;
        if (!first)
            text += '\\';
        text += kImageTypeTexts[v];
        first = false;
    }
    return text;
}

TRQImageTypes TextToImageTypes(const std::string& text)
{
    TRQImageTypes types;
    if (text.empty())
        return types;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t sep = text.find('\\', start);
        const std::string item = TrimText(text.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        const TRQImageType type = TextToImageType(item);
        if (type >= rqitPanorama && type <= rqitCBCTScout)
            types.Include(type);
        if (sep == std::string::npos)
            break;
        start = sep + 1;
    }
    return types;
}

std::string CaptureSourceToText(TRQCaptureSource source)
{
    return TextOf(kCaptureSourceTexts, source);
}

TRQCaptureSource TextToCaptureSource(const std::string& text)
{
    return static_cast<TRQCaptureSource>(ValueOfNoCase(kCaptureSourceTexts, text));
}

bool IsCaptureDeviceSource(TRQCaptureSource source)
{
    return source >= rqcsTWAIN && source <= rqcsZuDazuduz;
}

bool IsDirectDeviceSource(TRQCaptureSource source)
{
    return source == rqcsZORV || (source >= rqcsVKT && source <= rqcsZuDazuduz);
}

TRQSeriesCreator CaptureSourceToSeriesCreator(TRQCaptureSource source)
{
    if (source > rqcsImport)
        return rqscNone;
    return kCaptureSourceCreators[source];
}

std::string SeriesCreatorToText(TRQSeriesCreator creator)
{
    return TextOf(kSeriesCreatorTexts, creator);
}

TRQSeriesCreator TextToSeriesCreator(const std::string& text)
{
    return static_cast<TRQSeriesCreator>(ValueOfNoCase(kSeriesCreatorTexts, text));
}

std::string SaveStatusToText(TRQSaveStatus status)
{
    return TextOf(kSaveStatusTexts, status);
}

TRQSaveStatus TextToSaveStatus(const std::string& text)
{
    return static_cast<TRQSaveStatus>(ValueOfNoCase(kSaveStatusTexts, text));
}

std::string StoreStatusToText(TRQStoreStatus status)
{
    return TextOf(kStoreStatusTexts, status);
}

TRQStoreStatus TextToStoreStatus(const std::string& text)
{
    // "verified" is an older word for stored; it is read but never written.
    if (SameTextIgnoringCase(text, "verified"))
        return rqstStored;
    return static_cast<TRQStoreStatus>(ValueOfNoCase(kStoreStatusTexts, text));
}

std::string CommitmentStatusToText(TRQCommitmentStatus status)
{
    return TextOf(kCommitmentStatusTexts, status);
}

TRQCommitmentStatus TextToCommitmentStatus(const std::string& text)
{
    return static_cast<TRQCommitmentStatus>(ValueOfNoCase(kCommitmentStatusTexts, text));
}

std::string SliceSumThicknessText(TRQSliceSumThickness thickness)
{
    return TextOf(kSliceSumThicknessTexts, thickness);
}

int GetSliceSumThicknessValue(TRQSliceSumThickness thickness)
{
    static const int kDefaultCounts[] = {1, 9, 15, 21};
    if (thickness > sstMaximum)
        return 1;
    const int override = GetSliceThicknessOverride(thickness);
    return override > 0 ? override : kDefaultCounts[thickness];
}

TRQSliceSumThickness NearestSliceSumThickness(int sliceCount)
{
    int best = 0;
    int bestDistance = 1024;
    for (int k = sstMinimum; k <= sstMaximum; ++k)
    {
        const int distance = std::abs(sliceCount - GetSliceSumThicknessValue(static_cast<TRQSliceSumThickness>(k)));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = k;
        }
    }
    return static_cast<TRQSliceSumThickness>(best);
}

std::string BurnedItemToText(TRQBurnedItem item)
{
    return TextOf(kBurnedItemTexts, item);
}

TRQBurnedItem TextToBurnedItem(const std::string& text)
{
    return static_cast<TRQBurnedItem>(ValueOfNoCase(kBurnedItemTexts, text));
}

std::string AnatomicalDirectionToText(TRQAnatomicalDirection direction)
{
    return TextOf(kAnatomicalDirectionTexts, direction);
}

TRQAnatomicalDirection TextToAnatomicalDirection(const std::string& text)
{
    return static_cast<TRQAnatomicalDirection>(ValueOfNoCase(kAnatomicalDirectionTexts, text));
}

TRQAnatomicalDirection VectorToAnatomicalDirection(double x, double y, double z)
{
    for (int d = rqadFootToHead; d <= rqadPosteriorToAnterior; ++d)
        if (kAnatomicalVectors[d][0] == x && kAnatomicalVectors[d][1] == y && kAnatomicalVectors[d][2] == z)
            return static_cast<TRQAnatomicalDirection>(d);
    return rqadNone;
}

void AnatomicalDirectionToVector(TRQAnatomicalDirection direction, double& x, double& y, double& z)
{
    const int d = direction <= rqadPosteriorToAnterior ? direction : 0;
    x = kAnatomicalVectors[d][0];
    y = kAnatomicalVectors[d][1];
    z = kAnatomicalVectors[d][2];
}

std::string BaseOperationToText(TBaseOperation operation)
{
    return TextOf(kBaseOperationTexts, operation);
}

TBaseOperation TextToBaseOperation(const std::string& text, bool& found)
{
    for (int i = 0; i < 3; ++i)
        if (text == kBaseOperationTexts[i])
        {
            found = true;
            return static_cast<TBaseOperation>(i);
        }
    found = false;
    return boLinear;
}

std::string WindowingPriorityToText(TWindowingPriority priority)
{
    return TextOf(kWindowingPriorityTexts, priority);
}

TWindowingPriority TextToWindowingPriority(const std::string& text, bool& found)
{
    for (int i = 0; i < 4; ++i)
        if (text == kWindowingPriorityTexts[i])
        {
            found = true;
            return static_cast<TWindowingPriority>(i);
        }
    found = false;
    return wpKeepContrastBrightness;
}

bool IsAutoWindowingPriority(TWindowingPriority priority)
{
    return priority == wpKeepAutoWindowing || priority == wpKeepAutoWindowingRightEnd;
}
