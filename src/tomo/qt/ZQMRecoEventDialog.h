#pragma once
// The notice of reconstruction-task events: a borderless window that stays
// on top with its bottom-right corner at an anchor point, one block of text
// with buttons per event that passes the filters. The dialog exists only
// where the program creates it (nothing does in this edition); its window
// exists only while something is shown.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "tomo/ZQMRecoEventModel.h"

class TZQMRecoEventDialogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TZQMRecoEventDialogForm(QWidget* parent = nullptr);

    // The text sizes; unset, the window's fonts measure them.
    TZQMRecoEventMeasurer Measurer;
    int ItemWidth = 337;
    // A button of a block was clicked (index 0: "Yes", 1: "No").
    std::function<void(const TZQMRecoEventTaskInfo& info, int button)> OnButtonClick;

    void SetAnchor(TRQFormPoint point);
    TRQFormPoint GetAnchor() const { return Anchor; }
    void SetTaskInfos(const std::vector<TZQMRecoEventTaskInfo>& infos);
    void LayoutItems();
    const std::vector<TZQMRecoEventDisplayItem>& Items() const { return ItemList; }

    static QFont TextFont();
    static QFont ButtonFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Reposition();

    TRQFormPoint Anchor{-1, -1};
    std::vector<TZQMRecoEventDisplayItem> ItemList;
};

class TZQMRecoEventDialog
{
public:
    TZQMRecoEventDialog();
    ~TZQMRecoEventDialog();

    TZQMRecoEventModel& Model() { return EventModel; }
    void SetAnchor(TRQFormPoint point);
    void SetPatientGuid(const std::string& guid) { EventModel.SetPatientGuid(guid); }
    void RefreshEvents() { EventModel.RefreshEvents(); }
    // The window while something is shown; null otherwise.
    TZQMRecoEventDialogForm* Form() const { return FormWindow.data(); }
    // Passed to the window when it is made.
    TZQMRecoEventMeasurer Measurer;
    int ItemWidth = 337;
    // "Yes" on a completed task: open its slices (the owner's business).
    std::function<void(const TZQMRecoEventTaskInfo& info)> OnOpenSlices;

private:
    void Refreshed(bool visible, const std::vector<TZQMRecoEventTaskInfo>& shown);

    TZQMRecoEventModel EventModel;
    TRQFormPoint Anchor{-1, -1};
    QPointer<TZQMRecoEventDialogForm> FormWindow;
};
