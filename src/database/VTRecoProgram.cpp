/*
 * Keeps a program's values in one element tree and its GUID twice, in m_Guid and as the tree's
 * "Guid" text. New XML is parsed into a scratch node first, so a failed parse touches neither. A
 * load then brings the two GUIDs into line, in one direction or the other.
 */
#include "database/VTRecoProgram.h"

#include "database/VTRecordValues.h"

CVTRecoProgram::CVTRecoProgram() : m_Guid(), m_Xml(new CXmlTreeNode("VTRecoProgram")) { WriteGuidToXml(); }

CVTRecoProgram::~CVTRecoProgram() = default;

CGuid& CVTRecoProgram::GetGuid() { return m_Guid; }

std::string CVTRecoProgram::GetName() { return vtrecord::ReadText(*m_Xml, "Name"); }

std::string CVTRecoProgram::GetSettings() { return m_Xml->GetOrAddChild("Settings", 0)->GetXml(); }

void CVTRecoProgram::SetName(const std::string& name) { vtrecord::WriteText(*m_Xml, "Name", name); }

bool CVTRecoProgram::SetSettings(const std::string& xml)
{
    CXmlTreeNode parsed;
    if (!parsed.ParseXml(xml)) {
        return false;
    }
    *m_Xml->GetOrAddChild("Settings", 0) = parsed;
    return true;
}

bool CVTRecoProgram::LoadFromXml(const std::string& xml, bool readGuid)
{
    CXmlTreeNode parsed;
    if (!parsed.ParseXml(xml)) {
        return false;
    }
    *m_Xml = parsed;
    if (readGuid) {
        tXmlTreeNodePtr guid = m_Xml->GetChild("Guid");
        const std::string text = guid.Get() ? guid->GetValue() : std::string();
        if (!text.empty()) {
            m_Guid = CGuid(text);
            return true;
        }
    }
    // Reached with readGuid false or without a GUID text: the new tree may carry a foreign GUID or
    // none.
    WriteGuidToXml();
    return true;
}

void CVTRecoProgram::WriteGuidToXml() { vtrecord::WriteGuid(*m_Xml, "Guid", m_Guid); }
