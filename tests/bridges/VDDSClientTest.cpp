/*
 * Checks the client that exchanges patients and images with another program, the IPS, through INI
 * command files. SetUp registers a small test program as an IPS; the client writes a command file
 * to its VDDS folder, starts the program with it, waits for the answer and deletes the file.
 * Environment variables choose how that program behaves and where it logs the commands it got, and
 * the cases read those numbered logs back. A failed request returns a chain of messages that ends
 * with the request's own. Wait hooks replace the clock, the pauses or the whole waiting loop.
 */
#include "bridges/VDDSClient.h"
#include "bridges/qt/VDDSWaitBinding.h"

#include "TestFolder.h"

#include "database/Patient.h"
#include "platform/Registry.h"
#include "support/qt/QtTestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The chain of a result as text: earlier results oldest first, then the
// current message, joined by " | ".
std::string Chain(const TRQResult& r)
{
    std::string out;
    for (const TRQResult& p : r.PreviousResults) out += p.Text + " | ";
    return out + r.Text;
}

int CountFiles(const std::string& folder)
{
    int n = 0;
    // With the error code a missing folder counts as 0 instead of throwing, which matters where
    // the command folder was never created. Sub-folders are counted like files.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) (void)e, ++n;
    return n;
}

class VDDSClientTest : public ::testing::Test {
protected:
    CBridgeScratch Root;
    std::string MMIFolder, TempRoot, LogFolder;
    CPatient Patient;

    void SetUp() override
    {
        // The program-wide settings stay out of these cases: a temporary
        // folder configured for this user must not stand in for the one
        // the cases leave out.
        platform::SetRegistry(std::make_shared<platform::MemoryRegistry>());
        MMIFolder = Root.Path() + "/mmi";
        TempRoot = Root.Path() + "/tmp";
        LogFolder = Root.Path() + "/log";
        fs::create_directories(MMIFolder);
        fs::create_directories(TempRoot);
        fs::create_directories(LogFolder);
        // A started program inherits the environment, so this is how the log folder and the mode
        // reach it. A case that needs another mode has to set it before it sends.
        setenv("QL_VDDS_IPS_LOG", LogFolder.c_str(), 1);
        SetMode("ok");
        WriteMMI("");
        Patient.SetValue("patient_id", "P-17");
        Patient.SetValue("last_name", "Smith");
        Patient.SetValue("first_name", "Jo");
        Patient.SetValue("sex", "FEMALE");
        Patient.SetValue("date_of_birth", "1975-06-30");
        Patient.SetValue("city", "Town");
    }
    void TearDown() override
    {
        // The registry and the environment belong to the whole process and would carry over into
        // later tests; the folders go with Root.
        platform::SetRegistry(nullptr);
        unsetenv("QL_VDDS_IPS_LOG");
        unsetenv("QL_VDDS_IPS_MODE");
        unsetenv("QL_VDDS_IPS_OUTSIDE");
    }
    static void SetMode(const char* mode) { setenv("QL_VDDS_IPS_MODE", mode, 1); }

    // Registers the stand-in as IPS "STANDIN" with every module; extra lines
    // go into its section.
    void WriteMMI(const std::string& extra)
    {
        const std::string p = QL_VDDS_IPS_PATH;
        // The extra text lands inside the [STANDIN] section and has to end with its own line
        // break, because [PVS] follows directly. IDSERVER is padded with blanks, and the command
        // must carry plain "ids".
        Root.Write("mmi/VDDS_MMI.INI", "[BVS]\r\nNAME1=STANDIN\r\n[STANDIN]\r\nNAME=Stand-in\r\nSUPPORTSELECT=0\r\n"
                                       "PATDATIMPORT=" + p + "\r\nMMOINFEXPORT=" + p + "\r\nMMOEXPORT=" + p + "\r\n" +
                                           extra + "[PVS]\r\nIDSERVER= ids \r\n");
    }
    // The logs are numbered from 1, one for each start of the program within a case.
    std::string Logged(int n) { return LogFolder + "/" + std::to_string(n) + ".ini"; }
    std::string CommandFolder() { return TempRoot + "/VDDS"; }
};

TEST_F(VDDSClientTest, SendPatientStartsTheModuleWithTheCommandFileAndDeletesIt)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    client.PracticeNumber = "PR1";
    // The name is given in lower case. The lookup ignores case, and the command then carries the
    // registered spelling STANDIN.
    TRQResult r = client.SendPatientInfo("standin", Patient);
    ASSERT_TRUE(r.Succeeded()) << Chain(r);
    EXPECT_EQ(Root.Read(LogFolder + "/1.argc"), "2");  // program and command file only
    TRQIniFile sent(Logged(1));
    EXPECT_EQ(sent.ReadString("PATIENT", "PVS", ""), client.GetConfigFileManager().GetPMSName());
    EXPECT_EQ(sent.ReadString("PATIENT", "BVS", ""), "STANDIN");
    EXPECT_EQ(sent.ReadString("PATIENT", "FROMPVS", ""), "ids");
    EXPECT_EQ(sent.ReadString("PATIENT", "PRXNR", ""), "PR1");
    EXPECT_EQ(sent.ReadString("PATIENT", "PATID", ""), "P-17");
    EXPECT_EQ(sent.ReadString("PATIENT", "LASTNAME", ""), "Smith");
    EXPECT_EQ(sent.ReadString("PATIENT", "SEX", ""), "W");
    EXPECT_EQ(sent.ReadString("PATIENT", "BIRTHDAY", ""), "19750630");
    EXPECT_EQ(sent.ReadString("PATIENT", "MAKEMMOS", ""), "0");
    EXPECT_EQ(sent.ReadString("PATIENT", "INFO", ""), "1");
    EXPECT_EQ(CountFiles(CommandFolder()), 0);
    // The command files hold patient data, so the folder must be open to its owner only. The mask
    // leaves just the read, write and execute bits for the comparison.
    EXPECT_EQ((fs::status(CommandFolder()).permissions() & fs::perms::all), fs::perms::owner_all);
}

TEST_F(VDDSClientTest, UnknownIpsWritesNothingAndNamesTheIps)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    TRQResult r = client.SendPatientInfo("Nobody", Patient);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Text, "Patient could not be sent to another application. Application may not be configured correctly.");
    EXPECT_EQ(r.Details, std::vector<std::string>{"IPS: Nobody"});
    // The unknown name is refused before any inner step has set an error, so there is one message
    // and no chain.
    EXPECT_TRUE(r.PreviousResults.empty());
    EXPECT_EQ(CountFiles(LogFolder), 0);
    // Starts with two records, so the empty list below shows that it is cleared even when the
    // request fails.
    TRQVDDSImageInfoVector list(2);
    r = client.RetrieveImageInfos("Nobody", list, Patient);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(r.Text, "Image descriptions could not be retrieved from another application. Application may not be "
                      "configured correctly.");
    r = client.RetrieveImagePaths("Nobody", list);
    EXPECT_EQ(r.Method, "TRQVDDSPMS::RetrieveImagePaths");
}

TEST_F(VDDSClientTest, ErrorLevelBecomesAChainOfMessages)
{
    SetMode("error5");
    TRQVDDSPMS client(MMIFolder, TempRoot);
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    // Reads from cause to effect: the innermost step sets its error first, and each step around it
    // adds its own message on top.
    EXPECT_EQ(Chain(r), "Error code 5. Disk full | IPS reported an error. | Patient transfer failed. | "
                        "Patient could not be sent to another application.");
    EXPECT_EQ(r.Method, "TRQVDDSPMS::SendPatientInfo");
    EXPECT_EQ(r.SourceFile, TRQVDDSPMS::SourceFile);
    EXPECT_EQ(CountFiles(CommandFolder()), 0);

    // The error level of an image description answer (section PATID) counts too.
    TRQVDDSImageInfoVector list;
    r = client.RetrieveImageInfos("STANDIN", list, Patient);
    EXPECT_EQ(Chain(r), "Error code 5. Disk full | IPS reported an error. | Image description export failed. | "
                        "Image descriptions could not be retrieved from another application.");
}

TEST_F(VDDSClientTest, SilentIpsTimesOutOnTheInjectedClockAndTheFileStillGoes)
{
    SetMode("never");
    TRQVDDSPMS client(MMIFolder, TempRoot);
    std::int64_t now = 1000;
    int pauses = 0;
    // The first hook is the clock, the second the pause, which returns false to cancel. This pause
    // moves the fake clock forward, so the full time-out passes without real waiting.
    client.SetWaitHooks({[&] { return now; }, [&](int ms) {
                             now += ms;
                             ++pauses;
                             return true;
                         }});
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    EXPECT_EQ(Chain(r), "Time out. IPS does not respond. | Patient transfer failed. | "
                        "Patient could not be sent to another application.");
    // The fake clock moves only inside the pause, so the number of pauses is the time-out divided
    // by the poll interval. Its start at 1000 also shows that elapsed time is measured, not the
    // clock value itself.
    EXPECT_EQ(pauses, TRQVDDSPMS::CommandTimeoutMs / TRQVDDSPMS::PollIntervalMs);
    EXPECT_EQ(CountFiles(CommandFolder()), 0);
}

TEST_F(VDDSClientTest, CancelledWaitStopsTheRequest)
{
    SetMode("never");
    TRQVDDSPMS client(MMIFolder, TempRoot);
    int pauses = 0;
    // The first two pauses return true and the third returns false, since 3 < 3 does not hold; the
    // wait must end right there.
    client.SetWaitHooks({nullptr, [&](int) { return ++pauses < 3; }});
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(Chain(r), "Cancelled. | Patient transfer failed. | Patient could not be sent to another application.");
    EXPECT_EQ(CountFiles(CommandFolder()), 0);
}

TEST_F(VDDSClientTest, WaitRunsAsProgressStepsThatCanBeCancelled)
{
    // A runner that walks the steps like the progress window does, and
    // records the positions it was given.
    std::vector<int> positions;
    std::string shownText;
    int cancelAfter = -1;
    // The step returns true as long as the wait has to go on and updates the position. The runner
    // returns true when the step has finished by itself and false when the user cancelled.
    auto runner = [&](const std::string& text, const std::function<bool(int&)>& step) {
        shownText = text;
        int position = 0;
        for (int turn = 0; step(position); ++turn) {
            positions.push_back(position);
            if (turn == cancelAfter) return false;
        }
        return true;
    };
    TRQVDDSPMS client(MMIFolder, TempRoot);
    client.SetWaitHooks({nullptr, nullptr, runner});
    ASSERT_TRUE(client.SendPatientInfo("STANDIN", Patient).Succeeded());
    EXPECT_EQ(shownText, QL_VDDS_IPS_PATH);

    SetMode("never");
    positions.clear();
    // Turns count from 0, so turns 0, 1 and 2 each record a position before the runner gives up,
    // which makes three.
    cancelAfter = 2;
    std::int64_t now = 0;
    client.SetWaitHooks({[&] { return now; },
                         [&](int ms) {
                             now += ms;
                             return true;
                         },
                         runner});
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    EXPECT_EQ(Chain(r), "Cancelled. | Patient transfer failed. | Patient could not be sent to another application.");
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(CountFiles(CommandFolder()), 0);

    // Not cancelled: the time-out still applies under the runner.
    cancelAfter = -1;
    positions.clear();
    r = client.SendPatientInfo("STANDIN", Patient);
    EXPECT_EQ(r.PreviousResults.at(0).Text, "Time out. IPS does not respond.");
    // The step that meets the time-out returns false, and its position is not recorded. That
    // leaves one position fewer than there are poll intervals in the time-out.
    ASSERT_EQ(positions.size() + 1, static_cast<std::size_t>(TRQVDDSPMS::CommandTimeoutMs / TRQVDDSPMS::PollIntervalMs));
    EXPECT_LE(positions.front(), 1);
    EXPECT_EQ(positions.back(), 100);  // the bar fills as the time-out nears
}

TEST_F(VDDSClientTest, ModuleFaultsAndRefusals)
{
    struct Case {
        const char* name;
        std::string extra;
        std::string chain;
    };
    // Each case must fail before the program is started: a path that does not exist, a module with
    // an event entry, a limit to a different PMS, and an empty import entry. In the last one the
    // empty value still counts as the first key and hides the valid path after it.
    const std::vector<Case> cases = {
        {"NotStartable", "PATDATIMPORT=/no/such/program\r\n",
         "/no/such/program could not be started. | Patient transfer failed. | "
         "Patient could not be sent to another application."},
        {"EventModule", "PATDATIMPORT_EVENT=IpsEvent\r\n",
         std::string(QL_VDDS_IPS_PATH) + " could not be started. | Patient transfer failed. | "
                                         "Patient could not be sent to another application."},
        {"PvsLimit", "PVSLIMIT=OTHER_PMS\r\n",
         "IPS only accepts patient information from OTHER_PMS. | Patient transfer failed. | "
         "Patient could not be sent to another application."},
        {"NoImport", "PATDATIMPORT=\r\n",
         "IPS does not support patient import. | Patient transfer failed. | "
         "Patient could not be sent to another application."},
    };
    for (const Case& c : cases) {
        // Keys earlier in the section win, so the case's lines go first.
        const std::string p = QL_VDDS_IPS_PATH;
        Root.Write("mmi/VDDS_MMI.INI", "[BVS]\r\nNAME1=STANDIN\r\n[STANDIN]\r\n" + c.extra + "PATDATIMPORT=" + p + "\r\n");
        TRQVDDSPMS client(MMIFolder, TempRoot);
        TRQResult r = client.SendPatientInfo("STANDIN", Patient);
        EXPECT_EQ(Chain(r), c.chain) << c.name;
        EXPECT_EQ(CountFiles(LogFolder), 0) << c.name << ": the stand-in must not have run";
        EXPECT_EQ(CountFiles(CommandFolder()), 0) << c.name;
    }
}

TEST_F(VDDSClientTest, TemporaryFolderMissingOrNotConfigured)
{
    Root.Write("file", "x");
    // The temporary root is a plain file here, so no command folder can exist below it.
    TRQVDDSPMS blocked(MMIFolder, Root.Path() + "/file");
    EXPECT_EQ(Chain(blocked.SendPatientInfo("STANDIN", Patient)),
              "Temporary path does not exist. | Patient transfer failed. | "
              "Patient could not be sent to another application.");
    TRQVDDSPMS unconfigured(MMIFolder, "");
    EXPECT_EQ(Chain(unconfigured.SendPatientInfo("STANDIN", Patient)),
              "Temporary path is not configured. | Patient transfer failed. | "
              "Patient could not be sent to another application.");
}

TEST_F(VDDSClientTest, FailedCommandWriteDeletesThePartialFile)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    int writes = 0;
    // The hook is asked before a written INI file is renamed into place, and false makes that
    // write fail. Writes 1 to 3 pass and the fourth fails, so a partly filled command file already
    // exists when the error occurs.
    TRQIniFile::SetBeforeRenameHook([&](const std::string&) { return ++writes < 4; });
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    // The hook is static and applies to every INI file. It has to go before other tests write, and
    // before the captured counter goes out of scope.
    TRQIniFile::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(Chain(r), "VDDS command file could not be created. | Patient transfer failed. | "
                        "Patient could not be sent to another application.");
    EXPECT_EQ(CountFiles(CommandFolder()), 0);
    EXPECT_EQ(CountFiles(LogFolder), 0);
}

TEST_F(VDDSClientTest, ImageDescriptionsThenPathsThenCleanUp)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    client.PracticeNumber = "PR1";
    TRQVDDSImageInfoVector list;
    TRQResult r = client.RetrieveImageInfos("STANDIN", list, Patient);
    ASSERT_TRUE(r.Succeeded()) << Chain(r);
    TRQIniFile sent(Logged(1));
    EXPECT_EQ(sent.ReadString("PATID", "PATID", ""), "P-17");
    EXPECT_EQ(sent.ReadString("PATID", "PRXNR", ""), "PR1");
    EXPECT_TRUE(sent.ValueExists("PATID", "DATE"));
    // MAKEMMOS belongs to the patient transfer and must not appear in a query for descriptions.
    EXPECT_FALSE(sent.ValueExists("PATID", "MAKEMMOS"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].MmoId, "id-1");
    EXPECT_EQ(list[1].TypeNr, 20);
    EXPECT_TRUE(fs::exists(list[0].ImageData));

    // Replaces ImageData in the same records. The paths of the files received first are then no
    // longer in the list, yet DeleteImageFiles must still remove those files.
    r = client.RetrieveImagePaths("STANDIN", list);
    ASSERT_TRUE(r.Succeeded()) << Chain(r);
    TRQIniFile pathsSent(Logged(2));
    // The case sets neither value, so 24 and 16 are what the client sends on its own.
    EXPECT_EQ(pathsSent.ReadString("MMOIDS", "COLORDEPTH", ""), "24");
    EXPECT_EQ(pathsSent.ReadString("MMOIDS", "GRAYSCALE", ""), "16");
    EXPECT_EQ(list[0].ImageData, CommandFolder() + "/id-1.raw");
    EXPECT_EQ(list[1].ImageData, CommandFolder() + "/id-2.raw");

    // The descriptions' first files plus the paths' files are all removed.
    EXPECT_TRUE(client.DeleteImageFiles(list));
    for (const char* name : {"id-1.raw", "id-2.raw", "thumb1.bmp", "thumb2.bmp"})
        EXPECT_FALSE(fs::exists(CommandFolder() + "/" + name)) << name;
}

TEST_F(VDDSClientTest, CountWithAMissingSectionGivesADefaultRecord)
{
    SetMode("count2one");
    TRQVDDSPMS client(MMIFolder, TempRoot);
    TRQVDDSImageInfoVector list;
    ASSERT_TRUE(client.RetrieveImageInfos("STANDIN", list, Patient).Succeeded());
    // The list takes its size from the announced count. The entry without a section stays as a new
    // record, with an empty id and the date at -1.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].MmoId.empty());
    EXPECT_EQ(list[1].Date, -1.0);
}

TEST_F(VDDSClientTest, MismatchedIdMeansTheAnswerCannotBeRead)
{
    SetMode("mismatch");
    TRQVDDSPMS client(MMIFolder, TempRoot);
    TRQVDDSImageInfoVector list(1);
    list[0].MmoId = "id-1";
    TRQResult r = client.RetrieveImagePaths("STANDIN", list);
    // An answer whose id does not match the requested one is rejected, so no path is attached to
    // the wrong image.
    EXPECT_EQ(Chain(r), "VDDS result file could not be read. | Image description export failed. | "
                        "Image paths could not be retrieved from another application.");
    EXPECT_TRUE(list[0].ImageData.empty());
}

TEST_F(VDDSClientTest, FilesOutsideTheCommandFolderAreNeverDeleted)
{
    SetMode("outside");
    const std::string outside = Root.Write("precious.dcm", "keep me");
    setenv("QL_VDDS_IPS_OUTSIDE", outside.c_str(), 1);
    TRQVDDSPMS client(MMIFolder, TempRoot);
    TRQVDDSImageInfoVector list;
    ASSERT_TRUE(client.RetrieveImageInfos("STANDIN", list, Patient).Succeeded());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].ImageData, outside);
    // False reports the file that was refused. It must not stop the loop, since the other file
    // still has to be deleted.
    EXPECT_FALSE(client.DeleteImageFiles(list));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(list[0].ImageData));  // the one inside went
}

TEST_F(VDDSClientTest, DeleteTempFileRules)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    // Creates the command folder, which the files and links below need.
    ASSERT_TRUE(client.ValidateTempPath().Succeeded());
    const std::string cmd = CommandFolder();
    const std::string outsideFile = Root.Write("outside.txt", "x");
    fs::create_directories(Root.Path() + "/outdir");
    Root.Write("outdir/a", "x");
    fs::create_directories(cmd + "/series/sub");
    Root.Write("tmp/VDDS/series/1.dcm", "x");
    Root.Write("tmp/VDDS/series/sub/2.dcm", "x");
    fs::create_symlink(outsideFile, cmd + "/link.dcm");
    fs::create_symlink(Root.Path() + "/outdir", cmd + "/linkdir");

    // These paths try different ways out of the command folder: an outside file, an outside
    // folder, ".." steps, a link to a file, a path through a linked folder, and the folder itself
    // with and without a trailing slash. Comparing the start of the text would accept all but the
    // first two, so links and dots have to be taken into account.
    EXPECT_FALSE(client.DeleteTempFile(outsideFile));
    EXPECT_FALSE(client.DeleteTempFile(Root.Path() + "/outdir"));
    EXPECT_FALSE(client.DeleteTempFile(cmd + "/../../outside.txt"));
    EXPECT_FALSE(client.DeleteTempFile(cmd + "/link.dcm"));
    EXPECT_FALSE(client.DeleteTempFile(cmd + "/linkdir/a"));
    EXPECT_FALSE(client.DeleteTempFile(cmd));
    EXPECT_FALSE(client.DeleteTempFile(cmd + "/"));
    EXPECT_TRUE(fs::exists(outsideFile));
    EXPECT_TRUE(fs::exists(Root.Path() + "/outdir/a"));
    EXPECT_TRUE(fs::exists(cmd));
    // A received folder loses its plain files; a sub-folder keeps it standing.
    EXPECT_FALSE(client.DeleteTempFile(cmd + "/series"));
    EXPECT_FALSE(fs::exists(cmd + "/series/1.dcm"));
    EXPECT_TRUE(fs::exists(cmd + "/series/sub/2.dcm"));
    // A file that is already gone counts as deleted.
    EXPECT_TRUE(client.DeleteTempFile(cmd + "/gone.dcm"));

    client.DeleteTempFiles = false;
    const std::string kept = Root.Write("tmp/VDDS/kept.dcm", "x");
    // With deletion switched off the call still returns true, so callers do not take a kept file
    // for a failure.
    EXPECT_TRUE(client.DeleteTempFile(kept));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(VDDSClientTest, PatientValuesAreMapped)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    struct Case {
        const char* sex;
        const char* birth;
        int expectedSex;
        bool validBirth;
    };
    // Letter case does not matter for the sex, and an unknown word gives 0. Month 13 and an empty
    // text both leave the birthday at -1.
    for (const Case& c : {Case{"MALE", "1975-06-30", 1, true}, Case{"female", "1975-13-01", 2, false},
                          Case{"other", "", 0, false}}) {
        CPatient p;
        p.SetValue("sex", c.sex);
        p.SetValue("date_of_birth", c.birth);
        p.SetValue("middle_initials", "Q");
        p.SetValue("email1", "e@x");
        TRQVDDSPatientInfo info;
        // Set beforehand to show that filling resets a field for which the patient gives no value.
        info.Salutation = 3;
        client.FillPatientInfo(info, p);
        EXPECT_EQ(info.Sex, c.expectedSex) << c.sex;
        EXPECT_EQ(info.Birthday > 0, c.validBirth) << c.birth;
        if (!c.validBirth) { EXPECT_EQ(info.Birthday, -1.0); }
        EXPECT_EQ(info.MiddleName, "Q");
        EXPECT_EQ(info.Email, "e@x");
        EXPECT_EQ(info.Salutation, 0);
    }
}

TEST_F(VDDSClientTest, CommandFileNamesAreFreshGuids)
{
    TRQVDDSPMS client(MMIFolder, TempRoot);
    ASSERT_TRUE(client.ValidateTempPath().Succeeded());
    std::string a = client.MakeCommandFileName(), b = client.MakeCommandFileName();
    EXPECT_NE(a, b);
    // Cutting by length works because TempPath ends with its separator. What remains is 36
    // characters of GUID plus the 4 of ".ini", 40 in all.
    std::string name = a.substr(client.TempPath.size());
    ASSERT_EQ(name.size(), 40u);
    EXPECT_EQ(name.substr(36), ".ini");
    for (int i : {8, 13, 18, 23}) EXPECT_EQ(name[i], '-');
    for (char ch : name.substr(0, 36)) EXPECT_TRUE(ch == '-' || std::isdigit(ch) || (ch >= 'a' && ch <= 'f'));
}

TEST_F(VDDSClientTest, ProgressWindowWaitsForTheAnswerAndItsCancelStopsTheWait)
{
    // Only this case opens a window, so the application is set up here and not in the fixture.
    qttest::EnsureQtApplication();
    TRQVDDSPMS client(MMIFolder, TempRoot);
    BindVDDSWaitToProgressWindow(client);
    // In this mode an answer arrives, so the window must close by itself without a click.
    ASSERT_TRUE(client.SendPatientInfo("STANDIN", Patient).Succeeded());

    SetMode("never");
    bool clicked = false;
    // Finds the button by its caption and skips it while disabled. The clicked flag proves that
    // the wait ended through this click.
    qttest::ModalDialogDriver driver(
        [&](QWidget* modal) {
            for (QPushButton* button : modal->findChildren<QPushButton*>()) {
                if (button->text().contains("Cancel") && button->isEnabled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                    return;
                }
            }
        },
        20000);
    TRQResult r = client.SendPatientInfo("STANDIN", Patient);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Chain(r), "Cancelled. | Patient transfer failed. | Patient could not be sent to another application.");
    EXPECT_EQ(CountFiles(CommandFolder()), 0);
}

}  // namespace
