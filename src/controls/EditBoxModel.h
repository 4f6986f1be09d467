#pragma once
// The suggestion list of an edit box: the chosen entry, how the list follows
// changes of its items and what the keys do to the choice.

#include <functional>
#include <string>
#include <vector>

class TRQEditBoxModel {
public:
    const std::vector<std::string>& GetItems() const { return items_; }
    // A choice beyond the new last entry moves to it (and is copied again).
    void SetItems(const std::vector<std::string>& items);
    int GetDropDownIndex() const { return index_; }
    // -1 for v < 0, else at most the last entry (-1 for an empty list).
    void SetDropDownIndex(int value);
    // The entry chosen, or empty.
    std::string GetActiveItem() const;

    enum TKey { keyLeft, keyRight, keyUp, keyDown, keyEscape, keyOther };
    enum TKeyResult {
        krInherited = 0,  // the edit handles the key itself
        krConsumed = 1,   // the key is used up
        krExitToLeft = 2, // handled by the edit, then the caret leaves at the left
        krExitToRight = 3,
    };
    // A key with the caret position and text length before it is handled.
    TKeyResult KeyDown(TKey key, bool modifiers, int caret, int textLength);

    // The choice changed; the widget copies the entry into the text.
    std::function<void(int index)> OnIndexChanged;

private:
    std::vector<std::string> items_;
    int index_ = -1;
};
