// The slice navigator image generator end to end against the stand-in
// processing program: input files, the run, the 8-bit conversion and the
// rays; and the ways a run fails.

#include "volume/SliceScoutGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ProcessingFixtures.h"
#include "VolumeFixtures.h"
#include "volume/SliceScoutData.h"

using namespace volume_test;

namespace {

// SetUp parses this text into the reconstruction tree, and the end-to-end test later looks for its
// angle, 12.5, in the calibration file written for the program.
const char* const kCalibration = "<calibration unit=\"7\"><angle>12.5</angle></calibration>";

// Holds a complete, valid set of inputs for one run, so a test changes only the script or the one
// input it is about. The generator keeps the address of the manager and must therefore be declared
// after it: members are destroyed in reverse order, so the generator goes first.
struct GeneratorFixture : ::testing::Test {
    StandInFolder folder;
    TZQMMatlabManager manager;
    TZQMSliceScoutImageGenerator generator{&manager};
    // Takes a copy of each report passed to OnError, whatever its type. Errors() picks out the
    // ones the tests count.
    std::vector<TRQError> records;
    // One 8-bit image of 64 x 32 pixels whose grey value equals the column, so 0 to 63.
    CSafePtr<CImageSeries> panorama = MakeSeries(64, 32, 1, 1, [](int x, int, int) { return unsigned(x); });
    CSafePtr<CXmlTreeNode> recoXml{new CXmlTreeNode("image_series")};

    void SetUp() override
    {
        generator.SetExecutableName(folder.program);
        generator.WorkFolder = folder.folder;
        generator.DriveTableFile = folder.Path("drive.table");
        generator.PollInterval = 20;
        generator.OnError = [this](TZQMSliceScoutImageGenerator*, TRQError& e) { records.push_back(e); };
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a run checks for it.
        std::ofstream(folder.Path("drive.table")) << "drive";
        // The reconstruction carries its calibration as a child, the panorama as text.
        CXmlTreeNode calibration("calibration");
        // Checks that the text parses at all; this node is then dropped. A fatal failure in SetUp
        // keeps the test body from running on a half-built tree.
        ASSERT_TRUE(calibration.ParseXml(kCalibration, true));
        recoXml->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->GetOrAddChild("calibration", 0)
            ->ParseXml(kCalibration, true);
        // This count has to reappear as slice_count in the geometry file that the end-to-end test
        // reads.
        recoXml->GetOrAddChild("reco_preprosessing", 0)->GetOrAddChild("slice_count", 0)->SetText("64");
        panorama->GetInfo()->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->SetText(
            "<calibration unit=\"pan\"/>");
    }
    // Keeps type 2 reports only, so the "exactly one error" checks are not upset by reports of
    // another type.
    std::vector<TRQError> Errors() const
    {
        std::vector<TRQError> errors;
        for (const TRQError& r : records)
            if (r.ErrorMessage.Type == 2)
                errors.push_back(r);
        return errors;
    }
    // Script for a successful run: a progress file holding 40, the ray file, then a 16-bit result
    // of 256 x 256 pixels. The rays are written for the same image size, and the 64 on their line
    // returns as the divisor in the expected sixth float.
    std::string Scout16() const
    {
        return "mlfRQSliceScout write " + folder.Path("SliceScoutProgress.xxx") + " 40\n"
               "mlfRQSliceScout rays " + folder.Path("SliceScoutOutputImage.bin") + " 64\n"
               "mlfRQSliceScout tiff " + folder.Path("SliceScoutOutputImage.tif") + " 256 256 16\n";
    }
};


TEST_F(GeneratorFixture, NavigatorImageWithRaysEndToEnd)
{
    // The extra step records the program's arguments in args.txt, which is compared further down.
    folder.Script(Scout16() + "mlfRQSliceScout args " + folder.Path("args.txt") + "\n");
    std::vector<int> progress;
    // The cancel flag is left unnamed and untouched, so this handler only observes and the run
    // goes to its end.
    generator.OnProgress = [&](TZQMSliceScoutImageGenerator*, int p, bool&) { progress.push_back(p); };
    CSafePtr<CImage> image;
    ASSERT_TRUE(generator.CreateScoutImage(image, panorama, recoXml, CSafePtr<CXmlTreeNode>()));
    EXPECT_TRUE(Errors().empty());
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 256u);
    EXPECT_EQ(image->bytesPerPixel, 1u);
    // The 16-bit ramp keeps its order and reaches the top of the 8-bit range.
    unsigned previous = 0, top = 0;
    // Neighbouring columns may fall on the same grey level when 16 bits become 8, so the order is
    // checked with "not less" rather than "greater".
    for (int x = 0; x < 256; ++x) {
        const unsigned v = Pixel(image, x, 100);
        EXPECT_GE(v, previous);
        previous = v;
        top = std::max(top, v);
    }
    EXPECT_EQ(top, 255u);
    EXPECT_LT(Pixel(image, 0, 0), 64u);

    // geometry_data decodes to the stand-in's rays.
    TZQMSliceScoutCalculator calculator;
    calculator.OnError = [](void*, TRQError& e) { ADD_FAILURE() << e.ErrorMessage.Details; };
    calculator.SetScoutImage(image);
    const TFloatPtr rays = calculator.GetScoutInfo().RayGrid;
    ASSERT_NE(rays.Get(), nullptr);
    for (int y : {0, 77, 255})
        for (int x : {0, 128, 255}) {
            // Rays are stored row by row with six floats per pixel. For x = 128, y = 77 the index
            // is (77 * 256 + 128) * 6 = 119040, and the expected values are r[0] = 0.5 and r[5] =
            // 0.5 + 0.03125.
            const float* r = rays.Get() + (y * 256 + x) * 6;
            EXPECT_FLOAT_EQ(r[0], x / 256.0f);
            EXPECT_FLOAT_EQ(r[1], y / 256.0f);
            EXPECT_FLOAT_EQ(r[5], x / 256.0f + 2.0f / 64);
        }

    // The inputs the program got: eleven arguments, the calibrations (child
    // form and text form), the geometry and the panorama image.
    const std::string work = folder.Dir();
    // The whole text is compared, so the order of the arguments counts as well as their values.
    // The two images and the progress, cancel and error files go as bare names, the rest as full
    // paths; Dir() has to end with a separator for the joined names to be right.
    EXPECT_EQ(folder.Read("args.txt"),
              "SliceScoutPanImage.tif\nSliceScoutOutputImage.tif\n" + work + "\n" + folder.Path("drive.table") +
                  "\nSliceScoutProgress.xxx\nSliceScoutCancel.msg\nSliceScoutError.xml\n" + work +
                  "SliceScoutImagingGeometry.xml\n" + work + "SliceScoutRecoCalibration.xml\n" + work +
                  "SliceScoutPanCalibration.xml\n" + work + "SliceScoutOutputXml.xml\n");
    // The child form is written out from a tree, so only a fragment is looked for. The text form
    // below must arrive character for character.
    EXPECT_NE(folder.Read("SliceScoutRecoCalibration.xml").find("<angle>12.5</angle>"), std::string::npos);
    EXPECT_EQ(folder.Read("SliceScoutPanCalibration.xml"), "<calibration unit=\"pan\"/>");
    EXPECT_NE(folder.Read("SliceScoutImagingGeometry.xml").find("<slice_count>64</slice_count>"), std::string::npos);
    EXPECT_TRUE(folder.Exists("SliceScoutPanImage.tif"));
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(generator.GetResult(), 1);
    EXPECT_EQ(generator.GetLogPath(), "");
}

TEST_F(GeneratorFixture, EightBitResultUsesItsOwnHistogram)
{
    folder.Script("mlfRQSliceScout rays " + folder.Path("SliceScoutOutputImage.bin") + " 64\n"
                  "mlfRQSliceScout tiff " + folder.Path("SliceScoutOutputImage.tif") + " 256 256 8\n");
    CSafePtr<CImage> image;
    ASSERT_TRUE(generator.CreateScoutImage(image, panorama, recoXml, CSafePtr<CXmlTreeNode>()));
    EXPECT_EQ(image->bytesPerPixel, 1u);
    EXPECT_LE(Pixel(image, 10, 10), Pixel(image, 200, 10));
}

TEST_F(GeneratorFixture, ResultWithoutRaysIsNoResult)
{
    // The image is written but no ray file, and the caller must then get no image at all instead
    // of one without geometry.
    folder.Script("mlfRQSliceScout tiff " + folder.Path("SliceScoutOutputImage.tif") + " 256 256 16\n");
    CSafePtr<CImage> image;
    EXPECT_FALSE(generator.CreateScoutImage(image, panorama, recoXml, CSafePtr<CXmlTreeNode>()));
    EXPECT_EQ(image.Get(), nullptr);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Geometry information could not be added to slice navigator image.");
    EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Geometry data file for slice scout image was not found.\r\nFilename=\"" +
                                                    folder.Path("SliceScoutOutputImage.bin") + "\"");
}

TEST_F(GeneratorFixture, FailuresOfARun)
{
    // The setup function runs after the script is installed and just before the run. The function
    // and details are those of the single error the run must report.
    struct Case {
        const char* name;
        std::string script;
        std::function<void()> setup;
        std::string function;
        std::string details;
    };
    // The four elements come back in the expected details as the Problem, Filename, Time and
    // Matlab version lines.
    const std::string report = "<E><Message>no jaw</Message><FileName>s.m</FileName><DateTime>now</DateTime>"
                               "<MatlabVersion>7.4</MatlabVersion></E>";
    const Case cases[] = {
        // First: the program is started once and then stays started.
        {"start refused", "RQSliceScoutInitializeWithHandlers exit 1\n", [] {}, "ExecuteThread",
         "Dll initialization function reported failure.\r\n"},
        {"answers true but leaves an error file",
         Scout16() + "mlfRQSliceScout file " + folder.Path("SliceScoutError.xml") + "\n" + report + "\n.end\n",
         [] {}, "ExecuteThread",
         "An unexpected error occurred in Matlab code.\r\nMatlab error report:\r\nProblem: no jaw\r\nFilename: s.m\r\n"
         "Time: now\r\nMatlab version: 7.4"},
        {"crashes", "mlfRQSliceScout signal 6\n", [] {}, "ExecuteThread",
         "An exception was thrown from Matlab code.\r\n"},
        {"no drive table", "", [&] { std::filesystem::remove(folder.Path("drive.table")); }, "CreateScoutImage",
         "Drive table file is missing.\r\nFilename=\"" + folder.Path("drive.table") + "\""},
        {"no calibration", "",
         [&] { panorama->GetInfo()->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->SetText(""); },
         "PrepareCalibrationFile", "Calibration data is missing.\r\nModality="},
        {"no result image", "", [] {}, "ReadScoutImage",
         "Result image file is missing.\r\nFilename=\"" + folder.Path("SliceScoutOutputImage.tif") + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, errors of earlier cases would add up and the count of one would hold for
        // the first case only.
        records.clear();
        folder.Script(c.script);
        c.setup();
        // Plants a stale log before each run, including those that fail before the program does
        // any work.
        std::ofstream(folder.Path("SliceScoutMatlab.log")) << "old";
        CSafePtr<CImage> image;
        EXPECT_FALSE(generator.CreateScoutImage(image, panorama, recoXml, CSafePtr<CXmlTreeNode>()));
        EXPECT_EQ(image.Get(), nullptr);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].ErrorMessage.Message, "Slice navigator image could not be created.");
        EXPECT_EQ(Errors()[0].ErrorMessage.Function, c.function);
        EXPECT_EQ(Errors()[0].ErrorMessage.Details, c.details);
        EXPECT_NE(folder.Read("SliceScoutMatlab.log"), "old");  // the old log is gone
        // Puts back the drive table and the panorama calibration, which a setup may have removed.
        // All cases share one fixture, so a missing input would otherwise make the following cases
        // fail for the wrong reason.
        std::ofstream(folder.Path("drive.table")) << "drive";
        panorama->GetInfo()->GetOrAddChild("fiducials", 0)->GetOrAddChild("calibration_file", 0)->SetText(
            "<calibration unit=\"pan\"/>");
    }
}

TEST_F(GeneratorFixture, CancelFromTheProgressHandler)
{
    // The program waits for the cancel file, whose name is the one passed as its sixth argument,
    // and then exits with failure. That exit must count as a cancelled run, so no error may be
    // recorded.
    folder.Script("mlfRQSliceScout waitfile " + folder.Path("SliceScoutCancel.msg") + " 20000\nmlfRQSliceScout exit 1\n");
    int cancels = 0;
    generator.OnProgress = [&](TZQMSliceScoutImageGenerator*, int, bool& cancel) {
        cancel = true;
        ++cancels;
    };
    CSafePtr<CImage> image;
    EXPECT_FALSE(generator.CreateScoutImage(image, panorama, recoXml, CSafePtr<CXmlTreeNode>()));
    // A cancelled run gives 2 where a successful one gives 1; the false return alone would not
    // tell it from a failure.
    EXPECT_EQ(generator.GetResult(), 2);
    EXPECT_EQ(cancels, 1);  // later polls do not cancel again
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GeneratorFixture, MissingProgram)
{
    // A second generator is needed because SetUp has already given the fixture's own one a
    // program. It reports into the same records, so Errors() works for it too.
    TZQMSliceScoutImageGenerator other(&manager);
    other.OnError = [this](TZQMSliceScoutImageGenerator*, TRQError& e) { records.push_back(e); };
    other.SetExecutableName("");
    CSafePtr<CImage> image;
    EXPECT_FALSE(other.Generate(panorama, recoXml, CSafePtr<CXmlTreeNode>(), image));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].ErrorMessage.Function, "InitializeDll");
    EXPECT_EQ(Errors()[0].ErrorMessage.Details, "Dll could not be loaded.\r\nFilename=\"\"");
    // A null series must be refused with false; what is reported for it is not checked.
    EXPECT_FALSE(other.Generate(CSafePtr<CImageSeries>(), recoXml, CSafePtr<CXmlTreeNode>(), image));
}

}  // namespace
