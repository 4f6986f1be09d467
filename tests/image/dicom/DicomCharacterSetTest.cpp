// Character sets of data sets: names in the sets DICOM defines decoded into
// UTF-8 as DCMTK's dcmconv +U8 decodes them, and UTF-8 texts written in the
// set the data set then declares.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>


#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "support/dicom/DicomFixtures.h"
#include "support/process/ProgramRun.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomDatasetXml.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/ImageDcm.h"

namespace dicom_character_set_test {

namespace {

using namespace dicomtest;

// One row serves two tests: the reading test writes the bytes under the charset and expects the
// UTF-8 form, while the writing test takes the UTF-8 form alone and leaves the choice of set to
// the encoder.
struct TCharsetCase {
    const char* name;
    const char* charset;  // (0008,0005) as the file declares it
    std::string bytes;    // Patient's Name in that set
    std::string utf8;     // the same name in UTF-8
};

// Names from the examples of the DICOM standard and their UTF-8 forms.
const std::vector<TCharsetCase>& CharsetCases()
{
    // Built on the first call and shared by reference afterwards. A hex escape swallows every hex
    // digit that follows it, so the Cyrillic literals are split before "ce"; unsplit, \xda would
    // run on into the letters c and e. A charset that starts with a backslash has an empty first
    // value: the text begins in the default set and changes at the escape sequences inside it. For
    // Latin-1, the byte E9 is U+00E9, which UTF-8 spells C3 A9.
    static const std::vector<TCharsetCase> cases = {
        {"Latin-1", "ISO_IR 100", "Buc^J\xe9r\xf4me", "Buc^J\xc3\xa9r\xc3\xb4me"},
        {"Greek", "ISO_IR 126", "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2",
         "\xce\x94\xce\xb9\xce\xbf\xce\xbd\xcf\x85\xcf\x83\xce\xb9\xce\xbf\xcf\x82"},
        {"Cyrillic", "ISO_IR 144", "\xbb\xee\xda" "ce\xdc\xd1yp\xd3",
         "\xd0\x9b\xd1\x8e\xd0\xba" "ce\xd0\xbc\xd0\xb1yp\xd0\xb3"},
        {"Hebrew", "ISO_IR 138", "\xf9\xf8\xe5\xef^\xe3\xe1\xe5\xf8\xe4",
         "\xd7\xa9\xd7\xa8\xd7\x95\xd7\x9f^\xd7\x93\xd7\x91\xd7\x95\xd7\xa8\xd7\x94"},
        {"Japanese", "\\ISO 2022 IR 87",
         "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
         "Yamada^Tarou=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e=\xe3\x82\x84\xe3\x81\xbe\xe3\x81\xa0^"
         "\xe3\x81\x9f\xe3\x82\x8d\xe3\x81\x86"},
        {"Korean", "\\ISO 2022 IR 149",
         "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf",
         "Hong^Gildong=\xe6\xb4\xaa^\xe5\x90\x89\xe6\xb4\x9e=\xed\x99\x8d^\xea\xb8\xb8\xeb\x8f\x99"},
        {"Chinese", "GB18030", "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab=",
         "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe4\xb8\x9c="},
        {"UTF-8", "ISO_IR 192", "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe6\x9d\xb1=",
         "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe6\x9d\xb1="},
    };
    return cases;
}

// Gives the element's stored text with its backslashes, so a set such as "\ISO 2022 IR 87" comes
// back whole and not as its first value. OFFalse keeps the search out of sequence items, so a set
// declared in an item below cannot pass for that of the data set itself.
std::string RawValue(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value, OFFalse);
    return std::string(value.c_str(), value.length());
}

// A file whose Patient's Name and Study Description hold the bytes under the
// declared set.
void WriteNamedFile(const std::string& path, const std::string& charset, const std::string& bytes)
{
    // DCMTK stores these strings as they are given, without checking them against the declared
    // set, so the file holds exactly the bytes of the case. The two elements differ in value
    // representation (a person name and a plain long string), which makes the reader decode both
    // kinds. The strings pass as C strings and must therefore hold no zero byte.
    auto file = MakeImage(ImageSpec());
    DcmDataset* data = file->getDataset();
    data->putAndInsertString(DCM_SpecificCharacterSet, charset.c_str());
    data->putAndInsertString(DCM_PatientName, bytes.c_str());
    data->putAndInsertString(DCM_StudyDescription, bytes.c_str());
    SaveFile(*file, path);
}

// The Patient's Name of the file converted by dcmconv +U8 (DCMTK's own tool).
// Debian's DCMTK over the C library's iconv refuses the Japanese code
// extensions: such a file gives "unsupported" and is compared with the
// standard's UTF-8 form alone.
std::string NameAfterDcmconvUtf8(const std::string& path, const dicomtest::TempFolder& folder)
{
    const std::string converted = folder.File("u8.dcm");
    std::string output;
    int exitCode = -1;
    // Two things must hold for the "unsupported" answer: the run failed, and its output names the
    // conversion library as the reason. A failure with another message falls through to the checks
    // below and fails the test there.
    if (!(testprocess::RunProgram({"dcmconv", "+U8", path, converted}, output, exitCode) && exitCode == 0) &&
        output.find("not supported by the utilized character set conversion library") != std::string::npos) {
        std::cout << "[   NOTE   ] dcmconv: " << output.substr(0, output.find('\n')) << "\n";
        return "unsupported";
    }
    // DCMTK's log marks errors with "E:", so an error that dcmconv reports while still exiting
    // with 0 is caught too.
    EXPECT_FALSE(output.find("E:") != std::string::npos) << output;
    DcmFileFormat file;
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(file.loadFile(converted.c_str()).good());
    // The converter must have redeclared the set as UTF-8; otherwise the name returned below would
    // not be comparable with a UTF-8 text.
    EXPECT_EQ(RawValue(*file.getDataset(), DCM_SpecificCharacterSet), "ISO_IR 192");
    return RawValue(*file.getDataset(), DCM_PatientName);
}

}  // namespace

// Takes each name along up to three paths that have to agree: the tree built from the data set,
// the XML of the header load, and, where it is installed, dcmconv. The table's UTF-8 form is the
// expected value for each of them.
TEST(DicomCharacterSet, NamesOfEverySetReadAsDcmconvDecodesThem)
{
    const bool haveDcmconv = testprocess::HasProgram("dcmconv");
    for (const TCharsetCase& entry : CharsetCases()) {
        SCOPED_TRACE(entry.name);
        // A new folder for each round, since name.dcm and u8.dcm are the same file names in every
        // case.
        dicomtest::TempFolder folder;
        const std::string path = folder.File("name.dcm");
        WriteNamedFile(path, entry.charset, entry.bytes);
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        tDicomNodePtr tree;
        DatasetToDicomXmlTree(file.getDataset(), nullptr, tree);
        ASSERT_TRUE(tree.IsValid());
        EXPECT_EQ(FindDicomTag(tree, 0x0010, 0x0010)->GetValue(), entry.utf8);
        EXPECT_EQ(FindDicomTag(tree, 0x0008, 0x1030)->GetValue(), entry.utf8);
        // The XML keeps what the file declares.
        EXPECT_EQ(FindDicomTag(tree, 0x0008, 0x0005)->GetValue(), entry.charset);
        // The header load (the folder scan's reading, its XML written
        // straight from the data set) gives the same names.
        tDicomNodePtr header(new CXmlTreeNode());
        // The header load returns XML text, so parsing it back also shows that the names survive
        // being written as XML. Its data set lies two levels down, under dicom_data and then
        // dicom_item, whereas the tree above is searched directly.
        ASSERT_TRUE(header->ParseXml(LoadDicomInfo(path.c_str()), true));
        tDicomNodePtr data = header->GetChild("dicom_data", 0);
        ASSERT_TRUE(data.IsValid());
        data = data->GetChild("dicom_item", 0);
        ASSERT_TRUE(data.IsValid());
        // Group and element packed into one number: 0x00081030 splits into 0x00081030 >> 16 =
        // 0x0008 and 0x00081030 & 0xFFFF = 0x1030.
        for (const unsigned element : {0x00100010u, 0x00081030u}) {
            tDicomNodePtr tag = FindDicomTag(data, element >> 16, element & 0xFFFF);
            ASSERT_TRUE(tag.IsValid()) << std::hex << element;
            EXPECT_EQ(tag->GetValue(), entry.utf8) << std::hex << element;
        }
        if (haveDcmconv) {
            const std::string reference = NameAfterDcmconvUtf8(path, folder);
            if (reference != "unsupported") {
                EXPECT_EQ(reference, entry.utf8);
            } else {
                // The Japanese case alone may go without the comparison; if dcmconv turned down
                // another set, this line would fail and name it.
                EXPECT_STREQ(entry.name, "Japanese");
            }
        }
    }
    // A missing tool does not fail or skip the test, as the comparisons with the table have
    // already run; the note tells the reader of the log that the third path was left out.
    if (!haveDcmconv)
        std::cout << "[ SKIPPED ] dcmconv (Debian package dcmtk) is not installed: not compared\n";
}

TEST(DicomCharacterSet, SequenceItemsTakeTheEnclosingSetUnlessTheyHaveTheirOwn)
{
    // The expected letters tell the sets apart. Under the Greek set, C4 is U+0394 and EB is
    // U+03BB. Under the Cyrillic set of the second item, BB is U+041B, while the Greek set would
    // make it a quotation mark, so an item that ignored its own declaration would show.
    DcmDataset data;
    data.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 126");
    data.putAndInsertString(DCM_PatientName, "\xc4");
    // Item 0 declares nothing and has to inherit the Greek set; item 1 declares its own before its
    // text is added.
    AddSequence(data, DCM_ReferencedStudySequence, 2, [](DcmItem& item, int index) {
        if (index == 1)
            item.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 144");
        item.putAndInsertString(DCM_StudyDescription, index == 0 ? "\xeb" : "\xbb");
    });
    tDicomNodePtr tree;
    DatasetToDicomXmlTree(&data, nullptr, tree);
    EXPECT_EQ(FindDicomTag(tree, 0x0010, 0x0010)->GetValue(), "\xce\x94");  // Greek Delta
    tDicomNodePtr sequence = tree->GetChild("dicom_sequence", 0);
    ASSERT_TRUE(sequence.IsValid());
    EXPECT_EQ(FindDicomTag(sequence->GetChild("dicom_item", 0), 0x0008, 0x1030)->GetValue(), "\xce\xbb");  // lambda
    EXPECT_EQ(FindDicomTag(sequence->GetChild("dicom_item", 1), 0x0008, 0x1030)->GetValue(), "\xd0\x9b");  // El
}

TEST(DicomCharacterSet, UndeclaredAndUndecodableBytesAreKept)
{
    // The cases fix the fallback order. Without a set, bytes that form valid UTF-8 pass unchanged
    // and others are read as Latin-1: FC cannot occur in UTF-8, so it becomes U+00FC, written C3
    // BC. A declared UTF-8 that does not hold and an unknown set end in the same Latin-1 reading,
    // so no character is dropped.
    struct {
        const char* charset;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"", "M\xfcller", "M\xc3\xbcller"},                 // no set: Latin-1
        {"", "M\xc3\xbcller", "M\xc3\xbcller"},             // no set, but UTF-8
        {"ISO_IR 192", "M\xfcller", "M\xc3\xbcller"},       // declared UTF-8, is not
        {"ISO_IR 999", "M\xfcller", "M\xc3\xbcller"},       // unknown set
        {"ISO_IR 100", "plain ascii", "plain ascii"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        EXPECT_EQ(DicomTextToUtf8(entry.bytes, entry.charset, EVR_PN), entry.utf8);
    }
}

TEST(DicomCharacterSet, ChoiceOfTheSetToWrite)
{
    // The smallest sufficient set wins: none for ASCII, Latin-1 while each character is ASCII or
    // within U+00A0 to U+00FF, else UTF-8. The last two rows test the edges: C2 85 is U+0085, just
    // outside, and C2 A0 with C3 BF are U+00A0 and U+00FF, the two ends of the range. One Greek
    // letter in a second text moves the whole choice to UTF-8.
    struct {
        std::vector<std::string> texts;
        const char* chosen;
    } cases[] = {
        {{"Doe^Jane", "PID-1"}, ""},
        {{"M\xc3\xbcller^Zo\xc3\xab", "PID-1"}, "ISO_IR 100"},
        {{"M\xc3\xbcller^Zo\xc3\xab", "\xce\x94"}, "ISO_IR 192"},
        {{"\xe2\x82\xac"}, "ISO_IR 192"},  // the euro sign is no Latin-1 character
        {{"\xc2\x85"}, "ISO_IR 192"},      // nor are the C1 controls
        {{"\xc2\xa0\xc3\xbf"}, "ISO_IR 100"},
    };
    for (const auto& entry : cases) {
        // Add accumulates over the texts, so each case needs a choice of its own; a reused one
        // would carry over the demands of earlier cases.
        TDicomCharacterSetChoice choice;
        for (const std::string& text : entry.texts)
            choice.Add(text);
        EXPECT_EQ(choice.Chosen(), entry.chosen) << entry.texts[0];
    }
}

TEST(DicomCharacterSet, WrittenNamesHoldWhatTheyDeclareAsDcmconvReadsThem)
{
    const bool haveDcmconv = testprocess::HasProgram("dcmconv");
    // Each name here has a character beyond ASCII, so the encoder must declare a set: ISO_IR 100
    // for the two Latin-1 names and ISO_IR 192 for the others.
    std::vector<std::string> names;
    for (const TCharsetCase& entry : CharsetCases())
        names.push_back(entry.utf8);
    names.push_back("M\xc3\xbcller^Zo\xc3\xab");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dicomtest::TempFolder folder;
        auto file = MakeImage(ImageSpec());
        DcmDataset* data = file->getDataset();
        // What the program's own data sets say before they are written.
        data->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
        data->putAndInsertString(DCM_PatientName, name.c_str());
        // The item carries a declaration of its own, which overrides the outer one on reading. The
        // encoder must therefore change it together with the item's text, or a UTF-8 name would be
        // read as Latin-1.
        AddSequence(*data, DCM_ReferencedStudySequence, 1, [&](DcmItem& item, int) {
            item.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
            item.putAndInsertString(DCM_StudyDescription, name.c_str());
        });
        std::string error;
        ASSERT_TRUE(EncodeDicomTexts(*data, &error)) << error;
        // The expected set is worked out separately from the name alone, which is enough because
        // the data set and its item hold the same text.
        TDicomCharacterSetChoice choice;
        choice.Add(name);
        const std::string declared = RawValue(*data, DCM_SpecificCharacterSet);
        EXPECT_EQ(declared, choice.Chosen());
        // The pointer refers into the data set, which keeps ownership of the item; it must not be
        // deleted here.
        DcmItem* item = nullptr;
        ASSERT_TRUE(data->findAndGetSequenceItem(DCM_ReferencedStudySequence, item, 0).good());
        EXPECT_EQ(RawValue(*item, DCM_SpecificCharacterSet), declared);
        // In Latin-1 a letter such as U+00EB shrinks from the two bytes C3 AB to the single byte
        // EB, so the stored name must differ from the UTF-8 text. When UTF-8 is declared, the
        // bytes must be left alone.
        if (declared == "ISO_IR 100")
            EXPECT_NE(RawValue(*data, DCM_PatientName), name);  // Latin-1 bytes now
        else
            EXPECT_EQ(RawValue(*data, DCM_PatientName), name);
        const std::string path = folder.File("written.dcm");
        SaveFile(*file, path);
        // Read back by this program and by DCMTK's converter alike.
        DcmFileFormat reread;
        ASSERT_TRUE(reread.loadFile(path.c_str()).good());
        tDicomNodePtr tree;
        DatasetToDicomXmlTree(reread.getDataset(), nullptr, tree);
        EXPECT_EQ(FindDicomTag(tree, 0x0010, 0x0010)->GetValue(), name);
        EXPECT_EQ(FindDicomTag(tree->GetChild("dicom_sequence", 0)->GetChild("dicom_item", 0), 0x0008, 0x1030)
                      ->GetValue(),
                  name);
        // No "unsupported" answer is provided for here: the files written declare plain Latin-1 or
        // UTF-8, without the code extensions that some builds of the tool turn down.
        if (haveDcmconv) {
            EXPECT_EQ(NameAfterDcmconvUtf8(path, folder), name);
        }
    }
}

TEST(DicomCharacterSet, AsciiDataSetsKeepWhatTheyDeclare)
{
    // ASCII text needs no set, but that is no reason to remove one already declared, and a data
    // set without a declaration must not gain one.
    DcmDataset declared;
    declared.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
    declared.putAndInsertString(DCM_PatientName, "Doe^Jane");
    ASSERT_TRUE(EncodeDicomTexts(declared));
    EXPECT_EQ(RawValue(declared, DCM_SpecificCharacterSet), "ISO_IR 100");
    EXPECT_EQ(RawValue(declared, DCM_PatientName), "Doe^Jane");
    DcmDataset plain;
    plain.putAndInsertString(DCM_PatientName, "Doe^Jane");
    ASSERT_TRUE(EncodeDicomTexts(plain));
    EXPECT_FALSE(plain.tagExists(DCM_SpecificCharacterSet));
}

// An item's character set: its own Specific Character Set with every value
// (an element of the tag without text is an empty set), else the one handed
// down; one in a sequence item below does not count.
TEST(DicomItemCharacterSet, OwnValuesElseInherited)
{
    struct Case
    {
        const char* name;
        std::function<void(DcmItem&)> fill;
        std::string expected;
    };
    // "INHERITED" is a marker and no real set name, so a result equal to it can only be the
    // argument handed back. That separates an absent element, which gives the marker, from an
    // empty one, which gives an empty string.
    const Case cases[] = {
        {"none", [](DcmItem&) {}, "INHERITED"},
        {"one value", [](DcmItem& d) { d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100"); }, "ISO_IR 100"},
        {"values with an empty first",
         [](DcmItem& d) { d.putAndInsertString(DCM_SpecificCharacterSet, "\\ISO 2022 IR 87"); }, "\\ISO 2022 IR 87"},
        {"empty element", [](DcmItem& d) { d.insertEmptyElement(DCM_SpecificCharacterSet); }, ""},
        {"only in an item below",
         [](DcmItem& d) {
             d.putAndInsertString(DCM_PatientName, "Doe^Jane");
             // The set sits one level down in a sequence item; a search that descended into
             // sequences would wrongly return ISO_IR 192.
             AddSequence(d, DcmTagKey(0x0040, 0x0275), 1, [](DcmItem& item, int) {
                 item.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
             });
         },
         "INHERITED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DcmDataset data;
        c.fill(data);
        EXPECT_EQ(DicomItemCharacterSet(data, "INHERITED"), c.expected);
        // The second call hands down an empty set: cases that inherit now give an empty string,
        // and those with their own element give the same result as before.
        EXPECT_EQ(DicomItemCharacterSet(data, ""), c.expected == "INHERITED" ? "" : c.expected);
    }
}

}  // namespace dicom_character_set_test
