/*
 * Loads, saves and probes JPEG files through libjpeg and enters the format in the program's table.
 * LoadJpeg tries the 8-bit reader here and turns to the jpeg12 one only on a precision error;
 * SaveJpeg chooses between the writers by the bytes per sample. Library calls sit in stage
 * functions: an error or a surplus scan jumps back into the stage, which returns false, and its
 * caller throws from what sJpegError recorded. Before a parsable stream is decoded, its declared
 * size and scans are weighed against the compressed bytes it holds.
 */
#include "formats/jpeg/ImageJpg.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "formats/FormatCommon.h"
#include "formats/jpeg/JpegMarkers.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"

// ReadJpegQuality looks its value up by the names "jpeg" and "quality" used here and has its own
// default of 90, so a change here has to be made there too.
const char* const kJpegFormatParams =
    "    <image_format_params name=\"jpeg\" display_name=\"JPEG - JFIF Compliant file format\">\n"
    "       <param name=\"quality\" display_name=\"Quality\">\n"
    "          <value_type type=\"int\" min=\"0\" max=\"100\"/>\n"
    "          <value>90</value>\n"
    "       </param>\n"
    "    </image_format_params>\n";

namespace {

const sModuleDesc& Module()
{
    return kJpgFileModuleDesc;
}

[[noreturn]] void Throw(std::uint32_t error, const char* templ, const std::string& param = std::string())
{
    throw eJpgFileExcpt(error, Module().Id, Module(), templ, param);
}

// The error manager: the library's error exit jumps back into the stage that
// called the library; the caller then throws outside the library's frames.
struct sJpegError {
    // Has to stay the first member: the callbacks get a jpeg_error_mgr pointer and cast it to
    // sJpegError.
    jpeg_error_mgr pub;
    // Valid only while the stage that set it is still running, so each stage sets it again before
    // it calls the library.
    std::jmp_buf jump;
    int code;
    char message[JMSG_LENGTH_MAX];
    // Set on the warning that the data ran out; the load then puts a damage note on the image.
    bool endedEarly;
    bool tooManyScans; // the decoder stopped at scan mostScans + 1
    // The scans the stream may have (CheckJpegDeclaredPicture).
    std::uint64_t mostScans;
};

[[noreturn]] void ThrowTooManyScans(const std::string& name)
{
    Throw(kJpgErrLibrary,
          ("The JPEG file %1% has more than " + std::to_string(kMaxJpegScans) +
           " scans; a picture may have at most " + std::to_string(kMaxJpegScans) + ".")
              .c_str(),
          name);
}

// More scans than the picture's size and the stream's entropy-coded bytes
// allow (JpegMostScans); SCANS 0: more than the decoder was let read.
[[noreturn]] void ThrowScansNotCarried(const std::string& name, std::uint64_t scans, std::uint64_t most,
                                       unsigned width, unsigned height, std::uint64_t coded)
{
    Throw(kJpgErrLibrary,
          ("The JPEG file %1% has " + (scans ? std::to_string(scans) : "more than " + std::to_string(most)) +
           " scans of its picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels in " +
           std::to_string(coded) + " bytes of compressed data, which carry at most " + std::to_string(most) +
           ": each scan is a pass over the picture, and beyond " + std::to_string(kUnbackedJpegScanPixels) +
           " pixels of passes every " + std::to_string(kJpegScanPixelsPerCodedByte) +
           " pixels need a byte of compressed data.")
              .c_str(),
          name);
}

// The decoder's progress: called as it reads each part of its input, the
// scan it reads among it. A stream of more scans than a picture may have
// (whose walk before decoding missed some) ends there.
extern "C" void OnJpegProgress(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<sJpegError*>(cinfo->err);
    // is_decompressor is tested before the cast, since the callback's parameter type serves
    // compression too. With mostScans at 5, scan 5 passes and scan 6 jumps out.
    if (!cinfo->is_decompressor ||
        static_cast<std::uint64_t>(reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number) <= error->mostScans)
        return;
    error->tooManyScans = true;
    std::longjmp(error->jump, 1);
}

extern "C" void OnJpegLibraryError(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<sJpegError*>(cinfo->err);
    // The library expects error_exit not to return, so this function ends in a jump. Code and
    // message are copied first, because the caller throws from them.
    error->code = error->pub.msg_code;
    // The library's own formatting fills the message's placeholders from
    // the parameters of the error ("starts with 0x%02x 0x%02x").
    error->message[0] = '\0';
    if (error->pub.format_message) error->pub.format_message(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

extern "C" void OnJpegOutputMessage(j_common_ptr)
{
    // Warnings about damaged data are not printed; a fatal error throws.
}

extern "C" void OnJpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Only warnings count (trace messages have levels of 0 and above): the
    // data ending before the picture is remembered, the rest only counted.
    if (level >= 0) return;
    auto* error = reinterpret_cast<sJpegError*>(cinfo->err);
    if (error->pub.msg_code == JWRN_JPEG_EOF) error->endedEarly = true;
    ++error->pub.num_warnings;
}

void InitError(sJpegError& error)
{
    // jpeg_std_error fills in every handler, so the three replacements have to follow it.
    jpeg_std_error(&error.pub);
    error.pub.error_exit = OnJpegLibraryError;
    error.pub.output_message = OnJpegOutputMessage;
    error.pub.emit_message = OnJpegEmitMessage;
    error.endedEarly = false;
    error.tooManyScans = false;
    error.mostScans = kMaxJpegScans;
    error.code = 0;
    error.message[0] = '\0';
}

[[noreturn]] void ThrowLibraryError(const sJpegError& error)
{
    // This error number is a signal: LoadJpeg answers it by trying the 12-bit reader, while other
    // library errors go out to its caller.
    if (error.code == JERR_BAD_PRECISION) Throw(kJpgErrPrecision, "Unsupported data format");
    Throw(kJpgErrLibrary, "Fatal libijg error. Library reports:\n %1%", error.message);
}

// Owners of the library objects; destroying never raises a library error.
struct CLibIjgReadPtr {
    // cinfo keeps pointers to error and progress in the same object, so a copy would still point
    // into the first one. created stays false until the library has set cinfo up, and the
    // destructor destroys it only then.
    jpeg_decompress_struct cinfo{};
    sJpegError error{};
    jpeg_progress_mgr progress{};
    bool created = false;
    CLibIjgReadPtr()
    {
        InitError(error);
        progress.progress_monitor = OnJpegProgress;
    }
    ~CLibIjgReadPtr()
    {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
    CLibIjgReadPtr(const CLibIjgReadPtr&) = delete;
    CLibIjgReadPtr& operator=(const CLibIjgReadPtr&) = delete;
};

struct CLibIjgWritePtr {
    jpeg_compress_struct cinfo{};
    sJpegError error{};
    bool created = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    CLibIjgWritePtr() { InitError(error); }
    ~CLibIjgWritePtr()
    {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    CLibIjgWritePtr(const CLibIjgWritePtr&) = delete;
    CLibIjgWritePtr& operator=(const CLibIjgWritePtr&) = delete;
};

// The stages below hold no objects with destructors, so a jump out of the
// library skips nothing.

bool ReadHeaderStage(CLibIjgReadPtr& h, const std::string& data, bool keepMarkers, bool start)
{
    // The order matters: jpeg_create_decompress already reports errors through err, and an error
    // before setjmp would jump to a place never set.
    h.cinfo.err = &h.error.pub;
    if (setjmp(h.error.jump)) return false;
    jpeg_create_decompress(&h.cinfo);
    h.created = true;
    // Set after the creation, which zeroes the struct except for a few fields such as err.
    h.cinfo.progress = &h.progress;
    // The library reads straight from data without copying it, so the string has to outlive the
    // decoding.
    jpeg_mem_src(&h.cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    if (keepMarkers) {
        // The library throws comment and APPn markers away unless it is asked to keep them before
        // the header is read. Each is kept up to the given length.
        jpeg_save_markers(&h.cinfo, JPEG_COM, static_cast<unsigned>(KeptMarkerLength(kJpegComMarker)));
        jpeg_save_markers(&h.cinfo, JPEG_APP0 + 1, static_cast<unsigned>(KeptMarkerLength(kJpegApp1Marker)));
        jpeg_save_markers(&h.cinfo, JPEG_APP0 + 2, static_cast<unsigned>(KeptMarkerLength(kJpegApp2Marker)));
    }
    jpeg_read_header(&h.cinfo, TRUE);
    if (start) {
        // The decoder's buffers (for a stream of several scans, the whole
        // picture's coefficients) follow the frame's size: a frame beyond the
        // limits is not started (the caller refuses its size). The header
        // check before the decoder leaves streams it cannot parse to it.
        jpeg_calc_output_dimensions(&h.cinfo);
        const std::uint64_t pixels = std::uint64_t{h.cinfo.output_width} * h.cinfo.output_height;
        if (pixels == 0 || pixels > kMaxDecodedPixels) return true;
        jpeg_start_decompress(&h.cinfo);
    }
    return true;
}

bool ReadRowsStage(CLibIjgReadPtr& h, unsigned char* frame, std::size_t rowBytes)
{
    // A new jump target is needed, because the one set by ReadHeaderStage ended with that
    // function.
    if (setjmp(h.error.jump)) return false;
    while (h.cinfo.output_scanline < h.cinfo.output_height) {
        JSAMPROW row = frame + static_cast<std::size_t>(h.cinfo.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&h.cinfo, &row, 1) != 1) break;
    }
    // Also reads on to the end of the stream, so it can raise errors or meet surplus scans after
    // the last row. Rows left unread by the break above are an error here too.
    jpeg_finish_decompress(&h.cinfo);
    return true;
}

struct sRawMarker {
    int code;
    // Points into memory that the caller keeps until the compression is over.
    const unsigned char* data;
    unsigned size;
};

struct sCompressJob {
    unsigned width;
    unsigned height;
    bool colour;
    int quality;
    sJpegDensity density;
    const sRawMarker* markers;
    std::size_t markerCount;
    const unsigned char* frame;
    std::size_t rowBytes;
    unsigned char* rowBuffer; // colour rows are swapped here
};

bool CompressStage(CLibIjgWritePtr& h, const sCompressJob& job)
{
    h.cinfo.err = &h.error.pub;
    if (setjmp(h.error.jump)) return false;
    jpeg_create_compress(&h.cinfo);
    h.created = true;
    // With buffer null and size 0 the library allocates the output itself; both fields are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&h.cinfo, &h.buffer, &h.size);
    h.cinfo.image_width = job.width;
    h.cinfo.image_height = job.height;
    h.cinfo.input_components = job.colour ? 3 : 1;
    h.cinfo.in_color_space = job.colour ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, which has to be set before. Quality and density
    // change what the defaults set and so come after.
    jpeg_set_defaults(&h.cinfo);
    jpeg_set_quality(&h.cinfo, job.quality, TRUE);
    // Unit 0 leaves the library's default. The density goes out with the file header in
    // jpeg_start_compress, so a value set later would be lost.
    if (job.density.unit != 0) {
        h.cinfo.density_unit = static_cast<UINT8>(job.density.unit);
        h.cinfo.X_density = static_cast<UINT16>(job.density.x);
        h.cinfo.Y_density = static_cast<UINT16>(job.density.y);
    }
    jpeg_start_compress(&h.cinfo, TRUE);
    // Extra markers are accepted only between the start and the first scan line.
    for (std::size_t i = 0; i < job.markerCount; ++i)
        jpeg_write_marker(&h.cinfo, job.markers[i].code, job.markers[i].data, job.markers[i].size);
    while (h.cinfo.next_scanline < h.cinfo.image_height) {
        const unsigned char* source = job.frame + static_cast<std::size_t>(h.cinfo.next_scanline) * job.rowBytes;
        JSAMPROW row = const_cast<JSAMPROW>(source);
        if (job.colour) {
            // The library wants red first, while the frame holds the colours the other way round.
            // Swapping in a copy leaves the caller's image unchanged.
            std::memcpy(job.rowBuffer, source, job.rowBytes);
            SwapRedBlue8(job.rowBuffer, job.width);
            row = job.rowBuffer;
        }
        jpeg_write_scanlines(&h.cinfo, &row, 1);
    }
    jpeg_finish_compress(&h.cinfo);
    return true;
}

// Why the load gives no image of a picture whose colours are neither grey nor
// RGB: the file as %1%.
std::string JpegColourRefusal(const jpeg_decompress_struct& cinfo)
{
    const std::string components = std::to_string(cinfo.num_components) + " components";
    const std::string colours = cinfo.jpeg_color_space == JCS_CMYK   ? "CMYK colours (" + components + ")"
                                : cinfo.jpeg_color_space == JCS_YCCK ? "CMYK colours coded as YCCK (" + components + ")"
                                                                     : "colours of " + components;
    return "The JPEG file %1% holds " + colours + ", which this program cannot show.";
}

// Serves two calls. With infoOnly it returns the information XML and leaves result alone;
// otherwise it fills result and returns an empty text. A refusal is written only in the first
// case, because a load throws instead.
std::string ReadJpegFileAny(const std::string& name, bool infoOnly, CSafePtr<CImage>& result,
                            std::string* refusal = nullptr)
{
    // Declared before h, so that it is destroyed after the library object that reads from it.
    const std::string data = ReadInputFile<eJpgFileExcpt>(Module(), name);
    CLibIjgReadPtr h;
    // Reading the information stops at the header, so the check of scans and compressed bytes is
    // left to real loads.
    if (!infoOnly) h.error.mostScans = CheckJpegDeclaredPicture(data, name);
    const auto throwTooManyScans = [&] {
        // Tells which limit stopped the decoder: the general one, or a lower one worked out from
        // this picture's size and bytes.
        if (h.error.mostScans >= kMaxJpegScans) ThrowTooManyScans(name);
        ThrowScansNotCarried(name, 0, h.error.mostScans, h.cinfo.image_width, h.cinfo.image_height,
                             JpegCodedBytes(data));
    };
    if (!ReadHeaderStage(h, data, true, !infoOnly)) {
        // Tested first, because a jump from the progress callback leaves no library error code or
        // message.
        if (h.error.tooManyScans) throwTooManyScans();
        ThrowLibraryError(h.error);
    }
    tJpegMarkers markers;
    for (jpeg_saved_marker_ptr m = h.cinfo.marker_list; m; m = m->next)
        markers.push_back({m->marker, std::string(reinterpret_cast<const char*>(m->data), m->data_length)});
    sJpegDensity density;
    if (h.cinfo.saw_JFIF_marker) density = {h.cinfo.density_unit, h.cinfo.X_density, h.cinfo.Y_density};
    if (infoOnly) {
        // Only the text is wanted: the exception is built for its formatted message and not
        // thrown.
        if (refusal && h.cinfo.out_color_space != JCS_GRAYSCALE && h.cinfo.out_color_space != JCS_RGB)
            *refusal = eJpgFileExcpt(kJpgErrPrecision, Module().Id, Module(), JpegColourRefusal(h.cinfo), name).GetMessage();
        // The marker readers write into an image, so a placeholder of one pixel takes the
        // information and only its XML is returned.
        CImage placeholder(1, 1, 1, 0, 1, CImage::TypeColour);
        ReadImageInfoMarkers(markers, placeholder, name);
        ApplyDensityCalibration(placeholder, density);
        return placeholder.info->GetXml();
    }
    unsigned type = 0;
    if (h.cinfo.out_color_space == JCS_GRAYSCALE && h.cinfo.output_components == 1)
        type = CImage::TypeGrey;
    else if (h.cinfo.out_color_space == JCS_RGB && h.cinfo.output_components == 3)
        type = CImage::TypeColour;
    else
        // CMYK and the like: the load names the colours it does not show
        // (not a precision error, which would hand the file to the 12-bit
        // reader).
        Throw(kJpgErrLibrary, JpegColourRefusal(h.cinfo).c_str(), name);
    // Has to come before ReadRowsStage: for the sizes refused here ReadHeaderStage returned true
    // without starting the decoder.
    const std::uint64_t pixels = std::uint64_t{h.cinfo.output_width} * h.cinfo.output_height;
    if (pixels == 0 || pixels > kMaxDecodedPixels)
        Throw(kJpgErrLibrary, "Fatal libijg error. Library reports:\n %1%", "Maximum supported image dimension is %u pixels");
    // Settled before the image is allocated, since the count multiplies its memory.
    const unsigned frameCount = JpegFrameCount(markers, h.cinfo.output_width, h.cinfo.output_height,
                                               type == CImage::TypeColour ? 3 : 1, JpegCodedBytes(data), name);
    CSafePtr<CImage> image(new CImage(h.cinfo.output_width, h.cinfo.output_height, 8, 0, frameCount, type));
    ClearLaterFrames(*image);
    image->orientation = 7;
    ReadImageInfoMarkers(markers, *image, name);
    ApplyDensityCalibration(*image, density);
    unsigned char* frame = image->GetFrameBuffer(0);
    const std::size_t rowBytes = std::size_t{image->width} * image->bytesPerPixel;
    if (!ReadRowsStage(h, frame, rowBytes)) {
        if (h.error.tooManyScans) throwTooManyScans();
        ThrowLibraryError(h.error);
    }
    // The library delivers red first. The rows lie without gaps, so one call over all the pixels
    // swaps the whole frame.
    if (type == CImage::TypeColour) SwapRedBlue8(frame, pixels);
    // The library fills what a file that ends early does not hold with grey:
    // the picture says so instead of passing for whole.
    if (h.error.endedEarly)
        SetImageDamageNote(*image, "The file " + name + " ends before its picture does: the missing part is shown grey.");
    // Set last, so a failure on the way leaves the caller's pointer as it was.
    result = image;
    return std::string();
}

} // namespace

std::uint64_t JpegCodedBytes(const std::string& stream)
{
    sJpegStreamInfo info;
    std::string error;
    // A stream that this parser cannot follow counts in full, which is the most compressed data it
    // could hold.
    if (!ParseJpegStream(stream, info, error)) return stream.size();
    return JpegEntropyCodedBytes(stream, info.scanStart);
}

unsigned JpegFrameCount(const tJpegMarkers& markers, unsigned width, unsigned height, unsigned bytesPerPixel,
                        std::uint64_t codedBytes, const std::string& fileName)
{
    // Older files name a frame count in their image information; a count
    // that the file could not have been written with is not believed.
    const long frames = std::clamp(GetFramesOnImage(markers), 1L, 1024L);
    if (!DecodedImageFits(width, height, bytesPerPixel, static_cast<std::uint64_t>(frames)))
        Throw(kJpgErrLibrary,
              ("The JPEG file %1% declares " + std::to_string(frames) + " frames of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels; an image may take at most " +
               std::to_string(kMaxDecodedImageBytes >> 20) + " MB.")
                  .c_str(),
              fileName);
    // The file holds the first frame only: the blank ones after it are
    // picture its bytes must carry like any other.
    const std::uint64_t decoded = std::uint64_t{width} * height * bytesPerPixel * static_cast<std::uint64_t>(frames);
    // A single frame is not tested here. Four frames of 1000 x 500 pixels at 3 bytes make
    // 6,000,000 bytes, which the message would give as 5 MB.
    if (frames > 1 && !DecodedBytesCarried(decoded, codedBytes))
        Throw(kJpgErrLibrary,
              ("The JPEG file %1% is damaged: it declares " + std::to_string(frames) + " frames of " +
               std::to_string(width) + " x " + std::to_string(height) + " pixels (" + std::to_string(decoded >> 20) +
               " MB), but holds the pixels of one frame in " + std::to_string(codedBytes) +
               " bytes of compressed data.")
                  .c_str(),
              fileName);
    return static_cast<unsigned>(frames);
}

void ClearLaterFrames(CImage& image)
{
    // The file stores the first frame only; the later ones are blank.
    for (unsigned f = 1; f < image.frameCount; ++f)
        if (unsigned char* frame = image.GetFrameBuffer(f)) std::memset(frame, 0, image.frameSize);
}

std::uint64_t CheckJpegDeclaredPicture(const std::string& stream, const std::string& fileName)
{
    sJpegStreamInfo info;
    std::string error;
    // A stream that this parser cannot follow is left to the library to judge, under the general
    // scan limit only.
    if (!ParseJpegStream(stream, info, error)) return kMaxJpegScans;
    const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
    if (pixels > kMaxDecodedPixels)
        Throw(kJpgErrLibrary,
              ("The JPEG file %1% declares a picture of " + std::to_string(info.width) + " x " +
               std::to_string(info.height) + " pixels; an image may have at most " + std::to_string(kMaxDecodedPixels) +
               " pixels.")
                  .c_str(),
              fileName);
    const std::uint64_t needed = JpegMinimumScanBytes(info);
    std::uint64_t scans = 0;
    const std::uint64_t held = JpegEntropyCodedBytes(stream, info.scanStart, &scans);
    // The general limit is tested before the one that depends on the picture, so a stream over
    // both is reported with the simpler message.
    if (scans > kMaxJpegScans) ThrowTooManyScans(fileName);
    const std::uint64_t most = JpegMostScans(pixels, held);
    if (scans > most) ThrowScansNotCarried(fileName, scans, most, info.width, info.height, held);
    if (held < needed)
        Throw(kJpgErrLibrary,
              ("The JPEG file %1% is damaged: its picture of " + std::to_string(info.width) + " x " +
               std::to_string(info.height) + " pixels needs at least " + std::to_string(needed) +
               " bytes of compressed data, the file holds " + std::to_string(held) + ".")
                  .c_str(),
              fileName);
    // ReadJpegFileAny gives this to the decoder as mostScans, so scans that the walk here missed
    // are still stopped.
    return most;
}

int ReadJpegQuality(const char* params)
{
    int quality = 90;
    std::string text;
    if (ReadFormatParamText(params, "jpeg", "quality", text)) {
        const double value = ParseCDouble(text);
        // Cuts to a whole number from 0 to 100: 84.9 gives 84, 150 gives 100 and -3 gives 0.
        quality = value >= 100 ? 100 : value <= 0 ? 0 : static_cast<int>(std::trunc(value));
    }
    return quality;
}

namespace jpeg8 {

void WriteJpegFile(const std::string& fileName, CImage& image, int quality)
{
    // Asked first, so that a target that cannot be written fails before the work of compressing.
    CheckFileAccess(fileName.c_str(), kFileAccessWrite | kFileAccessCreate);
    const bool colour = image.type == CImage::TypeColour;
    const tJpegMarkers markers = BuildImageInfoMarkers(image);
    // raw points into the strings of markers, which therefore must not change or go before
    // CompressStage returns.
    std::vector<sRawMarker> raw;
    for (const sJpegMarker& m : markers)
        raw.push_back({m.code, reinterpret_cast<const unsigned char*>(m.data.data()), static_cast<unsigned>(m.data.size())});
    const unsigned char* frame = image.GetFrameBuffer(0);
    if (!frame) Throw(kJpgErrPrecision, "Unsupported data format");
    // Kept here and not in CompressStage, where a jump out of the library would skip the vector's
    // destructor.
    std::vector<unsigned char> rowBuffer(std::size_t{image.width} * image.bytesPerPixel);
    const sCompressJob job{image.width,  image.height, colour,     quality,
                           DensityFromCalibration(image), raw.data(), raw.size(), frame,
                           rowBuffer.size(), rowBuffer.data()};
    CLibIjgWritePtr h;
    if (!CompressStage(h, job)) ThrowLibraryError(h.error);
    // The file is written in one go from the finished buffer; a failed compression never gets this
    // far.
    WriteOutputFile<eJpgFileExcpt>(Module(), fileName, std::string(reinterpret_cast<const char*>(h.buffer), h.size));
}

CSafePtr<CImage> ReadJpegFile(const std::string& fileName)
{
    CSafePtr<CImage> result;
    ReadJpegFileAny(fileName, false, result);
    return result;
}

std::string ReadJpegFileInfo(const std::string& fileName, std::string* refusal)
{
    CSafePtr<CImage> unused;
    return ReadJpegFileAny(fileName, true, unused, refusal);
}

bool ProbeJpegFile(const std::string& fileName)
{
    // A probe answers yes or no, so any exception on the way counts as no.
    try {
        std::string data;
        if (!ReadFileContent(fileName, data)) return false;
        CLibIjgReadPtr h;
        return ReadHeaderStage(h, data, false, false);
    } catch (...) {
        return false;
    }
}

} // namespace jpeg8

namespace {

bool IsPrecisionError(const eJpgFileExcpt& e)
{
    return e.ErrorNumber == kJpgErrPrecision && e.ModuleId == Module().Id;
}

} // namespace

bool CanSaveJpeg(CImage* image)
{
    if (!image) return false;
    // The samples are examined only when the declared depth is above 12: a 16-bit image whose
    // values stay below 4096 can still be saved.
    if (image->bits > 12 && image->ComputeUsedBits() > 12) return false;
    // One frame per file: a multi-frame image would lose its later frames.
    if (image->frameCount > 1) return false;
    return (image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
           (image->type == CImage::TypeGrey && image->samplesPerPixel == 1);
}

void SaveJpeg(const char* fileName, CImage* image, const char* params)
{
    const std::string name = fileName ? fileName : "";
    GuardFormatCall<eJpgFileExcpt>(Module(), "Unexpected error on writing jpg file %1%", name, [&] {
        // These tests repeat part of CanSaveJpeg, so that a direct call gets an error that tells
        // the reason.
        if (!image) Throw(kJpgErrPrecision, "Unsupported data format");
        if (image->frameCount > 1)
            Throw(kJpgErrPrecision, "A JPEG file holds one frame; the image has %1% frames",
                  std::to_string(image->frameCount));
        // samplesPerPixel 0 is refused here because the next step divides by it. Colour with 6
        // bytes per pixel and 3 samples then gives 2 and goes to the 12-bit writer.
        if ((image->type != CImage::TypeGrey && image->type != CImage::TypeColour) || image->samplesPerPixel == 0)
            Throw(kJpgErrPrecision, "Unsupported data format");
        const unsigned bytesPerSample = image->bytesPerPixel / image->samplesPerPixel;
        const int quality = ReadJpegQuality(params);
        if (bytesPerSample == 1) {
            jpeg8::WriteJpegFile(name, *image, quality);
        } else if (bytesPerSample == 2 && (image->bits <= 12 || image->ComputeUsedBits() <= 12)) {
            jpeg12::WriteJpegFile(name, *image, quality);
        } else {
            Throw(kJpgErrPrecision,
                  "Too high image resolution (%1%). Only up to 12 bit/per color resolution is supported",
                  std::to_string(image->bits));
        }
    });
}

CSafePtr<CImage> LoadJpeg(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    const char* unexpected = "Unexpected error on reading jpg file %1%";
    try {
        return jpeg8::ReadJpegFile(name);
    } catch (eJpgFileExcpt& e) {
        // A precision error ends here and control runs on to the 12-bit reader below; other errors
        // of this format go out unchanged.
        if (!IsPrecisionError(e)) throw;
    } catch (...) {
        throw eJpgFileExcpt(kErrorUnexpected, 0, Module(), unexpected, name);
    }
    return GuardFormatCall<eJpgFileExcpt>(Module(), unexpected, name, [&] { return jpeg12::ReadJpegFile(name); });
}

bool ProbeJpeg(const char* fileName)
{
    if (!fileName) return false;
    return jpeg8::ProbeJpegFile(fileName) || jpeg12::ProbeJpegFile(fileName);
}

std::string LoadJpegInfo(const char* fileName)
{
    std::string refusal;
    return LoadJpegInfoAndRefusal(fileName, refusal);
}

std::string LoadJpegInfoAndRefusal(const char* fileName, std::string& refusal)
{
    const std::string name = fileName ? fileName : "";
    refusal.clear();
    // The 12-bit probe goes first here. A file that neither probe accepts gives an empty text and
    // no refusal.
    if (jpeg12::ProbeJpegFile(name)) return jpeg12::ReadJpegFileInfo(name, &refusal);
    if (jpeg8::ProbeJpegFile(name)) return jpeg8::ReadJpegFileInfo(name, &refusal);
    return std::string();
}

int RegisterJpegFormat(bool canSave, bool canLoad)
{
    static int index = -1;
    // The first call decides: later ones return the same index, and their flags have no effect.
    if (index == -1) {
        index = RegisterImageFormat("jpg;jpeg", "JPEG - JFIF Compliant", canSave ? SaveJpeg : nullptr,
                                    canLoad ? LoadJpeg : nullptr, CanSaveJpeg, ProbeJpeg, LoadJpegInfo,
                                    kJpegFormatParams);
        SetImageFormatRefusalReader(index, LoadJpegInfoAndRefusal);
    }
    return index;
}
