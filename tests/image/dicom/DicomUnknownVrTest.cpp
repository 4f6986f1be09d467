// Elements stored with VR UN whose tag the data dictionary knows: some
// writers store patient texts so. They are read with the dictionary's VR, so
// the image XML holds texts, not the hexadecimal form of the bytes.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <fstream>
#include <iterator>
#include <string>

#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_unknown_vr_test {

using namespace dicomtest;

namespace {

// Replaces the element by one of VR UN holding the text's bytes (padded to
// an even length with a blank, as the dictionary VR would be).
void PutAsUnknownVr(DcmItem& item, const DcmTagKey& key, std::string text)
{
    item.findAndDeleteElement(key);
    if (text.size() % 2)
        text += ' ';
    auto* element = new DcmOtherByteOtherWord(DcmTag(key, EVR_UN));
    ASSERT_TRUE(element->putUint8Array(reinterpret_cast<const Uint8*>(text.data()), text.size()).good());
    ASSERT_TRUE(item.insert(element, true).good());
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An explicit-VR file whose patient name, patient ID and study date are UN.
std::string WriteUnknownVrFile(const TempFolder& folder)
{
    auto file = MakeImage(ImageSpec());
    DcmDataset& data = *file->getDataset();
    PutAsUnknownVr(data, DCM_PatientName, "Lastname^Firstname");
    PutAsUnknownVr(data, DCM_PatientID, "UN-42");
    PutAsUnknownVr(data, DCM_StudyDate, "20240305");
    const std::string path = folder.File("unknown_vr.dcm");
    SaveFile(*file, path, EXS_LittleEndianExplicit);
    return path;
}

tDicomNodePtr ItemOf(const tDicomNodePtr& image)
{
    tDicomNodePtr data = image->GetChild("dicom_data", 0);
    return data.IsValid() ? data->GetChild("dicom_item", 0) : tDicomNodePtr();
}

struct Expected {
    int group;
    int element;
    const char* vr;
    const char* text;
};

const Expected kExpected[] = {
    {0x0010, 0x0010, "PN", "Lastname^Firstname"},
    {0x0010, 0x0020, "LO", "UN-42"},
    {0x0008, 0x0020, "DA", "20240305"},
};

void ExpectTexts(const tDicomNodePtr& item)
{
    ASSERT_TRUE(item.IsValid());
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.vr) + " " + e.text);
        tDicomNodePtr node = FindDicomTag(item, e.group, e.element);
        ASSERT_TRUE(node.IsValid());
        // Trailing padding of the stored value is no part of the text.
        std::string value = node->GetValue();
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        EXPECT_EQ(value, e.text);
        EXPECT_EQ(node->AttributeValue("vr"), e.vr);
    }
}

}  // namespace

TEST(DicomUnknownVr, FixtureStoresTheElementsAsUn)
{
    TempFolder folder;
    const std::string bytes = FileBytes(WriteUnknownVrFile(folder));
    // Explicit VR little endian: group, element, then the VR's two letters.
    EXPECT_NE(bytes.find(std::string("\x10\x00\x10\x00UN", 6)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x10\x00\x20\x00UN", 6)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("\x08\x00\x20\x00UN", 6)), std::string::npos);
}

TEST(DicomUnknownVr, ImageXmlHoldsTheTextsWithTheDictionaryVr)
{
    TempFolder folder;
    const std::string path = WriteUnknownVrFile(folder);
    CSafePtr<CImage> image = LoadDicomImage(path.c_str());
    ASSERT_TRUE(image.Get());
    EXPECT_EQ(image->width, ImageSpec().width);
    ExpectTexts(ItemOf(image->info));
}

TEST(DicomUnknownVr, HeaderLoadAndFormatTableGiveTheTexts)
{
    TempFolder folder;
    const std::string path = WriteUnknownVrFile(folder);
    tDicomNodePtr node(new CXmlTreeNode());
    ASSERT_TRUE(node->ParseXml(LoadDicomInfo(path.c_str()), true));
    ExpectTexts(ItemOf(node));

    // The first registration of a process is the one kept, so this one is the
    // program's own (saving and loading), as every other test of this binary
    // that shares the format table expects.
    RegisterDicomFormat(true, true);
    CImageFormatContainer formats;
    CSafePtr<CImage> image = formats.Load(path.c_str(), true);
    ASSERT_TRUE(image.Get());
    ExpectTexts(ItemOf(image->info));
}

}  // namespace dicom_unknown_vr_test
