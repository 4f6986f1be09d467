// The full workstation's facade: every source present, TWAIN over SANE ready,
// the sources of missing libraries and controls saying so; the container's
// status bar panels and the capture status titles follow it.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "capture/CBCTCapture.h"
#include "capture/RQImageCapture.h"
#include "capture/TwainControl.h"
#include "capture/qt/CaptureStatusDialog.h"
#include "capture/qt/WorkstationCapture.h"
#include "container/RQComponentContainer.h"
#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "platform/Registry.h"
#include "settings/MainThreadInvoker.h"
#include "settings/RQRegistry.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Builds the workstation's capture facade from registry settings, mostly held in memory, and
// follows a capture from the settings to the messages, dialog entries and stored images it leads
// to. Tests that need a setting write it before they create the facade, because creation already
// picks the simulated devices and tries to launch the cone beam driver. The facade and the status
// dialog are then moved into a component container, and the tests go on through borrowed pointers.
// Images come back through the main-thread invoker, so a test has to pump its queue until they
// arrive. The last test needs no facade and reads the TWAIN flip setting directly.
TEST(WorkstationCapture, EverySourceIsPresentAndAnswers)
{
    qttest::EnsureQtApplication();
    // The first argument picks the brand, true for Quentar, and with it the root key under which
    // the settings are looked up.
    TRQRegistry registry(true);
    std::unique_ptr<TRQImageCapture> capture = CreateWorkstationImageCapture(registry);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->Sources.size(), 6u);
    for (int index = 0; index < 6; ++index) {
        // The count above would also be right if a slot held null, so each slot is fetched through
        // GetSource as well; the index is streamed to name the slot that fails.
        EXPECT_NE(capture->GetSource(index), nullptr) << index;
    }
    EXPECT_TRUE(capture->GetSource(csiTWAIN)->IsInitialized());
    EXPECT_FALSE(capture->GetSource(csiZORV)->IsInitialized());
    // Device kinds are numbered apart from the sources: GetSource takes one of six indexes such as
    // csiTWAIN, while kinds reach 22, 25 and 27.
    EXPECT_EQ(capture->GetDeviceKindName(8), "TWAIN");
    EXPECT_EQ(capture->GetDeviceKindName(1), "Zenta");
    EXPECT_EQ(capture->GetDeviceKindName(22), "QUENTAR 3D");
    EXPECT_EQ(capture->GetDeviceKindName(25), "TRM-450");
    // A start on the missing sensor library is refused with the base's text.
    std::vector<std::string> shown;
    // The handler refers to shown, and the facade holding it moves into container below. The
    // container is declared after shown and so is destroyed before it, which keeps the reference
    // valid for the facade's whole life.
    capture->OnShowMessage = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_FALSE(capture->StartCapture(1));
    EXPECT_EQ(shown, (std::vector<std::string>{"Capturing is not initialized."}));
    // No battery sensor: the container hides the battery panel.
    TRQComponentContainer container;
    // From here on capture is null; the facade is reached through container.GetImageCapture().
    container.SetImageCapture(std::move(capture));
    auto status = std::make_unique<TRQCaptureStatusDialog>();
    // Taken before the move, since status is null afterwards; the pointer holds for as long as the
    // container keeps the dialog.
    TRQCaptureStatusDialog* dialog = status.get();
    // No line of the test sets a title: those checked next come from bringing the facade and the
    // dialog together in the container.
    container.SetCaptureStatusDialog(std::move(status));
    EXPECT_EQ(dialog->Entry(8).Title, "TWAIN");
    EXPECT_EQ(dialog->Entry(27).Title, "QUENTAR 3Dx");
    EXPECT_FALSE(container.GetImageCapture()->IsDeviceKindAvailable(1));
}

TEST(WorkstationCapture, TheConeBeamDriverOfTheSettingsIsStartedWithItsArguments)
{
    qttest::EnsureQtApplication();
    namespace fs = std::filesystem;
    // The blanks in the folder and file names are what gives the quoting test its force. Split at
    // blanks, a path ending in "ql cbct driver/port file" would fall into four arguments and the
    // driver would get a wrong port file.
    const fs::path folder = fs::path(::testing::TempDir()) / "ql cbct driver";
    // A port file left by an earlier run would satisfy the wait below at once, without any driver
    // having written it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string portFile = (folder / "port file").string();
    CRecordingMessageSink sink;
    // Messages shown while the facade is being created can't reach OnShowMessage, which can be set
    // only once the facade exists, so they are recorded by a sink installed beforehand.
    CScopedMessageSink scoped(&sink);
    const struct {
        std::string Program;
        std::string Arguments;
        std::vector<std::string> Shown;
        bool Started;
    } cases[] = {
        {"", "", {"No Cone Beam 3D driver path set"}, false},
        {(folder / "missing driver").string(), "", {"Cone Beam 3D driver couldn't be started"}, false},
        // The quoted path stays one argument: no shell splits or expands it.
        {QL_CBCT_UNIT_PATH, "--script silent --port-file \"" + portFile + "\"", {}, true},
    };
    for (const auto& c : cases) {
        // One sink serves all the cases; without clearing, a case would also be compared with the
        // messages of those before it.
        sink.Clear();
        auto store = std::make_shared<platform::MemoryRegistry>();
        TRQRegistry registry(true, store);
        // The values go under the brand's root key, which the registry object supplies, so the
        // test doesn't spell the path out.
        const std::string key = registry.GetRootKeyPath(0) + "\\CBCT";
        ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "IPAddress", "127.0.0.1"));
        ASSERT_TRUE(registry.WriteIntegerValue(platform::RegistryRoot::LocalMachine, key, "Port", 1));
        ASSERT_TRUE(registry.WriteIntegerValue(platform::RegistryRoot::LocalMachine, key, "LaunchDriver", 1));
        ASSERT_TRUE(registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "DriverProgram", c.Program));
        ASSERT_TRUE(
            registry.WriteStringValue(platform::RegistryRoot::LocalMachine, key, "DriverArguments", c.Arguments));
        // The driver is launched, or its failure reported, within this call, so the sink can be
        // read as soon as it returns.
        std::unique_ptr<TRQImageCapture> capture = CreateWorkstationImageCapture(registry);
        std::vector<std::string> shown;
        for (const CRecordingMessageSink::sMessage& m : sink.GetMessages()) {
            shown.push_back(m.Text);
        }
        EXPECT_EQ(shown, c.Shown) << c.Program;
        // The cast is unchecked and relies on the csiCBCT slot being filled with a TRQCBCTCapture.
        auto* cbct = static_cast<TRQCBCTCapture*>(capture->GetSource(csiCBCT));
        EXPECT_EQ(cbct->GetDriverProcess() > 0, c.Started) << c.Program;
        if (c.Started) {
            // The driver is a process of its own and writes the port file in its own time. The
            // wait ends as soon as the file appears and gives up after 18000 steps of 10 ms, that
            // is 180 seconds; the check after the loop tells the two apart.
            for (int i = 0; i < 18000 && !fs::exists(portFile); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(fs::exists(portFile));
        }
        capture.reset();
    }
    std::error_code ec;
    // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
    // fail the test.
    fs::remove_all(folder, ec);
}

}  // namespace

namespace {

// A temporary folder of the test's own as the program's temporary-folder
// setting, so that the sources keep their temporary images there.
class CWorkstationTempSetting {
public:
    // Dir is a member and therefore already exists when this body runs, so its path can be written
    // as the setting. The object has to be made before the facade, which is created with the
    // settings as they then stand.
    explicit CWorkstationTempSetting(TRQRegistry& registry)
    {
        registry.WriteStringValue(platform::RegistryRoot::LocalMachine, registry.GetRootKeyPath(0), "TempFolder",
                                  Dir.path().toStdString());
    }
    // Ends in a slash, so callers can append a relative name directly.
    std::string Path() const { return Dir.path().toStdString() + "/"; }

private:
    // Creates the folder when constructed and deletes it with its content when destroyed, so this
    // object must outlive the sources that write there; the tests declare it before the container
    // for that reason.
    QTemporaryDir Dir;
};

// Follows one simulated exposure: the setting selects the device, StartCapture returns before the
// image exists, pumping the invoker delivers it, and the container's store routine receives it.
TEST(WorkstationCapture, TheSimulatedSensorsChosenBySettingCaptureIntoTheStore)
{
    qttest::EnsureQtApplication();
    auto store = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry(true, store);
    CWorkstationTempSetting temp(registry);
    ASSERT_TRUE(registry.WriteIntegerValue(platform::RegistryRoot::LocalMachine,
                                           registry.GetRootKeyPath(0) + "\\Capture", "SimulatedDevices", 1));
    TRQComponentContainer container;
    container.SetImageCapture(CreateWorkstationImageCapture(registry));
    IRQImageCapture* capture = container.Components.ImageCapture;
    ASSERT_NE(capture, nullptr);
    // The brand serves the Pilo sensors, not the Flarix ones.
    EXPECT_TRUE(capture->IsDeviceKindAvailable(6));
    EXPECT_FALSE(capture->IsDeviceKindAvailable(4));
    std::vector<CSafePtr<CImage>> stored;
    // Stands in for the real store and keeps just the image, so the test can look at its size,
    // depth and temporary file.
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>&) { stored.push_back(image); };
    ASSERT_TRUE(capture->StartCapture(6));
    // The image must not be delivered from inside StartCapture; it comes only once the queue is
    // pumped.
    EXPECT_TRUE(stored.empty());
    // Pumps the queue until the first image arrives or three minutes have passed. It sleeps for a
    // millisecond only when nothing was pending, so a run of queued calls is worked off without
    // pauses.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
         stored.empty() && std::chrono::steady_clock::now() < until;) {
        if (GetMainThreadInvoker().ProcessPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->width, 1000u);
    EXPECT_EQ(stored[0]->height, 1360u);
    EXPECT_EQ(stored[0]->bits, 12u);
    // Until stored, the image waits in the temporary folder of the setting.
    std::string from, id;
    // Reads from the image's own info where it came from and under which id it waits; the two give
    // the file's path, CaptureTemp/ZORV/ followed by the id and ".tif" in the temporary folder.
    ASSERT_TRUE(GetTempCaptureId(stored[0]->info, from, id));
    EXPECT_EQ(from, "ZORV");
    const std::string tempFile = temp.Path() + "CaptureTemp/ZORV/" + id + ".tif";
    EXPECT_TRUE(std::filesystem::is_regular_file(tempFile)) << tempFile;

    // Without the setting the sensor library is missing.
    TRQRegistry plain(true, std::make_shared<platform::MemoryRegistry>());
    EXPECT_FALSE(CreateWorkstationImageCapture(plain)->IsDeviceKindAvailable(6));
}

}  // namespace

namespace {

// The simulated plate scanner, TRM-450 sensor and camera chosen by the
// setting capture into the store through the main-thread invoker, and the
// capture status dialog shows an entry for each capturing device.
TEST(WorkstationCapture, TheSimulatedControlsCaptureAndTheStatusDialogShowsTheirEntries)
{
    qttest::EnsureQtApplication();
    auto store = std::make_shared<platform::MemoryRegistry>();
    TRQRegistry registry(true, store);
    CWorkstationTempSetting temp(registry);
    ASSERT_TRUE(registry.WriteIntegerValue(platform::RegistryRoot::LocalMachine,
                                           registry.GetRootKeyPath(0) + "\\Capture", "SimulatedDevices", 1));
    TRQComponentContainer container;
    std::unique_ptr<TRQImageCapture> facade = CreateWorkstationImageCapture(registry);
    auto status = std::make_unique<TRQCaptureStatusDialog>();
    TRQCaptureStatusDialog* dialog = status.get();
    // Connects the two objects before they move into the container. Moving a unique_ptr leaves the
    // object at its address, so the connection stays good.
    ConnectCaptureStatusDialog(*facade, *dialog);
    container.SetImageCapture(std::move(facade));
    container.SetCaptureStatusDialog(std::move(status));
    dialog->SetAnchor(900, 700);
    IRQImageCapture* capture = container.Components.ImageCapture;
    for (int kind : {10, 16, 25, 9}) {
        EXPECT_TRUE(capture->IsDeviceKindAvailable(kind)) << kind;
    }
    EXPECT_FALSE(capture->IsDeviceKindAvailable(11));
    std::vector<std::pair<int, CSafePtr<CImage>>> stored;
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>& series) {
        // Three devices deliver in no fixed order, so each image is kept with the source number
        // read from its series.
        stored.push_back({GetSeriesReceivedFrom(series->GetInfo()), image});
    };
    std::vector<std::string> shown;
    // OnShowMessage belongs to the concrete class, while the container hands out the interface,
    // hence the cast.
    static_cast<TRQImageCapture*>(capture)->OnShowMessage = [&](const std::string& text) { shown.push_back(text); };
    // All three are started before the queue is pumped, so their captures overlap and the dialog
    // has three entries at once.
    for (int kind : {10, 25, 9}) {
        ASSERT_TRUE(capture->StartCapture(kind)) << kind;
    }
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
         stored.size() < 3 && std::chrono::steady_clock::now() < until;) {
        if (GetMainThreadInvoker().ProcessPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stored.size(), 3u);
    std::vector<int> sources;
    for (const auto& s : stored) {
        sources.push_back(s.first);
    }
    // Sorting takes the order of arrival out of the comparison; the expected constants therefore
    // have to be listed in rising order of value.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<int>{rqcsVozerIvi, rqcsVKT, rqcsZuDazuduz}));
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->Entry(10).Title, "Vistrel");
    EXPECT_EQ(dialog->Entry(25).Title, "TRM-450");
    EXPECT_EQ(dialog->Entry(9).Title, "VozerIvi");
    for (int kind : {9, 10, 25}) {
        EXPECT_TRUE(dialog->Entry(kind).Visible) << kind;
        EXPECT_EQ(dialog->Entry(kind).Text, "System is ready for capturing") << kind;
    }
    TRQCaptureStatusDialogForm* form = dialog->GetForm();
    // The visible entries are stacked without gaps or margins, so the form is exactly as high as
    // the three together.
    EXPECT_EQ(form->height(), dialog->Entry(9).Height + dialog->Entry(10).Height + dialog->Entry(25).Height);
    // The anchor (900, 700) lies just outside the form: Qt's bottomRight is left + width - 1 and
    // top + height - 1, which gives (899, 699).
    EXPECT_EQ(form->geometry().bottomRight(), QPoint(899, 699));
    qttest::SaveScreenshot(form, "capture_status_simulated_devices");
    QImage image = qttest::GrabImage(form);
    ASSERT_FALSE(image.isNull());
    const QColor ink = form->palette().windowText().color();
    // The corner pixel is compared with the form's own text colour rather than a fixed one, so the
    // check holds whatever palette is in use.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(image, QPoint(image.width() - 1, image.height() - 1)), ink, 40));

    // The end of the captures clears the entries and hides the dialog.
    for (int kind : {9, 10, 25}) {
        capture->SetDeviceKindEnabled(kind, 1);
    }
    EXPECT_TRUE(capture->EndCapture());
    EXPECT_FALSE(dialog->IsVisible());
    // Runs the calls still queued while the facade, the dialog and the vectors they may refer to
    // exist, rather than leaving them to a later pump.
    GetMainThreadInvoker().ProcessPending();
}

}  // namespace

namespace {

// A store whose reads fail with an exception while its other operations work as usual. It drives
// the case in which the reader has to turn the exception into a log line and leave flipping off.
class CThrowingRegistry : public platform::MemoryRegistry {
public:
    std::optional<platform::RegistryValue> ReadValue(platform::RegistryRoot, const std::string&,
                                                     const std::string&) const override
    {
        throw std::runtime_error("store failure");
    }
};

// The TWAIN flip setting is read under the running brand's key and its
// outcome logged as one line: found with its value, key missing, value
// missing, a value of another type or a failing store.
TEST(WorkstationCapture, TheTwainFlipSettingIsReadUnderTheBrandsKeyAndItsOutcomeLogged)
{
    using platform::RegistryValue;
    const std::string quentar = "Software\\Halvik\\Quentar\\Twain";
    const std::string requant = "Software\\Ostrelle Dental\\Requant\\Twain";
    struct {
        bool Quentar;
        std::string Key;  // where the value is written; empty: nowhere
        std::string Name;
        // A DWord other than zero turns flipping on, so 2 counts like 1. The string "1" isn't
        // converted: it is logged as a read error and flipping stays off.
        RegistryValue Value;
        bool Throws;
        bool Flip;
        // The expected log in order; when flipping is turned on, a second line follows the one
        // about the key.
        std::vector<std::string> Lines;
    } cases[] = {
        {true, quentar, "FlipImage", RegistryValue::MakeDWord(1), false, true,
         {"Registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage was found as 1", "Enabling image flipping"}},
        {true, quentar, "FlipImage", RegistryValue::MakeDWord(0), false, false,
         {"Registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage was found as 0"}},
        {false, requant, "FlipImage", RegistryValue::MakeDWord(2), false, true,
         {"Registry key HKEY_LOCAL_MACHINE\\" + requant + "\\FlipImage was found as 2", "Enabling image flipping"}},
        // The other brand's value is not this brand's.
        {false, quentar, "FlipImage", RegistryValue::MakeDWord(1), false, false,
         {"Registry key HKEY_LOCAL_MACHINE\\" + requant + "\\FlipImage could not be opened"}},
        {true, "", "", RegistryValue::MakeDWord(1), false, false,
         {"Registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage could not be opened"}},
        {true, quentar, "Other", RegistryValue::MakeDWord(1), false, false,
         {"Registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage was not found"}},
        {true, quentar, "FlipImage", RegistryValue::MakeString("1"), false, false,
         {"Error while reading registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage"}},
        {true, "", "", RegistryValue::MakeDWord(1), true, false,
         {"Error while reading registry key HKEY_LOCAL_MACHINE\\" + quentar + "\\FlipImage"}},
    };
    for (const auto& c : cases) {
        // The first expected line names the case in a failure message, so a case needs at least
        // one line.
        SCOPED_TRACE(c.Lines.front());
        // Both branches become a pointer to the base class; ReadValue is virtual, so the throwing
        // version is still the one called.
        std::shared_ptr<platform::MemoryRegistry> store = c.Throws ? std::make_shared<CThrowingRegistry>()
                                                                   : std::make_shared<platform::MemoryRegistry>();
        if (!c.Key.empty()) {
            // Written to the store directly and not through TRQRegistry, so that a case can place
            // a value of another type or under the other brand's key.
            ASSERT_TRUE(store->WriteValue(platform::RegistryRoot::LocalMachine, c.Key, c.Name, c.Value));
        }
        TRQRegistry registry(c.Quentar, store);
        std::vector<std::string> lines;
        EXPECT_EQ(ReadTwainFlipSetting(registry, [&](const std::string& line) { lines.push_back(line); }), c.Flip);
        EXPECT_EQ(lines, c.Lines);
    }
}

}  // namespace
