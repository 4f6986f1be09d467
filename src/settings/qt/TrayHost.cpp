/*
 * Keeps a tray icon and a one-shot timer for each id, and loads the brand pictures from the
 * resources. A click on a balloon and the end of its timer both lead through EndBalloon to
 * OnBalloonEnded. The pictures are loaded at first use and kept for later calls.
 */
#include "settings/qt/TrayHost.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>

CQtTrayHost::CQtTrayHost(QIcon icon, QObject* parent) : QObject(parent), icon_(std::move(icon))
{
    TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

CQtTrayHost::~CQtTrayHost()
{
    // Icons and timers are created without a parent object, so Qt does not delete them along with
    // the host.
    for (auto& [id, entry] : icons_) {
        delete entry.timer;
        delete entry.icon;
    }
}

bool CQtTrayHost::AddIcon(int id, const std::string& tip)
{
    if (!TrayAvailable || !TrayAvailable()) {
        return false;
    }
    // An id already in use gets a new icon; overwriting its entry alone would lose the old icon
    // and timer without deleting them.
    RemoveIcon(id);
    Entry entry;
    entry.icon = new QSystemTrayIcon(icon_);
    entry.icon->setToolTip(QString::fromStdString(tip));
    entry.timer = new QTimer();
    entry.timer->setSingleShot(true);
    connect(entry.icon, &QSystemTrayIcon::messageClicked, this, [this, id] { EndBalloon(id); });
    connect(entry.timer, &QTimer::timeout, this, [this, id] { EndBalloon(id); });
    entry.icon->show();
    icons_[id] = entry;
    return true;
}

void CQtTrayHost::RemoveIcon(int id)
{
    auto it = icons_.find(id);
    if (it == icons_.end()) {
        return;
    }
    it->second.timer->stop();
    if (QCoreApplication::instance() != nullptr) {
        it->second.icon->hide();
    }
    // The icon may be the sender of the signal being handled.
    it->second.timer->deleteLater();
    it->second.icon->deleteLater();
    icons_.erase(it);
}

void CQtTrayHost::ShowBalloon(int id, const std::string& title, const std::string& text, int timeoutMs)
{
    auto it = icons_.find(id);
    if (it == icons_.end()) {
        return;
    }
    it->second.icon->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                                 QSystemTrayIcon::Information, timeoutMs);
    // QSystemTrayIcon signals a click on the message but not its disappearance, so this timer
    // stands in for the timeout. A newer balloon on the same icon restarts the wait.
    it->second.timer->start(timeoutMs);
}

QSystemTrayIcon* CQtTrayHost::GetIcon(int id) const
{
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : it->second.icon;
}

void CQtTrayHost::EndBalloon(int id)
{
    if (OnBalloonEnded) {
        OnBalloonEnded(id);
    }
}

QIcon TRQBrandResources::LoadIconResource(const std::string& name)
{
    QIcon icon(QString(":/brand/%1.png").arg(QString::fromStdString(name)));
    // A QIcon made from a path can be non-null although the file does not exist, so the sizes
    // decide. The null icon returned instead is what makes the getters try again.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

QPixmap TRQBrandResources::GetLogo()
{
    if (logo_.isNull()) {
        logo_.load(info_.IsQuentar ? ":/brand/LOGO_QUENTAR.png" : ":/brand/LOGO_REQUANT.png");
    }
    return logo_;
}

QIcon TRQBrandResources::GetRequantIcon()
{
    if (requantIcon_.isNull()) {
        requantIcon_ = LoadIconResource("ZZZ_ICON_REQUANT");
    }
    return requantIcon_;
}

QIcon TRQBrandResources::GetQuentarIcon()
{
    if (quentarIcon_.isNull()) {
        quentarIcon_ = LoadIconResource("ZZZ_ICON_QUENTAR");
    }
    return quentarIcon_;
}

QIcon TRQBrandResources::GetBrandIcon()
{
    return info_.IsQuentar ? GetQuentarIcon() : GetRequantIcon();
}
