// libFuzzer harness of the DICOM configuration in the settings file: the
// network settings and configuration pages (titles, nodes, ports, the
// storage SCP, the retired command elements), their checks on Apply, and the
// program's own DICOM settings with the export type of each image type.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dicomconv/DcmConfig.h"
#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmNetConfigPages.h"
#include "dicomnet/DcmNetServicesConfig.h"
#include "settings/IniWrapper.h"

#include "d32/LoaderFuzz.h"

namespace {

// Appended to the file's path, so one string names both the file and the place in it. The seeds
// written by hand nest their values in Settings and Dicom to match.
const std::string kSection = "\\Settings\\Dicom";

// Built once and reused for every input. The process id keeps fuzzers running side by side off
// each other's file, and an unset or empty TMPDIR falls back to /tmp.
const std::string& SettingsFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_dcmconfigfuzz_" + std::to_string(getpid()) + ".xml";
    }();
    return path;
}

void MakeSeeds(const std::string& folder)
{
    // Must be the same name as the seed written next, since the store then fills that file in
    // place, starting from an empty root element.
    const std::string file = folder + "/written.tmp";
    loaderfuzz::WriteSeed(folder, "written.tmp", "<Settings/>");
    {
        TRQXmlIniWrapper store;
        TDcmNetPageSettings pages;
        pages.Net.AETitle = "SEED_AE";
        pages.Net.StorageNodes = {{"PACS", "127.0.0.1", 11112}, {"ARCHIVE", "archive.local", 104}};
        pages.Net.QueryRetrieveNode = {"QR", "qr.local", 4242};
        pages.Net.PrintNode = {"PRINT", "printer", 10400};
        pages.Net.VerificationNodes = {{"ECHO", "::1", 1}};
        pages.Net.StorageScpPort = 11113;
        pages.Net.StorageScpFolder = "/tmp/scp";
        pages.Net.CommitmentPort = 11114;
        pages.WorklistNode = {"WL", "wl.local", 107};
        pages.ItemVisibility = "HideOldStored";
        pages.SendInitiatorNameTag = "INIT";
        pages.DeleteDelayAfterCommitment = 720;
        SaveDcmNetPageSettings(store, file + kSection, pages);
        store.WriteString(file + kSection, "modality_export_mappings",
                          "<mappings><mapping type=\"0\">2</mapping><mapping type=\"8\">99</mapping></mappings>");
        store.WriteString(file + kSection, "datetime_source_for_studies", "current");
        store.CloseFile();
    }
    std::error_code error;
    // Renamed only after the store has closed the file, so no written.tmp stays among the seeds.
    // With the error code passed, a failed rename is ignored rather than thrown.
    std::filesystem::rename(file, folder + "/dicom_settings.xml", error);
    // Node list at the edges of its format: the highest port 65535, then 99999 and -1 outside the
    // range, an entry with only its separators, and an empty one between two semicolons. The title
    // is all blanks, and both listener ports are 104, so they collide.
    loaderfuzz::WriteSeed(folder, "nodes.xml",
                          "<Settings><Dicom><storage_nodes>A@h:1;B@[::1]:65535;@:;C@host:99999;;D@x:-1"
                          "</storage_nodes><timeout>-5</timeout><ae_title>                </ae_title>"
                          "<storage_scp_port>104</storage_scp_port><commitment_port>104</commitment_port>"
                          "</Dicom></Settings>");
}

void ReadPages(const std::string& section)
{
    TRQXmlIniWrapper store;
    // The load's result is dropped, so the calls below also run on whatever a failed load leaves
    // here.
    TDcmNetPageSettings pages;
    (void)LoadDcmNetPageSettings(store, section, pages);
    (void)NodesFromText(NodesToText(pages.Net.StorageNodes));
    (void)AutoDeleteItem(pages.DeleteCommittedSeries, pages.DeleteDelayAfterCommitment);
    (void)VisibilityItem(pages.ItemVisibility);

    TDcmNetServicesConfig config(store, section);
    (void)config.ReadRegistrySettings();
    (void)config.GetUseCommitment();
    std::string title, host;
    int port = 0;
    (void)config.GetWorklistServiceInfo(title, host, port);
    // The two pages with a listener port.
    (void)config.GetLocalPort(dccStorage);
    (void)config.GetLocalPort(dccStorageScp);
    TDcmNetConfigPages& model = config.Pages();
    model.OnError = [](TRQError&) {};
    // The edit itself changes no value, so what Apply gets to check still comes from the input.
    model.Change(dncGeneral, [](TDcmNetPageSettings&) {});
    (void)model.Apply();
}

void ReadProgramSettings(const std::string& section)
{
    TDcmConfig config;
    // The path has to be set before LoadSettings, which is given none itself.
    config.SetSettingsPath(section);
    config.OnError = [](TDcmConfig*, TRQError*) {};
    (void)config.LoadSettings();
    for (int type = 0; type < TDcmConfig::kMappingCount; ++type) (void)config.GetModalityExportMapping(type);
    (void)config.ModalityExportMappingsToXml();
    // The shared store keeps the file it read; forget it for the next input.
    if (auto* store = dynamic_cast<TRQXmlIniWrapper*>(GetIniWrapper(rqiwXml).Get())) store->CloseFile();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& file = SettingsFile();
    // The path is the same for each input, so going on after a failed write could read an earlier
    // input's settings.
    if (!loaderfuzz::WriteBytes(file, data, size)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadPages(file + kSection);
    ReadProgramSettings(file + kSection);
    (void)NodesFromText(text);
    (void)ParsePortNumber(text);
    (void)IsValidAETitle(text);
    // A fresh object with no settings path: the raw input reaches the mapping parser directly,
    // without having to be a valid settings file first.
    TDcmConfig mappings;
    mappings.ModalityExportMappingsFromXml(text);
    (void)mappings.ModalityExportMappingsToXml();
    return 0;
}
