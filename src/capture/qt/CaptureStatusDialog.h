#pragma once
// The capture status dialog: a borderless tool window in the bottom-right
// corner of the main window listing the status of the active device kinds.
// Its form exists only while an entry is visible.

#include <QWidget>

#include <memory>

#include "capture/CaptureStatusEntries.h"
#include "container/PeripheryPorts.h"

class TRQCaptureStatusDialogForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 333;
    TRQCaptureStatusDialogForm(TRQCaptureStatusEntries& entries, int anchorX, int anchorY);
    void SetAnchor(int x, int y);
    void PlaceAtAnchor();
    void Relayout();
    int GetPanelWidth() const { return PanelWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont TitleFont() const;
    QFont TextFont() const;
    TRQCaptureStatusEntries& Entries;
    int AnchorX;
    int AnchorY;
    int PanelWidth = kPanelWidth;
};

class TRQCaptureStatusDialog : public IRQCaptureStatusDialog {
public:
    TRQCaptureStatusDialog();
    ~TRQCaptureStatusDialog() override;

    void SetDeviceText(int index, const std::string& text);
    void SetAnchor(int x, int y);
    void UpdateVisibility();
    // The entry of a kind: whether it takes part, its status kind and message.
    void SetEntryStatus(int index, bool active, int statusKind, const std::string& text);

    // The container's names for them.
    void SetSourceText(int index, const std::string& text) override { SetDeviceText(index, text); }
    void SetFixedPlace(int x, int y) override { SetAnchor(x, y); }

    TRQCaptureDeviceDisplayInfo& Entry(int index) { return Entries[static_cast<std::size_t>(index)]; }
    TRQCaptureStatusDialogForm* GetForm() const { return Form.get(); }
    bool IsVisible() const { return Form != nullptr; }
    int GetAnchorX() const { return AnchorX; }
    int GetAnchorY() const { return AnchorY; }

    std::set<int> ShownStatusKinds = AllCaptureStatusKinds();

private:
    void SetVisible(bool visible);
    int AnchorX = 0;
    int AnchorY = 0;
    TRQCaptureStatusEntries Entries;
    std::unique_ptr<TRQCaptureStatusDialogForm> Form;
};
