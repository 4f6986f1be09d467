// The toolkit binding over DCMTK and the message stream between toolkit
// messages, data set XML and byte streams.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "dicom/DcmStream.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicom/DicomToolkit.h"
#include "support/dicom/CraftedDicom.h"

namespace dcm_stream_test {

using namespace platform;

namespace {

// Reads a stream back with DCMTK directly: the stream must be a plain data
// set in the given transfer syntax.
std::unique_ptr<DcmDataset> ReadWithDcmtk(const std::vector<std::uint8_t>& bytes, E_TransferSyntax xfer)
{
    auto dataset = std::make_unique<DcmDataset>();
    DcmInputBufferStream in;
    in.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
    // With the end marked, a value that runs past the last byte is an error and not a wait for
    // more input.
    in.setEos();
    // DCMTK keeps transfer state in the object, so the read must stand between transferInit and
    // transferEnd. The result is tested only after transferEnd, so a failed read is closed as
    // well.
    dataset->transferInit();
    OFCondition cond = dataset->read(in, xfer);
    dataset->transferEnd();
    if (cond.bad())
        return nullptr;
    return dataset;
}

// Looks in whatever item info has open: the top level at first, and the inner item between
// OpenNextItem and CloseItem.
std::string Value(TDcmXmlInfo& info, std::uint16_t group, std::uint16_t element)
{
    return info.GetTagValue(TDicomTag(group, element));
}

// Matches a whole log line exactly, so a line with extra text before or after does not count.
bool HasLine(const TDcmLog& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The elements are deliberately not in tag order: (0008,0060) stands before (0008,0008). "512 "
// ends in a space that must not survive, and (0009,0010) names the creator that the private
// elements 1001 and 1002 need; without it they would be refused.
const char* const kSampleXml =
    "<dicom_item>"
    "<dicom_tag group=\"0x0008\" element=\"0x0060\" vr=\"CS\">DX</dicom_tag>"
    "<dicom_tag group=\"0x0008\" element=\"0x0008\" vr=\"CS\">ORIGINAL\\PRIMARY</dicom_tag>"
    "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">Doe^Jane</dicom_tag>"
    "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">PID-7</dicom_tag>"
    "<dicom_tag group=\"0x0028\" element=\"0x0010\" vr=\"US\">512 </dicom_tag>"
    "<dicom_tag group=\"0x0028\" element=\"0x0030\" vr=\"DS\">0.1\\0.2</dicom_tag>"
    "<dicom_tag group=\"0x0020\" element=\"0x5000\" vr=\"AT\">0008,0016\\0008,0018</dicom_tag>"
    "<dicom_tag group=\"0x0009\" element=\"0x0010\" vr=\"LO\">ACME TEST</dicom_tag>"
    "<dicom_tag group=\"0x0009\" element=\"0x1001\" vr=\"LO\">private text</dicom_tag>"
    "<dicom_tag group=\"0x0009\" element=\"0x1002\" vr=\"OB\">0102A0FF</dicom_tag>"
    "<dicom_sequence group=\"0x0008\" element=\"0x1140\">"
    "<dicom_item><dicom_tag group=\"0x0008\" element=\"0x1150\" vr=\"UI\">1.2.3</dicom_tag></dicom_item>"
    "<dicom_item><dicom_tag group=\"0x0008\" element=\"0x1150\" vr=\"UI\">1.2.4</dicom_tag></dicom_item>"
    "</dicom_sequence>"
    "<dicom_tag group=\"0x7FE0\" element=\"0x0010\" vr=\"OW\">01000200FFFF</dicom_tag>"
    "</dicom_item>";

// The factory is process-wide, so it is reset before and after each test; a test that installs a
// failing or faulty toolkit cannot affect the next one. With a null factory the tests run on the
// default toolkit.
class DcmStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDefaultDcmDictionaryLoaded();
        SetDicomToolkitFactory(nullptr);
    }
    void TearDown() override { SetDicomToolkitFactory(nullptr); }
};


// ---- Code tables ----

TEST(DicomToolkitTables, VRNamesAndTransferSyntaxCodes)
{
    // Codes outside the table, such as 99 and -1, read as UN. The two directions are not inverse:
    // the name UT gives 22, yet 22 gives the name UN.
    struct {
        int code;
        const char* name;
    } names[] = {{0, "AE"},  {12, "TM"}, {13, "UN"}, {14, "UI"}, {22, "UN"},
                 {23, "OB"}, {25, "UN"}, {26, "SQ"}, {99, "UN"}, {-1, "UN"}};
    for (const auto& entry : names)
        EXPECT_EQ(ToolkitVRToName(entry.code), entry.name) << entry.code;
    EXPECT_EQ(ToolkitVRFromName("ob"), 23);
    EXPECT_EQ(ToolkitVRFromName("UT"), 22);
    // An empty name falls back to the same code as UT, 22, and is not reported as an error.
    EXPECT_EQ(ToolkitVRFromName(""), 22);
    EXPECT_EQ(ToolkitVRFromName("sq"), 26);

    // A UID must match as a whole, and one without a code gives 0. "1.2.840.10008.1.2.4.5" is only
    // the beginning of the UID for 105, and "1.2.840.10008.1.2.1.99" only begins with the UID for
    // 101, so both give 0.
    struct {
        const char* uid;
        int code;
    } syntaxes[] = {{"1.2.840.10008.1.2", 100},      {"1.2.840.10008.1.2.1", 101},
                    {"1.2.840.10008.1.2.2", 102},    {"1.2.840.10008.1.2.5", 104},
                    {"1.2.840.10008.1.2.4.50", 105}, {"1.2.840.10008.1.2.4.57", 112},
                    {"1.2.840.10008.1.2.4.66", 121}, {"1.2.840.10008.1.2.4.70", 0},
                    {"1.2.840.10008.1.2.1.99", 0},   {"", 0},
                    {"1.2.840.10008.1.2.4.5", 0}};
    for (const auto& entry : syntaxes)
        EXPECT_EQ(ToolkitTransferSyntaxFromUid(entry.uid), entry.code) << entry.uid;
}

TEST(DicomToolkitSettings, FolderFilesAndBufferFillers)
{
    // The folder and file name are joined by exactly one backslash: one is added when missing, not
    // doubled when present, and left out for an empty folder, so that the name stays relative.
    struct {
        const char* folder;
        const char* messageFile;
    } cases[] = {
        {"C:\\Dicom", "C:\\Dicom\\mrgcom3.msg"}, {"C:\\Dicom\\", "C:\\Dicom\\mrgcom3.msg"}, {"", "mrgcom3.msg"}};
    for (const auto& entry : cases) {
        std::string folder = entry.folder;
        // The sources are given in the order toolkit folder, log folder, implementation class UID,
        // version name. The folder is captured by value, so the source does not depend on the
        // loop's variable.
        SetDicomToolkitSettingSources({[folder] { return folder; }, [] { return std::string("/var/log/ql"); },
                                       [] { return std::string("1.2.3"); }, [] { return std::string("QL_1"); }});
        ApplyToolkitRuntimeSettings();
        EXPECT_EQ(GetToolkitRuntimeSettings().MessageFile, entry.messageFile);
        // The log path gets a backslash too, even after a folder written with forward slashes.
        EXPECT_EQ(GetToolkitRuntimeSettings().LogFile, "/var/log/ql\\Merge.log");
        EXPECT_EQ(GetToolkitRuntimeSettings().ImplementationClassUid, "1.2.3");
        EXPECT_EQ(GetToolkitRuntimeSettings().ImplementationVersionName, "QL_1");
    }
    // A value that does not fit leaves the buffer zeroed.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The size goes in as the buffer's capacity and comes out as the text's length. "abcd" needs
    // five bytes with its terminator and is refused at capacity 4; "abc" needs four, fits, and
    // sets the size to 3.
    int size = 4;
    SetDicomToolkitSettingSources({[] { return std::string("abcd"); }, {}, {}, {}});
    EXPECT_FALSE(GetToolkitFolderText(buffer, &size));
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    size = 4;
    SetDicomToolkitSettingSources({[] { return std::string("abc"); }, {}, {}, {}});
    EXPECT_TRUE(GetToolkitFolderText(buffer, &size));
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(buffer, "abc");
    // A null buffer or a null size is answered with false and is not dereferenced.
    EXPECT_FALSE(GetToolkitFolderText(nullptr, &size));
    EXPECT_FALSE(GetLogFolderText(buffer, nullptr));
    // This test has no fixture to clean up after it, so it puts the default sources back itself;
    // otherwise later tests would see "abc" as the folder.
    SetDicomToolkitSettingSources(DefaultDicomToolkitSettingSources());
}

// ---- Loading ----

TEST_F(DcmStreamTest, LoadCountsUsersAndAFailedLoadLeavesNothingBound)
{
    // Counts how often the factory runs: the second load must share the toolkit already bound and
    // only raise the user count, so two loads make one toolkit and need two releases.
    int made = 0;
    SetDicomToolkitFactory([&made] {
        ++made;
        // The pointer is built as the base type so that the lambda's return type is the one the
        // factory must deliver.
        return std::unique_ptr<DicomToolkit>(new NullDicomToolkit());
    });
    ASSERT_TRUE(LoadToolkitLibrary());
    ASSERT_TRUE(LoadToolkitLibrary());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(GetToolkitLoadCount(), 2);
    EXPECT_TRUE(ReleaseToolkitLibrary());
    EXPECT_EQ(GetToolkitLoadCount(), 1);
    EXPECT_TRUE(ReleaseToolkitLibrary());
    EXPECT_EQ(GetToolkitLoadCount(), 0);

    // A factory that returns null stands for a toolkit that cannot be made. The count must stay 0,
    // or a later load would take the toolkit as present.
    SetDicomToolkitFactory([] { return std::unique_ptr<DicomToolkit>(); });
    EXPECT_FALSE(LoadToolkitLibrary());
    EXPECT_EQ(GetToolkitLoadCount(), 0);
    // 77 is a marker: with nothing bound, Toolkit() can still be called, answers kToolkitNotLoaded
    // and leaves the output argument as it was.
    int id = 77;
    EXPECT_EQ(Toolkit().OpenEmptyMessage(id), kToolkitNotLoaded);
    EXPECT_EQ(id, 77);
}

TEST_F(DcmStreamTest, StreamOverAnUnavailableToolkitFailsEveryOperation)
{
    SetDicomToolkitFactory([] { return std::unique_ptr<DicomToolkit>(); });
    TDcmStream stream;
    EXPECT_FALSE(stream.OpenEmptyMessage(2));
    // -1 means that the stream holds no message.
    EXPECT_EQ(stream.GetMessageId(), -1);
    TDcmLog log;
    EXPECT_FALSE(stream.SetXml(kSampleXml, &log));
    std::string xml;
    EXPECT_FALSE(stream.GetXml(xml, false, &log));
    // Even after the failure the output must parse as data set XML with no elements, so a caller
    // that ignores the result reads an empty data set.
    EXPECT_EQ(TDcmXmlInfo(xml).GetElementCount(), 0);
    TDcmGlobalBuffer block;
    EXPECT_FALSE(stream.GetStream(block));
    EXPECT_TRUE(block.Empty());
}

// ---- XML to message to stream and back ----

TEST_F(DcmStreamTest, XmlSurvivesMessageAndStreamInEverySyntax)
{
    // 1 is implicit VR little endian, 2 explicit VR little endian and 4 explicit VR big endian.
    for (TDicomTransferSyntax syntax : {TDicomTransferSyntax(1), TDicomTransferSyntax(2), TDicomTransferSyntax(4)}) {
        SCOPED_TRACE(static_cast<int>(syntax));
        TDcmGlobalBuffer block;
        {
            // The writer lives only in this inner block, so the reader can draw on nothing but the
            // bytes in block.
            TDcmStream writer;
            ASSERT_TRUE(writer.OpenEmptyMessage(syntax));
            TDcmLog log;
            EXPECT_TRUE(writer.SetXml(kSampleXml, &log));
            // The message after << is evaluated only when the check fails, and then the log has a
            // line; front() is thus never called on an empty log.
            EXPECT_TRUE(log.empty()) << log.front();
            ASSERT_TRUE(writer.GetStream(block));
        }
        TDcmStream reader;
        ASSERT_TRUE(reader.SetStream(block, syntax));
        std::string xml;
        TDcmLog log;
        ASSERT_TRUE(reader.GetXml(xml, false, &log));
        TDcmXmlInfo info(xml);
        EXPECT_EQ(Value(info, 0x0008, 0x0060), "DX");
        EXPECT_EQ(Value(info, 0x0008, 0x0008), "ORIGINAL\\PRIMARY");
        EXPECT_EQ(Value(info, 0x0010, 0x0010), "Doe^Jane");
        // The text "512 " went in; it passes through a 16-bit binary number, so the trailing space
        // is gone.
        EXPECT_EQ(Value(info, 0x0028, 0x0010), "512");
        EXPECT_EQ(info.GetTagVR(TDicomTag(0x0028, 0x0010)), "US");
        EXPECT_EQ(Value(info, 0x0028, 0x0030), "0.1\\0.2");
        EXPECT_EQ(Value(info, 0x0020, 0x5000), "0008,0016\\0008,0018");
        EXPECT_EQ(Value(info, 0x0009, 0x0010), "ACME TEST");
        // Implicit VR: a private attribute that the dictionary does not know
        // comes back as UN, written as hexadecimal text.
        EXPECT_EQ(Value(info, 0x0009, 0x1001), syntax == 1 ? "707269766174652074657874" : "private text");
        // No case by syntax is needed here: OB and UN are both written as hexadecimal text, so the
        // value looks the same even when implicit VR has lost the VR.
        EXPECT_EQ(Value(info, 0x0009, 0x1002), "0102A0FF");
        EXPECT_EQ(Value(info, 0x7FE0, 0x0010), "01000200FFFF");
        ASSERT_TRUE(info.OpenSequence(false, TDicomTag(0x0008, 0x1140)));
        ASSERT_TRUE(info.OpenNextItem(false));
        EXPECT_EQ(Value(info, 0x0008, 0x1150), "1.2.3");
        info.CloseItem();
        ASSERT_TRUE(info.OpenNextItem(true));
        EXPECT_EQ(Value(info, 0x0008, 0x1150), "1.2.4");
        info.CloseItem();
        // There are two items, so the third request must fail; this is how a caller finds the end
        // of a sequence.
        EXPECT_FALSE(info.OpenNextItem(true));
    }
}

// A sequence of many empty items, the last one holding a value, as a peer's
// answer may bring it: the message, its stream and the XML read back from
// the stream hold every item in order.
TEST_F(DcmStreamTest, LongSequenceOfEmptyItemsGoesThroughMessageAndStream)
{
    const int kItems = 20000;
    std::string xml = "<dicom_item><dicom_sequence group=\"0x0040\" element=\"0x0100\">";
    // Runs 19,999 times, leaving the last of the 20,000 places for the item with the value.
    for (int i = 0; i + 1 < kItems; ++i) xml += "<dicom_item/>";
    xml += "<dicom_item><dicom_tag group=\"0x0040\" element=\"0x0009\" vr=\"SH\">LAST</dicom_tag></dicom_item>";
    xml += "</dicom_sequence></dicom_item>";
    TDcmGlobalBuffer block;
    {
        TDcmStream writer;
        ASSERT_TRUE(writer.OpenEmptyMessage(2));
        ASSERT_TRUE(writer.SetXml(xml, nullptr));
        ASSERT_TRUE(writer.GetStream(block));
    }
    // DCMTK counts the items first. If the count is wrong here the writer lost them; if it is
    // wrong only further down, the reader or the XML did.
    std::unique_ptr<DcmDataset> read = ReadWithDcmtk(block.Bytes(), EXS_LittleEndianExplicit);
    ASSERT_TRUE(read);
    DcmSequenceOfItems* sequence = nullptr;
    ASSERT_TRUE(read->findAndGetSequence(DcmTagKey(0x0040, 0x0100), sequence).good());
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->card(), static_cast<unsigned long>(kItems));

    TDcmStream reader;
    ASSERT_TRUE(reader.SetStream(block, 2));
    std::string back;
    ASSERT_TRUE(reader.GetXml(back, false, nullptr));
    TDcmXmlInfo info(back);
    ASSERT_TRUE(info.OpenSequence(false, TDicomTag(0x0040, 0x0100)));
    int items = 0;
    std::string last;
    // The argument is false for the first item and true to move on from the one just closed.
    for (bool first = true; info.OpenNextItem(!first); first = false) {
        ++items;
        // Overwritten for each item, so after the loop it holds the value of the final one. Were
        // the items reordered, an empty one would come last and "LAST" would be lost, even with
        // the right count.
        last = Value(info, 0x0040, 0x0009);
        info.CloseItem();
    }
    EXPECT_EQ(items, kItems);
    EXPECT_EQ(last, "LAST");
}

TEST_F(DcmStreamTest, StreamIsThePlainDataSetThatDcmtkReads)
{
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    ASSERT_TRUE(stream.SetXml(kSampleXml, nullptr));
    TDcmGlobalBuffer block;
    ASSERT_TRUE(stream.GetStream(block));
    // No preamble, no meta information: the first tag is (0008,0008).
    ASSERT_GE(block.Size(), 4u);
    // In little endian the low byte comes first, so byte 0 belongs to the group and byte 2 to the
    // element. The XML began with (0008,0060), so this also shows that the stream is put in tag
    // order.
    EXPECT_EQ(block.Bytes()[0], 0x08);
    EXPECT_EQ(block.Bytes()[2], 0x08);
    auto dataset = ReadWithDcmtk(block.Bytes(), EXS_LittleEndianExplicit);
    ASSERT_TRUE(dataset);
    OFString name;
    EXPECT_TRUE(dataset->findAndGetOFString(DCM_PatientName, name).good());
    EXPECT_EQ(std::string(name.c_str()), "Doe^Jane");
    // The transfer syntax belongs to a file's meta information; the receiver of this stream has to
    // be told it separately, as SetStream is.
    EXPECT_FALSE(dataset->tagExists(DCM_TransferSyntaxUID));
    Uint16 rows = 0;
    EXPECT_TRUE(dataset->findAndGetUint16(DCM_Rows, rows).good());
    EXPECT_EQ(rows, 512);
}

TEST_F(DcmStreamTest, AnySyntaxTakesExplicitLittleEndianFirstAndRefusesGarbage)
{
    TDcmGlobalBuffer block;
    {
        TDcmStream writer;
        ASSERT_TRUE(writer.OpenEmptyMessage(2));
        ASSERT_TRUE(writer.SetXml(kSampleXml, nullptr));
        ASSERT_TRUE(writer.GetStream(block));
    }
    TDcmStream reader;
    ASSERT_TRUE(reader.SetStreamAnySyntax(block));
    EXPECT_EQ(reader.GetTransferSyntax(), 2);

    // The tag is (0008,0060) with VR CS, and the length bytes FF 7F give 32,767 with one byte
    // left. Read as implicit VR, the four bytes 43 53 FF 7F give the length 0x7FFF5343, about 2.1
    // GB; in big endian the length is 65,407. So no syntax can accept the block.
    const std::uint8_t garbage[] = {0x08, 0x00, 0x60, 0x00, 'C', 'S', 0xFF, 0x7F, 'D'};
    TDcmGlobalBuffer bad;
    bad.Assign(garbage, sizeof(garbage));
    EXPECT_FALSE(reader.SetStreamAnySyntax(bad));
}

// A data set the DICOM library throws on while it reads it (a directory
// record whose type is too long for the library's own check) is a stream
// that does not decode, in the syntax it is in and in any other; the stream
// object then decodes a good block as before.
TEST_F(DcmStreamTest, AStreamTheLibraryThrowsOnDoesNotDecode)
{
    // Takes the size from the string and not from a terminator, as the crafted data sets contain
    // zero bytes.
    auto block = [](const std::string& bytes) {
        TDcmGlobalBuffer made;
        made.Assign(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return made;
    };
    const std::string uid = "1.2.826.0.1.3680043.2.1125.92.9.2";
    const TDcmGlobalBuffer explicitBlock =
        block(dicomtest::CraftedDataSetTheLibraryThrowsOn("1.2.840.10008.5.1.4.1.1.7", uid));
    const TDcmGlobalBuffer implicitBlock = block(dicomtest::CraftedRecordSequenceTheLibraryThrowsOn(true));
    TDcmStream reader;
    // The same reader goes through all four failures before it gets a good block, so state left
    // over from one of them would show in the last two checks. An exception that escaped would
    // fail the test too.
    EXPECT_FALSE(reader.SetStream(explicitBlock, 2));
    EXPECT_FALSE(reader.SetStream(implicitBlock, 1));
    // Here several syntaxes may be tried in turn, so a throw in one attempt must count as that
    // attempt's failure and not end the call with an exception.
    EXPECT_FALSE(reader.SetStreamAnySyntax(explicitBlock));
    EXPECT_FALSE(reader.SetStreamAnySyntax(implicitBlock));

    TDcmGlobalBuffer good;
    {
        TDcmStream writer;
        ASSERT_TRUE(writer.OpenEmptyMessage(2));
        ASSERT_TRUE(writer.SetXml(kSampleXml, nullptr));
        ASSERT_TRUE(writer.GetStream(good));
    }
    EXPECT_TRUE(reader.SetStreamAnySyntax(good));
    EXPECT_EQ(reader.GetTransferSyntax(), 2);
}

TEST_F(DcmStreamTest, SkipPixelDataLeavesItOut)
{
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    ASSERT_TRUE(stream.SetXml(kSampleXml, nullptr));
    std::string xml;
    // The second argument leaves out the pixel data. The XML is taken straight from the message,
    // with no stream between.
    ASSERT_TRUE(stream.GetXml(xml, true, nullptr));
    TDcmXmlInfo info(xml);
    EXPECT_FALSE(info.TagExists(TDicomTag(0x7FE0, 0x0010)));
    // Shows that the pixel data alone was dropped and that the result is not simply empty.
    EXPECT_TRUE(info.TagExists(TDicomTag(0x0010, 0x0010)));
}

TEST_F(DcmStreamTest, WordTextFollowsTheByteOrderOfTheSyntax)
{
    const std::string xml =
        "<dicom_item><dicom_tag group=\"0x7FE0\" element=\"0x0010\" vr=\"OW\">3412</dicom_tag></dicom_item>";
    std::string little;
    std::string big;
    for (TDicomTransferSyntax syntax : {TDicomTransferSyntax(2), TDicomTransferSyntax(4)}) {
        TDcmStream stream;
        ASSERT_TRUE(stream.OpenEmptyMessage(syntax));
        ASSERT_TRUE(stream.SetXml(xml, nullptr));
        TDcmGlobalBuffer block;
        ASSERT_TRUE(stream.GetStream(block));
        TDcmStream reader;
        ASSERT_TRUE(reader.SetStream(block, syntax));
        std::string out;
        ASSERT_TRUE(reader.GetXml(out, false, nullptr));
        TDcmXmlInfo info(out);
        (syntax == 2 ? little : big) = Value(info, 0x7FE0, 0x0010);
        // The stream holds the word 0x1234 in the syntax's byte order.
        const auto& bytes = block.Bytes();
        // Guards the two index calculations below, which would wrap around on a shorter block.
        ASSERT_GE(bytes.size(), 2u);
        // The pixel value is the last element and two bytes long, so it is the block's last two
        // bytes. They are 34 12 in both syntaxes: low is 0x34 and high is 0x12, so low | high << 8
        // is 0x1234 and high | low << 8 is 0x3412. In big endian the first byte is the more
        // significant one, whatever the variable's name says.
        const int low = bytes[bytes.size() - 2];
        const int high = bytes[bytes.size() - 1];
        // The same text names the word 0x1234 in little endian (low byte
        // first) and 0x3412 in big endian (word order).
        if (syntax == 2)
            EXPECT_EQ(low | high << 8, 0x1234);
        else
            EXPECT_EQ(high | low << 8, 0x3412);
    }
    // The text follows the byte order both on writing and on reading, so the round trip gives the
    // same text in either syntax.
    EXPECT_EQ(little, "3412");
    EXPECT_EQ(big, "3412");
}

TEST_F(DcmStreamTest, EmptyValuesAndEmptyMiddleValues)
{
    // After C++ escaping the value is A\\B: three values with an empty one in the middle. Dropping
    // the empty one would turn B from the third value into the second.
    const std::string xml = "<dicom_item>"
                            "<dicom_tag group=\"0x0008\" element=\"0x0008\" vr=\"CS\">A\\\\B</dicom_tag>"
                            "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\"></dicom_tag>"
                            "</dicom_item>";
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    TDcmLog log;
    ASSERT_TRUE(stream.SetXml(xml, &log));
    std::string out;
    ASSERT_TRUE(stream.GetXml(out, false, &log));
    TDcmXmlInfo info(out);
    // The element with no value must stay in the message with zero length; its presence is checked
    // apart from its value, as the empty text alone would not prove it.
    EXPECT_TRUE(info.TagExists(TDicomTag(0x0010, 0x0020)));
    EXPECT_EQ(Value(info, 0x0010, 0x0020), "");
    EXPECT_EQ(Value(info, 0x0008, 0x0008), "A\\\\B");
}

// ---- Refusals and the log ----

TEST_F(DcmStreamTest, PrivateElementWithoutCreatorIsRefusedAndLogged)
{
    // Nothing in group 0029 names a creator, so both the private element and the private sequence
    // must be refused, while the public element between them is accepted.
    const std::string xml = "<dicom_item>"
                            "<dicom_tag group=\"0x0029\" element=\"0x1010\" vr=\"LO\">orphan</dicom_tag>"
                            "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">kept</dicom_tag>"
                            "<dicom_sequence group=\"0x0029\" element=\"0x1020\"><dicom_item/></dicom_sequence>"
                            "</dicom_item>";
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    TDcmLog log;
    // The result is false because of the private element, but the rest of the XML is still taken
    // over, as "kept" shows below.
    EXPECT_FALSE(stream.SetXml(xml, &log));
    EXPECT_TRUE(HasLine(log, "ERROR: Private group name not specified - tag=0029,1010"));
    // The sequence (0029,1020) is left out without a line of its own; only the element is logged.
    EXPECT_EQ(log.size(), 1u);
    std::string out;
    ASSERT_TRUE(stream.GetXml(out, false, nullptr));
    TDcmXmlInfo info(out);
    EXPECT_EQ(Value(info, 0x0010, 0x0020), "kept");
    EXPECT_FALSE(info.TagExists(TDicomTag(0x0029, 0x1010)));
    EXPECT_FALSE(info.SequenceExists(TDicomTag(0x0029, 0x1020)));
}

TEST_F(DcmStreamTest, AnAttributeTagThatDoesNotParseIsNotSentAndFailsTheResult)
{
    // The second value contains G, which is no hexadecimal digit. The values are handled one by
    // one: 0008,0016 is stored and only 0008,00G8 is dropped.
    const std::string xml =
        "<dicom_item><dicom_tag group=\"0x0020\" element=\"0x5000\" vr=\"AT\">0008,0016\\0008,00G8</dicom_tag>"
        "</dicom_item>";
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    TDcmLog log;
    EXPECT_FALSE(stream.SetXml(xml, &log));
    // The line says WARNING and names only the bad value, yet SetXml returns false, because part
    // of the data was not sent.
    EXPECT_TRUE(HasLine(log, "WARNING: Invalid value for value representation - tag=0020,5000 / value=0008,00G8"));
    std::string out;
    ASSERT_TRUE(stream.GetXml(out, false, nullptr));
    TDcmXmlInfo info(out);
    EXPECT_EQ(Value(info, 0x0020, 0x5000), "0008,0016");
}

TEST_F(DcmStreamTest, BadHexTextIsLogged)
{
    // ABC holds valid digits but an odd number of them, so they do not pair up into bytes. The
    // creator element is present, so the refusal can only come from the value.
    const std::string xml = "<dicom_item><dicom_tag group=\"0x0009\" element=\"0x0010\" vr=\"LO\">C</dicom_tag>"
                            "<dicom_tag group=\"0x0009\" element=\"0x1001\" vr=\"OB\">ABC</dicom_tag></dicom_item>";
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    TDcmLog log;
    EXPECT_FALSE(stream.SetXml(xml, &log));
    EXPECT_TRUE(HasLine(log, "ERROR: Failed to decode binary data - tag=0009,1001"));
}

TEST(DcmStreamStatus, LinesAndVerdicts)
{
    // A null line marks a status that succeeds silently; 4027 succeeds but still logs a warning.
    // The lines differ in detail: 4037 names the message id and no tag, 4078 names neither, and a
    // status outside the known ones is a failure that shows its number.
    struct {
        int status;
        bool success;
        const char* line;
    } cases[] = {
        {1, true, nullptr},
        {4017, true, nullptr},
        {4063, true, nullptr},
        {4027, true, "WARNING: Invalid characters in value - tag=0010,0010 / value=v"},
        {4005, false, "ERROR: Buffer too small - tag=0010,0010"},
        {4022, false, "ERROR: Incompatible value representation - tag=0010,0010 / value=v"},
        {4037, false, "ERROR: Invalid message id - id=5"},
        {4078, false, "ERROR: Merge system error"},
        {4092, false, "ERROR: Value out of range - tag=0010,0010 / value=v"},
        {9999, false, "ERROR: Unknown result from Merge - status=9999 / tag=0010,0010"},
    };
    for (const auto& entry : cases) {
        TDcmLog log;
        EXPECT_EQ(TDcmStream::CheckStatus(&log, entry.status, "v", TDicomTag(0x0010, 0x0010), 5), entry.success);
        if (entry.line) {
            // Has to stop the test when it fails, as the next line reads log[0].
            ASSERT_EQ(log.size(), 1u) << entry.status;
            EXPECT_EQ(log[0], entry.line);
        } else {
            EXPECT_TRUE(log.empty()) << entry.status;
        }
        // The log is optional: without one the verdict must be the same.
        EXPECT_EQ(TDcmStream::CheckStatus(nullptr, entry.status, "v", TDicomTag(0x0010, 0x0010), 5), entry.success);
    }
    TDcmLog log;
    // With an empty tag the line ends after the status, where the 9999 row above goes on with "/
    // tag=".
    TDcmStream::CheckStatus(&log, 4200, "", TDicomTag(), 1);
    EXPECT_EQ(log.at(0), "ERROR: Unknown result from Merge - status=4200");
}

// A toolkit that delivers more stream bytes than it announced.
class OverlongStreamToolkit : public NullDicomToolkit {
public:
    // Only the calls that opening a message and fetching its stream go through are answered with
    // success here; the rest stay as NullDicomToolkit has them.
    int LibraryInitialization() override { return kToolkitNormal; }
    int LibraryRelease() override { return kToolkitNormal; }
    int OpenEmptyMessage(int& id) override
    {
        id = 1;
        return kToolkitNormal;
    }
    int FreeMessage(int&) override { return kToolkitNormal; }
    int SetValueFromString(int, std::uint32_t, const std::string&) override { return kToolkitNormal; }
    int GetStreamLength(int, std::uint32_t, std::uint32_t, std::uint32_t& length, int) override
    {
        // Announces 10 bytes, while MessageToStream delivers 16,384 in one piece. A receiver that
        // trusted this length for its buffer would write 16,374 bytes past the end.
        length = 10;
        return kToolkitNormal;
    }
    int MessageToStream(int, std::uint32_t, std::uint32_t, int, const ToolkitStreamReceiver& receiver) override
    {
        std::vector<std::uint8_t> bytes(16384, 0xAB);
        // A refusal by the receiver is passed on as a callback error, so that the caller of
        // MessageToStream learns of it.
        return receiver(bytes.data(), bytes.size(), true) == kToolkitNormal ? kToolkitNormal : kToolkitCallbackError;
    }
};

TEST_F(DcmStreamTest, StreamLongerThanAnnouncedFailsInsteadOfOverrunning)
{
    // Installed before the stream is created, so that its message is opened on this toolkit;
    // TearDown takes it out again.
    SetDicomToolkitFactory([] { return std::unique_ptr<DicomToolkit>(new OverlongStreamToolkit()); });
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    TDcmGlobalBuffer block;
    EXPECT_FALSE(stream.GetStream(block));
    // No partial result: the block must not keep the first 10 bytes.
    EXPECT_TRUE(block.Empty());
}

TEST_F(DcmStreamTest, SaveToFileWritesTheStreamIntoNewFolders)
{
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ql-dcmstream-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left, so the folders a and b are
    // missing and SaveToFile has to create them.
    std::filesystem::remove_all(folder);
    const std::string file = (folder / "a" / "b" / "item.dcs").string();
    TDcmStream stream;
    ASSERT_TRUE(stream.OpenEmptyMessage(2));
    ASSERT_TRUE(stream.SetXml(kSampleXml, nullptr));
    ASSERT_TRUE(stream.SaveToFile(file));
    TDcmGlobalBuffer block;
    ASSERT_TRUE(stream.GetStream(block));
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds exactly the bytes of GetStream, with no preamble or meta information added.
    EXPECT_EQ(bytes, block.Bytes());
    std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace dcm_stream_test
