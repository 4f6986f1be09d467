// scp_load_bench: the program's storage SCP under load on loopback. Four
// DCMTK storescu senders of 250 generated images each send at once:
//   1. into the program's SCP, and 2. into DCMTK's storescp, each timed to
// the last sender's end (images per second printed side by side);
//   3. into the program's SCP again with one sender killed in the middle of
// its association. Then every image that got a success response must be on
// disk once, complete and under its final name; nothing else may be there
// (no partial or temporary file; at most the killed sender's image in flight,
// whose response it never read); and the SCP must still serve a new sender.
// Exit code 1 when one of these does not hold. A benchmark program, not a
// test: it is run by `make bench`, never by ctest.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/PeerProcess.h"

// Generates images, has storescu processes send them, and judges the outcome from two records: the
// senders' log files and the receiving folders. Each UID follows from phase, sender and image, and
// each pixel from sender and image, so the checks can recompute what a stored object must hold
// without keeping the originals in memory. RunSenders starts and reaps the processes, ReadLog
// turns a log into the set of answered files, and main runs the phases in order and compares that
// set with the directory.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Sender numbers run from 0 to kSenders - 1 and index the file lists, the process ids and the log
// names, so kKilledSender must stay below this value.
constexpr int kSenders = 4;
constexpr int kImages = 250;
constexpr unsigned kSize = 256;
constexpr int kKilledSender = 2;
// Must stay well below kImages: the sender goes on sending between the poll that sees this count
// and the signal, and the run only counts as cut off if fewer than kImages were answered.
constexpr int kKillAfter = 100;  // success responses of the killed sender before it is killed

// The last two components are the sender and the image counted from 1, and main parses them back
// out of the stored file names. Uid(3, 2, 16) ends in ".3.2.17". A change of this layout has to be
// made there too.
std::string Uid(int phase, int sender, int image)
{
    return "1.2.826.0.1.3680043.2.1125.30." + std::to_string(phase) + "." + std::to_string(sender) + "." +
           std::to_string(image + 1);
}

// The mask keeps values within the 12 bits that WriteImages declares as stored. For sender 2,
// image 5, pixel 1000 the sum is 7000 + 262 + 5 = 7267, which becomes 3171. Images of one sender
// differ at every pixel, so swapped pixel data among them is noticed. The phase plays no part, so
// Complete does not need it.
std::uint16_t Sample(int sender, int image, unsigned p)
{
    return static_cast<std::uint16_t>((p * 7 + static_cast<unsigned>(sender) * 131 + static_cast<unsigned>(image)) & 0x0FFF);
}

// The files of one sender of one phase (each phase has its own UIDs, so the
// phases' objects never meet).
std::vector<std::string> WriteImages(const std::string& folder, int phase, int sender)
{
    fs::create_directories(folder);
    std::vector<std::string> files;
    std::vector<Uint16> words(kSize * kSize);
    for (int i = 0; i < kImages; ++i) {
        for (unsigned p = 0; p < kSize * kSize; ++p) words[p] = Sample(sender, i, p);
        DcmFileFormat file;
        DcmDataset* d = file.getDataset();
        d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
        d->putAndInsertString(DCM_SOPInstanceUID, Uid(phase, sender, i).c_str());
        d->putAndInsertString(DCM_Modality, "OT");
        d->putAndInsertString(DCM_PatientName, "LOAD^TEST");
        d->putAndInsertString(DCM_PatientID, "L-1");
        // Study and series UIDs are the same in every phase; only the SOP Instance UID tells the
        // phases apart.
        d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1125.30");
        d->putAndInsertString(DCM_SeriesInstanceUID, ("1.2.826.0.1.3680043.2.1125.30.0." + std::to_string(sender)).c_str());
        d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        d->putAndInsertUint16(DCM_Rows, kSize);
        d->putAndInsertUint16(DCM_Columns, kSize);
        d->putAndInsertUint16(DCM_BitsAllocated, 16);
        d->putAndInsertUint16(DCM_BitsStored, 12);
        d->putAndInsertUint16(DCM_HighBit, 11);
        d->putAndInsertUint16(DCM_PixelRepresentation, 0);
        // The count is in 16-bit words, not bytes. DCMTK copies the values, so one buffer can
        // serve all images.
        d->putAndInsertUint16Array(DCM_PixelData, words.data(), kSize * kSize);
        const std::string name = folder + "/IM" + std::to_string(i + 1);
        file.saveFile(name.c_str(), EXS_LittleEndianExplicit);
        // The position in the list is the image number, which main relies on when it maps a path
        // back to sender and image.
        files.push_back(name);
    }
    return files;
}

// A storescu process whose output goes to a log file.
pid_t StartSender(const std::string& storescu, int port, int sender, const std::vector<std::string>& files,
                  const std::string& log)
{
    // Both receivers serve one association at a time, so a sender may wait for
    // the others' associations: its wait for the association answer is long.
    std::vector<std::string> argv = {storescu, "-v", "-ta", "600", "-aet", "SEND" + std::to_string(sender), "-aec",
                                     "QLSCP", "127.0.0.1", std::to_string(port)};
    argv.insert(argv.end(), files.begin(), files.end());
    // The pointers refer to the strings inside argv, so they are taken only after its last
    // insertion; a later growth could move the strings and leave the pointers dangling.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the open of descriptor 1, because it copies that descriptor: both output
    // streams then land in the one log that ReadLog parses.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, storescu.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. Callers recognise a failed start by the
    // negative pid.
    return rc == 0 ? pid : -1;
}

// Reaps the process and returns its exit code, or -1 if a signal ended it, as happens to the
// killed sender. Each pid can be waited for only once.
int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SenderLog {
    std::set<std::string> succeeded;  // files with a success response
    std::string inFlight;             // the file sent last without a response
};

// Pairs each "Sending file" line with the success line after it. Sending A, success, sending B
// gives succeeded = {A} and inFlight = B. A log that does not exist yet gives an empty result. The
// log may be read while the sender still writes it: a half-written success line does not match and
// is counted by the next poll.
SenderLog ReadLog(const std::string& log)
{
    SenderLog result;
    std::ifstream in(log);
    std::string line, current;
    while (std::getline(in, line)) {
        // These informational lines are in the log because StartSender passes -v. The path follows
        // the prefix exactly as it was given on the command line, so it can serve as a lookup key
        // later.
        const std::string sending = "I: Sending file: ";
        if (line.rfind(sending, 0) == 0) {
            current = line.substr(sending.size());
            result.inFlight = current;
        } else if (line.rfind("I: Received Store Response (Success)", 0) == 0 && !current.empty()) {
            result.succeeded.insert(current);
            result.inFlight.clear();
            // With no current file, a further success line is ignored until another file is
            // announced.
            current.clear();
        }
    }
    return result;
}

int CountSuccesses(const std::string& log) { return static_cast<int>(ReadLog(log).succeeded.size()); }

// Runs the senders at once; the seconds to the end of the last one, or -1.
double RunSenders(const std::string& storescu, int port, const std::vector<std::vector<std::string>>& files,
                  const std::string& logFolder, int killSender)
{
    // Taken before the first process starts, so process start and association setup count for both
    // receivers alike.
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int s = 0; s < kSenders; ++s)
        pids.push_back(StartSender(storescu, port, s, files[static_cast<std::size_t>(s)],
                                   logFolder + "/sender" + std::to_string(s) + ".log"));
    for (pid_t pid : pids)
        if (pid < 0) return -1;
    bool allOk = true;
    if (killSender >= 0) {
        const std::string log = logFolder + "/sender" + std::to_string(killSender) + ".log";
        // Ends the polling if the receiver stalls. The sender is then killed anyway, and main's
        // check on the number of its responses reports the shortfall.
        const auto limit = start + std::chrono::minutes(5);
        while (CountSuccesses(log) < kKillAfter && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // SIGKILL cannot be caught, so the sender has no chance to release or abort its
        // association; the receiver just sees the connection close. The pid is still valid even if
        // the sender has already ended, since it is reaped only below.
        kill(pids[static_cast<std::size_t>(killSender)], SIGKILL);
    }
    // Waiting in index order still measures the last sender's end, because the loop cannot finish
    // before all of them have. The killed sender is reaped here too, but its exit code is not held
    // against the run.
    for (int s = 0; s < kSenders; ++s) {
        const int code = Wait(pids[static_cast<std::size_t>(s)]);
        if (s != killSender && code != 0) {
            allOk = false;
            // The sender's last lines say why.
            std::ifstream in(logFolder + "/sender" + std::to_string(s) + ".log");
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            std::printf("sender %d ended with %d:\n", s, code);
            // Starts four lines before the end: 10 lines start at index 6. The size test keeps the
            // unsigned subtraction from wrapping when the log is shorter.
            for (std::size_t i = lines.size() > 4 ? lines.size() - 4 : 0; i < lines.size(); ++i)
                std::printf("    %s\n", lines[i].c_str());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return allOk ? seconds : -1;
}

// An unreadable file or a missing UID gives an empty string, which cannot equal the file's name
// and so fails the name check in main.
std::string UidOfFile(const std::string& path)
{
    DcmFileFormat file;
    OFString uid;
    if (file.loadFile(path.c_str()).good()) file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    return uid.c_str();
}

// The stored object is complete: its pixels are the generated ones.
bool Complete(const std::string& path, int sender, int image)
{
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad()) return false;
    // Points into the dataset owned by file, so it is valid only while file lives. The count must
    // be exactly 65536 before the loop may index it.
    const Uint16* words = nullptr;
    unsigned long count = 0;
    if (file.getDataset()->findAndGetUint16Array(DCM_PixelData, words, &count).bad() || count != kSize * kSize)
        return false;
    for (unsigned p = 0; p < kSize * kSize; ++p)
        if (words[p] != Sample(sender, image, p)) return false;
    return true;
}

// Returns its argument so that callers can write ok = Check(...) && ok. With the call on the left
// it runs and prints its line even when an earlier check has failed.
bool Check(bool ok, const std::string& what)
{
    std::printf("  %-70s %s\n", what.c_str(), ok ? "yes" : "NO");
    return ok;
}

} // namespace

int main()
{
    const std::string storescu = peertest::FindTool("storescu");
    const std::string storescp = peertest::FindTool("storescp");
    if (storescu.empty() || storescp.empty()) {
        std::printf("scp_load_bench: storescu or storescp (Debian package dcmtk) is missing; skipped\n");
        return 0;
    }
    // DCMTK looks up the value representation of tags in the dictionary, so it is loaded before
    // WriteImages builds a dataset.
    EnsureDefaultDcmDictionaryLoaded();
    DcmtkQuiet();
    peertest::TempFolder folder;
    const std::string root = folder.Path;
    std::printf("scp_load_bench: %d senders x %d images of %u x %u 16-bit on loopback\n", kSenders, kImages, kSize,
                kSize);
    std::fflush(stdout);

    // All files are written before any timing starts: 2000 images with 131072 bytes of pixels
    // each, about 262 MB. Inside main the name kill means this list; the signal call is in
    // RunSenders.
    std::vector<std::vector<std::string>> load(kSenders), kill(kSenders);
    for (int s = 0; s < kSenders; ++s) {
        load[static_cast<std::size_t>(s)] = WriteImages(root + "/load/s" + std::to_string(s), 1, s);
        kill[static_cast<std::size_t>(s)] = WriteImages(root + "/kill/s" + std::to_string(s), 3, s);
    }
    bool ok = true;
    int exitCode = 0;

    // 1. The program's SCP.
    TDcmNetSettings config;
    config.AETitle = "QLSCP";
    config.TimeoutSeconds = 30;
    config.StorageScpAddress = "127.0.0.1";
    config.StorageScpFolder = root + "/in_program";
    config.StorageScpPort = peertest::FreePort();
    fs::create_directories(config.StorageScpFolder);
    fs::create_directories(root + "/logs1");
    double ours = -1;
    {
        // The scope ends this SCP before the folder is counted and before storescp runs, so the
        // two receivers never compete for the machine.
        TDcmtkStorageScp scp(config);
        std::string details;
        if (!scp.Start(details)) {
            std::printf("the SCP did not start: %s\n", details.c_str());
            return 1;
        }
        ours = RunSenders(storescu, config.StorageScpPort, load, root + "/logs1", -1);
        scp.Stop();
    }
    // Counts every directory entry whatever its name, so a leftover file beside the 1000 images
    // fails the check as well as a missing one.
    const auto stored = std::distance(fs::directory_iterator(config.StorageScpFolder), fs::directory_iterator());

    // 2. DCMTK's storescp on the same load.
    const int dcmtkPort = peertest::FreePort();
    fs::create_directories(root + "/in_storescp");
    fs::create_directories(root + "/logs2");
    double reference = -1;
    {
        peertest::PeerProcess peer;
        // Senders start only once the port answers. If the peer does not come up, reference stays
        // -1 and the table shows a failed row.
        if (peer.Start({storescp, "-aet", "QLSCP", "-od", root + "/in_storescp", std::to_string(dcmtkPort)}, root) &&
            peer.WaitForPort(dcmtkPort))
            reference = RunSenders(storescu, dcmtkPort, load, root + "/logs2", -1);
        peer.Stop();
    }
    std::printf("\n| receiver | images | seconds | images per second |\n|---|---|---|---|\n");
    if (ours > 0)
        std::printf("| program's storage SCP | %d | %.2f | %.0f |\n", kSenders * kImages, ours, kSenders * kImages / ours);
    else
        std::printf("| program's storage SCP | failed | | |\n");
    if (reference > 0)
        std::printf("| DCMTK storescp | %d | %.2f | %.0f |\n\n", kSenders * kImages, reference,
                    kSenders * kImages / reference);
    else
        std::printf("| DCMTK storescp | failed | | |\n\n");
    ok = Check(ours > 0 && stored == kSenders * kImages, "every image of the full load is stored by the program's SCP") && ok;

    // 3. One sender killed in the middle of its association.
    TDcmNetSettings killConfig = config;
    // Gets its own folder, so that the directory checks below see only objects of the kill phase.
    killConfig.StorageScpFolder = root + "/in_kill";
    killConfig.StorageScpPort = peertest::FreePort();
    fs::create_directories(killConfig.StorageScpFolder);
    fs::create_directories(root + "/logs3");
    // Stays running through all the checks below, because the last one sends another image to this
    // same instance.
    TDcmtkStorageScp scp(killConfig);
    std::string details;
    if (!scp.Start(details)) {
        std::printf("the SCP did not start: %s\n", details.c_str());
        return 1;
    }
    const double killed = RunSenders(storescu, killConfig.StorageScpPort, kill, root + "/logs3", kKilledSender);
    ok = Check(killed > 0, "the senders that were not killed ended without error") && ok;

    // The keys are the paths handed to storescu, which are also the paths ReadLog returns.
    std::map<std::string, std::pair<int, int>> expected;  // file sent -> sender, image
    for (int s = 0; s < kSenders; ++s)
        for (int i = 0; i < kImages; ++i)
            expected[kill[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)]] = {s, i};
    std::set<std::string> succeededUids;
    std::string inFlightUid;
    for (int s = 0; s < kSenders; ++s) {
        const SenderLog log = ReadLog(root + "/logs3/sender" + std::to_string(s) + ".log");
        for (const std::string& file : log.succeeded) {
            const auto [sender, image] = expected[file];
            succeededUids.insert(Uid(3, sender, image));
        }
        // Only the killed sender may have an unanswered image on disk: the SCP can have stored it
        // before the sender read the response.
        if (s == kKilledSender && !log.inFlight.empty()) {
            const auto [sender, image] = expected[log.inFlight];
            inFlightUid = Uid(3, sender, image);
        }
    }
    std::set<std::string> onDisk;
    bool onlyFinalNames = true;
    bool allComplete = true;
    bool namesMatch = true;
    for (const auto& entry : fs::directory_iterator(killConfig.StorageScpFolder)) {
        const std::string name = entry.path().filename().string();
        // Names that are hidden or lack the final extension are noted and skipped, which also
        // keeps them away from the number parsing below.
        if (entry.path().extension() != ".dcm" || name[0] == '.') {
            onlyFinalNames = false;
            continue;
        }
        // Only the last extension is removed, so the dots inside the UID survive.
        const std::string uid = entry.path().stem().string();
        onDisk.insert(uid);
        namesMatch = UidOfFile(entry.path().string()) == uid && namesMatch;
        // sender and image from the UID's last two components
        const std::size_t last = uid.rfind('.');
        // For a UID ending in ".3.2.17", last is the dot before 17 and before is the dot before 2,
        // giving sender 2 and image 16.
        const std::size_t before = uid.rfind('.', last - 1);
        const int sender = std::stoi(uid.substr(before + 1, last - before - 1));
        const int image = std::stoi(uid.substr(last + 1)) - 1;
        allComplete = Complete(entry.path().string(), sender, image) && allComplete;
    }
    bool everySuccessStored = true;
    for (const std::string& uid : succeededUids) everySuccessStored = onDisk.count(uid) == 1 && everySuccessStored;
    int extra = 0;
    for (const std::string& uid : onDisk)
        if (!succeededUids.count(uid) && uid != inFlightUid) ++extra;
    const std::size_t killedSent = ReadLog(root + "/logs3/sender" + std::to_string(kKilledSender) + ".log").succeeded.size();
    std::printf("killed sender: %zu success responses before the kill; stored %zu objects of %zu success responses\n",
                killedSent, onDisk.size(), succeededUids.size());
    // Holds for 100 to 249 responses. At 250 the sender had finished its list before the signal
    // arrived, and the run would prove nothing about a broken association.
    ok = Check(killedSent >= static_cast<std::size_t>(kKillAfter) && killedSent < static_cast<std::size_t>(kImages),
               "the killed sender was cut off in the middle of its association") && ok;
    ok = Check(everySuccessStored, "every image with a success response is on disk") && ok;
    ok = Check(allComplete, "every stored object is complete (all its pixels as sent)") && ok;
    ok = Check(namesMatch, "every file is named after the SOP Instance UID it holds") && ok;
    ok = Check(onlyFinalNames, "no temporary or partial file is left in the folder") && ok;
    ok = Check(extra == 0, "nothing else is stored (at most the killed sender's unanswered image)") && ok;

    // The SCP still serves.
    const std::vector<std::string> one = WriteImages(root + "/after", 4, 0);
    // The 9 only goes into the calling AE title; the image is number 0 of sender 0 under phase 4,
    // a UID not sent before.
    const pid_t after = StartSender(storescu, killConfig.StorageScpPort, 9, {one.front()}, root + "/logs3/after.log");
    // The pid test comes first because waitpid with -1 would wait for any child instead of
    // reporting the failed start.
    const bool served = after > 0 && Wait(after) == 0 && fs::exists(killConfig.StorageScpFolder + "/" + Uid(4, 0, 0) + ".dcm");
    ok = Check(served && scp.IsRunning(), "the SCP keeps serving a new sender afterwards") && ok;
    scp.Stop();
    if (!ok) exitCode = 1;
    std::printf("\nscp_load_bench: %s\n", ok ? "all checks hold" : "SOME CHECKS FAILED");
    return exitCode;
}
