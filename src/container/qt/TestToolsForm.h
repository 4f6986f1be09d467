#pragma once
// The "Test Tools" dialog: shows a TRQTestToolsFormModel and passes the
// user's edits and clicks to it. Every control carries the object name the
// model uses for it ("EditDatabaseSpacePollInterval", "ButtonStart" ...).

#include <QDialog>

#include "container/TestTools.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TRQTestToolsForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQTestToolsForm(TRQTestToolsFormModel& model, QWidget* parent = nullptr);
    ~TRQTestToolsForm() override;

    // Shows the model's state in the controls.
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct KindControls {
        QWidget* Panel = nullptr;
        QLineEdit* PollInterval = nullptr;
        QCheckBox* StopOnError = nullptr;
        QLineEdit* LogFile = nullptr;
        QCheckBox* LogSuccessful = nullptr;
        QCheckBox* LogFailed = nullptr;
        QCheckBox* LogIfSpaceBelow = nullptr;
        QLineEdit* SpaceLimit = nullptr;
        QLineEdit* CheckFile = nullptr;
        std::vector<QWidget*> Settings;  // enabled together
        std::vector<QLabel*> Results;
    };
    void BuildKind(TRQTestKind kind, QWidget* parent);

    TRQTestToolsFormModel& Model;
    QComboBox* ComboBoxMode = nullptr;
    QPushButton* ButtonStart = nullptr;
    QPushButton* ButtonStop = nullptr;
    QPushButton* ButtonClose = nullptr;
    KindControls Kinds[kTestKindCount];
};

// Shows the dialog modally over the model; true when it closed with OK.
bool RunTestToolsForm(TRQTestToolsFormModel& model, QWidget* parent);
