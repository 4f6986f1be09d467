#include "container/DeviceCheckRoutine.h"

#include "shell/RQState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Records every call in one journal, in order.
struct Journal {
    std::vector<std::string> calls;
    void Add(const std::string& call) { calls.push_back(call); }
};

class FakeFrontEnd : public IRQDeviceCheck {
public:
    explicit FakeFrontEnd(Journal& journal) : journal_(journal) {}
    bool IsInstalled() const override { return installed; }
    std::string GetStoragePath() const override { return folder; }
    int RunDeviceCheck(bool force, bool secondFlag) override
    {
        journal_.Add(std::string("Run ") + (force ? "force" : "-") + (secondFlag ? " second" : " -"));
        const int result = results.empty() ? 0 : results.front();
        if (!results.empty()) {
            results.erase(results.begin());
        }
        if (!fileWritten.empty()) {
            std::ofstream(folder + "/monitorcheck_results.xml", std::ios::binary) << fileWritten;
        }
        return result;
    }
    bool installed = true;
    std::vector<int> results;
    std::string fileWritten;  // what a run leaves as the result file
    std::string folder;       // the storage folder (no closing "/")

private:
    Journal& journal_;
};

class FakeStore : public IRQDeviceCheckStore {
public:
    explicit FakeStore(Journal& journal) : journal_(journal) {}
    bool GetDeviceCheckData(const std::string& key, TDeviceCheckDataPtr& record) override
    {
        journal_.Add("Get " + key);
        if (stored.IsValid()) {
            record = stored;
        }
        return stored.IsValid();
    }
    bool RefreshDeviceCheckData(TDeviceCheckDataPtr) override { return Step("Refresh", refreshOk); }
    bool LockDeviceCheckData(TDeviceCheckDataPtr) override { return Step("Lock", lockOk); }
    bool UnlockDeviceCheckData(TDeviceCheckDataPtr) override { return Step("Unlock", true); }
    bool UpdateDeviceCheckData(TDeviceCheckDataPtr) override { return Step("Update", true); }
    bool InsertDeviceCheckData(TDeviceCheckDataPtr& record) override
    {
        inserted = record;
        return Step("Insert", true);
    }
    TDeviceCheckDataPtr stored;
    TDeviceCheckDataPtr inserted;
    bool refreshOk = true;
    bool lockOk = true;

private:
    bool Step(const std::string& name, bool ok)
    {
        journal_.Add(name);
        return ok;
    }
    Journal& journal_;
};

class FakeMessages : public IRQMessageDialogs {
public:
    explicit FakeMessages(Journal& journal) : journal_(journal) {}
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons buttons) override
    {
        journal_.Add("Dialog " + std::to_string(type) + "/" + std::to_string(buttons) + " " + text);
        return answer;
    }
    void ShowErrorDialog(const TRQError&) override { journal_.Add("ErrorDialog"); }
    int answer = rqmrNo;

private:
    Journal& journal_;
};

std::string ResultText(const TDeviceCheckDataPtr& record)
{
    tXmlTreeNodePtr results = const_cast<TDeviceCheckDataPtr&>(record)->GetXmlPtr()->GetChild("results");
    std::string text;
    for (int i = 0; results.IsValid() && results->GetChild("result", i).IsValid(); ++i) {
        text += results->GetChild("result", i)->GetValue();
    }
    return text;
}

class DeviceCheckRoutine : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = (fs::temp_directory_path() / ("device-check-run-" + std::to_string(::getpid()))).string();
        fs::create_directories(folder_);
        adapters_.resize(2);
        adapters_[0].MacAddress = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        adapters_[1].MacAddress = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x0F};
        context_.FrontEnd = &frontEnd_;
        context_.Store = &store_;
        context_.Messages = &messages_;
        context_.State = &state_;
        context_.DeviceCheckAddress = &address_;
        context_.GetAdapters = [this](TRQNetworkAdapterInfoVector& list) {
            list = adapters_;
            return true;
        };
        context_.Translate = [](const std::string& text) { return "T:" + text; };
        context_.DoError = [this](TRQError& error) {
            journal_.Add("Error " + error.ErrorMessage.Message);
            EXPECT_EQ(error.ErrorMessage.Type, 2);
            EXPECT_EQ(error.ErrorMessage.Component, "TRQComponentContainer");
            EXPECT_EQ(error.ErrorMessage.Function, "PerformDeviceCheck");
        };
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string File() const { return folder_ + "/monitorcheck_results.xml"; }

    Journal journal_;
    std::string folder_;
    FakeFrontEnd frontEnd_{journal_};
    FakeStore store_{journal_};
    FakeMessages messages_{journal_};
    TRQState state_;
    std::string address_;
    TRQNetworkAdapterInfoVector adapters_;
    TRQDeviceCheckContext context_;

    void UseFolder() { frontEnd_.folder = folder_; }
};

TEST_F(DeviceCheckRoutine, WithoutAnInstalledFrontEndNothingHappens)
{
    TRQDeviceCheckContext empty;
    PerformDeviceCheck(empty, true, false, false);  // every slot null

    context_.FrontEnd = nullptr;
    PerformDeviceCheck(context_, true, false, false);
    frontEnd_.installed = false;
    context_.FrontEnd = &frontEnd_;
    PerformDeviceCheck(context_, true, false, false);
    EXPECT_TRUE(journal_.calls.empty());
    EXPECT_EQ(address_, "");
}

TEST_F(DeviceCheckRoutine, NoTestsDueWithoutAskShowsNothingAndSavesNothing)
{
    UseFolder();
    frontEnd_.results = {6};
    frontEnd_.fileWritten = "data";
    PerformDeviceCheck(context_, false, true, true);
    EXPECT_EQ(journal_.calls, (std::vector<std::string>{"Get 001122334455", "Run force second"}));
    EXPECT_EQ(address_, "001122334455");
    EXPECT_FALSE(state_.GetDeviceCheckRunning());
}

TEST_F(DeviceCheckRoutine, AskedYesAllPassedSavesANewRecordWithoutOutcomeDialog)
{
    UseFolder();
    address_ = "aa-bb-cc-dd-ee-0f";
    frontEnd_.results = {0, 1};
    frontEnd_.fileWritten = "AB";
    messages_.answer = rqmrYes;
    PerformDeviceCheck(context_, true, false, false);
    const std::string confirm =
        "Dialog 3/2 T:No device tests are currently needed. Do you wish to perform them anyway?";
    EXPECT_EQ(journal_.calls,
              (std::vector<std::string>{"Get AABBCCDDEE0F", "Run - -", confirm, "Run force -", "Insert"}));
    EXPECT_EQ(address_, "AABBCCDDEE0F");
    ASSERT_TRUE(store_.inserted.IsValid());
    EXPECT_EQ(store_.inserted->GetXmlPtr()->GetChildValue("mac_address"), "AABBCCDDEE0F");
    EXPECT_EQ(ResultText(store_.inserted), "4142");
}

TEST_F(DeviceCheckRoutine, SomeCanceledWarnsThenUpdatesTheFoundRecord)
{
    UseFolder();
    store_.stored = TDeviceCheckDataPtr(new CDeviceCheckData());
    store_.stored->GetXmlPtr()->GetOrAddChild("results")->AddChildWithValue("result", "00");
    std::ofstream(File()) << "present";  // no restore: the local file exists
    frontEnd_.results = {4};
    frontEnd_.fileWritten = "Z";
    PerformDeviceCheck(context_, true, false, false);
    EXPECT_EQ(journal_.calls,
              (std::vector<std::string>{
                  "Get 001122334455", "Refresh", "Run - -",
                  "Dialog 1/1 T:Some device tests were canceled. Your monitor may not display images correctly.",
                  "Lock", "Update", "Unlock"}));
    EXPECT_EQ(ResultText(store_.stored), "5A");
    EXPECT_EQ(store_.stored->GetXmlPtr()->GetChildCount(), 2u);  // identity and one results node
}

TEST_F(DeviceCheckRoutine, MissingLocalFileIsRestoredFromTheRecord)
{
    UseFolder();
    store_.stored = TDeviceCheckDataPtr(new CDeviceCheckData());
    auto results = store_.stored->GetXmlPtr()->GetOrAddChild("results");
    results->AddChildWithValue("result", "4849");
    frontEnd_.results = {6};
    PerformDeviceCheck(context_, false, false, false);
    std::ifstream in(File(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "HI");

    // A record whose results cannot be written back is reported; the run goes on.
    fs::remove(File());
    results->ClearContent();
    results->AddChildWithValue("result", "4G");
    journal_.calls.clear();
    PerformDeviceCheck(context_, false, false, false);
    EXPECT_EQ(journal_.calls,
              (std::vector<std::string>{
                  "Get 001122334455", "Refresh",
                  "Error T:Monitor test data retrieved from database could not be written to disk.", "Run - -"}));
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(DeviceCheckRoutine, SaveFailuresAreReportedOnceAndChangeNothing)
{
    struct Case {
        const char* what;
        bool noAdapters;
        std::string fileWritten;
        bool haveRecord;
        bool lockOk;
        std::string error;
    };
    const std::string prefix = "Error T:Monitor test data cannot be saved to database. ";
    const Case cases[] = {
        {"no file", false, "", false, true, prefix + "Result file could not be found."},
        {"no adapter", true, "x", false, true, prefix + "Valid MAC address was not found."},
        {"file too large", false, std::string(kDeviceCheckResultFileLimit + 1, 'x'), true, true,
         prefix + "Result file contents could not be processed."},
        {"lock refused", false, "x", true, false, prefix + "Database object could not be locked."},
    };
    for (const Case& c : cases) {
        UseFolder();
        fs::remove(File());
        journal_.calls.clear();
        adapters_.resize(c.noAdapters ? 0 : 2);
        if (!c.noAdapters) {
            adapters_[0].MacAddress = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        }
        store_.stored = c.haveRecord ? TDeviceCheckDataPtr(new CDeviceCheckData()) : TDeviceCheckDataPtr();
        store_.lockOk = c.lockOk;
        frontEnd_.results = {1};
        frontEnd_.fileWritten = c.fileWritten;
        PerformDeviceCheck(context_, false, false, false);
        ASSERT_FALSE(journal_.calls.empty()) << c.what;
        EXPECT_EQ(journal_.calls.back(), c.error) << c.what;
        for (const std::string& call : journal_.calls) {
            EXPECT_TRUE(call != "Insert" && call != "Update") << c.what;
        }
    }
}

TEST_F(DeviceCheckRoutine, OutcomeMessages)
{
    struct Case {
        int result;
        std::string expected;  // empty: nothing shown
    };
    const Case cases[] = {
        {2, "Dialog 1/1 T:Some device tests failed. Your monitor may not display images correctly."},
        {3, "Dialog 1/1 T:All device tests failed. Your monitor may not display images correctly."},
        {4, "Dialog 1/1 T:Some device tests were canceled. Your monitor may not display images correctly."},
        {5, "Dialog 1/1 T:All device tests were canceled. Your monitor may not display images correctly."},
        {-1, "Error T:Device checks could not be started."},
        {0, ""},
        {1, ""},
        {6, ""},
        {7, ""},
    };
    for (const Case& c : cases) {
        journal_.calls.clear();
        ShowDeviceCheckResult(context_, c.result);
        EXPECT_EQ(journal_.calls,
                  c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected})
            << c.result;
    }
    // A front end that cannot start saves nothing.
    UseFolder();
    journal_.calls.clear();
    frontEnd_.results = {-1};
    PerformDeviceCheck(context_, true, false, false);
    EXPECT_EQ(journal_.calls,
              (std::vector<std::string>{"Get 001122334455", "Run - -", "Error T:Device checks could not be started."}));
}

}  // namespace
