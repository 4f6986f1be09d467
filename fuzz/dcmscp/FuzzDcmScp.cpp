// libFuzzer harness of what the storage SCP does with an object that has
// arrived in its partial file: the read back (against the request's SOP
// Class and Instance UID), the final name of the UID the request gave, the
// commit that never replaces a stored object, and the comparison with the
// object stored under that name. The input is the request's UID (a length
// byte and its bytes), the length of the stored object (two bytes, little
// endian; none when 0), the stored object's bytes and the arrived object's.
// Beyond the limits of every harness (time, memory, one allocation), the
// final name must lie in the SCP's folder and be no partial file's, and the
// stored object must never be replaced.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/oflog/oflog.h>

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmScpReceivedFile.h"
#include "dicomnet/DcmtkNet.h"
#include "support/dicom/CraftedDicom.h"

#include "d32/LoaderFuzz.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSopClass = "1.2.840.10008.5.1.4.1.1.7";
constexpr const char* kUid = "1.2.826.0.1.3680043.2.1125.93.1";

// One input as the harness reads it.
std::string Input(const std::string& uid, const std::string& stored, const std::string& arrived)
{
    return std::string(1, static_cast<char>(uid.size())) + uid + dicomtest::CraftedLe16(static_cast<unsigned>(stored.size())) +
           stored + arrived;
}

// An object of the UID as a sender's data set, written behind the meta
// information as the SCP writes it.
std::string Object(const std::string& uid, const std::string& name, E_TransferSyntax syntax = EXS_LittleEndianExplicit)
{
    DcmFileFormat file;
    file.getDataset()->putAndInsertString(DCM_SOPClassUID, kSopClass);
    file.getDataset()->putAndInsertString(DCM_SOPInstanceUID, uid.c_str());
    file.getDataset()->putAndInsertString(DCM_PatientName, name.c_str());
    const Uint8 pixels[4] = {1, 2, 3, 4};
    file.getDataset()->putAndInsertUint8Array(DCM_PixelData, pixels, 4);
    const std::string scratch = fs::temp_directory_path() / ("ql_dcmscp_seed_" + std::to_string(getpid()));
    file.saveFile(scratch.c_str(), syntax);
    std::ifstream in(scratch, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    return bytes;
}

void MakeSeeds(const std::string& folder)
{
    const std::string first = Object(kUid, "Doe^Jane");
    loaderfuzz::WriteSeed(folder, "new_object", Input(kUid, "", first));
    loaderfuzz::WriteSeed(folder, "same_again", Input(kUid, first, first));
    loaderfuzz::WriteSeed(folder, "same_big_endian", Input(kUid, first, Object(kUid, "Doe^Jane", EXS_BigEndianExplicit)));
    loaderfuzz::WriteSeed(folder, "same_implicit", Input(kUid, Object(kUid, "Doe^Jane", EXS_LittleEndianImplicit), first));
    loaderfuzz::WriteSeed(folder, "different", Input(kUid, first, Object(kUid, "Roe^Rick")));
    loaderfuzz::WriteSeed(folder, "other_uid", Input(kUid, "", Object("1.2.3.4", "Doe^Jane")));
    loaderfuzz::WriteSeed(folder, "uid_with_path", Input("../1.2", "", Object("../1.2", "Doe^Jane")));
    // Sequences nested far deeper than any real object (the library's reader
    // would overflow its stack), as arrived object and as stored one.
    const std::string deep = dicomtest::CraftedPart10File(kUid, dicomtest::CraftedNestedSequences(3000, false));
    loaderfuzz::WriteSeed(folder, "deep_arrived", Input(kUid, "", deep));
    loaderfuzz::WriteSeed(folder, "deep_stored", Input(kUid, dicomtest::CraftedPart10File(kUid, dicomtest::CraftedNestedSequences(60, true)), first));
    loaderfuzz::WriteSeed(folder, "throws", Input(kUid, "", dicomtest::CraftedFileTheLibraryThrowsOn(kSopClass, kUid)));
}

const fs::path& Folder()
{
    static const fs::path path = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("ql_dcmscpfuzz_" + std::to_string(getpid()));
        fs::create_directories(folder);
        return folder;
    }();
    return path;
}

bool Write(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    return loaderfuzz::WriteBytes(path.string(), data, size);
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    EnsureDefaultDcmDictionaryLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const std::size_t uidLength = data[0];
    if (size < 3 + uidLength) return 0;
    const std::string uid(reinterpret_cast<const char*>(data + 1), uidLength);
    std::size_t pos = 1 + uidLength;
    const std::size_t storedLength = std::min<std::size_t>(data[pos] | data[pos + 1] << 8, size - pos - 2);
    pos += 2;
    const fs::path& folder = Folder();
    const fs::path partial = folder / "arrived.part";
    if (!Write(partial, data + pos + storedLength, size - pos - storedLength)) return 0;

    // The SCP names only objects of a valid UID; the name stays in its
    // folder and is never a partial file's.
    if (IsValidSopInstanceUid(uid)) {
        const fs::path target = ScpStoredName(folder, uid);
        if (target.parent_path() != folder || target.filename() == "arrived.part" || target.extension() != ".dcm")
            std::abort();
        const TScpReadBack readBack = ScpReadBackReceived(partial.string(), uid, kSopClass);
        if (readBack.Status == 0) {
            if (storedLength > 0 && !Write(target, data + pos, storedLength)) return 0;
            const std::string before = storedLength > 0 ? Read(target) : std::string();
            std::string error;
            const TScpCommit commit = ScpCommitWithoutReplacing(partial, target, error);
            if (commit == TScpCommit::NameInUse) {
                volatile bool same = ScpSameObject(target, partial);
                (void)same;
                if (Read(target) != before) std::abort();  // a stored object is never replaced
            } else if (commit == TScpCommit::Stored && storedLength > 0) {
                std::abort();  // the stored object was there
            }
            std::error_code ignored;
            fs::remove(target, ignored);
        }
    } else {
        // An object whose UID the SCP refuses is still read back safely.
        ScpReadBackReceived(partial.string(), uid, kSopClass);
    }
    std::error_code ignored;
    fs::remove(partial, ignored);
    return 0;
}
