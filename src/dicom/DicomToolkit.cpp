/*
 * Binds one DICOM toolkit object for the process, translates VR and transfer-syntax codes, gathers
 * the run-time settings and sends DCMTK's log into the trace. Loads are counted: the first
 * LoadToolkitLibrary creates the object through the set factory or the DCMTK one, and the release
 * that uses up the count destroys it. Outside that span Toolkit() hands out a null object.
 * Settings run from replaceable source functions through fixed-size buffers into one stored
 * struct, which changes only when ApplyToolkitRuntimeSettings runs.
 */
#include "dicom/DicomToolkit.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofconsol.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <sstream>

#include "coretal/EditionMarker.h"
#include "coretal/Trace.h"
#include "settings/RQRegistry.h"

namespace platform {

// ---- Code tables ----

namespace {

struct TVrName {
    int code;
    const char* name;
};

// Codes 13 and 25 have no row, so ToolkitVRToName answers "UN" for them as for any unknown code.
// Both directions search this table, so one new row serves both.
constexpr TVrName kVrNames[] = {
    {0, "AE"},  {1, "AS"},  {2, "CS"},  {3, "DA"},  {4, "DS"},  {5, "DT"},  {6, "IS"},  {7, "LO"},  {8, "LT"},
    {9, "PN"},  {10, "SH"}, {11, "ST"}, {12, "TM"}, {14, "UI"}, {15, "SS"}, {16, "US"}, {17, "AT"}, {18, "SL"},
    {19, "UL"}, {20, "FL"}, {21, "FD"}, {22, "UN"}, {23, "OB"}, {24, "OW"}, {26, "SQ"},
};

}  // namespace

std::string ToolkitVRToName(int code)
{
    for (const TVrName& entry : kVrNames)
        if (entry.code == code)
            return entry.name;
    return "UN";
}

int ToolkitVRFromName(const std::string& name)
{
    std::string upper = name;
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 127 can have.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const TVrName& entry : kVrNames)
        if (upper == entry.name)
            return entry.code;
    return kToolkitVR_UN;
}

// The codes are the toolkit's own numbering, not the 0 to 25 of TDicomTransferSyntax. The UID must
// match exactly; 0 means it has no code here.
int ToolkitTransferSyntaxFromUid(const std::string& uid)
{
    if (uid == "1.2.840.10008.1.2")
        return 100;
    if (uid == "1.2.840.10008.1.2.1")
        return 101;
    if (uid == "1.2.840.10008.1.2.2")
        return 102;
    if (uid == "1.2.840.10008.1.2.5")
        return 104;
    static const std::string jpegPrefix = "1.2.840.10008.1.2.4.";
    // Demands exactly two digits after the prefix, so the arithmetic below reads only digits. An
    // ending of 50 gives 105 and 66 gives 121; 70 passes this test but is out of range and gives
    // 0.
    if (uid.size() == jpegPrefix.size() + 2 && uid.compare(0, jpegPrefix.size(), jpegPrefix) == 0 &&
        std::isdigit(static_cast<unsigned char>(uid[jpegPrefix.size()])) &&
        std::isdigit(static_cast<unsigned char>(uid[jpegPrefix.size() + 1]))) {
        int number = (uid[jpegPrefix.size()] - '0') * 10 + (uid[jpegPrefix.size() + 1] - '0');
        if (number >= 50 && number <= 66)
            return 105 + (number - 50);
    }
    return 0;
}

// ---- Loading ----

namespace {

// The factory outlives a release, so the next load uses it again. One set while a toolkit is bound
// has no effect until that toolkit is released and loaded anew.
struct TToolkitState {
    std::unique_ptr<DicomToolkit> bound;
    int loadCount = 0;
    DicomToolkitFactory factory;
};

TToolkitState& State()
{
    static TToolkitState state;
    return state;
}

NullDicomToolkit& NullToolkit()
{
    static NullDicomToolkit toolkit;
    return toolkit;
}

}  // namespace

void SetDicomToolkitFactory(DicomToolkitFactory factory) { State().factory = std::move(factory); }

bool LoadToolkitLibrary()
{
    TToolkitState& state = State();
    if (state.bound) {
        ++state.loadCount;
        return true;
    }
    std::unique_ptr<DicomToolkit> toolkit = state.factory ? state.factory() : CreateDcmtkToolkit();
    // A failed creation leaves the state untouched, so a later call tries again.
    if (!toolkit)
        return false;
    state.bound = std::move(toolkit);
    state.loadCount = 1;
    return true;
}

bool ReleaseToolkitLibrary()
{
    TToolkitState& state = State();
    --state.loadCount;
    // Two loads need two releases: the count goes from 2 to 1 and the object stays, then to 0 and
    // it is destroyed. A release without a load reaches -1 and is set back to 0, so the next load
    // still starts at 1.
    if (state.loadCount >= 1)
        return true;
    state.loadCount = 0;
    state.bound.reset();
    return true;
}

int GetToolkitLoadCount() { return State().loadCount; }

// The reference is valid only until the last release destroys the bound object; fetch it anew
// rather than keep it.
DicomToolkit& Toolkit()
{
    TToolkitState& state = State();
    return state.bound ? *state.bound : static_cast<DicomToolkit&>(NullToolkit());
}

// ---- Run-time settings ----

namespace {

DicomToolkitSettingSources& Sources()
{
    static DicomToolkitSettingSources sources = DefaultDicomToolkitSettingSources();
    return sources;
}

DicomToolkitRuntimeSettings& RuntimeSettings()
{
    static DicomToolkitRuntimeSettings settings;
    return settings;
}

// `size` carries the capacity in and, on success only, the text length without its terminator out.
// A value that does not fit is refused, not cut: a capacity of 260 takes at most 259 characters.
// An empty value or an unset source also gives false.
bool FillBuffer(char* buffer, int* size, const std::function<std::string()>& source)
{
    if (!buffer || !size || *size <= 0)
        return false;
    // Cleared before the source is asked, so a refused value leaves an empty string. FolderFile
    // and IdentityText rely on this when they ignore the result.
    std::memset(buffer, 0, static_cast<std::size_t>(*size));
    std::string value = source ? source() : std::string();
    if (value.empty() || value.size() >= static_cast<std::size_t>(*size))
        return false;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    *size = static_cast<int>(value.size());
    return true;
}

// The folder (as its filler gives it), a "\" when it is not empty and does not
// end in one, then the file name; cut to 259 characters.
std::string FolderFile(bool (*filler)(char*, int*), const char* fileName)
{
    char buffer[260];
    int size = sizeof(buffer);
    filler(buffer, &size);
    std::string text(buffer);
    if (!text.empty() && text.back() != '\\')
        text += '\\';
    // With no folder the bare file name remains; the default toolkit folder source gives an empty
    // text, so the message file is then just "mrgcom3.msg".
    text += fileName;
    if (text.size() > 259)
        text.resize(259);
    return text;
}

std::string IdentityText(bool (*filler)(char*, int*))
{
    char buffer[256];
    int size = sizeof(buffer);
    filler(buffer, &size);
    return buffer;
}

}  // namespace

DicomToolkitSettingSources DefaultDicomToolkitSettingSources()
{
    return DicomToolkitSettingSources{
        [] { return std::string(); },
        [] { return GetRQRegistry().GetLogFolder(); },
        [] { return DicomImplementationClassUid(); },
        [] { return DicomImplementationVersionName(); },
    };
}

// Replaces the whole set of sources. The stored run-time settings keep their old values until
// ApplyToolkitRuntimeSettings is called again.
void SetDicomToolkitSettingSources(const DicomToolkitSettingSources& sources) { Sources() = sources; }

std::string DicomImplementationClassUid()
{
    return IsQuentarVariant() ? "1.2.999.731.3.1.2.0" : "1.2.999.604871.42.6.0";
}

// Uses the same edition test as the class UID, so the two always describe the same edition. DICOM
// allows this name at most 16 characters.
std::string DicomImplementationVersionName() { return IsQuentarVariant() ? "QN_102" : "RQ_102"; }

bool GetToolkitFolderText(char* buffer, int* size) { return FillBuffer(buffer, size, Sources().ToolkitFolder); }

bool GetLogFolderText(char* buffer, int* size) { return FillBuffer(buffer, size, Sources().LogFolder); }

bool GetImplementationClassUidText(char* buffer, int* size)
{
    return FillBuffer(buffer, size, Sources().ImplementationClassUid);
}

bool GetImplementationVersionNameText(char* buffer, int* size)
{
    return FillBuffer(buffer, size, Sources().ImplementationVersionName);
}

void ApplyToolkitRuntimeSettings()
{
    DicomToolkitRuntimeSettings settings;
    settings.MessageFile = FolderFile(&GetToolkitFolderText, "mrgcom3.msg");
    settings.LogFile = FolderFile(&GetLogFolderText, "Merge.log");
    settings.ImplementationClassUid = IdentityText(&GetImplementationClassUidText);
    settings.ImplementationVersionName = IdentityText(&GetImplementationVersionNameText);
    RuntimeSettings() = settings;
}

const DicomToolkitRuntimeSettings& GetToolkitRuntimeSettings() { return RuntimeSettings(); }

// ---- DCMTK's log into the trace ----

namespace {

CSimpleTrace& ToolkitTrace()
{
    static CSimpleTrace trace("DICOM", "Toolkit", false);
    return trace;
}

// Hands every DCMTK log event to the trace as one line.
class TraceAppender : public dcmtk::log4cplus::Appender {
public:
    TraceAppender() { setName(DCMTK_LOG4CPLUS_TEXT("QuentarLiteTrace")); }
    // destructorImpl closes the appender through the virtual close(), so it must run here, while
    // the derived part still exists.
    ~TraceAppender() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
        CSimpleTrace& trace = ToolkitTrace();
        if (!trace.IsEnabled())
            return;
        std::string line(event.getMessage().c_str());
        trace << line << "\n";
    }
};

// OFConsole's error and output streams write through this buffer into the
// trace, one line at a time.
class TraceStreamBuffer : public std::stringbuf {
protected:
    int sync() override
    {
        std::string text = str();
        // Emptied even when the trace is off; otherwise each flush would repeat all earlier text
        // and the buffer would keep growing.
        str(std::string());
        CSimpleTrace& trace = ToolkitTrace();
        if (trace.IsEnabled() && !text.empty()) {
            if (text.back() != '\n')
                text += '\n';
            trace << text;
        }
        return 0;
    }
};

}  // namespace

// Installed once per process by the DCMTK toolkit's initialisation.
void RouteDcmtkLogToTrace()
{
    static std::once_flag once;
    std::call_once(once, [] {
        dcmtk::log4cplus::Logger root = dcmtk::log4cplus::Logger::getRoot();
        // Removes the appenders DCMTK set up before, so that events reach only the trace.
        root.removeAllAppenders();
        root.addAppender(dcmtk::log4cplus::SharedAppenderPtr(new TraceAppender()));
        // Both objects are static because ofConsole keeps the pointer to the stream after this
        // function returns. The buffer comes first, so it is destroyed after the stream that uses
        // it.
        static TraceStreamBuffer buffer;
        static std::ostream stream(&buffer);
        // Flushes after each output operation, which calls sync(); without it text would wait in
        // the buffer until somebody flushed the stream.
        stream.setf(std::ios::unitbuf);
        ofConsole.setCerr(&stream);
        ofConsole.setCout(&stream);
    });
}

}  // namespace platform
