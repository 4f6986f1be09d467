/*
 * Converts dates and times between a TDateTime number, ISO text, DICOM text and the display text
 * of the user's locale. Parsers cut the text into fields and pass them to TryEncodeDate and
 * TryEncodeTime, which hold the range checks; writers go through FormatDateTime, which splits the
 * number back into fields. A conversion from one text form to another therefore runs through a
 * TDateTime in between. The display forms depend on one shared set of format settings, read from
 * the environment at first use unless SetDateFormatSettings supplied them earlier.
 */
#include "settings/DateTimeConv.h"

#include "settings/ValueConversions.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <mutex>

namespace {

constexpr long long kMSecsPerDay = 86400000LL;

// Days between 1 January 1970 and the civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The 399 makes the division round down for negative
    // years, so that yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The 719468 days from 1 March of year 0 to 1 January 1970 are taken off. For 30 December
    // 1899: era 4, yoe 299, doy 304, doe 109511, hence 584388 + 109511 - 719468 = -25569.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and eras. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which is 1 January, and the year moves on from 1969 to 1970.
void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The three corrections take out the leap days, so that dividing by 365 gives the right year
    // even on the last day of a 4, 100 or 400 year span.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

// Day 0 of a TDateTime, counted from 1970: -25569. Encoding subtracts it and decoding adds it
// back, so both must use the same constant.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table unchecked, so it must be within 1 to 12; TryEncodeDate tests the
// month before it calls this.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Whole milliseconds of the value: days and the time of day.
void SplitValue(TDateTime value, long long& days, long long& msOfDay)
{
    // Rounding to the nearest millisecond absorbs the error of the binary fraction. It may carry
    // into the next day, which is why days and time are both taken from the rounded total.
    long long total = std::llround(value * static_cast<double>(kMSecsPerDay));
    days = total / kMSecsPerDay;
    // The time of day counts forward even when the value is negative: -1.25 splits into day -1 and
    // 21600000 ms, which is 06:00 on 29 December 1899.
    msOfDay = std::llabs(total % kMSecsPerDay);
}

// Characters from position pos (1-based) of length count, as the VCL's Copy.
std::string Copy(const std::string& text, int pos, int count)
{
    if (pos < 1) {
        pos = 1;
    }
    // A start beyond the end yields an empty field instead of the exception substr would throw, so
    // the parsers can cut fields from short text without checking its length first.
    if (count <= 0 || pos > static_cast<int>(text.size())) {
        return std::string();
    }
    return text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(count));
}

// Appends the value in decimal, with zeros ahead to at least `width` digits
// (as printf's "%0*d" writes it). Written digit by digit: the image dialog
// formats two or three dates for each of its thumbnails.
void AppendPadded(std::string& out, int value, int width)
{
    if (value < 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%0*d", width, value);
        out += buffer;
        return;
    }
    // An int has at most 10 digits and the padding stops at 16, so the buffer suffices. It is
    // filled from its end, because the digits arrive lowest first.
    char digits[16];
    std::size_t n = 0;
    auto rest = static_cast<unsigned>(value);
    // The loop body runs at least once, so that zero is written as "0".
    do {
        digits[sizeof(digits) - ++n] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (n < static_cast<std::size_t>(std::clamp(width, 1, 16))) {
        digits[sizeof(digits) - ++n] = '0';
    }
    out.append(digits + sizeof(digits) - n, n);
}

// Reads three text fields as a date. The value is written only when all fields are numbers and the
// date exists; otherwise it keeps its old content, and callers that promise kInvalidDateTime set
// it themselves.
bool EncodeFields(const std::string& y, const std::string& m, const std::string& d, TDateTime& value)
{
    int year, month, day;
    return TryParseInt(y, year) && TryParseInt(m, month) && TryParseInt(d, day) &&
           TryEncodeDate(year, month, day, value);
}

// The counterpart of EncodeFields for a time. Milliseconds come in as a number, since only some of
// the text forms carry them.
bool EncodeTimeFields(const std::string& h, const std::string& n, const std::string& s, int msec, TDateTime& value)
{
    int hour, minute, second;
    return TryParseInt(h, hour) && TryParseInt(n, minute) && TryParseInt(s, second) &&
           TryEncodeTime(hour, minute, second, msec, value);
}

// Milliseconds of a DICOM fraction: padded to 3 digits, the whole must be an
// integer, its first 3 digits count.
bool FractionToMsec(std::string fraction, int& msec)
{
    // Padding on the right keeps the place value: "5" becomes "500", or 500 ms, and "25" becomes
    // 250 ms. Digits after the third are cut off, not rounded.
    while (fraction.size() < 3) {
        fraction += '0';
    }
    int whole;
    if (!TryParseInt(fraction, whole)) {
        return false;
    }
    return TryParseInt(fraction.substr(0, 3), msec);
}

// Derives the display date format from the locale's own date pattern. "%d.%m.%Y" gives the format
// "dd/mm/yyyy", the separator '.' and LongDateOrder 1. The slash in the format is a placeholder
// that FormatDateTime replaces with DateSeparator.
TRQDateFormatSettings SettingsFromEnvironment()
{
    TRQDateFormatSettings settings;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) {
        // When the environment names a locale that cannot be loaded, the "C" locale is tried; if
        // that fails too, the default settings stand.
        loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }
    if (loc == static_cast<locale_t>(0)) {
        return settings;
    }
    // The pattern is copied into a string before freelocale, because the pointer belongs to the
    // locale object.
    std::string dfmt = nl_langinfo_l(D_FMT, loc);
    freelocale(loc);
    // "%D" is shorthand for this pattern; the loop below knows only the single day, month and year
    // fields.
    if (dfmt == "%D") {
        dfmt = "%m/%d/%y";
    }
    std::string format;
    int order[3] = {0, 0, 0};
    int count = 0;
    char separator = 0;
    for (std::size_t i = 0; i < dfmt.size(); ++i) {
        if (dfmt[i] == '%' && i + 1 < dfmt.size()) {
            char c = dfmt[++i];
            if (c == 'd' || c == 'e') {
                format += c == 'd' ? "dd" : "d";
                settings.DayLeadingZero = c == 'd';
                if (count < 3) order[count++] = 'd';
            } else if (c == 'm') {
                format += "mm";
                settings.MonthLeadingZero = true;
                if (count < 3) order[count++] = 'm';
            } else if (c == 'y' || c == 'Y') {
                // A two-digit year in the pattern is widened to four digits too, so displayed
                // dates show the century.
                format += "yyyy";
                if (count < 3) order[count++] = 'y';
            }
        } else if (dfmt[i] != ' ') {
            // The first character that is neither a field nor a space becomes the separator.
            // Spaces are dropped, so "%d. %m. %Y" gives the same format as "%d.%m.%Y".
            if (separator == 0) {
                separator = dfmt[i];
            }
            format += '/';
        }
    }
    // The pattern is adopted only if it held three known fields and a separator. One with a month
    // name, for example, counts two fields and leaves the default format, separator and order in
    // place.
    if (count == 3 && separator != 0) {
        settings.DateSeparator = separator;
        settings.ShortDateFormat = format;
        // 0 stands for month first, 1 for day first and 2 for year first; TryDisplayTextToDate and
        // DayMonthToDisplayText rely on this coding.
        settings.LongDateOrder = order[0] == 'm' ? 0 : order[0] == 'd' ? 1 : 2;
    }
    return settings;
}

// Guards the two variables below. g_formatSet tells whether g_format has been filled, by the first
// read or by SetDateFormatSettings.
std::mutex g_formatMutex;
bool g_formatSet = false;
TRQDateFormatSettings g_format;

}  // namespace

// The gate for calendar dates: years 1 to 9999, and the day must exist in its month. 1 January
// 1900 gives 2.0. On failure the value is left untouched.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    value = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                kEpochOffset);
    return true;
}

// Gives the time as a fraction of a day: 18:00 is 64800000 / 86400000 = 0.75. A second of 60 is
// refused, and on failure the value is left untouched.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999) {
        return false;
    }
    value = static_cast<double>(((hour * 60LL + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
    return true;
}

// Shares SplitValue with DecodeTime, so a value that rounds up to midnight shows the next day here
// and 00:00 there, never a mix of the two.
void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    long long days, ms;
    SplitValue(value, days, ms);
    CivilFromDays(days + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    long long days, ms;
    SplitValue(value, days, ms);
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

// Converts seconds since 1970 to local time in the system's time zone; the milliseconds are passed
// through unchanged.
TDateTime UnixTimeToDateTime(long long seconds, int msec)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    localtime_r(&t, &local);
    // Both parts start at zero because the results of the two encode calls are not checked; a part
    // that is refused adds nothing.
    TDateTime date = 0, time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // The C library may report a leap second as 60, which TryEncodeTime would refuse, losing the
    // whole time of day.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, msec, time);
    return date + time;
}

TDateTime NowDateTime()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return UnixTimeToDateTime(ms / 1000, static_cast<int>(ms % 1000));
}

// The environment is consulted once, at the first call, and the result is kept. Calling
// SetDateFormatSettings beforehand means it is not read at all.
const TRQDateFormatSettings& GetDateFormatSettings()
{
    std::lock_guard<std::mutex> lock(g_formatMutex);
    if (!g_formatSet) {
        g_format = SettingsFromEnvironment();
        g_formatSet = true;
    }
    return g_format;
}

void SetDateFormatSettings(const TRQDateFormatSettings& settings)
{
    std::lock_guard<std::mutex> lock(g_formatMutex);
    g_format = settings;
    g_formatSet = true;
}

// Walks the format and replaces each run of one letter by a field, with the run's length choosing
// the padding: on 5 March "d/mm" gives "5", the date separator and "03". Letters count in either
// case, quoted text is copied as it stands, and any other character is written unchanged.
std::string FormatDateTime(const std::string& format, TDateTime value)
{
    const TRQDateFormatSettings& settings = GetDateFormatSettings();
    int year, month, day, hour, minute, second, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    std::string out;
    // Set by an hour field and cleared by the next field, so that "mm" means minutes in "hh:mm"
    // but months in "yyyy/mm". Separators and quoted text leave it set.
    bool afterHour = false;
    std::size_t i = 0;
    // Counts how often the letter repeats from the current position; or-ing 0x20 folds upper case
    // to lower.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < format.size() && (format[i + n] | 0x20) == c) {
            ++n;
        }
        return n;
    };
    while (i < format.size()) {
        char c = format[i];
        char lower = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            std::size_t close = format.find(c, i + 1);
            // A quote that is never closed takes in the rest of the format.
            if (close == std::string::npos) {
                close = format.size();
            }
            out += format.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == '/') {
            out += settings.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += settings.TimeSeparator;
            ++i;
            continue;
        }
        // Only letters are measured as runs. For other characters n is 0, which leads to the
        // default branch; that branch sets n to 1 so the loop moves on.
        std::size_t n = (lower >= 'a' && lower <= 'z') ? run(lower) : 0;
        switch (n == 0 ? '\0' : lower) {
        case 'd':
            AppendPadded(out, day, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'm':
            if (afterHour) {
                AppendPadded(out, minute, n >= 2 ? 2 : 1);
            } else {
                AppendPadded(out, month, n >= 2 ? 2 : 1);
            }
            afterHour = false;
            break;
        case 'y':
            // Three or more letters write the full year in four digits, fewer write its last two:
            // 2024 becomes "2024" or "24".
            AppendPadded(out, n >= 3 ? year : year % 100, n >= 3 ? 4 : 2);
            afterHour = false;
            break;
        case 'h':
            AppendPadded(out, hour, n >= 2 ? 2 : 1);
            afterHour = true;
            break;
        case 'n':
            AppendPadded(out, minute, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 's':
            AppendPadded(out, second, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'z':
            AppendPadded(out, msec, n >= 3 ? 3 : 1);
            afterHour = false;
            break;
        default:
            out += c;
            n = 1;
            break;
        }
        i += n;
    }
    return out;
}

// The hyphens are quoted as literals, so the result does not depend on the locale's settings.
std::string DateToIsoText(TDateTime value)
{
    return FormatDateTime("yyyy\"-\"mm\"-\"dd", value);
}

std::string TimeToIsoText(TDateTime value)
{
    // Unquoted colons would turn into the locale's TimeSeparator, and the ISO text must not vary
    // with it.
    return FormatDateTime("hh\":\"nn\":\"ss", value);
}

std::string DateTimeToIsoText(TDateTime value)
{
    return DateToIsoText(value) + " " + TimeToIsoText(value);
}

// Writes 17 digits without separators, down to the millisecond, so stamps with four-digit years
// sort as text in time order.
std::string DateTimeToStampText(TDateTime value)
{
    return FormatDateTime("yyyymmddhhnnsszzz", value);
}

std::string DayMonthToDisplayText(TDateTime value)
{
    const TRQDateFormatSettings& settings = GetDateFormatSettings();
    std::string dayPattern = settings.DayLeadingZero ? "dd" : "d";
    std::string monthPattern = settings.MonthLeadingZero ? "mm" : "m";
    // Both the month-first and the year-first orders put the month ahead of the day, matching how
    // TryDisplayTextToDate reads two numbers.
    std::string format = settings.LongDateOrder == 1 ? dayPattern + "/" + monthPattern
                                                     : monthPattern + "/" + dayPattern;
    // With '.' as separator a closing one is added, so 14 November reads "14.11.";
    // TryDisplayTextToDate accepts that form again.
    if (settings.DateSeparator == '.') {
        format += "/";
    }
    return FormatDateTime(format, value);
}

bool TryIsoTextToDate(const std::string& text, TDateTime& value)
{
    // The form the program writes, digits where the fields stand, read at
    // once (the folder scan reads a date for every series); any other text
    // goes through the fields' own reading, which gives the same for it.
    const auto digit = [&text](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    const auto number = [&text](std::size_t at, std::size_t count) {
        int result = 0;
        for (std::size_t i = at; i < at + count; ++i)
            result = result * 10 + (text[i] - '0');
        return result;
    };
    // Positions 4 and 7 are not tested, so any separator passes, and text after the tenth
    // character is ignored: a date with a time behind it still yields its date.
    if (text.size() >= 10 && digit(0) && digit(1) && digit(2) && digit(3) && digit(5) && digit(6) && digit(8) &&
        digit(9)) {
        if (TryEncodeDate(number(0, 4), number(5, 2), number(8, 2), value)) {
            return true;
        }
        // TryEncodeDate leaves the value alone when it refuses a date such as 2023-02-29, so the
        // invalid mark is set here.
        value = kInvalidDateTime;
        return false;
    }
    // Reached by text such as "2024-03-5", which is too short for the quick path but still has a
    // readable day.
    if (EncodeFields(Copy(text, 1, 4), Copy(text, 6, 2), Copy(text, 9, 2), value)) {
        return true;
    }
    value = kInvalidDateTime;
    return false;
}

// The throwing form, for callers that cannot go on without a date; the message quotes the text
// that was refused.
TDateTime IsoTextToDate(const std::string& text)
{
    TDateTime value;
    if (!TryIsoTextToDate(text, value)) {
        throw EConvertError("'" + text + "' is not a valid date");
    }
    return value;
}

bool TryIsoTextToTime(const std::string& text, TDateTime& value)
{
    // Fields are taken by position, as in "14:30:05"; the characters between them are not checked,
    // and a fraction behind the seconds is ignored.
    if (EncodeTimeFields(Copy(text, 1, 2), Copy(text, 4, 2), Copy(text, 7, 2), 0, value)) {
        return true;
    }
    value = kInvalidDateTime;
    return false;
}

TDateTime IsoTextToTime(const std::string& text)
{
    TDateTime value;
    if (!TryIsoTextToTime(text, value)) {
        throw EConvertError("'" + text + "' is not a valid time");
    }
    return value;
}

bool TryIsoTextToDateTime(const std::string& text, TDateTime& value)
{
    // The halves go into locals first, so the value receives either the complete sum or
    // kInvalidDateTime. The character between date and time, at position 11, may be a space, a 'T'
    // or anything else.
    TDateTime date, time;
    if (EncodeFields(Copy(text, 1, 4), Copy(text, 6, 2), Copy(text, 9, 2), date) &&
        EncodeTimeFields(Copy(text, 12, 2), Copy(text, 15, 2), Copy(text, 18, 2), 0, time)) {
        value = date + time;
        return true;
    }
    value = kInvalidDateTime;
    return false;
}

std::string DateToDisplayText(TDateTime value)
{
    return FormatDateTime(GetDateFormatSettings().ShortDateFormat, value);
}

std::string TimeToDisplayText(TDateTime value)
{
    return FormatDateTime(GetDateFormatSettings().LongTimeFormat, value);
}

std::string DateTimeToDisplayText(TDateTime value)
{
    long long days, ms;
    SplitValue(value, days, ms);
    std::string text = DateToDisplayText(value);
    // A time of exactly midnight is taken as "no time given", and only the date is shown.
    if (ms != 0) {
        text += " " + TimeToDisplayText(value);
    }
    return text;
}

// Reads a date the user typed, in the order and with the separator of the settings. Unlike the ISO
// parsers it leaves the value unchanged on most failures, so callers must go by the result.
bool TryDisplayTextToDate(const std::string& text, TDateTime& value)
{
    const TRQDateFormatSettings& settings = GetDateFormatSettings();
    std::vector<std::string> pieces;
    SplitString(TrimText(text), std::string(1, settings.DateSeparator), &pieces);
    if (pieces.size() == 3 && pieces[2].empty()) {
        pieces.pop_back();  // a closing separator as in "14.11."
    }
    if (pieces.size() < 2 || pieces.size() > 3) {
        return false;
    }
    int numbers[3] = {0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = TrimText(pieces[i]);
        // Digits only: this keeps out signs and letters, so a negative number never reaches the
        // year arithmetic below.
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos ||
            !TryParseInt(piece, numbers[i])) {
            return false;
        }
    }
    int day, month, year;
    // Two numbers are a day and month in the current year, so 29 February is refused unless this
    // year is a leap year.
    if (pieces.size() == 2) {
        TDateTime now = NowDateTime();
        int d, m;
        DecodeDate(now, year, m, d);
        bool dayFirst = settings.LongDateOrder == 1;
        day = dayFirst ? numbers[0] : numbers[1];
        month = dayFirst ? numbers[1] : numbers[0];
    } else {
        switch (settings.LongDateOrder) {
        case 1: day = numbers[0]; month = numbers[1]; year = numbers[2]; break;
        case 2: year = numbers[0]; month = numbers[1]; day = numbers[2]; break;
        default: month = numbers[0]; day = numbers[1]; year = numbers[2]; break;
        }
        std::string yearText = TrimText(pieces[settings.LongDateOrder == 2 ? 0 : 2]);
        // The length of the typed text decides, not the number: "49" becomes 2049 and "50" becomes
        // 1950, while "0049" stays the year 49.
        if (yearText.size() <= 2) {
            year += year < 50 ? 2000 : 1900;
        }
    }
    return TryEncodeDate(year, month, day, value);
}

// Reads a time the user typed, with optional seconds and an optional "am" or "pm" in either case.
// At least hours and minutes are needed, so "5 pm" is refused.
bool TryDisplayTextToTime(const std::string& text, TDateTime& value)
{
    const TRQDateFormatSettings& settings = GetDateFormatSettings();
    std::string t = LowerText(TrimText(text));
    int addHours = 0;
    bool twelveHour = false;
    for (const char* suffix : {"am", "pm"}) {
        if (t.size() > 2 && t.compare(t.size() - 2, 2, suffix) == 0) {
            twelveHour = true;
            addHours = suffix[0] == 'p' ? 12 : 0;
            t = TrimText(t.substr(0, t.size() - 2));
        }
    }
    std::vector<std::string> pieces;
    SplitString(t, std::string(1, settings.TimeSeparator), &pieces);
    if (pieces.size() < 2 || pieces.size() > 3) {
        return false;
    }
    int msec = 0;
    if (pieces.size() == 3) {
        std::size_t dot = pieces[2].find('.');
        if (dot != std::string::npos) {
            if (!TryParseInt(pieces[2].substr(dot + 1), msec)) {
                return false;
            }
            pieces[2].resize(dot);
        }
    } else {
        // Missing seconds count as zero, so the loop below can handle three fields in every case.
        pieces.push_back("0");
    }
    int numbers[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (pieces[i].empty() || pieces[i].find_first_not_of("0123456789") != std::string::npos ||
            !TryParseInt(pieces[i], numbers[i])) {
            return false;
        }
    }
    if (twelveHour) {
        if (numbers[0] < 1 || numbers[0] > 12) {
            return false;
        }
        // The remainder maps 12 to 0 before the half day is added: 12:15 am is 00:15, 12:15 pm is
        // 12:15 and 1:30 pm is 13:30.
        numbers[0] = numbers[0] % 12 + addHours;
    }
    return TryEncodeTime(numbers[0], numbers[1], numbers[2], msec, value);
}

// Like the four text conversions after it, returns an empty string when the text cannot be read,
// so bad input shows as a blank.
std::string IsoDateTextToDisplayText(const std::string& text)
{
    TDateTime value;
    return TryIsoTextToDate(text, value) ? DateToDisplayText(value) : std::string();
}

std::string DisplayDateTextToIsoText(const std::string& text)
{
    TDateTime value;
    return TryDisplayTextToDate(text, value) ? DateToIsoText(value) : std::string();
}

std::string IsoTimeTextToDisplayText(const std::string& text)
{
    TDateTime value;
    return TryIsoTextToTime(text, value) ? TimeToDisplayText(value) : std::string();
}

std::string DisplayTimeTextToIsoText(const std::string& text)
{
    TDateTime value;
    return TryDisplayTextToTime(text, value) ? TimeToIsoText(value) : std::string();
}

std::string IsoDateTimeTextToDisplayText(const std::string& text)
{
    TDateTime value;
    return TryIsoTextToDateTime(text, value) ? DateTimeToDisplayText(value) : std::string();
}

// Accepts "20240305" as well as the dotted "2024.03.05". The output is cleared before the input is
// read, so the two arguments must be different strings; after a failure the output is empty.
bool DicomDateToIsoText(const std::string& dicom, std::string& iso)
{
    iso.clear();
    std::string text = TrimText(dicom);
    std::string y, m, d;
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        y = Copy(text, 1, 4);
        m = Copy(text, 5, 2);
        d = Copy(text, 7, 2);
    } else {
        std::size_t second = text.find('.', dot + 1);
        // The dotted form needs both dots; with one alone the fields cannot be told apart.
        if (second == std::string::npos) {
            return false;
        }
        y = text.substr(0, dot);
        m = text.substr(dot + 1, second - dot - 1);
        d = text.substr(second + 1);
    }
    TDateTime value;
    if (!EncodeFields(y, m, d, value)) {
        return false;
    }
    iso = DateToIsoText(value);
    return true;
}

// Accepts "143005.25" as well as "14:30:05.25", both giving "14:30:05". The fraction is checked
// but does not appear in the result. As with the date, input and output must be different strings.
bool DicomTimeToIsoText(const std::string& dicom, std::string& iso)
{
    iso.clear();
    std::string text = TrimText(dicom);
    std::string h, n;
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        h = Copy(text, 1, 2);
        n = Copy(text, 3, 2);
        // What remains after the hours and minutes is the seconds with their fraction, just as in
        // the colon form, so both share the code below.
        text = text.size() > 4 ? text.substr(4) : std::string();
    } else {
        h = text.substr(0, colon);
        text = text.substr(colon + 1);
        std::size_t next = text.find(':');
        if (next == std::string::npos) {
            return false;
        }
        n = text.substr(0, next);
        text = text.substr(next + 1);
    }
    std::string s = text;
    int msec = 0;
    std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        s = text.substr(0, dot);
        if (!FractionToMsec(text.substr(dot + 1), msec)) {
            return false;
        }
    }
    TDateTime value;
    if (!EncodeTimeFields(h, n, s, msec, value)) {
        return false;
    }
    iso = TimeToIsoText(value);
    return true;
}

// The first 14 characters are the fixed date and time fields; behind them may follow a fraction,
// an offset, or both in that order. For "20240305143005.250+0100" the tail ".250+0100" splits into
// fraction "250" and offset "0100".
bool DicomDateTimeToIsoText(const std::string& dicom, std::string& iso)
{
    iso.clear();
    std::string tail = TrimText(dicom.size() > 14 ? dicom.substr(14) : std::string());
    std::string fraction;
    bool hasFraction = false;
    std::string offset;
    int offsetSign = 0;
    if (!tail.empty()) {
        if (tail[0] == '.') {
            hasFraction = true;
            // The fraction ends where the offset's sign begins; without a sign it takes the whole
            // tail.
            std::size_t sign = tail.find('+');
            if (sign == std::string::npos) {
                sign = tail.find('-');
            }
            if (sign == std::string::npos) {
                fraction = tail.substr(1);
                tail.clear();
            } else {
                fraction = tail.substr(1, sign - 1);
                tail = tail.substr(sign);
            }
        }
        if (!tail.empty() && (tail[0] == '+' || tail[0] == '-')) {
            offsetSign = tail[0] == '+' ? 1 : -1;
            offset = tail.substr(1);
            tail.clear();
        }
        // Each recognised part was removed from the tail, so anything still there is unknown text
        // and the whole value is refused.
        if (!tail.empty()) {
            return false;
        }
    }
    int msec = 0;
    if (hasFraction && !FractionToMsec(fraction, msec)) {
        return false;
    }
    TDateTime date, time;
    if (!EncodeFields(Copy(dicom, 1, 4), Copy(dicom, 5, 2), Copy(dicom, 7, 2), date) ||
        !EncodeTimeFields(Copy(dicom, 9, 2), Copy(dicom, 11, 2), Copy(dicom, 13, 2), msec, time)) {
        return false;
    }
    TDateTime value = date + time;
    if (offsetSign != 0) {
        int hours, minutes;
        if (!TryParseInt(Copy(offset, 1, 2), hours) || !TryParseInt(Copy(offset, 3, 2), minutes)) {
            return false;
        }
        value += offsetSign * (hours / 24.0 + minutes / 60.0 / 24.0);
    }
    iso = DateTimeToIsoText(value);
    return true;
}

// The result is built from a parsed date, not by deleting hyphens, so impossible dates are
// refused. On failure the output is empty, which is also what the return value tests.
bool IsoDateTextToDicomDate(const std::string& isoText, std::string& dicom)
{
    TDateTime value;
    dicom = TryIsoTextToDate(isoText, value) ? FormatDateTime("yyyymmdd", value) : std::string();
    return !dicom.empty();
}

bool IsoTimeTextToDicomTime(const std::string& isoText, std::string& dicom)
{
    TDateTime value;
    dicom = TryIsoTextToTime(isoText, value) ? FormatDateTime("hhnnss", value) : std::string();
    return !dicom.empty();
}

bool IsoDateTimeTextToDicomDateTime(const std::string& isoText, std::string& dicom)
{
    TDateTime value;
    dicom = TryIsoTextToDateTime(isoText, value) ? FormatDateTime("yyyymmddhhnnss", value) : std::string();
    return !dicom.empty();
}

// Reads an English month name of three letters, a day and a four-digit year, such as "Mar  5
// 2024". The names are fixed in the code and do not follow the locale.
bool TryMonthNameDateToDate(const std::string& text, TDateTime& value)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string t = TrimText(text);
    value = kInvalidDateTime;
    // Three letters and four digits need 7 characters; shorter text would make the unsigned
    // subtractions below wrap around.
    if (t.size() < 7) {
        return false;
    }
    std::string monthName = LowerText(t.substr(0, 3));
    std::string yearText = t.substr(t.size() - 4);
    // The day is whatever lies between month and year, trimmed, so one-digit days padded with a
    // blank are read too.
    std::string dayText = TrimText(t.substr(3, t.size() - 7));
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (monthName == months[i]) {
            month = i + 1;
        }
    }
    int year, day;
    if (month == 0 || !TryParseInt(yearText, year) || !TryParseInt(dayText, day) ||
        !TryEncodeDate(year, month, day, value)) {
        value = kInvalidDateTime;
        return false;
    }
    return true;
}
