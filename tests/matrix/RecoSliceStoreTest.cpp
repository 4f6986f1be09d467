// The per-slice values of a reconstruction series in its image XMLs.
#include <gtest/gtest.h>

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/RecoSliceStore.h"

namespace
{
// Each string becomes the content of one image's reco_slice node, so entry i of the list is image
// i of the series. An empty string still gives the image a complete but empty reco_slice.
CSafePtr<CImageSeries> SeriesWith(const std::vector<std::string>& recoSlices)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (const std::string& xml : recoSlices)
    {
        CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        image->SetInfoXmlText("<image><image_processing><reco_slice>" + xml +
                              "</reco_slice></image_processing></image>");
        series->AddImage(image);
    }
    return series;
}
} // namespace

TEST(RecoSliceStore, ReadsStoredValuesAndLeavesUnreadableOnesAlone)
{
    struct Case
    {
        const char* Xml;
        double Angle;
        int Lock;
        bool InRange;
    };
    // Expected values of 99.0 and 7 are the presets of the loop below, so they mean the store left
    // that argument alone. A decimal comma is read like a point (-3,25 gives -3.25), lock text 300
    // is rejected, and -1 comes back as 255. A range flag that is absent or unreadable counts as
    // in range; only the readable 0 gives false.
    const Case cases[] = {
        {"<angle>12.5</angle><angle_locked>1</angle_locked>", 12.5, 1, true},
        {"<angle>-3,25</angle><angle_locked>2</angle_locked><slice_in_acceptable_range>0</slice_in_acceptable_range>",
         -3.25, 2, false},
        {"<angle>abc</angle><angle_locked>300</angle_locked><slice_in_acceptable_range>x</slice_in_acceptable_range>",
         99.0, 7, true},
        {"<angle_locked>-1</angle_locked><slice_in_acceptable_range>1</slice_in_acceptable_range>", 99.0, 255, true},
        {"", 99.0, 7, true},
    };
    std::vector<std::string> xmls;
    for (const Case& c : cases)
        xmls.push_back(c.Xml);
    auto series = SeriesWith(xmls);
    TZQMSeriesRecoSliceStore store([series] { return series; });
    ASSERT_EQ(store.ImageCount(), int(xmls.size()));
    for (int i = 0; i < int(xmls.size()); ++i)
    {
        double angle = 99.0;
        TVTAngleLockType lock = 7;
        store.ReadAngleAndLock(i, angle, lock);
        EXPECT_DOUBLE_EQ(angle, cases[i].Angle) << i;
        EXPECT_EQ(int(lock), cases[i].Lock) << i;
        EXPECT_EQ(store.SliceInAcceptableRange(i), cases[i].InRange) << i;
    }
    // A null series is told apart from a series without images by the count -1.
    TZQMSeriesRecoSliceStore none([] { return CSafePtr<CImageSeries>(); });
    EXPECT_EQ(none.ImageCount(), -1);
}

TEST(RecoSliceStore, PositionSuggestionNeedsAllThreeValues)
{
    auto series = SeriesWith({"<slice_position_suggestion><X>1.5</X><Y>2</Y><Z>-3</Z></slice_position_suggestion>"
                              "<angle_suggestion>4.75</angle_suggestion>",
                              "<slice_position_suggestion><X>1</X><Y>2</Y></slice_position_suggestion>"});
    TZQMSeriesRecoSliceStore store([series] { return series; });
    TZQMSlicePosition p(-1, 0, 0, 0);
    ASSERT_TRUE(store.ReadSlicePositionSuggestion(0, p));
    EXPECT_DOUBLE_EQ(p.X, 1.5);
    EXPECT_DOUBLE_EQ(p.Z, -3.0);
    // The second image has X and Y but no Z, and a partial position is refused as a whole.
    EXPECT_FALSE(store.ReadSlicePositionSuggestion(1, p));
    double suggestion = 0;
    store.ReadAngleSuggestion(0, suggestion);
    EXPECT_DOUBLE_EQ(suggestion, 4.75);
}

TEST(RecoSliceStore, WritesAngleAndLockAndReadsThemBack)
{
    auto series = SeriesWith({"", ""});
    // The bare root lacks image_processing and reco_slice, so the write has to create the whole
    // path before the values can be read back.
    series->GetImage(1)->SetInfoXmlText("<image/>");
    TZQMSeriesRecoSliceStore store([series] { return series; });
    store.WriteAngleAndLock(1, 17.0, 2);
    store.WriteAngleAndLock(5, 1.0, 1); // outside: nothing
    double angle = 0;
    TVTAngleLockType lock = 0;
    store.ReadAngleAndLock(1, angle, lock);
    EXPECT_DOUBLE_EQ(angle, 17.0);
    EXPECT_EQ(lock, 2);
    const std::string xml = series->GetImage(1)->GetInfoXmlText();
    // A whole number is written without decimals: 17.0 becomes 17.
    EXPECT_NE(xml.find("<angle>17</angle>"), std::string::npos) << xml;
}

TEST(RecoSliceStore, GraphicCountsNeedTheImageXml)
{
    auto series = SeriesWith({""});
    TZQMSeriesRecoSliceStore store([series] { return series; });
    // The presets add up to -5, so a sum of 0 shows that the counts were really written, even for
    // an image without graphics.
    int d = -1, m = -1, im = -1, mk = -1, r = -1;
    EXPECT_TRUE(store.GraphicCounts(0, d, m, im, mk, r));
    EXPECT_EQ(d + m + im + mk + r, 0);
    // Index 3 lies outside this series of one image, which is answered with false.
    EXPECT_FALSE(store.GraphicCounts(3, d, m, im, mk, r));
}
