#pragma once
// The main window's Qt side of the shell ports: message dialogs with
// QMessageBox, the document area over QMdiArea, frame metrics from the style
// and the clipboard.

#include <QPointer>
#include <QString>

#include "DetailedMessages.h"
#include "container/OptionsEvents.h"
#include "container/StudyManagerPorts.h"
#include "shell/DocumentFormPort.h"
#include "shell/FormStatePort.h"
#include "shell/ShellPorts.h"

class QMdiArea;
class QWidget;
class IRQSystemMetrics;

// The details an error box shows: the component and function, the record's
// details, then what the layers below the message said (newest first).
std::string ErrorDialogDetails(const TRQError& error);

// Shows messages and errors with message boxes.
class TRQQtMessageDialogs : public IRQMessageDialogs, public IRQDetailedMessageDialogs {
public:
    explicit TRQQtMessageDialogs(QWidget* parent) : Parent(parent) {}
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) override;
    // The details go to the message box's detail area ("Show Details...").
    int ShowMessageDialogWithDetails(const std::string& text, const std::string& details, TRQMsgDlgType type,
                                     TRQMsgDlgButtons buttons) override;
    void ShowErrorDialog(const TRQError& error) override;

private:
    QPointer<QWidget> Parent;
};

// The document area: QMdiArea sub-windows whose widget is a document form.
// Over the controls' area it also takes the background colours and the logo
// from the settings and rebuilds the Window menu when asked.
class TRQQtDocumentArea : public IRQDocumentArea,
                          public IRQMDIParent,
                          public IRQMDIBackground,
                          public IRQWindowMenu,
                          public IRQAreaScreenPoint {
public:
    explicit TRQQtDocumentArea(QMdiArea* area) : Area(area) {}
    bool ClientToScreen(int x, int y, int& screenX, int& screenY) const override;
    int GetChildCount() const override;
    IRQDocumentForm* GetChildForm(int index) const override;
    IRQDocumentForm* GetActiveForm() const override;
    void ActivateChild(IRQDocumentForm* form) override;
    void RestoreChild(IRQDocumentForm* form) override;
    int GetClientWidth() const override;
    int GetClientHeight() const override;
    void Update() override;
    void Cascade() override;
    void Tile() override;
    void TileForm(IRQDocumentForm* form, int index, int count) override;
    void MinimizeAll() override;
    // Colours are TColor values (0x00BBGGRR, system colours allowed).
    void SetTopColor(int color) override;
    void SetBottomColor(int color) override;
    void SetShowLogo(bool value) override;
    void UpdateWindowMenu() override;
    // The number of open sub-windows of any kind.
    int GetSubWindowCount() const;

private:
    QPointer<QMdiArea> Area;
};

// Frame metrics of the window system (the controls' metrics interface).
class TRQQtFrameMetrics : public IRQFrameMetrics {
public:
    explicit TRQQtFrameMetrics(const IRQSystemMetrics& metrics) : Metrics(metrics) {}
    int CaptionHeight() const override;
    int FrameWidth() const override;
    int FrameHeight() const override;

private:
    const IRQSystemMetrics& Metrics;
};

// The clipboard: owned when it carries this program's marker.
class TRQQtClipboard : public IRQClipboard {
public:
    static const char* MimeMarker();
    bool OwnsImage() const override;
    void Clear() override;
    // The picture on the clipboard, put there again with the marker.
    bool ClaimImage() override;
    // A picture whose pixels would exceed the byte limit (the image
    // container's largest frame) is refused before it is converted.
    int GetImage(CSafePtr<CImage>& image) override;
    unsigned long long ImageByteLimit;
    TRQQtClipboard();
};

class TRQOpenGLInfo;

// The OpenGL facts of the display adapter, asked through the controls'
// shared information object (which makes a hidden context when none is
// current).
class TRQQtOpenGLInfo : public IRQOpenGLInfo {
public:
    explicit TRQQtOpenGLInfo(TRQOpenGLInfo& info) : Info(info) {}
    bool IsOpenGLExtensionSupported(const std::string& name) override;
    bool GetMax3DTextureSize(int& size) override;

private:
    TRQOpenGLInfo& Info;
};
