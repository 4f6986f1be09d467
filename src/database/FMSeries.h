#pragma once
// Records held through a pointer to an XML node: the full-mouth series, the
// capture template, device-check data and the implant group. Each carries its
// identity (CGuidObject) and keeps it written as the node's "guid" value.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

class CXmlGuidRecord : public virtual CGuidObject {
public:
    CXmlGuidRecord(const std::string& rootName, bool writeGuid);
    CXmlGuidRecord(const CXmlGuidRecord& other);
    CXmlGuidRecord& operator=(const CXmlGuidRecord&) = delete;
    ~CXmlGuidRecord() override;

    std::string GetValue(const std::string& name) const;
    void SetValue(const std::string& name, const std::string& text);
    // The node with the record's identity written into it.
    tXmlTreeNodePtr GetXmlNode();
    std::string GetXml();
    // Parses the text into the node; the record's identity is written after.
    void SetXml(const std::string& text);

protected:
    tXmlTreeNodePtr node;
};

class CFMSeries : public CXmlGuidRecord {
public:
    CFMSeries();
    explicit CFMSeries(const CGuid& guid);
    CFMSeries(const CFMSeries& other);
    ~CFMSeries() override;
};

class CFMSTemplate : public CXmlGuidRecord {
public:
    CFMSTemplate();
    explicit CFMSTemplate(const CGuid& guid);
    ~CFMSTemplate() override;
};

class CDeviceCheckData : public CXmlGuidRecord {
public:
    CDeviceCheckData();
    ~CDeviceCheckData() override;
};

class CImplantLibrary : public CXmlGuidRecord {
public:
    CImplantLibrary();
    ~CImplantLibrary() override;
};

using TFMSPtr = CSafePtr<CFMSeries>;
using TTemplatePtr = CSafePtr<CFMSTemplate>;
using TDeviceCheckDataPtr = CSafePtr<CDeviceCheckData>;
using TImplantGroupPtr = CSafePtr<CImplantLibrary>;
