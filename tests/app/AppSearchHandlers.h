#pragma once
// Modal-window handlers the end-to-end tests share: opening a patient from
// the patient search as a user does (select the row, press Open).

#include <QPushButton>
#include <QTest>
#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "patients/qt/FormPatientSearch.h"

namespace apptest {

// The row of the patient search's list whose first column reads `text`
// exactly; -1 when none does.
inline int FindSearchRow(QTreeView* list, const QString& text)
{
    QAbstractItemModel* rows = list->model();
    const QModelIndexList found =
        rows->rowCount() > 0 ? rows->match(rows->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly)
                             : QModelIndexList();
    return found.isEmpty() ? -1 : found.front().row();
}

// Selects a row of the patient search's list as a click does.
inline void SelectSearchRow(QTreeView* list, int row)
{
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Opens the patient whose last name is `lastName` (the first listed patient
// when empty) once the search lists it; a patient not listed is a failure
// and closes the search.
inline std::function<bool(QWidget*)> OpenPatientFromSearch(const std::string& lastName = {})
{
    return [lastName](QWidget* modal) {
        auto* search = qobject_cast<TFormPatientSearch*>(modal);
        if (!search) {
            return false;
        }
        QTreeView* list = search->ListView();
        const int listed = lastName.empty() ? 0 : 1;
        (void)QTest::qWaitFor([&] { return list->model()->rowCount() > listed; }, 20000);
        int row = -1;
        if (lastName.empty()) {
            row = list->model()->rowCount() > 0 ? 0 : -1;
        } else {
            row = FindSearchRow(list, QString::fromStdString(lastName));
        }
        if (row < 0) {
            ADD_FAILURE() << (lastName.empty() ? std::string("no patient") : lastName) << " is not listed";
            search->ButtonClose()->click();
            return true;
        }
        list->clearSelection();
        SelectSearchRow(list, row);
        search->ButtonOpen()->click();
        return true;
    };
}

}  // namespace apptest
