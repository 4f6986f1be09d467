#pragma once
// Three small dialogs of the capture workstation on the modal dialog base:
// the wireless sensor selector ("Select device"), the simple dialog the form
// manager runs to associate a panorama, and the question after a capture
// timed out. Each owns its form only while Execute shows it.

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "options/CaptureSettingsModel.h"
#include "shell/CapturePorts.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// ---- the wireless sensor selector ----

class TRQZentaMCaptureDevSelectorForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQZentaMCaptureDevSelectorForm(QWidget* parent = nullptr);
    // Shows the rows (name, sensor type), the first one selected.
    void SetRows(const std::vector<TRQZentaMSensorRow>& rows);
    // The index of the selected row in the list given to SetRows; -1: none.
    int SelectedRow() const;

    QTreeWidget* ListViewDevices;
    QPushButton *ButtonCapture, *ButtonCancel, *ButtonRefresh;
    // Lists the sensors once, 100 ms after the window opened.
    QTimer* TimerInit;
    std::function<void()> OnRefresh;

private:
    void UpdateButtons();
};

class TRQZentaMCaptureDevSelector : public TRQCustomModalDialog, public IRQZentaMCaptureDevSelector {
public:
    TRQZentaMCaptureDevSelector();
    ~TRQZentaMCaptureDevSelector() override;

    std::string DictionaryName = "Dictionary1";
    // Lists the sensors in reach; unset: none.
    std::function<std::vector<TRQZentaMSensorRow>()> ListSensors;

    void SetInputs(bool flag, bool smallAllowed, bool largeAllowed) override;
    // True when the user chose a sensor with "Capture" (or a double click).
    bool Execute() override { return TRQCustomModalDialog::Execute(); }
    bool Abort() override { return TRQCustomModalDialog::Abort(); }
    std::string GetAssociation() const override { return Association; }
    bool GetLargeSensor() const override { return LargeSensor; }
    std::string GetSensorName() const { return SensorName; }

    TRQZentaMCaptureDevSelectorForm* OpenForm() const;
    std::function<void(TRQZentaMCaptureDevSelectorForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;

private:
    void Refresh();

    std::string Association;
    std::string SensorName;
    bool LargeSensor = false;
    bool Flag = false;
    bool SmallAllowed = true;
    bool LargeAllowed = true;
    std::vector<TRQZentaMSensorRow> Listed;
};

// ---- the simple image dialog ----

class TRQSimpleImageForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQSimpleImageForm(QWidget* parent = nullptr);
    QPushButton *ButtonOK, *ButtonCancel;
};

class TRQSimpleImageDialog : public TRQCustomModalDialog {
public:
    TRQSimpleImageDialog();
    ~TRQSimpleImageDialog() override;

    std::string DictionaryName = "Dictionary1";
    // The window caption (the caller's text, shown as given).
    std::string Caption;
    // Stored only while no window is open.
    void SetValue(const std::string& value);
    const std::string& GetValue() const { return Value; }

    TRQSimpleImageForm* OpenForm() const;
    std::function<void(TRQSimpleImageForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;

private:
    std::string Value;
};

// ---- the capture timeout question ----

class TRQTimeoutDialogForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQTimeoutDialogForm(QWidget* parent = nullptr);
    // The devices, one a line.
    void SetDevices(const std::vector<std::string>& devices);
    QLabel* ImageIcon;
    QLabel *LabelTimedOut, *LabelDevices, *LabelRestart;
    QPushButton *ButtonYes, *ButtonNo;
};

class TRQTimeoutDialog : public TRQCustomModalDialog {
public:
    TRQTimeoutDialog();
    ~TRQTimeoutDialog() override;

    std::string DictionaryName = "Dictionary1";
    // The devices whose capture timed out.
    std::vector<std::string> Devices;
    // True when the user wants to restart capturing ("Yes").
    bool Execute() override { return TRQCustomModalDialog::Execute(); }

    TRQTimeoutDialogForm* OpenForm() const;
    std::function<void(TRQTimeoutDialogForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;
};
