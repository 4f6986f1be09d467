#pragma once
// The image XML of an exported image file read whole, for the baselines of
// the scan rows.

#include <cstddef>
#include <string_view>

namespace qlbench {

// The XML text of an exported image read whole: from its root's opening tag
// to the end of its closing tag (the text follows the header and the
// pixels, which hold neither); empty when there is none.
inline std::string_view ExportedImageXml(const char* data, std::size_t size)
{
    const std::string_view bytes(data, size);
    constexpr std::string_view open = "<image", close = "</image>";
    const std::size_t first = bytes.find(open);
    const std::size_t last = bytes.rfind(close);
    if (first == std::string_view::npos || last == std::string_view::npos || last < first)
        return std::string_view();
    return bytes.substr(first, last + close.size() - first);
}

}  // namespace qlbench
