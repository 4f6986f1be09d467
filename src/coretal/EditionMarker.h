#pragma once
// Brand and edition of this build. The markers are constants fixed when the
// program is built (string IDs 5001 and 5002 of the workstation's string
// table); tests may replace or remove them.

#include <optional>
#include <string>

constexpr int kBrandMarkerId = 5001;
constexpr int kEditionMarkerId = 5002;

// The text of marker 5001 (empty when missing).
std::string LoadEditionMarker();
// True when marker 5001 is exactly "I-AM-QUENTAR".
bool IsQuentarVariant();
// True when marker 5002 is exactly "I-AM-LITE".
bool IsLiteEdition();

namespace platform {
// The built-in string of that ID, empty when the build has none.
std::string LoadStringResource(int id);
// Replaces the string of an ID (std::nullopt: as if missing) for tests.
void OverrideStringResource(int id, std::optional<std::string> text);
// Drops every replacement.
void ClearStringResourceOverrides();
}  // namespace platform
