#pragma once
// The base of the document windows and of the forms of the dialog components:
// a recorded placement that follows the user's moves and every resize, sizing
// limits (optionally keeping the aspect ratio of the area inside margins)
// enforced while the user drags an edge, a size grip, busy and error events,
// nested update locking and fitting into the screen's work area.
//
// A form shown inside an MDI area lives in a QMdiSubWindow; its window
// rectangle is then the sub-window's. The sub-window's frame drag calls
// HandleSizing with the edge and the proposed rectangle before it resizes.

#include "documents/FormSizing.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QSizeGrip;

class TRQCustomForm : public QWidget {
    Q_OBJECT
public:
    explicit TRQCustomForm(QWidget* parent = nullptr);
    ~TRQCustomForm() override;

    std::function<void(TRQCustomForm*)> OnSizeInfoChanged;
    std::function<void(TRQCustomForm*, const TRQError&)> OnFormError;

    // Limits.
    void SetSizeGrip(bool on);
    bool GetSizeGrip() const { return SizeGripControl != nullptr; }
    virtual void SetKeepAspectRatio(bool on);
    bool GetKeepAspectRatio() const { return Sizing.GetKeepAspectRatio(); }
    virtual void SetAspectRatio(int x, int y);
    void SetAspectMargins(int left, int top, int right, int bottom);
    void SetMinimumSize(int width, int height);
    void SetMaximumSize(int width, int height);
    const TRQFormSizing& GetSizing() const { return Sizing; }

    // Placement.
    void SetSizeInfo(const TRQSizeInfo& info);
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    void StoreSizeInfo();
    void ApplySizeConstraints();
    // The user started to move the window (the frame's drag reports it); the
    // next move is recorded.
    void UserMoving() { Moving = true; }

    // The sizing hook: corrects the proposed window rectangle (in the
    // window's parent coordinates) while the user drags the edge 1..8.
    void HandleSizing(int edge, QRect& proposed);
    // The rectangle whose top edge the window may not pass while sized with a
    // kept aspect ratio; false when there is none.
    virtual bool GetSizingBounds(QRect& bounds);

    // Busy periods: OnBusyStart / OnBusyEnd fire at the outermost level.
    std::function<void(TRQCustomForm*)> OnBusyStart;
    std::function<void(TRQCustomForm*)> OnBusyEnd;
    void BusyStart();
    void BusyEnd(bool force = false);

    virtual bool AbortModal();
    void FitToWorkArea();
    bool BeginUpdate();
    bool EndUpdate();

    // The widget that is the window: the MDI sub-window around the form, or
    // the form itself.
    QWidget* WindowWidget() const;
    // Frame widths of the window around the form's client area.
    TRQFormRect FrameWidths() const;

    virtual void DoFormError(const TRQError& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void WatchWindow();
    // A window of its own placed before it showed is put where its client
    // was asked to be once the window manager's frame is known.
    void SettlePendingPlace();
    // Puts the window at the rectangle (a window of its own: its client's),
    // by its frame's corner while it has not shown yet.
    void PlaceWindow(const QRect& rect);
    // The window's rectangle, with the client corner asked for while it has
    // not shown yet.
    QRect WindowRect() const;

    TRQFormSizing Sizing;
    TRQSizeInfo SizeInfo;
    bool Moving = false;
    bool SizeInfoChanged = false;
    int BusyCount = 0;
    QSizeGrip* SizeGripControl = nullptr;
    QWidget* WatchedWindow = nullptr;
    // The client corner asked for a window of its own before it showed.
    std::optional<QPoint> PendingClientCorner;
    int PlaceCount = 0;  // placings by the program so far
};

// A non-modal tool window that stays on top.
class TRQCustomToolForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQCustomToolForm(QWidget* parent = nullptr);
    bool AbortModal() override { return true; }
};
