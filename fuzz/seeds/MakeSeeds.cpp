// fuzz_seeds FOLDER: writes FOLDER/<harness>/seed_N files for the fuzzers.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/XmlChildren.h"
#include "image/dicom/ImageDcm.h"

namespace {

// Builds the picture that main hands to the savers. The pattern depends only on pixel, frame and
// depth, so repeated runs start from the same image.
CSafePtr<CImage> Make(unsigned width, unsigned height, unsigned bits, unsigned type, unsigned frames)
{
    CSafePtr<CImage> image(new CImage(width, height, bits, 0, frames, type));
    // The cast makes the product std::size_t from the first factor on. bytesPerPixel comes from
    // the image itself, so the fill follows the layout the constructor chose for this depth and
    // type.
    const std::size_t bytes = std::size_t{width} * height * image->bytesPerPixel;
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        // Above 8 bits each byte is cut to 0x0F, so a two-byte sample is at most 0x0F0F = 3855 and
        // fits in 12 bits. At 8 bits the full byte is used: i = 40 in frame 0 gives 280 & 0xFF =
        // 24. The f * 31 term shifts the pattern, so frames differ from each other.
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((i * 7 + f * 31) & (bits > 8 ? 0x0F : 0xFF));
    }
    // Pixel size, title and user text give the savers metadata to carry besides the pixels. The
    // two sizes differ, so the axes can be told apart.
    SetCalibratedPixelSize(*image, "0.1", "0.05");
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "seed");
    image->extraText = "user";
    return image;
}

// A small uncompressed grey DICOM image.
void WriteDicomSeed(const std::string& path, unsigned bits)
{
    // BITS must suit the ramps below: up to 29 * 8 = 232 for 8 bits, up to 29 * 100 = 2900 for the
    // wide case, which needs at least 12.
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5.6.7");
    data->putAndInsertString(DCM_Modality, "IO");
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    // Rows times columns must equal the 30 samples of the pixel arrays below; change them
    // together.
    data->putAndInsertUint16(DCM_Rows, 6);
    data->putAndInsertUint16(DCM_Columns, 5);
    // For 12 bits this gives 16 allocated, 12 stored and high bit 11: the sample sits in the low
    // end of its word.
    data->putAndInsertUint16(DCM_BitsAllocated, bits > 8 ? 16 : 8);
    data->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(bits));
    data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(bits - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    data->putAndInsertString(DCM_PixelSpacing, "0.1\\0.1");
    if (bits > 8) {
        Uint16 pixels[30];
        for (int i = 0; i < 30; ++i) pixels[i] = static_cast<Uint16>(i * 100);
        data->putAndInsertUint16Array(DCM_PixelData, pixels, 30);
    } else {
        Uint8 pixels[30];
        for (int i = 0; i < 30; ++i) pixels[i] = static_cast<Uint8>(i * 8);
        data->putAndInsertUint8Array(DCM_PixelData, pixels, 30);
    }
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
}

// A grey PNG of 1, 2 or 4 bits written by the bare library (the loader
// expands such samples to 0..255), with an sBIT chunk when sigBits > 0.
void WriteLowDepthPng(const std::string& path, int depth, int sigBits)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so the target must be set before png_init_io
    // and the writing calls after it. The branch frees both structs and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    const png_uint_32 width = 13, height = 5;
    png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, 0, 0);
    // The chunk precedes the pixel data, so it has to be set before png_write_info. sigBits may
    // not exceed the depth.
    if (sigBits > 0) {
        png_color_8 sig{};
        sig.gray = static_cast<png_byte>(sigBits);
        png_set_sBIT(png, info, &sig);
    }
    png_write_info(png, info);
    // Rows are packed and rounded up to whole bytes: 13 pixels take 2, 4 and 7 bytes at depths 1,
    // 2 and 4. The width leaves unused bits in the last byte at each of these depths.
    std::vector<png_byte> row((width * static_cast<png_uint_32>(depth) + 7) / 8);
    for (png_uint_32 r = 0; r < height; ++r) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>(r * 37 + i * 101);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// High byte first, as JP2 fields are stored. The braces build a string of exactly two characters,
// so zero bytes are kept; bits above the 16th are dropped.
std::string Be16(unsigned v)
{
    return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string Be32(std::uint32_t v)
{
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

// The length field counts its own 8 header bytes: the 14 bytes of ihdr below give 22. TYPE must
// have four characters, since four are read whatever it holds.
std::string Box(const char* type, const std::string& data)
{
    return Be32(static_cast<std::uint32_t>(data.size() + 8)) + std::string(type, 4) + data;
}

// JP2 files whose codestream holds palette indices: a 'pclr' palette of
// three columns mapped by 'cmap', once with a 'cdef' channel definition.
void WriteJp2PaletteSeeds(const std::filesystem::path& folder)
{
    CSafePtr<CImage> indices(new CImage(7, 5, 8, 0, 1, CImage::TypeGrey));
    // 35 pixels with values 0 to 5, one for each of the six palette entries written below.
    for (unsigned i = 0; i < 35; ++i) indices->GetFrameBuffer(0)[i] = static_cast<unsigned char>(i % 6);
    const std::string scratch = (folder / "palette_indices.tmp").string();
    // The program's own writer supplies the codestream, and only its jp2c box is reused; the
    // headers around it are built by hand. The scratch file lies among the seeds and is removed so
    // that it does not become one.
    SaveJpeg2000Image(scratch.c_str(), indices.Get(), nullptr);
    std::ifstream in(scratch, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(scratch);
    std::string codestream;
    for (const sJp2Box& box : ReadJp2Boxes(saved, true))
        if (box.type == "jp2c") codestream = box.data;
    if (codestream.empty()) return;

    // Six entries, three columns, each column 8 bits deep (stored as 7). The values follow entry
    // by entry: entry 1, column 2 is 40 + 180 = 220, while entry 5, column 2 is 380, cut to 124.
    std::string pclr = Be16(6) + std::string("\x03\x07\x07\x07", 4);
    for (unsigned e = 0; e < 6; ++e)
        for (unsigned c = 0; c < 3; ++c) pclr += static_cast<char>((e * 40 + c * 90) & 0xFF);
    std::string cmap;
    // Each output channel takes codestream component 0 through the palette (the 1), using column
    // c.
    for (unsigned c = 0; c < 3; ++c) cmap += Be16(0) + std::string(1, '\x01') + std::string(1, static_cast<char>(c));
    std::string cdef = Be16(3);
    // The colour association runs backwards: channel 0 is colour 3, channel 2 is colour 1. A
    // reader that honours it swaps red and blue compared with the file without this box.
    for (unsigned c = 0; c < 3; ++c) cdef += Be16(c) + Be16(0) + Be16(3 - c);
    // Height comes before width here, the reverse of the CImage constructor. Both must match the 7
    // by 5 index image. The explicit length keeps the zero bytes, which would otherwise end the
    // literal.
    const std::string ihdr = Be32(5) + Be32(7) + Be16(1) + std::string("\x07\x07\x00\x00", 4);
    const std::string colr = std::string("\x01\x00\x00", 3) + Be32(16);
    const std::string head = std::string("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12) + Box("ftyp", "jp2 " + Be32(0) + "jp2 ");
    const std::string paletteHeader = Box("ihdr", ihdr) + Box("colr", colr) + Box("pclr", pclr) + Box("cmap", cmap);
    // The added character puts a zero byte after the XML text, inside the box.
    const std::string xml = Box("xml ", std::string("<image><general><Attribute name=\"title\">palette</Attribute></general></image>") + '\0');
    for (const auto& [name, header] : {std::pair<const char*, std::string>{"palette.jp2", paletteHeader},
                                       {"palette_cdef.jp2", paletteHeader + Box("cdef", cdef)}}) {
        std::ofstream out(folder / name, std::ios::binary);
        const std::string file = head + Box("jp2h", header) + Box("jp2c", codestream) + xml;
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    RegisterAllImageFormats();
    const std::filesystem::path root(argv[1]);
    struct Kind {
        unsigned bits, type, frames;
    };
    // The kinds cover grey and colour, depths of 8, 12 and 16 bits, and files of one, two and
    // three frames.
    const Kind kinds[] = {{8, CImage::TypeGrey, 1}, {8, CImage::TypeColour, 1}, {12, CImage::TypeGrey, 1},
                          {16, CImage::TypeGrey, 2}, {8, CImage::TypeGrey, 3}};
    using tSave = void (*)(const char*, CImage*, const char*);
    // A null saver sends the format through CImageFormatContainer in the loop below. The names are
    // also the folder names that the extra seeds after the loop rely on.
    const std::pair<const char*, tSave> savers[] = {
        {"d32", SaveD32Image},   {"bmp", SaveBmpImage},       {"dicom", nullptr},        {"jpeg", SaveJpeg},
        {"jpeg2000", SaveJpeg2000Image}, {"png", SavePngImage}, {"mng", SaveMngImage}, {"tiff", SaveTiffImage}};
    int written = 0;
    for (const auto& [name, save] : savers) {
        std::filesystem::create_directories(root / name);
        int n = 0;
        for (const Kind& k : kinds) {
            CSafePtr<CImage> image = Make(19, 11, k.bits, k.type, k.frames);
            // The number advances before the save is tried, so seed_1 is the colour image in any
            // format's folder, even where another kind could not be saved.
            const std::string path = (root / name / ("seed_" + std::to_string(n++))).string();
            try {
                if (save)
                    save(path.c_str(), image.Get(), nullptr);
                else
                    CImageFormatContainer().Save(path.c_str(), image, nullptr, RegisterDicomFormat(true, true), false);
                ++written;
            } catch (...) {
                // A format that does not hold this kind of image gets no seed of it.
            }
        }
    }
    for (const int depth : {1, 2, 4})
        for (const int sig : {0, depth > 1 ? depth - 1 : 1})
            WriteLowDepthPng((root / "png" / ("grey" + std::to_string(depth) + "_sbit" + std::to_string(sig) + ".png")).string(),
                             depth, sig);
    WriteJp2PaletteSeeds(root / "jpeg2000");
    // The names must stay clear of the loop's seed_0 to seed_4 in the same folder; a ninth kind
    // there would take seed_8.
    WriteDicomSeed((root / "dicom" / "seed_8").string(), 8);
    WriteDicomSeed((root / "dicom" / "seed_12").string(), 12);
    std::printf("%d seeds written under %s\n", written, argv[1]);
    return 0;
}
