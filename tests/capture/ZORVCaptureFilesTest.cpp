// The ZORV source's library files (the library's folder and its INI file,
// the temporary capture folder's free space), the Zenta M adapter address,
// the device status report and the library's error texts, over the
// simulated library.

#include "SourceFixtureQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>

#include "capture/ZORVCapture.h"
#include "coretal/MessageSink.h"

namespace fs = std::filesystem;

namespace {

// Runs a ZORV source over a simulated library, with files in a temporary program folder that is
// made anew for each fixture test. A test first writes Zorv.ini where it needs one and then calls
// Make, because the source checks and completes the file while it is constructed. Messages from
// construction land in Sink; later ones come through OnError and are sorted into shown and logs.
// Calls posted to the source wait in Queue until the test runs them, which lets a test look at the
// states in between. The last test checks the library's name and error texts without a source.
const char* const kZorvFullIni =
    "[General]\r\nBasePath=C:\\Program\\Zorv\\\r\nTempImagePath=C:\\Program\\CaptureTemp\\\r\n"
    "[Devices]\r\n1=USB\r\n2=NONE\r\n3=NONE\r\n5=NONE\r\n6=NONE\r\n7=NONE\r\n8=NONE\r\n9=NONE\r\n10=NONE\r\n"
    "11=NONE\r\n12=NONE\r\n13=NONE\r\n14=NONE\r\n16=USB\r\n17=NONE\r\n18=USB\r\n19=NONE\r\n";

// Gives the file's bytes unchanged; a file that can't be opened reads as empty text.
std::string ZorvFilesRead(const fs::path& path)
{
    // Binary mode keeps the line ends as they are, so a comparison shows whether the source
    // rewrote the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The folder must already exist, and the stream is closed on return, so a
// source made next reads the full text.
void ZorvFilesWrite(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A program folder with the library's folder "Zorv/" in it; the source is
// made over the simulated library with its messages waiting in Queue.
struct CZorvFilesFixture : ::testing::Test, CSourceFixtureQueue {
    void SetUp() override
    {
        // The process id and the test's name keep runs and tests that go on at the same time out
        // of each other's folders.
        Root = fs::temp_directory_path() /
               ("ql_zorvfiles_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root / "Zorv");
        fs::create_directories(Root / "Gain");
        // Only the path is set; the file doesn't exist until a test writes it.
        Ini = Root / "Zorv" / "Zorv.ini";
    }
    void TearDown() override
    {
        // The source goes first, while its folder and the fixture members its callbacks use are
        // still there. The library belongs to it, so the library pointer is stale from here on.
        source.reset();
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    // Makes the source; the messages shown while it is made reach Sink.
    void Make(TRQZORVFiles files, bool withLibrary = true)
    {
        std::unique_ptr<CSimulatedZorvLibrary> made;
        if (withLibrary) {
            made = std::make_unique<CSimulatedZorvLibrary>();
        }
        // Kept before ownership passes to the source, so tests can change the simulated devices
        // later; null when the source is made without a library.
        library = made.get();
        // Covers the construction only: OnError can't be set before the source exists, and the
        // sink is taken away again when Make returns.
        CScopedMessageSink scoped(&Sink);
        // An assignment would destroy the previous source only after the new one is built, which
        // is why looping tests reset source before they call Make again.
        source = std::make_unique<TRQZORVCapture>(
            std::move(made), (Root / "Gain").string() + "/", TRQZORVUtils(true, true),
            [this](std::function<void()> call) { Queue.push_back(std::move(call)); }, files);
        // Silent messages are those meant for the log alone. The types of both sorts are gathered
        // in one list, in the order they came.
        source->OnError = [this](TRQImageCaptureSource*, TRQError& e) {
            (e.ErrorMessage.Silent ? logs : shown).push_back(e.ErrorMessage.Message);
            types.push_back(e.ErrorMessage.Type);
        };
    }
    // Names the library's folder with its closing slash and leaves the other settings at their
    // defaults. Make({}) instead configures no folder, and then no INI file is needed.
    TRQZORVFiles Files() const
    {
        TRQZORVFiles files;
        files.LibraryFolder = (Root / "Zorv").string() + "/";
        return files;
    }
    // Make doesn't clear Sink, so a test that makes several sources has to clear it in between to
    // see the messages of the last one.
    std::vector<std::string> ShownWhileMade() const
    {
        std::vector<std::string> texts;
        for (const auto& m : Sink.GetMessages()) {
            texts.push_back(m.Text);
        }
        return texts;
    }
    fs::path Root, Ini;
    CRecordingMessageSink Sink;
    // Not owned: valid only while source lives, and replaced by each Make.
    CSimulatedZorvLibrary* library = nullptr;
    std::unique_ptr<TRQZORVCapture> source;
    std::vector<std::uint8_t> types;
};

TEST_F(CZorvFilesFixture, AMissingLibraryOrLibraryFolderOrIniFileLeavesTheSourceNotInitialized)
{
    // The folder setting decides what is checked. Without it the files are ignored: a present
    // library is enough and a missing one is passed over silently. With it, a missing library
    // gives the same text as a missing folder, even if the folder is there, and the INI file is
    // asked for only after both.
    struct {
        const char* Name;
        bool Library;
        bool ConfigureFolder;
        bool FolderExists;
        bool IniExists;
        bool Initialized;
        std::vector<std::string> Shown;
    } cases[] = {
        {"no library, no folder configured", false, false, true, true, false, {}},
        {"no library, folder configured", false, true, true, true, false, {"ZORV does not exist."}},
        {"folder missing", true, true, false, false, false, {"ZORV does not exist."}},
        {"ini file missing", true, true, true, false, false, {"ZORV's ini file does not exist."}},
        {"complete ini file", true, true, true, true, true, {}},
        {"library keeps no files", true, false, true, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        source.reset();
        Sink.Clear();
        std::error_code ec;
        // SetUp and the previous case leave the folder behind, so it is removed and rebuilt from
        // the case's own flags.
        fs::remove_all(Root / "Zorv", ec);
        if (c.FolderExists) {
            fs::create_directories(Root / "Zorv");
        }
        if (c.IniExists) {
            ZorvFilesWrite(Ini, kZorvFullIni);
        }
        TRQZORVFiles files = Files();
        if (!c.ConfigureFolder) {
            files.LibraryFolder.clear();
        }
        Make(files, c.Library);
        EXPECT_EQ(source->IsInitialized(), c.Initialized);
        EXPECT_EQ(ShownWhileMade(), c.Shown);
        if (c.IniExists) {
            EXPECT_EQ(ZorvFilesRead(Ini), kZorvFullIni);  // a complete file is left as it is
        }
    }
}

TEST_F(CZorvFilesFixture, DevicesMissingFromTheIniFileAreAddedAsNone)
{
    // Two devices and a base path are given, so the test can tell added entries from ones that
    // must survive the fix.
    ZorvFilesWrite(Ini, "[General]\r\nBasePath=C:\\Zorv\\\r\n[Devices]\r\n1=USB\r\n16=USB\r\n");
    Make(Files());
    EXPECT_TRUE(source->IsInitialized());
    EXPECT_EQ(ShownWhileMade(),
              (std::vector<std::string>{"Devices missing from ZORV's ini file. File was automatically fixed."}));
    CZorvIniFile ini;
    // Read back from disk with a separate object, which shows that the fix was written and not
    // just held in memory.
    ASSERT_TRUE(ini.Load(Ini.string()));
    EXPECT_EQ(ini.Value("General", "BasePath"), "C:\\Zorv\\");
    EXPECT_EQ(ini.Value("Devices", "1"), "USB");
    EXPECT_EQ(ini.Value("Devices", "16"), "USB");
    // With 1 and 16 from the file, these fifteen make up the seventeen device numbers of the
    // complete INI file above.
    for (int type : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19}) {
        EXPECT_EQ(ini.Value("Devices", std::to_string(type)), "NONE") << type;
    }
    // The numbers 4 and 15 are gaps in the device list, so the fix must not fill them in.
    EXPECT_FALSE(ini.HasKey("Devices", "4"));
    EXPECT_FALSE(ini.HasKey("Devices", "15"));
    // Fixed once, the file needs no second fix.
    const std::string fixed = ZorvFilesRead(Ini);
    // Runs the same check again on the finished source: it succeeds, shows nothing and leaves each
    // byte as it was.
    EXPECT_TRUE(source->ValidateIniFile());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ZorvFilesRead(Ini), fixed);
}

// The settings file was read whole whatever its size, and then written
// back. One of 1 MB is read; one byte more is refused with its cause, the
// source is not initialized and the file is left as it is.
TEST_F(CZorvFilesFixture, AnIniFileOverTheLimitIsRefusedWithItsCauseAndLeftAsItIs)
{
    const std::string head = "[General]\r\nTempImagePath=/var/tmp/zorv\r\n[Devices]\r\n1=USB\r\n";
    // The two sizes on either side of the limit: the limit itself is still accepted, one byte more
    // is not.
    for (const std::uint64_t size : {kMaxZorvIniFileBytes, kMaxZorvIniFileBytes + 1}) {
        SCOPED_TRACE(size);
        source.reset();
        Sink.Clear();
        // Padded with comment lines of 63 characters and their line ends.
        std::string text = head;
        // A padding line takes 1 + 62 + 2 = 65 bytes, so the loop stops with 0 to 64 bytes still
        // to fill.
        while (text.size() + 65 <= size) {
            text += ";" + std::string(62, '-') + "\r\n";
        }
        // Fills the rest with semicolons, an unfinished comment line, so the file has exactly the
        // size wanted and its settings stay as they were.
        text += std::string(static_cast<std::size_t>(size) - text.size(), ';');
        ZorvFilesWrite(Ini, text);
        // Starts as true so that the accepted size proves that Load also resets the flag, not just
        // sets it.
        bool tooLarge = true;
        CZorvIniFile ini;
        EXPECT_EQ(ini.Load(Ini.string(), &tooLarge), size <= kMaxZorvIniFileBytes);
        EXPECT_EQ(tooLarge, size > kMaxZorvIniFileBytes);
        Make(Files());
        if (size <= kMaxZorvIniFileBytes) {
            EXPECT_EQ(ini.Value("Devices", "1"), "USB");
            EXPECT_TRUE(source->IsInitialized());
            // The file gives the folder without a closing slash; the source adds it.
            EXPECT_EQ(source->GetCaptureTempFolder(), "/var/tmp/zorv/");
        } else {
            EXPECT_FALSE(source->IsInitialized());
            EXPECT_EQ(ShownWhileMade(),
                      (std::vector<std::string>{"ZORV's ini file is larger than 1 MB and was not read."}));
            // The refused file must not be written back, since the source has not read it and
            // would lose its content.
            EXPECT_EQ(ZorvFilesRead(Ini), text);
        }
    }
}

TEST_F(CZorvFilesFixture, AnIniFileThatCannotBeWrittenIsReported)
{
    // A file of the kernel's that reads as text and refuses every write,
    // whoever runs the test.
    if (!fs::is_regular_file("/proc/version")) {
        GTEST_SKIP() << "no /proc/version";
    }
    // Reading and writing both follow the link. The text behind it has no device entries, so the
    // source wants to add them and fails when it writes.
    fs::create_symlink("/proc/version", Ini);
    Make(Files());
    // A fix that can't be saved is reported but doesn't stop the source, unlike a missing or
    // oversized file.
    EXPECT_TRUE(source->IsInitialized());
    EXPECT_EQ(ShownWhileMade(),
              (std::vector<std::string>{"Devices missing from ZORV's ini file. File could not be automatically fixed."}));
}

TEST_F(CZorvFilesFixture, TheTemporaryCaptureFolderComesFromTheIniFile)
{
    const std::string beside = (Root / "CaptureTemp").string() + "/";
    // A relative folder is taken from the parent of the library's folder, and backslashes become
    // slashes: Other\Temp gives Root/Other/Temp/. An absolute path is kept, and without an entry
    // the folder is CaptureTemp beside the library's.
    struct {
        const char* Line;
        std::string Folder;
    } cases[] = {
        {"", beside},
        {"TempImagePath=CaptureTemp\\", beside},
        {"TempImagePath=Other\\Temp", (Root / "Other" / "Temp").string() + "/"},
        {"TempImagePath=/var/tmp/zorv", "/var/tmp/zorv/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        source.reset();
        // Puts the case's line into a new General section and appends the complete device list, so
        // the file needs no fix and just the folder varies.
        ZorvFilesWrite(Ini, std::string("[General]\r\n") + c.Line + "\r\n" +
                                std::string(kZorvFullIni).substr(std::string(kZorvFullIni).find("[Devices]")));
        Make(Files());
        EXPECT_EQ(source->GetCaptureTempFolder(), c.Folder);
    }
}

TEST_F(CZorvFilesFixture, ACaptureStartWarnsOfLowFreeSpaceInTheTemporaryCaptureFolderAndGoesOn)
{
    const std::string warning = "Free space in temporary capture directory is below warning limit.";
    fs::create_directories(Root / "CaptureTemp");
    ZorvFilesWrite(Ini, kZorvFullIni);
    struct {
        // The largest limit, about 4 PiB, is above the free space of an ordinary disk, so the
        // warning is due; no free space can be below a limit of 0.
        std::uint32_t LimitMiB;
        bool Warned;
    } cases[] = {{std::numeric_limits<std::uint32_t>::max(), true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LimitMiB);
        source.reset();
        // shown belongs to the fixture and outlives the source, so the warning of the first case
        // would otherwise be counted in the second.
        shown.clear();
        // The INI file names a folder of another machine; this one is beside
        // the library's folder.
        ZorvFilesWrite(Ini, std::string("[General]\r\n") +
                                std::string(kZorvFullIni).substr(std::string(kZorvFullIni).find("[Devices]")));
        TRQZORVFiles files = Files();
        files.TempSpaceWarningMiB = c.LimitMiB;
        Make(files);
        ASSERT_TRUE(source->IsInitialized());
        // The start succeeds in both cases, as low space is only a warning; the count below also
        // makes sure that it is given once per start.
        EXPECT_TRUE(source->StartCapture(4));
        EXPECT_TRUE(source->IsCapturing(4));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), warning), c.Warned ? 1 : 0);
    }
}

// The simulated library with both Zenta M adapters attached.
void ZorvAttachZentaM(CSimulatedZorvLibrary& library)
{
    CSimulatedZorvLibrary::sDevice adapter;
    adapter.Width = 1100;
    adapter.Height = 1500;
    library.Devices[11] = adapter;
    library.Devices[12] = adapter;
}

TEST_F(CZorvFilesFixture, TheZentaMAdapterAddress)
{
    const std::string op = "UpdateZentaMAdapterIPAddress";
    Make({});
    // Without Zenta M devices.
    EXPECT_FALSE(source->UpdateZentaMAdapterIPAddress("10.0.0.5"));
    // Nothing to address is a refusal that goes to the log; the simulated library has no Zenta M
    // adapters until they are attached below.
    EXPECT_TRUE(Logged("IP address could not be set. No Zenta M devices installed."));
    ZorvAttachZentaM(*library);
    struct {
        const char* Name;
        std::string Address;
        std::int32_t Refusal;   // the large adapter's refusal code
        int CapturingKind;      // -1: none
        bool Result;
        std::string Log;
        std::string SmallAfter, LargeAfter;
    } cases[] = {
        {"new address", "10.0.0.5", 0, -1, true, "IP address was set successfully (10.0.0.5).", "10.0.0.5",
         "10.0.0.5"},
        {"same address", "10.0.0.5", 0, -1, true,
         "No need to change IP address (10.0.0.5). Current setting is the same as the previous setting.", "10.0.0.5",
         "10.0.0.5"},
        {"same address written otherwise", " 10.0.00.5 ", 0, -1, true,
         "No need to change IP address (10.0.0.5). Current setting is the same as the previous setting.", "10.0.0.5",
         "10.0.0.5"},
        {"refused by the library", "192.168.1.20", 6, -1, false,
         "IP address could not be set. Error occurred in ZORV.", "192.168.1.20", "10.0.0.5"},
        {"while capturing", "172.16.0.1", 0, 3, false, "IP address was not updated. Capturing is already actived.",
         "192.168.1.20", "10.0.0.5"},
        {"not an address", "10.0.0.5; reboot", 0, -1, false,
         "IP address could not be set. Invalid address (10.0.0.5; reboot).", "192.168.1.20", "10.0.0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases two and three expect the same line, so a log kept from the second would let the
        // third pass without its own.
        logs.clear();
        // Set in each case, also to 0, so that the refusal of the fourth doesn't carry over.
        library->Devices[12].AdapterAddressError = c.Refusal;
        if (c.CapturingKind >= 0) {
            // A running capture, even of this other kind, has to block the change; it is ended
            // again below so that the next case meets an idle source.
            ASSERT_TRUE(source->StartCapture(c.CapturingKind));
        }
        EXPECT_EQ(source->UpdateZentaMAdapterIPAddress(c.Address), c.Result);
        EXPECT_TRUE(Logged(c.Log));
        EXPECT_EQ(library->Devices[11].AdapterIPAddress, c.SmallAfter);
        EXPECT_EQ(library->Devices[12].AdapterIPAddress, c.LargeAfter);
        if (c.CapturingKind >= 0) {
            ASSERT_TRUE(source->EndCapture(c.CapturingKind));
        }
    }
}

// The report's lines.
std::vector<std::string> ZorvReportLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', start)) {
        lines.push_back(report.substr(start, at - start));
        start = at + 1;
    }
    // Text after the last line feed still counts as a line.
    if (start < report.size()) {
        lines.push_back(report.substr(start));
    }
    return lines;
}

TEST_F(CZorvFilesFixture, TheDeviceStatusReportFollowsTheCapture)
{
    Make({});
    library->Devices[1].HardwareId = "ZN-0042";
    // Asks for a new report at each call, so it shows the state at that moment. A report without
    // lines would make at(0) throw and fail the test.
    const auto state = [this] { return ZorvReportLines(source->GetDeviceStatusReport(1)).at(0); };
    EXPECT_EQ(state(), "DEVICE STATUS: Standby");
    ASSERT_TRUE(source->StartCapture(1));
    EXPECT_EQ(state(), "DEVICE STATUS: Waiting for capture start");
    // The report of each enabled device is logged.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& line) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the entry begins with these three lines.
        return line.rfind("DEVICE STATUS: Waiting for capture start\nDEV: ZENTA\nHWID: ZN-0042\n", 0) == 0;
    }));
    // Until the queue is run, the library's ready message is still waiting in it, which is why the
    // state before was waiting for the start.
    RunQueue();  // the library reports the sensor ready
    EXPECT_EQ(state(), "DEVICE STATUS: Capture enabled");
    // Handed to the source directly and not through the queue, to hold it in the state between the
    // start of an exposure and its image.
    source->ProcessMessage({ZORV_MSG_START_CAPTURE, 1, 0});
    EXPECT_EQ(state(), "DEVICE STATUS: Active");
    // The exposure only queues its messages; the state changes when they are run.
    ASSERT_TRUE(library->Expose(1));
    RunQueue();  // the image arrives: ready for the next one
    EXPECT_EQ(state(), "DEVICE STATUS: Capture enabled");
    ASSERT_TRUE(source->EndCapture(1));
    EXPECT_EQ(state(), "DEVICE STATUS: Standby");
}

TEST_F(CZorvFilesFixture, TheDeviceStatusReportOfEachFamily)
{
    Make({});
    ZorvAttachZentaM(*library);
    // The version holds its two numbers in the upper and lower 16 bits: 3 and 4, which with the
    // build give 3.4.211. Zenta's firmware is split the same way, into 1.4.
    library->Version = 0x00030004u;
    library->Build = 211;
    // Split differently from the library's version: the top byte is 2, the next 5, and the lower
    // half 9, reported as 2.5.9.
    library->DriverVersion = 0x02050009u;
    auto& zenta = library->Devices[1];
    zenta.HardwareId = "ZN-0042";
    zenta.FirmwareVersion = 0x00010004u;
    // The values are in the order of the report's battery lines: wear since the last refresh,
    // total wear, voltage, charge current and temperature.
    zenta.BatteryReport = {120, 900, 3700, 15, 31};
    library->Devices[16].HardwareId = "FX-7";
    library->Devices[12].HardwareId = "ZML-3";
    // A gain file named by the device is reported as it stands. Devices 11, 16 and 18 name none,
    // so their reports carry the message of the failed search in the gain folder instead.
    library->Devices[12].GainFileName = "C:\\Gain\\ZML-3.gf";
    // In the report these become the WLAN mode, a battery charge of 3900 mV and the remark Low.
    library->Devices[12].SensorInfo = {1, 3900, 2};
    const std::string gainFolder = (Root / "Gain").string() + "/";
    struct {
        int Type;
        std::vector<std::string> Lines;
    } cases[] = {
        {1,
         {"DEVICE STATUS: Standby", "DEV: ZENTA", "HWID: ZN-0042", "GAIN FILE: Unavailable", "VERSION INFO:",
          "Driver version 2.5.9", "Zorv version 3.4.211", "Zenta version 1.4", "BATTERY INFO:",
          "Wear after last refresh [As]: 120", "Total wear [As]: 900", "Voltage [mV]: 3700",
          "Charge current [mA]: 15", "Temperature [°C]: 31"}},
        {16,
         {"DEVICE STATUS: Standby", "DEV: FLARIX (small)", "HWID: FX-7",
          "GAIN FILE: Small Flarix: Could not find gain file for \"FX-7\" from path \"" + gainFolder + "\".",
          "VERSION INFO:", "Driver version 2.5.9", "Zorv version 3.4.211"}},
        {12,
         {"DEVICE STATUS: Standby", "DEV: ZENTA M, large", "HWID: ZML-3", "GAIN FILE: C:\\Gain\\ZML-3.gf",
          "VERSION INFO:", "Driver version 2.5.9", "Zorv version 3.4.211", "SENSOR INFO:",
          "Communication mode: WLAN", "Battery charge [mV]: 3900 (Low)"}},
        {11,
         {"DEVICE STATUS: Standby", "DEV: ZENTA M, small", "HWID: Unavailable",
          "GAIN FILE: Small Zenta M: Could not find gain file for \"\" from path \"" + gainFolder + "\".",
          "VERSION INFO:", "Driver version 2.5.9", "Zorv version 3.4.211", "SENSOR INFO:", "Sensor not available"}},
        {18,
         {"DEVICE STATUS: Standby", "DEV: PELVANE Pilo (small)", "HWID: Unavailable",
          "GAIN FILE: Small Pilo: Could not find gain file for \"\" from path \"" + gainFolder + "\".",
          "VERSION INFO:", "Driver version 2.5.9", "Zorv version 3.4.211", "SENSOR INFO:", "PELVANE Pilo sensor"}},
        // Not attached, and no device at all.
        {19, {}},
        {4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(ZorvReportLines(source->GetDeviceStatusReport(c.Type)), c.Lines);
    }
    // Counted after all the reports, including those for devices that aren't there, so a value
    // left unfreed on one of those paths would show here too.
    EXPECT_EQ(library->LiveValues, 0);  // every value read was freed
}

TEST_F(CZorvFilesFixture, AFailedEnableShowsTheLibrarysErrorText)
{
    Make({});
    const std::string none = "Image capturing could not be started. No working devices were found.";
    // A code with a text gives two messages, the library's text first and then the general one
    // that no device works. Code 9 has no text of its own, so only the general one is shown.
    struct {
        std::int32_t Code;
        std::vector<std::string> Shown;
    } cases[] = {
        {kZorvErrorNotInitialized, {"ZORV error: Application error. Zorv has not been initialized.", none}},
        {kZorvErrorZentaImageMode, {"ZORV error: Device error. Failed to set Zenta to image mode.", none}},
        {kZorvErrorHardwareResponse, {"ZORV error: Small Flarix: Unexpected camera hardware responce after exposure.",
                                      none}},
        {9, {none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        shown.clear();
        // Kind 4 runs on device 16 here, so refusing to enable that one device leaves the capture
        // with none to work with.
        library->Devices[16].EnableError = c.Code;
        EXPECT_FALSE(source->StartCapture(4));
        EXPECT_EQ(shown, c.Shown);
    }
}

TEST(ZorvLibraryTexts, DeviceNamesAndErrorTexts)
{
    // Besides the named types it asks for 4, a gap in the numbering, and 20, one past the last.
    // Both must give an empty text and not null, which EXPECT_STREQ tells apart.
    struct {
        int Type;
        const char* Name;
    } names[] = {{1, "ZENTA"},
                 {5, "MORRANT D / Pan (Fiber-optic + serial connection)"},
                 {6, "MORRANT D / Ceph (Fiber-optic + serial connection)"},
                 {11, "ZENTA M, small"},
                 {12, "ZENTA M, large"},
                 {13, "MORRANT D / Pan (Fiber-optic connection only)"},
                 {14, "MORRANT D / Ceph (Fiber-optic connection only)"},
                 {16, "FLARIX (small)"},
                 {17, "FLARIX (large)"},
                 {18, "PELVANE Pilo (small)"},
                 {19, "PELVANE Pilo (large)"},
                 {4, ""},
                 {20, ""}};
    for (const auto& n : names) {
        EXPECT_STREQ(ZorvDeviceName(n.Type), n.Name) << n.Type;
    }
    // Success and the not-available code have no text, and here too the result is an empty string
    // rather than null.
    EXPECT_STREQ(ZorvErrorText(0), "");
    EXPECT_STREQ(ZorvErrorText(kZorvErrorNotAvailable), "");
}

}  // namespace
