// Export types, their names and SOP classes, and the per-image-type mappings.

#include <gtest/gtest.h>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"

namespace {

// Checks both ends of the range from inside and from outside. Zero, which the name and SOP class
// lookups below answer when nothing matches, must itself be refused as a type.
TEST(DcmExportTypes, ValidTypesAreOneToFourteen)
{
    EXPECT_FALSE(TDcmDataUtils::IsValidExportType(0));
    EXPECT_TRUE(TDcmDataUtils::IsValidExportType(1));
    EXPECT_TRUE(TDcmDataUtils::IsValidExportType(14));
    EXPECT_FALSE(TDcmDataUtils::IsValidExportType(15));
    EXPECT_FALSE(TDcmDataUtils::IsValidExportType(-3));
    // Image types do not follow the pattern of export types: -1 is accepted and 0 is not, so a
    // plain test for a positive number cannot replace this call.
    EXPECT_TRUE(TDcmDataUtils::IsValidImageType(-1));
    EXPECT_FALSE(TDcmDataUtils::IsValidImageType(0));
}

// One expected answer per table function. The char pointers work with EXPECT_EQ because the
// functions return string objects; two char pointers would be compared by address.
struct tTypeRow {
    TDcmExportType type;
    const char* name;
    const char* mappingName;
    const char* modality;
    const char* sopClass;
};

// Samples valid types between rows for 0, 15 and -1, whose answers must be empty strings in each
// table rather than the entry of a neighbouring type.
TEST(DcmExportTypes, TablesPerType)
{
    const tTypeRow rows[] = {
        {0, "", "", "", ""},
        {1, "DX", "DXProc", "DX", "1.2.840.10008.5.1.4.1.1.1.1.1"},
        {4, "PX", "PXPres", "PX", "1.2.840.10008.5.1.4.1.1.1.1"},
        {6, "IO", "IOPres", "IO", "1.2.840.10008.5.1.4.1.1.1.3"},
        {8, "Enhanced CT", "EnhCT", "CT", "1.2.840.10008.5.1.4.1.1.2.1"},
        {11, "SC", "SC", "OT", "1.2.840.10008.5.1.4.1.1.7"},
        {14, "SC Multi-frame True Color", "SCMFColor", "OT", "1.2.840.10008.5.1.4.1.1.7.4"},
        {15, "", "", "", ""},
        {-1, "", "", "", ""},
    };
    for (const tTypeRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.type));
        EXPECT_EQ(TDcmDataUtils::ExportTypeToName(row.type), row.name);
        EXPECT_EQ(ExportTypeToMappingName(row.type), row.mappingName);
        EXPECT_EQ(TDcmDataUtils::ExportTypeToModality(row.type), row.modality);
        // Filled beforehand so that an invalid type must actively empty the output; a function
        // that returned early would leave "stale" behind and fail the second check.
        std::string uid = "stale";
        EXPECT_EQ(TDcmDataUtils::ExportTypeToSopClassUid(row.type, uid), row.sopClass);
        EXPECT_EQ(uid, row.sopClass);
    }
    EXPECT_EQ(TDcmDataUtils::ExportTypeToDescription(7), "VL Photographic Image Storage");
    EXPECT_EQ(TDcmDataUtils::ExportTypeToDescription(13),
              "Multi-frame Grayscale Word Secondary Capture Image Storage");
    // All four secondary capture types share the modality OT, so a type cannot be recovered from
    // its modality alone.
    for (TDcmExportType type : {11, 12, 13, 14})
        EXPECT_EQ(TDcmDataUtils::ExportTypeToModality(type), "OT");
}

// Lookups ignore case. Types 3 and 4 both go by PX and the lower one wins, so a round trip through
// the name loses the difference: 4 gives PX, which gives 3. The mapping names keep the two apart.
TEST(DcmExportTypes, NameLookups)
{
    EXPECT_EQ(TDcmDataUtils::ExportNameToType("dx"), 1);
    EXPECT_EQ(TDcmDataUtils::ExportNameToType("PX"), 3);
    EXPECT_EQ(TDcmDataUtils::ExportNameToType("io"), 5);
    EXPECT_EQ(TDcmDataUtils::ExportNameToType("Enhanced CT"), 8);
    // OT is a modality but not an export name, so it finds nothing.
    EXPECT_EQ(TDcmDataUtils::ExportNameToType("OT"), 0);
    EXPECT_EQ(TDcmDataUtils::ExportNameToType(""), 0);
    EXPECT_EQ(MappingNameToExportType("scmfcolor"), 14);
    EXPECT_EQ(MappingNameToExportType("DXPres"), 2);
    EXPECT_EQ(MappingNameToExportType(""), 0);
    // The two name sets are separate: DX is an export name, while the mapping names spell out
    // DXProc or DXPres.
    EXPECT_EQ(MappingNameToExportType("DX"), 0);
}

TEST(DcmExportTypes, OfferedTypesPerImageType)
{
    // Tests every type in turn, so that an extra offered type fails as well as a missing one.
    const TDcmExportTypes volume = TDcmDataUtils::GetExportTypesForImageType(rqitCBCTVolume);
    for (TDcmExportType type = 1; type <= 14; ++type)
        EXPECT_EQ(volume.Contains(type), type == 8 || type == 9) << static_cast<int>(type);
    EXPECT_TRUE(TDcmDataUtils::GetExportTypesForImageType(rqitUnknown).Empty());
    // The cast makes an image type number for which nothing is offered; the answer is an empty
    // set, as for rqitUnknown.
    EXPECT_TRUE(TDcmDataUtils::GetExportTypesForImageType(static_cast<TRQImageType>(9)).Empty());
    const TDcmExportTypes intra = TDcmDataUtils::GetExportTypesForImageType(rqitIntra);
    EXPECT_EQ(intra, (TDcmExportTypes{1, 2, 5, 6, 10}));
    EXPECT_EQ(TDcmDataUtils::GetExportTypesForImageType(rqitPhoto), (TDcmExportTypes{7, 11, 12, 13, 14}));
}

// A service whose mappings were never set has no entries, so both searches give -1. The getters
// still answer, with rqitPhoto in one direction and type 1 in the other.
TEST(DcmExportTypes, EmptyListsAnswerTheDefaults)
{
    TDcmDataUtils utils;
    EXPECT_EQ(utils.FindExportTypeEntry(1), -1);
    EXPECT_EQ(utils.FindImageTypeEntry(1), -1);
    EXPECT_EQ(utils.GetImageTypeForExportType(12), rqitPhoto);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitPanorama), 1);
}

// The two directions are separate lists and not inverses: type 6 leads to rqitIntra, but rqitIntra
// leads to 5.
TEST(DcmExportTypes, DefaultMappings)
{
    TDcmDataUtils utils;
    utils.SetDefaultExportTypeMappings();
    EXPECT_EQ(utils.GetExportTypeForModality(rqitPanorama), 3);
    // The fallback values survive the defaults: rqitUnknown still gives 1, and type 0 below still
    // gives rqitPhoto.
    EXPECT_EQ(utils.GetExportTypeForModality(rqitUnknown), 1);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitReconstruction), 9);
    EXPECT_EQ(utils.GetImageTypeForExportType(12), rqitPhoto);
    EXPECT_EQ(utils.GetImageTypeForExportType(0), rqitPhoto);
    EXPECT_EQ(utils.GetImageTypeForExportType(6), rqitIntra);
    EXPECT_EQ(utils.GetImageTypeForExportType(8), rqitCBCTVolume);
    EXPECT_EQ(utils.GetImageTypeForExportType(2), rqitCephalo);
}

// Changes pairs in one list and empties the other before setting the defaults again, so the second
// call has to restore overwritten entries as well as missing ones.
TEST(DcmExportTypes, DefaultMappingsReplaceChangedPairs)
{
    TDcmDataUtils utils;
    utils.SetDefaultExportTypeMappings();
    utils.SetExportTypeImageType(5, rqitPhoto);
    utils.SetImageTypeExportType(rqitIntra, 6);
    utils.SetExportTypeImageType(1, rqitPanorama);
    utils.ClearImageTypeExportTypes();
    utils.SetImageTypeExportType(rqitPanorama, 4);
    utils.SetDefaultExportTypeMappings();
    EXPECT_EQ(utils.GetImageTypeForExportType(5), rqitIntra);
    EXPECT_EQ(utils.GetImageTypeForExportType(1), rqitCephalo);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitIntra), 5);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitPanorama), 3);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitCBCTScout), 1);
    // Positions count too: type 14 at index 13 means one entry per type in order. The scout entry
    // below needs the same check, since its value 1 equals the fallback and would not prove that
    // an entry exists.
    EXPECT_EQ(utils.FindExportTypeEntry(14), 13);
    EXPECT_EQ(utils.FindImageTypeEntry(rqitCBCTScout), 7);
}

TEST(DcmExportTypes, InvalidPairsChangeNothingAndValidOnesReplace)
{
    TDcmDataUtils utils;
    utils.SetDefaultExportTypeMappings();
    utils.SetExportTypeImageType(15, rqitCephalo);
    EXPECT_EQ(utils.FindExportTypeEntry(15), -1);
    utils.SetImageTypeExportType(rqitUnknown, 3);
    EXPECT_EQ(utils.FindImageTypeEntry(0), -1);
    // The position is kept to show that setting a known image type changes its entry in place
    // instead of adding a second one.
    const int before = utils.FindImageTypeEntry(rqitPanorama);
    utils.SetImageTypeExportType(rqitPanorama, 2);
    EXPECT_EQ(utils.GetExportTypeForModality(rqitPanorama), 2);
    EXPECT_EQ(utils.FindImageTypeEntry(rqitPanorama), before);
    utils.ClearImageTypeExportTypes();
    // Once the list is cleared the answer is the fallback 1, no longer the 2 set above.
    EXPECT_EQ(utils.GetExportTypeForModality(rqitPanorama), 1);
}

// Follows the whole path: the modality text INTRA in the image XML becomes rqitIntra, which the
// default mapping turns into 5. A null image is allowed and gets the fallback 1.
TEST(DcmExportTypes, ExportTypeOfAnImageComesFromItsModality)
{
    TDcmDataUtils utils;
    utils.SetDefaultExportTypeMappings();
    CSafePtr<CImage> image(new CImage(4, 4, 8, 1, 1));
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    ASSERT_TRUE(
        image->info->ParseXml("<image><general><Attribute name=\"modality\">INTRA</Attribute></general></image>"));
    EXPECT_EQ(utils.GetExportTypeForImage(image), 5);
    EXPECT_EQ(utils.GetExportTypeForImage(CSafePtr<CImage>()), 1);
}

// The modality picks the family and the SOP class picks the member within it. PX with an empty
// class gives 3, with the presentation class 4. XC ignores the class, and MR gives 0 although its
// class is a secondary capture one.
TEST(DcmExportTypes, SopClassAndModalityToExportType)
{
    struct {
        const char* sopClass;
        const char* modality;
        TDcmExportType expected;
    } cases[] = {
        {"1.2.840.10008.5.1.4.1.1.1.1", "DX", 2},
        {"1.2.840.10008.5.1.4.1.1.1.1.1", "dx", 1},
        {"1.2.840.10008.5.1.4.1.1.1.1", "PX", 4},
        {"", "PX", 3},
        {"1.2.840.10008.5.1.4.1.1.1.3", "IO", 6},
        {"1.2.840.10008.5.1.4.1.1.1.3.1", "IO", 5},
        {"anything", "XC", 7},
        {"1.2.840.10008.5.1.4.1.1.2.1", "CT", 8},
        {"1.2.840.10008.5.1.4.1.1.2", "CT", 9},
        {"", "CR", 10},
        {"1.2.840.10008.5.1.4.1.1.7.3", "OT", 13},
        {"1.2.840.10008.5.1.4.1.1.7", "OT", 11},
        {"1.2.840.10008.5.1.4.1.1.7.2", "MR", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDcmDataUtils::SopClassToExportType(c.sopClass, c.modality), c.expected)
            << c.sopClass << " " << c.modality;

    // The same decision taken from a data set, with the class read from SOP Class UID and the
    // modality from its own element.
    CSafePtr<TDcmXmlInfo> dataSet(new TDcmXmlInfo());
    dataSet->SetTagValue("1.2.840.10008.5.1.4.1.1.7.4", TDicomTag(0x0008, 0x0016));
    dataSet->SetTagValue("OT", TDicomTag(0x0008, 0x0060));
    EXPECT_EQ(TDcmDataUtils::GetDataSetExportType(dataSet), 14);
}

// Own and an empty text both give 0, so a value that was never set means the same source as Own.
TEST(DcmExportTypes, PatientIdSourceFromRegistryText)
{
    EXPECT_EQ(TDcmDataUtils::PatientIdSourceFromText("socsec"), 1);
    EXPECT_EQ(TDcmDataUtils::PatientIdSourceFromText("BridgeID"), 2);
    EXPECT_EQ(TDcmDataUtils::PatientIdSourceFromText("Own"), 0);
    EXPECT_EQ(TDcmDataUtils::PatientIdSourceFromText(""), 0);
}

}  // namespace
