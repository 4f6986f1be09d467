#pragma once
// The notifier's message list without its window: the lines it shows (with
// or without the time), the limit on their number, the clipboard text and
// the default placement of its window.

#include "settings/DateTimeConv.h"
#include "settings/SizeInfo.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRQNotifierMessage {
    std::string Text;
    // The colour of the line (0x00BBGGRR).
    std::uint32_t Color = 0;
    TDateTime Time = 0;
};

// The line of a message: with the time, "<date> <time> - <text>" (the time
// left out at midnight exactly), else the text.
std::string NotifierLine(const TRQNotifierMessage& message, bool showTime);

// The messages a notifier window shows, oldest first, never more than
// MaxMessages (at least 1).
class TRQNotifierLines {
public:
    bool GetShowTime() const { return ShowTime; }
    void SetShowTime(bool value) { ShowTime = value; }
    int GetMaxMessages() const { return MaxMessages; }
    // Values below 1 become 1; the oldest messages beyond the limit go.
    void SetMaxMessages(int value);
    void Add(const TRQNotifierMessage& message);
    void Clear() { Messages.clear(); }
    void Assign(const std::vector<TRQNotifierMessage>& messages);
    const std::vector<TRQNotifierMessage>& GetMessages() const { return Messages; }
    std::vector<std::string> Lines() const;
    // Every line followed by CR LF.
    std::string ClipboardText() const;

private:
    void Trim();
    bool ShowTime = true;
    int MaxMessages = 100;
    std::vector<TRQNotifierMessage> Messages;
};

// The window's placement when none is stored: 298 from the right and 291
// from the bottom of the screen, 248 x 241.
TRQSizeInfo DefaultNotifierPlacement(int screenWidth, int screenHeight);

// The monitor test picture's new left (or top) while it is dragged by delta
// on a screen of screenSize: it moves only when it is larger than the
// screen, and never uncovers the screen's edge.
int MonitorTestPan(int position, int delta, int screenSize, int imageSize);
