#include "container/DeviceCheckResults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DeviceCheckResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("device-check-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static tXmlTreeNodePtr ResultsOf(const std::vector<std::string>& pieces)
    {
        tXmlTreeNodePtr node(new CXmlTreeNode("results"));
        for (const std::string& piece : pieces) {
            node->AddChildWithValue("result", piece);
        }
        return node;
    }

    fs::path folder_;
};

TEST_F(DeviceCheckResults, FileOf1234BytesMakesThreePiecesAndComesBackByteForByte)
{
    std::string bytes(1234, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    bytes[0] = '\0';
    bytes[1] = static_cast<char>(0xAB);
    WriteBytes(Path("in.xml"), bytes);

    tXmlTreeNodePtr node;
    ASSERT_TRUE(ReadDeviceCheckResultFile(Path("in.xml"), node));
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node->GetName(), "results");
    EXPECT_TRUE(node->IsModified());
    ASSERT_EQ(node->GetChildCount(), 3u);
    EXPECT_EQ(node->GetChild("result", 0)->GetValue().size(), 1000u);
    EXPECT_EQ(node->GetChild("result", 1)->GetValue().size(), 1000u);
    EXPECT_EQ(node->GetChild("result", 2)->GetValue().size(), 468u);
    EXPECT_EQ(node->GetChild("result", 0)->GetValue().substr(0, 4), "00AB");  // upper-case digits

    ASSERT_TRUE(WriteDeviceCheckResultFile(Path("out.xml"), node));
    EXPECT_EQ(ReadBytes(Path("out.xml")), bytes);
}

TEST_F(DeviceCheckResults, ReadRefusals)
{
    tXmlTreeNodePtr node(new CXmlTreeNode("old"));
    EXPECT_FALSE(ReadDeviceCheckResultFile(Path("missing.xml"), node));
    EXPECT_FALSE(node.IsValid());

    EXPECT_FALSE(ReadDeviceCheckResultFile(folder_.string(), node));  // a folder is no file
    EXPECT_FALSE(node.IsValid());

    WriteBytes(Path("big.xml"), std::string(kDeviceCheckResultFileLimit + 1, 'x'));
    EXPECT_FALSE(ReadDeviceCheckResultFile(Path("big.xml"), node));
    EXPECT_FALSE(node.IsValid());

    WriteBytes(Path("limit.xml"), std::string(kDeviceCheckResultFileLimit, 'x'));
    EXPECT_TRUE(ReadDeviceCheckResultFile(Path("limit.xml"), node));

    // An empty file gives a results node without pieces.
    WriteBytes(Path("empty.xml"), "");
    ASSERT_TRUE(ReadDeviceCheckResultFile(Path("empty.xml"), node));
    EXPECT_EQ(node->GetChildCount(), 0u);
}

TEST_F(DeviceCheckResults, WriteRefusalsLeaveNoFile)
{
    struct Case {
        const char* what;
        tXmlTreeNodePtr node;
    };
    const Case cases[] = {
        {"null node", tXmlTreeNodePtr()},        {"no result child", ResultsOf({})},
        {"odd digit count", ResultsOf({"ABC"})}, {"bad character", ResultsOf({"41", "4G"})},
        {"blank inside", ResultsOf({"41 42"})},
    };
    for (const Case& c : cases) {
        const std::string path = Path("out.xml");
        EXPECT_FALSE(WriteDeviceCheckResultFile(path, c.node)) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
    }
    // Pieces are joined in order, lower-case digits are read too, and an
    // existing file is replaced.
    WriteBytes(Path("out.xml"), "old contents that are longer");
    ASSERT_TRUE(WriteDeviceCheckResultFile(Path("out.xml"), ResultsOf({"4142", "4", "3ff"})));
    EXPECT_EQ(ReadBytes(Path("out.xml")), "ABC\xff");
}

TEST(DeviceCheckAddress, ChoosesTheStoredAdapterElseTheFirst)
{
    TRQNetworkAdapterInfoVector adapters(2);
    adapters[0].MacAddress = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    adapters[1].MacAddress = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F};
    struct Case {
        const char* stored;
        const char* expected;
    };
    for (const Case& c : {Case{"", "001122334455"}, Case{"aabbccddee0f", "AABBCCDDEE0F"},
                          Case{"AA-BB-CC-DD-EE-0F", "AABBCCDDEE0F"}, Case{"AA:BB:CC:DD:EE:0F", "AABBCCDDEE0F"},
                          Case{"010203040506", "001122334455"}, Case{"not an address", "001122334455"}}) {
        std::string stored = c.stored;
        EXPECT_EQ(ChooseDeviceCheckAddress(adapters, stored), c.expected) << c.stored;
        EXPECT_EQ(stored, c.expected) << c.stored;
    }
    std::string stored = "AABBCCDDEE0F";
    EXPECT_EQ(ChooseDeviceCheckAddress({}, stored), "");
    EXPECT_EQ(stored, "AABBCCDDEE0F");
}

}  // namespace
