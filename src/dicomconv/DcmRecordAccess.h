#pragma once
// What the DICOM data conversion needs of a record of the folder database
// (patient, study, full-mouth series). The records implement this interface;
// the conversion service never sees their classes, so it does not depend on
// the database.
//
// A record keeps its values as attribute children of its root XML element
// (<Attribute name="patient_id">...</Attribute>) and its DICOM data set in the
// element child "dicom_data" of that same root element.

#include <string>

class CXmlTreeNode;

class TDcmRecordAccess {
public:
    virtual ~TDcmRecordAccess() = default;

    // The text of the named value; "" when the record has none.
    virtual std::string GetValue(const std::string& name) const = 0;
    // Stores the named value as plain text, creating it when missing.
    virtual void SetValue(const std::string& name, const std::string& text) = 0;
    // Stores the named value as a CDATA section, creating it when missing; a
    // value that already holds the same text as CDATA is left untouched.
    virtual void SetCDataValue(const std::string& name, const std::string& text) = 0;
    // The record's root XML element ("patient", "study", "full_mouth_series"),
    // whose children hold the values and the DICOM data set.
    virtual CXmlTreeNode& GetDcmRecordNode() = 0;
    // The record's GUID in the text form that its CGuid keeps.
    virtual std::string GetDcmRecordGuidText() const = 0;
};
