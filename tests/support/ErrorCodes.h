#pragma once
// Exceptions of the base library's family as one comparable number: the
// module in the high half, the error number in the low half.

#include <cstdint>
#include <string>

namespace testsupport {

// The module and error number of the exception of class E that the call
// throws (its message into *message when given); 0 when it throws none.
template <typename E, typename Call> std::uint64_t ErrorOf(Call call, std::string* message = nullptr)
{
    try {
        call();
    } catch (E& e) {
        if (message) *message = e.GetMessage();
        return (static_cast<std::uint64_t>(e.ModuleId) << 32) | e.ErrorNumber;
    }
    return 0;
}

inline std::uint64_t Err(std::uint32_t module, std::uint32_t number)
{
    return (static_cast<std::uint64_t>(module) << 32) | number;
}

} // namespace testsupport
