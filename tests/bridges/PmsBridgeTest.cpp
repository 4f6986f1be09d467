#include "bridges/PmsBridge.h"

#include "TestFolder.h"

#include "bridges/IniFile.h"
#include "settings/DateTimeConv.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs the stand-in practice-management program and gives what it printed.
std::string PmsStandIn(std::vector<std::string> args)
{
    args.insert(args.begin(), QL_PMS_STANDIN_PATH);
    // Filled only after the program path has been inserted, since the insertion may move the
    // strings these pointers lead to.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return "<pipe>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, the read loop below would wait for ever.
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained; the other way round, a child with more output than
    // the pipe holds would block and never exit.
    if (rc == 0) waitpid(pid, &status, 0);
    // A failed run gives "<failed>", so it can't be mistaken for a successful one that printed
    // nothing.
    return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "<failed>";
}

class PmsBridgeTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration: the folders must come before the file
    // paths, and the paths before Bridge, which is built from them.
    CBridgeScratch WindowsFolder, CommonFolder;
    std::string WindowsFile = WindowsFolder.File("QUENTAR.ini");
    std::string CommonFile = CommonFolder.File("QUENTAR.ini");
    TRQPmsBridge Bridge{WindowsFile, CommonFile};
    TRQDateFormatSettings Saved;

    // What the events saw.
    TPatientPtr Existing;
    std::vector<std::string> Events;
    // The defaults of these switches let an update or an addition go through; a test changes only
    // the one it is about.
    int FormAnswer = TRQPmsBridge::mrYes;
    TRQPmsFieldMap FormCurrent, FormNext;
    bool LockGranted = true;
    bool AddSucceeds = true;
    TPatientPtr Opened;

    void SetUp() override
    {
        // The date format is shared by the whole process, and the bridge's reading of dates such
        // as 02/29/1980 depends on it. It is pinned here and put back in TearDown(), so other
        // tests see no change.
        Saved = GetDateFormatSettings();
        TRQDateFormatSettings pinned;
        pinned.ShortDateFormat = "mm/dd/yyyy";
        pinned.DateSeparator = '/';
        SetDateFormatSettings(pinned);
        Bridge.OnPatientExistQuery = [this](TRQPmsBridge*, const std::string& id, TPatientPtr& ret) {
            Events.push_back("exist:" + id);
            // Existing is null unless MakeExisting() ran, and null sends the bridge down the path
            // for a new patient. The id asked for is recorded but does not affect the answer.
            ret = Existing;
        };
        Bridge.OnLockPatient = [this](TRQPmsBridge*, TPatientPtr, bool& ok) {
            Events.push_back("lock");
            ok = LockGranted;
        };
        Bridge.OnUpdatePatient = [this](TRQPmsBridge*, TPatientPtr) { Events.push_back("update"); };
        Bridge.OnAddNewPatient = [this](TRQPmsBridge*, TPatientPtr, bool& ok) {
            Events.push_back("add");
            ok = AddSucceeds;
        };
        Bridge.OnOpenPatient = [this](TRQPmsBridge*, TPatientPtr p) {
            Events.push_back("open");
            Opened = p;
        };
        Bridge.OnUserCancelUpdate = [this](TRQPmsBridge*) { Events.push_back("cancel"); };
        Bridge.ShowConfirmForm = [this](const TRQPmsFieldMap& c, const TRQPmsFieldMap& n, const std::string&) {
            Events.push_back("form");
            FormCurrent = c;
            FormNext = n;
            return FormAnswer;
        };
        Bridge.ShowInformation = [this](const std::string& text) { Events.push_back("info:" + text); };
    }
    void TearDown() override { SetDateFormatSettings(Saved); }

    // The record has two ids: patient_id is the database's own, and third_party_sw_id is the one a
    // request names as PATID. TP-5 therefore refers to this patient.
    void MakeExisting()
    {
        Existing = TPatientPtr(new CPatient());
        Existing->SetValue("patient_id", "DB-1");
        Existing->SetValue("last_name", "Doe");
        Existing->SetValue("first_name", "John");
        Existing->SetValue("city", "Oldtown");
        Existing->SetValue("third_party_sw_id", "TP-5");
    }
    // Joins the events with commas, so one comparison checks which steps ran, how often and in
    // what order.
    std::string Events_() const
    {
        std::string s;
        for (const std::string& e : Events) s += (s.empty() ? "" : ",") + e;
        return s;
    }
    std::string ReadBack(const std::string& file, const char* section, const char* key)
    {
        return PmsStandIn({"read", file, section, key});
    }
};

TEST_F(PmsBridgeTest, NewPatientIsCreatedOpenedAndTheRequestCleared)
{
    // PATBD is given twice, and the birth date expected below is the first one's. The last name
    // holds the Windows-1252 byte FC, which must reach the patient as UTF-8.
    ASSERT_EQ(PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1",
                          "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=1", "PATID=TP-9", "PATLNAME=M\xfcller",
                          "PATFNAME=Ann", "PATBD=02/29/1980", "PATBD=not a date"}),
              "");
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_EQ(Events_(), "exist:TP-9,add,open");
    ASSERT_NE(Opened.Get(), nullptr);
    EXPECT_EQ(Opened->GetValue("last_name"), "M\xc3\xbcller");
    EXPECT_EQ(Opened->GetValue("date_of_birth"), "1980-02-29");
    EXPECT_EQ(Opened->GetValue("third_party_sw_id"), "TP-9");
    // The new record gets an id of its own, 17 characters long; the request's TP-9 goes to
    // third_party_sw_id instead.
    EXPECT_EQ(Opened->GetValue("patient_id").size(), 17u);
    EXPECT_EQ(ReadBack(WindowsFile, "PracticeManagementInterface", "USE_PRACTICE_MANAGEMENT"), "0");
    // Clearing overwrites the patient fields with "0" and leaves the keys in the file.
    EXPECT_EQ(ReadBack(WindowsFile, "PracticeManagementInterface", "PATLNAME"), "0");
    // The request is gone: a second call runs nothing.
    Events.clear();
    EXPECT_FALSE(Bridge.Execute());
    EXPECT_TRUE(Events.empty());
}

TEST_F(PmsBridgeTest, NewPatientNotStoredIsNotOpened)
{
    AddSucceeds = false;
    PmsStandIn({"write", CommonFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=TP-9"});
    // The result tells that a request was found and handled, not that the patient was stored.
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_EQ(Events_(), "exist:TP-9,add");
    // Without CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY the request stays.
    EXPECT_EQ(ReadBack(CommonFile, "PracticeManagementInterface", "USE_PRACTICE_MANAGEMENT"), "1");
}

TEST_F(PmsBridgeTest, UpdateAnswers)
{
    // Each row pairs an answer and a lock result with the expected event order and the city left
    // in the record.
    struct Case {
        const char* name;
        int answer;
        bool lock;
        const char* events;
        const char* city;
    };
    // Yes takes the lock before it changes the record. No still opens the patient, with the old
    // data, while Cancel opens nothing. If the lock is refused, the user is told and the patient
    // opens unchanged, so the city stays Oldtown although the answer was Yes.
    for (const Case& c :
         {Case{"Yes", TRQPmsBridge::mrYes, true, "exist:TP-5,form,lock,update,open", "Newtown"},
          Case{"No", TRQPmsBridge::mrNo, true, "exist:TP-5,form,open", "Oldtown"},
          Case{"Cancel", TRQPmsBridge::mrCancel, true, "exist:TP-5,form,cancel", "Oldtown"},
          Case{"LockRefused", TRQPmsBridge::mrYes, false,
               "exist:TP-5,form,lock,info:Patient has been locked and will be opened in read-only mode.,open",
               "Oldtown"}}) {
        // Rebuilt for each row, because the Yes row leaves Newtown in the record and the next row
        // would then find no difference to ask about.
        MakeExisting();
        Events.clear();
        Opened = TPatientPtr();
        FormAnswer = c.answer;
        LockGranted = c.lock;
        PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1", "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=1",
                    "PATID=TP-5", "CITY=Newtown"});
        ASSERT_TRUE(Bridge.Execute()) << c.name;
        EXPECT_EQ(Events_(), c.events) << c.name;
        EXPECT_EQ(Existing->GetValue("city"), c.city) << c.name;
        EXPECT_EQ(Existing->GetValue("patient_id"), "DB-1") << c.name;
        // The request is cleared whatever the answer was, Cancel included, so it does not come up
        // again.
        EXPECT_EQ(ReadBack(WindowsFile, "PracticeManagementInterface", "USE_PRACTICE_MANAGEMENT"), "0") << c.name;
        // Both maps have the same 18 rows in the same order, which lets the form set old and new
        // side by side; index 10 is the city in each.
        ASSERT_EQ(FormCurrent.size(), 18u);
        ASSERT_EQ(FormNext.size(), 18u);
        EXPECT_EQ(FormCurrent[10], (std::pair<std::string, std::string>{"City", "Oldtown"}));
        EXPECT_EQ(FormNext[10], (std::pair<std::string, std::string>{"City", "Newtown"}));
        EXPECT_EQ(FormNext[1].second, "Doe");  // not given: the database's value
    }
}

TEST_F(PmsBridgeTest, EqualDataNeitherAsksNorLocksNorRewrites)
{
    MakeExisting();
    // The whole XML is compared, so a change to a field this test does not name would show up too.
    const std::string before = Existing->GetXml();
    // The blanks round Doe are trimmed before the comparison, so the name counts as equal and no
    // form appears.
    PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=TP-5", "PATLNAME= Doe ", "CITY=Oldtown"});
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_EQ(Events_(), "exist:TP-5,open");
    EXPECT_EQ(Existing->GetXml(), before);
}

TEST_F(PmsBridgeTest, SocialSecurityHeldByAnotherPatient)
{
    // Both answers to the warning are tried: false keeps the stored 111, true takes 222.
    // FormAnswer stays mrYes, so the update itself goes ahead either way.
    for (bool useNew : {false, true}) {
        MakeExisting();
        Existing->SetValue("social_security", "111");
        Events.clear();
        std::string verified;
        Bridge.OnVerifySocialSecurity = [&](TRQPmsBridge*, const std::string& number, bool& exists) {
            verified = number;
            // Reports the number as already held by someone else, which is what brings up the
            // warning.
            exists = true;
        };
        std::string warned;
        Bridge.AskWarning = [&](const std::string& text) {
            warned = text;
            return useNew;
        };
        PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=TP-5", "PATSOCSEC= 222 "});
        ASSERT_TRUE(Bridge.Execute());
        // The number is trimmed before it is verified: " 222 " arrives as 222.
        EXPECT_EQ(verified, "222");
        EXPECT_EQ(warned, TRQPmsBridge::SocialSecurityWarning);
        EXPECT_EQ(Existing->GetValue("social_security"), useNew ? "222" : "111");
    }
    // Blanks alone are no change: no verification.
    MakeExisting();
    Existing->SetValue("social_security", "111");
    bool asked = false;
    Bridge.OnVerifySocialSecurity = [&](TRQPmsBridge*, const std::string&, bool&) { asked = true; };
    // CITY=X is a real difference, so an update does take place, and the missing verification is
    // due to the unchanged number alone.
    PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=TP-5", "PATSOCSEC= 111 ", "CITY=X"});
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_FALSE(asked);
}

TEST_F(PmsBridgeTest, CommonFileRequestWinsAndNoRequestRunsNothing)
{
    PmsStandIn({"write", CommonFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=COMMON"});
    PmsStandIn({"write", WindowsFile, "USE_PRACTICE_MANAGEMENT=1", "PATID=WINDOWS"});
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_EQ(Events.front(), "exist:COMMON");
    Events.clear();
    // Neither file holds a request now: the common one says 0, and the Windows one names a patient
    // but has no USE_PRACTICE_MANAGEMENT. A PATID by itself starts nothing.
    PmsStandIn({"write", CommonFile, "USE_PRACTICE_MANAGEMENT=0", "PATID=COMMON"});
    PmsStandIn({"write", WindowsFile, "PATID=WINDOWS"});
    EXPECT_FALSE(Bridge.Execute());
    EXPECT_TRUE(Events.empty());
}

TEST_F(PmsBridgeTest, RedirectedRequestIsClearedWhereItWasRead)
{
    std::string target = CommonFolder.File("target.ini");
    PmsStandIn({"write", target, "USE_PRACTICE_MANAGEMENT=1", "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=1", "PATID=R"});
    // The redirecting file carries a complete request of its own, yet the override takes
    // precedence: R is looked up, not FIRST.
    PmsStandIn({"write", WindowsFile, "BRIDGEFILE_LOCATION_OVERRIDE=" + target, "USE_PRACTICE_MANAGEMENT=1",
                "PATID=FIRST"});
    ASSERT_TRUE(Bridge.Execute());
    EXPECT_EQ(Events.front(), "exist:R");
    EXPECT_EQ(ReadBack(target, "PracticeManagementInterface", "USE_PRACTICE_MANAGEMENT"), "0");
    // Clearing touched only the target; the redirecting file keeps its patient id.
    EXPECT_EQ(ReadBack(WindowsFile, "PracticeManagementInterface", "PATID"), "FIRST");
}

TEST_F(PmsBridgeTest, EagleSoftTextRunsWithoutAFile)
{
    // The request comes as text with fields split by semicolons: id, first name, last name and, in
    // fifth place, the birth date. Outer blanks are dropped, so the id is E-7.
    ASSERT_TRUE(Bridge.ExecuteEagleSoft("  E-7;Jo;Doe;123;06/30/1975  "));
    EXPECT_EQ(Events_(), "exist:E-7,add,open");
    EXPECT_EQ(Opened->GetValue("first_name"), "Jo");
    EXPECT_EQ(Opened->GetValue("date_of_birth"), "1975-06-30");
    Events.clear();
    // Without an id in the first field there is no patient to look up, so nothing runs.
    EXPECT_FALSE(Bridge.ExecuteEagleSoft(";Jo;Doe"));
    EXPECT_TRUE(Events.empty());
}

TEST_F(PmsBridgeTest, WriteBackGoesToEveryReachableFileAndCreatesNone)
{
    // Neither file exists yet, so the write reports false and leaves it that way.
    EXPECT_FALSE(Bridge.WriteActivePatientGUID("g-1"));
    EXPECT_FALSE(std::filesystem::exists(WindowsFile));
    EXPECT_FALSE(std::filesystem::exists(CommonFile));

    PmsStandIn({"write", CommonFile, "USE_PRACTICE_MANAGEMENT=0"});
    // One reachable file is enough for success, although the Windows file is still missing.
    EXPECT_TRUE(Bridge.WriteActivePatientGUID("g-1"));
    EXPECT_EQ(ReadBack(CommonFile, "Patient", "ActivePatientGUID"), "g-1");

    std::string target = WindowsFolder.File("chain.ini");
    // The target has to be created here, because the write-back would not do it.
    PmsStandIn({"write", target});
    PmsStandIn({"write", WindowsFile, "BRIDGEFILE_LOCATION_OVERRIDE=" + target});
    // The image values go through the interface, as a caller that knows only the port would send
    // them.
    IRQPmsBridge& port = Bridge;
    port.WriteActiveImageGUID("img-guid");
    port.WriteActiveImageID("42");
    port.WriteActiveImageIndex("");
    EXPECT_EQ(ReadBack(target, "Image", "ActiveImageGUID"), "img-guid");
    EXPECT_EQ(ReadBack(target, "Image", "ActiveImageID"), "42");
    EXPECT_EQ(ReadBack(target, "Image", "ActiveImageIndex"), "");
    EXPECT_EQ(ReadBack(CommonFile, "Image", "ActiveImageID"), "42");
    EXPECT_EQ(ReadBack(WindowsFile, "Image", "ActiveImageID"), "<none>");  // redirecting file stays untouched

    // A redirection out of the bridge folders: nothing is written there, nor
    // into the redirecting file.
    CBridgeScratch elsewhere;
    std::string outside = elsewhere.Write("evil.ini", "[Image]\r\n");
    PmsStandIn({"write", WindowsFile, "BRIDGEFILE_LOCATION_OVERRIDE=" + outside});
    EXPECT_TRUE(Bridge.WriteLastCapturedImageID("7"));  // the common file took it
    EXPECT_EQ(ReadBack(outside, "Image", "LastCaptureID"), "<none>");
    EXPECT_EQ(ReadBack(WindowsFile, "Image", "LastCaptureID"), "<none>");
    EXPECT_EQ(ReadBack(CommonFile, "Image", "LastCaptureID"), "7");
}

}  // namespace
