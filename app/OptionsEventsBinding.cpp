/*
 * Joins the options dialog and the component container in both directions. The container pulls:
 * its callbacks read the dialog's present values whenever it asks for the options snapshot or the
 * quick import settings. The dialog pushes: its events call the container's handlers for changed
 * settings, the battery and the reconstruction programs. Each side holds a bare pointer or
 * reference to the other, so neither may call its callbacks once the other is destroyed. In a
 * build without the options the factory returns null and leaves the container untouched.
 */
#include "OptionsEventsBinding.h"

#ifdef QL_APP_WITH_OPTIONS

#include "container/RQComponentContainer.h"
#include "options/qt/OptionsForms.h"

namespace {

// Writes the contained types as ascending numbers separated by commas: types 0, 2 and 5 give
// "0,2,5", and an empty set gives an empty text. Types above 6 are not looked at.
std::string ObjectTypesText(const TRQImageObjectTypes& types)
{
    std::string text;
    for (int type = 0; type <= 6; ++type) {
        if (types.Contains(static_cast<TRQImageObjectType>(type))) {
            text += (text.empty() ? "" : ",") + std::to_string(type);
        }
    }
    return text;
}

// Copies the options one by one and converts the dialog's enumerations to plain integers. A new
// option needs its own line here, otherwise the snapshot keeps the value it came in with.
void ReadOptions(TRQOptionsDialog& d, TRQOptionsSnapshot& o)
{
    o.GradientColor = d.GetGradientColor();
    o.TopColor = d.GetTopColor();
    o.BottomColor = d.GetBottomColor();
    o.SingleColor = d.GetSingleColor();
    o.ShowLogo = d.GetShowLogo();
    o.PrintBackgroundColor = d.GetPrintBackgroundColor();
    o.MeasurementUnit = d.GetMeasurementUnit();
    o.AmericanTeethNumbers = d.GetAmericanTeethNumbers();
    o.OpenFMSIntraInLargeSize = d.GetOpenFMSIntraInLargeSize();
    o.TileCapturedIntraoral = d.GetTileCapturedIntraoral();
    o.BypassSaveDialogs = d.GetBypassSaveDialogs();
    o.OpenPanMaximized = d.GetOpenPanMaximized();
    o.ProjSeriesViewMode = static_cast<int>(d.GetProjSeriesViewMode());
    // X counts the columns and Y the rows, so a size of X 4 and Y 2 becomes 4 columns and 2 rows;
    // the reconstruction series below follows the same rule.
    o.ProjSeriesMatrixCols = d.GetProjSeriesMatrixSize().X;
    o.ProjSeriesMatrixRows = d.GetProjSeriesMatrixSize().Y;
    o.RecoSeriesViewMode = static_cast<int>(d.GetRecoSeriesViewMode());
    o.RecoSeriesMatrixCols = d.GetRecoSeriesMatrixSize().X;
    o.RecoSeriesMatrixRows = d.GetRecoSeriesMatrixSize().Y;
    o.StackImageViewMode = static_cast<int>(d.GetStackImageViewMode());
    o.CalcBrightnessFromContrast = d.GetCalcBrightnessFromContrast();
    o.ShowHiddenRecords = d.GetShowHiddenRecords();
    o.DeleteKind = static_cast<int>(d.GetDeleteKind());
    o.MaxPatientsWithSearch = d.GetMaxPatientsWithSearch();
    o.AllowDuplicateDeletedPatientID = d.GetAllowDuplicateDeletedPatientID();
    o.ShowLaunchButton = d.GetShowLaunchButton();
    o.ShowStackImageViewModeButton = d.GetShowStackImageViewModeButton();
    o.QuickImportEnabled = d.GetQuickImportEnabled();
    o.QuickExportEnabled = d.GetQuickExportEnabled();
    o.AllowThirdPartyIDEditing = d.GetAllowThirdPartyIDEditing();
    o.CBSensitivity = d.GetCBSensitivity();
    o.UseLogarithmicHistogramScale = d.GetUseLogarithmicHistogramScale();
    o.ClinicName = d.GetClinicName();
    o.DcmAnonymizeTags = d.GetDcmAnonymizeTags();
    o.MirrorLateralCeph = d.GetMirrorLateralCeph();
    o.MirrorPAAPCeph = d.GetMirrorPAAPCeph();
    o.SmallSensorBinning = d.GetSmallSensorBinning();
    o.LargeSensorBinning = d.GetLargeSensorBinning();
    o.ZentaIntegrationTime = d.GetZentaIntegrationTime();
    o.ZentaTimeoutLimit = d.GetZentaTimeoutLimit();
    o.FlarixIntegrationTime = d.GetFlarixIntegrationTime();
    o.FlarixTimeoutLimit = d.GetFlarixTimeoutLimit();
    o.FlarixHighQualityEnabled = d.GetFlarixHighQualityEnabled();
    o.PiloIntegrationTime = d.GetPiloIntegrationTime();
    o.PiloTimeoutLimit = d.GetPiloTimeoutLimit();
    o.PiloHighQualityEnabled = d.GetPiloHighQualityEnabled();
    o.QuickExportPath = d.GetQuickExportPath();
    // The values are told apart only by position: patient folder, type, normal format, DICOM
    // format, automatic deletion. Whoever reads them relies on this order. Each is narrowed to one
    // byte, so a value has to stay within 0 to 255.
    o.QuickExportSettings = {static_cast<unsigned char>(d.GetQuickExportCreatePatientFolder()),
                             static_cast<unsigned char>(d.GetQuickExportType()),
                             static_cast<unsigned char>(d.GetQuickExportNormalFormat()),
                             static_cast<unsigned char>(d.GetQuickExportDICOMFormat()),
                             static_cast<unsigned char>(d.GetQuickExportAutoDelete())};
    const TRQExportImageData& flags = d.ExportImageData();
    // Positional as well; the order of the six flags is part of the contract with the snapshot's
    // reader.
    o.ExportFlags = {flags.PatientData,   flags.PatientName,  flags.PatientID,
                     flags.ImageDateTime, flags.ExposureData, flags.ToothNumbering};
    o.ImageDialogRows = ObjectTypesText(d.GetImageDialogRows());
}

}  // namespace

std::unique_ptr<IRQOptionsDialog> CreateBoundOptionsComponent(TRQComponentContainer& container,
                                                              const std::string& componentPath)
{
    auto component = std::make_unique<TRQOptionsComponent>(componentPath);
    // Points into the component on the heap, so it stays valid when the owning pointer is handed
    // to the caller, but only for as long as the caller keeps the component.
    TRQOptionsDialog* dialog = &component->Options();
    container.OnReadOptions = [dialog](TRQOptionsSnapshot& options) {
        ReadOptions(*dialog, options);
        return true;
    };
    // The quick import takes its folder and criteria from the settings.
    container.Components.Routines.GetQuickImportSettings = [dialog](TRQQuickImportSettings& settings) {
        // Read at the time of the call, so a change made in the dialog counts for the next request
        // without binding again.
        settings.ImportPath = dialog->GetQuickImportPath();
        const TRQQuickImportTimeLimitInfo age = dialog->GetQuickImportTimeLimit();
        settings.TimeLimitEnabled = age.Enabled;
        settings.TimeLimitValue = age.Value;
        settings.TimeLimitUnit = age.Unit;
        // Value and unit are passed on separately and unconverted; the receiver has to combine
        // them before comparing with a file's size.
        settings.MinSizeValue = dialog->GetQuickImportMinSize().Value;
        settings.MinSizeUnit = dialog->GetQuickImportMinSize().Unit;
        settings.MaxSizeValue = dialog->GetQuickImportMaxSize().Value;
        settings.MaxSizeUnit = dialog->GetQuickImportMaxSize().Unit;
        settings.DefaultImageType = dialog->GetQuickImportDefaultImageType();
        // The dialog's choice is reduced to yes or no: only rqiadAfterImport gives true, every
        // other value means the files are kept.
        settings.DeleteAfterImport = dialog->GetQuickImportAutoDelete() == rqiadAfterImport;
        settings.MaxFileCount = dialog->GetQuickImportMaxFileCount();
        return true;
    };
    // The container is captured by reference in this and the following events, so it must outlive
    // the dialog's use of them.
    dialog->OnSettingsChanged = [&container](TRQOptionsDialog*) { container.RQOptionsDialogSettingsChanged(); };
    dialog->OnResetBatteryWearCounter = [&container](void*) { container.RQOptionsDialogResetBatteryWearCounter(); };
    dialog->OnStartBatteryRefresh = [&container](void*) { container.RQOptionsDialogStartBatteryRefresh(); };
    dialog->OnAbortBatteryRefresh = [&container](void*) { container.RQOptionsDialogAbortBatteryRefresh(); };
    dialog->OnGetRecoPrograms = [&container](TRQOptionsDialog*, TRQOptionsDialogRecoProgramInfoVector& programs,
                                             bool& success) {
        // The container fills its own program type, which is then copied into the dialog's. The
        // old list is cleared whatever the container reports in success, so programs from an
        // earlier request do not linger.
        std::vector<TRQOptionsRecoProgram> listed;
        container.RQOptionsDialogGetRecoPrograms(listed, success);
        programs.clear();
        for (const TRQOptionsRecoProgram& program : listed) {
            programs.push_back({program.Guid, program.Name});
        }
    };
    return component;
}

#else

std::unique_ptr<IRQOptionsDialog> CreateBoundOptionsComponent(TRQComponentContainer&, const std::string&)
{
    // Callers have to test for null, as no options component exists in this build.
    return nullptr;
}

#endif
