// Peak memory of one load against the decoded picture, per format: each load
// runs in a child process whose peak resident size is reset before it, and the
// growth of the peak over the picture's decoded bytes is the row's figure
// ("peak_over_decoded": 1.0 is the picture alone; what lies above it is the
// reader's working set beside the picture). The time of the load, the child's
// start included, is the benchmark's time.

#include <benchmark/benchmark.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <openjpeg.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../support/BenchReport.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/Image.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace {

// Built on first use and kept until the process ends, so the benchmarks of one run share a folder.
// Written calls this before it forks, so the child works with the folder its parent already made.
// The children leave by _exit, which runs no static destructors, so the folder object is destroyed
// in the parent alone.
const qlbench::TempFolder& Folder()
{
    static const qlbench::TempFolder folder;
    return folder;
}

// The samples follow a fixed formula, so each run writes the same picture. The caller passes 8 for
// one-byte samples; any other depth is written as 16-bit words.
CSafePtr<CImage> Picture(unsigned width, unsigned height, unsigned bits, unsigned frames)
{
    CSafePtr<CImage> image(new CImage(width, height, bits, 0, frames, CImage::TypeGrey));
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                // Slopes along x and y plus a small ripple, cut to the bit depth. For x = 10, y =
                // 20, f = 1 it is 30 + 100 + 7 + 200 % 17 = 150. At the far corner of a 4096 frame
                // it is 32764, which stays as it is in 16 bits and becomes 252 in 8.
                const unsigned v = (x * 3 + y * 5 + f * 7 + (x * y) % 17) & ((1u << bits) - 1);
                if (bits == 8)
                    p[std::size_t{y} * width + x] = static_cast<unsigned char>(v);
                else
                    reinterpret_cast<std::uint16_t*>(p)[std::size_t{y} * width + x] = static_cast<std::uint16_t>(v);
            }
    }
    return image;
}

// A kilobyte figure of /proc/self/status.
std::uint64_t StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        // Words are split at white space, so the key must carry its colon, as in "VmRSS:". A key
        // that is not found gives 0.
        if (word == key) {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        // Drops the rest of the line, so only the first word of each line is compared with the
        // key.
        std::getline(status, word);
    }
    return 0;
}

// The growth of the peak resident size while LOAD runs in a child, in bytes;
// 0 when the child failed.
std::uint64_t PeakGrowthOfLoad(const std::function<void()>& load)
{
    int ends[2];
    if (pipe(ends) != 0) return 0;
    // Empties the stdio buffers before the fork; otherwise the child would hold a copy of pending
    // output and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        // Writing "5" makes the kernel set the peak (VmHWM) back to the current resident size. If
        // that fails the figure would mean nothing, so the result stays 0.
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0) close(clear);
        // Read after the reset and before the load, so memory the child inherited is not counted
        // as growth.
        const std::uint64_t before = StatusKilobytes("VmRSS:");
        std::uint64_t grown = 0;
        try {
            load();
            // The picture may be gone by now, but VmHWM keeps the highest value reached.
            const std::uint64_t peak = StatusKilobytes("VmHWM:");
            // A resident size of 20000 kB before and a peak of 60000 kB give 40000 * 1024 =
            // 40960000 bytes. A peak that did not rise gives 0, which the caller treats as a
            // failure.
            grown = reset && peak > before ? (peak - before) * 1024 : 0;
        } catch (...) {
            // No exception may leave the child's branch, or the child would go on running the
            // parent's benchmark code.
            grown = 0;
        }
        const ssize_t written = write(ends[1], &grown, sizeof grown);
        _exit(written == static_cast<ssize_t>(sizeof grown) ? 0 : 1);
    }
    // The parent must give up its own write end: if the child dies without writing, the read below
    // then sees the end of the pipe instead of waiting forever.
    close(ends[1]);
    std::uint64_t grown = 0;
    const ssize_t got = read(ends[0], &grown, sizeof grown);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The figure counts only if it arrived whole and the child exited normally with 0; a crash in
    // the load thus ends as 0 too.
    return got == static_cast<ssize_t>(sizeof grown) && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : 0;
}

using tLoad = CSafePtr<CImage> (*)(const char*);

// Runs the load in a child through PeakGrowthOfLoad and divides the growth by the decoded size,
// which the caller works out from the picture it had written.
void LoadPeak(benchmark::State& state, const std::string& path, tLoad load, std::uint64_t decoded)
{
    double ratio = 0;
    for (auto _ : state) {
        const std::uint64_t grown = PeakGrowthOfLoad([&] {
            CSafePtr<CImage> image = load(path.c_str());
            // Widened to 64 bits before multiplying. A picture of another size throws inside the
            // child, comes back as 0 and fails the row, so no ratio is given for a wrong decode.
            if (!image.Get() || std::uint64_t{image->frameSize} * image->frameCount != decoded)
                throw std::runtime_error("unexpected picture");
        });
        if (grown == 0) {
            state.SkipWithError("the load failed");
            return;
        }
        // A growth of 50331648 bytes for a decoded 33554432 gives 1.5.
        ratio = static_cast<double>(grown) / static_cast<double>(decoded);
    }
    state.counters["peak_over_decoded"] = ratio;
    state.counters["decoded_MB"] = static_cast<double>(decoded) / (1 << 20);
}

// The file of one format, written once, by a child process: the memory of
// the picture written is never part of the process the loads start from.
std::string Written(const char* name, const std::function<void(const std::string&)>& write)
{
    const std::string path = Folder().File(name);
    // A file already there is reused, so a benchmark entered again does not write it twice.
    if (std::ifstream(path).good()) return path;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        try {
            write(path);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    // Waiting here ensures the writer has ended before a load opens the file.
    waitpid(child, &status, 0);
    return path;
}

constexpr unsigned kSide = 4096;               // one frame of 4096 x 4096 16-bit samples: 32 MB
constexpr unsigned kFrames = 8;                // a multi-frame image of 2048 x 2048 16-bit frames: 64 MB
// Widened first so that the product is formed in 64 bits: 4096 * 4096 * 2 = 33554432.
constexpr std::uint64_t kFlatBytes = std::uint64_t{kSide} * kSide * 2;
constexpr std::uint64_t kFramesBytes = std::uint64_t{2048} * 2048 * 2 * kFrames;

// Fits the savers' common signature to a path and a picture. Callers pass a dereferenced
// temporary, which lives until the whole call has ended, so the pointer is valid throughout the
// save.
void SaveWith(void (*save)(const char*, CImage*, const char*), const std::string& path, CImage& image)
{
    save(path.c_str(), &image, nullptr);
}

void Jpeg(benchmark::State& state)
{
    const std::string path = Written("peak.jpg", [](const std::string& p) {
        SaveWith(SaveJpeg, p, *Picture(kSide, kSide, 8, 1));
    });
    // Half of kFlatBytes, because this picture has one byte per sample: 16777216.
    LoadPeak(state, path, LoadJpeg, kFlatBytes / 2);
}

void Jpeg2000(benchmark::State& state)
{
    const std::string path = Written("peak.jp2", [](const std::string& p) {
        SaveWith(SaveJpeg2000Image, p, *Picture(kSide, kSide, 16, 1));
    });
    LoadPeak(state, path, LoadJpeg2000Image, kFlatBytes);
}

// A raw codestream of the picture in tiles of TILE x TILE pixels, lossless.
void SaveTiledCodestream(const std::string& path, CImage& image, unsigned tile)
{
    opj_image_cmptparm_t parameter{};
    parameter.dx = parameter.dy = 1;
    parameter.w = image.width;
    parameter.h = image.height;
    parameter.prec = image.bits;
    opj_image_t* picture = opj_image_create(1, &parameter, OPJ_CLRSPC_GRAY);
    if (!picture) throw std::runtime_error("no codec image");
    // The encoder takes the image area from these corners; the origin stays at 0, 0.
    picture->x1 = image.width;
    picture->y1 = image.height;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    // The codec holds samples as 32-bit integers, so each 16-bit sample is widened one by one. The
    // picture must therefore have two-byte samples.
    for (std::size_t k = 0; k < std::size_t{image.width} * image.height; ++k) picture->comps[0].data[k] = samples[k];
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.cp_disto_alloc = 1;
    // With a single quality layer, rate 0 asks for no compression limit, which keeps the stream
    // lossless.
    cp.tcp_rates[0] = 0;
    cp.tile_size_on = OPJ_TRUE;
    // A tile of 512 cuts the 4096 x 4096 picture into 8 x 8 = 64 tiles.
    cp.cp_tdx = cp.cp_tdy = static_cast<int>(tile);
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    const bool done = opj_setup_encoder(codec, &cp, picture) && opj_start_compress(codec, picture, stream) &&
                      opj_encode(codec, stream) && opj_end_compress(codec, stream);
    // Destroying the stream closes the file. This has to happen here, since the writing child
    // leaves by _exit, which flushes nothing. The result is kept in done so that everything is
    // released before the throw.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(picture);
    if (!done) throw std::runtime_error("the tiled codestream was not written");
}

// Same samples, loader and decoded size as Jpeg2000, so the two rows can be compared directly.
void Jpeg2000Tiled(benchmark::State& state)
{
    const std::string path = Written("peak_tiled.j2k", [](const std::string& p) {
        SaveTiledCodestream(p, *Picture(kSide, kSide, 16, 1), 512);
    });
    LoadPeak(state, path, LoadJpeg2000Image, kFlatBytes);
}

void Png(benchmark::State& state)
{
    const std::string path = Written("peak.png", [](const std::string& p) {
        SaveWith(SavePngImage, p, *Picture(kSide, kSide, 16, 1));
    });
    LoadPeak(state, path, LoadPngImage, kFlatBytes);
}

void Tiff(benchmark::State& state)
{
    const std::string path = Written("peak.tif", [](const std::string& p) {
        SaveWith(SaveTiffImage, p, *Picture(kSide, kSide, 16, 1));
    });
    LoadPeak(state, path, LoadTiffImage, kFlatBytes);
}

void Mng(benchmark::State& state)
{
    const std::string path = Written("peak.mng", [](const std::string& p) {
        SaveWith(SaveMngImage, p, *Picture(2048, 2048, 16, kFrames));
    });
    LoadPeak(state, path, LoadMngImage, kFramesBytes);
}

// Shared by the DICOM benchmarks. Its size, depth and frame count must agree with kFramesBytes, or
// LoadPeak rejects the loaded picture.
dicomtest::ImageSpec FramesSpec()
{
    dicomtest::ImageSpec spec;
    spec.width = 2048;
    spec.height = 2048;
    spec.frames = kFrames;
    spec.bitsAllocated = 16;
    spec.bitsStored = 16;
    return spec;
}

void DicomNative(benchmark::State& state)
{
    const std::string path = Written("peak_native.dcm", [](const std::string& p) {
        dicomtest::SaveFile(*dicomtest::MakeImage(FramesSpec()), p);
    });
    LoadPeak(state, path, LoadDicomImage, kFramesBytes);
}

void DicomJpegLossless(benchmark::State& state)
{
    const std::string path = Written("peak_jpeg.dcm", [](const std::string& p) {
        dicomtest::SaveJpegLossless(*dicomtest::MakeImage(FramesSpec()), p);
    });
    LoadPeak(state, path, LoadDicomImage, kFramesBytes);
}

// The frames' data set compressed by the toolkit's own encoders.
void SaveCompressed(const std::string& path, E_TransferSyntax xfer, const DcmRepresentationParameter* parameter)
{
    static std::once_flag once;
    // Runs in the child that writes the file, so these encoders are not registered in the process
    // the loads start from.
    std::call_once(once, [] {
        DcmRLEEncoderRegistration::registerCodecs();
        DJLSEncoderRegistration::registerCodecs();
    });
    std::unique_ptr<DcmFileFormat> file = dicomtest::MakeImage(FramesSpec());
    // The second test confirms that the data set can really be written in the wanted syntax before
    // it is saved.
    if (file->getDataset()->chooseRepresentation(xfer, parameter).bad() || !file->getDataset()->canWriteXfer(xfer))
        throw std::runtime_error("the frames were not compressed");
    dicomtest::SaveFile(*file, path, xfer);
}

void DicomRle(benchmark::State& state)
{
    const std::string path = Written("peak_rle.dcm", [](const std::string& p) { SaveCompressed(p, EXS_RLELossless, nullptr); });
    LoadPeak(state, path, LoadDicomImage, kFramesBytes);
}

void DicomJpegLs(benchmark::State& state)
{
    const std::string path = Written("peak_jpegls.dcm", [](const std::string& p) {
        // A permitted deviation of 0 with the lossless flag set, matching the lossless transfer
        // syntax asked for below.
        const DJLSRepresentationParameter lossless(0, OFTrue);
        SaveCompressed(p, EXS_JPEGLSLossless, &lossless);
    });
    LoadPeak(state, path, LoadDicomImage, kFramesBytes);
}

// Real time is needed because the work happens in a child, whose processor time is not the
// parent's. One iteration means one child per measurement.
BENCHMARK(Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Jpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Jpeg2000Tiled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Tiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Mng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DicomNative)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DicomJpegLossless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DicomRle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(DicomJpegLs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // No picture memory kept by the process (as the program keeps it): the
    // peak of each child counts every page its load takes.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
