/*
 * Holds a study's identities twice, as members and as values in its XML node. The members are the
 * authority: GetXml and SetXml both write them over whatever the node contains.
 */
#include "database/Study.h"

#include "database/RecordXml.h"

CStudy::CStudy() : guid(0), patientGuid(1), node("study") { WriteGuidNode(node, guid); }

CStudy::CStudy(const CGuid& patient) : guid(0), patientGuid(patient), node("study")
{
    WriteGuidNode(node, guid);
    WriteValueChild(node, "patient_guid", patientGuid.GetString());
}

CStudy::CStudy(TStudyGuidTag, const CGuid& study) : guid(study), patientGuid(1), node("study")
{
    WriteGuidNode(node, guid);
}

CStudy::CStudy(const CGuid& patient, const CGuid& study) : guid(study), patientGuid(patient), node("study") {}

// The copy keeps the same GUID, so both objects stand for the same study.
CStudy::CStudy(const CStudy& other) : guid(other.guid), patientGuid(other.patientGuid), node(other.node) {}

CStudy::~CStudy() = default;

std::string CStudy::GetValue(const std::string& name) const { return node.GetAttributeChildValue(name); }

void CStudy::SetValue(const std::string& name, const std::string& text) { WriteValueChild(node, name, text); }

void CStudy::SetCDataValue(const std::string& name, const std::string& text)
{
    WriteValueChild(node, name, text, true);
}

void CStudy::WriteIdentities()
{
    WriteGuidNode(node, guid);
    WriteValueChild(node, "patient_guid", patientGuid.GetString());
}

std::string CStudy::GetXml()
{
    WriteIdentities();
    return node.GetXml();
}

void CStudy::SetXml(const std::string& text)
{
    node.ParseXml(text, false);
    // Text that leaves the node unnamed still ends up as a usable "study" node.
    if (node.GetName().empty()) {
        node.SetName("study");
    }
    // The parsed text may carry other GUIDs, so the members are written back after the parse.
    WriteIdentities();
}

void CStudy::SetPatientGuid(const CGuid& value)
{
    // GetPatientGuid returns a reference to this member, so a caller may pass the member itself.
    if (&value != &patientGuid) {
        patientGuid = value;
    }
    WriteValueChild(node, "patient_guid", patientGuid.GetString());
}
