/*
 * Forwards the program's requests to the reconstruction queue and turns failures into error
 * records. The requests share one path: Guarded asks IsControlAvailable for a connection, made on
 * demand, then runs the request on Queue and converts an exception into a report and a false
 * result. Error events raised by the queue itself enter through the handler set in the constructor
 * and end in the same Report and DoError.
 */
#include "volume/RecoControl.h"

#include "volume/ProcessingErrorLog.h"

// Queue is created even for an empty socketPath, so the other methods use it without a null check;
// Installed is what keeps them from connecting.
TZQMRecoControl::TZQMRecoControl(const std::string& socketPath, std::chrono::milliseconds timeout)
    : SocketPath(socketPath), Installed(!socketPath.empty()), Queue(std::make_unique<platform::RecoQueueControl>())
{
    Queue->Timeout = timeout;
    // The handler captures this, so it must not outlive this object; Queue, which holds it, is
    // owned here. Events with other names are dropped.
    Queue->OnEvent = [this](const std::string& name, const std::vector<std::string>& arguments) {
        if (name == "OnErrorOccurred")
            RecoControlErrorOccurred(arguments);
    };
}

TZQMRecoControl::~TZQMRecoControl() = default;

// A failed attempt goes to the silent log and not to OnError, so a mere state query through
// GetControlState does not call the error handler.
bool TZQMRecoControl::IsControlAvailable()
{
    if (!Installed)
        return false;
    if (Queue->IsConnected())
        return true;
    std::string problem;
    if (!Queue->Connect(SocketPath, problem)) {
        TRQError note("The reconstruction queue could not be reached.", 3, "TZQMRecoControl", "IsControlAvailable",
                      problem, true);
        LogSilentError(note);
        return false;
    }
    return true;
}

// With OnError set, the record goes to the handler alone and is not logged here.
void TZQMRecoControl::DoError(TRQError& error)
{
    if (OnError)
        OnError(this, error);
    else
        LogSilentError(error);
}

void TZQMRecoControl::Report(const std::string& function, const std::string& message, const std::string& details)
{
    TRQError error(message, 2, "TZQMRecoControl", function, details, false);
    DoError(error);
}

// An unreachable queue gives false in either case; reportMissing only adds a report under the
// caller's function name and message. An exception from the call is reported whatever
// reportMissing says.
bool TZQMRecoControl::Guarded(const std::string& function, const std::string& message, bool reportMissing,
                              const std::function<void(platform::RecoQueueControl&)>& call)
{
    if (!IsControlAvailable()) {
        if (reportMissing)
            Report(function, message, "ActiveX control doesn't exist.");
        return false;
    }
    try {
        call(*Queue);
        return true;
    } catch (...) {
        Report(function, message, "Unknown error.");
        return false;
    }
}

bool TZQMRecoControl::ApplyLanguageToControl(const std::string& language)
{
    // With reportMissing false, a language change without a queue just answers false and raises no
    // report.
    return Guarded("ApplyLanguageToControl", "Language could not be changed.", false,
                   [&](platform::RecoQueueControl& q) { q.SetLanguage(language); });
}

bool TZQMRecoControl::ShowQueueWindow()
{
    // Guarded catches an exception of the call, so the flag returns to true after a failed request
    // too.
    QueueWindowIdle = false;
    const bool result = Guarded("ShowQueueWindow", "Error occurred while trying to show task list.", true,
                                [](platform::RecoQueueControl& q) { q.ShowQueue(1); });
    QueueWindowIdle = true;
    return result;
}

bool TZQMRecoControl::HideQueueWindow()
{
    return Guarded("HideQueueWindow", "Error occurred while trying to hide task list.", true,
                   [](platform::RecoQueueControl& q) { q.ShowQueue(0); });
}

bool TZQMRecoControl::StartReconstruction(const std::string& patientGuid, const std::string& studyGuid,
                                          const std::string& projectionSeriesGuid)
{
    return Guarded("StartReconstruction", "VT reconstruction couldn't be started.", true,
                   [&](platform::RecoQueueControl& q) {
                       // All three are strings, so a mixed-up order would compile unnoticed.
                       q.StartReconstruction(projectionSeriesGuid, patientGuid, studyGuid);
                   });
}

// version is assigned only when the queue answers; otherwise it keeps the caller's value. The
// getters below work alike.
bool TZQMRecoControl::GetVersionNumberFromControl(std::string& version)
{
    return Guarded("GetVersionNumberFromControl", "Cannot get version number.", true,
                   [&](platform::RecoQueueControl& q) { version = q.GetVersionNumber(); });
}

bool TZQMRecoControl::GetDictionaryFileFromControl(std::string& file)
{
    return Guarded("GetDictionaryFileFromControl", "Dictionary filename could not be read.", true,
                   [&](platform::RecoQueueControl& q) { file = q.GetDictionaryFile(); });
}

bool TZQMRecoControl::GetLanguageFromControl(std::string& language)
{
    return Guarded("GetLanguageFromControl", "Language could not be read.", true,
                   [&](platform::RecoQueueControl& q) { language = q.GetLanguage(); });
}

bool TZQMRecoControl::GetDatabaseNameFromControl(std::string& name)
{
    return Guarded("GetDatabaseNameFromControl", "Database name could not be read.", true,
                   [&](platform::RecoQueueControl& q) { name = q.GetDatabaseName(); });
}

bool TZQMRecoControl::ApplyDictionaryFileToControl(const std::string& file)
{
    return Guarded("ApplyDictionaryFileToControl", "Dictionary name could not be changed.", true,
                   [&](platform::RecoQueueControl& q) { q.SetDictionaryFile(file); });
}

bool TZQMRecoControl::ApplyDatabaseNameToControl(const std::string& name)
{
    return Guarded("ApplyDatabaseNameToControl", "Database name could not be changed.", true,
                   [&](platform::RecoQueueControl& q) { q.SetDatabaseName(name); });
}

// True says only that the queue answered; the answer itself is in result.
bool TZQMRecoControl::Abort(int& result)
{
    return Guarded("Abort", "Dialog couldn't be closed.", true,
                   [&](platform::RecoQueueControl& q) { result = q.AbortDialog(); });
}

// Never connects by itself, so polling without a connection does nothing.
void TZQMRecoControl::ProcessEvents()
{
    if (Queue->IsConnected())
        Queue->ProcessEvents();
}

// Missing arguments are tolerated: a list holding only "17" gives the general sentence with "Error
// ID: 17", an empty list gives ID 0.
void TZQMRecoControl::RecoControlErrorOccurred(const std::vector<std::string>& arguments)
{
    const std::string id = arguments.empty() ? std::string("0") : arguments[0];
    const std::string text = arguments.size() > 1 ? arguments[1] : std::string();
    Report("RecoControlErrorOccurred", text.empty() ? "Reconstruction queue reported an error." : text,
           "Error ID: " + id);
}
