#pragma once
// Functions over patient records: display names, the check before a record
// is stored, the merge of one patient into another (DICOM data sets
// included), the generated patient identifier, the tooth-map type and the
// unknown-patient marker.

#include <string>

#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
// The record functions give new studies and series their UIDs from here.
#include "dicom/DicomUid.h"

// The five name parts of a patient.
struct TRQPatientName {
    std::string FirstName;
    std::string MiddleInitials;
    std::string LastName;
    std::string NamePrefix;
    std::string NameSuffix;

    void Clear() { *this = TRQPatientName(); }
    bool operator==(const TRQPatientName& other) const;
    bool operator!=(const TRQPatientName& other) const { return !(*this == other); }
};

// "Last, First Middle" or "First Middle Last", with prefix and suffix on request.
std::string FormatPatientName(const TRQPatientName& name, bool lastNameFirst, bool withPrefixSuffix);
// The trimmed name values of a patient node, formatted last name first with
// prefix and suffix; empty for an empty pointer.
std::string GetPatientNameFromXml(const tXmlTreeNodePtr& node);
// Requires a last name, cuts over-long names and identifiers, clears a date
// of birth before 1753 or that does not convert; warns when asked.
bool CheckPatientData(bool showMessage, const CSafePtr<CPatient>& patient);
// Copies identifiers into empty destination values and every other non-empty
// source value over the destination's; when either patient has a DICOM data
// set, the source's is merged into the destination's, which then takes the
// destination's merged values.
bool MergePatientData(const CSafePtr<CPatient>& destination, const CSafePtr<CPatient>& source);
bool IsDeciduousToothMap(const CSafePtr<CPatient>& patient);
void SetToothMapType(bool deciduous, const CSafePtr<CPatient>& patient);

// Writes "is_unknown" ("1" or "0") into the patient node.
void SetUnknownPatient(CXmlTreeNode& node, bool unknown);
bool IsUnknownPatient(const CXmlTreeNode& node);
// An empty patient ID becomes the current time as yyyymmddhhnnss followed by
// three digits of milliseconds; true when an identifier was assigned.
bool EnsurePatientId(const CSafePtr<CPatient>& patient);
std::string MakeTimeStampPatientId();
