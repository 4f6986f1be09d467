#pragma once
// A one-line edit with a list of suggestions shown under it while it has the
// focus (a tool-tip window that never takes the focus), walked with Up and
// Down, the chosen entry copied into the text; and events for the caret
// leaving the text at either end, so that a row of edits acts as one field.

#include "controls/ControlTypes.h"
#include "controls/EditBoxModel.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

class TRQEditBoxDropDown : public QWidget {
    Q_OBJECT
public:
    explicit TRQEditBoxDropDown(QWidget* owner);
    void SetItems(const std::vector<std::string>& items);
    int GetItemIndex() const { return index_; }
    void SetItemIndex(int index);
    TColor ItemColor = 0xFF00000D;  // clHighlight
    int RowHeight() const;
    // Width: the widest entry + 8 (0 for no entries); height: a row per entry.
    QSize ListSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

class TRQEditBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TRQEditBox(QWidget* parent = nullptr);
    ~TRQEditBox() override;

    TRQEditBoxModel& Model() { return model_; }
    void SetDropDownItems(const std::vector<std::string>& items);
    int GetDropDownIndex() const { return model_.GetDropDownIndex(); }
    void SetDropDownIndex(int index) { model_.SetDropDownIndex(index); }
    TRQEditBoxDropDown* DropDown() const { return dropDown_; }
    // Takes the focus with the caret at the start or after the end.
    void SetFocusLeft();
    void SetFocusRight();

    std::function<void(TRQEditBox*)> OnExitToLeft;
    std::function<void(TRQEditBox*)> OnExitToRight;
    std::function<void(TRQEditBox*)> OnGetFocus;
    std::function<void(TRQEditBox*, QWidget* newFocus)> OnFocusLost;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Position();
    void Visibility();

    TRQEditBoxModel model_;
    QPointer<TRQEditBoxDropDown> dropDown_;
    QTimer timer_;
    bool focused_ = false;
};
