#pragma once
// The dockable windows of the Qt layer as IRQDockableWindow, so that
// SetToolbarSizeInfo and GetToolbarSizeInfo move placements in and out of
// them: a toolbar of the toolbar container (docks are Qt::ToolBarArea values)
// and a tool window shown as a QDockWidget (docks are Qt::DockWidgetArea
// values). Dock positions and rows of a dock widget have no meaning in Qt's
// dock areas; they are kept as given.

#include "controls/ToolbarOperations.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>

class QDockWidget;
class QMainWindow;
class TRQToolbar;

class TRQToolbarDockable : public IRQDockableWindow {
public:
    explicit TRQToolbarDockable(TRQToolbar* toolbar);
    TRQDockableKind GetDockableKind() const override { return rqdkToolbar; }
    int GetCurrentDock() const override;
    void SetCurrentDock(int dock) override;
    int GetFloatingLeft() const override;
    int GetFloatingTop() const override;
    void SetFloatingPosition(int left, int top) override;
    int GetFloatingWidth() const override;
    void SetFloatingWidth(int width) override;
    int GetDockPos() const override;
    void SetDockPos(int position) override;
    int GetDockRow() const override;
    void SetDockRow(int row) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;

private:
    TRQToolbar* toolbar_;
};

class TRQDockWidgetDockable : public IRQDockableWindow {
public:
    TRQDockWidgetDockable(QMainWindow* owner, QDockWidget* window);
    TRQDockableKind GetDockableKind() const override { return rqdkToolWindow; }
    int GetCurrentDock() const override;
    void SetCurrentDock(int dock) override;
    int GetFloatingLeft() const override;
    int GetFloatingTop() const override;
    void SetFloatingPosition(int left, int top) override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    int GetDockPos() const override { return dockPos_; }
    void SetDockPos(int position) override { dockPos_ = position; }
    int GetDockRow() const override { return dockRow_; }
    void SetDockRow(int row) override { dockRow_ = row; }
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    // The floating position kept while the window is docked.
    int FloatLeft = 0;
    int FloatTop = 0;

private:
    QPointer<QMainWindow> owner_;
    QPointer<QDockWidget> window_;
    int dockPos_ = 0;
    int dockRow_ = 0;
};
