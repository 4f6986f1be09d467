/*
 * Keeps an action's extra data in dynamic properties of the QAction itself, so it lives and dies
 * with the action and needs no separate table. Readers answer a null action with an empty string
 * or 0, and writers ignore it.
 */
#include "controls/qt/ActionProperties.h"

#include <QVariant>

std::string ActionName(const QAction* action)
{
    return action ? action->objectName().toStdString() : std::string();
}

std::string ActionCategory(const QAction* action)
{
    return action ? action->property("Category").toString().toStdString() : std::string();
}

void SetActionCategory(QAction* action, const std::string& category)
{
    if (action) {
        action->setProperty("Category", QString::fromStdString(category));
    }
}

std::int32_t ActionTag(const QAction* action)
{
    // An action without the property also yields 0, so an unset tag and a tag of 0 look the same.
    return action ? static_cast<std::int32_t>(action->property("Tag").toInt()) : 0;
}

void SetActionTag(QAction* action, std::int32_t tag)
{
    if (action) {
        action->setProperty("Tag", QVariant(static_cast<int>(tag)));
    }
}

std::string ActionHint(const QAction* action)
{
    if (!action) {
        return {};
    }
    const QVariant hint = action->property("Hint");
    // Testing for validity, not emptiness, lets a hint set to "" stay empty instead of falling
    // back to the tool tip.
    if (hint.isValid()) {
        return hint.toString().toStdString();
    }
    return action->toolTip().toStdString();
}

void SetActionHint(QAction* action, const std::string& hint)
{
    if (!action) {
        return;
    }
    const QString text = QString::fromStdString(hint);
    action->setProperty("Hint", text);
    // Only the first bar splits: "a|b|c" gives the tool tip "a" and the status tip "b|c". The
    // property keeps the full text.
    const int bar = text.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? text : text.left(bar));
    action->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

void ExecuteAction(QAction* action)
{
    if (action) {
        // Emitting the signal directly skips the enabled check of QAction::trigger(), so connected
        // slots run for a disabled action too.
        emit action->triggered(action->isChecked());
    }
}
