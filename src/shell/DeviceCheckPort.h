#pragma once
// The device-check front end: drives the outside monitor test programs and
// writes their outcome to a result file. A build without it leaves the
// pointer null, and the device-check actions say that it is not installed.

#include <string>

class IRQDeviceCheck {
public:
    virtual ~IRQDeviceCheck() = default;
    virtual bool IsInstalled() const = 0;
    // The folder of the result file.
    virtual std::string GetStoragePath() const = 0;
    // -1 not started, 0 and 6 no tests due, 1 passed, 2 some failed, 3 all
    // failed, 4 some canceled, 5 all canceled.
    virtual int RunDeviceCheck(bool force, bool secondFlag) = 0;
    // The front end's configuration and report.
    virtual void Configure() {}
    virtual void Report() {}
    // The clinic name handed to the test programs.
    virtual void SetSiteName(const std::string& name) { (void)name; }
    // The Windows language id of the test programs' texts.
    virtual void SetLanguageId(int languageId) { (void)languageId; }
};
