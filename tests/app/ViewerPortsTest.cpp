// The started viewer's components offer the container the ports it reaches
// them through: the toolbar's tool selections, the status bar's study
// panels, the full-mouth thumbnail wipe, the image dialog's options and
// study road, and the options the document windows read.

#include "AppTestFolders.h"
#include "FormMain.h"
#include "ViewerComponents.h"

#include "container/OptionsEvents.h"
#include "container/RQComponentContainer.h"
#include "container/StudyManagerPorts.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#if defined(QL_APP_WITH_THUMBNAILS) && __has_include("options/qt/OptionsForms.h")
#include "options/qt/OptionsForms.h"
#include "thumbnails/qt/RQImageDialogComponent.h"

namespace fs = std::filesystem;

namespace {

fs::path Samples() { return fs::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images"; }

}  // namespace

TEST(ViewerPorts, TheStartedViewerBindsThePortsOfItsComponents)
{
    qttest::EnsureQtApplication();
    const fs::path program = apptest::ProgramFolder("ql-viewer-ports-");
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + Samples().string()};
    options.Messages = &messages;
    // The viewer's own image dialog and options store; the patient search
    // stays out (it would open at the start).
    options.FillCreators = [](TRQComponentCreators& creators) {
        TRQComponentCreators viewer;
        FillViewerCreators(viewer);
        ASSERT_TRUE(viewer.ImageDialog);
        ASSERT_TRUE(viewer.OptionsDialog);
        creators.ImageDialog = viewer.ImageDialog;
        creators.OptionsDialog = viewer.OptionsDialog;
    };
    {
        TFormMain form(options);
        ASSERT_FALSE(form.StartupFailed());
        form.resize(1000, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded(); }, 60000));
        TRQComponentContainer* container = form.GetContainer();
        TRQShellComponents& components = container->Components;

        EXPECT_NE(dynamic_cast<IRQToolbarSelections*>(components.Toolbars), nullptr);
        EXPECT_NE(container->StudyStatusBar, nullptr);
        EXPECT_TRUE(static_cast<bool>(container->OnClearFMSThumbnailSlots));
        auto* dialog = dynamic_cast<TRQImageDialogComponent*>(components.ImageDialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dynamic_cast<IRQStudyImageDialog*>(components.ImageDialog), nullptr);
        auto* store = dynamic_cast<TRQOptionsComponent*>(components.OptionsDialog);
        ASSERT_NE(store, nullptr);

        // The built-in options reached the image dialog at the start (the
        // viewer shows image groups as stacks); a changed option reaches it
        // through the container.
        EXPECT_EQ(dialog->Dialog().ToothNumberSystem, rqtnEuro);
        EXPECT_EQ(dialog->Dialog().StackImageViewMode, rqsivmStack);
        EXPECT_TRUE(store->Options().GetShowStackImageViewModeButton());
        store->Options().SetAmericanTeethNumbers(true);
        store->Options().SetStackImageViewMode(rqsivmSingle);
        EXPECT_EQ(dialog->Dialog().ToothNumberSystem, rqtnAmi);
        EXPECT_EQ(dialog->Dialog().StackImageViewMode, rqsivmSingle);

        // The document windows' print options come from the store.
        int size = 0;
        bool handled = false;
        unsigned background = 0;
        container->RQFormManagerGetFMSPrintSettings(size, handled, background);
        EXPECT_TRUE(handled);
        EXPECT_EQ(size, store->Options().GetFMSPrintImageSize());
        EXPECT_EQ(background, static_cast<unsigned>(store->Options().GetPrintBackgroundColor()));
        EXPECT_TRUE(messages.Errors.empty());
    }
    fs::remove_all(program);
}
#endif
