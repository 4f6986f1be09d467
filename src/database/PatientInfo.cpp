/*
 * Converts between a patient XML text and separate text fields, with ForEachField as the one table
 * that ties value names to fields for both directions. SetXml keeps the text in PatientXml, and
 * GetXml parses it again and writes the fields over it, so values without a field of their own
 * survive the round trip.
 */
#include "database/PatientInfo.h"

#include "coretal/XmlTreeNode.h"
#include "database/RecordXml.h"

// The field is passed by reference, so a visitor can fill it or read it. A value added here is
// handled by both SetXml and GetXml.
template <class TVisit>
void TRQPatientInfo::ForEachField(TVisit visit)
{
    visit("patient_id", PatientId);
    visit("last_name", LastName);
    visit("first_name", FirstName);
    visit("middle_initials", MiddleInitials);
    visit("name_prefix", NamePrefix);
    visit("name_suffix", NameSuffix);
    visit("social_security", SocialSecurity);
    visit("date_of_birth", DateOfBirth);
    visit("provider1", Provider1);
    visit("provider2", Provider2);
    visit("address1", Address1);
    visit("address2", Address2);
    visit("city", City);
    visit("state", State);
    visit("zip", Zip);
    visit("home_phone", HomePhone);
    visit("work_phone", WorkPhone);
    visit("fax", Fax);
    visit("email1", Email1);
    visit("email2", Email2);
}

void TRQPatientInfo::SetXml(std::string xml)
{
    PatientXml = xml;
    CXmlTreeNode node;
    try {
        node.ParseXml(xml, true);
    } catch (...) {
        node.ParseXml(std::string(), true);
        PatientXml.clear();
    }
    // A document with another root clears the fields, so none keeps a value of the patient before.
    const bool isPatient = node.GetName() == "patient";
    ForEachField([&](const char* name, std::string& field) {
        field = isPatient ? node.GetAttributeChildValue(name) : std::string();
    });
}

std::string TRQPatientInfo::GetXml()
{
    CXmlTreeNode node;
    try {
        node.ParseXml(PatientXml, true);
    } catch (...) {
        node.ParseXml(std::string(), true);
    }
    if (node.GetName() != "patient") {
        node = CXmlTreeNode("patient");
    }
    ForEachField([&](const char* name, std::string& field) {
        node.SetModified(true);
        WriteValueChild(node, name, field);
    });
    return node.GetXml();
}
