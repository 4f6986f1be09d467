// The record of a person (the physician record carried by the patient
// editor's physician events). The display name is either set directly or
// composed from the leading and trailing name parts.
#pragma once

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "image/Guid.h"

class CPerson : public virtual CGuidObject
{
public:
    CPerson() = default;
    explicit CPerson(const CGuid& guid) : CGuidObject(guid) {}
    ~CPerson() override = default;

    // Sets the display name; the name parts no longer change it.
    virtual void SetName(const std::string& text);
    virtual void SetText2(const std::string& text) { Text2 = text; }
    // Sets a name part; unless the name was set directly, the name becomes
    // leading part, blank, trailing part (the blank also when a part is empty).
    virtual void SetLeadingName(const std::string& text);
    virtual void SetText1(const std::string& text) { Text1 = text; }
    virtual void SetTrailingName(const std::string& text);
    virtual void SetText3(const std::string& text) { Text3 = text; }
    virtual void SetText4(const std::string& text) { Text4 = text; }

    std::string Name;
    std::string TrailingName;
    std::string LeadingName;
    std::string Text1;
    std::string Text2;
    std::string Text3;
    std::string Text4;
    bool NameSet = false;

private:
    void ComposeName();
};

using TPhysicianPtr = CSafePtr<CPerson>;
using TPhysicianList = std::vector<TPhysicianPtr>;
