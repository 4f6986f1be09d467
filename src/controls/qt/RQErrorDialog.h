#pragma once
// Shows an error record: an icon and a caption by its type, the message, and
// a collapsed detail area that "Details >>>" opens. It is the fallback of
// every component's error handling.

#include "settings/RQError.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFormErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormErrorDialog(QWidget* parent = nullptr);

    // Kind 1 shows the base-library exception, every other kind the message
    // part; returns the modal result.
    int ShowError(const TRQError& error);
    // Fills the dialog without showing it (ShowError = prepare + exec).
    void PrepareError(const TRQError& error);
    void PrepareErrorMessage(const TRQErrorMessage& message);
    void PrepareException(const eExcptAnyWithDescStack& exception);

    QLabel* ImageIcon() const { return imageIcon_; }
    QLabel* LabelError() const { return labelError_; }
    QPushButton* ButtonOK() const { return buttonOK_; }
    QPushButton* ButtonDetails() const { return buttonDetails_; }
    QPlainTextEdit* MemoAdditionalInfo() const { return memo_; }
    bool GetDetailsShown() const { return detailsShown_; }
    bool GetStayOnTop() const { return stayOnTop_; }
    // Type (0 to 3) of the icon shown.
    int GetIconType() const { return iconType_; }

    void ButtonDetailsClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetErrorIcon(int type);
    void SetErrorCaption(int type);
    void SetErrorText(const QString& text);
    void SetDetailsText(const QString& text);

    QLabel* imageIcon_;
    QLabel* labelError_;
    QPushButton* buttonOK_;
    QPushButton* buttonDetails_;
    QPlainTextEdit* memo_;
    bool detailsShown_ = false;
    bool stayOnTop_ = false;
    int iconType_ = 2;
};

// Shows the record unless it is a silent message (kind 3); any other kind is
// shown whatever its silent flag says.
void ShowErrorDialog(TRQError& error);

// The icon of an error type (0 information, 1 warning, 2 error, 3 log), 32 x 32.
QPixmap ErrorTypeIcon(int type, const QWidget* widget = nullptr);
