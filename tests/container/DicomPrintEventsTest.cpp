#include "container/RQComponentContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dicom_print_events_test {

namespace {

class CFakePageSetup : public IRQDicomPageSetup {
public:
    bool Execute() override
    {
        Log.push_back("execute");
        return Ok;
    }
    bool SaveSettings() override
    {
        Log.push_back("save");
        return true;
    }
    TDcmPageSetupInfo GetPageSetupInfo() const override { return Info; }
    double GetPageWidth() const override { return 356.0; }
    double GetPageHeight() const override { return 432.0; }
    bool Ok = true;
    TDcmPageSetupInfo Info;
    std::vector<std::string> Log;
};

class CFakePrint : public IRQDicomPrint {
public:
    bool IsAvailable() const override { return Available; }
    void SetMode(int mode) override { Log.push_back("mode:" + std::to_string(mode)); }
    void SetColumns(int columns) override { Log.push_back("columns:" + std::to_string(columns)); }
    void SetRows(int rows) override { Log.push_back("rows:" + std::to_string(rows)); }
    void Initialize(TDcmPageSetupInfo info) override
    {
        if (Throw) {
            throw std::runtime_error("no printer");
        }
        Log.push_back("initialize:" + info.FilmSizeID + ":" + std::to_string(info.NumberOfCopies));
        Job.clear();
    }
    bool AddImage(const TDcmBitmapPtr& image) override
    {
        Job.push_back(image);
        return true;
    }
    bool ClearPrintJob() override
    {
        Log.push_back("clear");
        Job.clear();
        return true;
    }
    bool Print() override
    {
        Log.push_back("print:" + std::to_string(Job.size()));
        return Prints;
    }
    bool Available = true;
    bool Throw = false;
    bool Prints = true;
    std::vector<TDcmBitmapPtr> Job;
    std::vector<std::string> Log;
};

// A print dialog offering the DICOM print events.
class CPrintDialog : public IRQComponent, public IRQPrintDialogDicomEvents {};

struct Fixture {
    Fixture()
    {
        container.Creators.PrintDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto d = std::make_unique<CPrintDialog>();
            dialog = d.get();
            return std::unique_ptr<IRQComponent>(std::move(d));
        };
        container.CreatePrintDialog();
    }
    TRQComponentContainer container;
    CPrintDialog* dialog = nullptr;
    CFakePageSetup setup;
    CFakePrint print;
};

TDcmBitmapPtr Page() { return TDcmBitmapPtr(new TDcmBitmap()); }

}  // namespace

TEST(DicomPrintEvents, PageSetupGivesTheSizeOnlyOnOk)
{
    Fixture f;
    f.container.DicomPageSetup = &f.setup;
    ASSERT_TRUE(f.dialog->OnShowDicomPageSetup);
    bool ok = false;
    double width = 210.0, height = 297.0;
    f.dialog->OnShowDicomPageSetup(ok, width, height);
    EXPECT_TRUE(ok);
    EXPECT_EQ(width, 356.0);
    EXPECT_EQ(height, 432.0);
    EXPECT_EQ(f.setup.Log, (std::vector<std::string>{"execute", "save"}));

    // Cancelled: the print dialog keeps its page size, nothing is saved.
    f.setup.Ok = false;
    f.setup.Log.clear();
    width = 210.0;
    height = 297.0;
    f.dialog->OnShowDicomPageSetup(ok, width, height);
    EXPECT_FALSE(ok);
    EXPECT_EQ(width, 210.0);
    EXPECT_EQ(height, 297.0);
    EXPECT_EQ(f.setup.Log, (std::vector<std::string>{"execute"}));
}

TEST(DicomPrintEvents, AJobStartsWithTheLayoutAndTheFilmSettings)
{
    Fixture f;
    f.container.DicomPageSetup = &f.setup;
    f.container.DicomPrint = &f.print;
    f.setup.Info.FilmSizeID = "14INX17IN";
    f.setup.Info.NumberOfCopies = 2;
    bool initialized = false;
    f.dialog->OnInitializeDicomPrint(3, 2, 4, initialized);
    EXPECT_TRUE(initialized);
    EXPECT_EQ(f.print.Log, (std::vector<std::string>{"mode:3", "columns:4", "rows:2", "initialize:14INX17IN:2"}));

    // Without a page set-up the job starts with the default film settings.
    f.container.DicomPageSetup = nullptr;
    f.print.Log.clear();
    f.dialog->OnInitializeDicomPrint(0, 1, 1, initialized);
    EXPECT_TRUE(initialized);
    EXPECT_EQ(f.print.Log.back(), "initialize:A4:1");
}

TEST(DicomPrintEvents, AnUnavailableOrFailingFrontEndRefusesTheJob)
{
    Fixture f;
    bool initialized = true;
    f.dialog->OnInitializeDicomPrint(0, 1, 1, initialized);
    EXPECT_FALSE(initialized);

    f.container.DicomPrint = &f.print;
    f.print.Available = false;
    initialized = true;
    f.dialog->OnInitializeDicomPrint(0, 1, 1, initialized);
    EXPECT_FALSE(initialized);
    EXPECT_TRUE(f.print.Log.empty());

    f.print.Available = true;
    f.print.Throw = true;
    initialized = true;
    f.dialog->OnInitializeDicomPrint(0, 1, 1, initialized);
    EXPECT_FALSE(initialized);
}

TEST(DicomPrintEvents, AFailedPrintClearsTheJobSoTheNextStartsEmpty)
{
    Fixture f;
    f.container.DicomPrint = &f.print;
    bool flag = false;
    f.dialog->OnInitializeDicomPrint(0, 1, 1, flag);
    f.dialog->OnAddDicomPrintImage(Page(), flag);
    EXPECT_TRUE(flag);
    f.dialog->OnAddDicomPrintImage(Page(), flag);
    f.print.Prints = false;
    f.dialog->OnExecuteDicomPrint(flag);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(f.print.Job.empty());
    EXPECT_EQ(f.print.Log.back(), "clear");

    // A successful print keeps the job to the front end.
    f.print.Prints = true;
    f.dialog->OnAddDicomPrintImage(Page(), flag);
    f.dialog->OnExecuteDicomPrint(flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f.print.Log.back(), "print:1");

    // Cancelling clears it.
    f.dialog->OnCancelDicomPrint();
    EXPECT_EQ(f.print.Log.back(), "clear");
}

TEST(DicomPrintEvents, WithoutFrontEndsEveryEventAnswersFalse)
{
    Fixture f;
    bool flag = true;
    double width = 1, height = 2;
    f.dialog->OnShowDicomPageSetup(flag, width, height);
    EXPECT_FALSE(flag);
    EXPECT_EQ(width, 1);
    flag = true;
    f.dialog->OnAddDicomPrintImage(Page(), flag);
    EXPECT_FALSE(flag);
    flag = true;
    f.dialog->OnExecuteDicomPrint(flag);
    EXPECT_FALSE(flag);
    f.dialog->OnCancelDicomPrint();
}

}  // namespace dicom_print_events_test
