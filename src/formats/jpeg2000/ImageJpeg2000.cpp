#include "formats/jpeg2000/ImageJpeg2000.h"

#include <lcms2.h>
#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "coretal/MessageSink.h"
#include "formats/FormatCommon.h"
#include "image/ImageDamage.h"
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

const sModuleDesc& Jpeg2000Module()
{
    return kJpeg2000FileModuleDesc;
}

[[noreturn]] void ThrowJpeg2000(std::uint32_t error, const char* templ, const std::string& param = std::string())
{
    throw eJpeg2000FileExcpt(error, Jpeg2000Module().Id, Jpeg2000Module(), templ, param);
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

// ---- codec streams ----

// The bytes of a codestream where they lie: in memory, or a span of the input
// file, whose small reads (the walks over marker segments, which jump from
// one tile-part to the next) go through a window of 4 KB; the codec reads
// the file itself, as it goes.
class CCodestreamBytes {
public:
    explicit CCodestreamBytes(const std::string& bytes) : Memory(&bytes), Length(bytes.size()) {}
    CCodestreamBytes(const CInputFile& file, std::uint64_t begin, std::uint64_t length)
        : File(&file), Begin(begin), Length(length)
    {
    }
    std::uint64_t size() const { return Length; }
    // COUNT (at most 8) bytes at POS as a number, the first the most
    // significant; POS + COUNT must be within size().
    std::uint64_t Get(std::uint64_t pos, int count) const
    {
        if (Memory) return ::Get(*Memory, static_cast<std::size_t>(pos), count);
        const auto n = static_cast<std::uint64_t>(count);
        if (pos < WindowPos || pos + n > WindowPos + Window.size()) {
            Window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, Length - std::min(pos, Length))));
            const std::int64_t got = File->ReadAt(Begin + pos, Window.data(), Window.size());
            if (got < 0 || static_cast<std::uint64_t>(got) < n) throw std::runtime_error("the file cannot be read");
            Window.resize(static_cast<std::size_t>(got));
            WindowPos = pos;
        }
        std::uint64_t v = 0;
        for (std::uint64_t i = 0; i < n; ++i) v = (v << 8) | Window[static_cast<std::size_t>(pos - WindowPos + i)];
        return v;
    }
    // Up to COUNT bytes at POS into BUFFER: the count copied, -1 on a read error.
    std::int64_t Read(std::uint64_t pos, void* buffer, std::size_t count) const
    {
        if (pos >= Length) return 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, Length - pos));
        if (File) return File->ReadAt(Begin + pos, buffer, count);
        std::memcpy(buffer, Memory->data() + pos, count);
        return static_cast<std::int64_t>(count);
    }
    bool StartsWith(const std::string& start) const
    {
        if (Length < start.size()) return false;
        for (std::size_t i = 0; i < start.size(); ++i)
            if (Get(i, 1) != static_cast<unsigned char>(start[i])) return false;
        return true;
    }

private:
    static constexpr std::uint64_t kWindow = 4096;
    const std::string* Memory = nullptr;
    const CInputFile* File = nullptr;
    std::uint64_t Begin = 0;
    std::uint64_t Length = 0;
    mutable std::vector<unsigned char> Window;
    mutable std::uint64_t WindowPos = 0;
};

struct sMemoryStream {
    const CCodestreamBytes* input = nullptr;
    std::string* output = nullptr;
    std::uint64_t pos = 0;
};

extern "C" OPJ_SIZE_T MemoryRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<sMemoryStream*>(user);
    if (s->pos >= s->input->size()) return static_cast<OPJ_SIZE_T>(-1);
    const std::int64_t got = s->input->Read(s->pos, buffer, count);
    if (got <= 0) return static_cast<OPJ_SIZE_T>(-1);
    s->pos += static_cast<std::uint64_t>(got);
    return static_cast<OPJ_SIZE_T>(got);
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
    if (!h.image) ThrowJpeg2000(kJp2ErrEncode, "Error on creating image for encoding. Failed to write image to file %1%", name);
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
    if (!h.codec) ThrowJpeg2000(kJp2ErrEncode, "Error on encoding image to file %1%", name);
    h.Quiet();
    if (!opj_setup_encoder(h.codec, &cp, h.image) || !h.MakeStream(false) ||
        !opj_start_compress(h.codec, h.image, h.stream) || !opj_encode(h.codec, h.stream) ||
        !opj_end_compress(h.codec, h.stream))
        ThrowJpeg2000(kJp2ErrEncode, "Error on encoding image to file %1%", name);
    return output;
}

// ---- loading ----

// A refusal of what the file holds; the parameter names the file and what
// was refused.
[[noreturn]] void Refuse(const char* templ, const std::string& name, const std::string& what)
{
    ThrowJpeg2000(kJp2ErrContent, templ, name + " (" + what + ")");
}

const char kColourRefusal[] =
    "Currently support only BW or RGB splitted to own components. Failed to open file %1%.";
const char kCountRefusal[] =
    "Currently support only 1 (BW) or 3 (RGB) component images. Failed to open file %1%.";

std::string ComponentCount(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " component" : " components");
}

// The palette of a 'pclr' box: NE entries of NPC columns.
struct sJp2Palette {
    unsigned entries = 0;
    std::vector<unsigned> depth;  // bits of each column
    std::vector<bool> sgnd;       // signed columns
    std::vector<std::int32_t> values; // entry e, column c at e * columns + c
};

// Where an output channel takes its samples: a codestream component, read
// directly or (paletteColumn >= 0) as an index into a palette column.
struct sJp2Channel {
    unsigned component = 0;
    int paletteColumn = -1;
};

// The header boxes that change what the codestream's samples mean.
struct sJp2Header {
    int colourSpace = 0; // enumerated colour space of the first 'colr' box, 0 when none or not enumerated
    std::string iccProfile; // the ICC profile of the first 'colr' box when it gives one (method 2)
    bool hasPalette = false;
    sJp2Palette palette;
    bool hasMapping = false;
    std::vector<std::array<unsigned, 3>> mapping; // 'cmap': component, mapping type, palette column
    bool hasDefinition = false;
    std::vector<std::array<unsigned, 3>> definition; // 'cdef': channel, type, association
};

void ParsePalette(const std::string& data, sJp2Palette& palette, const std::string& name)
{
    if (data.size() < 3) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the palette box is too short)");
    palette.entries = static_cast<unsigned>(Get(data, 0, 2));
    const unsigned columns = static_cast<unsigned char>(data[2]);
    if (palette.entries == 0 || palette.entries > 1024 || columns == 0 || data.size() < 3 + columns)
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the palette box is damaged)");
    std::size_t entryBytes = 0;
    for (unsigned c = 0; c < columns; ++c) {
        const auto b = static_cast<unsigned char>(data[3 + c]);
        palette.depth.push_back((b & 0x7Fu) + 1);
        if (palette.depth.back() > 16) Refuse(kCountRefusal, name, std::to_string(palette.depth.back()) + "-bit components");
        palette.sgnd.push_back((b & 0x80u) != 0);
        entryBytes += (palette.depth.back() + 7) / 8;
    }
    std::size_t pos = 3 + columns;
    if (data.size() < pos + entryBytes * palette.entries)
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the palette box is shorter than its entries)");
    palette.values.reserve(std::size_t{palette.entries} * columns);
    for (unsigned e = 0; e < palette.entries; ++e)
        for (unsigned c = 0; c < columns; ++c) {
            const int bytes = static_cast<int>((palette.depth[c] + 7) / 8);
            std::uint64_t raw = Get(data, pos, bytes) & ((std::uint64_t{1} << palette.depth[c]) - 1);
            pos += static_cast<std::size_t>(bytes);
            std::int64_t value = static_cast<std::int64_t>(raw);
            if (palette.sgnd[c] && (raw >> (palette.depth[c] - 1)) & 1) value -= std::int64_t{1} << palette.depth[c];
            palette.values.push_back(static_cast<std::int32_t>(value));
        }
}

// Reads one box of the JP2 header into the header: the first colour
// specification counts; a second palette, a second component mapping or a
// mapping before any palette make the file undecodable, as for the codec's
// own reader. A mapping holds one entry per palette column (more bytes are
// not read).
void ReadJp2HeaderBox(const sJp2Box& box, sJp2Header& header, bool& colourSeen, const std::string& name)
{
    if (box.type == "colr" && !colourSeen) {
        colourSeen = true;
        if (box.data.size() >= 7 && box.data[0] == 1) header.colourSpace = static_cast<int>(Get(box.data, 3, 4));
        if (box.data.size() > 3 && box.data[0] == 2) header.iccProfile = box.data.substr(3);
    } else if (box.type == "pclr") {
        if (header.hasPalette) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (two palette boxes)");
        header.hasPalette = true;
        ParsePalette(box.data, header.palette, name);
    } else if (box.type == "cmap") {
        if (!header.hasPalette || header.hasMapping) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a component mapping without a palette before it, or two mappings)");
        header.hasMapping = true;
        const std::size_t entries = header.palette.depth.size();
        if (box.data.size() < 4 * entries) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the component mapping is shorter than the palette)");
        for (std::size_t pos = 0; pos < 4 * entries; pos += 4)
            header.mapping.push_back({static_cast<unsigned>(Get(box.data, pos, 2)),
                                      static_cast<unsigned char>(box.data[pos + 2]),
                                      static_cast<unsigned char>(box.data[pos + 3])});
    } else if (box.type == "cdef" && !header.hasDefinition) {
        header.hasDefinition = true;
        const std::size_t count = box.data.size() >= 2 ? static_cast<std::size_t>(Get(box.data, 0, 2)) : 0;
        if (count == 0 || box.data.size() < 2 + 6 * count)
            ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the channel definition box is damaged)");
        for (std::size_t k = 0; k < count; ++k)
            header.definition.push_back({static_cast<unsigned>(Get(box.data, 2 + 6 * k, 2)),
                                         static_cast<unsigned>(Get(box.data, 4 + 6 * k, 2)),
                                         static_cast<unsigned>(Get(box.data, 6 + 6 * k, 2))});
    }
}

bool IsJp2HeaderBoxType(const std::string& type)
{
    return type == "ihdr" || type == "colr" || type == "bpcc" || type == "pclr" || type == "cmap" ||
           type == "cdef" || type == "res ";
}

// The boxes of the JP2 header in reading order, as the codec's own reader
// takes them: the children of the header box ('jp2h', descending into the
// resolution box), and header boxes that stand outside it at the top level
// once the header box has been read (those before it are passed over). A
// component mapping after the codestream makes the file undecodable.
std::vector<sJp2Box> CollectJp2HeaderBoxes(const std::vector<sJp2Box>& topLevel, std::size_t codestream,
                                           const std::string& name)
{
    std::vector<sJp2Box> header;
    bool headerRead = false;
    for (std::size_t i = 0; i < codestream; ++i) {
        const sJp2Box& box = topLevel[i];
        if (box.type == "jp2h") {
            headerRead = true;
            for (sJp2Box& child : ReadJp2Boxes(box.data, true)) header.push_back(std::move(child));
        } else if (headerRead && IsJp2HeaderBoxType(box.type)) {
            if (box.type == "res ") {
                for (sJp2Box& child : ReadJp2Boxes(box.data, true)) header.push_back(std::move(child));
            } else {
                header.push_back(box);
            }
        }
    }
    for (std::size_t i = codestream + 1; i < topLevel.size(); ++i)
        if (topLevel[i].type == "cmap") ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a component mapping after the codestream)");
    return header;
}

// Reads the colour specification, palette, component mapping and channel
// definition of the JP2 header.
sJp2Header ReadJp2Header(const std::vector<sJp2Box>& headerBoxes, const std::string& name)
{
    sJp2Header header;
    bool colourSeen = false;
    for (const sJp2Box& box : headerBoxes) ReadJp2HeaderBox(box, header, colourSeen, name);
    return header;
}

// The output channels in colour order (grey, or red, green, blue) after the
// palette with its component mapping and the channel definition; refuses
// what the image cannot hold. The palette is applied as the codec's own
// colour handling applies it: one channel per palette column, the mapping's
// entry i giving channel i either straight from a component or through
// column i; a one-component image whose mapping leaves a column unused
// gets every column.
std::vector<sJp2Channel> PlanChannels(const sJp2Header& header, unsigned components, const std::string& name)
{
    std::vector<sJp2Channel> channels;
    if (header.hasPalette && header.hasMapping) {
        const std::size_t columns = header.palette.depth.size();
        std::vector<std::array<unsigned, 3>> mapping = header.mapping;
        std::vector<bool> used(columns, false);
        for (std::size_t i = 0; i < columns; ++i) {
            const auto& [component, type, column] = mapping[i];
            if (component >= components || (type != 0 && type != 1) || column >= columns ||
                (type == 1 && (used[column] || column != i)) || (type == 0 && column != 0))
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the component mapping is invalid)");
            used[column] = true;
        }
        for (std::size_t i = 0; i < columns; ++i)
            if (!used[i] && mapping[i][1] != 0) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a palette column has no mapping)");
        if (components == 1 && std::find(used.begin(), used.end(), false) != used.end())
            for (std::size_t i = 0; i < columns; ++i) mapping[i] = {mapping[i][0], 1, static_cast<unsigned>(i)};
        for (std::size_t i = 0; i < columns; ++i)
            channels.push_back({mapping[i][0], mapping[i][1] == 1 ? static_cast<int>(i) : -1});
    } else {
        // The codec would hand out the indices of a palette without mapping
        // as grey samples: such a file is refused rather than shown wrong.
        if (header.hasPalette) Refuse(kColourRefusal, name, "palette without component mapping");
        for (unsigned c = 0; c < components; ++c) channels.push_back({c, -1});
    }
    if (channels.size() != 1 && channels.size() != 3) Refuse(kCountRefusal, name, ComponentCount(channels.size()));
    if (!header.hasDefinition) return channels;
    // The channel definition: colour channels go to the colour their
    // association names; opacity is not held by the image.
    std::vector<int> target(channels.size(), -1);
    for (const auto& [channel, type, association] : header.definition) {
        if (channel >= channels.size()) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the channel definition names a channel the image does not have)");
        if (type == 1 || type == 2) Refuse(kColourRefusal, name, "opacity channel");
        if (type == 65535) continue; // unspecified: keeps its place
        if (type != 0) Refuse(kColourRefusal, name, "channel type " + std::to_string(type));
        if (association == 0 && channels.size() == 1) continue;
        if (association == 0 || association > channels.size())
            Refuse(kColourRefusal, name, "channel association " + std::to_string(association));
        target[channel] = static_cast<int>(association - 1);
    }
    std::vector<sJp2Channel> ordered(channels.size());
    std::vector<bool> taken(channels.size(), false);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t to = target[c] >= 0 ? static_cast<std::size_t>(target[c]) : c;
        if (taken[to]) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (two channels are defined as the same colour)");
        taken[to] = true;
        ordered[to] = channels[c];
    }
    return ordered;
}

// The bytes of a codestream that hold coded picture data: the bodies of its
// tile-parts (the packets after each SOD marker) and packed packet headers
// (PPM, PPT), without the marker segments of the headers (comments among
// them) and whatever follows the last tile-part. A walk that meets bytes it
// cannot follow stops there and counts what it found. The coding style
// segments (COD, COC) of the main and tile-part headers go to STYLES when
// given.
struct sJp2StyleSegment {
    unsigned code = 0;
    bool tile = false; // from a tile-part header
    std::string body;  // after the segment's length
};

std::uint64_t CodestreamCodedBytes(const CCodestreamBytes& codestream, std::vector<sJp2StyleSegment>* styles = nullptr)
{
    const std::uint64_t size = codestream.size();
    std::uint64_t coded = 0;
    std::uint64_t pos = 2; // after SOC
    bool inTile = false;
    // Marker segments of a header up to the marker that ends it (SOT for the
    // main header, SOD for a tile-part's); false when the walk cannot go on.
    const auto walkHeader = [&](unsigned until, std::uint64_t limit) {
        while (pos + 2 <= limit) {
            if (codestream.Get(pos, 1) != 0xFF) return false;
            const unsigned code = static_cast<unsigned>(codestream.Get(pos, 2));
            if (code == until) return true;
            if (pos + 4 > limit) return false;
            const std::uint64_t length = codestream.Get(pos + 2, 2);
            if (length < 2 || pos + 2 + length > limit) return false;
            if (code == 0xFF60 || code == 0xFF61) coded += length - 2; // PPM, PPT
            if (styles && (code == 0xFF52 || code == 0xFF53)) {
                std::string body(static_cast<std::size_t>(length - 2), '\0');
                for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(codestream.Get(pos + 4 + i, 1));
                styles->push_back({code, inTile, std::move(body)});
            }
            pos += 2 + length;
        }
        return false;
    };
    if (!walkHeader(0xFF90, size)) return coded;
    inTile = true;
    while (pos + 12 <= size && codestream.Get(pos, 2) == 0xFF90) {
        const std::uint64_t psot = codestream.Get(pos + 6, 4);
        const std::uint64_t end = psot == 0 || psot > size - pos ? size : pos + psot;
        pos += 12;
        if (!walkHeader(0xFF93, end)) return coded;
        pos += 2;
        std::uint64_t bodyEnd = end;
        // The last tile-part runs to the end of the codestream (its EOC marker).
        if (psot == 0 && bodyEnd >= pos + 2 && codestream.Get(bodyEnd - 2, 2) == 0xFFD9) bodyEnd -= 2;
        coded += bodyEnd - pos;
        pos = end;
    }
    return coded;
}

// What the decoder's structures for a component follow: its decomposition
// levels, the size exponents of its code blocks and, per resolution (the
// lowest first), of its precincts; the layers of its packets.
struct sJp2CodingStyle {
    unsigned levels = 5;
    unsigned blockWidth = 6, blockHeight = 6;
    std::array<unsigned, 33> precinctWidth{}, precinctHeight{};
    unsigned layers = 1;
};

// The decomposition, code-block and precinct fields (SPcod, SPcoc) at POS of
// a segment's body into STYLE; false when the body is too short for them.
bool ReadCodingStyle(const std::string& body, std::size_t pos, bool precincts, sJp2CodingStyle& style)
{
    if (body.size() < pos + 5) return false;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(body[at])); };
    style.levels = std::min(byte(pos), 32u);
    style.blockWidth = (byte(pos + 1) & 0x0F) + 2;
    style.blockHeight = (byte(pos + 2) & 0x0F) + 2;
    for (unsigned r = 0; r <= style.levels; ++r) {
        const std::size_t at = pos + 5 + r;
        const unsigned b = precincts ? (at < body.size() ? byte(at) : 0u) : 0xFFu;
        style.precinctWidth[r] = b & 0x0F;
        style.precinctHeight[r] = b >> 4;
    }
    return true;
}

// The tile grid along one axis of the reference grid: the picture from
// ORIGIN to END in tiles of SIZE from TILEORIGIN.
struct sJp2Axis {
    std::uint64_t origin = 0, end = 0, tileOrigin = 0, tileSize = 1;
};

// What the decoder builds for one component: its precincts (of every
// resolution), the precincts of each sub-band and the code blocks, summed
// over the tiles and of the largest tile.
struct sJp2GridCount {
    std::uint64_t precincts = 0, bandPrecincts = 0, codeBlocks = 0;
    std::uint64_t tileBandPrecincts = 0, tileCodeBlocks = 0;
};

// Along one axis at one resolution (LEVEL decompositions below the full
// one): the precincts of PRECINCT and the code blocks of BLOCK size
// exponents, of the sub-bands that start at 0 and at half a step (the low-
// and high-pass halves; the lowest resolution's one band is its own),
// summed over the tiles and the most of one tile, as the decoder lays them
// out: each grid starts at 0 of the resolution's or sub-band's coordinates.
struct sJp2AxisCount {
    std::uint64_t precincts = 0, maxPrecincts = 0;
    std::array<std::uint64_t, 2> blocks{}, maxBlocks{};
};

sJp2AxisCount CountAxis(const sJp2Axis& axis, unsigned level, bool lowest, unsigned precinct, unsigned block)
{
    const auto ceilShift = [](std::uint64_t v, unsigned e) {
        return e >= 63 ? std::uint64_t{v != 0} : (v + (std::uint64_t{1} << e) - 1) >> e;
    };
    const auto floorShift = [](std::uint64_t v, unsigned e) { return e >= 63 ? 0 : v >> e; };
    const auto cells = [&](std::uint64_t begin, std::uint64_t end, unsigned e) {
        return end > begin ? ceilShift(end, e) - floorShift(begin, e) : 0;
    };
    sJp2AxisCount count;
    for (std::uint64_t start = axis.tileOrigin; start < axis.end; start += axis.tileSize) {
        const std::uint64_t t0 = std::max(start, axis.origin), t1 = std::min(start + axis.tileSize, axis.end);
        if (t1 <= t0) continue;
        const std::uint64_t r0 = ceilShift(t0, level), r1 = ceilShift(t1, level);
        const std::uint64_t precincts = cells(r0, r1, precinct);
        count.precincts += precincts;
        count.maxPrecincts = std::max(count.maxPrecincts, precincts);
        for (unsigned half = 0; half < 2; ++half) {
            std::uint64_t b0 = r0, b1 = r1;
            if (!lowest) {
                const std::uint64_t offset = level >= 63 ? ~std::uint64_t{0} : std::uint64_t{half} << level;
                b0 = t0 > offset ? ceilShift(t0 - offset, level + 1) : 0;
                b1 = t1 > offset ? ceilShift(t1 - offset, level + 1) : 0;
            }
            const std::uint64_t blocks = cells(b0, b1, block);
            count.blocks[half] += blocks;
            count.maxBlocks[half] = std::max(count.maxBlocks[half], blocks);
        }
    }
    return count;
}

sJp2GridCount CountGrid(const sJp2CodingStyle& style, const sJp2Axis& x, const sJp2Axis& y)
{
    sJp2GridCount count;
    for (unsigned r = 0; r <= style.levels; ++r) {
        const unsigned level = style.levels - r;
        const unsigned px = style.precinctWidth[r], py = style.precinctHeight[r];
        // A sub-band's precinct is half its resolution's, and a code block no
        // larger than its precinct.
        const unsigned bx = std::min(style.blockWidth, r == 0 ? px : std::max(px, 1u) - 1);
        const unsigned by = std::min(style.blockHeight, r == 0 ? py : std::max(py, 1u) - 1);
        const sJp2AxisCount cx = CountAxis(x, level, r == 0, px, bx), cy = CountAxis(y, level, r == 0, py, by);
        const std::uint64_t bands = r == 0 ? 1 : 3;
        count.precincts += cx.precincts * cy.precincts;
        count.bandPrecincts += cx.precincts * cy.precincts * bands;
        count.tileBandPrecincts += cx.maxPrecincts * cy.maxPrecincts * bands;
        if (r == 0) {
            count.codeBlocks += cx.blocks[0] * cy.blocks[0];
            count.tileCodeBlocks += cx.maxBlocks[0] * cy.maxBlocks[0];
        } else {
            // The bands high-pass across, down, and both.
            count.codeBlocks += cx.blocks[1] * cy.blocks[0] + cx.blocks[0] * cy.blocks[1] + cx.blocks[1] * cy.blocks[1];
            count.tileCodeBlocks += cx.maxBlocks[1] * cy.maxBlocks[0] + cx.maxBlocks[0] * cy.maxBlocks[1] +
                                    cx.maxBlocks[1] * cy.maxBlocks[1];
        }
    }
    return count;
}

// Bytes the decoder holds for a code block and for a precinct of a sub-band
// (its tag trees among them), as measured with the codec.
constexpr std::uint64_t kCodeBlockBytes = 400;
constexpr std::uint64_t kBandPrecinctBytes = 200;
// Packets of a codestream that need no coded data of their own: beyond them
// each packet takes at least a byte of its header.
constexpr std::uint64_t kUnbackedPackets = std::uint64_t{4} << 20;

// The coding styles of the codestream's components: the main header's (a
// component's own COC over the COD), then every style a tile-part header
// gives (kept as further candidates: the largest counts).
std::vector<std::vector<sJp2CodingStyle>> CodingStyles(const std::vector<sJp2StyleSegment>& segments,
                                                       std::uint64_t components)
{
    std::vector<std::vector<sJp2CodingStyle>> styles(components, std::vector<sJp2CodingStyle>(1));
    unsigned layers = 1;
    for (const sJp2StyleSegment& segment : segments) {
        const std::string& body = segment.body;
        if (segment.code == 0xFF52) {
            sJp2CodingStyle style;
            if (body.size() < 5 || !ReadCodingStyle(body, 5, (body[0] & 1) != 0, style)) continue;
            layers = std::max<unsigned>(layers, static_cast<unsigned>(Get(body, 2, 2)));
            for (std::vector<sJp2CodingStyle>& list : styles) {
                if (segment.tile) list.push_back(style);
                else list.front() = style;
            }
        } else if (body.size() >= 2) {
            const auto component = static_cast<unsigned char>(body[0]);
            sJp2CodingStyle style;
            if (component >= components || !ReadCodingStyle(body, 2, (body[1] & 1) != 0, style)) continue;
            if (segment.tile) styles[component].push_back(style);
            else styles[component].front() = style;
        }
    }
    for (std::vector<sJp2CodingStyle>& list : styles)
        for (sJp2CodingStyle& style : list) style.layers = layers;
    return styles;
}

// The decoder builds, for each tile in turn, the precincts and code blocks
// of every component's resolutions and walks every packet, whether the file
// holds data for it or not. A codestream whose grid of them needs more than
// its coded data can stand for is refused before the decoder builds it; the
// bytes the largest tile's grid takes are the result.
std::uint64_t CheckCodestreamGrid(const std::vector<sJp2StyleSegment>& segments, std::uint64_t components,
                                  const sJp2Axis& x, const sJp2Axis& y, std::uint64_t tiles, std::uint64_t coded,
                                  const std::string& name)
{
    std::uint64_t gridBytes = 0, tileBytes = 0, packets = 0, precincts = 0, codeBlocks = 0;
    const auto bytesOf = [](std::uint64_t blocks, std::uint64_t bandPrecincts) {
        return blocks * kCodeBlockBytes + bandPrecincts * kBandPrecinctBytes;
    };
    for (const std::vector<sJp2CodingStyle>& list : CodingStyles(segments, components)) {
        std::uint64_t bytes = 0, tile = 0, walked = 0;
        sJp2GridCount largest;
        for (const sJp2CodingStyle& style : list) {
            const sJp2GridCount count = CountGrid(style, x, y);
            const std::uint64_t b = bytesOf(count.codeBlocks, count.bandPrecincts);
            if (b > bytes) {
                bytes = b;
                largest = count;
            }
            tile = std::max(tile, bytesOf(count.tileCodeBlocks, count.tileBandPrecincts));
            walked = std::max(walked, count.precincts * style.layers);
        }
        gridBytes += bytes;
        tileBytes += tile;
        packets += walked;
        precincts += largest.bandPrecincts;
        codeBlocks += largest.codeBlocks;
    }
    const std::string picture = "its picture of " + std::to_string(x.end - x.origin) + " x " +
                                std::to_string(y.end - y.origin) + " pixels" +
                                (tiles == 1 ? std::string() : " in " + std::to_string(tiles) + " tiles");
    if (!DecodedBytesCarried(gridBytes, coded))
        ThrowJpeg2000(kJp2ErrDecode,
                      ("The JPEG 2000 file %1% is damaged: " + picture + " is divided into " +
                       std::to_string(precincts) + " sub-band precincts and " + std::to_string(codeBlocks) +
                       " code blocks, for which the decoder takes about " + std::to_string(gridBytes >> 20) +
                       " MB; that needs at least " + std::to_string(StoredBytesNeeded(gridBytes)) +
                       " bytes of coded data, the file holds " + std::to_string(coded) + ".")
                          .c_str(),
                      name);
    if (packets > kUnbackedPackets && packets > coded)
        ThrowJpeg2000(kJp2ErrDecode,
                      ("The JPEG 2000 file %1% is damaged: " + picture + " holds " + std::to_string(packets) +
                       " packets; beyond " + std::to_string(kUnbackedPackets) +
                       " packets each needs a byte of coded data, the file holds " + std::to_string(coded) + ".")
                          .c_str(),
                      name);
    return tileBytes;
}

// The image and tile sizes of the SIZ marker are checked before the codec
// allocates anything for them; the result is what the codec's grid of
// precincts and code blocks takes for the largest tile (CheckCodestreamGrid).
std::uint64_t CheckCodestreamSize(const CCodestreamBytes& codestream, const std::string& name, bool mapped)
{
    if (codestream.size() < 42 || !codestream.StartsWith(kCodestreamStart))
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream has no image and tile size (SIZ) header)");
    const std::uint64_t width = codestream.Get(8, 4), height = codestream.Get(12, 4);
    const std::uint64_t x0 = codestream.Get(16, 4), y0 = codestream.Get(20, 4);
    const std::uint64_t tileWidth = codestream.Get(24, 4), tileHeight = codestream.Get(28, 4);
    const std::uint64_t tileX0 = codestream.Get(32, 4), tileY0 = codestream.Get(36, 4);
    const std::uint64_t components = codestream.Get(40, 2);
    // Without a component mapping every component is a channel of the image;
    // a mapping picks its channels from at most three.
    if (components == 0 || components > 3 || (!mapped && components != 1 && components != 3))
        Refuse(kCountRefusal, name, ComponentCount(components));
    if (width <= x0 || height <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0)
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the image or tile geometry of the codestream is invalid)");
    if ((width - x0) * (height - y0) > kMaxDecodedPixels)
        ThrowJpeg2000(kJp2ErrDecode,
              ("The JPEG 2000 file %1% declares a picture of " + std::to_string(width - x0) + " x " +
               std::to_string(height - y0) + " pixels; an image may have at most " +
               std::to_string(kMaxDecodedPixels) + " pixels.")
                  .c_str(),
              name);
    const std::uint64_t tiles = ((width - tileX0 + tileWidth - 1) / tileWidth) * ((height - tileY0 + tileHeight - 1) / tileHeight);
    if (tiles > kMaxDecodedTiles)
        ThrowJpeg2000(kJp2ErrDecode,
              ("The JPEG 2000 file %1% has " + std::to_string(tiles) + " tiles; a picture may have at most " +
               std::to_string(kMaxDecodedTiles) + ".")
                  .c_str(),
              name);
    // Every tile has at least one tile-part: its SOT segment (12 bytes) and
    // SOD marker (2 bytes). A codestream too short for them is damaged; the
    // codec would decode each missing tile as an empty one.
    constexpr std::uint64_t kSmallestTilePart = 14;
    if (tiles * kSmallestTilePart > codestream.size())
        ThrowJpeg2000(kJp2ErrDecode,
              ("The JPEG 2000 file %1% is damaged: it declares " + std::to_string(tiles) +
               " tiles, but its codestream of " + std::to_string(codestream.size()) + " bytes holds at most " +
               std::to_string(codestream.size() / kSmallestTilePart) + ".")
                  .c_str(),
              name);
    // The picture the codestream decodes to (each component's samples in
    // bytes of its precision, from Ssiz) must be carried by its coded data
    // (CodestreamCodedBytes): tiles whose packets are empty decode to a flat
    // picture of any size, and the codec works through the whole of it;
    // comments and other header segments hold none of it.
    std::uint64_t gridBytes = 0;
    if (codestream.size() >= 42 + 3 * components) {
        std::uint64_t decoded = 0;
        for (std::uint64_t c = 0; c < components; ++c) {
            const std::uint64_t bits = (codestream.Get(42 + 3 * c, 1) & 0x7F) + 1;
            decoded += (width - x0) * (height - y0) * ((bits + 7) / 8);
        }
        std::vector<sJp2StyleSegment> styles;
        const std::uint64_t coded = CodestreamCodedBytes(codestream, &styles);
        if (!DecodedBytesCarried(decoded, coded))
            ThrowJpeg2000(kJp2ErrDecode,
                  ("The JPEG 2000 file %1% is damaged: its picture of " + std::to_string(width - x0) + " x " +
                   std::to_string(height - y0) + " pixels (" + std::to_string(decoded >> 20) +
                   " MB) needs at least " + std::to_string(StoredBytesNeeded(decoded)) +
                   " bytes of coded data, the file holds " + std::to_string(coded) + ".")
                      .c_str(),
                  name);
        gridBytes = CheckCodestreamGrid(styles, components, sJp2Axis{x0, width, tileX0, tileWidth},
                                        sJp2Axis{y0, height, tileY0, tileHeight}, tiles, coded, name);
    }
    return gridBytes;
}

// The checks of what the header declares that decide whether this reader
// decodes the picture's form, for the load and the folder scan alike: the
// colour space of the JP2 header, the components of the codestream's image
// and tile size (SIZ) marker (their count, subsampling, sign and precision)
// and the channels the palette, component mapping and channel definition
// make of them. Throws the refusal, or the decode error of a palette,
// mapping or definition that cannot be applied; a codestream too short for
// its SIZ marker is left to the load, which names it.
void CheckJpeg2000Form(const sJp2Header& header, const CCodestreamBytes& codestream, const std::string& name)
{
    // What the header says about colours is refused first: a file in a colour
    // space the image cannot hold gets that reason whatever its geometry.
    const int colourSpace = header.colourSpace;
    if (colourSpace != 0 && colourSpace != kColourGrey && colourSpace != kColourSrgb)
        Refuse(kColourRefusal, name, "colour space " + std::to_string(colourSpace));
    if (codestream.size() < 42 || !codestream.StartsWith(kCodestreamStart)) return;
    const std::uint64_t components = codestream.Get(40, 2);
    // Without a component mapping every component is a channel of the image;
    // a mapping picks its channels from at most three.
    if (components == 0 || components > 3 || (!header.hasMapping && components != 1 && components != 3))
        Refuse(kCountRefusal, name, ComponentCount(components));
    if (codestream.size() < 42 + 3 * components) return;
    // Every channel must cover the whole image with one unsigned sample per
    // pixel, all of one precision.
    unsigned precision = 0;
    for (const sJp2Channel& channel : PlanChannels(header, static_cast<unsigned>(components), name)) {
        const std::uint64_t at = 42 + 3 * std::uint64_t{channel.component};
        const std::uint64_t size = codestream.Get(at, 1);
        if (codestream.Get(at + 1, 1) != 1 || codestream.Get(at + 2, 1) != 1)
            Refuse(kColourRefusal, name, "subsampled components");
        const bool palette = channel.paletteColumn >= 0;
        const auto column = static_cast<std::size_t>(palette ? channel.paletteColumn : 0);
        if ((size & 0x80) != 0 || (palette && header.palette.sgnd[column])) Refuse(kColourRefusal, name, "signed components");
        const unsigned prec = palette ? header.palette.depth[column] : static_cast<unsigned>(size & 0x7F) + 1;
        if (prec < 1 || prec > 16) Refuse(kCountRefusal, name, std::to_string(prec) + "-bit components");
        if (precision != 0 && prec != precision) Refuse(kColourRefusal, name, "components of different precision");
        precision = prec;
    }
}

void DecodeCodestream(const CCodestreamBytes& codestream, const std::string& name, CSafePtr<CImage>& result,
                      const sJp2Header& header)
{
    CheckJpeg2000Form(header, codestream, name);
    const std::uint64_t gridBytes = CheckCodestreamSize(codestream, name, header.hasMapping);
    CJp2Codec h;
    h.memory.input = &codestream;
    h.codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    if (!h.codec || !opj_setup_decoder(h.codec, &dp)) ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the decoder cannot be set up)");
    h.Quiet();
    if (!h.MakeStream(true) || !opj_read_header(h.stream, h.codec, &h.image) || !h.image)
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream header cannot be read)");
    const std::vector<sJp2Channel> channels = PlanChannels(header, h.image->numcomps, name);
    const auto n = static_cast<unsigned>(channels.size());
    const unsigned width = h.image->x1 - h.image->x0;
    const unsigned height = h.image->y1 - h.image->y0;
    // Every channel must cover the whole image with one unsigned sample per
    // pixel, all of one precision.
    unsigned precision = 0;
    for (const sJp2Channel& channel : channels) {
        const opj_image_comp_t& comp = h.image->comps[channel.component];
        if (comp.dx != 1 || comp.dy != 1) Refuse(kColourRefusal, name, "subsampled components");
        const bool palette = channel.paletteColumn >= 0;
        const auto column = static_cast<std::size_t>(palette ? channel.paletteColumn : 0);
        if (comp.sgnd || (palette && header.palette.sgnd[column])) Refuse(kColourRefusal, name, "signed components");
        const unsigned prec = palette ? header.palette.depth[column] : comp.prec;
        if (prec < 1 || prec > 16) Refuse(kCountRefusal, name, std::to_string(prec) + "-bit components");
        if (precision != 0 && prec != precision) Refuse(kColourRefusal, name, "components of different precision");
        precision = prec;
    }
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxDecodedPixels)
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream is damaged)");
    // The tile grid of the codestream: a picture of one tile is decoded whole
    // (the codec hands its samples of that tile to its image, without a copy),
    // one of several tiles a tile at a time into the image, so that only one
    // tile's samples of the codec are held beside the image.
    std::uint64_t tileColumns = 1, tileRows = 1, tileWidth = width, tileHeight = height;
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(h.codec)) {
        tileColumns = info->tw;
        tileRows = info->th;
        tileWidth = std::min<std::uint64_t>(info->tdx, width);
        tileHeight = std::min<std::uint64_t>(info->tdy, height);
        opj_destroy_cstr_info(&info);
    }
    const bool tiled = tileColumns * tileRows > 1;
    // The codec keeps every component of a tile as 32-bit samples beside its
    // grid of precincts and code blocks, and the image takes its own bytes:
    // a picture that needs more than the machine has free is refused before
    // either is allocated.
    {
        const std::uint64_t pixelCount = std::uint64_t{width} * height;
        const std::uint64_t tilePixels = tiled ? tileWidth * tileHeight : pixelCount;
        // A tile decoded on its own also passes through a buffer of at most
        // 4 bytes a sample.
        const std::uint64_t codec = tilePixels * 4 * h.image->numcomps * (tiled ? 2 : 1);
        const std::uint64_t needed = codec + gridBytes + pixelCount * channels.size() * ((precision + 7) / 8);
        const std::uint64_t available = AvailableMemoryBytes();
        if (available != 0 && needed > available)
            ThrowJpeg2000(kJp2ErrDecode,
                  ("Not enough memory to decode image from file %1% (" + std::to_string(needed >> 20) +
                   " MB needed, " + std::to_string(available >> 20) + " MB free).")
                      .c_str(),
                  name);
    }
    const unsigned bytes = (precision + 7) / 8;
    const std::int32_t top = (1 << precision) - 1;
    const std::size_t columns = header.palette.depth.size();
    const auto lastEntry = static_cast<std::int32_t>(header.palette.entries) - 1;
    const auto palettedSample = [&](std::int32_t v, const std::int32_t* column) {
        if (column) v = column[static_cast<std::size_t>(std::clamp(v, 0, lastEntry)) * columns];
        return std::clamp<std::int32_t>(v, 0, top);
    };
    CSafePtr<CImage> image;
    if (!tiled) {
        if (!opj_decode(h.codec, h.stream, h.image) || !opj_end_decompress(h.codec, h.stream))
            ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream is damaged)");
        for (const sJp2Channel& channel : channels) {
            const opj_image_comp_t& comp = h.image->comps[channel.component];
            if (!comp.data || comp.w != width || comp.h != height)
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a component does not cover the whole image)");
        }
        // The codec's own state (the tile's coded data among it) goes before
        // the image is made: only its decoded samples stay.
        opj_stream_destroy(h.stream);
        h.stream = nullptr;
        opj_destroy_codec(h.codec);
        h.codec = nullptr;
        image = CSafePtr<CImage>(new CImage(width, height, precision, n * bytes, 1, n == 3 ? CImage::TypeColour : CImage::TypeGrey));
        unsigned char* frame = image->GetFrameBuffer(0);
        const std::size_t pixels = std::size_t{width} * height;
        // One pass over the pixels straight into the image: each channel's
        // sample (a palette entry looked up by its index) goes to its place,
        // red at the last position of a pixel in memory.
        struct sSource {
            const OPJ_INT32* data;
            const std::int32_t* column; // the palette column's first entry, or null
            unsigned position;
        };
        std::vector<sSource> sources;
        for (unsigned c = 0; c < n; ++c) {
            const sJp2Channel& channel = channels[c];
            sources.push_back({h.image->comps[channel.component].data,
                               channel.paletteColumn >= 0 ? header.palette.values.data() + channel.paletteColumn : nullptr,
                               n - 1 - c});
        }
        if (bytes == 1) {
            for (std::size_t k = 0; k < pixels; ++k)
                for (const sSource& source : sources)
                    frame[k * n + source.position] = static_cast<unsigned char>(palettedSample(source.data[k], source.column));
        } else {
            auto* words = reinterpret_cast<std::uint16_t*>(frame);
            for (std::size_t k = 0; k < pixels; ++k)
                for (const sSource& source : sources)
                    words[k * n + source.position] = static_cast<std::uint16_t>(palettedSample(source.data[k], source.column));
        }
        // The codec's samples go before anything else is done with the image.
        opj_image_destroy(h.image);
        h.image = nullptr;
    } else {
        image = CSafePtr<CImage>(new CImage(width, height, precision, n * bytes, 1, n == 3 ? CImage::TypeColour : CImage::TypeGrey));
        unsigned char* frame = image->GetFrameBuffer(0);
        // A tile the codestream holds no data for stays black, as the codec
        // leaves it in a picture it decodes whole.
        std::memset(frame, 0, image->frameSize);
        const unsigned components = h.image->numcomps;
        const std::uint64_t imageX0 = h.image->x0, imageY0 = h.image->y0;
        std::vector<unsigned char> tile;
        std::vector<std::uint64_t> planeOffset(components), planeWidth(components), sampleBytes(components);
        while (true) {
            OPJ_UINT32 index = 0, dataSize = 0, comps = 0;
            OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            OPJ_BOOL more = OPJ_FALSE;
            if (!opj_read_tile_header(h.codec, h.stream, &index, &dataSize, &x0, &y0, &x1, &y1, &comps, &more))
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream is damaged)");
            if (!more) break;
            // The tile's samples as the codec gives them: each component's
            // plane in turn, a sample in 1, 2 or 4 bytes of its precision.
            if (comps != components || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 ||
                static_cast<std::uint64_t>(x0) < imageX0 || static_cast<std::uint64_t>(y0) < imageY0 ||
                static_cast<std::uint64_t>(x1) - imageX0 > width || static_cast<std::uint64_t>(y1) - imageY0 > height)
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a tile lies outside the picture)");
            std::uint64_t planes = 0;
            for (unsigned c = 0; c < components; ++c) {
                const opj_image_comp_t& comp = h.image->comps[c];
                const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
                const std::uint64_t dx = comp.dx ? comp.dx : 1, dy = comp.dy ? comp.dy : 1;
                const std::uint64_t w = ceilDiv(static_cast<std::uint64_t>(x1), dx) - ceilDiv(static_cast<std::uint64_t>(x0), dx);
                const std::uint64_t hgt = ceilDiv(static_cast<std::uint64_t>(y1), dy) - ceilDiv(static_cast<std::uint64_t>(y0), dy);
                std::uint64_t size = (comp.prec + 7) / 8;
                if (size == 3) size = 4;
                planeOffset[c] = planes;
                planeWidth[c] = w;
                sampleBytes[c] = size;
                planes += w * hgt * size;
            }
            if (planes != dataSize)
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (a component does not cover the whole image)");
            tile.resize(dataSize);
            if (!opj_decode_tile_data(h.codec, index, tile.data(), dataSize, h.stream))
                ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream is damaged)");
            const std::uint64_t left = static_cast<std::uint64_t>(x0) - imageX0, topRow = static_cast<std::uint64_t>(y0) - imageY0;
            const std::uint64_t tileW = static_cast<std::uint64_t>(x1 - x0), tileH = static_cast<std::uint64_t>(y1 - y0);
            for (unsigned c = 0; c < n; ++c) {
                const sJp2Channel& channel = channels[c];
                const unsigned k = channel.component;
                const std::int32_t* column =
                    channel.paletteColumn >= 0 ? header.palette.values.data() + channel.paletteColumn : nullptr;
                const unsigned position = n - 1 - c;
                const unsigned char* plane = tile.data() + planeOffset[k];
                for (std::uint64_t y = 0; y < tileH; ++y) {
                    const unsigned char* row = plane + y * planeWidth[k] * sampleBytes[k];
                    const std::size_t first = static_cast<std::size_t>((topRow + y) * width + left);
                    for (std::uint64_t x = 0; x < tileW; ++x) {
                        std::int32_t v = 0;
                        if (sampleBytes[k] == 1) v = row[x];
                        else if (sampleBytes[k] == 2) v = reinterpret_cast<const std::uint16_t*>(row)[x];
                        else v = reinterpret_cast<const std::int32_t*>(row)[x];
                        const std::int32_t out = palettedSample(v, column);
                        const std::size_t at = (first + static_cast<std::size_t>(x)) * n + position;
                        if (bytes == 1) frame[at] = static_cast<unsigned char>(out);
                        else reinterpret_cast<std::uint16_t*>(frame)[at] = static_cast<std::uint16_t>(out);
                    }
                }
            }
        }
        if (!opj_end_decompress(h.codec, h.stream))
            ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the codestream is damaged)");
    }
    image->orientation = 7;
    result = image;
}

// Little CMS objects released with their holder.
struct CLcmsProfile {
    cmsHPROFILE handle = nullptr;
    explicit CLcmsProfile(cmsHPROFILE h) : handle(h) {}
    ~CLcmsProfile() { if (handle) cmsCloseProfile(handle); }
    CLcmsProfile(const CLcmsProfile&) = delete;
    CLcmsProfile& operator=(const CLcmsProfile&) = delete;
};
struct CLcmsTransform {
    cmsHTRANSFORM handle = nullptr;
    explicit CLcmsTransform(cmsHTRANSFORM h) : handle(h) {}
    ~CLcmsTransform() { if (handle) cmsDeleteTransform(handle); }
    CLcmsTransform(const CLcmsTransform&) = delete;
    CLcmsTransform& operator=(const CLcmsTransform&) = delete;
};

// Grey with the sRGB tone curve: where a grey image's profile converts to.
cmsHPROFILE CreateSrgbGreyProfile()
{
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    if (!curve) return nullptr;
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile;
}

// Converts the decoded samples from the file's ICC profile to sRGB (grey
// images to grey of the sRGB tone curve) with the profile's own rendering
// intent, as the codec's own tools do. A profile that cannot be read or does
// not fit the image is reported as a warning and the samples are kept.
void ApplyIccProfile(const std::string& profile, CImage& image, unsigned precision, const std::string& name)
{
    const bool colour = image.type == CImage::TypeColour;
    auto warn = [&](const std::string& why) {
        ShowUserMessage(eUserMessageKind::Warning, "The colour profile of file " + name + " is not applied (" + why +
                                                       "); its colours are shown as stored.");
    };
    cmsSetLogErrorHandler(nullptr);
    CLcmsProfile input(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!input.handle) return warn("the profile cannot be read");
    const cmsColorSpaceSignature space = cmsGetColorSpace(input.handle);
    if (space != (colour ? cmsSigRgbData : cmsSigGrayData)) return warn("the profile does not describe the image's colours");
    CLcmsProfile output(colour ? cmsCreate_sRGBProfile() : CreateSrgbGreyProfile());
    const bool wide = image.bytesPerPixel / image.samplesPerPixel == 2;
    // The image holds blue, green, red.
    const cmsUInt32Number format = colour ? (wide ? TYPE_BGR_16 : TYPE_BGR_8) : (wide ? TYPE_GRAY_16 : TYPE_GRAY_8);
    CLcmsTransform transform(output.handle ? cmsCreateTransform(input.handle, format, output.handle, format,
                                                                cmsGetHeaderRenderingIntent(input.handle), 0)
                                           : nullptr);
    if (!transform.handle) return warn("no conversion to sRGB can be made from it");
    // Samples of fewer bits than their bytes hold are spread over the full
    // range for the conversion and brought back after it.
    const unsigned full = wide ? 16 : 8;
    const std::uint32_t top = (std::uint32_t{1} << precision) - 1, fullTop = (std::uint32_t{1} << full) - 1;
    const bool scale = precision != full;
    const std::size_t rowSamples = std::size_t{image.width} * image.samplesPerPixel;
    const std::size_t rowBytes = std::size_t{image.width} * image.bytesPerPixel;
    std::vector<unsigned char> row(rowBytes);
    unsigned char* frame = image.GetFrameBuffer(0);
    for (unsigned y = 0; y < image.height; ++y) {
        unsigned char* line = frame + y * rowBytes;
        auto each = [&](auto* samples, std::uint32_t from, std::uint32_t to) {
            for (std::size_t i = 0; i < rowSamples; ++i)
                samples[i] = static_cast<std::remove_reference_t<decltype(samples[i])>>((samples[i] * to + from / 2) / from);
        };
        if (scale) {
            if (wide) each(reinterpret_cast<std::uint16_t*>(line), top, fullTop);
            else each(line, top, fullTop);
        }
        cmsDoTransform(transform.handle, line, row.data(), image.width);
        std::memcpy(line, row.data(), rowBytes);
        if (scale) {
            if (wide) each(reinterpret_cast<std::uint16_t*>(line), fullTop, top);
            else each(line, fullTop, top);
        }
    }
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

std::size_t BoxHeader(const std::string& file, std::size_t pos, std::uint64_t& length, std::string& type);

// One box found by a walk over a file's boxes: its type and where its data
// lie (a superbox descended into holds the boxes that follow it).
struct sJp2BoxPlace {
    std::string type;
    std::uint64_t begin = 0;
    std::uint64_t length = 0;
    bool superBox = false;
};

// The boxes of SIZE bytes, whose bytes READ(pos, count) gives (fewer at the
// end), as ReadJp2Boxes finds them; *MALFORMED (when given) tells whether the
// walk stopped at a box whose length does not fit where it stands.
template <typename Read>
std::vector<sJp2BoxPlace> WalkJp2Boxes(std::uint64_t size, Read read, bool descend, bool* malformed = nullptr);

// A box type as a message shows it: four printable characters in quotes,
// anything else (a damaged header) as the hexadecimal number it holds.
std::string BoxTypeText(const std::string& type)
{
    const bool printable = type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
                               return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
                           });
    if (printable) return "'" + type + "'";
    std::uint32_t value = 0;
    for (char c : type) value = (value << 8) | static_cast<unsigned char>(c);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The type of the top-level box whose declared length runs past the end of
// the file (a file cut short); "" when every box ends within it.
std::string BoxRunningPastEnd(const CInputFile& file)
{
    std::uint64_t pos = 0;
    while (true) {
        std::uint64_t length = 0;
        std::string type;
        const std::size_t header = BoxHeader(file.Bytes(pos, 16), 0, length, type);
        if (header == 0 || length == 0 || length < header) return std::string();
        if (length > file.Size() - pos) return type;
        pos += length;
    }
}

// What is wrong with the boxes of a file whose codestream (the top-level box
// CODESTREAM) is decoded all the same: no header box before it, a header box
// without an image header or with one of another size, a box whose length
// does not fit where it stands (MALFORMED: at the top level). The reference
// decoder refuses such a file; the picture is shown with this note. Empty
// when the boxes are sound.
std::string Jp2BoxDamage(const std::vector<sJp2Box>& topLevel, std::size_t codestream, bool malformed,
                         const std::string& name)
{
    const std::string shown = ": its picture is shown as its codestream holds it.";
    const sJp2Box* jp2h = nullptr;
    for (std::size_t i = 0; i < codestream && !jp2h; ++i)
        if (topLevel[i].type == "jp2h") jp2h = &topLevel[i];
    if (!jp2h) return "The file " + name + " has no JP2 header box ('jp2h') before its codestream" + shown;
    bool childMalformed = false;
    const std::string& data = jp2h->data;
    const std::vector<sJp2BoxPlace> children = WalkJp2Boxes(
        data.size(), [&](std::uint64_t pos, std::size_t count) { return data.substr(static_cast<std::size_t>(pos), count); },
        false, &childMalformed);
    if (childMalformed)
        return "The JP2 header box of file " + name + " holds a box whose declared length does not fit the header box" + shown;
    const auto ihdr = std::find_if(children.begin(), children.end(), [](const sJp2BoxPlace& b) { return b.type == "ihdr"; });
    if (ihdr == children.end())
        return "The JP2 header box of file " + name + " has no image header box ('ihdr')" + shown;
    if (ihdr->length != 14)
        return "The image header box ('ihdr') of file " + name + " holds " + std::to_string(ihdr->length) +
               " bytes instead of 14" + shown;
    if (malformed) return "The file " + name + " holds a box whose declared length does not fit the file" + shown;
    return std::string();
}

CSafePtr<CImage> ReadJp2(const std::string& name)
{
    // The file is read where it lies: its boxes' headers are walked, the
    // small boxes read, and the codec reads the codestream from the file.
    CInputFile input;
    OpenInputFile<eJpeg2000FileExcpt>(Jpeg2000Module(), name, input);
    const std::string start = input.Bytes(0, kSignature.size());
    CSafePtr<CImage> image;
    if (start.compare(0, kCodestreamStart.size(), kCodestreamStart) == 0) {
        DecodeCodestream(CCodestreamBytes(input, 0, input.Size()), name, image, sJp2Header());
        return image;
    }
    if (start.compare(0, kSignature.size(), kSignature) != 0)
        ThrowJpeg2000(kJp2ErrNotJp2, "File %1% is not known Jpeg 2000 format.", name);
    bool malformed = false;
    const std::vector<sJp2BoxPlace> places = WalkJp2Boxes(
        input.Size(), [&](std::uint64_t pos, std::size_t count) { return input.Bytes(pos, count); }, false, &malformed);
    std::vector<sJp2Box> boxes;
    boxes.reserve(places.size());
    std::size_t codestream = places.size();
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Codestreams stay in the file; the first is the picture.
        const bool picture = places[i].type == "jp2c";
        if (picture && codestream == places.size()) codestream = i;
        boxes.push_back({places[i].type, picture ? std::string()
                                                 : input.Bytes(places[i].begin, static_cast<std::size_t>(places[i].length))});
    }
    if (codestream == boxes.size()) {
        const std::string cut = BoxRunningPastEnd(input);
        if (cut == "jp2c")
            ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.",
                          name + " (the file ends before its codestream box does: it is truncated)");
        if (!cut.empty())
            ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.",
                          name + " (the file ends inside its " + BoxTypeText(cut) + " box: it is truncated)");
        ThrowJpeg2000(kJp2ErrDecode, "Failed to decode image from file %1%.", name + " (the file has no codestream box)");
    }
    const std::vector<sJp2Box> headerBoxes = CollectJp2HeaderBoxes(boxes, codestream, name);
    const sJp2Header header = ReadJp2Header(headerBoxes, name);
    const std::string damage = Jp2BoxDamage(boxes, codestream, malformed, name);
    DecodeCodestream(CCodestreamBytes(input, places[codestream].begin, places[codestream].length), name, image, header);
    if (!header.iccProfile.empty()) ApplyIccProfile(header.iccProfile, *image, image->bits, name);
    // The image XML: the first XML box after the codestream whose root is image.
    CSafePtr<CXmlTreeNode> xml;
    for (std::size_t i = codestream + 1; i < boxes.size() && !xml.Get(); ++i) {
        if (boxes[i].type != "xml ") continue;
        const std::string text(boxes[i].data.c_str());
        if (const std::uint64_t marks = ImageXmlMarksOverLimit(text); marks != 0)
            ThrowJpeg2000(kJp2ErrContent, ImageXmlLimitMessage(marks).c_str(), name);
        CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
        if (node->ParseXml(text) && node->GetName() == "image") xml = node;
    }
    // Resolution boxes of the header: a capture resolution wins and ends the walk.
    bool fromDisplay = false;
    for (const sJp2Box& box : headerBoxes) {
        if (box.type == "resd") ApplyResolution(xml, box, fromDisplay);
        if (box.type == "resc") {
            ApplyResolution(xml, box, fromDisplay);
            break;
        }
    }
    if (xml.Get()) image->SetInfo(xml);
    if (!damage.empty()) SetImageDamageNote(*image, damage);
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
    for (const sJp2BoxPlace& place : WalkJp2Boxes(
             file.size(), [&](std::uint64_t pos, std::size_t count) { return file.substr(static_cast<std::size_t>(pos), count); },
             descend))
        boxes.push_back({place.type, place.superBox ? std::string()
                                                    : file.substr(static_cast<std::size_t>(place.begin),
                                                                  static_cast<std::size_t>(place.length))});
    return boxes;
}

namespace {

template <typename Read> std::vector<sJp2BoxPlace> WalkJp2Boxes(std::uint64_t size, Read read, bool descend, bool* malformed)
{
    if (malformed) *malformed = false;
    std::vector<sJp2BoxPlace> boxes;
    struct Range {
        std::uint64_t begin, end;
    };
    std::vector<Range> stack{{0, size}};
    while (!stack.empty()) {
        Range& range = stack.back();
        std::uint64_t length = 0;
        std::string type;
        const std::size_t header = range.begin > size ? 0 : BoxHeader(read(range.begin, 16), 0, length, type);
        if (header == 0 || range.begin + header > range.end) {
            stack.pop_back();
            continue;
        }
        std::uint64_t end = 0;
        if (length == 0)
            end = range.end;
        else if (length < header || length > range.end - range.begin) {
            stack.clear(); // malformed: stop the walk
            if (malformed) *malformed = true;
            break;
        } else
            end = range.begin + length;
        const std::uint64_t dataBegin = range.begin + header;
        const std::uint64_t dataEnd = end;
        range.begin = dataEnd;
        if (descend && (type == "jp2h" || type == "res ")) {
            boxes.push_back({type, dataBegin, dataEnd - dataBegin, true});
            stack.push_back({dataBegin, dataEnd});
            continue;
        }
        boxes.push_back({type, dataBegin, dataEnd - dataBegin, false});
        if (length == 0 && stack.size() == 1) break;
    }
    return boxes;
}

} // namespace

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
    GuardFormatCall<eJpeg2000FileExcpt>(Jpeg2000Module(), "Unexpected error on writing jpeg 2000 file %1%", name, [&] {
        const std::string options = GetJpeg2000Options(params);
        if (!image || (image->type != CImage::TypeGrey && image->type != CImage::TypeColour) ||
            image->samplesPerPixel != (image->type == CImage::TypeColour ? 3u : 1u))
            ThrowJpeg2000(kJp2ErrContent, "Image type is not supported by this module. Only BW or RGB images can be saved");
        // A JPEG 2000 file holds one frame; the later frames would be lost.
        if (image->frameCount > 1)
            ThrowJpeg2000(kJp2ErrContent, "A JPEG 2000 file holds one frame; the image has %1% frames",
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
        WriteOutputFile<eJpeg2000FileExcpt>(Jpeg2000Module(), name, file);
    });
}

CSafePtr<CImage> LoadJpeg2000Image(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<eJpeg2000FileExcpt>(Jpeg2000Module(), "Unexpected error reading jpeg 2000 file %1%", name,
                                               [&] { return ReadJp2(name); });
}

std::string LoadJpeg2000Info(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    return GuardFormatCall<eJpeg2000FileExcpt>(Jpeg2000Module(), "Unexpected error reading jpeg 2000 file %1%", name, [&] {
        CInputFile file;
        OpenInputFile<eJpeg2000FileExcpt>(Jpeg2000Module(), name, file);
        const std::string start = file.Bytes(0, kSignature.size());
        const bool raw = start.compare(0, kCodestreamStart.size(), kCodestreamStart) == 0;
        if (!raw && start.compare(0, kSignature.size(), kSignature) != 0)
            ThrowJpeg2000(kJp2ErrNotJp2, "File %1% is not known Jpeg 2000 format.", name);
        // The first top-level XML box, whatever its root.
        std::uint64_t pos = 0;
        while (true) {
            std::uint64_t length = 0;
            std::string type;
            const std::size_t header = BoxHeader(file.Bytes(pos, 16), 0, length, type);
            if (header == 0 || length == 0 || (length >= 2 && length < 8)) return std::string();
            if (header == 16 && (length >> 32) != 0)
                throw eJpeg2000FileExcpt(kErrorUnexpected, 0, Jpeg2000Module(), "File contains too much data", "");
            if (length < header) return std::string();
            const std::uint64_t dataLength = length - header;
            if (type == "xml ") {
                const std::string data = file.Bytes(pos + header, static_cast<std::size_t>(dataLength));
                std::string text(data.c_str());
                if (const std::uint64_t marks = ImageXmlMarksOverLimit(text); marks != 0)
                    ThrowJpeg2000(kJp2ErrContent, ImageXmlLimitMessage(marks).c_str(), name);
                return text;
            }
            if (dataLength > file.Size() - pos - header) return std::string();
            pos += length;
        }
    });
}

std::string LoadJpeg2000InfoAndRefusal(const char* fileName, std::string& refusal)
{
    refusal.clear();
    std::string text = LoadJpeg2000Info(fileName);
    const std::string name = fileName ? fileName : "";
    // The header the load checks first, read as the load reads it: the
    // header boxes, and the codestream's SIZ marker where it lies.
    try {
        CInputFile input;
        OpenInputFile<eJpeg2000FileExcpt>(Jpeg2000Module(), name, input);
        const std::string start = input.Bytes(0, kSignature.size());
        if (start.compare(0, kCodestreamStart.size(), kCodestreamStart) == 0) {
            CheckJpeg2000Form(sJp2Header(), CCodestreamBytes(input, 0, input.Size()), name);
            return text;
        }
        const std::vector<sJp2BoxPlace> places = WalkJp2Boxes(
            input.Size(), [&](std::uint64_t pos, std::size_t count) { return input.Bytes(pos, count); }, false);
        std::vector<sJp2Box> boxes;
        boxes.reserve(places.size());
        std::size_t codestream = places.size();
        for (std::size_t i = 0; i < places.size(); ++i) {
            const std::string& type = places[i].type;
            if (type == "jp2c" && codestream == places.size()) codestream = i;
            // Only the boxes the header is made of are read.
            const bool header = type == "jp2h" || IsJp2HeaderBoxType(type);
            boxes.push_back({type, header ? input.Bytes(places[i].begin, static_cast<std::size_t>(places[i].length))
                                          : std::string()});
        }
        if (codestream == places.size()) return text;
        const sJp2Header header = ReadJp2Header(CollectJp2HeaderBoxes(boxes, codestream, name), name);
        CheckJpeg2000Form(header, CCodestreamBytes(input, places[codestream].begin, places[codestream].length), name);
    } catch (const eJpeg2000FileExcpt& e) {
        refusal = e.GetMessage();
    } catch (...) {
        // What else the header holds is the load's to name.
    }
    return text;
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
    if (index == -1) {
        index = RegisterImageFormat("jp2;j2k;j2c;jph;jhc", "JPEG 2000 file format", canSave ? SaveJpeg2000Image : nullptr,
                                    canLoad ? LoadJpeg2000Image : nullptr, CanSaveJpeg2000Image, ProbeJpeg2000File,
                                    LoadJpeg2000Info, kJpeg2000FormatParams);
        SetImageFormatRefusalReader(index, LoadJpeg2000InfoAndRefusal);
    }
    return index;
}
