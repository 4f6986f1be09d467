// StoreImages of 200 generated 256 x 256 16-bit images to storescp on
// loopback, measured to the last C-STORE response, beside storescu sending
// the same 200 objects from files over one association (one sending thread
// each). Both skip when storescp or storescu is missing. Both ends run with
// Nagle's algorithm off (TCP_NODELAY=1, the toolkit's own switch; the
// project sets it itself, storescu and storescp get it from the
// environment), storescu's best case on loopback. The physical floor: the
// same pixel bytes sent over one loopback TCP connection and read by the
// other end. The project's row also shows how long StoreImages took to
// queue the series (counter queued_ms); the sending overlaps it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmStorage.h"
#include "dicomnet/DcmStorageQueue.h"
#include "dicomnet/PeerProcess.h"
#include "image/Image.h"

#include "../support/BenchReport.h"

namespace fs = std::filesystem;

namespace {

// Measures how fast a series of images reaches a storage peer, by the project's queue and by
// storescu, and how fast the bare bytes cross the same loopback. A fixture built on first use
// starts one storescp and makes every object twice, as an image in memory with its XML and as a
// file, so that both senders carry the same content to the same peer. Each benchmark takes its own
// start and end from the steady clock and hands the difference over as manual time, which keeps
// its setup and cleanup out of the result. main then sets the project's median against the other
// two.
constexpr int kImages = 200;
constexpr unsigned kSize = 256;

// What the two DICOM benchmarks share. Members are destroyed in reverse order, so the peer goes
// before the folder it writes into. The keys of xml are plain pointers, valid because images holds
// on to the same objects for as long as the map exists.
struct Fixture {
    peertest::TempFolder folder;
    peertest::PeerProcess peer;
    int port = 0;
    std::string storescu;
    std::vector<CSafePtr<CImage>> images;
    std::map<const CImage*, std::string> xml;
    std::vector<std::string> files;
    // Set as the last step of the constructor. An early return there leaves it false, and the
    // DICOM benchmarks then skip instead of running on a half-built fixture.
    bool ok = false;

    Fixture()
    {
        const std::string storescp = peertest::FindTool("storescp");
        storescu = peertest::FindTool("storescu");
        if (storescp.empty() || storescu.empty())
            return;
        EnsureDefaultDcmDictionaryLoaded();
        // The folder in is storescp's output directory, so it has to exist before the peer is
        // started.
        fs::create_directories(folder.Path + "/in");
        fs::create_directories(folder.Path + "/files");
        // The port is picked here, given to storescp as its argument and later used by both
        // senders. Waiting for it below keeps the first association from being tried before the
        // peer listens.
        port = peertest::FreePort();
        // storescp discards nothing: it writes what it receives, as an archive would.
        if (!peer.Start({storescp, "-aet", "PEER", "-od", folder.Path + "/in", "-dhl", std::to_string(port)},
                        folder.Path) ||
            !peer.WaitForPort(port))
            return;
        for (int i = 0; i < kImages; ++i) {
            CSafePtr<CImage> image(new CImage(kSize, kSize, 12, 2, CImage::TypeGrey));
            auto* words = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
            // A pattern that differs from image to image, masked to the 12 bits that the file
            // declares as BitsStored. For i = 3 and p = 600 the sum is 4203, which is stored as
            // 107.
            for (unsigned p = 0; p < kSize * kSize; ++p)
                words[p] = static_cast<std::uint16_t>((p * 7 + i) & 0x0FFF);
            const std::string uid = "1.2.826.0.1.3680043.2.1125.20." + std::to_string(i + 1);
            // Looked up by the image's address when the storage asks for its data set. The class
            // and instance UIDs have to agree with those of the file below, or the two senders
            // would not send the same object. Rows, columns and pixels are not part of this text;
            // the file states them itself.
            xml[image.Get()] =
                "<dicom_item>"
                "<dicom_tag group=\"0x0008\" element=\"0x0016\" vr=\"UI\">1.2.840.10008.5.1.4.1.1.7</dicom_tag>"
                "<dicom_tag group=\"0x0008\" element=\"0x0018\" vr=\"UI\">" +
                uid +
                "</dicom_tag>"
                "<dicom_tag group=\"0x0008\" element=\"0x0060\" vr=\"CS\">OT</dicom_tag>"
                "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">BENCH^MARK</dicom_tag>"
                "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">B-1</dicom_tag>"
                "<dicom_tag group=\"0x0020\" element=\"0x000D\" vr=\"UI\">1.2.826.0.1.3680043.2.1125.20</dicom_tag>"
                "<dicom_tag group=\"0x0020\" element=\"0x000E\" vr=\"UI\">1.2.826.0.1.3680043.2.1125.20.0</dicom_tag>"
                "</dicom_item>";
            // The same object as a file for storescu.
            DcmFileFormat file;
            DcmDataset* d = file.getDataset();
            d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
            d->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
            d->putAndInsertString(DCM_Modality, "OT");
            d->putAndInsertString(DCM_PatientName, "BENCH^MARK");
            d->putAndInsertString(DCM_PatientID, "B-1");
            d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.20");
            d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1125.20.0");
            d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
            d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
            d->putAndInsertUint16(DCM_Rows, kSize);
            d->putAndInsertUint16(DCM_Columns, kSize);
            d->putAndInsertUint16(DCM_BitsAllocated, 16);
            d->putAndInsertUint16(DCM_BitsStored, 12);
            d->putAndInsertUint16(DCM_HighBit, 11);
            d->putAndInsertUint16(DCM_PixelRepresentation, 0);
            d->putAndInsertUint16Array(DCM_PixelData, words, kSize * kSize);
            const std::string name = folder.Path + "/files/" + std::to_string(i) + ".dcm";
            file.saveFile(name.c_str(), EXS_LittleEndianExplicit);
            files.push_back(name);
            images.push_back(image);
        }
        ok = true;
    }
};

// Built once, on the first call, and kept until the program ends, so all repetitions use one peer
// and one set of objects. Both callers fetch it before their loops, outside the measured time.
Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Sends the series through a new storage and a new control in each iteration and waits until the
// callback has counted an answer for every image. The time runs from the call of StoreImages to
// the moment the wait loop sees the last answer.
void BM_StoreImagesToStoreScp(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!f.ok) {
        state.SkipWithError("storescp or storescu is not installed");
        return;
    }
    TDcmNetSettings config;
    config.AETitle = "QLBENCH";
    config.TimeoutSeconds = 30;
    config.StorageNodes = {{"PEER", "127.0.0.1", f.port}};
    const std::string queue = f.folder.Path + "/queue";
    for (auto _ : state) {
        // The callback refers to both counters, so they are declared before storage: at the end of
        // the iteration, or on a break, storage and the control it owns are destroyed first.
        std::atomic<int> done{0};
        std::atomic<int> failed{0};
        // Owned by storage from the next statement on. The plain pointer is kept only to select
        // the destination and is valid as long as storage is.
        auto* control = new TDcmtkStorageControl([config] { return config; }, queue,
                                                 {.OnTaskDone = [&](const std::string&, int status, bool) {
                                                     // A failure is counted before the answer itself.
                                                     // Once the waiting thread sees done at 200, failed
                                                     // is therefore complete as well.
                                                     if (status != 0)
                                                         ++failed;
                                                     ++done;
                                                 }});
        TDcmStorage storage{std::unique_ptr<IDcmStorageControl>(control)};
        storage.QueueFolder = queue;
        // Hands over the XML prepared for this very image object, found by its address, so
        // building the text costs nothing within the measured time.
        storage.GetImageDataSet = [&f](const CSafePtr<CImage>& image, std::string& xml) {
            xml = f.xml[image.Get()];
            return true;
        };
        control->SetCurrentDestIndex(1);
        const auto start = std::chrono::steady_clock::now();
        if (!storage.StoreImages(f.images)) {
            state.SkipWithError("StoreImages failed");
            break;
        }
        // Taken as soon as StoreImages returns, before the wait, so it covers the queuing and not
        // the rest of the sending.
        state.counters["queued_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Every queued image answers once; a queue that stops answering ends the run.
        const auto limit = start + std::chrono::minutes(5);
        // The poll interval adds about 200 microseconds at most, plus the thread's wake-up, to a
        // send of the whole series.
        while (done.load() < kImages && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto end = std::chrono::steady_clock::now();
        if (done.load() < kImages) {
            state.SkipWithError("the queue did not answer for every image");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (failed.load() > 0)
            state.SkipWithError("some images were not stored");
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// Runs storescu once per iteration with all 200 files on its command line. The measured time thus
// includes starting the program and reading the files, which the project's row does not have.
void BM_StoreScuFiles(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!f.ok) {
        state.SkipWithError("storescp or storescu is not installed");
        return;
    }
    std::vector<std::string> argv = {
        f.storescu, "-aet", "QLBENCH", "-aec", "PEER", "127.0.0.1", std::to_string(f.port)};
    argv.insert(argv.end(), f.files.begin(), f.files.end());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string out;
        if (peertest::RunTool(argv, out) != 0)
            state.SkipWithError("storescu failed");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

// The pixel bytes of the 200 objects through one loopback TCP connection,
// to the last byte read by the other end.
void BM_LoopbackTcpFloor(benchmark::State& state)
{
    // 256 * 256 * 2 = 131,072 bytes per object, 26,214,400 bytes for the 200. The fixture is not
    // used, so this row runs without the DICOM tools too.
    const std::size_t objectBytes = std::size_t(kSize) * kSize * 2;
    const std::size_t total = objectBytes * kImages;
    std::vector<char> object(objectBytes, 'x');
    for (auto _ : state) {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so bind lets the system choose a free one. getsockname then writes
        // the chosen port back into address, which the sender connects to.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            state.SkipWithError("no loopback socket");
            break;
        }
        std::atomic<std::size_t> received{0};
        std::thread reader([&] {
            const int peer = accept(listener, nullptr, nullptr);
            std::vector<char> buffer(1 << 16);
            // The loop ends by the byte count: the sending socket is closed only after this thread
            // is joined, so a complete transfer is not followed by an end of stream that could
            // stop it. With a 64 KB buffer that takes at least 400 reads.
            while (peer >= 0 && received.load() < total) {
                const ssize_t n = read(peer, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                received += static_cast<std::size_t>(n);
            }
            if (peer >= 0)
                close(peer);
        });
        // The listener is ready by now, so the time covers the connect and the transfer but not
        // the setup of the listening side.
        const auto start = std::chrono::steady_clock::now();
        const int sender = socket(AF_INET, SOCK_STREAM, 0);
        bool ok = connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        for (int i = 0; ok && i < kImages; ++i)
            for (std::size_t sent = 0; ok && sent < objectBytes;) {
                // write may take fewer bytes than offered, so sent moves on by what was accepted
                // and the rest goes out in the next round. An error clears ok, which ends both
                // loops.
                const ssize_t n = write(sender, object.data() + sent, objectBytes - sent);
                ok = n > 0;
                sent += ok ? static_cast<std::size_t>(n) : 0;
            }
        // The clock stops after the join, since a finished write only means that the bytes are in
        // the socket's buffer, not that the other end has read them.
        reader.join();
        const auto end = std::chrono::steady_clock::now();
        close(sender);
        close(listener);
        if (!ok || received.load() < total) {
            state.SkipWithError("the bytes did not arrive");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

}  // namespace

// One iteration is one send of the whole series; the spread and the median come from the five
// repetitions.
BENCHMARK(BM_StoreImagesToStoreScp)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreScuFiles)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoopbackTcpFloor)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The peers started here (storescp, storescu) read it from the environment.
    setenv("TCP_NODELAY", "1", 1);
    qlbench::Initialize(&argc, argv);
    qlbench::MedianReporter reporter;
    // The fixture is built in here, by the first benchmark that asks for it, and so after setenv:
    // storescp inherits the variable just as storescu does.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double project = reporter.Median("BM_StoreImagesToStoreScp");
    qlbench::Summarize({
        {"DICOM send of 200 images to storescp vs storescu (both without Nagle)", project,
         reporter.Median("BM_StoreScuFiles"), 2.0},
        {"DICOM send of 200 images vs the same pixel bytes over one loopback TCP connection (floor, information)",
         project, reporter.Median("BM_LoopbackTcpFloor"), 0},
    });
    benchmark::Shutdown();
    return 0;
}
