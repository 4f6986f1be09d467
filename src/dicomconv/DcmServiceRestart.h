#pragma once
// Restarting the DICOM services after their settings changed: a worker that
// stops and starts one system service at a time, and the system service
// control it goes through (systemd units named in the settings, run with
// argument vectors; a fake in tests).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

class IDcmServiceControl {
public:
    virtual ~IDcmServiceControl() = default;
    // False when the state cannot be asked.
    virtual bool IsServiceActive(const std::string& service, bool& active) = 0;
    virtual bool StopService(const std::string& service, int timeoutMs) = 0;
    virtual bool StartService(const std::string& service, int timeoutMs) = 0;
};

// The service control over systemctl. Each service name maps to the unit
// named in the settings; a service without a unit counts as inactive.
class TDcmSystemdServiceControl : public IDcmServiceControl {
public:
    explicit TDcmSystemdServiceControl(std::map<std::string, std::string> units, std::string systemctl = "systemctl");
    bool IsServiceActive(const std::string& service, bool& active) override;
    bool StopService(const std::string& service, int timeoutMs) override;
    bool StartService(const std::string& service, int timeoutMs) override;

    // Runs the argument vector (no shell) and answers its exit code; -1 when
    // it could not run or did not end within the time.
    static int Run(const std::vector<std::string>& argv, int timeoutMs);

private:
    std::string Unit(const std::string& service) const;
    std::map<std::string, std::string> Units;
    std::string Systemctl;
};

// States of a restart.
enum TDcmServiceRestartState : std::uint8_t {
    dsrIdle = 0,
    dsrStopping = 1,
    dsrStarting = 2,
    dsrStopFailed = 3,
    dsrStartFailed = 4,
};

class TDcmServiceRestartThread {
public:
    static constexpr int kServiceTimeoutMs = 120000;

    explicit TDcmServiceRestartThread(std::shared_ptr<IDcmServiceControl> control);
    // Ends the worker after the step under way.
    ~TDcmServiceRestartThread();

    // Accepted only in the states idle, stop failed and start failed.
    bool Restart(const std::string& service);
    TDcmServiceRestartState GetState() const;

private:
    void Loop();

    std::shared_ptr<IDcmServiceControl> Control;
    mutable std::shared_mutex Lock;
    std::mutex WakeMutex;
    std::condition_variable Wake;
    bool Paused = true;
    bool Terminated = false;
    TDcmServiceRestartState State = dsrIdle;
    std::string Service;
    std::thread Worker;
};
