#pragma once
// The two texts of an error record for logs and the error dialog.

#include "settings/RQError.h"

#include <string>

// Writes the record's message text and detail text (both emptied first):
// messages and other exceptions give the message and, when any of component,
// function and details is set, "Component: ...\r\nFunction: ...\r\nDetails: ...";
// base-library exceptions give the message with module and error ID and the
// description stack below the newest entry; database exceptions their four
// texts. An unknown kind gives two empty texts.
void GetErrorTexts(const TRQError& error, std::string& message, std::string& details);

// "<decimal> (0x<eight upper-case hexadecimal digits>)".
std::string DecimalAndHexText(std::uint32_t value);

// The detail blocks of a base-library exception: every description but the
// newest, from the second-newest back to the oldest, each ending in a line of
// 35 hyphens; lines end in lineEnd.
std::string DescriptionStackText(const eExcptAnyWithDescStack& exception, const std::string& lineEnd);
