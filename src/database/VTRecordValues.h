#pragma once
// The value forms shared by the reconstruction records: every value is the
// text of a named child of the record's root, found or appended on first
// use (reading a missing value leaves it behind, empty).

#include <string>

#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

namespace vtrecord {

std::string ReadText(CXmlTreeNode& root, const char* key);
// Leading blanks, a sign and decimal digits up to the first other character;
// no digits give 0 (the C reading of integer texts).
int ReadInt(CXmlTreeNode& root, const char* key);
// Leading blanks, then a real number with "." (exponent form included); a
// text that is no number gives 0.
double ReadDouble(CXmlTreeNode& root, const char* key);

void WriteText(CXmlTreeNode& root, const char* key, const std::string& text);
void WriteGuid(CXmlTreeNode& root, const char* key, const CGuid& guid);
// "%d".
void WriteInt(CXmlTreeNode& root, const char* key, int value);
// "%g": six significant digits, exponent form for large and small values.
void WriteDouble(CXmlTreeNode& root, const char* key, double value);

// The number forms without the locale.
std::string FormatG(double value);
int ParseLeadingInt(const std::string& text);
double ParseLeadingDouble(const std::string& text);

}  // namespace vtrecord
