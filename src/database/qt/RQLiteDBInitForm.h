#pragma once
// The small window that shows the progress of the folder scan and turns the
// button, Esc, Enter and every close attempt into a cancel request.

#include <functional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TRQLiteDBInitForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQLiteDBInitForm(QWidget* owner = nullptr);
    ~TRQLiteDBInitForm() override;

    void SetProgress(int value);
    void Cancel();

    QLabel* LabelStatus() const { return labelStatus; }
    QProgressBar* ProgressBar() const { return progressBar; }
    QPushButton* ButtonCancel() const { return buttonCancel; }

    std::function<void(TRQLiteDBInitForm* sender)> OnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* labelStatus;
    QProgressBar* progressBar;
    QPushButton* buttonCancel;
};
