#pragma once
// A study: its own identity, the identity of its patient and the "study" XML
// node holding every other value as an attribute child.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"

// Tag types that tell the two single-identifier constructors apart.
struct TStudyGuidTag {};

// The DICOM data conversion reads and writes the record through TDcmRecordAccess.
class CStudy : public TDcmRecordAccess {
public:
    // A new study without a patient (all-zero patient identity).
    CStudy();
    // A new study of the given patient.
    explicit CStudy(const CGuid& patientGuid);
    // A record naming an existing study by its identity.
    CStudy(TStudyGuidTag, const CGuid& studyGuid);
    // A rebuilt study: the node stays empty until SetXml or GetXml.
    CStudy(const CGuid& patientGuid, const CGuid& studyGuid);
    CStudy(const CStudy& other);
    CStudy& operator=(const CStudy&) = delete;
    ~CStudy() override;

    std::string GetValue(const std::string& name) const override;
    void SetValue(const std::string& name, const std::string& text) override;
    void SetCDataValue(const std::string& name, const std::string& text) override;
    std::string GetXml();
    void SetXml(const std::string& text);

    CGuid& GetGuid() { return guid; }
    const CGuid& GetGuid() const { return guid; }
    const CGuid& GetPatientGuid() const { return patientGuid; }
    CXmlTreeNode& GetXmlNode() { return node; }
    const CXmlTreeNode& GetXmlNode() const { return node; }
    virtual void SetPatientGuid(const CGuid& value);
    CXmlTreeNode& GetDcmRecordNode() override { return node; }
    std::string GetDcmRecordGuidText() const override { return guid.GetString(); }

private:
    void WriteIdentities();

    CGuid guid;
    CGuid patientGuid;
    CXmlTreeNode node;
};

using TStudyPtr = CSafePtr<CStudy>;
