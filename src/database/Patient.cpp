/*
 * Keeps a patient's values as children of one XML node, with the identity held beside it in guid.
 * The getters read the node on each call, so a change made through GetXmlNode is seen at once. The
 * identity can be changed from outside through GetGuid, which is why it is written into the node
 * again whenever the XML is produced or taken in.
 */
#include "database/Patient.h"

#include "database/RecordXml.h"

// A new record's node gets room for its identity alone: the folder scan
// replaces the node by the carried one right away, and a list for many
// children is a large request each time.
CPatient::CPatient() : guid(0), node("patient")
{
    node.ReserveChildren(1);
    WriteGuidNode();
}

CPatient::CPatient(const CGuid& g) : guid(g), node("patient")
{
    node.ReserveChildren(1);
    WriteGuidNode();
}

CPatient::CPatient(const CPatient& other) : guid(other.guid), node(other.node) {}

CPatient::~CPatient() = default;

std::string CPatient::GetValue(const std::string& name) const { return node.GetAttributeChildValue(name); }

void CPatient::SetValue(const std::string& name, const std::string& text)
{
    node.SetModified(true);
    WriteValueChild(node, name, text, false);
}

void CPatient::SetCDataValue(const std::string& name, const std::string& text)
{
    WriteValueChild(node, name, text, true);
}

void CPatient::SetFirstName(const std::string& text) { WriteValueChild(node, "first_name", text); }
void CPatient::SetMiddleInitials(const std::string& text) { WriteValueChild(node, "middle_initials", text); }
void CPatient::SetLastName(const std::string& text) { WriteValueChild(node, "last_name", text); }
void CPatient::SetNamePrefix(const std::string& text) { WriteValueChild(node, "name_prefix", text); }
void CPatient::SetNameSuffix(const std::string& text) { WriteValueChild(node, "name_suffix", text); }

// Blanks and commas are added only next to parts that call for them. With Ann, B, Lee, prefix Dr
// and suffix Jr the result is "Dr Ann B Lee, Jr" when givenNameFirst is true and "Dr Lee, Ann B,
// Jr" otherwise.
std::string CPatient::GetFullName(bool givenNameFirst) const
{
    const std::string first = GetFirstName();
    const std::string middle = GetMiddleInitials();
    const std::string last = GetLastName();
    std::string given = first;
    if (!first.empty() && !middle.empty()) {
        given += ' ';
    }
    given += middle;
    std::string name;
    if (givenNameFirst) {
        name = given;
        if (!given.empty()) {
            name += ' ';
        }
        name += last;
    } else {
        name = last;
        if (!given.empty()) {
            name += ", " + given;
        }
    }
    const std::string prefix = GetNamePrefix();
    if (!prefix.empty()) {
        name = prefix + " " + name;
    }
    const std::string suffix = GetNameSuffix();
    if (!suffix.empty()) {
        name += ", " + suffix;
    }
    return name;
}

// The leading :: picks the free function; without it the member of the same name would hide it.
void CPatient::WriteGuidNode() { ::WriteGuidNode(node, guid); }

std::string CPatient::GetXml()
{
    WriteGuidNode();
    return node.GetXml();
}

void CPatient::SetXml(const std::string& text)
{
    node.ParseXml(text, false);
    if (node.GetName().empty()) {
        node.SetName("patient");
    }
    // The record keeps its own identity: guid is not read from the text but written over the
    // parsed node.
    WriteGuidNode();
}
