#pragma once
// A reconstruction program: a named set of reconstruction parameters. Its
// identity is a GUID; every value lives in one "VTRecoProgram" element tree
// ("Guid", "Name", and "Settings" with one child per parameter).

#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

class CVTRecoProgram
{
public:
    // A new GUID, written into "Guid".
    CVTRecoProgram();
    virtual ~CVTRecoProgram();

    virtual CGuid& GetGuid();
    virtual std::string GetName();
    // The "Settings" element as XML text, the element itself included.
    virtual std::string GetSettings();
    virtual void SetName(const std::string& name);
    // Replaces "Settings" by the parsed element. A text that does not parse
    // leaves the record as it was and answers false.
    virtual bool SetSettings(const std::string& xml);

    // Takes a whole "VTRecoProgram" document. With readGuid and a non-empty
    // "Guid" the record takes that text as its GUID; otherwise its own GUID is
    // written into "Guid". A text that does not parse leaves the record as it
    // was and answers false.
    bool LoadFromXml(const std::string& xml, bool readGuid);

    const tXmlTreeNodePtr& GetXmlNode() const { return m_Xml; }

private:
    void WriteGuidToXml();

    CGuid m_Guid;
    tXmlTreeNodePtr m_Xml;
};

using TVTRecoProgramPtr = CSafePtr<CVTRecoProgram>;
using TVTRecoProgramList = std::list<TVTRecoProgramPtr>;
