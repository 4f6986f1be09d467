/*
 * Checks the typed settings that TRQRegistry reads from and writes to a registry store, here one
 * kept in memory. The getters turn missing, wrongly typed or out-of-range values into defaults,
 * and a Disabled switch makes most of them answer without the store. A flag given to the
 * constructor chooses the brand and with it the root key. The tests write raw values straight to
 * the store and read them back through the getters, or go the other way through the setters.
 */
#include "settings/RQRegistry.h"

#include "platform/System.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using platform::RegistryRoot;
using platform::RegistryValue;

const std::string kQuentar = "Software\\Halvik\\Quentar";

// Gives each test its own empty store and a registry of the first brand on top of it.
class RQRegistry : public ::testing::Test {
protected:
    // Writes past the registry object, so values of a wrong type or range can be stored too.
    void PutRegistryValue(const std::string& key, const std::string& name, const RegistryValue& value)
    {
        store_->WriteValue(RegistryRoot::LocalMachine, key, name, value);
    }

    // Must stay before registry_, whose initialiser uses it.
    std::shared_ptr<platform::MemoryRegistry> store_ = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry_{true, store_};
};

TEST_F(RQRegistry, RootKeyPathsByBrand)
{
    // Same store but the other brand, so differences in the paths come from the flag alone.
    TRQRegistry requant(false, store_);
    EXPECT_EQ(registry_.GetRootKeyPath(0), kQuentar);
    EXPECT_EQ(requant.GetRootKeyPath(0), "Software\\Ostrelle Dental\\Requant");
    EXPECT_EQ(requant.GetRootKeyPath(1), "Software\\Ostrelle Dental\\Dicom");
    EXPECT_EQ(requant.GetRootKeyPath(2), "Software\\Halvik\\Pelvane\\DICOM");
    EXPECT_EQ(registry_.GetRootKeyPath(3), "Software\\Halvik\\VKT");
    // An index without a key of its own gives an empty path.
    EXPECT_EQ(registry_.GetRootKeyPath(4), "");
}

TEST_F(RQRegistry, DefaultsWhenEmpty)
{
    EXPECT_FALSE(registry_.GetTouchPanel());
    EXPECT_TRUE(registry_.GetLoadReconstructionsAs8Bit());
    EXPECT_DOUBLE_EQ(registry_.GetThresholdOutputMultiplier(), 0.05);
    // -1 means "not set" for gamma and contrast, so a caller can tell a missing value from a
    // stored zero.
    EXPECT_EQ(registry_.GetGamma(), -1.0);
    EXPECT_EQ(registry_.GetContrast(), -1);
    // The default width of a numbered line is its own number, here 3.
    EXPECT_EQ(registry_.GetDrawingLineWidth(3), 3);
    EXPECT_EQ(registry_.GetDefaultDrawingColor(), 0xFF0000);
    EXPECT_EQ(registry_.GetLogFolder(), "");
    // The subfolder is appended even though no base folder is stored, whereas the worklist folder
    // below stays empty when its base is missing.
    EXPECT_EQ(registry_.GetStorageSCUTempFolder(), "\\StorageSCU");
    EXPECT_EQ(registry_.GetZovuzWorklistFolder(), "");
}

TEST_F(RQRegistry, DisabledAnswersDefaultsButDeviceFlagsStillRead)
{
    // The stored values differ from the defaults, so it is visible whether an answer came from the
    // store.
    PutRegistryValue(kQuentar, "TouchPanel", RegistryValue::MakeDWord(1));
    PutRegistryValue(kQuentar, "ShowOstrelDevicesInQuentar", RegistryValue::MakeDWord(1));
    PutRegistryValue(kQuentar, "DisableOpenGLExtensionChecks", RegistryValue::MakeDWord(1));
    PutRegistryValue(kQuentar + "\\PostProcessing\\8BitConversion", "Gamma", RegistryValue::MakeString("2.5"));
    PutRegistryValue(kQuentar, "DrawingLineWidth3", RegistryValue::MakeDWord(9));
    PutRegistryValue(kQuentar + "\\PostProcessing\\8BitConversion", "LoadReconstructionsAs8Bit", RegistryValue::MakeDWord(0));
    // Read once while still enabled, to prove that the stored values are found before the switch
    // is thrown.
    EXPECT_TRUE(registry_.GetTouchPanel());
    EXPECT_EQ(registry_.GetDrawingLineWidth(3), 9);

    registry_.Disabled = true;
    EXPECT_FALSE(registry_.GetTouchPanel());
    EXPECT_TRUE(registry_.GetLoadReconstructionsAs8Bit());
    EXPECT_DOUBLE_EQ(registry_.GetThresholdOutputMultiplier(), 0.05);
    EXPECT_EQ(registry_.GetGamma(), -1.0);
    EXPECT_EQ(registry_.GetContrast(), -1);
    EXPECT_EQ(registry_.GetDrawingLineWidth(3), 3);
    EXPECT_EQ(registry_.GetDrawingLineWidth(7), 1);
    // Disabled, the log folder becomes the configuration folder, although an empty store gives an
    // empty text. The temp folder below changes the other way, from "\StorageSCU" to empty.
    EXPECT_EQ(registry_.GetLogFolder(), platform::System::ConfigFolder());
    EXPECT_EQ(registry_.GetStorageSCUTempFolder(), "");
    // These two flags ignore the switch and still come from the store.
    EXPECT_TRUE(registry_.GetShowOstrelDevicesInQuentar());
    EXPECT_TRUE(registry_.GetDisableOpenGLExtensionChecks());
    // Setters report failure while disabled; the missing key checked below proves that nothing was
    // written.
    EXPECT_FALSE(registry_.SetSendLengthToEndTag(true));
    EXPECT_FALSE(registry_.SetForcedLocalizationId(1031));
    EXPECT_FALSE(store_->KeyExists(RegistryRoot::LocalMachine, "Software\\Halvik\\VKT"));
}

TEST_F(RQRegistry, DrawingColorTable)
{
    // A colour needs the prefix 0x or 0X and eight hex digits, with a value that fits into 24
    // bits. So 0x01000000 is too large, "FF00" has no prefix, "0x00FF000" has seven digits and G
    // is no hex digit; all of these give the default 0xFF0000.
    const std::pair<const char*, int> cases[] = {
        {"0x0000FF00", 0x0000FF00}, {"0X0000ff00", 0x0000FF00}, {"0x01000000", 0xFF0000},
        {"FF00", 0xFF0000},         {"0x00FF000", 0xFF0000},    {"0x00GG0000", 0xFF0000},
    };
    for (const auto& [text, colour] : cases) {
        PutRegistryValue(kQuentar, "DefaultDrawingColor", RegistryValue::MakeString(text));
        EXPECT_EQ(registry_.GetDefaultDrawingColor(), colour) << text;
    }
    // The same colour as a number instead of a text is not accepted.
    PutRegistryValue(kQuentar, "DefaultDrawingColor", RegistryValue::MakeDWord(0xFF00));
    EXPECT_EQ(registry_.GetDefaultDrawingColor(), 0xFF0000);
}

TEST_F(RQRegistry, LineWidthsAndFloats)
{
    // The cast stores -2 as a large unsigned number. It must be read back as signed, or it would
    // pass for a huge width.
    for (int stored : {0, -2}) {
        PutRegistryValue(kQuentar, "DefaultDrawingLineWidth", RegistryValue::MakeDWord(static_cast<std::uint32_t>(stored)));
        EXPECT_EQ(registry_.GetDefaultDrawingLineWidth(), 1) << stored;
    }
    PutRegistryValue(kQuentar, "DrawingLineWidth2", RegistryValue::MakeDWord(0));
    EXPECT_EQ(registry_.GetDrawingLineWidth(2), 2);
    EXPECT_EQ(registry_.GetDrawingLineWidth(0), 1);

    const std::string key = kQuentar + "\\PostProcessing\\8BitConversion";
    // Both comma and point work as the decimal sign, whatever the locale of the text; a text that
    // is no number counts as missing.
    for (const auto& [text, value] : {std::pair<const char*, double>{"1,5", 1.5}, {"1.5", 1.5}, {"abc", -1.0}}) {
        PutRegistryValue(key, "Gamma", RegistryValue::MakeString(text));
        EXPECT_EQ(registry_.GetGamma(), value) << text;
    }
    // A value of the wrong type counts as missing.
    PutRegistryValue(key, "Contrast", RegistryValue::MakeString("5"));
    EXPECT_EQ(registry_.GetContrast(), -1);
    PutRegistryValue(key, "BaseOperation", RegistryValue::MakeDWord(5));
    EXPECT_EQ(registry_.GetBaseOperation(), "");
    // An expandable string is read like a plain one, unlike the number just before.
    PutRegistryValue(key, "BaseOperation", RegistryValue::MakeExpandString("window"));
    EXPECT_EQ(registry_.GetBaseOperation(), "window");
}

TEST_F(RQRegistry, SettersWriteTypedValues)
{
    EXPECT_TRUE(registry_.SetSendInitiatorNameTag("AE"));
    EXPECT_EQ(registry_.GetSendInitiatorNameTag(), "AE");
    EXPECT_TRUE(registry_.SetSendPriorityTagInResponse(true));
    EXPECT_TRUE(registry_.GetSendPriorityTagInResponse());
    EXPECT_TRUE(registry_.SetNormalizedThresholdUsedPreviously(0.25, -1.5));
    std::string text;
    // Read as raw text, because the stored form is the point here: the second argument ends up
    // under the "Output" name, as "-1.5".
    EXPECT_TRUE(registry_.ReadStringValue(RegistryRoot::LocalMachine, kQuentar + "\\PostProcessing",
                                          "NormalizedThresholdOutput_UsedPreviously", text));
    EXPECT_EQ(text, "-1.5");
    EXPECT_TRUE(registry_.SetForcedLocalizationId(1031));
    // The getter also looks at a separate switch value, so this round trip shows that the setter
    // leaves that in order as well.
    EXPECT_EQ(registry_.GetForcedLocalizationId(), 1031);
}

TEST_F(RQRegistry, ForcedLocalization)
{
    const std::string key = "Software\\Halvik\\VKT";
    // The switch holds 2, which does not turn the forced language on, so the stored id 1031 is
    // ignored.
    PutRegistryValue(key, "forcelocalization", RegistryValue::MakeDWord(2));
    PutRegistryValue(key, "forcedlocalizationid", RegistryValue::MakeDWord(1031));
    EXPECT_EQ(registry_.GetForcedLocalizationId(), 0);
    // Now the other half is missing: the switch is on but there is no id, and the answer is again
    // 0.
    store_->DeleteValue(RegistryRoot::LocalMachine, key, "forcedlocalizationid");
    PutRegistryValue(key, "forcelocalization", RegistryValue::MakeDWord(1));
    EXPECT_EQ(registry_.GetForcedLocalizationId(), 0);
}

TEST_F(RQRegistry, StorageAndWorklist)
{
    const std::string key = "Software\\Halvik\\Pelvane\\DICOM";
    PutRegistryValue(key + "\\StorageSCP", "TempFolderPath", RegistryValue::MakeString("D:\\Temp"));
    EXPECT_EQ(registry_.GetStorageSCUTempFolder(), "D:\\Temp\\StorageSCU");
    PutRegistryValue(key + "\\WorklistService", "ApplicationTitle", RegistryValue::MakeString("WL"));
    PutRegistryValue(key + "\\WorklistService", "Host", RegistryValue::MakeString("pacs"));
    // Stored as the unsigned form of -1, to be read back as a negative and therefore invalid port.
    PutRegistryValue(key + "\\WorklistService", "Port", RegistryValue::MakeDWord(static_cast<std::uint32_t>(-1)));
    std::string title, host;
    int port = 0;
    EXPECT_FALSE(registry_.GetWorklistService(title, host, port));
    // The title is handed over even though the call failed, so callers must go by the result and
    // not by filled outputs.
    EXPECT_EQ(title, "WL");
    PutRegistryValue(key + "\\WorklistService", "Port", RegistryValue::MakeDWord(104));
    EXPECT_TRUE(registry_.GetWorklistService(title, host, port));
    EXPECT_EQ(port, 104);
}

TEST_F(RQRegistry, CurrentUserAndClasses)
{
    // This setting lives under the current user, not under the local machine like those written by
    // the fixture's helper.
    store_->WriteValue(RegistryRoot::CurrentUser, "Software\\Ilexis AB\\Zovuz\\Settings", "Zovuz Data Node",
                       RegistryValue::MakeString("C:\\Zovuz"));
    EXPECT_EQ(registry_.GetZovuzWorklistFolder(), "C:\\Zovuz\\WorkList");
    // The lookup takes two steps: the default value of ".d32" names a class, and the default value
    // of that class is the description.
    store_->WriteValue(RegistryRoot::ClassesRoot, ".d32", "", RegistryValue::MakeString("Quentar.Image"));
    store_->WriteValue(RegistryRoot::ClassesRoot, "Quentar.Image", "", RegistryValue::MakeString("Native image"));
    // Asked in upper case while the key was stored in lower case.
    EXPECT_EQ(registry_.GetFileTypeDescription(".D32"), "Native image");
    EXPECT_EQ(registry_.GetFileTypeDescription(".png"), "");
}

TEST_F(RQRegistry, NetworkAdapterValues)
{
    const std::string id = "{ABC}";
    const std::string interfaces = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + id;
    // Holds an entry beforehand, so the failed read is seen to clear it.
    std::vector<std::string> list{"x"};
    EXPECT_FALSE(registry_.GetAdapterNameServers(id, list));
    EXPECT_TRUE(list.empty());
    // Blanks and commas both separate servers. An empty text is a successful read with no servers,
    // unlike the missing value above, which returns false.
    for (const auto& [text, expected] :
         {std::pair<const char*, std::vector<std::string>>{"1.1.1.1 8.8.8.8", {"1.1.1.1", "8.8.8.8"}},
          {"1.1.1.1,8.8.8.8", {"1.1.1.1", "8.8.8.8"}},
          {"", {}}}) {
        PutRegistryValue(interfaces, "NameServer", RegistryValue::MakeString(text));
        EXPECT_TRUE(registry_.GetAdapterNameServers(id, list)) << text;
        EXPECT_EQ(list, expected) << text;
    }
    // A plain string is not taken for a list of one address; the value has to be a multi-string.
    PutRegistryValue(interfaces, "IPAddress", RegistryValue::MakeString("10.0.0.2"));
    EXPECT_FALSE(registry_.GetAdapterIPAddresses(id, list));
    PutRegistryValue(interfaces, "IPAddress", RegistryValue::MakeMultiString({"10.0.0.2", "10.0.0.3", "", "10.0.0.9"}));
    EXPECT_TRUE(registry_.GetAdapterIPAddresses(id, list));
    EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    // Starts as true to show that a missing value also resets the output.
    bool enabled = true;
    EXPECT_FALSE(registry_.GetAdapterDhcpEnabled(id, enabled));
    EXPECT_FALSE(enabled);
    PutRegistryValue(interfaces, "EnableDHCP", RegistryValue::MakeDWord(1));
    EXPECT_TRUE(registry_.GetAdapterDhcpEnabled(id, enabled));
    EXPECT_TRUE(enabled);

    const std::string cls = "SYSTEM\\CurrentControlSet\\Control\\Class\\{Net}\\0001";
    // Lower case against the id "{ABC}": the instance id is compared without regard to case.
    PutRegistryValue(cls, "NetCfgInstanceId", RegistryValue::MakeString("{abc}"));
    PutRegistryValue(cls, "DriverDesc", RegistryValue::MakeString("  Ethernet Adapter "));
    std::string description;
    EXPECT_TRUE(registry_.GetAdapterDescription(id, description));
    // Blanks around the stored driver text are removed.
    EXPECT_EQ(description, "Ethernet Adapter");
    EXPECT_FALSE(registry_.GetAdapterDescription("{other}", description));
}

// The antialiasing text is kept between reads: every change of the store,
// another store, the disabled mode and the brand's key are seen at once.
TEST_F(RQRegistry, AntialiasingFollowsEveryChange)
{
    const std::string key = kQuentar + "\\DisplaySettings";
    const std::string requantKey = "Software\\Ostrelle Dental\\Requant\\DisplaySettings";
    auto other = std::make_shared<platform::MemoryRegistry>();
    other->WriteValue(RegistryRoot::LocalMachine, key, "Antialiasing", RegistryValue::MakeString("kernel"));
    // Uses the same brand and key path on a different store, so text kept by path alone would mix
    // "kernel" up with "off".
    TRQRegistry onOther(true, other);
    TRQRegistry requant(false, store_);
    EXPECT_EQ(registry_.GetAntialiasing(), "");
    PutRegistryValue(key, "Antialiasing", RegistryValue::MakeString("off"));
    EXPECT_EQ(registry_.GetAntialiasing(), "off");
    // Nothing has changed since the previous read, so this is where the kept text may be used.
    EXPECT_EQ(registry_.GetAntialiasing(), "off");
    EXPECT_EQ(onOther.GetAntialiasing(), "kernel");
    // Reading through the other registry in between must not leave its text behind for this one.
    EXPECT_EQ(registry_.GetAntialiasing(), "off");
    EXPECT_EQ(requant.GetAntialiasing(), "");
    PutRegistryValue(requantKey, "Antialiasing", RegistryValue::MakeString("kernel"));
    EXPECT_EQ(requant.GetAntialiasing(), "kernel");
    EXPECT_EQ(registry_.GetAntialiasing(), "off");
    // Value names ignore case, so this overwrites "Antialiasing" instead of adding a second value.
    // The blanks stay, as this getter does not trim.
    PutRegistryValue(key, "antialiasing", RegistryValue::MakeString(" kernel "));
    EXPECT_EQ(registry_.GetAntialiasing(), " kernel ");
    // The switch changes no stored value, so watching the store alone would not notice it; the
    // same holds when it is turned back.
    registry_.Disabled = true;
    EXPECT_EQ(registry_.GetAntialiasing(), "");
    registry_.Disabled = false;
    EXPECT_EQ(registry_.GetAntialiasing(), " kernel ");
    // Deleting is a change as well and must drop the kept text.
    store_->DeleteValue(RegistryRoot::LocalMachine, key, "Antialiasing");
    EXPECT_EQ(registry_.GetAntialiasing(), "");
    // Another thread keeps its own reading, and sees the same.
    PutRegistryValue(key, "Antialiasing", RegistryValue::MakeString("off"));
    std::string there;
    std::thread reader([&] { there = registry_.GetAntialiasing(); });
    // The join comes before the result is read, as the string is shared without a lock.
    reader.join();
    EXPECT_EQ(there, "off");
    EXPECT_EQ(registry_.GetAntialiasing(), "off");
}

}  // namespace
