#pragma once
// The small modal dialog a processing step runs under: a message, a
// progress bar and Cancel. 100 ms after it is shown it asks the step to
// initialise; on success the message changes and Cancel becomes usable, on
// failure it closes. The user cannot close it while the step runs (a close
// attempt then acts as Cancel); the step closes it with Finish.

#include <QDialog>

#include "volume/ProcessingProgressPort.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TZQMProcessingProgressDialog : public QDialog, public IZQMProgressDialog
{
    Q_OBJECT
public:
    explicit TZQMProcessingProgressDialog(QWidget* parent = nullptr);

    void SetTexts(const std::string& initMessage, const std::string& executeMessage) override;
    void SetProgress(int percent) override;
    void SetCancelled() override;
    void Finish() override;
    void ShowModal(const TZQMProgressDialogEvents& events, int tickMilliseconds) override;

    // Shows the dialog without blocking (ShowModal runs it modally).
    void Start(const TZQMProgressDialogEvents& events, int tickMilliseconds);
    bool IsInitialized() const { return initialized; }
    bool IsCancelled() const { return cancelled; }
    QLabel* MessageLabel() const { return labelMessage; }
    QPushButton* CancelButton() const { return buttonCancel; }
    QProgressBar* Progress() const { return progressBar; }

    // A factory for the runners.
    static TZQMProgressDialogFactory Factory(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void UpdateControls();
    void InitTimerTick();

    QLabel* labelMessage = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerInit = nullptr;
    QTimer* pollTimer = nullptr;
    std::string initMessage;
    std::string executeMessage;
    bool initialized = false;
    bool cancelled = false;
    bool preventClose = true;
    TZQMProgressDialogEvents events;
};
