// The data dictionary: the built-in text, loading rules, lookups, value
// operations by a tag's VR and named modules.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "coretal/XmlQuickScan.h"
#include "dicom/DicomDictionary.h"

namespace {

// The built-in text loaded once into a dictionary of the tests' own, so that
// other tests changing the process-wide one cannot disturb these.
class BuiltInDictionaryTest : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. The load result is only stored
    // here; the first test below checks it. The tests share this one dictionary and never reload
    // it, so they can run in any order.
    static void SetUpTestSuite()
    {
        dictionary = new TDicomDictionary;
        loaded = dictionary->LoadFromXml(GetDefaultDictionaryXml());
    }
    // Runs once after the last test of the suite. With the pointer back at null, a later
    // SetUpTestSuite, as in a repeated run, starts from a fresh dictionary.
    static void TearDownTestSuite()
    {
        delete dictionary;
        dictionary = nullptr;
    }
    // Static because GoogleTest builds a new fixture object for each test; ordinary members would
    // be gone before the next test.
    static TDicomDictionary* dictionary;
    static bool loaded;
};

TDicomDictionary* BuiltInDictionaryTest::dictionary = nullptr;
bool BuiltInDictionaryTest::loaded = false;

TEST_F(BuiltInDictionaryTest, LoadsEveryElementOfTheBuiltInText)
{
    const std::string_view text = GetDefaultDictionaryXml();
    ASSERT_FALSE(text.empty());
    // The text is one line with a blank at each end, so the loader has to accept a blank before
    // the root element.
    EXPECT_EQ(text.front(), ' ');
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(dictionary->GetPrivateEntries().size(), 2u);
    EXPECT_EQ(dictionary->GetModules().size(), 23u);
    // Summed over the modules as listed, so a module whose name stands twice counts both times.
    std::size_t moduleItems = 0;
    for (const auto& module : dictionary->GetModules()) {
        moduleItems += module->GetItems().size();
    }
    EXPECT_EQ(moduleItems, 211u);
    // Only a lower bound; the exact total, private entries included, is checked where the two ways
    // of reading are compared further down.
    EXPECT_GT(dictionary->GetEntries().size(), 2400u);
}

// One lookup: the tag asked for, the result code and the VR that must be in the output variable
// afterwards. A tag that is not found still has an expected VR, vrUN.
struct VrCase {
    TDicomTag tag;
    int result;
    TDicomVR vr;
};

TEST_F(BuiltInDictionaryTest, TagVRs)
{
    // The cases mix single tags with members of repeating groups such as 6002, 60FE and 5000, tags
    // that may have either of two VRs (vrUS_SS, vrOB_OW), and the item tag FFFE,E000, which is
    // found although it has no VR of its own (vrNA). The two misses are a tag of the odd group
    // 0011 and an unknown element of the known group 0010.
    const VrCase cases[] = {
        {TDicomTag(0x0010, 0x0010), dvrOk, vrPN},       {TDicomTag(0x0008, 0x1140), dvrOk, vrSQ},
        {TDicomTag(0x6002, 0x3000), dvrOk, vrOB_OW},    {TDicomTag(0x60FE, 0x0010), dvrOk, vrUS},
        {TDicomTag(0x0011, 0x0010), dvrTagNotFound, vrUN}, {TDicomTag(0x0028, 0x0106), dvrOk, vrUS_SS},
        {TDicomTag(0x0028, 0x3006), dvrOk, vrUS_SS},    {TDicomTag(0x7FE0, 0x0010), dvrOk, vrOB_OW},
        {TDicomTag(0xFFFE, 0xE000), dvrOk, vrNA},       {TDicomTag(0x0004, 0x1400), dvrOk, vrUL},
        {TDicomTag(0x0008, 0x0020), dvrOk, vrDA},       {TDicomTag(0x0010, 0x1002), dvrOk, vrSQ},
        {TDicomTag(0x0008, 0x0119), dvrOk, vrUT},       {TDicomTag(0x5000, 0x0010), dvrOk, vrUS},
        {TDicomTag(0x0010, 0x9999), dvrTagNotFound, vrUN},
    };
    for (const VrCase& c : cases) {
        // Starts with a VR that no case expects, so a call that left the variable alone would
        // fail, also for the tags that are not found.
        TDicomVR vr = vrAE;
        EXPECT_EQ(dictionary->GetTagVR(c.tag, vr), c.result) << DicomTagToStr(c.tag);
        EXPECT_EQ(vr, c.vr) << DicomTagToStr(c.tag);
    }
}

TEST_F(BuiltInDictionaryTest, EntriesCarryNamesAndCounts)
{
    // Group 0 and element 0 form an ordinary tag here; zero must not be taken for "no tag".
    const TDicomDictionaryObject* entry = dictionary->FindEntry(TDicomTag(0x0000, 0x0000));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->xmlName, "CommandGroupLength");
    EXPECT_EQ(entry->name, "Command Group Length");
    EXPECT_EQ(entry->vr, vrUL);

    entry = dictionary->FindEntry(TDicomTag(0x0008, 0x0005));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->vr, vrCS);
    EXPECT_EQ(entry->minCount, 1);
    // A tag with no upper limit on its number of values holds 65535, the largest 16-bit number.
    EXPECT_EQ(entry->maxCount, 65535);
    EXPECT_EQ(entry->valueGroupSize, 1);

    entry = dictionary->FindEntry(TDicomTag(0x0028, 0x0030));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->xmlName, "PixelSpacing");
    // Equal lowest and highest counts mean an exact number of values: pixel spacing has two, one
    // for rows and one for columns.
    EXPECT_EQ(entry->minCount, 2);
    EXPECT_EQ(entry->maxCount, 2);

    std::string name;
    EXPECT_EQ(dictionary->GetTagName(TDicomTag(0x0008, 0x0016), name), dvrOk);
    EXPECT_EQ(name, "SOP Class UID");
    EXPECT_EQ(dictionary->GetTagName(TDicomTag(0x6000, 0x1100), name), dvrOk);
    EXPECT_EQ(name, "RETIRE D_ Overlay Descriptor Gray");
    // The element range 3100 to 31FF of group 0020.
    EXPECT_EQ(dictionary->GetTagName(TDicomTag(0x0020, 0x3105), name), dvrOk);
    EXPECT_EQ(name, "RETIRE D_ Source Image I Ds");
    // The variable still holds the name from the lookup before, so the empty string below shows
    // that a miss clears it.
    EXPECT_EQ(dictionary->GetTagName(TDicomTag(0x0011, 0x0010), name), dvrTagNotFound);
    EXPECT_EQ(name, "");
}

TEST_F(BuiltInDictionaryTest, GroupRangeRegisteredFirstWinsItsSlot)
{
    // The range entry of groups 7F00 to 7FFF comes before the entries of
    // group 7FE0, so it answers for 7FE0,0010; the VR is the same.
    std::string xmlName;
    EXPECT_EQ(dictionary->GetTagXmlName(TDicomTag(0x7FE0, 0x0010), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "RETIRED_VariablePixelData");
    // The range entry that answers for element 0010 does not hold element 0008, so the search has
    // to go on to later entries of the same group instead of giving up at the first one.
    EXPECT_EQ(dictionary->GetTagXmlName(TDicomTag(0x7FE0, 0x0008), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "FloatPixelData");
    EXPECT_EQ(dictionary->GetTagXmlName(TDicomTag(0x0010, 0x0010), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "PatientName");
}

TEST_F(BuiltInDictionaryTest, PrivateEntriesMatchGroupElementByteAndCreator)
{
    TDicomVR vr = vrUN;
    // The creator is matched without regard to case; this spelling is all lower case.
    EXPECT_EQ(dictionary->GetPrivateTagVR(TDicomPrivateTag(0x000D, 0x1000, "ostrel_private_ident_code"), vr), dvrOk);
    EXPECT_EQ(vr, vrOB);
    // The 32-bit form packs the group into the high half and the element into the low half:
    // 000D1000 is group 000D, element 1000.
    TDicomPrivateTag quentar(0x000D1000u, "QUENTAR_PRIVATE_IDENT_CODE");
    quentar.block = 0x10;
    std::string xmlName;
    EXPECT_EQ(dictionary->GetPrivateTagXmlName(quentar, xmlName), dvrOk);
    EXPECT_EQ(xmlName, "ImageXmlData");
    // The group and element are the same as in the first lookup, so the creator alone decides. The
    // variable held vrOB until now and must go back to vrUN.
    EXPECT_EQ(dictionary->GetPrivateTagVR(TDicomPrivateTag(0x000D, 0x1000, "OTHER"), vr), dvrTagNotFound);
    EXPECT_EQ(vr, vrUN);
    // The creator is known, but the low byte of the element is 01 and the entry has 00.
    EXPECT_EQ(dictionary->GetPrivateTagVR(TDicomPrivateTag(0x000D, 0x1001, "OSTREL_PRIVATE_IDENT_CODE"), vr),
              dvrTagNotFound);
    // Private entries are not in the lookup by group.
    EXPECT_EQ(dictionary->FindEntry(TDicomTag(0x000D, 0x0000)), nullptr);
}

TEST_F(BuiltInDictionaryTest, ValueOperationsFollowTheTagsVR)
{
    // Set to a text no call would produce, here and before the failing calls below, to show that a
    // failure empties the output instead of leaving the previous value.
    std::string out = "stale";
    EXPECT_EQ(dictionary->ValueToDicom(TDicomTag(0x0010, 0x0010), "Doe^Ann", out), dvrOk);
    // DICOM values have an even length: the seven characters of Doe^Ann get one blank at the end.
    EXPECT_EQ(out, "Doe^Ann ");
    out = "stale";
    // The tag is known, but its VR is vrSQ. A sequence holds items, not a text value, so the
    // result differs from that of an unknown tag.
    EXPECT_EQ(dictionary->ValueToDicom(TDicomTag(0x0008, 0x1140), "x", out), dvrNoConverter);
    EXPECT_EQ(out, "");
    out = "stale";
    EXPECT_EQ(dictionary->ValueToDicom(TDicomTag(0x0011, 0x0010), "x", out), dvrTagNotFound);
    EXPECT_EQ(out, "");
    // The text has the form of a date, but February has no day 30, so the calendar is checked as
    // well as the format.
    EXPECT_EQ(dictionary->ValueToDicom(TDicomTag(0x0008, 0x0020), "2014-02-30", out), dvrBadDateTime);

    EXPECT_EQ(dictionary->ValueFromDicom(TDicomTag(0x0008, 0x0020), "20140228", out), dvrOk);
    EXPECT_EQ(out, "2014-02-28");
    out = "stale";
    // The item tag is in the dictionary with vrNA, which has no converter either.
    EXPECT_EQ(dictionary->ValueFromDicom(TDicomTag(0xFFFE, 0xE000), "x", out), dvrNoConverter);
    EXPECT_EQ(out, "");

    // A decimal comma is accepted on input and written as a point. The values are joined with a
    // backslash, and the five characters of 1.5\2 are padded to six.
    std::vector<std::string> values = {"1,5", "2"};
    EXPECT_EQ(dictionary->ValuesToDicom(TDicomTag(0x0028, 0x0030), &values, out), dvrOk);
    EXPECT_EQ(out, "1.5\\2 ");
    EXPECT_EQ(dictionary->ValuesFromDicom(TDicomTag(0x0028, 0x0030), "0.1\\0.2", &values), dvrOk);
    EXPECT_EQ(values, (std::vector<std::string>{"0.1", "0.2"}));
    // The list still holds the two values from the call before, so finding it empty shows that a
    // miss clears it.
    EXPECT_EQ(dictionary->ValuesFromDicom(TDicomTag(0x0011, 0x0010), "a", &values), dvrTagNotFound);
    EXPECT_TRUE(values.empty());
    // On a miss the list may be null; the result code is still returned.
    EXPECT_EQ(dictionary->ValuesFromDicom(TDicomTag(0x0011, 0x0010), "a", nullptr), dvrTagNotFound);
}

TEST_F(BuiltInDictionaryTest, PersonNameOperationsNeedAPersonNameTag)
{
    std::string out = "stale";
    // 0008,0060 is a known tag with a VR other than vrPN, so the refusal comes from the VR and not
    // from a missing entry.
    EXPECT_EQ(dictionary->PersonNameToDicom(TDicomTag(0x0008, 0x0060), "Doe", "", "", "", "", out), dvrNotPersonName);
    EXPECT_EQ(out, "");
    EXPECT_EQ(dictionary->PersonNameToDicom(TDicomTag(0x0010, 0x0010), "Smith", "", "", "Dr", "", out), dvrOk);
    // The parts go out in the order last, first, middle, prefix, suffix. The empty first and
    // middle names keep their carets, or Dr would move to another part; the empty suffix at the
    // end leaves no caret behind. The ten characters are already an even length, so no blank
    // follows.
    EXPECT_EQ(out, "Smith^^^Dr");
    // All five start filled, so the joined text below is empty only if the refused call cleared
    // each of them.
    std::string last = "x", first = "x", middle = "x", prefix = "x", suffix = "x";
    EXPECT_EQ(dictionary->PersonNameFromDicom(TDicomTag(0x0008, 0x0060), "Doe^Jane", last, first, middle, prefix,
                                              suffix),
              dvrNotPersonName);
    EXPECT_EQ(last + first + middle + prefix + suffix, "");
    EXPECT_EQ(dictionary->PersonNameFromDicom(TDicomTag(0x0010, 0x0010), "Doe^Jane", last, first, middle, prefix,
                                              suffix),
              dvrOk);
    EXPECT_EQ(last, "Doe");
    EXPECT_EQ(first, "Jane");
    // The lookup comes before the check of the VR: an unknown tag gives dvrTagNotFound, not
    // dvrNotPersonName.
    EXPECT_EQ(dictionary->PersonNameFromDicom(TDicomTag(0x0011, 0x0010), "Doe", last, first, middle, prefix, suffix),
              dvrTagNotFound);
}

TEST_F(BuiltInDictionaryTest, ModulesByNameIgnoringCase)
{
    const TDicomDictionaryModule* module = dictionary->FindModule("patient module");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetName(), "Patient Module");
    ASSERT_EQ(module->GetItems().size(), 23u);
    // Compares tag ranges, not pointers, with the first item of the module at index 2 of the list.
    EXPECT_TRUE(module->GetItems().front()->SameRanges(*dictionary->GetModules()[2]->GetItems().front()));
    EXPECT_TRUE(module->HoldsTag(TDicomTag(0x0012, 0x0064)));
    EXPECT_FALSE(module->HoldsTag(TDicomTag(0x0020, 0x000D)));
    // A module points back to the dictionary that holds it, so it must not be used after that
    // dictionary is deleted.
    EXPECT_EQ(module->GetDictionary(), dictionary);

    // The name stands twice; the first is found.
    EXPECT_EQ(dictionary->FindModule("Study Classification Module"), dictionary->GetModules()[8].get());
    // The name is compared whole: only case is ignored, and the blank at the end makes it a
    // different name.
    EXPECT_EQ(dictionary->FindModule("Patient Module "), nullptr);
    EXPECT_NE(dictionary->FindModule("IMAGESERIESMODULE"), nullptr);
}

TEST_F(BuiltInDictionaryTest, ModuleListsSeparatedByBackslashes)
{
    std::vector<const TDicomDictionaryModule*> found;
    // Blanks in front of each name are skipped, and the modules come back in the order of the
    // list, not in that of the dictionary.
    EXPECT_TRUE(dictionary->FindModules("  Patient Relationship Module\\  patient identification module ", found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->GetName(), "Patient Relationship Module");
    EXPECT_EQ(found[1]->GetName(), "Patient Identification Module");

    // Emptied by hand, so that the check for an empty list below speaks for the next call alone.
    found.clear();
    // A blank before the backslash stays part of the name.
    EXPECT_FALSE(dictionary->FindModules("Patient Module \\", found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(dictionary->FindModules("", found));
    EXPECT_FALSE(dictionary->FindModules("No Such Module", found));

    // One name found is enough for success: the unknown name in the middle is passed over. A name
    // given twice puts its module into the result twice.
    EXPECT_TRUE(dictionary->FindModules("ImageSeriesModule\\Nothing\\ImageSeriesModule", found));
    EXPECT_EQ(found.size(), 2u);
}

// ---- Loading rules on small texts ----

std::string Entry(const std::string& attributes)
{
    // The three counts belong to a valid entry; an item without them is skipped, as the test of
    // invalid entries shows. Callers pass the attributes that vary, mainly tag and datatype.
    return "<item " + attributes + " mincount=\"1\" maxcount=\"1\" valuegroupsize=\"1\"/>";
}

TEST(DicomDictionaryLoadTest, RootMustBeDictionary)
{
    // The same object goes through all the loads below, so each one also has to deal with what the
    // load before left behind.
    TDicomDictionary dictionary;
    ASSERT_TRUE(dictionary.LoadFromXml("<dictionary><items>" +
                                       Entry("grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\"") +
                                       "</items></dictionary>"));
    EXPECT_NE(dictionary.FindEntry(TDicomTag(0x0010, 0x0010)), nullptr);
    // A failed load leaves the dictionary empty.
    EXPECT_FALSE(dictionary.LoadFromXml("<dicom_data><items>" +
                                        Entry("grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\"") +
                                        "</items></dicom_data>"));
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x0010, 0x0010)), nullptr);
    EXPECT_TRUE(dictionary.GetEntries().empty());
    // The elements are never closed, so the text is not well-formed XML and the load fails.
    EXPECT_FALSE(dictionary.LoadFromXml("<dictionary><items>"));
    EXPECT_FALSE(dictionary.LoadFromXml(""));
    // The lists are optional: a root element without any of them loads successfully and gives an
    // empty dictionary.
    EXPECT_TRUE(dictionary.LoadFromXml("<dictionary/>"));
}

TEST(DicomDictionaryLoadTest, InvalidEntriesAreSkippedAndReported)
{
    TDicomDictionary dictionary;
    // Of the eleven elements, two are kept: 0010,0010 and the last one, whose group is written as
    // decimal 16. The others break one rule each: the VR UN, a VR in lower case, an odd group
    // without a group id, a group above FFFF, an element that is no number, no element, no counts,
    // a highest count above 65535, and an element name other than item.
    const std::string text =
        "<dictionary><items>" + Entry("grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\"") +
        Entry("grouptag=\"0x0010\" itemtag=\"0x0020\" datatype=\"UN\"") +
        Entry("grouptag=\"0x0010\" itemtag=\"0x0021\" datatype=\"pn\"") +
        Entry("grouptag=\"0x0009\" itemtag=\"0x0100\" datatype=\"LO\"") +
        Entry("grouptag=\"0x10000\" itemtag=\"0x0001\" datatype=\"LO\"") +
        Entry("grouptag=\"0x0010\" itemtag=\"abc\" datatype=\"LO\"") +
        Entry("grouptag=\"0x0010\" datatype=\"LO\"") +
        "<item grouptag=\"0x0010\" itemtag=\"0x0030\" datatype=\"DA\"/>"
        "<item grouptag=\"0x0010\" itemtag=\"0x0031\" datatype=\"DA\" mincount=\"1\" maxcount=\"70000\" "
        "valuegroupsize=\"1\"/>"
        "<entry grouptag=\"0x0010\" itemtag=\"0x0040\" datatype=\"CS\" mincount=\"1\" maxcount=\"1\" "
        "valuegroupsize=\"1\"/>" +
        Entry("grouptag=\"16\" itemtag=\"0x0032\" datatype=\"DA\"") + "</items></dictionary>";
    // False does not mean empty here: the valid entries stay usable. Only a wrong root or broken
    // XML, as in the test before, leaves nothing.
    EXPECT_FALSE(dictionary.LoadFromXml(text));
    ASSERT_EQ(dictionary.GetEntries().size(), 2u);
    EXPECT_NE(dictionary.FindEntry(TDicomTag(0x0010, 0x0010)), nullptr);
    // Decimal numbers read as well as hexadecimal ones.
    EXPECT_NE(dictionary.FindEntry(TDicomTag(0x0010, 0x0032)), nullptr);
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x0010, 0x0020)), nullptr);
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x0010, 0x0030)), nullptr);
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x0010, 0x0040)), nullptr);
}

TEST(DicomDictionaryLoadTest, RangesGroupIdsAndSortOrder)
{
    TDicomDictionary dictionary;
    // The entries stand in a different order from the sorted one, and the range R comes before the
    // single tags of group 5001, so that sort order and loading order can be told apart. The empty
    // grouptag of R counts as absent, and its min and max attributes give the range.
    const std::string text =
        "<dictionary>"
        "<modules><module name=\"M\"><item grouptag=\"0x0010\" itemtag=\"0x0010\"/></module></modules>"
        "<items>" +
        Entry("grouptag=\"0x0020\" itemtag=\"0x0001\" groupid=\"IGNORED\" datatype=\"IS\" xmlname=\"B\"") +
        Entry("grouptag=\"\" mingrouptag=\"0x5000\" maxgrouptag=\"0x5002\" minitemtag=\"0x0010\" "
              "maxitemtag=\"0x001F\" datatype=\"US\" xmlname=\"R\"") +
        Entry("grouptag=\"0x5001\" itemtag=\"0x0011\" datatype=\"SS\" xmlname=\"Single\"") +
        Entry("grouptag=\"0x5001\" itemtag=\"0x0030\" datatype=\"SS\" xmlname=\"Late\"") +
        Entry("grouptag=\"0x0009\" itemtag=\"0x0010\" groupid=\"PRIV\" datatype=\"LO\" xmlname=\"P\"") +
        "</items>"
        "<private_items>" +
        Entry("grouptag=\"0x0029\" itemtag=\"0x10\" groupid=\"ACME\" datatype=\"LT\" xmlname=\"Note\"") +
        Entry("grouptag=\"0x0028\" itemtag=\"0x10\" groupid=\"EVEN\" datatype=\"LT\" xmlname=\"Even\"") +
        "</private_items></dictionary>";
    EXPECT_TRUE(dictionary.LoadFromXml(text));
    // The two private entries are kept in their own list and do not count here.
    ASSERT_EQ(dictionary.GetEntries().size(), 5u);
    // Sorted by lowest group, highest group, lowest element, highest element.
    EXPECT_EQ(dictionary.GetEntries()[0]->xmlName, "P");
    EXPECT_EQ(dictionary.GetEntries()[0]->groupId, "PRIV");
    EXPECT_EQ(dictionary.GetEntries()[1]->xmlName, "B");
    // The group id is kept for odd groups only: group 0020 is even, so IGNORED is dropped, while P
    // in group 0009 keeps PRIV.
    EXPECT_EQ(dictionary.GetEntries()[1]->groupId, "");
    EXPECT_EQ(dictionary.GetEntries()[2]->xmlName, "R");
    EXPECT_EQ(dictionary.GetEntries()[3]->xmlName, "Single");

    // Within a slot the loading order counts: the range was loaded first.
    std::string xmlName;
    EXPECT_EQ(dictionary.GetTagXmlName(TDicomTag(0x5001, 0x0011), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "R");
    // R covers only elements 0010 to 001F of groups 5000 to 5002, so 5001,0030 falls through to
    // the entry loaded later.
    EXPECT_EQ(dictionary.GetTagXmlName(TDicomTag(0x5001, 0x0030), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "Late");
    // The upper corner of the range, both ends included. The two lookups after it step just
    // outside, one group and one element too far.
    EXPECT_EQ(dictionary.GetTagXmlName(TDicomTag(0x5002, 0x001F), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "R");
    EXPECT_EQ(dictionary.GetTagXmlName(TDicomTag(0x5003, 0x0010), xmlName), dvrTagNotFound);
    EXPECT_EQ(dictionary.GetTagXmlName(TDicomTag(0x5000, 0x0020), xmlName), dvrTagNotFound);

    // Private entries: the group id of an even group is emptied.
    ASSERT_EQ(dictionary.GetPrivateEntries().size(), 2u);
    // Only the low byte of the element is compared: 1110 ends in 10, the element of the entry, and
    // the block number 11 plays no part.
    EXPECT_EQ(dictionary.GetPrivateTagXmlName(TDicomPrivateTag(0x0029, 0x1110, "acme"), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "Note");
    EXPECT_EQ(dictionary.GetPrivateTagXmlName(TDicomPrivateTag(0x0028, 0x0010, "EVEN"), xmlName), dvrTagNotFound);
    EXPECT_EQ(dictionary.GetPrivateTagXmlName(TDicomPrivateTag(0x0028, 0x0010, ""), xmlName), dvrOk);
    EXPECT_EQ(xmlName, "Even");
    EXPECT_NE(dictionary.FindModule("m"), nullptr);

    // A second load replaces the whole content.
    EXPECT_TRUE(dictionary.LoadFromXml("<dictionary><items>" +
                                       Entry("grouptag=\"0x0008\" itemtag=\"0x0060\" datatype=\"CS\"") +
                                       "</items></dictionary>"));
    EXPECT_EQ(dictionary.GetEntries().size(), 1u);
    EXPECT_TRUE(dictionary.GetPrivateEntries().empty());
    EXPECT_TRUE(dictionary.GetModules().empty());
    // The lookup by tag must be rebuilt along with the lists; otherwise it would still find an
    // entry of the first load.
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x5001, 0x0011)), nullptr);
}

TEST(DicomDictionaryLoadTest, InvalidModuleItemDropsTheModule)
{
    TDicomDictionary dictionary;
    // The first item of Bad is valid and the second has no element. Entries are skipped one at a
    // time, but a module with an invalid item goes as a whole, so that no module is left with part
    // of its tags.
    const std::string text =
        "<dictionary><modules>"
        "<module name=\"Good\"><item grouptag=\"0x0010\" itemtag=\"0x0010\"/>"
        "<item mingrouptag=\"0x6000\" maxgrouptag=\"0x60FF\" minitemtag=\"0x0000\" maxitemtag=\"0xFFFF\"/></module>"
        "<module name=\"Bad\"><item grouptag=\"0x0010\" itemtag=\"0x0010\"/><item grouptag=\"0x0010\"/></module>"
        "<group name=\"NotAModule\"/>"
        "</modules></dictionary>";
    EXPECT_FALSE(dictionary.LoadFromXml(text));
    ASSERT_EQ(dictionary.GetModules().size(), 1u);
    const TDicomDictionaryModule* good = dictionary.FindModule("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetItems().size(), 2u);
    // The tag lies inside the second item, which spans all elements of groups 6000 to 60FF.
    EXPECT_TRUE(good->HoldsTag(TDicomTag(0x6010, 0x3000)));
    EXPECT_EQ(dictionary.FindModule("Bad"), nullptr);
}

TEST(DicomDictionaryLoadTest, OnlyTheFirstListOfEachNameIsRead)
{
    TDicomDictionary dictionary;
    // A second list of the same name is passed over without counting as an error, so the load
    // still succeeds.
    EXPECT_TRUE(dictionary.LoadFromXml(
        "<dictionary><items>" + Entry("grouptag=\"0x0008\" itemtag=\"0x0060\" datatype=\"CS\"") +
        "</items><items>" + Entry("grouptag=\"0x0008\" itemtag=\"0x0070\" datatype=\"LO\"") +
        "</items></dictionary>"));
    EXPECT_NE(dictionary.FindEntry(TDicomTag(0x0008, 0x0060)), nullptr);
    EXPECT_EQ(dictionary.FindEntry(TDicomTag(0x0008, 0x0070)), nullptr);
}

TEST(DefaultDictionaryTest, FilledOnceWhicheverThreadAsksFirst)
{
    std::vector<std::thread> threads;
    // The start value -1 marks a thread that wrote nothing, and -2 a failed load. The vector has
    // its full size before the threads start and each thread writes only its own element, so no
    // lock is needed.
    std::vector<int> results(8, -1);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run; the vector is captured by reference and outlives them.
        threads.emplace_back([&results, i] {
            bool loaded = EnsureDefaultDcmDictionaryLoaded();
            TDicomVR vr = vrUN;
            results[i] = loaded ? GetDefaultDcmDictionary().GetTagVR(TDicomTag(0x0010, 0x0020), vr) : -2;
        });
    }
    // The results may be read only after every thread has ended. Destroying a thread that was not
    // joined would also end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int result : results) {
        EXPECT_EQ(result, dvrOk);
    }
    EXPECT_EQ(&GetDefaultDcmDictionary(), &GetDefaultDcmDictionary());
    EXPECT_TRUE(EnsureDefaultDcmDictionaryLoaded());
}

}  // namespace

namespace {

// Every entry, private entry and module of a dictionary as text, in order.
std::string DumpDictionary(const TDicomDictionary& dictionary)
{
    // Two dictionaries with equal dumps hold the same entries, private entries and modules in the
    // same order, and a difference shows up as readable text. Numbers are decimal: a single tag
    // 0010,0020 appears as 16-16,32-32.
    std::string out;
    const auto ranges = [](const TDicomTagRanges& r) {
        return std::to_string(r.minGroup) + "-" + std::to_string(r.maxGroup) + "," + std::to_string(r.minElement) +
               "-" + std::to_string(r.maxElement);
    };
    const auto entries = [&](const char* what, const std::vector<std::unique_ptr<TDicomDictionaryObject>>& list) {
        for (const auto& e : list)
            out += std::string(what) + " " + ranges(*e) + " " + e->groupId + " " + std::to_string(e->vr) + " " +
                   e->xmlName + " " + e->name + " " + std::to_string(e->minCount) + " " + std::to_string(e->maxCount) +
                   " " + std::to_string(e->valueGroupSize) + "\n";
    };
    entries("entry", dictionary.GetEntries());
    entries("private", dictionary.GetPrivateEntries());
    // A module takes one line with its items in order, so a lost or moved item changes the dump
    // even when the number of modules stays the same.
    for (const auto& module : dictionary.GetModules()) {
        out += "module " + module->GetName() + ":";
        for (const auto& item : module->GetItems())
            out += " " + ranges(*item);
        out += "\n";
    }
    return out;
}

}  // namespace

// The dictionary reads the program's plain text an entry at a time, without
// a tree of the whole text; what it loads is what reading that text as a
// tree loads, for the built-in text and for texts with every rule of the
// load (lists out of order, a second list of a name, invalid entries and
// module items, elements that are no entries, text and comments between
// them, nested elements).
TEST(DicomDictionaryLoadTest, ReadEntryByEntryLoadsWhatTheWholeTextsTreeLoads)
{
    const std::string module = "<module name=\"Patient\"><item grouptag=\"0x0010\" itemtag=\"0x0010\"/>"
                               "<item grouptag=\"0x0010\" itemtag=\"0x0020\"/></module>";
    // Both successful and failing loads are covered: the last text is cut off and the one before
    // it has the wrong root, and there too both ways of reading must agree.
    const std::string texts[] = {
        std::string(GetDefaultDictionaryXml()),
        "<dictionary><modules>" + module + "</modules><items>" +
            Entry("grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\"") + "</items><private_items>" +
            Entry("grouptag=\"0x0009\" itemtag=\"0x0010\" datatype=\"LO\" groupid=\"MAKER\"") +
            "</private_items></dictionary>",
        "<dictionary><items>" + Entry("grouptag=\"0x0008\" itemtag=\"0x0060\" datatype=\"CS\"") + "</items><items>" +
            Entry("grouptag=\"0x0008\" itemtag=\"0x0070\" datatype=\"LO\"") + "</items></dictionary>",
        "<dictionary><items>" + Entry("grouptag=\"0x0010\" itemtag=\"0x0020\" datatype=\"UN\"") +
            Entry("grouptag=\"0x10000\" itemtag=\"0x0001\" datatype=\"LO\"") +
            "<other grouptag=\"0x0010\" itemtag=\"0x0030\" datatype=\"DA\"/> some text <!-- a note -->" +
            "<item grouptag=\"0x0010\" itemtag=\"0x0040\" datatype=\"CS\" name=\"Patient&apos;s Sex\"><x/></item>" +
            "</items><modules><module name=\"Bad\"><item grouptag=\"zz\"/></module>" + module +
            "<module name=\"Nested\"><group><item grouptag=\"0x0010\" itemtag=\"0x0010\"/></group></module>"
            "</modules></dictionary>",
        "<dictionary/>",
        "<other><items>" + Entry("grouptag=\"0x0010\" itemtag=\"0x0010\" datatype=\"PN\"") + "</items></other>",
        "<dictionary><items>",
    };
    for (const std::string& text : texts) {
        // The built-in text is very long, so a failure message shows just the first 200
        // characters.
        SCOPED_TRACE(text.substr(0, 200));
        TDicomDictionary read;
        const bool readLoaded = read.LoadFromXml(text);
        TDicomDictionary tree;
        bool treeLoaded = false;
        {
            // Lives only inside this block, so it affects this one load. The load it is compared
            // with has to stay outside the block, or both would take the same path.
            CXmlQuickScanOff treeOnly;
            treeLoaded = tree.LoadFromXml(text);
        }
        // Some of the texts are invalid, so what counts is that both results agree, not that they
        // are true.
        EXPECT_EQ(readLoaded, treeLoaded);
        EXPECT_EQ(DumpDictionary(read), DumpDictionary(tree));
        // The dump goes through the lists and never uses the lookup by tag, so one lookup is
        // compared as well.
        EXPECT_EQ(read.FindEntry(TDicomTag(0x0010, 0x0040)) != nullptr,
                  tree.FindEntry(TDicomTag(0x0010, 0x0040)) != nullptr);
    }
    // The built-in text is all there.
    TDicomDictionary builtIn;
    ASSERT_TRUE(builtIn.LoadFromXml(GetDefaultDictionaryXml()));
    // With the two private entries taken off, this leaves 4991 ordinary ones.
    EXPECT_EQ(builtIn.GetEntries().size() + builtIn.GetPrivateEntries().size(), 4993u);
    EXPECT_EQ(builtIn.GetModules().size(), 23u);
}

// The lookup by tag finds, of the entries holding the tag, the first loaded,
// when ranges of groups overlap in every way: groups whose slots share one
// list of entries get an entry of a narrower range only inside that range.
TEST(DicomDictionaryLoadTest, FindEntryTakesTheFirstLoadedEntryHoldingTheTagAcrossOverlappingGroupRanges)
{
    struct TRange {
        unsigned minGroup, maxGroup, minElement, maxElement;
        const char* vr;
    };
    // The order of this table is the loading order and so decides which entry wins. For 6002,0010
    // the first row beats the narrower third one. For 6018,0040 the LO row comes before both CS
    // and SH, while for 6021,0040, just past the LO range, CS beats DA.
    const TRange ranges[] = {
        {0x6000, 0x60FF, 0x0010, 0x0010, "US"}, {0x6000, 0x60FF, 0x0011, 0x0011, "US"},
        {0x6002, 0x6002, 0x0010, 0x0010, "SS"}, {0x6010, 0x6020, 0x0000, 0x00FF, "LO"},
        {0x6000, 0x60FF, 0x0040, 0x0040, "CS"}, {0x6018, 0x6018, 0x0040, 0x0050, "SH"},
        {0x6021, 0x6021, 0x0040, 0x0040, "DA"}, {0x60FF, 0x6100, 0x0000, 0x0001, "UL"},
        {0x0010, 0x0010, 0x0010, 0x0010, "PN"},
    };
    std::string text = "<dictionary><items>";
    for (const TRange& r : ranges) {
        // The formatted text has 95 characters with these values, well within the array.
        char attributes[200];
        std::snprintf(attributes, sizeof attributes,
                      "mingrouptag=\"0x%04X\" maxgrouptag=\"0x%04X\" minitemtag=\"0x%04X\" maxitemtag=\"0x%04X\" "
                      "datatype=\"%s\"",
                      r.minGroup, r.maxGroup, r.minElement, r.maxElement, r.vr);
        text += Entry(attributes);
    }
    text += "</items></dictionary>";
    TDicomDictionary dictionary;
    ASSERT_TRUE(dictionary.LoadFromXml(text));
    // The groups lie on, just inside and just outside the edges of the ranges: 5FFF and 6101
    // belong to no range, and 60FF and 6100 are the two groups of the range that crosses the end
    // of the 60xx groups.
    for (unsigned group : {0x0010u, 0x5FFFu, 0x6000u, 0x6001u, 0x6002u, 0x600Fu, 0x6010u, 0x6018u, 0x6020u, 0x6021u,
                           0x6022u, 0x60FEu, 0x60FFu, 0x6100u, 0x6101u}) {
        // Element 0100 lies just above the widest element range, so it must be missing in every
        // group.
        for (unsigned element : {0x0000u, 0x0001u, 0x0010u, 0x0011u, 0x0040u, 0x0045u, 0x00FFu, 0x0100u}) {
            SCOPED_TRACE(std::to_string(group) + "," + std::to_string(element));
            const TRange* expected = nullptr;
            // A plain search through the table in loading order gives the expected answer without
            // the dictionary's own lookup. It has to stop at the first match, since a later row
            // may hold the tag too.
            for (const TRange& r : ranges)
                if (group >= r.minGroup && group <= r.maxGroup && element >= r.minElement && element <= r.maxElement) {
                    expected = &r;
                    break;
                }
            const TDicomDictionaryObject* found =
                dictionary.FindEntry(TDicomTag(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(element)));
            // An assertion that ends the test, because the checks below read through the found
            // entry; once it passes, an expected row means that entry is not null.
            ASSERT_EQ(found != nullptr, expected != nullptr);
            if (expected) {
                // No two rows have the same four limits, so comparing them is enough to tell which
                // entry was found.
                EXPECT_EQ(found->minGroup, expected->minGroup);
                EXPECT_EQ(found->maxGroup, expected->maxGroup);
                EXPECT_EQ(found->minElement, expected->minElement);
                EXPECT_EQ(found->maxElement, expected->maxElement);
            }
        }
    }
}
