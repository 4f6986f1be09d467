// The icons the slice matrix draws over its cells: the bookmark, the hour
// glass of an image being captured and the lock of a locked slice angle.
// The pictures are in the library's resources; the colour of their top-left
// pixel is transparent.
#pragma once

#include <QImage>

#include "view/ImageInfoOverlay.h"

inline constexpr const char* ZQMBookmarkImage = "BOOKMARK_IMAGE";
inline constexpr const char* ZQMHourGlassImage = "HOURGLASS_IMAGE_MEDIUM";
inline constexpr const char* ZQMLockImage = "LOCK_IMAGE_2";

// The picture with its mask applied (ARGB32); null for an unknown name.
QImage ZQMLoadArtwork(const char* name);
// The picture as a one-icon list for an information overlay.
TRQIconList ZQMArtworkIconList(const char* name);
