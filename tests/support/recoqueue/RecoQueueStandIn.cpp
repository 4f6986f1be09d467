// Stand-in reconstruction queue: ql_recoqueue_standin SOCKET FOLDER [MODE].
// Listens on SOCKET (one client at a time), answers one line per request
// and appends every request to FOLDER/calls.log. StartReconstruction writes
// FOLDER/<task guid>.xml, a VTRecoTask document with the three GUIDs.
// MODE "silent" reads requests and never answers; MODE "errors" pushes an
// OnErrorOccurred event and answers ERR to StartReconstruction.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps a value on one line and in one field: backslash, tab and newline become two-character
// escapes, so a real tab or newline in the stream is left to mean a separator.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n")
                                                                                             : std::string(1, c);
    return out;
}

// Reverses Escape in one pass, so an escaped backslash followed by "t" stays a backslash and a
// "t". A lone backslash at the end is kept; before an unknown letter the backslash is dropped and
// the letter stays.
std::string Unescape(const std::string& text)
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

// Splits at real tabs first and unescapes each piece afterwards; the other order would split a
// value at a tab it contains. The result has at least one field, even for an empty line, which is
// why main can read f[0] unchecked. "SetLanguage", tab, "German" gives two fields, and a trailing
// tab adds an empty one.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(Unescape(line.substr(start, tab - start)));
    fields.push_back(Unescape(line.substr(start)));
    return fields;
}

// Escapes for element content only; quotes pass through, so the result does not suit attribute
// values.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

std::string NewGuid()
{
    std::random_device random;
    char text[40];
    // Builds a random version 4 GUID: the masks clear the top bits of the third and fourth groups,
    // then set the version and the variant, so 0xFABC in the third group becomes 4abc. The text is
    // 36 characters, which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", random(), random() & 0xFFFF,
                  (random() & 0x0FFF) | 0x4000, (random() & 0x3FFF) | 0x8000, random() & 0xFFFF, random());
    return text;
}

// Adds the newline that ends a message, so callers pass the line without one. MSG_NOSIGNAL turns a
// write to a client that has hung up into an error instead of a signal.
void Send(int fd, const std::string& line)
{
    const std::string data = line + "\n";
    send(fd, data.data(), data.size(), MSG_NOSIGNAL);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    const std::string socketPath = argv[1];
    const std::string folder = argv[2];
    const std::string mode = argc > 3 ? argv[3] : "";
    // A socket file left by an earlier run would make bind fail.
    unlink(socketPath.c_str());
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is never copied over, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(server, 4) != 0)
        return 3;
    // Written only once listen has succeeded, so whoever waits for this file can connect at once.
    std::ofstream(folder + "/ready") << "ready";
    // These values live outside the accept loop: what one client sets, the next one reads back.
    std::string language = "English";
    std::string database = "", dictionary = "", lastProjection = "";
    for (;;) {
        const int client = accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string buffer;
        char chunk[4096];
        // A read may bring half a line or several lines. Whole lines are taken from the front of
        // the buffer, and the rest waits for the next read. End of stream or an error ends the
        // loop.
        for (ssize_t n; (n = read(client, chunk, sizeof chunk)) > 0;) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
                const std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                // Logged as received, still escaped, and before the mode is looked at, so silent
                // mode records requests too. The stream closes with the statement, so the line is
                // written out before any answer goes out.
                std::ofstream(folder + "/calls.log", std::ios::app) << line << "\n";
                if (mode == "silent")
                    continue;
                const std::vector<std::string> f = Fields(line);
                const std::string& method = f[0];
                if (method == "ShowQueue") {
                    // The event goes out before the OK, so a client must be ready to read an event
                    // line while it waits for its answer. Without an argument the state sent is
                    // "0".
                    Send(client, "EVENT\tOnQueueVisibilityChanged\t" + Escape(f.size() > 1 ? f[1] : "0"));
                    Send(client, "OK");
                } else if (method == "StartReconstruction" && f.size() == 4) {
                    // In this mode no task file is written and lastProjection keeps its value.
                    if (mode == "errors") {
                        Send(client, "EVENT\tOnErrorOccurred\t42\tProjection series not found.");
                        Send(client, "ERR 42 " + Escape("Projection series not found."));
                        continue;
                    }
                    const std::string guid = NewGuid();
                    // The temporary stream is closed at the end of this statement, so the document
                    // is complete when the client reads OK.
                    std::ofstream(folder + "/" + guid + ".xml")
                        << "<VTRecoTask><Guid>" << guid << "</Guid><ProjectionSeriesGuid>" << XmlText(f[1])
                        << "</ProjectionSeriesGuid><PatientGuid>" << XmlText(f[2]) << "</PatientGuid><StudyGuid>"
                        << XmlText(f[3]) << "</StudyGuid><Priority>20</Priority><State>queued</State></VTRecoTask>\n";
                    lastProjection = f[1];
                    Send(client, "OK");
                } else if (method == "SetLanguage" && f.size() == 2) {
                    language = f[1];
                    Send(client, "OK");
                } else if (method == "GetLanguage") {
                    Send(client, "OK " + Escape(language));
                } else if (method == "SetDatabaseName" && f.size() == 2) {
                    database = f[1];
                    Send(client, "OK");
                } else if (method == "GetDatabaseName") {
                    Send(client, "OK " + Escape(database));
                } else if (method == "SetDictionaryFile" && f.size() == 2) {
                    dictionary = f[1];
                    Send(client, "OK");
                } else if (method == "GetDictionaryFile") {
                    Send(client, "OK " + Escape(dictionary));
                } else if (method == "GetVersionNumber") {
                    Send(client, "OK 1.0");
                } else if (method == "GetProjectionSeriesGuid") {
                    Send(client, "OK " + Escape(lastProjection));
                } else if (method == "AbortDialog") {
                    Send(client, "OK 0");
                } else {
                    // Known methods with a wrong number of fields land here too:
                    // StartReconstruction with two arguments instead of three gets this answer.
                    Send(client, "ERR 1 " + Escape("Unknown method " + method + "."));
                }
            }
        }
        close(client);
    }
}
