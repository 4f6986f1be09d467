#pragma once
// The user's choice of the acquisition source: a list of the sources the
// manager found (product name, manufacturer and model) with Select and
// Cancel.

#include <QDialog>

#include <vector>

#include "capture/TwainTypes.h"

class QListWidget;
class QPushButton;

class TTwainSourcePicker : public QDialog {
    Q_OBJECT
public:
    explicit TTwainSourcePicker(const std::vector<TW_IDENTITY>& sources, QWidget* parent = nullptr);
    int GetChosen() const;
    void SetChosen(int index);
    QListWidget* GetList() const { return List; }

    // The picker as the SANE manager's user selection: runs the dialog
    // modally; true with the chosen index.
    static bool Pick(const std::vector<TW_IDENTITY>& sources, std::size_t& chosen);

private:
    QListWidget* List;
    QPushButton* SelectButton;
};
