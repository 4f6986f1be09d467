#pragma once
// Whether a name comes twice among the tag attributes of one element, asked
// name by name as they are read: the quick scanner asks it of every start
// tag, the packed form of every record it packs. A few names are compared
// with each other directly; from the ninth on they go through a set of those
// seen, so that an element of many tag attributes (a file may carry one of
// hundreds of thousands) costs a time that follows their count, not its
// square.

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>

#include "coretal/SameBytes.h"

class CXmlRepeatedNames
{
public:
    // Forgets the names of the element before (the set keeps its room).
    void Clear()
    {
        if (m_Count > kFew)
            m_Seen.clear();
        m_Count = 0;
    }
    // False when the name was added before since the last Clear. The name's
    // bytes must stay where they are until then.
    bool Add(std::string_view name)
    {
        if (m_Count < kFew) [[likely]] {
            for (std::size_t i = 0; i < m_Count; ++i)
                if (m_Few[i].size() == name.size() && SameBytes(m_Few[i].data(), name.data(), name.size()))
                    return false;
            m_Few[m_Count++] = name;
            return true;
        }
        if (m_Count == kFew)
            m_Seen.insert(m_Few.begin(), m_Few.end());
        ++m_Count;
        return m_Seen.insert(name).second;
    }

private:
    // Names compared with each other directly.
    static constexpr std::size_t kFew = 8;
    std::array<std::string_view, kFew> m_Few{};
    std::size_t m_Count = 0;
    std::unordered_set<std::string_view> m_Seen;
};
