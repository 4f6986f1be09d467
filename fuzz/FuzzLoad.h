#pragma once
// The loaders take file names: each input is written to a private file and
// handed to the loader and the info loader. Errors of the loaders are
// exceptions; anything else (a crash, an over-read) is a finding. Every byte
// of every loaded frame is read, so that a buffer short by a few bytes shows.

#include <cstddef>
#include <cstdint>

#include "d32/LoaderFuzz.h"

namespace fuzz {

template <typename Load, typename Info>
void Run(const char* extension, const std::uint8_t* data, std::size_t size, Load load, Info info)
{
    loaderfuzz::Run(extension, data, size, load, info);
}

} // namespace fuzz
