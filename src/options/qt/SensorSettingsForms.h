#pragma once
// The intraoral sensor settings forms: integration (or exposure) time and
// timeout on track bars, the image quality of two of them and the Zenta
// sensor's battery buttons. OK writes through the store in one update.

#include "options/SensorSettingsModel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class TRQTrackBar;

class TFormSensorSettings : public QDialog {
    Q_OBJECT
public:
    TFormSensorSettings(TRQOptionsDialog& owner, TRQSensorKind kind, QWidget* parent = nullptr);
    void ButtonOKClick();
    void UpdateBatteryButtons();
    // Ends the form with the abort result; true.
    bool Abort();

    TRQTrackBar* RQTrackBarIntegrationTime;
    TRQTrackBar* RQTrackBarTimeout;
    QRadioButton* RadioHighQuality = nullptr;
    QRadioButton* RadioSuperQuality = nullptr;
    QPushButton* ButtonReset = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QPushButton *ButtonOK, *ButtonCancel;

private:
    TRQOptionsDialog& Owner;
    TRQSensorKind Kind;
};

class TFormZentaSettings : public TFormSensorSettings {
    Q_OBJECT
public:
    explicit TFormZentaSettings(TRQOptionsDialog& owner, QWidget* parent = nullptr)
        : TFormSensorSettings(owner, rqskZenta, parent) {}
};
class TFormFlarixSettings : public TFormSensorSettings {
    Q_OBJECT
public:
    explicit TFormFlarixSettings(TRQOptionsDialog& owner, QWidget* parent = nullptr)
        : TFormSensorSettings(owner, rqskFlarix, parent) {}
};
class TFormPiloSettings : public TFormSensorSettings {
    Q_OBJECT
public:
    explicit TFormPiloSettings(TRQOptionsDialog& owner, QWidget* parent = nullptr)
        : TFormSensorSettings(owner, rqskPilo, parent) {}
};
