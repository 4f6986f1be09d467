/*
 * Holds the logic of the image information frames without widgets: each frame model reads series
 * or image XML into display texts, decides what is visible or read-only, and writes edits back.
 * Data enters through a setter that first reads the stored values and then derives what is shown;
 * a later modality change repeats only the second step, and only once something was loaded. The
 * tooth and exposure models collect the user's edits before such a change, so that these survive
 * it. Where a model has a Validate, callers run it before Save, because Save reports no bad input
 * itself. The series and tooth models share one set of tomography callbacks.
 */
#include "options/ImageInfoFrameModels.h"

#include "controls/NumberOperations.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageDataOperations.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Only the success of the conversion counts; the parsed value is thrown away.
bool ValidIsoDate(const std::string& text)
{
    TDateTime value;
    return TryIsoTextToDate(text, value);
}

bool ValidIsoTime(const std::string& text)
{
    TDateTime value;
    return TryIsoTextToTime(text, value);
}

std::string DecimalText(long long value) { return std::to_string(value); }

bool ParseNumber(const std::string& text, double& value) { return TryStrToFloatAnySeparator(text, value, 0.0); }

// Reads a decimal integer without the locale; false for anything else.
bool ParseInteger(const std::string& text, int& value)
{
    // Accepts "17" with blanks around it, but not "17a", "+17" or a number too large for int. On a
    // false return value may still have been changed: "17a" stores 17 before the end check fails,
    // so callers must reset it themselves.
    const std::string trimmed = TrimText(text);
    if (trimmed.empty())
        return false;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end;
}

// Walks down VTRecoTaskParameters, VTRecoProgram and Name. Each step is taken only if the one
// before found a node, so a gap anywhere in the path gives an empty name.
std::string RecoProgramNameOf(const CSafePtr<CXmlTreeNode>& seriesXml)
{
    if (!seriesXml.Get())
        return std::string();
    tXmlTreeNodePtr node = seriesXml->GetChild("VTRecoTaskParameters");
    if (node.Get())
        node = node->GetChild("VTRecoProgram");
    if (node.Get())
        node = node->GetChild("Name");
    return node.Get() ? TrimText(node->GetValue()) : std::string();
}

}  // namespace

// One instance for the whole process, created on first use. Its callbacks may be unset, so the
// frames test each one before calling it.
TRQTomographyLookups& TomographyLookups()
{
    static TRQTomographyLookups lookups;
    return lookups;
}

// ---- general frame ----

void TRQGeneralImageInfo::SetXml(const CSafePtr<CXmlTreeNode>& seriesXml, const CSafePtr<CXmlTreeNode>& imageXml)
{
    SeriesXml = seriesXml;
    ImageXml = imageXml;
    // ModalityIndex, set by LoadValues, is a position in this list. Both count only the allowed
    // types, in enum order.
    FillModalityList();
    LoadValues();
}

bool TRQGeneralImageInfo::SetModality(TRQImageType modality)
{
    if (modality == Modality)
        return false;
    Modality = modality;
    // Before the first load only the modality is remembered; LoadValues works out the index later.
    if (Loaded)
        ModalityIndex = ModalityToIndex(Modality);
    return true;
}

// An index outside the list, such as -1 for no selection, makes the modality rqitUnknown.
void TRQGeneralImageInfo::SelectIndex(int index)
{
    ModalityIndex = index;
    Modality = IndexToModality(index);
}

void TRQGeneralImageInfo::FillModalityList()
{
    ModalityItems.clear();
    // Relies on the enum values from rqitPanorama to rqitCBCTScout being contiguous.
    // ModalityToIndex and IndexToModality walk the same range with the same filter; all three must
    // change together or the selection points at the wrong type.
    for (int value = rqitPanorama; value <= rqitCBCTScout; ++value) {
        const auto type = static_cast<TRQImageType>(value);
        if (!AllowedModalities.Contains(type))
            continue;
        std::string item = Translate(ImageTypeDisplayText(type));
        if (OnGetDicomModality) {
            std::string code;
            OnGetDicomModality(type, code);
            if (!code.empty())
                item += " (" + code + ")";
        }
        ModalityItems.push_back(item);
    }
}

void TRQGeneralImageInfo::LoadValues()
{
    if (!ImageXml.Get()) {
        ProgramText.clear();
        DateIso.clear();
        TimeIso.clear();
        DateType.clear();
        ModalityIndex = -1;
        DateReadOnly = ReadOnly;
        // Set even without an image, so that a later SetModality still updates the index.
        Loaded = true;
        return;
    }
    ProgramText = GetProgramDisplayName(ImageXml);
    std::string date, time, type;
    // Save writes the date back to the same place, chosen by the same flag.
    if (SeriesMode)
        GetSeriesDateTime(SeriesXml, date, time, type);
    else
        GetImageDateTime(ImageXml, date, time, type);
    // What cannot be shown as a date or time is shown empty.
    DateIso = ValidIsoDate(date) ? date : std::string();
    TimeIso = ValidIsoTime(time) ? time : std::string();
    DateType = type;

    ModalityIndex = ModalityToIndex(Modality);
    // The modality of a grouped panorama cannot be changed here, even when the frame is editable.
    ModalityEnabled = !ReadOnly && !IsGroupedPanorama(ImageXml);

    // A missing date is filled from the clock, and the time along with it, even if a valid time
    // was stored: a stored time is never paired with today's date. The filled-in date stays
    // editable unless the whole frame is read-only.
    if (DateIso.empty() && !AllowMissingDateTime) {
        const TDateTime now = Now ? Now() : NowDateTime();
        DateIso = DateToIsoText(now);
        TimeIso = TimeToIsoText(now);
        DateReadOnly = ReadOnly;
    } else {
        // An exposure date is locked only when both date and time are usable. If the time is
        // missing, the fields stay open so that it can be added.
        DateReadOnly = ReadOnly || (!DateIso.empty() && !TimeIso.empty() && SameTextIgnoringCase(DateType, "exposure"));
    }
    Loaded = true;
}

// Counts the allowed types before the given one. If only the first and third types of the range
// are allowed, the third gets index 1. A type that is not allowed gives -1, which means no
// selection.
int TRQGeneralImageInfo::ModalityToIndex(TRQImageType modality) const
{
    if (modality < rqitPanorama || modality > rqitCBCTScout || !AllowedModalities.Contains(modality))
        return -1;
    int index = 0;
    for (int value = rqitPanorama; value < modality; ++value)
        if (AllowedModalities.Contains(static_cast<TRQImageType>(value)))
            ++index;
    return index;
}

TRQImageType TRQGeneralImageInfo::IndexToModality(int index) const
{
    if (index < 0)
        return rqitUnknown;
    int position = 0;
    for (int value = rqitPanorama; value <= rqitCBCTScout; ++value) {
        const auto type = static_cast<TRQImageType>(value);
        if (!AllowedModalities.Contains(type))
            continue;
        if (position == index)
            return type;
        ++position;
    }
    // An index past the last allowed type ends here and is treated like a negative one.
    return rqitUnknown;
}

// Checks the date before the time and stops at the first problem, so the result tells the caller
// which field failed. Answering no to a question counts as a failure of that field.
TRQGeneralImageInfo::TValidation TRQGeneralImageInfo::Validate(const TRQDateTimeInput& input,
                                                              IRQInfoFrameMessages& messages) const
{
    // A date that was entered but cannot be read is refused even where a missing date is allowed.
    if (!input.DateEmpty && !input.DateValid) {
        messages.Warning(Translate("Invalid date."));
        return vDateFailed;
    }
    if (input.DateEmpty) {
        if (AllowMissingDateTime) {
            if (!messages.Question(Translate("Date has not been given. Do you want to save without date?")))
                return vDateFailed;
        } else {
            messages.Warning(Translate("Date has not been given. Image cannot be saved without date."));
            return vDateFailed;
        }
    }
    if (input.TimeEmpty) {
        if (!AllowMissingDateTime) {
            messages.Warning(Translate("Time has not been given. Image cannot be saved without time."));
            return vTimeFailed;
        }
        // If saving without a date was already accepted, the missing time raises no second
        // question.
        if (!input.DateEmpty &&
            !messages.Question(Translate("Time has not been given. Do you want to save without time?")))
            return vTimeFailed;
    } else if (!input.TimeValid) {
        messages.Warning(Translate("Invalid time."));
        return vTimeFailed;
    }
    return vOk;
}

bool TRQGeneralImageInfo::Save(const TRQDateTimeInput& input)
{
    if (!ReadOnly) {
        // Without a selection the stored modality stays: an empty modality
        // would make the image unreadable as any type.
        const TRQImageType modality = IndexToModality(ModalityIndex);
        if (modality != rqitUnknown) {
            SetSeriesModality(SeriesXml, modality);
            SetImageModality(ImageXml, modality);
        }
    }
    // LoadValues sets this whenever the frame is read-only, so such a frame leaves here without
    // writing anything. With a locked exposure date the modality has been saved by now and only
    // the date is skipped.
    if (DateReadOnly)
        return true;
    std::string date, time;
    // A time is stored only together with a valid date. Without one, date, time and type are all
    // written empty.
    if (input.DateValid) {
        date = input.DateIso;
        if (input.TimeValid && ValidIsoTime(input.TimeIso))
            time = input.TimeIso;
        // An existing type is kept; only a date that had none is marked as "import".
        if (DateType.empty())
            DateType = "import";
    } else {
        DateType.clear();
    }
    if (SeriesMode)
        SetSeriesDateTime(SeriesXml, date, time, DateType);
    else
        SetImageDateTime(ImageXml, date, time, DateType);
    return true;
}

// ---- image properties frame ----

void TRQImagePropertyInfo::SetImage(const CSafePtr<CImage>& image)
{
    Image = image;
    // Must run before ShowPixelRange, which only copies the texts gathered here.
    ReadImageProperties();
    ShowPixelRange();
}

bool TRQImagePropertyInfo::SetModality(TRQImageType modality)
{
    if (modality == Modality)
        return false;
    Modality = modality;
    if (Loaded)
        ShowPixelRange();
    return true;
}

bool TRQImagePropertyInfo::SetSeriesMode(bool value)
{
    if (value == SeriesMode)
        return false;
    SeriesMode = value;
    if (Loaded)
        ShowPixelRange();
    return true;
}

void TRQImagePropertyInfo::ReadImageProperties()
{
    WidthText.clear();
    HeightText.clear();
    DepthText.clear();
    FormatText.clear();
    MinText.clear();
    MaxText.clear();
    BorderMinText.clear();
    BorderMaxText.clear();
    if (Image.Get()) {
        WidthText = DecimalText(Image->width);
        HeightText = DecimalText(Image->height);
        DepthText = DecimalText(Image->bits);
        int minimum = -1, maximum = -1;
        GetImageMinMax(minimum, maximum, false, -1, 0, Image);
        MinText = DecimalText(minimum);
        MaxText = DecimalText(maximum);
        bool ignore = false;
        int border = 0;
        GetImageIgnoreBorders(Image->info, ignore, border);
        // The second measurement runs only when the image info asks for borders to be ignored. Its
        // results go into separate texts that serve only as hints; the main range stays that of
        // the first call.
        if (ignore) {
            GetImageMinMax(minimum, maximum, true, -1, border, Image);
            BorderMinText = DecimalText(minimum);
            BorderMaxText = DecimalText(maximum);
        }
        FormatText = TrimText(GetImageFileFormat(Image->info));
    }
    Loaded = true;
}

void TRQImagePropertyInfo::ShowPixelRange()
{
    const bool grey = Image.Get() && Image->type == CImage::TypeGrey;
    // The range is hidden only for photos that are not grey. A missing image counts as not grey,
    // so it hides the range for a photo and shows empty texts for other modalities.
    RangeShown = !(Modality == rqitPhoto && !grey);
    if (!RangeShown) {
        ShownMin.clear();
        ShownMax.clear();
        MinHint.clear();
        MaxHint.clear();
        return;
    }
    ShownMin = MinText;
    ShownMax = MaxText;
    // An empty border text means that no borders were ignored, so there is nothing to hint at.
    MinHint = BorderMinText.empty()
                  ? std::string()
                  : Translate("Min pixel value after bad pixel correction:") + " " + BorderMinText;
    MaxHint = BorderMaxText.empty()
                  ? std::string()
                  : Translate("Max pixel value after bad pixel correction:") + " " + BorderMaxText;
}

// ---- series frame ----

void TRQSeriesInfo::SetSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CXmlTreeNode>& firstImageXml,
                              const CSafePtr<CXmlTreeNode>& lastImageXml)
{
    Series = series;
    FirstImageXml = firstImageXml;
    LastImageXml = lastImageXml;
    // Fills ImageCount, the angle and the program name, which ShowModalityValues then picks from
    // by modality.
    ReadSeriesValues();
    ShowModalityValues();
}

bool TRQSeriesInfo::SetModality(TRQImageType modality)
{
    if (modality == Modality)
        return false;
    Modality = modality;
    if (Loaded)
        ShowModalityValues();
    return true;
}

void TRQSeriesInfo::ReadSeriesValues()
{
    const TRQTomographyLookups& lookups = TomographyLookups();
    AreaText.clear();
    // The last image stands in when there is no first one.
    const CSafePtr<CXmlTreeNode>& areaXml = FirstImageXml.Get() ? FirstImageXml : LastImageXml;
    if (areaXml.Get() && lookups.AreaOf && lookups.AreaText)
        AreaText = Translate(lookups.AreaText(lookups.AreaOf(areaXml)));

    ImageCount = Series.Get() ? static_cast<int>(Series->GetImageCount()) : 0;
    RecoProgramName = Series.Get() ? RecoProgramNameOf(Series->GetInfo()) : std::string();

    AngleText.clear();
    auto angleText = [](double angle) {
        // The sign is dropped, so the scan direction does not matter: a first angle of 100 and a
        // last of -100 give 200 degrees.
        return DecimalText(static_cast<long long>(RoundToMultiple(1, std::fabs(angle)))) + "\u00b0";
    };
    if (lookups.ProjectionAngleOf) {
        double first = 0.0, last = 0.0;
        // A single image shows its own angle. From two images on, the span between first and last
        // is shown, and only if both angles can be read; otherwise the text stays empty.
        if (ImageCount < 2) {
            if (FirstImageXml.Get() && lookups.ProjectionAngleOf(FirstImageXml, first))
                AngleText = angleText(first);
        } else if (FirstImageXml.Get() && LastImageXml.Get() && lookups.ProjectionAngleOf(FirstImageXml, first) &&
                   lookups.ProjectionAngleOf(LastImageXml, last)) {
            AngleText = angleText(last - first);
        }
    }
    // No series gives an empty text, while a series without images gives "0".
    NumberOfImagesText = Series.Get() ? DecimalText(ImageCount) : std::string();
    Loaded = true;
}

void TRQSeriesInfo::ShowModalityValues()
{
    Info1Visible = Modality == rqitProjection || Modality == rqitReconstruction;
    if (Modality == rqitProjection) {
        // The limit of two images must match the one in ReadSeriesValues, or the caption would not
        // fit the angle it names.
        Info1Caption = Translate(ImageCount >= 2 ? "Total angle" : "Image angle");
        Info1Text = AngleText;
    } else if (Modality == rqitReconstruction) {
        Info1Caption = Translate("VT Reconstruction program");
        Info1Text = RecoProgramName;
    } else {
        Info1Caption.clear();
        Info1Text.clear();
    }
}

std::string TRQSeriesInfo::RecoProgramXml() const
{
    if (Modality != rqitReconstruction || !Series.Get() || !Series->GetInfo().Get())
        return std::string();
    tXmlTreeNodePtr program = Series->GetInfo()->GetChild("VTRecoProgram");
    return program.Get() ? program->GetXml() : std::string();
}

// Makes one caption and value row for each element below Settings, in document order. Empty or
// unparsable XML, another root name or missing Settings give no rows.
std::vector<std::pair<std::string, std::string>> RecoProgramParameters(const std::string& recoProgramXml)
{
    std::vector<std::pair<std::string, std::string>> rows;
    CXmlTreeNode root;
    if (recoProgramXml.empty() || !root.ParseXml(recoProgramXml) || !SameTextIgnoringCase(root.GetName(), "VTRecoProgram"))
        return rows;
    tXmlTreeNodePtr settings = root.GetChild("Settings");
    if (!settings.Get())
        return rows;
    for (std::size_t i = 0; i < settings->GetChildCount(); ++i) {
        tXmlTreeNodePtr child = settings->GetChildAt(i);
        // The tree keeps attributes among the children; without this test they would appear as
        // rows of their own.
        if (!child.Get() || child->IsAttributeChild())
            continue;
        std::string caption = child->GetName();
        // The level tells several such entries apart: level 2 gives the caption "Iterations (2)".
        if (SameTextIgnoringCase(caption, "Iterations")) {
            const std::string level = child->AttributeValue("level");
            if (!level.empty())
                caption += " (" + level + ")";
        }
        rows.emplace_back(caption, child->GetValue());
    }
    return rows;
}

// ---- tooth frame ----

void TRQToothInfo::SetImageXml(const CSafePtr<CXmlTreeNode>& imageXml)
{
    ImageXml = imageXml;
    // Save compares against this to see whether the image was intraoral when loaded, so the caller
    // has to set the image's modality before calling this method.
    LoadedModality = Modality;
    ReadTeeth();
    ShowTeeth();
}

bool TRQToothInfo::SetModality(TRQImageType modality)
{
    if (modality == Modality)
        return false;
    // Must happen before Modality changes, because CollectTeeth acts only while it is still
    // intraoral. This way the checks return when the user switches away and back.
    if (Loaded)
        CollectTeeth();
    Modality = modality;
    if (Loaded)
        ShowTeeth();
    return true;
}

void TRQToothInfo::ReadTeeth()
{
    Teeth.clear();
    Area = 0;
    if (ImageXml.Get()) {
        GetImageTeeth(ImageXml, &Teeth, rqtnEuro, true);
        const TRQTomographyLookups& lookups = TomographyLookups();
        if (lookups.AreaOf)
            Area = lookups.AreaOf(ImageXml);
    }
    Loaded = true;
}

void TRQToothInfo::ShowTeeth()
{
    TomographyDisplay = Modality == rqitProjection || Modality == rqitReconstruction;
    Checked.fill(false);
    Highlighted.fill(false);
    if (Modality == rqitIntra) {
        for (const std::string& entry : Teeth) {
            int number = 0;
            if (!ParseInteger(entry, number))
                number = 0;
            // Tooth numbers index the array directly. Slot 0 is never used, and numbers beyond the
            // array are ignored.
            if (number > 0 && number < static_cast<int>(Checked.size()))
                Checked[static_cast<std::size_t>(number)] = true;
        }
    }
    // For tomography images the area number serves as the index to highlight.
    if (TomographyDisplay && Area > 0 && Area < static_cast<int>(Highlighted.size()))
        Highlighted[static_cast<std::size_t>(Area)] = true;
}

// Rebuilds Teeth from the checks in ascending order and without duplicates. For other modalities
// the list stays as it is, since their checks are all cleared.
void TRQToothInfo::CollectTeeth()
{
    if (Modality != rqitIntra)
        return;
    Teeth.clear();
    for (int number = kFirstTooth; number <= kLastTooth; ++number)
        if (Checked[static_cast<std::size_t>(number)])
            Teeth.push_back(DecimalText(number));
}

bool TRQToothInfo::ToothMouseDown(bool leftButton, int tooth)
{
    // The range test protects the array access below; false tells the caller that nothing changed.
    if (ReadOnly || Modality != rqitIntra || !leftButton || tooth <= 0 || tooth >= static_cast<int>(Checked.size()))
        return false;
    Checked[static_cast<std::size_t>(tooth)] = !Checked[static_cast<std::size_t>(tooth)];
    return true;
}

bool TRQToothInfo::Save()
{
    if (ReadOnly)
        return true;
    if (Modality == rqitIntra) {
        CollectTeeth();
        SetImageTeeth(ImageXml, &Teeth, rqtnEuro);
    } else if (LoadedModality == rqitIntra) {
        // Teeth belong to intraoral images only: they go when the user made
        // an intraoral image into another modality here; teeth another
        // program stored on a non-intraoral image are left alone.
        SetImageTeeth(ImageXml, nullptr, rqtnEuro);
    }
    return true;
}

// ---- exposure frame ----

std::string FormatMeasuredValue(const std::string& text, int digits, bool lock)
{
    // Shortens a number only when existing values are locked. ShowValues then makes that field
    // read-only, so the shortened text is never saved. An unlocked value keeps its full text,
    // because saving would otherwise lose digits.
    double value = 0.0;
    if (!lock || !ParseNumber(text, value))
        return text;
    std::string result;
    return FloatToSignificantDigits(result, digits, value) ? result : text;
}

bool TRQExposureInfo::HasExposureValues(TRQImageType modality)
{
    switch (modality) {
    case rqitPanorama:
    case rqitCephalo:
    case rqitIntra:
    case rqitProjection:
    case rqitCBCTVolume:
    case rqitCBCTScout: return true;
    default: return false;
    }
}

void TRQExposureInfo::SetImageXmls(const std::vector<CSafePtr<CXmlTreeNode>>& xmls)
{
    ImageXmls = xmls;
    // The first image that exists supplies the device values and is also the one Save writes to.
    FirstImageXml = CSafePtr<CXmlTreeNode>();
    for (const auto& xml : ImageXmls)
        if (xml.Get()) {
            FirstImageXml = xml;
            break;
        }
    ReadValues();
    ShowValues();
    Loaded = true;
}

bool TRQExposureInfo::SetModality(TRQImageType modality, const std::array<std::string, 4>& typed)
{
    if (modality == Modality)
        return false;
    // The typed texts must be kept before Modality changes, because KeepEditedValues decides by
    // the old one.
    if (Loaded)
        KeepEditedValues(typed);
    Modality = modality;
    if (Loaded)
        ShowValues();
    return true;
}

bool TRQExposureInfo::SetSeriesMode(bool value, const std::array<std::string, 4>& typed)
{
    if (value == SeriesMode)
        return false;
    if (Loaded)
        KeepEditedValues(typed);
    SeriesMode = value;
    if (Loaded)
        ShowValues();
    return true;
}

void TRQExposureInfo::ReadValues()
{
    Voltage.clear(), Current.clear(), ExposureTime.clear(), Dose.clear(), SeriesExposureTime.clear(),
        SeriesDose.clear();
    ImageNumber.clear(), AecText.clear(), ImagingMode.clear(), Nasion.clear(), LevelPercentage.clear(),
        MeasuredLevel.clear(), CenterLayer.clear(), OcclusalCorrection.clear(), ExposureLevel.clear();
    HasCbctSource = false;
    WideColor = exposurecolor::BtnFace;
    // All texts are already cleared here, so without an image the frame shows nothing from the
    // previous one.
    if (!FirstImageXml.Get())
        return;
    int source = 0;
    HasCbctSource = GetCbctSourceId(FirstImageXml, source);
    tXmlTreeNodePtr device = FirstImageXml->GetChild("device_data");
    if (device.Get()) {
        auto value = [&](const char* name) { return device->GetAttributeChildValue(name); };
        Voltage = value("X_ray_tube_kV");
        Current = value("X_ray_tube_mA");
        ExposureTime = value("exposure_time");
        ImageNumber = value("device_image_number");
        AecText = GetAecUsedText(FirstImageXml);
        const std::string mode = GetImagingModeText(FirstImageXml);
        ImagingMode = mode.empty() ? std::string() : Translate(mode);
        Nasion = value("cephalo_nasio_pos");
        LevelPercentage = value("sensor_exposure_level_percentage");
        MeasuredLevel = value("sensor_exposure_level");
        // A stored text that is no number is shown as it is.
        GetCenterLayerDistanceDisplay(FirstImageXml, CenterLayer);
        OcclusalCorrection = value("occlusal_correction");
        int category = -1;
        if (!ParseInteger(value("dose_category"), category))
            category = -1;
        ExposureLevel = ExposureLevelText(category);
        if (!ExposureLevel.empty())
            ExposureLevel += " (" + value("dose_index") + ")";
        WideColor = ExposureLevelColor(category);
    }
    // Takes the first non-empty text in image order, so a value missing on the first image can
    // still come from a later one.
    auto firstOver = [&](bool (*read)(const CSafePtr<CXmlTreeNode>&, std::string&), std::string& target) {
        for (const auto& xml : ImageXmls) {
            std::string text;
            if (xml.Get() && read(xml, text) && !text.empty()) {
                target = text;
                return;
            }
        }
    };
    firstOver(&GetDoseText, Dose);
    firstOver(&GetSeriesExposureTimeText, SeriesExposureTime);
    firstOver(&GetSeriesDoseText, SeriesDose);
}

void TRQExposureInfo::ShowValues()
{
    WideVisible = !ExposureLevel.empty();
    if (!HasExposureValues(Modality)) {
        // Empty and read-only together matter: Validate and Save skip read-only edits, so the
        // blanks never overwrite stored values.
        for (auto& edit : Edits)
            edit = TRQExposureEdit{std::string(), true};
        Info1 = Info3 = Info4 = TRQInfoRow{};
        return;
    }
    const bool projection = Modality == rqitProjection;
    Edits[eVoltage].Text = FormatMeasuredValue(Voltage, 2, LockExistingValues);
    Edits[eCurrent].Text = FormatMeasuredValue(Current, 2, LockExistingValues);
    Edits[eExposureTime].Text = FormatMeasuredValue(projection ? SeriesExposureTime : ExposureTime, 3, LockExistingValues);
    Edits[eDap].Text = FormatMeasuredValue(projection ? SeriesDose : Dose, 3, LockExistingValues);
    for (auto& edit : Edits) {
        double number = 0.0;
        // Needs the texts set above. With locking on, only a field that holds a number is closed:
        // "70" is read-only, while an empty or unreadable text can still be filled in. Series mode
        // closes all four.
        edit.ReadOnly = ReadOnly || (LockExistingValues && ParseNumber(edit.Text, number)) || SeriesMode;
    }
    auto row = [](const char* caption, const std::string& text) {
        return TRQInfoRow{caption[0] ? Translate(caption) : std::string(), text, true};
    };
    switch (Modality) {
    case rqitPanorama:
        Info1 = row("Occl. correction (mm)", OcclusalCorrection);
        Info3 = row("Exposure control", ImagingMode);
        Info4 = row("Pan layer (mm)", CenterLayer);
        // Unlike the other rows, this one disappears when it has no value.
        Info4.Visible = !CenterLayer.empty();
        break;
    case rqitCephalo:
        Info1 = row("Image number", ImageNumber);
        Info3 = row("Exposure control", ImagingMode);
        Info4 = row("Nasio", Nasion);
        break;
    case rqitIntra:
        Info1 = row("Exposure level (%)", LevelPercentage);
        Info3 = row("Measured level", MeasuredLevel);
        Info4 = row("Exposure control", AecText);
        WideText = ExposureLevel;
        break;
    case rqitProjection:
        Info1 = row("Image number", HasCbctSource ? std::string() : ImageNumber);
        Info3 = row("Exposure control", ImagingMode);
        Info4 = TRQInfoRow{};
        break;
    default:  // the two CBCT types
        Info1 = row("Image number", ImageNumber);
        Info3 = TRQInfoRow{};
        Info4 = TRQInfoRow{};
        break;
    }
}

void TRQExposureInfo::KeepEditedValues(const std::array<std::string, 4>& typed)
{
    // For these modalities the edits were shown blank; keeping them would erase the values that
    // were read.
    if (!HasExposureValues(Modality))
        return;
    Voltage = typed[eVoltage];
    Current = typed[eCurrent];
    ExposureTime = typed[eExposureTime];
    Dose = typed[eDap];
}

// Returns the index of the first field that is not a number, or -1 when all are acceptable.
// Read-only fields are not checked, and an empty field is allowed.
int TRQExposureInfo::Validate(const std::array<std::string, 4>& typed, IRQInfoFrameMessages& messages) const
{
    for (int edit = eVoltage; edit <= eDap; ++edit) {
        const std::string& text = typed[static_cast<std::size_t>(edit)];
        double number = 0.0;
        if (Edits[static_cast<std::size_t>(edit)].ReadOnly || text.empty() || ParseNumber(text, number))
            continue;
        messages.Warning(Translate("Value must be a number."));
        return edit;
    }
    return -1;
}

bool TRQExposureInfo::Save(const std::array<std::string, 4>& typed)
{
    WriteDeviceValue(eVoltage, typed[eVoltage], "X_ray_tube_kV");
    WriteDeviceValue(eCurrent, typed[eCurrent], "X_ray_tube_mA");
    WriteDeviceValue(eExposureTime, typed[eExposureTime], "exposure_time");
    WriteDeviceValue(eDap, typed[eDap], "dose");
    return true;
}

void TRQExposureInfo::WriteDeviceValue(TEdit edit, const std::string& typed, const char* name)
{
    if (Edits[static_cast<std::size_t>(edit)].ReadOnly || !FirstImageXml.Get())
        return;
    std::string value;
    double number = 0.0;
    // An empty field skips the conversion and leaves value empty, which clears the stored number.
    if (!typed.empty()) {
        if (!ParseNumber(typed, number) || !FloatToPlainText(value, -1, false, number))
            return;  // Validate has refused it already
    }
    tXmlTreeNodePtr& device = FirstImageXml->GetOrAddChild("device_data");
    std::size_t position = 0;
    // Either branch leaves position at the attribute's place: the one found, or the one just
    // appended.
    if (!device->FindChild(name, true, nullptr, 0, position))
        position = device->AppendChild(name, true);
    tXmlTreeNodePtr child = device->GetChildAt(position);
    // Returning on an equal text keeps an unchanged value from being marked as modified.
    if (child->GetChildCount() == 0 && child->GetOwnValue() == value)
        return;
    // SetText drops the children and marks the node modified.
    child->SetText(value);
    child->SetModified(true);
}
