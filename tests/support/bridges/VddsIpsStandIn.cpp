// A stand-in imaging program for the VDDS client tests. It is started with
// the command file as its only argument and answers into the same file as
// the environment variable QL_VDDS_IPS_MODE says:
//   ok        answers READY (with two image descriptions or paths as asked)
//   error5    READY with ERRORLEVEL 5 and an error text
//   never     does not answer
//   count2one image descriptions: COUNT 2 but only the first section
//   mismatch  image paths: the id under MMOIDS is changed
//   outside   image paths/descriptions name the file in QL_VDDS_IPS_OUTSIDE
//   store     answers from the image store in the folder QL_VDDS_IPS_STORE:
//             its mmos.ini lists the images ([MMOS] COUNT, PATHERROR=1 to
//             fail the path request; [MMO<n>] MMOID, TYPE, TYPENR, DATE and
//             SOURCE, a file or folder of the store copied into the command
//             folder when its path is asked for, or PATH, answered as it is)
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

// The descriptions of the store's images, or the paths of the asked ones
// (copied into the command folder under a name of their own).
void AnswerFromStore(TRQIniFile& ini, const std::string& section, const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::string store = Env("QL_VDDS_IPS_STORE");
    TRQIniFile images(store + "/mmos.ini");
    const int count = std::atoi(images.ReadString("MMOS", "COUNT", "0").c_str());
    if (section == "PATID") {
        ini.WriteString("MMOS", "COUNT", std::to_string(count));
        for (int n = 1; n <= count; ++n) {
            const std::string s = "MMO" + std::to_string(n);
            for (const char* key : {"MMOID", "TYPE", "TYPENR", "DATE"})
                ini.WriteString(s, key, images.ReadString(s, key, ""));
            const std::string thumb = folder + "/thumb-" + images.ReadString(s, "MMOID", "") + ".bmp";
            Touch(thumb, "thumb");
            ini.WriteString(s, "THUMBNAIL", thumb);
        }
        return;
    }
    if (section != "MMOIDS") return;
    if (images.ReadString("MMOS", "PATHERROR", "0") == "1") {
        ini.WriteString(section, "ERRORLEVEL", "5");
        ini.WriteString(section, "ERRORTEXT", "Export failed");
        return;
    }
    const int asked = std::atoi(ini.ReadString("MMOIDS", "COUNT", "0").c_str());
    for (int k = 1; k <= asked; ++k) {
        const std::string key = "MMOID" + std::to_string(k);
        const std::string id = ini.ReadString("MMOIDS", key, "");
        std::string path;
        for (int n = 1; n <= count; ++n) {
            const std::string s = "MMO" + std::to_string(n);
            if (images.ReadString(s, "MMOID", "") != id) continue;
            path = images.ReadString(s, "PATH", "");
            const std::string source = images.ReadString(s, "SOURCE", "");
            if (!source.empty()) {
                path = folder + "/recv-" + id + fs::path(source).extension().string();
                std::error_code ec;
                fs::copy(store + "/" + source, path, fs::copy_options::recursive, ec);
            }
        }
        ini.WriteString("MMOPATH", key, path);
    }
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

    if (mode == "store") {
        AnswerFromStore(ini, section, folder);
        ini.WriteString(section, "READY", "1");
        return 0;
    }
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
