#pragma once
#include <cstdint>

// Constant descriptor of a module that throws; copied into every exception.
struct sModuleDesc
{
    std::uint32_t Id = 0;
    const char* Name = nullptr;
    const char* Source = nullptr;
};
