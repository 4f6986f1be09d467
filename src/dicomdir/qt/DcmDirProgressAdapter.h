#pragma once
// The modal progress window of the DICOMDIR dialog's runs: IDcmDirProgress
// over the controls' TRQProgressForm. The run starts from the window's own
// event loop once it shows; the window closes when the run has ended (OK),
// was cancelled or aborted after an error, and ShowModal answers which.
// Positions run from 0 to the run's maximum and show as a percentage,
// rounded half up.

#include <functional>
#include <memory>
#include <string>

#include "dicomdir/DcmDirDialog.h"

class QWidget;
class TRQProgressForm;

class TDcmDirProgressAdapter : public IDcmDirProgress {
public:
    explicit TDcmDirProgressAdapter(QWidget* parent = nullptr);
    ~TDcmDirProgressAdapter() override;

    void SetText(const std::string& text) override;
    int GetProgress() const override { return Position; }
    void SetProgress(int position) override;
    int GetMaxProgress() const override { return Max; }
    void ForceUpdate() override;
    void ProcessMessages() override;
    void ClickOk() override;
    void ClickCancel() override;
    void TriggerError() override;
    void SetCaption(const std::string& caption) override;
    void SetMaxProgress(int max) override;
    int ShowModal(const std::function<void()>& onShow) override;
    // Keeps the window open after onShow returned until ended() answers true
    // (a run on a worker thread).
    int ShowModalUntil(const std::function<void()>& onShow, const std::function<bool()>& ended);

    // The percentage shown for a position (half up).
    static int Percent(int position, int max);
    TRQProgressForm* Window() const { return Form.get(); }
    std::string GetText() const { return Text; }
    bool IsShowing() const { return Showing; }

private:
    void Finish();

    std::unique_ptr<TRQProgressForm> Form;
    std::string Text;
    int Position = 0;
    int Max = 100;
    int Result = ddmrNone;
    bool Showing = false;
};
