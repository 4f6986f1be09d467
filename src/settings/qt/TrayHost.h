#pragma once
// The tray icon on the desktop's notification area, and the brand pictures.

#include "settings/AppInfo.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <map>
#include <memory>

class QSystemTrayIcon;
class QTimer;

// Shows the program's icon with QSystemTrayIcon; where the desktop has no
// tray, AddIcon answers false and nothing is shown. The GUI hands it to
// GetRQAppInfo().SetTrayHost at start and takes it back (SetTrayHost(nullptr))
// before the application object ends.
class CQtTrayHost : public QObject, public IRQTrayHost {
    Q_OBJECT
public:
    explicit CQtTrayHost(QIcon icon = QIcon(), QObject* parent = nullptr);
    ~CQtTrayHost() override;

    bool AddIcon(int id, const std::string& tip) override;
    void RemoveIcon(int id) override;
    void ShowBalloon(int id, const std::string& title, const std::string& text, int timeoutMs) override;

    QSystemTrayIcon* GetIcon(int id) const;
    // Whether the desktop offers a tray; tests replace the answer.
    std::function<bool()> TrayAvailable;

private:
    struct Entry {
        QSystemTrayIcon* icon = nullptr;
        QTimer* timer = nullptr;
    };
    void EndBalloon(int id);

    QIcon icon_;
    std::map<int, Entry> icons_;
};

// The brand's logo ("LOGO_QUENTAR" or "LOGO_REQUANT") and icons
// ("ZZZ_ICON_QUENTAR", "ZZZ_ICON_REQUANT") from the program's resources
// (":/brand/<name>.png"); null when the build carries none, tried again on
// the next call.
class TRQBrandResources {
public:
    explicit TRQBrandResources(const TRQAppInfo& info) : info_(info) {}
    QPixmap GetLogo();
    QIcon GetRequantIcon();
    QIcon GetQuentarIcon();
    QIcon GetBrandIcon();
    static QIcon LoadIconResource(const std::string& name);

private:
    const TRQAppInfo& info_;
    QPixmap logo_;
    QIcon requantIcon_;
    QIcon quentarIcon_;
};
