/*
 * Answers questions about an export type from one constant table whose row number is the type
 * code. The four code-to-text functions share one range-checked column lookup, while the reverse
 * function searches the mapping names. The table is never modified, and texts are returned as new
 * strings.
 */
#include "dicomconv/DcmExportTypes.h"

#include "settings/ValueConversions.h"

namespace {

// The rows are filled by position, so reordering these fields means reordering the values in each
// row.
struct tExportTypeRow {
    const char* name;
    // Differs in every row, unlike the name, modality and SOP class, so it alone can be turned
    // back into a type.
    const char* mappingName;
    const char* modality;
    const char* description;
    const char* sopClassUid;
};

// Indexed by export type; row 0 is "none".
constexpr tExportTypeRow kExportTypes[] = {
    {"", "", "", "", ""},
    {"DX", "DXProc", "DX", "Digital X-Ray Image Storage - For Processing (DX)", "1.2.840.10008.5.1.4.1.1.1.1.1"},
    {"DX", "DXPres", "DX", "Digital X-Ray Image Storage - For Presentation (DX)", "1.2.840.10008.5.1.4.1.1.1.1"},
    {"PX", "PXProc", "PX", "Digital X-Ray Image Storage - For Processing (PX)", "1.2.840.10008.5.1.4.1.1.1.1.1"},
    {"PX", "PXPres", "PX", "Digital X-Ray Image Storage - For Presentation (PX)", "1.2.840.10008.5.1.4.1.1.1.1"},
    {"IO", "IOProc", "IO", "Digital Intra-oral X-Ray Image Storage - For Processing",
     "1.2.840.10008.5.1.4.1.1.1.3.1"},
    {"IO", "IOPres", "IO", "Digital Intra-oral X-Ray Image Storage - For Presentation",
     "1.2.840.10008.5.1.4.1.1.1.3"},
    {"XC", "XC", "XC", "VL Photographic Image Storage", "1.2.840.10008.5.1.4.1.1.77.1.4"},
    {"Enhanced CT", "EnhCT", "CT", "Enhanced CT Image Storage", "1.2.840.10008.5.1.4.1.1.2.1"},
    {"CT", "CT", "CT", "CT Image Storage", "1.2.840.10008.5.1.4.1.1.2"},
    {"CR", "CR", "CR", "Computed Radiography Image Storage", "1.2.840.10008.5.1.4.1.1.1"},
    {"SC", "SC", "OT", "Secondary Capture Image Storage", "1.2.840.10008.5.1.4.1.1.7"},
    {"SC Multi-frame Grayscale Byte", "SCMFByte", "OT", "Multi-frame Grayscale Byte Secondary Capture Image Storage",
     "1.2.840.10008.5.1.4.1.1.7.2"},
    {"SC Multi-frame Grayscale Word", "SCMFWord", "OT", "Multi-frame Grayscale Word Secondary Capture Image Storage",
     "1.2.840.10008.5.1.4.1.1.7.3"},
    {"SC Multi-frame True Color", "SCMFColor", "OT", "Multi-frame True Color Secondary Capture Image Storage",
     "1.2.840.10008.5.1.4.1.1.7.4"},
};

// One column of the type's row; "" outside 0..14.
std::string Column(TDcmExportType exportType, const char* tExportTypeRow::*column)
{
    // The limit is the constant, not the array size, so the two must grow together or the lookup
    // reads past the last row.
    if (exportType < 0 || exportType > kDcmExportTypeLast)
        return std::string();
    return kExportTypes[exportType].*column;
}

}  // namespace

std::string ExportTypeToMappingName(TDcmExportType exportType)
{
    return Column(exportType, &tExportTypeRow::mappingName);
}

TDcmExportType MappingNameToExportType(const std::string& name)
{
    // Letter case is ignored: "pxpres" passes rows 1 to 3 and returns 4. A text matching no row
    // gives the "none" type.
    for (TDcmExportType type = 1; type <= kDcmExportTypeLast; ++type)
        if (SameTextIgnoringCase(name, kExportTypes[type].mappingName))
            return type;
    return kDcmExportTypeNone;
}

// Not unique: types 1 and 2 both give "DX".
std::string DcmExportTypeName(TDcmExportType exportType)
{
    return Column(exportType, &tExportTypeRow::name);
}

std::string DcmExportTypeDescription(TDcmExportType exportType)
{
    return Column(exportType, &tExportTypeRow::description);
}

// Secondary capture types 11 to 14 all give "OT".
std::string DcmExportTypeModality(TDcmExportType exportType)
{
    return Column(exportType, &tExportTypeRow::modality);
}

// Types 1 and 3 share one UID, as do 2 and 4; only the modality, DX or PX, separates them.
std::string DcmExportTypeSopClassUid(TDcmExportType exportType)
{
    return Column(exportType, &tExportTypeRow::sopClassUid);
}
