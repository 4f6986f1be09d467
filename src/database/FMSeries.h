#pragma once
// Records held through a pointer to an XML node: the full-mouth series, the
// capture template, device-check data and the implant group. Each derives
// virtually from CGuidObject for its identity; the most-derived class makes
// that identity, and a new record writes it as its node's "guid" value.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "dicomconv/DcmRecordAccess.h"
#include "image/Guid.h"

class CImage;
using TImagePtr = CSafePtr<CImage>;

// The node pointer that the four records share in their layout: a new node of
// the record's name, with the identity written into it when the record is made.
class CXmlGuidRecord : public virtual CGuidObject {
public:
    CXmlGuidRecord& operator=(const CXmlGuidRecord&) = delete;
    ~CXmlGuidRecord() override;

    // The record's node pointer, through which callers read, replace or share
    // the node.
    virtual tXmlTreeNodePtr& GetXmlPtr();

protected:
    explicit CXmlGuidRecord(const std::string& rootName);
    // Shares nothing with the other record: a new node of the record's name
    // gets a deep copy of the other's node (when it has one).
    CXmlGuidRecord(const std::string& rootName, const CXmlGuidRecord& other);
    CXmlGuidRecord(const CXmlGuidRecord&) = delete;

    tXmlTreeNodePtr node;
};

// The DICOM data conversion reads and writes the series (its Series Instance
// UIDs per image kind) through TDcmRecordAccess.
class CFMSeries : public CXmlGuidRecord, public TDcmRecordAccess {
public:
    CFMSeries();
    explicit CFMSeries(const CGuid& guid);
    // Same identity, a separate deep copy of the node, and the same template
    // image object.
    CFMSeries(const CFMSeries& other);
    ~CFMSeries() override;

    tXmlTreeNodePtr& GetXmlPtr() override;
    // The node itself, as one more sharer of it (no identity is written);
    // empty when a caller emptied the node pointer.
    virtual tXmlTreeNodePtr GetXmlNode() const;
    // The rendered template with the series' images in their slots; not part
    // of the XML. Empty when none was set.
    virtual TImagePtr GetTemplateImage();
    // Shares the given picture; an empty pointer drops it.
    virtual void SetTemplateImage(const TImagePtr& image);

    // Values are attribute children of the node, written only when they change.
    std::string GetValue(const std::string& name) const override;
    void SetValue(const std::string& name, const std::string& text) override;
    void SetCDataValue(const std::string& name, const std::string& text) override;
    // The node; a record whose node pointer was emptied gets a new empty node.
    CXmlTreeNode& GetDcmRecordNode() override;
    std::string GetDcmRecordGuidText() const override { return GetGuid().GetString(); }

private:
    TImagePtr templateImage;
};

class CFMSTemplate : public CXmlGuidRecord {
public:
    CFMSTemplate();
    CFMSTemplate(const CFMSTemplate&) = delete;
    ~CFMSTemplate() override;
};

class CDeviceCheckData : public CXmlGuidRecord {
public:
    CDeviceCheckData();
    CDeviceCheckData(const CDeviceCheckData&) = delete;
    ~CDeviceCheckData() override;
};

class CImplantLibrary : public CXmlGuidRecord {
public:
    CImplantLibrary();
    CImplantLibrary(const CImplantLibrary&) = delete;
    ~CImplantLibrary() override;

    // The group's name; a missing value is appended empty first.
    std::string GetImplantGroupDisplayName();
};

// Whole-text integer of the template texts: blanks around are allowed, the
// rest must be an optional sign and decimal digits that fit an int. On
// failure, value is what the digits before the first invalid character give
// (0 without any), as the platform's conversion left it.
bool ReadTemplateInt(const std::string& text, long long& value);

// The slots of a full_mouth_series_template element: its slot_count, held to
// the elements the template holds (0 when the count cannot be read, which
// countError then tells).
long long ReadTemplateSlotCount(const CXmlTreeNode& templateNode, bool* countError = nullptr);

// The GUIDs of the series in the template's slots, in slot order; a slot
// without one is left out.
std::vector<std::string> ReadTemplateSlotSeriesGuids(const CXmlTreeNode& templateNode);

// The same of a full-mouth series' template (none without one).
std::vector<std::string> GetFMSSlotSeriesGuids(const CFMSeries& series);

using TFMSPtr = CSafePtr<CFMSeries>;
using TTemplatePtr = CSafePtr<CFMSTemplate>;
using TDeviceCheckDataPtr = CSafePtr<CDeviceCheckData>;
using TImplantGroupPtr = CSafePtr<CImplantLibrary>;
