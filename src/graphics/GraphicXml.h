#pragma once
// Reading and writing the attribute children of a "graphic" element in the
// forms the overlay XML uses: numbers "%g" (read like atof, a missing child
// or a non-finite number as 0), integers "%d", colours "%#010X" (read as
// hexadecimal; text without a hexadecimal number, or beyond 32 bits, leaves
// the colour as it was), flags "1"/"0". Nothing here depends on the locale.

#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "graphics/GraphicsCanvas.h"

double ReadNumberAttribute(const CXmlTreeNode& element, const std::string& name);
// The number as an int, truncated toward zero after it is held in the int range.
int ReadIntAttribute(const CXmlTreeNode& element, const std::string& name);
bool ReadColorAttribute(const CXmlTreeNode& element, const std::string& name, TColor& color);
// "%X" scanning of a colour text (blanks, an optional 0x/0X prefix, hex digits).
bool ScanColorText(const std::string& text, TColor& color);

std::string NumberText(double value);
std::string IntText(long long value);
std::string ColorText(TColor color);

void WriteNumberAttribute(CXmlTreeNode& element, const std::string& name, double value);
void WriteIntAttribute(CXmlTreeNode& element, const std::string& name, long long value);
void WriteColorAttribute(CXmlTreeNode& element, const std::string& name, TColor color);
void WriteTextAttribute(CXmlTreeNode& element, const std::string& name, const std::string& text);

// The element children (not attribute children) of that name in document
// order, with the tag attribute "type" equal to the given type when one is given.
std::vector<tXmlTreeNodePtr> ElementChildren(const CXmlTreeNode& node, const std::string& name,
                                             const char* type = nullptr);

// The attribute child of that name, or an empty pointer.
tXmlTreeNodePtr GetFirstChildByName(CXmlTreeNode* element, const std::string& name);
