// The folder scan at the limits the readers state: what they allow is read
// in a time that follows its size (a walk over every earlier tag attribute,
// child lists grown by a fixed step), and what they refuse is reported with
// the limit.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "ScanHelpers.h"
#include "database/LiteDatabaseTypes.h"
#include "formats/FormatCommon.h"
#include "formats/png/ImagePng.h"
#include "image/DecodeLimits.h"
#include "image/XmlChildren.h"
#include "image/dicom/ImageDcm.h"
#include "support/database/SyntheticImages.h"
#include "support/dicom/CraftedDicom.h"

namespace fs = std::filesystem;

namespace {

// The most children any node of the tree has.
std::size_t MostChildren(const CXmlTreeNode& node)
{
    std::size_t most = node.GetChildCount();
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
        most = std::max(most, MostChildren(*(*node.GetChildren())[i]));
    return most;
}

// A PNG chunk: its length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    chunk += type + data;
    const uLong crc = ::crc32(::crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
                              reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

std::string Deflated(const std::string& text)
{
    uLongf size = ::compressBound(text.size());
    std::string out(size, '\0');
    ::compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// An 8 x 8 grey PNG whose image information is the text, compressed (zTXt).
std::string GreyPngWithImageInformation(const std::string& xml)
{
    const std::string header{0, 0, 0, 8, 0, 0, 0, 8, 8, 0, 0, 0, 0};
    std::string rows;
    for (int y = 0; y < 8; ++y) rows += std::string(1, '\0') + std::string(8, static_cast<char>(y * 30));
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("zTXt", std::string("QVImageInfo\0\0", 13) + Deflated(xml)) + PngChunk("IDAT", Deflated(rows)) +
           PngChunk("IEND", "");
}

// The one image the scan placed with no patient.
TRQLiteDBImage* OnlyUnknownImage(TRQLiteDatabase& database)
{
    TRQLiteDBPatient* unknown = database.GetRoot()->GetUnknownPatient();
    if (!unknown || unknown->GetStudyNodes().empty() || unknown->GetStudyNodes().front()->GetSeriesNodes().empty())
        return nullptr;
    const auto& series = unknown->GetStudyNodes().front()->GetSeriesNodes();
    return series.size() == 1 && series[0]->GetImageCount() == 1 ? series[0]->GetImage(0) : nullptr;
}

// A picture whose image information gives one element 200,000 tag
// attributes loaded in 0.4 s, but the scan's packing of it compared every
// name with all before it (81 s): it is listed with every one of them.
TEST(ScanLimits, AnElementOfHundredsOfThousandsOfTagAttributesIsListedWhole)
{
    RegisterAllImageFormats();
    dbtest::TempDir dir;
    CSafePtr<CImage> image = dbsample::MakeIntraoralImage(24, 16, 3);
    const CSafePtr<CXmlTreeNode> general = GetOrAddElementChild(image->info, "general");
    general->EnsureAttributeList();
    for (int i = 0; i < 200000; ++i)
        general->GetAttributes()->push_back({"a" + std::to_string(i), std::to_string(i % 97)});
    const std::string path = dir.Path() + "/attributes.png";
    SavePngImage(path.c_str(), image.Get(), nullptr);
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    EXPECT_TRUE(database->GetScanProblems().empty());
    TRQLiteDBImage* listed = OnlyUnknownImage(*database);
    ASSERT_NE(listed, nullptr);
    const tXmlTreeNodePtr xml = listed->GetXml();
    ASSERT_TRUE(xml.Get());
    const tXmlTreeNodePtr scanned = xml->GetChild("general");
    ASSERT_TRUE(scanned.Get() && scanned->GetAttributes());
    EXPECT_EQ(scanned->GetAttributes()->size(), 200000u);
    EXPECT_EQ(scanned->AttributeValue("a199999"), std::to_string(199999 % 97));
}

// The 805 KB picture whose image information holds 7.8 million empty
// elements (3.87 GB and 18 s in the scan) is reported with the bound, and
// the picture beside it is listed.
TEST(ScanLimits, ImageInformationOfMillionsOfElementsIsReportedWithTheBound)
{
    RegisterAllImageFormats();
    dbtest::TempDir dir;
    std::mt19937 random(7);
    std::string xml = "<image>";
    xml.reserve(7800000 * 4 + 16);
    for (int i = 0; i < 7800000; ++i) xml += random() % 10 == 0 ? "<b/>" : "<a/>";
    xml += "</image>";
    const std::string hostile = dir.Path() + "/elements.png";
    std::ofstream(hostile, std::ios::binary) << GreyPngWithImageInformation(xml);
    xml.clear();
    EXPECT_LT(fs::file_size(hostile), 1000000u);
    SavePngImage((dir.Path() + "/good.png").c_str(), dbsample::MakeIntraoralImage(24, 16, 5).Get(), nullptr);
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    std::map<std::string, std::string> reasons;
    for (const TRQLiteScanProblem& problem : database->GetScanProblems()) reasons[problem.Path] = problem.Reason;
    ASSERT_EQ(reasons.size(), 1u);
    ASSERT_EQ(reasons.count(hostile), 1u);
    EXPECT_NE(reasons[hostile].find("elements and tag attributes; an image's information may hold at most " +
                                    std::to_string(kMaxImageXmlMarks)),
              std::string::npos)
        << reasons[hostile];
    TRQLiteDBImage* listed = OnlyUnknownImage(*database);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(fs::path(listed->GetFileName()).filename(), "good.png");
}

// An intraoral DICOM image whose data set holds the million items the
// README allows (8 MB): its sequence's node grew its child list by 50 at a
// time, over 200 s to load and more than the scan waited. The loader and the
// scan read every item.
TEST(ScanLimits, DicomImageOfAMillionItemsLoadsAndIsListed)
{
    RegisterAllImageFormats();
    dbtest::TempDir dir;
    using namespace dicomtest;
    const auto us = [](unsigned element, unsigned value) { return CraftedElement(0x0028, element, "US", CraftedLe16(value)); };
    std::string items;
    const std::string empty = CraftedLe16(0xFFFE) + CraftedLe16(0xE000) + CraftedLe32(0);
    items.reserve(empty.size() * 1000000);
    for (int i = 0; i < 1000000; ++i) items += empty;
    const std::string body = CraftedElement(0x0020, 0x000D, "UI", CraftedUid("1.2.826.0.1.3680043.2.1143.41.1")) +
                             CraftedElement(0x0020, 0x000E, "UI", CraftedUid("1.2.826.0.1.3680043.2.1143.41.2")) +
                             us(0x0002, 1) + CraftedElement(0x0028, 0x0004, "CS", "MONOCHROME2 ") + us(0x0010, 2) +
                             us(0x0011, 2) + us(0x0100, 8) + us(0x0101, 8) + us(0x0102, 7) + us(0x0103, 0) +
                             CraftedElement(0x0040, 0xA730, "SQ", items) +
                             CraftedElement(0x7FE0, 0x0010, "OB", std::string("\x00\x50\xA0\xF0", 4));
    items.clear();
    const std::string path = dir.Path() + "/ITEMS";
    WriteCraftedFile(path, CraftedPart10File("1.2.826.0.1.3680043.2.1143.41.3", body, "1.2.840.10008.5.1.4.1.1.1.3"));
    {
        CSafePtr<CImage> loaded = LoadDicomImage(path.c_str());
        ASSERT_TRUE(loaded.Get() && loaded->info.Get());
        EXPECT_EQ(MostChildren(*loaded->info), 1000000u);
        EXPECT_EQ(loaded->GetFrameBuffer(0)[3], 0xF0);
    }
    auto database = dbtest::Scan(dir.Path());
    ASSERT_TRUE(database->IsInitialized());
    EXPECT_TRUE(database->GetScanProblems().empty());
    EXPECT_EQ(database->GetPatientCount(), 1);
}

}  // namespace
