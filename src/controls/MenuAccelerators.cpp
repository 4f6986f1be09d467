/*
 * Rewrites the captions of a menu tree depth first, giving each level a fresh table of taken
 * characters. The table passes from entry to entry, so the order of the entries decides who gets a
 * letter.
 */
#include "controls/MenuAccelerators.h"

std::string EscapeMenuAmpersands(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '&') {
            result += '&';
        }
        result += c;
    }
    return result;
}

namespace {

bool Qualifies(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string AddMenuAccelerator(const std::string& plainCaption, TRQAcceleratorTable& table)
{
    for (std::size_t i = 0; i < plainCaption.size(); ++i) {
        const auto c = static_cast<unsigned char>(plainCaption[i]);
        if (Qualifies(c) && !table[c]) {
            table[c] = true;
            // The halves are escaped separately so that the inserted mark stays single: with A
            // taken, "A&B" becomes "A&&&B".
            return EscapeMenuAmpersands(plainCaption.substr(0, i)) + "&" +
                   EscapeMenuAmpersands(plainCaption.substr(i));
        }
    }
    return EscapeMenuAmpersands(plainCaption);
}

void GenerateShortCuts(std::vector<TRQMenuCaptionNode>& level)
{
    TRQAcceleratorTable table{};
    for (TRQMenuCaptionNode& node : level) {
        if (node.Separator) {
            // A separator keeps its text unescaped and takes no character from the table.
            node.Caption = node.PlainCaption;
            continue;
        }
        node.Caption = AddMenuAccelerator(node.PlainCaption, table);
        if (!node.Children.empty()) {
            GenerateShortCuts(node.Children);
        }
    }
}

bool LanguageWithoutAccelerators(std::uint16_t languageId)
{
    const unsigned primary = languageId & 0x3FFu;
    return primary == 4 || primary == 17 || primary == 18 || primary == 25 || languageId == 0x7C04;
}
