#pragma once

// Lookups and writes shared by the metadata accessors: groups are found without
// creating anything when read and found or appended when written; attribute
// children are written by the plain or CDATA rule of the node, which leaves an
// unchanged node unmarked.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/XmlChildren.h"

#include <initializer_list>
#include <string>

namespace xmlfields {

// The first element child NAME; empty for an empty parent or a missing child.
tXmlTreeNodePtr Element(const tXmlTreeNodePtr& parent, const std::string& name);
// The path of element children below the root, e.g. {"image_processing", "image_element"}.
tXmlTreeNodePtr ElementPath(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path);
// The first element child NAME, appended when missing (the parent must be set).
tXmlTreeNodePtr AddElement(const tXmlTreeNodePtr& parent, const std::string& name);
tXmlTreeNodePtr AddElementPath(const tXmlTreeNodePtr& root, std::initializer_list<const char*> path);

// The same lookups on the nodes themselves, for hot paths that only read or
// write through the child (no pointer copy, which locks and marks the child
// shared): Element's child or null; AddElement's child; RemoveAttributeChild's
// unlinking, true when there was a child to unlink.
CXmlTreeNode* FindElementNode(const CXmlTreeNode& parent, const std::string& name);
CXmlTreeNode& AddElementNode(CXmlTreeNode& parent, const std::string& name);
bool RemoveAttrChildNode(CXmlTreeNode& node, const std::string& name);

// The attribute child NAME; empty when the node is empty or has none.
tXmlTreeNodePtr AttrChild(const tXmlTreeNodePtr& node, const std::string& name);
bool HasAttrChild(const tXmlTreeNodePtr& node, const std::string& name);
// Text of the attribute child as stored; "" when the node or the child is missing.
std::string AttrText(const tXmlTreeNodePtr& node, const std::string& name);
// Text of the attribute child NAME of the root's element GROUP, as stored.
std::string GroupAttrText(const tXmlTreeNodePtr& xml, const char* group, const std::string& name);
std::string GroupAttrTrimmed(const tXmlTreeNodePtr& xml, const char* group, const std::string& name);

// Finds or appends the attribute child and sets its text (plain or CDATA rule).
void WriteAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text);
void WriteAttrCData(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text);
// Nothing for an empty XML; otherwise the group is found or appended first.
void WriteGroupAttr(const tXmlTreeNodePtr& xml, const char* group, const std::string& name, const std::string& text);

// Sets a tag attribute and marks the node modified.
void SetTagAttr(const tXmlTreeNodePtr& node, const std::string& name, const std::string& value);
// Erases a tag attribute; marks the node modified only when it had it.
void RemoveTagAttr(CXmlTreeNode& node, const std::string& name);

// Writes a date or time attribute child and its tag attribute "type": set
// when the kind is not empty, removed when it is.
void WriteAttrWithKind(const tXmlTreeNodePtr& node, const std::string& name, const std::string& text,
                       const std::string& kind);
// Reads the two attribute children as stored and the "type" of the first;
// all three are emptied first.
void ReadDateTimeKind(const tXmlTreeNodePtr& node, const char* dateName, const char* timeName, std::string& date,
                      std::string& time, std::string& kind);

// Element text as stored; "" when missing.
std::string ElementText(const tXmlTreeNodePtr& node);

// Number texts written into the XML: plain decimal with "." and no exponent.
std::string PlainNumber(double value);
// Reads a decimal number with "." or ","; false for an empty or unreadable text.
bool ReadNumber(const std::string& text, double& value);
// Reads a whole integer text; false when it is none.
bool ReadInt(const std::string& text, int& value);

} // namespace xmlfields
