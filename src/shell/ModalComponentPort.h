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
