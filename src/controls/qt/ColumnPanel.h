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
    // With AutoSize the panel sizes itself to its visible children: the
    // largest right and bottom edges plus BorderWidth and BevelWidth, in the
    // directions its alignment leaves free (alNone both, alLeft and alRight
    // the width, alTop and alBottom the height, alClient none); it follows
    // children that are added, removed, moved, resized, shown or hidden.
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitToContent();
    int widthPercentage_ = 0;
    bool autoSize_ = false;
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
