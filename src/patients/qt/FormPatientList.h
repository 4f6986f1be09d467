#pragma once
// The small stay-on-top tool window of the patient list: the open patients
// sorted by name, the active one bold in the list's colour, and a toolbar
// with Open, New, Edit, Activate and Close. Everything it does goes back to
// its owning TRQPatientList.

#include <functional>

#include <QPointer>
#include <QWidget>

#include "patients/RQPatientList.h"
#include "settings/SizeInfo.h"

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TFormPatientList : public QWidget, public IRQPatientListDialog {
    Q_OBJECT
public:
    explicit TFormPatientList(TRQPatientList& owner, QWidget* parent = nullptr);
    ~TFormPatientList() override;

    // IRQPatientListDialog
    void UpdateList() override;
    void ClearList() override;
    void UpdateVisibleButtons() override;
    void UpdateEnabledButtons() override;
    void RepaintList() override;
    void SetDialogColor(TRQPatientListColor color) override;
    void SetListColor(TRQPatientListColor color) override;
    void SetSystemMenu(bool value) override;
    void CloseDialog() override;
    void ForceStayOnTop() override;

    QTreeWidget* ListView() const { return list_; }
    QToolBar* Toolbar() const { return toolbar_; }
    QAction* Item(TRQPatientListButton button) const { return items_[button]; }
    // The GUID text of a row's patient.
    QString RowGuid(int row) const;
    const TRQSizeInfo& GetPlacement() const { return placement_; }

    // The toolbar items.
    void OpenClick();
    void NewClick();
    void EditClick();
    void ActivateClick();
    void CloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs a slot's work; an exception is reported through the owner.
    void Guard(const std::function<void()>& body);
    CSafePtr<CPatient> SelectedPatient() const;
    void Finish();

    TRQPatientList* owner_;
    QTreeWidget* list_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* items_[5] = {};
    TRQSizeInfo placement_{0, 0, 640, 480, true};
    bool placed_ = false;
    bool finished_ = false;
};

// The window maker for TRQPatientList::DialogFactory.
TRQPatientListDialogFactory PatientListWindowFactory();
