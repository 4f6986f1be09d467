#pragma once
// The option state of the file manager's export save dialog: the additional
// series of a tomography export, four option flags (the fifth disables the
// third), the choice list and its selection, and the default folder and
// extension read from the settings. The dialog's option area is reached
// through IRQExportOptionArea, so the rules are tested without a window.

#include "settings/SettingSaver.h"

#include <cstdint>
#include <string>
#include <vector>

class IRQExportOptionArea {
public:
    virtual ~IRQExportOptionArea() = default;
    virtual void SetAdditionalVisible(bool visible) = 0;
    virtual void SetAdditionalEnabled(int index, bool enabled) = 0;
    virtual void SetAdditionalChecked(int index, bool checked) = 0;
    // index 0..3: options A..D.
    virtual void SetOptionChecked(int index, bool checked) = 0;
    virtual bool GetOptionChecked(int index) const = 0;
    virtual void SetOptionEnabled(int index, bool enabled) = 0;
    virtual void SetChoices(const std::vector<std::string>& texts) = 0;
    virtual void SetChoiceIndex(int index) = 0;
};

class TRQExportDialogOptions {
public:
    explicit TRQExportDialogOptions(IRQExportOptionArea& area) : Area(area) {}

    std::string SettingsPath;
    TRQSettingSaverPtr Saver;
    // 0..4; 2 (tomography series) shows the additional-series group.
    std::uint8_t ExportKind = 0;
    // While set, option B lives in its check box and the combo box follows
    // the choices; while clear, option B is kept here.
    bool OptionAreaLive = false;
    std::string DefaultDir;
    std::string DefaultFileExtension;

    void SetAdditionalEnabled(std::uint8_t set);
    std::uint8_t GetAdditionalEnabled() const { return AdditionalEnabled; }
    void SetAdditionalChosen(std::uint8_t set);
    std::uint8_t GetAdditionalChosen() const { return AdditionalChosen; }
    void SetOptionA(bool value);
    bool GetOptionA() const { return OptionA; }
    void SetOptionB(bool value);
    bool GetOptionB() const;
    void SetOptionC(bool value);
    bool GetOptionC() const { return OptionC; }
    void SetOptionD(bool value);
    bool GetOptionD() const { return OptionD; }
    void SetOptionE(bool value);
    bool GetOptionE() const { return OptionE; }
    void SetChoiceTexts(const std::vector<std::string>& texts);
    const std::vector<std::string>& GetChoiceTexts() const { return ChoiceTexts; }
    void SetChoiceIndex(int index);
    int GetChoiceIndex() const { return ChoiceIndex; }
    // Reads "DefaultDir" and "DefaultFileExtension" below the settings path;
    // false without a path or when a read fails.
    bool LoadSettings();

private:
    IRQExportOptionArea& Area;
    std::uint8_t AdditionalEnabled = 0;
    std::uint8_t AdditionalChosen = 0;
    bool OptionA = false, OptionB = false, OptionC = false, OptionD = false, OptionE = false;
    std::vector<std::string> ChoiceTexts;
    int ChoiceIndex = -1;
};
