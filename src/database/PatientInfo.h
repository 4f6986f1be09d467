#pragma once
// One patient carried between the patient records and the practice-management
// bridge: the patient XML and twenty of its values as separate texts.

#include <string>

class TRQPatientInfo {
public:
    TRQPatientInfo() = default;
    virtual ~TRQPatientInfo() = default;

    // The patient XML given to SetXml with the twenty fields written into it;
    // always a "patient" document.
    virtual std::string GetXml();
    // Takes the patient XML and spreads its twenty values into the fields.
    virtual void SetXml(std::string xml);

    std::string PatientXml;
    std::string PatientId;
    std::string LastName;
    std::string FirstName;
    std::string MiddleInitials;
    std::string NamePrefix;
    std::string NameSuffix;
    std::string SocialSecurity;
    std::string DateOfBirth;
    std::string Provider1;
    std::string Provider2;
    std::string Address1;
    std::string Address2;
    std::string City;
    std::string State;
    std::string Zip;
    std::string HomePhone;
    std::string WorkPhone;
    std::string Fax;
    std::string Email1;
    std::string Email2;

private:
    template <class TVisit>
    void ForEachField(TVisit visit);
};
