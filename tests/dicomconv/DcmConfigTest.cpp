// The program's own DICOM settings: loading and saving, the stored export
// mappings, change notification and the dialog run.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "dicomconv/DcmConfig.h"
#include "settings/IniWrapper.h"

#include <unistd.h>

namespace {

struct TChange {
    TDcmConfigComponents components;
    TDcmConfigComponents custom;
};

class DcmConfigTest : public ::testing::Test {
protected:
    static std::filesystem::path Folder()
    {
        return std::filesystem::temp_directory_path() / ("ql-dcmconfig-" + std::to_string(::getpid()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Folder()); }
    void SetUp() override
    {
        static int counter = 0;
        std::filesystem::create_directories(Folder());
        // A settings path names the settings file, then the elements inside.
        section = (Folder() / ("settings" + std::to_string(++counter) + ".xml")).string() + "\\Settings\\Dicom";
        config.SetSettingsPath(section);
        config.OnChange = [this](TDcmConfig* sender, TDcmConfigComponents components, TDcmConfigComponents custom) {
            EXPECT_EQ(sender, &config);
            changes.push_back({components, custom});
        };
    }
    void Store(const std::string& key, const std::string& value)
    {
        GetIniWrapper(rqiwXml)->WriteString(section, key, value);
        SaveIniWrapper();
    }

    std::string section;
    TDcmConfig config;
    std::vector<TChange> changes;
};

std::string Mapping(const char* modality, const char* name)
{
    return std::string("<modality_export_mapping modality=\"") + modality + "\">" + name + "</modality_export_mapping>";
}


TEST_F(DcmConfigTest, DefaultsAndOneChangeAfterALoad)
{
    const TDcmExportType defaults[] = {1, 3, 1, 5, 7, 1, 9, 9, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(config.GetModalityExportMapping(i), defaults[i]) << i;
    EXPECT_EQ(config.GetModalityExportMapping(9), 0);
    EXPECT_EQ(config.GetModalityExportMapping(-1), 0);

    ASSERT_TRUE(config.LoadSettings());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].components.Empty());
    EXPECT_EQ(changes[0].custom, TDcmConfigComponents({dccWorklist, dccStorage, dccPrint, dccStorageScp}));
    EXPECT_EQ(config.GetMaxPrintImageWidth(), 4095);
    EXPECT_TRUE(config.GetReqImgSizeOnFreeLayout());
    EXPECT_EQ(config.GetDateTimeSourceForStudies(), dsdScheduledProcedureStep);

    TDcmConfig unset;
    int fired = 0;
    unset.OnChange = [&fired](TDcmConfig*, TDcmConfigComponents, TDcmConfigComponents) { ++fired; };
    EXPECT_FALSE(unset.LoadSettings());
    EXPECT_FALSE(unset.SaveSettings());
    EXPECT_EQ(fired, 0);
}

TEST_F(DcmConfigTest, StoredMappingsKeepOnlyOfferedTypesAndTheLaterElementWins)
{
    Store("modality_export_mappings", "<modality_export_mappings>" + Mapping("intra", "SCMFColor") +
                                          Mapping("PANORAMA", "DXProc") + Mapping("panorama", "dxpres") +
                                          Mapping("nonsense", "DXProc") + Mapping("cephalo", "nothing") +
                                          "</modality_export_mappings>");
    ASSERT_TRUE(config.LoadSettings());
    EXPECT_EQ(config.GetModalityExportMapping(3), 5);  // not offered for intra: default IOProc stays
    EXPECT_EQ(config.GetModalityExportMapping(1), MappingNameToExportType("DXPres"));
    EXPECT_EQ(config.GetModalityExportMapping(2), 1);

    config.ModalityExportMappingsFromXml("<not xml");
    EXPECT_EQ(config.GetModalityExportMapping(1), 3);
}

TEST_F(DcmConfigTest, DateSourceTexts)
{
    struct {
        const char* stored;
        TDcmStudyDateSource source;
    } cases[] = {{"CURRENT", dsdCurrent},
                 {"current", dsdCurrent},
                 {"sps", dsdScheduledProcedureStep},
                 {"", dsdScheduledProcedureStep},
                 {"later", dsdScheduledProcedureStep}};
    for (const auto& entry : cases) {
        Store("datetime_source_for_studies", entry.stored);
        ASSERT_TRUE(config.LoadSettings());
        EXPECT_EQ(config.GetDateTimeSourceForStudies(), entry.source) << entry.stored;
    }
    EXPECT_EQ(DcmStudyDateSourceToText(dsdNone), "");
    EXPECT_EQ(DcmStudyDateSourceToText(dsdCurrent), "current");
}

TEST_F(DcmConfigTest, SaveAndLoadRoundTrip)
{
    config.SetStoreImagesAfterSave(true);
    config.SetDeleteCommittedSeries(true);
    config.SetDeleteDelayAfterCommitment(720);
    config.SetCopyReqProcDescToStudyDesc(true);
    config.SetDateTimeSourceForStudies(dsdCurrent);
    config.SetModalityExportMapping(1, MappingNameToExportType("DXPres"));
    ASSERT_TRUE(config.SaveSettings());
    ASSERT_TRUE(SaveIniWrapper());

    TDcmConfig other;
    other.SetSettingsPath(section);
    ASSERT_TRUE(other.LoadSettings());
    EXPECT_TRUE(other.GetStoreImagesAfterSave());
    EXPECT_TRUE(other.GetDeleteCommittedSeries());
    EXPECT_EQ(other.GetDeleteDelayAfterCommitment(), 720);
    EXPECT_TRUE(other.GetCopyReqProcDescToStudyDesc());
    EXPECT_FALSE(other.GetCopySchedProcStepDescToStudyDesc());
    EXPECT_EQ(other.GetDateTimeSourceForStudies(), dsdCurrent);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(other.GetModalityExportMapping(i), config.GetModalityExportMapping(i)) << i;
}

TEST_F(DcmConfigTest, MappingsWithoutAnyEntryStoreAnEmptyText)
{
    const std::string stored = config.ModalityExportMappingsToXml();
    EXPECT_NE(stored.find("<modality_export_mapping modality=\"panorama\">PXProc</modality_export_mapping>"),
              std::string::npos);
    EXPECT_EQ(stored.find("modality=\"none\""), std::string::npos);
    for (int i = 0; i < 9; ++i)
        config.SetModalityExportMapping(i, 0);
    EXPECT_EQ(config.ModalityExportMappingsToXml(), "");
}

TEST_F(DcmConfigTest, SettersMarkTheirGroupOnlyOnAChange)
{
    config.SetStoreImagesAfterSave(false);
    EXPECT_TRUE(changes.empty());
    config.SetStoreImagesAfterSave(true);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].custom, TDcmConfigComponents({dccStorage}));
    EXPECT_TRUE(changes[0].components.Empty());

    changes.clear();
    config.BeginUpdate();
    config.SetCopySchedProcStepDescToStudyDesc(true);
    config.SetModalityExportMapping(4, 8);
    config.SetModalityExportMapping(12, 8);
    config.AddChangedComponents({dccPrint});
    EXPECT_TRUE(changes.empty());
    config.EndUpdate();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].custom, TDcmConfigComponents({dccWorklist, dccSopClasses}));
    EXPECT_EQ(changes[0].components, TDcmConfigComponents({dccPrint}));
    config.EndUpdate();
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(DcmConfigTest, ExecuteRunsTheDialogOnceAndSavesOnOk)
{
    std::vector<std::string> events;
    config.OnBusyStart = [&events](TDcmConfig*) { events.push_back("start"); };
    config.OnBusyEnd = [&events](TDcmConfig*) { events.push_back("end"); };
    config.SetWorklistServiceSource([](std::string& title, std::string& host, int& port) {
        title = "WLSCP";
        host = "localhost";
        port = 104;
        return true;
    });
    bool nestedResult = true;
    config.SetDialogRunner([&](TDcmConfig& shown) {
        nestedResult = shown.Execute();
        shown.SetBusy(false);
        shown.SetStoreImagesAfterSave(true);
        return true;
    });
    EXPECT_TRUE(config.Execute());
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    ASSERT_EQ(config.GetApplications().size(), 1u);
    EXPECT_EQ(config.GetApplications()[0].Port, 104);
    ASSERT_TRUE(SaveIniWrapper());
    bool stored = false;
    GetIniWrapper(rqiwXml)->ReadBool(section, "store_images_after_save", stored, false);
    EXPECT_TRUE(stored);

    events.clear();
    config.SetDialogRunner([](TDcmConfig&) -> bool { throw std::runtime_error("no screen"); });
    EXPECT_FALSE(config.Execute());
    EXPECT_EQ(events, (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(config.IsBusy());
}

TEST_F(DcmConfigTest, ErrorsGoToTheHandlerOrNowhere)
{
    TRQError error("bad", 2, "TFormDcmConfig", "ApplySettings", "", false);
    config.ReportError(&error);
    TRQError* seen = nullptr;
    config.OnError = [&seen](TDcmConfig*, TRQError* e) { seen = e; };
    config.ReportError(&error);
    EXPECT_EQ(seen, &error);
}

}  // namespace
