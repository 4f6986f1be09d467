// A stand-in imaging program for the VDDS client tests. It is started with
// the command file as its only argument and answers into the same file as
// the environment variable QL_VDDS_IPS_MODE says:
//   ok        answers READY (with two image descriptions or paths as asked)
//   error5    READY with ERRORLEVEL 5 and an error text
//   never     does not answer
//   count2one image descriptions: COUNT 2 but only the first section
//   mismatch  image paths: the id under MMOIDS is changed
//   outside   image paths/descriptions name the file in QL_VDDS_IPS_OUTSIDE
// When QL_VDDS_IPS_LOG names a folder, the command file as received is copied
// there (as <n>.ini in arrival order) together with the argument count.

#include "bridges/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

void Touch(const std::string& file, const std::string& content)
{
    std::ofstream out(file, std::ios::binary);
    out << content;
}

void Log(int argc, const std::string& commandFile)
{
    std::string folder = Env("QL_VDDS_IPS_LOG");
    if (folder.empty()) return;
    int n = 1;
    while (std::filesystem::exists(folder + "/" + std::to_string(n) + ".ini")) ++n;
    std::error_code ec;  // the client may have given up and deleted the file already
    std::filesystem::copy_file(commandFile, folder + "/" + std::to_string(n) + ".ini", ec);
    Touch(folder + "/" + std::to_string(n) + ".argc", std::to_string(argc));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string file = argv[1];
    Log(argc, file);
    const std::string mode = Env("QL_VDDS_IPS_MODE");
    if (mode == "never") return 0;
    TRQIniFile ini(file);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    std::string section = "PATIENT";
    if (ini.SectionExists("PATID")) section = "PATID";
    else if (ini.SectionExists("MMOIDS")) section = "MMOIDS";

    if (section == "PATID" && mode != "error5") {
        const int written = mode == "count2one" ? 1 : 2;
        ini.WriteString("MMOS", "COUNT", "2");
        for (int n = 1; n <= written; ++n) {
            std::string s = "MMO" + std::to_string(n);
            std::string image = folder + "/img" + std::to_string(n) + ".dcm";
            if (mode == "outside" && n == 2) image = Env("QL_VDDS_IPS_OUTSIDE");
            else Touch(image, "image " + std::to_string(n));
            std::string thumb = folder + "/thumb" + std::to_string(n) + ".bmp";
            Touch(thumb, "thumb");
            ini.WriteString(s, "MMOID", "id-" + std::to_string(n));
            ini.WriteString(s, "TYPE", n == 1 ? "PAN" : "CT");
            ini.WriteString(s, "TYPENR", n == 1 ? "2" : "20");
            ini.WriteString(s, "DATE", "20240105");
            ini.WriteString(s, "TIME", "10:15");
            ini.WriteString(s, "THUMBNAIL", thumb);
            ini.WriteString(s, "IMAGEDATA", image);
        }
    }
    if (section == "MMOIDS" && mode != "error5") {
        int count = std::atoi(ini.ReadString("MMOIDS", "COUNT", "0").c_str());
        for (int n = 1; n <= count; ++n) {
            std::string key = "MMOID" + std::to_string(n);
            std::string id = ini.ReadString("MMOIDS", key, "");
            std::string path = folder + "/" + id + ".raw";
            if (mode == "outside") path = Env("QL_VDDS_IPS_OUTSIDE");
            else Touch(path, "pixels of " + id);
            ini.WriteString("MMOPATH", key, path);
            if (mode == "mismatch") ini.WriteString("MMOIDS", key, id + "-other");
        }
    }
    if (mode == "error5") {
        ini.WriteString(section, "ERRORLEVEL", "5");
        ini.WriteString(section, "ERRORTEXT", "Disk full");
    }
    ini.WriteString(section, "READY", "1");
    return 0;
}
