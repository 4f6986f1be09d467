// JPEG files with 12-bit samples, over the IJG 12-bit codec of the DICOM
// toolkit. The codec works on whole streams, so the marker segments that
// carry the image information are read and spliced in by our own code.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmjpeg/djcparam.h"
#include "dcmtk/dcmjpeg/djdijg12.h"
#include "dcmtk/dcmjpeg/djeijg12.h"

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg/JpegMarkers.h"

namespace {

const sModuleDesc& Jpeg12Module()
{
    return kJpgFileModuleDesc;
}

// The text fills %1% of the message. Since the function never returns, callers go straight on to
// use what they have just checked.
[[noreturn]] void ThrowLibrary(const std::string& message)
{
    throw eJpgFileExcpt(kJpgErrLibrary, Jpeg12Module().Id, Jpeg12Module(), "Fatal libijg error. Library reports:\n %1%", message);
}

// The largest value of 12 bits, 2^12 - 1. The writer refuses samples above it, while the reader
// clamps to it.
constexpr std::uint16_t kMax12BitSample = 4095;

// One set of parameters serves both directions: lossy colour is stored as YCbCr, and decoding
// converts YCbCr back to RGB, the order of components that the red/blue swaps below rely on.
DJCodecParameter CodecParameters()
{
    return DJCodecParameter(ECC_lossyYCbCr, EDC_always, EUC_default, EPC_default);
}

// Reads the header; a stream of another precision is the precision error.
sJpegStreamInfo ParseOrThrow(const std::string& data)
{
    // A stream whose headers do not parse is a library error; one that parses with another
    // precision, such as 8, gets the precision error, so the two cases stay distinct for the
    // caller.
    sJpegStreamInfo info;
    std::string error;
    if (!ParseJpegStream(data, info, error)) ThrowLibrary(error);
    if (info.precision != 12)
        throw eJpgFileExcpt(kJpgErrPrecision, Jpeg12Module().Id, Jpeg12Module(), "Unsupported data format", "");
    return info;
}

// The refusal (a template naming the file as %1%) of a 12-bit picture whose
// form the reader does not decode, or empty: what the frame header declares
// decides it, for the load and the folder scan alike.
std::string Jpeg12FormRefusal(const sJpegStreamInfo& info)
{
    // %1% stays in the returned text; it is filled with the file name only when the text becomes
    // the message of an eJpgFileExcpt. Four components, for instance, give "12-bit colours of 4
    // components".
    if (info.components == 1 || info.components == 3) return std::string();
    return "The JPEG file %1% holds 12-bit colours of " + std::to_string(info.components) +
           " components, which this program cannot show.";
}

// Serves both the load and the information query. With infoOnly it returns the XML and leaves the
// result untouched; otherwise it sets the result and returns an empty string. Both paths read the
// whole file and parse its headers first, so both throw for a file that is not a 12-bit JPEG.
std::string ReadAny(const std::string& name, bool infoOnly, CSafePtr<CImage>& result, std::string* refusal = nullptr)
{
    const std::string data = ReadInputFile<eJpgFileExcpt>(Jpeg12Module(), name);
    const sJpegStreamInfo info = ParseOrThrow(data);
    const std::string form = Jpeg12FormRefusal(info);
    if (infoOnly) {
        // A form that cannot be shown is only reported here, not thrown, so the XML of such a file
        // can still be read.
        if (refusal && !form.empty())
            *refusal = eJpgFileExcpt(kJpgErrLibrary, Jpeg12Module().Id, Jpeg12Module(), form.c_str(), name).GetMessage();
        // The marker functions write into a CImage, so a 1 x 1 image stands in for the picture;
        // its pixels are never used.
        CImage placeholder(1, 1, 1, 0, 1, CImage::TypeColour);
        ReadImageInfoMarkers(info.markers, placeholder, name);
        ApplyDensityCalibration(placeholder, info.density);
        return placeholder.info->GetXml();
    }
    unsigned type = 0;
    if (info.components == 1)
        type = CImage::TypeGrey;
    else if (info.components == 3)
        type = CImage::TypeColour;
    else
        throw eJpgFileExcpt(kJpgErrLibrary, Jpeg12Module().Id, Jpeg12Module(), form.c_str(), name);
    // Height or width may be 0 in a frame header; such a picture, or one above the pixel limit,
    // ends here before any buffer is allocated.
    const std::uint64_t pixels = std::uint64_t{info.width} * info.height;
    if (pixels == 0 || pixels > kMaxDecodedPixels) ThrowLibrary("Empty or oversized JPEG image");
    CheckJpegDeclaredPicture(data, name);
    // Bytes per pixel are three 16-bit samples for colour (6) and one for grey (2).
    const unsigned frames = JpegFrameCount(info.markers, info.width, info.height, type == CImage::TypeColour ? 6 : 2,
                                         JpegEntropyCodedBytes(data, info.scanStart), name);
    CSafePtr<CImage> image(new CImage(info.width, info.height, 12, 0, frames, type));
    ClearLaterFrames(*image);
    image->orientation = 7;
    // The markers come before the density: ApplyDensityCalibration leaves an image alone that
    // already has a calibrated width, so the size in the XML wins over the coarser density fields.
    ReadImageInfoMarkers(info.markers, *image, name);
    ApplyDensityCalibration(*image, info.density);

    // The count is in samples, the codec's buffer size in bytes: 1000 x 500 in colour is 1,500,000
    // samples and 3,000,000 bytes.
    const std::size_t samples = pixels * static_cast<unsigned>(info.components);
    auto* frame = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    DJCodecParameter parameters = CodecParameters();
    DJDecompressIJG12Bit decoder(parameters, OFFalse);
    OFCondition status = decoder.init();
    // The codec reads from a buffer it may not change; it gets its own copy.
    std::vector<Uint8> input(data.begin(), data.end());
    if (status.good())
        status = decoder.decode(input.data(), static_cast<Uint32>(input.size()), reinterpret_cast<Uint8*>(frame),
                                static_cast<Uint32>(samples * 2), OFFalse);
    if (status.bad()) ThrowLibrary(status.text());
    // The colour model is known only after decoding, so this refusal comes late; an unknown model
    // is accepted as RGB.
    if (type == CImage::TypeColour && decoder.getDecompressedColorModel() != EPI_RGB &&
        decoder.getDecompressedColorModel() != EPI_Unknown)
        throw eJpgFileExcpt(kJpgErrLibrary, Jpeg12Module().Id, Jpeg12Module(),
                            "The JPEG file %1% holds 12-bit colours of another colour model than RGB, which this "
                            "program cannot show.",
                            name);
    // The 16-bit words can hold more than 12 bits; a value of 5000 would become 4095.
    for (std::size_t i = 0; i < samples; ++i) frame[i] = std::min(frame[i], kMax12BitSample);
    // The swap counts pixels, not samples. The writer makes the same swap before encoding, so a
    // saved picture gets its colour order back.
    if (type == CImage::TypeColour) SwapRedBlue16(frame, pixels);
    // Assigned last, so that a failure on the way leaves the caller's pointer as it was.
    result = image;
    return std::string();
}

} // namespace

namespace jpeg12 {

// Encodes the first frame only; the number of frames travels in a marker segment. The codec's
// stream is finished in memory, with density and markers spliced in, before the output is written
// in one go.
void WriteJpegFile(const std::string& fileName, CImage& image, int quality)
{
    CheckFileAccess(fileName.c_str(), kFileAccessWrite | kFileAccessCreate);
    const bool colour = image.type == CImage::TypeColour;
    // The frame header stores each dimension in 16 bits, and the casts to Uint16 below would cut
    // off anything larger.
    if (image.width > 0xFFFF || image.height > 0xFFFF) ThrowLibrary("Maximum supported image dimension is 65500 pixels");
    const std::size_t pixels = std::size_t{image.width} * image.height;
    const std::size_t samples = pixels * (colour ? 3 : 1);
    const auto* frame = reinterpret_cast<const std::uint16_t*>(image.GetFrameBuffer(0));
    if (!frame) ThrowLibrary("No pixel data");
    // A copy, because the red/blue swap must not change the caller's image.
    std::vector<Uint16> buffer(frame, frame + samples);
    // The codec takes samples up to 4095 only; larger ones would be wrapped
    // into wrong values, so such an image is refused.
    for (Uint16 sample : buffer)
        if (sample > kMax12BitSample)
            throw eJpgFileExcpt(kJpgErrPrecision, Jpeg12Module().Id, Jpeg12Module(),
                                "Too high image resolution (%1%). Only up to 12 bit/per color resolution is supported",
                                std::to_string(image.bits));
    if (colour) SwapRedBlue16(buffer.data(), pixels);

    DJCodecParameter parameters = CodecParameters();
    DJCompressIJG12Bit encoder(parameters, EJM_sequential, static_cast<Uint8>(quality));
    Uint8* compressed = nullptr;
    Uint32 length = 0;
    OFCondition status = encoder.encode(static_cast<Uint16>(image.width), static_cast<Uint16>(image.height),
                                        colour ? EPI_RGB : EPI_Monochrome2, colour ? 3 : 1, buffer.data(),
                                        compressed, length);
    // Takes ownership before the status is tested, so the codec's array is released on the error
    // path too.
    std::unique_ptr<Uint8[]> owner(compressed);
    if (status.bad() || !compressed) ThrowLibrary(status.text());
    std::string stream(reinterpret_cast<const char*>(compressed), length);
    // The codec pads the stream to an even length after EOI.
    while (stream.size() > 2 && stream.back() == '\0' && stream[stream.size() - 2] != '\xFF') stream.pop_back();
    const std::string file = SpliceJpegMarkers(stream, DensityFromCalibration(image), BuildImageInfoMarkers(image));
    WriteOutputFile<eJpgFileExcpt>(Jpeg12Module(), fileName, file);
}

CSafePtr<CImage> ReadJpegFile(const std::string& fileName)
{
    CSafePtr<CImage> result;
    ReadAny(fileName, false, result);
    return result;
}

// Takes the infoOnly path, so no pixels are decoded and the result pointer stays empty.
std::string ReadJpegFileInfo(const std::string& fileName, std::string* refusal)
{
    CSafePtr<CImage> unused;
    return ReadAny(fileName, true, unused, refusal);
}

// Tells from the headers alone whether this codec is the right one. Unreadable files, parse errors
// and exceptions all count as "no", so a caller can probe any file without handling errors.
bool ProbeJpegFile(const std::string& fileName)
{
    try {
        std::string data;
        if (!ReadFileContent(fileName, data)) return false;
        sJpegStreamInfo info;
        std::string error;
        return ParseJpegStream(data, info, error) && info.precision == 12;
    } catch (...) {
        return false;
    }
}

} // namespace jpeg12
