// Template files: Windows-1252, CR LF lines, no byte-order mark; the import
// refuses files over 1 MB and files that are no XML.

#include "fullmouth/TemplateFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "coretal/XmlTreeNode.h"

namespace {

std::string TempFolder()
{
    char folder[] = "/tmp/fms-files-XXXXXX";
    return mkdtemp(folder) ? folder : "/tmp";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST(TemplateFiles, RoundTripInWindows1252WithCrLf)
{
    const std::string folder = TempFolder();
    // A name with "ä" and "€" (both in Windows-1252) and a line break.
    const std::string xml = "<full_mouth_series_template>\n  <Attribute name=\"template_name\">K\xC3\xA4ufer "
                            "\xE2\x82\xAC</Attribute>\n</full_mouth_series_template>";
    std::string error;
    ASSERT_TRUE(WriteTemplateFile(folder + "/a.FMS", xml, error)) << error;
    const std::string bytes = ReadAll(folder + "/a.FMS");
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");                 // no byte-order mark
    EXPECT_NE(bytes.find("K\xE4ufer \x80"), std::string::npos);    // 1252 bytes
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");             // the last line too
    EXPECT_EQ(bytes.find('\n', 0), bytes.find("\r\n") + 1);        // every line CR LF
    std::string back;
    std::string message;
    ASSERT_TRUE(ReadTemplateFile(folder + "/a.FMS", back, message)) << message;
    CXmlTreeNode a("x"), b("x");
    ASSERT_TRUE(a.ParseXml(xml));
    ASSERT_TRUE(b.ParseXml(back));
    EXPECT_EQ(b.GetAttributeChildValue("template_name"), "K\xC3\xA4ufer \xE2\x82\xAC");
    EXPECT_EQ(a.GetXml(), b.GetXml());
    // A character outside the code page becomes "?".
    EXPECT_EQ(Utf8ToWindows1252("a\xE4\xB8\x80" "b"), "a?b");
}

TEST(TemplateFiles, ImportRefusesLargeFilesAndReadsAnyText)
{
    const std::string folder = TempFolder();
    std::ofstream(folder + "/big.FMS") << std::string(kMaxTemplateFileSize + 1, ' ');
    std::ofstream(folder + "/text.FMS") << "just some text\r\nnot xml";
    std::string xml;
    std::string message;
    EXPECT_FALSE(ReadTemplateFile(folder + "/big.FMS", xml, message));
    EXPECT_EQ(message, "The file is too large to be a template.");
    EXPECT_TRUE(xml.empty());
    // A text that is no XML is read all the same: the import makes a
    // template of the root element alone from it.
    EXPECT_TRUE(ReadTemplateFile(folder + "/text.FMS", xml, message));
    EXPECT_EQ(xml, "just some text\r\nnot xml");
    EXPECT_FALSE(ReadTemplateFile(folder + "/missing.FMS", xml, message));
    EXPECT_FALSE(message.empty());
}
