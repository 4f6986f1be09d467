/*
 * Exercises TRQIniFile on real files in a scratch folder, reading the raw bytes back where the
 * layout on disk matters. A table covers the lookup rules, and the single tests cover writing,
 * encoding, length limits and failures. Text is UTF-8 on the caller's side and Windows-1252 in the
 * file. A write is expected to complete a temporary file and then rename it over the old one,
 * which the crash test relies on.
 */
#include "bridges/IniFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One row of the read table; name becomes the suffix of the test name, so it must be unique and
// made of letters and digits.
struct ReadCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    const char* expected;
};

class IniFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileReadTest, ReadsTheFirstMatchIgnoringCase)
{
    CBridgeScratch folder;
    const ReadCase& c = GetParam();
    TRQIniFile ini(folder.Write("a.ini", c.content));
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.expected);
}

// In FirstSectionWins the key L exists only under the second [p], and the default is expected: the
// lookup ends with the first matching section and does not merge later ones. In EqualsInValue the
// line is split at its first equals sign, so K=a=b gives a=b. In Cp1252Decoded the bytes FC and 80
// come back as the UTF-8 sequences C3 BC and E2 82 AC.
INSTANTIATE_TEST_SUITE_P(
    Table, IniFileReadTest,
    ::testing::Values(
        ReadCase{"SectionCase", "[Patient]\r\nName=A\r\n", "PATIENT", "name", "A"},
        ReadCase{"KeyCase", "[P]\r\nlastName=Smith\r\n", "p", "LASTNAME", "Smith"},
        ReadCase{"FirstKeyWins", "[P]\r\nK=1\r\nk=2\r\n", "P", "K", "1"},
        ReadCase{"FirstSectionWins", "[P]\r\nK=1\r\n[p]\r\nK=2\r\nL=3\r\n", "P", "L", "<none>"},
        ReadCase{"LfOnly", "[P]\nK=lf\n[Q]\nK=q\n", "Q", "K", "q"},
        ReadCase{"CrLf", "[P]\r\nK=crlf\r\n", "P", "K", "crlf"},
        ReadCase{"BlanksTrimmed", "  [ P ]  \r\n  K  =  v w  \r\n", "P", "K", "v w"},
        ReadCase{"EmptyValue", "[P]\r\nK=\r\n", "P", "K", ""},
        ReadCase{"MissingKey", "[P]\r\nK=1\r\n", "P", "X", "<none>"},
        ReadCase{"MissingSection", "[P]\r\nK=1\r\n", "Q", "K", "<none>"},
        ReadCase{"KeyOutsideSection", "K=1\r\n[P]\r\n", "P", "K", "<none>"},
        ReadCase{"EqualsInValue", "[P]\r\nK=a=b\r\n", "P", "K", "a=b"},
        ReadCase{"Cp1252Decoded", "[P]\r\nK=M\xfcller \x80\r\n", "P", "K", "M\xc3\xbcller \xe2\x82\xac"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    CBridgeScratch folder;
    TRQIniFile ini(folder.File("new.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    EXPECT_TRUE(ini.ReadSections().empty());
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
    EXPECT_EQ(CBridgeScratch::Read(folder.File("new.ini")), "[S]\r\nK=v\r\n");
    struct stat st {};
    ASSERT_EQ(stat(folder.File("new.ini").c_str(), &st), 0);
    // A newly created file is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFileTest, NewKeysGoToTheEndOfTheirSectionAndExistingKeysAreReplacedInPlace)
{
    CBridgeScratch folder;
    // The input uses bare LF so that the result shows the line ends being rewritten as CRLF.
    TRQIniFile ini(folder.Write("a.ini", "[A]\nX=1\n\n[B]\nY=2\n"));
    ASSERT_TRUE(ini.WriteString("a", "Z", "3"));
    ASSERT_TRUE(ini.WriteString("B", "y", "22"));
    ASSERT_TRUE(ini.WriteString("C", "W", "4"));
    // Z goes in before the blank line that closes [A], so the gap between sections survives. The
    // replaced key takes the caller's spelling, y for Y, while section [A] keeps its own although
    // "a" was asked for. The new section is set off by a blank line.
    EXPECT_EQ(CBridgeScratch::Read(ini.GetFileName()), "[A]\r\nX=1\r\nZ=3\r\n\r\n[B]\r\ny=22\r\n\r\n[C]\r\nW=4\r\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
    auto values = ini.ReadSectionValues("A");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"Z", "3"}));
}

TEST(IniFileTest, EveryCallReadsTheFileAnew)
{
    CBridgeScratch folder;
    TRQIniFile ini(folder.Write("a.ini", "[P]\r\nREADY=0\r\n"));
    EXPECT_EQ(ini.ReadString("P", "READY", ""), "0");
    // The file changes without the object being told, so contents kept from the first read would
    // still give 0.
    folder.Write("a.ini", "[P]\r\nREADY=1\r\n");
    EXPECT_EQ(ini.ReadString("P", "READY", ""), "1");
}

TEST(IniFileTest, InjectedLineBreaksStayInsideOneValue)
{
    CBridgeScratch folder;
    TRQIniFile ini(folder.File("cmd.ini"));
    // Only the break characters are dropped, not the text between them, so the three lines join
    // into Smith[PATID]READY=1.
    ASSERT_TRUE(ini.WriteString("PATIENT", "LASTNAME", "Smith\r\n[PATID]\r\nREADY=1"));
    // The explicit length 5 is needed because a string built from the bare literal would end at
    // the NUL, after "A".
    ASSERT_TRUE(ini.WriteString("PATIENT", "FIRSTNAME", std::string("A\0B\nC", 5)));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"PATIENT"}));
    EXPECT_FALSE(ini.ValueExists("PATID", "READY"));
    EXPECT_EQ(ini.ReadString("PATIENT", "LASTNAME", ""), "Smith[PATID]READY=1");
    EXPECT_EQ(ini.ReadString("PATIENT", "FIRSTNAME", ""), "ABC");
    // A section or key that would break the line structure is refused.
    EXPECT_FALSE(ini.WriteString("A]B", "K", "v"));
    EXPECT_FALSE(ini.WriteString("P", "K=READY", "1"));
    EXPECT_FALSE(ini.WriteString("P", "\r\n", "1"));
    // The refused writes left nothing behind, not even an empty [P] section.
    EXPECT_EQ(ini.ReadSections().size(), 1u);
}

TEST(IniFileTest, Cp1252RoundTripAndUnmappableCharacters)
{
    CBridgeScratch folder;
    TRQIniFile ini(folder.File("a.ini"));
    const std::string text = "M\xc3\xbcller \xe2\x82\xac \xc5\x92 \xe2\x80\x94 \xc3\x9f";  // Müller € Œ — ß
    ASSERT_TRUE(ini.WriteString("S", "K", text));
    ASSERT_TRUE(ini.WriteString("S", "L", "\xe4\xb8\xad"));  // a CJK character has no Windows-1252 byte
    EXPECT_EQ(CBridgeScratch::Read(ini.GetFileName()), "[S]\r\nK=M\xfcller \x80 \x8c \x97 \xdf\r\nL=?\r\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), text);
    // The replacement is final: once written as "?", the character can't be recovered by reading.
    EXPECT_EQ(ini.ReadString("S", "L", ""), "?");
}

TEST(IniFileTest, ReadsAreCutAt4095Characters)
{
    CBridgeScratch folder;
    std::string longValue(5000, 'x');
    // The two marks pin the limit exactly: index 4094 is the 4095th character and the last one
    // kept, index 4095 the first one lost.
    longValue[4094] = 'y';
    longValue[4095] = 'z';
    TRQIniFile ini(folder.Write("a.ini", "[S]\r\nK=" + longValue + "\r\n"));
    std::string read = ini.ReadString("S", "K", "");
    ASSERT_EQ(read.size(), 4095u);
    EXPECT_EQ(read.back(), 'y');
}

TEST(IniFileTest, CrashBetweenWriteAndRenameLeavesTheOldFileWhole)
{
    CBridgeScratch folder;
    const std::string old = "[S]\r\nK=old\r\n";
    std::string file = folder.Write("a.ini", old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit ends the child at once, without destructors or exit handlers, much as a crash
        // would. It also keeps the child's copy of the scratch folder object from being destroyed
        // in the child.
        TRQIniFile::SetBeforeRenameHook([](const std::string&) -> bool { _exit(3); });
        TRQIniFile ini(file);
        ini.WriteString("S", "K", std::string(100000, 'n'));
        // Reached only if the hook did not run; the code 0 then fails the parent's check for 3.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3);  // the crash happened after the temp file was complete
    EXPECT_EQ(CBridgeScratch::Read(file), old);
    EXPECT_EQ(TRQIniFile(file).ReadString("S", "K", ""), "old");
}

TEST(IniFileTest, FailedWriteLeavesNoTemporaryFileAndReportsFalse)
{
    CBridgeScratch folder;
    TRQIniFile ini(folder.File("missing-folder/a.ini"));
    EXPECT_FALSE(ini.WriteString("S", "K", "v"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing-folder")));
    // A folder now sits at the path of the ini file, so the write can't put a regular file there.
    std::filesystem::create_directory(folder.File("dir.ini"));
    TRQIniFile onFolder(folder.File("dir.ini"));
    EXPECT_FALSE(onFolder.WriteString("S", "K", "v"));
    int entries = 0;
    // The folder dir.ini is not counted, so a count above zero means a leftover temporary file.
    for (auto& e : std::filesystem::directory_iterator(folder.Path())) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 0);
}

}  // namespace
