/*
 * Checks a manager that trades INI files with imaging programs: it reads a registration file,
 * writes command files and reads the answers back out of them. Input is put into the fixture's
 * folder as raw text. Output is judged either through the structures the manager fills or by
 * reading the written file again with TRQIniFile. Command files are compared as ordered lists of
 * key and value pairs, so a missing key, an extra key and a changed order all fail. The date and
 * time conversions are static and are tested without a folder.
 */
#include "bridges/VDDSConfigFileManager.h"

#include "TestFolder.h"

#include "settings/AppInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

class VDDSConfigFileManagerTest : public ::testing::Test {
protected:
    // Has to stay declared before Manager: members are initialized in declaration order, and
    // Manager's initializer calls Folder.Path().
    CBridgeScratch Folder;
    TRQVDDSConfigFileManager Manager{Folder.Path()};

    void WriteMMI(const std::string& content) { Folder.Write("VDDS_MMI.INI", content); }
    // Opens the file anew on each call, so a comparison concerns what reached the disk. The result
    // is a vector, not a map, which makes equality depend on the key order too.
    KeyValues Section(const std::string& file, const std::string& section)
    {
        return TRQIniFile(file).ReadSectionValues(section);
    }
};

// EXPECT_TRUE doesn't stop the function, so a date that can't be encoded marks the test as failed
// and the value left in v is still returned.
TDateTime Date(int y, int m, int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

// ---- Registration file ----

TEST_F(VDDSConfigFileManagerTest, NameKeysOfBvsListTheProgramsInFileOrder)
{
    // The BVS section mixes a numbered NAME1, an unrelated VERSION and a mixed-case Name2. Two
    // programs must come out, so keys are matched without regard to case and VERSION isn't taken
    // for a program.
    WriteMMI("[BVS]\r\nNAME1=ABC\r\nVERSION=3\r\nName2=XYZ\r\n"
             "[ABC]\r\nNAME=Abc Imaging\r\nVERSION=2.1\r\nSTAGES=12\r\nPVSLIMIT=OTHER_PMS\r\nSUPPORTSELECT=1\r\n"
             "SUPPORTNEW=0\r\nSUPPORTNEWTYPE=PAN, CEPH,,\r\nSUPPORTTHUMNAILS=1\r\n"
             "PATDATIMPORT=/opt/abc/import\r\nPATDATIMPORT_OS=2\r\nPATDATIMPORT_EVENT=\r\n"
             "MMOINFEXPORT=/opt/abc/info\r\nMMOINFEXPORT_OS=4\r\nMMOEXPORT=/opt/abc/export\r\nMMOEXPORT_OS=01\r\n"
             "MMOVIEW_EVENT=ViewEvent\r\n"
             "[PVS]\r\nIDSERVER=  server-7  \r\n");
    TRQVDDSIPSInfoVector list;
    ASSERT_TRUE(Manager.GetIPSList(list));
    // Has to be an ASSERT: the lines below index elements 0 and 1, which a shorter list wouldn't
    // have.
    ASSERT_EQ(list.size(), 2u);
    const TRQVDDSIPSInfo& abc = list[0];
    EXPECT_EQ(abc.Id, "ABC");
    EXPECT_EQ(abc.Name, "Abc Imaging");
    EXPECT_EQ(abc.Version, "2.1");
    EXPECT_EQ(abc.PvsLimit, "OTHER_PMS");
    EXPECT_TRUE(abc.SupportSelect);
    EXPECT_FALSE(abc.SupportNew);
    EXPECT_TRUE(abc.SupportThumbnails);
    // "PAN, CEPH,," is split at the commas alone: the two empty pieces at the end are dropped,
    // while the blank before CEPH stays part of its value.
    EXPECT_EQ(abc.SupportNewTypes, (std::vector<std::string>{"PAN", " CEPH"}));
    EXPECT_EQ(abc.PatDatImport.Program, "/opt/abc/import");
    // A plain "2" is accepted. The two checks below show that other texts fall back to 0; "01"
    // isn't read as the number 1.
    EXPECT_EQ(abc.PatDatImport.OS, 2);
    EXPECT_EQ(abc.MmoInfExport.OS, 0);  // "4"
    EXPECT_EQ(abc.MmoExport.OS, 0);     // "01"
    // The event is filled although the section has no MMOVIEW program key, so a stage's event
    // doesn't depend on its program.
    EXPECT_EQ(abc.MmoView.Event, "ViewEvent");
    EXPECT_TRUE(abc.MmoView.Program.empty());
    // An id without its own section: every field at its default, no failure.
    const TRQVDDSIPSInfo& xyz = list[1];
    EXPECT_EQ(xyz.Id, "XYZ");
    EXPECT_TRUE(xyz.Name.empty());
    EXPECT_FALSE(xyz.SupportSelect);
    EXPECT_TRUE(xyz.PatDatImport.Program.empty());

    std::string idServer;
    ASSERT_TRUE(Manager.GetIdServer(idServer));
    // The value stands between blanks in the file, and they are trimmed on both sides.
    EXPECT_EQ(idServer, "server-7");

    TRQVDDSIPSInfo found;
    // The lookup ignores case, but the Id handed back keeps the spelling of the registration file.
    EXPECT_TRUE(Manager.GetIPSInfo("xyz", found));
    EXPECT_EQ(found.Id, "XYZ");
    EXPECT_FALSE(Manager.GetIPSInfo("nope", found));
    // found still held XYZ from the call before, so a failed lookup must also reset the structure
    // it was given.
    EXPECT_TRUE(found.Id.empty());
}

TEST_F(VDDSConfigFileManagerTest, StageDigitsSetTheirFlags)
{
    // STAGES is read character by character, not as a number: "12" sets flags 1 and 2, and "10"
    // sets only flag 1, because the digit 0 sets nothing. Commas and letters are passed over, so
    // "9x" still sets flag 9.
    struct Case {
        const char* stages;
        std::vector<int> set;
    };
    for (const Case& c : {Case{"12", {1, 2}}, Case{"10", {1}}, Case{"1,2,3,4", {1, 2, 3, 4}}, Case{"", {}},
                          Case{"0", {}}, Case{"9x", {9}}}) {
        // Each case overwrites the registration file. The key here is NAME without a number, which
        // registers a program as well.
        WriteMMI(std::string("[BVS]\r\nNAME=P\r\n[P]\r\nSTAGES=") + c.stages + "\r\n");
        TRQVDDSIPSInfo info;
        ASSERT_TRUE(Manager.GetIPSInfo("P", info)) << c.stages;
        // All ten flags are compared, so a flag set by mistake is caught as surely as one left
        // out.
        for (int n = 0; n <= 9; ++n) {
            bool expected = std::find(c.set.begin(), c.set.end(), n) != c.set.end();
            EXPECT_EQ(info.Stages[n], expected) << "STAGES=" << c.stages << " flag " << n;
        }
    }
}

TEST_F(VDDSConfigFileManagerTest, MissingRegistrationFileGivesAnEmptyList)
{
    // The list starts with one element, so the check for emptiness proves that the call clears
    // what it is given. A missing file counts as success for the list, while the lookup of a
    // single program answers false.
    TRQVDDSIPSInfoVector list(1);
    EXPECT_TRUE(Manager.GetIPSList(list));
    EXPECT_TRUE(list.empty());
    TRQVDDSIPSInfo info;
    EXPECT_FALSE(Manager.GetIPSInfo("ABC", info));
}

TEST_F(VDDSConfigFileManagerTest, RegistrationFileIsReadAnewOnEveryCall)
{
    // Both lookups go through the same Manager object. If it kept the first list it read, XYZ
    // would still be unknown after the second write.
    WriteMMI("[BVS]\r\nNAME1=ABC\r\n");
    TRQVDDSIPSInfo info;
    EXPECT_FALSE(Manager.GetIPSInfo("XYZ", info));
    WriteMMI("[BVS]\r\nNAME1=ABC\r\nNAME2=XYZ\r\n");
    EXPECT_TRUE(Manager.GetIPSInfo("XYZ", info));
}

TEST_F(VDDSConfigFileManagerTest, PmsNameIsBuiltFromTheProductName)
{
    EXPECT_EQ(Manager.GetPMSName(), "BRANNIC_" + [] {
        std::string p = GetRQAppInfo().GetProductName();
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return p;
    }() + "_PMS");
    // rfind with position 0 can match only at the very start of the string, so this tests the
    // prefix without searching the rest.
    EXPECT_EQ(Manager.GetPMSName().rfind("BRANNIC_", 0), 0u);
}

// ---- Command files ----

TEST_F(VDDSConfigFileManagerTest, PatientTransferWithEveryKeyIsWrittenInTableOrder)
{
    // Every optional field gets a value other than its default, since a field left at its default
    // may be omitted from the file. This way the full key table appears once, in order.
    TRQVDDSPatientTransferInfo t;
    t.Pvs = "BRANNIC_X_PMS";
    t.Bvs = "ABC";
    t.FromPvs = "srv";
    TRQVDDSPatientInfo& p = t.Patient;
    p.PrxNr = "prx";
    p.PatId = "42";
    p.InsuranceId = "ins-id";
    p.PatShowNr = "show";
    p.ModellNr = "model";
    p.Doctor = "Dr. Who";
    // The name is UTF-8 here, with two bytes for the umlaut. It comes back as UTF-8 through
    // TRQIniFile, while the raw file is checked further down for the single byte FC.
    p.LastName = "M\xc3\xbcller";
    p.FirstName = "Anna";
    p.Title = "Prof.";
    p.NameAddOn = "jr";
    p.NamePrefix = "von";
    p.MiddleName = "B";
    p.PreferredName = "Ann";
    p.Birthday = Date(1980, 2, 29);
    // Codes aren't all written alike: sex 2 becomes the letter W and insurance status 4 becomes P,
    // but salutation 3 stays a number.
    p.Sex = 2;
    p.Salutation = 3;
    p.Street = "Main 1";
    p.City = "Town";
    p.Zip = "12345";
    p.Country = "DE";
    p.AddrAddOn = "c/o";
    p.Employer = "Emp";
    p.Profession = "Prof";
    p.HomePhone = "1";
    p.WorkPhone = "2";
    p.Cellular = "3";
    p.Email = "a@b";
    p.InsuranceStatus = 4;
    p.Insurance = "AOK";
    p.InsuranceNumber = "in";
    p.PolicyNumber = "pn";
    t.ImageMode = vimNew;
    t.NewType = "PAN";
    t.PvsImp = true;
    t.Thumbnails = true;
    t.ThumbnailsX = 64;
    t.ThumbnailsY = 48;
    // The flag is inverted on its way to the file: NoInfo false gives INFO=1.
    t.NoInfo = false;
    std::string file = Folder.File("cmd.ini");
    ASSERT_TRUE(Manager.WritePatientTransferFile(file, t));
    KeyValues expected = {
        {"PVS", "BRANNIC_X_PMS"}, {"BVS", "ABC"}, {"FROMPVS", "srv"}, {"PRXNR", "prx"}, {"PATID", "42"},
        {"INSURANCEID", "ins-id"}, {"PATSHOWNR", "show"}, {"MODELLNR", "model"}, {"DOCTOR", "Dr. Who"},
        {"LASTNAME", "M\xc3\xbcller"}, {"FIRSTNAME", "Anna"}, {"TITLE", "Prof."}, {"NAMEADDON", "jr"},
        {"NAMEPREFIX", "von"}, {"MIDDLENAME", "B"}, {"PREFERREDNAME", "Ann"}, {"BIRTHDAY", "19800229"},
        {"SEX", "W"}, {"SALUTATION", "3"}, {"STREET", "Main 1"}, {"CITY", "Town"}, {"ZIP", "12345"},
        {"COUNTRY", "DE"}, {"ADDRADDON", "c/o"}, {"EMPLOYER", "Emp"}, {"PROFESSION", "Prof"},
        {"HOMEPHONE", "1"}, {"WORKPHONE", "2"}, {"CELLULAR", "3"}, {"EMAIL", "a@b"},
        {"INSURANCESTATUS", "P"}, {"INSURANCE", "AOK"}, {"INSURANCENUMBER", "in"}, {"POLICYNUMBER", "pn"},
        {"MAKEMMOS", "1"}, {"DATE", "NEW"}, {"NEWTYPE", "PAN"}, {"PVSIMP", "1"}, {"THUMBNAILS", "1"},
        {"THUMBNAILSX", "64"}, {"THUMBNAILSY", "48"}, {"INFO", "1"}, {"READY", "0"}, {"ERRORLEVEL", "0"},
        {"ERRORTEXT", ""}};
    // Guards the expected table itself, so that a row lost while editing is noticed apart from the
    // comparison below.
    EXPECT_EQ(expected.size(), 45u);
    EXPECT_EQ(Section(file, "PATIENT"), expected);
    EXPECT_EQ(TRQIniFile(file).ReadSections(), std::vector<std::string>{"PATIENT"});
    // On disk: Windows-1252 and CR LF.
    EXPECT_NE(CBridgeScratch::Read(file).find("LASTNAME=M\xfcller\r\n"), std::string::npos);
}

TEST_F(VDDSConfigFileManagerTest, EmptyPatientTransferWritesOnlyTheAlwaysKeys)
{
    TRQVDDSPatientTransferInfo t;  // NoInfo true, image mode 0, codes 0, no birthday
    std::string file = Folder.File("cmd.ini");
    ASSERT_TRUE(Manager.WritePatientTransferFile(file, t));
    // These keys are written even when their value is empty. All others, such as DOCTOR or SEX,
    // are left out at their defaults, and image mode 0 leaves out the image keys as well.
    KeyValues expected = {{"PVS", ""},      {"BVS", ""},      {"PATID", ""},      {"LASTNAME", ""},
                          {"FIRSTNAME", ""}, {"BIRTHDAY", ""}, {"MAKEMMOS", "0"}, {"INFO", "0"},
                          {"READY", "0"},   {"ERRORLEVEL", "0"}, {"ERRORTEXT", ""}};
    EXPECT_EQ(Section(file, "PATIENT"), expected);
}

TEST_F(VDDSConfigFileManagerTest, ImageModesGiveTheirDateForms)
{
    struct Case {
        std::uint8_t mode;
        TDateTime date;
        const char* newType;
        bool thumbnails;
        int x;
        KeyValues imageKeys;
    };
    const TDateTime day = Date(2024, 1, 5);
    // Mode 0 drops every image key although a type, thumbnails and a width are set. Mode 2 is the
    // one that writes the day, and a date of -1.0 turns into an empty DATE. Mode 9, which has no
    // date form, loses DATE but keeps PVSIMP and THUMBNAILS. NEWTYPE and THUMBNAILSX appear only
    // when they are set.
    const std::vector<Case> cases = {
        {0, day, "PAN", true, 5, {}},
        {1, day, "", false, 0, {{"DATE", ""}, {"PVSIMP", "0"}, {"THUMBNAILS", "0"}}},
        {2, day, "", false, 0, {{"DATE", "20240105"}, {"PVSIMP", "0"}, {"THUMBNAILS", "0"}}},
        {2, -1.0, "", false, 0, {{"DATE", ""}, {"PVSIMP", "0"}, {"THUMBNAILS", "0"}}},
        {3, day, "", false, 0, {{"DATE", "SELECT"}, {"PVSIMP", "0"}, {"THUMBNAILS", "0"}}},
        {4, day, "", true, 0, {{"DATE", "NEW"}, {"PVSIMP", "0"}, {"THUMBNAILS", "1"}}},
        {4, day, "CEPH", true, 7, {{"DATE", "NEW"}, {"NEWTYPE", "CEPH"}, {"PVSIMP", "0"}, {"THUMBNAILS", "1"},
                                   {"THUMBNAILSX", "7"}}},
        {9, day, "", false, 0, {{"PVSIMP", "0"}, {"THUMBNAILS", "0"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        TRQVDDSImageDescriptionRequest r;
        r.Pvs = "P";
        r.Bvs = "B";
        r.PatId = "1";
        r.ImageMode = c.mode;
        r.Date = c.date;
        r.NewType = c.newType;
        r.Thumbnails = c.thumbnails;
        r.ThumbnailsX = c.x;
        // A new file for each case keeps keys of an earlier request out of the comparison.
        std::string file = Folder.File("req" + std::to_string(n++) + ".ini");
        ASSERT_TRUE(Manager.WriteImageDescriptionRequestFile(file, r));
        KeyValues expected = {{"PVS", "P"}, {"BVS", "B"}, {"PATID", "1"}};
        expected.insert(expected.end(), c.imageKeys.begin(), c.imageKeys.end());
        expected.insert(expected.end(), {{"READY", "0"}, {"ERRORLEVEL", "0"}, {"ERRORTEXT", ""}});
        // The mode is a std::uint8_t, which a stream would print as a character; the conversion to
        // int makes the message show its number.
        EXPECT_EQ(Section(file, "PATID"), expected) << "image mode " << int(c.mode);
    }
}

TEST_F(VDDSConfigFileManagerTest, ImagePathRequest)
{
    TRQVDDSImagePathRequest r;
    r.Pvs = "P";
    r.Bvs = "not written";
    r.GrayScale = 16;
    // COUNT is taken from the size of this list, and the ids are numbered from 1.
    r.MmoIds = {"id-a", "id-b"};
    std::string file = Folder.File("paths.ini");
    ASSERT_TRUE(Manager.WriteImagePathRequestFile(file, r));
    EXPECT_EQ(Section(file, "MMOIDS"), (KeyValues{{"PVS", "P"}, {"COUNT", "2"}, {"GRAYSCALE", "16"},
                                                  {"MMOID1", "id-a"}, {"MMOID2", "id-b"}, {"READY", "0"},
                                                  {"ERRORLEVEL", "0"}, {"ERRORTEXT", ""}}));
    // Without ids COUNT is left out altogether and not written as 0.
    TRQVDDSImagePathRequest empty;
    empty.Pvs = "P";
    std::string file2 = Folder.File("paths2.ini");
    ASSERT_TRUE(Manager.WriteImagePathRequestFile(file2, empty));
    EXPECT_EQ(Section(file2, "MMOIDS"),
              (KeyValues{{"PVS", "P"}, {"READY", "0"}, {"ERRORLEVEL", "0"}, {"ERRORTEXT", ""}}));
}

TEST_F(VDDSConfigFileManagerTest, ValuesCannotInjectKeysOrSections)
{
    TRQVDDSPatientTransferInfo t;
    // Line breaks are removed from a value before it is written, so the three lines collapse into
    // the single text "Smith[PATID]READY=1". Otherwise the rest of the name would be read back as
    // a section and a key.
    t.Patient.LastName = "Smith\r\n[PATID]\r\nREADY=1";
    t.Patient.FirstName = "A\nREADY=1";
    std::string file = Folder.File("cmd.ini");
    ASSERT_TRUE(Manager.WritePatientTransferFile(file, t));
    // Starts as true so that the false checked below must come from the call.
    bool ready = true;
    ASSERT_TRUE(Manager.IsResultReady(file, ready));
    EXPECT_FALSE(ready);
    EXPECT_EQ(TRQIniFile(file).ReadSections(), std::vector<std::string>{"PATIENT"});
    EXPECT_EQ(TRQIniFile(file).ReadString("PATIENT", "LASTNAME", ""), "Smith[PATID]READY=1");
}

TEST_F(VDDSConfigFileManagerTest, FailingWriteStopsTheChainAndAnswersFalse)
{
    TRQVDDSPatientTransferInfo t;
    // The folders of the path don't exist and aren't created, so the very first write fails and
    // the failure must reach the caller.
    EXPECT_FALSE(Manager.WritePatientTransferFile(Folder.File("no/such/folder/cmd.ini"), t));
    TRQVDDSImagePathRequest r;
    r.MmoIds = {"a"};
    EXPECT_FALSE(Manager.WriteImagePathRequestFile(Folder.File("no/such/folder/p.ini"), r));
}

// ---- Answers ----

TEST_F(VDDSConfigFileManagerTest, ReadinessOfAnyCommandSection)
{
    // READY counts as set for any number other than 0, so 2 is ready while "yes" and "true"
    // aren't. A READY=0 in PATIENT doesn't hide a READY=1 in PATID. An empty file isn't an error:
    // the call succeeds and reports not ready.
    struct Case {
        const char* content;
        bool ready;
    };
    for (const Case& c : {Case{"[PATIENT]\r\nREADY=0\r\n", false}, Case{"[PATIENT]\r\nREADY=0\r\n[PATID]\r\nREADY=1\r\n", true},
                          Case{"[MMOIDS]\r\nREADY=2\r\n", true}, Case{"[PATIENT]\r\nREADY=yes\r\n[PATID]\r\nREADY=true\r\n", false},
                          Case{"", false}}) {
        std::string file = Folder.Write("r.ini", c.content);
        // Preset to the opposite of the expected value, so a call that leaves the variable
        // untouched fails the case.
        bool ready = !c.ready;
        EXPECT_TRUE(Manager.IsResultReady(file, ready));
        EXPECT_EQ(ready, c.ready) << c.content;
    }
}

TEST_F(VDDSConfigFileManagerTest, AnswerBlockIsReadFromTheCommandsSection)
{
    struct Case {
        const char* content;
        bool ready;
        int level;
        const char* text;
    };
    for (const Case& c : {Case{"[PATIENT]\r\nREADY=1\r\nERRORLEVEL=5\r\nERRORTEXT=Disk full\r\n", true, 5, "Disk full"},
                          Case{"[PATID]\r\nREADY=1\r\nERRORLEVEL=7\r\nERRORTEXT=No patient\r\n", true, 7, "No patient"},
                          Case{"[MMOIDS]\r\nREADY=1\r\nERRORLEVEL=3\r\n", true, 3, ""},
                          Case{"[PATIENT]\r\nREADY=1\r\nERRORLEVEL=bad\r\n", true, 0, ""},
                          Case{"[PATIENT]\r\nREADY=1\r\n", true, 0, ""}}) {
        std::string file = Folder.Write("r.ini", c.content);
        TRQVDDSResult result;
        // The preset 99 shows that a missing or unreadable ERRORLEVEL is reset to 0 and doesn't
        // keep the old number.
        result.ErrorLevel = 99;
        EXPECT_TRUE(Manager.ReadPatientResult(file, result));
        EXPECT_EQ(result.Ready, c.ready) << c.content;
        EXPECT_EQ(result.ErrorLevel, c.level) << c.content;
        EXPECT_EQ(result.ErrorText, c.text) << c.content;
    }
}

TEST_F(VDDSConfigFileManagerTest, ImageDescriptionsWithMissingSectionsReadAsDefaults)
{
    // COUNT announces two images but only MMO1 has a section. The second entry must still be in
    // the list, with date -1.0 and time 0.0 as its defaults.
    std::string file = Folder.Write(
        "r.ini", "[MMOS]\r\nCOUNT=2\r\n[MMO1]\r\nMMOID=id-1\r\nPRXNR=p\r\nTYPE=PAN\r\nTYPENR=12\r\nTEETH=11,12\r\n"
                 "PREGNANCY=1\r\nXRAYCOMMENT=xc\r\nXRAYMS=12.5\r\nDATE=20240229\r\nTIME=09:30:15\r\nCOMMENT=c\r\n"
                 "THUMBNAIL=/t/1.bmp\r\nIMAGEDATA=/t/1.dcm\r\nACTIVATE=1\r\n");
    TRQVDDSImageInfoVector list;
    ASSERT_TRUE(Manager.ReadImageInfos(file, list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].MmoId, "id-1");
    EXPECT_EQ(list[0].Type, "PAN");
    EXPECT_EQ(list[0].TypeNr, 12);
    EXPECT_TRUE(list[0].Pregnancy);
    EXPECT_EQ(list[0].XrayComment, "xc");
    EXPECT_EQ(list[0].XrayMs, -1.0);  // read and dropped
    EXPECT_TRUE(list[0].Teeth.empty());
    EXPECT_DOUBLE_EQ(list[0].Date, Date(2024, 2, 29));
    // The seconds are ignored: 09:30:15 gives 9.5 / 24. Counting the 15 seconds would add about
    // 0.00017, far more than the tolerance.
    EXPECT_NEAR(list[0].Time, 9.5 / 24.0, 1e-9);
    EXPECT_EQ(list[0].Thumbnail, "/t/1.bmp");
    EXPECT_EQ(list[0].ImageData, "/t/1.dcm");
    EXPECT_TRUE(list[0].Activate);
    EXPECT_TRUE(list[1].MmoId.empty());
    EXPECT_EQ(list[1].TypeNr, 0);
    EXPECT_EQ(list[1].Date, -1.0);
    EXPECT_EQ(list[1].Time, 0.0);

    // A negative count is treated as no images. The list still holds two entries from the first
    // read, so it must be emptied as well.
    std::string none = Folder.Write("n.ini", "[MMOS]\r\nCOUNT=-3\r\n");
    EXPECT_TRUE(Manager.ReadImageInfos(none, list));
    EXPECT_TRUE(list.empty());
}

TEST(VDDSEncodingTest, DatesAndTimes)
{
    // A date needs exactly eight digits that form a real day. "2024-1-5" has eight characters but
    // not eight digits, and 20230229 fails because 2023 is no leap year. Each rejected text gives
    // -1.0.
    struct DateCase {
        const char* text;
        bool valid;
    };
    for (const DateCase& c : {DateCase{"20240105", true}, DateCase{"2024015", false}, DateCase{"20241305", false},
                              DateCase{"20230229", false}, DateCase{"2024-1-5", false}, DateCase{"", false}}) {
        TDateTime v = TRQVDDSConfigFileManager::VDDSTextToDate(c.text);
        EXPECT_EQ(v > 0, c.valid) << c.text;
        if (!c.valid) { EXPECT_EQ(v, -1.0) << c.text; }
    }
    // The hour needs two digits, and either a colon or a point may separate it from the minutes. A
    // rejected time gives 0.0, the same value as midnight.
    EXPECT_EQ(TRQVDDSConfigFileManager::VDDSTextToTime("9:30"), 0.0);
    EXPECT_NEAR(TRQVDDSConfigFileManager::VDDSTextToTime("09:30:15"), 9.5 / 24, 1e-9);
    EXPECT_NEAR(TRQVDDSConfigFileManager::VDDSTextToTime("23.59"), (23 * 60 + 59) / 1440.0, 1e-9);
    EXPECT_EQ(TRQVDDSConfigFileManager::VDDSTextToTime("25:00"), 0.0);
    EXPECT_EQ(TRQVDDSConfigFileManager::DateToVDDSText(0.0), "");
    EXPECT_EQ(TRQVDDSConfigFileManager::DateToVDDSText(-1.0), "");
    TDateTime d = 0;
    ASSERT_TRUE(TryEncodeDate(1999, 12, 31, d));
    // The added 0.75 stands for 18:00. The time of day is cut off and not rounded, which would
    // give 20000101.
    EXPECT_EQ(TRQVDDSConfigFileManager::DateToVDDSText(d + 0.75), "19991231");
}

TEST_F(VDDSConfigFileManagerTest, ImagePathsArePairedByPositionAndExactId)
{
    std::string file = Folder.Write("p.ini", "[MMOIDS]\r\nMMOID1=id-a\r\nMMOID2=ID-B\r\nMMOID3=id-c\r\n"
                                             "[MMOPATH]\r\nMMOID1=/img/a.dcm\r\nMMOID2=/img/b.dcm\r\nMMOID3=\r\n");
    // Entry i of the list is compared with key MMOID i+1, and the path is taken only if the ids
    // are equal to the letter. One mismatch leaves that entry alone and the call still succeeds.
    TRQVDDSImageInfoVector list(3);
    list[0].MmoId = "id-a";
    list[1].MmoId = "id-b";  // differs in case only
    list[1].ImageData = "keep";
    list[2].MmoId = "id-c";
    list[2].ImageData = "old";
    ASSERT_TRUE(Manager.ReadImagePaths(file, list));
    EXPECT_EQ(list[0].ImageData, "/img/a.dcm");
    EXPECT_EQ(list[1].ImageData, "keep");
    EXPECT_EQ(list[2].ImageData, "");  // an empty path is still taken
    TRQVDDSImageInfoVector other(1);
    other[0].MmoId = "zzz";
    // When no entry at all matches, the call answers false.
    EXPECT_FALSE(Manager.ReadImagePaths(file, other));
}

}  // namespace
