#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dicomnet/ServiceProgramRestart.h"
#include "PeerProcess.h"

#ifdef QL_DICOMNET_WITH_QT
#include "dicomconv/DcmConfig.h"
#include "dicomnet/qt/DcmNetConfigPage.h"
#include "settings/IniWrapper.h"
#include "support/qt/QtTestSupport.h"
#endif

namespace fs = std::filesystem;

namespace {

// A copy of the stand-in under the service program's name in its own folder.
class StandIn {
public:
    StandIn(const std::string& folder, const std::string& name, bool ignoreExit)
    {
        fs::create_directories(folder);
        Program.Path = (fs::path(folder) / name).string();
        fs::copy_file(QL_DICOMNET_STANDIN, Program.Path, fs::copy_options::overwrite_existing);
        fs::permissions(Program.Path, fs::perms::owner_all);
        if (ignoreExit)
            std::ofstream(Program.Path + ".ignore") << "1";
    }
    ~StandIn()
    {
        for (pid_t pid : FindProgramProcesses(Program.Path))
            CloseOrTerminateProcess(pid, 500);
    }
    pid_t Start()
    {
        const pid_t pid = StartServiceProgram(Program, {});
        for (int i = 0; i < 18000 && FindProgramProcesses(Program.Path).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Wait until it wrote its pid, so that "exit" finds it.
        for (int i = 0; i < 18000 && !fs::exists(Program.Path + ".pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }
    TServiceProgram Program;
};

TEST(ServiceProgramRestart, AProgramThatEndsOnExitIsStartedAgain)
{
    peertest::TempFolder folder;
    StandIn telvor(folder.Path + "/a", "Telvor", false);
    const pid_t first = telvor.Start();
    ASSERT_TRUE(IsProcessRunning(first));
    int polls = 0;
    EXPECT_TRUE(RestartProgram(telvor.Program, 50, 40, [&] { ++polls; }));
    EXPECT_GT(polls, 0);
    EXPECT_FALSE(IsProcessRunning(first));
    const auto now = FindProgramProcesses(telvor.Program.Path);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], first);
}

TEST(ServiceProgramRestart, AProgramThatIgnoresExitIsTerminatedThenStarted)
{
    peertest::TempFolder folder;
    StandIn fendrel(folder.Path + "/b", "Fendrel", true);
    const pid_t first = fendrel.Start();
    ASSERT_TRUE(IsProcessRunning(first));
    EXPECT_TRUE(RestartProgram(fendrel.Program, 20, 100));
    EXPECT_FALSE(IsProcessRunning(first));
    EXPECT_EQ(FindProgramProcesses(fendrel.Program.Path).size(), 1u);
}

TEST(ServiceProgramRestart, AnAbsentProgramIsNotStartedAndASameNamedImpostorIsLeftAlone)
{
    peertest::TempFolder folder;
    StandIn configured(folder.Path + "/service", "Ombrik", false);
    StandIn impostor(folder.Path + "/elsewhere", "Ombrik", false);
    const pid_t impostorPid = impostor.Start();
    ASSERT_TRUE(IsProcessRunning(impostorPid));
    // The configured program does not run: nothing is started, and the
    // impostor with the same base name is neither asked nor ended.
    EXPECT_FALSE(RestartProgram(configured.Program, 20, 5));
    EXPECT_TRUE(FindProgramProcesses(configured.Program.Path).empty());
    EXPECT_TRUE(IsProcessRunning(impostorPid));
    // A program whose file is missing is not found either.
    TServiceProgram missing{folder.Path + "/none/Marvex", {}};
    EXPECT_FALSE(RestartProgram(missing, 20, 5));
    // A relative path is never started.
    EXPECT_EQ(StartServiceProgram(TServiceProgram{"Marvex", {}}, {}), -1);
}

#ifdef QL_DICOMNET_WITH_QT
// The DICOM settings dialog restarts the programs that the configuration's
// settings name, and no other.
TEST(ServiceProgramRestart, TheSettingsDialogRestartsTheProgramTheSettingsName)
{
    qttest::EnsureQtApplication();
    peertest::TempFolder folder;
    StandIn telvor(folder.Path + "/storage", "Telvor", false);
    TDcmConfig config;
    const std::string section = folder.Path + "/settings.xml\\Settings\\Dicom";
    config.SetSettingsPath(section);
    GetIniWrapper(rqiwXml)->WriteString(section, "storage_program", telvor.Program.Path);
    ASSERT_TRUE(SaveIniWrapper());
    UseDcmNetPagesInConfigDialog(config);
    const TDcmConfig::TServiceProgramRestart& restart = config.GetServiceProgramRestart();
    ASSERT_TRUE(static_cast<bool>(restart));
    const pid_t first = telvor.Start();
    ASSERT_TRUE(IsProcessRunning(first));
    EXPECT_TRUE(restart("Telvor.exe", 50, 40));
    EXPECT_FALSE(IsProcessRunning(first));
    EXPECT_EQ(FindProgramProcesses(telvor.Program.Path).size(), 1u);
    // A program the settings do not name is not restarted.
    EXPECT_FALSE(restart("Fendrel.exe", 20, 5));
}
#endif

}  // namespace
