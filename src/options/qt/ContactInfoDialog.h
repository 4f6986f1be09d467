#pragma once
// A read-only text in a small resizable window: the contact and the legal
// information of the program (the owner supplies text and caption).

#include "shell/ModalComponentPort.h"

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TFormContactInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormContactInfo(QWidget* parent = nullptr);
    QPlainTextEdit* MemoInfo;
    QPushButton* ButtonClose;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class TRQContactInfoDialog : public IRQModalComponent {
public:
    std::string DictionaryName = "Dictionary1";
    std::string Info;
    std::string Caption;
    // Shows the text until Close; true.
    bool Execute() override;
    bool Abort() override;
    TFormContactInfo* Form() const { return form_; }
    std::function<void(TFormContactInfo& form)> OnFormShown;

private:
    TFormContactInfo* form_ = nullptr;
};
