#pragma once
// Dates and times as the metadata XML (yyyy-mm-dd, hh:nn:ss), DICOM (DA, TM,
// DT) and the user's display form give them, and conversions to and from
// TDateTime: whole days since 30 December 1899, the fraction the time of day.

#include <string>

#include "settings/ConvertError.h"

using TDateTime = double;

// The value every failed Try... parse stores.
constexpr TDateTime kInvalidDateTime = -1.0;

bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// The local time of the system clock.
TDateTime NowDateTime();
// The local time of seconds since the Unix epoch.
TDateTime UnixTimeToDateTime(long long seconds, int msec = 0);

// The display conventions of the user's locale.
struct TRQDateFormatSettings {
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "mm/dd/yyyy";  // "/" and ":" stand for the separators
    std::string LongTimeFormat = "hh:nn:ss";
    int LongDateOrder = 0;        // 0 month first, 1 day first, 2 year first
    bool DayLeadingZero = false;
    bool MonthLeadingZero = false;
};
// The settings in use: by default taken from the environment's LC_TIME.
const TRQDateFormatSettings& GetDateFormatSettings();
void SetDateFormatSettings(const TRQDateFormatSettings& settings);

// Formats with the date-time format letters d dd m mm yy yyyy h hh n nn s ss z
// zzz, "/" and ":" (the locale's separators) and quoted literal text.
std::string FormatDateTime(const std::string& format, TDateTime value);

std::string DateToIsoText(TDateTime value);
std::string TimeToIsoText(TDateTime value);
std::string DateTimeToIsoText(TDateTime value);
std::string DateTimeToStampText(TDateTime value);
std::string DayMonthToDisplayText(TDateTime value);

TDateTime IsoTextToDate(const std::string& text);  // raises EConvertError
bool TryIsoTextToDate(const std::string& text, TDateTime& value);
TDateTime IsoTextToTime(const std::string& text);  // raises EConvertError
bool TryIsoTextToTime(const std::string& text, TDateTime& value);
bool TryIsoTextToDateTime(const std::string& text, TDateTime& value);

std::string IsoDateTextToDisplayText(const std::string& text);
std::string DisplayDateTextToIsoText(const std::string& text);
std::string IsoTimeTextToDisplayText(const std::string& text);
std::string DisplayTimeTextToIsoText(const std::string& text);
std::string IsoDateTimeTextToDisplayText(const std::string& text);

bool DicomDateToIsoText(const std::string& dicom, std::string& iso);
bool DicomTimeToIsoText(const std::string& dicom, std::string& iso);
bool DicomDateTimeToIsoText(const std::string& dicom, std::string& iso);
bool IsoDateTextToDicomDate(const std::string& iso, std::string& dicom);
bool IsoTimeTextToDicomTime(const std::string& iso, std::string& dicom);
bool IsoDateTimeTextToDicomDateTime(const std::string& iso, std::string& dicom);

// "Nov 14 2014": English month abbreviation (any case), day, four-digit year.
bool TryMonthNameDateToDate(const std::string& text, TDateTime& value);

// The locale's short date, long time, and both joined by a blank.
std::string DateToDisplayText(TDateTime value);
std::string TimeToDisplayText(TDateTime value);
std::string DateTimeToDisplayText(TDateTime value);
bool TryDisplayTextToDate(const std::string& text, TDateTime& value);
bool TryDisplayTextToTime(const std::string& text, TDateTime& value);
