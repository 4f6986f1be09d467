#pragma once
// The column chooser of the study manager ("Study manager columns"): one
// checkable line per column; checking shows a column, dragging a line moves
// its column.

#include <QDialog>

#include "patients/StudyColumns.h"
#include "settings/IniWrapper.h"

class QListWidget;
class QPushButton;

class TFormStudyManagerColumns : public QDialog {
    Q_OBJECT
public:
    explicit TFormStudyManagerColumns(QWidget* parent = nullptr);

    void SetDictionaryName(const std::string& name) { dictionary_ = name; }
    // The form edits a copy of the columns.
    void SetColumns(const TRQStudyManagerColumnList& columns);
    TRQStudyManagerColumnList& Columns() { return columns_; }
    // Placement: centred 352 x 243, or the stored one of the section; the
    // form writes its placement back there when it closes (with the
    // viewer's settings, kept in memory).
    void LoadPlacement(TRQIniWrapperType store, const std::string& section);
    // The placement into the section given to LoadPlacement (none: nothing).
    void SavePlacement();

    QListWidget* CheckListBox() const { return list_; }
    QPushButton* ButtonOK() const { return ok_; }
    QPushButton* ButtonCancel() const { return cancel_; }
    // Moves a line (with its check state) and its column; what a drop does.
    void MoveLine(int from, int target);

    // Closing (OK, Cancel or the close box) keeps the placement.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();

    std::string dictionary_ = "Dictionary1";
    TRQStudyManagerColumnList columns_;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int dragIndex_ = -1;
    bool filling_ = false;
    TRQIniWrapperType store_ = rqiwXml;
    std::string section_;
};
