/*
 * Checks histogram limits and the read-only questions asked of single and stacked documents. The
 * histogram tests feed percentages or an image and compare the integer limits that come out. The
 * document tests look up series, studies and group members by GUID, compute form sizes and set
 * tooth numbers. The stack test builds up one group step by step, so its later checks depend on
 * the layer order and active layer left by the earlier ones.
 */
#include "documents/HistogramLimits.h"
#include "documents/RQSingleImageDocument.h"
#include "documents/RQStackImageDocument.h"

#include "DocumentFixtures.h"
#include "FakeDocumentView.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

TEST(HistogramLimits, PercentagesOfTheRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row { int range; TRQHistogramPercentages values; int peak, left, right; };
    for (const Row& row : {
             // A missing peak falls back to 1 percent of the range, 4095 * 0.01 = 40.95, cut to
             // 40, while a missing left or right limit becomes 0. Results are truncated: 10
             // percent of 4095 is 409.5 and gives 409.
             Row{4095, {-1.0, -1.0, -1.0}, 40, 0, 0},           // missing values
             Row{255, {5.0, -1.0, -1.0}, 12, 0, 0},             // 12.75 truncated
             Row{4095, {10.0, 1.0, 2.5}, 409, 40, 102},
             Row{4095, {nan, nan, inf}, 40, 0, 0},              // not numbers count as missing
             Row{4095, {inf, -inf, 1e300}, 40, 0, std::numeric_limits<int>::max()},
             Row{65535, {1e9, 0.0, 0.0}, std::numeric_limits<int>::max(), 0, 0},  // clamped into int
         }) {
        // None of the rows expects -1, so an output that was never written is caught.
        int peak = -1, left = -1, right = -1;
        HistogramLimitsFromPercentages(row.range, row.values, peak, left, right);
        EXPECT_EQ(peak, row.peak) << row.range << " " << row.values.Peak;
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
    }
}

TEST(HistogramLimits, ByImageTypeWithoutRegistryValues)
{
    // A 12-bit intraoral image with maximum 3000: range 4095, peak 40.
    CSafePtr<CImage> image(new CImage(4, 4, 12, 2, CImage::TypeGrey));
    image->Fill(3000);
    int peak = -1, left = -1, right = -1;
    EXPECT_TRUE(GetImageHistogramLimits(image, 3, peak, left, right));
    // One percent of the image's maximum would be 30; getting 40 shows that the full 12-bit range
    // of 4095 is used and not the brightest pixel.
    EXPECT_EQ(peak, 40);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    EXPECT_FALSE(GetImageHistogramLimits(image, 4, peak, left, right));  // photo
    // A refused image type also resets the peak, which still held 40 from the call before.
    EXPECT_EQ(peak, 0);
    // A null image is answered with false.
    EXPECT_FALSE(GetImageHistogramLimits({}, 3, peak, left, right));
}

TEST(Queries, SingleImageMembershipToothAndSize)
{
    TRQSingleImageDocument doc;
    FakeDocumentView view;
    doc.AttachView(&view);
    auto series = docfix::MakeSeries(docfix::MakeImage("intra", 1001, 20));
    auto study = docfix::MakeStudy();
    ASSERT_TRUE(doc.Initialize({}, study, series));
    std::string guid = series->GetGuid().GetString();
    // Lookups must ignore the case of GUIDs. The cast to unsigned char is needed because toupper
    // is undefined for negative char values.
    for (char& c : guid)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(doc.ContainsSeries(guid));
    EXPECT_EQ(doc.GetSeriesFlagText(guid), "1");
    EXPECT_EQ(doc.GetSeriesByGuid(guid).Get(), series.Get());
    EXPECT_TRUE(doc.ContainsStudy(study->GetGuid().GetString()));
    TRQFormPoint size;
    EXPECT_TRUE(doc.GetFormSizeForZoom(size, 50));
    // Half of 1001 is 500.5, so 501 shows that the size is rounded up here and not cut off.
    EXPECT_EQ(size.x, 501);
    std::vector<std::string> guids;
    EXPECT_TRUE(doc.GetSeriesGuids(guids));
    EXPECT_EQ(guids.size(), 1u);

    int saves = 0;
    // Counts the saves and returns true each time, since the incremented count is above zero.
    doc.OnUpdateSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>&) { return ++saves > 0; };
    EXPECT_FALSE(doc.CanSetToothNumber(11, nullptr));
    // The same view accepts 11 right after this, so it is the number 19 that is refused and not
    // the view.
    EXPECT_FALSE(doc.CanSetToothNumber(19, &view));
    EXPECT_TRUE(doc.SetToothNumber(11, &view));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(doc.SetToothNumber(11, &view));  // already listed: no save
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(GetImageTeethText(doc.GetImage()->info, rqtnEuro, false), "11");

    TRQSingleImageDocument ceph;
    FakeDocumentView cephView;
    ceph.AttachView(&cephView);
    ceph.Initialize({}, study, docfix::MakeSeries(docfix::MakeImage("cephalo")));
    // Number and view are of the kind accepted above, so the cephalo modality causes the refusal;
    // the teeth text must stay empty.
    EXPECT_FALSE(ceph.SetToothNumber(11, &cephView));
    EXPECT_EQ(GetImageTeethText(ceph.GetImage()->info, rqtnEuro, false), "");
}

// A stack whose layers the test adds by hand, with a chosen width for each. It owns its views, and
// the stack's request to free one is ignored.
class QueryStack : public TRQStackImageDocument {
public:
    std::vector<std::unique_ptr<FakeDocumentView>> views;
    static CSafePtr<CImageSeries> Layer(int index, int width)
    {
        auto image = docfix::MakeImage("panorama", static_cast<unsigned>(width), 30);
        // The group claims four layers although the test loads three, which leaves index 1 as a
        // gap for the lookup below.
        SetImageGroup(image->info, "Group-A", index, 4);
        return docfix::MakeSeries(image);
    }

protected:
    IRQDocumentView* CreateItemView() override
    {
        views.push_back(std::make_unique<FakeDocumentView>());
        return views.back().get();
    }
    void FreeItemView(IRQDocumentView*) override {}
};

TEST(Queries, StackLayersScrollAddAndGroupLookup)
{
    QueryStack stack;
    // Passing false loads just this one layer, so no retrieve handler is needed.
    ASSERT_TRUE(stack.InitializeFromSeries(false, {}, docfix::MakeStudy(), QueryStack::Layer(2, 100)));
    auto lower = QueryStack::Layer(0, 300);
    ASSERT_TRUE(stack.AddSeries(false, lower, docfix::MakeStudy()));
    // Layers are sorted by group index, not by arrival: index 0 goes in front of index 2 and takes
    // position 0.
    EXPECT_EQ(stack.GetActiveIndex(), 0);  // the added layer is the active one
    auto last = QueryStack::Layer(3, 200);
    ASSERT_TRUE(stack.AddSeries(false, last, docfix::MakeStudy()));
    ASSERT_EQ(stack.GetItemCount(), 3);
    EXPECT_EQ(stack.GetSeriesGuidText(), last->GetGuid().GetString());
    // The lower index became the first layer.
    EXPECT_EQ(stack.GetItem(0).Series.Get(), lower.Get());
    // The widths in layer order are now 300, 100 and 200.
    EXPECT_EQ(stack.FindWidestItem(), 0);

    stack.SetActiveItem(0);
    // Positive steps move towards the first layer and negative ones towards the last. The position
    // stops at either end: -5 from layer 1 ends on 2, the last one.
    stack.ScrollImages(1);  // on the first layer: stays
    EXPECT_EQ(stack.GetActiveIndex(), 0);
    stack.ScrollImages(-1);
    EXPECT_EQ(stack.GetActiveIndex(), 1);
    stack.ScrollImages(-5);
    EXPECT_EQ(stack.GetActiveIndex(), 2);

    IRQDocumentView* view = nullptr;
    CSafePtr<CStudy> study;
    CSafePtr<CImageSeries> series;
    CSafePtr<CImage> image;
    EXPECT_TRUE(stack.FindGroupImage("group-a", 2, view, study, series, image));
    // The lookup goes by group index, not by position: the layers hold indexes 0, 2 and 3, so
    // index 2 is found at position 1. The GUID matches in spite of its lower case.
    EXPECT_EQ(view, stack.GetItem(1).View);
    EXPECT_FALSE(stack.FindGroupImage("group-a", 1, view, study, series, image));
    // A failed lookup clears the view that the successful one had left in the variable.
    EXPECT_EQ(view, nullptr);

    std::vector<std::string> first, second;
    stack.GetSeriesGuids(first);
    const std::string group1 = stack.GetGroupGuid();
    stack.GetSeriesGuids(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 3u);
    // The group GUID does not stay the same between these calls although the series list does, so
    // it cannot serve as a lasting key.
    EXPECT_NE(stack.GetGroupGuid(), group1);

    TRQFormPoint size;
    EXPECT_TRUE(stack.GetFormSizeForZoom(size, 100));
    // The form takes its size from the widest layer, 300 by 30, and not from the active one.
    EXPECT_EQ(size, (TRQFormPoint{300, 30}));
}

}  // namespace
