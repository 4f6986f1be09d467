#include "options/ExportDialogOptions.h"

void TRQExportDialogOptions::SetAdditionalEnabled(std::uint8_t set)
{
    AdditionalEnabled = set;
    const bool tomography = ExportKind == 2;
    for (int bit = 0; bit < 3; ++bit)
        Area.SetAdditionalEnabled(bit, tomography && (set & (1u << bit)) != 0);
    Area.SetAdditionalVisible(tomography);
}

void TRQExportDialogOptions::SetAdditionalChosen(std::uint8_t set)
{
    if (set == AdditionalChosen)
        return;
    AdditionalChosen = set;
    for (int bit = 0; bit < 3; ++bit)
        Area.SetAdditionalChecked(bit, (set & (1u << bit)) != 0);
}

void TRQExportDialogOptions::SetOptionA(bool value)
{
    OptionA = value;
    Area.SetOptionChecked(0, value);
}

void TRQExportDialogOptions::SetOptionB(bool value)
{
    if (!OptionAreaLive)
        OptionB = value;
    Area.SetOptionChecked(1, value);
}

bool TRQExportDialogOptions::GetOptionB() const { return OptionAreaLive ? Area.GetOptionChecked(1) : OptionB; }

void TRQExportDialogOptions::SetOptionC(bool value)
{
    OptionC = value;
    Area.SetOptionChecked(2, value);
}

void TRQExportDialogOptions::SetOptionD(bool value)
{
    OptionD = value;
    Area.SetOptionChecked(3, value);
}

void TRQExportDialogOptions::SetOptionE(bool value)
{
    OptionE = value;
    Area.SetOptionEnabled(2, !value);
}

void TRQExportDialogOptions::SetChoiceTexts(const std::vector<std::string>& texts)
{
    ChoiceTexts = texts;
    if (OptionAreaLive)
        Area.SetChoices(ChoiceTexts);
}

void TRQExportDialogOptions::SetChoiceIndex(int index)
{
    ChoiceIndex = index;
    if (OptionAreaLive)
        Area.SetChoiceIndex(index);
}

bool TRQExportDialogOptions::LoadSettings()
{
    if (SettingsPath.empty() || !Saver.Get())
        return false;
    const std::string dir = DefaultDir, extension = DefaultFileExtension;
    const bool first = Saver->ReadString(SettingsPath, "DefaultDir", DefaultDir, dir);
    const bool second = Saver->ReadString(SettingsPath, "DefaultFileExtension", DefaultFileExtension, extension);
    return first && second;
}
