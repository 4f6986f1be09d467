/*
 * Checks date and time entry on two levels: plain functions that complete shorthand text and
 * convert it, and the widgets built on them. Typed text is first prepared, which inserts
 * separators or fills in missing parts, then converted, and finally written back in the full form.
 * The widget tests follow the same path through setText and look at validity, colour, calendar and
 * hint. The last test changes the global date settings and the default Qt locale, and puts both
 * back at its end.
 */
#include "controls/DateTimeEditLogic.h"
#include "controls/qt/DateEdits.h"
#include "settings/DateTimeConv.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TRQDateTimeFormat German()
{
    TRQDateTimeFormat format;
    format.ShortDateFormat = "dd.MM.yyyy";
    format.DateSeparator = '.';
    // A fixed year keeps dates typed without one independent of the day the test runs.
    format.CurrentYear = 2026;
    return format;
}

TRQDateTimeFormat Iso()
{
    TRQDateTimeFormat format;
    format.ShortDateFormat = "yyyy-MM-dd";
    format.DateSeparator = '-';
    format.CurrentYear = 2026;
    return format;
}

}  // namespace

// Digits are split by count: 4, 6 or 8 can form a date, while 3 or 5 are rejected. A missing year
// is taken from CurrentYear, so 0512 becomes 05.12.2026. A two-digit year goes to the century
// within 50 years of 2026: 80 becomes 1980, because 2080 would be 54 years ahead, and 20 becomes
// 2020.
TEST(DateEdits, DateShorthand)
{
    struct Case {
        bool iso;
        const char* typed;
        // Preparation looks only at the shape of the text: 31.02.2020 and even "ab" pass it and
        // fail in the conversion. What gets filled in depends on the part that is missing. In the
        // German order a trailing separator is dropped, as the year may be absent; in the ISO
        // order 2020-12- gets the day 01.
        TRQDatePreparation preparation;
        const char* prepared;
        bool valid;
        const char* written;
    } cases[] = {
        {false, "05122020", dpGoOn, "05.12.2020", true, "05.12.2020"},
        {false, "0512", dpGoOn, "05.12", true, "05.12.2026"},
        {false, "05.12.", dpGoOn, "05.12", true, "05.12.2026"},
        {false, "05.", dpReject, "05.", false, ""},
        {false, "05.0", dpGoOn, "05.01", true, "05.01.2026"},
        {false, "123", dpReject, "123", false, ""},
        {false, "12345", dpReject, "12345", false, ""},
        {false, "051220", dpGoOn, "05.12.20", true, "05.12.2020"},
        {false, "05.12.80", dpGoOn, "05.12.80", true, "05.12.1980"},  // two-digit years within 50 years
        {false, "31.02.2020", dpGoOn, "31.02.2020", false, ""},
        {false, "ab", dpGoOn, "ab", false, ""},
        {true, "2020-12-", dpGoOn, "2020-12-01", true, "2020-12-01"},
        {true, "20201205", dpGoOn, "2020-12-05", true, "2020-12-05"},
        {true, "2020-12-0", dpGoOn, "2020-12-01", true, "2020-12-01"},
        {true, "2020-", dpReject, "2020-", false, ""},
        {true, "0512", dpConverts, "05-12", true, "2026-05-12"},
        {true, "2020-12", dpDoesNotConvert, "2020-12", false, ""},
    };
    for (const Case& c : cases) {
        const TRQDateTimeFormat format = c.iso ? Iso() : German();
        // PrepareDateText rewrites the text in place, so it works on a copy that is then compared
        // and converted.
        std::string text = c.typed;
        EXPECT_EQ(PrepareDateText(text, format), c.preparation) << c.typed;
        EXPECT_EQ(text, c.prepared) << c.typed;
        TRQDate date;
        // Rejected text is not converted at all. The other results, dpDoesNotConvert included, go
        // through the conversion, which has to agree with the table.
        const bool valid = c.preparation != dpReject && StrToDateText(text, format, date);
        EXPECT_EQ(valid, c.valid) << c.typed;
        if (valid) {
            EXPECT_EQ(FormatDateText(date, format), c.written) << c.typed;
        }
    }
}

// Digits are cut into pairs from the left, so 12345 becomes 12:34:5 with 5 seconds. A single a or
// p is completed to AM or PM: 9:5 p is 21:05, while 12:30 pm stays 12:30. An hour alone is no
// time, and an unknown suffix is left as typed and fails in the conversion.
TEST(DateEdits, TimeShorthand)
{
    TRQDateTimeFormat format;
    struct Case {
        const char* typed;
        const char* prepared;
        bool valid;
        TRQTime time;
    } cases[] = {
        {"1234", "12:34", true, {12, 34, 0}},     {"123456", "12:34:56", true, {12, 34, 56}},
        {"12345", "12:34:5", true, {12, 34, 5}},  {"9:5 p", "9:5 PM", true, {21, 5, 0}},
        {"9:5 a", "9:5 AM", true, {9, 5, 0}},     {"12:30 pm", "12:30 PM", true, {12, 30, 0}},
        {"12:", "12", false, {}},                 {"9:5 x", "9:5 x", false, {}},
        {"25:00", "25:00", false, {}},
    };
    for (const Case& c : cases) {
        const std::string prepared = PrepareTimeText(c.typed, format);
        EXPECT_EQ(prepared, c.prepared) << c.typed;
        TRQTime time;
        EXPECT_EQ(StrToTimeText(prepared, format, time), c.valid) << c.typed;
        if (c.valid) {
            EXPECT_EQ(time, c.time) << c.typed;
        }
    }
    // Output uses the 24-hour clock and includes the seconds, whatever form was typed.
    EXPECT_EQ(FormatTimeText(TRQTime{21, 5, 0}, format), "21:05:00");
}

TEST(DateEdits, WidgetsColourAndWriteBack)
{
    qttest::EnsureQtApplication();
    QWidget form;
    auto* date = new TDateEditPicker(&form);
    date->SetLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* time = new TTimeEdit(&form);
    time->move(0, 40);
    form.show();
    date->Edit()->setText(QStringLiteral("05."));
    EXPECT_FALSE(date->IsValid());
    EXPECT_NE(date->Edit()->palette().color(QPalette::Base), QColor(Qt::red));  // still typing
    date->Edit()->setText(QStringLiteral("05122020"));
    EXPECT_TRUE(date->IsValid());
    EXPECT_EQ(date->GetDate(), QDate(2020, 12, 5));
    const std::string written = date->GetDateString();
    TRQDate back;
    ASSERT_TRUE(StrToDateText(written, date->Format(), back));  // the full regional text reads back
    EXPECT_EQ(back, (TRQDate{2020, 12, 5}));
    EXPECT_NE(written, "05122020");
    // A limit turns a later date red; the date keeps its last value.
    date->MaxDate = QDate(2020, 12, 4);
    // The limit is assigned after the text was checked, so the check has to be run again for it to
    // show.
    date->CheckDateEdit();
    EXPECT_FALSE(date->IsValid());
    EXPECT_EQ(date->Edit()->palette().color(QPalette::Base), QColor(Qt::red));
    // While the text is invalid the string is empty, but GetDate still answers with the last valid
    // date. Callers that need to know whether the input counts must ask IsValid.
    EXPECT_EQ(date->GetDateString(), "");
    EXPECT_EQ(date->GetDate(), QDate(2020, 12, 5));
    // The calendar opens on the typed date and writes its changes back.
    date->MaxDate = QDate();
    date->Edit()->setText(QStringLiteral("05.12.2020"));
    date->CalBtnClick();
    EXPECT_TRUE(date->IsDroppedDown());
    EXPECT_EQ(date->Calendar()->selectedDate(), QDate(2020, 12, 5));
    // A selection is written to the edit at once, while the calendar is still open. Escape then
    // closes it and brings back the date from before it opened, 2020-12-05.
    date->Calendar()->setSelectedDate(QDate(2021, 1, 2));
    EXPECT_EQ(date->GetDate(), QDate(2021, 1, 2));
    QTest::keyClick(date->Calendar(), Qt::Key_Escape);
    EXPECT_FALSE(date->IsDroppedDown());
    EXPECT_EQ(date->GetDate(), QDate(2020, 12, 5));

    time->setText(QStringLiteral("1234"));
    EXPECT_TRUE(time->IsValid());
    EXPECT_EQ(time->GetTime(), QTime(12, 34));
    // Complete but impossible input turns red, unlike the unfinished "05." above, which is invalid
    // without being coloured.
    time->setText(QStringLiteral("99:99"));
    EXPECT_FALSE(time->IsValid());
    EXPECT_EQ(time->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(time->GetTimeString(), "");
}

TEST(DateEdits, CalendarRefusesTypedDatesOutsideItsLimits)
{
    qttest::EnsureQtApplication();
    struct Case {
        // Both limits are inclusive: a typed date equal to the minimum or the maximum still opens
        // the calendar.
        QDate min, max;
        QDate typedDate;  // typed in the picker's own short date format
        const char* message;  // empty: the calendar opens on the typed date
    } cases[] = {
        {QDate(), QDate(), QDate(2020, 12, 5), ""},
        {QDate(), QDate(2020, 12, 4), QDate(2020, 12, 5), "Date exceeds maximum of "},
        {QDate(), QDate(2020, 12, 5), QDate(2020, 12, 5), ""},
        {QDate(2020, 12, 6), QDate(), QDate(2020, 12, 5), "Date is less than minimum of "},
        {QDate(2020, 12, 5), QDate(2021, 1, 1), QDate(2020, 12, 5), ""},
        {QDate(2021, 1, 1), QDate(2021, 2, 1), QDate(2021, 3, 1), "Date exceeds maximum of "},
    };
    for (const Case& c : cases) {
        QWidget form;
        auto* date = new TDateEditPicker(&form);
        date->SetLocale(QLocale(QLocale::German, QLocale::Germany));
        form.show();
        std::vector<std::string> errors;
        // Attached before the text is typed, so the count of one below covers typing and click
        // together: an out-of-range date is reported once.
        date->OnError = [&errors](TDateEditPicker*, TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
        date->MinDate = c.min;
        date->MaxDate = c.max;
        // Written in the picker's own format because the locale decides what that is; a fixed text
        // might not be read as the intended date.
        const std::string typed = FormatDateText(
            TRQDate{c.typedDate.year(), c.typedDate.month(), c.typedDate.day()}, date->Format());
        date->Edit()->setText(QString::fromStdString(typed));
        date->CalBtnClick();
        const std::string expected = c.message;
        if (expected.empty()) {
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(date->IsDroppedDown());
            EXPECT_EQ(date->Calendar()->selectedDate(), c.typedDate);
        } else {
            // The message names the limit that was broken. In the last case both are set and the
            // date lies past the maximum, so that one is expected.
            const QDate limit = expected.find("maximum") != std::string::npos ? c.max : c.min;
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], expected + FormatDateText(TRQDate{limit.year(), limit.month(), limit.day()},
                                                           date->Format()));
            EXPECT_FALSE(date->IsDroppedDown());
            EXPECT_EQ(date->Edit()->text().toStdString(), typed);  // the text stays as typed
        }
    }
}

TEST(DateEdits, DroppedDownByAPostedClickAndHintWithTheFormat)
{
    qttest::EnsureQtApplication();
    QWidget form;
    auto* date = new TDateEditPicker(&form);
    date->SetLocale(QLocale(QLocale::German, QLocale::Germany));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::string format = date->Format().ShortDateFormat;
    // Without a hint of its own the picker shows its short date format.
    EXPECT_EQ(date->toolTip().toStdString(), format);
    // Only the first placeholder is replaced. GetHint returns the text as it was set, and the
    // picker needs that text to build the tooltip again when the locale changes the format.
    date->SetHint("Date of birth (%DATEFORMAT%), not %DATEFORMAT%");
    EXPECT_EQ(date->toolTip().toStdString(), "Date of birth (" + format + "), not %DATEFORMAT%");
    EXPECT_EQ(date->GetHint(), "Date of birth (%DATEFORMAT%), not %DATEFORMAT%");
    date->SetLocale(QLocale(QLocale::C));
    EXPECT_EQ(date->toolTip().toStdString(),
              "Date of birth (" + date->Format().ShortDateFormat + "), not %DATEFORMAT%");

    // The locale was changed above, so the text is written anew in the format now in force.
    date->Edit()->setText(QString::fromStdString(FormatDateText(TRQDate{2020, 12, 5}, date->Format())));
    // Opening and closing are posted as a click, so the state changes only when events are
    // processed.
    date->SetDroppedDown(true);
    EXPECT_FALSE(date->IsDroppedDown());  // the click is still on its way
    QApplication::processEvents();
    EXPECT_TRUE(date->IsDroppedDown());
    EXPECT_EQ(date->Calendar()->selectedDate(), QDate(2020, 12, 5));
    date->SetDroppedDown(true);  // unchanged: nothing posted
    QApplication::processEvents();
    EXPECT_TRUE(date->IsDroppedDown());
    date->SetDroppedDown(false);
    QApplication::processEvents();
    EXPECT_FALSE(date->IsDroppedDown());
}

// The edits write dates and times as every other date text of the program
// does (the display conversions of the settings), whatever the Qt locale;
// a text typed in that form reads back as the same date.
TEST(DateEdits, EditsShowTheProgramsDisplayForm)
{
    qttest::EnsureQtApplication();
    const TRQDateFormatSettings saved = GetDateFormatSettings();
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // next line replaces it.
    const QLocale savedLocale;
    QLocale::setDefault(QLocale::c());  // as the program runs: the C locale for Qt
    struct Case {
        char separator;
        const char* shortDate;
        const char* dayText;     // 1972-03-14 in that form
        const char* singleDigit;  // 2024-05-02 in that form
    };
    const Case cases[] = {
        {'/', "mm/dd/yyyy", "03/14/1972", "05/02/2024"},
        {'.', "dd/mm/yyyy", "14.03.1972", "02.05.2024"},
        {'-', "yyyy/mm/dd", "1972-03-14", "2024-05-02"},
        {'/', "d/m/yyyy", "14/3/1972", "2/5/2024"},
    };
    for (const Case& c : cases) {
        TRQDateFormatSettings settings;
        settings.DateSeparator = c.separator;
        settings.ShortDateFormat = c.shortDate;
        // Set before the edits are created, so that they start out with this form.
        SetDateFormatSettings(settings);
        SCOPED_TRACE(c.shortDate);
        // Confirms that the settings give the expected text before the widgets are compared with
        // it. The slash in a pattern stands for the separator: dd/mm/yyyy with a dot gives
        // 14.03.1972. Single letters give no leading zero, as in 2/5/2024.
        ASSERT_EQ(IsoDateTextToDisplayText("1972-03-14"), c.dayText);

        TDateEditPicker date;
        date.SetDate(QDate(1972, 3, 14));
        EXPECT_EQ(date.GetDateString(), c.dayText);
        EXPECT_EQ(date.Edit()->text().toStdString(), c.dayText);
        date.SetDate(QDate(2024, 5, 2));
        EXPECT_EQ(date.GetDateString(), c.singleDigit);
        EXPECT_EQ(date.GetDateString(), IsoDateTextToDisplayText("2024-05-02"));
        // Typed in the display form: the same date.
        date.Edit()->setText(QString::fromStdString(c.dayText));
        EXPECT_TRUE(date.IsValid());
        EXPECT_EQ(date.GetDate(), QDate(1972, 3, 14));

        TTimeEdit time;
        time.SetTimeString(IsoTimeTextToDisplayText("14:05:09"));
        EXPECT_TRUE(time.IsValid());
        EXPECT_EQ(time.GetTime(), QTime(14, 5, 9));
        EXPECT_EQ(time.GetTimeString(), IsoTimeTextToDisplayText("14:05:09"));
    }
    // The settings and the default locale are shared by the whole process; left changed, they
    // would alter the results of later tests.
    SetDateFormatSettings(saved);
    QLocale::setDefault(savedLocale);
}
