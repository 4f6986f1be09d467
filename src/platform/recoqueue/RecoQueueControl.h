#pragma once
// The reconstruction-queue control: a client over a Unix socket to the queue
// program, which keeps the reconstruction tasks, shows them in its own
// window and starts reconstructions.
//
// Protocol (UTF-8 lines): one request per method, the method name and its
// arguments separated by tabs; one answer, "OK", "OK <value>" or
// "ERR <id> <text>"; in between, and at any time, the queue may push event
// lines "EVENT<tab><name><tab><arguments...>". Texts are escaped: backslash,
// tab, line feed and carriage return as \\, \t, \n and \r.
//
// The socket's folder must belong to the user with mode 0700, and the peer
// must run as the user. Every call is bounded by Timeout.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A call that failed: an ERR answer (with the queue's id and text), a lost
// connection or a time-out.
class RecoQueueError : public std::runtime_error
{
public:
    RecoQueueError(const std::string& text, int errorId) : std::runtime_error(text), id(errorId) {}
    int id;
};

class RecoQueueControl
{
public:
    RecoQueueControl() = default;
    ~RecoQueueControl();
    RecoQueueControl(const RecoQueueControl&) = delete;
    RecoQueueControl& operator=(const RecoQueueControl&) = delete;

    // Empty when the folder of the socket may be trusted, else the reason.
    static std::string CheckSocketFolder(const std::string& socketPath);
    bool Connect(const std::string& socketPath, std::string& problem);
    void Disconnect();
    bool IsConnected() const { return fd >= 0; }

    std::chrono::milliseconds Timeout{5000};
    // Event lines of the queue: name and arguments.
    std::function<void(const std::string& name, const std::vector<std::string>& arguments)> OnEvent;

    // The control's methods; each throws RecoQueueError on failure.
    void ShowQueue(std::int16_t flag);
    void StartReconstruction(const std::string& projectionSeriesGuid, const std::string& patientGuid,
                             const std::string& studyGuid);
    std::int32_t AbortDialog();
    void SetDatabaseName(const std::string& name);
    void SetDictionaryFile(const std::string& file);
    std::string GetDatabaseName();
    std::string GetVersionNumber();
    std::string GetDictionaryFile();
    std::string GetProjectionSeriesGuid();
    void SetLanguage(const std::string& language);
    std::string GetLanguage();

    // Hands pending event lines to OnEvent without a call.
    void ProcessEvents();

    static std::string Escape(const std::string& text);
    static std::string Unescape(const std::string& text);
    // Splits at tabs and unescapes each field.
    static std::vector<std::string> SplitFields(const std::string& line);

private:
    std::string Call(const std::string& method, const std::vector<std::string>& arguments);
    // A line within the deadline; false on time-out or a closed connection.
    bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);
    void HandleEvent(const std::string& line);

    int fd = -1;
    std::string buffer;
};

}  // namespace platform
