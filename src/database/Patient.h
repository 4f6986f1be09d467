#pragma once
// A patient: an identity and the "patient" XML node holding every value as an
// attribute child.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"

// The DICOM data conversion reads and writes the record through TDcmRecordAccess.
class CPatient : public TDcmRecordAccess {
public:
    CPatient();
    explicit CPatient(const CGuid& guid);
    CPatient(const CPatient& other);
    CPatient& operator=(const CPatient&) = delete;
    ~CPatient() override;

    std::string GetValue(const std::string& name) const override;
    std::string GetPatientId() const { return GetValue("patient_id"); }
    std::string GetDicomPatientId() const { return GetValue("DICOM_patient_id"); }
    std::string GetThirdPartySwId() const { return GetValue("third_party_sw_id"); }
    std::string GetFirstName() const { return GetValue("first_name"); }
    std::string GetMiddleInitials() const { return GetValue("middle_initials"); }
    std::string GetLastName() const { return GetValue("last_name"); }
    std::string GetNamePrefix() const { return GetValue("name_prefix"); }
    std::string GetNameSuffix() const { return GetValue("name_suffix"); }

    // Marks the node modified, then writes the value in plain form.
    void SetValue(const std::string& name, const std::string& text) override;
    // Writes the value as CDATA without marking the node.
    void SetCDataValue(const std::string& name, const std::string& text) override;
    void SetFirstName(const std::string& text);
    void SetMiddleInitials(const std::string& text);
    void SetLastName(const std::string& text);
    void SetNamePrefix(const std::string& text);
    void SetNameSuffix(const std::string& text);

    // "First Middle Last" or "Last, First Middle", with prefix and suffix.
    std::string GetFullName(bool givenNameFirst) const;

    CGuid& GetGuid() { return guid; }
    const CGuid& GetGuid() const { return guid; }
    CXmlTreeNode& GetXmlNode() { return node; }
    const CXmlTreeNode& GetXmlNode() const { return node; }
    void WriteGuidNode();
    CXmlTreeNode& GetDcmRecordNode() override { return node; }
    std::string GetDcmRecordGuidText() const override { return guid.GetString(); }
    std::string GetXml();
    void SetXml(const std::string& text);

private:
    CGuid guid;
    CXmlTreeNode node;
};

using TPatientPtr = CSafePtr<CPatient>;
