// A stand-in practice-management program for the bridge tests.
//   ql_pms_standin write <bridge file> KEY=value ...
//       writes a request: section PracticeManagementInterface with the keys
//       in the order given (LF line ends, Windows-1252 bytes passed through)
//   ql_pms_standin read <bridge file> <section> <key>
//       prints the value that the workstation wrote back ("<none>" when the
//       key is missing), as a practice-management program reads it.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int Read(const std::string& file, const std::string& section, const std::string& key)
{
    std::ifstream in(file, std::ios::binary);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && Upper(current) == Upper(section) && Upper(line.substr(0, eq)) == Upper(key)) {
            std::cout << line.substr(eq + 1);
            return 0;
        }
    }
    std::cout << "<none>";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string command = argv[1], file = argv[2];
    if (command == "read" && argc == 5) return Read(file, argv[3], argv[4]);
    if (command != "write") return 2;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[PracticeManagementInterface]\n";
    for (int i = 3; i < argc; ++i) out << argv[i] << "\n";
    return out ? 0 : 1;
}
