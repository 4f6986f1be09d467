#include "container/qt/TestToolsForm.h"

#include "controls/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "settings/Translator.h"

namespace {

QString Text(const char* text) { return QString::fromStdString(Translate(text)); }


}  // namespace

TRQTestToolsForm::TRQTestToolsForm(TRQTestToolsFormModel& model, QWidget* parent) : QDialog(parent), Model(model)
{
    setObjectName("TRQTestToolsForm");
    setWindowTitle(Text("Test Tools"));
    setFont(QFont("Tahoma", 8));
    setFixedSize(366, 274);

    auto* layout = new QVBoxLayout(this);
    ComboBoxMode = new QComboBox(this);
    ComboBoxMode->setObjectName("ComboBoxMode");
    for (int k = 1; k <= kTestKindCount; ++k) {
        ComboBoxMode->addItem(Text(TestKindName(static_cast<TRQTestKind>(k))));
    }
    layout->addWidget(ComboBoxMode);

    auto* settings = new QWidget(this);
    settings->setObjectName("PanelSettings");
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    for (int k = 1; k <= kTestKindCount; ++k) {
        BuildKind(static_cast<TRQTestKind>(k), settings);
        settingsLayout->addWidget(Kinds[k - 1].Panel);
    }
    layout->addWidget(settings, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("PanelButtons");
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    ButtonStart = new QPushButton(Text("Start"), buttons);
    ButtonStart->setObjectName("ButtonStart");
    ButtonStop = new QPushButton(Text("Stop"), buttons);
    ButtonStop->setObjectName("ButtonStop");
    ButtonClose = new QPushButton(Text("Close"), buttons);
    ButtonClose->setObjectName("ButtonClose");
    buttonLayout->addWidget(ButtonStart);
    buttonLayout->addWidget(ButtonStop);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(ButtonClose);
    layout->addWidget(buttons);

    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this,
            [this](int index) { Model.ComboBoxModeChange(static_cast<TRQTestKind>(index + 1)); });
    connect(ButtonStart, &QPushButton::clicked, this, [this] { Model.ButtonStartClick(); });
    connect(ButtonStop, &QPushButton::clicked, this, [this] { Model.ButtonStopClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] {
        if (Model.ButtonCloseClick()) {
            accept();
        }
    });

    QPointer<TRQTestToolsForm> self(this);
    Model.OnChanged = [self] {
        if (self) {
            self->Refresh();
        }
    };
    Model.OnFocus = [self](const std::string& control) {
        if (!self) {
            return;
        }
        if (auto* widget = self->findChild<QWidget*>(ToQString(control))) {
            widget->setFocus();
        }
    };
    Refresh();
}

TRQTestToolsForm::~TRQTestToolsForm()
{
    Model.OnChanged = nullptr;
    Model.OnFocus = nullptr;
}

void TRQTestToolsForm::BuildKind(TRQTestKind kind, QWidget* parent)
{
    KindControls& c = Kinds[kind - 1];
    const int i = kind - 1;
    const QString word = ToQString(TRQTestToolsFormModel::KindWord(kind));
    c.Panel = new QWidget(parent);
    c.Panel->setObjectName("Panel" + word);
    auto* grid = new QGridLayout(c.Panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);

    auto label = [&](const char* text, const QString& name) {
        auto* l = new QLabel(Text(text), c.Panel);
        l->setObjectName(name);
        c.Settings.push_back(l);
        return l;
    };
    auto edit = [&](const QString& name, std::string TRQTestKindControls::*field) {
        auto* e = new QLineEdit(c.Panel);
        e->setObjectName(name);
        connect(e, &QLineEdit::textEdited, this,
                [this, i, field](const QString& text) { Model.Controls[i].*field = text.toStdString(); });
        c.Settings.push_back(e);
        return e;
    };
    auto check = [&](const char* text, const QString& name, bool TRQTestKindControls::*field) {
        auto* b = new QCheckBox(Text(text), c.Panel);
        b->setObjectName(name);
        connect(b, &QCheckBox::toggled, this, [this, i, field](bool on) { Model.Controls[i].*field = on; });
        c.Settings.push_back(b);
        return b;
    };

    int row = 0;
    grid->addWidget(label("Poll interval (ms)", "LabelPollInterval" + word), row, 0);
    c.PollInterval = edit("Edit" + word + "PollInterval", &TRQTestKindControls::PollInterval);
    grid->addWidget(c.PollInterval, row, 1);
    c.StopOnError = check("Stop on error", "CheckBox" + word + "StopOnError", &TRQTestKindControls::StopOnError);
    grid->addWidget(c.StopOnError, row++, 2);
    grid->addWidget(label("Log file", "LabelLogFile" + word), row, 0);
    c.LogFile = edit("Edit" + word + "LogFile", &TRQTestKindControls::LogFile);
    grid->addWidget(c.LogFile, row++, 1, 1, 2);
    c.LogSuccessful = check("Log successful queries", "CheckBox" + word + "LogSuccessfulQueries",
                            &TRQTestKindControls::LogSuccessfulQueries);
    grid->addWidget(c.LogSuccessful, row, 0, 1, 2);
    c.LogFailed =
        check("Log failed queries", "CheckBox" + word + "LogFailedQueries", &TRQTestKindControls::LogFailedQueries);
    grid->addWidget(c.LogFailed, row++, 2);
    if (kind == rqtkDatabaseSpace) {
        c.LogIfSpaceBelow = check("Log if space below (MB)", "CheckBoxDatabaseSpaceLogIfSpaceBelow",
                                  &TRQTestKindControls::LogIfSpaceBelow);
        grid->addWidget(c.LogIfSpaceBelow, row, 0, 1, 2);
        c.SpaceLimit = edit("EditDatabaseSpaceLogIfSpaceBelow", &TRQTestKindControls::SpaceLimit);
        grid->addWidget(c.SpaceLimit, row++, 2);
    } else {
        grid->addWidget(label("Check file", "LabelCheckFile" + word), row, 0);
        c.CheckFile = edit("Edit" + word + "CheckFile", &TRQTestKindControls::CheckFile);
        grid->addWidget(c.CheckFile, row++, 1, 1, 2);
    }

    auto* results = new QWidget(c.Panel);
    results->setObjectName("Panel" + word + "Results");
    auto* resultLayout = new QGridLayout(results);
    resultLayout->setContentsMargins(0, 4, 0, 0);
    resultLayout->setVerticalSpacing(0);
    const int count = kind == rqtkDatabaseSpace ? 7 : 4;
    for (int r = 0; r < count; ++r) {
        auto* l = new QLabel(results);
        l->setObjectName(QString("LabelResult%1%2").arg(word).arg(r));
        c.Results.push_back(l);
        // Counters on the left, the space values on the right.
        resultLayout->addWidget(l, r < 4 ? r : r - 4, r < 4 ? 0 : 1);
    }
    grid->addWidget(results, row, 0, 1, 3);
    grid->setRowStretch(row + 1, 1);
}

void TRQTestToolsForm::showEvent(QShowEvent* event)
{
    Refresh();
    QDialog::showEvent(event);
}

void TRQTestToolsForm::Refresh()
{
    {
        QSignalBlocker block(ComboBoxMode);
        ComboBoxMode->setCurrentIndex(Model.CurrentKind - 1);
        ComboBoxMode->setEnabled(Model.IsModeEnabled());
    }
    ButtonStart->setEnabled(Model.IsStartEnabled());
    ButtonStop->setEnabled(Model.IsStopEnabled());
    for (int k = 1; k <= kTestKindCount; ++k) {
        const auto kind = static_cast<TRQTestKind>(k);
        KindControls& c = Kinds[k - 1];
        const TRQTestKindControls& values = Model.Controls[k - 1];
        c.Panel->setVisible(Model.IsPanelVisible(kind));
        for (QWidget* w : c.Settings) {
            QSignalBlocker block(w);
            w->setEnabled(Model.AreSettingsEnabled(kind));
        }
        auto setText = [](QLineEdit* e, const std::string& text) {
            if (e && e->text().toStdString() != text) {
                QSignalBlocker block(e);
                e->setText(ToQString(text));
            }
        };
        auto setCheck = [](QCheckBox* b, bool on) {
            if (b) {
                QSignalBlocker block(b);
                b->setChecked(on);
            }
        };
        setText(c.PollInterval, values.PollInterval);
        setText(c.LogFile, values.LogFile);
        setText(c.SpaceLimit, values.SpaceLimit);
        setText(c.CheckFile, values.CheckFile);
        setCheck(c.StopOnError, values.StopOnError);
        setCheck(c.LogSuccessful, values.LogSuccessfulQueries);
        setCheck(c.LogFailed, values.LogFailedQueries);
        setCheck(c.LogIfSpaceBelow, values.LogIfSpaceBelow);
        std::vector<std::string> texts = Model.ResultTexts(kind);
        for (std::size_t r = 0; r < c.Results.size() && r < texts.size(); ++r) {
            c.Results[r]->setText(ToQString(texts[r]));
        }
    }
}

bool RunTestToolsForm(TRQTestToolsFormModel& model, QWidget* parent)
{
    TRQTestToolsForm form(model, parent);
    return form.exec() == QDialog::Accepted;
}
