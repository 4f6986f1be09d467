#pragma once
// The verification front end: the user picks a known application (or types
// its title), its host and port, and presses Verify; the echo is done by a
// verification object behind IDcmVerificationObject (DCMTK's C-ECHO in
// DcmtkNet.h, a recording fake in the tests). The dialog widget is
// dicomnet/qt/DcmVerificationDialog.h.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"

// A known application of the verification list (the DICOM settings keep a
// record of the same name with other fields, hence the namespace).
namespace dcmverification {
struct TDcmApplicationInfo {
    std::string Name;  // the application's title as offered in the list
    std::string Host;
    int Port = 0;
};
}  // namespace dcmverification

// The object that performs the echo. It reports the outcome itself (through
// its OnOutcome event); mode and the time-out in seconds are passed on.
class IDcmVerificationObject {
public:
    virtual ~IDcmVerificationObject() = default;
    virtual bool Verify(const std::string& host, long port, const std::string& applicationTitle, long mode,
                        long timeoutSeconds) = 0;
    // The outcome text of each Verify (success or the reason of the failure).
    std::function<void(bool success, const std::string& text)> OnOutcome;
};

class TDcmVerification {
public:
    explicit TDcmVerification(std::unique_ptr<IDcmVerificationObject> object);
    ~TDcmVerification();

    // ---- Settings ----
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName = "Dictionary1";
    // The time-out handed to the object (the network configuration's).
    int TimeoutSeconds = 30;
    bool LoadSettings();
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    void SetSizeInfo(int left, int top, int width, int height, bool maximized);

    // ---- Events ----
    std::function<void(TDcmVerification*, std::vector<dcmverification::TDcmApplicationInfo>& applications)> OnGetApplications;
    std::function<void(TDcmVerification*)> OnBusyStart;
    std::function<void(TDcmVerification*)> OnBusyEnd;
    // Shows the dialog modally (the widget layer sets it); false when it
    // could not be shown.
    std::function<bool(TDcmVerification*)> ShowDialog;

    bool Execute();
    // kind 0 -> mode 2, kind 1 -> 3, other -> 1.
    bool Verify(const std::string& host, int port, int kind, const std::string& applicationTitle);
    static long KindToMode(int kind);
    int GetApplicationCount() const { return static_cast<int>(Applications.size()); }
    bool GetApplication(int index, dcmverification::TDcmApplicationInfo& info) const;
    bool RefreshApplications();
    void SetBusy(bool busy);
    bool IsBusy() const { return Busy; }
    bool IsFormOpen() const { return FormOpen; }
    IDcmVerificationObject* GetObject() const { return Object.get(); }
    // Called by an open form when the application list changed.
    std::function<void()> OnApplicationsRefreshed;

private:
    std::unique_ptr<IDcmVerificationObject> Object;
    std::vector<dcmverification::TDcmApplicationInfo> Applications;
    TRQSizeInfo SizeInfo;
    bool Busy = false;
    bool FormOpen = false;
};

// The dialog's logic of the Verify button: the port is read as an integer
// (-1 when it is not a number); below 0 or above 65535 it is refused with
// "Invalid port number." (answer false, message set). Port 0 passes.
bool ReadVerificationPort(const std::string& text, int& port, std::string& message);
