#pragma once
// The DICOM data set step shared by the patient and the study merge.

#include "dicomconv/DcmDataUtils.h"

// Reads a record's data set (true when the record had one), stores a data
// set's text as the record's, and writes the record's values into its data set.
using TDcmRecordDataReader = bool (TDcmDataUtils::*)(TDcmRecordAccess*, CSafePtr<TDcmXmlInfo>&) const;
using TDcmRecordDataWriter = void (TDcmDataUtils::*)(const std::string&, TDcmRecordAccess*) const;
using TDcmRecordToDataSet = bool (TDcmDataUtils::*)(TDcmRecordAccess*) const;

// When either record has a data set: the source's is laid over the
// destination's (no merge options), the result stored as the destination's
// data set, and the destination's own values written into it so that the
// data set agrees with the merged record. Nothing when neither has one.
void MergeRecordDicomData(TDcmRecordAccess* destination, TDcmRecordAccess* source, TDcmRecordDataReader read,
                          TDcmRecordDataWriter write, TDcmRecordToDataSet recordToDataSet);
