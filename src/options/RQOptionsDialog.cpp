/*
 * Holds the program's options in memory, moves them to and from the "General" section of a
 * settings store, and opens the option forms. LoadSettings and SaveSettings both work through one
 * key table: its Load turns stored texts into values, its Save turns the values back into texts.
 * The two list the same keys with matching conversions, so a new option needs a line in each.
 * Setters report through SettingsChanged, which stays silent while an update is in progress.
 * Execute allows one form at a time, and Abort reaches that form through CurrentForm.
 */
#include "options/RQOptionsDialog.h"

#include "coretal/XmlTreeNode.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

// Built by walking the enumeration's numbers, so it relies on the kinds being contiguous from
// rqioPanorama to rqioCBCTVolume. It also serves as the fallback for a stored row list that names
// no known kind.
TRQImageObjectTypes AllImageObjectTypes()
{
    TRQImageObjectTypes all;
    for (int t = rqioPanorama; t <= rqioCBCTVolume; ++t)
        all.Include(static_cast<TRQImageObjectType>(t));
    return all;
}

namespace {

// Indexed by TRQImageObjectType: the order must follow the enumeration, and the size must grow
// with it. The words are stored in the settings, so changing one makes the texts already saved
// with it unreadable.
const char* const kImageObjectWords[7] = {"pan", "ceph", "intra", "fms", "photo", "volumetric_tomography", "cbct"};

// A word list of an enumeration stored as text: value n is word n.
struct TWords {
    // The position in the list is the enumeration's number. "dicom" in kModeWords therefore gives
    // 1, which is rqmsDICOM, and any unlisted text gives the fallback.
    std::vector<const char*> Words;
    // The value of a word (case-insensitive); fallback when none matches.
    int Value(const std::string& text, int fallback) const
    {
        for (std::size_t i = 0; i < Words.size(); ++i)
            if (SameTextIgnoringCase(text, Words[i]))
                return static_cast<int>(i);
        return fallback;
    }
    // The reverse of Value. A number outside the list gives an empty text instead of reading past
    // the end; the negative test comes before the cast, which would turn -1 into a huge index.
    std::string Word(int value) const
    {
        return value >= 0 && static_cast<std::size_t>(value) < Words.size() ? Words[static_cast<std::size_t>(value)]
                                                                            : std::string();
    }
};

// The order in each of these lists must match the numbers of the enumeration or unit it stands
// for, because the results are cast without a further check. Add a new word at the same place as
// its new value; moving words would change what existing settings mean.
const TWords kModeWords{{"normal", "DICOM", "autoselect"}};
const TWords kBorderWords{{"never", "automatic", "always"}};
const TWords kViewerModeWords{{"matrix", "stack"}};
const TWords kStackModeWords{{"single", "stack"}};
const TWords kTimeUnitWords{{"second", "minute", "hour"}};
const TWords kSizeUnitWords{{"kB", "MB"}};
const TWords kImportDeleteWords{{"never", "after_import"}};
const TWords kExportTypeWords{{"raw_data", "entire_image", "dicom"}};
const TWords kExportDeleteWords{{"never", "patient_close", "app_close", "app_start"}};
const TWords kThicknessWords{{"minimum", "moderate", "thick", "maximum"}};

std::string BoolText(bool value) { return value ? "1" : "0"; }
std::string IntText(long long value) { return std::to_string(value); }
// The amount is counted in ten-thousandths, so the division by 10000 turns the stored default of
// 500000 into 50.
std::string CurrencyText(std::int64_t value)
{
    return FloatToPlainStr(static_cast<double>(value) / 10000.0, -1, false);
}

// The image type of its exact XML text (no case folding); 0 when none.
TRQImageType ExactImageType(const std::string& text)
{
    // Compares against the same ImageTypeToText that writes the setting, so a text is recognised
    // exactly when it is what saving would produce. The loop covers the types from rqitPanorama to
    // rqitCBCTScout.
    for (int t = rqitPanorama; t <= rqitCBCTScout; ++t)
        if (ImageTypeToText(static_cast<TRQImageType>(t)) == text)
            return static_cast<TRQImageType>(t);
    return rqitUnknown;
}

// Joins the words with backslashes in enumeration order, whatever the order in which the set was
// filled. Panorama and CBCT volume together give pan\cbct.
std::string ImageObjectTypesToText(const TRQImageObjectTypes& set)
{
    std::string text;
    for (int t = rqioPanorama; t <= rqioCBCTVolume; ++t) {
        if (!set.Contains(static_cast<TRQImageObjectType>(t)))
            continue;
        // The separator goes in front of every word but the first, so the text neither starts nor
        // ends with one.
        if (!text.empty())
            text += '\\';
        text += kImageObjectWords[t];
    }
    return text;
}

// Reads the backslash-separated words back, ignoring case. Unknown words are skipped and repeated
// ones count once, since the result is a set.
TRQImageObjectTypes TextToImageObjectTypes(const std::string& text)
{
    TRQImageObjectTypes set;
    std::vector<std::string> items;
    SplitString(text, "\\", &items);
    for (const std::string& item : items)
        for (int t = rqioPanorama; t <= rqioCBCTVolume; ++t)
            if (SameTextIgnoringCase(item, kImageObjectWords[t]))
                set.Include(static_cast<TRQImageObjectType>(t));
    // An empty result means all rows, so the image dialog is not left without any. A set saved
    // empty therefore comes back full.
    return set.Empty() ? AllImageObjectTypes() : set;
}

// Has the same form as the image dialog rows, but with the image types' own XML texts as the
// words.
std::string InstantExportText(const TRQImageTypes& set)
{
    std::string text;
    for (int t = rqitPanorama; t <= rqitCBCTScout; ++t) {
        if (!set.Contains(static_cast<TRQImageType>(t)))
            continue;
        if (!text.empty())
            text += '\\';
        text += ImageTypeToText(static_cast<TRQImageType>(t));
    }
    return text;
}

// Unlike the image dialog rows, an empty result stays empty here: no type named means no type
// enabled. Each item is trimmed, then must match its type's text in exact case; other items are
// dropped.
TRQImageTypes TextToInstantExport(const std::string& text)
{
    TRQImageTypes set;
    std::vector<std::string> items;
    SplitString(text, "\\", &items);
    for (const std::string& item : items) {
        const TRQImageType type = ExactImageType(TrimText(item));
        if (type != rqitUnknown)
            set.Include(type);
    }
    return set;
}

// Wraps the tag list in the dicom_anonymize_tags element that LoadSettings looks for and unwraps
// again. Both names must stay the same on the two sides, or the list is ignored on loading.
std::string AnonymizeTagsStoredText(const std::string& value)
{
    CSafePtr<CXmlTreeNode> tags(new CXmlTreeNode("anonymize_tags"));
    // A text that does not parse is replaced by an empty list, so nothing left over from the
    // failed parse is stored.
    if (!tags->ParseXml(value))
        *tags = CXmlTreeNode("anonymize_tags");
    CXmlTreeNode root("dicom_anonymize_tags");
    root.AppendNode(tags);
    return root.GetXml();
}

// Both bounds are allowed results, and lo must not be greater than hi.
int Clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Changes 0 only; other values, negative ones included, pass through.
int NonZero(int value) { return value != 0 ? value : 1; }

}  // namespace

// The keys of the section in the order they are read and written: each with
// its reading (the value taken when the key is missing or unreadable is the
// key's own, not the constructor's) and its stored text.
struct TRQOptionsKeyTable {
    // Reads typed values from one section. Each method takes the value to use when the key is
    // missing and sets its result to that before calling the store. It holds a reference to the
    // store, so the store must outlive it.
    struct TReader {
        TRQIniWrapper& Store;
        std::string Section;
        std::string Text(const char* key, const std::string& missing)
        {
            std::string value;
            Store.ReadString(Section, key, value, missing);
            return value;
        }
        bool Bool(const char* key, bool missing)
        {
            bool value = missing;
            Store.ReadBool(Section, key, value, missing);
            return value;
        }
        int Int(const char* key, int missing)
        {
            int value = missing;
            Store.ReadInteger(Section, key, value, missing);
            return value;
        }
        double Float(const char* key, double missing)
        {
            double value = missing;
            Store.ReadFloat(Section, key, value, missing);
            // A stored NaN or infinity also reads as missing, which keeps it out of later
            // calculations.
            return std::isfinite(value) ? value : missing;
        }
        // Works in the same ten-thousandths as CurrencyText, so a missing value of 500000 stands
        // for 50.
        std::int64_t Currency(const char* key, std::int64_t missing)
        {
            std::int64_t value = missing;
            Store.ReadCurrency(Section, key, value, missing);
            return value;
        }
        // Colours are kept as hexadecimal text; Save writes them with IntToHexText to match.
        int Color(const char* key, int missing)
        {
            int value = missing;
            Store.ReadHexInteger(Section, key, value, missing);
            return value;
        }
        int Word(const char* key, const TWords& words, int missing)
        {
            // The fallback applies twice: a missing key reads as the word of the missing value,
            // and a text that is no known word gives the missing value directly. With "mode" both
            // cases end at rqmsAutoSelect.
            return words.Value(Text(key, words.Word(missing)), missing);
        }
        // An enumeration kept as its number: a number outside 0..count-1 is
        // none of its values and reads as missing.
        int Index(const char* key, int count, int missing)
        {
            // With a count of 5 and a missing value of 1, a stored 4 is kept, while 5 and -1 both
            // read as 1.
            const int value = Int(key, missing);
            return value >= 0 && value < count ? value : missing;
        }
    };

    using TWriter = std::vector<std::pair<std::string, std::string>>;

    // Writes straight into the dialog's values and tables, so an exception part way leaves the
    // fields read so far changed. The anonymize tags are the exception: their text is handed back
    // raw, and LoadSettings unpacks it once all keys have been read. Where a value is cast to an
    // enumeration, Word or Index has limited it first.
    static void Load(TRQOptionsDialog& d, TReader& r, std::string& anonymizeTags)
    {
        TRQOptionsValues& v = d.Values;
        // Needed only for the two quick export formats further down, which are stored as file
        // extensions instead of numbers.
        TRQFileFormatManager formats(nullptr);
        v.ModeSelection = static_cast<TRQModeSelection>(r.Word("mode", kModeWords, rqmsAutoSelect));
        v.HIPAAMode = r.Bool("hipaa_mode", false);
        // Cut to 29 characters as in SetClinicName, so a longer name edited directly in the store
        // obeys the same limit.
        v.ClinicName = r.Text("clinic_name", "").substr(0, 29);
        v.MeasurementUnit = r.Index("measurement_unit", 2, kMeasurementUnitMillimeter);
        // Five styles, 0 to 4; anything else reads as 1, which shows the name only.
        v.PatInfoShownOnTitle = static_cast<TRQPatInfoShownOnTitle>(r.Index("pat_info_shown_on_title", 5, 1));
        v.ShowMonitorTest = r.Bool("show_monitor_test", false);
        v.ShowImageFolder = r.Bool("show_image_folder", true);
        v.OpenFMSIntraInLargeSize = r.Bool("open_fmsintra_in_large_size", false);
        v.AmericanTeethNumbers = r.Bool("american_teeth_numbers", false);
        v.AutosaveCaptured = r.Bool("autosave_captured", false);
        v.CapturedPanCephToFullScreenView = r.Bool("captured_panceph_to_fullscreen_view", false);
        v.MirrorLateralCeph = r.Bool("mirror_lateral_ceph", false);
        v.MirrorPAAPCeph = r.Bool("mirror_paap_ceph", false);
        v.TileCapturedIntraoral = r.Bool("tile_captured_intraoral", false);
        v.AutoSaveCloseFMSOnFullTemplate = r.Bool("auto_save_close_fms_on_full_template", true);
        v.BypassSaveDialogs = r.Bool("bypass_savedialogs", false);
        v.CBSensitivity = r.Float("cb_sensitivity", 0.3);
        v.GradientColor = r.Bool("bg_gradient_color", true);
        // The decimal defaults are easier to recognise in the hexadecimal form the store uses:
        // 16776960 is FFFF00 and 8388608 is 800000.
        v.TopColor = r.Color("bg_top_color", 16776960);
        v.BottomColor = r.Color("bg_bottom_color", 8388608);
        v.SingleColor = r.Color("bg_single_color", 8388608);
        v.ShowLogo = r.Bool("bg_show_logo", true);
        v.AutoSearchFiducials = r.Bool("auto_search_fiducials", false);
        v.ShowLaunchButton = r.Bool("show_launch_button", false);
        v.LaunchFile = r.Text("launch_file", "");
        v.ShowPatIDAutoGeneratedMessage = r.Bool("show_patid_autogen_msg", true);
        v.AllowThirdPartyIDEditing = r.Bool("allow_thirdpartyid_editing", false);
        v.PatientSearchEnabledWithBridge = r.Bool("patientsearch_enabled_with_bridge", false);
        anonymizeTags = r.Text("dicom_anonymize_tags", "");
        v.DefaultHeightPan = r.Currency("default_height_pan", 500000);
        v.DefaultHeightCeph = r.Currency("default_height_ceph", 500000);
        v.DefaultHeightIntra = r.Currency("default_height_intra", 500000);
        v.DefaultHeightExam = r.Currency("default_height_exam", 500000);
        v.DefaultHeightPhoto = r.Currency("default_height_photo", 500000);
        v.ZentaIntegrationTime = r.Int("zenta_integration_time", 200);
        v.ZentaTimeoutLimit = r.Int("zenta_timeout_limit", 2);
        v.FlarixIntegrationTime = r.Int("flarix_integration_time", 512);
        v.FlarixTimeoutLimit = r.Int("flarix_timeout_limit", 3);
        v.FlarixHighQualityEnabled = r.Bool("flarix_high_quality_enabled", false);
        v.PiloIntegrationTime = r.Int("pilo_integration_time", 512);
        v.PiloTimeoutLimit = r.Int("pilo_timeout_limit", 3);
        v.PiloHighQualityEnabled = r.Bool("pilo_high_quality_enabled", false);
        // Loaded values are taken as stored (the setters' range checks are
        // the dialogs'); only a binning of 0, which the sensors divide by,
        // reads as 1.
        v.SmallSensorBinning = NonZero(r.Int("small_sensor_binning", 2));
        v.LargeSensorBinning = NonZero(r.Int("large_sensor_binning", 2));
        v.IgnoreImageBorderStyle =
            static_cast<TRQIgnoreImgBorderStyle>(r.Word("ignore_image_border", kBorderWords, rqibNever));
        v.IgnoreImageBorderWidth = r.Int("ignore_image_border_width", 3);
        // The default text is made from the full set, so a missing key passes through the same
        // parsing as a stored one and shows every row.
        v.ImageDialogRows =
            TextToImageObjectTypes(r.Text("image_dialog_rows", ImageObjectTypesToText(AllImageObjectTypes())));
        v.PrintBackgroundColor = r.Color("print_background_color", 16777215);
        v.FMSPrintImageSize = r.Int("fms_print_image_size", 2048);
        v.ProjSeriesViewMode =
            static_cast<TRQImageViewerMode>(r.Word("proj_series_view_mode", kViewerModeWords, rqivmStack));
        // Rows go into Y and columns into X. Both are raised to at least 1, as in
        // SetProjSeriesMatrixSize, so a stored 0 or negative number cannot give a matrix without
        // cells.
        v.ProjSeriesMatrixSize.Y = std::max(1, r.Int("proj_series_matrix_rows", 2));
        v.ProjSeriesMatrixSize.X = std::max(1, r.Int("proj_series_matrix_cols", 2));
        v.RecoSeriesViewMode =
            static_cast<TRQImageViewerMode>(r.Word("reco_series_view_mode", kViewerModeWords, rqivmMatrix));
        v.RecoSeriesMatrixSize.Y = std::max(1, r.Int("reco_series_matrix_rows", 3));
        v.RecoSeriesMatrixSize.X = std::max(1, r.Int("reco_series_matrix_cols", 3));
        v.AutoStartRecoAfterFiducialSearch = r.Bool("auto_start_reco_after_fiducial_search", false);
        v.AutoRecoProgramGuid = r.Text("auto_reco_program_guid", "");
        v.StackImageViewMode =
            static_cast<TRQStackImageViewMode>(r.Word("stack_image_view_mode", kStackModeWords, rqsivmSingle));
        v.ShowStackImageViewModeButton = r.Bool("show_stack_image_view_mode_button", false);
        v.QuickImportEnabled = r.Bool("quickimport_enabled", false);
        v.QuickImportPath = r.Text("quickimport_path", "");
        v.QuickImportTimeLimit.Enabled = r.Bool("quickimport_timelimit_enabled", false);
        v.QuickImportTimeLimit.Value = r.Int("quickimport_timelimit_value", 15);
        // The word's position is the unit number that TRQQuickImportTimeLimitInfo expects: "hour"
        // gives 2, so a value of 15 then means 15 times 3600000 milliseconds.
        v.QuickImportTimeLimit.Unit =
            static_cast<std::uint8_t>(r.Word("quickimport_timelimit_unit", kTimeUnitWords, 0));
        v.QuickImportMinSize.Value = r.Int("quickimport_minsize_value", 10);
        // Here too the position is the unit: kB is 0 and MB is 1. With the defaults the smallest
        // size is 10 times 1024, or 10240 bytes, as GetBytes computes it.
        v.QuickImportMinSize.Unit = static_cast<std::uint8_t>(r.Word("quickimport_minsize_unit", kSizeUnitWords, 0));
        v.QuickImportMaxSize.Value = r.Int("quickimport_maxsize_value", 100);
        v.QuickImportMaxSize.Unit = static_cast<std::uint8_t>(r.Word("quickimport_maxsize_unit", kSizeUnitWords, 0));
        const TRQImageType importType =
            ExactImageType(r.Text("quickimport_default_imagetype", ImageTypeToText(rqitPhoto)));
        // Only types from rqitPanorama to rqitPhoto are accepted as the import default. An unknown
        // text, or a valid type beyond that range, becomes rqitPhoto.
        v.QuickImportDefaultImageType = importType >= rqitPanorama && importType <= rqitPhoto ? importType : rqitPhoto;
        v.QuickImportAutoDelete =
            static_cast<TRQQuickImportAutoDeleteType>(r.Word("quickimport_autodelete", kImportDeleteWords, 0));
        v.QuickImportMaxFileCount = r.Int("quickimport_maxfilecount", 40);
        v.QuickExportEnabled = r.Bool("quickexport_enabled", false);
        v.InstantExportEnabled = TextToInstantExport(r.Text("instantexport_enabled", ""));
        v.QuickExportPath = r.Text("quickexport_path", "");
        v.QuickExportCreatePatientFolder = r.Bool("quickexport_createpatientfolder", false);
        v.QuickExportType = static_cast<TRQQuickExportType>(r.Word("quickexport_type", kExportTypeWords, 0));
        // Shared by the two lookups below. The conditional operator finishes its test before it
        // evaluates the chosen branch, so format already holds the found number when it is read; a
        // failed lookup takes the fixed number instead.
        TRQFileFormat format = 0;
        v.QuickExportNormalFormat =
            formats.FindFormatByExtension(r.Text("quickexport_normalformat", ".tif"), format) ? format : 7;
        v.QuickExportDICOMFormat =
            formats.FindFormatByExtension(r.Text("quickexport_dicomformat", ""), format) ? format : 0;
        v.QuickExportAutoDelete =
            static_cast<TRQQuickExportAutoDeleteType>(r.Word("quickexport_autodelete", kExportDeleteWords, 0));
        v.OpenPanMaximized = r.Bool("open_pan_maximized", false);
        v.ShowPatientDialog = r.Bool("show_patientdialog", true);
        v.ShowWorklist = r.Bool("show_worklist", true);
        v.MaxPatientsWithSearch = r.Int("max_patients_with_search", 500);
        v.AllowDuplicateDeletedPatientID = r.Bool("allow_duplicate_deleted_patientid", true);
        v.UseLogarithmicHistogramScale = r.Bool("logarithmic_histogram_scale", false);
        // These two settings pack a whole table into one text each. Save produces them with the
        // matching Create methods of the same tables, so a change of format has to be made on both
        // sides.
        d.Tables.ReadImageDefaultsFromString(r.Text("default_image_settings", ""));
        d.Tables.ReadAutoOpsFromString(r.Text("auto_operations", ""));
        v.CalcBrightnessFromContrast = r.Bool("calc_brightness_from_contrast", false);
        v.ExportImageData.PatientData = r.Bool("export_patient_data_enabled", false);
        v.ExportImageData.PatientName = r.Bool("export_patient_name_enabled", true);
        v.ExportImageData.PatientID = r.Bool("export_patient_id_enabled", true);
        v.ExportImageData.ImageDateTime = r.Bool("export_image_datetime_enabled", true);
        v.ExportImageData.ExposureData = r.Bool("export_exposure_data_enabled", true);
        v.ExportImageData.ToothNumbering = r.Bool("export_tooth_numbering_enabled", true);
        v.DefaultSliceThickness =
            static_cast<TRQSliceSumThickness>(r.Word("default_slice_thickness", kThicknessWords, sstMinimum));
    }

    // Builds the list of keys and texts without touching the store, which lets SaveSettings find a
    // failed conversion before it writes anything. Each line must use the conversion that undoes
    // the one in Load, for example Word against Word or IntToHexText against Color.
    static TWriter Save(const TRQOptionsDialog& d)
    {
        const TRQOptionsValues& v = d.Values;
        TRQFileFormatManager formats(nullptr);
        TWriter w;
        // Appends, so the order of the calls below is the order in which SaveSettings writes the
        // keys.
        auto put = [&w](const char* key, const std::string& text) { w.emplace_back(key, text); };
        put("mode", kModeWords.Word(v.ModeSelection));
        put("hipaa_mode", BoolText(v.HIPAAMode));
        put("clinic_name", v.ClinicName);
        put("measurement_unit", IntText(v.MeasurementUnit));
        put("pat_info_shown_on_title", IntText(v.PatInfoShownOnTitle));
        put("show_monitor_test", BoolText(v.ShowMonitorTest));
        put("show_image_folder", BoolText(v.ShowImageFolder));
        put("open_fmsintra_in_large_size", BoolText(v.OpenFMSIntraInLargeSize));
        put("american_teeth_numbers", BoolText(v.AmericanTeethNumbers));
        put("autosave_captured", BoolText(v.AutosaveCaptured));
        put("captured_panceph_to_fullscreen_view", BoolText(v.CapturedPanCephToFullScreenView));
        put("mirror_lateral_ceph", BoolText(v.MirrorLateralCeph));
        put("mirror_paap_ceph", BoolText(v.MirrorPAAPCeph));
        put("tile_captured_intraoral", BoolText(v.TileCapturedIntraoral));
        put("auto_save_close_fms_on_full_template", BoolText(v.AutoSaveCloseFMSOnFullTemplate));
        put("bypass_savedialogs", BoolText(v.BypassSaveDialogs));
        put("cb_sensitivity", FloatToPlainStr(v.CBSensitivity, -1, false));
        put("bg_gradient_color", BoolText(v.GradientColor));
        put("bg_top_color", IntToHexText(v.TopColor));
        put("bg_bottom_color", IntToHexText(v.BottomColor));
        put("bg_single_color", IntToHexText(v.SingleColor));
        put("bg_show_logo", BoolText(v.ShowLogo));
        put("auto_search_fiducials", BoolText(v.AutoSearchFiducials));
        put("show_launch_button", BoolText(v.ShowLaunchButton));
        put("launch_file", v.LaunchFile);
        put("show_patid_autogen_msg", BoolText(v.ShowPatIDAutoGeneratedMessage));
        put("allow_thirdpartyid_editing", BoolText(v.AllowThirdPartyIDEditing));
        put("patientsearch_enabled_with_bridge", BoolText(v.PatientSearchEnabledWithBridge));
        put("dicom_anonymize_tags", AnonymizeTagsStoredText(v.DcmAnonymizeTags));
        put("default_height_pan", CurrencyText(v.DefaultHeightPan));
        put("default_height_ceph", CurrencyText(v.DefaultHeightCeph));
        put("default_height_intra", CurrencyText(v.DefaultHeightIntra));
        put("default_height_exam", CurrencyText(v.DefaultHeightExam));
        put("default_height_photo", CurrencyText(v.DefaultHeightPhoto));
        put("zenta_integration_time", IntText(v.ZentaIntegrationTime));
        put("zenta_timeout_limit", IntText(v.ZentaTimeoutLimit));
        put("flarix_integration_time", IntText(v.FlarixIntegrationTime));
        put("flarix_timeout_limit", IntText(v.FlarixTimeoutLimit));
        put("flarix_high_quality_enabled", BoolText(v.FlarixHighQualityEnabled));
        put("pilo_integration_time", IntText(v.PiloIntegrationTime));
        put("pilo_timeout_limit", IntText(v.PiloTimeoutLimit));
        put("pilo_high_quality_enabled", BoolText(v.PiloHighQualityEnabled));
        put("small_sensor_binning", IntText(v.SmallSensorBinning));
        put("large_sensor_binning", IntText(v.LargeSensorBinning));
        put("ignore_image_border", kBorderWords.Word(v.IgnoreImageBorderStyle));
        put("ignore_image_border_width", IntText(v.IgnoreImageBorderWidth));
        put("image_dialog_rows", ImageObjectTypesToText(v.ImageDialogRows));
        put("print_background_color", IntToHexText(v.PrintBackgroundColor));
        put("fms_print_image_size", IntText(v.FMSPrintImageSize));
        put("proj_series_view_mode", kViewerModeWords.Word(v.ProjSeriesViewMode));
        put("proj_series_matrix_rows", IntText(v.ProjSeriesMatrixSize.Y));
        put("proj_series_matrix_cols", IntText(v.ProjSeriesMatrixSize.X));
        put("reco_series_view_mode", kViewerModeWords.Word(v.RecoSeriesViewMode));
        put("reco_series_matrix_rows", IntText(v.RecoSeriesMatrixSize.Y));
        put("reco_series_matrix_cols", IntText(v.RecoSeriesMatrixSize.X));
        put("auto_start_reco_after_fiducial_search", BoolText(v.AutoStartRecoAfterFiducialSearch));
        put("auto_reco_program_guid", v.AutoRecoProgramGuid);
        put("stack_image_view_mode", kStackModeWords.Word(v.StackImageViewMode));
        put("show_stack_image_view_mode_button", BoolText(v.ShowStackImageViewModeButton));
        put("quickimport_enabled", BoolText(v.QuickImportEnabled));
        put("quickimport_path", v.QuickImportPath);
        put("quickimport_timelimit_enabled", BoolText(v.QuickImportTimeLimit.Enabled));
        put("quickimport_timelimit_value", IntText(v.QuickImportTimeLimit.Value));
        put("quickimport_timelimit_unit", kTimeUnitWords.Word(v.QuickImportTimeLimit.Unit));
        put("quickimport_minsize_value", IntText(v.QuickImportMinSize.Value));
        put("quickimport_minsize_unit", kSizeUnitWords.Word(v.QuickImportMinSize.Unit));
        put("quickimport_maxsize_value", IntText(v.QuickImportMaxSize.Value));
        put("quickimport_maxsize_unit", kSizeUnitWords.Word(v.QuickImportMaxSize.Unit));
        put("quickimport_default_imagetype", ImageTypeToText(v.QuickImportDefaultImageType));
        put("quickimport_autodelete", kImportDeleteWords.Word(v.QuickImportAutoDelete));
        put("quickimport_maxfilecount", IntText(v.QuickImportMaxFileCount));
        put("quickexport_enabled", BoolText(v.QuickExportEnabled));
        put("instantexport_enabled", InstantExportText(v.InstantExportEnabled));
        put("quickexport_path", v.QuickExportPath);
        put("quickexport_createpatientfolder", BoolText(v.QuickExportCreatePatientFolder));
        put("quickexport_type", kExportTypeWords.Word(v.QuickExportType));
        // Stored as the format's extension, which Load looks up again with FindFormatByExtension.
        put("quickexport_normalformat", formats.GetDefaultExtension(v.QuickExportNormalFormat));
        put("quickexport_dicomformat", formats.GetDefaultExtension(v.QuickExportDICOMFormat));
        put("quickexport_autodelete", kExportDeleteWords.Word(v.QuickExportAutoDelete));
        put("open_pan_maximized", BoolText(v.OpenPanMaximized));
        put("show_patientdialog", BoolText(v.ShowPatientDialog));
        put("show_worklist", BoolText(v.ShowWorklist));
        put("max_patients_with_search", IntText(v.MaxPatientsWithSearch));
        put("allow_duplicate_deleted_patientid", BoolText(v.AllowDuplicateDeletedPatientID));
        put("logarithmic_histogram_scale", BoolText(v.UseLogarithmicHistogramScale));
        put("default_image_settings", d.Tables.CreateImageDefaultsString());
        put("auto_operations", d.Tables.CreateAutoOpsString());
        put("calc_brightness_from_contrast", BoolText(v.CalcBrightnessFromContrast));
        put("export_patient_data_enabled", BoolText(v.ExportImageData.PatientData));
        put("export_patient_name_enabled", BoolText(v.ExportImageData.PatientName));
        put("export_patient_id_enabled", BoolText(v.ExportImageData.PatientID));
        put("export_image_datetime_enabled", BoolText(v.ExportImageData.ImageDateTime));
        put("export_exposure_data_enabled", BoolText(v.ExportImageData.ExposureData));
        put("export_tooth_numbering_enabled", BoolText(v.ExportImageData.ToothNumbering));
        put("default_slice_thickness", kThicknessWords.Word(v.DefaultSliceThickness));
        return w;
    }
};

TRQOptionsDialog::TRQOptionsDialog() = default;
TRQOptionsDialog::~TRQOptionsDialog() = default;

// Covers the numbers from 0 up to but not including kXrayModalityCount, so a new modality is
// picked up through that constant.
TRQXrayModalities TRQOptionsDialog::AllXrayModalities()
{
    TRQXrayModalities all;
    for (int m = 0; m < kXrayModalityCount; ++m)
        all.Include(static_cast<TRQXrayModality>(m));
    return all;
}

std::string TRQOptionsDialog::SectionPath() const
{
    if (SettingsPath.empty())
        return std::string();
    std::string path = SettingsPath;
    // The empty path has already returned, so back() has a character to read.
    if (path.back() != '\\')
        path += '\\';
    return path + "General";
}

// An override that is set wins over the place named by SaveSettingsTo. The result may hold no
// store, so callers test it before use.
TRQIniWrapperPtr TRQOptionsDialog::Store() const
{
    return IniWrapperOverride.Get() ? IniWrapperOverride : GetIniWrapper(SaveSettingsTo);
}

void TRQOptionsDialog::SetClinicName(const std::string& value) { Assign(Values.ClinicName, value.substr(0, 29)); }

// Takes the bare anonymize_tags element, without the outer element used in the store. Text that
// does not parse empties the list. Well-formed XML with another root name is ignored and raises no
// change event.
void TRQOptionsDialog::SetDcmAnonymizeTags(const std::string& text)
{
    CXmlTreeNode tags("anonymize_tags");
    if (!tags.ParseXml(text))
        tags = CXmlTreeNode("anonymize_tags");
    if (!SameTextIgnoringCase(tags.GetName(), "anonymize_tags"))
        return;
    // Keeps the XML as the parser writes it back, not the caller's own text.
    Values.DcmAnonymizeTags = tags.GetXml();
    SettingsChanged();
}

// The setters accept 1 or 2 only: 0 becomes 1 and 5 becomes 2. Load is less strict and replaces
// nothing but 0.
void TRQOptionsDialog::SetSmallSensorBinning(int value) { Assign(Values.SmallSensorBinning, Clamp(value, 1, 2)); }
void TRQOptionsDialog::SetLargeSensorBinning(int value) { Assign(Values.LargeSensorBinning, Clamp(value, 1, 2)); }
void TRQOptionsDialog::SetIgnoreImageBorderWidth(int value)
{
    Assign(Values.IgnoreImageBorderWidth, Clamp(value, 1, 255));
}

// Each direction is limited separately, so a size of 0 by 4 becomes 1 by 4.
void TRQOptionsDialog::SetProjSeriesMatrixSize(const TPoint& value)
{
    Assign(Values.ProjSeriesMatrixSize, TPoint{std::max(1, value.X), std::max(1, value.Y)});
}

void TRQOptionsDialog::SetRecoSeriesMatrixSize(const TPoint& value)
{
    Assign(Values.RecoSeriesMatrixSize, TPoint{std::max(1, value.X), std::max(1, value.Y)});
}

// ---- per device model ----

int TRQOptionsDialog::GetContrast(int m, TRQImagePresetType p) const { return Tables.Preset(m, p).Contrast; }
// The presets are edited in place: Tables.Preset gives access to the stored entry for this model
// and preset, and Assign changes it there. The brightness, gamma and windowing priority setters
// work the same way.
void TRQOptionsDialog::SetContrast(int m, TRQImagePresetType p, int value)
{
    Assign(Tables.Preset(m, p).Contrast, value);
}
int TRQOptionsDialog::GetBrightness(int m, TRQImagePresetType p) const { return Tables.Preset(m, p).Brightness; }
void TRQOptionsDialog::SetBrightness(int m, TRQImagePresetType p, int value)
{
    Assign(Tables.Preset(m, p).Brightness, value);
}
double TRQOptionsDialog::GetGamma(int m, TRQImagePresetType p) const { return Tables.Preset(m, p).Gamma; }
void TRQOptionsDialog::SetGamma(int m, TRQImagePresetType p, double value) { Assign(Tables.Preset(m, p).Gamma, value); }
TWindowingPriority TRQOptionsDialog::GetWindowingPriority(int m, TRQImagePresetType p) const
{
    return Tables.Preset(m, p).WindowingPriority;
}
void TRQOptionsDialog::SetWindowingPriority(int m, TRQImagePresetType p, TWindowingPriority value)
{
    Assign(Tables.Preset(m, p).WindowingPriority, value);
}
TRQImagePresetType TRQOptionsDialog::GetPresetType(int m) const { return Tables.Model(m).ActivePreset; }
void TRQOptionsDialog::SetPresetType(int m, TRQImagePresetType preset)
{
    // Checked before the model is touched, so a bad index throws and leaves the active preset as
    // it was.
    if (!TRQImageDefaultTables::IsValidPreset(preset))
        throw std::out_of_range("preset index " + std::to_string(preset) + " outside 0..4");
    Assign(Tables.Model(m).ActivePreset, preset);
}
int TRQOptionsDialog::GetImageOriginalityPixelAverageLimit(int m) const { return Tables.Model(m).PixelAverageLimit; }
void TRQOptionsDialog::SetImageOriginalityPixelAverageLimit(int m, int value)
{
    // Limited to 0 to 255 on setting: 300 is stored as 255 and -5 as 0.
    Assign(Tables.Model(m).PixelAverageLimit, Clamp(value, 0, 255));
}
int TRQOptionsDialog::GetAutoOperationCount(int m) const
{
    return static_cast<int>(Tables.Model(m).AutoOperations.size());
}
// Valid indexes run from 0 to GetAutoOperationCount minus 1; anything else throws, so an empty
// list has no valid index.
TRQImageAutoOperation TRQOptionsDialog::GetAutoOperation(int m, int index) const
{
    const auto& list = Tables.Model(m).AutoOperations;
    // The sign is tested first, because the cast to an unsigned type is meaningful only for
    // numbers from 0 up.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range("list index " + std::to_string(index) + " out of bounds");
    return list[static_cast<std::size_t>(index)];
}
// Adds at the end and accepts duplicates, so the list keeps the order in which operations were
// added.
void TRQOptionsDialog::AddAutoOperation(int m, TRQImageAutoOperation operation)
{
    Tables.Model(m).AutoOperations.push_back(operation);
    SettingsChanged();
}
// Later operations move down by one, so a caller deleting several by index should go from the
// highest to the lowest. A bad index throws before anything changes, and no event is raised.
void TRQOptionsDialog::DeleteAutoOperation(int m, int index)
{
    auto& list = Tables.Model(m).AutoOperations;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range("list index " + std::to_string(index) + " out of bounds");
    list.erase(list.begin() + index);
    SettingsChanged();
}
// Raises the change event even when the list was already empty.
void TRQOptionsDialog::ClearAutoOperations(int m)
{
    Tables.Model(m).AutoOperations.clear();
    SettingsChanged();
}

// ---- operations ----

void TRQOptionsDialog::EndUpdate()
{
    // The flag must be cleared first, or SettingsChanged would stay silent. The event then comes
    // once for the whole update, whether or not anything changed. Updating is a flag and not a
    // counter, so the first EndUpdate ends nested updates as well.
    Updating = false;
    SettingsChanged();
}

// Changes made during an update are not recorded here; the single call from EndUpdate stands for
// all of them. Without a handler nothing happens.
void TRQOptionsDialog::SettingsChanged()
{
    if (!Updating && OnSettingsChanged)
        OnSettingsChanged(this);
}

// Returns false when there is no section, no store, or a read throws a standard exception.
// Listeners are notified in each of these cases too, since EndUpdate runs either way. Because
// EndUpdate closes an update the caller may have begun, call this outside of one.
bool TRQOptionsDialog::LoadSettings()
{
    StartUpdate();
    bool result = false;
    const std::string section = SectionPath();
    std::string anonymizeTags;
    if (!section.empty()) {
        try {
            TRQIniWrapperPtr store = Store();
            if (!store.Get())
                throw std::runtime_error("no settings store");
            // The reader borrows the store, which the local smart pointer keeps alive until Load
            // has returned.
            TRQOptionsKeyTable::TReader reader{*store, section};
            TRQOptionsKeyTable::Load(*this, reader, anonymizeTags);
            result = true;
        } catch (const std::exception&) {
            result = false;
        }
    }
    // When the text is empty, does not parse, or has another root name or no anonymize_tags child,
    // the tags already in memory stay as they are.
    if (result && !anonymizeTags.empty()) {
        CXmlTreeNode root("dicom_anonymize_tags");
        if (root.ParseXml(anonymizeTags) && SameTextIgnoringCase(root.GetName(), "dicom_anonymize_tags")) {
            std::size_t pos = 0;
            // Only the inner element is kept, the same form SetDcmAnonymizeTags stores; saving
            // wraps it again.
            if (root.FindChild("anonymize_tags", false, nullptr, 0, pos))
                Values.DcmAnonymizeTags = root.GetChildAt(pos)->GetXml();
        }
    }
    EndUpdate();
    return result;
}

// Gives the keys and texts exactly as SaveSettings would write them. A conversion that throws
// passes its exception on to the caller.
std::vector<std::pair<std::string, std::string>> TRQOptionsDialog::StoredTexts() const
{
    return TRQOptionsKeyTable::Save(*this);
}

// Works in three passes: make all texts, read the present ones, then write. Returns true only when
// every key was written, and reports failures through the result, not by an exception from the
// store.
bool TRQOptionsDialog::SaveSettings()
{
    const std::string section = SectionPath();
    if (section.empty())
        return false;
    TRQIniWrapperPtr store = Store();
    if (!store.Get())
        return false;
    // Every stored text is made before the first key is written, so a failed
    // conversion leaves the section as it was; a store that fails part way
    // gets the former texts of the keys already written back.
    std::vector<std::pair<std::string, std::string>> texts;
    try {
        texts = StoredTexts();
    } catch (const std::exception&) {
        return false;
    }
    // What a key held before this save. Found separates a key that was absent from one that held
    // an empty text, and only found keys are written back.
    struct TFormer {
        bool Found = false;
        std::string Text;
    };
    std::vector<TFormer> former(texts.size());
    // Declared outside the try block because the handler needs to know how far the writing got.
    std::size_t written = 0;
    try {
        // All former texts are read before the first write, so a store that fails while reading
        // has not been changed yet.
        for (std::size_t i = 0; i < texts.size(); ++i)
            former[i].Found = store->ReadString(section, texts[i].first, former[i].Text, std::string());
        for (; written < texts.size(); ++written)
            if (!store->WriteString(section, texts[written].first, texts[written].second))
                throw std::runtime_error("the settings store refused " + texts[written].first);
        return true;
    } catch (const std::exception&) {
        // The range includes the key at written itself, since a write that failed may still have
        // altered it. If the third write fails, written is 2 and the keys 0, 1 and 2 are put back.
        for (std::size_t i = 0; i <= written && i < texts.size(); ++i) {
            // Each key has its own try block, so one that cannot be restored does not stop the
            // rest.
            try {
                if (former[i].Found)
                    store->WriteString(section, texts[i].first, former[i].Text);
            } catch (const std::exception&) {
            }
        }
        return false;
    }
}

// The list comes from the owner's event handler, which also sets success. Without a handler the
// result is false and the list is empty.
bool TRQOptionsDialog::GetRecoPrograms(TRQOptionsDialogRecoProgramInfoVector& programs)
{
    // Cleared first, so entries from an earlier call cannot mix with the new ones.
    programs.clear();
    bool success = false;
    if (OnGetRecoPrograms)
        OnGetRecoPrograms(this, programs, success);
    if (success && !programs.empty())
        std::stable_sort(programs.begin(), programs.end(),
                         [](const TRQOptionsDialogRecoProgramInfo& a, const TRQOptionsDialogRecoProgramInfo& b) {
                             // Names are compared in lower case, so "alpha" comes before "Beta".
                             // The stable sort keeps programs whose names differ only in case in
                             // the order the owner gave.
                             return LowerText(a.Name) < LowerText(b.Name);
                         });
    return success;
}

// Passes the error to the owner by reference, so the handler works on the caller's own object.
// Without a handler the error is left as it is.
void TRQOptionsDialog::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(this, error);
}

// Shows the form chosen by Mode and returns what its ShowModal returns. It also returns false when
// no form could be shown, so false alone does not tell a cancelled form from a refused one.
bool TRQOptionsDialog::Execute()
{
    // A form is already open, for instance when an event handler calls Execute again from within
    // it.
    if (CurrentForm)
        return false;
    // Mode is range-checked before it is cast to the enumeration for the factory.
    if (Mode < rqomSettings || Mode > rqomPiloSettings)
        return false;
    // The image defaults form is not opened when no modality is visible; the other modes do not
    // depend on that set.
    if (Mode == rqomImageDefaults && VisibleXrayModalities.Empty())
        return false;
    if (!FormFactory)
        return false;
    // A form that fails is freed and no longer current; the exception goes
    // on to the caller.
    std::unique_ptr<IRQOptionsForm> form = FormFactory->CreateForm(static_cast<TRQOptionsDialogMode>(Mode), *this);
    if (!form)
        return false;
    // Resets CurrentForm however the function is left, by return or by exception. It is declared
    // after form and locals are destroyed in reverse order, so the pointer is cleared before the
    // form is freed and Abort cannot reach a dead form.
    struct TClear {
        IRQOptionsForm*& Form;
        ~TClear() { Form = nullptr; }
    } clear{CurrentForm};
    // Set before ShowModal, because Abort can only be of use while that call is running.
    CurrentForm = form.get();
    return form->ShowModal();
}

// With no form open there is nothing to stop, which counts as success; otherwise the form decides,
// and its answer is returned.
bool TRQOptionsDialog::Abort() { return CurrentForm ? CurrentForm->Abort() : true; }
