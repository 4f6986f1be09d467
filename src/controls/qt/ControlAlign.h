#pragma once
// A layout that places its widgets by their alignment (the "RQAlign" property
// of each widget, a TAlign value) the way forms of the class library do, and
// SetControlAlign, which changes a control's alignment and keeps its place
// and size when the alignment is removed.

#include "controls/AlignLayout.h"

#include <QLayout>
#include <QList>

class TRQAlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit TRQAlignLayout(QWidget* parent = nullptr);
    ~TRQAlignLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
};

TAlign GetControlAlign(const QWidget* control);
// Nothing for a null control or an unchanged alignment; alNone keeps the
// control's current bounds.
void SetControlAlign(QWidget* control, TAlign align);
