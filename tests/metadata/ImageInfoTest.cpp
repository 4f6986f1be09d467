/*
 * Covers the core descriptive data of an image: modality, identifier, date and time, notes, teeth,
 * placeholder mark, capture origin, border settings and device texts. Cases write through the
 * setters or plant raw attributes, then compare the getters' outputs with the text held in the
 * tree. Together they pin down where blanks are trimmed and where stored text is kept exactly,
 * when a write counts as a change, and which defaults come back for missing or unreadable values.
 */
#include "MetadataTestUtil.h"

#include "image/Image.h"
#include "metadata/ImageInfo.h"


using namespace mdtest;

namespace {

// 36 characters: lower-case hexadecimal digits in groups 8-4-4-4-12 joined by "-".
bool IsGuidText(const std::string& text)
{
    // Checking the length first means the loop can rely on the fixed dash positions.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Each position follows from the group lengths: 8 digits, then 8+1+4 = 13, 13+1+4 = 18 and
        // 18+1+4 = 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        // A dash position accepts just "-", every other position just a lower-case hexadecimal
        // digit, so upper-case letters are rejected.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

TEST(ImageInfo, ModalityWriteAndRead)
{
    auto xml = NewXml();
    SetImageModality(xml, rqitCephalo);
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("modality"), "cephalo");
    EXPECT_EQ(GetImageModality(xml), rqitCephalo);

    // A value with no modality text still creates the attribute, with empty content, which then
    // reads as rqitUnknown.
    SetImageModality(xml, static_cast<TRQImageType>(9));
    EXPECT_TRUE(FindAttrNode(xml->GetChild("general"), "modality").Get());
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("modality"), "");
    EXPECT_EQ(GetImageModality(xml), rqitUnknown);

    auto stored = NewXml();
    // Reading ignores surrounding blanks and letter case.
    PutAttr(stored, {"general"}, "modality", " CEPHALO ");
    EXPECT_EQ(GetImageModality(stored), rqitCephalo);
    EXPECT_EQ(GetImageModality(tXmlTreeNodePtr()), rqitUnknown);
}

TEST(ImageInfo, WritingTheSameTextLeavesTheNodeUnmarkedAndDifferentTextDropsChildren)
{
    auto xml = NewXml();
    SetImageModality(xml, rqitIntra);
    // The first write sets marks of its own; clearing them leaves only what the repeated write
    // does.
    ClearModified(xml);
    SetImageModality(xml, rqitIntra);
    EXPECT_FALSE(AnyModified(*xml));

    auto node = FindAttrNode(xml->GetChild("general"), "modality");
    // The extra child shows that changed text replaces the whole content of the node, not just its
    // own value.
    node->AppendChild("junk");
    ClearModified(xml);
    SetImageModality(xml, rqitPhoto);
    EXPECT_TRUE(node->IsModified());
    EXPECT_EQ(node->GetChildCount(), 0u);
    EXPECT_EQ(node->GetOwnValue(), "photo");
}

TEST(ImageInfo, GuidIsMadeOnlyWhenMissing)
{
    auto xml = NewXml();
    EnsureImageGuid(xml);
    ASSERT_TRUE(xml->GetChild("general").Get());
    // The first identifier is kept for comparison, because a second call must not replace it: an
    // image's identity has to stay stable.
    const std::string first = GetImageGuid(xml);
    EXPECT_TRUE(IsGuidText(first)) << first;
    EnsureImageGuid(xml);
    EXPECT_EQ(GetImageGuid(xml), first);

    auto blanks = NewXml();
    // An identifier made of blanks counts as missing and is replaced by a generated one.
    PutAttr(blanks, {"general"}, "image_guid", "   ");
    EnsureImageGuid(blanks);
    EXPECT_TRUE(IsGuidText(GetImageGuid(blanks)));

    EXPECT_EQ(GetImageGuid(CSafePtr<CImage>()), "");
    // With a null tree there is nothing to inspect; the call just has to return.
    EnsureImageGuid(tXmlTreeNodePtr());
}

TEST(ImageInfo, DateTimeWithType)
{
    auto xml = NewXml();
    SetImageDateTime(xml, "2008-03-05", "14:07:09", "exposure");
    std::string date, time, type;
    GetImageDateTime(xml, date, time, type);
    EXPECT_EQ(date, "2008-03-05");
    EXPECT_EQ(time, "14:07:09");
    EXPECT_EQ(type, "exposure");
    auto general = xml->GetChild("general");
    // The type is kept as a tag on the date and the time node alike, so both must be updated
    // together.
    EXPECT_EQ(FindAttrNode(general, "time_of_image")->AttributeValue("type"), "exposure");

    // An empty type removes the tag from both nodes instead of storing an empty one.
    SetImageDateTime(xml, "2008-03-05", "14:07:09", "");
    GetImageDateTime(xml, date, time, type);
    EXPECT_EQ(type, "");
    EXPECT_FALSE(HasTag(FindAttrNode(general, "date_of_image"), "type"));
    EXPECT_FALSE(HasTag(FindAttrNode(general, "time_of_image"), "type"));

    auto stored = NewXml();
    // Dates are returned exactly as stored, blanks included, unlike the modality.
    PutAttr(stored, {"general"}, "date_of_image", " 2008-03-05 ");
    GetImageDateTime(stored, date, time, type);
    EXPECT_EQ(date, " 2008-03-05 ");

    // The whole part counts days and the fraction is the share of a day: 39512 is 2008-03-05, and
    // 9*3600 + 5*60 = 32700 seconds out of 86400 gives 09:05:00.
    SetImageDateTimeValues(xml, "scan", 39512.0 + (9 * 3600 + 5 * 60) / 86400.0, 39512.0 + (9 * 3600 + 5 * 60) / 86400.0);
    GetImageDateTime(xml, date, time, type);
    EXPECT_EQ(date, "2008-03-05");
    EXPECT_EQ(time, "09:05:00");
    EXPECT_EQ(type, "scan");
}

TEST(ImageInfo, DateTimeDisplayDropsAnInvalidDateButKeepsTheTime)
{
    auto xml = NewXml();
    // February has no 30th day, so the date cannot be shown; time and type must still come
    // through.
    SetImageDateTime(xml, "2008-02-30", "14:07:09", "import");
    std::string date = "x", time, type;
    GetImageDateTimeDisplay(xml, date, time, type);
    EXPECT_EQ(date, "");
    // Only non-emptiness is checked, so the test does not depend on how the time is formatted for
    // display.
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(type, "import");
}

TEST(ImageInfo, NotesKeepTheirTextAsCDataAndReadWithCrLf)
{
    auto xml = NewXml();
    // Both kinds of line end are mixed on purpose. The tree keeps them as given, and reading turns
    // the lone "\n" into "\r\n" without doubling the one that is already complete.
    SetImageNotes(xml, "a\nb\r\nc");
    auto node = FindAttrNode(xml->GetChild("general"), "image_notes");
    EXPECT_TRUE(node->IsCData());
    EXPECT_EQ(node->GetOwnValue(), "a\nb\r\nc");
    EXPECT_EQ(GetImageNotes(xml), "a\r\nb\r\nc");
    EXPECT_EQ(GetImageNotes(NewXml()), "");
    ClearModified(xml);
    // The text is the same as the stored one, so nothing is marked, even though GetImageNotes
    // would return different line ends.
    SetImageNotes(xml, "a\nb\r\nc");
    EXPECT_FALSE(AnyModified(*xml));
}

TEST(ImageInfo, Teeth)
{
    auto xml = NewXml();
    // Entries that name no tooth are dropped and blanks are trimmed, so three entries give two
    // stored teeth, 11 and 48.
    const std::vector<std::string> entries = {"11", "no tooth", " 48 "};
    SetImageTeeth(xml, &entries, rqtnEuro);
    auto teeth = xml->GetChild("general")->GetChild("teeth");
    ASSERT_TRUE(teeth.Get());
    ASSERT_EQ(teeth->GetChildCount(), 2u);
    EXPECT_EQ(teeth->GetChildAt(0)->AttributeValue("number"), "11");
    EXPECT_EQ(teeth->GetChildAt(1)->AttributeValue("number"), "48");

    // The old content must be discarded. Teeth are converted to the requested numbering on
    // reading: 11 becomes 8 and 48 becomes 32.
    std::vector<std::string> read = {"stale"};
    GetImageTeeth(xml, &read, rqtnAmi, false);
    EXPECT_EQ(read, (std::vector<std::string>{"8", "32"}));
    EXPECT_EQ(GetImageTeethText(xml, rqtnDicom, false), "T-54280, T-54520");

    // Input in the other numbering works too, including letters for milk teeth: "A" reads back as
    // 55 and "1" as 18.
    const std::vector<std::string> universal = {"A", "1"};
    SetImageTeeth(xml, &universal, rqtnAmi);
    GetImageTeeth(xml, &read, rqtnEuro, false);
    EXPECT_EQ(read, (std::vector<std::string>{"55", "18"}));

    // An empty list removes the "teeth" element instead of leaving it empty.
    const std::vector<std::string> none;
    SetImageTeeth(xml, &none, rqtnEuro);
    EXPECT_FALSE(xml->GetChild("general")->GetChild("teeth").Get());
    // A null tree together with a null list must be accepted.
    GetImageTeeth(tXmlTreeNodePtr(), nullptr, rqtnEuro, false);
}

TEST(ImageInfo, TeethValidOnlySkipsUnknownNumbers)
{
    // With the valid-only switch on, just 21 survives. With it off, an entry without a known tooth
    // comes through as an empty string, though three stored teeth still give two entries.
    auto xml = ParseXml("<image><general><teeth><tooth number=\"99\"/><tooth number=\" 21 \"/>"
                        "<tooth number=\"\"/></teeth></general></image>");
    std::vector<std::string> read;
    GetImageTeeth(xml, &read, rqtnEuro, true);
    EXPECT_EQ(read, (std::vector<std::string>{"21"}));
    GetImageTeeth(xml, &read, rqtnEuro, false);
    EXPECT_EQ(read, (std::vector<std::string>{"", "21"}));
}

TEST(ImageInfo, PlaceholderMark)
{
    auto xml = NewXml();
    SetNonExistingImage(xml, true);
    EXPECT_TRUE(IsNonExistingImage(xml));
    SetNonExistingImage(xml, false);
    // Clearing the mark writes "0" and keeps the attribute.
    EXPECT_EQ(xml->GetChild("general")->GetAttributeChildValue("is_non_existing"), "0");
    EXPECT_FALSE(IsNonExistingImage(xml));
}

TEST(ImageInfo, CaptureId)
{
    auto xml = NewXml();
    SetTempCaptureId(xml, "ZORV", "cap-17");
    std::string source = "x", id = "x";
    EXPECT_TRUE(GetTempCaptureId(xml, source, id));
    EXPECT_EQ(source, "ZORV");
    EXPECT_EQ(id, "cap-17");
    EXPECT_EQ(xml->GetChild("temp_data")->GetChild("capture_id")->GetOwnValue(), "cap-17");

    // A capture identifier without a source is treated as absent: the read fails and both outputs
    // are emptied, including values left from the earlier read.
    SetTempCaptureId(xml, "", "cap-18");
    EXPECT_FALSE(GetTempCaptureId(xml, source, id));
    EXPECT_EQ(source, "");
    EXPECT_EQ(id, "");

    // An empty identifier removes "capture_id" but keeps the group around it; on a tree without
    // that group, none is created.
    SetTempCaptureId(xml, "ZORV", "");
    EXPECT_TRUE(xml->GetChild("temp_data").Get());
    EXPECT_FALSE(xml->GetChild("temp_data")->GetChild("capture_id").Get());

    auto empty = NewXml();
    SetTempCaptureId(empty, "ZORV", "");
    EXPECT_EQ(empty->GetChildCount(), 0u);
}

TEST(ImageInfo, IgnoreBordersNeedsBothKeys)
{
    struct Case { const char* flag; const char* width; bool ignore; int expectedWidth; };
    // A null pointer means the attribute is not written at all, which differs from empty text. If
    // either key is missing the result is false and 0. With both present they are read separately:
    // "1" with an empty width gives true and 0, while "0" with "7" gives false but still reports
    // 7.
    const Case cases[] = {
        {"1", nullptr, false, 0}, {nullptr, "5", false, 0}, {" 1 ", " 5 ", true, 5},
        {"2", "x", false, 0},     {"1", "", true, 0},       {"0", "7", false, 7},
    };
    for (const auto& c : cases)
    {
        auto xml = NewXml();
        // The parent element is created in every case, so it is the missing key that is tested,
        // not a missing parent.
        Path(xml, {"image_processing", "image_element"});
        if (c.flag)
            PutAttr(xml, {"image_processing", "image_element"}, "image_ignore_borders", c.flag);
        if (c.width)
            PutAttr(xml, {"image_processing", "image_element"}, "image_ignore_border_width", c.width);
        // Both start values differ from the failure results, which shows that the function sets
        // them even when a key is missing.
        bool ignore = true;
        int width = -1;
        GetImageIgnoreBorders(xml, ignore, width);
        EXPECT_EQ(ignore, c.ignore) << (c.flag ? c.flag : "-") << "/" << (c.width ? c.width : "-");
        EXPECT_EQ(width, c.expectedWidth);
    }
}

TEST(ImageInfo, CaptureChannelFields)
{
    auto xml = NewXml();
    PutAttr(xml, {"device_data"}, "zorv_source_id", " 12 ");
    // Text that is not a number gives false and 0, the same outcome as a missing attribute.
    PutAttr(xml, {"device_data"}, "cbct_source_id", "abc");
    PutAttr(xml, {"device_data"}, "CBCT_patient_name", " Doe ");
    int id = -1;
    EXPECT_TRUE(GetZorvSourceId(xml, id));
    EXPECT_EQ(id, 12);
    EXPECT_FALSE(GetCbctSourceId(xml, id));
    EXPECT_EQ(id, 0);
    id = -1;
    EXPECT_FALSE(GetVktSourceId(xml, id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(GetZuDazuduzSourceId(tXmlTreeNodePtr(), id));
    std::string patientId = "x", name;
    // Either patient value is enough for success; here just the name is stored, so the identifier
    // comes back empty and the name trimmed.
    EXPECT_TRUE(GetCbctPatient(xml, patientId, name));
    EXPECT_EQ(patientId, "");
    EXPECT_EQ(name, "Doe");
    EXPECT_FALSE(GetCbctPatient(NewXml(), patientId, name));
}

TEST(ImageInfo, AecAndImagingModeTexts)
{
    struct Case { const char* stored; const char* aec; const char* mode; };
    // The same text is stored for both attributes. For the first getter "0" means MAN, empty text
    // stays empty and the other values listed give AEC. The second translates known codes with
    // regard to letter case, so "M" becomes Manual while "m" is returned unchanged.
    const Case cases[] = {
        {"0", "MAN", "0"}, {" 1 ", "AEC", "1"}, {"M", "AEC", "Manual"}, {"A", "AEC", "AEC"},
        {"E", "AEC", "EPS"}, {"F", "AEC", "Frequency"}, {"ADC", "AEC", "ADC available"},
        {"AES", "AEC", "AES selected"}, {"m", "AEC", "m"}, {"", "", ""},
    };
    for (const auto& c : cases)
    {
        auto xml = NewXml();
        PutAttr(xml, {"device_data"}, "aec_used", c.stored);
        PutAttr(xml, {"device_data"}, "imaging_mode", c.stored);
        EXPECT_EQ(GetAecUsedText(xml), c.aec) << c.stored;
        EXPECT_EQ(GetImagingModeText(xml), c.mode) << c.stored;
    }
    EXPECT_EQ(GetAecUsedText(tXmlTreeNodePtr()), "");
}
