#pragma once
// Splits an image into single-sample grey images, one per channel, and settles
// the bit depth a channel writer declares.

#include <list>

#include "coretal/SafePtr.h"

class CImage;

// Empties the list, then fills it with one grey image per channel of the
// source's first frame (or one copy for a grey image whose samples already have
// the width its bits need); bitDepth receives the bits to declare.
void SplitImageChannels(CImage* source, std::list<CSafePtr<CImage>>& channels, unsigned& bitDepth);
