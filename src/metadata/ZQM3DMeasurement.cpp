/*
 * Loads and stores the 3D measurements of an image series as a measurements_3d element below the
 * series node. Small text helpers read and write single child elements; the position functions
 * combine them, and Get3DMeasurements and Set3DMeasurements combine those for whole measurements.
 * Both directions use the same element names, so a name has to be changed on both sides. Reading
 * is strict about the guid, the label and the positions, and lenient about colours, font and
 * flags, which fall back to defaults.
 */
#include "metadata/ZQM3DMeasurement.h"

#include <cstdio>

#include "image/Guid.h"
#include "image/XmlChildren.h"
#include "settings/ValueConversions.h"

namespace {

// A missing node, a missing child and a child without text all come back as an empty string. The
// readers below cannot tell these cases apart, and each one settles what empty text means for its
// own value.
std::string ChildText(const tXmlTreeNodePtr& node, const char* name)
{
    if (!node.Get()) {
        return std::string();
    }
    tXmlTreeNodePtr child = node->GetChild(name);
    return child.Get() ? child->GetValue() : std::string();
}

bool ReadMeasurementInt(const tXmlTreeNodePtr& node, const char* name, int& value)
{
    return TryParseInt(ChildText(node, name), value);
}

// Sets value to 0.0 on failure, so the caller never keeps an older number after an unreadable
// text.
bool ReadMeasurementReal(const tXmlTreeNodePtr& node, const char* name, double& value)
{
    if (TryStrToFloatAnySeparator(ChildText(node, name), value, 0.0)) {
        return true;
    }
    value = 0.0;
    return false;
}

// True unless the trimmed text is exactly "0".
bool ReadAlignFlag(const tXmlTreeNodePtr& node, const char* name)
{
    // A missing element yields empty text, which is not "0", so alignment defaults to true.
    // ReadFlag gives false for the same absence.
    return TrimText(ChildText(node, name)) != "0";
}

// True only for the trimmed text "1".
bool ReadFlag(const tXmlTreeNodePtr& node, const char* name)
{
    return TrimText(ChildText(node, name)) == "1";
}

// WriteInt, WriteReal and WriteFlag convert their value and end here, so finding or adding the
// child happens in one place.
void WriteText(const tXmlTreeNodePtr& node, const char* name, const std::string& text)
{
    GetOrAddElementChild(node, name)->SetText(text);
}

void WriteInt(const tXmlTreeNodePtr& node, const char* name, int value)
{
    WriteText(node, name, std::to_string(value));
}

void WriteReal(const tXmlTreeNodePtr& node, const char* name, double value)
{
    WriteText(node, name, FloatToPlainStr(value, -1, false));
}

void WriteFlag(const tXmlTreeNodePtr& node, const char* name, bool value)
{
    WriteText(node, name, value ? "1" : "0");
}

}  // namespace

TZQM3DMeasurement::TZQM3DMeasurement() { Reset(); }

// Puts every field back to its default and takes the Guid from a newly constructed CGuid. The
// constructor relies on this, so a measurement being loaded already holds the default font and
// colours before any XML is read.
void TZQM3DMeasurement::Reset()
{
    Guid = CGuid().GetString();
    Length = 0.0;
    LengthPos = TZQM3DMeasurementLengthPos();
    SliceStartPos = TZQM3DMeasurementSlicePos();
    SliceEndPos = TZQM3DMeasurementSlicePos();
    NavStartPos = TZQM3DMeasurementNavPos();
    NavEndPos = TZQM3DMeasurementNavPos();
    UserAdjustedStart = false;
    UserAdjustedEnd = false;
    Color = kZQM3DMeasurementDefaultColor;
    TextColor = kZQM3DMeasurementDefaultColor;
    Font = TZQM3DMeasurementFont();
    Active = false;
}

// Parses a decimal or hexadecimal number with optional leading spaces and sign. "$FF", "xFF" and
// "0xFF" all give 255, and "-0x10" gives -16. Trailing characters, even a space, make it fail, and
// value is written only on success.
bool TryParseZQMInt64(const std::string& text, std::int64_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Refuses empty text as well as a lone sign or prefix such as "-" or "0x", which have no
    // digits to follow.
    if (i >= text.size()) {
        return false;
    }
    std::uint64_t number = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return false;
        }
        if (hex) {
            // Sixteen digits hold every 64-bit pattern; a leading run of zeros is free.
            if (number != 0 || digit != 0) {
                ++digits;
            }
            if (digits > 16) {
                return false;
            }
            number = number * 16 + digit;
        } else {
            // Tested before multiplying, because an unsigned overflow would wrap round silently
            // and could slip past the range check below.
            if (number > (UINT64_MAX - digit) / 10) {
                return false;
            }
            number = number * 10 + digit;
            // The negative range reaches one further than the positive: 9223372036854775808 is
            // refused, but the same digits after a minus sign are accepted as the smallest 64-bit
            // value.
            if (number > (negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX))) {
                return false;
            }
        }
    }
    // Hexadecimal texts are bit patterns: 16 digits may name a negative value.
    const std::int64_t signedNumber = static_cast<std::int64_t>(number);
    // The negation is done on the unsigned number, where wrapping is defined, so the smallest
    // value causes no signed overflow.
    value = negative ? static_cast<std::int64_t>(0 - number) : signedNumber;
    return true;
}

// Writes at least eight hexadecimal digits, so 255 becomes "0x000000FF". A negative colour is
// widened to 64 bits and takes sixteen digits; with the prefix and the terminator that is 19
// characters, which fits the buffer.
std::string ZQMColorToText(TZQMColor color)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%08llX",
                  static_cast<unsigned long long>(static_cast<std::int64_t>(color)));
    return buffer;
}

// Returns the default colour when the node or child is missing or the text is no number, so a bad
// colour does not cause a measurement to be rejected.
TZQMColor Get3DMeasurementColor(const std::string& name, tXmlTreeNodePtr node)
{
    std::int64_t value = 0;
    if (!node.Get() || !TryParseZQMInt64(TrimText(ChildText(node, name.c_str())), value)) {
        return kZQM3DMeasurementDefaultColor;
    }
    // Keeps the low 32 bits only, which undoes the widening in ZQMColorToText: sixteen F digits
    // are read as -1 and reduced to 0xFFFFFFFF.
    return static_cast<TZQMColor>(static_cast<std::uint32_t>(value & 0xFFFFFFFF));
}

bool Get3DMeasurementSlicePos(tXmlTreeNodePtr node, TZQM3DMeasurementSlicePos& pos)
{
    if (!node.Get()) {
        return false;
    }
    // All seven numbers are required. The chain stops at the first failure, so after false pos may
    // be partly filled and should not be used.
    return ReadMeasurementInt(node, "slice_index", pos.SliceIndex) && ReadMeasurementInt(node, "current_pos_x", pos.CurrentPos.X) &&
           ReadMeasurementInt(node, "current_pos_y", pos.CurrentPos.Y) &&
           ReadMeasurementInt(node, "inner_limit_pos_x", pos.InnerLimitPos.X) &&
           ReadMeasurementInt(node, "inner_limit_pos_y", pos.InnerLimitPos.Y) &&
           ReadMeasurementInt(node, "outer_limit_pos_x", pos.OuterLimitPos.X) &&
           ReadMeasurementInt(node, "outer_limit_pos_y", pos.OuterLimitPos.Y);
}

bool Get3DMeasurementNavPos(tXmlTreeNodePtr node, TZQM3DMeasurementNavPos& pos)
{
    if (!node.Get()) {
        return false;
    }
    // The chain may stop before the X coordinate, which then keeps its previous value, while Y and
    // Z are read in any case.
    const bool read = ReadMeasurementInt(node, "pos_x", pos.Pos.X) && ReadMeasurementInt(node, "pos_y", pos.Pos.Y) &&
                      ReadMeasurementReal(node, "nav_3dcoord_x", pos.Coord.X);
    // Y and Z do not decide; unreadable ones are 0.
    ReadMeasurementReal(node, "nav_3dcoord_y", pos.Coord.Y);
    ReadMeasurementReal(node, "nav_3dcoord_z", pos.Coord.Z);
    return read;
}

void Set3DMeasurementSlicePos(tXmlTreeNodePtr node, const TZQM3DMeasurementSlicePos& pos)
{
    if (!node.Get()) {
        return;
    }
    WriteInt(node, "slice_index", pos.SliceIndex);
    WriteInt(node, "current_pos_x", pos.CurrentPos.X);
    WriteInt(node, "current_pos_y", pos.CurrentPos.Y);
    WriteInt(node, "inner_limit_pos_x", pos.InnerLimitPos.X);
    WriteInt(node, "inner_limit_pos_y", pos.InnerLimitPos.Y);
    WriteInt(node, "outer_limit_pos_x", pos.OuterLimitPos.X);
    WriteInt(node, "outer_limit_pos_y", pos.OuterLimitPos.Y);
}

void Set3DMeasurementNavPos(tXmlTreeNodePtr node, const TZQM3DMeasurementNavPos& pos)
{
    if (!node.Get()) {
        return;
    }
    WriteInt(node, "pos_x", pos.Pos.X);
    WriteInt(node, "pos_y", pos.Pos.Y);
    WriteReal(node, "nav_3dcoord_x", pos.Coord.X);
    WriteReal(node, "nav_3dcoord_y", pos.Coord.Y);
    WriteReal(node, "nav_3dcoord_z", pos.Coord.Z);
}

// Returns false when at least one measurement was dropped; the readable ones are still delivered.
// A series without a measurements_3d element is a success with an empty list.
bool Get3DMeasurements(const tXmlTreeNodePtr& seriesXml, TZQM3DMeasurementVector& measurements,
                       std::string& scoutImageGuid)
{
    // Both outputs are cleared before the early returns, so results of an earlier call cannot
    // remain.
    measurements.clear();
    scoutImageGuid.clear();
    bool result = true;
    if (!seriesXml.Get()) {
        return result;
    }
    tXmlTreeNodePtr set = seriesXml->GetChild("measurements_3d", 0);
    if (!set.Get()) {
        return result;
    }
    scoutImageGuid = TrimText(ChildText(set, "scout_image_guid"));
    for (const tXmlTreeNodePtr& element : set->GetMatchingChildren("measurement_3d")) {
        TZQM3DMeasurement m;
        // Replaces the Guid set by the constructor. A missing element therefore leaves it empty,
        // and the measurement is rejected below instead of getting a new identity.
        m.Guid = TrimText(ChildText(element, "guid"));
        const bool label = ReadMeasurementReal(element, "length", m.Length) &&
                           ReadMeasurementInt(element, "length_pos_x", m.LengthPos.Pos.X) &&
                           ReadMeasurementInt(element, "length_pos_y", m.LengthPos.Pos.Y);
        m.LengthPos.AlignLeft = ReadAlignFlag(element, "length_pos_align_left");
        m.LengthPos.AlignTop = ReadAlignFlag(element, "length_pos_align_top");
        const bool slices = Get3DMeasurementSlicePos(element->GetChild("slice_start_pos"), m.SliceStartPos) &&
                            Get3DMeasurementSlicePos(element->GetChild("slice_end_pos"), m.SliceEndPos);
        const bool navigator = Get3DMeasurementNavPos(element->GetChild("nav_start_pos"), m.NavStartPos) &&
                               Get3DMeasurementNavPos(element->GetChild("nav_end_pos"), m.NavEndPos);
        m.UserAdjustedStart = ReadFlag(element, "user_adjusted_start");
        m.UserAdjustedEnd = ReadFlag(element, "user_adjusted_end");
        m.Color = Get3DMeasurementColor("color", element);
        m.TextColor = Get3DMeasurementColor("text_color", element);
        const std::string fontName = TrimText(ChildText(element, "text_font"));
        if (!fontName.empty()) {
            m.Font.Name = fontName;
        }
        // Parsed into a local variable so that the default font size stays when the text is
        // unreadable.
        int size = 0;
        if (TryParseInt(TrimText(ChildText(element, "text_size")), size)) {
            m.Font.Size = size;
        }
        m.Font.Bold = ReadFlag(element, "text_bold");
        m.Font.Italic = ReadFlag(element, "text_italic");
        // Active is not part of the stored data, so a loaded measurement starts out inactive.
        m.Active = false;
        // One bad element does not end the loop: if the second of three has no guid, the first and
        // third are returned and the result is false.
        if (!m.Guid.empty() && label && slices && navigator) {
            measurements.push_back(m);
        } else {
            result = false;
        }
    }
    return result;
}

// Replaces the stored measurements with the given list. Each Guid should be filled, since
// Get3DMeasurements drops a measurement without one.
void Set3DMeasurements(const tXmlTreeNodePtr& seriesXml, std::string scoutImageGuid,
                       TZQM3DMeasurementVector measurements)
{
    if (!seriesXml.Get()) {
        return;
    }
    // Removal comes before the test for an empty list, so passing no measurements deletes the
    // stored element, and the scout image guid is not written either.
    RemoveChildBySpecifier(seriesXml, "measurements_3d", 0);
    if (measurements.empty()) {
        return;
    }
    // Always a new last child: a second element of a hand-edited file stays as it is.
    tXmlTreeNodePtr set = seriesXml->GetChildAt(seriesXml->AppendChild("measurements_3d", false));
    WriteText(set, "scout_image_guid", scoutImageGuid);
    for (const TZQM3DMeasurement& m : measurements) {
        // Each measurement gets its own detached node, which is filled completely before it is
        // attached to the set.
        tXmlTreeNodePtr element(new CXmlTreeNode("measurement_3d"));
        WriteText(element, "guid", m.Guid);
        WriteReal(element, "length", m.Length);
        WriteInt(element, "length_pos_x", m.LengthPos.Pos.X);
        WriteInt(element, "length_pos_y", m.LengthPos.Pos.Y);
        WriteFlag(element, "length_pos_align_left", m.LengthPos.AlignLeft);
        WriteFlag(element, "length_pos_align_top", m.LengthPos.AlignTop);
        Set3DMeasurementSlicePos(GetOrAddElementChild(element, "slice_start_pos"), m.SliceStartPos);
        Set3DMeasurementSlicePos(GetOrAddElementChild(element, "slice_end_pos"), m.SliceEndPos);
        Set3DMeasurementNavPos(GetOrAddElementChild(element, "nav_start_pos"), m.NavStartPos);
        Set3DMeasurementNavPos(GetOrAddElementChild(element, "nav_end_pos"), m.NavEndPos);
        WriteFlag(element, "user_adjusted_start", m.UserAdjustedStart);
        WriteFlag(element, "user_adjusted_end", m.UserAdjustedEnd);
        WriteText(element, "color", ZQMColorToText(m.Color));
        WriteText(element, "text_color", ZQMColorToText(m.TextColor));
        WriteText(element, "text_font", m.Font.Name);
        WriteInt(element, "text_size", m.Font.Size);
        WriteFlag(element, "text_bold", m.Font.Bold);
        WriteFlag(element, "text_italic", m.Font.Italic);
        set->SetModified(true);
        set->AppendNode(element);
    }
}
