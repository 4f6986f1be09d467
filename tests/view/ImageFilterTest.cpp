/*
 * Runs the image filter on real displays and compares pixels, the undo list and the XML record of
 * the filters. A filter run through ExecuteFilter changes the display's image and adds an undo
 * entry; entries pushed out of the list move into AppliedFiltersXml, and GetXml joins that
 * committed part with what can still be undone. ApplyXmlFilters goes the other way and runs a
 * stored record on an image. FilterType and ImageData have to be set before a filter is executed,
 * and failures arrive through OnError rather than through the return value alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ViewTestPixels.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "view/ImageFilter.h"
#include "view/RQImage.h"

namespace {

// Makes a jumpy pattern that smoothing and sharpening are bound to change: with seed 0 the first
// pixels are 900, 600, 1200 and 2700. Pixel 3, for example, is (3 * 37) % 17 = 9, times 200, plus
// 900 because 3 divides by 3. Equal arguments give equal pixels, so a fresh call can stand for the
// unfiltered original.
CSafePtr<CImage> MakePatternImage(unsigned width = 8, unsigned height = 8, unsigned seed = 0)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, 1));
    std::vector<std::uint16_t> pixels(width * height);
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>(((i * 37 + seed) % 17) * 200 + (i % 3 == 0 ? 900 : 0));
    image->WriteFramePixels(0, pixels.data(), width * height, 0);
    image->orientation = 7;
    return image;
}

// Holds one display with the 8 x 8 pattern and a filter working on it, with the error messages
// collected in Errors for the tests to read.
struct TFilterFixture : ::testing::Test
{
    TFilterFixture() : Filter([](const std::string&) { return 0; })
    {
        Image = MakePatternImage();
        Display.SetImage(Image);
        Filter.ImageData = &Display;
        Filter.OnError = [this](TRQImageFilter*, TRQError& error) { Errors.push_back(error.ErrorMessage.Message); };
        // RemoveFilters gets the unfiltered picture from this handler. It returns a newly made
        // pattern equal to the one first displayed, so the removal can be checked pixel by pixel.
        Filter.OnRemoveFilters = [this](TRQImageFilter*, TImagePtr& original) { original = MakePatternImage(); };
    }

    // Asks the display anew at each call, so a test sees the image that is there after a filter,
    // an undo or a removal.
    CSafePtr<CImage> Current() { return Display.GetCurrentImage(); }

    void Execute(TFilterType type)
    {
        // ExecuteFilter takes no argument and reads the type from here, so the type has to be set
        // first.
        Filter.FilterType = type;
        Filter.ExecuteFilter();
    }

    // The record as (count, indices of the containers in document order).
    static std::pair<int, std::vector<std::string>> Record(const std::string& xml)
    {
        CXmlTreeNode doc;
        EXPECT_TRUE(doc.ParseXml(xml));
        EXPECT_EQ(doc.GetName(), "filter_operation_set");
        std::vector<std::string> indices;
        // Other children, such as filter_count, are passed over. The indices are kept in document
        // order and not sorted, so a wrong order in the record shows up.
        for (std::size_t i = 0; i < doc.GetChildCount(); ++i)
            if (doc.GetChildAt(i)->GetName() == "filter_operation_container")
                indices.push_back(doc.GetChildAt(i)->AttributeValue("index"));
        int count = -1;
        ReadFilterCount(doc, count);
        // std::stoi throws on a count that is not a number, so a damaged record fails the test
        // instead of being compared with an invented value.
        return {std::stoi(doc.GetChild("filter_count")->GetValue()), indices};
    }

    CSafePtr<CImage> Image;
    TRQImage Display;
    TRQImageFilter Filter;
    std::vector<std::string> Errors;
};


TEST_F(TFilterFixture, FilterChangesPixelsAndUndoRestoresThem)
{
    // Pixels are taken out by value, so the later filter cannot change what is compared against.
    const auto before = viewtest::FramePixels16(Current());
    Execute(ftMedian);
    EXPECT_NE(viewtest::FramePixels16(Current()), before);
    TRQUndoOperationType undoType{};
    TFilterOperationType filterType{};
    std::string caption;
    // The three results are output arguments and have a meaning only after a true return, hence
    // the assertion before they are read.
    ASSERT_TRUE(Filter.TypeOfLastOperation(undoType, filterType, caption));
    EXPECT_EQ(undoType, uotFilter);
    EXPECT_EQ(filterType, fotMedian);
    EXPECT_EQ(caption, "median filter");
    std::int64_t stamp = 0;
    EXPECT_TRUE(Filter.TimeStampOfLastOperation(stamp));
    // One filter allows one undo. The second is refused, and with the list empty there is no time
    // stamp to give either.
    EXPECT_TRUE(Filter.Undo());
    EXPECT_EQ(viewtest::FramePixels16(Current()), before);
    EXPECT_FALSE(Filter.Undo());
    EXPECT_FALSE(Filter.TimeStampOfLastOperation(stamp));
}

TEST_F(TFilterFixture, DroppedEntriesMoveIntoTheCommittedRecord)
{
    // Four filters go into a list of three, so the oldest is pushed out. It can no longer be
    // undone, but it stays on record.
    Filter.SetUndoBufferMaxSize(3);
    for (auto type : {ftMedian, ftNoiseReduction, ftSharpen5x5, ftMedian})
        Execute(type);
    EXPECT_EQ(Filter.GetUndoList().Count(), 3);
    // The committed part holds the first median filter alone, with index 0.
    auto committed = Record(Filter.AppliedFiltersXml);
    EXPECT_EQ(committed.first, 1);
    EXPECT_EQ(committed.second, (std::vector<std::string>{"0"}));
    // The full record joins one committed and three undoable filters. Their indices run on from 0
    // to 3 without starting again at the border between the two parts.
    auto all = Record(Filter.GetXml());
    EXPECT_EQ(all.first, 4);
    EXPECT_EQ(all.second, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(TFilterFixture, RemoveFiltersVoidsTheRecordUntilUndone)
{
    Execute(ftMedian);
    Execute(ftNoiseReduction);
    // The state after both filters, which the two undos at the end have to bring back.
    const auto filtered = viewtest::FramePixels16(Current());
    ASSERT_TRUE(Filter.RemoveFilters());
    EXPECT_EQ(viewtest::FramePixels16(Current()), viewtest::FramePixels16(MakePatternImage()));
    // The record counts 0 although the two filters still stand in the undo list: the removal entry
    // after them voids them.
    EXPECT_EQ(Record(Filter.GetXml()).first, 0);
    // A second removal in a row is refused and records nothing.
    EXPECT_FALSE(Filter.RemoveFilters());
    // Two filters and one removal make three entries; the refused second removal has added none.
    EXPECT_EQ(Filter.GetUndoList().Count(), 3);
    TRQUndoOperationType undoType{};
    TFilterOperationType filterType{};
    std::string caption;
    ASSERT_TRUE(Filter.TypeOfLastOperation(undoType, filterType, caption));
    EXPECT_EQ(undoType, uotRemoveFilters);
    EXPECT_EQ(filterType, fotRemoveFilters);
    EXPECT_EQ(caption, "remove filters");

    // A filter after the removal starts the record afresh, with count 1 and index 0, and does not
    // go on from the two voided ones.
    Execute(ftMedian);
    auto after = Record(Filter.GetXml());
    EXPECT_EQ(after.first, 1);
    EXPECT_EQ(after.second, (std::vector<std::string>{"0"}));
    ASSERT_TRUE(Filter.Undo());
    // The first undo takes back the new median filter, this one the removal. With the removal gone
    // the two older filters count again, so the record reads 2.
    ASSERT_TRUE(Filter.Undo());
    EXPECT_EQ(viewtest::FramePixels16(Current()), filtered);
    EXPECT_EQ(Record(Filter.GetXml()).first, 2);
}

TEST_F(TFilterFixture, AddFilterCommitsWithoutTouchingPixels)
{
    Execute(ftMedian);
    const auto pixels = viewtest::FramePixels16(Current());
    // AddFilter notes a filter as applied without running it, so the pixels must stay as the
    // median filter left them.
    Filter.FilterType = ftSharpen7x7;
    Filter.AddFilter();
    EXPECT_EQ(viewtest::FramePixels16(Current()), pixels);
    // Adding commits the whole undo list: the median filter moves into the record as index 0, the
    // added filter follows as index 1, and nothing is left to undo. The limit of the list is 10 as
    // before, although the list was emptied.
    EXPECT_EQ(Filter.GetUndoList().Count(), 0);
    EXPECT_EQ(Filter.GetUndoBufferMaxSize(), 10);
    auto committed = Record(Filter.AppliedFiltersXml);
    EXPECT_EQ(committed.first, 2);
    EXPECT_EQ(committed.second, (std::vector<std::string>{"0", "1"}));
    // The record names the filter by its caption, which for the 7 x 7 sharpening is "sharpen 2".
    EXPECT_NE(Filter.AppliedFiltersXml.find("sharpen 2"), std::string::npos);
}

TEST_F(TFilterFixture, StoredSetIsReappliedByIndexOnAnUnfilteredImage)
{
    // Record median then noise reduction on a second view, apply here.
    Execute(ftMedian);
    Execute(ftNoiseReduction);
    const auto expected = viewtest::FramePixels16(Current());
    const std::string record = Filter.GetXml();

    TRQImage other;
    other.SetImage(MakePatternImage());
    // A second filter object with its own display and an empty undo list, so what it does can come
    // from the stored record alone.
    TRQImageFilter replay([](const std::string&) { return 0; });
    replay.ImageData = &other;
    // Swap the containers' document order: the indices decide.
    CXmlTreeNode doc;
    doc.ParseXml(record);
    CXmlTreeNode swapped("filter_operation_set");
    swapped.AppendNode(doc.GetChild("filter_count"));
    // Index 1 is appended before index 0. Run in document order, noise reduction would come before
    // the median filter, which in general gives other pixels.
    swapped.AppendNode(doc.GetChildByAttribute("filter_operation_container", "index", "1"));
    swapped.AppendNode(doc.GetChildByAttribute("filter_operation_container", "index", "0"));
    replay.AppliedFiltersXml = swapped.GetXml();
    // The record has to be in AppliedFiltersXml before this call, since the call takes no
    // argument.
    EXPECT_TRUE(replay.ApplyXmlFilters());
    EXPECT_EQ(viewtest::FramePixels16(other.GetCurrentImage()), expected);
    // Filters applied from a record count as committed: they cannot be undone one by one, and the
    // limit of the list is still 10.
    EXPECT_EQ(replay.GetUndoList().Count(), 0);
    EXPECT_EQ(replay.GetUndoBufferMaxSize(), 10);
}

TEST_F(TFilterFixture, ForeignRootOrDamagedCountAppliesNothing)
{
    const auto before = viewtest::FramePixels16(Current());
    // Set to a value other than the 7 the image was made with, so that a reset of the orientation
    // would be noticed.
    Current()->orientation = 3;
    Filter.AppliedFiltersXml = "<something><filter_count>1</filter_count></something>";
    // A root of another name is turned down by the return value, before pixels or orientation are
    // touched.
    EXPECT_FALSE(Filter.ApplyXmlFilters());
    EXPECT_EQ(viewtest::FramePixels16(Current()), before);
    EXPECT_EQ(Current()->orientation, 3u);

    Filter.AppliedFiltersXml = "<filter_operation_set><filter_count>two</filter_count></filter_operation_set>";
    // A known root with an unreadable count returns true all the same; the failure is told through
    // OnError. The return value therefore does not say that filters were run.
    EXPECT_TRUE(Filter.ApplyXmlFilters());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Couldn't read number of filter operations");

    // A huge count is capped by the containers present: no empty containers
    // are made up for it.
    Execute(ftMedian);
    // A true record with one median filter, taken as the basis for the forged count. The undo
    // after it puts the unfiltered pixels back, so a later change can come from the stored record
    // alone.
    const std::string one = Filter.GetXml();
    Filter.Undo();
    std::string huge = one;
    // The search text is 16 characters long, and its closing angle bracket makes sure that the
    // whole number is 1 and not just its first digit.
    huge.replace(huge.find("<filter_count>1<"), 16, "<filter_count>2000000000<");
    Filter.AppliedFiltersXml = huge;
    EXPECT_TRUE(Filter.ApplyXmlFilters());
    EXPECT_NE(viewtest::FramePixels16(Current()), before);
    // One container went in and one comes out, whatever the count claimed.
    EXPECT_EQ(Record(Filter.GetXml()).second.size(), 1u);
}

TEST_F(TFilterFixture, ThreeDimensionalFiltersAskForTheirSlices)
{
    // Without handlers to supply the neighbouring slices, the filter cannot run and reports an
    // error.
    Execute(ft3DSum3);
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.back(), "Wrong amount of 3D source data");

    // Slice 0 is the displayed image itself. The others have its size but other seeds, so mixing
    // them in changes the pixels.
    std::vector<CSafePtr<CImage>> slices{Current(), MakePatternImage(8, 8, 1), MakePatternImage(8, 8, 2), MakePatternImage(8, 8, 3),
                                         MakePatternImage(8, 8, 4)};
    std::vector<std::pair<int, int>> requests;
    // Tells the filter that the stack has five slices and that the displayed one is at position 0.
    Filter.OnRequest3DFilteringInfo = [](TRQImageFilter*, int& count, int& target) {
        count = 5;
        target = 0;
    };
    // The range includes both ends, as the loop with i <= last shows: a request for 1 to 4 has to
    // be answered with four images.
    Filter.OnRequest3DFilteringData = [&](TRQImageFilter*, int first, int last, TImagePtrList& list) {
        requests.emplace_back(first, last);
        for (int i = first; i <= last; ++i)
            list.push_back(slices[static_cast<std::size_t>(i)]);
    };
    // Drops the message of the failed run above, so that an empty list afterwards speaks for the
    // second run.
    Errors.clear();
    const auto before = viewtest::FramePixels16(Current());
    Execute(ft3DSum3);
    EXPECT_TRUE(Errors.empty());
    // One request covers all the neighbours. Slice 0 is not asked for, since it is the target the
    // filter already has.
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{1, 4}}));
    EXPECT_NE(viewtest::FramePixels16(Current()), before);

    // A slice of another size refuses the filter; the pixels stay.
    Filter.Undo();
    // 6 pixels wide against 8 in the displayed image, so the slices no longer lie on one another.
    slices[1] = MakePatternImage(6, 8, 1);
    Execute(ft3DSum3);
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(viewtest::FramePixels16(Current()), before);
}

TEST_F(TFilterFixture, SmallOperations)
{
    // The threshold is held between 1 and 100: 0 is raised to 1, and 250 is cut to 100.
    Filter.SetUpdateThreshold(0);
    EXPECT_EQ(Filter.GetUpdateThreshold(), 1);
    Filter.SetUpdateThreshold(250);
    EXPECT_EQ(Filter.GetUpdateThreshold(), 100);

    const auto before = viewtest::FramePixels16(Current());
    // Given as a filter type, the removal does nothing here: it leaves no entry and no changed
    // pixel. The removal itself goes through RemoveFilters.
    Execute(ftRemoveFilters);
    EXPECT_EQ(Filter.GetUndoList().Count(), 0);
    EXPECT_EQ(viewtest::FramePixels16(Current()), before);

    // An adaptive filter changes nothing and succeeds.
    CSafePtr<TRQFilter> adaptive(new TRQFilter(3, 3, 1, fotAdaptive));
    EXPECT_TRUE(Filter.Filter2D(Current(), adaptive, false, nullptr));
    EXPECT_EQ(viewtest::FramePixels16(Current()), before);
    // A filter built without size or kind is refused with false, unlike the adaptive one above,
    // which is accepted without doing anything.
    EXPECT_FALSE(Filter.Filter2D(Current(), CSafePtr<TRQFilter>(new TRQFilter()), false, nullptr));

    EXPECT_TRUE(Filter.GetCustomFilterXml().empty());
    CSafePtr<TRQFilter> custom(new TRQFilter(3, 3, 1, fotFir));
    custom->FilterName = "mine";
    // The custom filter travels as XML; finding its name again shows that the text was taken in
    // and can be given back.
    Filter.SetCustomFilterXml(custom->GetXml());
    EXPECT_NE(Filter.GetCustomFilterXml().find("mine"), std::string::npos);

    auto image = MakePatternImage();
    // Writes to the record inside the image and not to its pixels, and works on an image that no
    // display holds.
    Filter.AddFilterToImageXml(ftMedian, image);
    Filter.AddFilterToImageXml(ftEmboss, image);
    EXPECT_EQ(viewtest::FramePixels16(image), viewtest::FramePixels16(MakePatternImage()));
    // The record sits in the image's info tree below "filters". The second call went on in the
    // same set, so the count is 2 and the indices are 0 and 1.
    auto set = image->info->GetChild("filters")->GetChild("filter_operation_set");
    auto record = Record(set->GetXml());
    EXPECT_EQ(record.first, 2);
    EXPECT_EQ(record.second, (std::vector<std::string>{"0", "1"}));
}

TEST_F(TFilterFixture, ProgressIsReportedWhileAFilterRuns)
{
    std::vector<int> reports;
    Filter.OnFilterProgress = [&](TRQImageFilter*, int p) { reports.push_back(p); };
    Execute(ftMedian);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

// While a filter runs with progressive display, the display's copy goes
// through the same values whether it was made before the filter started or
// was still to be made from the pixels the display was given; afterwards it
// holds the filtered pixels.
TEST_F(TFilterFixture, ProgressiveCopyIsTheSameWhetherMadeBeforeTheFilterOrNot)
{
    // One list of copies per run: index 0 for the run where the display has not made its copy yet,
    // index 1 for the run where it has.
    std::vector<std::vector<std::uint16_t>> seen[2];
    CSafePtr<CImage> images[2];
    for (int made = 0; made < 2; ++made) {
        TRQImage display;
        images[made] = MakePatternImage(40, 30, 5);
        display.SetFitToView(true);
        // The view is half as wide and half as high as the 40 x 30 image, so the display has to
        // keep a zoomed copy and cannot show the pixels one to one.
        display.SetBounds(0, 0, 20, 15);
        display.SetImage(images[made]);
        // WholeCopy asks the display for its copy and so has it made before the filter starts. The
        // other branch works out the same picture outside the display, which leaves the display's
        // own copy still to be made.
        if (made)
            seen[made].push_back(viewtest::WholeCopy(display));
        else
            seen[made].push_back(
                viewtest::ZoomedAsTheDisplayMakesIt(images[made], display.GetCopyWidth(), display.GetCopyHeight()));
        TRQImageFilter filter([](const std::string&) { return 0; });
        filter.ImageData = &display;
        filter.UpdateWhileProcessing = true;
        filter.SetUpdateThreshold(10);
        // Takes a copy at each progress report, while the filter is under way. The captured locals
        // outlive the calls, since they come from within ExecuteFilter below.
        filter.OnFilterProgress = [&](TRQImageFilter*, int) { seen[made].push_back(viewtest::WholeCopy(display)); };
        filter.FilterType = ftMedian;
        filter.ExecuteFilter();
        seen[made].push_back(viewtest::WholeCopy(display));
        EXPECT_EQ(seen[made].back(),
                  viewtest::ZoomedAsTheDisplayMakesIt(images[made], display.GetCopyWidth(), display.GetCopyHeight()));
    }
    // The start and the end make two entries, so more than three means that at least two states in
    // between were seen.
    EXPECT_GT(seen[0].size(), 3u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(viewtest::FramePixels16(images[0]), viewtest::FramePixels16(images[1]));
    // The filter works on the very image the display was given, so the caller's pointer now leads
    // to filtered pixels. Without this check two runs that did nothing would pass as equal.
    EXPECT_NE(viewtest::FramePixels16(images[0]), viewtest::FramePixels16(MakePatternImage(40, 30, 5)));
}

namespace {

// A filter_operation_set of the given filter_operation elements, in order.
std::string StoredSet(const std::vector<std::string>& operations)
{
    // Count and indices both come from the vector, so they always agree: two operations give a
    // count of 2 and containers 0 and 1. The operations go in as they are and have to be XML
    // already.
    std::string xml = "<filter_operation_set><filter_count>" + std::to_string(operations.size()) + "</filter_count>";
    for (std::size_t i = 0; i < operations.size(); ++i)
        xml += "<filter_operation_container index=\"" + std::to_string(i) + "\">" + operations[i] +
               "</filter_operation_container>";
    return xml + "</filter_operation_set>";
}

// A filter_operation of the kind and size; every factor present (FACTOR)
// unless factors is false.
std::string StoredOperation(const std::string& type, int width, int height, int depth, bool factors = true,
                            const std::string& factor = "0.01")
{
    // The size and the kind are written unchecked, so that sizes no real filter has can be stored
    // as well.
    std::string xml = "<filter_operation><filter_width>" + std::to_string(width) + "</filter_width><filter_height>" +
                      std::to_string(height) + "</filter_height><filter_depth>" + std::to_string(depth) +
                      "</filter_depth><filter_orientation>7</filter_orientation><filter_operation_type>" + type +
                      "</filter_operation_type><filter_name>stored</filter_name>";
    // Without factors only the header is written. A 256 x 256 operation then claims 65536 factors
    // in a very short text.
    if (factors)
        for (int d = 0; d < depth; ++d) {
            // Kernels carry a depth index only when there are several of them; a flat filter has a
            // single kernel element without one.
            xml += depth > 1 ? "<filter_kernel filter_kernel_depthindex=\"" + std::to_string(d) + "\">" : "<filter_kernel>";
            for (int r = 0; r < height; ++r) {
                xml += "<filter_row index=\"" + std::to_string(r) + "\">";
                for (int c = 0; c < width; ++c)
                    xml += "<filter_value index=\"" + std::to_string(c) + "\">" + factor + "</filter_value>";
                xml += "</filter_row>";
            }
            xml += "</filter_kernel>";
        }
    return xml + "</filter_operation>";
}

} // namespace

// Stored filter operations are re-applied only when they are what the
// program's filters can be; a set holding any other is refused whole with an
// error, and the pixels stay as they are.
TEST_F(TFilterFixture, StoredSetsBeyondTheFiltersAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::string> operations;
        bool applied;
    };
    // Several refused sizes stand just beyond an accepted one: 12 x 1 against 11 x 11 for
    // convolutions, 5 x 5 against 3 x 3 for the median, 32 x 2 against 32 x 1 for the unsharp
    // mask. The factors of the accepted masks add up to about 1, for example 25 * 0.04 = 1 or 32 *
    // 0.03 = 0.96.
    const Case cases[] = {
        // The few hundred bytes that once cost seconds: 65536 factors, all missing.
        {"256 x 256 kernel without factors", {StoredOperation("fir", 256, 256, 1, false)}, false},
        {"12 x 1 convolution", {StoredOperation("fir", 12, 1, 1)}, false},
        {"5 x 5 median", {StoredOperation("median", 5, 5, 1)}, false},
        {"4 x 4 emboss", {StoredOperation("emboss", 4, 4, 1)}, false},
        {"32 x 2 unsharp mask", {StoredOperation("unsharpen_mask", 32, 2, 1)}, false},
        {"3 x 3 x 3 kernel", {StoredOperation("fir", 3, 3, 3)}, false},
        {"a good operation before a bad one",
         {StoredOperation("fir", 3, 3, 1), StoredOperation("fir", 64, 64, 1, false)}, false},
        {"11 x 11 convolution", {StoredOperation("fir", 11, 11, 1)}, true},
        {"3 x 3 median", {StoredOperation("median", 3, 3, 1, true, "1")}, true},
        {"32 x 1 unsharp mask", {StoredOperation("unsharpen_mask", 32, 1, 1, true, "0.03")}, true},
        {"5 x 5 unsharp mask 2", {StoredOperation("unsharpen_mask2", 5, 5, 1, true, "0.04")}, true},
    };
    for (const Case& c : cases) {
        // A new image for each case, so that no case starts from the pixels of the one before. At
        // 40 x 40 it is larger than the widest accepted kernel, which is 32.
        Display.SetImage(MakePatternImage(40, 40));
        const auto before = viewtest::FramePixels16(Current());
        Errors.clear();
        Filter.AppliedFiltersXml = StoredSet(c.operations);
        // True for refused sets too, since the root is a known one; whether the filters ran is
        // told by the errors and the pixels.
        EXPECT_TRUE(Filter.ApplyXmlFilters()) << c.what;
        if (c.applied) {
            EXPECT_TRUE(Errors.empty()) << c.what;
            EXPECT_NE(viewtest::FramePixels16(Current()), before) << c.what;
        } else {
            // Asserted, not just expected, because the next line reads the first message.
            ASSERT_EQ(Errors.size(), 1u) << c.what;
            EXPECT_EQ(Errors[0], "The stored filters are not applied: a stored filter operation is not one the "
                                 "program's filters can be")
                << c.what;
            // This also covers the set with a good operation in front: its 3 x 3 convolution must
            // leave no trace when the second operation is refused.
            EXPECT_EQ(viewtest::FramePixels16(Current()), before) << c.what;
        }
    }
}

}  // namespace

namespace {

// A 12-bit picture whose values spread unevenly over their range, so that
// the automatic window it opens with lies between the contrast and
// brightness steps.
CSafePtr<CImage> UnevenFilterPicture()
{
    // Values lie between 313 and 3313. Along a row they grow with the square of x and wrap at
    // 3001: in row 0, x = 10 gives 313 + 700 = 1013, while x = 30 gives 313 + 6300 % 3001 = 611.
    CSafePtr<CImage> image(new CImage(120, 90, 12, 2, 1));
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            p[y * 120 + x] = static_cast<std::uint16_t>(313 + (x * x * 7 + y * 13) % 3001);
    return image;
}

// Copies the 4096 table entries, one for each 12-bit value, so the state before a step can be
// compared after the display has set up its table again.
std::vector<std::uint8_t> FilterDisplayGreyLut(TRQImage& display)
{
    const std::uint8_t* grey = display.GetGrayLut();
    return std::vector<std::uint8_t>(grey, grey + 4096);
}

} // namespace

// Undoing a filter (or the removal of the filters) gives back the display
// the step started from: its pixels and its window, not a window set up
// again from the whole per cents of contrast and brightness.
TEST(FilterUndoDisplay, UndoGivesTheWindowOfBeforeTheStepBackExactly)
{
    // Remove picks the operation under test: the filter itself, or the removal of a filter that
    // was applied beforehand.
    struct Step {
        const char* Name;
        TFilterType Filter;
        bool Remove;
    };
    const Step steps[] = {
        {"noise reduction", ftNoiseReduction, false},
        {"sharpen", ftSharpen5x5, false},
        {"unsharp masking", ftUnsharpMasking, false},
        {"remove filters", ftSharpen7x7, true},
    };
    for (const Step& step : steps) {
        TRQImage display;
        display.SetImage(UnevenFilterPicture());
        display.InitializeWindowingPriority(wpKeepAutoWindowing);
        display.SetAutoWindowWidthPercent(87);
        // The order matters: the automatic window at 87 per cent is set up first and the priority
        // then goes to manual. The window in force then need not match whole steps of contrast and
        // brightness.
        display.InitializeWindowingPriority(wpKeepContrastBrightness);
        TRQImageFilter filter([](const std::string&) { return 0; });
        filter.ImageData = &display;
        filter.OnRemoveFilters = [](TRQImageFilter*, TImagePtr& original) { original = UnevenFilterPicture(); };
        filter.FilterType = step.Filter;
        // A removal needs something to remove. The filter runs before the state is noted, so the
        // undo has to return to the filtered picture and not to the original.
        if (step.Remove)
            filter.ExecuteFilter();
        const auto pixels = viewtest::FramePixels16(display.GetCurrentImage());
        const Currency width = display.GetGenerator().WindowWidth;
        const Currency offset = display.GetGenerator().WindowOffset;
        const std::vector<std::uint8_t> lut = FilterDisplayGreyLut(display);
        if (step.Remove)
            ASSERT_TRUE(filter.RemoveFilters()) << step.Name;
        else
            filter.ExecuteFilter();
        // The step must have changed the pixels, otherwise an undo that did nothing would pass.
        ASSERT_NE(viewtest::FramePixels16(display.GetCurrentImage()), pixels) << step.Name;
        ASSERT_TRUE(filter.Undo()) << step.Name;
        EXPECT_EQ(viewtest::FramePixels16(display.GetCurrentImage()), pixels) << step.Name;
        // Compared for equality without a tolerance: a window set up again from rounded per cents
        // would differ slightly and fail here, and so would the grey table.
        EXPECT_EQ(display.GetGenerator().WindowWidth, width) << step.Name;
        EXPECT_EQ(display.GetGenerator().WindowOffset, offset) << step.Name;
        EXPECT_EQ(FilterDisplayGreyLut(display), lut) << step.Name;
    }
}

// Under the automatic window the window follows the pixels given back.
TEST(FilterUndoDisplay, UndoUnderTheAutomaticWindowFollowsThePixels)
{
    TRQImage display;
    display.SetImage(UnevenFilterPicture());
    display.InitializeWindowingPriority(wpKeepAutoWindowing);
    display.SetAutoWindowWidthPercent(87);
    TRQImageFilter filter([](const std::string&) { return 0; });
    filter.ImageData = &display;
    // Noted after the width of 87 per cent was set, so these are the values the automatic window
    // gives for the unfiltered pixels.
    const Currency width = display.GetGenerator().WindowWidth;
    const Currency offset = display.GetGenerator().WindowOffset;
    const std::vector<std::uint8_t> lut = FilterDisplayGreyLut(display);
    filter.FilterType = ftNoiseReduction;
    filter.ExecuteFilter();
    ASSERT_TRUE(filter.Undo());
    // The undo keeps the automatic priority. Since the same pixels are back, the window worked out
    // from them must equal the one noted before.
    EXPECT_EQ(display.GetGenerator().WindowingPriority, wpKeepAutoWindowing);
    EXPECT_EQ(display.GetGenerator().WindowWidth, width);
    EXPECT_EQ(display.GetGenerator().WindowOffset, offset);
    EXPECT_EQ(FilterDisplayGreyLut(display), lut);
}
