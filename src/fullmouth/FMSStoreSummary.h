#pragma once
// The lines the full-mouth series window shows after storing its images:
// each message translated first, then its count put in place of its "%d"
// (the text is never used as a format), lines joined with CR LF and the
// result trimmed; a line only where its count is above 0.

#include <functional>
#include <string>

#include "coretal/CountText.h"

using TRQTranslate = std::function<std::string(const std::string&)>;


// After storing: sent, already stored, read-only and failed counts.
std::string FMSStoreSummary(int stored, int alreadyStored, int readOnly, int failed, const TRQTranslate& translate);
// Nothing to store: all were stored already, or the already-stored and
// read-only lines.
std::string FMSNothingToStoreText(int imageCount, int alreadyStored, int readOnly, const TRQTranslate& translate);
