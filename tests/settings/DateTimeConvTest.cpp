#include "settings/DateTimeConv.h"

#include <gtest/gtest.h>

namespace {

TDateTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    TDateTime date = 0, time = 0;
    EXPECT_TRUE(TryEncodeDate(y, mo, d, date));
    EXPECT_TRUE(TryEncodeTime(h, mi, s, ms, time));
    return date + time;
}

class DateTimeConv : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetDateFormatSettings();
        TRQDateFormatSettings dayFirst;
        dayFirst.DateSeparator = '.';
        dayFirst.ShortDateFormat = "dd/mm/yyyy";
        dayFirst.LongTimeFormat = "hh:nn:ss";
        dayFirst.LongDateOrder = 1;
        dayFirst.DayLeadingZero = true;
        dayFirst.MonthLeadingZero = true;
        SetDateFormatSettings(dayFirst);
    }
    void TearDown() override { SetDateFormatSettings(saved_); }
    TRQDateFormatSettings saved_;
};

TEST_F(DateTimeConv, EpochAndKnownDays)
{
    TDateTime value;
    ASSERT_TRUE(TryEncodeDate(1899, 12, 30, value));
    EXPECT_EQ(value, 0.0);
    ASSERT_TRUE(TryEncodeDate(2014, 11, 14, value));
    EXPECT_EQ(value, 41957.0);
    int y, m, d;
    DecodeDate(41957.75, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20141114);
}

TEST_F(DateTimeConv, IsoAndStampFormatting)
{
    TDateTime value = Make(2014, 11, 14, 15, 30, 5, 7);
    EXPECT_EQ(DateToIsoText(value), "2014-11-14");
    EXPECT_EQ(TimeToIsoText(value), "15:30:05");
    EXPECT_EQ(DateTimeToIsoText(value), "2014-11-14 15:30:05");
    EXPECT_EQ(DateTimeToStampText(value), "20141114153005007");
    EXPECT_EQ(DateToIsoText(Make(5, 1, 2)), "0005-01-02");
}

// Each format letter gives its field, a doubled (or, for years and
// milliseconds, tripled) letter the field padded with zeros.
TEST_F(DateTimeConv, FormatLettersGiveTheirFieldsPadded)
{
    struct Case {
        TDateTime value;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {Make(2005, 3, 4, 7, 8, 9, 6), "d dd m mm yy yyyy", "4 04 3 03 05 2005"},
        {Make(2005, 3, 4, 7, 8, 9, 6), "h hh n nn s ss z zzz", "7 07 8 08 9 09 6 006"},
        {Make(2014, 11, 14, 15, 30, 45, 123), "dd/mm/yyyy hh:nn:ss.zzz", "14.11.2014 15:30:45.123"},
        {Make(2014, 11, 14, 0, 0, 0, 0), "h:n:s z", "0:0:0 0"},
        {Make(2000, 1, 1), "yy yyy", "00 2000"},
        {Make(5, 1, 2), "yyyy yy d", "0005 05 2"},
        // After an hour, "m" is the minute.
        {Make(2014, 11, 14, 15, 5, 0), "hh:mm", "15:05"},
        {Make(2014, 11, 14), "\"day\" d", "day 14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.text) << c.format;
    }
}

TEST_F(DateTimeConv, IsoParsingTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* iso;
    };
    const Case dates[] = {
        {"2014-11-14", true, "2014-11-14"}, {"2014/11/14", true, "2014-11-14"},
        {"2014-11-14 extra", true, "2014-11-14"}, {"2014-02-30", false, ""},
        {"20141114", false, ""}, {"2014-1x-14", false, ""}, {"", false, ""},
        {"2012-02-29", true, "2012-02-29"}, {"1900-02-29", false, ""},
        // Digits where the fields stand, whatever separates them, and fields
        // that read as numbers in other forms.
        {"9999-12-31", true, "9999-12-31"}, {"0000-01-01", false, ""}, {"2014x11y14T09:30", true, "2014-11-14"},
        {"2014-11-1", true, "2014-11-01"}, {" 014-11-14", true, "0014-11-14"}, {"$7DE-11-14", true, "2014-11-14"},
        {"2014-+1-14", true, "2014-01-14"}, {"2014-11-0x", false, ""},
    };
    for (const Case& c : dates) {
        TDateTime value = 0;
        EXPECT_EQ(TryIsoTextToDate(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(DateToIsoText(value), c.iso);
        } else {
            EXPECT_EQ(value, -1.0) << c.text;
        }
    }
    TDateTime value;
    EXPECT_TRUE(TryIsoTextToTime("23:59:59", value));
    EXPECT_EQ(TimeToIsoText(value), "23:59:59");
    EXPECT_FALSE(TryIsoTextToTime("24:00:00", value));
    EXPECT_EQ(value, -1.0);
    EXPECT_FALSE(TryIsoTextToTime("12:00", value));
    EXPECT_TRUE(TryIsoTextToDateTime("2014-11-14 15:30:05", value));
    EXPECT_EQ(DateTimeToIsoText(value), "2014-11-14 15:30:05");
    EXPECT_FALSE(TryIsoTextToDateTime("2014-11-14", value));
    EXPECT_THROW(IsoTextToDate("2014-13-01"), EConvertError);
    EXPECT_THROW(IsoTextToTime("ab:cd:ef"), EConvertError);
    EXPECT_EQ(DateToIsoText(IsoTextToDate("2000-01-01")), "2000-01-01");
}

TEST_F(DateTimeConv, DicomDateTable)
{
    struct Case {
        const char* dicom;
        bool ok;
        const char* iso;
    };
    const Case cases[] = {
        {" 20141114 ", true, "2014-11-14"}, {"2014.11.14", true, "2014-11-14"},
        {"201411", false, ""}, {"20141131", false, ""}, {"2014.11", false, ""}, {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string iso = "x";
        EXPECT_EQ(DicomDateToIsoText(c.dicom, iso), c.ok) << c.dicom;
        EXPECT_EQ(iso, c.iso) << c.dicom;
    }
}

TEST_F(DateTimeConv, DicomTimeTable)
{
    struct Case {
        const char* dicom;
        bool ok;
        const char* iso;
    };
    const Case cases[] = {
        {"153005.5", true, "15:30:05"}, {"15:30:05", true, "15:30:05"}, {"153005", true, "15:30:05"},
        {"1530", false, ""},            {"153060", false, ""},          {"15", false, ""},
        {"153005.12x", false, ""},      {"15:30", false, ""},           {" 000000 ", true, "00:00:00"},
    };
    for (const Case& c : cases) {
        std::string iso = "x";
        EXPECT_EQ(DicomTimeToIsoText(c.dicom, iso), c.ok) << c.dicom;
        EXPECT_EQ(iso, c.iso) << c.dicom;
    }
}

TEST_F(DateTimeConv, DicomDateTimeTable)
{
    struct Case {
        const char* dicom;
        bool ok;
        const char* iso;
    };
    const Case cases[] = {
        {"20141114153005", true, "2014-11-14 15:30:05"},
        {"20141114153005.123", true, "2014-11-14 15:30:05"},
        {"20141114153005+0100", true, "2014-11-14 16:30:05"},
        {"20141114233005-0030", true, "2014-11-14 23:00:05"},
        {"20141114233005.5+0100", true, "2014-11-15 00:30:05"},
        {"20141114", false, ""},
        {"20141114153005Z", false, ""},
        {"20141114153005+01zz", false, ""},
    };
    for (const Case& c : cases) {
        std::string iso = "x";
        EXPECT_EQ(DicomDateTimeToIsoText(c.dicom, iso), c.ok) << c.dicom;
        EXPECT_EQ(iso, c.iso) << c.dicom;
    }
}

TEST_F(DateTimeConv, IsoToDicom)
{
    std::string dicom;
    EXPECT_TRUE(IsoDateTimeTextToDicomDateTime("2014-11-14 15:30:05", dicom));
    EXPECT_EQ(dicom, "20141114153005");
    EXPECT_FALSE(IsoDateTimeTextToDicomDateTime("", dicom));
    EXPECT_EQ(dicom, "");
    EXPECT_TRUE(IsoDateTextToDicomDate("2014-11-14", dicom));
    EXPECT_EQ(dicom, "20141114");
    EXPECT_TRUE(IsoTimeTextToDicomTime("07:08:09", dicom));
    EXPECT_EQ(dicom, "070809");
    EXPECT_FALSE(IsoTimeTextToDicomTime("7:8:9", dicom));
}

TEST_F(DateTimeConv, MonthNameDates)
{
    TDateTime value;
    EXPECT_TRUE(TryMonthNameDateToDate("nov 14 2014", value));
    EXPECT_EQ(DateToIsoText(value), "2014-11-14");
    EXPECT_TRUE(TryMonthNameDateToDate("  Feb  3 2020 ", value));
    EXPECT_EQ(DateToIsoText(value), "2020-02-03");
    EXPECT_FALSE(TryMonthNameDateToDate("Foo 14 2014", value));
    EXPECT_EQ(value, -1.0);
    EXPECT_FALSE(TryMonthNameDateToDate("Feb 30 2014", value));
    EXPECT_FALSE(TryMonthNameDateToDate("Nov", value));
}

TEST_F(DateTimeConv, DisplayForms)
{
    TDateTime value = Make(2014, 11, 14, 15, 30, 5);
    EXPECT_EQ(DayMonthToDisplayText(value), "14.11.");
    EXPECT_EQ(IsoDateTextToDisplayText("2014-11-14"), "14.11.2014");
    EXPECT_EQ(DisplayDateTextToIsoText("14.11.2014"), "2014-11-14");
    EXPECT_EQ(DisplayDateTextToIsoText("31.02.2014"), "");
    EXPECT_EQ(IsoTimeTextToDisplayText("15:30:05"), "15:30:05");
    EXPECT_EQ(DisplayTimeTextToIsoText("3:30:05 pm"), "15:30:05");
    EXPECT_EQ(IsoDateTimeTextToDisplayText("2014-11-14 15:30:05"), "14.11.2014 15:30:05");
    // A date-time at midnight shows the date alone.
    EXPECT_EQ(IsoDateTimeTextToDisplayText("2014-11-14 00:00:00"), "14.11.2014");
    EXPECT_EQ(IsoDateTextToDisplayText("garbage"), "");

    TRQDateFormatSettings monthFirst;
    monthFirst.DateSeparator = '/';
    monthFirst.ShortDateFormat = "m/d/yyyy";
    monthFirst.LongDateOrder = 0;
    SetDateFormatSettings(monthFirst);
    EXPECT_EQ(DayMonthToDisplayText(value), "11/14");
    EXPECT_EQ(IsoDateTextToDisplayText("2014-11-04"), "11/4/2014");
    EXPECT_EQ(DisplayDateTextToIsoText("11/4/2014"), "2014-11-04");
    EXPECT_EQ(DisplayDateTextToIsoText("11/4/14"), "2014-11-04");
}

}  // namespace
