#pragma once
// Modal-window handlers the end-to-end tests share: opening a patient from
// the patient search as a user does (select the row, press Open).

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "patients/qt/FormPatientSearch.h"

namespace apptest {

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
        QTreeWidget* list = search->ListView();
        const int listed = lastName.empty() ? 0 : 1;
        (void)QTest::qWaitFor([&] { return list->topLevelItemCount() > listed; }, 20000);
        QTreeWidgetItem* row = nullptr;
        if (lastName.empty()) {
            row = list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
        } else {
            const auto found = list->findItems(QString::fromStdString(lastName), Qt::MatchExactly, 0);
            row = found.isEmpty() ? nullptr : found.front();
        }
        if (!row) {
            ADD_FAILURE() << (lastName.empty() ? std::string("no patient") : lastName) << " is not listed";
            search->ButtonClose()->click();
            return true;
        }
        list->clearSelection();
        row->setSelected(true);
        search->ButtonOpen()->click();
        return true;
    };
}

}  // namespace apptest
