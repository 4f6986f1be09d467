/*
 * Builds one fixed-width dialog out of hand-placed child widgets and fills it from an error
 * record, either a message or a library exception. ShowErrorDialog drops silent messages and
 * creates the dialog on the stack; ShowError then prepares it and runs it modally. Both Prepare
 * paths set icon, caption, message and details in that order, because the message's height decides
 * where the detail memo starts. The memo always sits just below the collapsed client area, so
 * opening the details only changes the window's height.
 */
#include "controls/qt/RQErrorDialog.h"
#include "controls/qt/RQDialogs.h"

#include "controls/qt/QtText.h"
#include "controls/ErrorTexts.h"
#include "settings/Translator.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QTextDocument>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {


constexpr int kClientWidth = 430;

}  // namespace

QPixmap ErrorTypeIcon(int type, const QWidget* widget)
{
    QStyle* style = widget ? widget->style() : QApplication::style();
    switch (type) {
    case 0:
        return style->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, widget).pixmap(32, 32);
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, widget).pixmap(32, 32);
    case 3: {
        // A log entry: a sheet with lines.
        QPixmap picture(32, 32);
        // A new QPixmap holds undefined pixels, so it is cleared before the sheet is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setPen(QColor(64, 64, 64));
        painter.setBrush(QColor(250, 250, 240));
        painter.drawRect(6, 2, 20, 27);
        for (int y = 8; y <= 24; y += 4)
            painter.drawLine(10, y, 22, y);
        return picture;
    }
    default:
        return style->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, widget).pixmap(32, 32);
    }
}

TFormErrorDialog::TFormErrorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(TranslatedText("Error"));
    imageIcon_ = new QLabel(this);
    imageIcon_->setGeometry(0, 0, 32, 32);
    // The text is only a placeholder until SetErrorText. Plain format shows a message containing
    // "<" or "&" literally instead of as markup.
    labelError_ = new QLabel("123", this);
    labelError_->setWordWrap(true);
    labelError_->setTextFormat(Qt::PlainText);
    labelError_->move(40, 8);
    buttonOK_ = new QPushButton(TranslatedText("OK"), this);
    buttonOK_->setGeometry(346, 4, 80, 24);
    buttonOK_->setDefault(true);
    buttonDetails_ = new QPushButton(TranslatedText("Details >>>"), this);
    buttonDetails_->setGeometry(346, 32, 80, 24);
    // Push buttons in a QDialog are auto-default and would take over Enter when focused; switching
    // that off here keeps Enter on OK.
    buttonDetails_->setAutoDefault(false);
    memo_ = new QPlainTextEdit(this);
    memo_->setGeometry(0, 80, kClientWidth, 100);
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long lines (paths, a library's message) wrap, within words where they
    // must: the details are read whole, never scrolled sideways.
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The read-only memo takes the button colour as background, so that it does not look like an
    // input field.
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo_->setPalette(palette);
    setFixedSize(kClientWidth, 184);

    connect(buttonOK_, &QPushButton::clicked, this, [this] { accept(); });
    connect(buttonDetails_, &QPushButton::clicked, this, [this] { ButtonDetailsClick(); });
}

void TFormErrorDialog::SetErrorIcon(int type)
{
    // Types outside 0 to 3 fall back to 2, the error icon, so GetIconType() stays in its range.
    iconType_ = type >= 0 && type <= 3 ? type : 2;
    imageIcon_->setPixmap(ErrorTypeIcon(iconType_, this));
}

void TFormErrorDialog::SetErrorCaption(int type)
{
    setWindowTitle(type == 0 ? TranslatedText("Info") : type == 1 ? TranslatedText("Warning") : TranslatedText("Error"));
}

// Sets the message and lays out the collapsed box. The height is the lower edge of the Details
// button (32 + 24 = 56) or of the label, whichever is lower, plus 4. A label 16 high ends at 24,
// so the box is 60 high and the memo starts at 62; one 100 high ends at 108, giving 112 and 114.
void TFormErrorDialog::SetErrorText(const QString& text)
{
    labelError_->setText(text);
    // From x = 40 the label ends at 340, 6 pixels short of the buttons at 346. The minimum of one
    // line height keeps an empty message from collapsing the label.
    labelError_->setFixedWidth(300);
    labelError_->setFixedHeight(std::max(labelError_->heightForWidth(300), fontMetrics().height()));
    const int clientHeight =
        std::max(buttonDetails_->geometry().bottom() + 1, labelError_->geometry().bottom() + 1) + 4;
    memo_->move(0, clientHeight + 2);
    // This collapses the window even while details are open; SetDetailsText, called next, opens it
    // again.
    setFixedSize(kClientWidth, clientHeight);
}

void TFormErrorDialog::SetDetailsText(const QString& text)
{
    memo_->clear();
    memo_->setPlainText(text);
    // The box grows with its wrapped text, from 100 pixels up to 400 (the
    // scroll bar takes over beyond that).
    const int frame = memo_->frameWidth();
    const int scrollBar = memo_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memo_);
    // The height is measured in a separate QTextDocument, since the layout of a QPlainTextEdit
    // reports its height in lines, not pixels. Font, margin and wrap mode must match the memo's,
    // or the measured height is off.
    QTextDocument layout;
    layout.setDefaultFont(memo_->font());
    layout.setDocumentMargin(memo_->document()->documentMargin());
    QTextOption option = layout.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setDefaultTextOption(option);
    layout.setPlainText(text);
    // The width left for text once the frame and the always visible scroll bar are taken off: with
    // a frame of 1 and a bar of 17 it is 430 - 2 - 17 = 411.
    layout.setTextWidth(std::max(kClientWidth - 2 * frame - scrollBar, 1));
    const int lineHeight = QFontMetrics(memo_->font()).lineSpacing();
    // One spare line is added: 150 pixels of text with a frame of 1 and 15-pixel lines give 150 +
    // 2 + 15 = 167.
    const int height =
        std::clamp(static_cast<int>(layout.size().height()) + 2 * frame + lineHeight, 100, 400);
    memo_->resize(kClientWidth, height);
    if (detailsShown_)
        setFixedSize(kClientWidth, memo_->geometry().top() + height);
}

void TFormErrorDialog::PrepareErrorMessage(const TRQErrorMessage& message)
{
    SetErrorIcon(message.Type);
    SetErrorCaption(message.Type);
    SetErrorText(QString::fromStdString(Translate(message.Message)));
    // The labels are written even when their fields are empty, so the memo's text cannot tell
    // whether there are details; the button's visibility is decided from the fields themselves.
    SetDetailsText(QString::fromStdString("component: " + message.Component + "\nfunction: " + message.Function +
                                          "\ndetails: " + message.Details));
    buttonDetails_->setVisible(!message.Component.empty() || !message.Function.empty() || !message.Details.empty());
}

// Unlike a message record, the exception's text is shown untranslated, with the module and error
// numbers appended. Details are offered only for more than one description.
void TFormErrorDialog::PrepareException(const eExcptAnyWithDescStack& exception)
{
    SetErrorIcon(2);
    SetErrorCaption(2);
    SetErrorText(QString::fromStdString(exception.GetMessage() +
                                        "\n\rModule ID: " + DecimalAndHexText(exception.ModuleId) +
                                        "\n\rError ID: " + DecimalAndHexText(exception.ErrorNumber)));
    std::string details = DescriptionStackText(exception, "\n");
    if (!details.empty() && details.back() == '\n')
        details.pop_back();
    SetDetailsText(QString::fromStdString(details));
    buttonDetails_->setVisible(exception.Descriptions.size() > 1);
}

void TFormErrorDialog::PrepareError(const TRQError& error)
{
    stayOnTop_ = error.StayOnTop;
    // Changing a window flag hides a visible window in Qt, so the flag is set only before showing.
    // The dialog leaves itself out of the search for tool windows.
    if (!isVisible())
        setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop_ || ToolWindowsShown(this));
    if (error.Kind == TRQError::KindBaseException)
        PrepareException(error.BaseException);
    else
        PrepareErrorMessage(error.ErrorMessage);
}

int TFormErrorDialog::ShowError(const TRQError& error)
{
    PrepareError(error);
    // Handles pending events before the modal loop starts, so their handlers may run before the
    // box appears.
    QCoreApplication::processEvents();
    return exec();
}

void TFormErrorDialog::ButtonDetailsClick()
{
    detailsShown_ = !detailsShown_;
    // The memo's top is the collapsed height plus the gap of 2 left by SetErrorText: a top of 62
    // collapses to 60, and with a memo 100 high opens to 162.
    const int memoTop = memo_->geometry().top();
    if (!detailsShown_) {
        setFixedSize(kClientWidth, memoTop - 2);
        buttonDetails_->setText(TranslatedText("Details >>>"));
    } else {
        setFixedSize(kClientWidth, memoTop + memo_->height());
        buttonDetails_->setText(TranslatedText("Details <<<"));
    }
}

void TFormErrorDialog::keyPressEvent(QKeyEvent* event)
{
    // Copies the message and, even while they are collapsed, the details, with the details' line
    // ends turned into CR LF. The key arrives here only if the focused child did not handle it.
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        QString text = labelError_->text();
        const QString memo = memo_->toPlainText();
        if (!memo.isEmpty())
            text += "\r\n" + QString(memo).replace("\n", "\r\n");
        QGuiApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormErrorDialog::showEvent(QShowEvent* event)
{
    // QDialog places itself in its own handler, so the centring on the screen's available area has
    // to come afterwards.
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void ShowErrorDialog(TRQError& error)
{
    if (error.Kind == TRQError::KindMessage && error.ErrorMessage.Silent)
        return;
    // Owned by the window in front, so that the box is not hidden behind an open modal dialog.
    TFormErrorDialog dialog(BoxOwnerWindow());
    dialog.ShowError(error);
}
