#include "formats/jpeg2000/ImageJpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/FormatCommon.h"
#include "image/ImageFormatContainer.h"
#include "coretal/StdFilePtr.h"
#include "image/XmlChildren.h"

const char* const kJpeg2000FormatParams =
    "    <image_format_params name=\"jpeg2000\" display_name=\"JPEG 2000 file format\">\n"
    "       <param name=\"compress_ratio\" display_name=\"Compress ratio\">\n"
    "          <value_type type=\"double\" min=\"0.0001\" max=\"1\"/>\n"
    "          <value>1</value>\n"
    "       </param>\n"
    "    </image_format_params>\n";

namespace {

const sModuleDesc& Module()
{
    return kJpeg2000FileModuleDesc;
}

[[noreturn]] void Throw(std::uint32_t error, const char* templ, const std::string& param = std::string())
{
    throw eJpeg2000FileExcpt(error, Module().Id, Module(), templ, param);
}

const std::string kSignature("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12);
const std::string kCodestreamStart("\xFF\x4F\xFF\x51", 4);
constexpr int kColourSrgb = 16;
constexpr int kColourGrey = 17;

void Put32(std::string& s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

std::uint64_t Get(const std::string& s, std::size_t pos, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    return v;
}

std::string Box(const char* type, const std::string& data)
{
    std::string box;
    Put32(box, static_cast<std::uint32_t>(data.size() + 8));
    box.append(type, 4);
    box += data;
    return box;
}

std::string ResolutionData(const sJp2Resolution& r)
{
    std::string data;
    Put16(data, static_cast<unsigned>(r.verticalNumerator));
    Put16(data, static_cast<unsigned>(r.verticalDenominator));
    Put16(data, static_cast<unsigned>(r.horizontalNumerator));
    Put16(data, static_cast<unsigned>(r.horizontalDenominator));
    data += static_cast<char>(static_cast<std::int8_t>(r.verticalExponent));
    data += static_cast<char>(static_cast<std::int8_t>(r.horizontalExponent));
    return data;
}

bool GetCalibrationResolution(const CImage& image, sJp2Resolution& resolution)
{
    if (!image.info.Get()) return false;
    CSafePtr<CXmlTreeNode> calibration = image.info->GetChild("calibration");
    std::size_t pos = 0;
    if (!calibration.Get() || !calibration->FindChild("pixel_width", true, nullptr, 0, pos) ||
        !calibration->FindChild("pixel_height", true, nullptr, 0, pos))
        return false;
    return PixelSizeToResolution(ParseCDouble(calibration->GetAttributeChildValue("pixel_width")),
                                 ParseCDouble(calibration->GetAttributeChildValue("pixel_height")), resolution);
}

// ---- codec streams over memory ----

struct sMemoryStream {
    const std::string* input = nullptr;
    std::string* output = nullptr;
    std::uint64_t pos = 0;
};

extern "C" OPJ_SIZE_T MemoryRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<sMemoryStream*>(user);
    if (s->pos >= s->input->size()) return static_cast<OPJ_SIZE_T>(-1);
    const auto n = static_cast<OPJ_SIZE_T>(std::min<std::uint64_t>(count, s->input->size() - s->pos));
    std::memcpy(buffer, s->input->data() + s->pos, n);
    s->pos += n;
    return n;
}

extern "C" OPJ_SIZE_T MemoryWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<sMemoryStream*>(user);
    try {
        if (s->pos + count > s->output->size()) s->output->resize(static_cast<std::size_t>(s->pos + count));
        std::memcpy(s->output->data() + s->pos, buffer, count);
        s->pos += count;
    } catch (...) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    return count;
}

extern "C" OPJ_OFF_T MemorySkip(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<sMemoryStream*>(user);
    const std::uint64_t size = s->input ? s->input->size() : s->output->size();
    if (count < 0 && static_cast<std::uint64_t>(-count) > s->pos) return -1;
    std::uint64_t target = s->pos + static_cast<std::uint64_t>(count);
    if (s->input && target > size) target = size;
    const auto moved = static_cast<OPJ_OFF_T>(target - s->pos);
    s->pos = target;
    return moved;
}

extern "C" OPJ_BOOL MemorySeek(OPJ_OFF_T offset, void* user)
{
    auto* s = static_cast<sMemoryStream*>(user);
    if (offset < 0) return OPJ_FALSE;
    if (s->input && static_cast<std::uint64_t>(offset) > s->input->size()) return OPJ_FALSE;
    s->pos = static_cast<std::uint64_t>(offset);
    return OPJ_TRUE;
}

extern "C" void QuietMessage(const char*, void*)
{
}

// Owners of the codec objects.
struct CJp2Codec {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    sMemoryStream memory;
    ~CJp2Codec()
    {
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
        if (image) opj_image_destroy(image);
    }
    bool MakeStream(bool input)
    {
        stream = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
        if (!stream) return false;
        opj_stream_set_user_data(stream, &memory, nullptr);
        if (input) {
            opj_stream_set_user_data_length(stream, memory.input->size());
            opj_stream_set_read_function(stream, MemoryRead);
        } else {
            opj_stream_set_write_function(stream, MemoryWrite);
        }
        opj_stream_set_skip_function(stream, MemorySkip);
        opj_stream_set_seek_function(stream, MemorySeek);
        return true;
    }
    void Quiet()
    {
        opj_set_info_handler(codec, QuietMessage, nullptr);
        opj_set_warning_handler(codec, QuietMessage, nullptr);
        opj_set_error_handler(codec, QuietMessage, nullptr);
    }
};

// ---- saving ----

std::string EncodeCodestream(CImage& image, const std::string& options, unsigned precision, const std::string& name)
{
    const bool colour = image.type == CImage::TypeColour;
    const unsigned components = colour ? 3 : 1;
    const unsigned sourceBytes = image.bytesPerPixel / image.samplesPerPixel;
    std::vector<opj_image_cmptparm_t> parameters(components);
    for (opj_image_cmptparm_t& p : parameters) {
        p = opj_image_cmptparm_t{};
        p.dx = p.dy = 1;
        p.w = image.width;
        p.h = image.height;
        p.prec = precision;
        p.sgnd = 0;
    }
    CJp2Codec h;
    h.image = opj_image_create(components, parameters.data(), colour ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!h.image) Throw(kJp2ErrEncode, "Error on creating image for encoding. Failed to write image to file %1%", name);
    h.image->x0 = h.image->y0 = 0;
    h.image->x1 = image.width;
    h.image->y1 = image.height;
    const unsigned char* frame = image.GetFrameBuffer(0);
    const std::size_t pixels = std::size_t{image.width} * image.height;
    // Planes with (p + 7) / 8 bytes: a one-byte plane of two-byte samples keeps the low bytes.
    const std::uint32_t mask = precision <= 8 ? 0xFF : 0xFFFF;
    for (unsigned c = 0; c < components; ++c) {
        // Component 0 is red, held at sample position 2 in memory.
        const unsigned position = components - 1 - c;
        OPJ_INT32* data = h.image->comps[c].data;
        for (std::size_t k = 0; k < pixels; ++k) {
            const std::size_t index = k * components + position;
            const std::uint32_t sample =
                sourceBytes == 1 ? frame[index] : reinterpret_cast<const std::uint16_t*>(frame)[index];
            data[k] = static_cast<OPJ_INT32>(sample & mask & ((1u << precision) - 1));
        }
    }
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.cp_disto_alloc = 1;
    cp.tcp_rates[0] = 0;
    if (options.rfind("rate=", 0) == 0) {
        const double rate = ParseCDouble(options.substr(5));
        if (rate > 0) cp.tcp_rates[0] = static_cast<float>(1.0 / rate);
    }
    unsigned smallest = std::min(image.width, image.height);
    int resolutions = 1;
    while (resolutions < 6 && (smallest >> resolutions) >= 1) ++resolutions;
    cp.numresolution = resolutions;
    std::string output;
    h.memory.output = &output;
    h.codec = opj_create_compress(OPJ_CODEC_J2K);
    if (!h.codec) Throw(kJp2ErrEncode, "Error on encoding image to file %1%", name);
    h.Quiet();
    if (!opj_setup_encoder(h.codec, &cp, h.image) || !h.MakeStream(false) ||
        !opj_start_compress(h.codec, h.image, h.stream) || !opj_encode(h.codec, h.stream) ||
        !opj_end_compress(h.codec, h.stream))
        Throw(kJp2ErrEncode, "Error on encoding image to file %1%", name);
    return output;
}

// ---- loading ----

struct sDecoded {
    unsigned width = 0;
    unsigned height = 0;
    unsigned precision = 0;
    unsigned components = 0;
};

// The image and tile sizes of the SIZ marker are checked before the codec
// allocates anything for them.
void CheckCodestreamSize(const std::string& codestream, const std::string& name)
{
    if (codestream.size() < 42 || codestream.compare(0, 4, kCodestreamStart) != 0)
        Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    const std::uint64_t width = Get(codestream, 8, 4), height = Get(codestream, 12, 4);
    const std::uint64_t x0 = Get(codestream, 16, 4), y0 = Get(codestream, 20, 4);
    const std::uint64_t tileWidth = Get(codestream, 24, 4), tileHeight = Get(codestream, 28, 4);
    const std::uint64_t tileX0 = Get(codestream, 32, 4), tileY0 = Get(codestream, 36, 4);
    const std::uint64_t components = Get(codestream, 40, 2);
    if (components != 1 && components != 3)
        Throw(kJp2ErrContent, "Currently support only 1 (BW) or 3 (RGB) component images. Failed to open file %1%.", name);
    if (width <= x0 || height <= y0 || (width - x0) * (height - y0) > kMaxDecodedPixels || tileWidth == 0 ||
        tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    const std::uint64_t tiles = ((width - tileX0 + tileWidth - 1) / tileWidth) * ((height - tileY0 + tileHeight - 1) / tileHeight);
    if (tiles > 65535) Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
}

void DecodeCodestream(const std::string& codestream, const std::string& name, CSafePtr<CImage>& result, int colourSpace)
{
    CheckCodestreamSize(codestream, name);
    CJp2Codec h;
    h.memory.input = &codestream;
    h.codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    if (!h.codec || !opj_setup_decoder(h.codec, &dp)) Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    h.Quiet();
    if (!h.MakeStream(true) || !opj_read_header(h.stream, h.codec, &h.image) || !h.image)
        Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    const unsigned n = h.image->numcomps;
    if (colourSpace != 0 && colourSpace != kColourGrey && colourSpace != kColourSrgb)
        Throw(kJp2ErrContent, "Currently support only BW or RGB splitted to own components. Failed to open file %1%.", name);
    if (n != 1 && n != 3)
        Throw(kJp2ErrContent, "Currently support only 1 (BW) or 3 (RGB) component images. Failed to open file %1%.", name);
    const opj_image_comp_t& first = h.image->comps[0];
    const unsigned width = h.image->x1 - h.image->x0;
    const unsigned height = h.image->y1 - h.image->y0;
    // Every component must cover the whole image with one sample per pixel.
    for (unsigned c = 0; c < n; ++c) {
        const opj_image_comp_t& comp = h.image->comps[c];
        if (comp.dx != 1 || comp.dy != 1 || comp.prec != first.prec || comp.sgnd)
            Throw(kJp2ErrContent, "Currently support only BW or RGB splitted to own components. Failed to open file %1%.",
                  name);
    }
    if (first.prec < 1 || first.prec > 16)
        Throw(kJp2ErrContent, "Currently support only 1 (BW) or 3 (RGB) component images. Failed to open file %1%.", name);
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxDecodedPixels)
        Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
        Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    for (unsigned c = 0; c < n; ++c)
        if (!h.image->comps[c].data || h.image->comps[c].w != width || h.image->comps[c].h != height)
            Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    const unsigned bytes = (first.prec + 7) / 8;
    CSafePtr<CImage> image(new CImage(width, height, first.prec, n * bytes, 1, n == 3 ? CImage::TypeColour : CImage::TypeGrey));
    unsigned char* frame = image->GetFrameBuffer(0);
    const std::size_t pixels = std::size_t{width} * height;
    const std::int32_t top = (1 << first.prec) - 1;
    for (unsigned c = 0; c < n; ++c) {
        const unsigned position = n - 1 - c;
        const OPJ_INT32* data = h.image->comps[c].data;
        for (std::size_t k = 0; k < pixels; ++k) {
            const std::int32_t v = std::clamp<std::int32_t>(data[k], 0, top);
            const std::size_t index = k * n + position;
            if (bytes == 1)
                frame[index] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<std::uint16_t*>(frame)[index] = static_cast<std::uint16_t>(v);
        }
    }
    image->orientation = 7;
    result = image;
}

void ApplyResolution(CSafePtr<CXmlTreeNode>& xml, const sJp2Box& box, bool& fromDisplay)
{
    double width = 0, height = 0;
    if (!ResolutionDataToPixelSize(box.data, width, height)) return;
    if (!xml.Get()) xml = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    CSafePtr<CXmlTreeNode> calibration = GetOrAddElementChild(xml, "calibration");
    calibration->SetModified(true);
    const bool capture = box.type == "resc";
    std::size_t pos = 0;
    if (!calibration->FindChild("pixel_width", true, nullptr, 0, pos) || (capture && fromDisplay))
        SetAttributeChildText(calibration, "pixel_width", FormatF(width));
    if (!calibration->FindChild("pixel_height", true, nullptr, 0, pos) || (capture && fromDisplay))
        SetAttributeChildText(calibration, "pixel_height", FormatF(height));
    if (!capture) fromDisplay = true;
}

CSafePtr<CImage> ReadJp2(const std::string& name)
{
    const std::string file = ReadInputFile<eJpeg2000FileExcpt>(Module(), name);
    CSafePtr<CImage> image;
    if (file.compare(0, kCodestreamStart.size(), kCodestreamStart) == 0) {
        DecodeCodestream(file, name, image, 0);
        return image;
    }
    if (file.compare(0, kSignature.size(), kSignature) != 0)
        Throw(kJp2ErrNotJp2, "File %1% is not known Jpeg 2000 format.", name);
    const std::vector<sJp2Box> boxes = ReadJp2Boxes(file, true);
    int colourSpace = 0;
    std::size_t codestream = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].type == "colr" && colourSpace == 0 && boxes[i].data.size() >= 7 && boxes[i].data[0] == 1)
            colourSpace = static_cast<int>(Get(boxes[i].data, 3, 4));
        if (boxes[i].type == "jp2c") {
            codestream = i;
            break;
        }
    }
    if (codestream == boxes.size()) Throw(kJp2ErrDecode, "Failed to decode image from file %1%.", name);
    DecodeCodestream(boxes[codestream].data, name, image, colourSpace);
    // The image XML: the first XML box after the codestream whose root is image.
    CSafePtr<CXmlTreeNode> xml;
    for (std::size_t i = codestream + 1; i < boxes.size() && !xml.Get(); ++i) {
        if (boxes[i].type != "xml ") continue;
        const std::string text(boxes[i].data.c_str());
        CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
        if (node->ParseXml(text) && node->GetName() == "image") xml = node;
    }
    // Resolution boxes of the header: a capture resolution wins and ends the walk.
    bool fromDisplay = false;
    for (std::size_t i = 0; i < codestream; ++i) {
        if (boxes[i].type == "resd") ApplyResolution(xml, boxes[i], fromDisplay);
        if (boxes[i].type == "resc") {
            ApplyResolution(xml, boxes[i], fromDisplay);
            break;
        }
    }
    if (xml.Get()) image->SetInfo(xml);
    return image;
}

std::size_t BoxHeader(const std::string& file, std::size_t pos, std::uint64_t& length, std::string& type)
{
    if (pos + 8 > file.size()) return 0;
    length = Get(file, pos, 4);
    type = file.substr(pos + 4, 4);
    if (length == 1) {
        if (pos + 16 > file.size()) return 0;
        length = Get(file, pos + 8, 8);
        return 16;
    }
    return 8;
}

} // namespace

std::vector<sJp2Box> ReadJp2Boxes(const std::string& file, bool descend)
{
    std::vector<sJp2Box> boxes;
    struct Range {
        std::size_t begin, end;
    };
    std::vector<Range> stack{{0, file.size()}};
    while (!stack.empty()) {
        Range& range = stack.back();
        std::uint64_t length = 0;
        std::string type;
        const std::size_t header = BoxHeader(file, range.begin, length, type);
        if (header == 0 || range.begin + header > range.end) {
            stack.pop_back();
            continue;
        }
        std::uint64_t end = 0;
        if (length == 0)
            end = range.end;
        else if (length < header || length > range.end - range.begin) {
            stack.clear(); // malformed: stop the walk
            break;
        } else
            end = range.begin + length;
        const std::size_t dataBegin = range.begin + header;
        const std::size_t dataEnd = static_cast<std::size_t>(end);
        range.begin = dataEnd;
        if (descend && (type == "jp2h" || type == "res ")) {
            boxes.push_back({type, std::string()});
            stack.push_back({dataBegin, dataEnd});
            continue;
        }
        boxes.push_back({type, file.substr(dataBegin, dataEnd - dataBegin)});
        if (length == 0 && stack.size() == 1) break;
    }
    return boxes;
}

bool ToResolutionRatio(double x, int& numerator, int& denominator, int& exponent)
{
    numerator = 0;
    denominator = 1;
    exponent = 0;
    if (!std::isfinite(x) || x <= 0) return false;
    const double l = std::log10(x);
    long e = l > 0 ? static_cast<long>(std::trunc(l)) + 1 : static_cast<long>(std::trunc(l));
    e = std::clamp(e, -128L, 127L);
    const double f = x * std::pow(10.0, static_cast<double>(-e));
    if (!std::isfinite(f)) return false;
    const long i = static_cast<long>(std::trunc(f));
    long ln = 0, ld = 1, rn = 1, rd = 1;
    bool turn = true;
    const double epsilon = std::ldexp(1.0, -52);
    for (int guard = 0; guard < 200; ++guard) {
        const double g = ld * f - ln;
        const double m = rn - rd * f;
        if (ld * epsilon > m) break;
        if (rd * epsilon > g) {
            rn = ln;
            rd = ld;
            break;
        }
        if (turn) {
            const double kd = std::trunc(m / g);
            if (!std::isfinite(kd) || kd > 65535) break;
            const long k = static_cast<long>(kd);
            const long nln = (k + 1) * ln + rn, nld = (k + 1) * ld + rd;
            if (nln > 65535 || nld > 65535) break;
            rn = k * ln + rn;
            rd = k * ld + rd;
            ln = nln;
            ld = nld;
        } else {
            const double kd = std::trunc(g / m);
            if (!std::isfinite(kd) || kd > 65535) break;
            const long k = static_cast<long>(kd);
            const long nrn = (k + 1) * rn + ln, nrd = (k + 1) * rd + ld;
            if (nrn > 65535 || nrd > 65535) break;
            ln = k * rn + ln;
            ld = k * rd + ld;
            rn = nrn;
            rd = nrd;
        }
        turn = !turn;
    }
    const long n = i + rn;
    const long d = rd + (i > 0 ? 1 : 0);
    if (n > 65535 || d > 65535 || d <= 0) return false;
    numerator = static_cast<int>(n);
    denominator = static_cast<int>(d);
    exponent = static_cast<int>(e);
    return true;
}

bool PixelSizeToResolution(double width, double height, sJp2Resolution& r)
{
    if (width == 0 || height == 0) return false;
    return ToResolutionRatio(1000.0 / height, r.verticalNumerator, r.verticalDenominator, r.verticalExponent) &&
           ToResolutionRatio(1000.0 / width, r.horizontalNumerator, r.horizontalDenominator, r.horizontalExponent);
}

bool ResolutionDataToPixelSize(const std::string& data, double& width, double& height)
{
    if (data.size() < 10) return false;
    const double vn = static_cast<double>(Get(data, 0, 2)), vd = static_cast<double>(Get(data, 2, 2));
    const double hn = static_cast<double>(Get(data, 4, 2)), hd = static_cast<double>(Get(data, 6, 2));
    const int ve = static_cast<std::int8_t>(data[8]), he = static_cast<std::int8_t>(data[9]);
    const double v = vn / vd * std::pow(10.0, ve);
    const double hr = hn / hd * std::pow(10.0, he);
    const double h = 1000.0 / v, w = 1000.0 / hr;
    if (!std::isfinite(h) || !std::isfinite(w) || vd == 0 || hd == 0) return false;
    width = w;
    height = h;
    return true;
}

std::string GetJpeg2000Options(const char* params)
{
    std::string text;
    if (!ReadFormatParamText(params, "jpeg2000", "compress_ratio", text)) return std::string();
    double r = ParseCDouble(text);
    if (!(r >= 0.0001)) r = 0.0001;
    if (r > 0.9999) r = 1;
    return r < 0.9999 ? "rate=" + FormatF(r) : std::string();
}

void SaveJpeg2000Image(const char* fileName, CImage* image, const char* params)
{
    const std::string name = fileName ? fileName : "";
    GuardFormatCall<eJpeg2000FileExcpt>(Module(), "Unexpected error on writing jpeg 2000 file %1%", name, [&] {
        const std::string options = GetJpeg2000Options(params);
        if (!image || (image->type != CImage::TypeGrey && image->type != CImage::TypeColour) ||
            image->samplesPerPixel != (image->type == CImage::TypeColour ? 3u : 1u))
            Throw(kJp2ErrContent, "Image type is not supported by this module. Only BW or RGB images can be saved");
        // A JPEG 2000 file holds one frame; the later frames would be lost.
        if (image->frameCount > 1)
            Throw(kJp2ErrContent, "A JPEG 2000 file holds one frame; the image has %1% frames",
                  std::to_string(image->frameCount));
        CheckFileAccess(name.c_str(), kFileAccessWrite | kFileAccessCreate);
        unsigned precision = image->bits > 12 ? image->ComputeUsedBits() : image->bits;
        precision = std::clamp(precision, 1u, 8u * (image->bytesPerPixel / image->samplesPerPixel));
        precision = std::min(precision, 16u);
        const std::string codestream = EncodeCodestream(*image, options, precision, name);
        const bool colour = image->type == CImage::TypeColour;

        std::string ihdr;
        Put32(ihdr, image->height);
        Put32(ihdr, image->width);
        Put16(ihdr, colour ? 3 : 1);
        ihdr += static_cast<char>(precision - 1);
        ihdr += static_cast<char>(7);
        ihdr += std::string(2, '\0');
        std::string colr("\x01\x00\x00", 3);
        Put32(colr, colour ? kColourSrgb : kColourGrey);
        std::string header = Box("ihdr", ihdr) + Box("colr", colr);
        sJp2Resolution resolution;
        if (GetCalibrationResolution(*image, resolution)) {
            const std::string data = ResolutionData(resolution);
            header += Box("res ", Box("resc", data) + Box("resd", data));
        }
        std::string ftyp("jp2 ", 4);
        Put32(ftyp, 0);
        ftyp += "jp2 ";
        std::string file = kSignature + Box("ftyp", ftyp) + Box("jp2h", header) + Box("jp2c", codestream);
        std::string xml = image->GetInfoForSave()->GetXml();
        xml += '\0';
        file += Box("xml ", xml);
        WriteOutputFile<eJpeg2000FileExcpt>(Module(), name, file);
    });
}

CSafePtr<CImage> LoadJpeg2000Image(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<eJpeg2000FileExcpt>(Module(), "Unexpected error reading jpeg 2000 file %1%", name,
                                               [&] { return ReadJp2(name); });
}

std::string LoadJpeg2000Info(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<eJpeg2000FileExcpt>(Module(), "Unexpected error reading jpeg 2000 file %1%", name, [&] {
        const std::string file = ReadInputFile<eJpeg2000FileExcpt>(Module(), name);
        const bool raw = file.compare(0, kCodestreamStart.size(), kCodestreamStart) == 0;
        if (!raw && file.compare(0, kSignature.size(), kSignature) != 0)
            Throw(kJp2ErrNotJp2, "File %1% is not known Jpeg 2000 format.", name);
        // The first top-level XML box, whatever its root.
        std::size_t pos = 0;
        while (true) {
            std::uint64_t length = 0;
            std::string type;
            const std::size_t header = BoxHeader(file, pos, length, type);
            if (header == 0 || length == 0 || (length >= 2 && length < 8)) return std::string();
            if (header == 16 && (length >> 32) != 0)
                throw eJpeg2000FileExcpt(kErrorUnexpected, 0, Module(), "File contains too much data", "");
            if (length < header) return std::string();
            const std::uint64_t dataLength = length - header;
            if (type == "xml ") {
                const std::string data = file.substr(pos + header, static_cast<std::size_t>(dataLength));
                return std::string(data.c_str());
            }
            if (dataLength > file.size() - pos - header) return std::string();
            pos += static_cast<std::size_t>(length);
        }
    });
}

bool ProbeJpeg2000File(const char* fileName)
{
    try {
        if (!fileName) return false;
        CStdFilePtr file(platform::ToNativePath(fileName).c_str(), "rb");
        char head[12];
        const std::size_t got = file.Get() ? std::fread(head, 1, sizeof head, file.Get()) : 0;
        const std::string start(head, got);
        return start == kSignature || (got >= 4 && start.compare(0, 4, kCodestreamStart) == 0);
    } catch (...) {
        return false;
    }
}

bool CanSaveJpeg2000Image(CImage* image)
{
    return image && image->frameCount <= 1 &&
           ((image->type == CImage::TypeColour && image->samplesPerPixel == 3) ||
            (image->type == CImage::TypeGrey && image->samplesPerPixel == 1));
}

int RegisterJpeg2000Format(bool canSave, bool canLoad)
{
    static int index = -1;
    if (index == -1)
        index = RegisterImageFormat("jp2;j2k", "JPEG 2000 file format", canSave ? SaveJpeg2000Image : nullptr,
                                    canLoad ? LoadJpeg2000Image : nullptr, CanSaveJpeg2000Image, ProbeJpeg2000File,
                                    LoadJpeg2000Info, kJpeg2000FormatParams);
    return index;
}
