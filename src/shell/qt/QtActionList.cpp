#include "shell/qt/QtActionList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVariant>
#include <QWindow>
#include <QWidget>

#include "shell/ActionIcons.h"
#include "shell/RQActionContainer.h"

// The theme symbols live in a resource file of this static library: register
// it before the first look-up.
static void InitActionIconResources() { Q_INIT_RESOURCE(ActionIcons); }

namespace {

// The symbols are dark line drawings: the style's own disabled picture of
// them stays a dark grey that reads as enabled. A disabled symbol is the
// normal picture drawn faint instead.
constexpr double kDisabledSymbolOpacity = 0.3;

class TRQFadedDisabledIconEngine : public QIconEngine {
public:
    explicit TRQFadedDisabledIconEngine(const QIcon& normal) : Normal(normal) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Disabled) {
            Normal.paint(painter, rect, Qt::AlignCenter, mode, state);
            return;
        }
        painter->save();
        painter->setOpacity(painter->opacity() * kDisabledSymbolOpacity);
        Normal.paint(painter, rect, Qt::AlignCenter, QIcon::Normal, state);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Disabled) {
            return Normal.pixmap(size, mode, state);
        }
        const QPixmap normal = Normal.pixmap(size, QIcon::Normal, state);
        QPixmap faded(normal.size());
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(kDisabledSymbolOpacity);
        painter.drawPixmap(0, 0, normal);
        return faded;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Normal.actualSize(size, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Normal.availableSizes(mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }

    QIconEngine* clone() const override { return new TRQFadedDisabledIconEngine(Normal); }
    QString key() const override { return QStringLiteral("TRQFadedDisabledIconEngine"); }
    bool isNull() override { return Normal.isNull(); }

private:
    QIcon Normal;
};

QIcon ThemeIcon(const std::string& path)
{
    static const bool registered = (InitActionIconResources(), true);
    (void)registered;
    if (path.empty()) {
        return QIcon();
    }
    const QString file = QStringLiteral(":/theme/icons/%1.svg").arg(QString::fromStdString(path));
    return QFile::exists(file) ? QIcon(new TRQFadedDisabledIconEngine(QIcon(file))) : QIcon();
}

}  // namespace

QIcon ActionIcon(const std::string& actionName) { return ThemeIcon(GetActionIconName(actionName)); }

QIcon ProgramIcon() { return ThemeIcon(GetProgramIconName()); }

TRQQtActionList::TRQQtActionList(TRQActionContainer* actions, QWidget* window) : QObject(window), Actions(actions)
{
    QActions.reserve(static_cast<std::size_t>(actions->GetActionCount()));
    for (int i = 0; i < actions->GetActionCount(); ++i) {
        TRQAction* action = actions->GetAction(i);
        auto* qaction = new QAction(this);
        qaction->setObjectName(QString::fromStdString(action->GetName()));
        // The picture is fixed per action; menus and toolbar buttons copy it.
        qaction->setIcon(ActionIcon(action->GetName()));
        if (!action->ShortCut.empty()) {
            qaction->setShortcut(QKeySequence(QString::fromStdString(action->ShortCut), QKeySequence::PortableText));
            qaction->setShortcutContext(Qt::WindowShortcut);
        }
        Mirror(action, qaction);
        connect(qaction, &QAction::triggered, this, [this, action, qaction] {
            // A selector bound to the action hands its choice in the "Tag" property.
            QVariant tag = qaction->property("Tag");
            if (tag.isValid()) {
                action->Tag = tag.toInt();
            }
            action->Execute();
            Mirror(action, qaction); // a check mark follows the action, not the click
        });
        if (window) {
            window->addAction(qaction);
        }
        QActions.push_back(qaction);
    }
    if (window) {
        // The program's tool windows (image control, navigator...) are
        // windows of their own without a parent: the keys of the actions
        // work there too, as they do in the window of the actions.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, window](QWindow* focused) {
            if (!focused) {
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == window || top->windowHandle() != focused || top->windowType() != Qt::Tool ||
                    top->parentWidget()) {
                    continue;
                }
                for (QAction* qaction : QActions) {
                    if (!qaction->shortcut().isEmpty() && !top->actions().contains(qaction)) {
                        top->addAction(qaction);
                    }
                }
            }
        });
    }
    actions->OnActionChanged = [this](TRQAction* action) {
        if (QAction* qaction = QActionOf(action)) {
            Mirror(action, qaction);
        }
    };
}

TRQQtActionList::~TRQQtActionList()
{
    if (Actions) {
        Actions->OnActionChanged = nullptr;
    }
}

void TRQQtActionList::Mirror(const TRQAction* action, QAction* qaction)
{
    // No blocker: views of the action (menu and toolbar proxies) follow its
    // changed signal; only triggered executes, and setting states never triggers.
    qaction->setText(QString::fromStdString(action->Caption));
    qaction->setToolTip(QString::fromStdString(action->GetHintPart(false)));
    qaction->setStatusTip(QString::fromStdString(action->GetHintPart(true)));
    qaction->setEnabled(action->GetEnabled());
    qaction->setVisible(action->GetVisible());
    // A checked action shows its check mark; the mark follows the action.
    qaction->setCheckable(action->GetChecked() || qaction->isCheckable());
    qaction->setChecked(action->GetChecked());
}

QAction* TRQQtActionList::FindQAction(const QString& name) const
{
    for (QAction* qaction : QActions) {
        if (qaction->objectName() == name) {
            return qaction;
        }
    }
    return nullptr;
}

QAction* TRQQtActionList::QActionOf(const TRQAction* action) const
{
    if (!action || !Actions) {
        return nullptr;
    }
    for (int i = 0; i < Actions->GetActionCount(); ++i) {
        if (Actions->GetAction(i) == action) {
            return QActions[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}
