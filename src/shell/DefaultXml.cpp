/*
 * Builds the default settings, main menu and toolbar documents as XML text, from literal tables
 * and a few computed parts. Each of the three public functions owns one CXmlText and helpers
 * append to it by reference, so the order of calls is the order of elements in the result. The
 * writer tracks the nesting depth but not the element names, so every Open needs a Close of the
 * same name written by hand. Colour maps are calculated as fractions and turned into hex text,
 * some tool window places come from the BuiltIn functions, and the DICOM tag descriptions come
 * from DCMTK.
 */
#include "shell/DefaultXml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include <dcmtk/dcmdata/dctag.h>

#include "controls/ToolWindowPlaces.h"

namespace {

// Works on single bytes, so multi-byte UTF-8 text passes through unchanged. Each input character
// is replaced at most once, and the ampersand that starts a replacement is not looked at again.
// Apostrophes stay as they are, which is enough because Attr puts its values in double quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Writes elements on one line, indented by blanks.
class CXmlText {
public:
    // The attributes go in as finished text, without escaping; build them with Attr, which
    // supplies the leading blank and the escaping. What is written until the matching Close stands
    // one level deeper.
    void Open(const std::string& name, const std::string& attributes = std::string())
    {
        Indent();
        Out += "<" + name + attributes + ">";
        ++Depth;
    }
    void Close(const std::string& name)
    {
        // Lowered before Indent so that the end tag gets the same indentation as its start tag.
        // Each Close needs an earlier Open: a negative depth would become a huge count of blanks
        // in Indent's cast.
        --Depth;
        Indent();
        Out += "</" + name + ">";
    }
    // Escapes the value, but not the name or the attributes. The depth does not change, so a leaf
    // needs no Close.
    void Leaf(const std::string& name, const std::string& value, const std::string& attributes = std::string())
    {
        Indent();
        // An empty value gives a self-closing element, so the key is still present in the
        // document, and its attributes are kept.
        if (value.empty()) {
            Out += "<" + name + attributes + "/>";
        } else {
            Out += "<" + name + attributes + ">" + Escape(value) + "</" + name + ">";
        }
    }
    // Keys given as "key=value" pairs; a key with a "/" opens child elements.
    void Keys(std::initializer_list<std::pair<const char*, std::string>> keys)
    {
        // Pairs are written in list order; nothing is sorted or merged, so a key given twice would
        // appear twice.
        for (const auto& [key, value] : keys) {
            Leaf(key, value);
        }
    }
    // Takes places held as TRQSizeInfo, such as the results of the BuiltIn functions, turns the
    // Maximized flag into 1 or 0 and leaves the writing to the other overload.
    void Placement(const std::string& prefix, const TRQSizeInfo& place)
    {
        Placement(prefix, place.Left, place.Top, place.Width, place.Height, place.Maximized ? 1 : 0);
    }
    // Writes five leaves into the element that is open at the moment. The prefix lets one section
    // hold several places: StudyManager has both DialogLeft and ColumnsDialogLeft. An empty prefix
    // gives plain Left, Top, Width, Height and Maximized.
    void Placement(const std::string& prefix, int left, int top, int width, int height, int maximized)
    {
        Leaf(prefix + "Left", std::to_string(left));
        Leaf(prefix + "Top", std::to_string(top));
        Leaf(prefix + "Width", std::to_string(width));
        Leaf(prefix + "Height", std::to_string(height));
        Leaf(prefix + "Maximized", std::to_string(maximized));
    }
    // Public because DefaultSettingsXml sets the XML declaration here before the first element,
    // and because the three builders return it as their result.
    std::string Out;

private:
    void Indent()
    {
        // One blank separates an element from the text before it, and the depth adds one more per
        // level, so an element two levels deep follows three blanks. The first element of an empty
        // text gets none.
        if (!Out.empty()) {
            Out += ' ';
        }
        Out.append(static_cast<std::size_t>(Depth), ' ');
    }
    int Depth = 0;
};

// Starts with a blank so that results can be joined with + and handed straight to Open or Leaf. An
// empty value still writes the attribute, with nothing between its quotes.
std::string Attr(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + Escape(value) + "\"";
}

// ---- Colour maps: the widely used maps of these names at 256 points ----

using Rgb = std::vector<std::array<double, 3>>;

// Raises red, then green, then blue, each up to 1 while the earlier channels stay full. For m =
// 256 the red and green ramps have 96 entries each and blue has the remaining 64: entry 0 is
// (1/96, 0, 0), entry 95 pure red, entry 191 yellow and entry 255 white.
Rgb Hot(int m)
{
    int n1 = static_cast<int>(3.0 / 8.0 * m);
    int n2 = n1;
    Rgb map(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        double r = i < n1 ? (i + 1.0) / n1 : 1.0;
        double g = i < n1 ? 0.0 : (i < n1 + n2 ? (i - n1 + 1.0) / n2 : 1.0);
        // Blue takes whatever length the truncation of 3/8 of m left over, so the last entry
        // reaches exactly 1 for other sizes too: at m = 10 the ramps are 3, 3 and 4 entries long.
        double b = i < n1 + n2 ? 0.0 : (i - n1 - n2 + 1.0) / (m - n1 - n2);
        map[static_cast<std::size_t>(i)] = {r, g, b};
    }
    return map;
}

// Calls f once per entry with the entry's gray level and index. The gray level runs from 0 to 1
// inclusive because the divisor is m - 1, so m must be at least 2. At m = 256, entry 51 has gray
// level 0.2.
Rgb Map(int m, const std::function<std::array<double, 3>(double gray, int i)>& f)
{
    Rgb map(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        map[static_cast<std::size_t>(i)] = f(static_cast<double>(i) / (m - 1), i);
    }
    return map;
}

// Converts a hue at full saturation and full value; h goes once round the colour circle from 0 to
// 1. One channel is at 1, one at 0, and the third moves with f, the position within the sector.
// For h = 0.25, k is 1.5, which is sector 1 with f = 0.5 and gives (0.5, 1, 0).
std::array<double, 3> HsvToRgb(double h)
{
    double k = h * 6.0;
    // The remainder sends h = 1 back to sector 0, which is red, where 6 would otherwise land in
    // the default case. h must not be negative, since a negative sector matches none of the cases.
    int sector = static_cast<int>(k) % 6;
    double f = k - std::floor(k);
    switch (sector) {
    case 0:
        return {1, f, 0};
    case 1:
        return {1 - f, 1, 0};
    case 2:
        return {0, 1, f};
    case 3:
        return {0, 1 - f, 1};
    case 4:
        return {f, 0, 1};
    default:
        return {1, 0, 1 - f};
    }
}

// Slides one trapezoid u over the three channels, n entries apart. At m = 256, n is 64 and u has
// 191 values: 64 rising to 1, 63 staying at 1 and 64 falling. Blue comes first, then green, then
// red, so low entries are blue and high ones red.
Rgb Jet(int m)
{
    int n = (m + 3) / 4;
    std::vector<double> u;
    for (int i = 1; i <= n; ++i)
        u.push_back(static_cast<double>(i) / n);
    for (int i = 1; i < n; ++i)
        u.push_back(1.0);
    for (int i = n; i >= 1; --i)
        u.push_back(static_cast<double>(i) / n);
    // Centres green's trapezoid: at m = 256 the offset is 32, so green covers positions 33 to 223,
    // counted from 1. Sizes that leave a remainder of 1 when divided by 4 are moved down by one
    // position.
    int gOffset = (n + 1) / 2 - (m % 4 == 1 ? 1 : 0);
    Rgb map(static_cast<std::size_t>(m), {0, 0, 0});
    for (std::size_t k = 0; k < u.size(); ++k) {
        int g = gOffset + static_cast<int>(k) + 1;
        int r = g + n;
        int b = g - n;
        // The shifted ramps overhang the table and are cut here; without the checks the index
        // would leave the vector. At m = 256 blue would begin at position -31, so entry 0 gets its
        // 33rd value, 33/64. Red is cut at position 256, where it has fallen to 32/64.
        if (r >= 1 && r <= m)
            map[static_cast<std::size_t>(r - 1)][0] = u[k];
        if (g >= 1 && g <= m)
            map[static_cast<std::size_t>(g - 1)][1] = u[k];
        if (b >= 1 && b <= m)
            map[static_cast<std::size_t>(b - 1)][2] = u[k];
    }
    return map;
}

// Writes the map channel by channel, not colour by colour. Each channel element holds one
// two-digit hex value per entry without separators, so 256 entries give 512 characters.
void ColorMap(CXmlText& x, const std::string& name, const Rgb& map)
{
    x.Open("colormap");
    x.Leaf("colormap_type", "RGB");
    x.Leaf("colormap_name", name);
    x.Leaf("colormap_ID", name + " 1.0");
    static const char* const kChannels[3] = {"RedChannel", "GreenChannel", "BlueChannel"};
    for (int c = 0; c < 3; ++c) {
        std::string text;
        for (const auto& entry : map) {
            // Clamping keeps the value within 0 to 255 and so within two hex digits, which with
            // the terminator fill the three bytes below. Values are rounded to the nearest step:
            // the first red value of Hot, 1/96, gives 2.66, then 3, and is written as "03".
            int value = static_cast<int>(std::lround(std::clamp(entry[static_cast<std::size_t>(c)], 0.0, 1.0) * 255.0));
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02x", value);
            text += hex;
        }
        x.Leaf(kChannels[c], text);
    }
    x.Close("colormap");
}

void ColorMaps(CXmlText& x)
{
    const int m = 256;
    // Calculated once and shared: it is written as a map of its own, and the lambdas of Bone and
    // Pink read it by reference. Map calls them before it returns, so the reference never outlives
    // the table.
    Rgb hot = Hot(m);
    x.Open("colormaps");
    ColorMap(x, "Hot", hot);
    ColorMap(x, "Cool", Map(m, [](double g, int) { return std::array<double, 3>{g, 1 - g, 1}; }));
    // Uses i / m and not the gray level, which ends at 1: a hue of 1 is red again, so the first
    // and last entries would be the same colour. With m = 256 the last hue is 255/256, a red with
    // a trace of blue.
    ColorMap(x, "HSV", Map(m, [](double, int i) { return HsvToRgb(static_cast<double>(i) / m); }));
    ColorMap(x, "Jet", Jet(m));
    ColorMap(x, "Bone", Map(m, [&](double g, int i) {
                 const auto& h = hot[static_cast<std::size_t>(m - 1 - i)];
                 return std::array<double, 3>{(7 * g + h[2]) / 8, (7 * g + h[1]) / 8, (7 * g + h[0]) / 8};
             }));
    // Each channel is the gray level times a fixed factor, so the channels keep their ratio until
    // red reaches its limit at gray level 0.8, entry 204. Beyond that, green and blue go on rising
    // while red stays at 1.
    ColorMap(
        x, "Copper", Map(m, [](double g, int) {
            return std::array<double, 3>{std::min(1.0, g * 1.25), std::min(1.0, g * 0.7812), std::min(1.0, g * 0.4975)};
        }));
    // Averages two parts gray with one part Hot and takes the square root, which lightens the dark
    // end. Entry 0 gets red sqrt((0 + 1/96) / 3), about 0.059, which ColorMap writes as "0f".
    ColorMap(x, "Pink", Map(m, [&](double g, int i) {
                 const auto& h = hot[static_cast<std::size_t>(i)];
                 return std::array<double, 3>{std::sqrt((2 * g + h[0]) / 3), std::sqrt((2 * g + h[1]) / 3),
                                              std::sqrt((2 * g + h[2]) / 3)};
             }));
    // The last four maps are straight lines between two colours: Summer from (0, 0.5, 0.4) to (1,
    // 1, 0.4), Winter from (0, 0, 1) to (0, 1, 0.5), Autumn from red to yellow, and Spring from
    // (1, 0, 1) to yellow.
    ColorMap(x, "Summer", Map(m, [](double g, int) { return std::array<double, 3>{g, 0.5 + g / 2, 0.4}; }));
    ColorMap(x, "Winter", Map(m, [](double g, int) { return std::array<double, 3>{0, g, 0.5 + (1 - g) / 2}; }));
    ColorMap(x, "Autumn", Map(m, [](double g, int) { return std::array<double, 3>{1, g, 0}; }));
    ColorMap(x, "Spring", Map(m, [](double g, int) { return std::array<double, 3>{1, g, 1 - g}; }));
    x.Close("colormaps");
}

// ---- General ----

struct Preset {
    // The values are text and reach the document exactly as written in the calls, so "0.69" never
    // passes through a floating-point conversion.
    const char* contrast;
    const char* brightness;
    const char* gamma;
    const char* priority;
};

// Writes one section of presets: the caller's linear and log presets, the three fixed ones, then
// the preset and limit leaves. The order of the arguments is the order in the document.
void PresetGroup(CXmlText& x, const char* name, Preset linear, Preset log, const char* preset, const char* limit)
{
    auto one = [&](const char* element, const Preset& p) {
        x.Open(element);
        x.Keys({{"contrast", p.contrast},
                {"brightness", p.brightness},
                {"gamma", p.gamma},
                {"windowing_priority", p.priority}});
        x.Close(element);
    };
    // One constant for the higheq, medeq and loweq presets, so a change here reaches every group
    // that General writes. The priority text is spelled out because kKeep is declared further
    // down.
    const Preset eq{"0", "50", "1", "keep_contrast_brightness"};
    x.Open(name);
    one("linear_preset", linear);
    one("log_preset", log);
    one("higheq_preset", eq);
    one("medeq_preset", eq);
    one("loweq_preset", eq);
    x.Leaf("preset", preset);
    x.Leaf("image_originality_pixel_average_limit_8bit", limit);
    x.Close(name);
}

// General passes this for the linear and log presets of every group except zentam_intra_defaults,
// which uses keep_autowindowing.
constexpr const char* kKeep = "keep_contrast_brightness";

// Each group becomes an element with one auto_operation leaf per entry, in list order. The leaf
// name repeats, so position alone tells the entries apart; zentam_intra_auto_operations is the one
// group with two, noise reduction before sharpening.
void AutoOperations(CXmlText& x)
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
        {"panorama_auto_operations", {"sharpen 2"}},
        {"cephalo_auto_operations", {"sharpen UM"}},
        {"cephpa_auto_operations", {"sharpen UM"}},
        {"proj_auto_operations", {"sharpen 1"}},
        {"reco_auto_operations", {"sharpen UM 2"}},
        {"zentam_intra_auto_operations", {"noise reduction", "sharpen UM"}},
        {"cbct_pan_auto_operations", {"sharpen 2"}},
        {"cbct_scout_auto_operations", {"sharpen 2"}},
    };
    x.Open("auto_operations");
    for (const auto& [name, operations] : groups) {
        x.Open(name);
        for (const char* operation : operations) {
            x.Leaf("auto_operation", operation);
        }
        x.Close(name);
    }
    x.Close("auto_operations");
}

// (group, element, mark): A anonymised, P person name, E emptied, O sex.
struct AnonymizeTag {
    // Group and element together form the DICOM tag, and the mark picks the replacement text in
    // AnonymizeTags. A mark other than A, P or O reaches the default case there and leaves the
    // text empty.
    unsigned short group;
    unsigned short element;
    char mark;
};

// The row order is the order in the document. Nothing sorts the rows: groups 0008 and 0010 occur
// again after group 0032. A new row needs only tag and mark, since the description is looked up
// when the text is built.
const AnonymizeTag kAnonymizeTags[] = {
    {0x0008, 0x0080, 'A'}, {0x0008, 0x0081, 'A'}, {0x0008, 0x0082, 'E'}, {0x0008, 0x0090, 'P'}, {0x0008, 0x0092, 'A'},
    {0x0008, 0x0094, 'A'}, {0x0008, 0x1010, 'A'}, {0x0008, 0x1040, 'A'}, {0x0008, 0x1048, 'P'}, {0x0008, 0x1050, 'P'},
    {0x0008, 0x1060, 'P'}, {0x0008, 0x1070, 'P'}, {0x0008, 0x1120, 'E'}, {0x0010, 0x0010, 'P'}, {0x0010, 0x0020, 'A'},
    {0x0010, 0x0021, 'A'}, {0x0010, 0x1000, 'A'}, {0x0010, 0x1001, 'P'}, {0x0010, 0x1005, 'P'}, {0x0010, 0x1040, 'A'},
    {0x0010, 0x1060, 'P'}, {0x0010, 0x1090, 'A'}, {0x0010, 0x2000, 'A'}, {0x0010, 0x2110, 'A'}, {0x0010, 0x2154, 'A'},
    {0x0010, 0x21B0, 'A'}, {0x0010, 0x21F0, 'A'}, {0x0010, 0x4000, 'A'}, {0x0038, 0x0004, 'E'}, {0x0038, 0x0008, 'A'},
    {0x0038, 0x0010, 'A'}, {0x0038, 0x0011, 'A'}, {0x0038, 0x0016, 'A'}, {0x0038, 0x001A, 'E'}, {0x0038, 0x001B, 'E'},
    {0x0038, 0x001C, 'E'}, {0x0038, 0x001D, 'E'}, {0x0038, 0x001E, 'A'}, {0x0038, 0x0020, 'E'}, {0x0038, 0x0021, 'E'},
    {0x0038, 0x0030, 'E'}, {0x0038, 0x0032, 'E'}, {0x0038, 0x0040, 'A'}, {0x0038, 0x0044, 'E'}, {0x0038, 0x0050, 'A'},
    {0x0038, 0x0300, 'A'}, {0x0038, 0x0400, 'A'}, {0x0038, 0x0500, 'A'}, {0x0038, 0x4000, 'A'}, {0x0040, 0x1004, 'A'},
    {0x0040, 0x1010, 'P'}, {0x0040, 0x1400, 'A'}, {0x0040, 0x2008, 'P'}, {0x0040, 0x2009, 'A'}, {0x0040, 0x2010, 'A'},
    {0x0040, 0x2016, 'A'}, {0x0040, 0x2017, 'A'}, {0x0040, 0x2400, 'A'}, {0x0040, 0x3001, 'A'}, {0x0040, 0x4009, 'E'},
    {0x0040, 0x4025, 'E'}, {0x0040, 0x4026, 'E'}, {0x0040, 0x4027, 'E'}, {0x0040, 0x4028, 'E'}, {0x0040, 0x4029, 'E'},
    {0x0040, 0x4030, 'E'}, {0x0040, 0x4034, 'E'}, {0x0040, 0x4035, 'E'}, {0x0040, 0x4036, 'A'}, {0x0040, 0x4037, 'P'},
    {0x0040, 0xA010, 'A'}, {0x0040, 0xA027, 'A'}, {0x0040, 0xA030, 'E'}, {0x0040, 0xA032, 'E'}, {0x0040, 0xA073, 'E'},
    {0x0040, 0xA075, 'P'}, {0x0040, 0xA088, 'E'}, {0x0040, 0xA123, 'P'}, {0x3008, 0x0054, 'E'}, {0x3008, 0x0056, 'E'},
    {0x3008, 0x0250, 'E'}, {0x3008, 0x0251, 'E'}, {0x300A, 0x000B, 'A'}, {0x300E, 0x0008, 'P'}, {0x4008, 0x0100, 'E'},
    {0x4008, 0x0101, 'E'}, {0x4008, 0x0102, 'P'}, {0x4008, 0x0103, 'A'}, {0x4008, 0x0108, 'E'}, {0x4008, 0x0109, 'E'},
    {0x4008, 0x010A, 'P'}, {0x4008, 0x010B, 'A'}, {0x4008, 0x010C, 'P'}, {0x4008, 0x0111, 'E'}, {0x4008, 0x0112, 'E'},
    {0x4008, 0x0113, 'E'}, {0x4008, 0x0114, 'P'}, {0x4008, 0x0118, 'E'}, {0x4008, 0x0119, 'P'}, {0x4008, 0x011A, 'A'},
    {0x4008, 0x0300, 'A'}, {0x4008, 0x4000, 'A'}, {0x0032, 0x000A, 'A'}, {0x0032, 0x000C, 'A'}, {0x0032, 0x0012, 'A'},
    {0x0032, 0x0032, 'E'}, {0x0032, 0x0033, 'E'}, {0x0032, 0x0034, 'E'}, {0x0032, 0x0035, 'E'}, {0x0032, 0x1000, 'E'},
    {0x0032, 0x1001, 'E'}, {0x0032, 0x1010, 'E'}, {0x0032, 0x1011, 'E'}, {0x0032, 0x1020, 'A'}, {0x0032, 0x1021, 'E'},
    {0x0032, 0x1030, 'A'}, {0x0032, 0x1032, 'P'}, {0x0032, 0x1033, 'A'}, {0x0032, 0x1040, 'E'}, {0x0032, 0x1041, 'E'},
    {0x0032, 0x1050, 'E'}, {0x0032, 0x1051, 'E'}, {0x0032, 0x1055, 'A'}, {0x0032, 0x4000, 'A'}, {0x0008, 0x0050, 'A'},
    {0x0008, 0x1030, 'A'}, {0x0008, 0x103E, 'A'}, {0x0010, 0x0030, 'E'}, {0x0010, 0x0032, 'E'}, {0x0010, 0x0040, 'O'},
    {0x0010, 0x0101, 'E'}, {0x0010, 0x0102, 'E'}, {0x0010, 0x1010, 'E'}, {0x0010, 0x1020, 'E'}, {0x0010, 0x1030, 'E'},
    {0x0010, 0x1080, 'A'}, {0x0010, 0x1081, 'A'}, {0x0010, 0x2150, 'A'}, {0x0010, 0x2152, 'A'}, {0x0010, 0x2160, 'A'},
    {0x0010, 0x2180, 'A'}, {0x0010, 0x21A0, 'A'}, {0x0010, 0x21C0, 'E'}, {0x0010, 0x21D0, 'E'}, {0x0020, 0x0011, 'E'},
    {0x0020, 0x0013, 'E'},
};

// Pads to four capital digits, as in 0x0008 or 0x21B0. That makes six characters and the
// terminator, which fit the buffer because an unsigned short on the supported platforms has at
// most four hex digits.
std::string Hex4(unsigned short value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

// Turns each table row into one anonymize_tag leaf, with the replacement as its text and the tag
// numbers and description as attributes.
void AnonymizeTags(CXmlText& x)
{
    x.Open("dicom_anonymize_tags");
    x.Open("anonymize_tags");
    for (const AnonymizeTag& tag : kAnonymizeTags) {
        // Stays empty for mark E. Leaf then writes a self-closing element, so the tag is still
        // listed, but without a replacement text.
        std::string value;
        switch (tag.mark) {
        case 'A':
            value = "ANONYMIZED";
            break;
        case 'P':
            // The caret separates family name and given name in a DICOM person name, so both parts
            // get the replacement word.
            value = "ANONYMIZED^ANONYMIZED";
            break;
        case 'O':
            value = "O";
            break;
        default:
            break;
        }
        // Built just to look up the tag's name. DCMTK takes it from its data dictionary, so the
        // descriptions depend on the dictionary available when the program runs.
        DcmTag dcmTag(tag.group, tag.element);
        const char* name = dcmTag.getTagName();
        // DCMTK returns a fixed error text for a tag it does not know; comparing against it keeps
        // that text out of the document and leaves the description empty. The null test must come
        // first, because a std::string must not be built from a null pointer.
        std::string description = name && std::string(name) != DcmTag_ERROR_TagName ? name : "";
        x.Leaf("anonymize_tag", value,
               Attr("group", Hex4(tag.group)) + Attr("element", Hex4(tag.element)) + Attr("description", description));
    }
    x.Close("anonymize_tags");
    x.Close("dicom_anonymize_tags");
}

// Writes the plain keys in several runs because the preset groups, the automatic operations and
// the tag list stand between them. The quentar flag changes three values: the top and bottom
// gradient colours and image_dialog_rows.
void General(CXmlText& x, bool quentar)
{
    x.Open("General");
    x.Keys({{"clinic_name", ""},
            {"measurement_unit", "0"},
            {"show_monitor_test", "0"},
            {"show_image_folder", "1"},
            {"open_fmsintra_in_large_size", "0"},
            {"american_teeth_numbers", "0"},
            {"autosave_captured", "0"},
            {"mirror_lateral_ceph", "0"},
            {"tile_captured_intraoral", "0"},
            {"bypass_savedialogs", "0"},
            {"exposure_enabled", "1"},
            {"cb_sensitivity", "0.28"},
            {"bg_gradient_color", "1"},
            {"bg_top_color", quentar ? "0x0000001C" : "0x00000000"},
            {"bg_bottom_color", quentar ? "0x000E075A" : "0x00643107"},
            {"bg_single_color", "0x00643107"},
            {"bg_show_logo", "0"},
            {"default_height_pan", "50"},
            {"default_height_ceph", "50"},
            {"default_height_intra", "50"},
            {"default_height_exam", "50"},
            {"default_height_photo", "50"},
            {"zenta_integration_time", "300"},
            {"zenta_timeout_limit", "3"},
            {"open_pan_maximized", "0"},
            {"show_patientdialog", "1"}});
    // After the linear and the log preset come the preset leaf and the limit leaf. Here linear has
    // contrast 20 and gamma 0.69, log has contrast 80 and gamma 1, the preset leaf is 1 and the
    // limit is 200.
    PresetGroup(x, "intra_defaults", {"20", "50", "0.69", kKeep}, {"80", "50", "1", kKeep}, "1", "200");
    PresetGroup(x, "panorama_defaults", {"0", "50", "0.2", kKeep}, {"60", "50", "1", kKeep}, "0", "0");
    PresetGroup(x, "cephalo_defaults", {"0", "50", "0.2", kKeep}, {"60", "50", "1", kKeep}, "0", "0");
    PresetGroup(x, "cephalo_pa_defaults", {"0", "50", "0.2", kKeep}, {"60", "50", "1", kKeep}, "0", "0");
    x.Keys({{"language", "English"}, {"show_launch_button", "0"}, {"launch_file", ""}});
    AutoOperations(x);
    // The doubled backslashes in image_dialog_rows are C++ escapes, so the document separates the
    // names by single ones. With quentar the list has six names, otherwise seven;
    // volumetric_tomography is the one left out.
    x.Keys({{"show_patid_autogen_msg", "1"},
            {"small_sensor_binning", "2"},
            {"large_sensor_binning", "2"},
            {"battery_warning_limit", "31.26"},
            {"battery_stop_limit", "20"},
            {"max_patients_with_search", "500"},
            {"allow_duplicate_deleted_patientid", "0"},
            {"allow_thirdpartyid_editing", "1"},
            {"ignore_image_border", "automatic"},
            {"ignore_image_border_width", "3"},
            {"mode", "autoselect"},
            {"hipaa_mode", "0"},
            {"show_worklist", "1"},
            {"vozerivi_enabled", "1"},
            {"patientsearch_enabled_with_bridge", "1"},
            {"dicom_image_presentation_intent", "processing"},
            {"image_dialog_rows", quentar ? "pan\\ceph\\intra\\fms\\photo\\cbct"
                                          : "pan\\ceph\\intra\\fms\\photo\\volumetric_tomography\\cbct"}});
    AnonymizeTags(x);
    x.Keys({{"mirror_paap_ceph", "0"},
            {"sharpening_filter_index", "0"},
            {"edge_enhance_filter_index", "0"},
            {"calc_brightness_from_contrast", "1"},
            {"fms_print_image_size", "2048"},
            {"proj_series_view_mode", "stack"},
            {"proj_series_matrix_rows", "2"},
            {"proj_series_matrix_cols", "2"},
            {"reco_series_view_mode", "stack"},
            {"reco_series_matrix_rows", "2"},
            {"reco_series_matrix_cols", "2"},
            {"auto_search_fiducials", "1"},
            {"vistrel_scanner_enabled", "0"},
            {"default_exposure_kv_zenta", "-1"},
            {"default_exposure_ma_zenta", "-1"},
            {"default_exposure_kv_vistrel", "-1"},
            {"default_exposure_ma_vistrel", "-1"},
            {"slice_angle_reset_action_index", "0"}});
    PresetGroup(x, "projection_defaults", {"0", "50", "0.2", kKeep}, {"40", "50", "1", kKeep}, "0", "200");
    PresetGroup(x, "reconstruction_defaults", {"0", "50", "0.25", kKeep}, {"60", "50", "1", kKeep}, "0", "200");
    x.Keys({{"default_exposure_time_zenta", "-1"},
            {"default_exposure_time_vistrel", "-1"},
            {"logarithmic_histogram_scale", "0"},
            {"captured_panceph_to_fullscreen_view", "0"},
            {"default_exposure_kv_zentam", "-1"},
            {"default_exposure_ma_zentam", "-1"},
            {"default_exposure_time_zentam", "-1"}});
    PresetGroup(x, "zentam_intra_defaults", {"50", "50", "1", "keep_autowindowing"},
                {"63", "50", "1", "keep_autowindowing"}, "1", "200");
    x.Keys({{"morrant_devices_enabled", "0"},
            {"default_slice_thickness", "minimum"},
            {"auto_start_reco_after_fiducial_search", "0"},
            {"auto_reco_program_guid", ""}});
    PresetGroup(x, "vistrel_defaults", {"0", "50", "1", kKeep}, {"0", "50", "1", kKeep}, "0", "200");
    x.Leaf("implant_action_index", "0");
    PresetGroup(x, "cbct_pan_defaults", {"0", "50", "0.36", kKeep}, {"60", "50", "1", kKeep}, "0", "0");
    PresetGroup(x, "cbct_scout_defaults", {"0", "50", "0.2", kKeep}, {"60", "50", "1", kKeep}, "0", "0");
    x.Leaf("print_background_color", "0x00FFFFFF");
    x.Close("General");
}

void Toolbars(CXmlText& x)
{
    struct Bar {
        const char* caption;
        // The rows below are filled by position, so this order must match them: System reads as
        // visible 1, docking 3, dockPos 0, dockRow 1, then floatLeft 190, floatTop 153 and
        // floatWidth 0. The elements are written in another order, with the floating values before
        // DockPos and DockRow.
        int visible, docking, dockPos, dockRow, floatLeft, floatTop, floatWidth;
    };
    const Bar bars[] = {
        {"System", 1, 3, 0, 1, 190, 153, 0},
        {"Diagnose", 1, 3, 208, 1, 409, 124, 0},
        {"Select", 1, 1, 0, 1, 0, 89, 0},
        {"Drawing", 0, 0, 316, 2, 520, 240, 0},
        {"Measure", 0, 0, 563, 2, 520, 310, 0},
        {"ROI tools", 1, 3, 800, 1, 791, 84, 0},
        {"Orientation", 1, 1, 279, 1, 46, 280, 0},
        {"DICOM", 0, 0, 0, 1, 270, 590, 0},
        {"Image capturing", 1, 0, 0, 1, 60, 590, 0},
        {"Volumetric Tomography", 0, 0, 0, 0, 60, 523, 0},
    };
    x.Open("Toolbars");
    for (const Bar& bar : bars) {
        x.Open("Toolbar");
        x.Leaf("Caption", bar.caption);
        x.Leaf("Visible", std::to_string(bar.visible));
        x.Leaf("Docking", std::to_string(bar.docking));
        x.Leaf("FloatLeft", std::to_string(bar.floatLeft));
        x.Leaf("FloatTop", std::to_string(bar.floatTop));
        x.Leaf("FloatWidth", std::to_string(bar.floatWidth));
        x.Leaf("DockPos", std::to_string(bar.dockPos));
        x.Leaf("DockRow", std::to_string(bar.dockRow));
        x.Close("Toolbar");
    }
    x.Close("Toolbars");
}

// For sections that hold nothing but a place with the Dialog prefix, as in DialogLeft. Sections
// with further keys call Open, Placement and Close themselves.
void Dialog(CXmlText& x, const char* section, int left, int top, int width, int height, int maximized)
{
    x.Open(section);
    x.Placement("Dialog", left, top, width, height, maximized);
    x.Close(section);
}

// The callers list all the keys because the sets differ: ZoomToolbar and NameToolbar have no
// FloatWidth, and PseudoToolbar has a FloatHeight as well.
void ToolbarKeys(CXmlText& x, const std::string& name, std::initializer_list<std::pair<const char*, std::string>> keys)
{
    x.Open(name);
    x.Keys(keys);
    x.Close(name);
}

} // namespace

// Writes the sections from top to bottom and returns the text by value. The quentar flag is passed
// on to General and affects no other section.
std::string DefaultSettingsXml(bool quentar)
{
    CXmlText x;
    // Assigned directly, since Open would write an ordinary tag. This must stay ahead of the first
    // Open because it replaces whatever Out holds. As Out is no longer empty afterwards, the
    // Settings tag follows after one blank.
    x.Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    x.Open("Settings");
    x.Open("MainForm");
    // The empty prefix gives the plain keys Left to Maximized. Maximized is 1 here, with a size of
    // 640 by 480 stored beside it.
    x.Placement("", 0, 0, 640, 480, 1);
    x.Close("MainForm");
    x.Open("MainMenu");
    x.Keys({{"Docking", "3"}, {"DockPos", "0"}, {"DockRow", "0"}});
    x.Close("MainMenu");
    Toolbars(x);
    x.Open("PatientList");
    x.Placement("", 31, 450, 217, 254, 0);
    x.Close("PatientList");
    x.Open("ImageController");
    // Asks BuiltInImageControlPlace instead of repeating its numbers, so a change of that place
    // changes this document as well.
    x.Placement("", BuiltInImageControlPlace());
    x.Keys({{"LargeForm", "1"}, {"Visible", "1"}});
    x.Close("ImageController");
    x.Open("ImportDialog");
    x.Placement("Dialog", 60, 90, 548, 532, 0);
    // The doubled backslash is a C++ escape; the document gets a single one after the drive. The
    // unnumbered SortColumn and SortAscending are keys of their own beside the numbered ones.
    x.Keys({{"Directory", "C:\\"},
            {"SortColumn", "0"},
            {"SortAscending", "0"},
            {"ColumnWidth0", "240"},
            {"ColumnWidth1", "50"},
            {"ColumnWidth2", "155"},
            {"ColumnWidth3", "133"},
            {"ShowPreview", "1"},
            {"ViewStyle", "3"},
            {"SortColumn0", "0"},
            {"SortAscending0", "1"},
            {"SortColumn1", "0"},
            {"SortAscending1", "1"},
            {"SortColumn2", "0"},
            {"SortAscending2", "1"},
            {"FilterIndex", "0"}});
    x.Close("ImportDialog");
    x.Open("ImageDialog");
    x.Placement("Dialog", 59, 65, 632, 773, 0);
    // These heights do not depend on quentar: RowHeight0 to RowHeight6 are written in both cases.
    x.Keys({{"RowHeight0", "78"},
            {"RowHeight1", "75"},
            {"RowHeight2", "90"},
            {"RowHeight3", "91"},
            {"RowHeight4", "110"},
            {"RowHeight5", "137"},
            {"RowHeight6", "97"}});
    x.Close("ImageDialog");
    x.Open("PatientSearch");
    x.Placement("Dialog", 60, 90, 550, 549, 0);
    x.Keys({{"SortColumn", "4"},
            {"SortAscending", "0"},
            {"ColumnWidth0", "121"},
            {"ColumnWidth1", "141"},
            {"ColumnWidth2", "90"},
            {"ColumnWidth3", "90"},
            {"ColumnWidth4", "94"},
            {"ColumnWidth5", "133"},
            {"SearchID", "0"}});
    x.Close("PatientSearch");
    Dialog(x, "PatientEditor", 60, 90, 550, 550, 0);
    x.Open("IntraCaptureDialog");
    // The place belongs to the inner IntraCaptureForm, one level below the dialog's section and
    // without a prefix, so the Dialog helper does not fit here.
    x.Open("IntraCaptureForm");
    x.Placement("", 60, 90, 550, 550, 0);
    x.Leaf("SplitterPos", "193");
    x.Close("IntraCaptureForm");
    x.Close("IntraCaptureDialog");
    // Holds two sibling sections, TemplateEditor with its four toolbars and TemplateSelector. Both
    // have an unprefixed place, and the nesting alone keeps their equal key names apart.
    x.Open("TemplateSelectDialog");
    x.Open("TemplateEditor");
    x.Placement("", 30, 30, 1468, 1007, 0);
    ToolbarKeys(x, "EditToolbar",
                {{"Docking", "1"},
                 {"DockPos", "8"},
                 {"DockRow", "0"},
                 {"FloatLeft", "0"},
                 {"FloatTop", "0"},
                 {"FloatWidth", "0"},
                 {"Visible", "1"}});
    ToolbarKeys(x, "SlotTypeToolbar",
                {{"Docking", "1"},
                 {"DockPos", "16"},
                 {"DockRow", "1"},
                 {"FloatLeft", "0"},
                 {"FloatTop", "0"},
                 {"FloatWidth", "0"},
                 {"Visible", "1"}});
    ToolbarKeys(x, "ZoomToolbar",
                {{"Docking", "0"},
                 {"DockPos", "0"},
                 {"DockRow", "0"},
                 {"FloatLeft", "0"},
                 {"FloatTop", "0"},
                 {"Visible", "1"}});
    ToolbarKeys(x, "NameToolbar",
                {{"Docking", "1"},
                 {"DockPos", "300"},
                 {"DockRow", "1"},
                 {"FloatLeft", "331"},
                 {"FloatTop", "137"},
                 {"Visible", "1"}});
    x.Leaf("GridVisible", "1");
    x.Close("TemplateEditor");
    x.Open("TemplateSelector");
    x.Placement("", 54, 82, 543, 528, 0);
    x.Leaf("SplitterPos", "149");
    x.Close("TemplateSelector");
    x.Close("TemplateSelectDialog");
    x.Open("StatusView");
    x.Placement("", 531, 86, 202, 104, 0);
    x.Leaf("Visible", "1");
    x.Close("StatusView");
    x.Open("PseudoController");
    ToolbarKeys(x, "PseudoToolbar",
                {{"Docking", "0"},
                 {"DockPos", "-1"},
                 {"DockRow", "0"},
                 {"FloatLeft", "0"},
                 {"FloatTop", "0"},
                 {"Visible", "0"},
                 {"FloatWidth", "220"},
                 {"FloatHeight", "42"}});
    x.Close("PseudoController");
    x.Open("PrintDialog");
    // The first prefix repeats the section's name, so the key is PrintDialogLeft inside
    // PrintDialog. The second place shares the section and is told apart by its SetupDialog
    // prefix.
    x.Placement("PrintDialog", 30, 30, 740, 540, 1);
    x.Placement("SetupDialog", 200, 200, 386, 387, 0);
    x.Keys({{"ImagesToolBarDocking", "3"},
            {"ImagesToolBarDockPos", "-5"},
            {"ImagesToolBarDockRow", "0"},
            {"ImagesToolBarFloatLeft", "0"},
            {"ImagesToolBarFloatTop", "0"},
            {"ImagesToolBarVisible", "1"},
            {"ImageInformationToolBarDocking", "3"},
            {"ImageInformationToolBarDockPos", "379"},
            {"ImageInformationToolBarDockRow", "0"},
            {"ImageInformationToolBarFloatLeft", "0"},
            {"ImageInformationToolBarFloatTop", "0"},
            {"ImageInformationToolBarVisible", "1"},
            {"ToolsToolBarDocking", "1"},
            {"ToolsToolBarDockPos", "1"},
            {"ToolsToolBarDockRow", "1"},
            {"ToolsToolBarFloatLeft", "0"},
            {"ToolsToolBarFloatTop", "0"},
            {"ToolsToolBarFloatWidth", "0"},
            {"ToolsToolBarVisible", "1"}});
    x.Close("PrintDialog");
    x.Open("DICOMImportDialog");
    x.Placement("Dialog", 59, 88, 548, 527, 0);
    x.Keys({{"Directory", "C:\\"},
            {"SortColumn0", "0"},
            {"SortAscending0", "1"},
            {"SortColumn1", "0"},
            {"SortAscending1", "1"},
            {"SortColumn2", "0"},
            {"SortAscending2", "1"},
            {"ShowPreview", "1"},
            {"ViewStyle", "3"},
            {"FilterIndex", "0"}});
    x.Close("DICOMImportDialog");
    General(x, quentar);
    x.Open("print_settings");
    // Unlike the sections above, this one uses a single element name, Attribute, and carries the
    // key in the name attribute. An entry with an empty value, such as logo, becomes a
    // self-closing element that still has its name.
    const std::pair<const char*, const char*> print[] = {{"measurement_units", "Centimeters"},
                                                         {"paper_orientation", "Portrait"},
                                                         {"paper_height", "29.7"},
                                                         {"paper_width", "21"},
                                                         {"paper_type", "A4"},
                                                         {"header_left", "None"},
                                                         {"header_middle", "None"},
                                                         {"header_right", "None"},
                                                         {"footer_left", "None"},
                                                         {"footer_middle", "None"},
                                                         {"footer_right", "None"},
                                                         {"font_size", "10"},
                                                         {"font_color", "0x00000000"},
                                                         {"font_bold", "0"},
                                                         {"font_italic", "0"},
                                                         {"font_strikeout", "0"},
                                                         {"font_underline", "0"},
                                                         {"font_name", "Arial"},
                                                         {"xml_version", "1"},
                                                         {"logo", ""}};
    for (const auto& [name, value] : print) {
        x.Leaf("Attribute", value, Attr("name", name));
    }
    x.Open("scale_factors");
    // The factors are text too, so "1" and "2" are written without decimals. Their order here is
    // their order in the document.
    for (const char* factor : {"0.5", "1", "1.1", "1.3", "1.5", "2", "2.5"}) {
        x.Leaf("scale_factor", factor);
    }
    x.Close("scale_factors");
    x.Close("print_settings");
    x.Leaf("SoftwareVersion", "8.1.0.1");
    // Adds eleven maps with three channels of 512 characters each, 16896 hex digits in all.
    ColorMaps(x);
    x.Open("Navigator");
    x.Placement("", 744, 450, 174, 190, 0);
    x.Leaf("Visible", "1");
    x.Close("Navigator");
    x.Open("ExportDialog");
    x.Keys({{"DefaultDir", "C:\\"}, {"DefaultFileExtension", ".jpg"}});
    x.Close("ExportDialog");
    x.Open("StudyManager");
    x.Open("studymanager_columns");
    struct Column {
        // The fields are text and end up as attributes. For the std_tag columns, group and element
        // hold the DICOM tag as hex text. The status column has no tag and leaves both empty,
        // which still writes the two attributes.
        const char *type, *caption, *visible, *width, *group, *element;
    };
    const Column columns[] = {
        {"status", "Status", "1", "145", "", ""},
        {"std_tag", "Date", "1", "100", "0x0008", "0x0020"},
        {"std_tag", "Time", "0", "50", "0x0008", "0x0030"},
        {"std_tag", "Accession number", "0", "100", "0x0008", "0x0050"},
        {"std_tag", "Modality", "1", "60", "0x0008", "0x0060"},
        {"std_tag", "Modalities", "0", "80", "0x0008", "0x0061"},
        {"std_tag", "Description", "1", "100", "0x0008", "0x1030"},
        {"std_tag", "Instance UID", "0", "150", "0x0020", "0x000D"},
        {"std_tag", "Study ID", "0", "70", "0x0020", "0x0010"},
    };
    for (const Column& c : columns) {
        // The empty value makes each column a self-closing element whose data stands in its
        // attributes. The rows keep their table order.
        x.Leaf("column", "",
               Attr("type", c.type) + Attr("caption", c.caption) + Attr("visible", c.visible) + Attr("width", c.width) +
                   Attr("group", c.group) + Attr("element", c.element));
    }
    x.Leaf("studymanager_sortcolumn", "0");
    x.Leaf("studymanager_sortascending", "1");
    x.Close("studymanager_columns");
    // These keys belong to StudyManager itself. Moving them above the Close before them would put
    // them inside studymanager_columns.
    x.Keys({{"Movable", "0"}, {"Visible", "0"}});
    x.Placement("Dialog", 54, 490, 527, 250, 0);
    x.Keys({{"MarkerColor", "0x00FF0000"},
            {"WaitingColor", "0x0080FFFF"},
            {"CapturedColor", "0x0080FF80"},
            {"StoredColor", "0x0000E000"},
            {"KeepDefaultOnTop", "1"},
            {"FixedLeft", "54"},
            {"FixedBottom", "1180"},
            {"VerifiedColor", "0x0000A000"}});
    x.Placement("ColumnsDialog", 74, 110, 352, 243, 0);
    x.Close("StudyManager");
    x.Open("DicomPageSetup");
    x.Placement("Dialog", 624, 472, 352, 256, 0);
    x.Keys({{"ColorPrinting", "0"},
            {"NumberOfCopies", "1"},
            {"PrintPriority", ""},
            {"MediumType", ""},
            {"FilmDestination", ""},
            {"FilmSessionLabel", ""},
            {"FilmOrientation", "PORTRAIT"},
            {"FilmSizeID", "A4"},
            {"BorderDensity", ""},
            {"EmptyImageDensity", ""},
            {"DicomPageWidth", "210"},
            {"DicomPageHeight", "297"}});
    x.Close("DicomPageSetup");
    Dialog(x, "StudyEditor", 61, 93, 600, 400, 0);
    Dialog(x, "Worklist", 60, 88, 524, 481, 0);
    x.Open("DicomConfig");
    x.Keys({{"max_print_image_width", "4095"},
            {"max_print_image_height", "4095"},
            {"store_images_after_save", "0"},
            {"req_img_size_on_free_layout", "1"},
            {"show_all_storescp_messages", "0"},
            {"copy_schedprocstepdesc_to_studydesc", "0"},
            {"copy_reqprocdesc_to_studydesc", "0"}});
    x.Close("DicomConfig");
    x.Open("DicomDir");
    // The sections nest as DicomDir, DcmDirDialog, DicomDirForm and DicomdirBrowserColumns, and
    // must be closed in the reverse order. The import and export file names follow the Close of
    // DicomDirForm because they belong to DcmDirDialog.
    x.Open("DcmDirDialog");
    x.Leaf("DicomDirFileName", "");
    x.Open("DicomDirForm");
    x.Placement("", 494, 296, 545, 515, 0);
    x.Keys({{"VerticalSplitterPos", "248"}, {"HorizontalSplitterPos", "200"}});
    x.Open("DicomdirBrowserColumns");
    x.Keys({{"PatNameColumn", "150"},
            {"PatIDColumn", "100"},
            {"StudyModalitiesColumn", "100"},
            {"StudyDateColumn", "100"},
            {"StudyTimeColumn", "100"},
            {"StudyDescriptionColumn", "100"},
            {"StudyRequestingPhysicianColumn", "100"}});
    x.Close("DicomdirBrowserColumns");
    x.Close("DicomDirForm");
    x.Leaf("DicomDirImportFileName", "");
    x.Leaf("DicomDirExportFileName", "");
    x.Close("DcmDirDialog");
    x.Close("DicomDir");
    Dialog(x, "DicomVerification", 309, 583, 274, 157, 0);
    Dialog(x, "DicomInfoDialog", 424, 340, 600, 400, 0);
    x.Open("FileManager");
    x.Keys({{"default_format", ""}, {"default_dcm_format", ""}, {"burn_graphics_to_fms_images", "0"}});
    x.Close("FileManager");
    x.Open("Notifier");
    x.Placement("Dialog", 30, 499, 248, 241, 0);
    x.Leaf("Visible", "0");
    x.Close("Notifier");
    x.Open("Scout");
    {
        // The navigator's slots in their order (empty, navigator by image
        // kind, projections, slices).
        static const char* const kSlotPrefixes[8] = {"DialogEmpty",          "DialogNavigator",
                                                      "DialogNavigator_panorama", "DialogNavigator_cephalo",
                                                      "DialogNavigator_intra",    "DialogNavigator_photo",
                                                      "DialogProjection",     "DialogSlice"};
        // The index serves both as the slot number for BuiltInNavigatorPlace and as the position
        // of the prefix, so the array must keep the order of the slots. Slot 2 gives
        // DialogNavigator_panoramaLeft and its four siblings; swapping two prefixes would store
        // one slot's place under the other's name.
        for (int slot = 0; slot < 8; ++slot) {
            x.Placement(kSlotPrefixes[slot], BuiltInNavigatorPlace(slot));
        }
    }
    x.Close("Scout");
    Dialog(x, "FiducialEditor", 64, 295, 960, 445, 0);
    Dialog(x, "ZQMCalibrationDialog", 524, 340, 500, 400, 0);
    Dialog(x, "ZentaMCaptureDevSelector", 594, 478, 412, 243, 0);
    x.Open("ZentaMSettingsDialog");
    x.Keys({{"integration_mode", "fixed_time"},
            {"integration_time", "512"},
            {"capture_timeout", "3"},
            {"usb_override_enabled", "1"},
            {"use_preselected_sensors", "1"}});
    x.Placement("Dialog", 582, 141, 436, 599, 0);
    x.Keys({{"adapter_mac_address", "00-00-00-00-00-00"}, {"adapter_ip_address", "0.0.0.0"}});
    x.Close("ZentaMSettingsDialog");
    Dialog(x, "ImplantDialog", 627, 240, 346, 500, 0);
    Dialog(x, "ManualFiducialFinder", 640, 373, 320, 367, 0);
    x.Open("FormManager");
    // Each row holds the section name, the cascade position x and y, and the zoom, unpacked by
    // position in the loop: projection gets 598, 0 and 33.
    const std::tuple<const char*, int, int, int> groups[] = {
        {"panorama", 0, 0, 25}, {"projection", 598, 0, 33}, {"reconstruction", 2, 306, 100}};
    for (const auto& [name, px, py, zoom] : groups) {
        x.Open(name);
        x.Keys({{"cascade_position_x", std::to_string(px)},
                {"cascade_position_y", std::to_string(py)},
                {"zoom", std::to_string(zoom)}});
        x.Close(name);
    }
    x.Close("FormManager");
    x.Open("CaptureSettingsDialog");
    x.Placement("CBCTDialog", 515, 484, 578, 263, 0);
    x.Keys({{"viewers", ""}, {"auto_open_viewer_after_capture", "0"}, {"auto_open_viewer_guid", ""}});
    x.Close("CaptureSettingsDialog");
    x.Open("ImageViewerLauncher");
    x.Leaf("Image_viewer_launcher_last_used_guid", "");
    x.Close("ImageViewerLauncher");
    // Ends the root element opened right after the declaration; the depth is back at 0 here when
    // each section above has its Close.
    x.Close("Settings");
    return x.Out;
}

namespace {

// Leaves the Item element open after its Type and Value so that child items can be written inside
// it. The caller must close "Item" after the last child.
void OpenItem(CXmlText& x, int type, const std::string& value)
{
    x.Open("Item");
    x.Leaf("Type", std::to_string(type));
    x.Leaf("Value", value);
}

// For entries without children. A separator is passed as type 1 with an empty value, which gives a
// self-closing Value element.
void Item(CXmlText& x, int type, const std::string& value)
{
    OpenItem(x, type, value);
    x.Close("Item");
}

// Writes an item with a flat list of children and closes it. A "-" becomes a type 1 item with an
// empty value, and any other text becomes the value of a type 0 item. Menus with deeper levels or
// other child types use OpenItem and Item instead, as File and View do.
void SubMenu(CXmlText& x, int type, const std::string& caption, const std::vector<std::string>& items)
{
    OpenItem(x, type, caption);
    for (const std::string& item : items) {
        if (item == "-") {
            Item(x, 1, "");
        } else {
            Item(x, 0, item);
        }
    }
    x.Close("Item");
}

} // namespace

// Writes no XML declaration, so the text begins directly with the MainMenu tag. The top-level
// menus have type 2, except Window, which has type 3. Menus opened with OpenItem need their own
// Close; those written by SubMenu are already complete.
std::string DefaultMenuXml()
{
    CXmlText x;
    x.Open("MainMenu");
    OpenItem(x, 2, "File");
    Item(x, 0, "ActionOpenImage");
    Item(x, 0, "ActionPrint");
    Item(x, 1, "");
    // A type 4 item: its value is neither a separator nor an action name, and no children are
    // written for it here.
    Item(x, 4, "Languages");
    Item(x, 1, "");
    Item(x, 0, "ActionExit");
    x.Close("Item");
    SubMenu(x, 2, "Patient", {"ActionOpenPatient", "ActionPatientInfo"});
    OpenItem(x, 2, "Image");
    Item(x, 0, "ActionUndo");
    Item(x, 1, "");
    Item(x, 0, "ActionEditImageInfo");
    Item(x, 0, "ActionEditImageNotes");
    Item(x, 1, "");
    // Called while the Image item is still open, so this submenu becomes its child. SubMenu closes
    // its own item, and the Close that follows ends Image.
    SubMenu(x, 2, "Copy To Clipboard", {"ActionCopyToClipboard_View", "ActionCopyToClipboard_Image"});
    x.Close("Item");
    OpenItem(x, 2, "View");
    // DefaultToolbarXml lists the same nine entries in the same order under
    // ActionToggleGraphicsMenu. They are separate literals, so a change here must be repeated
    // there to keep the two alike.
    SubMenu(x, 2, "Show/hide graphics",
            {"ActionToggleDrawings", "ActionToggleMeasurements", "ActionToggleImplants", "ActionToggleMarkers",
             "ActionTogglePseudoColor", "ActionToggleRois", "-", "ActionShowAllGraphics", "ActionHideAllGraphics"});
    Item(x, 0, "ActionToggleImageController");
    Item(x, 0, "ActionToggleNavigator");
    Item(x, 1, "");
    Item(x, 0, "ActionSetStackView");
    // The one entry with an action name as its value whose type is 6 and not 0.
    Item(x, 6, "ActionSetMatrixView");
    Item(x, 0, "ActionShowCubeView");
    x.Close("Item");
    OpenItem(x, 2, "Diagnose");
    Item(x, 0, "ActionPointTool");
    Item(x, 0, "ActionZoomTool");
    Item(x, 0, "ActionPanTool");
    Item(x, 1, "");
    Item(x, 0, "ActionFilterMedian");
    SubMenu(x, 2, "Sharpening",
            {"ActionFilterSharpening5x5", "ActionFilterSharpening7x7", "ActionFilterSharpening9x9",
             "ActionFilterSharpening11x11", "ActionFilterUnsharpMasking", "ActionFilterUnsharpMasking2",
             "ActionFilterUnsharpMasking3"});
    Item(x, 1, "");
    Item(x, 0, "ActionRestoreOriginal");
    x.Close("Item");
    SubMenu(x, 2, "Graphics", {"ActionOLGDeleteSelected", "ActionOLGDeleteAll"});
    SubMenu(x, 2, "Measure", {"ActionOLGMultiLineMeasureTool"});
    SubMenu(x, 3, "Window",
            {"ActionCascadeWindows", "ActionTileWindows", "ActionCloseWindows", "ActionMinimizeWindows"});
    SubMenu(x, 2, "Help", {"ActionShowAboutBox"});
    x.Close("MainMenu");
    return x.Out;
}

// Describes a single toolbar, System, again without an XML declaration. The order of the calls is
// the order of the buttons.
std::string DefaultToolbarXml()
{
    CXmlText x;
    x.Open("Toolbars");
    x.Open("Toolbar");
    x.Leaf("Caption", "System");
    // Writes a complete Button with its two leaves. The buttons of style 5 and 6 are written out
    // by hand because their extra leaves have to stand inside the Button element, which this
    // lambda already closes.
    auto button = [&](const char* action, int style) {
        x.Open("Button");
        x.Leaf("ActionName", action);
        x.Leaf("Style", std::to_string(style));
        x.Close("Button");
    };
    button("ActionOpenPatient", 0);
    button("ActionOpenImage", 0);
    button("ActionPrint", 0);
    button("ActionToggleImageController", 0);
    x.Open("Button");
    x.Leaf("ActionName", "ActionToggleGraphicsMenu");
    x.Leaf("Style", "5");
    // Each Item here holds its text directly, and "-" is written as it stands, whereas SubMenu
    // turns it into a type 1 item.
    for (const char* item :
         {"ActionToggleDrawings", "ActionToggleMeasurements", "ActionToggleImplants", "ActionToggleMarkers",
          "ActionTogglePseudoColor", "ActionToggleRois", "-", "ActionShowAllGraphics", "ActionHideAllGraphics"}) {
        x.Leaf("Item", item);
    }
    x.Close("Button");
    button("ActionFitToView", 0);
    button("ActionPointTool", 0);
    button("ActionZoomTool", 0);
    button("ActionPanTool", 0);
    button("ActionOLGMultiLineMeasureTool", 0);
    button("ActionOLGDeleteSelected", 0);
    button("ActionFilterMedian", 0);
    x.Open("Button");
    x.Leaf("ActionName", "ActionFilterSharpening");
    x.Leaf("Style", "6");
    // Names a second action beside the button's own; this is the one button with such a leaf.
    x.Leaf("ListActionName", "ActionFilterAndChangeSharpening");
    x.Close("Button");
    button("ActionUndo", 0);
    button("ActionRestoreOriginal", 0);
    button("ActionToggleImageGroupViewMode", 0);
    x.Close("Toolbar");
    x.Close("Toolbars");
    return x.Out;
}
