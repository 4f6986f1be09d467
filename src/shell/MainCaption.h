#pragma once
// The main window's caption: product and version, then the active patient's
// name ("Unknown patient" for the unknown one) and the practice-software ID.

#include <string>

class CPatient;

// patient may be null (no active patient). translate turns the text
// "Unknown patient" into the user's language.
std::string MakeMainCaption(const std::string& product, const std::string& version, const CPatient* patient,
                            std::string (*translate)(const std::string&));
