#pragma once
// Panels that share their width among side-by-side columns by percentages
// whenever they are resized, and can take the height of their tallest
// column's content. Children are placed by their alignment (ControlAlign.h);
// a column panel is left-aligned.

#include <QFrame>

class TColumnPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColumnPanel(QWidget* parent = nullptr);
    int GetWidthPercentage() const { return widthPercentage_; }
    // Below 1 is stored as 0 (an equal share), above 100 as 100.
    void SetWidthPercentage(int value);
    int BorderWidth = 0;
    int BevelWidth = 0;
    bool AutoSize = false;

private:
    int widthPercentage_ = 0;
};

class TMultiColumnPanel : public QFrame {
    Q_OBJECT
public:
    explicit TMultiColumnPanel(QWidget* parent = nullptr);
    bool AdjustHeight = false;
    int BorderWidth = 0;
    int BevelWidth = 1;
    // Moves and sizes the panel, then shares its width among the columns.
    void SetBounds(int left, int top, int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrangeColumns();
    bool arranging_ = false;
};
