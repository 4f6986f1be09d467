#pragma once
// The practice-management side of the VDDS media interface: sends a patient
// to an imaging program ("IPS") registered in VDDS_MMI.INI, asks it for the
// descriptions of a patient's images and for the paths of image files. Each
// request writes a command file into the VDDS temporary folder, starts the
// IPS's module with the file's path as its only argument (an argument vector,
// never a command line or a shell), polls the file until the IPS marks it
// answered, reads the answer and deletes the file. Every request reports
// through a TRQResult and raises nothing.

#include "bridges/RQResult.h"
#include "bridges/VDDSConfigFileManager.h"
#include "bridges/VDDSRecords.h"

#include <cstdint>
#include <functional>
#include <string>

class TDcmRecordAccess;

// The clock and the pause of the answer poll. The defaults use the steady
// clock and sleep; the user interface replaces the pause by one that keeps
// its windows live and offers Cancel.
struct TRQVDDSWaitHooks {
    std::function<std::int64_t()> NowMs;
    // Pauses; false when the user cancelled the wait.
    std::function<bool(int ms)> Pause;
    // Optional: runs the wait as steps under a progress window with Cancel
    // (a progress runner's Run); each step pauses once and looks at the
    // answer, sets the position and answers whether to go on. Gives false
    // when the user cancelled.
    std::function<bool(const std::string& text, const std::function<bool(int& position)>& step)> RunSteps{};
};

class TRQVDDSPMS {
public:
    static constexpr int CommandTimeoutMs = 120000;
    static constexpr int PollIntervalMs = 100;

    // mmiFolder: the folder of VDDS_MMI.INI; tempRoot: the writable folder
    // below which the "VDDS" command folder is kept (empty: the program's
    // temporary folder setting).
    TRQVDDSPMS(std::string mmiFolder, std::string tempRoot);

    std::string PracticeNumber;
    // The command folder, ending in "/"; empty until ValidateTempPath fills it.
    std::string TempPath;
    bool DeleteTempFiles = true;
    int TimeoutMs = CommandTimeoutMs;

    void SetWaitHooks(TRQVDDSWaitHooks hooks);
    TRQVDDSConfigFileManager& GetConfigFileManager() { return ConfigFileManager; }

    TRQResult SendPatientInfo(const std::string& ipsName, const TDcmRecordAccess& patient);
    TRQResult RetrieveImageInfos(const std::string& ipsName, TRQVDDSImageInfoVector& list,
                                 const TDcmRecordAccess& patient);
    TRQResult RetrieveImagePaths(const std::string& ipsName, TRQVDDSImageInfoVector& list);
    // Removes a received file (or the plain files of a received folder and the
    // folder); only inside the command folder, never through a symbolic link.
    // True when it is gone or deleting is switched off.
    bool DeleteTempFile(const std::string& path);
    bool DeleteImageFiles(const TRQVDDSImageInfoVector& list);

    // ---- Steps (public for the tests) ----
    TRQResult ValidateTempPath();
    std::string MakeCommandFileName();
    TRQResult ExecuteDirectCommand(const std::string& commandFile, const std::string& program, int timeoutMs,
                                   const std::string& eventName);
    TRQResult ExecutePatientTransfer(const TRQVDDSIPSInfo& ips, const TRQVDDSPatientTransferInfo& transfer);
    TRQResult ExecuteImageInfoRetrieve(const TRQVDDSIPSInfo& ips, const TRQVDDSImageDescriptionRequest& request,
                                       TRQVDDSImageInfoVector& list);
    TRQResult ExecuteImagePathRetrieve(const TRQVDDSIPSInfo& ips, const TRQVDDSImagePathRequest& request,
                                       TRQVDDSImageInfoVector& list);
    void FillPatientInfo(TRQVDDSPatientInfo& info, const TDcmRecordAccess& patient) const;
    // Whether the path names something inside the command folder without
    // passing a symbolic link.
    bool IsInsideTempPath(const std::string& path) const;

    static const char* const SourceFile;

private:
    void SetError(TRQResult& result, const std::string& method, const std::string& message,
                  const TRQResultArguments& arguments = {});

    TRQVDDSConfigFileManager ConfigFileManager;
    std::string TempRoot;
    TRQVDDSWaitHooks Hooks;
};
