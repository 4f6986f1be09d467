#pragma once
// A combo box that shows itself as a grey read-only text field until its
// owner allows editing, and the static text control under the system's own
// class name.

#include "settings/ControlTypes.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QStackedLayout;

class TRQComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TRQComboBox(QWidget* parent = nullptr);

    std::vector<std::string> GetItems() const;
    void SetItems(const std::vector<std::string>& items);
    std::string GetText() const;
    // Ignored while SelectOnly; neither updates the read-only field nor fires OnChange.
    void SetText(const std::string& text);
    bool GetSelectOnly() const;
    void SetSelectOnly(bool selectOnly);
    bool GetReadOnly() const;
    void SetReadOnly(bool readOnly);
    TColor GetEditingColor() const { return editingColor_; }
    void SetEditingColor(TColor color);
    TColor GetReadOnlyColor() const { return readOnlyColor_; }
    void SetReadOnlyColor(TColor color);
    int GetItemIndex() const;
    void SetItemIndex(int index);
    void Clear();
    // The read-only field's text and the OnChange event.
    void ComboBoxChange();
    std::string ReadOnlyText() const;

    QComboBox* Combo() const { return combo_; }
    QLineEdit* Field() const { return field_; }

    std::function<void(TRQComboBox* sender)> OnChange;

private:
    QComboBox* combo_;
    QLineEdit* field_;
    QStackedLayout* stack_;
    TColor editingColor_ = 0xFF000005;  // clWindow
    TColor readOnlyColor_ = 0xC0C0C0;   // clSilver
};

class TRQStaticText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};
