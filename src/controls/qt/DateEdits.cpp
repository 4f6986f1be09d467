/*
 * Both edits parse their text against format_ on each change, keep the outcome in valid_ and in
 * time_ or date_, and colour the background. When the user leaves, a valid text is written back in
 * full form with signals blocked, and an invalid one can pull the focus back. The time edit does
 * this in focusOutEvent, the date picker in an event filter on its inner edit. A failed parse
 * leaves the last time_ or date_ standing, so valid_ has to be asked first.
 */
#include "controls/qt/DateEdits.h"

#include "controls/qt/QtColors.h"
#include "controls/qt/RQErrorDialog.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>

TRQDateTimeFormat DateTimeFormatOf(const QLocale& locale)
{
    TRQDateTimeFormat format;
    format.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat).toStdString();
    // The first character that is no pattern letter is the separator: "dd.MM.yyyy" gives '.'. If
    // there is none, the format's default stays.
    for (char c : format.ShortDateFormat) {
        if (c != 'd' && c != 'M' && c != 'y') {
            format.DateSeparator = c;
            break;
        }
    }
    format.LongTimeFormat = locale.timeFormat(QLocale::LongFormat).toStdString();
    for (char c : format.LongTimeFormat) {
        if (c != 'h' && c != 'H' && c != 'm' && c != 's') {
            format.TimeSeparator = c;
            break;
        }
    }
    // A locale without AM and PM texts keeps the defaults of TRQDateTimeFormat.
    if (!locale.amText().isEmpty()) {
        format.AmText = locale.amText().toStdString();
    }
    if (!locale.pmText().isEmpty()) {
        format.PmText = locale.pmText().toStdString();
    }
    // The year is read when the format is made and does not follow the clock afterwards.
    format.CurrentYear = QDate::currentDate().year();
    return format;
}

TRQDateTimeFormat DisplayDateTimeFormat()
{
    const TRQDateFormatSettings& settings = GetDateFormatSettings();
    TRQDateTimeFormat format;
    // The display formats write the month as "m" and the minutes as "n",
    // and "/" and ":" for the separators.
    format.DateSeparator = settings.DateSeparator;
    format.ShortDateFormat.clear();
    // With '.' as the separator, "dd/mm/yyyy" becomes "dd.MM.yyyy".
    for (char c : settings.ShortDateFormat) {
        if (c == 'm' || c == 'M') {
            format.ShortDateFormat += 'M';
        } else if (c == '/') {
            format.ShortDateFormat += settings.DateSeparator;
        } else {
            format.ShortDateFormat += static_cast<char>(c == 'D' ? 'd' : c == 'Y' ? 'y' : c);
        }
    }
    format.TimeSeparator = settings.TimeSeparator;
    std::string lower;
    for (char c : settings.LongTimeFormat) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Of the time pattern only the choice between 12 and 24 hours is taken over. With ':' as the
    // separator, "h:nn am/pm" becomes "hh:mm:ss AP", and a pattern without the marker "hh:mm:ss".
    const bool twelveHour =
        lower.find("am/pm") != std::string::npos || lower.find("ampm") != std::string::npos;
    format.LongTimeFormat = std::string("hh") + settings.TimeSeparator + "mm" + settings.TimeSeparator + "ss";
    if (twelveHour) {
        format.LongTimeFormat += " AP";
    }
    format.CurrentYear = QDate::currentDate().year();
    return format;
}

namespace {

void SetBase(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, colour);
    widget->setPalette(pal);
}

}  // namespace

TTimeEdit::TTimeEdit(QWidget* parent) : QLineEdit(parent), format_(DisplayDateTimeFormat())
{
    // The palette is saved before any colouring, as Colour(false) restores exactly this one.
    normal_ = palette();
    connect(this, &QLineEdit::textChanged, this, [this]() { CheckTimeEdit(); });
}

void TTimeEdit::SetLocale(const QLocale& locale)
{
    format_ = DateTimeFormatOf(locale);
    // The text stays as typed and is only judged again under the new format.
    CheckTimeEdit();
}

void TTimeEdit::Colour(bool invalid)
{
    if (invalid) {
        SetBase(this, TColorToQColor(InvalidColor));
    } else {
        setPalette(normal_);
    }
}

void TTimeEdit::CheckTimeEdit()
{
    const std::string text = TrimText(this->text().toStdString());
    // An empty edit is not valid, yet it is not shown as an error either.
    if (text.empty()) {
        valid_ = false;
        Colour(false);
        return;
    }
    TRQTime time;
    if (StrToTimeText(PrepareTimeText(text, format_), format_, time)) {
        time_ = QTime(time.Hour, time.Minute, time.Second);
        valid_ = true;
        Colour(false);
    } else {
        valid_ = false;
        Colour(true);
    }
}

std::string TTimeEdit::GetTimeString() const
{
    return valid_ ? FormatTimeText(TRQTime{time_.hour(), time_.minute(), time_.second()}, format_) : std::string();
}

void TTimeEdit::SetTimeString(const std::string& text)
{
    setText(QString::fromStdString(text));
}

bool TTimeEdit::IsEmpty() const
{
    return TrimText(text().toStdString()).empty();
}

void TTimeEdit::focusOutEvent(QFocusEvent* event)
{
    CheckTimeEdit();
    if (!IsEmpty()) {
        if (valid_) {
            // Without the blocker, the rewritten text would fire textChanged and be checked once
            // more.
            QSignalBlocker block(this);
            setText(QString::fromStdString(GetTimeString()));
        } else {
            Colour(true);
            if (!AllowInvalidExit) {
                // The base class finishes the loss of focus before setFocus takes it back. OnExit
                // is not called on this path.
                QLineEdit::focusOutEvent(event);
                setFocus();
                return;
            }
        }
    }
    QLineEdit::focusOutEvent(event);
    // An empty edit has valid_ false, so leaving it calls OnExit only when AllowInvalidExit is
    // set.
    if ((valid_ || AllowInvalidExit) && OnExit) {
        OnExit(this);
    }
}

TDateEditPicker::TDateEditPicker(QWidget* parent)
    : QWidget(parent), format_(DisplayDateTimeFormat()), edit_(new QLineEdit(this)),
      button_(new QToolButton(this)), calendar_(new QCalendarWidget(this))
{
    edit_->setMaxLength(12);
    button_->setText(QStringLiteral("…"));
    // A click on the button leaves the focus in the edit, so it does not count as leaving the
    // control.
    button_->setFocusPolicy(Qt::NoFocus);
    // As a popup the calendar is a window of its own, which a click outside it closes.
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->hide();
    UpdateHint();
    resize(150, edit_->sizeHint().height());
    connect(edit_, &QLineEdit::textChanged, this, [this]() {
        CheckDateEdit();
        if (OnChange) {
            OnChange(this);
        }
    });
    connect(button_, &QToolButton::clicked, this, [this]() { CalBtnClick(); });
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this]() {
        // CalBtnClick changes the range and the selection while the calendar is still hidden;
        // those signals must not overwrite the typed text.
        if (calendar_->isVisible()) {
            edit_->setText(QString::fromStdString(FormatDateText(
                TRQDate{calendar_->selectedDate().year(), calendar_->selectedDate().month(),
                        calendar_->selectedDate().day()},
                format_)));
        }
    });
    edit_->installEventFilter(this);
    calendar_->installEventFilter(this);
}

void TDateEditPicker::SetLocale(const QLocale& locale)
{
    format_ = DateTimeFormatOf(locale);
    UpdateHint();
    CheckDateEdit();
}

void TDateEditPicker::SetHint(const std::string& hint)
{
    hint_ = hint;
    UpdateHint();
}

void TDateEditPicker::UpdateHint()
{
    static const std::string placeholder = "%DATEFORMAT%";
    std::string shown = hint_;
    // With the format "dd.MM.yyyy", the hint "Date (%DATEFORMAT%)" is shown as "Date
    // (dd.MM.yyyy)". hint_ keeps the placeholder, so a later SetLocale can fill it in anew.
    if (const std::size_t at = shown.find(placeholder); at != std::string::npos) {
        shown.replace(at, placeholder.size(), format_.ShortDateFormat);
    }
    setToolTip(QString::fromStdString(shown));
}

// Both limits are inclusive, and a null limit is skipped. The error is reported here, so the
// caller only has to stop on false.
bool TDateEditPicker::CheckCalendarRange(const QDate& date)
{
    std::string message;
    if (MaxDate.isValid() && date > MaxDate) {
        message = "Date exceeds maximum of " +
                  FormatDateText(TRQDate{MaxDate.year(), MaxDate.month(), MaxDate.day()}, format_);
    } else if (MinDate.isValid() && date < MinDate) {
        message = "Date is less than minimum of " +
                  FormatDateText(TRQDate{MinDate.year(), MinDate.month(), MinDate.day()}, format_);
    }
    if (message.empty()) {
        return true;
    }
    TRQError error(message, 2, "TDateEditPicker", "CalBtnClick", "", false);
    if (OnError) {
        OnError(this, error);
    } else {
        ShowErrorDialog(error);
    }
    return false;
}

void TDateEditPicker::SetDroppedDown(bool value)
{
    if (value == IsDroppedDown()) {
        return;
    }
    // The point lies inside the button near its right edge: (16, 10) for a button of 21 by 21.
    const QPoint point(button_->width() - 5, button_->height() / 2);
    const QPointF global = button_->mapToGlobal(QPointF(point));
    // The event queue takes ownership of posted events, hence the new. Both press and release are
    // needed, because a button emits clicked on the release.
    QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonPress, QPointF(point), global,
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(point), global,
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void TDateEditPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    // The button is a square as high as the control, with a gap of 2 beside it: at 150 by 22 it
    // starts at x = 128 and the edit is 126 wide. The lower bound of 0 keeps a very narrow control
    // from giving a negative width.
    button_->setGeometry(width() - h, 0, h, h);
    edit_->setGeometry(0, 0, std::max(width() - h - 2, 0), h);
}

void TDateEditPicker::Colour(bool invalid)
{
    if (invalid) {
        SetBase(edit_, TColorToQColor(InvalidColor));
    } else {
        // The normal look is the picker's own palette, read at this moment, not a saved copy.
        edit_->setPalette(palette());
    }
}

void TDateEditPicker::CheckDateEdit()
{
    std::string text = TrimText(edit_->text().toStdString());
    if (text.empty()) {
        valid_ = false;
        Colour(false);
        return;
    }
    const TRQDatePreparation preparation = PrepareDateText(text, format_);
    // A rejected text is invalid but stays uncoloured, unlike one that fails to parse below.
    if (preparation == dpReject) {
        valid_ = false;
        Colour(false);
        return;
    }
    TRQDate date;
    if (!StrToDateText(text, format_, date)) {
        valid_ = false;
        Colour(true);
        return;
    }
    date_ = QDate(date.Year, date.Month, date.Day);
    valid_ = true;
    // The limits apply only to a text of more than 5 characters; a shorter one that parses counts
    // as valid whatever they are. A date outside the limits is still stored in date_, but with
    // valid_ false.
    if (text.size() > 5) {
        if ((MinDate.isValid() && MinDate > date_) || (MaxDate.isValid() && MaxDate < date_)) {
            valid_ = false;
        }
    }
    Colour(!valid_);
}

std::string TDateEditPicker::GetDateString() const
{
    return valid_ ? FormatDateText(TRQDate{date_.year(), date_.month(), date_.day()}, format_) : std::string();
}

void TDateEditPicker::SetDateString(const std::string& text)
{
    edit_->setText(QString::fromStdString(text));
}

void TDateEditPicker::SetDate(const QDate& date)
{
    // The date goes in as text, so CheckDateEdit runs through textChanged before setText returns,
    // and date_ is up to date for the calendar below.
    edit_->setText(QString::fromStdString(FormatDateText(TRQDate{date.year(), date.month(), date.day()}, format_)));
    if (calendar_->isVisible()) {
        calendar_->setSelectedDate(date_);
    }
}

bool TDateEditPicker::IsEmpty() const
{
    return TrimText(edit_->text().toStdString()).empty();
}

bool TDateEditPicker::IsDroppedDown() const
{
    return calendar_->isVisible();
}

void TDateEditPicker::CalBtnClick()
{
    // A read-only edit only gets the focus; the calendar does not open.
    if (edit_->isReadOnly()) {
        edit_->setFocus();
        return;
    }
    if (calendar_->isVisible()) {
        calendar_->hide();
        edit_->setFocus();
        return;
    }
    // Saved before the calendar can change the text, so that Escape can bring it back.
    remembered_ = edit_->text().toStdString();
    // The range must be set before the selection, since the calendar accepts only dates within it.
    // A missing limit is replaced by the year 100 or 9999.
    calendar_->setDateRange(MinDate.isValid() ? MinDate : QDate(100, 1, 1),
                            MaxDate.isValid() ? MaxDate : QDate(9999, 12, 31));
    TRQDate parsed;
    if (StrToDateText(edit_->text().toStdString(), format_, parsed)) {
        const QDate typed(parsed.Year, parsed.Month, parsed.Day);
        // Returning here leaves the typed text untouched.
        if (!CheckCalendarRange(typed)) {
            return;
        }
        calendar_->setSelectedDate(typed);
    }
    // If the text did not parse, this is the date the calendar already had selected, and it
    // replaces the text.
    const QDate shown = calendar_->selectedDate();
    edit_->setText(QString::fromStdString(FormatDateText(TRQDate{shown.year(), shown.month(), shown.day()}, format_)));
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
}

bool TDateEditPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_PageDown) {
        // Page Down works like the button and is swallowed, so the edit does not see it.
        CalBtnClick();
        return true;
    }
    if (watched == calendar_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The text already follows the selection while the calendar is open, so Return only has to
        // close it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            calendar_->hide();
            edit_->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Hiding comes first, so no selection change can overwrite the text restored next.
            calendar_->hide();
            edit_->setText(QString::fromStdString(remembered_));
            edit_->setFocus();
            return true;
        }
    }
    // Losing the focus to the open calendar is not leaving the control.
    if (watched == edit_ && event->type() == QEvent::FocusOut && !calendar_->isVisible()) {
        CheckDateEdit();
        if (!IsEmpty()) {
            if (valid_) {
                QSignalBlocker block(edit_);
                edit_->setText(QString::fromStdString(GetDateString()));
            } else if (!AllowInvalidExit) {
                edit_->setFocus();
                // Returning false lets the edit handle its own loss of focus; only the OnExit call
                // below is skipped.
                return false;
            }
        }
        if ((valid_ || AllowInvalidExit) && OnExit) {
            OnExit(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}
