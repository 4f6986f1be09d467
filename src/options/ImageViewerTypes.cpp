/*
 * Holds the lookup tables and text helpers for configured outside viewers. The enum values drive
 * everything: switches map them to display texts, GUIDs and database-style field names, while the
 * stored type keys come from an array indexed by the enum itself. Launching takes one of two paths
 * through the same placeholder replacement: one string with the file name quoted, or a list of
 * separate arguments with the bare name. Apart from a viewer record being reset, nothing here
 * keeps state, so the functions can be called in any order.
 */
#include "options/ImageViewerTypes.h"

#include "coretal/EditionMarker.h"
#include "platform/System.h"
#include "settings/Translator.h"

#include <cctype>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Searches a lower-cased copy but cuts from the original text; folding byte by byte keeps the
// length, so the offsets fit both. The search resumes behind the placeholder in the source text,
// so a replacement that itself contains the placeholder is not expanded again. With "-f
// [IMAGE_FILE]" the match is at 3 and the search goes on at 15.
std::string ReplacePlaceholder(const std::string& text, const std::string& replacement)
{
    static const std::string placeholder = "[image_file]";
    std::string lower = Lower(text), out;
    std::size_t pos = 0;
    while (true) {
        std::size_t at = lower.find(placeholder, pos);
        if (at == std::string::npos) break;
        out += text.substr(pos, at - pos);
        out += replacement;
        pos = at + placeholder.size();
    }
    return out + text.substr(pos);
}

// Indexed by TRQImageViewerType, so the order must follow the enum; these are stored keys, and
// changing one makes settings already saved under it unreadable.
const char* const kTypeKeys[] = {"", "DavuvUdor", "OnDemand3D", "OnDemand3DLite", "SimPlant", "Zovuz", "other"};

}  // namespace

// Also serves as the constructor's body, and the members have no initialisers, so a new plain
// field must be set here or it starts indeterminate.
void TRQImageViewerInfo::Clear()
{
    Type = ivtNone;
    Guid.clear();
    Name.clear();
    ExeName.clear();
    ForceClosingBeforeCapture = false;
    ImportToDbWhenOpening = true;
    CmdLineParams.clear();
    Module = odmDental3D;
    LocalZovuz = true;
    PatientIdType = pitId;
}

std::string ImageViewerTypeToText(TRQImageViewerType type)
{
    switch (type) {
    case ivtNone: return Translate("( select type )");
    case ivtInVivoDental: return "InVivoDental";
    case ivtOnDemand3D: return "OnDemand3D";
    case ivtOnDemand3DDental: return "OnDemand3D Dental";
    case ivtSimPlant: return "SimPlant";
    case ivtZovuz: return IsQuentarVariant() ? "Zelvo" : "REQUANT Kindrel";
    case ivtOther: return Translate("Other 3D Viewer");
    }
    return {};
}

std::string OnDemand3DModuleGuid(TRQOnDemand3DModule module)
{
    switch (module) {
    case odmDental3D: return "AF03128A-1E68-4f42-A119-389F78D94BB8";
    case odmDentalReformat: return "08B970D5-2AD8-41e6-BA49-FA951F89D50D";
    case odmDynamicLightBox: return "73FA1523-A50E-42ef-9E25-19D93EF23D2C";
    case odmXray: return "3486F05F-F85A-4cd6-8FCB-A7E5E23B761E";
    case odmLite: return "BD3B7987-BCA3-484a-885C-FE48C50C2B17";
    }
    return {};
}

std::string GetImageViewerDisplayName(const TRQImageViewerInfo& info)
{
    // Relies on the known viewers being numbered without a gap from 1 to 5; types none and other
    // show the configured name.
    if (info.Type >= ivtInVivoDental && info.Type <= ivtZovuz) return ImageViewerTypeToText(info.Type);
    return info.Name;
}

bool GetImageViewerProcessNames(const TRQImageViewerInfo& info, std::vector<std::string>* names)
{
    if (names == nullptr) return false;
    if (info.Type == ivtOnDemand3DDental) {
        names->push_back("OnDemand3DLite.sys");
        names->push_back("OnDemand3DDental.sys");
        return true;
    }
    // Accepts both separators, so "C:\v\view.exe" and "/v/view.exe" both add "view.exe". Names are
    // appended, and whatever the list already held stays.
    std::size_t slash = info.ExeName.find_last_of("/\\");
    names->push_back(slash == std::string::npos ? info.ExeName : info.ExeName.substr(slash + 1));
    return true;
}

std::string ReplaceImageFilePlaceholder(const std::string& params, const std::string& fileName)
{
    return ReplacePlaceholder(params, "\"" + fileName + "\"");
}

std::string GetCommandLineParameters(const TRQImageViewerInfo& info, const std::string& fileName)
{
    return ReplaceImageFilePlaceholder(info.CmdLineParams, fileName);
}

std::vector<std::string> GetCommandLineArguments(const TRQImageViewerInfo& info, const std::string& fileName)
{
    std::vector<std::string> items = platform::System::SplitCommandLine(info.CmdLineParams);
    // Replacing after the split keeps a name such as "/a b/c.dcm" in one argument; it needs no
    // quotes here, since no command line is parsed again.
    for (std::string& item : items) item = ReplacePlaceholder(item, fileName);
    return items;
}

std::string ImageViewerTypeToKey(TRQImageViewerType type)
{
    return type <= ivtOther ? kTypeKeys[type] : std::string();
}

// The search starts at 1, so ivtNone is never the answer. Keys must match in letter case, and on
// failure the caller's type keeps its value.
bool KeyToImageViewerType(const std::string& key, TRQImageViewerType& type)
{
    for (int t = ivtInVivoDental; t <= ivtOther; ++t) {
        if (key == kTypeKeys[t]) {
            type = static_cast<TRQImageViewerType>(t);
            return true;
        }
    }
    return false;
}

std::string PatientIdTypeToKey(TRQPatientIdType type)
{
    switch (type) {
    case pitBridge: return "bridge";
    case pitSsn: return "ssn";
    case pitDob: return "dob";
    // An unknown type falls back to the plain patient ID, in step with the text and field lookups
    // below.
    default: return "id";
    }
}

std::string PatientIdTypeToText(TRQPatientIdType type)
{
    switch (type) {
    case pitBridge: return "Bridge ID";
    case pitSsn: return "Social security number";
    case pitDob: return "Date of birth";
    default: return "ID";
    }
}

std::string PatientIdTypeField(TRQPatientIdType type)
{
    switch (type) {
    case pitBridge: return "third_party_sw_id";
    case pitSsn: return "social_security";
    case pitDob: return "date_of_birth";
    default: return "patient_id";
    }
}

std::string OnDemand3DModuleToKey(TRQOnDemand3DModule module)
{
    switch (module) {
    case odmDental3D: return "dental_3d";
    case odmDentalReformat: return "dental_reformat";
    case odmDynamicLightBox: return "dynamic_lightbox";
    case odmXray: return "xray";
    case odmLite: return "lite";
    }
    return {};
}

std::string OnDemand3DModuleToText(TRQOnDemand3DModule module)
{
    switch (module) {
    case odmDental3D: return "3D";
    case odmDentalReformat: return "Dental Volume Reformat";
    case odmDynamicLightBox: return "Dynamic LightBox";
    case odmXray: return "X-ray Generator";
    case odmLite: return "Lite";
    }
    return {};
}
