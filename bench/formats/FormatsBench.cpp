// Decoding and encoding a 3000 x 1500 image through the format table beside
// the bare library doing the same work (same settings, memory in and out of
// a file in the temporary folder).

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"

namespace {

constexpr unsigned kWidth = 3000;
constexpr unsigned kHeight = 1500;

std::string TempFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("ql_bench_") + name)).string();
}

CSafePtr<CImage> MakeImage(unsigned bits)
{
    CSafePtr<CImage> image(new CImage(kWidth, kHeight, bits, 0, 1, CImage::TypeGrey));
    unsigned char* p = image->GetFrameBuffer(0);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const unsigned v = (x * 3 + y * 5 + (x * y) % 17) & ((1u << bits) - 1);
            if (bits == 8)
                p[std::size_t{y} * kWidth + x] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<std::uint16_t*>(p)[std::size_t{y} * kWidth + x] = static_cast<std::uint16_t>(v);
        }
    return image;
}

void WriteFile(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        unsigned char* frame = image->GetFrameBuffer(0);
        while (cinfo.next_scanline < kHeight) {
            JSAMPROW row = frame + std::size_t{cinfo.next_scanline} * kWidth;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        WriteFile(path, out, size);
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
        const std::string data = ReadFile(path);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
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

void BarePngSave(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(16);
    const std::string path = TempFile("bare.png");
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, kWidth, kHeight, 16, PNG_COLOR_TYPE_GRAY, 0, 0, 0);
        png_write_info(png, info);
        png_set_swap(png);
        unsigned char* frame = image->GetFrameBuffer(0);
        for (unsigned r = 0; r < kHeight; ++r) png_write_row(png, frame + std::size_t{r} * kWidth * 2);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
}

void BarePngLoad(benchmark::State& state)
{
    Register();
    const std::string path = TempFile("bare_in.png");
    CImageFormatContainer().Save(path.c_str(), MakeImage(16), nullptr, -1, false);
    std::vector<unsigned char> pixels(std::size_t{kWidth} * kHeight * 2);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_swap(png);
        png_read_update_info(png, info);
        for (unsigned r = 0; r < kHeight; ++r) png_read_row(png, pixels.data() + std::size_t{r} * kWidth * 2, nullptr);
        png_read_end(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BareJp2Save(benchmark::State& state)
{
    CSafePtr<CImage> image = MakeImage(16);
    const std::string path = TempFile("bare.j2k");
    for (auto _ : state) {
        opj_image_cmptparm_t cp{};
        cp.dx = cp.dy = 1;
        cp.w = kWidth;
        cp.h = kHeight;
        cp.prec = 16;
        opj_image_t* img = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
        img->x1 = kWidth;
        img->y1 = kHeight;
        const auto* src = reinterpret_cast<const std::uint16_t*>(image->GetFrameBuffer(0));
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) img->comps[0].data[i] = src[i];
        opj_cparameters_t parameters;
        opj_set_default_encoder_parameters(&parameters);
        parameters.tcp_numlayers = 1;
        parameters.cp_disto_alloc = 1;
        parameters.tcp_rates[0] = 0;
        opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
        opj_setup_encoder(codec, &parameters, img);
        opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
        opj_start_compress(codec, img, stream);
        opj_encode(codec, stream);
        opj_end_compress(codec, stream);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
        opj_image_destroy(img);
    }
}

void BareJp2Load(benchmark::State& state)
{
    Register();
    const std::string saved = TempFile("bare_in.jp2");
    CImageFormatContainer().Save(saved.c_str(), MakeImage(16), nullptr, -1, false);
    // The bare codec reads the codestream box alone.
    const std::string file = ReadFile(saved);
    const std::size_t at = file.find("jp2c");
    const std::string path = TempFile("bare_in.j2c");
    const std::string codestream = file.substr(at + 4, file.rfind("xml ") - 4 - (at + 4));
    WriteFile(path, reinterpret_cast<const unsigned char*>(codestream.data()), codestream.size());
    for (auto _ : state) {
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_setup_decoder(codec, &parameters);
        opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
        opj_image_t* img = nullptr;
        opj_read_header(stream, codec, &img);
        opj_decode(codec, stream, img);
        opj_end_decompress(codec, stream);
        benchmark::DoNotOptimize(img->comps[0].data);
        opj_image_destroy(img);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
}

} // namespace

BENCHMARK_CAPTURE(TableSave, Jpeg8, "t.jpg", 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJpegSave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableLoad, Jpeg8, "t_in.jpg", 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJpegLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableSave, Png16, "t.png", 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePngSave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableLoad, Png16, "t_in.png", 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePngLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableSave, Jpeg2000_16, "t.jp2", 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJp2Save)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableLoad, Jpeg2000_16, "t_in.jp2", 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJp2Load)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
