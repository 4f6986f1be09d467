#pragma once
// Shows the values the database holds beside the values a practice-management
// request would put in their place, marks each changed row and asks whether
// to update: Yes, No (open the patient unchanged) or Cancel.

#include "bridges/PmsInfo.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class TRQPmsBridge;

class TRQPmsConfirmForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQPmsConfirmForm(QWidget* parent = nullptr);

    void SetDictionaryName(const std::string& name) { DictionaryName = name; }
    const std::string& GetDictionaryName() const { return DictionaryName; }
    // One row per pair when both lists have the same length; else no rows.
    void SetPatientData(const TRQPmsFieldMap& current, const TRQPmsFieldMap& next);

    QTreeWidget* GetListView() const { return PatDataListView; }
    QPushButton* GetYesButton() const { return YesButton; }
    QPushButton* GetNoButton() const { return NoButton; }
    QPushButton* GetCancelButton() const { return CancelButton; }
    QLabel* GetQueryLabel() const { return QueryLabel; }

    // The change marker painted beside a changed new value.
    static QIcon ChangeMarker();

private:
    QLabel* QueryLabel = nullptr;
    QTreeWidget* PatDataListView = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* NoButton = nullptr;
    QPushButton* CancelButton = nullptr;
    std::string DictionaryName = "Dictionary1";
};

// Asks once; gives TRQPmsBridge::mrYes, mrNo or mrCancel (also when closed).
int ShowPmsConfirmForm(const TRQPmsFieldMap& current, const TRQPmsFieldMap& next, const std::string& dictionaryName);

// Binds the bridge's questions to the confirmation form and message boxes.
void BindPmsBridgeDialogs(TRQPmsBridge& bridge);
