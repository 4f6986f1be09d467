/*
 * Pins down the conversions between enumerations and the texts that stand for them, in both
 * directions where both exist. Values are also cast from numbers outside the enumerations, to show
 * that these give an empty text. The readers differ in strictness: most ignore case and fall back
 * to a default for unknown text, while the processing enumerations compare exactly and report
 * through a flag whether the text was found.
 */
#include "metadata/ImageEnums.h"

#include <gtest/gtest.h>

TEST(ImageEnums, ImageTypeTexts)
{
    struct Case { const char* text; TRQImageType type; };
    // Case is ignored, but the underscore is required and blanks are not cut: "VT projection" is
    // only the display text, and " intra" is unknown.
    const Case toType[] = {
        {"panorama", rqitPanorama}, {"Panorama", rqitPanorama}, {"CEPHALO", rqitCephalo},
        {"VT_projection", rqitProjection}, {"vt_RECONSTRUCTION", rqitReconstruction},
        {"CBCT_scout", rqitCBCTScout}, {"VT projection", rqitUnknown}, {" intra", rqitUnknown},
        {"", rqitUnknown}, {"nonsense", rqitUnknown},
    };
    for (const auto& c : toType)
        EXPECT_EQ(TextToImageType(c.text), c.type) << c.text;
    EXPECT_EQ(ImageTypeToText(rqitCBCTVolume), "CBCT_volume");
    // The display text is separate from the stored one and cannot be read back, so the two must
    // not be mixed up when saving.
    EXPECT_EQ(ImageTypeDisplayText(rqitCBCTVolume), "DO3Z");
    EXPECT_EQ(ImageTypeDisplayText(rqitProjection), "VT projection");
    EXPECT_EQ(ImageTypeToText(static_cast<TRQImageType>(9)), "");
    EXPECT_EQ(ImageTypeToText(rqitUnknown), "");
}

TEST(ImageEnums, ImageTypeSetText)
{
    TRQImageTypes types{rqitPanorama, rqitCephalo, rqitPhoto};
    EXPECT_EQ(ImageTypesToText(types), "panorama\\cephalo\\photo");
    EXPECT_EQ(ImageTypesToText(TRQImageTypes()), "");
    // Names that are not known are dropped without spoiling the rest of the list.
    const TRQImageTypes read = TextToImageTypes("panorama\\photo\\nonsense");
    EXPECT_EQ(read, (TRQImageTypes{rqitPanorama, rqitPhoto}));
    EXPECT_TRUE(TextToImageTypes("").Empty());
    // The list reader cuts blanks around each name and skips empty parts, although the reader for
    // a single type rejects " intra".
    EXPECT_EQ(TextToImageTypes(" intra \\\\CBCT_SCOUT\\"), (TRQImageTypes{rqitIntra, rqitCBCTScout}));
    EXPECT_EQ(sizeof(TRQImageTypes), 2u);
}

TEST(ImageEnums, CaptureSources)
{
    struct Case { TRQCaptureSource source; const char* text; bool device; bool direct; TRQSeriesCreator creator; };
    // Several direct devices share one series creator: ZentaM, Flarix and Pilo all map to
    // rqscZORV, so the source cannot be recovered from the creator. The casts of 12 and 255 have
    // no entry and must behave like no source.
    const Case cases[] = {
        {rqcsNone, "", false, false, rqscNone},         {rqcsTWAIN, "TWAIN", true, false, rqscTWAIN},
        {rqcsZORV, "ZORV", true, true, rqscZORV},         {rqcsVozerIvi, "VozerIvi", true, false, rqscVozerIvi},
        {rqcsVKT, "VKT", true, true, rqscVKT},            {rqcsZentaM, "ZentaM", true, true, rqscZORV},
        {rqcsFlarix, "Flarix", true, true, rqscZORV},     {rqcsPilo, "Pilo", true, true, rqscZORV},
        {rqcsCBCT, "CBCT", true, true, rqscCBCT},         {rqcsZuDazuduz, "ZuDazuduz", true, true, rqscZuDazuduz},
        {rqcsDatabase, "Database", false, false, rqscNone}, {rqcsImport, "Import", false, false, rqscImport},
        {static_cast<TRQCaptureSource>(12), "", false, false, rqscNone},
        {static_cast<TRQCaptureSource>(255), "", false, false, rqscNone},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CaptureSourceToText(c.source), c.text) << int(c.source);
        EXPECT_EQ(IsCaptureDeviceSource(c.source), c.device) << int(c.source);
        EXPECT_EQ(IsDirectDeviceSource(c.source), c.direct) << int(c.source);
        EXPECT_EQ(CaptureSourceToSeriesCreator(c.source), c.creator) << int(c.source);
        // An empty text belongs to more than one value here, so only named sources can be read
        // back.
        if (c.text[0])
        {
            EXPECT_EQ(TextToCaptureSource(c.text), c.source);
        }
    }
    EXPECT_EQ(TextToCaptureSource("database"), rqcsDatabase);
    EXPECT_EQ(TextToCaptureSource("x"), rqcsNone);
}

TEST(ImageEnums, StatusTexts)
{
    // "Verified" is read as stored but never written, because rqstStored always gives "stored".
    // Unknown texts count as unstored, so unreadable data is not taken for saved.
    EXPECT_EQ(TextToStoreStatus("Verified"), rqstStored);
    EXPECT_EQ(TextToStoreStatus("STORED"), rqstStored);
    EXPECT_EQ(TextToStoreStatus("unstored"), rqstUnstored);
    EXPECT_EQ(TextToStoreStatus("other"), rqstUnstored);
    EXPECT_EQ(StoreStatusToText(rqstStored), "stored");
    EXPECT_EQ(StoreStatusToText(static_cast<TRQStoreStatus>(2)), "");
    EXPECT_EQ(TextToSaveStatus("SAVED"), rqsvSaved);
    EXPECT_EQ(TextToSaveStatus("done"), rqsvUnsaved);
    EXPECT_EQ(SaveStatusToText(rqsvChanged), "changed");
    EXPECT_EQ(SaveStatusToText(static_cast<TRQSaveStatus>(3)), "");
    EXPECT_EQ(TextToCommitmentStatus("Failed"), rqcmFailed);
    EXPECT_EQ(CommitmentStatusToText(rqcmNotSent), "not_sent");
    EXPECT_EQ(CommitmentStatusToText(static_cast<TRQCommitmentStatus>(4)), "");
    EXPECT_EQ(TextToSeriesCreator("copy"), rqscCopy);
    EXPECT_EQ(SeriesCreatorToText(rqscVTReco), "VTReco");
    EXPECT_EQ(SeriesCreatorToText(static_cast<TRQSeriesCreator>(12)), "");
}

TEST(ImageEnums, SliceSumThickness)
{
    EXPECT_EQ(SliceSumThicknessText(sstThick), "Thick slice thickness");
    EXPECT_EQ(SliceSumThicknessText(static_cast<TRQSliceSumThickness>(4)), "");
    EXPECT_EQ(GetSliceSumThicknessValue(sstMinimum), 1);
    EXPECT_EQ(GetSliceSumThicknessValue(sstModerate), 9);
    EXPECT_EQ(GetSliceSumThicknessValue(sstThick), 15);
    EXPECT_EQ(GetSliceSumThicknessValue(sstMaximum), 21);
    // A value outside the enumeration gets the thickness of the minimum, 1.
    EXPECT_EQ(GetSliceSumThicknessValue(static_cast<TRQSliceSumThickness>(7)), 1);
    struct Case { int count; TRQSliceSumThickness expected; };
    // The choices are 1, 9, 15 and 21, and a tie goes to the smaller one: 12 is three away from
    // both 9 and 15 and gives 9, and 5 gives 1. A count of 100 still picks the maximum, but 2000
    // is too far from all four and ends at the minimum, as does -2000.
    const Case cases[] = {{12, sstModerate}, {1, sstMinimum}, {5, sstMinimum}, {18, sstThick},
                          {100, sstMaximum}, {-2000, sstMinimum}, {2000, sstMinimum}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestSliceSumThickness(c.count), c.expected) << c.count;
}

TEST(ImageEnums, BurnedItemsAndDirections)
{
    EXPECT_EQ(BurnedItemToText(rqbiMeasurement3D), "measurement_3d");
    EXPECT_EQ(BurnedItemToText(rqbiNone), "");
    EXPECT_EQ(TextToBurnedItem("Image_Number"), rqbiImageNumber);
    EXPECT_EQ(TextToBurnedItem("notes"), rqbiNone);
    // Both sizes checked in this file pin the storage of a set, here to one byte.
    EXPECT_EQ(sizeof(TRQBurnedItems), 1u);

    EXPECT_EQ(TextToAnatomicalDirection("HEAD_TO_FOOT"), rqadHeadToFoot);
    EXPECT_EQ(AnatomicalDirectionToText(static_cast<TRQAnatomicalDirection>(7)), "");
    // Sends each direction through its vector and back; 0 is included, so "no direction" survives
    // the round trip as well.
    for (int d = 0; d <= 6; ++d)
    {
        double x, y, z;
        AnatomicalDirectionToVector(static_cast<TRQAnatomicalDirection>(d), x, y, z);
        EXPECT_EQ(VectorToAnatomicalDirection(x, y, z), d);
    }
    // Only exact axis vectors are recognised, without tolerance or rounding: 0.999 along one axis
    // already gives none, so callers have to pass clean unit vectors.
    EXPECT_EQ(VectorToAnatomicalDirection(0, 0, 0.999), rqadNone);
    EXPECT_EQ(VectorToAnatomicalDirection(-1, 0, 0), rqadLeftToRight);
    EXPECT_EQ(VectorToAnatomicalDirection(1, 1, 0), rqadNone);
}

TEST(ImageEnums, ProcessingEnumerationsCompareExactly)
{
    // Starts as true so that the first failed lookup is seen to clear it.
    bool found = true;
    EXPECT_EQ(BaseOperationToText(static_cast<TBaseOperation>(3)), "");
    EXPECT_EQ(WindowingPriorityToText(static_cast<TWindowingPriority>(4)), "");
    // The fallback is a regular value, so only the flag tells a missing text from one that really
    // names wpKeepContrastBrightness.
    EXPECT_EQ(TextToWindowingPriority("", found), wpKeepContrastBrightness);
    EXPECT_FALSE(found);
    EXPECT_EQ(TextToBaseOperation("boEqualisation", found), boEqualisation);
    EXPECT_TRUE(found);
    // Unlike the image type texts, a wrong case or a leading blank is enough to miss, and the
    // result is then boLinear.
    EXPECT_EQ(TextToBaseOperation("boequalisation", found), boLinear);
    EXPECT_FALSE(found);
    EXPECT_EQ(TextToBaseOperation(" boLogarithmic", found), boLinear);
    EXPECT_FALSE(found);
    EXPECT_EQ(TextToWindowingPriority("wpKeepWidthOffset", found), wpKeepWidthOffset);
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsAutoWindowingPriority(wpKeepAutoWindowing));
    EXPECT_TRUE(IsAutoWindowingPriority(wpKeepAutoWindowingRightEnd));
    EXPECT_FALSE(IsAutoWindowingPriority(wpKeepContrastBrightness));
    EXPECT_FALSE(IsAutoWindowingPriority(wpKeepWidthOffset));
}
