#pragma once
// The area that hosts the document windows: a QMdiArea whose sub-windows are
// TRQMDIChild objects. It keeps its own active child (the window system's
// activation drops to none whenever the main window loses the focus), places
// and sizes windows by their open group, colours their captions per group,
// keeps the Window menu (one entry per document window) and arranges the
// windows. Where no window covers it, it paints a vertical gradient with an
// optional logo. Child order is the stacking order (the last is the front).

#include "controls/MDILayout.h"
#include "controls/SystemMetrics.h"
#include "controls/qt/RQMDIChild.h"

#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QList>
#include <QMdiArea>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWheelEvent;

enum TRQMDIBorderStyle : int { mbsBevel = 0, mbsMDI = 1 };
enum TBevelCut : int { bvNone = 0, bvLowered = 1, bvRaised = 2, bvSpace = 3 };

// Posted by a child when it joins or leaves the area; the area rebuilds the
// Window menu when it arrives.
inline constexpr QEvent::Type RQM_CHILDRENCHANGED = static_cast<QEvent::Type>(QEvent::User + 3636);

class TRQMDIParent : public QMdiArea {
    Q_OBJECT
public:
    explicit TRQMDIParent(QWidget* parent = nullptr);
    ~TRQMDIParent() override;

    // ---- properties ----
    TBevelCut GetBevelInner() const { return bevelInner_; }
    TBevelCut GetBevelOuter() const { return bevelOuter_; }
    void SetBevelInner(TBevelCut value);
    void SetBevelOuter(TBevelCut value);
    int GetBevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TRQMDIBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TRQMDIBorderStyle value);
    bool GetFocusOnActivate() const { return focusOnActivate_; }
    void SetFocusOnActivate(bool value) { focusOnActivate_ = value; }
    const QImage& GetLogo() const { return logo_; }
    void SetLogo(const QImage& logo);
    bool GetShowLogo() const { return showLogo_; }
    void SetShowLogo(bool value);
    QColor GetTopColor() const { return topColor_; }
    QColor GetBottomColor() const { return bottomColor_; }
    void SetTopColor(const QColor& value);
    void SetBottomColor(const QColor& value);
    QMenu* GetWindowMenu() const { return windowMenu_; }
    void SetWindowMenu(QMenu* menu);
    // The metrics cascades and caption offsets use (the fixed values by default).
    void SetSystemMetrics(const IRQSystemMetrics* metrics) { metrics_ = metrics; }
    const IRQSystemMetrics& Metrics() const;

    // ---- open modes and caption colours ----
    TRQWindowOpenMode GetOpenMode(const QString& name) const;
    void SetOpenMode(const QString& name, const TRQWindowOpenMode& mode);
    TRQCaptionColor GetCaptionColor(const QString& name) const;
    // Stores the group's colours and has every child fetch its colours again.
    void SetCaptionColor(const QString& name, const TRQCaptionColor& color);

    // ---- children ----
    int GetChildCount() const;
    // The n-th child in stacking order (0 the back); null out of range.
    TRQMDIChild* GetMDIChild(int index) const;
    QWidget* GetChildForm(int index) const;
    QList<TRQMDIChild*> Children() const;
    TRQMDIChild* GetActiveChild() const { return activeChild_; }
    void ActivateChild(TRQMDIChild* child);
    void DeactivateChild(TRQMDIChild* child);

    // ---- opening a window ----
    void SetChildFormSize(TRQMDIChild* child, const QString& openGroup, const QString& id);
    void SetFormPos(const QString& name, TRQMDIChild* child, TRQWindowOpenMode mode);
    void ForceFormToScreen(TRQMDIChild* child);
    // A wheel turn over a document window while the area scrolls (a window
    // sticks out of it): moves the area's scroll bar by the turn (sideways
    // with Shift or Alt, or for a sideways turn); false when there is
    // nothing to scroll that way.
    bool ScrollByWheel(const QWheelEvent* wheel);
    // Client size of the area (the viewport).
    int ClientWidth() const;
    int ClientHeight() const;

    // ---- arrangements ----
    bool GetFormsForPositioning(QList<TRQMDIChild*>* list) const;
    void Cascade();
    void Tile();
    void Tile(const QList<TRQMDIChild*>& list);
    void TileForm(TRQMDIChild* child, int index, int count);
    void TileHorizontally();
    void TileVertically();
    void MinimizeAll();
    void CloseAll();
    void ForceAllToScreen();
    void RefreshActiveChild();

    // ---- Window menu ----
    void UpdateWindowMenu();
    void UpdateWindowMenuCheck();
    // The entries the area added to the Window menu (the separator first).
    const QList<QPointer<QAction>>& WindowMenuItems() const { return menuItems_; }

    // ---- events ----
    std::function<void(TRQMDIParent* sender, QWidget* form)> OnChildActivate;
    std::function<void(TRQMDIParent* sender, QWidget* form)> OnChildDeactivate;
    std::function<void(TRQMDIParent* sender, QWidget* form)> OnChildShow;
    std::function<void(TRQMDIParent* sender)> OnChildClosed;
    std::function<void(TRQMDIParent* sender, QWidget* form, bool& allowPositioning)> OnAllowFormPositioningQuery;

    // Paints the background into the painter's rect (the viewport's paint).
    void PaintBackground(QPainter& painter, const QRect& rect) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The background belongs to the area, not to the scrolled content: it is
    // painted afresh rather than moved with the windows.
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TRQMDIChild;
    void ChildJoined(TRQMDIChild* child);
    void ChildLeaving(TRQMDIChild* child);
    void SetChildBounds(TRQMDIChild* child, const TRect& rect);
    void KeepFocusInActiveChild();

public:
    // A mouse press inside the child (receiver: the widget pressed).
    void ChildPressed(TRQMDIChild* child, QWidget* receiver, const QPoint& globalPos);

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvLowered;
    int bevelWidth_ = 1;
    TRQMDIBorderStyle borderStyle_ = mbsBevel;
    bool focusOnActivate_ = true;
    QImage logo_;
    QImage logoCopy_;  // 32-bit premultiplied copy, null without a logo
    bool showLogo_ = true;
    QColor topColor_;
    QColor bottomColor_;
    QPointer<QMenu> windowMenu_;
    QList<QPointer<QAction>> menuItems_;
    QPointer<TRQMDIChild> activeChild_;
    // A mouse press inside a document window being handled, and that window.
    bool pressing_ = false;
    QPointer<TRQMDIChild> pressedChild_;
    std::vector<std::pair<QString, TRQWindowOpenMode>> openModes_;
    std::vector<std::pair<QString, TRQCaptionColor>> captionColors_;
    TPoint nextCascade_{0, 0};
    const IRQSystemMetrics* metrics_ = nullptr;
    bool closing_ = false;
    QObject* pressFilter_ = nullptr;
};
