// Decoding and encoding a 3000 x 1500 image through the format table beside
// the bare library doing the same work with the same settings. A bare save
// encodes into memory and writes the bytes through the project's own
// temporary-file-and-rename helper (so both sides pay the same fsync), with
// the same samples (PNG's sBIT scaling included); a bare load reads the file
// with one read() and decodes from memory. A TIFF file of thousands of
// one-pixel pages is loaded beside the bare library walking its directory
// chain. Work files live in a private temporary folder that is removed at
// the end.

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/BenchReport.h"
#include "coretal/AtomicFile.h"

#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"

namespace {

// The load benchmarks take their row stride and buffer size from these constants and not from the
// decoded header, so the files they read must hold images of exactly this size: 3000 * 1500 =
// 4,500,000 samples, which is 4,500,000 bytes at 8 bits and 9,000,000 at 16.
constexpr unsigned kWidth = 3000;
constexpr unsigned kHeight = 1500;

// The folder is made by the first call, which main uses to check it, and lives until static
// objects are destroyed after main returns. Paths from TempFile therefore stay usable throughout
// the benchmark run.
const qlbench::TempFolder& Folder()
{
    static const qlbench::TempFolder folder;
    return folder;
}

std::string TempFile(const char* name) { return Folder().File(name); }

// Builds the same pixels on each call for a given depth, so a bare benchmark and its table
// counterpart encode equal input. Rows are taken to lie one after the other without padding.
CSafePtr<CImage> MakeImage(unsigned bits)
{
    CSafePtr<CImage> image(new CImage(kWidth, kHeight, bits, 0, 1, CImage::TypeGrey));
    unsigned char* p = image->GetFrameBuffer(0);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            // The mask keeps the low bits. At x = 100, y = 10 the sum is 300 + 50 + 1000 % 17 =
            // 364, stored as 108 at 8 bits. At 16 bits nothing is cut: the last pixel is 8997 +
            // 7495 + 4 = 16496, so the image uses 15 significant bits, which the PNG and JPEG 2000
            // savers depend on.
            const unsigned v = (x * 3 + y * 5 + (x * y) % 17) & ((1u << bits) - 1);
            if (bits == 8)
                p[std::size_t{y} * kWidth + x] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<std::uint16_t*>(p)[std::size_t{y} * kWidth + x] = static_cast<std::uint16_t>(v);
        }
    return image;
}

// The explicit size keeps zero bytes inside binary files, where a string built from the pointer
// alone would end at the first one.
std::string ReadFile(const std::string& path)
{
    const qlbench::FileBytes bytes = qlbench::ReadWholeFile(path);
    return std::string(bytes.data.get(), bytes.size);
}

// The highest set bit over all 16-bit samples, as the saver scans it.
unsigned UsedBits(const CImage& image)
{
    // The const_cast is only there to call GetFrameBuffer on a const image; the samples are read
    // and not changed.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(const_cast<CImage&>(image).GetFrameBuffer(0));
    std::uint16_t any = 0;
    for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) any |= samples[i];
    // Starting at 1 makes an all-zero image report one bit instead of none. For MakeImage(16) the
    // highest set bit is bit 14, so the loop stops at 15, since any >> 15 is zero.
    unsigned bits = 1;
    while (bits < 16 && (any >> bits) != 0) ++bits;
    return bits;
}

// The benchmark library may enter a benchmark function several times while it looks for an
// iteration count. The function-local static runs the registration on the first call only, and
// later calls do nothing.
void Register()
{
    static bool done = [] {
        RegisterAllImageFormats();
        return true;
    }();
    (void)done;
}

// ---- through the format table ----

void TableSave(benchmark::State& state, const char* name, unsigned bits)
{
    // Registration, image and path are prepared before the loop, so only the Save calls are timed.
    // After the first iteration the target file already exists.
    Register();
    CSafePtr<CImage> image = MakeImage(bits);
    const std::string path = TempFile(name);
    CImageFormatContainer container;
    for (auto _ : state) container.Save(path.c_str(), image, nullptr, -1, false);
}

void TableLoad(benchmark::State& state, const char* name, unsigned bits)
{
    Register();
    const std::string path = TempFile(name);
    CImageFormatContainer container;
    // The input is written here, outside the timing, so a load does not need the matching save
    // benchmark to have run, and a benchmark filter can select it alone.
    container.Save(path.c_str(), MakeImage(bits), nullptr, -1, false);
    for (auto _ : state) benchmark::DoNotOptimize(container.Load(path.c_str(), false).Get());
}

// ---- bare libraries ----

void BareJpegSave(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(8);
    const std::string path = TempFile("bare.jpg");
    for (auto _ : state) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        // With a null pointer and zero size, libjpeg allocates the output buffer itself and
        // enlarges it as needed. Both variables get their final values in jpeg_finish_compress, so
        // they must not be read before it.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        // The defaults depend on the input colour space, so this follows in_color_space, and it
        // would overwrite a quality set earlier, so jpeg_set_quality comes after it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        unsigned char* frame = image->GetFrameBuffer(0);
        // libjpeg advances next_scanline itself; the loop only turns it into a row address.
        while (cinfo.next_scanline < kHeight) {
            JSAMPROW row = frame + std::size_t{cinfo.next_scanline} * kWidth;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        SaveFileAtomically(path, std::string(reinterpret_cast<const char*>(out), size));
        // jpeg_destroy_compress does not release the memory destination's buffer; it belongs to
        // the caller and is freed once its bytes have been copied into the string.
        std::free(out);
    }
}

void BareJpegLoad(benchmark::State& state)
{
    Register();
    const std::string path = TempFile("bare_in.jpg");
    CImageFormatContainer().Save(path.c_str(), MakeImage(8), nullptr, -1, false);
    std::vector<unsigned char> pixels(std::size_t{kWidth} * kHeight);
    for (auto _ : state) {
        // Reading inside the loop puts the file access into the measured time, as the table's Load
        // also starts from a path. The bytes must outlive the decompressor, which reads straight
        // from them.
        const qlbench::FileBytes data = qlbench::ReadWholeFile(path);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data.get()), data.size);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + std::size_t{cinfo.output_scanline} * kWidth;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// libpng hands over the encoded file in pieces, in order. The I/O pointer is the string given to
// png_set_write_fn, so appending is enough.
void PngToString(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// This empty function is needed: given a null flush callback, libpng falls back to its default,
// which would treat the I/O pointer as a FILE, while here it is a std::string.
void PngNoFlush(png_structp) {}

// The same file as the saver's: the significant bits found by one scan go
// into sBIT, and the library's shift transform scales the samples up.
void BarePngSave(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(16);
    const std::string path = TempFile("bare.png");
    for (auto _ : state) {
        png_color_8 sig{};
        // The scan is repeated in each iteration so that its cost counts, as it does in the saver.
        sig.gray = static_cast<png_byte>(UsedBits(*image));
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, PngToString, PngNoFlush);
        png_set_IHDR(png, info, kWidth, kHeight, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // sBIT must be set before png_write_info, which writes the chunks that precede the pixels.
        png_set_sBIT(png, info, &sig);
        png_write_info(png, info);
        // With 15 significant bits in 16-bit samples, libpng shifts left by one and fills the low
        // bit from the top one: 16496 becomes 32992 + 1 = 32993. The swap turns little-endian
        // samples into PNG's big-endian order, and libpng applies it before the shift whatever the
        // order of these two calls.
        png_set_shift(png, &sig);
        png_set_swap(png);
        unsigned char* frame = image->GetFrameBuffer(0);
        for (unsigned r = 0; r < kHeight; ++r) png_write_row(png, frame + std::size_t{r} * kWidth * 2);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        SaveFileAtomically(path, out);
    }
}

// A read cursor over a file in memory. It borrows the bytes, and at never passes size, so size -
// at cannot wrap around.
struct PngInput {
    const char* data;
    std::size_t size, at;
};

void PngFromMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids an overflowing sum. With size 100 and at 98, a request
    // for 4 bytes exceeds the 2 left and fails. png_error does not return, so the copy below is
    // not reached.
    if (length > in->size - in->at) png_error(png, "short file");
    std::memcpy(data, in->data + in->at, length);
    in->at += length;
}

void BarePngLoad(benchmark::State& state)
{
    Register();
    const std::string path = TempFile("bare_in.png");
    CImageFormatContainer().Save(path.c_str(), MakeImage(16), nullptr, -1, false);
    std::vector<unsigned char> pixels(std::size_t{kWidth} * kHeight * 2);
    for (auto _ : state) {
        const qlbench::FileBytes data = qlbench::ReadWholeFile(path);
        PngInput input{data.data.get(), data.size, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &input, PngFromMemory);
        png_read_info(png, info);
        // The swap gives little-endian samples in memory and must be requested before
        // png_read_update_info, which fixes the transforms for the rows. No shift is requested, so
        // samples keep the scale they have in the file.
        png_set_swap(png);
        png_read_update_info(png, info);
        for (unsigned r = 0; r < kHeight; ++r) png_read_row(png, pixels.data() + std::size_t{r} * kWidth * 2, nullptr);
        png_read_end(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// OpenJPEG streams over memory.
struct Jp2Memory {
    // Writing uses output, reading uses input and size, and at is the position for both. Nothing
    // here is owned, so the string or file bytes must outlive the stream.
    std::string* output = nullptr;
    const char* input = nullptr;
    std::size_t size = 0, at = 0;
};

OPJ_SIZE_T Jp2Write(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* m = static_cast<Jp2Memory*>(user);
    // Grows the string only when the write passes its end, so writing after a backward seek
    // replaces earlier bytes. With 100 bytes stored and at = 90, writing 20 resizes to 110 and
    // overwrites the last 10. A gap left by a skip is filled with zeros by resize.
    if (m->at + bytes > m->output->size()) m->output->resize(m->at + bytes);
    std::memcpy(m->output->data() + m->at, buffer, bytes);
    m->at += bytes;
    return bytes;
}

OPJ_SIZE_T Jp2Read(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* m = static_cast<Jp2Memory*>(user);
    // OpenJPEG takes -1 as the end of the stream; a return of 0 would not say that. The test also
    // covers a position that a skip or seek has moved past the end.
    if (m->at >= m->size) return static_cast<OPJ_SIZE_T>(-1);
    // The last read is usually short: with 100,000 bytes and at = 65,536, a request for 65,536
    // returns 34,464.
    bytes = std::min<OPJ_SIZE_T>(bytes, m->size - m->at);
    std::memcpy(buffer, m->input + m->at, bytes);
    m->at += bytes;
    return bytes;
}

// Moves the position without a bounds check; Jp2Read and Jp2Write deal with a position beyond the
// data when they are next called.
OPJ_OFF_T Jp2Skip(OPJ_OFF_T bytes, void* user)
{
    auto* m = static_cast<Jp2Memory*>(user);
    m->at += static_cast<std::size_t>(bytes);
    return bytes;
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T position, void* user)
{
    static_cast<Jp2Memory*>(user)->at = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

opj_stream_t* Jp2Stream(Jp2Memory& memory, bool input)
{
    opj_stream_t* stream = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
    // The null free function leaves the Jp2Memory to the caller, so destroying the stream does not
    // touch it.
    opj_stream_set_user_data(stream, &memory, nullptr);
    if (input) {
        // OpenJPEG cannot learn the length from the callbacks, and it uses this value to work out
        // how many bytes are left.
        opj_stream_set_user_data_length(stream, memory.size);
        opj_stream_set_read_function(stream, Jp2Read);
    } else {
        opj_stream_set_write_function(stream, Jp2Write);
    }
    opj_stream_set_skip_function(stream, Jp2Skip);
    opj_stream_set_seek_function(stream, Jp2Seek);
    return stream;
}

// Lossless codestream of the samples' significant bits, six resolutions, as
// the saver writes it.
void BareJp2Save(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(16);
    const std::string path = TempFile("bare.j2k");
    for (auto _ : state) {
        opj_image_cmptparm_t cp{};
        cp.dx = cp.dy = 1;
        cp.w = kWidth;
        cp.h = kHeight;
        // The precision is the number of bits in use, 15 for this image, rather than the 16 of the
        // storage type. Each sample must stay below 2 to that power: 16496 is below 32768.
        cp.prec = UsedBits(*image);
        opj_image_t* img = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
        // opj_image_create sizes the components but leaves the image's own extent to the caller,
        // and the encoder needs it. The origin stays at zero.
        img->x1 = kWidth;
        img->y1 = kHeight;
        const auto* src = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
        // OpenJPEG stores each sample as a 32-bit integer, so the 16-bit samples are widened one
        // by one and cannot be copied as a block.
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) img->comps[0].data[i] = src[i];
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        // One quality layer with rate 0 asks for no rate limit, which together with the default
        // reversible transform keeps the coding lossless. Six resolutions mean five halvings, down
        // to 94 x 47 samples.
        parameters.tcp_numlayers = 1;
        parameters.cp_disto_alloc = 1;
        parameters.tcp_rates[0] = 0;
        parameters.numresolution = 6;
        std::string out;
        Jp2Memory memory;
        memory.output = &out;
        opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
        opj_setup_encoder(codec, &parameters, img);
        opj_stream_t* stream = Jp2Stream(memory, false);
        opj_start_compress(codec, img, stream);
        opj_encode(codec, stream);
        opj_end_compress(codec, stream);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
        opj_image_destroy(img);
        SaveFileAtomically(path, out);
    }
}

void BareJp2Load(benchmark::State& state)
{
    Register();
    const std::string saved = TempFile("bare_in.jp2");
    CImageFormatContainer().Save(saved.c_str(), MakeImage(16), nullptr, -1, false);
    // The bare codec reads the codestream box alone.
    const std::string file = ReadFile(saved);
    // The box type is followed directly by its contents, so the codestream starts 4 bytes after
    // this match.
    const std::size_t at = file.find("jp2c");
    const std::string path = TempFile("bare_in.j2c");
    // The cut relies on the saver placing an XML box right after the codestream. The 4 bytes
    // before its type are that box's length field and are left out: with "jp2c" at 85 and the last
    // "xml " at 1000, the codestream is the 907 bytes from 89 to 995.
    const std::string codestream = file.substr(at + 4, file.rfind("xml ") - 4 - (at + 4));
    SaveFileAtomically(path, codestream);
    for (auto _ : state) {
        const qlbench::FileBytes data = qlbench::ReadWholeFile(path);
        // A new cursor for each iteration starts at position 0.
        Jp2Memory memory;
        memory.input = data.data.get();
        memory.size = data.size;
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_setup_decoder(codec, &parameters);
        opj_stream_t* stream = Jp2Stream(memory, true);
        opj_image_t* img = nullptr;
        // The header read allocates the image and opj_decode fills its components;
        // opj_image_destroy below releases it.
        opj_read_header(stream, codec, &img);
        opj_decode(codec, stream, img);
        opj_end_decompress(codec, stream);
        benchmark::DoNotOptimize(img->comps[0].data);
        opj_image_destroy(img);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
}

// ---- a TIFF file of many one-pixel pages ----

// The file of PAGES grey one-pixel pages, written once per page count.
std::string ManyPagesTiff(unsigned pages)
{
    const std::string path = TempFile(("pages" + std::to_string(pages) + ".tif").c_str());
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // If the file cannot be opened, the loop body does not run and the path is still returned.
    for (unsigned p = 0; p < pages && tif; ++p) {
        // Each page needs its tags set again, because TIFFWriteDirectory finishes the current
        // directory and starts an empty one.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // The value wraps at 256, so page 256 holds 0 again.
        std::uint8_t sample = static_cast<std::uint8_t>(p);
        TIFFWriteScanline(tif, &sample, 0, 0);
        TIFFWriteDirectory(tif);
    }
    if (tif) TIFFClose(tif);
    return path;
}

void TableLoadTiffPages(benchmark::State& state)
{
    Register();
    const std::string path = ManyPagesTiff(static_cast<unsigned>(state.range(0)));
    CImageFormatContainer container;
    for (auto _ : state) benchmark::DoNotOptimize(container.Load(path.c_str(), false).Get());
}

// The bare library walking the chain once, reading each page's row (the
// load walks it twice: to find and measure the frames, then to read them).
void BareTiffPages(benchmark::State& state)
{
    const std::string path = ManyPagesTiff(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        std::vector<std::uint8_t> samples;
        std::uint8_t row[16] = {};
        // TIFFOpen has already read the first directory, so a page is read before moving on. For
        // 2000 pages TIFFReadDirectory succeeds 1999 times, then returns 0 and ends the loop.
        do {
            TIFFReadScanline(tif, row, 0, 0);
            samples.push_back(row[0]);
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
        benchmark::DoNotOptimize(samples.data());
    }
}

} // namespace

// Real time is used because waiting for the disk, as in the fsync of a save, does not show in CPU
// time. The captured name gives "TableSave/Jpeg8", the key main looks up, so a rename here must be
// repeated there.
BENCHMARK_CAPTURE(TableSave, Jpeg8, "t.jpg", 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareJpegSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TableLoad, Jpeg8, "t_in.jpg", 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareJpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TableSave, Png16, "t.png", 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BarePngSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TableLoad, Png16, "t_in.png", 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BarePngLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same rows as the PNG load, in the frame of an MNG file.
BENCHMARK_CAPTURE(TableLoad, Mng16, "t_in.mng", 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TableSave, Jpeg2000_16, "t.jp2", 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareJp2Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(TableLoad, Jpeg2000_16, "t_in.jp2", 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareJp2Load)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each argument becomes part of the name, as in "TableLoadTiffPages/2000". Two page counts show
// how the load time grows with the length of the directory chain.
BENCHMARK(TableLoadTiffPages)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareTiffPages)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qlbench::Initialize(&argc, argv);
    // This is checked before any benchmark runs, since each of them writes its work files there.
    if (!Folder().Valid()) {
        std::fprintf(stderr, "formats_bench: no temporary folder\n");
        return 1;
    }
    qlbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The medians are looked up by name after the run, so this must follow RunSpecifiedBenchmarks.
    // Each row puts the table's time first and the bare library's second.
    qlbench::Summarize({
        {"JPEG 8-bit save vs bare libjpeg + same atomic write", reporter.Median("TableSave/Jpeg8"),
         reporter.Median("BareJpegSave"), 1.15},
        {"PNG 16-bit save vs bare libpng + same atomic write", reporter.Median("TableSave/Png16"),
         reporter.Median("BarePngSave"), 1.15},
        {"JPEG 2000 16-bit save vs bare OpenJPEG + same atomic write", reporter.Median("TableSave/Jpeg2000_16"),
         reporter.Median("BareJp2Save"), 1.15},
        {"JPEG 8-bit load vs one read + bare libjpeg", reporter.Median("TableLoad/Jpeg8"),
         reporter.Median("BareJpegLoad"), 0},
        {"PNG 16-bit load vs one read + bare libpng", reporter.Median("TableLoad/Png16"),
         reporter.Median("BarePngLoad"), 0},
        {"JPEG 2000 16-bit load vs one read + bare OpenJPEG", reporter.Median("TableLoad/Jpeg2000_16"),
         reporter.Median("BareJp2Load"), 0},
        {"TIFF of 2,000 one-pixel pages vs bare libtiff's walk", reporter.Median("TableLoadTiffPages/2000"),
         reporter.Median("BareTiffPages/2000"), 4},
        {"TIFF of 8,000 one-pixel pages vs bare libtiff's walk", reporter.Median("TableLoadTiffPages/8000"),
         reporter.Median("BareTiffPages/8000"), 4},
    });
    benchmark::Shutdown();
    return 0;
}
