#include "coretal/EditionMarker.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string_view>

#ifndef QL_BRAND_MARKER
#define QL_BRAND_MARKER "I-AM-QUENTAR"
#endif
#ifndef QL_EDITION_MARKER
#define QL_EDITION_MARKER "I-AM-LITE"
#endif

namespace {
std::mutex g_mutex;
std::map<int, std::optional<std::string>> g_overrides;
// Whether any override is set: the markers are read for every UID made (a
// start makes one for each series it reads, on several threads), and
// without overrides they are read without taking the lock.
std::atomic<bool> g_anyOverride{false};

std::string Load(int id)
{
    try {
        return platform::LoadStringResource(id);
    } catch (...) {
        return std::string();
    }
}
}  // namespace

namespace platform {
std::string LoadStringResource(int id)
{
    if (g_anyOverride.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(g_mutex);
        auto it = g_overrides.find(id);
        if (it != g_overrides.end())
            return it->second ? *it->second : std::string();
    }
    switch (id) {
    case kBrandMarkerId: return QL_BRAND_MARKER;
    case kEditionMarkerId: return QL_EDITION_MARKER;
    default: return std::string();
    }
}

void OverrideStringResource(int id, std::optional<std::string> text)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_overrides[id] = std::move(text);
    g_anyOverride.store(true, std::memory_order_release);
}

void ClearStringResourceOverrides()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_overrides.clear();
    g_anyOverride.store(false, std::memory_order_release);
}
}  // namespace platform

std::string LoadEditionMarker() { return Load(kBrandMarkerId); }
bool IsQuentarVariant()
{
    // Without overrides, the built-in marker: the check runs for every UID
    // made (a start makes one for each series it reads).
    if (!g_anyOverride.load(std::memory_order_acquire)) {
        static const bool builtIn = std::string_view(QL_BRAND_MARKER) == "I-AM-QUENTAR";
        return builtIn;
    }
    return LoadEditionMarker() == "I-AM-QUENTAR";
}
bool IsLiteEdition() { return Load(kEditionMarkerId) == "I-AM-LITE"; }
