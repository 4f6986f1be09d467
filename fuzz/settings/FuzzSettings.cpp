// libFuzzer harness of the settings stores kept in XML files: the section and
// key store (typed values, window and toolbar placements, which are fitted to
// the screen) and the registry file. The input is written as both files; the
// stores read their values, change one and write the file back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Registry.h"
#include "settings/IniWrapper.h"
#include "settings/RQRegistry.h"

#include "d32/LoaderFuzz.h"

namespace {

// Made once per process and then reused. The process ID keeps fuzzers running side by side from
// overwriting each other's files; an unset or empty TMPDIR falls back to /tmp.
const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_settingsfuzz_" + std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void MakeSeeds(const std::string& folder)
{
    // The element names must match what ReadSettings asks for, such as Name, Count and Colour
    // under Settings and Main. The values include a negative position, a decimal comma, a
    // hexadecimal number and a non-ASCII letter.
    loaderfuzz::WriteSeed(folder, "settings.xml",
                          "<Settings><Main><FormLeft>100</FormLeft><FormTop>50</FormTop><FormWidth>800</FormWidth>"
                          "<FormHeight>600</FormHeight><FormMaximized>1</FormMaximized><BarDocking>1</BarDocking>"
                          "<BarDockPos>3</BarDockPos><BarDockRow>0</BarDockRow><BarFloatLeft>-20</BarFloatLeft>"
                          "<BarFloatTop>30</BarFloatTop><BarFloatWidth>200</BarFloatWidth><BarFloatHeight>40"
                          "</BarFloatHeight><BarVisible>1</BarVisible><Name>caf\xC3\xA9</Name><Count>7</Count>"
                          "<Zoom>1,5</Zoom><Price>12.3400</Price><Colour>0x00FF00FF</Colour></Main></Settings>");
    // A registry file as the store writes it.
    const std::string path = folder + "/registry.tmp";
    {
        // The block ends the store's life before its file is read back below. The four values
        // cover four value types and all three roots used by ReadRegistry.
        platform::FileRegistry registry(path);
        registry.WriteValue(platform::RegistryRoot::CurrentUser, "Software\\Quentar\\Viewer", "Language",
                            platform::RegistryValue::MakeString("en"));
        registry.WriteValue(platform::RegistryRoot::LocalMachine, "Software\\Quentar\\Viewer", "TouchPanel",
                            platform::RegistryValue::MakeDWord(1));
        registry.WriteValue(platform::RegistryRoot::CurrentUser, "Software\\Quentar\\Paths", "Folders",
                            platform::RegistryValue::MakeMultiString({"/a", "/b"}));
        registry.WriteValue(platform::RegistryRoot::ClassesRoot, ".d32", "",
                            platform::RegistryValue::MakeExpandString("%HOME%/x"));
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Only the copy written as registry.xml is to stay in the seed folder.
    std::filesystem::remove(path);
    loaderfuzz::WriteSeed(folder, "registry.xml", text);
}

// Reads one value through each typed reader; the results are not compared with anything, as only
// the parsing and conversion of the input matter.
void ReadSettings(const std::string& file)
{
    TRQXmlIniWrapper store;
    // A section is addressed by the file's path followed by the element names, joined by
    // backslashes.
    const std::string section = file + "\\Settings\\Main";
    TRQSizeInfo placement;
    store.ReadSizeInfo(section, "Form", placement, TRQSizeInfo{10, 10, 300, 200, false});
    TRQToolbarSizeInfo bar;
    store.ReadToolbarSizeInfo(section, "Bar", bar, TRQToolbarSizeInfo{});
    std::string text;
    store.ReadString(section, "Name", text, "");
    int number = 0;
    store.ReadInteger(section, "Count", number, 0);
    store.ReadHexInteger(section, "Colour", number, 0);
    bool flag = false;
    store.ReadBool(section, "FormMaximized", flag, false);
    double zoom = 0;
    store.ReadFloat(section, "Zoom", zoom, 1.0);
    std::int64_t price = 0;
    store.ReadCurrency(section, "Price", price, 0);
    // Comes last, so that the reads above see the input as it was given. What is written is the
    // placement obtained from the first read, not the fixed default.
    store.WriteSizeInfo(section, "Form", placement);
}

// Walks two levels below Software with key names taken from the input, so lookups also run on
// names no caller would choose. With the seed, Quentar and then Viewer lead to the value "en"
// under the current user.
void ReadRegistry(const std::string& file)
{
    auto registry = std::make_shared<platform::FileRegistry>(file);
    for (auto root : {platform::RegistryRoot::ClassesRoot, platform::RegistryRoot::CurrentUser,
                      platform::RegistryRoot::LocalMachine})
        for (const std::string& key : registry->SubKeyNames(root, "Software"))
            for (const std::string& sub : registry->SubKeyNames(root, "Software\\" + key))
                (void)registry->ReadValue(root, "Software\\" + key + "\\" + sub, "Language");
    // Shares the store that was just walked, so the typed access works on the same loaded data.
    TRQRegistry settings(true, registry);
    std::string text;
    settings.ReadStringValue(platform::RegistryRoot::CurrentUser, settings.GetRootKeyPath(0), "Language", text);
    (void)settings.GetTouchPanel();
    // Changes the store only after the reads, so the XML built next holds the input's keys
    // together with a new one.
    registry->WriteValue(platform::RegistryRoot::CurrentUser, "Software\\Fuzz", "Seen",
                         platform::RegistryValue::MakeDWord(1));
    // The volatile variable gives the serialised text a use.
    volatile std::size_t sink = registry->ToXml().size();
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string settings = Folder() + "/settings.xml";
    const std::string registry = Folder() + "/registry.xml";
    // Both files are rewritten for each input, so nothing an earlier run wrote back carries over.
    // The same bytes go to both stores, so a seed for one is also a document of unexpected
    // structure for the other.
    if (!loaderfuzz::WriteBytes(settings, data, size) || !loaderfuzz::WriteBytes(registry, data, size)) return 0;
    try {
        ReadSettings(settings);
    } catch (const std::exception&) {
    }
    // A separate block, so an exception from the settings store does not skip the registry. Only
    // std::exception counts as an ordinary refusal of the input; anything else thrown ends the
    // run.
    try {
        ReadRegistry(registry);
    } catch (const std::exception&) {
    }
    // Keeps a file of this name from lasting into the next input. Removing one that does not exist
    // is no error.
    std::filesystem::remove(registry + ".bad");
    return 0;
}
