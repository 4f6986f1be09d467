// Stand-in for a processing step's program. "--exports" lists the entry
// points; "<entry> <args...>" runs the commands that the script
// "standin.script" in the current folder (the program's folder) gives for
// that entry ("*" for every entry), one command a line:
//
//   exports NAME...        replaces the exported names
//   print TEXT...          prints a line
//   write PATH N           writes N bytes to PATH (progress)
//   touch PATH             creates an empty file
//   append PATH TEXT...    appends a line to PATH
//   file PATH              writes the following lines up to ".end" to PATH
//   args PATH              writes the arguments, one a line, to PATH
//   cwd PATH               writes the current folder to PATH
//   sleep MS
//   waitfile PATH MS       waits up to MS for PATH to exist
//   ignoreterm             ignores SIGTERM from now on
//   hang                   sleeps for ever
//   signal N               raises signal N
//   exit N                 ends with code N (the default end is 0)
//   tiff PATH W H BITS     writes a grey TIFF, pixel (x, y) = (x + 3 y) * 16 (16-bit) or x (8-bit)
//   rays PATH N            writes the ray payload of a 256 x 256 navigator for N slices:
//                          A = (x, y, x) / 256, B = A + (0, 0, 2 / N)

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <tiffio.h>

namespace {

std::vector<std::string> exports = {
    "RQMarkerDetectorInitializeWithHandlers", "RQMarkerDetectorTerminate", "mlfRQMarkerDetector",
    "mlfRqmanualmarkerplacer", "RQSliceScoutInitializeWithHandlers", "RQSliceScoutTerminate", "mlfRQSliceScout",
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteTiff(const std::string& path, int w, int h, int bits)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        std::exit(3);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * (bits / 8));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bits == 16) {
                const std::uint16_t v = static_cast<std::uint16_t>((x + 3 * y) * 16);
                std::memcpy(row.data() + x * 2, &v, 2);
            } else {
                row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x);
            }
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
}

void WriteRays(const std::string& path, int n)
{
    std::ofstream out(path, std::ios::binary);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float a[3] = {x / 256.0f, y / 256.0f, x / 256.0f};
            const float r[6] = {a[0], a[1], a[2], a[0], a[1], a[2] + 2.0f / n};
            for (float f : r) {
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                                static_cast<unsigned char>(bits >> 16),
                                                static_cast<unsigned char>(bits >> 24)};
                out.write(reinterpret_cast<const char*>(bytes), 4);
            }
        }
}

std::vector<std::string> ReadScript()
{
    std::vector<std::string> lines;
    std::ifstream in("standin.script");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> script = ReadScript();
    for (const std::string& line : script) {
        std::istringstream words(line);
        std::string entry, command;
        words >> entry >> command;
        if (entry == "exports") {
            exports.clear();
            for (std::string name = command; !name.empty(); name.clear(), words >> name)
                exports.push_back(name);
        }
    }
    if (argc < 2)
        return 2;
    const std::string entry = argv[1];
    if (entry == "--exports") {
        for (const std::string& name : exports)
            std::cout << name << "\n";
        return 0;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (std::size_t i = 0; i < script.size(); ++i) {
        std::istringstream words(script[i]);
        std::string who, command;
        words >> who >> command;
        if (who != entry && who != "*")
            continue;
        if (command == "print") {
            std::string rest;
            std::getline(words, rest);
            std::cout << (rest.empty() ? rest : rest.substr(1)) << std::endl;
        } else if (command == "write") {
            std::string path;
            long n = 0;
            words >> path >> n;
            std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(n), 'x');
        } else if (command == "touch") {
            std::string path;
            words >> path;
            std::ofstream out(path);
        } else if (command == "append") {
            std::string path, rest;
            words >> path;
            std::getline(words, rest);
            std::ofstream(path, std::ios::app) << (rest.empty() ? rest : rest.substr(1)) << "\n";
        } else if (command == "file") {
            std::string path;
            words >> path;
            std::ofstream out(path, std::ios::binary);
            for (++i; i < script.size() && script[i] != ".end"; ++i)
                out << script[i] << "\n";
        } else if (command == "args") {
            std::string path;
            words >> path;
            std::ofstream out(path);
            for (const std::string& a : args)
                out << a << "\n";
        } else if (command == "cwd") {
            std::string path;
            words >> path;
            char folder[4096];
            std::ofstream(path) << (getcwd(folder, sizeof folder) ? folder : "") << "\n";
        } else if (command == "sleep") {
            int ms = 0;
            words >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (command == "waitfile") {
            std::string path;
            int ms = 0;
            words >> path >> ms;
            for (int waited = 0; waited < ms && !Exists(path); waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (command == "ignoreterm") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "hang") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (command == "signal") {
            int s = 0;
            words >> s;
            std::fflush(stdout);
            // Dies of the signal even where a sanitizer's handler would
            // turn it into a report and an exit code.
            std::signal(s, SIG_DFL);
            std::raise(s);
        } else if (command == "exit") {
            int code = 0;
            words >> code;
            std::cout.flush();
            return code;
        } else if (command == "tiff") {
            std::string path;
            int w = 0, h = 0, bits = 16;
            words >> path >> w >> h >> bits;
            WriteTiff(path, w, h, bits);
        } else if (command == "rays") {
            std::string path;
            int n = 1;
            words >> path >> n;
            WriteRays(path, n);
        }
    }
    return 0;
}
