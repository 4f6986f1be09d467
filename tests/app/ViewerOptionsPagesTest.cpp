// The viewer's options dialog offers none of the capture devices' pages
// (neither the cone-beam volume settings nor any X-ray model's image
// defaults), the full-mouth settings, and the tomography settings only where
// the maker's devices are shown.

#include "AppModalWatcher.h"
#include "AppTestFolders.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/RQComponentContainer.h"
#include "formats/FormatCommon.h"
#include "settings/AppInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_OPTIONS)
#include "options/qt/OptionsForms.h"
#endif

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_OPTIONS)

TEST(ViewerOptionsPages, TheStartHidesTheDevicePagesOfTheOptions)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path program = apptest::ProgramFolder("ql-options-pages-");
    const fs::path images = fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    options.FillCreators = FillViewerCreators;
    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    // The start ends in the patient search, which is left at once.
    apptest::CModalWatcher watcher;
    watcher.handlers.push_back([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
            return true;
        }
        return false;
    });
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 120000))
        << "the start did not end";
    auto* component = dynamic_cast<TRQOptionsComponent*>(form.GetContainer()->Components.OptionsDialog);
    ASSERT_NE(component, nullptr);
    const TRQOptionsDialog& dialog = component->Options();
    EXPECT_FALSE(dialog.CBCTSettingsVisible);
    EXPECT_TRUE(dialog.VisibleXrayModalities.Empty());
    EXPECT_TRUE(dialog.FMSSettingsVisible);
    EXPECT_EQ(dialog.VTSettingsVisible, GetRQAppInfo().ShowOstrelDevices);
    EXPECT_TRUE(form.close());
    fs::remove_all(program);
}

#endif

}  // namespace
