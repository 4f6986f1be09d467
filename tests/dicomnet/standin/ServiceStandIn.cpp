// A stand-in service program for the restart tests. Started normally it
// writes its pid into "<its name>.pid" beside itself and waits. Started with
// "exit" it ends the running instance (by that pid), unless a file
// "<its name>.ignore" lies beside it, in which case the request is ignored.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path pidFile = self.string() + ".pid";
    const bool ignore = fs::exists(self.string() + ".ignore");
    if (argc > 1 && std::string(argv[argc - 1]) == "exit") {
        if (ignore)
            return 0;
        std::ifstream in(pidFile);
        long pid = 0;
        if (in >> pid && pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        return 0;
    }
    if (ignore)
        ::signal(SIGTERM, SIG_IGN);  // only SIGKILL ends it
    {
        std::ofstream out(pidFile);
        out << ::getpid();
    }
    for (int i = 0; i < 600; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
