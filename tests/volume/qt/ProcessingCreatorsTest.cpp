// The full workstation's processing tools through the component container:
// created from the settings and handed to the form manager, used there with
// the stand-in programs; the viewer's empty creators leave them out.

#include "volume/qt/ProcessingCreators.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../ProcessingFixtures.h"
#include "../VolumeFixtures.h"
#include "container/RQComponentContainer.h"
#include "metadata/SeriesInfo.h"
#include "platform/Registry.h"
#include "settings/RQRegistry.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "volume/FiducialFinder.h"
#include "volume/RecoControl.h"
#include "volume/SliceScoutGenerator.h"
#include "volume/qt/FiducialDialogs.h"

using namespace volume_test;

namespace {

// Gives each test an empty container with a fresh state and collects the errors it raises. The
// tests build the form manager themselves, because the creators and settings have to be in place
// before that call.
struct ContainerFixture : ::testing::Test {
    StandInFolder folder;
    TRQComponentContainer container;
    CFakeArea area;
    // Copies in the order raised, so a test can tell by index which call reported what.
    std::vector<TRQError> errors;

    void SetUp() override
    {
        // Comes before the container is given its state, so a Qt application exists by the time a
        // test creates the form manager with its Qt tools.
        qttest::EnsureQtApplication();
        container.SetState(std::make_unique<TRQState>());
        // The errors; the runners' log records (type 3) are silent.
        container.OnError = [this](TRQComponentContainer*, TRQError& e) {
            if (e.ErrorMessage.Type == 2)
                errors.push_back(e);
        };
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so a later test would otherwise inherit this
        // case's folder.
        unsetenv("QUENTARLITE_CONFIG_DIR");
        // Drops the store opened in the case's folder. With the variable alone removed, that store
        // would stay current for later tests.
        platform::SetRegistry(nullptr);
    }
    // The section is appended to the root key path as it stands, so it is either empty or begins
    // with a backslash. A failed ASSERT inside this void helper leaves the helper alone; the
    // calling test goes on.
    void WriteSetting(const std::string& section, const std::string& name, const std::string& value)
    {
        TRQRegistry& registry = GetRQRegistry();
        ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine,
                                              registry.GetRootKeyPath(0) + section, name, value));
    }
};


// The creators are never set here, so the form manager is built with none and the ports stay null.
TEST_F(ContainerFixture, ViewerCreatesNoProcessingTools)
{
    container.CreateFormManager(&area, nullptr, nullptr);
    const TRQTomographyServices& tools = container.GetFormManager()->Tomography;
    EXPECT_EQ(tools.FiducialFinder, nullptr);
    EXPECT_EQ(tools.ManualFiducialFinder, nullptr);
    EXPECT_EQ(tools.FiducialEditor, nullptr);
    EXPECT_EQ(tools.SliceScoutGenerator, nullptr);
    EXPECT_EQ(tools.RecoQueue, nullptr);
    // The container's own accessor has to agree with the form manager's port, here on null.
    EXPECT_EQ(container.GetRecoQueue(), nullptr);
}

// The order matters throughout: configuration folder, settings and calibration files, creators,
// then the form manager. The later checks count errors cumulatively, so the tool calls cannot be
// reordered either.
TEST_F(ContainerFixture, FullWorkstationToolsRunThroughTheFormManagerPorts)
{
    ASSERT_EQ(setenv("QUENTARLITE_CONFIG_DIR", folder.folder.c_str(), 1), 0);
    // The store opens again in the case's folder, not the user's own.
    platform::SetRegistry(nullptr);
    // The base of the working folders: the finder's files are expected under
    // processing/FiducialSearch below it.
    WriteSetting("", "TempFolder", folder.Path("temp"));
    WriteSetting("\\FiducialSearch", "ExeName", folder.program);
    WriteSetting("\\SliceScoutImgGen", "ExeName", "");
    WriteSetting("\\GeometryCalibration", "DriveTableFileName", folder.Path("drive.table"));
    WriteSetting("\\GeometryCalibration", "CalibrationFileName", folder.Path("unit.xml"));
    std::ofstream(folder.Path("drive.table")) << "table";
    std::ofstream(folder.Path("unit.xml")) << "<calibration name=\"unit\"/>";

    // Has to precede CreateFormManager, which fills the tool ports; the viewer case shows what
    // comes out without it.
    SetProcessingCreators(container.Creators);
    container.CreateFormManager(&area, nullptr, nullptr);
    const TRQTomographyServices& tools = container.GetFormManager()->Tomography;
    // The ports are declared as interfaces, so the cast checks which class was really created.
    // ASSERT stops the test here, since the ports are dereferenced further down.
    ASSERT_NE(dynamic_cast<TZQMFiducialFinder*>(tools.FiducialFinder), nullptr);
    ASSERT_NE(dynamic_cast<TZQMSliceScoutImageGenerator*>(tools.SliceScoutGenerator), nullptr);
    ASSERT_NE(dynamic_cast<TZQMRecoControl*>(tools.RecoQueue), nullptr);
    ASSERT_NE(dynamic_cast<TZQMManualFiducialFinder*>(tools.ManualFiducialFinder), nullptr);
    ASSERT_NE(dynamic_cast<TZQMFiducialEditor*>(tools.FiducialEditor), nullptr);
    EXPECT_EQ(container.GetRecoQueue(), tools.RecoQueue);
    // The working folder already exists once the tools are created, before any search has run.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("temp/processing/FiducialSearch")));

    // The finder with the stand-in program: the calibration, then a search
    // (run without the progress window here) that stores a result.
    auto* finder = dynamic_cast<TZQMFiducialFinder*>(tools.FiducialFinder);
    finder->PollInterval = 20;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    SetSeriesModality(series->GetInfo(), static_cast<TRQImageType>(5));
    CSafePtr<CImage> image(new CImage(8, 8, 16, 2, CImage::TypeGrey));
    // The image is number 1 of 1, and the scripted result further down names image number 1 as
    // well.
    image->info->ParseXml("<image><device_data><Attribute name=\"number_in_series\">1</Attribute>"
                          "<Attribute name=\"series_image_count\">1</Attribute></device_data></image>",
                          true);
    series->AddImage(image);
    ASSERT_TRUE(tools.FiducialFinder->InitializeCalibrationData(series));
    // Ends in a slash because the result's file name is appended directly.
    const std::string work = folder.Path("temp/processing/FiducialSearch/");
    folder.Script("mlfRQMarkerDetector file " + work + "FiducialFinderResult.xml\n"
                  "<fiducial_search_result><image number=\"1\"><fiducial_error>0.25</fiducial_error>"
                  "</image></fiducial_search_result>\n.end\n");
    // Starts as false, so the true checked afterwards can come from nowhere but FindFiducials.
    bool changed = false;
    ASSERT_TRUE(tools.FiducialFinder->FindFiducials(changed, series));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(errors.empty());

    // The generator without a program: false, and its exact error reaches the container.
    CSafePtr<CImage> scout;
    CSafePtr<CImageSeries> panorama = MakeSeries(4, 4, 1, 1, Pattern);
    EXPECT_FALSE(tools.SliceScoutGenerator->Generate(panorama, series->GetInfo(), CSafePtr<CXmlTreeNode>(), scout));
    EXPECT_EQ(scout.Get(), nullptr);
    // Exactly one, as the list was empty after the search. ASSERT guards the indexing of errors[0]
    // below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Slice navigator image could not be created.");
    EXPECT_EQ(errors[0].ErrorMessage.Details, "Dll could not be loaded.\r\nFilename=\"\"");

    // No queue configured: not installed, and starting reports the missing control.
    EXPECT_EQ(tools.RecoQueue->GetControlState(), 0);
    EXPECT_FALSE(tools.RecoQueue->StartReconstruction("p", "s", "x"));
    // The list is not cleared between the tools: the generator's error stays at index 0 and the
    // queue's follows at 1.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].ErrorMessage.Details, "ActiveX control doesn't exist.");
}

}  // namespace
