#pragma once
// The kinds of DICOM image object the program builds (export types 1..14, 0
// for none), their names, mapping names (the values the DICOM configuration
// stores), descriptions, modality codes and storage SOP classes.

#include <string>

#include "metadata/Set.h"

using TDcmExportType = signed char;
// Bit n stands for export type n.
using TDcmExportTypes = Set<TDcmExportType, 1, 14>;

inline constexpr TDcmExportType kDcmExportTypeNone = 0;
inline constexpr TDcmExportType kDcmExportTypeLast = 14;

// "DXProc", "DXPres", ... for 0..14; "" otherwise.
std::string ExportTypeToMappingName(TDcmExportType exportType);
// The first of types 1..14 whose mapping name equals the text, letter case
// ignored; 0 when none does.
TDcmExportType MappingNameToExportType(const std::string& name);

// Fixed tables behind the service's export-type lookups.
std::string DcmExportTypeName(TDcmExportType exportType);
std::string DcmExportTypeDescription(TDcmExportType exportType);
std::string DcmExportTypeModality(TDcmExportType exportType);
std::string DcmExportTypeSopClassUid(TDcmExportType exportType);
