// The DICOMDIR component: settings path, progress texts, writing a DICOMDIR
// under the progress dialog and the end text of a run.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DcmDirTestFiles.h"
#include "dicomdir/DcmDir.h"

using namespace dcmdirtest;

namespace {

// Keeps the last text and position it was given, so that a test can read them once the run is
// over. The callbacks with empty bodies are of no interest to these tests.
class TRecordingProgress : public IDcmDirProgress {
public:
    void SetText(const std::string& text) override { Text = text; }
    int GetProgress() const override { return Position; }
    void SetProgress(int position) override { Position = position; }
    int GetMaxProgress() const override { return 100; }
    void ForceUpdate() override {}
    void ProcessMessages() override {}
    void ClickOk() override {}
    void ClickCancel() override { Cancelled = true; }
    void TriggerError() override {}
    std::string Text;
    // Starts outside the 0 to 100 range, so a position that was never set can be told from a real
    // one.
    int Position = -1;
    bool Cancelled = false;
};

struct TDcmDirFixture : ::testing::Test {
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    TRecordingProgress progress;
    std::vector<int> positions;
    // Declared after the invoker, progress and positions, so it is destroyed before them; it was
    // handed a pointer to progress and a callback that uses all three.
    std::unique_ptr<TDcmDir> dir = std::make_unique<TDcmDir>(invoker);

    TDcmDirFixture()
    {
        // The modal progress dialog: runs its show handler, then serves the
        // main thread until the run's end text arrives.
        dir->SetProgress(&progress, [this](const std::function<void()>& onShow) {
            // Cleared before the run is started: one test makes two runs on this fixture, and the
            // "Done" of the first must not end the loop of the second.
            progress.Text.clear();
            onShow();
            // A run that never reports its end leaves the loop after 60 seconds, and the text
            // checks then fail instead of the test hanging.
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Matches only at the start of the text, so both "Done:" and "Done - errors:" end the
            // loop.
            while (progress.Text.rfind("Done", 0) != 0 && std::chrono::steady_clock::now() < limit) {
                // Sleeps only when nothing was pending, so queued calls are served without delay
                // and an idle wait does not spin.
                if (invoker->ProcessPending() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                positions.push_back(progress.Position);
            }
        });
    }
};


TEST_F(TDcmDirFixture, SettingsPathAndFixedAnswers)
{
    EXPECT_EQ(dir->GetDialogSettingsPath(), "\\DcmDirDialog");
    dir->SetSettingsPath("Settings\\Files");
    EXPECT_EQ(dir->GetDialogSettingsPath(), "Settings\\Files\\DcmDirDialog");
    EXPECT_FALSE(dir->CreateFromFiles("anything"));
    EXPECT_FALSE(dir->CreateDicomDirFromGivenFiles("/no/such/folder/DICOMDIR", ""));

    dir->Dialog().ImportFileName = "/media/DICOMDIR";
    int runs = 0;
    dir->RunDialog = [&runs](TDcmDir&, TDcmDirDialogMode mode) {
        ++runs;
        EXPECT_EQ(mode, dddmImport);
        return true;
    };
    // The empty name leaves the ImportFileName set above as it was, and the dialog callback runs
    // once.
    EXPECT_TRUE(dir->ImportFromFile(""));
    EXPECT_EQ(dir->Dialog().ImportFileName, "/media/DICOMDIR");
    EXPECT_EQ(runs, 1);
}

TEST_F(TDcmDirFixture, RunEndsWithDoneOrWithTheErrors)
{
    TTempFolder folder;
    TFileSpec spec;
    ASSERT_TRUE(WriteDicomFile(folder / "IM1", spec));
    ASSERT_TRUE(dir->CreateDicomDirFromGivenFiles(folder / "DICOMDIR", folder / "IM1"));
    EXPECT_EQ(progress.Text, "Done:\n\n" + (folder / "DICOMDIR"));
    EXPECT_EQ(progress.Position, 100);
    EXPECT_TRUE(std::filesystem::exists(folder / "DICOMDIR"));

    // A file the export could not write is named after "Done - errors:".
    dir->OnDicomDirCreateRequest(folder / "DICOMDIR", folder / "IM1", {folder / "IM2"});
    EXPECT_EQ(progress.Text.rfind("Done - errors:\n\n", 0), 0u);
    EXPECT_NE(progress.Text.find(folder / "IM2"), std::string::npos);
}

}  // namespace
