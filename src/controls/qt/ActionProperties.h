#pragma once
// What the controls read and set on the shell's actions beyond QAction's own
// state: the name (objectName), the category (dynamic property "Category"),
// the 32-bit tag (dynamic property "Tag") through which a selector hands its
// choice over, and executing an action.

#include <QAction>

#include <cstdint>
#include <string>

std::string ActionName(const QAction* action);
std::string ActionCategory(const QAction* action);
void SetActionCategory(QAction* action, const std::string& category);
std::int32_t ActionTag(const QAction* action);
void SetActionTag(QAction* action, std::int32_t tag);
// The short hint (tool tip) and the long one (status tip) of an action's hint
// text "short|long"; a hint without "|" is both.
std::string ActionHint(const QAction* action);
void SetActionHint(QAction* action, const std::string& hint);
// Runs the action's routine: emits triggered() with its current check state,
// without toggling it.
void ExecuteAction(QAction* action);
