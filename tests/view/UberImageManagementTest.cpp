// Image management of the composed view: the original image and its
// restoration by the owner, device suggestions, LUT statistics over the whole
// series and the slices handed to 3D filters.
#include <gtest/gtest.h>

#include <QApplication>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ViewTestPixels.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "processing/WindowConversions.h"
#include "support/qt/QtTestSupport.h"
#include "view/RQRoiTool.h"
#include "view/qt/UberImage.h"

namespace uber_image_management_test {

namespace {

// A 12-bit ramp 0 .. top from left to right.
CSafePtr<CImage> MakeRamp(unsigned top, unsigned width = 120, unsigned height = 80)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, 1));
    std::vector<std::uint16_t> pixels(width * height);
    // All rows are alike. The product is formed before the integer division, so the ramp reaches
    // top exactly: with top 3000 and width 120, x = 40 gives 120000 / 119 = 1008 and x = 119 gives
    // 3000.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[y * width + x] = static_cast<std::uint16_t>(x * top / (width - 1));
    image->WriteFramePixels(0, pixels.data(), width * height, 0);
    image->orientation = 7;
    return image;
}

// A series whose image at FailAt cannot be read.
class TFailingSeries : public CImageSeries {
public:
    TFailingSeries() : CImageSeries(CGuid()) {}
    // Throws for one index and leaves the others to the base class. The moment at which a test
    // sets FailAt decides which read fails: before SetImageSeries it is the one for display,
    // afterwards a later one.
    CSafePtr<CImage> GetImage(unsigned index) override
    {
        if (static_cast<int>(index) == FailAt)
            throw std::runtime_error("disk gone");
        return CImageSeries::GetImage(index);
    }
    // No index converts to -1 in these tests, so by default every image can be read.
    int FailAt = -1;
};

// The three lists grow together: entry i of each belongs to the same report. Their size is the
// number of errors, which is how the tests check that a failure is reported exactly once.
struct TErrors {
    void Attach(TRQUberImage& view)
    {
        view.OnError = [this](void*, TRQError& error) {
            Messages.push_back(error.ErrorMessage.Message);
            Functions.push_back(error.ErrorMessage.Function);
            Details.push_back(error.ErrorMessage.Details);
        };
    }
    std::vector<std::string> Messages, Functions, Details;
};

// Must remain a base of the fixture. Bases are built before members, so the application exists
// when the View member, a widget, is constructed.
struct TManagementApplicationFirst {
    TManagementApplicationFirst() { qttest::EnsureQtApplication(); }
};

struct TManagementFixture : ::testing::Test, TManagementApplicationFirst {
    TManagementFixture()
    {
        View.resize(240, 160);
        Errors.Attach(View);
    }
    // The order of the list gives the indexes, so the second image is the one shown for index 1.
    CSafePtr<CImageSeries> Series(std::initializer_list<CSafePtr<CImage>> images)
    {
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        for (const auto& image : images)
            series->AddImage(image);
        return series;
    }
    TRQUberImage View;
    TErrors Errors;
};


TEST_F(TManagementFixture, WithoutSeriesThereIsNoOriginal)
{
    EXPECT_FALSE(View.ForceOriginalImage());
    // Having no series is an ordinary state: the call returns false but reports no error.
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(TManagementFixture, KeptOriginalIsLoadedOnceAndStaysUnprocessed)
{
    // Set before the series is shown, because the choice between a separate working copy and the
    // series' own image is made when the image is taken over.
    View.SetKeepOriginalImage(true);
    auto series = Series({MakeRamp(3000)});
    View.SetImageSeries(series, 0);
    int restores = 0;
    View.OnRestoreImages = [&](TSeriesPtr) { ++restores; };
    ASSERT_TRUE(View.ForceOriginalImage());
    EXPECT_EQ(View.GetOriginalImage().Get(), series->GetImage(0).Get());
    // Two distinct objects: filters change the working image, while the original remains the one
    // in the series.
    EXPECT_NE(View.GetWorkingImage().Get(), View.GetOriginalImage().Get());
    EXPECT_EQ(restores, 0);

    ASSERT_TRUE(View.ApplyFilter(ftMedian));
    ASSERT_TRUE(View.RemoveFilters());
    // Removing the filters brings back the ramp from the kept original, which is why the owner is
    // not asked for anything and restores stays 0.
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRamp(3000)));
    EXPECT_EQ(viewtest::FramePixels16(series->GetImage(0)), viewtest::FramePixels16(MakeRamp(3000)));
    EXPECT_EQ(restores, 0);
}

TEST_F(TManagementFixture, SeriesImageIsRestoredByTheOwnerBeforeFiltersAreRemoved)
{
    // Without a kept original the view processes the series' own image.
    auto series = Series({MakeRamp(3000)});
    View.SetImageSeries(series, 0);
    // One object plays both parts here, so a filter overwrites the only copy of the pixels that
    // the view can reach.
    ASSERT_EQ(View.GetWorkingImage().Get(), View.GetOriginalImage().Get());
    std::vector<CImageSeries*> restored;
    View.OnRestoreImages = [&](TSeriesPtr s) {
        restored.push_back(s.Get());
        // The owner puts fresh pixels into the series during the callback. The view has to fetch
        // the image again afterwards, since its old pointer still refers to the filtered one.
        s->ReplaceImage(MakeRamp(3000), 0);
    };
    ASSERT_TRUE(View.ApplyFilter(ftEmboss));
    // Guards the later comparison: if the emboss had changed nothing, getting the ramp back would
    // not show that the owner's image was used.
    ASSERT_NE(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRamp(3000)));
    ASSERT_TRUE(View.RemoveFilters());
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0], series.Get());
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), viewtest::FramePixels16(MakeRamp(3000)));
    EXPECT_FALSE(View.HasFilters());
    EXPECT_TRUE(Errors.Messages.empty());
}

TEST_F(TManagementFixture, SeriesImageWithoutOwnerToRestoreItKeepsItsFilters)
{
    auto series = Series({MakeRamp(3000)});
    View.SetImageSeries(series, 0);
    ASSERT_TRUE(View.ApplyFilter(ftEmboss));
    // The filtered state is the reference here, since a refused removal must leave pixels and
    // filter list matching each other.
    const auto filtered = viewtest::FramePixels16(View.GetWorkingImage());
    // The series holds only the processed pixels: removing would be a lie.
    View.RemoveFilters();
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), filtered);
    EXPECT_TRUE(View.HasFilters());
    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_EQ(Errors.Messages[0], "Cannot create copy of image.");
    EXPECT_EQ(Errors.Functions[0], "ImageFilterRemoveFilters");
    EXPECT_EQ(Errors.Details[0], "index=0");
}

TEST_F(TManagementFixture, OriginalThatCannotBeReadIsReported)
{
    // The plain pointer is kept to reach FailAt. Ownership passes to the smart pointer on the next
    // line, so it must not be deleted here.
    auto* seriesRaw = new TFailingSeries;
    TSeriesPtr series(seriesRaw);
    series->AddImage(MakeRamp(3000));
    View.SetImageSeries(series, 0);
    // Set after the image is shown, so display succeeds and the failure belongs to
    // ForceOriginalImage alone. It also shows that this call reads the series again.
    seriesRaw->FailAt = 0;
    EXPECT_FALSE(View.ForceOriginalImage());
    ASSERT_EQ(Errors.Functions.size(), 1u);
    EXPECT_EQ(Errors.Functions[0], "ForceOriginalImage");
    EXPECT_EQ(Errors.Details[0], "index=0");
}

TEST_F(TManagementFixture, DeviceSuggestionGivesTheGreySettings)
{
    // One row per way a suggestion can be used or passed over. When applied is false, the settings
    // have to come from the event handler.
    struct TCase {
        const char* name;
        std::string processing;
        bool useSuggestions;
        bool applied;  // else the defaults and the default-settings event
    };
    // Two operations, of which only the first may count. Its first parameter is the gamma, written
    // with a comma as decimal separator; the other two are the window width 1000 and the offset
    // 500 used in the checks below.
    const std::string twoOperations =
        "<device_suggestion><lut>"
        "<operation name=\"boLogarithmic\"><param1>0,8</param1><param2>1000</param2><param3>500</param3></operation>"
        "<operation name=\"boEqualisation\"><param1>2</param1><param2>10</param2><param3>5</param3></operation>"
        "</lut></device_suggestion>";
    const TCase cases[] = {
        {"first operation only", "<image_processing>" + twoOperations + "</image_processing>", true, true},
        {"suggestions off", "<image_processing>" + twoOperations + "</image_processing>", false, false},
        {"no lut", "<image_processing><device_suggestion/></image_processing>", true, false},
        {"no operation", "<image_processing><device_suggestion><lut/></device_suggestion></image_processing>", true,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A view of its own for each case, so that no settings are carried over from the case
        // before.
        TRQUberImage view;
        int defaults = 0;
        view.OnGetDefaultImageSettings = [&](TImagePtr, bool, TBaseOperation& op, TWindowingPriority& priority,
                                             int& brightness, int& contrast, double&, double& gamma, bool&) {
            ++defaults;
            // Differs from the operation the suggestion names first, so the operation alone tells
            // which source was used.
            op = boEqualisation;
            priority = wpKeepAutoWindowing;
            brightness = 0;
            contrast = 0;
            gamma = 1;
        };
        // Has to come before SetImageSeries, because the suggestion is evaluated while the image
        // is being shown.
        view.SetUseDeviceSuggestions(c.useSuggestions);
        CSafePtr<CImage> image = MakeRamp(4000);
        image->info->ParseXml("<image>" + c.processing + "</image>");
        view.SetImageSeries(Series({image}), 0);
        TRQCustomImageInterface& face = *view.GetCustomImageInterface();
        if (c.applied) {
            EXPECT_EQ(defaults, 0);
            EXPECT_EQ(face.GetBaseOperation(), boLogarithmic);
            EXPECT_EQ(face.GetWindowingPriority(), wpKeepContrastBrightness);
            // The ramp reaches 4000, so the window is converted to percentages over the pixel
            // range 0 to 4000.
            EXPECT_EQ(face.GetContrast(), WindowToContrastPercent(0, 4000, 1000));
            EXPECT_EQ(face.GetBrightness(), WindowToBrightnessPercent(0, 4000, 500, 1000));
            EXPECT_NEAR(CurrencyToDouble(face.GetGamma()), 0.8, 1e-4);
        } else {
            EXPECT_EQ(defaults, 1);
            EXPECT_EQ(face.GetBaseOperation(), boEqualisation);
        }
    }
}

TEST_F(TManagementFixture, StoredSettingsGoBeforeTheDeviceSuggestion)
{
    CSafePtr<CImage> image = MakeRamp(4000);
    image->info->ParseXml("<image><image_processing><device_suggestion><lut><operation name=\"boLogarithmic\">"
                          "<param1>1</param1><param2>100</param2><param3>50</param3></operation></lut>"
                          "</device_suggestion></image_processing></image>");
    View.SetImageSeries(Series({image}), 0);
    // With nothing stored yet the suggestion wins. This makes the later result meaningful: the
    // same image gives another operation once settings are stored.
    ASSERT_EQ(View.GetCustomImageInterface()->GetBaseOperation(), boLogarithmic);
    View.GetCustomImageInterface()->SetFreeLUTPresets(boLinear, wpKeepContrastBrightness, 10, 20, 0, 1.0, 0, false,
                                                      false);
    // Writes the changed settings into the image's information, the only way they can reach the
    // second view.
    ASSERT_TRUE(View.UpdateImageXml());
    TRQUberImage fresh;
    fresh.SetImageSeries(Series({View.GetWorkingImage()}), 0);
    EXPECT_EQ(fresh.GetCustomImageInterface()->GetBaseOperation(), boLinear);
    // The fourth argument of the preset call, 20, is the contrast; the 10 before it is the
    // brightness.
    EXPECT_EQ(fresh.GetCustomImageInterface()->GetContrast(), 20);
}

TEST_F(TManagementFixture, DeviceSuggestionWithUnknownOperationStillResetsTheColourMap)
{
    // Neither the operation name nor the first parameter can be used. The call still returns true,
    // since an element was given; only a null element gives false.
    tXmlTreeNodePtr element(new CXmlTreeNode);
    element->ParseXml("<device_suggestion><lut><operation name=\"boSharpen\"><param1>x</param1>"
                      "<param2>1</param2><param3>1</param3></operation></lut></device_suggestion>");
    View.SetImageSeries(Series({MakeRamp(4000)}), 0);
    EXPECT_TRUE(View.ApplyDeviceSuggestion(element));
    EXPECT_EQ(View.GetCustomImageInterface()->GetWindowingPriority(), wpKeepContrastBrightness);
    EXPECT_FALSE(View.ApplyDeviceSuggestion(tXmlTreeNodePtr()));
}

TEST_F(TManagementFixture, WholeSeriesLutStatistics)
{
    auto series = Series({MakeRamp(1000), MakeRamp(4000)});
    View.SetImageSeries(series, 0);
    TRQCustomImageInterface& face = *View.GetCustomImageInterface();
    // Statistics of the shown image alone. Image 1 reaches 4000, so a maximum of 1000 proves that
    // it was not looked at.
    EXPECT_EQ(face.GetMaxPixelValue(), 1000);
    View.SetUseWholeSeriesForLutCreation(true);
    EXPECT_EQ(face.GetMaxPixelValue(), 4000);
    // The display still shows the image at the index.
    EXPECT_EQ(viewtest::FramePixels16(View.GrayDisplay().GetCurrentImage()), viewtest::FramePixels16(MakeRamp(1000)));
    // Switching off has to compute the statistics again from the single image; the 4000 must not
    // linger.
    View.SetUseWholeSeriesForLutCreation(false);
    EXPECT_EQ(face.GetMaxPixelValue(), 1000);
}

TEST_F(TManagementFixture, WholeSeriesThatCannotBeReadLeavesTheDisplayAsItWas)
{
    auto* seriesRaw = new TFailingSeries;
    TSeriesPtr series(seriesRaw);
    series->AddImage(MakeRamp(1000));
    series->AddImage(MakeRamp(4000));
    View.SetImageSeries(series, 0);
    // Image 0 is already on display. Only the statistics over the whole series need image 1, so
    // switching them on is what fails, and the maximum stays at 1000.
    seriesRaw->FailAt = 1;
    View.SetUseWholeSeriesForLutCreation(true);
    EXPECT_EQ(View.GetCustomImageInterface()->GetMaxPixelValue(), 1000);
    ASSERT_EQ(Errors.Functions.size(), 1u);
    EXPECT_EQ(Errors.Functions[0], "InitializeImageView");
}

TEST_F(TManagementFixture, SlicesForThreeDimensionalFilters)
{
    auto series = Series({MakeRamp(1000), MakeRamp(2000), MakeRamp(3000)});
    View.SetImageSeries(series, 0);
    TRQImageFilter& filter = View.ImageFilter();
    int count = 0, target = 0;
    // The view installs these callbacks on its filter; the test calls them directly, as a 3D
    // filter would. The first gives the number of slices and the index of the shown one.
    filter.OnRequest3DFilteringInfo(&filter, count, target);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(target, 0);
    // A reach of 2 around the first slice: two empty entries, then the
    // series' own images.
    TImagePtrList list;
    filter.OnRequest3DFilteringData(&filter, -2, 3, list);
    // Both ends of the range count: -2, -1, 0, 1, 2 and 3 make six entries. Positions outside the
    // series are kept as null, so a slice's place in the list still tells its distance.
    ASSERT_EQ(list.size(), 6u);
    std::vector<CImage*> got;
    for (const auto& image : list)
        got.push_back(image.Get());
    EXPECT_EQ(got, (std::vector<CImage*>{nullptr, nullptr, series->GetImage(0).Get(), series->GetImage(1).Get(),
                                         series->GetImage(2).Get(), nullptr}));

    auto* failingRaw = new TFailingSeries;
    TSeriesPtr failing(failingRaw);
    for (int i = 0; i < 3; ++i)
        failing->AddImage(MakeRamp(1000));
    View.SetImageSeries(failing, 0);
    failingRaw->FailAt = 1;
    TImagePtrList partial;
    filter.OnRequest3DFilteringData(&filter, 0, 2, partial);
    // The list ends at the failure: slice 0 was added, slice 1 threw, and slice 2 was not added
    // although it could be read.
    EXPECT_EQ(partial.size(), 1u);
    ASSERT_EQ(Errors.Functions.size(), 1u);
    EXPECT_EQ(Errors.Functions[0], "ImageFilterRequest3DFilteringData");
    EXPECT_EQ(Errors.Details[0], "index=1");
}

TEST_F(TManagementFixture, SlicesOutsideTheAcceptableRangeShowTheBackground)
{
    struct TCase {
        const char* Xml;
        bool InRange;
    };
    // Only a readable 0 marks a slice as outside the range. A missing entry or one that is no
    // number, such as x, counts as inside.
    const TCase cases[] = {
        {"<image/>", true},
        {"<image><image_processing><reco_slice><slice_in_acceptable_range>0</slice_in_acceptable_range>"
         "</reco_slice></image_processing></image>",
         false},
        {"<image><image_processing><reco_slice><slice_in_acceptable_range>1</slice_in_acceptable_range>"
         "</reco_slice></image_processing></image>",
         true},
        {"<image><image_processing><reco_slice><slice_in_acceptable_range>x</slice_in_acceptable_range>"
         "</reco_slice></image_processing></image>",
         true},
    };
    View.SetBackgroundColor(0x00FF00FF);  // magenta
    View.show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Xml);
        // As large as the view, so that the centre pixel checked below would be covered by the
        // image if it were drawn.
        CSafePtr<CImage> image = MakeRamp(4000, 240, 160);
        image->info->ParseXml(c.Xml);
        View.SetImageSeries(Series({image}), 0);
        EXPECT_EQ(View.GrayDisplay().GetInAcceptableRange(), c.InRange);
        // Lets pending paint events run before the picture is taken.
        QApplication::processEvents();
        const QImage grab = qttest::GrabImage(&View);
        const QColor centre = qttest::ColorAt(grab, QPoint(120, 80));
        // Checked in both directions. A grey ramp cannot produce magenta, so that colour at the
        // centre means the background shows.
        EXPECT_EQ(centre == QColor(255, 0, 255), !c.InRange);
    }
}

TEST_F(TManagementFixture, ProcessedImageCarriesWhatIsNotInItsPixels)
{
    CSafePtr<CImage> image = MakeRamp(4000);
    // Gives the source one entry of each kind to follow: a stored filter set, overlay graphics and
    // pseudocolour window values.
    image->info->ParseXml("<image><filters><filter_operation_set><filter_count>1</filter_count>"
                          "</filter_operation_set></filters><overlay_graphics><layer name=\"default\"/>"
                          "</overlay_graphics><image_processing><image_element>"
                          "<Attribute name=\"image_pseudocolor_window_offset\">3</Attribute>"
                          "<Attribute name=\"image_pseudocolor_window_width\">4</Attribute>"
                          "</image_element></image_processing></image>");
    View.SetKeepOriginalImage(true);
    // Keeps the stored filter set from being applied on display; the XML is what this test is
    // about.
    View.SetFilteringEnabled(false);
    View.SetImageSeries(Series({image}), 0);
    View.SetDrawingsVisible(false);
    View.SetMeasurementsVisible(false);
    View.SetImplantsVisible(false);
    View.SetMarkersVisible(false);
    // KeepsGraphics tells whether the overlay graphics remain as XML. They do for two of the
    // styles, and are left out for the one that asks for all overlays.
    struct TCase {
        TRQImageGetStyle Style;
        bool KeepsGraphics;
    };
    for (const TCase c : {TCase{igsAsShown, true}, TCase{igsPlainImage, true}, TCase{igsAllOverlays, false}}) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        TImagePtr processed;
        ASSERT_TRUE(View.GetProcessedImage(processed, c.Style));
        CXmlTreeNode& xml = *processed->info;
        tXmlTreeNodePtr general = xml.GetChild("general");
        ASSERT_TRUE(general.Get());
        // The size is compared with the produced image rather than the source, as the two need not
        // be equal.
        EXPECT_EQ(general->GetAttributeChildValue("width"), std::to_string(processed->width));
        EXPECT_EQ(general->GetAttributeChildValue("height"), std::to_string(processed->height));
        EXPECT_EQ(general->GetAttributeChildValue("original"), "0");
        // Filters and orientation are in the pixels.
        EXPECT_FALSE(xml.GetChild("filters").Get());
        EXPECT_EQ(xml.GetChild("overlay_graphics").Get() != nullptr, c.KeepsGraphics);
    }
    // The source keeps its own XML.
    EXPECT_NE(View.GetWorkingImage()->info->GetXml().find("filter_count"), std::string::npos);
}

TEST_F(TManagementFixture, RawDataIsACopyOfTheOriginalTurnedAsShown)
{
    View.SetKeepOriginalImage(true);
    auto series = Series({MakeRamp(3000)});
    View.SetImageSeries(series, 0);
    // A turn is needed to tell the cases apart: without it, an untouched copy of the original
    // would pass the checks too.
    ASSERT_TRUE(View.RotateRight());
    TImagePtr raw;
    ASSERT_TRUE(View.GetRawData(raw));
    // The caller gets an object of its own, so changing it does not reach the image in the series.
    EXPECT_NE(raw.Get(), series->GetImage(0).Get());
    EXPECT_EQ(raw->orientation, View.GetWorkingImage()->orientation);
    EXPECT_EQ(raw->width, View.GetWorkingImage()->width);

    TRQUberImage empty;
    TImagePtr none;
    // Without an image the call fails and the output pointer stays null.
    EXPECT_FALSE(empty.GetRawData(none));
    EXPECT_FALSE(none.Get());
}

TEST_F(TManagementFixture, CalibrationFromTheImageTheDeviceOrTheOwner)
{
    // Builds one XML group with a pixel size. With calibrated left null the attribute is missing
    // altogether, which is a case of its own below.
    auto group = [](const char* name, const char* width, const char* height, const char* calibrated = nullptr) {
        std::string xml = std::string("<") + name + "><Attribute name=\"pixel_width\">" + width +
                          "</Attribute><Attribute name=\"pixel_height\">" + height + "</Attribute>";
        if (calibrated)
            xml += std::string("<Attribute name=\"calibrated\">") + calibrated + "</Attribute>";
        return xml + "</" + name + ">";
    };
    struct TCase {
        const char* Name;
        std::string Xml;
        bool Handler;
        double Width, Height;
        bool Calibrated;
    };
    // The sources are tried in order: calibration, device data, the owner's handler, and at last
    // 0.07. Width and height count only as a pair: with width 0.1 and an unreadable height, the
    // 0.1 is dropped and both become 0.07.
    const TCase cases[] = {
        {"calibrated, comma separator", group("calibration", "0,085", "0.09", "1"), false, 0.085, 0.09, true},
        {"calibrated key missing", group("calibration", "0.1", "0.2"), false, 0.1, 0.2, false},
        {"device data", group("calibration", "x", "0.2") + group("device_data", "0.05", "0.06"), false, 0.05, 0.06,
         false},
        {"height unreadable everywhere, no handler",
         group("calibration", "0.1", "y") + group("device_data", "0.1", "y"), false, 0.07, 0.07, false},
        {"nothing, the owner's default", "", true, 0.2, 0.3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRQUberImage view;
        int asked = 0;
        if (c.Handler)
            view.OnGetDefaultCalibration = [&](TImagePtr, double& w, double& h) {
                ++asked;
                EXPECT_EQ(w, 0.0);  // what the failed parses left
                w = 0.2;
                h = 0.3;
            };
        CSafePtr<CImage> image = MakeRamp(1000);
        image->info->ParseXml("<image>" + c.Xml + "</image>");
        view.SetImageSeries(Series({image}), 0);
        EXPECT_DOUBLE_EQ(view.GetPixelWidth(), c.Width);
        EXPECT_DOUBLE_EQ(view.GetPixelHeight(), c.Height);
        EXPECT_EQ(view.GetCalibrated(), c.Calibrated);
        // The owner is asked once at most, and here only in the case where the image gives no size
        // at all.
        EXPECT_EQ(asked, c.Handler ? 1 : 0);
    }
}

TEST_F(TManagementFixture, CropCutsTheOriginalPixelsWithTheCornersIncluded)
{
    View.SetKeepOriginalImage(true);
    View.SetImageSeries(Series({MakeRamp(3000)}), 0);
    ASSERT_TRUE(View.ApplyFilter(ftEmboss));  // the cut-out ignores the filters
    std::vector<TImagePtr> cut;
    View.OnImageCropped = [&](TImagePtr image) { cut.push_back(image); };
    // Taken from a fresh ramp, not from the view, whose working image is embossed by now.
    const auto original = viewtest::FramePixels16(MakeRamp(3000));

    // The corners come in reverse order and are sorted by the view. Both belong to the cut-out: 40
    // - 5 + 1 = 36 columns and 30 - 5 + 1 = 26 rows.
    ASSERT_TRUE(View.CropImage(40, 30, 5, 5));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->width, 36u);
    EXPECT_EQ(cut[0]->height, 26u);
    const auto pixels = viewtest::FramePixels16(cut[0]);
    // First and last pixel pin both corners: (5, 5) holds 15000 / 119 = 126, and index 25 * 36 +
    // 35 corresponds to (40, 30), which holds 1008.
    EXPECT_EQ(pixels[0], original[5 * 120 + 5]);
    EXPECT_EQ(pixels[25 * 36 + 35], original[30 * 120 + 40]);

    // Corners beyond the image are clamped.
    ASSERT_TRUE(View.CropImage(-5, -5, 500, 500));
    EXPECT_EQ(cut.back()->width, 120u);
    EXPECT_EQ(cut.back()->height, 80u);
    // Nine pixels in either direction do nothing.
    EXPECT_FALSE(View.CropImage(0, 0, 9, 40));
    EXPECT_FALSE(View.CropImage(0, 0, 40, 9));
    // Still the two earlier results, so a refused crop does not call the handler either.
    EXPECT_EQ(cut.size(), 2u);
}

TEST_F(TManagementFixture, ImageThatCannotBeReadLeavesNothingOfTheFormerOneBehind)
{
    CSafePtr<CImage> first = MakeRamp(3000);
    first->info->ParseXml("<image><calibration><Attribute name=\"pixel_width\">0.2</Attribute>"
                          "<Attribute name=\"pixel_height\">0.2</Attribute></calibration></image>");
    View.SetImageSeries(Series({first}), 0);
    View.SetRoisVisible(true);
    View.RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 50, 50});
    // Confirms that the size of the first image was in effect. Finding 0.07 later then means it
    // was reset.
    ASSERT_DOUBLE_EQ(View.GetPixelWidth(), 0.2);

    auto* failingRaw = new TFailingSeries;
    TSeriesPtr failing(failingRaw);
    failing->AddImage(MakeRamp(1000));
    // Set before the series is handed over, so the very read for display fails.
    failingRaw->FailAt = 0;
    View.SetImageSeries(failing, 0);
    // A failed read drops the new series as well; the view does not go back to the former one.
    // Regions, their visibility and the pixel size are reset with it.
    EXPECT_FALSE(View.GetImageSeries().Get());
    EXPECT_FALSE(View.GetWorkingImage().Get());
    EXPECT_FALSE(View.RoiMaster().HasRois());
    EXPECT_FALSE(View.GetRoisVisible());
    EXPECT_DOUBLE_EQ(View.GetPixelWidth(), 0.07);
    ASSERT_EQ(Errors.Functions.size(), 1u);
    EXPECT_EQ(Errors.Functions[0], "UpdateImagePtr");
}

// An image whose copy cannot be made: Clone throws what it is given.
class TUncopyableImage : public CImage {
public:
    TUncopyableImage(int throwKind) : CImage(40, 30, 12, 2, 1), ThrowKind(throwKind) {}
    // Covers three kinds of exception: bad_alloc, another standard exception, and an int, which no
    // handler for std::exception catches.
    CSafePtr<CImage> Clone() override
    {
        if (ThrowKind == 0)
            throw std::bad_alloc();
        if (ThrowKind == 1)
            throw std::runtime_error("no room for the copy");
        throw 7;
    }
    int ThrowKind;
};

TEST_F(TManagementFixture, ImageWhoseCopyFailsIsReportedAndTheViewIsReset)
{
    struct TCase {
        const char* name;
        int throwKind;
        std::string message;
    };
    // Standard exceptions are reported with their own text, anything else with a fixed one. The
    // text of bad_alloc differs between standard libraries, so it is asked for at run time.
    const TCase cases[] = {
        {"memory", 0, std::string("VCL Exception: ") + std::bad_alloc().what()},
        {"library", 1, "VCL Exception: no room for the copy"},
        {"other", 2, "Unknown exception."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRQUberImage view;
        view.resize(240, 160);
        TErrors errors;
        errors.Attach(view);
        // Needed to reach Clone at all: a copy is made only when the original is kept.
        view.SetKeepOriginalImage(true);
        int recreated = 0;
        view.OnImageRecreated = [&](int, int) { ++recreated; };
        // The bad image is at index 1, so the index in the report cannot be confused with a
        // default of 0.
        view.SetImageSeries(Series({MakeRamp(1000), CSafePtr<CImage>(new TUncopyableImage(c.throwKind))}), 1);
        ASSERT_EQ(errors.Functions.size(), 1u);
        EXPECT_EQ(errors.Functions[0], "UpdateImagePtr");
        EXPECT_EQ(errors.Messages[0], c.message);
        EXPECT_EQ(errors.Details[0], "Copy failed.\r\nindex=1");
        // The view is as without series.
        EXPECT_FALSE(view.GetImageSeries().Get());
        EXPECT_FALSE(view.GetWorkingImage().Get());
        EXPECT_FALSE(view.GetOriginalImage().Get());
        // The handler for a new image must not run when there is no image to announce.
        EXPECT_EQ(recreated, 0);
    }
    // Without a kept original no copy is made: the same image is shown.
    View.SetImageSeries(Series({CSafePtr<CImage>(new TUncopyableImage(1))}), 0);
    EXPECT_TRUE(Errors.Messages.empty());
    EXPECT_EQ(View.GetWorkingImage().Get(), View.GetOriginalImage().Get());
    ASSERT_TRUE(View.GetWorkingImage().Get());
}

TEST_F(TManagementFixture, ImageThatCannotBeFetchedNamesOnlyItsIndex)
{
    auto* failingRaw = new TFailingSeries;
    TSeriesPtr failing(failingRaw);
    failing->AddImage(MakeRamp(1000));
    failing->AddImage(MakeRamp(2000));
    failingRaw->FailAt = 1;
    View.SetImageSeries(failing, 1);
    ASSERT_EQ(Errors.Details.size(), 1u);
    EXPECT_EQ(Errors.Functions[0], "UpdateImagePtr");
    EXPECT_EQ(Errors.Messages[0], "VCL Exception: disk gone");
    // Unlike a failed copy, a failed fetch has no leading line in the details, so the report tells
    // the two apart.
    EXPECT_EQ(Errors.Details[0], "index=1");
    EXPECT_FALSE(View.GetImageSeries().Get());
}

TEST_F(TManagementFixture, IndexBeyondTheSeriesShowsNothingAndKeepsTheSeries)
{
    auto series = Series({MakeRamp(1000)});
    int recreated = 0;
    View.OnImageRecreated = [&](int, int) { ++recreated; };
    View.SetImageSeries(series, 3);
    // An index past the end is not treated as a failure: nothing is shown and nothing reported,
    // but the series stays set, whereas a failed read drops it.
    EXPECT_EQ(View.GetImageSeries().Get(), series.Get());
    EXPECT_FALSE(View.GetWorkingImage().Get());
    EXPECT_EQ(recreated, 0);
    EXPECT_TRUE(Errors.Messages.empty());
}

// A filter set stored in the image's information that none of the filters
// can be (a 256 x 256 kernel whose factors are all left out) is not applied
// when the view shows the image, and the view reports it.
TEST_F(TManagementFixture, StoredFilterSetBeyondTheFiltersIsReportedNotApplied)
{
    CSafePtr<CImage> image = MakeRamp(3000);
    // Taken before the view gets the image, as the view works on this very object when no original
    // is kept.
    const auto before = viewtest::FramePixels16(image);
    CXmlTreeNode set;
    // Asserted, because a set that does not parse would leave the image without stored filters and
    // the test without a subject.
    ASSERT_TRUE(set.ParseXml(
        "<filter_operation_set><filter_count>1</filter_count><filter_operation_container index=\"0\">"
        "<filter_operation><filter_width>256</filter_width><filter_height>256</filter_height>"
        "<filter_depth>1</filter_depth><filter_orientation>7</filter_orientation>"
        "<filter_operation_type>fir</filter_operation_type><filter_name>x</filter_name><filter_kernel/>"
        "</filter_operation></filter_operation_container></filter_operation_set>"));
    // The node is copied to the heap because the tree holds it by smart pointer, while set is a
    // local variable.
    image->info->GetOrAddChild("filters")->AppendNode(CSafePtr<CXmlTreeNode>(new CXmlTreeNode(set)));
    View.SetImageSeries(Series({image}), 0);
    ASSERT_EQ(Errors.Messages.size(), 1u);
    EXPECT_EQ(Errors.Messages[0],
              "The stored filters are not applied: a stored filter operation is not one the program's filters can be");
    EXPECT_EQ(Errors.Functions[0], "ApplyXmlFilters");
    // The refused set costs only the filters: the image itself is still shown, with its pixels
    // unchanged.
    EXPECT_EQ(viewtest::FramePixels16(View.GetWorkingImage()), before);
}

}  // namespace

}  // namespace uber_image_management_test
