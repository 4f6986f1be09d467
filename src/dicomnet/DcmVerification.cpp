/*
 * Runs the verification dialog's logic without any widget code and turns an exception from the
 * dialog or the echo into a plain false. Execute fills the application list, marks the form open
 * and calls ShowDialog; Verify passes host, port and mode on to Object and returns its answer.
 * Both go through SetBusy, so they share one busy flag. ReadVerificationPort turns the typed port
 * text into a number.
 */
#include "dicomnet/DcmVerification.h"

#include <cstdlib>

#include "settings/IniWrapper.h"

namespace {
TRQSizeInfo CentredPlacement(int width, int height)
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    TRQSizeInfo info;
    // On a 1920 x 1080 screen, 276 x 159 gives Left 822 and Top 460, the half pixel being cut off.
    info.Left = (screen.GetScreenWidth() - width) / 2;
    info.Top = (screen.GetScreenHeight() - height) / 2;
    info.Width = width;
    info.Height = height;
    info.Maximized = false;
    return info;
}
}  // namespace

TDcmVerification::TDcmVerification(std::unique_ptr<IDcmVerificationObject> object)
    : Object(std::move(object)), SizeInfo(CentredPlacement(276, 159))
{
}

TDcmVerification::~TDcmVerification() = default;

bool TDcmVerification::LoadSettings()
{
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = GetIniWrapper(SaveSettingsTo);
    if (!store.Get())
        return false;
    TRQSizeInfo info;
    store->ReadSizeInfo(SettingsPath, "Dialog", info, CentredPlacement(276, 159));
    SizeInfo = info;
    return true;
}

void TDcmVerification::SetSizeInfo(int left, int top, int width, int height, bool maximized)
{
    SizeInfo.Left = left;
    SizeInfo.Top = top;
    SizeInfo.Width = width;
    SizeInfo.Height = height;
    SizeInfo.Maximized = maximized;
}

void TDcmVerification::SetBusy(bool busy)
{
    // Events fire on a change only. Busy is a flag and no counter: a Verify while Execute still
    // holds it raises no second OnBusyStart, and the first SetBusy(false) ends the state for both.
    if (busy == Busy)
        return;
    Busy = busy;
    if (busy && OnBusyStart)
        OnBusyStart(this);
    if (!busy && OnBusyEnd)
        OnBusyEnd(this);
}

bool TDcmVerification::RefreshApplications()
{
    Applications.clear();
    bool result = false;
    if (OnGetApplications) {
        OnGetApplications(this, Applications);
        result = true;
    }
    if (FormOpen && OnApplicationsRefreshed)
        OnApplicationsRefreshed();
    return result;
}

bool TDcmVerification::GetApplication(int index, dcmverification::TDcmApplicationInfo& info) const
{
    if (index < 0 || index >= static_cast<int>(Applications.size())) {
        // A bad index also resets info, so no earlier entry stays in it.
        info = dcmverification::TDcmApplicationInfo();
        return false;
    }
    info = Applications[static_cast<std::size_t>(index)];
    return true;
}

bool TDcmVerification::Execute()
{
    if (FormOpen || !Object)
        return false;
    bool result = false;
    SetBusy(true);
    try {
        // Runs before FormOpen is set, so this first fill does not call OnApplicationsRefreshed.
        RefreshApplications();
        FormOpen = true;
        result = ShowDialog && ShowDialog(this);
    } catch (...) {
        result = false;
    }
    FormOpen = false;
    SetBusy(false);
    return result;
}

long TDcmVerification::KindToMode(int kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 3;
    default:
        return 1;
    }
}

bool TDcmVerification::Verify(const std::string& host, int port, int kind, const std::string& applicationTitle)
{
    if (!Object)
        return false;
    bool result = false;
    SetBusy(true);
    try {
        result = Object->Verify(host, port, applicationTitle, KindToMode(kind), TimeoutSeconds);
    } catch (...) {
        result = false;
    }
    SetBusy(false);
    return result;
}

bool ReadVerificationPort(const std::string& text, int& port, std::string& message)
{
    message.clear();
    port = -1;
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    std::size_t end = text.size();
    while (end > start && text[end - 1] == ' ')
        --end;
    const std::string t = text.substr(start, end - start);
    // Eleven characters hold a signed 32-bit number such as -2147483648 and cannot overflow
    // strtoll. Longer text counts as no number, and so does a lone sign.
    bool number = !t.empty() && t.size() <= 11;
    for (std::size_t i = 0; number && i < t.size(); ++i)
        number = (t[i] >= '0' && t[i] <= '9') || (i == 0 && (t[i] == '-' || t[i] == '+') && t.size() > 1);
    // Clamped to 65536 before narrowing: 4294967400 cast straight to a 32-bit int would come out
    // as 104 and pass as a port.
    if (number)
        port = static_cast<int>(std::strtoll(t.c_str(), nullptr, 10) > 65535 ? 65536
                                                                             : std::strtoll(t.c_str(), nullptr, 10));
    if (port < 0 || port > 65535) {
        port = -1;
        message = "Invalid port number.";
        return false;
    }
    return true;
}
