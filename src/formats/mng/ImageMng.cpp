/*
 * Reads MNG files by walking their chunks directly and writes them through libmng's chunk
 * interface. A load makes two passes: the first checks order and CRC of the chunks and notes where
 * the image data lies, the second inflates each frame from those places row by row into the image.
 * A save queues chunks on a library handle, has the library write them into a string in memory,
 * corrects one chunk name there and only then writes the file. The library's callbacks share one
 * context record, which also keeps the first error. Reading the information alone takes a shorter
 * way that walks a file held in memory and checks no CRC.
 */
#include "formats/mng/ImageMng.h"

// The chunk-level interface of the library, for writing: a file is read by
// the reader below, chunk by chunk, without the library (which would decode
// every embedded image into objects of its own beside the image's frames).
#define MNG_SUPPORT_READ
#define MNG_SUPPORT_WRITE
// The shared library is built with display support and calls its clock
// callbacks while reading; their setters are declared with it.
#define MNG_SUPPORT_DISPLAY
#define MNG_ACCESS_CHUNKS
#define MNG_STORE_CHUNKS
#define MNG_USE_SO
#include <libmng.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "coretal/StdFilePtr.h"
#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"

namespace {

const sModuleDesc& MngModule()
{
    return kMngFileModuleDesc;
}

[[noreturn]] void ThrowMng(std::uint32_t error, const std::string& param)
{
    throw eMngFileExcpt(error, 0, MngModule(), "CImageMng: %1%", param);
}

// Refuses an image information of more elements than an image's may hold.
void CheckMngInfoText(const std::string& text, const std::string& name)
{
    // A result of 0 means the text is within the limit. The limit message carries its own %1% for
    // the file name, which has to be filled here, because ThrowMng passes the whole message on as
    // the parameter of another template.
    const std::uint64_t marks = ImageXmlMarksOverLimit(text);
    if (marks == 0) return;
    std::string message = ImageXmlLimitMessage(marks);
    message.replace(message.find("%1%"), 3, name);
    ThrowMng(kMngErrNotMng, message);
}

// The length is given explicitly, and the size of this string also serves as the position of the
// first chunk in ReadMng and WalkChunks.
const std::string kMngSignature("\x8A\x4D\x4E\x47\x0D\x0A\x1A\x0A", 8);


// The working record of one save or load; the library's callbacks reach it
// through the handle's user data and never throw.
struct sMngContext {
    // Owned by this record and released by the destructor, so an exception during a save still
    // frees the library's chunks. The library keeps the address of the record as user data, so the
    // record must stay where it is while the handle lives.
    mng_handle handle = nullptr;
    std::string output;
    // Set by the error callback at the first error and not cleared again; Check treats it as a
    // failure even if the call itself returned no error.
    bool failed = false;
    mng_int32 errorCode = 0;
    std::string errorText;

    ~sMngContext()
    {
        if (handle) mng_cleanup(&handle);
    }
};

extern "C" mng_ptr MNG_DECL MngMemAlloc(mng_size_t size)
{
    // libmng expects the memory it is given to be zeroed, hence calloc and not malloc.
    return std::calloc(1, size);
}

extern "C" void MNG_DECL MngMemFree(mng_ptr pointer, mng_size_t)
{
    std::free(pointer);
}

sMngContext* ContextOf(mng_handle handle)
{
    // Valid because CreateHandle passes the address of the context to mng_initialize as the user
    // data.
    return static_cast<sMngContext*>(mng_get_userdata(handle));
}

extern "C" mng_bool MNG_DECL MngOpenStream(mng_handle)
{
    // Nothing has to be opened or closed, as the stream is the string in the context.
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngCloseStream(mng_handle)
{
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngWriteData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p written)
{
    sMngContext* context = ContextOf(handle);
    try {
        // Appending can throw when memory runs out, and an exception must not travel through the C
        // library. The catch turns it into a written count of 0, which differs from the requested
        // length and so tells the library that the write failed.
        context->output.append(static_cast<const char*>(buffer), length);
        *written = length;
    } catch (...) {
        *written = 0;
    }
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngErrorHandler(mng_handle handle, mng_int32 code, mng_int8, mng_chunkid, mng_uint32,
                                             mng_int32, mng_int32, mng_pchar text)
{
    sMngContext* context = ContextOf(handle);
    // Only the first error is kept, since later ones are often consequences of it. The code is
    // stored before the text, so that it survives if copying the text runs out of memory.
    if (!context->failed) {
        context->failed = true;
        context->errorCode = code;
        try {
            context->errorText = text ? text : "";
        } catch (...) {
        }
    }
    return MNG_FALSE;
}

[[noreturn]] void ThrowMngLibrary(sMngContext& context, mng_retcode result)
{
    // The code the callback recorded goes before the return value of the call. Without a recorded
    // error, for instance while the callback is not installed yet, the text is fetched from the
    // handle instead.
    std::uint32_t code = static_cast<std::uint32_t>(context.failed ? context.errorCode : result);
    std::string text = context.errorText;
    if (!context.failed && context.handle) {
        mng_int8 severity = 0;
        mng_chunkid chunk = 0;
        mng_uint32 sequence = 0;
        mng_int32 extra1 = 0, extra2 = 0;
        mng_pchar message = nullptr;
        mng_getlasterror(context.handle, &severity, &chunk, &sequence, &extra1, &extra2, &message);
        if (message) text = message;
    }
    throw eMngFileExcpt(code, 0, MngModule(), "Fatal libmng error. Libpng reports:\n%1%", text);
}

void Check(sMngContext& context, mng_retcode result)
{
    // Wraps each library call of the save, so that the first failing one ends it with an exception
    // and no later chunk is added to a broken stream.
    if (result != MNG_NOERROR || context.failed) ThrowMngLibrary(context, result);
}

void CreateHandle(sMngContext& context)
{
    // The context must already be at its final address here. The error callback is installed
    // first, so that failures of the setters after it are recorded with their text.
    context.handle = mng_initialize(&context, MngMemAlloc, MngMemFree, MNG_NULL);
    if (!context.handle) ThrowMng(kMngErrInit, "Could not initialize libmng");
    Check(context, mng_setcb_errorproc(context.handle, MngErrorHandler));
    Check(context, mng_setcb_closestream(context.handle, MngCloseStream));
    Check(context, mng_setcb_openstream(context.handle, MngOpenStream));
    Check(context, mng_setcb_writedata(context.handle, MngWriteData));
}

// Reverses the PNG filter of one row in place: LINE holds the filter type
// and ROWBYTES bytes, PREV the row before it unfiltered (zeros above the
// first row). False for an unknown filter type.
bool UnfilterRow(unsigned char* line, const unsigned char* prev, std::size_t rowBytes, std::size_t pixelBytes)
{
    unsigned char* cur = line + 1;
    // The leading bytes of a row that have no pixel to their left. The min keeps the loops that
    // use it inside a row shorter than a pixel.
    const std::size_t first = std::min(pixelBytes, rowBytes);
    switch (line[0]) {
    case 0:
        break;
    case 1:
        // Works from left to right because each byte needs the already restored byte one pixel
        // before it. The cast wraps the sum modulo 256, as the filter demands: 200 + 100 gives 44.
        for (std::size_t i = pixelBytes; i < rowBytes; ++i) cur[i] = static_cast<unsigned char>(cur[i] + cur[i - pixelBytes]);
        break;
    case 2:
        for (std::size_t i = 0; i < rowBytes; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < first; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i] / 2);
        // The two neighbours are added as int, so their sum does not wrap before it is halved. A
        // stored 10 with 7 on the left and 4 above gives 10 + 11 / 2 = 15.
        for (std::size_t i = pixelBytes; i < rowBytes; ++i)
            cur[i] = static_cast<unsigned char>(cur[i] + (cur[i - pixelBytes] + prev[i]) / 2);
        break;
    case 4:
        // The left and corner bytes are 0 for the first pixel: the predictor
        // is the byte above.
        for (std::size_t i = 0; i < first; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
        for (std::size_t i = pixelBytes; i < rowBytes; ++i) {
            // The predictor is whichever of left, up and corner lies closest to left + up -
            // corner, ties going to left, then up. With left 10, up 20 and corner 15 the estimate
            // is 15, the distances are 5, 5 and 0, and corner is taken.
            const int left = cur[i - pixelBytes], up = prev[i], corner = prev[i - pixelBytes];
            const int p = left + up - corner;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
            cur[i] = static_cast<unsigned char>(cur[i] + ((pa <= pb && pa <= pc) ? left : (pb <= pc ? up : corner)));
        }
        break;
    default:
        return false;
    }
    // The row now counts as unfiltered, and its filter byte says so.
    line[0] = 0;
    return true;
}

std::uint32_t Get32(const std::string& s, std::size_t pos);
template <typename Found> void WalkChunks(const std::string& file, Found&& found);

// One embedded image: its header (IHDR) and where its data chunks lie.
struct sMngEmbedded {
    // Taken from the IHDR as the file states them; ReadMng compares them with the MNG header and
    // the first image before any frame is decoded.
    std::uint32_t width = 0, height = 0;
    std::uint8_t depth = 0, colour = 0, interlace = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> data; // IDAT chunks: file position, length
};

// The file read piece by piece: the reader keeps the chunks' headers and
// places, never the whole file beside the image.
class CMngFileReader
{
public:
    explicit CMngFileReader(const std::string& name) : File(platform::ToNativePath(name).c_str(), "rb")
    {
        // Size stays 0 if the file does not open or its end cannot be found, and Read then refuses
        // every request for a byte. The seek and tell functions with off_t serve files beyond the
        // range of a long.
        if (File.Get() && fseeko(File.Get(), 0, SEEK_END) == 0) {
            const off_t end = ftello(File.Get());
            if (end >= 0) Size = static_cast<std::uint64_t>(end);
        }
    }
    bool IsOpen() const { return File.Get() != nullptr; }
    std::uint64_t FileSize() const { return Size; }
    bool Read(std::uint64_t pos, void* buffer, std::size_t count)
    {
        // The position is tested first, so that Size - pos cannot wrap below zero. A request that
        // reaches past the end fails as a whole and nothing is read.
        if (!File.Get() || pos > Size || count > Size - pos) return false;
        if (fseeko(File.Get(), static_cast<off_t>(pos), SEEK_SET) != 0) return false;
        return std::fread(buffer, 1, count, File.Get()) == count;
    }

private:
    CStdFilePtr File;
    std::uint64_t Size = 0;
};

std::uint32_t Get32(const unsigned char* p)
{
    // Chunk lengths, CRCs and header fields are stored with the highest byte first. Each byte is
    // widened before the shift, so that a top byte of 128 or more does not land in the sign bit of
    // an int.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

CSafePtr<CImage> ReadMng(const std::string& name)
{
    if (!ProbeMngFile(name.c_str())) ThrowMng(kMngErrNotMng, "Not a MNG file");
    CMngFileReader file(name);
    if (!file.IsOpen()) ThrowMng(kMngErrOpen, "File open failed");
    // Whole chunks from MHDR to MEND, each with its CRC; the header, the
    // embedded images and the image information are taken from them, the
    // data chunks' places kept for the frames.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // One buffer of at most 1 MiB serves both passes: the CRC check here and the inflation of the
    // frames below.
    std::vector<unsigned char> piece;
    std::string firstType, lastType;
    const std::uint64_t size = file.FileSize();
    std::uint64_t pos = kMngSignature.size();
    bool haveHeader = false;
    bool inImage = false;
    std::uint32_t width = 0, height = 0;
    std::uint64_t frames = 0;
    std::vector<sMngEmbedded> images;
    std::vector<std::string> infoTexts;
    std::uint32_t physicalX = 0, physicalY = 0;
    const auto damaged = [] { ThrowMng(kMngErrNotMng, "Damaged MNG file"); };
    // A chunk takes 12 bytes beside its data: length, type and CRC, four each. The first one
    // starts at 8, so an MHDR of 28 bytes of data puts the next chunk at 8 + 12 + 28 = 48.
    while (pos + 12 <= size) {
        unsigned char head[8];
        if (!file.Read(pos, head, 8)) damaged();
        const std::uint32_t length = Get32(head);
        // The loop condition guarantees that the subtraction does not wrap. Leaving the loop here
        // keeps pos short of the file size, which the check after the loop reports as damage.
        if (length > size - pos - 12) break;
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // Chunk names are letters; an embedded image runs from its IHDR to
        // its IEND, and the stream ends after the last one.
        const bool letters = std::all_of(type.begin(), type.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (!letters || (type == "IHDR" && inImage) || (type == "IEND" && !inImage) || (type == "MEND" && inImage))
            damaged();
        if (type == "IHDR") inImage = true;
        if (type == "IEND") inImage = false;
        // The data and its CRC, piece by piece; the small chunks the reader
        // uses are kept whole.
        const bool kept = type == "MHDR" || type == "IHDR" || type == "tEXt" || type == "pHYg";
        std::string data;
        // The CRC of a chunk covers its type and its data but not its length, so it starts with
        // the four type bytes and is carried on through the pieces.
        uLong crc = crc32(0, head + 4, 4);
        for (std::uint32_t done = 0; done < length;) {
            const std::size_t count = std::min<std::size_t>(kPiece, length - done);
            piece.resize(count);
            if (!file.Read(pos + 8 + done, piece.data(), count)) damaged();
            crc = crc32(crc, piece.data(), static_cast<uInt>(count));
            if (kept) data.append(reinterpret_cast<const char*>(piece.data()), count);
            done += static_cast<std::uint32_t>(count);
        }
        unsigned char stored[4];
        if (!file.Read(pos + 8 + length, stored, 4) || crc != Get32(stored)) damaged();
        if (firstType.empty()) firstType = type;
        lastType = type;
        // Data was collected only for the kept types, so d may be read only in the branches of
        // those types and after their length has been tested.
        const auto* d = reinterpret_cast<const unsigned char*>(data.data());
        // Only the first MHDR of the full 28 bytes counts. Width, height and frame count lie at
        // offsets 0, 4 and 16 of its data.
        if (type == "MHDR" && length == 28 && !haveHeader) {
            haveHeader = true;
            width = Get32(d);
            height = Get32(d + 4);
            frames = Get32(d + 16);
        } else if (type == "IHDR" && length == 13) {
            sMngEmbedded embedded;
            embedded.width = Get32(d);
            embedded.height = Get32(d + 4);
            embedded.depth = d[8];
            embedded.colour = d[9];
            embedded.interlace = d[12];
            images.push_back(std::move(embedded));
        } else if (type == "IDAT" && inImage && !images.empty() && length > 0) {
            // Only the place is noted, pos + 8 being the first data byte after length and type. An
            // image may have several such chunks; their order in the list is the order in which
            // they are inflated as one stream.
            images.back().data.emplace_back(pos + 8, length);
        } else if (type == "tEXt") {
            const std::size_t keyword = data.find('\0');
            // The keyword ends at the first zero byte and the rest is the image XML. A text
            // without that zero byte, or with another keyword, is passed over.
            if (keyword != std::string::npos && data.compare(0, keyword, "QVImageInfo") == 0)
                infoTexts.push_back(data.substr(keyword + 1));
        } else if (type == "pHYg" && length >= 8) {
            physicalX = Get32(d);
            physicalY = Get32(d + 4);
        }
        pos += 12 + std::uint64_t{length};
    }
    // The chunks must fill the file exactly. Five stray bytes after MEND, for example, end the
    // loop with pos five short of the size, and the file is refused.
    if (firstType != "MHDR" || lastType != "MEND" || pos != size) damaged();
    if (!haveHeader) ThrowMng(kMngErrNotMng, "Not a MNG file");
    // A count that the header leaves open: the embedded images are the frames.
    if (frames == 0) frames = images.size();
    if (frames == 0 || images.empty()) ThrowMng(kMngErrColour, "No frames");
    // The first image sets the form of the whole file, since an image in memory has one type and
    // one depth for all its frames.
    const sMngEmbedded& first = images.front();
    unsigned type = 0;
    if (first.colour == 0)
        type = CImage::TypeGrey;
    else if (first.colour == 2)
        type = CImage::TypeColour;
    else
        ThrowMng(kMngErrColour, "Color type not supported");
    // Every embedded image must match the header, so that no frame is read
    // beyond its data and no frame is claimed without one.
    if (first.depth != 8 && first.depth != 16) ThrowMng(kMngErrColour, "Bit depth not supported");
    if (frames > images.size()) ThrowMng(kMngErrColour, "Fewer embedded images than frames");
    // The frames share one buffer size, so each must have the size, depth and colour type of the
    // first. Interlaced images are refused because the decoder below takes the rows strictly from
    // top to bottom.
    for (std::size_t i = 0; i < frames; ++i) {
        const sMngEmbedded& h = images[i];
        if (h.width != width || h.height != height || h.depth != first.depth || h.colour != first.colour || h.interlace != 0)
            ThrowMng(kMngErrColour, "Embedded image does not match the MNG header");
    }
    // The product is formed in 64 bits, which two 32-bit factors cannot overflow. A zero side is
    // refused here, so the decoder can rely on at least one row and one column.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxDecodedPixels)
        ThrowMng(kMngErrColour, "Image size not supported");
    // The whole image, all its frames, before anything is allocated for it.
    const std::uint64_t pixelBytes = (type == CImage::TypeColour ? 3u : 1u) * (first.depth / 8u);
    if (!DecodedImageFits(width, height, pixelBytes, frames))
        ThrowMng(kMngErrColour, "The MNG file " + name + " declares " + std::to_string(frames) + " frames of " +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels; an image may take at most " +
                                    std::to_string(kMaxDecodedImageBytes >> 20) + " MB");
    CSafePtr<CImage> image(new CImage(width, height, first.depth, 0, static_cast<unsigned>(frames), type));
    // Both sizes come from the image that was just built, so the rows match the layout of its
    // frame buffers.
    const std::size_t rowBytes = std::size_t{width} * image->bytesPerPixel;
    const std::size_t filterBytes = std::max<std::size_t>(1, image->bytesPerPixel);
    // A frame's data chunks are inflated as one stream a row at a time, each
    // row (its filter type first) unfiltered against the one before it and
    // put into the frame: beside the image only two rows and a piece of the
    // file are held.
    const std::size_t stride = rowBytes + 1;
    // Room for two rows, each with its filter byte in front. The pointers line and prev change
    // places after every row, so no row is copied just to serve as the predecessor of the next.
    std::vector<unsigned char> lines(2 * stride);
    for (unsigned f = 0; f < image->frameCount; ++f) {
        // Each frame is a zlib stream of its own and starts with a fresh state. The structure has
        // no destructor, so inflateEnd must run before anything throws; that is why the errors
        // below are noted in variables and raised after it.
        z_stream z;
        std::memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) ThrowMng(kMngErrNew, "new failed");
        unsigned char* line = lines.data();
        unsigned char* prev = lines.data() + stride;
        // The first row of a frame is filtered against zeros and not against the last row of the
        // frame before, so the buffer is cleared for each frame.
        std::fill(prev, prev + stride, static_cast<unsigned char>(0));
        unsigned char* frame = image->GetFrameBuffer(f);
        std::size_t row = 0;
        z.next_out = line;
        z.avail_out = static_cast<uInt>(stride);
        int result = Z_OK;
        bool filterKnown = true;
        for (const auto& [at, length] : images[f].data) {
            // Besides the end of the data, a finished stream, a full frame or an unknown filter
            // ends the reading, so surplus compressed data is not inflated.
            for (std::uint32_t done = 0; done < length && result == Z_OK && row < height && filterKnown;) {
                const std::size_t count = std::min<std::size_t>(kPiece, length - done);
                piece.resize(count);
                if (!file.Read(at + done, piece.data(), count)) {
                    inflateEnd(&z);
                    damaged();
                }
                z.next_in = piece.data();
                z.avail_in = static_cast<uInt>(count);
                while (result == Z_OK && row < height && (z.avail_in > 0 || z.avail_out == 0)) {
                    if (z.avail_out != 0) result = inflate(&z, Z_NO_FLUSH);
                    // The row is not full yet. Either input remains and inflate is called again,
                    // or the piece is used up and the next one continues the same row, since
                    // next_out and avail_out keep their place across pieces and chunks.
                    if (z.avail_out != 0) continue;
                    if (!UnfilterRow(line, prev + 1, rowBytes, filterBytes)) {
                        filterKnown = false;
                        break;
                    }
                    unsigned char* out = frame + row * rowBytes;
                    // The row is copied first and the colours are turned in the copy. The row in
                    // line has to keep the byte order of the file, because the next row is
                    // unfiltered against it.
                    std::memcpy(out, line + 1, rowBytes);
                    if (type == CImage::TypeColour) {
                        if (first.depth == 8)
                            SwapRedBlue8(out, width);
                        else
                            SwapRedBlue16(reinterpret_cast<std::uint16_t*>(out), width);
                    }
                    // The finished row becomes the predecessor, and the older buffer is free to
                    // take the next one.
                    std::swap(line, prev);
                    ++row;
                    z.next_out = line;
                    z.avail_out = static_cast<uInt>(stride);
                }
                done += static_cast<std::uint32_t>(count);
            }
            if (result != Z_OK || row == height || !filterKnown) break;
        }
        inflateEnd(&z);
        if (!filterKnown) ThrowMng(kMngErrColour, "Filter type not supported");
        // Z_BUF_ERROR alone only says that no progress was possible, so the row count decides: a
        // frame passes only when all its rows were filled, and a short stream is reported as
        // damage.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || row != height)
            ThrowMng(kMngErrColour, "Damaged image data");
    }
    image->orientation = 7;
    for (const std::string& text : infoTexts) {
        // Checked ahead of the parse, so that a text with too many elements is refused before a
        // tree is built from it.
        CheckMngInfoText(text, name);
        CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode());
        xml->ParseXml(text);
        image->SetInfo(xml);
    }
    // The global physical size.
    if (physicalX && physicalY) SetCalibratedPixelSize(*image, FormatG(1000.0 / physicalX), FormatG(1000.0 / physicalY));
    return image;
}

std::uint32_t Get32(const std::string& s, std::size_t pos)
{
    std::uint32_t v = 0;
    // The cast to unsigned char keeps bytes from 128 up from being sign-extended into the bits
    // already collected. The caller must see to it that four bytes follow pos.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    return v;
}

// Calls FOUND(type, data position, data length) for every chunk of an MNG
// stream; stops at the end or at a chunk that runs past it.
template <typename Found> void WalkChunks(const std::string& file, Found&& found)
{
    // The signature is skipped without a test, and CRCs are not compared; a string too short for
    // one chunk simply gives no call.
    std::size_t pos = kMngSignature.size();
    while (pos + 12 <= file.size()) {
        const std::uint32_t length = Get32(file, pos);
        if (length > file.size() - pos - 12) break;
        // FOUND ends the walk by returning false. It gets its own copy of the type, so it may
        // change the walked string, as FixGlobalPhysicalChunk does, provided the length of the
        // string and of its chunks stays the same.
        if (!found(file.substr(pos + 4, 4), pos + 8, std::size_t{length})) break;
        pos += 12 + std::size_t{length};
    }
}

// The library labels the global physical size chunk "pDAg" when it writes
// it; the stream gets the chunk's proper name "pHYg" and a matching CRC.
void FixGlobalPhysicalChunk(std::string& stream)
{
    WalkChunks(stream, [&](const std::string& type, std::size_t data, std::size_t length) {
        if (type == "pDAg" && length == 9) {
            // The new name is as long as the old one, so the positions the walk relies on remain
            // valid. The type sits in the four bytes before the data.
            stream.replace(data - 4, 4, "pHYg");
            // The name is part of what the CRC covers, so it has to be computed after the
            // replacement, over 4 + 9 = 13 bytes from the type onward. The loop then stores it
            // behind the data, highest byte first.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(stream.data() + data - 4),
                                    static_cast<uInt>(length + 4));
            for (int i = 0; i < 4; ++i)
                stream[data + length + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        }
        return true;
    });
}

void WriteMng(const std::string& name, CImage& image, int level)
{
    if ((image.type != CImage::TypeGrey && image.type != CImage::TypeColour) || image.samplesPerPixel == 0)
        ThrowMng(kMngErrColour, "Color type not supported");
    const unsigned bytesPerSample = image.bytesPerPixel / image.samplesPerPixel;
    if (bytesPerSample != 1 && bytesPerSample != 2) ThrowMng(kMngErrColour, "Color type not supported");
    const bool colour = image.type == CImage::TypeColour;
    const std::size_t rowBytes = std::size_t{image.width} * image.bytesPerPixel;
    // Every row gets one byte in front for its filter type: 100 rows of 300 bytes take 100 x 301 =
    // 30100 bytes.
    const std::size_t scanBytes = (rowBytes + 1) * image.height;
    std::vector<unsigned char> scan;
    std::vector<unsigned char> packed;
    try {
        scan.resize(scanBytes);
        // compressBound gives the largest size the compressed frame can reach, so this one buffer
        // serves all frames.
        packed.resize(compressBound(static_cast<uLong>(scanBytes)));
    } catch (std::bad_alloc&) {
        ThrowMng(kMngErrNew, "new failed");
    }
    sMngContext context;
    CreateHandle(context);
    Check(context, mng_create(context.handle));
    Check(context, mng_putchunk_mhdr(context.handle, image.width, image.height, 1, 0, image.frameCount, 0, 67));
    Check(context, mng_putchunk_term(context.handle, 3, 2, 3, 3));
    // A value of -1 means that no physical size is written, neither globally nor for a frame. A
    // size so small that the pixels per metre exceed 32 bits is dropped for both directions.
    double horizontal = -1, vertical = -1;
    double w = 0, h = 0;
    if (GetCalibratedPixelSize(image, w, h) && w > 0 && h > 0) {
        horizontal = 1000 / w;
        vertical = 1000 / h;
        if (horizontal > 4294967295.0 || vertical > 4294967295.0) horizontal = vertical = -1;
    }
    if (horizontal > 0 && vertical > 0)
        Check(context, mng_putchunk_phyg(context.handle, MNG_FALSE, static_cast<mng_uint32>(horizontal),
                                         static_cast<mng_uint32>(vertical), 1));
    std::string text = image.GetInfoXmlText();
    char keyword[] = "QVImageInfo";
    // The 11 is the length of the keyword without its terminator. The keyword lives in an array
    // because the library takes a pointer to non-const characters.
    Check(context, mng_putchunk_text(context.handle, 11, keyword, static_cast<mng_uint32>(text.size()), text.data()));
    const mng_uint8 depth = bytesPerSample == 2 ? 16 : 8;
    // Every frame becomes a complete embedded image from IHDR to IEND, in frame order, which is
    // the order ReadMng assigns them back to frames.
    for (unsigned f = 0; f < image.frameCount; ++f) {
        const unsigned char* frame = image.GetFrameBuffer(f);
        if (!frame) ThrowMng(kMngErrNew, "new failed");
        Check(context, mng_putchunk_ihdr(context.handle, image.width, image.height, depth, colour ? 2 : 0, 0, 0, 0));
        if (depth == 16 && !colour) {
            mng_uint8 bits[4] = {16, 0, 0, 0};
            Check(context, mng_putchunk_sbit(context.handle, MNG_FALSE, 0, bits));
        }
        if (horizontal > 0 && vertical > 0)
            Check(context, mng_putchunk_phys(context.handle, MNG_FALSE, static_cast<mng_uint32>(horizontal),
                                             static_cast<mng_uint32>(vertical), 1));
        for (std::size_t r = 0; r < image.height; ++r) {
            unsigned char* line = scan.data() + r * (rowBytes + 1);
            // Filter type 0 leaves the row as it is. The row is copied into scan before the
            // colours are swapped, so the caller's image is not changed by the save.
            line[0] = 0;
            std::memcpy(line + 1, frame + r * rowBytes, rowBytes);
            if (colour) {
                if (depth == 8)
                    SwapRedBlue8(line + 1, image.width);
                else
                    SwapRedBlue16(reinterpret_cast<std::uint16_t*>(line + 1), image.width);
            }
        }
        // compress2 takes the capacity of the buffer in this variable and replaces it by the
        // length it produced, so it must be set anew for every frame.
        uLongf packedLength = static_cast<uLongf>(packed.size());
        // A frame that cannot be compressed fails the save: no file is
        // written without all its frames.
        if (compress2(packed.data(), &packedLength, scan.data(), static_cast<uLong>(scanBytes), level) != Z_OK)
            ThrowMng(kMngErrNew, "new failed");
        // The library takes its own copy of the data, which is why packed can be filled again for
        // the next frame.
        Check(context, mng_putchunk_idat(context.handle, static_cast<mng_uint32>(packedLength), packed.data()));
        Check(context, mng_putchunk_iend(context.handle));
    }
    Check(context, mng_putchunk_mend(context.handle));
    // Up to here the chunks were only collected in the handle; this call runs them through
    // MngWriteData into context.output. The chunk name is corrected in that string before the file
    // gets it.
    Check(context, mng_write(context.handle));
    FixGlobalPhysicalChunk(context.output);
    WriteOutputFile<eMngFileExcpt>(MngModule(), name, context.output);
}

} // namespace

int GetMngCompressionLevel(const char* params)
{
    std::string text;
    // Without the parameter the level is 1. Other values are pulled into range: 0 becomes 1 and 12
    // becomes 9.
    if (!ReadFormatParamText(params, "mng", "quality", text)) return 1;
    return static_cast<int>(std::clamp(ParseCLong(text), 1L, 9L));
}

void SaveMngImage(const char* fileName, CImage* image, const char* params)
{
    const std::string name = fileName ? fileName : "";
    if (!image) ThrowMng(kMngErrColour, "Color type not supported");
    // A target that cannot be written is reported before anything is built.
    try {
        CheckFileAccess(name.c_str(), kFileAccessWrite | kFileAccessCreate);
    } catch (eFileAccessExcpt&) {
        ThrowMng(kMngErrOpen, "File open failed");
    }
    try {
        // The target can still become unwritable after the check above, so an access error from
        // here is reported with the same code.
        WriteMng(name, *image, GetMngCompressionLevel(params));
    } catch (eFileAccessExcpt&) {
        ThrowMng(kMngErrOpen, "File open failed");
    }
}

CSafePtr<CImage> LoadMngImage(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    try {
        return ReadMng(name);
    } catch (std::bad_alloc&) {
        // Covers allocations of any kind during the load, such as the image, the chunk list or the
        // row buffers, with one module error in place of a bare bad_alloc.
        ThrowMng(kMngErrNew, "new failed");
    }
}

std::string LoadMngInfo(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    if (!ProbeMngFile(name.c_str())) ThrowMng(kMngErrNotMng, "Not a MNG file");
    std::string file;
    // A file that cannot be read here gives an empty information and no exception, although the
    // probe before it throws for one that does not open.
    if (!ReadFileContent(name, file)) return std::string();
    std::string text;
    WalkChunks(file, [&](const std::string& type, std::size_t data, std::size_t length) {
        // The 12 bytes are the keyword and its zero byte; the explicit length keeps that zero in
        // the compared string. Testing length first keeps the comparison within the chunk.
        if (type == "tEXt" && length >= 12 && file.compare(data, 12, std::string("QVImageInfo\0", 12)) == 0) {
            // Going through c_str cuts the text at its first zero byte. The walk ends with the
            // first matching chunk, while ReadMng applies each one in turn.
            text = std::string(file.substr(data + 12, length - 12).c_str());
            CheckMngInfoText(text, name);
            return false;
        }
        return true;
    });
    return text;
}

bool ProbeMngFile(const char* fileName)
{
    CStdFilePtr file(fileName ? platform::ToNativePath(fileName).c_str() : nullptr, "rb");
    if (!file.Get()) ThrowMng(kMngErrOpen, "Can't open file");
    char head[8];
    // A file shorter than the signature is no MNG file and gives false; only a file that does not
    // open is an error.
    return std::fread(head, 1, 8, file.Get()) == 8 && std::string(head, 8) == kMngSignature;
}

bool CanSaveMngImage(CImage* image)
{
    // Asks for the exact sample count as well as the type, and answers false for a null image.
    return image && ((image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
                     (image->type == CImage::TypeGrey && image->samplesPerPixel == 1));
}

int RegisterMngFormat(bool canSave, bool canLoad)
{
    // The index is kept between calls, so the format is registered once and the flags of the call
    // that registered it stay in force; later calls only return the index.
    static int index = -1;
    if (index == -1)
        index = RegisterImageFormat("mng", "Multiple-image Network Graphics", canSave ? SaveMngImage : nullptr,
                                    canLoad ? LoadMngImage : nullptr, CanSaveMngImage, ProbeMngFile, LoadMngInfo,
                                    nullptr);
    return index;
}
