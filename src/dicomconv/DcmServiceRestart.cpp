/*
 * Restarts one system service at a time on a background thread, by running systemctl as a child
 * process. Restart records the service and wakes the worker, which stops the unit, starts it again
 * and leaves the outcome in a state that callers poll through GetState. Lock guards the service
 * name and the state, WakeMutex guards the pause and end flags, and the two are taken one after
 * the other, never nested.
 */
#include "dicomconv/DcmServiceRestart.h"

#include <spawn.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char** environ;

// ---- systemd ----

TDcmSystemdServiceControl::TDcmSystemdServiceControl(std::map<std::string, std::string> units, std::string systemctl)
    : Units(std::move(units)), Systemctl(std::move(systemctl))
{
}

std::string TDcmSystemdServiceControl::Unit(const std::string& service) const
{
    auto it = Units.find(service);
    return it == Units.end() ? std::string() : it->second;
}

// Polls the child instead of blocking on it, so that the time limit can be enforced. Exit codes
// run from 0 to 255, so -1 cannot be mistaken for one; a child ended by a signal also gives -1.
int TDcmSystemdServiceControl::Run(const std::vector<std::string>& argv, int timeoutMs)
{
    if (argv.empty())
        return -1;
    // The pointers borrow from argv, whose strings stay alive through the spawn; the closing null
    // marks the end of the vector.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            // Reaps the killed child, which would otherwise remain as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TDcmSystemdServiceControl::IsServiceActive(const std::string& service, bool& active)
{
    active = false;
    const std::string unit = Unit(service);
    if (unit.empty())
        return true;
    // is-active answers 0 for active units (also reloading or activating).
    const int code = Run({Systemctl, "is-active", "--quiet", unit}, 10000);
    // Any other non-zero code is still an answer: 3 gives active false and the result true.
    if (code < 0)
        return false;
    active = code == 0;
    return true;
}

// Without a unit this fails, so restarting an unmapped service ends in dsrStopFailed and no start
// is tried.
bool TDcmSystemdServiceControl::StopService(const std::string& service, int timeoutMs)
{
    const std::string unit = Unit(service);
    return !unit.empty() && Run({Systemctl, "stop", unit}, timeoutMs) == 0;
}

bool TDcmSystemdServiceControl::StartService(const std::string& service, int timeoutMs)
{
    const std::string unit = Unit(service);
    return !unit.empty() && Run({Systemctl, "start", unit}, timeoutMs) == 0;
}

// ---- The restart worker ----

TDcmServiceRestartThread::TDcmServiceRestartThread(std::shared_ptr<IDcmServiceControl> control)
    : Control(std::move(control))
{
    Worker = std::thread([this] { Loop(); });
}

// Joining waits for a restart in progress, the stop and the start both, each with its own limit of
// 120 seconds.
TDcmServiceRestartThread::~TDcmServiceRestartThread()
{
    {
        std::lock_guard<std::mutex> guard(WakeMutex);
        Terminated = true;
    }
    Wake.notify_all();
    if (Worker.joinable())
        Worker.join();
}

bool TDcmServiceRestartThread::Restart(const std::string& service)
{
    {
        // Test and change happen under one exclusive lock, so of two simultaneous callers one is
        // accepted and the other gets false.
        std::unique_lock<std::shared_mutex> guard(Lock);
        if (State != dsrIdle && State != dsrStopFailed && State != dsrStartFailed)
            return false;
        Service = service;
        State = dsrStopping;
    }
    {
        std::lock_guard<std::mutex> guard(WakeMutex);
        Paused = false;
    }
    Wake.notify_all();
    return true;
}

TDcmServiceRestartState TDcmServiceRestartThread::GetState() const
{
    std::shared_lock<std::shared_mutex> guard(Lock);
    return State;
}

void TDcmServiceRestartThread::Loop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(WakeMutex);
            Wake.wait(guard, [this] { return Terminated || !Paused; });
            if (Terminated)
                return;
        }
        std::string service;
        TDcmServiceRestartState state;
        {
            // Copied so that no lock is held during the long service calls and GetState can answer
            // meanwhile.
            std::shared_lock<std::shared_mutex> guard(Lock);
            service = Service;
            state = State;
        }
        TDcmServiceRestartState final = dsrIdle;
        if (state == dsrStopping) {
            if (!Control || !Control->StopService(service, kServiceTimeoutMs)) {
                final = dsrStopFailed;
            } else {
                {
                    std::unique_lock<std::shared_mutex> guard(Lock);
                    State = dsrStarting;
                }
                final = Control->StartService(service, kServiceTimeoutMs) ? dsrIdle : dsrStartFailed;
            }
        }
        {
            std::unique_lock<std::shared_mutex> guard(Lock);
            State = final;
        }
        std::lock_guard<std::mutex> guard(WakeMutex);
        Paused = true;
    }
}
