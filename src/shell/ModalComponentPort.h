#pragma once
// The small modal dialogs of the full workstation as the action handler
// reaches them: the light box, the contact, legal and system information,
// the device install dialog, and the two capture settings dialogs, which
// take their flags before and apply their settings after a confirmed run.

class IRQModalComponent {
public:
    virtual ~IRQModalComponent() = default;
    // Shows the dialog modally; true when it was confirmed.
    virtual bool Execute() = 0;
    // Ends an open dialog; true.
    virtual bool Abort() = 0;
};

// The wireless sensor settings: which sensor kinds are available.
class IRQZentaMSettingsPort : public IRQModalComponent {
public:
    virtual void SetSensorsAvailable(bool small, bool large) = 0;
    // Takes over the edited settings.
    virtual void Apply() = 0;
};

// The capture settings: default exposure values (mode set) or image viewer
// settings (mode clear).
class IRQCaptureSettingsPort : public IRQModalComponent {
public:
    virtual void SetDefaultExposureMode(bool defaultExposure) = 0;
    virtual void Apply() = 0;
};

#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "database/DatabaseInterface.h"

class CImage;

// The full-screen viewer as the container answers a form's request: the
// picture (32 bits per pixel, rows top-down) then the modal showing.
class IRQFullScreenViewerPort {
public:
    virtual ~IRQFullScreenViewerPort() = default;
    // An empty picture leaves the viewer without one.
    virtual void SetImage(const CSafePtr<CImage>& picture) = 0;
    // Shows the picture until the user leaves; true.
    virtual bool Execute() = 0;
    virtual bool Abort() = 0;
};

// The choice of the archive medium a series is restored from.
class IRQRestoreMediaPort {
public:
    virtual ~IRQRestoreMediaPort() = default;
    // Replaces the offered media (copied, in order).
    virtual void SetMediaList(const std::list<tMediaInfo>& media) = 0;
    // True when the user chose a medium.
    virtual bool Execute() = 0;
    virtual bool Abort() = 0;
    // The results of the last confirmed run.
    virtual tMediaInfo GetSelectedMedium() const = 0;
    // The folder the medium's files are now found in; empty: where the
    // medium says.
    virtual std::string GetAlternativeFolder() const = 0;
    // Open the restored images only, without copying them back.
    virtual bool GetOpenOnly() const = 0;
};
