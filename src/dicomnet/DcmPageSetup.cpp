/*
 * Holds the film size and medium tables, the logic behind the page set-up form, and the component
 * that loads, edits and saves the film settings. Execute copies the settings into a fresh form
 * model, hands it to the ShowDialog callback and copies the values back only on OK. The form
 * refers to sizes and media by table index, the settings by text, and the model translates between
 * the two. Loading and saving are separate calls that need a settings path; Execute does neither.
 */
#include "dicomnet/DcmPageSetup.h"

const std::vector<TDcmFilmSize>& DcmFilmSizes()
{
    // The order matters: the form model starts with SizeIndex 10, which is A4 counted from 0, so
    // an entry inserted above it would shift the default. Inch sizes are given in millimetres,
    // such as 8 x 25.4 = 203.2.
    static const std::vector<TDcmFilmSize> sizes = {
        {"8INX10IN", "8 x 10 inches", 203.2, 254.0},
        {"8_5INX11IN", "8,5 x 11 inches", 215.9, 279.4},
        {"10INX12IN", "10 x 12 inches", 254.0, 304.8},
        {"10INX14IN", "10 x 14 inches", 254.0, 355.6},
        {"11INX14IN", "11 x 14 inches", 279.4, 355.6},
        {"11INX17IN", "11 x 17 inches", 304.8, 431.8},
        {"14INX14IN", "14 x 14 inches", 355.6, 355.6},
        {"14INX17IN", "14 x 17 inches", 355.6, 431.8},
        {"24CMX24CM", "24 x 24 cm", 240.0, 240.0},
        {"24CMX30CM", "24 x 30 cm", 240.0, 300.0},
        {"A4", "A4", 210.0, 297.0},
        {"A3", "A3", 297.0, 420.0},
    };
    return sizes;
}

const std::vector<TDcmMedium>& DcmMediums()
{
    // Paper must stay first, as the form model starts with MediumIndex 0.
    static const std::vector<TDcmMedium> mediums = {
        {"PAPER", "Paper"}, {"CLEAR FILM", "Clear Film"}, {"BLUE FILM", "Blue Film"}};
    return mediums;
}

TDcmPageSetupFormModel::TDcmPageSetupFormModel() = default;

void TDcmPageSetupFormModel::SetCopies(int copies)
{
    // Clamps to the range instead of refusing: 0 becomes 1 and 35 becomes 20.
    Copies = copies < kMinCopies ? kMinCopies : (copies > kMaxCopies ? kMaxCopies : copies);
}

// Texts must match the tables exactly. One that is not found leaves the form's present choice, so
// in a fresh form an unknown film size shows as A4 and is stored as A4 on OK.
void TDcmPageSetupFormModel::SetPageSetup(const TDcmPageSetupInfo& info)
{
    const auto& mediums = DcmMediums();
    for (std::size_t i = 0; i < mediums.size(); ++i)
        if (info.MediumType == mediums[i].Value)
            MediumIndex = static_cast<int>(i);
    const auto& sizes = DcmFilmSizes();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (info.FilmSizeID == sizes[i].Id)
            SizeIndex = static_cast<int>(i);
    // The two flags mirror a pair of radio buttons and are always set together here. Any other
    // text leaves both as they were.
    if (info.FilmOrientation == "LANDSCAPE") {
        Landscape = true;
        Portrait = false;
    } else if (info.FilmOrientation == "PORTRAIT") {
        Portrait = true;
        Landscape = false;
    }
    SetCopies(info.NumberOfCopies);
    ColorPrinting = info.ColorPrinting;
}

// Writes only the five values the form edits; priority, destination, label and densities in info
// keep what they had.
void TDcmPageSetupFormModel::GetPageSetup(TDcmPageSetupInfo& info) const
{
    const auto& mediums = DcmMediums();
    const auto& sizes = DcmFilmSizes();
    // The range check keeps an index outside the table, such as -1, from reading past its ends.
    info.MediumType = (MediumIndex >= 0 && MediumIndex < static_cast<int>(mediums.size()))
                          ? mediums[static_cast<std::size_t>(MediumIndex)].Value
                          : "";
    info.FilmSizeID = (SizeIndex >= 0 && SizeIndex < static_cast<int>(sizes.size()))
                          ? sizes[static_cast<std::size_t>(SizeIndex)].Id
                          : "";
    // Decided by Landscape, whereas GetPageSize goes by Portrait. Code that sets the flags
    // directly must keep them opposite, or orientation and page size will disagree.
    info.FilmOrientation = Landscape ? "LANDSCAPE" : "PORTRAIT";
    info.NumberOfCopies = Copies;
    info.ColorPrinting = ColorPrinting;
}

bool TDcmPageSetupFormModel::GetPageSize(double& width, double& height) const
{
    const auto& sizes = DcmFilmSizes();
    if (SizeIndex < 0 || SizeIndex >= static_cast<int>(sizes.size()))
        return false;
    const TDcmFilmSize& size = sizes[static_cast<std::size_t>(SizeIndex)];
    width = size.Width;
    height = size.Height;
    // The table is in portrait, so landscape swaps the sides: A4 gives 210 x 297 upright and 297 x
    // 210 in landscape. On false above, the caller's values stay untouched.
    if (!Portrait)
        std::swap(width, height);
    return true;
}

namespace {
TRQSizeInfo DefaultPlacement()
{
    const IRQScreenInfo& screen = GetRQScreenInfo();
    TRQSizeInfo info;
    info.Width = 352;
    info.Height = 256;
    // Centres a 352 x 256 form: on a 1920 x 1080 screen, Left is (1920 - 352) / 2 = 784 and Top is
    // (1080 - 256) / 2 = 412.
    info.Left = (screen.GetScreenWidth() - 352) / 2;
    info.Top = (screen.GetScreenHeight() - 256) / 2;
    return info;
}
}  // namespace

TDcmPageSetup::TDcmPageSetup() : SizeInfo(DefaultPlacement()) {}

bool TDcmPageSetup::LoadSettings()
{
    // Without a path or a store, nothing is read and the current settings stay as they are.
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = GetIniWrapper(SaveSettingsTo);
    if (!store.Get())
        return false;
    // A default-constructed record supplies the fallback for each film setting, so the defaults
    // are kept in one place, the struct itself.
    const TDcmPageSetupInfo d;
    const std::string& s = SettingsPath;
    store->ReadSizeInfo(s, "Dialog", SizeInfo, DefaultPlacement());
    store->ReadBool(s, "ColorPrinting", Info.ColorPrinting, d.ColorPrinting);
    store->ReadInteger(s, "NumberOfCopies", Info.NumberOfCopies, d.NumberOfCopies);
    store->ReadString(s, "PrintPriority", Info.PrintPriority, d.PrintPriority);
    store->ReadString(s, "MediumType", Info.MediumType, d.MediumType);
    store->ReadString(s, "FilmDestination", Info.FilmDestination, d.FilmDestination);
    store->ReadString(s, "FilmSessionLabel", Info.FilmSessionLabel, d.FilmSessionLabel);
    store->ReadString(s, "FilmOrientation", Info.FilmOrientation, d.FilmOrientation);
    store->ReadString(s, "FilmSizeID", Info.FilmSizeID, d.FilmSizeID);
    store->ReadString(s, "BorderDensity", Info.BorderDensity, d.BorderDensity);
    store->ReadString(s, "EmptyImageDensity", Info.EmptyImageDensity, d.EmptyImageDensity);
    // The page size has entries of its own and is not worked out from FilmSizeID here. The
    // fallback is A4 upright, like the members' initial values.
    store->ReadFloat(s, "DicomPageWidth", PageWidth, 210.0);
    store->ReadFloat(s, "DicomPageHeight", PageHeight, 297.0);
    return true;
}

bool TDcmPageSetup::SaveSettings()
{
    if (SettingsPath.empty())
        return false;
    TRQIniWrapperPtr store = GetIniWrapper(SaveSettingsTo);
    if (!store.Get())
        return false;
    // Section and entry names must match those in LoadSettings exactly, or a value saved here
    // would come back as its default.
    const std::string& s = SettingsPath;
    store->WriteSizeInfo(s, "Dialog", SizeInfo);
    store->WriteBool(s, "ColorPrinting", Info.ColorPrinting);
    store->WriteInteger(s, "NumberOfCopies", Info.NumberOfCopies);
    store->WriteString(s, "PrintPriority", Info.PrintPriority);
    store->WriteString(s, "MediumType", Info.MediumType);
    store->WriteString(s, "FilmDestination", Info.FilmDestination);
    store->WriteString(s, "FilmSessionLabel", Info.FilmSessionLabel);
    store->WriteString(s, "FilmOrientation", Info.FilmOrientation);
    store->WriteString(s, "FilmSizeID", Info.FilmSizeID);
    store->WriteString(s, "BorderDensity", Info.BorderDensity);
    store->WriteString(s, "EmptyImageDensity", Info.EmptyImageDensity);
    store->WriteFloat(s, "DicomPageWidth", PageWidth);
    store->WriteFloat(s, "DicomPageHeight", PageHeight);
    return true;
}

bool TDcmPageSetup::Execute()
{
    // A modal form usually keeps events running, so a second call can arrive while the first is
    // open. It is turned away before any callback is raised.
    if (FormOpen)
        return false;
    if (OnBusyStart)
        OnBusyStart(this);
    bool ok = false;
    FormOpen = true;
    try {
        TDcmPageSetupFormModel form;
        form.SetPageSetup(Info);
        // The dialog works on a copy of the placement, so an exception leaves SizeInfo unchanged.
        TRQSizeInfo placement = SizeInfo;
        // With no dialog callback set, the call ends like a cancelled one: the result is false and
        // Info is unchanged.
        ok = ShowDialog && ShowDialog(this, form, placement);
        if (ok) {
            form.GetPageSetup(Info);
            double width = 0, height = 0;
            // PageWidth and PageHeight follow the chosen film and orientation; with no valid size
            // selected they keep their previous values.
            if (form.GetPageSize(width, height)) {
                PageWidth = width;
                PageHeight = height;
            }
        }
        // Kept on Cancel too, so the form can reopen where the user left it.
        SizeInfo = placement;
    } catch (...) {
        if (OnBusyEnd)
            OnBusyEnd(this);
        ok = false;
    }
    // Exceptions end in the handler above, so the flag is cleared after a failed dialog as well
    // and the form can be opened again.
    FormOpen = false;
    return ok;
}
