#pragma once
// A modal progress window: a text, a bar and one button that reads "Cancel"
// while the work runs and "OK" when the bar is full. The owner starts its
// work from OnShow (which runs once, inside the modal loop, after the window
// is up), reports text and position from the main thread, and learns from
// OnCancelClick, OnOkClick and OnAbortOnError how the window was left.
//
// The window is touched on the main thread only (asserted). Cancel only
// tells the owner: the owner stops its worker and keeps this dialog alive
// until the worker has stopped.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// Modal results of the window.
constexpr int kProgressResultOk = 1;
constexpr int kProgressResultCancel = 2;

class TRQProgressDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQProgressDialogForm(QWidget* parent = nullptr);

    QLabel* Label;
    QProgressBar* ProgressBar;
    QPushButton* Button;
    QTimer* Timer;
    std::string DictionaryName = "Dictionary1";

    std::function<void()> CancelCallback;
    std::function<void()> OkCallback;
    std::function<void()> ShownCallback;

    void ButtonClick();
    void UpdateButton();
    // Ends a running modal loop with the result, or keeps it for a hidden form.
    void SetModalResult(int result);
    int GetModalResult() const { return ModalResult; }

public slots:
    void done(int result) override;
    // Escape does not close the window (it has no close box).
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RememberPlacement();
    int ModalResult = 0;
};

class TRQProgressDialog {
public:
    explicit TRQProgressDialog(QWidget* parent = nullptr);
    ~TRQProgressDialog();
    TRQProgressDialog(const TRQProgressDialog&) = delete;
    TRQProgressDialog& operator=(const TRQProgressDialog&) = delete;

    std::string GetCaption() const;
    void SetCaption(const std::string& caption);
    std::string GetText() const;
    void SetText(const std::string& text);
    std::string GetDictionaryName() const;
    void SetDictionaryName(const std::string& name);
    int GetMinProgress() const;
    void SetMinProgress(int value);
    int GetMaxProgress() const;
    void SetMaxProgress(int value);
    int GetProgress() const;
    void SetProgress(int value);

    std::function<void(TRQProgressDialog* sender)> OnCancelClick;
    std::function<void(TRQProgressDialog* sender)> OnOkClick;
    std::function<void(TRQProgressDialog* sender)> OnAbortOnError;
    std::function<void(TRQProgressDialog* sender)> OnShow;

    // Shows the window modally and answers its result (1 OK, 2 Cancel); on a
    // window already shown only fires OnShow and answers 0.
    int ShowModal();
    void ClickOk();
    void ClickCancel();
    void TriggerError();
    // Repaints at once.
    void ForceUpdate();
    // Lets pending user input through.
    void ProcessMessages();

    TRQProgressDialogForm* Form() const { return form_.get(); }

private:
    void CancelClicked();
    void OkClicked();
    void AbortedOnError();
    void FormShowed();
    std::unique_ptr<TRQProgressDialogForm> form_;
};
