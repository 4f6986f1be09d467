#pragma once
// The program's front end of the reconstruction queue: shows the queue's
// task window, starts reconstructions and follows the interface language.
// The queue is reached through platform::RecoQueueControl; every failure
// becomes a TRQError for OnError (a silent log record without a handler).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/recoqueue/RecoQueueControl.h"
#include "settings/RQError.h"
#include "shell/TomographyPorts.h"

class TZQMRecoControl : public IRQRecoQueue
{
public:
    // socketPath: the queue's socket (a setting); empty: no queue installed.
    explicit TZQMRecoControl(const std::string& socketPath,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    ~TZQMRecoControl() override;

    std::function<void(TZQMRecoControl* sender, TRQError& error)> OnError;

    bool IsInstalled() const { return Installed; }
    // Connects when not connected yet (or again after a lost connection).
    bool IsControlAvailable();

    void ChangeLanguage(const std::string& language) { ApplyLanguageToControl(language); }
    int GetControlState() override { return !Installed ? 0 : IsControlAvailable() ? 2 : 1; }
    void ShowTaskList() override { ShowQueueWindow(); }
    void ApplyLanguage(const std::string& language) override { ChangeLanguage(language); }
    bool ApplyLanguageToControl(const std::string& language);
    bool ShowQueueWindow();
    bool HideQueueWindow();
    bool IsQueueWindowIdle() const { return QueueWindowIdle; }
    // Front end order: patient, study, projection series (the queue's is
    // projection series, patient, study).
    bool StartReconstruction(const std::string& patientGuid, const std::string& studyGuid,
                             const std::string& projectionSeriesGuid) override;
    bool GetVersionNumberFromControl(std::string& version);
    bool GetDictionaryFileFromControl(std::string& file);
    bool GetLanguageFromControl(std::string& language);
    bool GetDatabaseNameFromControl(std::string& name);
    bool ApplyDictionaryFileToControl(const std::string& file);
    bool ApplyDatabaseNameToControl(const std::string& name);
    bool Abort(int& result);
    // Hands the queue's pending events on (its errors to OnError).
    void ProcessEvents();

    void DoError(TRQError& error);

private:
    void Report(const std::string& function, const std::string& message, const std::string& details);
    // Runs the call; a failure is reported with the message and "Unknown error.".
    bool Guarded(const std::string& function, const std::string& message, bool reportMissing,
                 const std::function<void(platform::RecoQueueControl&)>& call);
    void RecoControlErrorOccurred(const std::vector<std::string>& arguments);

    std::string SocketPath;
    bool Installed = false;
    bool QueueWindowIdle = true;
    std::unique_ptr<platform::RecoQueueControl> Queue;
};
