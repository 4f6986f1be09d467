// The image tool routines with rules of their own: the split buttons of the
// multi-select groups, the implant tools, the slot titles, the stay-on-top
// previews, the pseudo colours, the configured file and the feedback page
// (opened by the desktop, never through a shell), the monitor test, the
// hidden test tools, the reconstruction task list and the export to the
// outside cephalometric program.

#include "shell/RQActionHandler.h"

#include <chrono>
#include <stdexcept>

#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "processing/ColorMap.h"
#include "settings/Translator.h"
#include "shell/ToolWindowPorts.h"

namespace {

constexpr int kImplantMeasureTool = 17;
// The longest gap, in milliseconds, that still counts as quick. The comparison includes the limit:
// 500 is quick, 501 is not.
constexpr long long kTestToolsPause = 500;

long long SteadyMilliseconds()
{
    // The steady clock does not jump when the system time is changed. Its values have no calendar
    // meaning, so only differences between them may be used.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void TRQActionHandler::RunMultiSelectGroup(const char* group)
{
    std::string name;
    // The toolbars hold which sub-action of the group is selected and return its name. With no
    // toolbars or no selection nothing runs, and a name the action list does not know is passed
    // over silently.
    if (!Components.Toolbars || !Components.Toolbars->GetMultiSelection(group, name)) {
        return;
    }
    // The sub-action runs through the action list and the dispatch like a
    // click on it.
    if (TRQAction* action = Components.Actions ? Components.Actions->FindAction(name) : nullptr) {
        action->Execute();
    }
}

void TRQActionHandler::SelectAndRunMultiSelectGroup(const char* group, int index)
{
    // The selection has to be stored first, because RunMultiSelectGroup reads it back from the
    // toolbars. In the other order the previously selected sub-action would run.
    if (Components.Toolbars) {
        Components.Toolbars->SetMultiSelection(group, index);
    }
    RunMultiSelectGroup(group);
}

void TRQActionHandler::ExecuteFilterSharpening() { RunMultiSelectGroup("ActionFilterSharpening"); }

void TRQActionHandler::ExecuteFilterAndChangeSharpening(int tag)
{
    SelectAndRunMultiSelectGroup("ActionFilterSharpening", tag);
}

void TRQActionHandler::ExecuteFilterEdgeEnhance() { RunMultiSelectGroup("ActionFilterEdgeEnhance"); }

void TRQActionHandler::ExecuteFilterAndChangeEdgeEnhance(int tag)
{
    SelectAndRunMultiSelectGroup("ActionFilterEdgeEnhance", tag);
}

void TRQActionHandler::ExecuteImplantTool() { RunMultiSelectGroup("ActionImplantTool"); }

void TRQActionHandler::ExecuteApplyAndChangeImplantTool(int tag)
{
    SelectAndRunMultiSelectGroup("ActionImplantTool", tag);
}

void TRQActionHandler::ExecuteResetSliceAngle() { RunMultiSelectGroup("ActionResetSliceAngle"); }

void TRQActionHandler::ExecuteResetSliceAngleAndChange(int tag)
{
    SelectAndRunMultiSelectGroup("ActionResetSliceAngle", tag);
}

// The form must not be null; both callers check that first. An uncalibrated form gets the message
// here, so callers need only stop on false.
bool TRQActionHandler::CheckImplantCalibration(IRQDocumentForm* form)
{
    if (form->IsCalibrated()) {
        return true;
    }
    ShowInformation("Implants cannot be added before image is calibrated.");
    return false;
}

void TRQActionHandler::ExecuteShowImplantDialog()
{
    IRQDocumentForm* form = ActiveForm();
    if (!form) {
        return;
    }
    // The tool is switched before the calibration check, so the point tool stays selected even
    // when the check keeps the dialog from opening.
    SelectTool(rqatPoint);
    if (CheckImplantCalibration(form)) {
        form->Perform("ShowImplantDialog", 0);
    }
}

void TRQActionHandler::ExecuteOLGMeasureImplant()
{
    IRQDocumentForm* form = ActiveForm();
    // Here the check comes first: on an uncalibrated image the current tool is kept.
    if (form && CheckImplantCalibration(form)) {
        SelectTool(kImplantMeasureTool);
    }
}

void TRQActionHandler::ExecuteToggleSlotTitle()
{
    IRQToolbarContainer* toolbars = Components.Toolbars;
    if (!toolbars) {
        return;
    }
    toolbars->SetActionCheck("ActionToggleSlotTitle", !toolbars->GetActionCheck("ActionToggleSlotTitle"));
    // The state is read back after the switch, so the forms follow what the toolbar actually holds
    // and not what was asked of it.
    const bool show = toolbars->GetActionCheck("ActionToggleSlotTitle");
    if (Components.FormManager) {
        Components.FormManager->SetShowSlotTitle(show);
    }
}

void TRQActionHandler::ExecuteStayOnTopDisplay()
{
    IRQStayOnTopDisplay* display = Components.Routines.StayOnTopDisplay;
    if (!display) {
        return;
    }
    // A checked action hands an empty list, which hides the previews.
    std::vector<IRQDocumentForm*> forms;
    // Without toolbars the action counts as unchecked, so the previews are still gathered.
    const bool shown = Components.Toolbars && Components.Toolbars->GetActionCheck("ActionStayOnTopDisplay");
    IRQDocumentArea* area = Components.FormManager ? Components.FormManager->GetArea() : nullptr;
    for (int i = 0; !shown && area && i < area->GetChildCount(); ++i) {
        IRQDocumentForm* form = area->GetChildForm(i);
        // Minimised forms and children of kind rqfkNone get no preview.
        if (form && form->GetFormKind() != rqfkNone && !form->IsMinimized()) {
            forms.push_back(form);
        }
    }
    display->SetPreviewForms(forms);
}

void TRQActionHandler::ExecuteSetPseudoColor(int tag)
{
    IRQDocumentForm* form = ActiveForm();
    IRQColorMapContainer* maps = Components.Routines.ColorMaps;
    if (!form || !maps) {
        return;
    }
    TColorMapPtr map = maps->GetColorMap(tag);
    // A tag without a map leaves the form's present colours and its UseColorMap property alone.
    if (!map.Get()) {
        return;
    }
    // The map is set before the property is turned on, so the form is not switched to colour
    // mapping while it still has an earlier map or none.
    form->SetColorMap(map);
    form->SetDisplayProperty("UseColorMap", true);
}

void TRQActionHandler::ExecuteLaunchFile()
{
    const std::string file = Components.Routines.GetLaunchFile ? Components.Routines.GetLaunchFile() : std::string();
    IRQUrlOpener* opener = Components.Routines.UrlOpener;
    // Only a successful opening returns here. An empty path, a missing opener and a refused
    // opening all end in the same error; its detail text shows which path was tried, with nothing
    // after "file=" when none is configured.
    if (!file.empty() && opener && opener->OpenUrl(file)) {
        return;
    }
    TRQError error("Cannot launch file. Make sure that the path in settings dialog is correct.", 2, "TRQActionHandler",
                   "ExecuteLaunchFile", "file=" + file, false);
    ReportError(error);
}

std::string TRQActionHandler::MonitorTestFileName(const std::string& programFolder, int screenWidth, int screenHeight)
{
    // One short side is enough for the smaller picture: 1920 x 1000 gets mt1024x768.png because
    // 1000 is below 1024, while exactly 1280 x 1024 gets the larger one.
    const char* name = screenWidth < 1280 || screenHeight < 1024 ? "mt1024x768.png" : "mt1280x1024.png";
    // No separator is added, so programFolder must end with one. An empty folder gives a relative
    // path.
    return programFolder + "MonitorTest/" + name;
}

void TRQActionHandler::ExecuteMonitorTest()
{
    IRQMonitorTest* monitor = Components.Routines.MonitorTest;
    if (!monitor) {
        return;
    }
    // The zeros stay when no GetScreenSize callback is set, and MonitorTestFileName then picks the
    // smaller picture.
    int width = 0;
    int height = 0;
    if (Components.Routines.GetScreenSize) {
        Components.Routines.GetScreenSize(width, height);
    }
    const std::string folder = Components.Routines.GetProgramFolder ? Components.Routines.GetProgramFolder() : "";
    const std::string fileName = MonitorTestFileName(folder, width, height);
    CSafePtr<CImage> image;
    try {
        image = CImageFormatContainer().Load(fileName.c_str(), false);
        if (!image.Get()) {
            // An empty load result is turned into an exception, so that it is reported by the same
            // handler as a loader that throws.
            throw std::runtime_error("Cannot read " + fileName);
        }
    } catch (...) {
        ReportException(std::current_exception(), "ExecuteMonitorTest");
        return;
    }
    try {
        image->SetOrientation(7);
        // A refused picture, like an exception in this block, is answered by setting an empty one.
        // That keeps a picture from an earlier run from being shown, and HasPicture below can then
        // decide whether the test opens.
        if (!monitor->SetImage(image)) {
            monitor->SetImage(CSafePtr<CImage>());
        }
    } catch (...) {
        monitor->SetImage(CSafePtr<CImage>());
    }
    // This routine gives up its own reference before Execute, so it does not hold the image while
    // the test runs.
    image.Reset();
    if (monitor->HasPicture()) {
        monitor->Execute();
    }
}

void TRQActionHandler::ExecuteRegistrationFeedback()
{
    if (!Components.Routines.GetFeedbackPage || !Components.Routines.UrlOpener) {
        return;
    }
    const bool quentar = Components.Routines.IsQuentarVariant && Components.Routines.IsQuentarVariant();
    const std::string page = Components.Routines.GetFeedbackPage(quentar);
    // An empty page address means there is nothing to open; no error is reported.
    if (!page.empty()) {
        Components.Routines.UrlOpener->OpenUrl(page);
    }
}

void TRQActionHandler::ExecuteTestTools()
{
    const long long now = NowMilliseconds ? NowMilliseconds() : SteadyMilliseconds();
    // The first request counts as a slow one: the count starts at 1 either
    // way.
    const bool quick = TestToolsClockStarted && now - TestToolsLast <= kTestToolsPause;
    if (!quick) {
        TestToolsCount = 1;
    } else if (++TestToolsCount > 2) {
        // Starting again from 0 means that three more quick requests are needed before the tools
        // are shown again. The reset happens even when no ShowTestTools callback is set.
        TestToolsCount = 0;
        if (Components.Routines.ShowTestTools) {
            Components.Routines.ShowTestTools();
        }
    }
    // Stored on every request, so the pause is measured between neighbours and not from the first
    // one. Since now was taken at the start, time spent in ShowTestTools counts towards the next
    // gap.
    TestToolsLast = now;
    TestToolsClockStarted = true;
}

void TRQActionHandler::ExecuteShowRecoTaskList()
{
    // A missing callback gives state 0 and so the "not installed" message. State 2 opens the list,
    // and any other value gives "cannot be used".
    const int state = Components.Routines.GetRecoControlState ? Components.Routines.GetRecoControlState() : 0;
    if (state == 2) {
        if (Components.Routines.ShowRecoTaskList) {
            Components.Routines.ShowRecoTaskList();
        }
        return;
    }
    // The plain message box, not translated.
    if (Components.Messages) {
        Components.Messages->ShowMessageDialog(state == 0 ? "ZQMRecoControl is not installed."
                                                          : "ZQMRecoControl cannot be used.",
                                               rqmtInformation, rqmbOK);
    }
}

void TRQActionHandler::ExportAndLaunchZovuz(int)
{
    IRQDocumentForm* form = ActiveForm();
    if (!form || !Components.Routines.LaunchViewerWithImages) {
        return;
    }
    std::vector<CSafePtr<CImageSeries>> list;
    // Only the form's first series is exported, so that one must exist and be non-null; otherwise
    // the routine ends without a message.
    if (!form->GetSeriesList(list) || list.empty() || !list.front().Get()) {
        return;
    }
    CSafePtr<CImageSeries> series = list.front();
    std::vector<CSafePtr<CImage>> images;
    form->GetSeriesImages(series->GetGuid().GetString(), images);
    // The viewer is started for exactly one image. A series that yields none, or two or more, is
    // passed over silently.
    if (images.size() == 1) {
        Components.Routines.LaunchViewerWithImages(images, series, form->GetStudy(), form->GetPatient());
    }
}
