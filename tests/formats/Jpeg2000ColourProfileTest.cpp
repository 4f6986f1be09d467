// JPEG 2000 files with an ICC colour profile (colour specification method 2):
// the samples are converted to sRGB as the codec's own opj_decompress does.

#include <gtest/gtest.h>

#include <lcms2.h>
#include <openjpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "coretal/MessageSink.h"
#include "formats/FormatCommon.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "FormatsTestUtil.h"

namespace jpeg2000_colour_profile_test {

using namespace formatstest;

namespace {

constexpr unsigned kImageWidth = 16;
constexpr unsigned kImageHeight = 8;

// Adobe RGB (1998): its primaries, D65 white and a 563/256 gamma.
std::string AdobeRgbProfile()
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A grey profile with a linear tone curve.
std::string LinearGreyProfile()
{
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Sample c of pixel p as stored in the file.
unsigned Stored(unsigned p, unsigned c, unsigned precision)
{
    const unsigned top = (1u << precision) - 1;
    return ((p * 37 + c * 101 + 13) * (precision > 8 ? 251 : 1)) % (top + 1);
}

// The file with its colour specification replaced by one that gives the
// profile (method 2); the encoder of this codec version writes none itself.
std::string WithProfile(const std::string& file, const std::string& profile)
{
    std::string out = file.substr(0, 12);
    for (const sJp2Box& box : ReadJp2Boxes(file, false)) {
        if (box.type == "jP  ") continue;
        if (box.type != "jp2h") {
            out += Jp2Box(box.type, box.data);
            continue;
        }
        std::string header;
        for (const sJp2Box& inner : ReadJp2Boxes(box.data, false))
            header += inner.type == "colr" ? Jp2Box("colr", std::string("\x02\x00\x00", 3) + profile) : Jp2Box(inner.type, inner.data);
        out += Jp2Box("jp2h", header);
    }
    return out;
}

// Writes a lossless JP2 with the codec's own encoder, then puts the profile
// in its colour specification box.
void WriteJp2(const std::string& path, unsigned components, unsigned precision, const std::string& profile)
{
    std::vector<opj_image_cmptparm_t> parameters(components);
    for (opj_image_cmptparm_t& p : parameters) {
        p = {};
        p.dx = p.dy = 1;
        p.w = kImageWidth;
        p.h = kImageHeight;
        p.prec = precision;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(components, parameters.data(), components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    ASSERT_NE(image, nullptr);
    image->x1 = kImageWidth;
    image->y1 = kImageHeight;
    for (unsigned c = 0; c < components; ++c)
        for (unsigned p = 0; p < kImageWidth * kImageHeight; ++p) image->comps[c].data[p] = static_cast<OPJ_INT32>(Stored(p, c, precision));
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0;
    cp.cp_disto_alloc = 1;
    cp.numresolution = 3;  // few enough levels for the small picture
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    ASSERT_TRUE(opj_setup_encoder(codec, &cp, image));
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    ASSERT_TRUE(opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream));
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    const std::string withProfile = WithProfile(ReadBytes(path), profile);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(withProfile.data(), static_cast<std::streamsize>(withProfile.size()));
}

// The picture opj_decompress writes (binary PPM or PGM), samples in file
// order; empty when the tool fails.
std::vector<unsigned> Reference(const ScratchDir& dir, const std::string& path, bool colour)
{
    const std::string out = dir.File(colour ? "ref.ppm" : "ref.pgm");
    const std::string command = "opj_decompress -quiet -i '" + path + "' -o '" + out + "' >/dev/null 2>&1";
    std::vector<unsigned> samples;
    if (std::system(command.c_str()) != 0) return samples;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&in] {
        std::string token;
        while (in >> token && token[0] == '#') std::getline(in, token);  // the tool's comment line
        return static_cast<unsigned>(std::stoul(token));
    };
    const unsigned width = number(), height = number(), top = number();
    in.get();
    const unsigned channels = magic == "P6" ? 3 : 1;
    for (std::size_t i = 0; i < std::size_t{width} * height * channels; ++i) {
        unsigned value = static_cast<unsigned char>(in.get());
        if (top > 255) value = value << 8 | static_cast<unsigned char>(in.get());
        samples.push_back(value);
    }
    return samples;
}

// The loaded image's samples in file order (red, green, blue).
std::vector<unsigned> Loaded(CImage& image)
{
    const unsigned channels = image.samplesPerPixel;
    const bool wide = image.bytesPerPixel / channels == 2;
    const unsigned char* frame = image.GetFrameBuffer(0);
    std::vector<unsigned> samples;
    for (std::size_t p = 0; p < std::size_t{image.width} * image.height; ++p)
        for (unsigned c = 0; c < channels; ++c) {
            const std::size_t i = p * channels + (channels - 1 - c);
            samples.push_back(wide ? reinterpret_cast<const std::uint16_t*>(frame)[i] : frame[i]);
        }
    return samples;
}

std::vector<unsigned> StoredSamples(unsigned components, unsigned precision)
{
    std::vector<unsigned> samples;
    for (unsigned p = 0; p < kImageWidth * kImageHeight; ++p)
        for (unsigned c = 0; c < components; ++c) samples.push_back(Stored(p, c, precision));
    return samples;
}

}  // namespace

// An Adobe RGB file shows the colours the reference decoder gives, which are
// not the stored samples.
TEST(Jpeg2000ColourProfile, AdobeRgbIsConvertedToSrgbAsTheReferenceDecoderDoes)
{
    for (unsigned precision : {8u, 16u}) {
        ScratchDir dir;
        const std::string path = dir.File("adobe.jp2");
        WriteJp2(path, 3, precision, AdobeRgbProfile());
        const sJp2Box* colr = nullptr;
        const std::vector<sJp2Box> boxes = ReadJp2Boxes(ReadBytes(path), true);
        for (const sJp2Box& box : boxes)
            if (box.type == "colr") colr = &box;
        ASSERT_TRUE(colr && !colr->data.empty() && colr->data[0] == 2) << "the encoder wrote no ICC profile";

        CRecordingMessageSink sink;
        CScopedMessageSink scope(&sink);
        CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
        ASSERT_TRUE(image.Get());
        EXPECT_EQ(image->bits, precision);
        EXPECT_TRUE(sink.GetMessages().empty());
        const std::vector<unsigned> loaded = Loaded(*image);
        EXPECT_NE(loaded, StoredSamples(3, precision));
        const std::vector<unsigned> reference = Reference(dir, path, true);
        ASSERT_EQ(reference.size(), loaded.size()) << "opj_decompress (Debian package libopenjp2-tools) failed";
        EXPECT_EQ(loaded, reference) << precision << "-bit";
    }
}

// A grey file with a linear grey profile gets the sRGB tone curve: the grey
// the reference decoder gives (as red, green and blue alike).
TEST(Jpeg2000ColourProfile, GreyProfileGivesTheReferenceGrey)
{
    ScratchDir dir;
    const std::string path = dir.File("grey.jp2");
    WriteJp2(path, 1, 8, LinearGreyProfile());
    CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
    ASSERT_EQ(image->type, CImage::TypeGrey);
    const std::vector<unsigned> loaded = Loaded(*image);
    EXPECT_NE(loaded, StoredSamples(1, 8));
    const std::vector<unsigned> reference = Reference(dir, path, true);
    ASSERT_FALSE(reference.empty()) << "opj_decompress failed";
    ASSERT_EQ(reference.size(), loaded.size() * 3);
    for (std::size_t p = 0; p < loaded.size(); ++p) {
        EXPECT_EQ(reference[3 * p], reference[3 * p + 1]) << p;
        EXPECT_NEAR(static_cast<int>(loaded[p]), static_cast<int>(reference[3 * p]), 1) << p;
    }
}

// A profile that cannot be read, or one of another colour model, is reported
// as a warning and the stored samples are shown.
TEST(Jpeg2000ColourProfile, UnusableProfilesWarnAndKeepTheSamples)
{
    struct Case {
        const char* name;
        unsigned components;
        std::string profile;
    };
    const Case cases[] = {
        {"not a profile", 3, std::string(200, 'x')},
        {"grey profile of a colour image", 3, LinearGreyProfile()},
        {"colour profile of a grey image", 1, AdobeRgbProfile()},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("bad.jp2");
        WriteJp2(path, c.components, 8, c.profile);
        CRecordingMessageSink sink;
        CScopedMessageSink scope(&sink);
        CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
        ASSERT_TRUE(image.Get()) << c.name;
        EXPECT_EQ(Loaded(*image), StoredSamples(c.components, 8)) << c.name;
        const auto messages = sink.GetMessages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].Kind, eUserMessageKind::Warning);
        EXPECT_NE(messages[0].Text.find(path), std::string::npos) << messages[0].Text;
    }
}

// A picture that needs more memory than the machine has free is refused
// with a clear error before the codec or the image allocates it.
TEST(Jpeg2000Memory, DeclaredSizeBeyondFreeMemoryIsRefused)
{
    ScratchDir dir;
    const std::string path = dir.File("small.jp2");
    WriteJp2(path, 3, 8, AdobeRgbProfile());
    // 16 x 8 pixels: the codec's three 32-bit planes and the image's 3 bytes
    // a pixel need 1920 bytes, and the codec's grid of precincts and code
    // blocks for the three components of three resolutions (7 code blocks and
    // 7 sub-band precincts each), 12,600 more.
    struct ProbeScope {
        explicit ProbeScope(std::uint64_t (*probe)()) { SetAvailableMemoryProbe(probe); }
        ~ProbeScope() { SetAvailableMemoryProbe(nullptr); }
    };
    {
        ProbeScope scope([]() -> std::uint64_t { return 14519; });
        std::string message;
        try {
            LoadJpeg2000Image(path.c_str());
        } catch (const eJpeg2000FileExcpt& e) {
            message = e.GetMessage();
        }
        EXPECT_EQ(message.rfind("Not enough memory to decode image from file " + path, 0), 0u) << message;
    }
    for (std::uint64_t (*probe)() : {+[]() -> std::uint64_t { return 14520; }, +[]() -> std::uint64_t { return 0; }}) {
        ProbeScope scope(probe);
        CSafePtr<CImage> image = LoadJpeg2000Image(path.c_str());
        EXPECT_EQ(image->width, kImageWidth);
    }
    EXPECT_GT(AvailableMemoryBytes(), 0u);
}

}  // namespace jpeg2000_colour_profile_test
