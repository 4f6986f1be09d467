// The device-check client against a recording server: the dispatch members
// and their arguments, the language fallback, the brand's server; end to end
// through the container's SetDeviceCheck and PerformDeviceCheck.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "capture/LZTDeviceCheck.h"
#include "container/RQComponentContainer.h"
#include "database/RQLiteDatabase.h"
#include "shell/RQActionHandler.h"
#include "shell/ShellFakes.h"

namespace {

std::string Text(const TDeviceCheckValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        return "'" + *s + "'";
    }
    return std::to_string(std::get<std::int32_t>(v));
}

class CRecordingServer : public IDeviceCheckServer {
public:
    explicit CRecordingServer(std::vector<std::string>& log, std::string name = "S") : Log(log), Name(std::move(name)) {}
    TDeviceCheckValue Invoke(int member, std::vector<TDeviceCheckValue>& args) override
    {
        std::string call = Name + ":" + std::to_string(member) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) {
            call += (i ? "," : "") + Text(args[i]);
        }
        Log.push_back(call + ")");
        if (Throws.count(member)) {
            throw std::runtime_error("server failure");
        }
        switch (member) {
        case 2:
            if (!Sequence.empty()) {
                Result = Sequence.front();
                Sequence.erase(Sequence.begin());
            }
            if (!Results.empty()) {
                std::ofstream(Values["STORAGE_PATH"] + "/monitorcheck_results.xml") << "<results/>";
            }
            return Result;
        case 3:
            return Ready;
        case 4:
            Values[std::get<std::string>(args[0])] = std::get<std::string>(args[1]);
            return 1;
        case 5: {
            auto it = Values.find(std::get<std::string>(args[0]));
            if (it == Values.end()) {
                return 0;
            }
            args[1] = it->second;
            return 1;
        }
        case 10: {
            const int id = std::get<std::int32_t>(args[0]) | std::get<std::int32_t>(args[1]) << 10;
            return Accepted.count(id) ? 1 : 0;
        }
        default:
            return 1;
        }
    }
    std::vector<std::string>& Log;
    std::string Name;
    std::map<std::string, std::string> Values;
    std::set<int> Accepted{1033};
    std::set<int> Throws;
    std::int32_t Result = 1;
    std::vector<std::int32_t> Sequence;
    std::int32_t Ready = 1;
    std::string Results = "yes";
};

TEST(DeviceCheckClient, CheckAsksReadinessThenRunsWithSiteAndUser)
{
    std::vector<std::string> log;
    auto server = std::make_unique<CRecordingServer>(log);
    server->Values["SITE_NAME"] = "Clinic";
    server->Result = 262;
    server->Results.clear();
    TRQLZTDeviceCheck client(true, std::move(server), nullptr, "Dr A");
    EXPECT_TRUE(client.IsInstalled());
    EXPECT_EQ(client.PerformCheck(1, 0), 6);  // the low byte of 262
    EXPECT_EQ(log, (std::vector<std::string>{"S:5('SITE_NAME','')", "S:3(0)", "S:2('Clinic','Dr A',1,0)"}));
}

TEST(DeviceCheckClient, ServerNotReadyGivesMinusOneWithoutRunning)
{
    std::vector<std::string> log;
    auto server = std::make_unique<CRecordingServer>(log);
    server->Ready = 0;
    TRQLZTDeviceCheck client(true, std::move(server), nullptr);
    EXPECT_EQ(client.PerformCheck(0, 0), -1);
    EXPECT_EQ(log.back(), "S:3(0)");
}

TEST(DeviceCheckClient, LanguageIsSplitAndFallsBackToUsEnglishOnce)
{
    struct {
        std::set<int> Accepted;
        std::uint16_t Asked;
        std::vector<std::string> Calls;
    } cases[] = {
        {{1031}, 1031, {"S:10(7,1)"}},
        {{1033}, 1031, {"S:10(7,1)", "S:10(9,1)"}},
        {{}, 1031, {"S:10(7,1)", "S:10(9,1)"}},
        {{}, 1033, {"S:10(9,1)"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto server = std::make_unique<CRecordingServer>(log);
        server->Accepted = c.Accepted;
        TRQLZTDeviceCheck client(true, std::move(server), nullptr);
        client.SetLanguage(c.Asked);
        EXPECT_EQ(log, c.Calls);
        EXPECT_EQ(client.LanguageId, c.Asked);
    }
}

TEST(DeviceCheckClient, LanguageFailureIsReportedAndKeepsTheOldId)
{
    std::vector<std::string> log, errors;
    auto server = std::make_unique<CRecordingServer>(log);
    server->Throws = {10};
    TRQLZTDeviceCheck client(true, std::move(server), nullptr);
    client.LanguageId = 1036;
    client.OnError = [&](TRQLZTDeviceCheck*, TRQError& e) {
        errors.push_back(e.ErrorMessage.Message + "|" + e.ErrorMessage.Component + "|" + e.ErrorMessage.Function + "|" +
                         e.ErrorMessage.Details);
    };
    client.SetLanguage(1031);
    EXPECT_EQ(errors, (std::vector<std::string>{"Error: Couldn't set language.|TRQLZTDeviceCheck|SetLanguage|1031"}));
    EXPECT_EQ(client.LanguageId, 1036);
}

TEST(DeviceCheckClient, TheBrandChoosesTheServer)
{
    for (bool quentar : {true, false}) {
        std::vector<std::string> log;
        TRQLZTDeviceCheck client(quentar, std::make_unique<CRecordingServer>(log, "Q"),
                                 std::make_unique<CRecordingServer>(log, "R"));
        EXPECT_TRUE(client.ShowReport());
        EXPECT_TRUE(client.ShowConfiguration());
        client.SetSiteName("Clinic");
        const std::string server = quentar ? "Q" : "R";
        EXPECT_EQ(log, (std::vector<std::string>{server + ":7()", server + ":6()", server + ":4('SITE_NAME','Clinic')"}));
    }
    // Only the other edition's server: nothing is available.
    std::vector<std::string> log;
    TRQLZTDeviceCheck client(true, nullptr, std::make_unique<CRecordingServer>(log, "R"));
    EXPECT_FALSE(client.IsInstalled());
    EXPECT_EQ(client.PerformCheck(0, 0), -1);
    EXPECT_EQ(client.GetStoragePath(), "");
    EXPECT_FALSE(client.ShowReport());
    client.SetLanguage(1031);
    EXPECT_EQ(client.LanguageId, 1031);
    EXPECT_TRUE(log.empty());
}

TEST(DeviceCheckClient, ServerExceptionsAreCaught)
{
    std::vector<std::string> log;
    auto server = std::make_unique<CRecordingServer>(log);
    server->Throws = {2, 5, 6, 7};
    TRQLZTDeviceCheck client(true, std::move(server), nullptr);
    EXPECT_EQ(client.PerformCheck(0, 0), -1);
    EXPECT_EQ(client.GetStoragePath(), "");
    EXPECT_FALSE(client.ShowConfiguration());
    EXPECT_FALSE(client.ShowReport());
}

class CDatabase : public TRQLiteDatabase {
public:
    bool InsertDeviceCheckData(CSafePtr<CDeviceCheckData>& record) override
    {
        Inserted = record;
        return true;
    }
    CSafePtr<CDeviceCheckData> Inserted;
};

TEST(DeviceCheckClient, ContainerRunsTheChecksThroughTheClient)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("ql_devicecheck_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::vector<std::string> log;
    auto server = std::make_unique<CRecordingServer>(log);
    server->Values["STORAGE_PATH"] = folder.string();
    // No tests due; asked, the user says yes and the forced run passes.
    server->Sequence = {0, 1};
    TRQComponentContainer container;
    auto database = std::make_unique<CDatabase>();
    CDatabase* db = database.get();
    container.SetDatabase(std::move(database));
    container.SetState(std::make_unique<TRQState>());
    CFakeMessages messages;
    messages.Answer = rqmrYes;
    container.SetMessageDialogs(&messages);
    container.OnGetNetworkAdapters = [](TRQNetworkAdapterInfoVector& adapters) {
        TRQNetworkAdapterInfo adapter;
        adapter.MacAddress = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        adapter.Name = "eth0";
        adapters = {adapter};
        return true;
    };
    container.SetDeviceCheck(std::make_unique<TRQLZTDeviceCheck>(true, std::move(server), nullptr, "Dr A"));
    container.PerformDeviceCheck(true, false, false);
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].first, "No device tests are currently needed. Do you wish to perform them anyway?");
    std::vector<std::string> runs;
    for (const std::string& call : log) {
        if (call.rfind("S:2(", 0) == 0) {
            runs.push_back(call);
        }
    }
    EXPECT_EQ(runs, (std::vector<std::string>{"S:2('','Dr A',0,0)", "S:2('','Dr A',1,0)"}));
    // The passed run's results file reached the database.
    ASSERT_TRUE(db->Inserted.IsValid());
    EXPECT_EQ(db->Inserted->GetXmlPtr()->GetChildValue("mac_address"), "001A2B3C4D5E");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST(DeviceCheckClient, SettingsAndResultsFoldersAreMadeOrTheFailureReported)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ql_devicecheck_folders_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "plain") << "x";  // a file: no folder can stand below it
    struct {
        bool Results;
        fs::path Folder;
        bool Made;
        std::string Error;
        std::vector<std::string> Calls;
    } cases[] = {
        {false, root / "settings" / "monitor", true, "", {}},
        {false, root / "plain" / "settings", false,
         "Couldn't create device check settings path.|TRQLZTDeviceCheck|SetSettingsPath", {}},
        {false, "", false, "Couldn't create device check settings path.|TRQLZTDeviceCheck|SetSettingsPath", {}},
        {true, root / "results" / "monitor", true, "",
         {"S:4('STORAGE_PATH','" + (root / "results" / "monitor").string() + "')"}},
        {true, root / "plain" / "results", false,
         "Couldn't create device check results folder.|TRQLZTDeviceCheck|SetResultsFolder", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder.string());
        std::vector<std::string> log, errors;
        TRQLZTDeviceCheck client(true, std::make_unique<CRecordingServer>(log), nullptr);
        client.OnError = [&](TRQLZTDeviceCheck*, TRQError& e) {
            errors.push_back(e.ErrorMessage.Message + "|" + e.ErrorMessage.Component + "|" + e.ErrorMessage.Function);
            EXPECT_EQ(e.ErrorMessage.Details, c.Folder.string());
        };
        const bool made = c.Results ? client.SetResultsFolder(c.Folder.string()) : client.SetSettingsPath(c.Folder.string());
        EXPECT_EQ(made, c.Made);
        EXPECT_EQ(errors, c.Error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Error});
        EXPECT_EQ(log, c.Calls);
        if (c.Made) {
            EXPECT_TRUE(fs::is_directory(c.Folder));
        }
        if (!c.Results) {
            EXPECT_EQ(client.SettingsPath, c.Made ? c.Folder.string() : "");
        }
    }
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
