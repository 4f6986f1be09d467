/*
 * Holds the widgets, the model and a few flags of the window, and implements the interface through
 * which the manager drives it. Setters write into the model and then refresh just the part of the
 * display that depends on the value, while the getters answer from the model or the list. Event
 * handlers take the other direction and report to owner_, so the manager has to outlive the
 * window.
 */
#pragma once
// The study manager's stay-on-top tool window: the studies of the current
// patient in a list (one column per visible column of the column set), the
// six command buttons and the list's popup menu. The logic lives in
// TRQStudyManagerFormModel; every command goes to the owning TRQStudyManager.

#include <QWidget>

#include <array>

#include "patients/StudyManagerView.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TRQHint;

// QWidget has to stay the first base class, because Qt's meta-object compiler expects the QObject
// side first.
class TFormStudyManager : public QWidget, public IRQStudyManagerForm {
    Q_OBJECT
public:
    explicit TFormStudyManager(TRQStudyManager& owner, QWidget* parent = nullptr);
    ~TFormStudyManager() override;

    // IRQStudyManagerForm
    void SetDictionaryName(const std::string& name) override { dictionary_ = name; }
    void SetShowCloseButton(bool show) override;
    void SetPatientPresent(bool present) override;
    void SetColumns(const TRQStudyManagerColumnList& columns) override;
    // Not const, because it first copies the widths on screen into the model's columns.
    const TRQStudyManagerColumnList& GetColumns() override;
    int GetSortColumn() const override { return model_.Columns.SortColumn; }
    bool GetSortAscending() const override { return model_.Columns.SortAscending; }
    bool SetStudies(const TRQStudyInfoContainerList& rows, const std::string& activeGuid, bool readOnly) override;
    bool SetActiveStudy(bool readOnly, const TStudyPtr& study) override;
    std::string GetSelectedStudyGuid() const override;
    void SelectStudy(const std::string& guid) override;
    void SetMarkedStudy(const std::string& guid) override;
    void SetColors(const TRQStudyManagerColors& colors) override;
    void SetKeepDefaultOnTop(bool keep) override;
    void SetAllowDefaultStudyEdit(bool allow) override { model_.AllowDefaultStudyEdit = allow; }
    void SetShowCleanUpButton(bool show) override;
    void SetEnabledButtons(TRQStudyManagerButtons buttons) override;
    TRQStudyManagerButtons GetUsableButtons() const override { return model_.UsableButtons; }
    void SetBounds(const TRQSizeInfo& bounds) override;
    void SetFixedPlace(int left, int bottom) override;
    void SetFixed(bool fixed) override;
    void Show() override;
    void DisposeLater() override;

    TRQStudyManagerFormModel& Model() { return model_; }
    QTreeWidget* ListView() const { return list_; }
    // Null for a number outside the six buttons.
    QToolButton* Button(IRQStudyManager::Button button) const;
    QMenu* PopupMenu() const { return popup_; }
    // The row (index into the model's rows) of an item.
    int RowOf(const QTreeWidgetItem* item) const;
    // Index into the model's rows, not the position on screen; -1 when nothing is selected.
    int SelectedRow() const;
    TRQHint* RowHint() const { return hint_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RebuildList makes new items from the model, for changed rows, columns or language.
    // ReorderItems only moves the present ones, for a changed sort order.
    void RebuildList();
    void ReorderItems();
    void UpdateSortMarks();
    void UpdateButtons();
    void StoreColumnWidths();
    void MarkActive();
    void ApplyFixedPlace();
    void Retranslate();

    TRQStudyManager& owner_;
    TRQStudyManagerFormModel model_;
    std::string dictionary_ = "Dictionary1";
    QTreeWidget* list_ = nullptr;
    // Indexed by IRQStudyManager::Button. The widgets here and below belong to the Qt parent, so
    // the plain pointers are not deleted by hand.
    std::array<QToolButton*, 6> buttons_{};
    QMenu* popup_ = nullptr;
    TRQHint* hint_ = nullptr;
    // Lower left corner of the frame in screen coordinates, used only while fixed_ is set.
    int fixedLeft_ = 0;
    int fixedBottom_ = 0;
    bool fixed_ = false;
    // Goes from false to true once, in DisposeLater, and stays so until the deletion.
    bool disposing_ = false;
    // True while the code itself moves or sizes the window, so that its events are not reported to
    // the owner.
    bool placing_ = false;
    // True while items are being removed and added, so that selection signals are ignored.
    bool rebuilding_ = false;
};

// Makes the study manager's window and its column chooser.
TRQStudyManagerFormFactory StudyManagerWindowFactory();
TRQStudyManagerColumnsEditor StudyManagerColumnsChooser();
