/*
 * Maps named program settings to registry values and supplies a default when one cannot be read. A
 * named getter passes a root kind, a section and a value name to GetBool, GetInt, GetFloat or
 * GetString; these check Disabled, build the key path and call a Read primitive, which fetches the
 * value from the store given by StorePtr. Setters take the same path down to the Write primitives.
 * The primitives turn exceptions into failure results, while the adapter methods that talk to the
 * store directly let them through. The shared instance comes from GetRQRegistry.
 */
#include "settings/RQRegistry.h"

#include "settings/ValueConversions.h"

#include "coretal/EditionMarker.h"
#include "platform/System.h"

#include <cstdint>
#include <mutex>
#include <optional>

using platform::RegistryRoot;
using platform::RegistryValueType;

namespace {

// Ends in a backslash because the adapter id is appended directly. The other two keys have none,
// so code using them adds it.
const char kInterfacesKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";
const char kClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class";
const char kZovuzKey[] = "Software\\Ilexis AB\\Zovuz";

}  // namespace

// Leaves store_ empty, so this object works on the platform's registry.
TRQRegistry::TRQRegistry() : IsQuentar(IsQuentarVariant()) {}

// Takes the variant and the store from the caller. A null store falls back to the platform's
// registry, as in the default constructor.
TRQRegistry::TRQRegistry(bool isQuentar, std::shared_ptr<platform::Registry> store)
    : IsQuentar(isQuentar), store_(std::move(store))
{
}

// Without a store of its own the object asks for the platform's registry at each call and does not
// keep it. The returned pointer shares ownership, so the store outlives the operation that uses
// it.
std::shared_ptr<platform::Registry> TRQRegistry::StorePtr() const
{
    return store_ ? store_ : platform::GetRegistryPtr();
}


// ---- Primitives ----

bool TRQRegistry::ReadStringValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                  std::string& value) const
{
    // Cleared before anything can fail. Callers such as GetWorklistService and
    // GetFileTypeDescription rely on this and ignore the result.
    value.clear();
    try {
        auto store = StorePtr();
        auto read = store->ReadValue(root, keyPath, name);
        // Numbers are not converted to text: a DWORD under this name counts as a failed read. The
        // text of an expandable string is returned as the store gives it, without replacing
        // variables here.
        if (!read || (read->type != RegistryValueType::String && read->type != RegistryValueType::ExpandString)) {
            return false;
        }
        value = read->text;
        return true;
    } catch (...) {
        return false;
    }
}

bool TRQRegistry::ReadIntegerValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                   int& value) const
{
    // Folds the reasons for a failure into false; callers that must tell a missing key from a
    // missing value use ReadIntegerValueOutcome.
    return ReadIntegerValueOutcome(root, keyPath, name, value) == eRegistryRead::Read;
}

eRegistryRead TRQRegistry::ReadIntegerValueOutcome(RegistryRoot root, const std::string& keyPath,
                                                   const std::string& name, int& value) const
{
    value = 0;
    try {
        auto store = StorePtr();
        auto read = store->ReadValue(root, keyPath, name);
        if (!read) {
            // An empty result does not say what was missing, so the key is looked up separately.
            return store->KeyExists(root, keyPath) ? eRegistryRead::NoValue : eRegistryRead::NoKey;
        }
        // A value of another type exists but cannot be used, so it is reported as Failed and not
        // as NoValue.
        if (read->type != RegistryValueType::DWord) {
            return eRegistryRead::Failed;
        }
        // The unsigned 32 bits are taken as a signed number, so 0xFFFFFFFF reads as -1.
        // WriteIntegerValue makes the reverse conversion, which lets negative numbers survive a
        // round trip.
        value = static_cast<int>(read->dword);
        return eRegistryRead::Read;
    } catch (...) {
        return eRegistryRead::Failed;
    }
}

bool TRQRegistry::ReadFloatValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                 double& value) const
{
    std::string text;
    value = 0.0;
    // Floating-point settings are kept as text, so a number stored as a DWORD is not accepted
    // here.
    return ReadStringValue(root, keyPath, name, text) && TryStrToFloatAnySeparator(text, value, 0.0);
}

bool TRQRegistry::WriteStringValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                   const std::string& value)
{
    try {
        return StorePtr()->WriteValue(root, keyPath, name, platform::RegistryValue::MakeString(value));
    } catch (...) {
        return false;
    }
}

bool TRQRegistry::WriteIntegerValue(RegistryRoot root, const std::string& keyPath, const std::string& name, int value)
{
    try {
        return StorePtr()->WriteValue(root, keyPath, name,
                                      platform::RegistryValue::MakeDWord(static_cast<std::uint32_t>(value)));
    } catch (...) {
        return false;
    }
}

bool TRQRegistry::WriteFloatValue(RegistryRoot root, const std::string& keyPath, const std::string& name,
                                  double value)
{
    // Written as a string value, the type ReadFloatValue expects.
    return WriteStringValue(root, keyPath, name, FloatToPlainStr(value, -1, false));
}

// Kinds 0 and 1 depend on the program variant; kinds 2 and 3 are the same keys for both. The paths
// have no trailing backslash and callers join the section without adding one, so a section must be
// empty or begin with a backslash. Kind 0 with "\\CBCT" gives the variant's own key followed by
// "\\CBCT". An unknown kind gives an empty path.
std::string TRQRegistry::GetRootKeyPath(int kind) const
{
    switch (kind) {
    case 0: return IsQuentar ? "Software\\Halvik\\Quentar" : "Software\\Ostrelle Dental\\Requant";
    case 1: return IsQuentar ? "Software\\Halvik\\Dicom" : "Software\\Ostrelle Dental\\Dicom";
    case 2: return "Software\\Halvik\\Pelvane\\DICOM";
    case 3: return "Software\\Halvik\\VKT";
    default: return std::string();
    }
}

// ---- Getter shapes ----

bool TRQRegistry::GetBool(int kind, const std::string& section, const std::string& name, bool defaultValue,
                          bool ignoreDisabled) const
{
    // Disabled makes the settings behave as if nothing were stored. A getter that has to see the
    // real value all the same passes ignoreDisabled.
    if (Disabled && !ignoreDisabled) {
        return defaultValue;
    }
    int value = 0;
    if (!ReadIntegerValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value)) {
        return defaultValue;
    }
    // Any number other than 0 counts as true, not just the 1 that SetBool writes.
    return value != 0;
}

int TRQRegistry::GetInt(int kind, const std::string& section, const std::string& name, int defaultValue) const
{
    int value = 0;
    // Disabled is tested first, so the store is not touched at all. A value of the wrong type
    // gives the default just like a missing one.
    if (Disabled || !ReadIntegerValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value)) {
        return defaultValue;
    }
    return value;
}

double TRQRegistry::GetFloat(int kind, const std::string& section, const std::string& name, double defaultValue) const
{
    double value = 0.0;
    // Text that is not a number also ends in the default.
    if (Disabled || !ReadFloatValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value)) {
        return defaultValue;
    }
    return value;
}

// There is no default to pass: a missing value, a stored empty text and Disabled all give an empty
// string, and callers cannot tell them apart.
std::string TRQRegistry::GetString(int kind, const std::string& section, const std::string& name) const
{
    std::string value;
    if (Disabled || !ReadStringValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value)) {
        return std::string();
    }
    return value;
}

bool TRQRegistry::SetString(int kind, const std::string& section, const std::string& name, const std::string& value)
{
    // While Disabled is set nothing is written and the result is false, the same as for a failed
    // write.
    return !Disabled && WriteStringValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value);
}

bool TRQRegistry::SetBool(int kind, const std::string& section, const std::string& name, bool value)
{
    // Stored as a DWORD of 1 or 0, which GetBool reads back.
    return !Disabled && WriteIntegerValue(RegistryRoot::LocalMachine, GetRootKeyPath(kind) + section, name, value ? 1 : 0);
}

// ---- The program's own key ----

bool TRQRegistry::GetTouchPanel() const { return GetBool(0, "", "TouchPanel", false); }
// The last argument is ignoreDisabled: this getter and the ones down to
// GetDisableOpenGLExtensionChecks read the registry even while Disabled is set, unlike
// GetTouchPanel.
bool TRQRegistry::GetShowOstrelDevicesInQuentar() const { return GetBool(0, "", "ShowOstrelDevicesInQuentar", false, true); }
bool TRQRegistry::GetShowHalvikDevicesInRequant() const { return GetBool(0, "", "ShowHalvikDevicesInRequant", false, true); }
bool TRQRegistry::GetShowLomvarDevicesInQuentar() const { return GetBool(0, "", "ShowLomvarDevicesInQuentar", false, true); }
bool TRQRegistry::GetShowLomvarDevicesInRequant() const { return GetBool(0, "", "ShowLomvarDevicesInRequant", false, true); }
bool TRQRegistry::GetShowVendralDevicesInQuentar() const { return GetBool(0, "", "ShowVendralDevicesInQuentar", false, true); }
bool TRQRegistry::GetShowVendralDevicesInRequant() const { return GetBool(0, "", "ShowVendralDevicesInRequant", false, true); }
bool TRQRegistry::GetDisableOpenGLExtensionChecks() const { return GetBool(0, "", "DisableOpenGLExtensionChecks", false, true); }

std::string TRQRegistry::GetLogFolder() const
{
    // GetString would return an empty text while Disabled is set, so the configuration folder is
    // given instead. When reading is enabled, a missing value still gives an empty string.
    return Disabled ? platform::System::ConfigFolder() : GetString(0, "", "LogFolder");
}

std::string TRQRegistry::GetTempFolder() const
{
    // Same rule as for the log folder: the configuration folder stands in while Disabled is set,
    // and not for a missing value.
    return Disabled ? platform::System::ConfigFolder() : GetString(0, "", "TempFolder");
}

int TRQRegistry::GetDefaultDrawingColor() const
{
    const int defaultColor = 0xFF0000;
    std::string text = GetString(0, "", "DefaultDrawingColor");
    // Accepts exactly "0x00" and six more characters, with the x in either case. A missing value
    // arrives as an empty text and fails the length test, so it gives the default color too.
    if (text.size() != 10 || !SameTextIgnoringCase(text.substr(0, 4), "0x00")) {
        return defaultColor;
    }
    unsigned long long number = 0;
    // Starts after "0x", so the two zeros are read as digits as well. "0x0000FF00" gives 65280,
    // and a character that is no hexadecimal digit gives the default.
    for (std::size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        int digit = (c >= '0' && c <= '9') ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) {
            return defaultColor;
        }
        number = number * 16 + static_cast<unsigned>(digit);
    }
    // The two leading zeros keep the number at or below 0xFFFFFF, so neither cast changes it.
    return static_cast<int>(static_cast<std::uint32_t>(number));
}

int TRQRegistry::GetDefaultDrawingLineWidth() const
{
    int value = GetInt(0, "", "DefaultDrawingLineWidth", 1);
    // A stored 0 or negative width becomes 1.
    return value >= 1 ? value : 1;
}

int TRQRegistry::GetDrawingLineWidth(int n) const
{
    // There are five numbered widths; any other n gives 1 without a read.
    if (n < 1 || n > 5) {
        return 1;
    }
    // The default width is the number itself. For n = 3 the value "DrawingLineWidth3" is read; if
    // it is missing or stored as 0, the result is 3.
    int value = GetInt(0, "", "DrawingLineWidth" + std::to_string(n), n);
    return value >= 1 ? value : n;
}

// Here and in the other histogram limits, -1.0 is returned for a missing value, for text that is
// no number and while Disabled is set.
double TRQRegistry::GetHistogramPeakCountPercentageLimitIntra() const { return GetFloat(0, "", "HistogramPeakCountPercentageLimitIntra", -1.0); }
double TRQRegistry::GetHistogramLeftEndCountPercentageLimitIntra() const { return GetFloat(0, "", "HistogramLeftEndCountPercentageLimitIntra", -1.0); }
double TRQRegistry::GetHistogramRightEndCountPercentageLimitIntra() const { return GetFloat(0, "", "HistogramRightEndCountPercentageLimitIntra", -1.0); }
double TRQRegistry::GetHistogramPeakCountPercentageLimitPanorama() const { return GetFloat(0, "", "HistogramPeakCountPercentageLimitPanorama", -1.0); }
double TRQRegistry::GetHistogramLeftEndCountPercentageLimitPanorama() const { return GetFloat(0, "", "HistogramLeftEndCountPercentageLimitPanorama", -1.0); }
double TRQRegistry::GetHistogramRightEndCountPercentageLimitPanorama() const { return GetFloat(0, "", "HistogramRightEndCountPercentageLimitPanorama", -1.0); }
double TRQRegistry::GetHistogramPeakCountPercentageLimitCephalo() const { return GetFloat(0, "", "HistogramPeakCountPercentageLimitCephalo", -1.0); }
double TRQRegistry::GetHistogramLeftEndCountPercentageLimitCephalo() const { return GetFloat(0, "", "HistogramLeftEndCountPercentageLimitCephalo", -1.0); }
double TRQRegistry::GetHistogramRightEndCountPercentageLimitCephalo() const { return GetFloat(0, "", "HistogramRightEndCountPercentageLimitCephalo", -1.0); }
std::string TRQRegistry::GetSliceCornersDebugFileName() const { return GetString(0, "", "SliceCornersDebugFileName"); }
std::string TRQRegistry::GetSliceCentersDebugFileName() const { return GetString(0, "", "SliceCentersDebugFileName"); }
std::string TRQRegistry::GetVTSliceInterpolationMethod() const { return GetString(0, "", "VTSliceInterpolationMethod"); }
// The section begins with a backslash because GetString appends it straight to the root key path.
std::string TRQRegistry::GetPatientIDSource() const { return GetString(0, "\\DICOMSettings", "PatientIDSource"); }
bool TRQRegistry::GetShowCBCTImageIDInImageDialog() const { return GetBool(0, "\\CBCT", "ShowCBCTImageIDInImageDialog", false); }
// Reads the setting through a one-entry cache for each thread. The entry is valid for one
// combination of store, revision, Disabled and IsQuentar; a change in any of them leads to a fresh
// read. Being thread-local it needs no lock, but all TRQRegistry objects used on a thread share
// it, which is why the object's own flags are part of the comparison.
std::string TRQRegistry::GetAntialiasing() const
{
    // Every display asks for it when it sizes its zoomed copy (a series
    // window's fourteen slots twice each as they load): the text read last
    // on this thread stands while the store has not changed since.
    struct TKept {
        // Serves as an identity to compare with and is never dereferenced, so the entry does not
        // keep a store alive.
        const platform::Registry* Store = nullptr;
        std::uint64_t Revision = 0;
        bool Disabled = false;
        bool IsQuentar = false;
        std::string Text;
    };
    thread_local std::optional<TKept> kept;
    const std::shared_ptr<platform::Registry> store = StorePtr();
    // Taken before the text is read. If the store changes in between, the newer text is kept under
    // the older revision and the next call reads again; the other order could keep an old text as
    // current. A store without a revision gives nullopt, and then nothing is cached.
    const std::optional<std::uint64_t> revision = store ? store->Revision() : std::nullopt;
    const bool disabled = Disabled;
    if (revision && kept && kept->Store == store.get() && kept->Revision == *revision &&
        kept->Disabled == disabled && kept->IsQuentar == IsQuentar)
        return kept->Text;
    std::string text = GetString(0, "\\DisplaySettings", "Antialiasing");
    // Without a revision there is no way to notice a change, so an earlier entry is dropped as
    // well.
    if (revision)
        kept = TKept{store.get(), *revision, disabled, IsQuentar, text};
    else
        kept.reset();
    return text;
}
int TRQRegistry::GetDisplayActiveLocationInSliceImage() const { return GetInt(0, "\\DisplaySettings", "DisplayActiveLocationInSliceImage", 0); }
bool TRQRegistry::GetEnableClientPostProcessing() const { return GetBool(0, "\\PostProcessing", "EnableClientPostProcessing", false); }
bool TRQRegistry::GetThresholdDisabled() const { return GetBool(0, "\\PostProcessing", "ThresholdDisabled", false); }
// The default is a usable factor of 0.05, whereas the two normalized thresholds that follow fall
// back to -1.0.
double TRQRegistry::GetThresholdOutputMultiplier() const { return GetFloat(0, "\\PostProcessing", "ThresholdOutputMultiplier", 0.05); }
double TRQRegistry::GetNormalizedThresholdInput() const { return GetFloat(0, "\\PostProcessing", "NormalizedThresholdInput", -1.0); }
double TRQRegistry::GetNormalizedThresholdOutput() const { return GetFloat(0, "\\PostProcessing", "NormalizedThresholdOutput", -1.0); }

// Stores the pair under names of its own, so GetNormalizedThresholdInput and
// GetNormalizedThresholdOutput do not see these values.
bool TRQRegistry::SetNormalizedThresholdUsedPreviously(double input, double output)
{
    if (Disabled) {
        return false;
    }
    std::string key = GetRootKeyPath(0) + "\\PostProcessing";
    bool ok = WriteFloatValue(RegistryRoot::LocalMachine, key, "NormalizedThresholdInput_UsedPreviously", input);
    // The write stands before "&& ok" so that it is carried out even when the first one failed.
    // The result is true when both succeeded.
    return WriteFloatValue(RegistryRoot::LocalMachine, key, "NormalizedThresholdOutput_UsedPreviously", output) && ok;
}

// For this count and the overrides that follow, 0 is the answer when nothing is stored, so a
// stored 0 has the same effect as no value.
int TRQRegistry::Get3dSumSliceCount() const { return GetInt(0, "\\PostProcessing\\Filters", "3dSumSliceCount", 0); }
int TRQRegistry::Get3dSum3SliceCountOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3dSum3SliceCountOverride", 0); }
int TRQRegistry::Get3dSum5SliceCountOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3dSum5SliceCountOverride", 0); }
int TRQRegistry::Get3dSum11SliceCountOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3dSum11SliceCountOverride", 0); }
int TRQRegistry::Get3DSliceThicknessMinimumOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3DSliceThicknessMinimumOverride", 0); }
int TRQRegistry::Get3DSliceThicknessModerateOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3DSliceThicknessModerateOverride", 0); }
int TRQRegistry::Get3DSliceThicknessThickOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3DSliceThicknessThickOverride", 0); }
int TRQRegistry::Get3DSliceThicknessMaximumOverride() const { return GetInt(0, "\\PostProcessing\\Filters", "3DSliceThicknessMaximumOverride", 0); }
// Defaults to true, unlike the other boolean settings here, so it is also on while Disabled is
// set.
bool TRQRegistry::GetLoadReconstructionsAs8Bit() const { return GetBool(0, "\\PostProcessing\\8BitConversion", "LoadReconstructionsAs8Bit", true); }
std::string TRQRegistry::GetBaseOperation() const { return GetString(0, "\\PostProcessing\\8BitConversion", "BaseOperation"); }
std::string TRQRegistry::GetWindowingPriority() const { return GetString(0, "\\PostProcessing\\8BitConversion", "WindowingPriority"); }
// This and the other numbers of the section return -1 or -1.0 when nothing could be read.
int TRQRegistry::GetAutoWindowWidthPercent() const { return GetInt(0, "\\PostProcessing\\8BitConversion", "AutoWindowWidthPercent", -1); }
int TRQRegistry::GetContrast() const { return GetInt(0, "\\PostProcessing\\8BitConversion", "Contrast", -1); }
int TRQRegistry::GetBrightness() const { return GetInt(0, "\\PostProcessing\\8BitConversion", "Brightness", -1); }
double TRQRegistry::GetGamma() const { return GetFloat(0, "\\PostProcessing\\8BitConversion", "Gamma", -1.0); }
double TRQRegistry::GetSqueeze() const { return GetFloat(0, "\\PostProcessing\\8BitConversion", "Squeeze", -1.0); }
bool TRQRegistry::GetAlwaysCalculateOnRecoOpen() const { return GetBool(0, "\\SliceScoutImgGen", "AlwaysCalculateOnRecoOpen", false); }

// ---- Other keys ----

std::string TRQRegistry::GetInstallDir() const { return GetString(1, "", "InstallDir"); }
// Kind 2 does not depend on the variant, so both program variants read and write the same values
// from here on. Each setter must use the same section and name as its getter.
std::string TRQRegistry::GetWorklistItemVisibility() const { return GetString(2, "\\WorklistControl", "ItemVisibility"); }
bool TRQRegistry::SetWorklistItemVisibility(const std::string& value) { return SetString(2, "\\WorklistControl", "ItemVisibility", value); }
std::string TRQRegistry::GetSendInitiatorNameTag() const { return GetString(2, "\\Configuration", "SendInitiatorNameTag"); }
bool TRQRegistry::SetSendInitiatorNameTag(const std::string& value) { return SetString(2, "\\Configuration", "SendInitiatorNameTag", value); }
std::string TRQRegistry::GetSendReceiverNameTag() const { return GetString(2, "\\Configuration", "SendReceiverNameTag"); }
bool TRQRegistry::SetSendReceiverNameTag(const std::string& value) { return SetString(2, "\\Configuration", "SendReceiverNameTag", value); }
bool TRQRegistry::GetSendLengthToEndTag() const { return GetBool(2, "\\Configuration", "SendLengthToEndTag", false); }
bool TRQRegistry::SetSendLengthToEndTag(bool value) { return SetBool(2, "\\Configuration", "SendLengthToEndTag", value); }
bool TRQRegistry::GetSendRecognitionCodeTag() const { return GetBool(2, "\\Configuration", "SendRecognitionCodeTag", false); }
bool TRQRegistry::SetSendRecognitionCodeTag(bool value) { return SetBool(2, "\\Configuration", "SendRecognitionCodeTag", value); }
bool TRQRegistry::GetSendMessageIDTagInResponse() const { return GetBool(2, "\\Configuration", "SendMessageIDTagInResponse", false); }
bool TRQRegistry::SetSendMessageIDTagInResponse(bool value) { return SetBool(2, "\\Configuration", "SendMessageIDTagInResponse", value); }
bool TRQRegistry::GetSendPriorityTagInResponse() const { return GetBool(2, "\\Configuration", "SendPriorityTagInResponse", false); }
bool TRQRegistry::SetSendPriorityTagInResponse(bool value) { return SetBool(2, "\\Configuration", "SendPriorityTagInResponse", value); }

std::string TRQRegistry::GetStorageSCUTempFolder() const
{
    // Checked here although GetString checks it too: the empty text it returns would otherwise get
    // the suffix and look like a path.
    if (Disabled) {
        return std::string();
    }
    return GetString(2, "\\StorageSCP", "TempFolderPath") + "\\StorageSCU";
}

bool TRQRegistry::GetWorklistService(std::string& title, std::string& host, int& port) const
{
    title.clear();
    host.clear();
    port = 0;
    if (!Disabled) {
        std::string key = GetRootKeyPath(2) + "\\WorklistService";
        // The three results are not tested, because a failed read leaves an empty text or 0 and
        // the return line judges the values themselves.
        ReadStringValue(RegistryRoot::LocalMachine, key, "ApplicationTitle", title);
        ReadStringValue(RegistryRoot::LocalMachine, key, "Host", host);
        ReadIntegerValue(RegistryRoot::LocalMachine, key, "Port", port);
    }
    // While Disabled is set the texts are still empty, so this gives false. The port does not have
    // to be stored: a missing one reads as 0 and passes, while a negative one is refused.
    return !title.empty() && !host.empty() && port >= 0;
}

int TRQRegistry::GetForcedLocalizationId() const
{
    if (Disabled) {
        return 0;
    }
    std::string key = GetRootKeyPath(3);
    int forced = 0;
    int id = 0;
    // The id counts only while the switch beside it is exactly 1; with a switch of 0 or 2 the
    // stored id is ignored. The result 0 stands for no forced id.
    if (ReadIntegerValue(RegistryRoot::LocalMachine, key, "forcelocalization", forced) && forced == 1 &&
        ReadIntegerValue(RegistryRoot::LocalMachine, key, "forcedlocalizationid", id)) {
        return id;
    }
    return 0;
}

bool TRQRegistry::SetForcedLocalizationId(int id)
{
    if (Disabled) {
        return false;
    }
    std::string key = GetRootKeyPath(3);
    // The switch is turned on for any id, including 0. After an id of 0, GetForcedLocalizationId
    // returns 0, the same as when nothing is forced.
    bool ok = WriteIntegerValue(RegistryRoot::LocalMachine, key, "forcelocalization", 1);
    // Written even if the switch could not be, and both results go into the answer.
    return WriteIntegerValue(RegistryRoot::LocalMachine, key, "forcedlocalizationid", id) && ok;
}

std::string TRQRegistry::GetZovuzPath() const
{
    std::string value;
    // This setting belongs to the current user, while GetString reads from the local machine. The
    // method therefore calls the primitive itself and has to test Disabled on its own.
    if (Disabled || !ReadStringValue(RegistryRoot::CurrentUser, std::string(kZovuzKey) + "\\Zovuz Paths", "ZovuzPath",
                                     value)) {
        return std::string();
    }
    return value;
}

std::string TRQRegistry::GetZovuzWorklistFolder() const
{
    std::string value;
    if (Disabled || !ReadStringValue(RegistryRoot::CurrentUser, std::string(kZovuzKey) + "\\Settings",
                                     "Zovuz Data Node", value)) {
        return std::string();
    }
    // The suffix is added after a successful read, so a missing folder stays an empty string.
    return value + "\\WorkList";
}

// ---- Reads that ignore Disabled ----

std::string TRQRegistry::GetFileTypeDescription(const std::string& extension) const
{
    // Takes two steps through the classes root. The unnamed value of the extension's key names the
    // file type, and the unnamed value of that type's key is the description. For ".TXT" the key
    // ".txt" may name "txtfile", whose key is then read.
    std::string typeName;
    if (!ReadStringValue(RegistryRoot::ClassesRoot, LowerText(extension), "", typeName) || typeName.empty()) {
        return std::string();
    }
    std::string description;
    // The result is not needed: if the type has no description, the text is left empty.
    ReadStringValue(RegistryRoot::ClassesRoot, typeName, "", description);
    return description;
}

// Walks two levels, the device classes and the instances below each, and returns full paths under
// the local machine root. The store is called without a try block, so an exception reaches the
// caller; GetNetworkAdapters catches it and ends its walk with false.
bool TRQRegistry::ListClassInstanceKeys(std::vector<std::string>& list) const
{
    list.clear();
    auto store = StorePtr();
    for (const std::string& deviceClass : store->SubKeyNames(RegistryRoot::LocalMachine, kClassKey)) {
        std::string classKey = std::string(kClassKey) + "\\" + deviceClass;
        for (const std::string& instance : store->SubKeyNames(RegistryRoot::LocalMachine, classKey)) {
            list.push_back(classKey + "\\" + instance);
        }
    }
    return !list.empty();
}

bool TRQRegistry::GetAdapterDescription(const std::string& id, std::string& description) const
{
    description.clear();
    std::vector<std::string> keys;
    // The result can be ignored, since an empty list just skips the loop.
    ListClassInstanceKeys(keys);
    for (const std::string& key : keys) {
        std::string instanceId, driver;
        // Instances of every device class are tried, and most lack this value; the failed read
        // drops them before anything is compared. Ids are compared without regard to case.
        if (ReadStringValue(RegistryRoot::LocalMachine, key, "NetCfgInstanceId", instanceId) &&
            SameTextIgnoringCase(instanceId, id) &&
            ReadStringValue(RegistryRoot::LocalMachine, key, "DriverDesc", driver)) {
            description = TrimText(driver);
            // A match whose description is blank does not end the search, so a later instance with
            // the same id can still supply one.
            if (!description.empty()) {
                break;
            }
        }
    }
    return !description.empty();
}

bool TRQRegistry::GetAdapterIPAddresses(const std::string& id, std::vector<std::string>& list) const
{
    list.clear();
    // There is no primitive for lists of strings, so the store is read directly and its exceptions
    // pass to the caller.
    auto read = StorePtr()->ReadValue(RegistryRoot::LocalMachine, kInterfacesKey + id, "IPAddress");
    if (!read || read->type != RegistryValueType::MultiString) {
        return false;
    }
    for (const std::string& address : read->strings) {
        // The first empty entry ends the list, and entries after it are ignored. A list that
        // begins with an empty entry therefore gives false.
        if (address.empty()) {
            break;
        }
        list.push_back(address);
    }
    return !list.empty();
}

bool TRQRegistry::GetAdapterDhcpIPAddress(const std::string& id, std::vector<std::string>& list) const
{
    list.clear();
    std::string address;
    if (!ReadStringValue(RegistryRoot::LocalMachine, kInterfacesKey + id, "DhcpIPAddress", address)) {
        return false;
    }
    // The single address is returned as a list of one, the same shape as GetAdapterIPAddresses. A
    // stored empty text also gives true; ParseAddresses skips it, and BuildAdapter then turns to
    // the system's addresses.
    list.push_back(address);
    return true;
}

bool TRQRegistry::GetAdapterNameServers(const std::string& id, std::vector<std::string>& list) const
{
    list.clear();
    std::string servers;
    if (!ReadStringValue(RegistryRoot::LocalMachine, kInterfacesKey + id, "NameServer", servers)) {
        return false;
    }
    // An empty value is a successful read with no servers, which BuildAdapter accepts without
    // asking the system.
    if (!servers.empty()) {
        // One separator is chosen for the whole text: the comma if there is one anywhere,
        // otherwise the space. In "a, b" the comma splits, and a blank left at the second piece
        // does no harm because TextToIPv4Address trims it.
        SplitString(servers, servers.find(',') != std::string::npos ? "," : " ", &list);
    }
    return true;
}

bool TRQRegistry::GetAdapterDhcpEnabled(const std::string& id, bool& enabled) const
{
    int value = 0;
    bool ok = ReadIntegerValue(RegistryRoot::LocalMachine, kInterfacesKey + id, "EnableDHCP", value);
    // A stored 0 gives false in enabled and true as the result, a missing value gives false in
    // both. BuildAdapter needs the difference to know when to use the system's flag.
    enabled = ok && value != 0;
    return ok;
}

// ---------------------------------------------------------------------------

namespace {
// Guards the creation of the instance. It is released when GetRQRegistry returns, so it does not
// protect later use of the object.
std::mutex g_registryMutex;
std::unique_ptr<TRQRegistry> g_registry;
}  // namespace

TRQRegistry& GetRQRegistry()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // The instance is made by the first caller, and its constructor determines the program variant
    // at that moment. Nothing here replaces it afterwards, so the returned reference stays valid
    // until the program's static objects are destroyed.
    if (!g_registry) {
        g_registry = std::make_unique<TRQRegistry>();
    }
    return *g_registry;
}
