#pragma once
// The text rules of the date and time edits: shorthand input (digits without
// separators, an unfinished separator, a shortened AM/PM suffix) made ready
// for conversion, conversion in the order of the regional format, and the
// full regional texts written back.

#include <string>

// The regional settings the edits use (the widget layer takes them from a
// QLocale).
struct TRQDateTimeFormat {
    std::string ShortDateFormat = "dd.MM.yyyy";
    char DateSeparator = '.';
    std::string LongTimeFormat = "hh:mm:ss";
    char TimeSeparator = ':';
    std::string AmText = "AM";
    std::string PmText = "PM";
    // Today's year: a missing year is this one; two-digit years are taken
    // within 50 years of it.
    int CurrentYear = 2026;
};

struct TRQDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool operator==(const TRQDate&) const = default;
};

struct TRQTime {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    bool operator==(const TRQTime&) const = default;
};

// Numbers separated by the separator in the order of the short date format;
// a missing year is the current one. False for anything else or an impossible
// date.
bool StrToDateText(const std::string& text, const TRQDateTimeFormat& format, TRQDate& date);
// Hours, minutes and optional seconds separated by the time separator, with an
// optional AM or PM text after a blank.
bool StrToTimeText(const std::string& text, const TRQDateTimeFormat& format, TRQTime& time);
std::string FormatDateText(const TRQDate& date, const TRQDateTimeFormat& format);
std::string FormatTimeText(const TRQTime& time, const TRQDateTimeFormat& format);

// The time text made ready for conversion (shortened AM/PM suffix, trailing
// separator, digits only).
std::string PrepareTimeText(const std::string& text, const TRQDateTimeFormat& format);

enum TRQDatePreparation {
    dpReject = 0,       // still being typed: neither valid nor marked invalid
    dpGoOn = 1,         // convert the prepared text
    dpConverts = 2,     // year-first shorthand that converts
    dpDoesNotConvert = 3,
};
// Prepares the (trimmed, not empty) date text in place.
TRQDatePreparation PrepareDateText(std::string& text, const TRQDateTimeFormat& format);
