/*
 * Maps each property to the text of a child with a fixed name, using the vtrecord helpers for the
 * conversion. Nothing is cached: a getter parses the current text on every call and a setter
 * replaces it, so changes made directly in the tree show up at once. The exception is the GUID,
 * which GetGuid takes from m_Guid.
 */
#include "database/VTZuzaZerazu.h"

#include "database/VTRecordValues.h"

using namespace vtrecord;

// Writes the new GUID into the tree at once, so a fresh record already carries its identity in its
// XML.
CVTZuzaZerazu::CVTZuzaZerazu() : m_Guid(), m_Xml(new CXmlTreeNode("VTZuzaZerazu")) { WriteGuid(*m_Xml, "Guid", m_Guid); }
CVTZuzaZerazu::~CVTZuzaZerazu() = default;

CGuid& CVTZuzaZerazu::GetGuid() { return m_Guid; }
std::string CVTZuzaZerazu::GetName() { return ReadText(*m_Xml, "Name"); }
std::string CVTZuzaZerazu::GetIp() { return ReadText(*m_Xml, "Ip"); }
// A missing or non-numeric text reads as 0, so 0 can also mean that no port was stored.
int CVTZuzaZerazu::GetPort() { return ReadInt(*m_Xml, "Port"); }
int CVTZuzaZerazu::GetSpeed() { return ReadInt(*m_Xml, "Speed"); }
int CVTZuzaZerazu::GetPreProcessingSpeed() { return ReadInt(*m_Xml, "PreProcessingSpeed"); }
int CVTZuzaZerazu::GetPostProcessingSpeed() { return ReadInt(*m_Xml, "PostProcessingSpeed"); }
std::string CVTZuzaZerazu::GetZuzaZerazuVersion() { return ReadText(*m_Xml, "ZuzaZerazuVersion"); }
std::string CVTZuzaZerazu::GetInterfaceVersion() { return ReadText(*m_Xml, "InterfaceVersion"); }
// The class has no setter for this child; its text can come only from the tree behind GetXmlNode.
std::string CVTZuzaZerazu::GetPIDBVersion() { return ReadText(*m_Xml, "PIDBVersion"); }
std::string CVTZuzaZerazu::GetDescription() { return ReadText(*m_Xml, "Description"); }
int CVTZuzaZerazu::GetErrorCode() { return ReadInt(*m_Xml, "ErrorCode"); }
std::string CVTZuzaZerazu::GetErrorDescription() { return ReadText(*m_Xml, "ErrorDescription"); }
void CVTZuzaZerazu::SetName(const std::string& value) { WriteText(*m_Xml, "Name", value); }
void CVTZuzaZerazu::SetIp(const std::string& value) { WriteText(*m_Xml, "Ip", value); }
void CVTZuzaZerazu::SetPort(const int& value) { WriteInt(*m_Xml, "Port", value); }
void CVTZuzaZerazu::SetSpeed(const int& value) { WriteInt(*m_Xml, "Speed", value); }
void CVTZuzaZerazu::SetPreProcessingSpeed(const int& value) { WriteInt(*m_Xml, "PreProcessingSpeed", value); }
void CVTZuzaZerazu::SetPostProcessingSpeed(const int& value) { WriteInt(*m_Xml, "PostProcessingSpeed", value); }
void CVTZuzaZerazu::SetZuzaZerazuVersion(const std::string& value) { WriteText(*m_Xml, "ZuzaZerazuVersion", value); }
void CVTZuzaZerazu::SetInterfaceVersion(const std::string& value) { WriteText(*m_Xml, "InterfaceVersion", value); }
void CVTZuzaZerazu::SetDescription(const std::string& value) { WriteText(*m_Xml, "Description", value); }
// Code and description are separate children: setting or resetting one leaves the other as it was.
void CVTZuzaZerazu::SetErrorCode(const int& value) { WriteInt(*m_Xml, "ErrorCode", value); }
void CVTZuzaZerazu::SetErrorDescription(const std::string& value) { WriteText(*m_Xml, "ErrorDescription", value); }
