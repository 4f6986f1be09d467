// The TWAIN path over a real SANE device: sane-backends' "test" backend,
// configured by the fixture in a private SANE_CONFIG_DIR. Memory and native
// transfers give the same pixels as the command-line scanner's PNM of the same
// settings; a cancelled read and a missing backend fail as the control
// reports failures. End to end, the shell's TWAIN action captures through the
// container's facade into the container's store of captured images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>

#include "capture/RQImageCapture.h"
#include "capture/SaneDsm.h"
#include "capture/TwainCapture.h"
#include "capture/qt/QtClassEventSink.h"
#include "capture/qt/TwainSourcePicker.h"
#include "container/RQComponentContainer.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionHandler.h"
#include "support/qt/QtTestSupport.h"

// Handed to posix_spawn in ScanImage, so that the command-line scanner inherits the
// SANE_CONFIG_DIR set by SetUp and reads the same configuration files as the captures it is
// compared with.
extern char** environ;

namespace sane_twain_test {

namespace fs = std::filesystem;
using namespace twain;

namespace {

// The test backend's library; empty when it is not installed.
std::string SaneTestBackendPath()
{
    // The folders are tried in this order and the first hit wins. A backend installed anywhere
    // else counts as missing, and the tests are then skipped, not failed.
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane",
                            "/usr/local/lib/sane"}) {
        if (fs::exists(fs::path(dir) / "libsane-test.so.1")) {
            return (fs::path(dir) / "libsane-test.so.1").string();
        }
    }
    return {};
}

bool SaneTestBackendInstalled() { return !SaneTestBackendPath().empty(); }

// The backend stays mapped after sane_exit unloads it, so that the leak
// checker can name it in the buffer its cancelled reader thread leaves
// (scripts/lsan.supp).
void KeepSaneTestBackendLoaded()
{
    // The static makes this happen once per process, however many tests call it. The handle is
    // kept and never closed.
    static void* const handle = ::dlopen(SaneTestBackendPath().c_str(), RTLD_NOW | RTLD_NODELETE);
    (void)handle;
}

// One set of scan settings. The same values drive the capture through the control and the
// reference run of the command-line tool, so both must understand them alike.
struct sScan {
    std::string Mode;  // Gray or Color
    // Bits per sample, not per pixel: Color with 8 has 24 bits per pixel.
    int Depth;
    int Resolution;
    std::string Picture;
};

// A PNM (P5 or P6, maxval 255 or 65535) as samples in reading order.
struct sPnm {
    int Width = 0, Height = 0, Channels = 0, Max = 0;
    std::vector<std::uint16_t> Samples;
};

// Answers false for another format or for too little pixel data. The header fields may already be
// filled by then, so pnm counts only after a true.
bool ReadPnm(const std::string& path, sPnm& pnm)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    // Reads the next header number, first skipping white space and any run of comment lines
    // starting with '#'. Text that is not a number gives 0.
    auto next = [&]() {
        int value = 0;
        while (in >> std::ws && in.peek() == '#') {
            std::string line;
            std::getline(in, line);
        }
        in >> value;
        return value;
    };
    if (magic != "P5" && magic != "P6") {
        return false;
    }
    pnm.Channels = magic == "P5" ? 1 : 3;
    pnm.Width = next();
    pnm.Height = next();
    pnm.Max = next();
    // Exactly one white-space byte separates the header from the pixels. Skipping more would
    // swallow samples that happen to have the value of a blank or a line break.
    in.get();
    // The cast comes first so that the whole product is computed in size_t and not in int.
    const std::size_t count = static_cast<std::size_t>(pnm.Width) * pnm.Height * pnm.Channels;
    const int bytes = pnm.Max > 255 ? 2 : 1;
    std::vector<unsigned char> raw(count * bytes);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (static_cast<std::size_t>(in.gcount()) != raw.size()) {
        return false;
    }
    pnm.Samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Two-byte samples are stored with the high byte first: 0x12 followed by 0x34 becomes
        // 0x1234.
        pnm.Samples[i] = bytes == 2 ? static_cast<std::uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
    }
    return true;
}

// The image's samples in view order (top row first), colour as R, G, B.
std::vector<std::uint16_t> ViewSamples(CImage& source)
{
    // Works on a clone, because changing the orientation would alter the caller's image, and the
    // test compares the two transfers in their own orientations.
    CSafePtr<CImage> image = source.Clone();
    // Brings each image to the same row order. Memory transfers already arrive with 7, native ones
    // with 5, so without this step their samples could not be compared.
    image->SetOrientation(7);
    std::vector<std::uint16_t> out;
    const unsigned channels = image->type == CImage::TypeColour ? 3 : 1;
    const unsigned bytes = image->bits > 8 ? 2 : 1;
    const unsigned char* frame = image->GetFrameBuffer(0);
    for (unsigned y = 0; y < image->height; ++y) {
        for (unsigned x = 0; x < image->width; ++x) {
            // Rows follow each other without padding. With a width of 39 and 3 bytes per pixel,
            // the pixel at x 2, y 1 starts at byte (39 + 2) * 3 = 123.
            const unsigned char* pixel = frame + (static_cast<std::size_t>(y) * image->width + x) * image->bytesPerPixel;
            for (unsigned c = 0; c < channels; ++c) {
                // For colour, c 0, 1, 2 picks the stored samples 2, 1, 0, so that red comes out
                // first as in a PNM.
                const unsigned index = channels == 3 ? 2 - c : c;  // stored B, G, R
                std::uint16_t v = 0;
                // v starts at 0 and an 8-bit sample fills one byte of it, which on a little-endian
                // machine is the low one. Copying also avoids reading a 16-bit value from an odd
                // address.
                std::memcpy(&v, pixel + index * bytes, bytes);
                out.push_back(v);
            }
        }
    }
    return out;
}

// GoogleTest finds this function through the type's namespace and uses it to name the settings in
// a failure message, instead of printing the bytes of the struct.
void PrintTo(const sScan& scan, std::ostream* out)
{
    *out << scan.Mode << " " << scan.Depth << " bits, " << scan.Resolution << " dpi, " << scan.Picture;
}

class SaneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so nothing below it runs and the test body is left out too.
        if (!SaneTestBackendInstalled()) {
            GTEST_SKIP() << "sane-backends' test backend (libsane-test) is not installed";
        }
        qttest::EnsureQtApplication();
        KeepSaneTestBackendLoaded();
        // SANE reads the configuration folder's name once per process: every
        // test of the program shares one folder and rewrites its files.
        Folder = fs::temp_directory_path() / ("ql_sane_" + std::to_string(::getpid()));
        fs::create_directories(Folder);
        // A usable default. Tests that need another picture, or no backend, write the files again
        // before their first capture.
        WriteConfig("test", "Color pattern", "");
        ::setenv("SANE_CONFIG_DIR", Folder.c_str(), 1);
    }
    // Static, so the Folder member is out of reach and the path is built again from the process
    // id. It runs after each suite; the next suite's SetUp creates the folder anew. The error code
    // keeps a failed removal from throwing.
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("ql_sane_" + std::to_string(::getpid())), ec);
    }
    bool PauseAfterCalls = false;
    // Rewrites both files completely, so no setting of an earlier test remains. An empty backends
    // text leaves dll.conf without a backend. The configuration always describes two devices and a
    // scan area of 20 by 12 mm. The streams are temporaries and are closed at the end of each
    // statement, before SANE reads the files.
    void WriteConfig(const std::string& backends, const std::string& picture, const std::string& extra)
    {
        std::ofstream(Folder / "dll.conf") << backends << "\n";
        std::ofstream(Folder / "test.conf") << "number_of_devices 2\n"
                                            << "test-picture \"" << picture << "\"\n"
                                            << "br_x 20.0\nbr_y 12.0\n"
                                            << extra;
    }
    // One capture through the control; answers the image or an empty pointer
    // with the stored failure in Error.
    CSafePtr<CImage> Capture(const sScan& scan, std::uint16_t mech)
    {
        // Takes the place of an event loop: the control hands over the work it wants done later,
        // and Capture runs it by hand once Acquire has returned.
        std::vector<std::function<void()>> deferred;
        CTwainControl control([] { return std::make_shared<CSaneDsm>(); }, nullptr, false,
                              [&](std::function<void()> f) { deferred.push_back(std::move(f)); });
        control.OnLog = [this](const std::string& line) {
            Lines.push_back(line);
            // The test backend starts a reader thread in sane_start and,
            // in sane_cancel, cancels it at whatever point it has reached;
            // cancelled inside its first malloc, it never leaves the heap's
            // lock and sane_cancel waits for it forever. Where the first
            // read fails at once, the program cancels within microseconds:
            // such a test lets the thread get past its start after each call.
            if (PauseAfterCalls && line.rfind("rc: ", 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        };
        struct CSink : IClassEventSink {
            void PostEvent(std::uint32_t, std::uint32_t w, std::uint32_t l) override
            {
                // Only error events matter here. For them w carries the id under which the control
                // has stored the failure.
                if (l == kTwainEventError) {
                    ErrorId = static_cast<int>(w);
                }
            }
            // 0 stands for no error. If several arrive, the last one is kept.
            int ErrorId = 0;
        } sink;
        control.AddListener(&sink, 1);
        control.RequestedXferMech = mech;
        control.ApplyDefaultParameters = true;
        CTwainControl::sDefaultParameters parameters;
        // Any mode other than "Color" is scanned as grey.
        parameters.PixelType = scan.Mode == "Color" ? TWPT_RGB : TWPT_GRAY;
        parameters.BitsPerSample = static_cast<std::uint16_t>(scan.Depth);
        // Sets the whole part of the fixed-point number; the tests use whole resolutions only.
        parameters.XResolution.Whole = static_cast<std::int16_t>(scan.Resolution);
        control.SetDefaultParameters(parameters);
        CSafePtr<CImage> image;
        // When Acquire fails nothing is run, and the image stays an empty pointer.
        if (control.Acquire()) {
            EXPECT_EQ(deferred.size(), 1u);
            // The size is read again on each round, so that entries added by running work have
            // their turn as well.
            for (std::size_t i = 0; i < deferred.size(); ++i) {
                deferred[i]();
            }
            control.GetImage(image);
        }
        eTwainControl error;
        // Without an error the text is emptied, so the message of an earlier capture in the same
        // test cannot be taken for this one's.
        Error = sink.ErrorId && control.GetError(sink.ErrorId, error) ? error.GetMessage() : std::string();
        FinalState = control.GetState();
        return image;
    }
    // Runs the command-line scanner with the same settings and reads its file into pnm. Built
    // without QL_SCANIMAGE it answers false, and the comparison that needs it fails.
    bool ScanImage(const sScan& scan, sPnm& pnm)
    {
#ifdef QL_SCANIMAGE
        const std::string out = (Folder / "scan.pnm").string();
        std::vector<std::string> args = {QL_SCANIMAGE, "-d", "test:0", "--format=pnm", "--mode", scan.Mode,
                                         "--depth", std::to_string(scan.Depth), "--resolution",
                                         std::to_string(scan.Resolution), "--test-picture", scan.Picture,
                                         "-o", out};
        // The pointers lead into the strings of args, so args must stay unchanged until the
        // program has been started. The null at the end marks where the arguments stop.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // The reference tool's test backend now and then never ends (its
        // reader thread locks up as it exits): a run that takes more than
        // half a minute is ended and made again, up to three times.
        for (int attempt = 0; attempt < 3; ++attempt) {
            pid_t pid = 0;
            // The program is started by its path, without a search. If it cannot be started,
            // another attempt is not made.
            if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
                return false;
            }
            int status = 0;
            // Each attempt has a deadline of its own, so three runs that hang take about nine
            // minutes before the method gives up.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            pid_t ended = 0;
            // With WNOHANG waitpid answers 0 while the program runs, its id once it has ended and
            // -1 on an error. The loop therefore ends on either of the last two.
            while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (ended == 0) {
                kill(pid, SIGKILL);
                // Collects the killed program, so that it does not stay behind as a zombie and can
                // no longer write the file when the next attempt starts.
                waitpid(pid, &status, 0);
                continue;
            }
            // Only a run that hangs is made again. One that ends by itself is judged at once: it
            // must exit normally with 0, and its file must be complete.
            return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadPnm(out, pnm);
        }
        return false;
#else
        (void)scan;
        (void)pnm;
        return false;
#endif
    }
    std::string DumpLines() const
    {
        std::string text;
        for (const std::string& line : Lines) {
            text += "\n  " + line;
        }
        return text;
    }
    fs::path Folder;
    std::string Error;
    int FinalState = 0;
    std::vector<std::string> Lines;
};

class SaneTransferTest : public SaneFixture, public ::testing::WithParamInterface<sScan> {};

TEST_P(SaneTransferTest, MemoryAndNativeMatchTheScannerOutput)
{
    const sScan& scan = GetParam();
    // The control is not told the picture. The backend takes it from this file, while the
    // command-line tool gets it as an argument.
    WriteConfig("test", scan.Picture, "");
    CSafePtr<CImage> memory = Capture(scan, TWSX_MEMORY);
    ASSERT_TRUE(memory.Get()) << Error << DumpLines();
    CSafePtr<CImage> native = Capture(scan, TWSX_NATIVE);
    ASSERT_TRUE(native.Get()) << Error;
    // The two ways of transfer deliver their rows in different orientations, and both are kept as
    // they came. ViewSamples evens them out for the comparison.
    EXPECT_EQ(memory->orientation, 7u);
    EXPECT_EQ(native->orientation, 5u);
    EXPECT_EQ(memory->bits, static_cast<unsigned>(scan.Depth));
    const std::vector<std::uint16_t> fromMemory = ViewSamples(*memory);
    EXPECT_EQ(fromMemory, ViewSamples(*native));
    // 20 mm at the resolution.
    EXPECT_EQ(memory->width, static_cast<unsigned>(20.0 / 25.4 * scan.Resolution));
    sPnm pnm;
    ASSERT_TRUE(ScanImage(scan, pnm)) << "scanimage of the same settings failed";
    EXPECT_EQ(static_cast<unsigned>(pnm.Width), memory->width);
    EXPECT_EQ(static_cast<unsigned>(pnm.Height), memory->height);
    EXPECT_EQ(fromMemory, pnm.Samples);
    // The device record names the SANE device.
    CSafePtr<CXmlTreeNode> device = memory->info->GetChild("device_data");
    EXPECT_EQ(device->GetAttributeChildValue("device_name"), "test:0");
    // The value named "resolution" is compared with the bits per pixel, not with the dpi: 8 and 16
    // for grey, 8 * 3 = 24 for colour.
    EXPECT_EQ(device->GetAttributeChildValue("resolution"),
              std::to_string(scan.Depth * (scan.Mode == "Color" ? 3 : 1)));
}

// Two pictures, two resolutions and three kinds of pixel make 12 runs.
std::vector<sScan> Scans()
{
    std::vector<sScan> scans;
    for (const char* picture : {"Solid white", "Color pattern"}) {
        for (int resolution : {50, 100}) {
            scans.push_back({"Gray", 8, resolution, picture});
            scans.push_back({"Gray", 16, resolution, picture});
            scans.push_back({"Color", 8, resolution, picture});
        }
    }
    return scans;
}

INSTANTIATE_TEST_SUITE_P(Scans, SaneTransferTest, ::testing::ValuesIn(Scans()), [](const auto& info) {
    std::string name = info.param.Mode + std::to_string(info.param.Depth) + "_" + std::to_string(info.param.Resolution) +
                       "_" + info.param.Picture;
    // Test names may hold only letters, digits and underscores, so the blank of the picture's name
    // is taken out: "Gray8_50_Solidwhite". The remove call only moves the kept characters forward;
    // erase cuts off the rest.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
});

TEST_F(SaneFixture, CancelledReadFailsTheTransferAndFallsBack)
{
    // The extra line makes the backend answer each read with the cancelled status, so the scan
    // starts but brings no data.
    WriteConfig("test", "Solid white", "read-status-code \"SANE_STATUS_CANCELLED\"\n");
    PauseAfterCalls = true;
    // The second round also shows that a cancelled capture does not keep the next one in the same
    // process from running the same course.
    for (std::uint16_t mech : {TWSX_MEMORY, TWSX_NATIVE}) {
        CSafePtr<CImage> image = Capture({"Gray", 8, 50, "Solid white"}, mech);
        EXPECT_FALSE(image.Get());
        EXPECT_EQ(Error, "Xfer cancelled");
        EXPECT_EQ(FinalState, 3);  // source closed, manager open
    }
}

TEST_F(SaneFixture, MissingBackendHasNoSources)
{
    WriteConfig("", "Solid white", "");
    std::vector<std::function<void()>> deferred;
    CTwainControl control([] { return std::make_shared<CSaneDsm>(); }, nullptr, false,
                          [&](std::function<void()> f) { deferred.push_back(std::move(f)); });
    control.OnLog = [this](const std::string& line) { Lines.push_back(line); };
    // Both ways in are tried: choosing a source, and acquiring without one, which has to open a
    // source first.
    EXPECT_FALSE(control.SelectSource());
    EXPECT_FALSE(control.Acquire());
    EXPECT_EQ(control.GetState(), 3);
    // The manager said why: no data source (condition 3).
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "rc2: 0, condition_code: 3"), Lines.end());
    // A refused Acquire must not leave a transfer waiting, as there is no open source it could run
    // on.
    EXPECT_TRUE(deferred.empty());
}

TEST_F(SaneFixture, PickerListsTheTestDevicesAndItsChoiceIsOpened)
{
    // Made outside the control, so that the selection hook can be set before the control asks its
    // factory for the manager.
    auto dsm = std::make_shared<CSaneDsm>();
    std::vector<TW_IDENTITY> offered;
    dsm->OnUserSelect = [&](const std::vector<TW_IDENTITY>& sources, std::size_t& chosen) {
        // Copied, because the checks after the selection still need the list.
        offered = sources;
        TTwainSourcePicker picker(sources);
        EXPECT_EQ(picker.GetList()->count(), 2);
        EXPECT_EQ(picker.GetList()->item(0)->text(), "test:0  (Noname frontend-tester)");
        picker.SetChosen(1);
        // Shown without waiting for a user, just for the picture. The choice has already been made
        // by SetChosen.
        picker.show();
        qttest::SaveScreenshot(&picker, "twain_source_picker");
        // The index into the offered sources goes back through chosen; the true says that the user
        // confirmed it.
        chosen = static_cast<std::size_t>(picker.GetChosen());
        return true;
    };
    std::vector<std::function<void()>> deferred;
    CTwainControl control([dsm] { return dsm; }, nullptr, false,
                          [&](std::function<void()> f) { deferred.push_back(std::move(f)); });
    ASSERT_TRUE(control.SelectSource());
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_STREQ(control.GetSourceIdentity().ProductName, "test:1");
    EXPECT_STREQ(control.GetSourceIdentity().Manufacturer, "Noname");
    ASSERT_TRUE(control.Acquire());
    // State 5 is a source that is enabled but has not transferred yet: the transfer still waits in
    // deferred and runs in the loop below.
    EXPECT_EQ(control.GetState(), 5);
    for (auto& f : deferred) {
        f();
    }
    CSafePtr<CImage> image;
    ASSERT_TRUE(control.GetImage(image));
    EXPECT_EQ(image->info->GetChild("device_data")->GetAttributeChildValue("device_name"), "test:1");
}

// ---- End to end through the container and the shell's actions ----

TEST_F(SaneFixture, TwainActionCapturesIntoTheContainersStore)
{
    WriteConfig("test", "Color pattern", "");
    TRQComponentContainer container;
    auto facade = std::make_unique<TRQImageCapture>();
    facade->SetSource(csiTWAIN, std::make_unique<TRQTWAINCapture>([] { return std::make_shared<CSaneDsm>(); }, false,
                                                                   QtClassEventSinkFactory(), nullptr,
                                                                   [](std::function<void()> f) {
                                                                       // Puts the control's later work into Qt's event
                                                                       // queue. It then runs from the loop that processes
                                                                       // events, and not inside the action that started the
                                                                       // capture.
                                                                       QMetaObject::invokeMethod(
                                                                           qApp, std::move(f), Qt::QueuedConnection);
                                                                   }));
    // Taken before the move; from then on the container owns the facade.
    TRQImageCapture* capture = facade.get();
    std::vector<std::string> errors;
    capture->OnError = [&](TRQError& e) {
        // Silent entries are log lines, such as those of the facade's release, and do not count as
        // failures.
        if (!e.ErrorMessage.Silent) {
            errors.push_back(e.ErrorMessage.Message);
        }
    };
    container.SetImageCapture(std::move(facade));
    ASSERT_EQ(container.Components.ImageCapture, capture);
    struct sStored {
        CSafePtr<CImage> Image;
        CSafePtr<CImageSeries> Series;
    };
    std::vector<sStored> stored;
    // Takes the place of the routine that stores captured images. Keeping both smart pointers lets
    // the test look at the image and its series after the callback has returned.
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>& series) {
        stored.push_back({image, series});
    };
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionCaptureTWAINCeph", 0);
    // The action sets the modality for TWAIN's kind, 8, before the capture, so that the image can
    // be marked with it when it arrives.
    EXPECT_EQ(capture->KindModality[8], 2);
    // Nothing arrives inside the action: the transfer and its events are queued.
    EXPECT_TRUE(stored.empty());
    // The image comes through the event loop once the scan has ended.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
         stored.empty() && std::chrono::steady_clock::now() < until;) {
        // Runs the queued transfer and passes its events on. The short sleep keeps the loop from
        // spinning, and the time limit ends it if no image comes; the size check below then fails
        // with the first error text.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (stored.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stored.size(), 1u) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty());
    CSafePtr<CImage> image = stored[0].Image;
    EXPECT_EQ(image->type, static_cast<unsigned>(CImage::TypeGrey));
    // The modality chosen by the action has reached the image's own info, and the series below
    // names TWAIN as its origin.
    EXPECT_EQ(GetImageModality(image->info), rqitCephalo);
    EXPECT_EQ(GetSeriesReceivedFrom(stored[0].Series->GetInfo()), rqcsTWAIN);
    EXPECT_EQ(stored[0].Series->GetImageCount(), 1u);
}

TEST_F(SaneFixture, SelectSourceActionOpensThePickerAndTheChoiceCaptures)
{
    WriteConfig("test", "Solid white", "");
    TRQComponentContainer container;
    auto facade = std::make_unique<TRQImageCapture>();
    // The return type is written out because the factory must give the interface's pointer, while
    // the body returns one to CSaneDsm.
    auto dsmFactory = []() -> std::shared_ptr<IDsmEntry> {
        auto dsm = std::make_shared<CSaneDsm>();
        // Here the real dialog is opened, unlike in the picker test, which sets the choice in the
        // hook.
        dsm->OnUserSelect = &TTwainSourcePicker::Pick;
        return dsm;
    };
    facade->SetSource(csiTWAIN, std::make_unique<TRQTWAINCapture>(dsmFactory, false, QtClassEventSinkFactory(), nullptr,
                                                                   [](std::function<void()> f) {
                                                                       QMetaObject::invokeMethod(
                                                                           qApp, std::move(f), Qt::QueuedConnection);
                                                                   }));
    container.SetImageCapture(std::move(facade));
    std::vector<CSafePtr<CImage>> stored;
    container.Components.Routines.StoreCapturedImage = [&](const CSafePtr<CPatient>&, const CSafePtr<CImage>& image,
                                                           const CSafePtr<CImageSeries>&) { stored.push_back(image); };
    QStringList listed;
    // Must be in place before the action: the dialog is modal, so handler.Capture does not return
    // until somebody has answered it.
    qttest::ModalDialogDriver driver([&](QWidget* widget) {
        auto* picker = qobject_cast<TTwainSourcePicker*>(widget);
        ASSERT_NE(picker, nullptr);
        for (int i = 0; i < picker->GetList()->count(); ++i) {
            listed << picker->GetList()->item(i)->text();
        }
        // The second device is chosen because the first is the one used without a choice. An image
        // from "test:1" therefore proves that the selection took effect.
        picker->SetChosen(1);
        picker->accept();
    });
    TRQActionHandler handler(container.Components);
    handler.Capture("ActionSelectTWAINSource", 0);
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(listed, QStringList({"test:0  (Noname frontend-tester)", "test:1  (Noname frontend-tester)"}));
    // A separate action: the choice made in the first must still hold when the second one starts
    // the capture.
    handler.Capture("ActionStartCapture_TWAIN", 0);
    // The image comes through the event loop once the scan has ended.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
         stored.empty() && std::chrono::steady_clock::now() < until;) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (stored.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->info->GetChild("device_data")->GetAttributeChildValue("device_name"), "test:1");
}

}  // namespace

}  // namespace sane_twain_test
