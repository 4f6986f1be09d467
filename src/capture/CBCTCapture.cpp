/*
 * Runs an exam as a small state machine in FCurrentState, where 0 is idle and 4 is a start that
 * was asked for. Commands go out as numbered messages, put into the mailbox and passed to the link
 * by id. Answers come back later as reports to CommMessageHandler, which moves the state, tracks
 * an image waiting in the unit and updates the form. Starting a capture therefore only queues a
 * request, and a refusal arrives with a later status report. The link uses the mailbox and calls
 * back into this object, so it has to end before either of them goes.
 */
#include "capture/CBCTCapture.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "coretal/MessageSink.h"
#include "image/Image.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "platform/System.h"
#include "settings/MainThreadInvoker.h"
#include "settings/Translator.h"

namespace {

// Binary megabytes: the database limit is 400 * 1048576 = 419430400 bytes. Exactly that much still
// passes, since the checks refuse only smaller values.
constexpr std::uint64_t kMB = 1024ull * 1024ull;
constexpr std::uint64_t kDatabaseMinimum = 400 * kMB;
constexpr std::uint64_t kDriverMinimum = 3500 * kMB;

// A new kind has to be entered here, in ActiveDeviceLog and in the constructor's SupportedKinds.
// Null means the kind is unknown.
const char* UnitName(int kind)
{
    switch (kind) {
    case 22: return "QUENTAR 3D";
    case 23: return "VQ300";
    case 24: return "VQ30";
    case 26: return "Morrant 3D";
    case 27: return "QUENTAR 3Dx";
    case 28: return "Pan Trova plus";
    default: return nullptr;
    }
}

// Replaces the "%s" of a translated text with a value.
std::string WithValue(const char* text, const std::string& value)
{
    std::string out = Translate(text);
    // Only the first "%s" is replaced. A translation without one is returned unchanged, so the
    // value does not appear.
    if (const std::size_t at = out.find("%s"); at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

// Ignores letter case but not other differences, so "{AB}" equals "{ab}" but not "AB". The sizes
// are compared first because std::equal reads as many characters from b as a has. The casts keep
// negative char values away from tolower, where they are undefined.
bool SameGuid(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Serves as the check of a reported kind too: on null, CommMessageHandler leaves ActiveKind as it
// was.
const char* ActiveDeviceLog(int kind)
{
    switch (kind) {
    case 23: return "Active device is VQ300";
    case 24: return "Active device is VQ30";
    case 26: return "Active device is MORRANT3D";
    case 28: return "Active device is Pan Trova plus";
    case 27: return "Active device is QUENTAR3Dx";
    case 22: return "Active device is QUENTAR3D";
    default: return nullptr;
    }
}

}  // namespace

TRQCBCTCapture::TRQCBCTCapture(TRQCBCTSettings settings, std::unique_ptr<ICBCTCaptureForm> form,
                               IRQMainThreadInvoker* invoker)
    : Mailbox(std::make_unique<TRQMailBox<TRQCBCTCommMessage>>()), Form(std::move(form)),
      Settings(std::move(settings))
{
    ComponentName = "TRQCBCTCapture";
    SupportedKinds = {22, 23, 24, 26, 27, 28};
    OnQueryFreeSpace = [](const std::string& path, std::uint64_t& freeBytes) {
        std::error_code ec;
        // The error_code overload reports a missing folder or drive through ec instead of
        // throwing, and the callers turn false into a message.
        const std::filesystem::space_info info = std::filesystem::space(path, ec);
        if (ec) {
            return false;
        }
        freeBytes = info.available;
        return true;
    };
    if (Settings.LaunchDriver) {
        // The driver's device stays disabled until the driver enabled it.
        DeviceEnabled = false;
        // The result is not needed here. When the start fails, DriverProcess stays -1 and no
        // enable request is sent on connecting.
        StartDriver();
    }
    // Reports may reach this object as soon as the link exists, so it is created after the
    // mailbox, the form and the device flag are set up.
    Link = std::make_unique<TRQCBCTImageCaptureCommunication>(
        Settings.Address, Settings.Port, *Mailbox, invoker ? *invoker : GetMainThreadInvoker(),
        [this](const TRQCBCTReport& report) { CommMessageHandler(report); }, Settings.TimeoutMs);
    Initialized = true;
    Log("OK.", "Initialize");
}

// Takes things down in the order of their use: the exam is closed while the link can still carry
// messages, then the link ends, then the driver it talked to, and last the mailbox and the form.
TRQCBCTCapture::~TRQCBCTCapture()
{
    const std::string op = "~TRQCBCTCapture";
    Link->SetStopRequested(true);
    Link->SetActive(false);
    Log("Finalizing CBCTCapture...", op);
    try {
        Finalize();
    } catch (const eMailBoxFull&) {
        Log("Mailbox full.", op);
        FCurrentState = 0;
        Initialized = false;
    }
    Log("Ending CBCTCapture thread...", op);
    try {
        SendCommMessage(9, true, "");
    } catch (const eMailBoxFull&) {
    }
    // The link ends within its time-out once the stop is asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Link->GetTimeoutMs() + 500);
    while (Link->IsRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Link->Join();
    Link.reset();
    // Only a driver that StartDriver launched has a positive process id here; one started
    // elsewhere is left running.
    if (DriverProcess > 0) {
        platform::System::CloseProcess(DriverProcess, 2000);
        DriverProcess = -1;
    }
    Log("Releasing CBCTCapture resources...", op);
    Mailbox.reset();
    Form.reset();
    Log("CBCTCapture's destructor ended.", op);
}

// Drops a text equal to the one logged just before, whatever its operation. A unit that repeats
// the same status fills one line, while A, B, A gives three.
void TRQCBCTCapture::Log(const std::string& text, const std::string& operation)
{
    if (text == LastLogText) {
        return;
    }
    TRQError record(text, 3, "TRQCBCTCapture", operation, "", true);
    ReportError(record);
    LastLogText = text;
}

void TRQCBCTCapture::ReportFailure(const std::string& text, const std::string& operation, const std::string& details)
{
    TRQError record(text, 2, "TRQCBCTCapture", operation, details, false);
    ReportError(record);
}

bool TRQCBCTCapture::StartDriver()
{
    if (Settings.DriverProgram.empty()) {
        ReportFailure(Translate("No Cone Beam 3D driver path set"), "StartDriver");
        return false;
    }
    // The program's path is the first argument, followed by the configured ones in their order.
    std::vector<std::string> argv{Settings.DriverProgram};
    argv.insert(argv.end(), Settings.DriverArguments.begin(), Settings.DriverArguments.end());
    const int pid = platform::System::Spawn(argv, std::string());
    if (pid <= 0) {
        ReportFailure(Translate("Cone Beam 3D driver couldn't be started"), "StartDriver", Settings.DriverProgram);
        return false;
    }
    // Kept for two later uses: the Connected report asks for the device to be enabled only when
    // this is positive, and the destructor closes the process.
    DriverProcess = pid;
    return true;
}

// True means only that the request was queued. DeviceEnabled changes when the EnableResult report
// arrives.
bool TRQCBCTCapture::EnableDevice()
{
    return SendCommMessage(cbct::kMessageEnableDevice, false, "");
}

std::string TRQCBCTCapture::GetDeviceInformation() const
{
    // Matched by index with the texts of a DeviceInfo report, so the order of the labels must
    // follow the order of those texts.
    const char* const labels[cbct::kDeviceInfoTexts] = {"QX7 version:", "Product version:", "Device serial number:",
                                                        "Device description:", "Device status:"};
    std::string text;
    for (std::size_t i = 0; i < cbct::kDeviceInfoTexts; ++i) {
        if (i != 0) {
            text += "\n";
        }
        text += Translate(labels[i]) + " " + DeviceTexts[i];
    }
    if (LoginPrevented) {
        text += Translate(" No Login");
    }
    return text;
}

void TRQCBCTCapture::ShowMessage(const std::string& text)
{
    const std::string translated = Translate(text);
    // A handler that is set replaces the program's own warning, so the user sees the text once.
    if (OnShowMessage) {
        OnShowMessage(translated);
    } else {
        ShowUserMessage(eUserMessageKind::Warning, translated);
    }
}

void TRQCBCTCapture::SetFormState(int state)
{
    if (Form) {
        Form->SetState(state);
    }
}

// Builds a message with a fixed 1 in byte 0 and the number in byte 2, stores it in the mailbox and
// passes its id to the link. With wait the link's answer is returned; without it, true means only
// that the message was posted. An id of 0 means that it was not stored.
bool TRQCBCTCapture::SendCommMessage(std::uint8_t number, bool wait, const std::string& text)
{
    TRQCBCTCommMessage message;
    message.Payload[0] = 1;
    message.Payload[2] = number;
    if (number == 7) {
        // Only message 7 carries text. It is cut to 1024 bytes, so with its closing zero it takes
        // up to 1025 bytes from byte 3 on.
        const std::string cut = text.substr(0, std::min<std::size_t>(text.size(), 1024));
        std::memcpy(message.Payload + 3, cut.c_str(), cut.size() + 1);
    }
    if (!Mailbox) {
        return false;
    }
    const std::uint16_t id = Mailbox->Put(message);
    if (id == 0) {
        return false;
    }
    // Without a link the message is only stored, and that counts as success.
    if (!Link) {
        return true;
    }
    if (wait) {
        return Link->SendMessage(id);
    }
    Link->PostMessage(id);
    return true;
}

// Closes a running exam much as EndExam does, but also sends message 8 and does not call
// OnCaptureStatusChanged. When idle, or on a second call, it sends nothing. Clearing Initialized
// makes every kind unavailable.
bool TRQCBCTCapture::Finalize()
{
    if (FCurrentState != 0) {
        // In these states the exam is under way and is cancelled before it is closed; in others,
        // such as 4, closing alone is sent.
        if (FCurrentState == 7 || FCurrentState == 8 || FCurrentState == 10 || FCurrentState == 11) {
            SendCommMessage(2, false, "");
        }
        SendCommMessage(4, true, "");
        SetFormState(0);
        SendCommMessage(8, true, "");
        Log("OK.", "Finalize");
        FCurrentState = 0;
    }
    Initialized = false;
    return true;
}

// For an unsupported kind the name is emptied, so the caller never keeps an old one.
bool TRQCBCTCapture::GetDeviceName(int kind, std::string& name) const
{
    const char* unit = IsSupported(kind) ? UnitName(kind) : nullptr;
    name = unit ? unit : "";
    return unit != nullptr;
}

bool TRQCBCTCapture::IsDeviceKindAvailable(int kind) const
{
    // Until the unit has named its kind, ActiveKind is 0 and each supported kind is offered. After
    // a report of 24 only 24 remains.
    return IsSupported(kind) && Initialized && Connected && DeviceEnabled && (ActiveKind == 0 || ActiveKind == kind);
}

// Goes through all refusals first, from settings and disk space to connection, state and waiting
// image, and sends the request only when none applies. True means that the request is on its way,
// not that the unit accepted it.
bool TRQCBCTCapture::DoStartCapture(int kind)
{
    if (Settings.Address.empty()) {
        ShowMessage("Cannot start Cone Beam 3D capture because there is no valid IP address defined. Check IP "
                    "address in Cone Beam 3D settings.");
        return false;
    }
    std::uint64_t freeBytes = 0;
    if (!Settings.DatabasePath.empty()) {
        if (!OnQueryFreeSpace(Settings.DatabasePath, freeBytes)) {
            ShowMessage("Cannot start Cone Beam 3D capture because checking for free disk space failed. Check "
                        "correct driverpath xml value.");
            return false;
        }
        if (freeBytes < kDatabaseMinimum) {
            ShowMessage("Cannot start Cone Beam 3D capture because there is not enough space available on database. "
                        "A minimum of 400MB of free space is required.");
            return false;
        }
    }
    if (!Settings.DriverPath.empty()) {
        if (!OnQueryFreeSpace(Settings.DriverPath, freeBytes)) {
            ShowMessage("Cannot start Cone Beam 3D capture because checking for free disk space failed. Check "
                        "correct driverpath xml value.");
            return false;
        }
        if (freeBytes < kDriverMinimum) {
            ShowMessage("Cannot start Cone Beam 3D capture because there is not enough space available on driver's "
                        "path. A minimum of 3500MB of free space is required.");
            return false;
        }
    }
    if (!Connected) {
        ShowMessage("Cannot start capture because there is no connection between the driver and Cone Beam 3D unit.");
        return false;
    }
    if (FCurrentState != 0) {
        ShowMessage(Translate("Cannot start Cone Beam 3D capture from current state:") + " " +
                    std::to_string(FCurrentState));
        return false;
    }
    if (!PendingImageAllowsStart()) {
        return false;
    }
    // Used for the image later if the unit has not named its own kind by then.
    CaptureKind = kind;
    // "Smith" and "Ann" give "Smith, Ann"; without a first name there is no comma.
    const std::string patient = PatientName.LastName + (PatientName.FirstName.empty() ? "" : ", " + PatientName.FirstName);
    if (!SendCommMessage(7, false, cbct::PatientText(PatientGuid, patient))) {
        return false;
    }
    // State 4 lets ProcessStateMessage read an error code in a coming status as a refused start.
    FCurrentState = 4;
    // Must be cleared for each exam, or an image of the last one would hide in the log that the
    // unit stopped this one.
    ImageOfExam = false;
    SetFormState(4);
    Log(FImageOnDriver ? "Recovery exam capture started" : "Normal exam capture started", "DoStartCapture");
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
    return true;
}

bool TRQCBCTCapture::PendingImageAllowsStart()
{
    // An image whose patient GUID is unknown blocks nothing. The database is asked only when a
    // known GUID differs from the current patient's.
    if (!FImageOnDriver || PendingPatientGuid.empty() || SameGuid(PendingPatientGuid, PatientGuid)) {
        return true;
    }
    if (PatientExists(PendingPatientGuid)) {
        ShowMessage(WithValue("There is an image pending in the device for patient \"%s\". Please open correct patient "
                              "before starting capture.",
                              PendingPatientName));
        return false;
    }
    const std::string question = Translate("There is an image pending in the device for a patient who no longer "
                                           "exists in the database. Do you want to capture the image for the current "
                                           "patient?");
    if (!AskQuestion(question, false)) {
        return false;
    }
    FPatientIDChanged = true;
    return true;
}

bool TRQCBCTCapture::DoEndCapture(int)
{
    // Stopping while idle is no error: nothing is sent and the call still succeeds.
    if (FCurrentState != 0) {
        EndExam("Capture ended, because it was stopped by user through RQ: ");
    }
    return true;
}

// Goes idle on this side even when sending returns false, so a silent unit cannot hold the exam
// open. Listeners are called last and find the state already at 0.
void TRQCBCTCapture::EndExam(const std::string& logPrefix)
{
    if (FCurrentState == 7 || FCurrentState == 8 || FCurrentState == 10 || FCurrentState == 11) {
        SendCommMessage(2, false, "");
    }
    SendCommMessage(4, true, "");
    SetFormState(0);
    if (!logPrefix.empty()) {
        // Logged before the state is cleared, so the line ends with the state the exam was in, for
        // example 7.
        Log(logPrefix + std::to_string(FCurrentState), "ProcessStateMessage");
    }
    FCurrentState = 0;
    if (OnCaptureStatusChanged) {
        OnCaptureStatusChanged(this);
    }
}

// Returns the untranslated text: the caller logs it as it is, and ShowMessage translates it for
// the user.
std::string TRQCBCTCapture::ExamFreeSpaceProblem()
{
    std::uint64_t freeBytes = 0;
    if (!Settings.DatabasePath.empty()) {
        if (!OnQueryFreeSpace(Settings.DatabasePath, freeBytes)) {
            return "Cannot continue Cone Beam 3D exam because checking for free disk space on database failed.";
        }
        if (freeBytes < kDatabaseMinimum) {
            return "Cannot continue Cone Beam 3D exam because available space on database has exhausted. A minimum "
                   "of 400MB of free space is required.";
        }
    }
    if (!Settings.DriverPath.empty()) {
        if (!OnQueryFreeSpace(Settings.DriverPath, freeBytes)) {
            return "Cannot continue Cone Beam 3D exam because checking for free disk space on driver path failed. "
                   "Check correct driverpath xml value.";
        }
        if (freeBytes < kDriverMinimum) {
            return "Cannot continue Cone Beam 3D exam because available disk space in driver's path has exhausted. A "
                   "minimum of 3500MB of free space is required.";
        }
    }
    return std::string();
}

// The fields come in the order in which CommMessageHandler logs them; status (0), image state (2),
// exam state (5) and error code (6) are used here. While an exam runs, each status also repeats
// the disk check.
void TRQCBCTCapture::ProcessStateMessage(const int* fields)
{
    const std::string op = "ProcessStateMessage";
    const int errorCode = fields[6];
    if (FCurrentState == 4 && errorCode != 0) {
        // The unit refused the exam it was asked to start.
        switch (errorCode) {
        case cbct::kErrorDriverNotInitialized:
            ShowMessage("Cannot start capture because the application could not initialize the driver.");
            break;
        case cbct::kErrorLoginPrevented:
            LoginPrevented = true;
            ShowMessage("Cannot start capture because the login was prevented by the Cone Beam 3D unit.");
            break;
        case cbct::kErrorDriverBusy:
            ShowMessage("Cannot start capture because the driver is processing the earlier image.");
            break;
        // Other codes show the user no message, but the exam still ends and the log records it.
        default:
            break;
        }
        EndExam("Capture ended, because starting capture failed: ");
        return;
    }
    if (FCurrentState != 0) {
        // The exam's data must fit on the disks while it runs.
        const std::string problem = ExamFreeSpaceProblem();
        if (!problem.empty()) {
            Log(problem, op);
            ShowMessage(problem);
            EndExam("");
            return;
        }
        // Status 8: the user cancelled on the unit; the next other status
        // confirms it.
        if (fields[0] == 8 && LastStatus != 8 && CancelFromState == 0) {
            CancelFromState = FCurrentState;
            Log("User invoked cancel between states", op);
        } else if (fields[0] != 8 && CancelFromState != 0) {
            Log("cancel was confirmed between states \"" + std::to_string(CancelFromState) + "\" and \"" +
                    std::to_string(fields[5]) + "\"",
                op);
            CancelFromState = 0;
        }
        // A reported exam state of 0 is ignored, so a status cannot make a running exam idle. That
        // is left to the close action, a disconnect, a reset or EndExam.
        if (fields[5] > 0) {
            FCurrentState = static_cast<std::uint16_t>(fields[5]);
        }
    } else if (fields[2] != 0 && !FImageOnDriver) {
        // Shown only when the image is new, which is why FImageOnDriver is updated after this
        // test. The next equal status stays silent.
        ShowMessage("There is an image pending in the Cone Beam 3D unit. Start Cone Beam 3D capture to retrieve it.");
    }
    FImageOnDriver = fields[2] != 0;
    // Without an image the old patient must be forgotten, so that later questions do not name him.
    if (!FImageOnDriver) {
        PendingPatientName.clear();
        PendingPatientGuid.clear();
    }
    if (errorCode == cbct::kErrorLoginPrevented) {
        LoginPrevented = true;
    }
    LastStatus = fields[0];
    // The unit's status numbers serve directly as form states, so status 8 shows "Canceling".
    SetFormState(fields[0]);
}

bool TRQCBCTCapture::QueryCloseApplication()
{
    if (!FImageOnDriver) {
        return true;
    }
    const std::string question =
        PendingPatientName.empty()
            ? Translate("There is an image for an unknown patient in the Cone Beam 3D unit. The image should be "
                        "retrieved before closing the application. Are you sure you want to close the application "
                        "without retriving the image?")
            : WithValue("There is an image for patient \"%s\" in the Cone Beam 3D unit. The image should be retrieved "
                        "before closing the application. Are you sure you want to close the application without "
                        "retriving the image?",
                        PendingPatientName);
    return AskQuestion(question, true);
}

// The patient passed in plays no part: a waiting image of whichever patient brings up the
// question.
bool TRQCBCTCapture::QueryClosePatient(const CSafePtr<CPatient>&)
{
    if (!FImageOnDriver) {
        return true;
    }
    const std::string question = Translate("The captured image should be retrieved from Cone Beam 3D unit first. Are "
                                           "you sure you want close the patient?");
    return AskQuestion(question, true);
}

void TRQCBCTCapture::ResetInternalState()
{
    // Logs the values before they are cleared. The reset concerns this side only and sends nothing
    // to the unit.
    Log("The following values were reset: FImageOnDriver " + std::string(FImageOnDriver ? "1" : "0") +
            " FPatientIDChanged " + (FPatientIDChanged ? "1" : "0") + " FCurrentState:" +
            std::to_string(FCurrentState) + " FPrevAllowPatientCloseCheckID:" +
            (FPrevAllowPatientCloseCheckID.empty() ? "NONE" : FPrevAllowPatientCloseCheckID),
        "ResetInternalState");
    FImageOnDriver = false;
    FPatientIDChanged = false;
    FPrevAllowPatientCloseCheckID.clear();
    PendingPatientName.clear();
    PendingPatientGuid.clear();
    CancelFromState = 0;
    FCurrentState = 0;
    SetFormState(0);
}

void TRQCBCTCapture::ProcessPendingImage(const std::string& patientName, const std::string& patientGuid)
{
    // Read before the flag is set, so that an image already announced, here or by a status report,
    // is not announced again. Name and GUID are still brought up to date.
    const bool known = FImageOnDriver;
    FImageOnDriver = true;
    PendingPatientName = patientName;
    PendingPatientGuid = patientGuid;
    if (FCurrentState != 0 || known) {
        return;
    }
    if (patientName.empty()) {
        ShowMessage("There is an image for an unknown patient in the Cone Beam 3D unit. Start Cone Beam 3D capture to "
                    "retrieve it.");
        return;
    }
    ShowMessage(WithValue("There is an image for patient \"%s\" in the Cone Beam 3D unit. Start Cone Beam 3D capture "
                          "to retrieve it.",
                          patientName));
}

void TRQCBCTCapture::ProcessActionMessage(int action)
{
    const std::string op = "ProcessActionMessage";
    if (action == cbct::kActionExamStartProcessed) {
        Log("Received ExamStartProcessed", op);
        SetFormState(1);
    } else if (action == cbct::kActionExamCloseProcessed) {
        Log("Received ExamCloseProcessed", op);
        // After EndExam the state is already 0, so the unit's late answer to the close does not
        // notify the listeners a second time.
        if (FCurrentState != 0) {
            if (!ImageOfExam) {
                // Closed before it gave an image: the unit stopped it.
                Log("Capture ended, because it was stopped from the unit: " + std::to_string(FCurrentState),
                    "ProcessStateMessage");
            }
            FCurrentState = 0;
            CancelFromState = 0;
            SetFormState(0);
            if (OnCaptureStatusChanged) {
                OnCaptureStatusChanged(this);
            }
        }
    } else if (action == cbct::kActionResetInternalState) {
        Log("Received ResetInternalState, resetting CBCT state", op);
        ResetInternalState();
    }
}

void TRQCBCTCapture::CommMessageHandler(const TRQCBCTReport& report)
{
    const std::string op = "CommMessageHandler";
    switch (report.Kind) {
    case TRQCBCTReport::Connected:
        Connected = true;
        // Only a driver started from here comes up disabled and needs this request.
        if (Settings.LaunchDriver && DriverProcess > 0) {
            EnableDevice();
        }
        break;
    case TRQCBCTReport::EnableResult:
        // A value of 0 means success; otherwise the text holds the reason.
        DeviceEnabled = report.Value == 0;
        if (!DeviceEnabled) {
            ReportFailure(Translate("Failed to enable device: ") + report.Text, "EnableDevice");
        }
        break;
    case TRQCBCTReport::DeviceInfo:
        for (std::size_t i = 0; i < cbct::kDeviceInfoTexts; ++i) {
            DeviceTexts[i] = report.Texts[i];
        }
        // The other way round from EnableResult: here 0 means that the login is prevented.
        LoginPrevented = report.Value == 0;
        break;
    case TRQCBCTReport::ActiveDevice:
        if (const char* line = ActiveDeviceLog(report.Value)) {
            ActiveKind = report.Value;
            Log(line, op);
        } else {
            Log("Unknown message received", op);
        }
        break;
    case TRQCBCTReport::Status: {
        const int* f = report.Fields;
        Log("Status:" + std::to_string(f[0]) + " (imageactionrequest:" + std::to_string(f[1]) +
                ", imagestate:" + std::to_string(f[2]) + ", imagetype:" + std::to_string(f[3]) +
                ", imageprocessingtime:" + std::to_string(f[4]) + ", examstate:" + std::to_string(f[5]) +
                ", errorcode:" + std::to_string(f[6]) + ")",
            op);
        ProcessStateMessage(f);
        break;
    }
    case TRQCBCTReport::Download:
        Log("Download progress: " + std::to_string(report.Value), op);
        break;
    case TRQCBCTReport::StatusText:
        Log("Status dialog message: " + report.Text, op);
        if (Form) {
            Form->SetInfoText(report.Text);
        }
        break;
    case TRQCBCTReport::Action:
        Log("Action message: " + std::to_string(report.Value), op);
        ProcessActionMessage(report.Value);
        break;
    case TRQCBCTReport::Image: {
        CSafePtr<CImage> image = report.Picture;
        // A report without a picture changes nothing, so the waiting image stays noted.
        if (!image.Get()) {
            break;
        }
        // An image that came without information gets an empty tree, so that the modality can be
        // stored in it.
        if (!image->info.Get()) {
            image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
        }
        // One frame is a scout view, more than one a volume.
        SetImageModality(image->info, image->frameCount > 1 ? rqitCBCTVolume : rqitCBCTScout);
        // The waiting image is cleared before the picture is passed on, so a patient or
        // application closed in response brings up no question. The exam itself runs on until the
        // unit reports its close.
        FImageOnDriver = false;
        PendingPatientName.clear();
        PendingPatientGuid.clear();
        ImageOfExam = true;
        SetFormState(5);
        ImageCaptured(ActiveKind ? ActiveKind : CaptureKind, image);
        break;
    }
    case TRQCBCTReport::Malformed:
        Log("Unknown message received", op);
        break;
    case TRQCBCTReport::PendingImage:
        ProcessPendingImage(report.Text, report.PatientGuid);
        break;
    case TRQCBCTReport::Disconnected: {
        const bool capturing = FCurrentState != 0;
        // Kept from before the change, so a loss is announced once, and not when there was no
        // connection to lose.
        const bool wasConnected = Connected;
        Connected = false;
        if (capturing) {
            Log("Capture ended, unit was disconnected: " + std::to_string(FCurrentState), "ProcessStateMessage");
            Log("Capture ended, because the device was disconnected.", "ProcessStateMessage");
            // The exam ends without the messages of EndExam, since the connection they would need
            // is gone.
            FCurrentState = 0;
            SetFormState(0);
            ShowMessage("Capturing was aborted, because connection to Cone Beam 3D unit was disconnected. Check the "
                        "connection to the unit.");
            if (OnCaptureStatusChanged) {
                OnCaptureStatusChanged(this);
            }
        } else if (wasConnected && Link && Link->IsActive()) {
            ShowMessage("Cone Beam 3D unit was disconnected. Check the connection to the unit.");
        }
        break;
    }
    }
}
