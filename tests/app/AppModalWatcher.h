#pragma once
// What the end-to-end main-window tests share: a copy of the bundled sample
// export and a watcher that answers the modal windows as they come up.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestFolders.h"

namespace apptest {

// A copy of the bundled sample export (several patients) in a fresh folder.
inline std::filesystem::path SampleCopy(const std::string& prefix)
{
    namespace fs = std::filesystem;
    fs::path folder = FreshFolder(prefix, "images");
    fs::path samples = fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
    for (const auto& entry : fs::directory_iterator(samples)) {
        fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    return folder;
}

// Acts on the modal windows as they come up, whichever order they come in;
// each handler answers whether it dealt with the window. With
// actAgainOnReshow, a dialog shown again after no modal window was up counts
// as a new window to act on.
class CModalWatcher {
public:
    explicit CModalWatcher(bool actAgainOnReshow = false)
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this, actAgainOnReshow] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) {
                if (actAgainOnReshow) {
                    handled = nullptr;
                }
                return;
            }
            if (modal == handled) {
                return;
            }
            for (auto& handler : handlers) {
                if (handler(modal)) {
                    handled = modal;
                    return;
                }
            }
            ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
            handled = modal;
        });
        timer.start();
    }
    std::vector<std::function<bool(QWidget*)>> handlers;
    // With actAgainOnReshow: whether a tick has seen no modal window up since
    // the last one acted on, so that the next one shown is acted on too.
    bool ReadyForAnother() const { return handled == nullptr; }

private:
    QTimer timer;
    QWidget* handled = nullptr;
};

}  // namespace apptest
