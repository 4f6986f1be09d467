#pragma once
// The values behind the information frames of the save dialog's "Image" page:
// what each frame reads from the image or series XML, what it shows for a
// modality, how it checks the user's input and what it writes back. The
// widgets in options_qt only bind their controls to these models.
//
// The models never free the nodes and images they are given: they hold them
// through CSafePtr and write into the live nodes; storing to disk is the
// caller's business.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "settings/DateTimeConv.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// Warnings and yes/no questions of the frames (texts already translated).
class IRQInfoFrameMessages {
public:
    virtual ~IRQInfoFrameMessages() = default;
    virtual void Warning(const std::string& text) = 0;
    // True for Yes.
    virtual bool Question(const std::string& text) = 0;
};

// ---- general frame ----

// The state of the date and time edits as the user left them.
struct TRQDateTimeInput {
    bool DateEmpty = true;
    bool DateValid = false;
    // yyyy-mm-dd when valid.
    std::string DateIso;
    bool TimeEmpty = true;
    bool TimeValid = false;
    // hh:nn:ss when valid.
    std::string TimeIso;
};

class TRQGeneralImageInfo {
public:
    TRQImageType Modality = rqitUnknown;
    bool SeriesMode = false;
    bool Loaded = false;
    bool ReadOnly = false;
    TRQImageTypes AllowedModalities{rqitPanorama,       rqitCephalo,    rqitIntra,     rqitPhoto,
                                    rqitProjection,     rqitReconstruction, rqitCBCTVolume, rqitCBCTScout};
    bool AllowMissingDateTime = true;
    std::string DateType;
    // The DICOM modality code shown beside a modality.
    std::function<void(TRQImageType modality, std::string& dicomModality)> OnGetDicomModality;
    // Today's date and time when a missing one must be filled in.
    std::function<TDateTime()> Now = NowDateTime;

    // Shown values.
    std::string ProgramText;
    std::vector<std::string> ModalityItems;
    int ModalityIndex = -1;
    bool ModalityEnabled = true;
    // The date and time shown (yyyy-mm-dd, hh:nn:ss; empty for none).
    std::string DateIso;
    std::string TimeIso;
    bool DateReadOnly = false;

    CSafePtr<CXmlTreeNode> GetSeriesXml() const { return SeriesXml; }
    CSafePtr<CXmlTreeNode> GetImageXml() const { return ImageXml; }

    void SetXml(const CSafePtr<CXmlTreeNode>& seriesXml, const CSafePtr<CXmlTreeNode>& imageXml);
    // True when the value changed (the shown selection follows when loaded).
    bool SetModality(TRQImageType modality);
    // The user picked the combo item (-1: none).
    void SelectIndex(int index);
    void FillModalityList();
    void LoadValues();

    int ModalityToIndex(TRQImageType modality) const;
    TRQImageType IndexToModality(int index) const;

    enum TValidation { vOk = 0, vDateFailed = 1, vTimeFailed = 2 };
    TValidation Validate(const TRQDateTimeInput& input, IRQInfoFrameMessages& messages) const;
    bool Save(const TRQDateTimeInput& input);

private:
    CSafePtr<CXmlTreeNode> SeriesXml;
    CSafePtr<CXmlTreeNode> ImageXml;
};

// ---- image properties frame ----

class TRQImagePropertyInfo {
public:
    TRQImageType Modality = rqitUnknown;
    bool SeriesMode = false;
    bool Loaded = false;
    bool ReadOnly = false;

    std::string WidthText, HeightText, DepthText, FormatText;
    std::string MinText, MaxText, BorderMinText, BorderMaxText;

    // Shown pixel range.
    bool RangeShown = false;
    std::string ShownMin, ShownMax, MinHint, MaxHint;

    void SetImage(const CSafePtr<CImage>& image);
    bool SetModality(TRQImageType modality);
    bool SetSeriesMode(bool value);
    void ReadImageProperties();
    void ShowPixelRange();

private:
    CSafePtr<CImage> Image;
};

// ---- series frame ----

// The tomography values the series and tooth frames show: the imaging area
// of an image (0: none) with its display text, and the projection angle of a
// projection image. Empty lookups give no area and no angle.
struct TRQTomographyLookups {
    std::function<int(const CSafePtr<CXmlTreeNode>& imageXml)> AreaOf;
    std::function<std::string(int area)> AreaText;
    std::function<bool(const CSafePtr<CXmlTreeNode>& imageXml, double& angle)> ProjectionAngleOf;
};
// The lookups every frame uses (set once by the program).
TRQTomographyLookups& TomographyLookups();

class TRQSeriesInfo {
public:
    TRQImageType Modality = rqitUnknown;
    bool Loaded = false;
    bool ReadOnly = false;
    int ImageCount = 0;
    std::string RecoProgramName;
    std::string AngleText;
    std::string AreaText;
    std::string NumberOfImagesText;

    // Shown row.
    std::string Info1Caption;
    std::string Info1Text;
    bool Info1Visible = false;

    void SetSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CXmlTreeNode>& firstImageXml,
                   const CSafePtr<CXmlTreeNode>& lastImageXml);
    bool SetModality(TRQImageType modality);
    void ReadSeriesValues();
    void ShowModalityValues();
    // The whole reconstruction program element of the series XML as XML text;
    // empty without one (only for a reconstruction).
    std::string RecoProgramXml() const;

private:
    CSafePtr<CImageSeries> Series;
    CSafePtr<CXmlTreeNode> FirstImageXml;
    CSafePtr<CXmlTreeNode> LastImageXml;
};

// The rows of the reconstruction program form: parameter and value.
std::vector<std::pair<std::string, std::string>> RecoProgramParameters(const std::string& recoProgramXml);

// ---- tooth frame ----

class TRQToothInfo {
public:
    static constexpr int kFirstTooth = 11;
    static constexpr int kLastTooth = 86;

    TRQImageType Modality = rqitUnknown;
    bool Loaded = false;
    bool ReadOnly = false;
    // The modality the image had when the dialog opened: only an image that
    // was intraoral then loses its teeth when saved as another modality.
    TRQImageType LoadedModality = rqitUnknown;
    std::vector<std::string> Teeth;
    int Area = 0;

    // Shown on the map.
    std::array<bool, 100> Checked{};
    std::array<bool, 15> Highlighted{};
    // Grid of areas with area hints (tomography) or darkened smudges with
    // tooth hints.
    bool TomographyDisplay = false;

    void SetImageXml(const CSafePtr<CXmlTreeNode>& imageXml);
    bool SetModality(TRQImageType modality);
    void ReadTeeth();
    void ShowTeeth();
    void CollectTeeth();
    // A mouse press on the map; true when a mark changed.
    bool ToothMouseDown(bool leftButton, int tooth);
    bool Save();

private:
    CSafePtr<CXmlTreeNode> ImageXml;
};

// ---- exposure frame ----

// The texts of one device row.
struct TRQInfoRow {
    std::string Caption;
    std::string Text;
    bool Visible = false;
};

// One of the four editable exposure values.
struct TRQExposureEdit {
    std::string Text;
    bool ReadOnly = true;
};

class TRQExposureInfo {
public:
    enum TEdit { eVoltage = 0, eCurrent = 1, eExposureTime = 2, eDap = 3 };

    TRQImageType Modality = rqitUnknown;
    bool SeriesMode = false;
    bool Loaded = false;
    bool ReadOnly = false;
    bool LockExistingValues = true;
    bool HasCbctSource = false;

    // Read values.
    std::string Voltage, Current, ExposureTime, Dose, SeriesExposureTime, SeriesDose;
    std::string ImageNumber, AecText, ImagingMode, Nasion, LevelPercentage, MeasuredLevel, CenterLayer,
        OcclusalCorrection, ExposureLevel;
    // 0x00BBGGRR, or the button face (high bit set) for none.
    std::int32_t WideColor = 0;

    // Shown values.
    std::array<TRQExposureEdit, 4> Edits;
    TRQInfoRow Info1, Info3, Info4;
    std::string WideText;
    bool WideVisible = false;

    void SetImageXmls(const std::vector<CSafePtr<CXmlTreeNode>>& xmls);
    bool SetModality(TRQImageType modality, const std::array<std::string, 4>& typed);
    bool SetSeriesMode(bool value, const std::array<std::string, 4>& typed);
    void ReadValues();
    void ShowValues();
    void KeepEditedValues(const std::array<std::string, 4>& typed);
    // The first faulty edit (-1 when all are fine); its warning has been shown.
    int Validate(const std::array<std::string, 4>& typed, IRQInfoFrameMessages& messages) const;
    bool Save(const std::array<std::string, 4>& typed);

    static bool HasExposureValues(TRQImageType modality);
    CSafePtr<CXmlTreeNode> GetFirstImageXml() const { return FirstImageXml; }

private:
    void WriteDeviceValue(TEdit edit, const std::string& typed, const char* name);

    std::vector<CSafePtr<CXmlTreeNode>> ImageXmls;
    CSafePtr<CXmlTreeNode> FirstImageXml;
};

// A measured value as the exposure frame shows it: with lock set and a text
// that is a number (either separator), the number with exactly digits
// significant positions; otherwise the text as it is.
std::string FormatMeasuredValue(const std::string& text, int digits, bool lock);
