/*
 * Appends each caption part only when it has text, so no dangling separators appear.
 */
#include "shell/MainCaption.h"

#include "database/Patient.h"
#include "database/PatientFunctions.h"

std::string MakeMainCaption(const std::string& product, const std::string& version, const CPatient* patient,
                            std::string (*translate)(const std::string&))
{
    std::string caption = product + " " + version;
    if (!patient) {
        return caption;
    }
    std::string name;
    if (IsUnknownPatient(patient->GetXmlNode())) {
        // Without a translate function the English text is used.
        name = translate ? translate("Unknown patient") : std::string("Unknown patient");
    } else {
        name = patient->GetFullName(false);
    }
    if (!name.empty()) {
        caption += " - " + name;
    }
    // Also runs for the unknown patient; with an empty name, ID 42 gives "Product 1.0 (42)".
    std::string thirdParty = patient->GetThirdPartySwId();
    if (!thirdParty.empty()) {
        caption += " (" + thirdParty + ")";
    }
    return caption;
}
