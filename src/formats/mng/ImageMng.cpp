#include "formats/mng/ImageMng.h"

// The chunk-level interface of the library: reading, writing, stored chunks.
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

const std::string kMngSignature("\x8A\x4D\x4E\x47\x0D\x0A\x1A\x0A", 8);

constexpr mng_chunkid ChunkId(const char (&name)[5])
{
    return (static_cast<mng_chunkid>(static_cast<unsigned char>(name[0])) << 24) |
           (static_cast<mng_chunkid>(static_cast<unsigned char>(name[1])) << 16) |
           (static_cast<mng_chunkid>(static_cast<unsigned char>(name[2])) << 8) |
           static_cast<mng_chunkid>(static_cast<unsigned char>(name[3]));
}

// One chunk as the reader keeps it.
struct sMngChunk {
    mng_chunkid id = 0;
    std::uint32_t a = 0, b = 0, c = 0; // MHDR: width, height, frames; IHDR: width, height; pHYg: x, y
    std::uint8_t depth = 0, colour = 0, interlace = 0, filter = 0;
    std::string data; // IDAT data, tEXt text
    std::string keyword;
};

// The working record of one save or load; the library's callbacks reach it
// through the handle's user data and never throw.
struct sMngContext {
    mng_handle handle = nullptr;
    const std::string* input = nullptr;
    std::size_t inputPos = 0;
    std::string output;
    bool failed = false;
    mng_int32 errorCode = 0;
    std::string errorText;
    std::vector<sMngChunk> chunks;
    bool collectFailed = false;

    ~sMngContext()
    {
        if (handle) mng_cleanup(&handle);
    }
};

extern "C" mng_ptr MNG_DECL MngMemAlloc(mng_size_t size)
{
    return std::calloc(1, size);
}

extern "C" void MNG_DECL MngMemFree(mng_ptr pointer, mng_size_t)
{
    std::free(pointer);
}

sMngContext* ContextOf(mng_handle handle)
{
    return static_cast<sMngContext*>(mng_get_userdata(handle));
}

extern "C" mng_bool MNG_DECL MngOpenStream(mng_handle)
{
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngCloseStream(mng_handle)
{
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngReadData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p read)
{
    sMngContext* context = ContextOf(handle);
    const std::size_t left = context->input->size() - context->inputPos;
    const std::size_t count = std::min<std::size_t>(left, length);
    std::memcpy(buffer, context->input->data() + context->inputPos, count);
    context->inputPos += count;
    *read = static_cast<mng_uint32>(count);
    return MNG_TRUE;
}

extern "C" mng_bool MNG_DECL MngWriteData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p written)
{
    sMngContext* context = ContextOf(handle);
    try {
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
    if (result != MNG_NOERROR || context.failed) ThrowMngLibrary(context, result);
}

// The file is read, never played; but a TERM chunk makes the library ask
// for the clock while it reads, and it calls the clock callbacks without
// checking that they are set.
extern "C" mng_uint32 MNG_DECL MngTickCount(mng_handle) { return 0; }
extern "C" mng_bool MNG_DECL MngSetTimer(mng_handle, mng_uint32) { return MNG_TRUE; }

void CreateHandle(sMngContext& context, bool reading)
{
    context.handle = mng_initialize(&context, MngMemAlloc, MngMemFree, MNG_NULL);
    if (!context.handle) ThrowMng(kMngErrInit, "Could not initialize libmng");
    Check(context, mng_setcb_errorproc(context.handle, MngErrorHandler));
    Check(context, mng_setcb_closestream(context.handle, MngCloseStream));
    Check(context, mng_setcb_openstream(context.handle, MngOpenStream));
    Check(context, reading ? mng_setcb_readdata(context.handle, MngReadData)
                           : mng_setcb_writedata(context.handle, MngWriteData));
    if (reading) {
        Check(context, mng_setcb_gettickcount(context.handle, MngTickCount));
        Check(context, mng_setcb_settimer(context.handle, MngSetTimer));
    }
}

extern "C" mng_bool MNG_DECL CollectChunk(mng_handle handle, mng_handle chunk, mng_chunkid id, mng_uint32)
{
    sMngContext* context = ContextOf(handle);
    try {
        sMngChunk kept;
        kept.id = id;
        mng_retcode result = MNG_NOERROR;
        if (id == ChunkId("MHDR")) {
            mng_uint32 ticks, layers, playTime, simplicity;
            result = mng_getchunk_mhdr(handle, chunk, &kept.a, &kept.b, &ticks, &layers, &kept.c, &playTime, &simplicity);
        } else if (id == ChunkId("IHDR")) {
            mng_uint8 compression;
            result = mng_getchunk_ihdr(handle, chunk, &kept.a, &kept.b, &kept.depth, &kept.colour, &compression,
                                       &kept.filter, &kept.interlace);
        } else if (id == ChunkId("IDAT")) {
            mng_uint32 length = 0;
            mng_ptr data = nullptr;
            result = mng_getchunk_idat(handle, chunk, &length, &data);
            if (data && length) kept.data.assign(static_cast<const char*>(data), length);
        } else if (id == ChunkId("tEXt")) {
            mng_uint32 keywordSize = 0, textSize = 0;
            mng_pchar keyword = nullptr, text = nullptr;
            result = mng_getchunk_text(handle, chunk, &keywordSize, &keyword, &textSize, &text);
            if (keyword) kept.keyword.assign(keyword, keywordSize);
            if (text) kept.data.assign(text, textSize);
            else kept.keyword.clear();
        } else {
            return MNG_TRUE;
        }
        if (result != MNG_NOERROR) {
            context->collectFailed = true;
            return MNG_FALSE;
        }
        context->chunks.push_back(std::move(kept));
    } catch (...) {
        context->collectFailed = true;
        return MNG_FALSE;
    }
    return MNG_TRUE;
}

// Reverses the PNG row filters in place; false for an unknown filter type.
bool Unfilter(unsigned char* rows, std::size_t height, std::size_t rowBytes, std::size_t pixelBytes)
{
    const std::size_t stride = rowBytes + 1;
    for (std::size_t r = 0; r < height; ++r) {
        unsigned char* line = rows + r * stride;
        const unsigned char filter = line[0];
        unsigned char* cur = line + 1;
        const unsigned char* prev = r > 0 ? rows + (r - 1) * stride + 1 : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= pixelBytes ? cur[i - pixelBytes] : 0;
            const int up = prev ? prev[i] : 0;
            const int corner = prev && i >= pixelBytes ? prev[i - pixelBytes] : 0;
            int add = 0;
            switch (filter) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: {
                const int p = left + up - corner;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
                add = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : corner);
                break;
            }
            default: return false;
            }
            cur[i] = static_cast<unsigned char>(cur[i] + add);
        }
        line[0] = 0;
    }
    return true;
}

std::uint32_t Get32(const std::string& s, std::size_t pos);
template <typename Found> void WalkChunks(const std::string& file, Found&& found);

struct sFrameData {
    const sMngChunk* header = nullptr;
    std::string compressed;
};

CSafePtr<CImage> ReadMng(const std::string& name)
{
    if (!ProbeMngFile(name.c_str())) ThrowMng(kMngErrNotMng, "Not a MNG file");
    std::string file;
    if (!ReadFileContent(name, file)) ThrowMng(kMngErrOpen, "File open failed");
    // The library is given only streams of whole chunks from MHDR to MEND.
    std::string firstType, lastType;
    std::size_t end = kMngSignature.size();
    bool crcFailed = false;
    WalkChunks(file, [&](const std::string& type, std::size_t data, std::size_t length) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + data - 4), static_cast<uInt>(length + 4));
        if (crc != Get32(file, data + length)) {
            crcFailed = true;
            return false;
        }
        if (firstType.empty()) firstType = type;
        lastType = type;
        end = data + length + 4;
        return true;
    });
    if (crcFailed || firstType != "MHDR" || lastType != "MEND" || end != file.size()) ThrowMng(kMngErrNotMng, "Damaged MNG file");
    sMngContext context;
    context.input = &file;
    CreateHandle(context, true);
    Check(context, mng_set_storechunks(context.handle, MNG_TRUE));
    Check(context, mng_set_suspensionmode(context.handle, MNG_FALSE));
    Check(context, mng_read(context.handle));
    const mng_retcode walk = mng_iterate_chunks(context.handle, 0, CollectChunk);
    if (context.collectFailed) ThrowMngLibrary(context, walk ? walk : MNG_INVALIDHANDLE);
    Check(context, walk);

    const sMngChunk* mhdr = nullptr;
    std::vector<sFrameData> images;
    for (const sMngChunk& chunk : context.chunks) {
        if (chunk.id == ChunkId("MHDR") && !mhdr) mhdr = &chunk;
        if (chunk.id == ChunkId("IHDR")) images.push_back({&chunk, std::string()});
        if (chunk.id == ChunkId("IDAT") && !images.empty()) images.back().compressed += chunk.data;
    }
    if (!mhdr) ThrowMng(kMngErrNotMng, "Not a MNG file");
    std::uint64_t frames = mhdr->c;
    // A count that the header leaves open: the embedded images are the frames.
    if (frames == 0) frames = images.size();
    if (frames == 0 || images.empty()) ThrowMng(kMngErrColour, "No frames");
    const std::uint32_t width = mhdr->a, height = mhdr->b;
    const sMngChunk& first = *images.front().header;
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
    for (std::size_t i = 0; i < frames; ++i) {
        const sMngChunk& h = *images[i].header;
        if (h.a != width || h.b != height || h.depth != first.depth || h.colour != first.colour || h.interlace != 0)
            ThrowMng(kMngErrColour, "Embedded image does not match the MNG header");
    }
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxDecodedPixels)
        ThrowMng(kMngErrColour, "Image size not supported");
    CSafePtr<CImage> image(new CImage(width, height, first.depth, 0, static_cast<unsigned>(frames), type));
    const std::size_t rowBytes = std::size_t{width} * image->bytesPerPixel;
    const std::size_t scanBytes = (rowBytes + 1) * height;
    std::vector<unsigned char> scan(scanBytes);
    for (unsigned f = 0; f < image->frameCount; ++f) {
        std::fill(scan.begin(), scan.end(), 0);
        uLongf length = static_cast<uLongf>(scanBytes);
        const std::string& compressed = images[f].compressed;
        const int result = uncompress(scan.data(), &length, reinterpret_cast<const Bytef*>(compressed.data()),
                                      static_cast<uLong>(compressed.size()));
        if ((result != Z_OK && result != Z_BUF_ERROR) || length != scanBytes)
            ThrowMng(kMngErrColour, "Damaged image data");
        if (!Unfilter(scan.data(), height, rowBytes, std::max<std::size_t>(1, image->bytesPerPixel)))
            ThrowMng(kMngErrColour, "Filter type not supported");
        unsigned char* frame = image->GetFrameBuffer(f);
        for (std::size_t r = 0; r < height; ++r) {
            unsigned char* row = frame + r * rowBytes;
            std::memcpy(row, scan.data() + r * (rowBytes + 1) + 1, rowBytes);
            if (type == CImage::TypeColour) {
                if (first.depth == 8)
                    SwapRedBlue8(row, width);
                else
                    SwapRedBlue16(reinterpret_cast<std::uint16_t*>(row), width);
            }
        }
    }
    image->orientation = 7;
    for (const sMngChunk& chunk : context.chunks)
        if (chunk.id == ChunkId("tEXt") && chunk.keyword == "QVImageInfo") {
            CSafePtr<CXmlTreeNode> xml(new CXmlTreeNode());
            xml->ParseXml(chunk.data);
            image->SetInfo(xml);
        }
    // The global physical size is read from the stream itself: the library
    // does not keep the chunk under its proper name.
    WalkChunks(file, [&](const std::string& type, std::size_t data, std::size_t length) {
        if (type == "pHYg" && length >= 8) {
            const std::uint32_t x = Get32(file, data), y = Get32(file, data + 4);
            if (x && y) SetCalibratedPixelSize(*image, FormatG(1000.0 / x), FormatG(1000.0 / y));
        }
        return true;
    });
    return image;
}

std::uint32_t Get32(const std::string& s, std::size_t pos)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    return v;
}

// Calls FOUND(type, data position, data length) for every chunk of an MNG
// stream; stops at the end or at a chunk that runs past it.
template <typename Found> void WalkChunks(const std::string& file, Found&& found)
{
    std::size_t pos = kMngSignature.size();
    while (pos + 12 <= file.size()) {
        const std::uint32_t length = Get32(file, pos);
        if (length > file.size() - pos - 12) break;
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
            stream.replace(data - 4, 4, "pHYg");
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
    const std::size_t scanBytes = (rowBytes + 1) * image.height;
    std::vector<unsigned char> scan;
    std::vector<unsigned char> packed;
    try {
        scan.resize(scanBytes);
        packed.resize(compressBound(static_cast<uLong>(scanBytes)));
    } catch (std::bad_alloc&) {
        ThrowMng(kMngErrNew, "new failed");
    }
    sMngContext context;
    CreateHandle(context, false);
    Check(context, mng_create(context.handle));
    Check(context, mng_putchunk_mhdr(context.handle, image.width, image.height, 1, 0, image.frameCount, 0, 67));
    Check(context, mng_putchunk_term(context.handle, 3, 2, 3, 3));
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
    Check(context, mng_putchunk_text(context.handle, 11, keyword, static_cast<mng_uint32>(text.size()), text.data()));
    const mng_uint8 depth = bytesPerSample == 2 ? 16 : 8;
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
            line[0] = 0;
            std::memcpy(line + 1, frame + r * rowBytes, rowBytes);
            if (colour) {
                if (depth == 8)
                    SwapRedBlue8(line + 1, image.width);
                else
                    SwapRedBlue16(reinterpret_cast<std::uint16_t*>(line + 1), image.width);
            }
        }
        uLongf packedLength = static_cast<uLongf>(packed.size());
        // A frame that cannot be compressed fails the save: no file is
        // written without all its frames.
        if (compress2(packed.data(), &packedLength, scan.data(), static_cast<uLong>(scanBytes), level) != Z_OK)
            ThrowMng(kMngErrNew, "new failed");
        Check(context, mng_putchunk_idat(context.handle, static_cast<mng_uint32>(packedLength), packed.data()));
        Check(context, mng_putchunk_iend(context.handle));
    }
    Check(context, mng_putchunk_mend(context.handle));
    Check(context, mng_write(context.handle));
    FixGlobalPhysicalChunk(context.output);
    WriteOutputFile<eMngFileExcpt>(MngModule(), name, context.output);
}

} // namespace

int GetMngCompressionLevel(const char* params)
{
    std::string text;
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
        ThrowMng(kMngErrNew, "new failed");
    }
}

std::string LoadMngInfo(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    if (!ProbeMngFile(name.c_str())) ThrowMng(kMngErrNotMng, "Not a MNG file");
    std::string file;
    if (!ReadFileContent(name, file)) return std::string();
    std::string text;
    WalkChunks(file, [&](const std::string& type, std::size_t data, std::size_t length) {
        if (type == "tEXt" && length >= 12 && file.compare(data, 12, std::string("QVImageInfo\0", 12)) == 0) {
            text = std::string(file.substr(data + 12, length - 12).c_str());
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
    return std::fread(head, 1, 8, file.Get()) == 8 && std::string(head, 8) == kMngSignature;
}

bool CanSaveMngImage(CImage* image)
{
    return image && ((image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
                     (image->type == CImage::TypeGrey && image->samplesPerPixel == 1));
}

int RegisterMngFormat(bool canSave, bool canLoad)
{
    static int index = -1;
    if (index == -1)
        index = RegisterImageFormat("mng", "Multiple-image Network Graphics", canSave ? SaveMngImage : nullptr,
                                    canLoad ? LoadMngImage : nullptr, CanSaveMngImage, ProbeMngFile, LoadMngInfo,
                                    nullptr);
    return index;
}
