/*
 * Turns typed date and time text into checked values and values back into text. The Prepare
 * functions complete shorthand input; the StrTo functions then split it at the separator, check
 * digits and ranges, and write their output only on success. Results depend on nothing but the
 * arguments, and the same format record should be passed to both steps so that separators and
 * AM/PM texts agree.
 */
#include "controls/DateTimeEditLogic.h"

#include "settings/ValueConversions.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Accepts ASCII digits only, no sign or blank, so std::stoi cannot throw on the short parts that
// pass. Empty text fails, which is how doubled or trailing separators are refused after Split.
bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept: "1..2" gives three parts, the middle one empty. Empty text gives one empty
// part, so the result always has an element.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t next = text.find(separator, start);
        parts.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) {
            break;
        }
        start = next + 1;
    }
    return parts;
}

// The order of day, month and year in the format: 'd', 'M', 'y'.
std::string FieldOrder(const std::string& format)
{
    // A letter counts at its first appearance, in either case: "dd.MM.yyyy" gives "dMy",
    // "yyyy-MM-dd" gives "yMd". The result always holds all three letters, and StrToDateText
    // relies on that when it erases the year or indexes by part.
    std::string order;
    for (char c : format) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char field = lower == 'm' ? 'M' : lower;
        if ((field == 'd' || field == 'M' || field == 'y') && order.find(field) == std::string::npos) {
            order += field;
        }
    }
    return order.size() == 3 ? order : "dMy";
}

// The month must already be known to lie in 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
        return 29;
    }
    return days[month - 1];
}

std::string Upper(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Fills with zeros on the left and never shortens: 7 at width 2 gives "07", while 2026 at width 2
// stays "2026".
std::string Pad(int value, int width)
{
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) {
        text = "0" + text;
    }
    return text;
}

}  // namespace

bool StrToDateText(const std::string& input, const TRQDateTimeFormat& format, TRQDate& date)
{
    const std::string text = TrimText(input);
    std::vector<std::string> parts = Split(text, format.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    for (const std::string& part : parts) {
        if (!AllDigits(part) || part.size() > 4) {
            return false;
        }
    }
    std::string order = FieldOrder(format.ShortDateFormat);
    if (parts.size() == 2) {
        // Day and month keep their relative order: "yMd" becomes "Md".
        order.erase(order.find('y'), 1);
    }
    TRQDate result;
    result.Year = format.CurrentYear;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const int value = std::stoi(parts[i]);
        if (order[i] == 'd') {
            result.Day = value;
        } else if (order[i] == 'M') {
            result.Month = value;
        } else {
            result.Year = value;
            // The number of digits typed counts, not the value: "26" is completed to a full year,
            // "0026" stays year 26.
            if (parts[i].size() <= 2) {
                // Two-digit years lie within 50 years of the current year.
                const int century = format.CurrentYear / 100 * 100;
                // With current year 2026, "76" stays 2076, but "77" gives 2077, which is past 2076
                // and becomes 1977.
                result.Year = century + value;
                if (result.Year > format.CurrentYear + 50) {
                    result.Year -= 100;
                } else if (result.Year <= format.CurrentYear - 50) {
                    // Matters late in a century: in 2060, "10" gives 2010 and becomes 2110.
                    result.Year += 100;
                }
            }
        }
    }
    // The month is tested before DaysInMonth is reached, and || stops at the first failure, so its
    // table index is valid.
    if (result.Year < 1 || result.Year > 9999 || result.Month < 1 || result.Month > 12 || result.Day < 1 ||
        result.Day > DaysInMonth(result.Year, result.Month)) {
        return false;
    }
    date = result;
    return true;
}

bool StrToTimeText(const std::string& input, const TRQDateTimeFormat& format, TRQTime& time)
{
    std::string text = TrimText(input);
    // -1 means no suffix and a 24-hour time, 0 is AM, 1 is PM.
    int pm = -1;
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        const std::string suffix = Upper(TrimText(text.substr(blank + 1)));
        if (suffix == Upper(format.AmText)) {
            pm = 0;
        } else if (suffix == Upper(format.PmText)) {
            pm = 1;
        } else {
            return false;
        }
        text = TrimText(text.substr(0, blank));
    }
    std::vector<std::string> parts = Split(text, format.TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!AllDigits(parts[i]) || parts[i].size() > 2) {
            return false;
        }
        values[i] = std::stoi(parts[i]);
    }
    int hour = values[0];
    if (pm >= 0) {
        if (hour < 1 || hour > 12) {
            return false;
        }
        // The remainder turns 12 into 0, so 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    // Upper limits are enough, since digit-only parts cannot be negative. Missing seconds are
    // still 0 from the initialiser.
    if (hour > 23 || values[1] > 59 || values[2] > 59) {
        return false;
    }
    time = TRQTime{hour, values[1], values[2]};
    return true;
}

std::string FormatDateText(const TRQDate& date, const TRQDateTimeFormat& format)
{
    std::string result;
    const std::string& f = format.ShortDateFormat;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        std::size_t run = 1;
        // A run of equal letters forms one field. For 5 March 2026, "d.M.yy" gives "5.3.26" and
        // "dd.MM.yyyy" gives "05.03.2026"; runs of other characters are copied.
        while (i + run < f.size() && f[i + run] == c) {
            ++run;
        }
        if (c == 'd') {
            result += Pad(date.Day, static_cast<int>(std::min<std::size_t>(run, 2)));
        } else if (c == 'M') {
            result += Pad(date.Month, static_cast<int>(std::min<std::size_t>(run, 2)));
        } else if (c == 'y') {
            result += run <= 2 ? Pad(date.Year % 100, 2) : Pad(date.Year, 4);
        } else {
            result += f.substr(i, run);
        }
        i += run;
    }
    return result;
}

std::string FormatTimeText(const TRQTime& time, const TRQDateTimeFormat& format)
{
    // An A in the format selects the 12-hour clock: hour 0 is written as 12 with the AM text, 13
    // as 1 with the PM text, without a leading zero.
    const bool twelve = format.LongTimeFormat.find('A') != std::string::npos ||
                        format.LongTimeFormat.find('a') != std::string::npos;
    int hour = time.Hour;
    std::string suffix;
    if (twelve) {
        suffix = " " + (hour >= 12 ? format.PmText : format.AmText);
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    const std::string sep(1, format.TimeSeparator);
    return Pad(hour, twelve ? 1 : 2) + sep + Pad(time.Minute, 2) + sep + Pad(time.Second, 2) + suffix;
}

std::string PrepareTimeText(const std::string& input, const TRQDateTimeFormat& format)
{
    std::string text = TrimText(input);
    std::string suffix;
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        std::string given = Upper(TrimText(text.substr(blank)));
        const std::string am = Upper(format.AmText);
        const std::string pm = Upper(format.PmText);
        // Only as many characters as were typed are compared, so with the default texts "p" is
        // enough for PM. The replacement also restores the format's own spelling.
        if (!given.empty() && am.compare(0, given.size(), given) == 0) {
            given = format.AmText;
        }
        if (!given.empty() && pm.compare(0, given.size(), given) == 0) {
            given = format.PmText;
        }
        if (given != format.AmText && given != format.PmText) {
            // An unknown suffix leaves the trimmed text as typed, and StrToTimeText refuses it.
            return text;
        }
        suffix = given;
        text = text.substr(0, blank);
    }
    const char sep = format.TimeSeparator;
    if (text.find(sep) != std::string::npos) {
        // "12:30:" becomes "12:30", since the empty last part would fail the conversion.
        if (!text.empty() && text.back() == sep) {
            text.pop_back();
        }
    } else if (AllDigits(text)) {
        // "12345" becomes "12:34:5" and "1230" becomes "12:30". Shorter digit runs stay without a
        // separator, which StrToTimeText does not accept.
        if (text.size() >= 5) {
            text = text.substr(0, 2) + sep + text.substr(2, 2) + sep + text.substr(4);
        } else if (text.size() == 4) {
            text = text.substr(0, 2) + sep + text.substr(2);
        }
    }
    if (!suffix.empty()) {
        text += " " + suffix;
    }
    return text;
}

TRQDatePreparation PrepareDateText(std::string& text, const TRQDateTimeFormat& format)
{
    const char sep = format.DateSeparator;
    const std::size_t p = format.ShortDateFormat.find(sep);
    // The format begins with a four-letter year.
    const bool yearFirst = p != std::string::npos && p >= 4;
    TRQDate ignored;
    // Tries the text as it stands at the moment of the call, so separators must be inserted first.
    // The converted date is discarded; only success counts.
    auto converts = [&]() { return StrToDateText(text, format, ignored) ? dpConverts : dpDoesNotConvert; };
    const std::size_t first = text.find(sep);
    if (first == std::string::npos) {
        if (!AllDigits(text)) {
            return dpGoOn;
        }
        const std::size_t n = text.size();
        // Only 4, 6 and 8 or more digits are split into fields; other lengths count as unfinished
        // typing.
        if (n <= 3 || n == 5 || n == 7) {
            return dpReject;
        }
        if (n == 4) {
            text = text.substr(0, 2) + sep + text.substr(2);
            return yearFirst ? converts() : dpGoOn;
        }
        if (n == 6) {
            // "050326" becomes "05.03.26".
            text = text.substr(0, 2) + sep + text.substr(2, 2) + sep + text.substr(4);
            return yearFirst ? converts() : dpGoOn;
        }
        // The format's first separator tells where to cut: "dd.MM.yyyy" has it at 2, so "05032026"
        // becomes "05.03.2026"; "yyyy-MM-dd" has it at 4, so "20260305" becomes "2026-03-05".
        const std::size_t at = p == std::string::npos ? 2 : p;
        text = text.substr(0, at) + sep + text.substr(at, 2) + sep + text.substr(at + 2);
        return dpGoOn;
    }
    const std::size_t second = text.find(sep, first + 1);
    if (text.back() == sep) {
        // The only separator is the last character, as in "05.", so the second field has not been
        // started.
        if (first == text.size() - 1) {
            return dpReject;
        }
        // A second separator at the end: "05.03." loses it and is left with day and month, while a
        // year-first "2026-03-" gets a first day, "2026-03-01".
        if (second == text.size() - 1) {
            if (yearFirst) {
                text += "01";
            } else {
                text.pop_back();
            }
            return dpGoOn;
        }
    }
    if (yearFirst) {
        if (second != std::string::npos) {
            // A lone 0 in the last field cannot convert, so "2026-03-0" is completed to
            // "2026-03-01".
            if (text.size() == second + 2 && text.back() == '0') {
                text += "1";
            }
            return dpGoOn;
        }
        return converts();
    }
    // The same completion for the second field when the year does not come first: "05.0" becomes
    // "05.01".
    if (second == std::string::npos && text.size() == first + 2 && text.back() == '0') {
        text += "1";
    }
    return dpGoOn;
}
