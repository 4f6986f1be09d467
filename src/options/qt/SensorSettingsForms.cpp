/*
 * Edits the integration time, the timeout and, where a sensor kind has them, the image quality and
 * battery actions in one dialog whose rows follow the layout of that kind. The constructor takes
 * ranges and labels from SensorFormLayout and the current values from LoadSensorValues.
 * ButtonOKClick reads the controls back into a TRQSensorValues and hands it to SaveSensorValues,
 * while Cancel and Abort close without saving. The battery buttons act at once through the owner
 * and do not wait for OK.
 */
#include "options/qt/SensorSettingsForms.h"

#include "controls/qt/QtText.h"
#include "controls/qt/TrackBar.h"
#include "settings/Translator.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {


TRQTrackBar* SensorTrackBar(QWidget* parent, int low, int high, int step)
{
    auto* bar = new TRQTrackBar(parent);
    bar->SetMinValue(low);
    bar->SetMaxValue(high);
    bar->SetValueSpacing(step);
    bar->setMinimumSize(220, 40);
    return bar;
}

}  // namespace

TFormSensorSettings::TFormSensorSettings(TRQOptionsDialog& owner, TRQSensorKind kind, QWidget* parent)
    : QDialog(parent), Owner(owner), Kind(kind)
{
    const TRQSensorFormLayout& layout = SensorFormLayout(kind);
    setWindowTitle(TranslatedText(layout.Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* form = new QFormLayout(this);
    RQTrackBarIntegrationTime = SensorTrackBar(this, layout.TimeMin, layout.TimeMax, layout.TimeStep);
    RQTrackBarTimeout = SensorTrackBar(this, layout.TimeoutMin, layout.TimeoutMax, 1);
    form->addRow(TranslatedText(layout.TimeLabel), RQTrackBarIntegrationTime);
    form->addRow(TranslatedText("Timeout (min)"), RQTrackBarTimeout);
    const TRQSensorValues values = LoadSensorValues(owner, kind);
    RQTrackBarIntegrationTime->SetPosition(values.Time);
    RQTrackBarTimeout->SetPosition(values.Timeout);
    // Kinds without quality or battery rows leave those pointers null, as the header initialises
    // them, so the other methods test them before use.
    if (layout.HasQuality) {
        auto* quality = new QGroupBox(TranslatedText("Image Quality"), this);
        auto* qualityLayout = new QVBoxLayout(quality);
        RadioHighQuality = new QRadioButton(TranslatedText("High Quality"), quality);
        RadioSuperQuality = new QRadioButton(TranslatedText("Super Quality"), quality);
        qualityLayout->addWidget(RadioHighQuality);
        qualityLayout->addWidget(RadioSuperQuality);
        (values.HighQuality ? RadioSuperQuality : RadioHighQuality)->setChecked(true);
        form->addRow(quality);
    }
    if (layout.HasBattery) {
        ButtonReset = new QPushButton(TranslatedText("Reset"), this);
        // The caption depends on the battery state, so it is left to UpdateBatteryButtons at the
        // end of this block.
        ButtonRefresh = new QPushButton(this);
        form->addRow(TranslatedText("Battery total wear counter"), ButtonReset);
        form->addRow(TranslatedText("Battery freshment"), ButtonRefresh);
        connect(ButtonReset, &QPushButton::clicked, this, [this] {
            if (Owner.OnResetBatteryWearCounter)
                Owner.OnResetBatteryWearCounter(this);
        });
        connect(ButtonRefresh, &QPushButton::clicked, this, [this] {
            BatteryRefreshClick(Owner, this);
            // The click may have changed the battery state, so the enabled flags and the caption
            // are read again.
            UpdateBatteryButtons();
        });
        UpdateBatteryButtons();
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    form->addRow(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSensorSettings::UpdateBatteryButtons()
{
    // Both battery buttons are created together, so testing one covers the other.
    if (!ButtonReset)
        return;
    const TRQBatteryButtons state = BatteryButtonsOf(Owner);
    ButtonReset->setEnabled(state.ResetEnabled);
    ButtonRefresh->setEnabled(state.RefreshEnabled);
    ButtonRefresh->setText(QString::fromStdString(state.RefreshCaption));
}

void TFormSensorSettings::ButtonOKClick()
{
    TRQSensorValues values;
    values.Time = RQTrackBarIntegrationTime->GetPosition();
    values.Timeout = RQTrackBarTimeout->GetPosition();
    // A set HighQuality flag stands for the Super Quality button, just as when the form is filled;
    // a kind without these radio buttons saves false.
    values.HighQuality = RadioSuperQuality && RadioSuperQuality->isChecked();
    SaveSensorValues(Owner, Kind, values);
    accept();
}

bool TFormSensorSettings::Abort()
{
    // The result 3 differs from QDialog's Accepted (1) and Rejected (0), so a caller can tell an
    // abort from OK and Cancel.
    done(3);
    return true;
}
