// The keys of the shared actions in the real main window: each key has one
// owner, wherever the focus is, and runs its action exactly once.
// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include "AppTestFolders.h"
#include "FormMain.h"

#include "formats/FormatCommon.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace main_window_shortcuts_test {

namespace fs = std::filesystem;

namespace {

fs::path SampleFolder()
{
    return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
}

// Collects the warnings Qt prints while it lives.
class TWarnings {
public:
    TWarnings() { Previous = qInstallMessageHandler(&TWarnings::Handle); }
    ~TWarnings() { qInstallMessageHandler(Previous); }
    static std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex);
        std::vector<std::string> taken;
        taken.swap(Messages);
        return taken;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Messages.push_back(message.toStdString());
    }
    static inline std::mutex Mutex;
    static inline std::vector<std::string> Messages;
    QtMessageHandler Previous = nullptr;
};

int Count(const TFormMain& form, const std::string& name)
{
    const auto& actions = form.GetExecutedActions();
    return static_cast<int>(std::count(actions.begin(), actions.end(), name));
}

}  // namespace

TEST(MainWindowShortcuts, EveryKeyHasOneOwnerAndRunsItsActionOnceWhereverTheFocusIs)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    // One patient: the start opens it and its image dialog, so the image and
    // window commands are enabled.
    fs::path folder = apptest::FreshFolder("ql-keys-", "onepatient");
    for (const auto& entry : fs::directory_iterator(SampleFolder())) {
        if (entry.path().filename().string().rfind("Almeida", 0) == 0) {
            fs::copy_file(entry.path(), folder / entry.path().filename());
        }
    }
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = apptest::ProgramFolder("ql-keys-").string() + "/";
    options.Parameters = {"-p" + folder.string()};
    options.Messages = &messages;
    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1200, 800);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 180000));
    // An image window: the window commands are enabled with it.
    CSafePtr<CImageSeries> panorama = apptest::FirstSeries(form.GetContainer(), [](const CSafePtr<CImageSeries>& one) {
        return GetSeriesModality(one->GetInfo()) == rqitPanorama;
    });
    ASSERT_TRUE(panorama.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(form.GetContainer()->OpenDatabaseSeriesToForm(panorama, &opened));
    QApplication::processEvents();
    // The image window is the newest document window (the image dialog came first).
    const QList<QMdiSubWindow*> windows = form.findChildren<QMdiSubWindow*>();
    ASSERT_FALSE(windows.isEmpty());
    QMdiSubWindow* document = windows.back();
    // The image dialog closed, as a user does after picking the image: "Open image" opens it again.
    for (QMdiSubWindow* window : windows) {
        if (window != document) {
            window->close();
        }
    }
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    const bool active = QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 180000);
    ASSERT_TRUE(active)
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
        << " " << (QApplication::activeModalWidget() ? "modal" : "");

    // No key is registered twice anywhere in the window (menus and toolbar
    // buttons only show the shared actions' keys).
    std::map<QKeySequence, std::vector<std::string>> owners;
    for (QAction* action : form.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            owners[key].push_back(action->objectName().toStdString());
        }
    }
    ASSERT_FALSE(owners.empty());
    EXPECT_EQ(owners[QKeySequence(QStringLiteral("Ctrl+O"))], std::vector<std::string>{"ActionOpenImage"});
    EXPECT_EQ(owners[QKeySequence(QStringLiteral("Ctrl+T"))], std::vector<std::string>{"ActionTileWindows"});
    for (const auto& [key, names] : owners) {
        EXPECT_EQ(names.size(), 1u) << key.toString().toStdString() << " is owned by " << names.size()
                                    << " actions, the first " << names.front();
    }

    // The focus where a user leaves it: in the window, in the menu bar (after
    // Alt or a closed menu), on a toolbar button.
    QWidget* menuBar = form.menuBar();
    QToolButton* button = nullptr;
    for (QToolBar* toolbar : form.findChildren<QToolBar*>()) {
        for (QToolButton* candidate : toolbar->findChildren<QToolButton*>()) {
            if (candidate->isVisible() && candidate->isEnabled() && candidate->focusPolicy() != Qt::NoFocus && !button) {
                button = candidate;
            }
        }
    }
    ASSERT_NE(button, nullptr);
    struct Focus {
        const char* name;
        QWidget* widget;
    } focuses[] = {{"window", &form},
                   {"image window", document->widget()},
                   {"menu bar", menuBar},
                   {"toolbar button", button}};
    struct Key {
        int key;
        const char* action;
    } keys[] = {{Qt::Key_T, "ActionTileWindows"},
                {Qt::Key_G, "ActionCascadeWindows"},
                {Qt::Key_C, "ActionCopyToClipboard_View"}};

    TWarnings warnings;
    for (const Focus& focus : focuses) {
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(focus.name) + " / " + key.action);
            TRQAction* action = form.GetContainer()->GetActionContainer()->FindAction(key.action);
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->GetEnabled());
            QApplication::setActiveWindow(&form);
            focus.widget->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
            if (focus.widget == menuBar || focus.widget == button) {
                EXPECT_EQ(QApplication::focusWidget(), focus.widget);
            }
            const int before = Count(form, key.action);
            QTest::keyClick(target, static_cast<Qt::Key>(key.key), Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_EQ(Count(form, key.action), before + 1);
            for (const std::string& warning : TWarnings::Take()) {
                EXPECT_EQ(warning.find("Ambiguous shortcut"), std::string::npos) << warning;
            }
        }
    }
    EXPECT_TRUE(messages.Errors.empty());
    form.close();
    fs::remove_all(folder);
}

}  // namespace main_window_shortcuts_test
