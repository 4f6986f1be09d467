#pragma once
// The two rules by which every record keeps its values in its XML node: a
// value is an attribute child written only when it changes, and the record's
// own identity is always written as its "guid" value.

#include <string>
#include <string_view>

#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

// Finds or appends the attribute child `name` of the node and stores the text
// in plain or CDATA form; an unchanged child is left untouched and unmarked.
void WriteValueChild(CXmlTreeNode& node, const std::string& name, const std::string& text, bool cdata = false);

// Writes the identifier's text form as the plain "guid" value of the node.
void WriteGuidNode(CXmlTreeNode& node, const CGuid& guid);

// True when the text is an identifier text that parses (digits in any case).
bool IsParsableGuidText(std::string_view text);

// The text without leading and trailing characters up to and including blank.
std::string TrimBlanks(const std::string& text);
// The same, trimming a text the caller gives up in place.
std::string TrimBlanks(std::string&& text);

// Letter case folded to lower case (ASCII) and compared.
bool SameTextNoCase(std::string_view a, std::string_view b);
std::string LowerTextAscii(const std::string& text);

// Length in characters of UTF-8 text, and its first `count` characters.
std::size_t Utf8CharCount(const std::string& text);
std::string Utf8FirstChars(const std::string& text, std::size_t count);
