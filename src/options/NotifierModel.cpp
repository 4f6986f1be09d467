/*
 * Keeps the notifier's messages within their limit and turns them into display lines and clipboard
 * text, beside two small screen geometry rules that hold no state.
 */
#include "options/NotifierModel.h"

#include <algorithm>

std::string NotifierLine(const TRQNotifierMessage& message, bool showTime)
{
    if (!showTime)
        return message.Text;
    return DateTimeToDisplayText(message.Time) + " - " + message.Text;
}

void TRQNotifierLines::SetMaxMessages(int value)
{
    // A limit of at least 1 keeps the newest message whatever the caller passes.
    MaxMessages = std::max(1, value);
    Trim();
}

void TRQNotifierLines::Add(const TRQNotifierMessage& message)
{
    Messages.push_back(message);
    Trim();
}

void TRQNotifierLines::Assign(const std::vector<TRQNotifierMessage>& messages)
{
    Messages = messages;
    Trim();
}

void TRQNotifierLines::Trim()
{
    // The oldest messages go first: with 103 messages and a limit of 100, the first three are
    // erased.
    if (static_cast<int>(Messages.size()) > MaxMessages)
        Messages.erase(Messages.begin(), Messages.end() - MaxMessages);
}

std::vector<std::string> TRQNotifierLines::Lines() const
{
    std::vector<std::string> lines;
    for (const TRQNotifierMessage& message : Messages)
        lines.push_back(NotifierLine(message, ShowTime));
    return lines;
}

std::string TRQNotifierLines::ClipboardText() const
{
    std::string text;
    for (const std::string& line : Lines())
        text += line + "\r\n";
    return text;
}

TRQSizeInfo DefaultNotifierPlacement(int screenWidth, int screenHeight)
{
    return TRQSizeInfo(screenWidth - 298, screenHeight - 291, 248, 241, false);
}

int MonitorTestPan(int position, int delta, int screenSize, int imageSize)
{
    if (screenSize >= imageSize)
        return position;
    if (delta > 0)
        return std::min(position + delta, 0);
    // Screen 1000, image 1500: the position stops at -500, so -450 moved by -100 gives -500, not
    // -550.
    if (delta < 0)
        return std::max(position + delta, screenSize - imageSize);
    return position;
}
