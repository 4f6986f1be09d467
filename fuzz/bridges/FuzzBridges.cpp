// libFuzzer harness of what outside programs hand the bridges: the VDDS
// registration file VDDS_MMI.INI and the command files with the imaging
// program's answers, the practice-management bridge file with its
// redirections, the parameter text a practice-management program passes,
// and the program's command line (the input split at line ends).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridges/IniFile.h"
#include "bridges/PmsInfo.h"
#include "bridges/VDDSConfigFileManager.h"
#include "shell/CommandLine.h"

#include "d32/LoaderFuzz.h"

namespace {

// Built on the first call and kept for the life of the process. The process id in the name keeps
// parallel fuzzing processes from overwriting each other's files; an unset or empty TMPDIR falls
// back to /tmp.
const std::string& BridgeFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_bridgefuzz_" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void MakeSeeds(const std::string& folder)
{
    // BVS2 names its section in lower case while the section itself is in capitals, and the name
    // holds a byte that is not valid UTF-8, so both cases are in the corpus from the start.
    loaderfuzz::WriteSeed(folder, "mmi.ini",
                          "[BVS]\r\nBVS1=IPS1\r\nBVS2=ips2\r\n[IPS1]\r\nNAME=Imaging caf\xE9\r\nVERSION=2.1\r\n"
                          "STAGE1=1\r\nSTAGE4=J\r\nPVSLIMIT=20\r\nSUPPORTNEWTYPES=RX;FOTO;\r\n"
                          "MMOPATIENT=/opt/x/ips;3;PATIENT\r\nMMOIMAGES=ips.exe\r\n[IPS2]\r\nNAME=Two\r\n"
                          "[IDSERVER]\r\nPROGRAM=ids\r\n[PVS]\r\nNAME=Practice\r\n");
    // COUNT announces two images, but only img1 has a section; ID2 points at one that does not
    // exist.
    loaderfuzz::WriteSeed(folder, "answer.ini",
                          "[PATIENT]\r\nPVSNAME=Practice\r\nPATID=12\r\nNAME=Doe\r\nVORNAME=Jane\r\n"
                          "GEBDAT=19700102\r\n[RESULT]\r\nERRORTEXT=none\r\nRESULT=0\r\n[MMOIDS]\r\nCOUNT=2\r\n"
                          "ID1=img1\r\nID2=img2\r\n[img1]\r\nDATE=20260101\r\nTIME=12:30\r\nTYPE=RX\r\n"
                          "PATH=/tmp/a.dcm\r\nPATH1=/tmp/b.dcm\r\n");
    loaderfuzz::WriteSeed(folder, "bridge.ini",
                          "[PracticeManagementInterface]\nUSE_PRACTICE_MANAGEMENT=1\nCLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=0\n"
                          "PATID=4711\nPATLNAME=M\xFCller\nPATFNAME=Jo\nPATBD=31.12.1999\nPATSEX=F\n"
                          "BRIDGEFILE_LOCATION_OVERRIDE=0\n");
    loaderfuzz::WriteSeed(folder, "eagle.txt", "4711;Doe;Jane;M;01/02/1970;Street 1;City;;;555\n");
    // The last -p has no value, and the final line end makes Lines add an empty argument after it.
    loaderfuzz::WriteSeed(folder, "cmdline.txt", "-p/tmp/images\n-m*.dcm\n-r\n-x\n-p\n");
}

// Cuts at each line feed and drops it; a carriage return stays in the line. Empty text gives one
// empty line, and "-r\n-x\n" gives "-r", "-x" and "".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test includes equality because start equals the size after a trailing line feed; find
    // then fails, substr returns an empty string and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Expects the registration file in the folder and the command file to be written already. Return
// values are ignored, so a refused input simply goes on to the next reader.
void ReadVdds(const std::string& folder, const std::string& commandFile)
{
    TRQVDDSConfigFileManager manager(folder);
    TRQVDDSIPSInfoVector list;
    (void)manager.GetIPSList(list);
    // Looks up each listed id again, so that ids taken from the input also go through the single
    // lookup.
    for (const TRQVDDSIPSInfo& info : list) {
        TRQVDDSIPSInfo one;
        (void)manager.GetIPSInfo(info.Id, one);
    }
    std::string idServer;
    (void)manager.GetIdServer(idServer);
    (void)manager.GetPMSName();
    bool ready = false;
    (void)manager.IsResultReady(commandFile, ready);
    TRQVDDSResult result;
    (void)manager.ReadPatientResult(commandFile, result);
    TRQVDDSImageInfoVector images;
    (void)manager.ReadImageInfos(commandFile, images);
    (void)manager.ReadImagePaths(commandFile, images);
}

// Takes a loaded file through XML into a second object and compares the two. The outcome of the
// comparison is dropped: a difference does not stop the fuzzer, only a crash or a sanitizer report
// does.
void ReadBridgeFile(const std::string& folder, const std::string& file)
{
    TRQPmsInfo info(TRQBridgeFolders{folder});
    info.BridgeFileName = file;
    if (info.Load()) {
        (void)info.GetFieldMap();
        const std::string xml = info.GetXml();
        TRQPmsInfo copy(TRQBridgeFolders{folder});
        copy.SetXml(xml);
        (void)copy.IsEqual(info);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with the explicit size, so zero bytes inside the input do not cut the text short.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& folder = BridgeFolder();
    // The same bytes as the registration file, a command file and two bridge
    // files, so that a redirection to the second one is followed.
    const std::string mmi = folder + "/VDDS_MMI.INI";
    const std::string command = folder + "/command.ini";
    const std::string bridge = folder + "/bridge.ini";
    const std::string second = folder + "/second.ini";
    // All four files are rewritten for each input, so nothing from the previous one is left in
    // them. If a write fails, the input is skipped instead of being run against stale files.
    for (const std::string* path : {&mmi, &command, &bridge, &second})
        if (!loaderfuzz::WriteBytes(*path, data, size)) return 0;

    // A bridge file that redirects to the input, which may redirect on.
    const std::string redirecting = folder + "/redirecting.ini";
    // This head is fixed and does not depend on the input, so the redirection is present even when
    // the fuzzer's bytes hold no valid bridge file.
    const std::string head = "[PracticeManagementInterface]\nBRIDGEFILE_LOCATION_OVERRIDE=" + second + "\n";
    if (!loaderfuzz::WriteBytes(redirecting, head.data(), head.size())) return 0;

    ReadVdds(folder, command);
    ReadBridgeFile(folder, bridge);
    ReadBridgeFile(folder, redirecting);

    // Reads the command file once more through the plain INI reader, section by section, without
    // the meaning the bridges give to the keys.
    TRQIniFile ini(command);
    for (const std::string& section : ini.ReadSections()) (void)ini.ReadSectionValues(section);

    // This reader gets the input as text in memory, not through a file.
    TRQEaglePmsInfo eagle;
    eagle.EagleSoftData = text;
    if (eagle.Load()) (void)eagle.GetFieldMap();

    // Each line of the input stands for one argument, so arguments may hold spaces but no line
    // feed.
    TRQCommandLine line;
    (void)ParseCommandLine(Lines(text), line);
    return 0;
}
