#pragma once
// A time edit and a date edit with a calendar button: both check their text
// on every change, colour themselves when it is no valid value, accept
// shorthand input, write the full regional text back when the user leaves
// them, and can keep the focus until the value is valid. The regional
// formats are the program's display formats (the same short date and long
// time that every date text of the program uses); callers may replace them
// with those of a QLocale.

#include "settings/ControlTypes.h"
#include "controls/DateTimeEditLogic.h"
#include "settings/RQError.h"

#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QTime>
#include <QWidget>

#include <functional>
#include <string>

class QCalendarWidget;
class QToolButton;

// The regional formats of a locale (short date, long time, separators, AM/PM).
TRQDateTimeFormat DateTimeFormatOf(const QLocale& locale);
// The program's display formats (GetDateFormatSettings) in the edits' terms.
TRQDateTimeFormat DisplayDateTimeFormat();

class TTimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr);
    void SetLocale(const QLocale& locale);
    const TRQDateTimeFormat& Format() const { return format_; }
    bool AllowInvalidExit = true;
    TColor InvalidColor = 0x0000FF;  // clRed
    // The time in the long time format when valid, else empty.
    std::string GetTimeString() const;
    void SetTimeString(const std::string& text);
    bool IsEmpty() const;
    bool IsValid() const { return valid_; }
    QTime GetTime() const { return time_; }
    void CheckTimeEdit();
    std::function<void(TTimeEdit*)> OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Colour(bool invalid);
    TRQDateTimeFormat format_;
    QPalette normal_;
    QTime time_;
    bool valid_ = false;
};

class TDateEditPicker : public QWidget {
    Q_OBJECT
public:
    explicit TDateEditPicker(QWidget* parent = nullptr);
    void SetLocale(const QLocale& locale);
    const TRQDateTimeFormat& Format() const { return format_; }
    bool AllowInvalidExit = true;
    TColor InvalidColor = 0x0000FF;
    QDate MinDate;  // null: no limit
    QDate MaxDate;
    std::string GetDateString() const;
    void SetDateString(const std::string& text);
    QDate GetDate() const { return date_; }
    void SetDate(const QDate& date);
    bool IsEmpty() const;
    bool IsValid() const { return valid_; }
    void CheckDateEdit();
    // Opens the calendar on the typed date, or closes it. A typed date outside
    // MinDate and MaxDate is reported as a range error and the calendar stays
    // closed.
    void CalBtnClick();
    bool IsDroppedDown() const;
    // Opens or closes the calendar as a click on the control's arrow (the
    // calendar button) does: the click is posted, so the state changes once
    // the events are processed.
    void SetDroppedDown(bool value);
    // The hint; its first "%DATEFORMAT%" is shown as the short date format.
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& hint);
    // A range error of the calendar; without a handler the error dialog shows it.
    std::function<void(TDateEditPicker*, TRQError& error)> OnError;
    QLineEdit* Edit() const { return edit_; }
    QCalendarWidget* Calendar() const { return calendar_; }
    QToolButton* Button() const { return button_; }
    std::function<void(TDateEditPicker*)> OnChange;
    std::function<void(TDateEditPicker*)> OnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Colour(bool invalid);
    void UpdateHint();
    bool CheckCalendarRange(const QDate& date);
    TRQDateTimeFormat format_;
    std::string hint_ = "%DATEFORMAT%";
    QLineEdit* edit_;
    QToolButton* button_;
    QCalendarWidget* calendar_;
    QDate date_;
    bool valid_ = false;
    std::string remembered_;
};
