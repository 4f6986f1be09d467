#pragma once
// A small modal window with a status text, a progress bar and a Cancel
// button. A job binds OnShown to start its worker (fired 100 ms after the
// window shows) and OnCancel to ask it to stop; when the work ends it calls
// StartTimer and the window closes 100 ms later. Until then every attempt to
// close the window only asks for cancellation.

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TRQProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQProgressForm(QWidget* parent = nullptr);

    void SetStatusText(const QString& text);
    void SetProgress(int value);
    void SetCancelEnabled(bool enabled);
    // The window closes 100 ms later.
    void StartTimer();
    // OnCancel when Cancel is enabled.
    void DoCancel();

    QLabel* LabelStatus() const { return labelStatus_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QPushButton* ButtonCancel() const { return buttonCancel_; }
    bool GetCloseAllowed() const { return closeAllowed_; }

    std::function<void(TRQProgressForm* sender)> OnShown;
    std::function<void(TRQProgressForm* sender)> OnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;

private:
    QLabel* labelStatus_;
    QProgressBar* progressBar_;
    QPushButton* buttonCancel_;
    QTimer showTimer_;
    QTimer closeTimer_;
    bool closeAllowed_ = false;
};
