/*
 * Puts a geometry calibration into a projection series' XML and runs an external fiducial search
 * whose XML result becomes per-image markers and error values. The calibration operations share
 * one path: obtain the new calibration, then let CommitCalibration fetch the images, edit the
 * series' "fiducials" node through a callback and drop the images' former results. A search keeps
 * its inputs in members, because the runner's hooks take no series: FindFiducials fills them,
 * DoExecute does the run, and they hold a series only for that call. Calibration, images and
 * results pass between this class and the program as files in OutputDirectory.
 */
#include "volume/FiducialFinder.h"

#include <filesystem>
#include <sys/stat.h>

#include "controls/StringOperations.h"
#include "formats/tiff/ImageTiff.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"
#include "settings/SystemUtils.h"
#include "volume/FiducialFinderMarkers.h"

namespace {

const char* const kComponent = "TZQMFiducialFinder";

// Accepts regular files only: an empty path, a missing file and a directory all give false.
bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Quoted(const std::string& path) { return "Filename=\"" + path + "\""; }

// The calibration in force: the child "calibration", else the parsed text value.
CSafePtr<CXmlTreeNode> CalibrationOf(const CSafePtr<CXmlTreeNode>& calibrationFile)
{
    if (!calibrationFile.Get())
        return CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> child = calibrationFile->GetChild("calibration", 0);
    if (child.Get())
        return child;
    // A node without a "calibration" element may still carry the calibration as text. The tree
    // parsed from it is detached, so changes to it do not reach the series.
    const std::string text = calibrationFile->GetValue();
    if (text.empty())
        return CSafePtr<CXmlTreeNode>();
    CSafePtr<CXmlTreeNode> parsed(new CXmlTreeNode("calibration"));
    // Text that does not parse gives the same null pointer as no calibration at all, so callers
    // need one check only.
    return parsed->ParseXml(text, true) ? parsed : CSafePtr<CXmlTreeNode>();
}

// Writes the XML text of node into parent's new child of that element name
// (an independent copy).
void AppendCopy(CXmlTreeNode& parent, const CXmlTreeNode& node)
{
    // The new child is reached by the index AppendChild returns, not by name, so an existing child
    // of the same name is not overwritten.
    const std::size_t index = parent.AppendChild(node.GetName());
    parent.GetChildAt(index)->ParseXml(node.GetXml(), false);
}

// Removes one child at most: a missing name is no error, and a second child of that name stays.
void RemoveFirst(CXmlTreeNode& parent, const std::string& name)
{
    const CSafePtr<CXmlTreeNode> child = parent.GetChild(name, 0);
    if (child.Get())
        parent.RemoveNode(child);
}

bool ReadNumber(const CSafePtr<CXmlTreeNode>& node, const std::string& attribute, double& value)
{
    return node.Get() && TryParseVTReal(node->AttributeValue(attribute), value);
}

}  // namespace

TZQMFiducialFinder::TZQMFiducialFinder(TZQMMatlabManager* manager) : TZQMMatlabDllWrapper(manager) {}

// Shared form of the search errors. The last argument is fixed to false here, where
// CalibrationError passes its silent flag.
TRQError TZQMFiducialFinder::MakeError(const std::string& message, const std::string& function,
                                       const std::string& details)
{
    return TRQError(message, 2, kComponent, function, details, false);
}

void TZQMFiducialFinder::CalibrationError(Operation operation, const std::string& specific,
                                          const std::string& context, bool silent)
{
    // Both tables are indexed by the value of Operation, so their order must stay Initialize,
    // Update, Reset. A new operation needs an entry in each.
    static const char* const messages[] = {"Calibration data could not be written to image series.",
                                           "Calibration data could not be updated to image series.",
                                           "Old calibration data could not be restored to image series."};
    static const char* const functions[] = {"InitializeCalibrationData", "UpdateCalibrationData",
                                            "ResetCalibrationData"};
    const int k = static_cast<int>(operation);
    // The details are the specific text and the context on two lines. With an empty specific text
    // the line break is left out too, so the details do not begin with a blank line.
    TRQError error(messages[k], 2, kComponent, functions[k], specific + (specific.empty() ? "" : "\r\n") + context,
                   silent);
    DoError(error);
}

// Callers must go by the return value and not by the pointer: calibration is assigned before the
// text is parsed, so it is non-null even when the XML turns out invalid.
bool TZQMFiducialFinder::ReadCalibrationFile(Operation operation, CSafePtr<CXmlTreeNode>& calibration)
{
    // A missing file is reported silently for Initialize alone. A file that exists but cannot be
    // read or parsed is reported openly for every operation.
    if (!FileExists(CalibrationFile)) {
        CalibrationError(operation, "Calibration file is missing.", Quoted(CalibrationFile),
                         operation == Operation::Initialize);
        return false;
    }
    std::string text;
    if (!LoadStringFromFile(CalibrationFile, text)) {
        CalibrationError(operation, "Calibration file could not be opened.", Quoted(CalibrationFile), false);
        return false;
    }
    calibration = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("calibration"));
    if (!calibration->ParseXml(text, true)) {
        CalibrationError(operation, "Calibration xml is invalid.", Quoted(CalibrationFile), false);
        return false;
    }
    return true;
}

bool TZQMFiducialFinder::CommitCalibration(Operation operation, const CSafePtr<CImageSeries>& series,
                                           const std::function<void(CXmlTreeNode& fiducials)>& change)
{
    std::vector<CSafePtr<CImage>> images;
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        // GetImage may fail by throwing or by returning null. The null case is turned into an
        // exception so that both end in the same report with the image index.
        try {
            CSafePtr<CImage> image = series->GetImage(i);
            if (!image.Get())
                throw std::runtime_error("no image");
            images.push_back(image);
        } catch (...) {
            CalibrationError(operation, "Image could not be retrieved from the series.",
                             "ImageIndex=" + std::to_string(i), false);
            return false;
        }
    }
    // This is a reference to the series' own pointer, so assigning a new root below gives the
    // series its XML rather than filling a local copy.
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    if (!info.Get())
        info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    // The callback runs once, after the last step that can return false, and gets the "fiducials"
    // node, which is created when absent.
    change(*info->GetOrAddChild("fiducials", 0));
    for (const CSafePtr<CImage>& image : images) {
        // An image without XML holds no results to clear, so it is skipped and not marked
        // modified.
        if (!image->info.Get())
            continue;
        // The search takes the calibration as an input, so results found with the former one no
        // longer apply. The overlay markers and the "fiducials" values go together, or the image
        // would show one without the other.
        RemoveMarkerLayers(image->info);
        RemoveFirst(*image->info, "fiducials");
        image->SetModified(true);
    }
    return true;
}

// Starts the calibration afresh: the current entry and the saved original are both dropped.
// ResetCalibrationData therefore has nothing to go back to until a later update saves an original.
bool TZQMFiducialFinder::InitializeCalibrationData(const CSafePtr<CImageSeries>& series)
{
    CSafePtr<CXmlTreeNode> calibration;
    if (!series.Get() || !ReadCalibrationFile(Operation::Initialize, calibration))
        return false;
    return CommitCalibration(Operation::Initialize, series, [&](CXmlTreeNode& fiducials) {
        RemoveFirst(fiducials, "calibration_file");
        RemoveFirst(fiducials, "orig_calibration_file");
        const std::size_t index = fiducials.AppendChild("calibration_file");
        CXmlTreeNode& file = *fiducials.GetChildAt(index);
        file.SetModified(true);
        AppendCopy(file, *calibration);
    });
}

// Replaces the calibration but keeps the one that was in force before the first update.
// Initialized with A, then updated to B and to C, the series holds C with A as its original, and a
// reset brings back A.
bool TZQMFiducialFinder::UpdateCalibrationData(const CSafePtr<CImageSeries>& series)
{
    CSafePtr<CXmlTreeNode> calibration;
    if (!series.Get() || !ReadCalibrationFile(Operation::Update, calibration))
        return false;
    return CommitCalibration(Operation::Update, series, [&](CXmlTreeNode& fiducials) {
        // An original that is already present is left alone; overwriting it would make a reset
        // return to the previous update instead of the starting point.
        if (!fiducials.GetChild("orig_calibration_file", 0).Get()) {
            const CSafePtr<CXmlTreeNode> inForce = CalibrationOf(fiducials.GetChild("calibration_file", 0));
            // With nothing usable in force, no empty original is created. The next update then
            // saves the calibration written by this one.
            if (inForce.Get()) {
                CXmlTreeNode& original = *fiducials.GetOrAddChild("orig_calibration_file", 0);
                AppendCopy(original, *inForce);
            }
        }
        // The old entry may go only now, because the block above reads the calibration in force
        // from it.
        RemoveFirst(fiducials, "calibration_file");
        const std::size_t index = fiducials.AppendChild("calibration_file");
        CXmlTreeNode& file = *fiducials.GetChildAt(index);
        file.SetModified(true);
        AppendCopy(file, *calibration);
    });
}

// Puts the saved original back in force and then discards it, so a second reset in a row reports
// that no original was found.
bool TZQMFiducialFinder::ResetCalibrationData(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get())
        return false;
    const CSafePtr<CXmlTreeNode> info = series->GetInfo();
    const CSafePtr<CXmlTreeNode> fiducials = info.Get() ? info->GetChild("fiducials", 0) : CSafePtr<CXmlTreeNode>();
    const CSafePtr<CXmlTreeNode> origFile =
        fiducials.Get() ? fiducials->GetChild("orig_calibration_file", 0) : CSafePtr<CXmlTreeNode>();
    // Only a "calibration" element counts here; the text form that CalibrationOf accepts is not
    // looked for.
    const CSafePtr<CXmlTreeNode> original =
        origFile.Get() ? origFile->GetChild("calibration", 0) : CSafePtr<CXmlTreeNode>();
    if (!original.Get()) {
        CalibrationError(Operation::Reset, "Original calibration data not found.", "", false);
        return false;
    }
    return CommitCalibration(Operation::Reset, series, [&](CXmlTreeNode& node) {
        RemoveFirst(node, "calibration_file");
        CXmlTreeNode& file = *node.GetOrAddChild("calibration_file", 0);
        file.SetModified(true);
        AppendCopy(file, *original);
        // The original goes last, after its copy is in place. Its absence lets the next update
        // save an original again.
        RemoveFirst(node, "orig_calibration_file");
    });
}

// Returns whether the search succeeded. The output parameter changed is true only if it also wrote
// results to at least one image. A null series gives false without an error report.
bool TZQMFiducialFinder::FindFiducials(bool& changed, const CSafePtr<CImageSeries>& series)
{
    // State of an earlier run is cleared first. With the flag false, GetExecutionArguments selects
    // the automatic detector and leaves out the index and point.
    searchFlag = false;
    searchSeries = series;
    changedField = false;
    seriesModality = series.Get() ? static_cast<int>(GetSeriesModality(series->GetInfo())) : 0;
    searchText = "0";
    searchIndex = -1;
    searchX = searchY = -1;
    bool result = false;
    if (series.Get()) {
        // Checked before DoExecute, so a missing drive table ends the call before any work file is
        // touched.
        if (!FileExists(DriveTableFile)) {
            TRQError error = MakeError("Drive table file is missing.", "FindFiducials", Quoted(DriveTableFile));
            DoError(error);
        } else {
            result = DoExecute();
        }
    }
    changed = result && changedField;
    // Lets go of the series, so this object does not hold on to it between searches.
    searchSeries = CSafePtr<CImageSeries>();
    return result;
}

void TZQMFiducialFinder::GetProgressTexts(std::string& initText, std::string& executeText)
{
    initText = "Initializing fiducial search";
    executeText = "Searching fiducials";
}

void TZQMFiducialFinder::GetInitializationFunctionNames(std::string& initName, std::string& terminateName)
{
    initName = "RQMarkerDetectorInitializeWithHandlers";
    terminateName = "RQMarkerDetectorTerminate";
}

// Both functions that GetExecutionArguments can choose are listed, so a name changed in one place
// must be changed in the other.
void TZQMFiducialFinder::GetExecutionFunctionNames(std::vector<std::string>& names)
{
    names = {"mlfRQMarkerDetector", "mlfRqmanualmarkerplacer"};
}

void TZQMFiducialFinder::GetExecutionArguments(std::vector<std::string>& arguments, std::string& functionName)
{
    // Work folder, inputs, the series' kind and size, the result file and
    // the handshake files; the manual placement adds the picked image and point.
    const unsigned count = searchSeries.Get() ? searchSeries->GetImageCount() : 0;
    // The arguments are positional, so their order must match what the called function expects.
    // Argument() joins folder and name without a separator, which means OutputDirectory has to end
    // with one. The image prefix is passed without the folder, unlike the calibration and result
    // files.
    arguments = {OutputDirectory,
                 Argument(kCalibrationFileName),
                 DriveTableFile,
                 kImageFilePrefix,
                 std::to_string(count),
                 std::to_string(seriesModality),
                 Argument(kResultFileName),
                 ProgressFileName(),
                 CancelFileName(),
                 ErrorFileName()};
    if (searchFlag) {
        arguments.push_back(std::to_string(searchIndex));
        // The point travels as one argument: x 120 and y 45 become "120;45".
        arguments.push_back(std::to_string(searchX) + ";" + std::to_string(searchY));
        functionName = "mlfRqmanualmarkerplacer";
    } else {
        functionName = "mlfRQMarkerDetector";
    }
}

// Renders the call as text from the same argument list that the run uses, so the two cannot drift
// apart. The result looks like rqmarkerdetector('first', 'second', ...);
void TZQMFiducialFinder::GetDescription(std::string& description)
{
    std::vector<std::string> arguments;
    std::string function;
    GetExecutionArguments(arguments, function);
    description = searchFlag ? "rqmanualmarkerplacer(" : "rqmarkerdetector(";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        description += (i ? ", '" : "'") + arguments[i] + "'";
    description += ");";
}

// Gives every failure inside the hooks the same headline; the particular message becomes the first
// line of the details.
void TZQMFiducialFinder::HookError(const std::string& message, const std::string& details)
{
    TRQError error = MakeError("Fiducial search failed.", "FindFiducials", message + "\r\n" + details);
    DoError(error);
}

// Writes the program's input files: the calibration in force and one TIFF per image. Any false
// return means the inputs are incomplete.
bool TZQMFiducialFinder::PrepareExecution()
{
    if (!searchSeries.Get())
        return false;
    const CSafePtr<CXmlTreeNode> info = searchSeries->GetInfo();
    if (!info.Get()) {
        HookError("Series has no xml.", "");
        return false;
    }
    const CSafePtr<CXmlTreeNode> fiducials = info->GetChild("fiducials", 0);
    const CSafePtr<CXmlTreeNode> calibration =
        CalibrationOf(fiducials.Get() ? fiducials->GetChild("calibration_file", 0) : CSafePtr<CXmlTreeNode>());
    if (!calibration.Get()) {
        HookError("Series has no calibration xml.", "");
        return false;
    }
    // Old work files go first, so that nothing of an earlier run is read.
    for (const std::string& file : {Argument(kCalibrationFileName), Argument(kResultFileName), ProgressFileName(),
                                    ReadyFileName(), CancelFileName(), ErrorFileName()})
        if (!DeleteFileForced(file)) {
            // A leftover that cannot be deleted stops the run, because ProcessResults reads
            // whatever result file it finds and could take an old one for new.
            HookError("Old output file could not be deleted.", Quoted(file));
            return false;
        }
    if (!SaveStringToFile(Argument(kCalibrationFileName), calibration->GetXml())) {
        HookError("Calibration xml could not be saved to a file.", Quoted(Argument(kCalibrationFileName)));
        return false;
    }
    // Only the modality codes 5 and 1 are accepted. FindFiducials read the code from the series
    // XML.
    if (seriesModality != 5 && seriesModality != 1) {
        HookError("Invalid series modality.", "Modality=" + std::to_string(seriesModality));
        return false;
    }
    for (unsigned i = 0; i < searchSeries->GetImageCount(); ++i) {
        CSafePtr<CImage> image;
        try {
            image = searchSeries->GetImage(i);
        } catch (...) {
        }
        if (!image.Get()) {
            HookError("Image could not be retrieved from the series.", "ImageIndex=" + std::to_string(i));
            return false;
        }
        int number = 0, count = 0;
        // Files are named by the number in the image's XML, not by the loop index: number 3 is
        // saved as FiducialFinderImage_3.tif. ProcessResults matches the results by the same
        // number.
        if (!GetImageNumberInSeries(image->info, number, count)) {
            HookError("Image number not found from image's xml.", "ImageIndex=" + std::to_string(i));
            return false;
        }
        const std::string file = Argument(kImageFilePrefix + std::to_string(number) + ".tif");
        try {
            // Exceptions are swallowed here because the existence check below decides. With the
            // old file gone, only a new save can satisfy that check.
            DeleteFileForced(file);
            SaveTiffImage(file.c_str(), image.Get(), nullptr);
        } catch (...) {
        }
        if (!FileExists(file)) {
            HookError("Image could not be saved.", Quoted(file));
            return false;
        }
    }
    return true;
}

bool TZQMFiducialFinder::HandleExecutionFailure(bool& handled)
{
    // A failed run is not run again. What it left of a result goes, so that
    // nothing of it is ever taken for the images' fiducials; the runner
    // reports the run's own failure after this.
    (void)handled;
    const std::string file = Argument(kResultFileName);
    // A result that cannot be deleted is reported as an error of its own; the return value is
    // false either way.
    if (!DeleteFileForced(file)) {
        TRQError error = MakeError("Fiducial search reset failed.", "FindFiducials", Quoted(file));
        DoError(error);
    }
    return false;
}

// Works in two passes: the first pairs images with their result elements and may fail, the second
// writes to the images.
bool TZQMFiducialFinder::ProcessResults()
{
    const std::string file = Argument(kResultFileName);
    std::string text;
    if (!FileExists(file) || !LoadStringFromFile(file, text)) {
        HookError("Result xml file could not be opened.", Quoted(file));
        return false;
    }
    CXmlTreeNode result("fiducial_search_result");
    // Well-formed XML is not enough; the root element must carry the expected name.
    if (!result.ParseXml(text, true) || result.GetName() != "fiducial_search_result") {
        HookError("Result xml is invalid.", Quoted(file));
        return false;
    }
    // Read everything first: a result that does not fit changes no image.
    struct Found {
        CSafePtr<CImage> image;
        CSafePtr<CXmlTreeNode> node;
    };
    // The pairs keep both image and node, so the writing pass needs no lookup that could fail
    // halfway.
    std::vector<Found> found;
    for (unsigned i = 0; i < searchSeries->GetImageCount(); ++i) {
        CSafePtr<CImage> image;
        try {
            image = searchSeries->GetImage(i);
        } catch (...) {
        }
        if (!image.Get()) {
            HookError("Image could not be retrieved from the series.", "ImageIndex=" + std::to_string(i));
            return false;
        }
        int number = 0, count = 0;
        if (!GetImageNumberInSeries(image->info, number, count)) {
            HookError("Image number not found from image's xml.", "ImageIndex=" + std::to_string(i));
            return false;
        }
        // The first "image" element with the right number wins and later duplicates are ignored.
        // An image without one keeps its old results: with results for 1 and 3 only, image 2 is
        // left as it was.
        for (std::size_t k = 0; k < result.GetChildCount(); ++k) {
            const CSafePtr<CXmlTreeNode> node = result.GetChildAt(k);
            long long n = 0;
            if (node->GetName() == "image" && TryParseVTInteger(node->AttributeValue("number"), n, 0, 1 << 30) &&
                n == number) {
                found.push_back({image, node});
                break;
            }
        }
    }
    for (const Found& f : found) {
        CXmlTreeNode& info = *f.image->info;
        RemoveMarkerLayers(f.image->info);
        RemoveFirst(info, "fiducials");
        CXmlTreeNode& fiducials = *info.GetOrAddChild("fiducials", 0);
        // The values are copied as text, without parsing. An element missing from the result stays
        // missing in the image.
        for (const char* name : {"fiducial_error", "fiducial_error_threshold"}) {
            const CSafePtr<CXmlTreeNode> value = f.node->GetChild(name, 0);
            if (value.Get())
                fiducials.GetOrAddChild(name, 0)->SetText(value->GetValue());
        }
        std::vector<CGPoint> markers;
        for (std::size_t k = 0; k < f.node->GetChildCount(); ++k) {
            const CSafePtr<CXmlTreeNode> marker = f.node->GetChildAt(k);
            double x = 0, y = 0;
            // A marker without a readable x and y is skipped; the others still count.
            if (marker->GetName() == "marker" && ReadNumber(marker, "x", x) && ReadNumber(marker, "y", y))
                markers.push_back(CGPoint(x, y));
        }
        // An empty list is passed on as well, which leaves the image without a marker layer.
        WriteFiducialMarkers(f.image->info, markers);
        info.SetModified(true);
        f.image->SetModified(true);
        // Stays false when no image was matched, so a search can succeed and still report no
        // change.
        changedField = true;
    }
    return true;
}
