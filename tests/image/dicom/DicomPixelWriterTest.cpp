// The pixel data written from an image and the image-pixel tags that
// describe it.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include "image/Image.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/DicomXmlToDataset.h"

namespace {

// Small images are built in memory, converted together with a short dicom_item into a DCMTK file
// by Build, and judged by two results: the stored pixel data and the group 0028 tags. The
// converter changes the item it is given, so Built keeps that item beside the file. PixelModuleTag
// writes input tags and Text reads tags back after the conversion. Pointers from the findAndGet
// calls point into the data set, so the file in Built has to outlive their use.
struct Built
{
    bool ok = false;
    tDicomNodePtr item;
    CSafePtr<DcmFileFormat> file;
};

// The text is parsed into a fresh node, which the converter then reads and updates. A parse
// failure is recorded by EXPECT_TRUE without stopping, so the conversion still runs. The two
// output stacks are required by the call but dropped on return.
Built Build(CImage& image, const std::string& itemXml)
{
    Built b;
    b.item = tDicomNodePtr(new CXmlTreeNode());
    EXPECT_TRUE(b.item->ParseXml(itemXml, true));
    CSafePtr<DcmStack> meta;
    CSafePtr<DcmStack> data;
    b.ok = DicomXmlToDataset(b.item, &b.file, &meta, &data, &image, CSafePtr<DcmStack>(), CSafePtr<DcmStack>());
    return b;
}

// A missing tag gives a marker text, so it can be told apart from a tag that is present with an
// empty value.
std::string Text(const tDicomNodePtr& item, int element)
{
    tDicomNodePtr node = FindDicomTag(item, 0x0028, element);
    return node.IsValid() ? node->GetValue() : "<missing>";
}

// CDATA carries the text as it stands, which matters for the values below that end in a blank.
std::string PixelModuleTag(const char* element, const char* text)
{
    return std::string("<dicom_tag group=\"0x0028\" element=\"") + element + "\"><![CDATA[" + text +
           "]]></dicom_tag>";
}

// Copies from the start of the frame without checking its size, so pass at most width times height
// words, and only for images made with two bytes per pixel.
void SetWords(CImage& image, unsigned frame, std::initializer_list<std::uint16_t> words)
{
    auto* buffer = reinterpret_cast<std::uint16_t*>(image.GetFrameBuffer(frame));
    std::copy(words.begin(), words.end(), buffer);
}

}  // namespace

TEST(DicomPixelWriter, GreyEightBitsAndItsTags)
{
    CImage image(4, 2, 8, 1, CImage::TypeGrey);
    // The samples run from 0 to 7 * 30 = 210, so they fit a byte and all differ; a swapped or lost
    // one would show.
    for (unsigned i = 0; i < 8; ++i)
        image.GetFrameBuffer(0)[i] = static_cast<unsigned char>(i * 30);
    // The item claims 480 rows while the image has 2. The image wins, and the tag is rewritten.
    Built b = Build(image, "<dicom_item>" + PixelModuleTag("0x0103", "0") + PixelModuleTag("0x0010", "480") + "</dicom_item>");
    ASSERT_TRUE(b.ok);
    const Uint8* bytes = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes, &count).good());
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(std::vector<Uint8>(bytes, bytes + 8), std::vector<Uint8>(image.GetFrameBuffer(0), image.GetFrameBuffer(0) + 8));
    EXPECT_EQ(Text(b.item, 0x0002), "1");
    EXPECT_EQ(Text(b.item, 0x0100), "8");
    EXPECT_EQ(Text(b.item, 0x0101), "8");
    // The high bit is the number of stored bits less one, here 8 - 1.
    EXPECT_EQ(Text(b.item, 0x0102), "7");
    EXPECT_EQ(Text(b.item, 0x0011), "4");
    EXPECT_EQ(Text(b.item, 0x0010), "2");
    EXPECT_EQ(Text(b.item, 0x2110), "00");
    // Replacing 480 by 2 has to leave the node marked as modified.
    EXPECT_TRUE(FindDicomTag(b.item, 0x28, 0x0010)->IsModified());
}

// The counterpart of the row count above: the text already equals the image height, so the node
// must not be marked.
TEST(DicomPixelWriter, UnchangedTagIsLeftAlone)
{
    CImage image(4, 2, 8, 1, CImage::TypeGrey);
    Built b = Build(image, "<dicom_item>" + PixelModuleTag("0x0010", "2") + "</dicom_item>");
    ASSERT_TRUE(b.ok);
    EXPECT_FALSE(FindDicomTag(b.item, 0x28, 0x0010)->IsModified());
}

// With pixel representation 1 the unsigned image samples lose half their range when stored: 32768
// for 16 bits, 2048 for 12 and 128 for 8.
TEST(DicomPixelWriter, SignedSamplesShiftByTheirBits)
{
    CImage sixteen(2, 1, 16, 2, CImage::TypeGrey);
    // 0x8005 - 0x8000 gives 5, while 0 - 0x8000 wraps to 0x8000, the word for -32768.
    SetWords(sixteen, 0, {0x8005, 0x0000});
    Built b = Build(sixteen, "<dicom_item>" + PixelModuleTag("0x0103", "1") + "</dicom_item>");
    const Uint16* words = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint16Array(DCM_PixelData, words).good());
    EXPECT_EQ(words[0], 0x0005);
    EXPECT_EQ(words[1], 0x8000);

    // Twelve stored bits: the offset is 2048 and the result is sign-extended.
    CImage twelve(2, 1, 12, 2, CImage::TypeGrey);
    SetWords(twelve, 0, {2048 - 5, 2048 + 7});
    // After this assignment words still points into the previous file's data set, so it is fetched
    // again before use.
    b = Build(twelve, "<dicom_item>" + PixelModuleTag("0x0103", "1") + "</dicom_item>");
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint16Array(DCM_PixelData, words).good());
    // 2043 - 2048 = -5 is stored as 0xFFFB, not 0x0FFB, so a plain cast to a signed word reads it
    // correctly.
    EXPECT_EQ(static_cast<Sint16>(words[0]), -5);
    EXPECT_EQ(words[1], 7);

    CImage eight(1, 1, 8, 1, CImage::TypeGrey);
    // 0x85 is 133, and 133 - 128 = 5.
    eight.GetFrameBuffer(0)[0] = 0x85;
    b = Build(eight, "<dicom_item>" + PixelModuleTag("0x0103", "1") + "</dicom_item>");
    const Uint8* bytes = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes).good());
    EXPECT_EQ(bytes[0], 0x05);

    // The text must be exactly 1 to switch the shift on. A trailing blank or a leading zero leaves
    // the sample at 0x85.
    for (const char* notSigned : {"1 ", "01"}) {
        b = Build(eight, "<dicom_item>" + PixelModuleTag("0x0103", notSigned) + "</dicom_item>");
        ASSERT_TRUE(b.file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes).good());
        EXPECT_EQ(bytes[0], 0x85) << notSigned;
    }
}

// The image holds blue, green, red and the data set red, green, blue. The requested signed
// representation is overruled: with the 8-bit shift the red 30 would have become 158.
TEST(DicomPixelWriter, ColourIsRedGreenBlueAndNeverSigned)
{
    CImage image(1, 1, 8, 3, CImage::TypeColour);
    unsigned char* pixel = image.GetFrameBuffer(0);
    pixel[0] = 10;  // blue
    pixel[1] = 20;
    pixel[2] = 30;  // red
    // The palette tags need no real content, because the test asks only whether they are gone
    // afterwards.
    Built b = Build(image, "<dicom_item>" + PixelModuleTag("0x0103", "1") + PixelModuleTag("0x1101", "x") + PixelModuleTag("0x1201", "y") +
                               "</dicom_item>");
    ASSERT_TRUE(b.ok);
    const Uint8* bytes = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes).good());
    EXPECT_EQ(std::vector<int>(bytes, bytes + 3), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(pixel[0], 10);  // the image itself is untouched
    EXPECT_EQ(Text(b.item, 0x0002), "3");
    EXPECT_EQ(Text(b.item, 0x0103), "0");
    // Texts are compared exactly, so the planar configuration has to be written with three digits.
    EXPECT_EQ(Text(b.item, 0x0006), "000");
    EXPECT_EQ(Text(b.item, 0x0004), "RGB");
    EXPECT_FALSE(FindDicomTag(b.item, 0x28, 0x1101).IsValid());
    EXPECT_FALSE(FindDicomTag(b.item, 0x28, 0x1201).IsValid());
}

TEST(DicomPixelWriter, FramesInOrderAndMissingRepresentationIsAdded)
{
    CImage image(2, 1, 16, 2, 3, CImage::TypeGrey);
    // Frame f holds f * 10 and f * 10 + 1, so the values themselves show which frame they came
    // from and in what order.
    for (unsigned f = 0; f < 3; ++f)
        SetWords(image, f, {static_cast<std::uint16_t>(f * 10), static_cast<std::uint16_t>(f * 10 + 1)});
    Built b = Build(image, "<dicom_item/>");
    ASSERT_TRUE(b.ok);
    const Uint16* words = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).good());
    EXPECT_EQ(std::vector<Uint16>(words, words + count), (std::vector<Uint16>{0, 1, 10, 11, 20, 21}));
    // An empty text, not the marker, proves that the tag was added to the item. The data set must
    // hold the element too.
    EXPECT_EQ(Text(b.item, 0x0103), "");
    EXPECT_TRUE(b.file->getDataset()->tagExists(DCM_PixelRepresentation));
}

// Inversion uses the largest value of the stored bits, 4095 for twelve: 0 becomes 4095 and 4000
// becomes 95. The full 16-bit range would give 65535 instead.
TEST(DicomPixelWriter, MonochromeOneIsStoredInverted)
{
    CImage image(2, 1, 12, 2, CImage::TypeGrey);
    SetWords(image, 0, {0, 4000});
    // The trailing blank must not prevent the match, unlike the blank after the pixel
    // representation.
    Built b = Build(image, "<dicom_item>" + PixelModuleTag("0x0004", "MONOCHROME1 ") + "</dicom_item>");
    const Uint16* words = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint16Array(DCM_PixelData, words).good());
    EXPECT_EQ(words[0], 4095);
    EXPECT_EQ(words[1], 95);
}

// A float image is no error: the conversion succeeds, and the element exists with length zero.
// Fetching the element itself lets presence and length be checked apart.
TEST(DicomPixelWriter, FloatImageGivesEmptyPixelData)
{
    CImage image(2, 2, 32, 4, CImage::TypeFloat);
    Built b = Build(image, "<dicom_item/>");
    EXPECT_TRUE(b.ok);
    DcmElement* element = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetElement(DCM_PixelData, element).good());
    EXPECT_EQ(element->getLength(), 0u);
}

TEST(DicomPixelWriter, PixelDataTagInTheXmlDoesNotReplaceTheImage)
{
    CImage image(2, 1, 8, 1, CImage::TypeGrey);
    image.GetFrameBuffer(0)[0] = 7;
    image.GetFrameBuffer(0)[1] = 9;
    // If this tag won over the image, the stored bytes would be 0xFF and 0xFF instead of 7 and 9.
    Built b = Build(image, "<dicom_item><dicom_tag group=\"0x7FE0\" element=\"0x0010\" vr=\"OB\">FFFF</dicom_tag>"
                           "</dicom_item>");
    EXPECT_TRUE(b.ok);
    const Uint8* bytes = nullptr;
    ASSERT_TRUE(b.file->getDataset()->findAndGetUint8Array(DCM_PixelData, bytes).good());
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 9);
}
