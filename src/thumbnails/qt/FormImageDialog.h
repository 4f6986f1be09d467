#pragma once
// The image dialog form: the rows of thumbnails (TRQImageListView) and the
// seven command buttons under them. Its logic lives in TRQImageDialogModel;
// the form binds the buttons, the list view's clicks, the message and error
// dialogs and the window's show, close and resize to it.

#include <array>
#include <memory>

#include <QDialog>
#include <QSize>

#include "settings/MainThreadInvoker.h"
#include "settings/SizeInfo.h"
#include "thumbnails/ImageDialogModel.h"

class QLabel;
class QPushButton;
class TRQImageListView;

class TFormImageDialog : public QDialog {
    Q_OBJECT
public:
    // The form of the component; the invoker serves the thumbnail thread's
    // hand-overs (null: the program's invoker).
    explicit TFormImageDialog(TRQImageDialog* dialog, QWidget* parent = nullptr,
                              IRQMainThreadInvoker* invoker = nullptr);
    ~TFormImageDialog() override;

    TRQImageDialogModel& Model() { return *FModel; }
    TRQImageListView* ListView() const { return FImageListView; }
    // Says how many images of the patient no row shows, and of what kind;
    // hidden when every image has its row.
    QLabel* UnshownImagesLabel() const { return FUnshownLabel; }
    QPushButton* Button(TRQImageDialogButton button) const { return Buttons[static_cast<std::size_t>(button)]; }
    const TRQSizeInfo& SizeInfo() const { return FSizeInfo; }

    void LoadSettings();
    void SaveSettings();
    void ArrangeButtons();
    void KeepOnWorkArea();
    // The Open button's click (also the double click on a slot): opens the
    // selection and closes with the OK result when that succeeded.
    void ButtonOpenClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void done(int result) override;

private:
    void ApplyButtons(const TRQImageDialogButtonState& state);
    void FormClose();
    void LayoutChildren();
    void ApplyPendingMaximizedRows();
    void WidenToRows();

    TRQImageDialog* FDialog;
    TRQImageListView* FImageListView = nullptr;
    QLabel* FUnshownLabel = nullptr;
    std::array<QPushButton*, rqbButtonCount> Buttons{};
    std::unique_ptr<TRQImageDialogModel> FModel;
    TRQSizeInfo FSizeInfo{0, 0, 640, 480, true};
    bool Closed = false;
    bool Shown = false;
    // Saved row heights wait for the maximised size.
    bool PendingMaximizedRows = false;
    QSize SizeBeforeMaximized;
};

// Creates the form, shows it modally and frees it (the component's RunForm).
bool RunImageDialogForm(TRQImageDialog& dialog);
