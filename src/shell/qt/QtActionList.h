#pragma once
// The shared actions as QActions: one QAction per action, mirroring its
// caption, hint, picture, shortcut, enabled, checked and visible state;
// triggering a QAction executes the action (and so reaches the one execute
// handler).

#include <QIcon>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QAction;
class QWidget;
class TRQAction;
class TRQActionContainer;

class TRQQtActionList : public QObject {
    Q_OBJECT
public:
    // The QActions are added to the window so that their shortcuts work, and
    // to each tool window of the program (a window of type Qt::Tool without
    // a parent) once it has the keyboard.
    TRQQtActionList(TRQActionContainer* actions, QWidget* window);
    ~TRQQtActionList() override;

    QAction* FindQAction(const QString& name) const;
    QAction* QActionOf(const TRQAction* action) const;
    const std::vector<QAction*>& GetQActions() const { return QActions; }

private:
    void Mirror(const TRQAction* action, QAction* qaction);

    TRQActionContainer* Actions;
    std::vector<QAction*> QActions;
};

// The picture of an action from the compiled-in icon theme symbols; a null
// icon for an action without one.
QIcon ActionIcon(const std::string& actionName);
// The program's icon (its windows and the document windows).
QIcon ProgramIcon();
