#pragma once
// DICOM files as another maker's program writes them, made by the toolkit's
// own dump2dcm (Debian package dcmtk) from a text dump: header-only, so that
// the desktop scenarios, which do not link the toolkit, use it too.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace dump2dcm {

// A raw file of width x height little-endian 16-bit samples, row by row.
inline void WritePixels(const std::filesystem::path& path, int width, int height,
                        const std::function<std::uint16_t(int x, int y)>& sample)
{
    std::ofstream out(path, std::ios::binary);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint16_t v = sample(x, y);
            const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
            out.write(bytes, 2);
        }
    }
}

// The dump lines of a grey picture of 12 bits stored in 16 (MONOCHROME2,
// unsigned), its pixels read from a raw file as WritePixels writes it.
inline std::string Grey12Picture(int width, int height, const std::filesystem::path& pixels)
{
    std::ostringstream dump;
    dump << "(0028,0002) US 1\n"
         << "(0028,0004) CS [MONOCHROME2]\n"
         << "(0028,0010) US " << height << "\n"
         << "(0028,0011) US " << width << "\n"
         << "(0028,0100) US 16\n"
         << "(0028,0101) US 12\n"
         << "(0028,0102) US 11\n"
         << "(0028,0103) US 0\n"
         << "(7fe0,0010) OW =" << pixels.string() << "\n";
    return dump.str();
}

// The dump lines that name one picture of one patient, its study and its
// series, dated 6 May 2024: the SOP class by its dictionary name, the
// modality, and UIDs and a Patient ID made from ROOT and the instance.
inline std::string PatientImageLines(const std::string& sopClass, const std::string& modality,
                                     const std::string& root, int instance, const std::string& patient)
{
    std::ostringstream dump;
    dump << "(0008,0016) UI =" << sopClass << "\n"
         << "(0008,0018) UI 1.2.826.0.1.3680043.2.1143." << root << ".1." << instance << "\n"
         << "(0008,0020) DA [20240506]\n"
         << "(0008,0060) CS [" << modality << "]\n"
         << "(0010,0010) PN [" << patient << "]\n"
         << "(0010,0020) LO [P-" << root << "-" << instance << "]\n"
         << "(0010,0030) DA [19800101]\n"
         << "(0020,000d) UI 1.2.826.0.1.3680043.2.1143." << root << "." << instance << "\n"
         << "(0020,000e) UI 1.2.826.0.1.3680043.2.1143." << root << ".2." << instance << "\n"
         << "(0020,0013) IS [1]\n";
    return dump.str();
}

// Writes the dump to dumpFile and turns it into file in the given transfer
// syntax ("--write-xfer-little", "--write-xfer-implicit",
// "--write-xfer-big"); the command that failed, or empty.
inline std::string Write(const std::string& dump, const std::filesystem::path& dumpFile,
                         const std::filesystem::path& file, const std::string& transfer)
{
    std::ofstream(dumpFile) << dump;
    const std::string command =
        "dump2dcm --quiet " + transfer + " '" + dumpFile.string() + "' '" + file.string() + "'";
    if (std::system(command.c_str()) != 0)
        return command + " (Debian package dcmtk) failed";
    // dump2dcm ends with 0 after errors in the dump (a line over its length
    // limit, a value it cannot read) and writes no file.
    std::error_code error;
    if (std::filesystem::file_size(file, error) == 0 || error)
        return command + " wrote no file (an error in the dump)";
    return std::string();
}

}  // namespace dump2dcm
