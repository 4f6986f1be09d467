/*
 * Checks identities, extra files and the image series that holds images, previews, temporary
 * images and extra files. An identity can hold bytes or the text it was given, and the tests
 * follow both forms through copies, comparison and parsing. The series tests add objects and read
 * them back, watching which are shared, which are cloned and what is written into their XML
 * records. The last group compares the parsing of identity texts with Qt's QUuid.
 */
#include <QUuid>

#include <gtest/gtest.h>

#include "image/ExtraFile.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "image/XmlChildren.h"
#include "ImageTestUtil.h"

#include <cstdint>
#include <set>
#include <string>

namespace series_test {

using namespace imagetest;

// The number picks the kind of identity: 1 gives zero bytes, 2 gives bytes of 0xff, and 0 gives a
// new identity on each construction.
TEST(Guid, KindsAndTextForm)
{
    EXPECT_EQ(CGuid(1).GetString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(CGuid(2).GetString(), "ffffffff-ffff-ffff-ffff-ffffffffffff");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        CGuid g(0);
        const std::string text = g.GetString();
        ASSERT_EQ(text.size(), 36u);
        // The text has groups of 8, 4, 4, 4 and 12 digits, which puts the hyphens at 8, 13, 18 and
        // 23. Letters have to be lower case.
        for (std::size_t k = 0; k < 36; ++k) {
            const bool hyphen = k == 8 || k == 13 || k == 18 || k == 23;
            const bool digit = (text[k] >= '0' && text[k] <= '9') || (text[k] >= 'a' && text[k] <= 'f');
            EXPECT_TRUE(hyphen ? text[k] == '-' : digit) << text;
        }
        // The insertion reports false for a text already in the set, so a repeated identity among
        // the 50 fails here.
        EXPECT_TRUE(seen.insert(text).second);
        CGuid copy(g);
        EXPECT_EQ(copy, g);
        EXPECT_EQ(copy.GetString(), text);
    }
    EXPECT_NE(CGuid(0), CGuid(0));
}

// An identity made from text gives that text back unchanged, upper case included, and reports its
// bytes as not valid. It still equals the byte form, so comparison goes by value and not by
// spelling.
TEST(Guid, TextStateKeepsTextAndComparesWithoutCase)
{
    CGuid bytes(0);
    std::string upper = bytes.GetString();
    for (char& c : upper)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    CGuid text(upper);
    EXPECT_EQ(text.GetString(), upper);
    EXPECT_FALSE(text.IsBytesValid());
    EXPECT_EQ(text, bytes);
    // The copy is taken after a comparison and is still in the text form, so comparing does not
    // swap the kept text for bytes.
    CGuid copy(text);
    EXPECT_FALSE(copy.IsBytesValid());
    EXPECT_EQ(copy.GetString(), upper);
    EXPECT_TRUE(GuidTextEqual(upper, bytes.GetString()));
    // A text that cannot be parsed compares as the zero identity, so two different unreadable
    // texts would not be told apart by this comparison with CGuid(1).
    EXPECT_EQ(CGuid(std::string("{not a guid}")), CGuid(1));
    CGuid assigned(2);
    assigned = text;
    EXPECT_EQ(assigned.GetString(), upper);
    // Texts that are no identity are kept as given too, of any length, and
    // go with copies and assignments either way between short and long.
    const std::string longText = "{" + upper + "} and then some more text than any identity holds";
    CGuid longGuid(longText);
    EXPECT_EQ(longGuid.GetString(), longText);
    EXPECT_EQ(longGuid.GetText(), longText);
    EXPECT_EQ(longGuid, CGuid(1));
    CGuid longCopy(longGuid);
    EXPECT_EQ(longCopy.GetString(), longText);
    longCopy = text;
    EXPECT_EQ(longCopy.GetString(), upper);
    EXPECT_EQ(longCopy, bytes);
    assigned = longGuid;
    EXPECT_EQ(assigned.GetString(), longText);
    EXPECT_EQ(assigned.GetText(), longText);
    // An empty text gives the text of its (zero) bytes.
    EXPECT_EQ(CGuid(std::string()).GetString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(CGuid(std::string("abc")).GetText(), "abc");
}

// Built from an identity, the file gets the extension .bin and an empty path; built from an
// extension, it gets an identity of its own. In both cases the extension can be read back at once.
TEST(ExtraFile, ConstructorsWriteTheRecord)
{
    CGuid guid(0);
    CExtraFile fromGuid(guid);
    EXPECT_EQ(fromGuid.GetExtension(), ".bin");
    EXPECT_EQ(fromGuid.GetFilePath(), "");
    const std::string xml = fromGuid.GetInfo()->GetXml();
    EXPECT_NE(xml.find(guid.GetString()), std::string::npos);
    EXPECT_NE(xml.find("<extrafile>"), std::string::npos);
    CExtraFile project(".apj");
    EXPECT_EQ(project.GetExtension(), ".apj");
    EXPECT_NE(project.GetGuid(), guid);
}

TEST(ExtraFile, CloneAndAssignAreDeepCopies)
{
    CImageSeries series{CGuid(0)};
    CSafePtr<CExtraFile> file(new CExtraFile(".apj"));
    file->SetFilePath("/data/p.apj");
    // Adding the file writes the identity of the series into the file's record, where the clone
    // below finds it as series_guid.
    series.AddExtraFile(file);
    auto clone = file->Clone();
    EXPECT_EQ(clone->GetGuid(), file->GetGuid());
    EXPECT_EQ(clone->GetExtension(), ".apj");
    EXPECT_EQ(clone->GetFilePath(), "/data/p.apj");
    EXPECT_EQ(clone->GetInfo()->GetAttributeChildValue("series_guid"), series.GetGuid().GetString());
    // Changing the clone's record must not reach the original, which it would if the two shared
    // one XML node.
    SetAttributeChildText(clone->GetInfo(), "extension", ".xyz");
    EXPECT_EQ(file->GetExtension(), ".apj");

    const std::string before = file->GetInfo()->GetXml();
    // Assigning a file to itself must not clear the record before it is read, so XML and path have
    // to come through unchanged.
    file->Assign(file);
    EXPECT_EQ(file->GetInfo()->GetXml(), before);
    EXPECT_EQ(file->GetFilePath(), "/data/p.apj");

    CSafePtr<CExtraFile> other(new CExtraFile(".bin"));
    other->Assign(file);
    EXPECT_EQ(other->GetGuid(), file->GetGuid());
    EXPECT_EQ(other->GetInfo()->GetXml(), before);
    // Equal text but another node: Assign copies the record's content and does not share the
    // record.
    EXPECT_NE(other->GetInfo().Get(), file->GetInfo().Get());

    // An entry made from an empty pointer still has an info node, so its name can be read without
    // a null check.
    CImageSeries::tExtraFile empty{CSafePtr<CExtraFile>()};
    EXPECT_EQ(empty.info->GetName(), "extrafile");
}

TEST(Series, NewSeriesXmlHoldsOnlyTheGuid)
{
    CGuid guid(0);
    CImageSeries series(guid);
    const std::string xml = series.GetXml();
    EXPECT_EQ(xml, "<image_series>\n  <Attribute name=\"guid\">" + guid.GetString() + "</Attribute>\n</image_series>");
    // SetXml takes over the new attribute x but not the guid "other": a series keeps the identity
    // it was made with.
    series.SetXml("<image_series><Attribute name=\"guid\">other</Attribute><Attribute name=\"x\">1</Attribute>"
                  "</image_series>");
    EXPECT_EQ(series.GetInfoValue("guid"), guid.GetString());
    EXPECT_EQ(series.GetInfoValue("x"), "1");
    series.SetInfoValue("y", "2");
    EXPECT_EQ(series.GetInfoValue("y"), "2");
    EXPECT_EQ(series.QueryFlag(), 0);
}

// The longer side is brought to 200 and the other follows, so 400 by 100 gives 200 by 50. The
// preview has 8 bits, and the 12-bit maximum 4095 becomes 255.
TEST(Series, PreviewSizes)
{
    struct Case {
        unsigned w, h, pw, ph;
    };
    for (Case c : {Case{400, 100, 200, 50}, Case{100, 400, 50, 200}}) {
        CImageSeries series{CGuid(0)};
        CSafePtr<CImage> image(new CImage(c.w, c.h, 12, 2, CImage::TypeGrey));
        image->Fill(4095);
        series.AddImage(image);
        auto preview = series.GetPreviewImage();
        ASSERT_TRUE(preview.Get());
        EXPECT_EQ(preview->width, c.pw);
        EXPECT_EQ(preview->height, c.ph);
        EXPECT_EQ(preview->bytesPerPixel, 1u);
        EXPECT_EQ(preview->GetFrameBuffer(0)[0], 255);
    }
    // Brought to 200 columns, this image would be 4 * 200 / 1000 = 0.8 rows high, which leaves no
    // whole row. A placeholder of 100 by 60 comes back instead.
    CImageSeries flat{CGuid(0)};
    CSafePtr<CImage> image(new CImage(1000, 4, 8, 1, CImage::TypeGrey));
    flat.AddImage(image);
    auto placeholder = flat.GetPreviewImage();
    EXPECT_EQ(placeholder->width, 100u);
    EXPECT_EQ(placeholder->height, 60u);
    EXPECT_EQ(placeholder->orientation, 7u);
    EXPECT_EQ(placeholder->GetFrameBuffer(0)[0], 132);
    // Counts samples of value 76 in a box of 81 by 14 on the background of 132. Asking for more
    // than 50 shows that something is drawn there without fixing its exact shape.
    unsigned dark = 0;
    for (unsigned y = 19; y <= 32; ++y)
        for (unsigned x = 10; x <= 90; ++x)
            dark += placeholder->GetFrameBuffer(0)[y * 100 + x] == 76;
    EXPECT_GT(dark, 50u);
    // The first placeholder is still held, so its address cannot be reused, and a different
    // pointer means that a new one was made.
    EXPECT_NE(flat.GetPreviewImage().Get(), placeholder.Get());  // not stored
}

TEST(Series, IndexInSeriesAndRanges)
{
    CImageSeries series{CGuid(0)};
    for (int i = 0; i < 3; ++i)
        series.AddImage(MakeCounting(2, 2, 1));
    // The position in the record counts from 1 while the access counts from 0, so image 1 carries
    // "2".
    auto info = series.GetImageInfo(1);
    EXPECT_EQ(info->GetChild("general", 0)->GetAttributeChildValue("index_in_series"), "2");
    EXPECT_FALSE(series.GetImage(3).Get());
    EXPECT_FALSE(series.GetImageInfo(3).Get());
    // Fetching an image again must not mark its record as modified when the position in it is
    // already right. The flags are cleared first so that a new mark would show.
    series.GetImage(1)->info->SetModifiedDeep(false);
    series.GetImage(1);
    EXPECT_FALSE(series.GetImage(1)->info->GetChild("general", 0)->GetChildAt(0)->IsModified());

    // ReplaceImage returns the index it replaced, or -1 when there is no image at that index. It
    // does not append: index 3 is refused in a series of three.
    CImageSeries empty{CGuid(0)};
    EXPECT_EQ(empty.ReplaceImage(MakeCounting(1, 1, 1), 0), -1);
    EXPECT_EQ(series.ReplaceImage(MakeCounting(1, 1, 1), 3), -1);
    auto replacement = MakeCounting(1, 1, 1);
    EXPECT_EQ(series.ReplaceImage(replacement, 2), 2);
    EXPECT_EQ(series.GetImage(2).Get(), replacement.Get());
    EXPECT_EQ(replacement->info->GetChild("general", 0)->GetAttributeChildValue("index_in_series"), "3");
}

// Storing an empty pointer leaves nothing to find under the key.
TEST(Series, TemporaryImages)
{
    CImageSeries series{CGuid(0)};
    CGuid key(0);
    series.SetTempImage(CSafePtr<CImage>(), key);
    EXPECT_FALSE(series.GetTempImage(key).Get());
    auto image = MakeCounting(1, 1, 1);
    series.SetTempImage(image, key);
    std::string upper = key.GetString();
    for (char& c : upper)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // The key is looked up by its value, so the upper-case text finds the image stored under the
    // byte form.
    EXPECT_EQ(series.GetTempImage(CGuid(upper)).Get(), image.Get());
    // The copy has its own list of temporary images but points to the same image objects. Removing
    // the key from one series leaves the other's entry in place.
    CImageSeries copy(series);
    series.RemoveTempImage(key);
    EXPECT_FALSE(series.GetTempImage(key).Get());
    EXPECT_EQ(copy.GetTempImage(key).Get(), image.Get());
    copy.ClearTempImages();
    EXPECT_FALSE(copy.GetTempImage(key).Get());
}

TEST(Series, PreviewIsAClone)
{
    CImageSeries series{CGuid(0)};
    auto image = MakeCounting(2, 2, 1);
    series.SetPreviewImage(image);
    // Changes the caller's image after it was handed over. The stored preview keeps its first
    // sample, so the series holds a clone.
    image->Fill(0);
    EXPECT_NE(series.GetPreviewImage()->GetFrameBuffer(0)[0], 0);
    // An empty pointer takes the stored preview away, and as the series has no images the
    // placeholder of 100 columns comes back.
    series.SetPreviewImage(CSafePtr<CImage>());
    EXPECT_EQ(series.GetPreviewImage()->width, 100u);
}

// The first file gives 1 although it is read back at index 0. Unlike a preview, the file is not
// cloned: the same object and the same record come back, and an index past the end gives empty
// pointers.
TEST(Series, ExtraFiles)
{
    CImageSeries series{CGuid(0)};
    CSafePtr<CExtraFile> file(new CExtraFile(".apj"));
    EXPECT_EQ(series.AddExtraFile(file), 1);
    EXPECT_EQ(series.GetExtraFileCount(), 1u);
    EXPECT_EQ(series.GetExtraFile(0).Get(), file.Get());
    EXPECT_EQ(series.GetExtraFileInfo(0).Get(), file->GetInfo().Get());
    EXPECT_FALSE(series.GetExtraFile(1).Get());
    EXPECT_FALSE(series.GetExtraFileInfo(1).Get());
}

// The text form of identities read back: every byte from its two digits.
namespace {

// The bytes of a text form as Qt's own identity type reads it.
tGuidBytes GuidReferenceBytes(const std::string& text)
{
    // The length is passed along with the pointer, so a zero byte inside the text does not end it
    // early.
    const QUuid uuid = QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
    tGuidBytes bytes;
    bytes.data1 = uuid.data1;
    bytes.data2 = uuid.data2;
    bytes.data3 = uuid.data3;
    for (int n = 0; n < 8; ++n)
        bytes.data4[n] = uuid.data4[n];
    return bytes;
}

// Whether Qt's identity type takes the text (none of the texts below is the
// all-zero identity, which it gives for a refused text).
bool QtTakesGuidText(const std::string& text)
{
    return !QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()))).isNull();
}

bool IsGuidHyphenAt(std::size_t k) { return k == 8 || k == 13 || k == 18 || k == 23; }

TEST(GuidText, EveryDigitInEitherCaseGivesItsBytes)
{
    const std::string texts[] = {
        "00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff",
        "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "01234567-89ab-cdef-0123-456789abcdef",
        "89ABCDEF-0123-4567-89Ab-CdEf01234567", "a0B1c2D3-e4F5-0617-2839-4a5B6c7D8e9F",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        tGuidBytes bytes;
        // The bytes are compared only after a successful parse, since they are not initialised
        // here.
        ASSERT_TRUE(CGuid::TextToBytes(text, bytes));
        EXPECT_EQ(bytes, GuidReferenceBytes(text));
    }
    // And back: the text form of random identities parses to their bytes.
    for (int i = 0; i < 200; ++i) {
        const CGuid guid(0);
        tGuidBytes bytes;
        ASSERT_TRUE(CGuid::TextToBytes(guid.GetString(), bytes));
        EXPECT_EQ(bytes, guid.GetUuid());
        EXPECT_EQ(CGuid::BytesToText(bytes), guid.GetString());
    }
}

TEST(GuidText, AnyOtherCharacterAnywhereIsRefused)
{
    const std::string valid = "0a1B2c3D-4e5F-6789-abcd-EF0123456789";
    // Characters next to the digits' ranges, hyphens, blanks, bytes above
    // ASCII and the zero byte, at every place of the text.
    const char wrong[] = {
        'g', 'G', '/', ':', '@', '`', '-', ' ', '{', '\0', static_cast<char>(0xb0), static_cast<char>(0xff), 'x', '0'};
    for (std::size_t k = 0; k < valid.size(); ++k) {
        for (char c : wrong) {
            std::string text = valid;
            text[k] = c;
            // The list also holds characters that fit in some places, a hyphen and the digit 0, so
            // the expected answer depends on the position. Setting bit 0x20 folds capitals to
            // lower case: 'F' becomes 'f' and passes, '@' becomes '`' and stays outside the range.
            const bool stillValid =
                IsGuidHyphenAt(k) ? c == '-' : (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
            // Qt's answer is checked against the expected one as well, so a mistake in the rule
            // above would not go unnoticed.
            EXPECT_EQ(QtTakesGuidText(text), stillValid);
            SCOPED_TRACE(testing::Message()
                         << "at " << k << " char " << static_cast<int>(static_cast<unsigned char>(c)));
            tGuidBytes bytes;
            EXPECT_EQ(CGuid::TextToBytes(text, bytes), stillValid);
        }
    }
    // Wrong lengths and braces.
    for (const std::string& text : {std::string(), valid.substr(0, 35), valid + "0", "{" + valid + "}",
                                    valid.substr(0, 8) + valid.substr(9) + "0"}) {
        // The last text drops the first hyphen and adds a digit at the end. It has the right
        // length of 36, but its later characters sit one place too early, so length alone cannot
        // decide.
        tGuidBytes bytes;
        EXPECT_FALSE(CGuid::TextToBytes(text, bytes)) << text;
    }
}

}  // namespace

}  // namespace series_test
