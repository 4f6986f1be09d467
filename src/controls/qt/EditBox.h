#pragma once
// A one-line edit with a list of suggestions shown under it while it has the
// focus (a tool-tip window that never takes the focus), walked with Up and
// Down, the chosen entry copied into the text; and events for the caret
// leaving the text at either end, so that a row of edits acts as one field.

#include "settings/ControlTypes.h"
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
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    TColor GetItemColor() const { return itemColor_; }
    void SetItemColor(TColor color);
    // Shown or not as the edit asks; the window itself appears only while it
    // has a size (an empty list is a window of no size) and appears as soon
    // as entries arrive while it is shown.
    bool GetVisible() const { return visible_; }
    void SetVisible(bool visible);
    int RowHeight() const;
    // Width: the widest entry + 8 (0 for no entries); height: a row per entry.
    QSize ListSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateSize();

    std::vector<std::string> items_;
    int index_ = -1;
    bool visible_ = false;
    TColor color_ = 0xFF000005;      // clWindow
    TColor itemColor_ = 0xFF00000D;  // clHighlight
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
    // Background of the list and of its chosen entry; passed on to the list.
    TColor GetDropDownColor() const { return dropDown_->GetColor(); }
    void SetDropDownColor(TColor color) { dropDown_->SetColor(color); }
    TColor GetDropDownItemColor() const { return dropDown_->GetItemColor(); }
    void SetDropDownItemColor(TColor color) { dropDown_->SetItemColor(color); }
    // Whether the timer that keeps the list under the edit runs.
    bool IsFollowing() const { return timer_.isActive(); }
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
