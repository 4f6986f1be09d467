#pragma once
// The grey levels a grey picture of more than 8 bits shows on the display,
// for the small copies of it (thumbnails, previews) that are drawn through
// a byte table.

#include <vector>

#include "coretal/SafePtr.h"

class CImage;

// One byte a 16-bit sample value: the image's grey-level chain (base
// operation, window, gamma) as its view settings give it, the display's
// defaults where it holds none, and its inversion. Empty for a colour image,
// one of 8 bits, or when no table could be made.
std::vector<unsigned char> DisplayGreyBytes(const CSafePtr<CImage>& image);
