#pragma once
// Functions over patient records: the unknown-patient marker and the
// generated patient identifier; and the DICOM UIDs that records need.

#include <string>

#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"

// Writes "is_unknown" ("1" or "0") into the patient node.
void SetUnknownPatient(CXmlTreeNode& node, bool unknown);
bool IsUnknownPatient(const CXmlTreeNode& node);
// An empty patient ID becomes the current time as yyyymmddhhnnss followed by
// three digits of milliseconds.
void EnsurePatientId(const CSafePtr<CPatient>& patient);
std::string MakeTimeStampPatientId();

// A new DICOM UID under the "2.25" root: the decimal value of a new random
// 128-bit identifier.
std::string CreateUuidDicomUid();
std::string CreateStudyInstanceUid();
std::string CreateSeriesInstanceUid();
