// Calibration data of a projection series (initialise, update, reset, with
// a failure half-way changing nothing) and the fiducial search end to end
// against the stand-in processing program.

#include "volume/FiducialFinder.h"

#include <gtest/gtest.h>

#include "ProcessingFixtures.h"
#include "VolumeFixtures.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"

using namespace volume_test;

namespace {

// A series whose image at failAt cannot be fetched.
class FailingSeries : public CImageSeries
{
public:
    explicit FailingSeries(int index) : CImageSeries(CGuid(0)), failAt(index) {}
    // The failure applies to calls made through the virtual function. A test can still read a
    // stored image by naming CImageSeries::GetImage.
    CSafePtr<CImage> GetImage(unsigned index) override
    {
        if (static_cast<int>(index) == failAt)
            throw std::runtime_error("image not available");
        return CImageSeries::GetImage(index);
    }

private:
    int failAt;
};

// The name is what the tests compare, so it tells which calibration ended up in which place.
std::string Calibration(const std::string& name) { return "<calibration name=\"" + name + "\"><k>1</k></calibration>"; }

// The name of fiducials/<element>/calibration, or "" when missing.
std::string CalibrationName(const CSafePtr<CImageSeries>& series, const std::string& element)
{
    // Each level is checked before the next is read, because any of them may be absent. An empty
    // result therefore also stands for a calibration_file element that holds no calibration.
    const CSafePtr<CXmlTreeNode> fiducials = series->GetInfo()->GetChild("fiducials", 0);
    const CSafePtr<CXmlTreeNode> file = fiducials.Get() ? fiducials->GetChild(element, 0) : CSafePtr<CXmlTreeNode>();
    const CSafePtr<CXmlTreeNode> calibration = file.Get() ? file->GetChild("calibration", 0) : CSafePtr<CXmlTreeNode>();
    return calibration.Get() ? calibration->AttributeValue("name") : std::string();
}

// Adds images that already carry an old fiducial error and two marker layers, so that a test can
// see these being cleared, while the notes layer has to survive. The numbers in the series start
// at 1: index 0 becomes number 1.
void AddImages(CImageSeries& series, int count)
{
    for (int i = 0; i < count; ++i) {
        CSafePtr<CImage> image(new CImage(16, 8, 16, 2, CImage::TypeGrey));
        image->Fill(100 * i);
        image->info->ParseXml("<image><device_data><Attribute name=\"number_in_series\">" + std::to_string(i + 1) +
                                  "</Attribute><Attribute name=\"series_image_count\">" + std::to_string(count) +
                                  "</Attribute></device_data><fiducials><fiducial_error>9</fiducial_error>"
                                  "</fiducials><overlay_graphics><layer name=\"Marker\"/><layer name=\"marker\"/>"
                                  "<layer name=\"notes\"/></overlay_graphics></image>",
                              true);
        series.AddImage(image);
    }
}

// Holds a finder wired to a folder of its own, with every reported record collected. The manager
// is declared before the finder because the finder is given its address; members are destroyed in
// reverse order, so the manager also outlives it.
struct FinderFixture : ::testing::Test {
    StandInFolder folder;
    TZQMMatlabManager manager;
    TZQMFiducialFinder finder{&manager};
    std::vector<TRQError> records;

    void SetUp() override
    {
        finder.SetExecutableName(folder.program);
        finder.OutputDirectory = folder.Dir();
        finder.PollInterval = 20;
        finder.CalibrationFile = folder.Path("unit-calibration.xml");
        finder.DriveTableFile = folder.Path("drive.table");
        // Takes every record whatever its type; Errors() does the filtering.
        finder.OnError = [this](TZQMMatlabDllWrapper*, TRQError& e) { records.push_back(e); };
        // The drive table exists from the start, but the calibration file does not, so a test that
        // needs one has to write it. The temporary stream closes at the end of the statement,
        // which leaves the file complete before the finder reads it.
        std::ofstream(finder.DriveTableFile) << "table";
    }
    void WriteUnitCalibration(const std::string& name) const
    {
        // Opening the stream truncates the file, so a second call replaces the former calibration.
        std::ofstream(finder.CalibrationFile) << Calibration(name);
    }
    // Keeps the records of type 2, so that records of other types do not disturb the counts the
    // tests expect.
    std::vector<TRQError> Errors() const
    {
        std::vector<TRQError> errors;
        for (const TRQError& r : records)
            if (r.ErrorMessage.Type == 2)
                errors.push_back(r);
        return errors;
    }
};

// Accepts both spellings of the name, and an empty layer counts as well. An image without
// overlay_graphics has no marker layer.
bool HasMarkerLayer(const CSafePtr<CImage>& image)
{
    const CSafePtr<CXmlTreeNode> overlay = image->info->GetChild("overlay_graphics", 0);
    if (!overlay.Get())
        return false;
    for (std::size_t i = 0; i < overlay->GetChildCount(); ++i)
        if (overlay->GetChildAt(i)->AttributeValue("name") == "marker" ||
            overlay->GetChildAt(i)->AttributeValue("name") == "Marker")
            return true;
    return false;
}


TEST_F(FinderFixture, CalibrationUpdatesKeepTheFirstOriginal)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    AddImages(*series, 2);
    WriteUnitCalibration("first");
    ASSERT_TRUE(finder.InitializeCalibrationData(series));
    EXPECT_EQ(CalibrationName(series, "calibration_file"), "first");
    // Initialising also clears what earlier searches left in the images: the old fiducials element
    // is gone, and of the three layers only the notes remain.
    EXPECT_FALSE(series->GetImage(0)->info->GetChild("fiducials", 0).Get());
    EXPECT_FALSE(HasMarkerLayer(series->GetImage(1)));  // both "Marker" and "marker" went
    EXPECT_TRUE(series->GetImage(1)->info->GetChild("overlay_graphics", 0)->GetChildCount() == 1);

    // The first update keeps "first" as the original. The second must not overwrite it with
    // "second", so after both the series holds "third" and "first", and "second" is lost.
    WriteUnitCalibration("second");
    ASSERT_TRUE(finder.UpdateCalibrationData(series));
    WriteUnitCalibration("third");
    ASSERT_TRUE(finder.UpdateCalibrationData(series));
    EXPECT_EQ(CalibrationName(series, "calibration_file"), "third");
    EXPECT_EQ(CalibrationName(series, "orig_calibration_file"), "first");

    // A reset puts the original back in use and removes its separate copy, so a further reset
    // would find no original.
    ASSERT_TRUE(finder.ResetCalibrationData(series));
    EXPECT_EQ(CalibrationName(series, "calibration_file"), "first");
    EXPECT_EQ(series->GetInfo()->GetChild("fiducials", 0)->GetChild("orig_calibration_file", 0).Get(), nullptr);
    // Both flags start as the opposite of what is expected, so the call has to write each of them.
    bool has = false, hasOriginal = true;
    ASSERT_TRUE(GetCalibrationFileStates(series->GetInfo(), has, hasOriginal));
    EXPECT_TRUE(has);
    EXPECT_FALSE(hasOriginal);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FinderFixture, CalibrationHeldAsTextBecomesTheOriginal)
{
    for (const std::string& text : {Calibration("text form"), std::string("not xml <")}) {
        SCOPED_TRACE(text);
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
        // Here the calibration is stored as the element's text and not as child elements.
        series->GetInfo()->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->SetText(text);
        WriteUnitCalibration("new");
        ASSERT_TRUE(finder.UpdateCalibrationData(series));  // no images: still true
        EXPECT_EQ(CalibrationName(series, "calibration_file"), "new");
        // Text that parses as XML is carried over as a proper calibration element. Text that does
        // not parse yields no named calibration, yet the update still succeeds.
        EXPECT_EQ(CalibrationName(series, "orig_calibration_file"), text[0] == '<' ? "text form" : "");
    }
}

TEST_F(FinderFixture, CalibrationFailures)
{
    // The series stays free of calibration data in all the cases, which is also what makes the
    // reset fail.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    const std::string before = series->GetInfo()->GetXml();
    struct Case {
        const char* name;
        std::function<bool()> run;
        std::string message;
        std::string details;
        bool silent;
    };
    const std::string file = "Filename=\"" + finder.CalibrationFile + "\"";
    // The order counts: the first two cases need the calibration file to be absent, while the
    // third writes one with an unclosed element and leaves it behind.
    const Case cases[] = {
        {"initialise without file", [&] { return finder.InitializeCalibrationData(series); },
         "Calibration data could not be written to image series.", "Calibration file is missing.\r\n" + file, true},
        {"update without file", [&] { return finder.UpdateCalibrationData(series); },
         "Calibration data could not be updated to image series.", "Calibration file is missing.\r\n" + file, false},
        {"invalid xml", [&] { std::ofstream(finder.CalibrationFile) << "<calibration>"; return finder.UpdateCalibrationData(series); },
         "Calibration data could not be updated to image series.", "Calibration xml is invalid.\r\n" + file, false},
        {"reset without original", [&] { return finder.ResetCalibrationData(series); },
         "Old calibration data could not be restored to image series.", "Original calibration data not found.\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must report exactly one error, so the records of the case before are dropped.
        records.clear();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].ErrorMessage.Message, c.message);
        EXPECT_EQ(Errors()[0].ErrorMessage.Details, c.details);
        // Of these failures, only a missing file during initialisation is reported as silent; the
        // same missing file during an update is not.
        EXPECT_EQ(Errors()[0].ErrorMessage.Silent, c.silent);
        EXPECT_EQ(Errors()[0].ErrorMessage.Component, "TZQMFiducialFinder");
        EXPECT_EQ(series->GetInfo()->GetXml(), before);  // nothing created
    }
    records.clear();
    // A null series answers false without any report, unlike the failures above.
    EXPECT_FALSE(finder.InitializeCalibrationData(CSafePtr<CImageSeries>()));
    // Starts as true to show that the search sets it to false even when it gives up at once.
    bool changed = true;
    EXPECT_FALSE(finder.FindFiducials(changed, CSafePtr<CImageSeries>()));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(records.empty());
}

TEST_F(FinderFixture, FailureAtImageThreeChangesNothing)
{
    // Index 3 is the fourth of five images, so three are fetched before the failure. The update
    // may not alter any of them until the whole series has been fetched.
    CSafePtr<CImageSeries> series(new FailingSeries(3));
    AddImages(*series, 5);
    WriteUnitCalibration("first");
    // An old calibration is in place, so an update that stopped half-way would show as a
    // difference in the series xml.
    series->GetInfo()->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->GetOrAddChild(
        "calibration", 0)->ParseXml(Calibration("old"), true);
    const std::string seriesBefore = series->GetInfo()->GetXml();
    // Images 0 .. 2 can be fetched; their results must stay.
    const std::string imageBefore = series->CImageSeries::GetImage(1)->info->GetXml();
    EXPECT_FALSE(finder.UpdateCalibrationData(series));
    ASSERT_EQ(Errors().size(), 1u);
    // The message gives the index counted from 0, not the image's number in the series.
    EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Image could not be retrieved from the series.\r\nImageIndex=3");
    EXPECT_EQ(series->GetInfo()->GetXml(), seriesBefore);
    EXPECT_EQ(series->CImageSeries::GetImage(1)->info->GetXml(), imageBefore);
}

TEST_F(FinderFixture, FiducialSearchEndToEnd)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), static_cast<TRQImageType>(5));
    AddImages(*series, 3);
    WriteUnitCalibration("unit");
    ASSERT_TRUE(finder.InitializeCalibrationData(series));
    // Instructs the program to record its arguments, to write 60 as progress and to write the
    // result, whose text ends at the .end line. The result lists images by number, counted from 1,
    // and leaves out number 2 on purpose.
    folder.Script("mlfRQMarkerDetector args " + folder.Path("args.txt") + "\n"
                  "mlfRQMarkerDetector write " + folder.Path("FiducialFinderProgress.msg") + " 60\n"
                  "mlfRQMarkerDetector file " + folder.Path("FiducialFinderResult.xml") + "\n"
                  "<fiducial_search_result>\n"
                  "<image number=\"1\"><fiducial_error>0.5</fiducial_error>"
                  "<fiducial_error_threshold>1.5</fiducial_error_threshold>"
                  "<marker x=\"3\" y=\"4\"/><marker x=\"10.5\" y=\"2\"/></image>\n"
                  "<image number=\"3\"><fiducial_error>2.5</fiducial_error>"
                  "<fiducial_error_threshold>1.5</fiducial_error_threshold><marker x=\"1\" y=\"1\"/></image>\n"
                  "</fiducial_search_result>\n"
                  ".end\n");
    bool changed = false;
    ASSERT_TRUE(finder.FindFiducials(changed, series));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Errors().empty());
    // The inputs: the calibration and one TIFF per image, named by its number.
    EXPECT_NE(folder.Read("FiducialFinderCalibration.xml").find("name=\"unit\""), std::string::npos);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(folder.Exists("FiducialFinderImage_" + std::to_string(n) + ".tif")) << n;
    // The recorded arguments have to begin with the output folder; what follows it is not
    // compared.
    EXPECT_EQ(folder.Read("args.txt").substr(0, folder.Dir().size()), folder.Dir());

    double error = 0, threshold = 0;
    ASSERT_TRUE(GetFiducialError(series->GetImage(0)->info, error));
    ASSERT_TRUE(GetFiducialErrorThreshold(series->GetImage(0)->info, threshold));
    EXPECT_DOUBLE_EQ(error, 0.5);
    EXPECT_DOUBLE_EQ(threshold, 1.5);
    EXPECT_TRUE(HasMarkerLayer(series->GetImage(0)));
    EXPECT_FALSE(HasMarkerLayer(series->GetImage(1)));  // image 2 had no result
    // Number 3 in the result belongs to index 2.
    ASSERT_TRUE(GetFiducialError(series->GetImage(2)->info, error));
    // What the projection series form does next: ignore images above their threshold.
    std::vector<int> ignored;
    // The order of the conditions matters: an image without an error ends the test early, so
    // values left over from the image before are not compared. Index 0 has 0.5 against 1.5 and
    // stays; index 2 has 2.5 against 1.5 and is ignored.
    for (unsigned i = 0; i < series->GetImageCount(); ++i)
        if (GetFiducialError(series->GetImage(i)->info, error) &&
            GetFiducialErrorThreshold(series->GetImage(i)->info, threshold) && error > threshold)
            ignored.push_back(static_cast<int>(i));
    EXPECT_EQ(ignored, std::vector<int>{2});
    // The marker layer holds one graphic per marker.
    const CSafePtr<CXmlTreeNode> overlay = series->GetImage(0)->info->GetChild("overlay_graphics", 0);
    CSafePtr<CXmlTreeNode> layer;
    for (std::size_t i = 0; i < overlay->GetChildCount(); ++i)
        if (overlay->GetChildAt(i)->AttributeValue("name") == "marker")
            layer = overlay->GetChildAt(i);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(layer.Get(), nullptr);
    EXPECT_EQ(layer->GetChildCount(), 2u);
}

TEST_F(FinderFixture, SearchFailures)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), static_cast<TRQImageType>(5));
    AddImages(*series, 2);
    WriteUnitCalibration("unit");
    ASSERT_TRUE(finder.InitializeCalibrationData(series));
    // Taken after initialising, since that step changes the images itself by clearing their old
    // fiducials.
    const std::string imageBefore = series->GetImage(0)->info->GetXml();

    // No drive table: the program is not even loaded.
    std::filesystem::remove(finder.DriveTableFile);
    bool changed = true;
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    EXPECT_FALSE(changed);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Drive table file is missing.");
    // The drive table is checked before the program is loaded, so this failure does not start
    // anything.
    EXPECT_FALSE(finder.IsDllInitialized());
    // Puts the table back, so that the next failures come from the program and not from this
    // check.
    std::ofstream(finder.DriveTableFile) << "table";

    // A program that answers false: the runner's error, the series untouched.
    records.clear();
    folder.Script("mlfRQMarkerDetector exit 1\n");
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    EXPECT_FALSE(changed);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "An unexpected error occurred in Matlab code.");
    EXPECT_EQ(series->GetImage(0)->info->GetXml(), imageBefore);

    // Success without a result file.
    records.clear();
    // An empty script lets the program succeed without writing anything, so the failure shows up
    // only when the result is opened.
    folder.Script("");
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    ASSERT_EQ(Errors().size(), 1u);
    // The 36 characters are the length of this sentence; any further details are left open.
    EXPECT_EQ(Errors()[0].ErrorMessage.Details.substr(0, 36), "Result xml file could not be opened.");
}

// A failed run leaves no result behind; a result that cannot be removed is
// reported as a failed reset besides the run's own failure.
TEST_F(FinderFixture, AFailedRunIsResetOrTheResetFailureIsReported)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), static_cast<TRQImageType>(5));
    AddImages(*series, 2);
    WriteUnitCalibration("unit");
    ASSERT_TRUE(finder.InitializeCalibrationData(series));
    const std::string imageBefore = series->GetImage(0)->info->GetXml();
    const std::string result = folder.Path("FiducialFinderResult.xml");

    // The program wrote a result, then failed: the result is gone.
    folder.Script("mlfRQMarkerDetector file " + result + "\n"
                  "<fiducial_search_result><image number=\"1\"><fiducial_error>7</fiducial_error>"
                  "</image></fiducial_search_result>\n"
                  ".end\n"
                  "mlfRQMarkerDetector exit 1\n");
    bool changed = true;
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(folder.Exists("FiducialFinderResult.xml"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "An unexpected error occurred in Matlab code.");
    EXPECT_EQ(series->GetImage(0)->info->GetXml(), imageBefore);

    // While the program runs, a folder takes the result's name: the reset
    // fails and says which file it could not remove.
    records.clear();
    // The program waits for the file "go", which gives the callback below time to act while the
    // run is still in progress.
    folder.Script("mlfRQMarkerDetector waitfile " + folder.Path("go") + " 5000\n"
                  "mlfRQMarkerDetector exit 1\n");
    // The cancel check serves as a hook into the running search and leaves the cancel flag alone.
    // It acts on the first call; later calls find "go" and do nothing.
    finder.OnCheckCancel = [&](TZQMMatlabDllWrapper*, bool&) {
        if (!folder.Exists("go")) {
            std::filesystem::create_directory(result);
            // A file inside keeps the folder from being empty, and a plain remove does not delete
            // a folder with contents.
            std::ofstream(result + "/kept") << "x";
            // Written last, because the program continues once this file appears and the folder
            // must be in place by then.
            std::ofstream(folder.Path("go")) << "go";
        }
    };
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    // The callback refers to local variables of this test, so it is detached as soon as the search
    // is over.
    finder.OnCheckCancel = nullptr;
    EXPECT_FALSE(changed);
    const std::vector<TRQError> errors = Errors();
    // The failed reset is reported first and the failure of the run second, so neither hides the
    // other.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Fiducial search reset failed.");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "FindFiducials");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Filename=\"" + result + "\"");
    EXPECT_EQ(errors[1].ErrorMessage.Message, "An unexpected error occurred in Matlab code.");
    EXPECT_EQ(series->GetImage(0)->info->GetXml(), imageBefore);
}

// Does without FinderFixture because that sets an executable name, and here none is given.
TEST(FiducialFinderWithoutProgram, MissingProgramAnswersFalseAndLeavesTheSeries)
{
    StandInFolder folder;
    TZQMMatlabManager manager;
    TZQMFiducialFinder finder(&manager);
    std::vector<TRQError> errors;
    finder.OnError = [&](TZQMMatlabDllWrapper*, TRQError& e) { errors.push_back(e); };
    finder.OutputDirectory = folder.Dir();
    finder.DriveTableFile = folder.Path("drive.table");
    // The drive table has to exist, since its absence would be reported earlier and the load would
    // not be tried.
    std::ofstream(finder.DriveTableFile) << "table";
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    // No calibration is written to this series, and still the failed load is the one error
    // reported.
    AddImages(*series, 1);
    const std::string before = series->GetImage(0)->info->GetXml();
    bool changed = true;
    EXPECT_FALSE(finder.FindFiducials(changed, series));
    EXPECT_FALSE(changed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Dll could not be loaded.");
    EXPECT_EQ(errors[0].ErrorMessage.Function, "InitializeDll");
    EXPECT_EQ(series->GetImage(0)->info->GetXml(), before);
}

}  // namespace
