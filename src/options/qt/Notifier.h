#pragma once
// The notifier: a list of status messages (text, colour, time) that a small
// stay-on-top tool window shows while the notifier is visible, with a
// "Clear" button and an allow/block retrieve toggle whose flag the owner
// handles.

#include "options/NotifierModel.h"
#include "settings/IniWrapper.h"
#include "shell/ShellPorts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QToolButton;
class TRQNotifier;

class TFormNotifier : public QWidget {
    Q_OBJECT
public:
    explicit TFormNotifier(TRQNotifier& owner, QWidget* parent = nullptr);
    void SetShowTime(bool value);
    void SetMaxMessages(int value);
    void SetAllowRetrieve(bool value);
    bool GetAllowRetrieve() const { return AllowRetrieve; }
    void AddMessage(const TRQNotifierMessage& message);
    void Assign(const std::vector<TRQNotifierMessage>& messages);
    void Clear();
    void RebuildList();
    void UpdateAllowButton();
    void UpdateTranslation();
    void CopyToClipboard();
    const TRQNotifierLines& Lines() const { return Shown; }

    QListWidget* ListViewMsg;
    QToolButton* SpeedButtonAllowRetrieve;
    QToolButton* SpeedButtonClear;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddLine(const TRQNotifierMessage& message);
    void ReportPlacement();
    TRQNotifier& Owner;
    TRQNotifierLines Shown;
    bool AllowRetrieve = false;
};

class TRQNotifier : public IRQToolWindow {
public:
    TRQNotifier();
    ~TRQNotifier() override;

    TRQSizeInfo SizeInfo{0, 0, 248, 241, false};
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    bool ShowTime = true;
    int MaxMessages = 100;
    bool ClearOnClose = false;
    std::vector<TRQNotifierMessage> Messages;
    std::function<void(TRQNotifier* sender)> OnAllowRetrieveChanged;

    void SetVisible(bool visible) override;
    bool GetVisible() const override { return Visible; }
    void SetCaption(const std::string& caption);
    const std::string& GetCaption() const { return Caption; }
    void SetAllowRetrieve(bool value);
    bool GetAllowRetrieve() const { return AllowRetrieve; }
    // Reads the window's placement (the default sits at the screen's lower
    // right); false without a settings path.
    void LoadSettings() override { LoadPlacement(); }
    bool LoadPlacement();
    // Appends a message; an open window shows it at once.
    void AddMessage(const TRQNotifierMessage& message);
    void ClearMessages();
    // The caption "Retrieve Status" and the window's texts in the current language.
    void Retranslate();
    void UpdateTranslation();

    // Called by the window.
    void SetSizeInfo(const TRQSizeInfo& info) { SizeInfo = info; }
    void FormClosing();
    void FormClosed();

    TFormNotifier* Form() const { return form_; }
    // The store LoadPlacement reads (tests); null: the one of SaveSettingsTo.
    void SetIniWrapper(const TRQIniWrapperPtr& wrapper) { IniWrapperOverride = wrapper; }
    // The screen size the default placement uses (the primary screen's by default).
    std::function<QSize()> ScreenSize;

private:
    void UpdateForm();
    bool Visible = false;
    bool AllowRetrieve = false;
    std::string Caption;
    QPointer<TFormNotifier> form_;
    TRQIniWrapperPtr IniWrapperOverride;
};
