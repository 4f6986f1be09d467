/*
 * Reads and writes PNG files through libpng, with the whole file held in memory on both sides. A
 * load first walks the raw chunks to check their lengths and the amount of text, then lets the
 * library read the header, checks what it declares, and decodes the rows into the frames. A save
 * sets up a job record, writes the header and texts, then the rows, and stores the file when the
 * stream is complete. The library reports errors by a long jump, so its calls sit in small stage
 * functions that return a status, which their callers turn into exceptions. The frames of an image
 * are stacked into one tall picture, and a text entry records their number.
 */
#include "formats/png/ImagePng.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "formats/FormatCommon.h"
#include "image/DecodeLimits.h"
#include "image/ImageFormatContainer.h"
#include "coretal/StdFilePtr.h"
#include "image/XmlChildren.h"

namespace {

using tTextInfo = std::map<std::string, std::string>;

// Largest ancillary chunk the reader accepts (text chunks with the image XML included).
constexpr png_alloc_size_t kMaxChunkBytes = 32u << 20;

// Text the text chunks of a file may hold as a whole, inflated.
constexpr std::uint64_t kMaxFileTextBytes = 32u << 20;
const char kImageInfoKey[] = "QVImageInfo";

const sModuleDesc& PngModule()
{
    return kPngFileModuleDesc;
}

[[noreturn]] void ThrowPng(std::uint32_t error, const char* templ, const std::string& param = std::string())
{
    // The template may hold %1%, which is filled with param; param is often the file name and
    // sometimes a message of the library.
    throw ePngFileExcpt(error, PngModule().Id, PngModule(), templ, param);
}

// What a text chunk (tEXt, zTXt, iTXt) holds once inflated: its bytes, and
// the "<" and "=" among them. The inflation stops once more than LIMIT bytes
// came out; nothing of it is kept.
struct sPngTextSize {
    std::uint64_t bytes = 0;
    std::uint64_t marks = 0;
    std::string key;
};

void CountMarks(const unsigned char* text, std::size_t count, sPngTextSize& size)
{
    // Adds to the totals, so that a text inflated in pieces is counted piece by piece. The marks
    // are single characters, so none is lost where two pieces meet.
    size.bytes += count;
    size.marks += CountImageXmlMarks(std::string_view(reinterpret_cast<const char*>(text), count));
}

// False when the chunk is no text chunk or not of the form the library reads
// (the library then passes over it or fails on its own).
bool MeasurePngText(const std::string& type, const unsigned char* data, std::size_t length, std::uint64_t limit,
                    sPngTextSize& size)
{
    if (type != "tEXt" && type != "zTXt" && type != "iTXt") return false;
    // The keyword ends at the first zero byte. An empty chunk has none and is turned away here.
    const auto* keyEnd = static_cast<const unsigned char*>(std::memchr(data, 0, length));
    if (!keyEnd) return false;
    size.key.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(keyEnd - data));
    std::size_t pos = static_cast<std::size_t>(keyEnd - data) + 1;
    bool compressed = type == "zTXt";
    if (type == "zTXt") {
        // For a zTXt with the keyword Title the zero byte is at 5, the method at 6 and the
        // compressed text starts at 7. If the chunk ends before that, the test of pos against
        // length below rejects it.
        ++pos; // compression method
    } else if (type == "iTXt") {
        // Two bytes, the compression flag and the method, must follow the keyword before the flag
        // may be read.
        if (length < pos + 2) return false;
        compressed = data[pos] != 0;
        pos += 2;
        for (int field = 0; field < 2; ++field) { // language tag, translated keyword
            // A field that begins at or past the end of the data is treated as one without a
            // terminator, so memchr never gets a length that has wrapped.
            const void* end = pos < length ? std::memchr(data + pos, 0, length - pos) : nullptr;
            if (!end) return false;
            pos = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - data) + 1;
        }
    }
    if (pos > length) return false;
    if (!compressed) {
        // Stored text is already in memory, so it is counted whole; the caller compares the sum
        // with its limit.
        CountMarks(data + pos, length - pos, size);
        return true;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    unsigned char out[16384];
    z.next_in = const_cast<unsigned char*>(data + pos);
    z.avail_in = static_cast<uInt>(length - pos);
    int result = Z_OK;
    // The output buffer is reused and only counted. The loop can pass the limit by at most one
    // buffer of 16384 bytes, so a count above the limit tells the caller that the text is too long
    // without inflating the rest.
    while (result == Z_OK && size.bytes <= limit) {
        z.next_out = out;
        z.avail_out = sizeof out;
        result = inflate(&z, Z_NO_FLUSH);
        // Counted even when inflate reports an error, since bytes may have come out before it. A
        // damaged stream therefore still yields true with what was measured so far.
        CountMarks(out, sizeof out - z.avail_out, size);
        if (result == Z_BUF_ERROR && z.avail_out != 0) break; // input used up
    }
    inflateEnd(&z);
    return true;
}

// State shared with the library's callbacks: the message of a library error
// and the memory stream.
struct sPngContext {
    // A fixed array, so that the error handler can store the message without allocating before it
    // jumps. Longer messages are cut to fit.
    char message[512];
    // Borrowed from the string that ReadPng holds; that string is declared before the library
    // structures and so outlives them.
    const unsigned char* input;
    std::size_t inputSize;
    std::size_t inputPos;
    std::string* output;
};

extern "C" void PngErrorHandler(png_structp png, png_const_charp message)
{
    auto* context = static_cast<sPngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message ? message : "");
    // The jump returns to the setjmp of the stage that is running, because libpng must not get
    // control back after an error. The message has to be copied before it, as its storage belongs
    // to the library.
    png_longjmp(png, 1);
}

extern "C" void PngWarningHandler(png_structp, png_const_charp)
{
    // Warnings are dropped.
}

extern "C" void PngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<sPngContext*>(png_get_io_ptr(png));
    // inputPos never exceeds inputSize, so the subtraction cannot wrap. png_error does not return,
    // so the copy below runs only when enough bytes are left.
    if (context->inputSize - context->inputPos < length)
        png_error(png, "The file ends before its data does: it is truncated or damaged.");
    std::memcpy(data, context->input + context->inputPos, length);
    context->inputPos += length;
}

extern "C" void PngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<sPngContext*>(png_get_io_ptr(png));
    bool failed = false;
    // The exception is caught because it must not pass through the C library. The error is raised
    // only after the handler has ended, since png_error leaves by a long jump, and jumping out of
    // a catch block would skip the clean-up of the exception.
    try {
        context->output->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "Write Error");
}

// Left empty because the output is a string. It still has to be given to png_set_write_fn: with a
// null flush function libpng would use its own, which treats the io pointer as a FILE.
extern "C" void PngFlushData(png_structp)
{
}

// Owners of the library structures.
struct CPngReadPtr {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The library stores the address of this member as its error and io pointer, so the owner must
    // not be moved or copied once a structure has been created. The braces start it zeroed.
    sPngContext context{};
    ~CPngReadPtr()
    {
        // The structure can exist without its info when the second creation failed; the library is
        // then given a null in place of the info.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct CPngWritePtr {
    png_structp png = nullptr;
    png_infop info = nullptr;
    sPngContext context{};
    ~CPngWritePtr()
    {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

[[noreturn]] void ThrowPngLibrary(const sPngContext& context)
{
    // The message goes in as a parameter and not as the template, so a percent sign in it is not
    // taken for a placeholder.
    ThrowPng(kPngErrFormat, "Fatal libpng error. Libpng reports:\n%1%", context.message);
}

// The stages hold no objects with destructors: a library error jumps back
// into them and they return false.

enum class eStage { Ok, NoStruct, LibraryError };

// The handles are stored in h and not in locals, so they are still known after a long jump and the
// destructor of h frees them, whatever status is returned.
eStage ReadInfoStage(CPngReadPtr& h)
{
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &h.context, PngErrorHandler, PngWarningHandler);
    if (!h.png) return eStage::NoStruct;
    h.info = png_create_info_struct(h.png);
    if (!h.info) return eStage::NoStruct;
    // Every stage sets its own jump target: a jump to the setjmp of a function that has already
    // returned is undefined, so the target of an earlier stage cannot serve a later one.
    if (setjmp(png_jmpbuf(h.png))) return eStage::LibraryError;
    // Crafted chunk and image sizes cannot make the library allocate without bound.
    png_set_chunk_malloc_max(h.png, kMaxChunkBytes);
    // Width and height may each be at most 1048576; the library raises an error for a header
    // beyond that.
    png_set_user_limits(h.png, 1u << 20, 1u << 20);
    png_set_read_fn(h.png, &h.context, PngReadData);
    // Reads up to the start of the image data, so the texts found in h.info from here on are those
    // that stand before the pixels.
    png_read_info(h.png, h.info);
    return eStage::Ok;
}

// ReadPng fills this with a positional initialiser, so the order of the members must not change
// without changing that line too.
struct sReadJob {
    png_color_8p sigBit; // null when the file has no usable sBIT
    bool expandGrey;
    bool stripAlpha;
    bool paletteToRgb;
    bool bgr;
    // 16-bit grey rows are taken as the file stores them and unpacked by
    // Unpack16BitGreyRows; the library runs no shift or swap.
    bool rawGrey16;
    std::size_t rowBytes; // what every decoded row must hold
};

bool ReadSetupStage(CPngReadPtr& h, const sReadJob& job, bool& rowsFit)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // Samples are brought down to their significant bits here, except for raw grey rows, whose
    // shift is done by Unpack16BitGreyRows; doing both would shift twice.
    if (job.sigBit && !job.rawGrey16) png_set_shift(h.png, job.sigBit);
    if (job.expandGrey) png_set_expand_gray_1_2_4_to_8(h.png);
    if (job.paletteToRgb) png_set_palette_to_rgb(h.png);
    if (job.stripAlpha) png_set_strip_alpha(h.png);
    if (job.bgr) png_set_bgr(h.png);
    // Takes effect for 16-bit samples only, so rows of 8-bit samples pass unchanged.
    if (!job.rawGrey16) png_set_swap(h.png);
    png_set_interlace_handling(h.png);
    // Must follow all transforms, since it works out the row layout that results from them. Only
    // then does png_get_rowbytes tell the size the library will really write.
    png_read_update_info(h.png, h.info);
    // The rows are decoded straight into the frame buffers, so a row that differs from the
    // expected size would run over its neighbour or leave gaps. The caller stops when this is
    // false.
    rowsFit = png_get_rowbytes(h.png, h.info) == job.rowBytes;
    return true;
}

// Turns big-endian 16-bit grey samples into host order, shifted down to their
// significant bits, in place and in one pass.
void Unpack16BitGreyRows(unsigned char* rows, std::size_t samples, unsigned shift)
{
    for (std::size_t i = 0; i < samples; ++i, rows += 2) {
        // With 12 significant bits the shift is 4, and the stored bytes AB C0 become the value
        // 0ABC in hex. Both bytes are read before the result is written over them, which makes the
        // work in place possible.
        const auto value = static_cast<std::uint16_t>(((unsigned{rows[0]} << 8) | rows[1]) >> shift);
        // Copied bytewise because rows is a byte pointer, which need not be aligned for a 16-bit
        // access.
        std::memcpy(rows, &value, sizeof value);
    }
}

bool PngReadRowsStage(CPngReadPtr& h, png_bytep* rows, png_uint_32 count)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // The library remembers its position, so successive calls deliver successive rows. The array
    // must hold at least count pointers.
    png_read_rows(h.png, rows, nullptr, count);
    return true;
}

bool ReadImageStage(CPngReadPtr& h, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // Runs all the passes of an interlaced picture, for which it needs a pointer to every row of
    // the whole image and not just to those of one frame.
    png_read_image(h.png, rows);
    return true;
}

bool ReadEndStage(CPngReadPtr& h)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // Reads the chunks after the pixels up to the end of the file's stream. It may run only after
    // all rows were taken, and it lets damage behind the image data fail the load.
    png_read_end(h.png, h.info);
    return true;
}

struct sWriteJob {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    png_color_8 sigBit;
    bool physical;
    png_uint_32 xPerMetre;
    png_uint_32 yPerMetre;
    // Borrowed from the caller, whose strings must live until WriteInfoStage has returned; the
    // library makes its own copies in png_set_text.
    png_textp texts;
    int textCount;
    // 16-bit rows are handed over already in file form (see Pack16BitRows),
    // so the library runs no transforms of its own.
    bool packedRows;
};

eStage WriteInfoStage(CPngWritePtr& h, const sWriteJob& job)
{
    h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &h.context, PngErrorHandler, PngWarningHandler);
    if (!h.png) return eStage::NoStruct;
    h.info = png_create_info_struct(h.png);
    if (!h.info) return eStage::NoStruct;
    if (setjmp(png_jmpbuf(h.png))) return eStage::LibraryError;
    png_set_write_fn(h.png, &h.context, PngWriteData, PngFlushData);
    png_set_IHDR(h.png, h.info, job.width, job.height, job.bitDepth, job.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 sigBit = job.sigBit;
    // Packed rows already have their colours in file order, so asking for the swap here as well
    // would undo it.
    if (job.colourType == PNG_COLOR_TYPE_RGB && !job.packedRows) png_set_bgr(h.png);
    png_set_sBIT(h.png, h.info, &sigBit);
    if (job.physical) png_set_pHYs(h.png, h.info, job.xPerMetre, job.yPerMetre, PNG_RESOLUTION_METER);
    if (job.textCount > 0) png_set_text(h.png, h.info, job.texts, job.textCount);
    // The header and all texts go out ahead of the pixels, which is what lets a load find the
    // frame count before it decodes a row.
    png_write_info(h.png, h.info);
    // Packed rows must not be shifted or swapped again, so no row transforms are set for them.
    if (job.packedRows) return eStage::Ok;
    png_set_shift(h.png, &sigBit);
    png_set_packing(h.png);
    if (job.bitDepth == 16) png_set_swap(h.png);
    return eStage::Ok;
}

// Puts rows of 16-bit samples into the form the file stores in one pass:
// samples of `sig` significant bits scaled to the full 16 by repeating their
// top bits below them (as the library's shift transform does), big-endian, and
// colour pixels turned from the memory's BGR order into RGB.
template <unsigned Channels>
void Pack16BitPixels(const unsigned char* source, unsigned char* target, std::size_t pixels, unsigned sig)
{
    const unsigned start = 16 - sig;
    // From 8 significant bits up, one copy of the top bits fills the gap;
    // sig == 16 leaves the samples as they are (the right shift gives 0).
    const unsigned right = sig >= 8 ? sig - start : 0;
    for (std::size_t p = 0; p < pixels; ++p, source += 2 * Channels)
        for (unsigned c = 0; c < Channels; ++c) {
            std::uint16_t sample;
            // Taking the channels from the last to the first turns BGR into RGB; with one channel
            // the index is always 0. Source and target must not overlap, since the bytes of a
            // pixel are written in another order than they are read.
            std::memcpy(&sample, source + 2 * (Channels - 1 - c), sizeof sample);
            std::uint32_t value = 0;
            if (sig >= 8) {
                value = (std::uint32_t{sample} << start) | (std::uint32_t{sample} >> right);
            } else {
                // Below 8 bits more copies are needed. For 5 bits j takes 11, 6, 1 and -4: three
                // copies shifted up and the top bit of a fourth shifted down, so that 31 gives
                // 65535.
                for (int j = static_cast<int>(start); j > -static_cast<int>(sig); j -= static_cast<int>(sig))
                    value |= j > 0 ? std::uint32_t{sample} << j : std::uint32_t{sample} >> -j;
            }
            *target++ = static_cast<unsigned char>(value >> 8);
            *target++ = static_cast<unsigned char>(value);
        }
}

void Pack16BitRows(const unsigned char* source, unsigned char* target, std::size_t pixels, unsigned channels,
                   unsigned sig)
{
    // The channel count is chosen once per block of rows and is a constant inside the pixel loop.
    // Any count other than 3 is handled as a single channel.
    if (channels == 3)
        Pack16BitPixels<3>(source, target, pixels, sig);
    else
        Pack16BitPixels<1>(source, target, pixels, sig);
}

bool WriteRowsStage(CPngWritePtr& h, png_bytepp rows, png_uint_32 count)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // Continues after the rows already written. All calls together must supply exactly the height
    // given in the header, which counts the rows of all frames.
    png_write_rows(h.png, rows, count);
    return true;
}

bool WriteEndStage(CPngWritePtr& h)
{
    if (setjmp(png_jmpbuf(h.png))) return false;
    // The null info means that no further texts or other information follow the pixels; all of
    // that was written by WriteInfoStage.
    png_write_end(h.png, nullptr);
    return true;
}

void SetGeneralFieldFromText(CImage& image, const char* name, const tTextInfo& texts, const char* keyword)
{
    const auto it = texts.find(keyword);
    // A missing keyword leaves the image as it is, without even creating the information tree. The
    // tree gets its root only when there is something to put in.
    if (it == texts.end()) return;
    if (!image.info.Get()) image.info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetAttributeChildText(GetOrAddElementChild(image.info, "general"), name, it->second);
}

void GetPngTextInfo(CPngReadPtr& h, tTextInfo& texts)
{
    png_textp entries = nullptr;
    const int count = png_get_text(h.png, h.info, &entries, nullptr);
    // The library gives the length of an international text (iTXt) in
    // itxt_length, its text_length being 0.
    for (int i = 0; i < count; ++i)
        if (entries[i].key) {
            const png_text& entry = entries[i];
            const std::size_t length = entry.compression >= PNG_ITXT_COMPRESSION_NONE ? entry.itxt_length : entry.text_length;
            // Keys are unique in the map, so of several chunks with one keyword the last one
            // counts. An entry without text is kept as an empty string, which differs from a
            // missing one.
            texts[entry.key] = entry.text ? std::string(entry.text, length) : "";
        }
}

void ReadPngPhysicalSize(CPngReadPtr& h, CImage& image)
{
    const png_uint_32 x = png_get_x_pixels_per_meter(h.png, h.info);
    const png_uint_32 y = png_get_y_pixels_per_meter(h.png, h.info);
    // The library returns 0 when the file has no physical size or gives it without a unit, and
    // both cases leave the image alone. Otherwise 4000 pixels per metre become 1000 / 4000 = 0.25
    // millimetres.
    if (x && y) SetCalibratedPixelSize(image, FormatG(1000.0 / x), FormatG(1000.0 / y));
}

void ApplyPngTexts(CPngReadPtr& h, CImage& image)
{
    tTextInfo texts;
    GetPngTextInfo(h, texts);
    const auto info = texts.find(kImageInfoKey);
    if (info != texts.end()) {
        // The complete image XML takes precedence; the single standard texts are used only when it
        // is absent, as in files from other programs.
        image.SetInfoXmlText(info->second);
    } else {
        SetGeneralFieldFromText(image, "title", texts, "Title");
        SetGeneralFieldFromText(image, "source", texts, "Source");
        SetGeneralFieldFromText(image, "software", texts, "Software");
    }
    const auto user = texts.find("QVImageUserID");
    // Assigned in either case, so the field is emptied when the file has no such text.
    image.extraText = user != texts.end() ? user->second : std::string();
}

tTextInfo CollectPngTexts(CImage& image)
{
    tTextInfo texts;
    std::string text;
    if (GetGeneralField(image, "title", text)) texts["Title"] = text;
    if (GetGeneralField(image, "source", text)) texts["Source"] = text;
    if (GetGeneralField(image, "software", text)) texts["Software"] = text;
    std::string date;
    GetGeneralField(image, "date_of_image", date);
    std::string time;
    // Date and time are joined by one blank; a time without a date is used alone, without a
    // leading blank.
    if (GetGeneralField(image, "time_of_image", time)) {
        if (!date.empty()) date += ' ';
        date += time;
    }
    // The call rewrites date in place and must come before the test for emptiness and the copy. A
    // date it cannot convert is left out of the file.
    if (FormatPngCreationTime(date) && !date.empty()) texts["Creation Time"] = date;
    // The update runs first, so that the text stored is the refreshed one.
    if (!image.UpdateInfoXmlText().empty()) texts["QVImageInfo"] = image.GetInfoXmlText();
    if (!image.extraText.empty()) texts["QVImageUserID"] = image.extraText;
    // Written only for more than one frame; a load takes a missing count as 1.
    if (image.frameCount > 1) texts["QVFramesOnImage"] = std::to_string(image.frameCount);
    return texts;
}

png_uint_32 PixelsPerMetre(double size)
{
    // The 0 returned here stands for no usable value and spares the division by zero. Otherwise
    // the fraction is cut off: a size of 0.3 gives 3333.
    if (size == 0 || size >= 2147483) return 0;
    return static_cast<png_uint_32>(1000.0 / size);
}

// The checks of what the header declares that the load makes before it
// decodes a row, for the load and the folder scan alike: the colour type and
// depth of the image header, significant bits that differ between red, green
// and blue, a picture beyond the limits, and a frame count (the image
// information's text) that does not divide the height. Throws what the load
// throws.
void CheckPngHeader(CPngReadPtr& h, const std::string& name)
{
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(h.png, h.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    tTextInfo texts;
    GetPngTextInfo(h, texts);
    long frames = 1;
    if (const auto it = texts.find("QVFramesOnImage"); it != texts.end()) frames = ParseCLong(it->second);
    // A count of 0 is read as a single frame, which also keeps the remainder below from dividing
    // by zero.
    if (frames == 0) frames = 1;
    // Negative counts are tested first, before the casts to unsigned. A height of 300 takes 3
    // frames of 100 rows, while 7 frames would leave a remainder of 6 and are refused.
    if (frames < 0 || static_cast<unsigned long>(frames) > height || height % static_cast<unsigned long>(frames) != 0)
        ThrowPng(kPngErrFormat, "Failed to read file %1%. The frame count does not divide the image height.", name);
    png_color_8p sigBit = nullptr;
    // The image has one number of significant bits for all its channels, so red, green and blue
    // must agree.
    if ((colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) &&
        png_get_valid(h.png, h.info, PNG_INFO_sBIT) && png_get_sBIT(h.png, h.info, &sigBit) &&
        (sigBit->red != sigBit->green || sigBit->red != sigBit->blue))
        ThrowPng(kPngErrFormat, "Failed to read file %1%. Resolution differs on RGB colors.", name);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_PALETTE:
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (bitDepth < 8)
            ThrowPng(kPngErrFormat, "Failed to read file %1%. Color images with bit depth < 8 are not yet supported.",
                     name);
        break;
    default:
        ThrowPng(kPngErrFormat, "Failed to read file %1%. Unknown image color type.", name);
    }
    if (std::uint64_t{width} * height > kMaxDecodedPixels)
        ThrowPng(kPngErrFormat, "Fatal libpng error. Libpng reports:\n%1%", "Image is too large");
}

// Loads the file; with infoOnly the result is the XML text of a placeholder,
// and the refusal (when asked for) what CheckPngHeader refuses.
std::string ReadPng(const std::string& name, bool infoOnly, CSafePtr<CImage>& result, std::string* refusal = nullptr)
{
    const std::string data = ReadInputFile<ePngFileExcpt>(PngModule(), name);
    // A chunk that claims more bytes than the file holds ends the read as the
    // library's short read would, before the library allocates for it. The
    // text chunks are measured before the library inflates any of them.
    std::uint64_t textBytes = 0;
    // Starts behind the 8 bytes of the signature, whose test is left to the library. The condition
    // asks only for the length and type of a chunk, so the subtraction below cannot wrap.
    for (std::size_t pos = 8; pos + 8 <= data.size();) {
        const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(data[pos])) << 24) |
                                   (static_cast<std::size_t>(static_cast<unsigned char>(data[pos + 1])) << 16) |
                                   (static_cast<std::size_t>(static_cast<unsigned char>(data[pos + 2])) << 8) |
                                   static_cast<unsigned char>(data[pos + 3]);
        if (length > data.size() - pos - 8)
            ThrowPng(kPngErrFormat,
                  ("Failed to read file %1%. The file is damaged: a chunk claims " + std::to_string(length) +
                   " bytes, more than the rest of the file holds.")
                      .c_str(),
                  name);
        // Bytes after the end chunk are not looked at.
        if (data.compare(pos + 4, 4, "IEND") == 0) break;
        sPngTextSize text;
        // Each chunk may use only what the ones before it left over: after 30 MB of text the next
        // is inflated to little more than 2 MB. The difference cannot wrap, because the sum is
        // tested right after every addition.
        if (MeasurePngText(data.substr(pos + 4, 4), reinterpret_cast<const unsigned char*>(data.data()) + pos + 8,
                           length, kMaxFileTextBytes - textBytes, text)) {
            textBytes += text.bytes;
            if (textBytes > kMaxFileTextBytes)
                ThrowPng(kPngErrFormat,
                         ("Failed to read file %1%. Its text chunks hold more than " +
                          std::to_string(kMaxFileTextBytes >> 20) + " MB of text once inflated; a file may hold at most " +
                          std::to_string(kMaxFileTextBytes >> 20) + " MB.")
                             .c_str(),
                         name);
            // The limit on marks concerns only the text that is parsed as XML; other texts are
            // bound by their size alone.
            if (text.key == kImageInfoKey && text.marks > kMaxImageXmlMarks)
                ThrowPng(kPngErrFormat, ImageXmlLimitMessage(text.marks).c_str(), name);
        }
        // Skips length, type and CRC, 12 bytes, and the data: a header chunk of 13 bytes at 8 puts
        // the next one at 33.
        pos += length + 12;
    }
    CPngReadPtr h;
    h.context.input = reinterpret_cast<const unsigned char*>(data.data());
    h.context.inputSize = data.size();
    const eStage stage = ReadInfoStage(h);
    if (stage == eStage::NoStruct)
        ThrowPng(kPngErrReadStruct, "Failed to read file %1%. Png lib failed to create necessary structure for reading.",
              name);
    if (stage == eStage::LibraryError) ThrowPngLibrary(h.context);

    if (infoOnly) {
        if (refusal) {
            // A refused header does not stop the reading of the information: the message goes to
            // the caller, and the texts are returned all the same. Errors raised before this point
            // still leave as exceptions.
            try {
                CheckPngHeader(h, name);
            } catch (const ePngFileExcpt& e) {
                *refusal = e.GetMessage();
            }
        }
        // The functions that take over texts and pixel size work on an image, so a minimal one
        // carries the information; its own size and type mean nothing for the file.
        CImage placeholder(1, 1, 1, 1, 1, CImage::TypeColour);
        ReadPngPhysicalSize(h, placeholder);
        ApplyPngTexts(h, placeholder);
        return placeholder.info->GetXml();
    }

    CheckPngHeader(h, name);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(h.png, h.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    tTextInfo texts;
    GetPngTextInfo(h, texts);
    long frames = 1;
    // CheckPngHeader returns nothing, so the count is read again here under the same rules for the
    // division into frames.
    if (const auto it = texts.find("QVFramesOnImage"); it != texts.end()) frames = ParseCLong(it->second);
    if (frames == 0) frames = 1;
    if (frames < 0 || static_cast<unsigned long>(frames) > height || height % static_cast<unsigned long>(frames) != 0)
        ThrowPng(kPngErrFormat, "Failed to read file %1%. The frame count does not divide the image height.", name);

    unsigned bits = static_cast<unsigned>(bitDepth);
    png_color_8p sigBit = nullptr;
    if (png_get_valid(h.png, h.info, PNG_INFO_sBIT) && png_get_sBIT(h.png, h.info, &sigBit)) {
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            // The image keeps the number of significant bits, not the depth of storage: 16-bit
            // samples with an sBIT of 12 make a 12-bit image.
            bits = sigBit->gray;
        } else if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
            if (sigBit->red != sigBit->green || sigBit->red != sigBit->blue)
                ThrowPng(kPngErrFormat, "Failed to read file %1%. Resolution differs on RGB colors.", name);
            bits = sigBit->red;
        } else {
            // Palette entries are always 8-bit: the image holds them as they
            // are, whatever depth the palette's colours once had.
            sigBit = nullptr;
        }
    }
    // Transparency is not kept: a tRNS chunk adds no alpha sample, and an
    // alpha channel of the file is dropped.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    // Expanding a palette turns its tRNS entries into an alpha channel, so alpha is stripped for
    // such files as well as for those with a channel of their own.
    const bool transparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    sReadJob job{sigBit, false, transparency || alpha, false, false, false, 0};
    unsigned type = 0;
    unsigned bytesPerPixel = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        job.expandGrey = bitDepth < 8;
        type = CImage::TypeGrey;
        // Depths up to 8 take one byte and 16 takes (15 / 8) + 1 = 2.
        bytesPerPixel = static_cast<unsigned>((bitDepth - 1) / 8 + 1);
        if (job.expandGrey) {
            // 1, 2 and 4-bit samples are scaled to 0..255, so the image holds
            // 8 significant bits whatever the file's sBIT says; no shift.
            bits = 8;
            sigBit = nullptr;
            job.sigBit = nullptr;
        }
        break;
    case PNG_COLOR_TYPE_PALETTE:
        // 1, 2, 4 and 8-bit indices all become 8-bit red, green, blue.
        job.paletteToRgb = true;
        type = CImage::TypeColour;
        bytesPerPixel = 3;
        bits = 8;
        job.bgr = true;
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (bitDepth < 8)
            ThrowPng(kPngErrFormat, "Failed to read file %1%. Color images with bit depth < 8 are not yet supported.",
                  name);
        type = CImage::TypeColour;
        // Three bytes for a depth of 8, and 15 / 8 x 3 + 3 = 6 for a depth of 16.
        bytesPerPixel = static_cast<unsigned>((bitDepth - 1) / 8 * 3 + 3);
        job.bgr = true;
        break;
    default:
        ThrowPng(kPngErrFormat, "Failed to read file %1%. Unknown image color type.", name);
    }
    if (std::uint64_t{width} * height > kMaxDecodedPixels)
        ThrowPng(kPngErrFormat, "Fatal libpng error. Libpng reports:\n%1%", "Image is too large");
    // The depth a sample has in memory after the transforms, which is the upper bound for the
    // significant bits. A value of 0 or one above it falls back to the full depth.
    const unsigned sampleDepth = job.expandGrey || job.paletteToRgb ? 8u : static_cast<unsigned>(bitDepth);
    if (bits == 0 || bits > sampleDepth) bits = sampleDepth;
    // Divides without remainder, as the frame count was checked against the height.
    const unsigned frameHeight = height / static_cast<unsigned>(frames);
    CSafePtr<CImage> image(
        new CImage(width, frameHeight, bits, bytesPerPixel, static_cast<unsigned>(frames), type));
    image->orientation = 7;
    ReadPngPhysicalSize(h, *image);
    ApplyPngTexts(h, *image);
    // The image XML may carry another frame count; the file's rows decide.
    if (image->frameCount != static_cast<unsigned>(frames) || image->width != width || image->height != frameHeight)
        ThrowPng(kPngErrFormat, "Failed to read file %1%. The frame count does not divide the image height.", name);

    // Computed from the image after its XML was applied, and compared in ReadSetupStage with the
    // row size of the library. A pixel size that does not fit the file is thereby caught before a
    // row is read.
    const std::size_t rowBytes = std::size_t{width} * image->bytesPerPixel;
    job.rowBytes = rowBytes;
    // The library's sBIT check leaves a grey sigBit within 1..16.
    job.rawGrey16 = colourType == PNG_COLOR_TYPE_GRAY && bitDepth == 16 && interlace == PNG_INTERLACE_NONE &&
                    !transparency && (!sigBit || (sigBit->gray >= 1 && sigBit->gray <= 16));
    // The samples fill the 16 bits from the top, so the shift is what remains: an sBIT of 12 gives
    // 4. Without sBIT nothing is shifted.
    const unsigned greyShift = job.rawGrey16 && sigBit ? 16u - sigBit->gray : 0u;
    bool rowsFit = false;
    if (!ReadSetupStage(h, job, rowsFit)) ThrowPngLibrary(h.context);
    if (!rowsFit) ThrowPng(kPngErrFormat, "Failed to read file %1%. Unknown image color type.", name);

    std::vector<png_bytep> rows(frameHeight);
    if (interlace == PNG_INTERLACE_NONE) {
        // The frames follow each other from top to bottom in the file, so they have to be filled
        // in ascending order.
        for (unsigned f = 0; f < image->frameCount; ++f) {
            unsigned char* frame = image->GetFrameBuffer(f);
            if (!job.rawGrey16) {
                for (unsigned r = 0; r < frameHeight; ++r) rows[r] = frame + r * rowBytes;
                if (!PngReadRowsStage(h, rows.data(), frameHeight)) ThrowPngLibrary(h.context);
                continue;
            }
            // A few rows at a time, so they are unpacked while still in cache.
            constexpr unsigned kChunkRows = 32;
            for (unsigned r = 0; r < frameHeight; r += kChunkRows) {
                const unsigned count = std::min(kChunkRows, frameHeight - r);
                unsigned char* first = frame + std::size_t{r} * rowBytes;
                for (unsigned i = 0; i < count; ++i) rows[i] = first + i * rowBytes;
                if (!PngReadRowsStage(h, rows.data(), count)) ThrowPngLibrary(h.context);
                // Altering the rows just read does not disturb the ones that follow, because the
                // library unfilters against its own copy of the previous row.
                Unpack16BitGreyRows(first, std::size_t{count} * width, greyShift);
            }
        }
    } else {
        // Interlaced rows arrive in passes over the whole image.
        std::vector<unsigned char> whole(rowBytes * height);
        // Every pass touches rows from top to bottom of the picture, so the frames can be cut out
        // only after the last pass.
        std::vector<png_bytep> all(height);
        for (unsigned r = 0; r < height; ++r) all[r] = whole.data() + r * rowBytes;
        if (!ReadImageStage(h, all.data())) ThrowPngLibrary(h.context);
        for (unsigned f = 0; f < image->frameCount; ++f)
            std::memcpy(image->GetFrameBuffer(f), whole.data() + f * frameHeight * rowBytes, frameHeight * rowBytes);
    }
    if (!ReadEndStage(h)) ThrowPngLibrary(h.context);
    // Set last, so that the caller receives an image only when the whole file was read without an
    // error.
    result = image;
    return std::string();
}

} // namespace

bool FormatPngCreationTime(std::string& text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::size_t first = text.find('-');
    // A text without a hyphen, such as a bare time or an empty string, counts as acceptable and
    // stays unchanged.
    if (first == std::string::npos) return true;
    const std::string year = text.substr(0, first);
    const std::string remainder = text.substr(first + 1);
    const std::size_t second = remainder.find('-');
    if (second == std::string::npos) return false;
    // The input has the order year, month, day. The month is a number from 1 to 12 that selects
    // the name at month - 1, so 03 gives Mar; anything else fails.
    const long month = ParseCLong(remainder.substr(0, second));
    if (month < 1 || month > 12) return false;
    const std::string after = remainder.substr(second + 1);
    const std::size_t blank = after.find(' ');
    const std::string day = after.substr(0, blank);
    // The rest begins with its blank, so the time can be appended to the year directly.
    const std::string rest = blank == std::string::npos ? std::string() : after.substr(blank);
    // The only place that changes text, so after a false result it still holds the input.
    text = day + " " + months[month - 1] + " " + year + rest;
    return true;
}

void SavePngImage(const char* fileName, CImage* image, const char* /*params*/)
{
    const std::string name = fileName ? fileName : "";
    GuardFormatCall<ePngFileExcpt>(PngModule(), "Unexpected error writing png file %1%", name, [&] {
        if (!image || (image->type != CImage::TypeGrey && image->type != CImage::TypeColour))
            ThrowPng(kPngErrFormat, "Image type is not supported by this module. Only BW or RGB images can be saved");
        const bool colour = image->type == CImage::TypeColour;
        CheckFileAccess(name.c_str(), kFileAccessWrite | kFileAccessCreate);
        sWriteJob job{};
        job.width = image->width;
        // Three frames of 100 rows make one picture of 300 rows; the QVFramesOnImage text lets a
        // load split it again.
        job.height = image->frameCount * image->height;
        job.colourType = colour ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
        // Bits of one sample: 6 bytes per colour pixel give 6 x 8 / 3 = 16.
        job.bitDepth = static_cast<int>(colour ? image->bytesPerPixel * 8 / 3 : image->bytesPerPixel * 8);
        // Up to 12 bits the declared number is taken; above that the bits really in use are
        // determined from the image, since they decide how far the samples are scaled up.
        unsigned s = image->bits <= 12 ? image->bits : image->ComputeUsedBits();
        // sBIT needs 1..depth; an image without a set bit keeps the full depth.
        if (s == 0 || s > static_cast<unsigned>(job.bitDepth)) s = static_cast<unsigned>(job.bitDepth);
        const auto sig = static_cast<png_byte>(s);
        // All channels get the same value, as the load refuses colours that differ in it.
        job.sigBit.gray = job.sigBit.red = job.sigBit.green = job.sigBit.blue = sig;
        double w = 0, h = 0;
        if (GetCalibratedPixelSize(*image, w, h)) {
            job.xPerMetre = PixelsPerMetre(w);
            job.yPerMetre = PixelsPerMetre(h);
            job.physical = w != 0 && h != 0;
        }
        // Must stay alive and unchanged until WriteInfoStage has returned, because the entries
        // below point into its strings.
        const tTextInfo texts = CollectPngTexts(*image);
        std::vector<png_text> entries;
        for (const auto& [key, text] : texts) {
            png_text entry{};
            // Stores the text uncompressed.
            entry.compression = PNG_TEXT_COMPRESSION_NONE;
            entry.key = const_cast<char*>(key.c_str());
            entry.text = const_cast<char*>(text.c_str());
            entry.text_length = text.size();
            entries.push_back(entry);
        }
        job.texts = entries.data();
        job.textCount = static_cast<int>(entries.size());
        job.packedRows = job.bitDepth == 16;

        std::string output;
        CPngWritePtr holder;
        // The string is declared before the holder, so it still exists while the holder destroys
        // the library structure that refers to it.
        holder.context.output = &output;
        const eStage stage = WriteInfoStage(holder, job);
        if (stage == eStage::NoStruct) ThrowPng(kPngErrWriteStruct, "Png lib failed to create necessary structure for writing.");
        if (stage == eStage::LibraryError) ThrowPngLibrary(holder.context);
        const std::size_t rowBytes = std::size_t{image->width} * image->bytesPerPixel;
        std::vector<png_bytep> rows(image->height);
        // Packed 16-bit rows go through a buffer of a few rows at a time.
        constexpr unsigned kPackedRows = 32;
        // Holds at most 32 rows, or fewer for a lower frame; it stays empty when the library takes
        // the rows straight from the image.
        std::vector<unsigned char> packed(job.packedRows ? rowBytes * std::min(image->height, kPackedRows) : 0);
        const unsigned channels = colour ? 3 : 1;
        for (unsigned f = 0; f < image->frameCount; ++f) {
            unsigned char* frame = image->GetFrameBuffer(f);
            if (!frame) ThrowPng(kPngErrFormat, "Fatal libpng error. Libpng reports:\n%1%", "No pixel data");
            if (!job.packedRows) {
                for (unsigned r = 0; r < image->height; ++r) rows[r] = frame + r * rowBytes;
                if (!WriteRowsStage(holder, rows.data(), image->height)) ThrowPngLibrary(holder.context);
                continue;
            }
            for (unsigned r = 0; r < image->height; r += kPackedRows) {
                const unsigned count = std::min(kPackedRows, image->height - r);
                // Packing writes into the separate buffer, so the image keeps its own sample
                // values and colour order.
                Pack16BitRows(frame + std::size_t{r} * rowBytes, packed.data(), std::size_t{count} * image->width,
                              channels, sig);
                for (unsigned i = 0; i < count; ++i) rows[i] = packed.data() + i * rowBytes;
                if (!WriteRowsStage(holder, rows.data(), count)) ThrowPngLibrary(holder.context);
            }
        }
        if (!WriteEndStage(holder)) ThrowPngLibrary(holder.context);
        // The target gets its content only now, when the stream in memory is complete; an error in
        // any stage above leaves before this line.
        WriteOutputFile<ePngFileExcpt>(PngModule(), name, output);
    });
}

CSafePtr<CImage> LoadPngImage(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<ePngFileExcpt>(PngModule(), "Unexpected error reading png file %1%", name, [&] {
        CSafePtr<CImage> result;
        ReadPng(name, false, result);
        return result;
    });
}

std::string LoadPngInfo(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<ePngFileExcpt>(PngModule(), "Unexpected error reading png file %1%", name, [&] {
        CSafePtr<CImage> unused;
        // Only the returned text matters here; in this mode ReadPng does not set the image.
        return ReadPng(name, true, unused);
    });
}

std::string LoadPngInfoAndRefusal(const char* fileName, std::string& refusal)
{
    const std::string name = fileName ? fileName : "";
    // Cleared first, so that a message from an earlier call is not mistaken for a refusal of this
    // file.
    refusal.clear();
    return GuardFormatCall<ePngFileExcpt>(PngModule(), "Unexpected error reading png file %1%", name, [&] {
        CSafePtr<CImage> unused;
        return ReadPng(name, true, unused, &refusal);
    });
}

bool ProbePngFile(const char* fileName)
{
    try {
        if (!fileName) return false;
        CStdFilePtr file(platform::ToNativePath(fileName).c_str(), "rb");
        unsigned char signature[4];
        // Compares the first 4 bytes of the signature; png_sig_cmp returns 0 for a match. A
        // missing, short or unreadable file gives false, as this probe reports nothing by
        // exception.
        return file.Get() && std::fread(signature, 1, 4, file.Get()) == 4 && png_sig_cmp(signature, 0, 4) == 0;
    } catch (...) {
        return false;
    }
}

bool CanSavePngImage(CImage* image)
{
    // Both the type and the sample count must fit, and a null image gives false.
    return image && ((image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
                     (image->type == CImage::TypeGrey && image->samplesPerPixel == 1));
}

int RegisterPngFormat(bool canSave, bool canLoad)
{
    // Remembers the registration, so the format and its refusal reader are set up together once;
    // the flags of later calls have no effect.
    static int index = -1;
    if (index == -1) {
        index = RegisterImageFormat("png", "Portable Network Graphics", canSave ? SavePngImage : nullptr,
                                    canLoad ? LoadPngImage : nullptr, CanSavePngImage, ProbePngFile, LoadPngInfo,
                                    nullptr);
        SetImageFormatRefusalReader(index, LoadPngInfoAndRefusal);
    }
    return index;
}
