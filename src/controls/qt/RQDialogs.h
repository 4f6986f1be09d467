#pragma once
// The program's message boxes: modal dialogs built at run time, so that every
// caption and button text passes through the translator, the text uses the
// message font, a box can close itself after a time-out with its default
// answer, Ctrl+C copies the message, and variants carry a "Save" button, a
// check box or a list of radio-button choices. Every function returns the
// modal result (mrOk ... mrYesToAll), or mrCancel when the box could not be
// built or shown.

#include "controls/MessageDialogs.h"
#include "coretal/MessageSink.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

int ShowMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
int ShowTranslatedMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
// With saveCaption the Yes button reads "Save".
int ShowSaveMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, bool saveCaption);
int ShowInformationDialog(const std::string& text);
// timeOutMs > 0: the box closes itself after that time with the answer of
// defaultButton, whether that button is shown or not.
int ShowMessageDialogEx(const std::string& caption, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        TMsgDlgBtn defaultButton, int timeOutMs);
// checked: in/out, set after a normal close.
int ShowMessageDialogWithCheckBox(const std::string& text, const std::string& checkText, TMsgDlgType type,
                                  TMsgDlgButtons buttons, bool& checked);
// index: the preselected choice in, the checked one (or -1) out.
int ShowMessageDialogWithOptions(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                 std::vector<std::string> choices, int& index);

// The application's title, the caption of custom boxes and information
// dialogs (QGuiApplication::applicationDisplayName by default).
// Whether a tool window of the program (the image control, the navigator, a
// window that stays on top) shows: a modal box then stays on top itself, so
// that no tool window hides its buttons.
bool ToolWindowsShown(const QWidget* except = nullptr);

// The window a new box belongs to (its owner, which the window manager keeps
// it above): the modal window in front when one shows (the dialog whose step
// raised the box), else the given window, else the active window.
QWidget* BoxOwnerWindow(QWidget* preferred = nullptr);

std::function<QString()>& MessageDialogApplicationTitle();
// Width of the desktop work area the boxes size themselves by (the settings'
// screen information, GetRQScreenInfo, by default; replaceable for tests).
std::function<int()>& MessageDialogWorkAreaWidth();

// What a box is built from.
struct TRQMessageBoxOptions {
    QString Caption;
    QString Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = ButtonBit(mbOK);
    TMsgDlgBtn DefaultButton = mbOK;
    int TimeOutMs = 0;
    bool StayOnTop = true;
    bool SaveCaption = false;
    // The default button also takes the focus (the plain box); otherwise the
    // first button does.
    bool FocusDefault = true;
    bool WithCheckBox = false;
    QString CheckText;
    bool Checked = false;
    bool WithChoices = false;
    std::vector<QString> Choices;
    int ChoiceIndex = -1;
};

// The box itself; the functions above build, run and free one.
class TRQMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit TRQMessageBox(const TRQMessageBoxOptions& options, QWidget* parent = nullptr);

    QLabel* MessageLabel() const { return label_; }
    QLabel* IconLabel() const { return icon_; }
    QPushButton* Button(TMsgDlgBtn button) const { return buttons_[button]; }
    QPushButton* DefaultPushButton() const;
    QPushButton* CancelPushButton() const { return cancel_; }
    QCheckBox* CheckBox() const { return check_; }
    const std::vector<QRadioButton*>& ChoiceButtons() const { return choices_; }
    QTimer* TimeOutTimer() const { return timer_; }
    const TRQMessageBoxLayout& Layout() const { return layout_; }
    const QString& Text() const { return text_; }
    // The checked choice, or -1.
    int CheckedChoice() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    QString text_;
    TRQMessageBoxLayout layout_;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* buttons_[kMsgDlgButtonCount] = {};
    TMsgDlgBtn default_ = mbOK;
    QPushButton* cancel_ = nullptr;
    QPushButton* focus_ = nullptr;
    QCheckBox* check_ = nullptr;
    std::vector<QRadioButton*> choices_;
    QTimer* timer_ = nullptr;
};

// Shows the messages of code below the GUI in message boxes (information,
// warning and error boxes with an OK button); a message from another thread
// is shown by the main thread.
class TRQMessageDialogSink : public IMessageSink {
public:
    void ShowMessage(eUserMessageKind kind, const std::string& text) override;
};
