// What a VT window's tests give the form manager in place of the main
// window: a document area over the windows a test opens (the first is the
// active one), fixed frame metrics and message dialogs that keep their texts.
#pragma once

#include <string>
#include <vector>

#include "shell/RQFormManager.h"

namespace zqmtest {

class CArea : public IRQDocumentArea
{
public:
    int GetChildCount() const override { return static_cast<int>(Forms.size()); }
    IRQDocumentForm* GetChildForm(int i) const override { return Forms.at(static_cast<std::size_t>(i)); }
    IRQDocumentForm* GetActiveForm() const override { return Forms.empty() ? nullptr : Forms.front(); }
    void ActivateChild(IRQDocumentForm*) override {}
    void RestoreChild(IRQDocumentForm*) override {}
    int GetClientWidth() const override { return 900; }
    int GetClientHeight() const override { return 700; }
    void Update() override {}
    std::vector<IRQDocumentForm*> Forms;
};

class CMetrics : public IRQFrameMetrics
{
public:
    int CaptionHeight() const override { return 20; }
    int FrameWidth() const override { return 4; }
    int FrameHeight() const override { return 4; }
};

class CMessages : public IRQMessageDialogs
{
public:
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType, TRQMsgDlgButtons) override
    {
        Texts.push_back(text);
        return rqmrOK;
    }
    void ShowErrorDialog(const TRQError& error) override { Texts.push_back(error.ErrorMessage.Message); }
    std::vector<std::string> Texts;
};

}  // namespace zqmtest
