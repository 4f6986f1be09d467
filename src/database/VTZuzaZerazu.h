/*
 * Declares a record whose accessors, apart from GetGuid, all work on one shared element tree.
 * Callers that need the whole record as XML take that tree from GetXmlNode.
 */
#pragma once
// A reconstruction server as the database lists it: identity, address and
// speeds, versions and its last error, all in one "VTZuzaZerazu" element tree.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

class CVTZuzaZerazu
{
public:
    CVTZuzaZerazu();
    virtual ~CVTZuzaZerazu();

    virtual CGuid& GetGuid();
    // The value getters are not const: reading an absent value appends an empty child to the tree.
    virtual std::string GetName();
    virtual std::string GetIp();
    virtual int GetPort();
    virtual int GetSpeed();
    virtual int GetPreProcessingSpeed();
    virtual int GetPostProcessingSpeed();
    virtual std::string GetZuzaZerazuVersion();
    virtual std::string GetInterfaceVersion();
    virtual std::string GetPIDBVersion();
    virtual std::string GetDescription();
    virtual int GetErrorCode();
    virtual std::string GetErrorDescription();
    virtual void SetName(const std::string& value);
    virtual void SetIp(const std::string& value);
    virtual void SetPort(const int& value);
    virtual void SetSpeed(const int& value);
    virtual void SetPreProcessingSpeed(const int& value);
    virtual void SetPostProcessingSpeed(const int& value);
    virtual void SetZuzaZerazuVersion(const std::string& value);
    virtual void SetInterfaceVersion(const std::string& value);
    virtual void SetDescription(const std::string& value);
    virtual void SetErrorCode(const int& value);
    virtual void SetErrorDescription(const std::string& value);

    // Gives the live tree, not a copy, so later setter calls show in it.
    const tXmlTreeNodePtr& GetXmlNode() const { return m_Xml; }

private:
    // Set once by the constructor and written to "Guid" there; the setters leave it alone.
    CGuid m_Guid;
    tXmlTreeNodePtr m_Xml;
};

using TVTZuzaZerazuPtr = CSafePtr<CVTZuzaZerazu>;
