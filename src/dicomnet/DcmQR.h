#pragma once
// The query/retrieve front end and the local storage SCP service it
// registers with. The service runs DCMTK's SCP while its port is configured;
// registering means subscribing to its notifications, which reach the front
// end's message event (errors only unless ShowAllStoreScpMessages is set).
// The query/retrieve control is behind IDcmQRControl: member 1 opens the
// query/retrieve dialog, member 2 opens it on a Patient ID and Patient's Name.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmtkNet.h"

// The storage SCP service of the workstation.
class TDcmStorageScpService {
public:
    using TListener = std::function<void(const std::string& message, bool isError)>;

    explicit TDcmStorageScpService(std::function<TDcmNetSettings()> config);
    ~TDcmStorageScpService();

    // Starts the SCP when a port is configured (stops it otherwise); false,
    // details set, when it could not listen.
    bool Apply(std::string& details);
    void Stop();
    bool IsRunning() const;
    // The service's "window": subscribing needs a running SCP.
    bool Subscribe(void* owner, TListener listener);
    // Removes owner's listener (false when the SCP is not running) and
    // waits for a notification that is calling it.
    bool Unsubscribe(void* owner);
    std::size_t GetSubscriberCount() const;

private:
    void Notify(const std::string& message, bool isError);

    std::function<TDcmNetSettings()> Config;
    std::unique_ptr<TDcmtkStorageScp> Scp;
    mutable std::mutex Lock;
    std::vector<std::pair<void*, TListener>> Listeners;
    // Held while the listeners are called; the thread calling them.
    std::mutex NotifyLock;
    std::atomic<std::thread::id> NotifyingThread;
};

class IDcmQRControl {
public:
    virtual ~IDcmQRControl() = default;
    virtual int Member1() = 0;
    virtual int Member2(const std::string& text1, const std::string& text2) = 0;
};

struct TDcmQRResult {
    std::string Text1;
    std::string Text2;
    std::string Value;
};

class TDcmQR {
public:
    TDcmQR(std::unique_ptr<IDcmQRControl> control, TDcmStorageScpService* scp);
    ~TDcmQR();

    bool ShowAllStoreScpMessages = false;
    // The message event: text and colour (0x00BBGGRR; red for errors).
    std::function<void(TDcmQR*, const std::string& message, std::uint32_t color)> OnMessage;

    bool Execute(const std::string& text1, const std::string& text2);
    bool RegisterWithStorageScp();
    bool UnregisterFromStorageScp();
    void ClearResults() { Results.clear(); }
    bool IsBusy() const { return Busy; }
    bool Enabled = true;
    std::vector<TDcmQRResult> Results;

private:
    std::unique_ptr<IDcmQRControl> Control;
    TDcmStorageScpService* Scp;
    bool Busy = false;
};

// A study found by the query.
struct TDcmQRStudy {
    std::string StudyInstanceUid;
    std::string PatientId;
    std::string PatientName;
    std::string StudyDate;
    std::string StudyDescription;
};

// The DCMTK query/retrieve control: study-root C-FIND on the archive node and
// C-MOVE of a study to our own title (the storage SCP receives it).
class TDcmtkQRControl : public IDcmQRControl {
public:
    explicit TDcmtkQRControl(std::function<TDcmNetSettings()> config);

    int Member1() override { return ShowDialog ? ShowDialog(this, "", "") : 0; }
    int Member2(const std::string& patientId, const std::string& patientName) override
    {
        return ShowDialog ? ShowDialog(this, patientId, patientName) : 0;
    }
    // The dialog: 1 when it was shown.
    std::function<int(TDcmtkQRControl*, const std::string& patientId, const std::string& patientName)> ShowDialog;

    // The studies the query node answers; stoppedAtBound (when given) tells
    // that the query was stopped at kMaxDcmFindAnswers answers (DcmtkNet.h),
    // the studies being the answers kept.
    bool FindStudies(const std::string& patientId, const std::string& patientName, std::vector<TDcmQRStudy>& studies,
                     std::string& details, bool* stoppedAtBound = nullptr);
    bool RetrieveStudy(const std::string& studyInstanceUid, int& completed, std::string& details);

private:
    std::function<TDcmNetSettings()> Config;
};
