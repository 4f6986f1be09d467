/*
 * Checks how a practice management request is loaded from an INI file or a semicolon-separated
 * text, compared, copied, turned into a field map or XML, and written back after clearing. The
 * file cases write small INI files into a scratch folder that is also the folder the record
 * accepts. Load may follow an override key from file to file, and Save then writes to the file
 * where that chain ended. Date parsing depends on program-wide settings, so the fixture pins them
 * before a case and restores them afterwards.
 */
#include "bridges/PmsInfo.h"

#include "bridges/IniFile.h"
#include "TestFolder.h"

#include "settings/DateTimeConv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PmsInfoTest : public ::testing::Test {
protected:
    CBridgeScratch Folder;
    TRQDateFormatSettings Saved;

    void SetUp() override
    {
        // Has to be read before the pinned settings go in, since TearDown restores from this copy.
        Saved = GetDateFormatSettings();
        TRQDateFormatSettings pinned;  // month/day/year, as the tests expect
        pinned.DateSeparator = '/';
        pinned.ShortDateFormat = "mm/dd/yyyy";
        SetDateFormatSettings(pinned);
    }
    void TearDown() override { SetDateFormatSettings(Saved); }

    std::string Bridge(const std::string& name, const std::string& body)
    {
        return Folder.Write(name, "[PracticeManagementInterface]\r\n" + body);
    }
    TRQPmsInfo Record(const std::string& file)
    {
        // The scratch folder is passed as the bridge folder, so a redirect to a place outside it
        // is refused.
        TRQPmsInfo info(TRQBridgeFolders{Folder.Path()});
        info.BridgeFileName = file;
        return info;
    }
};

TEST_F(PmsInfoTest, LoadsGivenFieldsAndKeepsTheOthers)
{
    // PATFNAME=0 counts as not given, so the first name stays "Kept", just as Zip does without a
    // key. PATBD is read as month/day/year and stored as 1975-06-30.
    std::string file = Bridge("b.ini", "USE_PRACTICE_MANAGEMENT=1\r\nCLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=1\r\n"
                                       "PATID=TP-9\r\nPATLNAME=Doe\r\nPATFNAME=0\r\nPATBD=06/30/1975\r\nCITY=Town\r\n");
    TRQPmsInfo info = Record(file);
    info.FirstName = "Kept";
    info.Zip = "999";
    ASSERT_TRUE(info.Load());
    EXPECT_TRUE(info.UsePms);
    EXPECT_TRUE(info.ClearAutomatically);
    EXPECT_EQ(info.ThirdPartyId, "TP-9");
    EXPECT_EQ(info.LastName, "Doe");
    EXPECT_EQ(info.FirstName, "Kept");
    EXPECT_EQ(info.DateOfBirth, "1975-06-30");
    EXPECT_EQ(info.City, "Town");
    EXPECT_EQ(info.Zip, "999");
}

TEST_F(PmsInfoTest, BadDateOfBirthAndOnlyTheFlag)
{
    // The date does not fit the pinned mm/dd/yyyy format. It is dropped and the earlier value
    // stays, yet the load as a whole still succeeds.
    TRQPmsInfo info = Record(Bridge("b.ini", "USE_PRACTICE_MANAGEMENT=1\r\nPATBD=1975-06-30\r\n"));
    info.DateOfBirth = "2000-01-01";
    ASSERT_TRUE(info.Load());
    EXPECT_TRUE(info.UsePms);
    EXPECT_EQ(info.DateOfBirth, "2000-01-01");
    EXPECT_TRUE(info.ThirdPartyId.empty());
    TRQPmsInfo missing = Record(Folder.File("none.ini"));
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.UsePms);
}

TEST_F(PmsInfoTest, RedirectionRules)
{
    // A chain of eleven files: the eleventh is used whatever it says.
    for (int i = 1; i <= 12; ++i)
        Bridge("f" + std::to_string(i) + ".ini",
               "BRIDGEFILE_LOCATION_OVERRIDE=" + Folder.File("f" + std::to_string(i + 1) + ".ini") +
                   "\r\nUSE_PRACTICE_MANAGEMENT=1\r\nPATID=" + std::to_string(i) + "\r\n");
    // Each file points to the next one. From f1 the load follows ten redirects and stops at f11,
    // whose own pointer to f12 is not followed. BridgeFileName ends up naming the file that was
    // really used.
    TRQPmsInfo chain = Record(Folder.File("f1.ini"));
    ASSERT_TRUE(chain.Load());
    EXPECT_EQ(chain.ThirdPartyId, "11");
    EXPECT_EQ(chain.BridgeFileName, Folder.File("f11.ini"));

    // Self-redirection: the file's own keys.
    std::string self = Folder.File("self.ini");
    Bridge("self.ini", "BRIDGEFILE_LOCATION_OVERRIDE=" + self + "\r\nUSE_PRACTICE_MANAGEMENT=1\r\nPATID=me\r\n");
    TRQPmsInfo selfInfo = Record(self);
    ASSERT_TRUE(selfInfo.Load());
    EXPECT_EQ(selfInfo.ThirdPartyId, "me");

    // Targets outside the bridge folders, not ".ini", or missing: no request.
    CBridgeScratch elsewhere;
    std::string outside = elsewhere.Write("o.ini", "[PracticeManagementInterface]\r\nUSE_PRACTICE_MANAGEMENT=1\r\n");
    std::string notIni = Bridge("x.txt", "USE_PRACTICE_MANAGEMENT=1\r\n");
    for (const std::string& target : {outside, notIni, Folder.File("missing.ini"), std::string("/etc/passwd")}) {
        // The redirecting file sets the request flag itself, so a failed load also shows that a
        // refused target does not make the record fall back on the first file's keys.
        std::string from = Bridge("r.ini", "BRIDGEFILE_LOCATION_OVERRIDE=" + target + "\r\nUSE_PRACTICE_MANAGEMENT=1\r\n");
        TRQPmsInfo info = Record(from);
        EXPECT_FALSE(info.Load()) << target;
        EXPECT_FALSE(info.UsePms) << target;
        info.UsePms = false;
        EXPECT_FALSE(info.Save()) << target;
    }
    // The default comes back because neither Load nor the refused Save may have written a PATID
    // into the outside file.
    EXPECT_EQ(TRQIniFile(outside).ReadString("PracticeManagementInterface", "PATID", "none"), "none");
}

TEST_F(PmsInfoTest, ClearThenSaveWritesZerosAndLeavesTheOverride)
{
    std::string target = Bridge("t.ini", "USE_PRACTICE_MANAGEMENT=1\r\nCLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY=1\r\n"
                                         "PATID=7\r\nPATLNAME=Doe\r\n");
    std::string first = Bridge("first.ini", "BRIDGEFILE_LOCATION_OVERRIDE=" + target + "\r\n");
    TRQPmsInfo info = Record(first);
    ASSERT_TRUE(info.Load());
    info.Clear();
    info.UsePms = false;
    // Save goes to the file that Load was redirected to. The first file keeps its override and
    // gets no patient keys, so the next request still finds its way to the target.
    ASSERT_TRUE(info.Save());
    TRQIniFile ini(target);
    EXPECT_EQ(ini.ReadString(TRQPmsInfo::Section, "USE_PRACTICE_MANAGEMENT", ""), "0");
    EXPECT_EQ(ini.ReadString(TRQPmsInfo::Section, "CLEAR_PRACTICE_MANAGEMENT_AUTOMATICALLY", ""), "1");
    int zeros = 0;
    // A zero is also what Load treats as not given, as PATFNAME=0 shows, so a cleared file hands
    // on no old patient data. The automatic-clear key stays 1 and is not counted.
    for (const auto& [key, value] : ini.ReadSectionValues(TRQPmsInfo::Section)) zeros += value == "0" ? 1 : 0;
    EXPECT_EQ(zeros, 19);  // USE_ flag, PATID and 17 patient keys
    EXPECT_EQ(TRQIniFile(first).ReadString(TRQPmsInfo::Section, "BRIDGEFILE_LOCATION_OVERRIDE", ""), target);
    EXPECT_FALSE(TRQIniFile(first).ValueExists(TRQPmsInfo::Section, "PATID"));
}

TEST_F(PmsInfoTest, EagleSoftText)
{
    struct Case {
        const char* text;
        bool loaded;
        const char* id;
        const char* first;
        const char* last;
        const char* birth;
    };
    // The parts are id, first name, last name, one that is skipped, and birth date; further parts
    // are ignored. Without an id the load fails, though the names are still taken over. Blanks
    // around id and names are kept, and 1975-06-30 is dropped because the text must use the pinned
    // date format.
    for (const Case& c : {Case{"E1", true, "E1", "", "", ""},
                          Case{";Jo;Doe", false, "", "Jo", "Doe", ""},
                          Case{" E2 ; Jo ;Doe;123;06/30/1975;extra;more", true, " E2 ", " Jo ", "Doe", "1975-06-30"},
                          Case{"E3;;;;1975-06-30", true, "E3", "", "", ""},
                          Case{"   ", false, "", "", "", ""}}) {
        TRQEaglePmsInfo info;
        info.EagleSoftData = c.text;
        EXPECT_EQ(info.Load(), c.loaded) << c.text;
        EXPECT_EQ(info.ThirdPartyId, c.id) << c.text;
        EXPECT_EQ(info.FirstName, c.first) << c.text;
        EXPECT_EQ(info.LastName, c.last) << c.text;
        EXPECT_EQ(info.DateOfBirth, c.birth) << c.text;
        // Saving reports success for this kind of record even where the load before it failed.
        EXPECT_TRUE(info.Save());
    }
}

TEST_F(PmsInfoTest, CompareAndCopyGoByTheTrimmedShownFields)
{
    TRQEaglePmsInfo a, b;
    a.ThirdPartyId = " 7 ";
    a.LastName = "Doe";
    b.ThirdPartyId = "7";
    b.LastName = "Doe ";
    // These three are set on one side only and must not affect the comparison.
    a.PatientId = "x";
    a.NamePrefix = "Dr";
    a.NameSuffix = "Jr";
    EXPECT_TRUE(a.IsEqual(b));
    b.Email2 = "e";
    EXPECT_FALSE(a.IsEqual(b));
    b.Email2 = "";
    b.LastName = "doe";
    EXPECT_FALSE(a.IsEqual(b));  // letter case counts

    a.EagleSoftData = "7;x";
    // The copy takes the trimmed id, so " 7 " becomes "7", and leaves PatientId behind. It must
    // also be of the derived type, or the cast below would be invalid.
    auto clone = a.Clone();
    EXPECT_EQ(clone->ThirdPartyId, "7");
    EXPECT_TRUE(clone->PatientId.empty());
    EXPECT_EQ(static_cast<TRQEaglePmsInfo*>(clone.get())->EagleSoftData, "7;x");
}

TEST_F(PmsInfoTest, FieldMapHasEighteenRowsInTableOrder)
{
    TRQPmsInfo info;
    info.ThirdPartyId = "T";
    info.Email2 = "last";
    // The confirm form pairs two such maps by position, so the order matters as much as the
    // labels.
    TRQPmsFieldMap map = info.GetFieldMap();
    ASSERT_EQ(map.size(), 18u);
    EXPECT_EQ(map.front(), (std::pair<std::string, std::string>{"3rd party PatientID", "T"}));
    EXPECT_EQ(map[1].first, "Last name");
    EXPECT_EQ(map[2].first, "First name");
    EXPECT_EQ(map.back(), (std::pair<std::string, std::string>{"Email 2", "last"}));
}

TEST_F(PmsInfoTest, XmlCarriesTheThirdPartyIdAndKeepsOtherChildren)
{
    TRQPmsInfo info;
    info.SetXml("<patient><Attribute name=\"guid\">g-1</Attribute><Attribute name=\"comment\">c</Attribute>"
                "<Attribute name=\"last_name\">Doe</Attribute><Attribute name=\"third_party_sw_id\">TP</Attribute>"
                "</patient>");
    EXPECT_EQ(info.ThirdPartyId, "TP");
    EXPECT_EQ(info.LastName, "Doe");
    info.ThirdPartyId = "NEW";
    std::string xml = info.GetXml();
    // The guid and comment must still be there after a field was changed; output built from the
    // record's edited fields alone would lose the comment.
    EXPECT_NE(xml.find("g-1"), std::string::npos);
    EXPECT_NE(xml.find("<Attribute name=\"comment\">c</Attribute>"), std::string::npos);
    EXPECT_NE(xml.find("NEW"), std::string::npos);
    TRQPmsInfo bad;
    bad.ThirdPartyId = "old";
    // Text that cannot be parsed empties the old id and still leaves a patient element to write
    // out.
    bad.SetXml("<not xml");
    EXPECT_TRUE(bad.ThirdPartyId.empty());
    EXPECT_NE(bad.GetXml().find("<patient"), std::string::npos);
}

}  // namespace
