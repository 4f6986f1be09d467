/*
 * Builds modal message boxes, runs them and returns the modal result of the answer. The Show
 * functions fill a TRQMessageBoxOptions, most of them through BaseOptions, and pass it to RunBox,
 * which creates the box, executes it and lets a callback read its controls before it is destroyed.
 * The constructor measures all texts first, gets the layout from LayoutMessageBox and then places
 * the controls from top to bottom. Application title and work area width come from replaceable
 * functions. Messages from worker threads are queued to the main thread by TRQMessageDialogSink.
 */
#include "controls/qt/RQDialogs.h"

#include "controls/qt/QtText.h"
#include "controls/StringOperations.h"
#include "coretal/Trace.h"
#include "settings/SizeInfo.h"
#include "settings/Translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

CSimpleTrace& DialogTrace()
{
    static CSimpleTrace trace("Controls", "Dialogs", false);
    return trace;
}


QString BoxCaption(TMsgDlgType type)
{
    if (type == mtCustom)
        return MessageDialogApplicationTitle()();
    return TranslatedText(MessageDialogCaption(type));
}

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    // Measures line by line through the callback, because a single advance over text with line
    // breaks would not give the width of its widest line.
    return GetMaxLineWidth(text.toStdString(), [&metrics](const std::string& line) {
        return metrics.horizontalAdvance(QString::fromStdString(line));
    });
}

// Runs a box; failures give mrCancel and leave the out-values alone.
template <class TAfter>
int RunBox(const TRQMessageBoxOptions& options, TAfter after)
{
    try {
        TRQMessageBox box(options, BoxOwnerWindow());
        // Plain boxes let pending events run first, so other handlers may run between the
        // construction of the box and exec.
        if (!options.WithCheckBox && !options.WithChoices)
            QCoreApplication::processEvents();
        const int result = box.exec();
        // Runs for every answer, Cancel included, and while the box still exists, so the callback
        // may read its controls.
        after(box);
        return result;
    } catch (const std::exception& e) {
        if (DialogTrace().IsEnabled())
            DialogTrace() << "message box failed: " << e.what() << "\n";
    } catch (...) {
        if (DialogTrace().IsEnabled())
            DialogTrace() << "message box failed\n";
    }
    return mrCancel;
}

TRQMessageBoxOptions BaseOptions(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TRQMessageBoxOptions options;
    options.Caption = BoxCaption(type);
    options.Text = QString::fromStdString(text);
    options.Type = type;
    options.Buttons = buttons;
    options.DefaultButton = DefaultMessageButton(buttons);
    return options;
}

}  // namespace

bool ToolWindowsShown(const QWidget* except)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == except || !window->isVisible() || window->isMinimized())
            continue;
        const Qt::WindowFlags flags = window->windowFlags();
        // The window type is a value within the mask, not a single flag: Qt::Tool shares bits with
        // other types, so it has to be compared as a whole.
        if ((flags & Qt::WindowType_Mask) == Qt::Tool || flags.testFlag(Qt::WindowStaysOnTopHint))
            return true;
    }
    return false;
}

QWidget* BoxOwnerWindow(QWidget* preferred)
{
    // A visible modal window comes before the preferred one, as the new box has to open above it.
    // The result can be null, which leaves the box without an owner.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (preferred)
        return preferred->window();
    return QApplication::activeWindow();
}

// The reference lets callers put another function in place, which is then run anew for each title.
// It must not be left empty: BaseOptions and ShowInformationDialog use it outside the try block of
// RunBox, so an exception from it would reach their caller.
std::function<QString()>& MessageDialogApplicationTitle()
{
    static std::function<QString()> title = [] { return QGuiApplication::applicationDisplayName(); };
    return title;
}

std::function<int()>& MessageDialogWorkAreaWidth()
{
    static std::function<int()> width = [] {
        // The desktop's work area as the settings' screen information gives
        // it (the GUI installs the real screens); the screen width without one.
        const IRQScreenInfo& screen = GetRQScreenInfo();
        const std::vector<IRQScreenInfo::Monitor> monitors = screen.GetMonitors();
        if (!monitors.empty() && monitors.front().WorkArea.Width() > 0)
            return monitors.front().WorkArea.Width();
        return screen.GetScreenWidth();
    };
    return width;
}

TRQMessageBox::TRQMessageBox(const TRQMessageBoxOptions& options, QWidget* parent)
    : QDialog(parent), text_(options.Text), default_(options.DefaultButton)
{
    setFont(QApplication::font("QMessageBox"));
    setWindowTitle(options.Caption);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    // Even with StayOnTop off the box goes on top while a tool window or another topmost window is
    // shown, which could otherwise cover it.
    if (options.StayOnTop || ToolWindowsShown(this))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setModal(true);

    const bool hasIcon = options.Type != mtCustom;
    if (hasIcon) {
        icon_ = new QLabel(this);
        icon_->setGeometry(12, 12, 32, 32);
        icon_->setPixmap(style()->standardIcon(IconOf(options.Type), nullptr, this).pixmap(32, 32));
    }

    const QFontMetrics metrics(font());
    TRQMessageBoxMetrics measures;
    measures.WorkAreaWidth = MessageDialogWorkAreaWidth()();
    measures.HasIcon = hasIcon;
    // The same sequence serves for measuring here and for placing the buttons below, so widths and
    // positions belong to the same buttons.
    const std::vector<TMsgDlgBtn> shown = MessageButtonsInOrder(options.Buttons);
    for (TMsgDlgBtn button : shown) {
        const QString caption = TranslatedText(kMsgDlgButtonCaptions[button]);
        measures.CaptionWidths.push_back(metrics.horizontalAdvance(caption));
        measures.CaptionHeights.push_back(metrics.height());
    }
    measures.TextWidth = TextWidth(metrics, text_);
    int extraWidth = -1;
    if (options.WithCheckBox)
        extraWidth = metrics.horizontalAdvance(options.CheckText) + 19;
    if (options.WithChoices) {
        extraWidth = 0;
        for (const QString& choice : options.Choices)
            extraWidth = std::max(extraWidth, metrics.horizontalAdvance(choice) + 19);
        if (options.Choices.empty())
            extraWidth = 0;
    }
    // The layout knows one text width, so a check box or choice wider than the message widens the
    // box as well.
    measures.TextWidth = std::max(measures.TextWidth, extraWidth);
    layout_ = LayoutMessageBox(measures);

    label_ = new QLabel(text_, this);
    label_->setWordWrap(true);
    // Without this QLabel would guess the format, and a message that looks like markup would be
    // shown as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    const int labelWidth = std::min(layout_.LabelMaxWidth, std::max(1, measures.TextWidth));
    // The width has to be settled before the height, which depends on the wrapping. With a
    // LabelMaxWidth of 400, a text of 600 wraps at 400 and one of 250 keeps 250; an empty text
    // gets a width of 1 and the height of one font line.
    const int wrapWidth = measures.TextWidth > layout_.LabelMaxWidth ? layout_.LabelMaxWidth : labelWidth;
    const int labelHeight = std::max(label_->heightForWidth(wrapWidth), metrics.height());
    label_->setGeometry(layout_.LabelLeft, layout_.LabelTop, wrapWidth, labelHeight);
    int contentBottom = layout_.LabelTop + labelHeight;

    if (options.WithCheckBox) {
        check_ = new QCheckBox(options.CheckText, this);
        check_->setChecked(options.Checked);
        const int height = std::max(check_->sizeHint().height(), metrics.height());
        check_->setGeometry(layout_.LabelLeft, contentBottom + 10, extraWidth, height);
        // QRect::bottom() is the last row inside the rectangle, so one more gives the first free
        // row.
        contentBottom = check_->geometry().bottom() + 1;
    }
    if (options.WithChoices) {
        int top = contentBottom + 10;
        for (std::size_t i = 0; i < options.Choices.size(); ++i) {
            auto* radio = new QRadioButton(options.Choices[i], this);
            radio->setAutoExclusive(true);
            const int height = std::max(radio->sizeHint().height(), metrics.height());
            radio->setGeometry(layout_.LabelLeft, top, extraWidth, height);
            // A ChoiceIndex outside the list checks no button, and CheckedChoice then gives -1
            // until the user picks one.
            radio->setChecked(static_cast<int>(i) == options.ChoiceIndex);
            top += height;
            choices_.push_back(radio);
        }
        contentBottom = choices_.empty() ? contentBottom + 10 : top;
    }

    const int buttonTop = layout_.ButtonTop(contentBottom);
    int position = 0;
    for (TMsgDlgBtn button : shown) {
        QString caption = TranslatedText(kMsgDlgButtonCaptions[button]);
        if (button == mbYes && options.SaveCaption)
            caption = TranslatedText("Save");
        auto* push = new QPushButton(caption, this);
        // In a dialog push buttons are auto-default, which would move the default mark along with
        // the focus; it is to stay on the button chosen below.
        push->setAutoDefault(false);
        push->setGeometry(layout_.ButtonLeft(position++), buttonTop, layout_.ButtonWidth, layout_.ButtonHeight);
        const int result = kMsgDlgModalResults[button];
        connect(push, &QPushButton::clicked, this, [this, result] {
            // A button whose result is mrNone leaves the box open.
            if (result != mrNone)
                done(result);
        });
        buttons_[button] = push;
        // The first button shown holds the focus for now; the default button replaces it below if
        // it is among those shown.
        if (!focus_)
            focus_ = push;
    }
    if (QPushButton* def = buttons_[default_]) {
        def->setDefault(true);
        if (options.FocusDefault)
            focus_ = def;
    }
    if (!options.FocusDefault)
        focus_ = nullptr;  // the first control in tab order takes the focus
    // Null when the box does not show that button; keyPressEvent checks for this.
    cancel_ = buttons_[CancelMessageButton(options.Buttons)];
    if (focus_)
        focus_->setFocus(Qt::OtherFocusReason);

    setFixedSize(layout_.ClientWidth, layout_.ClientHeight(contentBottom));

    // The timer is only prepared here and started by showEvent, so the time counts from the moment
    // the box appears. When it runs out, the box answers with the default button's result.
    if (options.TimeOutMs > 0) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        timer_->setInterval(options.TimeOutMs);
        const int result = kMsgDlgModalResults[options.DefaultButton];
        connect(timer_, &QTimer::timeout, this, [this, result] { done(result); });
    }
}

QPushButton* TRQMessageBox::DefaultPushButton() const { return buttons_[default_]; }

int TRQMessageBox::CheckedChoice() const
{
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void TRQMessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Centres the box in the screen area left free by task bars: 300 by 150 around the centre
        // (960, 520) goes to (810, 445).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    if (focus_)
        focus_->setFocus(Qt::OtherFocusReason);
    // A box shown again while its time is running does not get the full time anew.
    if (timer_ && !timer_->isActive())
        timer_->start();
}

void TRQMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        // Copies the message text alone, without the caption, check box or choices.
        QGuiApplication::clipboard()->setText(text_);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Without a cancel button the key does nothing. It is accepted all the same, because
        // QDialog would otherwise close the box through reject.
        if (cancel_)
            cancel_->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The button with the focus answers, as the default does without one.
        QWidget* focused = focusWidget();
        // With the focus on a check box or radio button the cast gives null, and the default
        // button is clicked.
        if (auto* push = qobject_cast<QPushButton*>(focused)) {
            push->click();
        } else if (QPushButton* def = DefaultPushButton()) {
            def->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog also comes here when the window is closed from its title bar, so callers can get
// mrCancel from a box that has no Cancel button.
void TRQMessageBox::reject()
{
    // Closing the window answers Cancel.
    done(mrCancel);
}

int ShowMessageDialogEx(const std::string& caption, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton, int timeOutMs)
{
    TRQMessageBoxOptions options;
    options.Caption = QString::fromStdString(caption);
    options.Text = QString::fromStdString(text);
    options.Type = type;
    options.Buttons = buttons;
    options.DefaultButton = defaultButton;
    // Zero or less means no time limit.
    options.TimeOutMs = timeOutMs;
    return RunBox(options, [](TRQMessageBox&) {});
}

namespace {
// Carries the wish for a "Save" caption from ShowSaveMessageDialog to ShowMessageDialog, whose
// parameters have no place for it.
bool gSaveCaption = false;
}

int ShowMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TRQMessageBoxOptions options = BaseOptions(text, type, buttons);
    options.SaveCaption = gSaveCaption;
    return RunBox(options, [](TRQMessageBox&) {});
}

int ShowTranslatedMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // Only the message needs translating here, since the type's caption and the button captions
    // are translated on the way for all boxes.
    return ShowMessageDialog(Translate(text), type, buttons);
}

int ShowSaveMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, bool saveCaption)
{
    gSaveCaption = saveCaption;
    const int result = ShowMessageDialog(text, type, buttons);
    gSaveCaption = false;
    return result;
}

int ShowInformationDialog(const std::string& text)
{
    TRQMessageBoxOptions options = BaseOptions(text, mtInformation, ButtonBit(mbOK));
    // Replaces the caption that BaseOptions chose for the type; the information icon stays.
    options.Caption = MessageDialogApplicationTitle()();
    return RunBox(options, [](TRQMessageBox&) {});
}

int ShowMessageDialogWithCheckBox(const std::string& text, const std::string& checkText, TMsgDlgType type,
                                  TMsgDlgButtons buttons, bool& checked)
{
    TRQMessageBoxOptions options = BaseOptions(text, type, buttons);
    options.StayOnTop = false;
    options.FocusDefault = false;
    options.WithCheckBox = true;
    options.CheckText = QString::fromStdString(checkText);
    options.Checked = checked;
    // checked gives the initial state and takes the final one, whichever button closed the box.
    // After a failure it keeps its old value.
    return RunBox(options, [&checked](TRQMessageBox& box) { checked = box.CheckBox()->isChecked(); });
}

int ShowMessageDialogWithOptions(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                 std::vector<std::string> choices, int& index)
{
    TRQMessageBoxOptions options = BaseOptions(text, type, buttons);
    options.StayOnTop = false;
    options.FocusDefault = false;
    options.WithChoices = true;
    for (const std::string& choice : choices)
        options.Choices.push_back(QString::fromStdString(choice));
    options.ChoiceIndex = index;
    // index becomes -1 when no choice is checked, as with an empty list, so callers must test it
    // before using it as a position.
    return RunBox(options, [&index](TRQMessageBox& box) { index = box.CheckedChoice(); });
}

void TRQMessageDialogSink::ShowMessage(eUserMessageKind kind, const std::string& text)
{
    const TMsgDlgType type = kind == eUserMessageKind::Error     ? mtError
                             : kind == eUserMessageKind::Warning ? mtWarning
                                                                 : mtInformation;
    QCoreApplication* application = QCoreApplication::instance();
    // Widgets may only be used on the main thread. The lambda holds its own copies of type and
    // text because it runs after this method has returned; the worker does not wait for the
    // answer. Without an application object the call goes straight on.
    if (application && QThread::currentThread() != application->thread()) {
        // A worker's message waits for the main thread's event loop.
        QMetaObject::invokeMethod(
            application, [type, text] { ShowMessageDialog(text, type, ButtonBit(mbOK)); }, Qt::QueuedConnection);
        return;
    }
    ShowMessageDialog(text, type, ButtonBit(mbOK));
}
