#include "platform/recoqueue/RecoQueueControl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

std::string RecoFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

RecoQueueControl::~RecoQueueControl() { Disconnect(); }

std::string RecoQueueControl::CheckSocketFolder(const std::string& socketPath)
{
    if (socketPath.empty())
        return "No queue socket is configured.";
    struct stat st {};
    const std::string folder = RecoFolderOf(socketPath);
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "The queue socket's folder does not exist.";
    if (st.st_uid != geteuid())
        return "The queue socket's folder belongs to another user.";
    if ((st.st_mode & 0777) != 0700)
        return "The queue socket's folder is open to other users.";
    return std::string();
}

bool RecoQueueControl::Connect(const std::string& socketPath, std::string& problem)
{
    Disconnect();
    problem = CheckSocketFolder(socketPath);
    if (!problem.empty())
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        problem = "The queue socket's path is too long.";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        problem = "No socket could be made.";
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        problem = "The queue does not answer.";
        return false;
    }
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        close(s);
        problem = "The queue runs as another user.";
        return false;
    }
    fd = s;
    buffer.clear();
    return true;
}

void RecoQueueControl::Disconnect()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    buffer.clear();
}

std::string RecoQueueControl::Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string RecoQueueControl::Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string> RecoQueueControl::SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(Unescape(line.substr(start, tab - start)));
    fields.push_back(Unescape(line.substr(start)));
    return fields;
}

bool RecoQueueControl::ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        const std::size_t nl = buffer.find('\n');
        if (nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        if (fd < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            Disconnect();
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (buffer.size() > (1u << 20)) {
            Disconnect();  // no answer is this long
            return false;
        }
    }
}

void RecoQueueControl::HandleEvent(const std::string& line)
{
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 2 || !OnEvent)
        return;
    const std::string name = fields[1];
    fields.erase(fields.begin(), fields.begin() + 2);
    OnEvent(name, fields);
}

void RecoQueueControl::ProcessEvents()
{
    std::string line;
    while (ReadLine(line, std::chrono::steady_clock::now()))
        if (line.rfind("EVENT\t", 0) == 0)
            HandleEvent(line);
}

std::string RecoQueueControl::Call(const std::string& method, const std::vector<std::string>& arguments)
{
    if (fd < 0)
        throw RecoQueueError("The queue is not connected.", 0);
    std::string request = method;
    for (const std::string& a : arguments)
        request += "\t" + Escape(a);
    request += "\n";
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            Disconnect();
            throw RecoQueueError("The queue closed the connection.", 0);
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string line;
    while (ReadLine(line, deadline)) {
        if (line.rfind("EVENT\t", 0) == 0) {
            HandleEvent(line);
            continue;
        }
        if (line == "OK")
            return std::string();
        if (line.rfind("OK ", 0) == 0)
            return Unescape(line.substr(3));
        if (line.rfind("ERR ", 0) == 0) {
            const std::string rest = line.substr(4);
            const std::size_t space = rest.find(' ');
            int id = 0;
            try {
                id = std::stoi(rest.substr(0, space));
            } catch (...) {
            }
            throw RecoQueueError(space == std::string::npos ? std::string() : Unescape(rest.substr(space + 1)), id);
        }
    }
    // A peer that stays silent is given up: the answer could come late and
    // be taken for the next call's.
    const bool timedOut = fd >= 0;
    Disconnect();
    throw RecoQueueError(timedOut ? "The queue did not answer in time." : "The queue closed the connection.", 0);
}

void RecoQueueControl::ShowQueue(std::int16_t flag) { Call("ShowQueue", {std::to_string(flag)}); }

void RecoQueueControl::StartReconstruction(const std::string& projectionSeriesGuid, const std::string& patientGuid,
                                           const std::string& studyGuid)
{
    Call("StartReconstruction", {projectionSeriesGuid, patientGuid, studyGuid});
}

std::int32_t RecoQueueControl::AbortDialog()
{
    const std::string value = Call("AbortDialog", {});
    try {
        return static_cast<std::int32_t>(std::stol(value));
    } catch (...) {
        return 0;
    }
}

void RecoQueueControl::SetDatabaseName(const std::string& name) { Call("SetDatabaseName", {name}); }
void RecoQueueControl::SetDictionaryFile(const std::string& file) { Call("SetDictionaryFile", {file}); }
std::string RecoQueueControl::GetDatabaseName() { return Call("GetDatabaseName", {}); }
std::string RecoQueueControl::GetVersionNumber() { return Call("GetVersionNumber", {}); }
std::string RecoQueueControl::GetDictionaryFile() { return Call("GetDictionaryFile", {}); }
std::string RecoQueueControl::GetProjectionSeriesGuid() { return Call("GetProjectionSeriesGuid", {}); }
void RecoQueueControl::SetLanguage(const std::string& language) { Call("SetLanguage", {language}); }
std::string RecoQueueControl::GetLanguage() { return Call("GetLanguage", {}); }

}  // namespace platform
