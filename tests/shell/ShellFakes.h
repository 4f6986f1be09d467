/*
 * Stands in for the shell's ports in tests: overrides store what they are told in public members
 * or hand back a public member that the test has set beforehand. Nothing here checks expectations,
 * so a test sets the answers, runs the shell code and then reads the records. Where the order of
 * calls matters, they are written as short strings into one list, such as the form's Log or the
 * toolbars' Calls. The document area works on the fake forms directly and leaves out those whose
 * Closed flag is set, so closing a form changes what the area reports without a call between them.
 */
#pragma once
// Recording fakes of the shell's ports.

#include "shell/DocumentFormPort.h"
#include "shell/RQFormManager.h"
#include "shell/ShellPorts.h"
#include "shell/ToolWindowPorts.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CFakeMessages : public IRQMessageDialogs {
public:
    // The offered buttons are not recorded, and Answer comes back whatever they were. A test that
    // expects a choice other than OK has to set Answer before the call.
    int ShowMessageDialog(const std::string& text, TRQMsgDlgType type, TRQMsgDlgButtons) override
    {
        Messages.push_back({text, type});
        return Answer;
    }
    // Keeps just the message text; the rest of the error object is dropped.
    void ShowErrorDialog(const TRQError& error) override { Errors.push_back(error.ErrorMessage.Message); }
    std::vector<std::pair<std::string, TRQMsgDlgType>> Messages;
    std::vector<std::string> Errors;
    int Answer = rqmrOK;
};

// Records in two ways. The maps and single values keep the last value written, so they show the
// final state but not how it was reached. Calls keeps the multi-select calls in sequence, so a
// test can check, for example, that items were added before a selection was made.
class CFakeToolbars : public IRQToolbarContainer {
public:
    void SetActionVisibility(const std::string& name, bool visible) override { Visible[name] = visible; }
    void SetActionCheck(const std::string& name, bool checked) override { Checked[name] = checked; }
    // Indexing the map inserts a false entry for an unknown name, so a mere query also makes
    // Checked grow. A test that counts entries or looks for a missing name must allow for this.
    bool GetActionCheck(const std::string& name) override { return Checked[name]; }
    // Replaces the whole list rather than adding to it, so Enabled reflects just the latest call.
    void SetEnabledActions(const TRQNameList& names) override { Enabled = names; }
    bool GetToolbarVisible(const std::string& caption) override { return ToolbarVisible[caption]; }
    void SetToolbarVisible(const std::string& caption, bool visible) override { ToolbarVisible[caption] = visible; }
    void SetToolbarAvailability(const std::string& caption, bool available) override { Available[caption] = available; }
    void SetLanguage(const std::string& language) override { Language = language; }
    void SetLanguageAndToolbarMenusEnabled(bool enabled) override { MenusEnabled = enabled; }
    void LoadToolbars(const std::string& xml) override { ToolbarXml = xml; }
    void LoadMainMenu(const std::string& xml) override { MenuXml = xml; }
    void LoadSettings() override { ++SettingsLoads; }
    void AddColor(unsigned color) override { Colors.push_back(color); }
    void AddGridSizeSelection(int columns, int rows) override { GridSizes.push_back({columns, rows}); }
    void AddMultiSelectGroup(const std::string& mainAction, const std::string& listAction,
                             const std::vector<std::string>& subActions) override
    {
        // Stored twice on purpose of use: Groups holds the full argument lists, while Calls below
        // holds the group's place among the other multi-select calls.
        Groups.push_back({mainAction, listAction, subActions});
        Calls.push_back("group:" + mainAction);
    }
    void SelectMultiSelectIndex(const std::string& mainAction, int index) override
    {
        Calls.push_back("select:" + mainAction + "=" + std::to_string(index));
    }
    void NotifyMultiSelections() override { Calls.push_back("notify"); }
    void SetMultiSelectIndex(const std::string& action, int index, bool execute) override
    {
        // The suffix tells the two variants apart: action "Zoom" with index 2 gives
        // "index:Zoom=2", and "index:Zoom=2:run" when execute is set.
        Calls.push_back("index:" + action + "=" + std::to_string(index) + (execute ? ":run" : ""));
    }
    void AddMultiSelectItem(const std::string& action, const std::string& text) override
    {
        Calls.push_back("item:" + action + "=" + text);
    }

    struct Group {
        std::string Main, List;
        std::vector<std::string> SubActions;
    };
    std::vector<unsigned> Colors;
    std::vector<std::pair<int, int>> GridSizes;
    std::vector<Group> Groups;
    std::vector<std::string> Calls;
    // Visible and Checked are keyed by action name, ToolbarVisible and Available by toolbar
    // caption.
    std::map<std::string, bool> Visible, Checked, ToolbarVisible, Available;
    TRQNameList Enabled;
    std::string Language, ToolbarXml, MenuXml;
    bool MenusEnabled = false;
    int SettingsLoads = 0;
};

// The base interface is a template parameter so that fakes of more specific tool windows can
// inherit the same visibility and settings recording. Base must declare these methods as virtual
// with matching signatures, or the overrides do not compile.
template <class Base>
class CFakeToolWindowOf : public Base {
public:
    void SetVisible(bool visible) override
    {
        Shown = visible;
        // Counts repeated calls with an unchanged value too: showing an already visible window
        // leaves Shown true but raises Calls from 1 to 2, which exposes redundant updates.
        ++Calls;
    }
    bool GetVisible() const override { return Shown; }
    void LoadSettings() override { ++SettingsLoads; }
    bool Shown = false;
    int Calls = 0;
    int SettingsLoads = 0;
};
using CFakeToolWindow = CFakeToolWindowOf<IRQToolWindow>;

class CFakeImageController : public CFakeToolWindowOf<IRQImageController> {
public:
    bool GetLogarithmicHistogramScale() const override { return Logarithmic; }
    bool Logarithmic = false;
};

// The position, mode and slice getters return whatever the test has put into the fields; none of
// the setters here changes them. SetMeasureToolMode affects Measuring alone and leaves CurrentMode
// as it was.
class CFakeNavigator : public CFakeToolWindowOf<IRQNavigator> {
public:
    Mode GetMode() const override { return CurrentMode; }
    int GetActiveProjIndex() const override { return ProjIndex; }
    int GetActiveSlice() const override { return Slice; }
    void GetSliceViewAreaTopLeft(int& x, int& y) const override
    {
        x = AreaX;
        y = AreaY;
    }
    TRQSlicePosition GetSlicePosition() const override { return Position; }
    void SetMeasureToolMode(bool measure) override { Measuring = measure; }
    Mode CurrentMode = smClear;
    int ProjIndex = 0, Slice = 0, AreaX = 0, AreaY = 0;
    TRQSlicePosition Position;
    bool Measuring = false;
};

// Tool is the current tool and Tools the history of calls. The initial atPan is not in the
// history, so an empty Tools means that no tool was ever set through SetActiveTool.
class CFakeImageToolz : public IRQImageToolz {
public:
    void SetActiveTool(TRQToolzTool tool) override
    {
        Tool = tool;
        Tools.push_back(tool);
    }
    TRQToolzTool GetActiveTool() const override { return Tool; }
    TRQToolzTool Tool = atPan;
    std::vector<TRQToolzTool> Tools;
};

class CFakeColorMaps : public IRQColorMapContainer {
public:
    // Records the requested section but does not touch Names. A test that wants names after a load
    // must fill them itself, and a false LoadAnswer does not empty them.
    bool LoadColorMaps(const std::string& section) override
    {
        Sections.push_back(section);
        return LoadAnswer;
    }
    std::vector<std::string> GetColorMapNames() const override { return Names; }
    std::vector<std::string> Sections, Names;
    bool LoadAnswer = true;
};

// A document form that records what it is told.
class CFakeForm : public IRQDocumentForm {
public:
    // Explicit, because with both defaults a bare form kind would otherwise convert silently into
    // a form.
    explicit CFakeForm(TRQFormKind kind = rqfkImage, TRQImageType type = rqitPanorama) : Kind(kind), Type(type) {}
    TRQFormKind GetFormKind() const override { return Kind; }
    TRQImageType GetImageType() const override { return Type; }
    std::string GetPatientGuid() const override { return Patient; }
    std::string GetStudyGuid() const override { return Study; }
    std::string GetFMSGuid() const override { return Fms; }
    bool ShowsItem(const std::string& guid) const override
    {
        for (const std::string& item : Items) {
            // The sizes are compared first because this form of std::equal reads as many
            // characters from guid as item has; a shorter guid would be read past its end. The
            // match ignores case but covers the whole string, so "AB1" matches "ab1" and not
            // "ab12".
            if (item.size() == guid.size() && std::equal(item.begin(), item.end(), guid.begin(), [](char a, char b) {
                    // The casts matter: std::tolower has undefined behaviour for negative values,
                    // which a plain char can hold.
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                return true;
            }
        }
        return false;
    }
    // Compares exactly, unlike ShowsItem, so a GUID in different case does not match. With Study
    // left empty, an empty argument does match.
    bool ShowsStudy(const std::string& guid) const override { return guid == Study; }
    bool HasLinkedForms() const override { return Linked; }
    TRQFormActionSet GetFormActions() const override { return Actions; }
    // This setter and the four after it log only that they were called; the value passed is not
    // kept.
    void SetMeasurementUnit(unsigned char) override { Log.push_back("unit"); }
    void SetShowTeethNumbers(bool) override { Log.push_back("teeth"); }
    void SetBypassSaveDialogs(bool) override { Log.push_back("bypass"); }
    void SetShowSlotTitle(bool) override { Log.push_back("slot"); }
    void SetCalcBrightnessFromContrast(bool) override { Log.push_back("brightness"); }
    void SetSensorImageSetName(const std::string& name) override { Log.push_back("sensor:" + name); }
    void SetDrawingColor(unsigned color) override { Color = color; }
    void SetLineWidth(int width) override { LineWidth = width; }
    // The series itself is ignored. The call is logged and the flag stored even when LoadResult
    // makes the load fail.
    bool LoadSeries(const CSafePtr<CImageSeries>&, bool readOnly) override
    {
        LoadedReadOnly = readOnly;
        Log.push_back("load");
        return LoadResult;
    }
    TRQFormSize GetSizeForZoom(double zoom, int, int, int) const override
    {
        // LastZoom is mutable so that this const query can still record the zoom it was asked
        // about.
        LastZoom = zoom;
        // Zoom is a percentage, and adding 0.5 before the cast rounds positive sizes to the
        // nearest pixel. A width of 1001 at zoom 50 gives 500.5, plus 0.5 is 501.
        return {static_cast<int>(ImageWidth * zoom / 100.0 + 0.5), static_cast<int>(ImageHeight * zoom / 100.0 + 0.5)};
    }
    TRQFormSize GetImageSize() const override { return {ImageWidth, ImageHeight}; }
    int GetCaptureSource() const override { return Source; }
    bool IsEProgrammeImage() const override { return EProgramme; }
    int GetZorvSourceId() const override { return SensorId; }
    int GetXrayModality() const override { return Model; }
    int GetPixelClass() const override { return PixelClass; }
    void SetZoom(double zoom) override { Zoom = zoom; }
    void SetBounds(int left, int top, int width, int height) override { Bounds = {left, top, width, height}; }
    void ApplyFilter(int type) override { Log.push_back("filter:" + std::to_string(type)); }
    bool GetDisplayProperty(const std::string& name) const override
    {
        // Uses find because operator[] is not available on a map in a const method; a property
        // that was never set reads as false and is not created.
        auto it = Properties.find(name);
        return it != Properties.end() && it->second;
    }
    void SetDisplayProperty(const std::string& name, bool value) override
    {
        Properties[name] = value;
        Log.push_back("set:" + name + "=" + (value ? "1" : "0"));
    }
    void Perform(const std::string& operation, int argument) override
    {
        // An operation "Rotate" with argument 90 is logged as "Rotate(90)".
        Log.push_back(operation + "(" + std::to_string(argument) + ")");
    }
    void MouseWheel(int notches) override { Wheel.push_back(notches); }
    void RepaintForm() override { ++Repaints; }
    // Only reports the answer; it neither saves nor closes, so the caller must act on the result.
    bool QuerySave() override
    {
        Log.push_back("query");
        return SaveAnswer;
    }
    void CloseForm() override
    {
        // Set before the callback runs, so code called from OnClosed already sees the form as
        // closed, and CFakeArea::Open no longer lists it. The object is not deleted here, and a
        // second call runs the callback again.
        Closed = true;
        if (OnClosed) {
            OnClosed(this);
        }
    }

    bool CloseFormWithoutQuery() override
    {
        // Logged before the answer is checked, so a refused attempt leaves a trace too. On refusal
        // the form stays open and OnClosed does not run.
        Log.push_back("close-without-query");
        if (!CloseAnswer) {
            return false;
        }
        CloseForm();
        return true;
    }
    bool ReleaseStudy(const std::string& guid) override
    {
        Log.push_back("release:" + guid);
        return ReleaseAnswer;
    }
    IRQDocumentForm* OpenItemForm(const std::string& guid) override
    {
        Log.push_back("open-item:" + guid);
        return ItemForm;
    }
    std::string GetGroupGuid() const override { return GroupGuid; }
    int GetViewMode() const override { return ViewMode; }
    TRQFormSize GetMinimumOuterSize() const override { return Minimum; }
    // Succeeds regardless of LoadResult, unlike the load and initialize methods.
    bool AddGroupSeries(const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&) override
    {
        Log.push_back("add-series");
        return true;
    }
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                             const CSafePtr<CPatient>&) override
    {
        Log.push_back("init-new:" + std::to_string(viewMode));
        return LoadResult;
    }
    bool InitializeFromView(const IRQImageViewSource*, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override
    {
        Log.push_back("init-view");
        return LoadResult;
    }
    bool LoadFullMouthSeries(bool readOnly, const CSafePtr<CFMSeries>&, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>&) override
    {
        // Encodes the flag and whether a study was passed, for example "load-fms:read-only:study"
        // or "load-fms:writable:no-study".
        Log.push_back(std::string("load-fms:") + (readOnly ? "read-only" : "writable") +
                      (study.Get() ? ":study" : ":no-study"));
        // A copy is taken because a later SetBounds overwrites Bounds; with it a test can tell
        // whether the form was placed before or after loading.
        BoundsAtLoad = Bounds;
        return LoadResult;
    }
    void SetTemplateSettingsPath(const std::string& path) override { Log.push_back("template-path:" + path); }
    void BindFormEvents(TRQFormManager* manager) override { BoundTo = manager; }
    // Fills the list even when ListsSeries makes the result false, so the two can be set
    // independently.
    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override
    {
        list = SeriesList;
        return ListsSeries;
    }
    void SeriesClosed(const std::string& guid) override { Log.push_back("series-closed:" + guid); }
    // The outputs are written even when DeleteConfirmed is false, which lets a test check that a
    // caller ignores them after a refusal.
    bool GetSeriesToDelete(std::vector<std::string>& drop, std::vector<std::string>& remove, bool& closeForm) override
    {
        drop = DeleteDrop;
        remove = DeleteRemove;
        closeForm = DeleteCloses;
        return DeleteConfirmed;
    }
    void CloseSeries(const std::string& guid) override { Log.push_back("close-series:" + guid); }
    bool GetSeriesToMove(std::vector<std::string>& list, bool& closeForm) override
    {
        list = MoveList;
        // Shares DeleteCloses with GetSeriesToDelete, so setting it affects both paths. Here
        // success depends on MoveList alone: an empty list means false.
        closeForm = DeleteCloses;
        return !MoveList.empty();
    }
    std::vector<std::string> MoveList;
    std::vector<std::string> DeleteDrop, DeleteRemove;
    bool DeleteCloses = false;
    bool DeleteConfirmed = false;
    void StoredSeriesRefresh(const CSafePtr<CImageSeries>&) override { Log.push_back("stored-refresh"); }
    void GetPosition(int& left, int& top) const override
    {
        left = Bounds.Left;
        top = Bounds.Top;
    }
    double GetZoom() const override { return Zoom; }
    void UnlinkForm(IRQDocumentForm* form, bool closeWhenLast) override
    {
        // Only identity is recorded: unlinking the form from itself as the last one gives
        // "unlink:self:last", any other pointer, null included, gives "unlink:other".
        Log.push_back(std::string("unlink:") + (form == this ? "self" : "other") + (closeWhenLast ? ":last" : ""));
    }
    bool IsReceivingCapture() const override { return ReceivingCapture; }
    TRQFormSize GetFormSize() const override { return {Bounds.Width, Bounds.Height}; }
    void SetActiveForm(bool active) override { Log.push_back(active ? "activated" : "deactivated"); }
    bool IsOriginalImage() const override { return Original; }
    std::string GetImageTypeText() const override { return TypeText; }
    int GetStoreStatus() const override { return StoreStatus; }
    int GetCommitmentState() const override { return CommitmentState; }
    IRQDocumentForm* OpenDroppedImage(IRQDragSource*) override
    {
        Log.push_back("open-dropped");
        return DroppedForm;
    }
    void SetImageCursor(int cursor) override { Log.push_back("cursor:" + std::to_string(cursor)); }
    void ShowZoomLimitHint() override { Log.push_back("zoom-limit-hint"); }
    void SetSlicePosition(const TRQSlicePosition& position) override
    {
        std::string text = "slice-position:";
        for (const auto& triple : position.Values) {
            for (int value : triple) {
                // Each value gets a trailing comma, the last one too, so a triple 1, 2, 3 adds
                // "1,2,3," and expected strings must end with a comma.
                text += std::to_string(value) + ",";
            }
        }
        Log.push_back(text);
    }
    void MoveViewTo(int x, int y) override
    {
        Log.push_back("move-view:" + std::to_string(x) + "," + std::to_string(y));
    }
    void Add3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end) override
    {
        Log.push_back("add-3d:" + guid + Points(start, end));
    }
    void SetActive3DMeasurement(const std::string& guid) override { Log.push_back("active-3d:" + guid); }
    void Move3DMeasurement(const std::string& guid, const TRQPoint3D& start, const TRQPoint3D& end) override
    {
        Log.push_back("move-3d:" + guid + Points(start, end));
    }
    void Move3DMeasurementText(const std::string& guid, const TRQMeasurementLabelPosition& p) override
    {
        // For example, a label at 10, 20 aligned left but not top ends in "@10,20 left bottom".
        Log.push_back("move-3d-text:" + guid + "@" + std::to_string(p.X) + "," + std::to_string(p.Y) +
                      (p.AlignLeft ? " left" : " right") + (p.AlignTop ? " top" : " bottom"));
    }
    // The result begins with a space, so callers append it straight after the GUID: "move-3d:g
    // 1,2,3 4,5,6".
    static std::string Points(const TRQPoint3D& a, const TRQPoint3D& b)
    {
        auto text = [](const TRQPoint3D& p) {
            // The cast to int drops any fraction toward zero, so 1.9 is logged as 1. Use whole
            // coordinates where a test must tell points apart.
            return std::to_string(int(p.X)) + "," + std::to_string(int(p.Y)) + "," + std::to_string(int(p.Z));
        };
        return " " + text(a) + " " + text(b);
    }
    void Edit3DMeasurementText(const std::string& guid) override { Log.push_back("edit-3d-text:" + guid); }

    TRQFormKind Kind;
    TRQImageType Type;
    std::string Patient, Study, Fms;
    std::vector<std::string> Items;
    bool Linked = false;
    TRQFormActionSet Actions;
    std::vector<std::string> Log;
    unsigned Color = 0;
    int LineWidth = 0;
    bool LoadResult = true;
    bool LoadedReadOnly = false;
    int ImageWidth = 0, ImageHeight = 0;
    int Source = 0;
    bool EProgramme = false;
    int SensorId = 0, Model = 0, PixelClass = 0;
    mutable double LastZoom = 0;
    double Zoom = 0;
    struct Rect {
        int Left = 0, Top = 0, Width = 0, Height = 0;
        // Defaulted comparison covers all four fields, so whole rectangles can be compared in a
        // test.
        bool operator==(const Rect&) const = default;
    } Bounds;
    Rect BoundsAtLoad;  // where the form stood when its full-mouth series was loaded
    std::map<std::string, bool> Properties;
    std::vector<int> Wheel;
    int Repaints = 0;
    bool SaveAnswer = true;
    bool CloseAnswer = true;
    bool ReleaseAnswer = true;
    IRQDocumentForm* ItemForm = nullptr;
    std::string GroupGuid;
    int ViewMode = 0;
    TRQFormManager* BoundTo = nullptr;
    std::vector<CSafePtr<CImageSeries>> SeriesList;
    bool ListsSeries = true;
    bool ReceivingCapture = false;
    bool Original = true;
    std::string TypeText;
    int StoreStatus = -1, CommitmentState = -1;
    IRQDocumentForm* DroppedForm = nullptr;
    TRQFormSize Minimum;
    bool Closed = false;
    // May stay empty; CloseForm checks it first, because calling an empty std::function throws.
    std::function<void(CFakeForm*)> OnClosed;
};

// The document area over a list of fake forms (topmost first).
class CFakeArea : public IRQDocumentArea, public IRQMDIParent {
public:
    // Counts open forms only, in step with GetChildForm, so a loop from 0 to the count stays in
    // range as long as no form closes on the way.
    int GetChildCount() const override { return static_cast<int>(Open().size()); }
    IRQDocumentForm* GetChildForm(int index) const override
    {
        // Indexes refer to the open forms and shift when one closes: with A, B, C and B closed,
        // index 1 is C. An index out of range gives null.
        auto open = Open();
        return index >= 0 && index < static_cast<int>(open.size()) ? open[static_cast<std::size_t>(index)] : nullptr;
    }
    // A closed form is reported as no active form, although Active still points to it. No other
    // form takes over by itself.
    IRQDocumentForm* GetActiveForm() const override { return Active && !Active->Closed ? Active : nullptr; }
    void ActivateChild(IRQDocumentForm* form) override
    {
        // The cast gives null for a null form or one that is not a CFakeForm; that null becomes
        // Active and is recorded in Activated as well. The order in Forms does not change, so a
        // test that needs the activated form on top must reorder it.
        Active = dynamic_cast<CFakeForm*>(form);
        Activated.push_back(Active);
    }
    void RestoreChild(IRQDocumentForm* form) override { Restored.push_back(dynamic_cast<CFakeForm*>(form)); }
    int GetClientWidth() const override { return Width; }
    int GetClientHeight() const override { return Height; }
    void Update() override { ++Updates; }
    void Cascade() override { Calls.push_back("Cascade"); }
    void Tile() override { Calls.push_back("Tile"); }
    void MinimizeAll() override { Calls.push_back("MinimizeAll"); }

    // Builds a new vector on each call and keeps the order of Forms. A form that closes while a
    // caller walks the result stays in that copy.
    std::vector<CFakeForm*> Open() const
    {
        std::vector<CFakeForm*> open;
        for (CFakeForm* form : Forms) {
            if (!form->Closed) {
                open.push_back(form);
            }
        }
        return open;
    }

    // Plain pointers that the area does not own: the test keeps the forms alive while the area is
    // in use. Entries must not be null, since Open dereferences each one.
    std::vector<CFakeForm*> Forms;
    CFakeForm* Active = nullptr;
    std::vector<CFakeForm*> Activated, Restored;
    std::vector<std::string> Calls;
    int Width = 1000, Height = 700;
    int Updates = 0;
};

// Fixed sizes keep layout results independent of the machine's display settings, so tests can
// compare exact bounds.
class CFakeMetrics : public IRQFrameMetrics {
public:
    int CaptionHeight() const override { return 19; }
    int FrameWidth() const override { return 4; }
    int FrameHeight() const override { return 4; }
};
