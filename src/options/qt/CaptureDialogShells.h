#pragma once
// Three small dialogs of the full workstation on the modal dialog base: the
// wireless sensor selector ("Select device"), the simple image dialog the
// form manager runs to associate a panorama (with its adapter to the
// manager's panorama selector), and the question after a capture timed out.
// Each owns its form only while Execute shows it.

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "options/CaptureSettingsModel.h"
#include "settings/DateTimeConv.h"
#include "shell/CapturePorts.h"
#include "shell/FormRequestPorts.h"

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

// One panoramic image the simple image dialog offers: the GUID of its
// series, the moment it was taken (a day count with the time as fraction;
// Dated false when its date or time does not parse) and the texts of its row.
struct TRQSimpleImageRow {
    std::string Guid;
    bool Dated = false;
    TDateTime Moment = 0.0;
    std::string Date, Time, Program;
};

// The dialog's window: the images as rows (date, time, programme) and "OK"
// and "Cancel". "OK" and a double click confirm the selected row.
class TRQSimpleImageForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQSimpleImageForm(QWidget* parent = nullptr);
    // Shows the rows in their order and selects the one of the GUID (none
    // when no row has it).
    void SetRows(const std::vector<TRQSimpleImageRow>& rows, const std::string& selectedGuid);
    // The GUID of the selected row; empty: none.
    std::string SelectedGuid() const;

    QTreeWidget* ListViewImages;
    QPushButton *ButtonOK, *ButtonCancel;

private:
    void UpdateButtons();
};

// A modal dialog listing panoramic images to choose one of: its caption,
// its value (the chosen image's series GUID, preset before and read after
// Execute) and a date filter that keeps the images taken from .. to (both
// ends included, to the second; undated images are left out while it is on).
class TRQSimpleImageDialog : public TRQCustomModalDialog {
public:
    TRQSimpleImageDialog();
    ~TRQSimpleImageDialog() override;

    std::string DictionaryName = "Dictionary1";
    // The window caption (the caller's text, shown as given).
    std::string Caption;
    bool DateFilter = false;
    TDateTime DateFrom = 0.0;
    TDateTime DateTo = 0.0;
    // The images to offer; unset: none.
    std::function<std::vector<TRQSimpleImageRow>()> ListImages;

    // Stored only while no window is open.
    void SetValue(const std::string& value);
    const std::string& GetValue() const { return Value; }
    // True when the user confirmed an image; the value is then its GUID.
    // Cancel leaves the value as it was.
    bool Execute() override { return TRQCustomModalDialog::Execute(); }
    // The rows that pass the date filter, in the given order.
    std::vector<TRQSimpleImageRow> FilterRows(const std::vector<TRQSimpleImageRow>& rows) const;

    TRQSimpleImageForm* OpenForm() const;
    std::function<void(TRQSimpleImageForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;

private:
    std::string Value;
};

// The simple image dialog as the form manager's panorama selector: it lists
// the active patient's panoramic images from the database (series of the
// modality "panorama", in the database's order), takes the caption, the
// preselection and the date filter from the selector's fields and puts the
// chosen GUID back on OK.
class TRQSimpleImageSelector : public IRQPanoramaSelector {
public:
    std::function<TRQDatabaseInterface*()> GetDatabase;
    std::function<CSafePtr<CPatient>()> GetActivePatient;
    TRQSimpleImageDialog Dialog;

    TRQSimpleImageSelector();
    bool Execute() override;
    // The rows of the patient's panoramic images; none when the database,
    // the patient or the query fails.
    static std::vector<TRQSimpleImageRow> PanoramaRows(TRQDatabaseInterface* database,
                                                       const CSafePtr<CPatient>& patient);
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
