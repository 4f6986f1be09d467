#pragma once
// Values of the current item of a data set in the display form of their value
// representation, converted through the process-wide dictionary. The
// conversions' result codes are not looked at: a value that does not convert
// is taken as the converter leaves it (empty for a tag the dictionary lacks).

#include <string>
#include <vector>

#include "dicom/DicomTag.h"

class TDcmXmlInfo;
struct TDicomPrivateTag;
class TDicomDictionary;

// Creates the process-wide dictionary and fills it from the built-in text once.
void EnsureDcmConversionDictionary();
// The process-wide dictionary, filled before it is handed out.
const TDicomDictionary& ConversionDictionary();

// Display form to the DICOM form of the tag's VR.
std::string ConvertToDicom(TDicomTag tag, const std::string& value);
// The tag's value read from the current item and converted to display form.
std::string ReadDicomValue(TDcmXmlInfo& info, TDicomTag tag);
// The tag's values split and converted to display form; empty when missing.
std::vector<std::string> ReadDicomValues(TDcmXmlInfo& info, TDicomTag tag);
// Sets the tag (created when missing) to the value converted to DICOM form.
void WriteDicomValue(TDcmXmlInfo& info, TDicomTag tag, const std::string& value);
void WriteDicomValues(TDcmXmlInfo& info, TDicomTag tag, const std::vector<std::string>& values);

// The patient's GUID in the data sets the program writes: element 01 (VR LO)
// of the private block of the given creator in group 000D, beside the
// embedded image XML. Data sets of earlier versions carry it as the second
// Other Patient ID instead, and are still read that way.
TDicomPrivateTag PatientGuidPrivateTag(const std::string& creator);
// Writes the GUID text under this edition's creator and drops the other
// edition's copy; an empty text removes both.
void WritePatientGuidTag(TDcmXmlInfo& info, const std::string& guid);
// The GUID text of the current item: this edition's element, else the other
// edition's; "" when neither holds a GUID text.
std::string ReadPatientGuidTag(TDcmXmlInfo& info);

// Whether the current item carries this system's private block: a private
// creator element of group 000D that names either edition's creator code.
// Data sets of other makers carry none, and the layout this system gives to
// the Other Patient IDs (its own patient number first) is not theirs.
bool CarriesOwnPrivateBlock(const TDcmXmlInfo& info);
