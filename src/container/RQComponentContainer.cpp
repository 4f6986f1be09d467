/*
 * Creates the program's components, owns them, wires their events and takes them down again. A
 * Create method asks the creator table for a component, keeps it here and, where others need it,
 * publishes a raw pointer in Components. An empty creator leaves the slot null, which is why
 * pointers are tested before use. InitializeToolSelections fills the toolbar groups before
 * LoadSettings restores the choices in them. At run time State's active tool and the program's
 * list of enabled actions are carried to the toolbars, the forms and the tool windows.
 * OpenDatabaseSeriesToForm picks the window for a stored series.
 */
#include "container/RQComponentContainer.h"

#include <type_traits>

#include "settings/SizeInfo.h"

#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "database/RecordLookup.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/AppInfo.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"
#include "settings/Translator.h"
#include "shell/EnabledActions.h"

// A saver that does nothing is installed from the start, so components created before
// SetSettingSaver still receive a usable one. The action container exists before any binding
// because FindAction and the toolbars depend on it.
TRQComponentContainer::TRQComponentContainer()
    : SettingSaver(new TRQNullSettingSaver()), ActionContainer(std::make_unique<TRQActionContainer>())
{
    // Actions run through the container end in ActionContainerExecute, which hands them to the
    // program's OnActionExecute.
    ActionContainer->OnActionExecute = [this](TRQAction* action) { ActionContainerExecute(action); };
    Components.Actions = ActionContainer.get();
    Components.SaveSettingsFile = [] { SaveIniWrapper(); };
    // Lets code that knows only Components ask for a refresh of the enabled actions and the
    // caption.
    Components.DoGetEnabledActions = [this] { DoGetEnabledActions(); };
    BindPeripheryPorts();
    BindDicomStoring();
    BindRoutinePorts();
}

// The order matters: shared raw pointers first, then the form manager, then what its callbacks
// use, and the remaining components after that.
TRQComponentContainer::~TRQComponentContainer()
{
    SettingSaver = TRQSettingSaverPtr();
    // Clears the shared raw pointers while their targets still exist, so nothing can reach a
    // destroyed component through Components.
    Components = TRQShellComponents();
    // The form manager goes before the database, State and the study manager: its callbacks unlock
    // series, release images and look up studies through them, and it holds a raw pointer to
    // State.
    FormManager.reset();
    if (ActionContainer) {
        // The callbacks are detached first, so an action event raised during the teardown no
        // longer enters the container.
        ActionContainer->OnActionExecute = nullptr;
        ActionContainer->OnActionChanged = nullptr;
    }
    ActionContainer.reset();
    Database.reset();  // stops and joins a running scan
    State.reset();
    ToolbarContainer.reset();
    PatientList.reset();
    PatientSearch.reset();
    PatientEditor.reset();
    StudyManager.reset();
    StudyEditor.reset();
    VTStudyManager.reset();
    OptionsDialog.reset();
    SaveDialog.reset();
    ImageDialog.reset();
    ImageController.reset();
    PseudoController.reset();
    ImageToolz.reset();
    Navigator.reset();
    ImplantDialog.reset();
    PrintDialog.reset();
    ColorMapContainer.reset();
    DicomInfoDialog.reset();
    // The hint window belongs to the owner: not freed here.
    SetHintWindow(nullptr);
}

// A null saver is replaced by the one that does nothing, so the keys never carry a null saver. Set
// it before creating components: SectionKeys and SaverKeys read it at creation, and this method
// does not pass a later change on to components already made.
void TRQComponentContainer::SetSettingSaver(const TRQSettingSaverPtr& saver)
{
    if (saver.Get()) {
        SettingSaver = saver;
    } else {
        SettingSaver = TRQSettingSaverPtr(new TRQNullSettingSaver());
    }
}

// The assignment destroys the previous database, so the published pointer is renewed straight
// away. Passing null clears both.
void TRQComponentContainer::SetDatabase(std::unique_ptr<TRQLiteDatabase> database)
{
    Database = std::move(database);
    Components.Database = Database.get();
}

void TRQComponentContainer::SetState(std::unique_ptr<TRQState> state)
{
    State = std::move(state);
    Components.State = State.get();
    // The form manager keeps its own raw pointer to State, which would otherwise still point to
    // the one just replaced. CreateFormManager copies the pointer as well, so the two may be
    // called in either order.
    if (FormManager) {
        FormManager->State = State.get();
    }
}

// The parts are joined without adding a separator, so SettingsPath has to end in a backslash. A
// path of "A\" and the section "PatientList\" give "A\PatientList\".
TRQComponentKeys TRQComponentContainer::SectionKeys(const std::string& section) const
{
    return {SettingSaver, SettingsPath + section};
}

// Takes the complete key and does not put SettingsPath in front, so these components keep their
// settings in the same place whatever SettingsPath is.
TRQComponentKeys TRQComponentContainer::SaverKeys(const std::string& key) const { return {SettingSaver, key}; }

// Routes a component's busy and error events to the container's own, so the program has to listen
// in one place only.
void TRQComponentContainer::BindOwnerEvents(IRQComponent* component)
{
    if (!component) {
        return;
    }
    component->OnBusyStart = [this](void*) { DoBusyStart(); };
    component->OnBusyEnd = [this](void*) { DoBusyEnd(); };
    component->OnError = [this](void*, TRQError& error) { DoError(error); };
}

template <class T>
std::unique_ptr<T> TRQComponentContainer::Create(const TRQCreator<T>& creator, const TRQComponentKeys& keys)
{
    // An unfilled creator is a normal case: the build simply lacks that component, and the null
    // result is stored and published like any other.
    if (!creator) {
        return nullptr;
    }
    std::unique_ptr<T> component = creator(*this, keys);
    // Decided at compile time, since only types derived from IRQComponent have the busy and error
    // events. For any other type the call is left out and the template still compiles.
    if constexpr (std::is_convertible_v<T*, IRQComponent*>) {
        BindOwnerEvents(component.get());
    }
    return component;
}

void TRQComponentContainer::CreateToolbarContainer()
{
    ToolbarContainer = Create(Creators.ToolbarContainer, SectionKeys("Toolbars\\"));
    Components.Toolbars = ToolbarContainer.get();
}

void TRQComponentContainer::CreatePatientList()
{
    PatientList = Create(Creators.PatientList, SectionKeys("PatientList\\"));
    // The pointer is published before the events are bound, so a handler that goes through
    // Components already finds the list.
    Components.PatientList = PatientList.get();
    BindPatientListEvents();
}

void TRQComponentContainer::CreatePatientSearch()
{
    PatientSearch = Create(Creators.PatientSearch, SectionKeys("PatientSearch\\"));
    Components.PatientSearch = PatientSearch.get();
    BindPatientSearchEvents();
}

void TRQComponentContainer::CreatePatientEditor()
{
    PatientEditor = Create(Creators.PatientEditor, SectionKeys("PatientEditor\\"));
    // The editor has no slot set here in Components; it is made known through UpdateRoutinePorts,
    // which therefore has to follow each change of the pointer.
    UpdateRoutinePorts();
    BindPatientEditorEvents();
}

void TRQComponentContainer::CreateStudyManager()
{
    StudyManager = Create(Creators.StudyManager, SectionKeys("StudyManager\\"));
    Components.StudyManager = StudyManager.get();
    BindStudyManagerEvents();
}

void TRQComponentContainer::CreateStudyEditor()
{
    StudyEditor = Create(Creators.StudyEditor, SectionKeys("StudyEditor\\"));
    UpdateRoutinePorts();
    BindStudyEditorEvents();
}

void TRQComponentContainer::CreateVTStudyManager()
{
    VTStudyManager = Create(Creators.VTStudyManager, SectionKeys("VTStudyManager\\"));
}

void TRQComponentContainer::CreateOptionsDialog()
{
    // Shares the "General" section with values LoadSettings reads there, such as the language and
    // the filter indexes, so new setting names must not clash with those.
    OptionsDialog = Create(Creators.OptionsDialog, SectionKeys("General\\"));
    Components.OptionsDialog = OptionsDialog.get();
}

void TRQComponentContainer::CreateSaveDialog()
{
    SaveDialog = Create(Creators.SaveDialog, SaverKeys("Settings\\SaveDialog"));
}

void TRQComponentContainer::CreateImageDialog()
{
    ImageDialog = Create(Creators.ImageDialog, SectionKeys("ImageDialog\\"));
    Components.ImageDialog = ImageDialog.get();
    BindImageDialogEvents();
}

void TRQComponentContainer::CreateImageController()
{
    ImageController = Create(Creators.ImageController, SectionKeys("ImageController\\"));
    Components.ImageController = ImageController.get();
    if (ImageController) {
        // The lambdas use the container's members when they run, not when they are bound, so
        // toolbars or a form manager created later are still reached.
        ImageController->OnVisibilityChanged = [this](bool byUser) { RQImageControllerVisibilityChanged(byUser); };
        ImageController->OnPresetClick = [this](int preset) { RQImageControllerPresetClick(preset); };
        ImageController->OnHistogramScaleChange = [this] { RQImageControllerHistogramScaleChange(); };
    }
}

void TRQComponentContainer::CreatePseudoController()
{
    PseudoController = Create(Creators.PseudoController, SectionKeys("PseudoController\\"));
    if (PseudoController) {
        PseudoController->OnVisibilityChanged = [this](bool byUser) { RQPseudoControllerVisibilityChanged(byUser); };
    }
}

void TRQComponentContainer::CreateImageToolz()
{
    ImageToolz = Create(Creators.ImageToolz, TRQComponentKeys{SettingSaver, ""});
    if (ImageToolz) {
        // The tool is set to none before the callbacks are attached, so this first change does not
        // reach the container as a cursor event.
        ImageToolz->SetActiveTool(atNone);
        ImageToolz->OnActiveCursorChange = [this](int cursor) { RQImageToolzActiveCursorChange(cursor); };
        ImageToolz->OnZoomLimitHit = [this](IRQDocumentForm* sender) { RQImageToolzZoomLimitHit(sender); };
        // The size is returned through the two references, so the handler must write both.
        ImageToolz->OnQueryParentClientArea = [this](int& width, int& height) {
            RQImageToolzQueryParentClientArea(width, height);
        };
        ImageToolz->OnQueryFormMinSize = [this](int& width, int& height) {
            RQImageToolzQueryFormMinSize(width, height);
        };
    }
}

void TRQComponentContainer::CreateScout()
{
    Navigator = Create(Creators.Navigator, SaverKeys("Settings\\Scout"));
    Components.Navigator = Navigator.get();
    if (Navigator) {
        Navigator->OnVisibilityChanged = [this](bool byUser) { RQScoutVisibilityChanged(byUser); };
        Navigator->OnActiveProjIndexChange = [this] { RQScoutActiveProjIndexChange(); };
        Navigator->OnSliceChange = [this](int type, bool byUser) { RQScoutSliceChange(type, byUser); };
        Navigator->OnSliceChangeEnd = [this](int type) { RQScoutSliceChangeEnd(type); };
        Navigator->OnNavViewAreaChange = [this](bool changed) { RQScoutNavViewAreaChange(changed); };
        Navigator->OnSliceLockClick = [this](int index) { RQScoutSliceLockClick(index); };
        // The GUID names the measurement and the two points are its ends; the handlers pass them
        // on unchanged.
        Navigator->OnAdd3DMeasurement = [this](const std::string& guid, const TRQPoint3D& a, const TRQPoint3D& b) {
            RQScoutAdd3DMeasurement(guid, a, b);
        };
        Navigator->OnChangeActive3DMeasurement = [this](const std::string& guid) {
            RQScoutChangeActive3DMeasurement(guid);
        };
        Navigator->OnMove3DMeasurement = [this](const std::string& guid, const TRQPoint3D& a, const TRQPoint3D& b) {
            RQScoutMove3DMeasurement(guid, a, b);
        };
        Navigator->OnMove3DMeasurementText = [this](const std::string& guid,
                                                    const TRQMeasurementLabelPosition& position) {
            RQScoutMove3DMeasurementText(guid, position);
        };
        Navigator->OnEdit3DMeasurementText = [this](const std::string& guid) { RQScoutEdit3DMeasurementText(guid); };
    }
}

void TRQComponentContainer::RQImageControllerVisibilityChanged(bool byUser)
{
    // Only a change made by the user is copied to the toggle. When code shows or hides the window,
    // the check mark is left to that code.
    if (byUser && ImageController && ToolbarContainer) {
        ToolbarContainer->SetActionCheck("ActionToggleImageController", ImageController->GetVisible());
    }
}

void TRQComponentContainer::RQImageControllerPresetClick(int preset)
{
    // The preset goes by name to the active image form. Without a form manager or an active image
    // form the click has no effect.
    if (IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr) {
        form->Perform("SetImagePreset", preset);
    }
}

void TRQComponentContainer::RQPseudoControllerVisibilityChanged(bool byUser)
{
    // Closing the window ends the colour picking; hiding it from code does not.
    if (byUser && PseudoController && !PseudoController->GetVisible() && State) {
        // The window belongs to the colour pick tool, as SelectActiveTool shows it for that tool
        // alone. Going back to the point tool keeps the active tool in step with the closed
        // window.
        State->SetActiveTool(rqatPoint);
    }
}

void TRQComponentContainer::RQScoutVisibilityChanged(bool byUser)
{
    if (byUser && Navigator && ToolbarContainer) {
        ToolbarContainer->SetActionCheck("ActionToggleNavigator", Navigator->GetVisible());
    }
}

void TRQComponentContainer::RQImageToolzQueryParentClientArea(int& width, int& height) const
{
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    // Without a document area both sizes are reported as 0, so the values the caller passed in are
    // never left standing.
    width = area ? area->GetClientWidth() : 0;
    height = area ? area->GetClientHeight() : 0;
}

void TRQComponentContainer::CreateImplantDialog()
{
    ImplantDialog = Create(Creators.ImplantDialog, SaverKeys("Settings\\ImplantDialog"));
    BindImplantDialogEvents();
}

void TRQComponentContainer::CreatePrintDialog()
{
    PrintDialog = Create(Creators.PrintDialog, SectionKeys("PrintDialog\\"));
    if (auto* print = dynamic_cast<IRQPrintDialog*>(PrintDialog.get())) {
        // The XML is passed here and again in LoadSettings, so the dialog gets its settings
        // whether it is created before or after they are loaded.
        print->SetSettingsXml(PrintSettingsXml);
    }
    UpdateRoutinePorts();
    BindPrintDialogDicomEvents();
}

void TRQComponentContainer::CreateColorMapContainer()
{
    ColorMapContainer = Create(Creators.ColorMapContainer, TRQComponentKeys{SettingSaver, ""});
    UpdateRoutinePorts();
}

void TRQComponentContainer::CreateDicomInfoDialog()
{
    DicomInfoDialog = Create(Creators.DicomInfoDialog, SectionKeys("DicomInfoDialog\\"));
}

void TRQComponentContainer::CreateStatusView()
{
    StatusView = Create(Creators.StatusView, SectionKeys("StatusView\\"));
    Components.StatusView = StatusView.get();
    if (StatusView) {
        // Closing the window by hand clears the toggle's check mark, which
        // stays the single source of the window's visibility.
        StatusView->OnVisibilityChanged = [this](bool byUser) {
            if (byUser && StatusView && ToolbarContainer) {
                ToolbarContainer->SetActionCheck("ActionToggleStatusView", StatusView->GetVisible());
            }
        };
    }
}

// Two kinds of wiring are mixed here. The lambdas look up Database, StudyManager, PatientList and
// the toolbars when they are called, so those may come later or be replaced. State, the VT study
// manager and the simple image dialog are copied as raw pointers and reflect the moment of this
// call.
void TRQComponentContainer::CreateFormManager(IRQDocumentArea* area, IRQDocumentFormFactory* factory,
                                              const IRQFrameMetrics* metrics)
{
    FormManager = std::make_unique<TRQFormManager>(area, factory, metrics);
    FormManager->SetSettingSaver(SettingSaver);
    FormManager->SettingsPath = "Settings\\FormManager";
    FormManager->ProductText = GetRQAppInfo().GetProductNameAndFullVersion();
    FormManager->OnError = [this](TRQError& error) { DoError(error); };
    FormManager->OnLockSeries = [this](bool& result, const CSafePtr<CImageSeries>& series) {
        // Without a database the answer is false, so the form manager treats the series as not
        // locked by it.
        result = Database && Database->LockSeries(series);
    };
    FormManager->OnUnlockSeries = [this](const CSafePtr<CImageSeries>& series) {
        if (Database) {
            Database->UnlockSeries(series);
        }
    };
    FormManager->State = State.get();
    FormManager->OnBusyStart = [this](IRQDocumentForm*) { DoBusyStart(); };
    FormManager->OnBusyEnd = [this](IRQDocumentForm*) { DoBusyEnd(); };
    FormManager->OnUpdateActions = [this](IRQDocumentForm* form) { RQFormManagerUpdateActions(form); };
    FormManager->OnActiveToolChanged = [this](IRQDocumentForm* form, int tool) {
        RQFormManagerActiveToolChanged(form, tool);
    };
    FormManager->OnStateChanged = [this](IRQDocumentForm* form, int code) { RQFormManagerStateChanged(form, code); };
    FormManager->OnImageModified = [this](IRQDocumentForm* form, int) { RQFormManagerImageModified(form); };
    FormManager->OnActiveChanged = [this](IRQDocumentForm* form) { RQFormManagerActiveChanged(form); };
    BindFormRequestEvents();
    BindTemplateList();
    // A VT study manager made before the form manager answers the forms'
    // tomography study requests too.
    if (auto* studies = dynamic_cast<IRQVTStudyAssociations*>(VTStudyManager.get())) {
        FormManager->Requests.VTStudies = studies;
    }
    // So does a simple image dialog made before it.
    FormManager->Requests.PanoramaSelector = SimpleImageDialog.get();
    FormManager->OnGetActionHint = [this](const std::string& name) { return GetActionHint(name, false); };
    FormManager->OnReleaseImages = [this](const CSafePtr<CImageSeries>& series) {
        if (Database) {
            Database->ReleaseImages(series);
        }
    };
    FormManager->OnBuildPopupMenu = [this](IRQDocumentForm* form, IRQPopupMenu* popup, const std::string& area) {
        RQFormManagerBuildPopupMenu(form, popup, area);
    };
    FormManager->OnGetAutoOperation = [this](int modality, int index, unsigned char& operation, bool& handled) {
        RQFormManagerGetAutoOperation(modality, index, operation, handled);
    };
    FormManager->OnApplyImageDefaults = [this](IRQDocumentForm*, IRQImageDefaultsView* view) {
        RQFormManagerApplyImageDefaults(view);
    };
    FormManager->OnGetImageDisplayDefaults = [this](IRQDocumentForm*, bool initializing,
                                                    const CSafePtr<CImageSeries>& series, const CSafePtr<CImage>& image,
                                                    TRQImageDisplayDefaults& defaults) {
        defaults = RQFormManagerGetImageDisplayDefaults(initializing, series, image);
    };
    FormManager->OnLockFMS = [this](bool& result, const CSafePtr<CFMSeries>& series) {
        result = Database && Database->LockFMS(series);
    };
    FormManager->OnUnlockFMS = [this](const CSafePtr<CFMSeries>& series) {
        if (Database) {
            Database->UnlockFMS(series);
        }
    };
    // The study manager's study, else its default study; without a study
    // manager (or a study it knows) the study among the database's own
    // patients and studies, the active patient's first (the folder database
    // answers no study questions itself).
    FormManager->OnGetStudy = [this](const std::string& guid, CSafePtr<CStudy>& study) {
        bool found = false;
        try {
            if (auto* studies = dynamic_cast<IRQStudyManagerStudies*>(StudyManager.get())) {
                // A lookup counts only if it reports success and also delivers a study; a true
                // result with a null pointer moves on to the next source.
                found = (studies->GetStudy(guid, study) && study.Get()) ||
                        (studies->GetDefaultStudy(study) && study.Get());
            }
            if (!found && Database) {
                // FindStudyRecords delivers the patient along with the study; only the study is
                // used here.
                CSafePtr<CPatient> owner;
                CSafePtr<CPatient> active = PatientList ? PatientList->GetActivePatient() : CSafePtr<CPatient>();
                found = FindStudyRecords(*Database, guid, owner, study, active);
            }
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQComponentContainer", "GetStudy", guid, false);
            DoError(error);
        }
        if (!found) {
            // Drops whatever a failed lookup left in study. An exception lands here too, because
            // the catch block reports it and goes on with found still false, so the caller gets
            // either a real study or null.
            study = CSafePtr<CStudy>();
        }
    };
    FormManager->TemplateSettingsPath = SettingsPath + "TemplateSelectDialog\\";
    FormManager->OnNotice = [this](const std::string& text) {
        if (Components.Messages) {
            Components.Messages->ShowMessageDialog(Translate(text), rqmtInformation, rqmbOK);
        }
    };
    // Read from State at each call. Without a State the answer is 0.
    FormManager->OnGetActiveTool = [this] { return State ? static_cast<int>(State->GetActiveTool()) : 0; };
    // The folder database keeps no reconstruction tasks: nothing to acknowledge.
    BindFormRequests();
    // Needs the saver and SettingsPath set above, and runs before the form manager is published,
    // so others first see it with its settings loaded.
    FormManager->LoadSettings();
    Components.FormManager = FormManager.get();
    BindDicomInfoDialog();
    BindFormExports();
}

TRQAction* TRQComponentContainer::FindAction(const std::string& name) const
{
    return ActionContainer ? ActionContainer->FindAction(name) : nullptr;
}

// Offers two routes. With notify the program's OnActionExecute gets the action directly; without
// it the action runs its own Execute. True means the action was found and passed on, not that its
// work succeeded.
bool TRQComponentContainer::ExecuteActionByName(const std::string& name, bool notify)
{
    TRQAction* action = FindAction(name);
    if (!action) {
        return false;
    }
    if (notify) {
        // A notification nobody listens to counts as not executed, so the caller can tell that
        // nothing happened.
        if (!OnActionExecute) {
            return false;
        }
        OnActionExecute(this, action);
        return true;
    }
    action->Execute();
    return true;
}

void TRQComponentContainer::ActionContainerExecute(TRQAction* action)
{
    if (OnActionExecute) {
        OnActionExecute(this, action);
    }
}

std::string TRQComponentContainer::GetActionHint(const std::string& name, bool longPart) const
{
    TRQAction* action = FindAction(name);
    // An unknown action name gives an empty hint, so callers need not check the name first.
    return action ? action->GetHintPart(longPart) : std::string();
}

// The image folder opens by itself only when the option is on and both a database and a patient
// are present. The result tells whether the open action was handed to the program.
bool TRQComponentContainer::ShowImageFolderOfPatient(const CSafePtr<CPatient>& patient)
{
    if (!OptionsDialog || !OptionsDialog->GetShowImageFolder() || !Database || !patient.Get()) {
        return false;
    }
    // A patient without images is skipped, which spares the user an empty folder.
    if (!Database->PatientHasImages(patient)) {
        return false;
    }
    return ExecuteActionByName("ActionOpenImage", true);
}

void TRQComponentContainer::ToolbarVisibilityChanged()
{
    if (!ToolbarContainer) {
        return;
    }
    // The toolbar names differ from the action names: "Measure" drives
    // ActionToggleMeasurementToolbar, and "Orientation" the flip and rotate toggle. Each mark is
    // read from the actual visibility, so repeated calls do no harm.
    ToolbarContainer->SetActionCheck("ActionToggleMeasurementToolbar", ToolbarContainer->GetToolbarVisible("Measure"));
    ToolbarContainer->SetActionCheck("ActionToggleDrawingsToolbar", ToolbarContainer->GetToolbarVisible("Drawing"));
    ToolbarContainer->SetActionCheck("ActionToggleFlipRotateToolbar",
                                     ToolbarContainer->GetToolbarVisible("Orientation"));
}

// Fills the toolbars' choices first and loads the settings second, because the stored indexes can
// only be selected in groups that exist.
void TRQComponentContainer::InitializeToolSelections()
{
    if (ToolbarContainer) {
        for (unsigned color : {0xFFu, 0xFF00u, 0xFF0000u, 0xFFFFu, 0u, 0xFFFFFFu}) {
            ToolbarContainer->AddColor(color);
        }
        static const int kGridSizes[][2] = {{1, 2}, {2, 1}, {2, 2}, {3, 3}, {4, 4}};
        for (const auto& size : kGridSizes) {
            ToolbarContainer->AddGridSizeSelection(size[0], size[1]);
        }
        std::vector<std::string> sharpening = {"ActionFilterSharpening5x5", "ActionFilterSharpening7x7",
                                               "ActionFilterSharpening9x9", "ActionFilterSharpening11x11",
                                               "ActionFilterUnsharpMasking"};
        // The optional filter goes in before the last one and so shifts its position. Counting
        // from 0, ActionFilterUnsharpMasking3 stands at 5 without the extra entry and at 6 with
        // it.
        if (GetRQAppInfo().ShowOstrelDevices) {
            sharpening.push_back("ActionFilterUnsharpMasking2");
        }
        sharpening.push_back("ActionFilterUnsharpMasking3");
        const std::pair<const char*, const char*> groups[] = {
            {"ActionFilterSharpening", "ActionFilterAndChangeSharpening"},
            {"ActionFilterEdgeEnhance", "ActionFilterAndChangeEdgeEnhance"},
            {"ActionResetSliceAngle", "ActionResetSliceAngleAndChange"},
            {"ActionImplantTool", "ActionApplyAndChangeImplantTool"},
        };
        // Matched with groups by position: entry 2, for example, holds the two slice angle resets
        // belonging to ActionResetSliceAngle. The loop runs over groups, so a group added there
        // needs a list here at the same place, or the loop would read past the end.
        const std::vector<std::string> subActions[] = {
            sharpening,
            {"ActionFilterEdgeDetectVert", "ActionFilterEdgeDetectHorz", "ActionFilterEdgeDetectDiag1",
             "ActionFilterEdgeDetectDiag2", "ActionFilterEdgeDetectAll", "ActionFilterEmboss"},
            {"ActionResetSliceAngleToZero", "ActionResetSliceAngleToSuggestion"},
            {"ActionShowImplantDialog", "ActionOLGMeasureImplant"},
        };
        for (std::size_t i = 0; i < std::size(groups); ++i) {
            // A sub-action missing from the action list is left out.
            std::vector<std::string> present;
            for (const std::string& name : subActions[i]) {
                if (FindAction(name)) {
                    present.push_back(name);
                }
            }
            ToolbarContainer->AddMultiSelectGroup(groups[i].first, groups[i].second, present);
        }
    }
    // Selects the stored entry of each group built above and sets Language, which the toolbars are
    // given below.
    LoadSettings();
    LoadPseudoColorItems();
    if (ToolbarContainer) {
        // Comes after the load, so the selections announced are the restored ones and not the
        // initial ones.
        ToolbarContainer->NotifyMultiSelections();
        ToolbarContainer->SetLanguage(Language);
    }
}

namespace {

// The XML of the children of the settings document's print_settings.
std::string PrintSettingsOf(const std::string& document)
{
    if (document.empty()) {
        return std::string();
    }
    CXmlTreeNode root;
    // Text that does not parse is treated like an empty document or one without print_settings:
    // the result is an empty string and no error is raised.
    if (!root.ParseXml(document)) {
        return std::string();
    }
    tXmlTreeNodePtr print = root.GetChild("print_settings");
    if (!print.Get()) {
        return std::string();
    }
    std::string xml;
    // Only the children are joined, without their parent. With two children a and b, the result is
    // the XML of a followed by that of b, with no element around them.
    for (std::size_t i = 0; i < print->GetChildCount(); ++i) {
        tXmlTreeNodePtr child = print->GetChildAt(i);
        if (child.Get()) {
            xml += child->GetXml();
        }
    }
    return xml;
}

}  // namespace

// Reads the stored values into locals that already hold defaults, then hands them out to the
// program, the toolbars and the components. If there is no settings wrapper the same defaults are
// applied, so the method always leaves a defined state.
void TRQComponentContainer::LoadSettings()
{
    // Reset before reading, so a reload that finds no settings wrapper does not carry on with the
    // previous language or address.
    Language = "English";
    DeviceCheckAddress.clear();
    bool imageController = true, statusView = true, navigator = false, studyManager = false, notifier = false,
         slotTitles = false;
    int sharpening = 0, edgeEnhance = 0, sliceAngleReset = 0, implant = 0;
    std::string captureModality;
    TRQSizeInfo placement(0, 0, 640, 480, true);
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    if (ini.Get()) {
        const std::string& p = SettingsPath;
        // The default equals the initial value, a 640 by 480 window at position 0, 0, so a missing
        // entry and a missing wrapper give the same placement.
        ini->ReadSizeInfo(p + "MainForm", "", placement, TRQSizeInfo(0, 0, 640, 480, true));
        ini->ReadString(p + "General", "language", Language, "English");
        ini->ReadBool(p + "General", "language_initialized", LanguageInitialized, false);
        ini->ReadString(p + "General", "device_check_mac_address", DeviceCheckAddress, "");
        ini->ReadBool(p + "ImageController", "Visible", imageController, true);
        ini->ReadBool(p + "StatusView", "Visible", statusView, true);
        ini->ReadBool(p + "Navigator", "Visible", navigator, false);
        ini->ReadBool(p + "StudyManager", "Visible", studyManager, false);
        ini->ReadBool(p + "Notifier", "Visible", notifier, false);
        ini->ReadBool(p + "General", "show_slot_titles", slotTitles, false);
        ini->ReadInteger(p + "General", "sharpening_filter_index", sharpening, 0);
        ini->ReadInteger(p + "General", "edge_enhance_filter_index", edgeEnhance, 0);
        ini->ReadInteger(p + "General", "slice_angle_reset_action_index", sliceAngleReset, 0);
        ini->ReadInteger(p + "General", "implant_action_index", implant, 0);
        ini->ReadString(p + "TwainCaptureSettings", "capture_modality", captureModality, "");
    }
    // Replaced on every load. Without a document source it becomes empty, so old print settings do
    // not survive a reload.
    PrintSettingsXml = GetSettingsDocument ? PrintSettingsOf(GetSettingsDocument()) : std::string();
    if (auto* print = dynamic_cast<IRQPrintDialog*>(PrintDialog.get())) {
        print->SetSettingsXml(PrintSettingsXml);
    }
    if (OnSetMainFormSizeInfo) {
        OnSetMainFormSizeInfo(this, placement);
    }
    if (ToolbarContainer) {
        // The check marks stand for the visibility of the windows, so restoring the marks is how
        // the stored visibility is applied.
        ToolbarContainer->SetActionCheck("ActionToggleImageController", imageController);
        ToolbarContainer->SetActionCheck("ActionToggleStatusView", statusView);
        ToolbarContainer->SetActionCheck("ActionToggleNavigator", navigator);
        ToolbarContainer->SetActionCheck("ActionToggleStudyManager", studyManager);
        ToolbarContainer->SetActionCheck("ActionToggleNotifier", notifier);
        ToolbarContainer->SetActionCheck("ActionToggleSlotTitle", slotTitles);
    }
    if (ToolbarContainer) {
        // The groups must have been added beforehand, which InitializeToolSelections does just
        // before it calls this method.
        ToolbarContainer->SelectMultiSelectIndex("ActionFilterSharpening", sharpening);
        ToolbarContainer->SelectMultiSelectIndex("ActionFilterEdgeEnhance", edgeEnhance);
        ToolbarContainer->SelectMultiSelectIndex("ActionResetSliceAngle", sliceAngleReset);
        ToolbarContainer->SelectMultiSelectIndex("ActionImplantTool", implant);
    }
    // Components that keep settings of their own, in the order of the load.
    for (IRQComponent* component :
         {static_cast<IRQComponent*>(PseudoController.get()), static_cast<IRQComponent*>(StudyManager.get()),
          StudyEditor.get(), DicomInfoDialog.get(), static_cast<IRQComponent*>(Navigator.get()), ImplantDialog.get(),
          static_cast<IRQComponent*>(Notifier.get())}) {
        // Components that were not created are null entries in the list and are passed over.
        if (component) {
            component->LoadSettings();
        }
    }
    if (FormManager) {
        FormManager->LoadSettings();
        // The titles' setting is read from the "General" section here, so it is passed on
        // separately after the form manager has loaded its own values.
        FormManager->SetShowSlotTitle(slotTitles);
    }
    LoadFileManagerSettings();
    if (ToolbarContainer) {
        std::string toolbars;
        std::string menu;
        // The program supplies the default layouts. Without its callbacks the strings stay empty
        // and are passed on like that.
        if (OnGetDefaultToolbarXml) {
            OnGetDefaultToolbarXml(this, toolbars);
        }
        if (OnGetDefaultMenuXml) {
            OnGetDefaultMenuXml(this, menu);
        }
        ToolbarContainer->LoadToolbars(toolbars);
        ToolbarContainer->LoadMainMenu(menu);
    }
}

// The program decides which actions are available for the active image form, which may be null.
// The complete list replaces the previous one, so without a callback the toolbars get an empty
// list.
void TRQComponentContainer::UpdateEnabledActions()
{
    IRQDocumentForm* form = FormManager ? FormManager->GetActiveImageForm() : nullptr;
    TRQNameList names;
    if (OnGetEnabledActions) {
        OnGetEnabledActions(this, form, names);
    }
    if (ToolbarContainer) {
        ToolbarContainer->SetEnabledActions(names);
    }
}

// The enabled actions together with the window caption; use UpdateEnabledActions where the caption
// need not change.
void TRQComponentContainer::DoGetEnabledActions()
{
    UpdateEnabledActions();
    if (OnUpdateCaption) {
        OnUpdateCaption(this);
    }
}

void TRQComponentContainer::UpdateToolActions()
{
    if (!ToolbarContainer || !State) {
        return;
    }
    // Pairs each tool with the action whose check mark shows it. A new tool needs a row here, or
    // choosing it leaves all these marks cleared.
    static const std::pair<const char*, TRQActiveTool> kTools[] = {
        {"ActionPointTool", rqatPoint},
        {"ActionZoomTool", rqatZoom},
        {"ActionZoomInTool", rqatZoomIn},
        {"ActionZoomOutTool", rqatZoomOut},
        {"ActionPanTool", rqatPan},
        {"ActionColorPickTool", rqatColorPick},
        {"ActionCBTool", rqatCB},
        {"ActionCropImage", rqatCrop},
        {"ActionOLGLineTool", rqatLine},
        {"ActionOLGFreeLineTool", rqatFreeLine},
        {"ActionOLGArrowTool", rqatArrow},
        {"ActionOLGTextTool", rqatText},
        {"ActionOLGAngleTool", rqatAngle},
        {"ActionOLGFreeAngleTool", rqatFreeAngle},
        {"ActionOLGRectTool", rqatRectangle},
        {"ActionOLGCircleTool", rqatCircle},
        {"ActionOLGMultiLineMeasureTool", rqatMultiLineMeasure},
        {"ActionOLGMeasureImplant", rqatMeasureImplant},
        {"ActionOLGCalibrateTool", rqatCalibrate},
        {"ActionLinearRoiTool", rqatLinearRoi},
        {"ActionEqualizedRoiTool", rqatEqualizedRoi},
        {"ActionEqualizedCyanRoiTool", rqatEqualizedCyanRoi},
        {"ActionMagnificationRoiTool", rqatMagnificationRoi},
        {"ActionEqMagnificationRoiTool", rqatEqMagnificationRoi},
    };
    for (const auto& [name, tool] : kTools) {
        // Set for every row, not just the new tool, so the mark of the previous tool disappears in
        // the same pass.
        ToolbarContainer->SetActionCheck(name, State->GetActiveTool() == tool);
    }
}

// Carries State's active tool to all that depend on it: the image tools, the forms, the navigator,
// the check marks and the pseudo colour window. Without a State the point tool is assumed.
void TRQComponentContainer::SelectActiveTool()
{
    TRQActiveTool tool = State ? State->GetActiveTool() : rqatPoint;
    // The range test relies on the enum order: the six tools handled by the switch below must lie
    // from rqatZoom to rqatCB. For tools outside it, the image tool is switched off before the
    // forms learn of the new tool.
    if (ImageToolz && (tool < rqatZoom || tool > rqatCB)) {
        ImageToolz->SetActiveTool(atNone);
    }
    // The forms are told only when a State exists; the assumed point tool is not pushed on them.
    if (State && FormManager) {
        FormManager->SetActiveToolOfForms(static_cast<int>(tool));
    }
    if (ImageToolz) {
        switch (tool) {
        case rqatZoom:
            ImageToolz->SetActiveTool(atZoom);
            break;
        case rqatZoomIn:
            ImageToolz->SetActiveTool(atZoomIn);
            break;
        case rqatZoomOut:
            ImageToolz->SetActiveTool(atZoomOut);
            break;
        case rqatPan:
            ImageToolz->SetActiveTool(atPan);
            break;
        case rqatColorPick:
            ImageToolz->SetActiveTool(atColorPick);
            break;
        case rqatCB:
            ImageToolz->SetActiveTool(atCB);
            break;
        // Nothing to do here: a tool without a case was already set to atNone by the range test
        // above.
        default:
            break;
        }
    }
    if (Navigator) {
        // Called for every tool, so leaving the multi-line measurement also switches the
        // navigator's measuring mode off.
        Navigator->SetMeasureToolMode(tool == rqatMultiLineMeasure);
    }
    UpdateToolActions();
    if (!State || !PseudoController) {
        return;
    }
    // All three conditions are needed: the colour pick tool is active, no capture is running and
    // flag 3 is clear. As the result is passed on either way, a later call also hides the window.
    bool show = State->GetActiveTool() == rqatColorPick && !State->IsCapturing() && !State->GetFlag(3);
    PseudoController->SetVisible(show);
}

void TRQComponentContainer::UpdateStudyManager()
{
    // The capture status dialog stands in the lower right corner of the
    // document area (inside its bevel); the screen's corner when unknown.
    if (CaptureStatusDialog) {
        // The screen size is the starting value and is overwritten only if the conversion below
        // succeeds.
        int right = GetRQScreenInfo().GetScreenWidth();
        int bottom = GetRQScreenInfo().GetScreenHeight();
        IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
        int x = 0, y = 0;
        constexpr int kBevelWidth = 2;
        // A null area makes the cast null, and the condition then stops before the area is used.
        // With a client area of 1000 by 700 the point converted is 998, 698; if the area starts at
        // 100, 50 on the screen, the dialog's corner lands at 1098, 748.
        if (const auto* screen = dynamic_cast<const IRQAreaScreenPoint*>(area);
            screen && screen->ClientToScreen(area->GetClientWidth() - kBevelWidth,
                                             area->GetClientHeight() - kBevelWidth, x, y)) {
            right = x;
            bottom = y;
        }
        CaptureStatusDialog->SetFixedPlace(right, bottom);
    }
    // The study manager's fixed place is the lower left corner of the
    // document area; the screen's lower left corner when that is unknown.
    auto* place = dynamic_cast<IRQStudyManagerPlace*>(StudyManager.get());
    // A study manager that is missing or does not offer a fixed place ends the method here. The
    // capture dialog above has been placed by then.
    if (!place) {
        return;
    }
    int left = 0;
    int bottom = GetRQScreenInfo().GetScreenHeight();
    IRQDocumentArea* area = FormManager ? FormManager->GetArea() : nullptr;
    int x = 0, y = 0;
    // Converts the point at x 0 and the full client height, without the bevel allowance used for
    // the capture dialog.
    if (const auto* screen = dynamic_cast<const IRQAreaScreenPoint*>(area);
        screen && screen->ClientToScreen(0, area->GetClientHeight(), x, y)) {
        left = x;
        bottom = y;
    }
    place->SetFixedPlace(left, bottom);
}

// The program turns the option text into the list of rows. Without its callback the dialog is
// given an empty list.
void TRQComponentContainer::ApplyImageDialogRows(const std::string& optionRows)
{
    std::vector<std::string> rows;
    if (OnGetImageDialogRows) {
        OnGetImageDialogRows(this, optionRows, rows);
    }
    if (ImageDialog) {
        ImageDialog->SetVisibleRows(rows);
    }
}

// Busy events are passed on one by one and not counted, so two components working at once reach
// the program as two starts and two ends.
void TRQComponentContainer::DoBusyStart()
{
    if (OnBusyStart) {
        OnBusyStart(this);
    }
}

void TRQComponentContainer::DoBusyEnd()
{
    if (OnBusyEnd) {
        OnBusyEnd(this);
    }
}

// The single exit for errors of components, forms and the container itself. The error goes on by
// reference, so the program's handler works on the sender's object.
void TRQComponentContainer::DoError(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    }
}

// Brings a stored series into a document window, chosen by modality: several projections in a
// series form, a volume in a reconstruction form, the rest in an image or image stack form. The
// result is true only when a form is showing the series, and opened, if given, receives it.
bool TRQComponentContainer::OpenDatabaseSeriesToForm(const CSafePtr<CImageSeries>& series, IRQDocumentForm** opened)
{
    if (opened) {
        *opened = nullptr;
    }
    if (!series.Get() || !FormManager) {
        return false;
    }
    std::string guid = series->GetGuid().GetString();
    IRQDocumentForm* form = nullptr;
    // A series that is already open is only brought to the front; it is neither refreshed nor
    // marked again, so the open window's state stays as it is. An empty GUID cannot identify a
    // form and skips the search.
    if (!guid.empty() && FormManager->ActivateFormOf(guid, form)) {
        if (opened) {
            *opened = form;
        }
        return true;
    }
    if (Database) {
        // Must come before the info is read, because the modality and the image count below decide
        // the kind of window and should reflect the current record.
        Database->RefreshSeries(series);
    }
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    // The series has just come from the database, so its origin is recorded and it counts as
    // having no unsaved changes.
    SetSeriesReceivedFrom(info, rqcsDatabase);
    SetSeriesSaveStatus(info, rqsvSaved);
    TRQImageType modality = GetSeriesModality(info);
    bool readOnly = false;
    // Wraps a plain text as an error, for the case where no exception object is at hand.
    auto report = [this](const std::string& message) {
        TRQError error(message, 2, "TRQComponentContainer", "OpenDatabaseSeriesToForm", "", false);
        DoError(error);
    };
    // False means an exception was thrown and has been reported. True can still come with a null
    // image, so callers have to test the image separately.
    auto firstImage = [&](CSafePtr<CImage>& image) {
        try {
            image = series->GetImage(0);
            return true;
        } catch (const std::exception& e) {
            TRQError error(e, 2, "TRQComponentContainer", "OpenDatabaseSeriesToForm", "", false);
            DoError(error);
        } catch (...) {
            report("Unknown exception.");
        }
        return false;
    };
    auto show = [this](const std::string& text) {
        if (Components.Messages) {
            Components.Messages->ShowMessageDialog(Translate(text), rqmtError, rqmbOK);
        }
    };
    // A projection series with a single image does not match here and falls through to the last
    // branch, where it opens as an ordinary image.
    if (modality == rqitProjection && series->GetImageCount() > 1) {
        form = FormManager->CreateOpenedSeriesForm(rqfkProjSeries, series, readOnly);
    } else if (modality == rqitReconstruction) {
        CSafePtr<CImage> image;
        if (!firstImage(image) || !image.Get()) {
            return false;
        }
        // A reconstruction of one frame is a flat picture, so it opens in the image form and needs
        // no 3D texture support.
        if (image->frameCount <= 1) {
            form = FormManager->CreateOpenedSeriesForm(rqfkImage, series, readOnly);
        } else {
            // Without the driver's answer (no rendering context) a volume
            // is refused like one on an adapter without 3D textures.
            if (!OpenGLInfo || !OpenGLInfo->IsOpenGLExtensionSupported("GL_EXT_texture3D")) {
                show("VT reconstruction images cannot be viewed on this computer. "
                     "Display adapter doesn't support 3D "
                     "textures.");
                return false;
            }
            int maxSize = 0;
            if (!OpenGLInfo->GetMax3DTextureSize(maxSize)) {
                // If the driver does not tell its limit, 0 is used, and any image with a width is
                // then refused below.
                maxSize = 0;
            }
            // With a limit of 512 a volume 512 wide is accepted and one 600 wide is refused. The
            // cast keeps the comparison between signed numbers.
            if (static_cast<int>(image->width) > maxSize) {
                show("VT reconstruction images cannot be viewed on this computer. "
                     "Display adapter doesn't support "
                     "large enough 3D textures.");
                return false;
            }
            form = FormManager->CreateOpenedSeriesForm(rqfkRecoSeries, series, readOnly);
        }
    } else {
        CSafePtr<CImage> image;
        if (!firstImage(image)) {
            return false;
        }
        if (!image.Get()) {
            // Nothing opened: the answer says so (it is no success).
            show("Image data missing.");
            return false;
        }
        CSafePtr<CXmlTreeNode> imageInfo = series->GetImageInfo(0);
        // An image of unknown modality is marked as a photo before the form is made, so the form
        // already sees a definite kind.
        if (imageInfo.Get() && GetImageModality(imageInfo) == rqitUnknown) {
            SetImageModality(imageInfo, rqitPhoto);
        }
        // Image info may be null; the series then opens as a plain image, since grouping cannot be
        // determined.
        bool grouped = imageInfo.Get() && IsGroupedPanorama(imageInfo);
        form = FormManager->CreateOpenedSeriesForm(grouped ? rqfkImageStack : rqfkImage, series, readOnly);
    }
    if (opened) {
        *opened = form;
    }
    // The form manager may return no form, and the caller must not take that for an opened series.
    return form != nullptr;
}

// The full workstation's small dialogs, the retrieve-status notifier, the
// monitor test, the full-screen viewer, the restore-media selector and the
// simple image dialog: made through the creator table when the program fills
// their creators, then handed to the action handler's and the routines'
// slots, and the simple image dialog to the form manager as its panorama
// selector.
void TRQComponentContainer::CreateSmallDialogs()
{
    // Each dialog is made only if its slot is still empty. The method can therefore be called
    // again after more creators have been filled, without replacing dialogs already in use.
    if (!LightBox) {
        LightBox = Create(Creators.LightBox, SectionKeys("LightBox\\"));
    }
    if (!ContactInfo) {
        ContactInfo = Create(Creators.ContactInfo, SectionKeys("ContactInfo\\"));
    }
    if (!LegalInfo) {
        LegalInfo = Create(Creators.LegalInfo, SectionKeys("LegalInfo\\"));
    }
    if (!SystemInfo) {
        SystemInfo = Create(Creators.SystemInfo, SectionKeys("SystemInfo\\"));
    }
    if (!DeviceInstallDialog) {
        DeviceInstallDialog = Create(Creators.DeviceInstallDialog, SectionKeys("DeviceInstallDialog\\"));
    }
    if (!ZentaMSettings) {
        // This dialog and the capture settings below use fixed keys under "Settings", while their
        // neighbours store theirs below SettingsPath.
        ZentaMSettings = Create(Creators.ZentaMSettings, SaverKeys("Settings\\ZentaMSettingsDialog"));
    }
    if (!CaptureSettings) {
        CaptureSettings = Create(Creators.CaptureSettings, SaverKeys("Settings\\CaptureSettingsDialog"));
    }
    if (!Notifier) {
        Notifier = Create(Creators.Notifier, SectionKeys("Notifier\\"));
        if (Notifier) {
            // Closing the window by hand clears the toggle's check mark, the
            // single source of the window's visibility.
            Notifier->OnVisibilityChanged = [this](bool byUser) {
                if (byUser && Notifier && ToolbarContainer) {
                    ToolbarContainer->SetActionCheck("ActionToggleNotifier", Notifier->GetVisible());
                }
            };
        }
    }
    if (!MonitorTest) {
        MonitorTest = Create(Creators.MonitorTest, SectionKeys("MonitorTest\\"));
    }
    if (!FullScreenViewer) {
        FullScreenViewer = Create(Creators.FullScreenViewer, SectionKeys("FullScreenViewer\\"));
    }
    if (!RestoreMediaSelector) {
        RestoreMediaSelector = Create(Creators.RestoreMediaSelector, SectionKeys("RestoreMediaSelector\\"));
    }
    // The slots are written on every call, also for dialogs made earlier, and become null for
    // those without a creator.
    Components.LightBox = LightBox.get();
    Components.ContactInfo = ContactInfo.get();
    Components.LegalInfo = LegalInfo.get();
    Components.SystemInfo = SystemInfo.get();
    Components.DeviceInstallDialog = DeviceInstallDialog.get();
    Components.ZentaMSettings = ZentaMSettings.get();
    Components.CaptureSettings = CaptureSettings.get();
    Components.Notifier = Notifier.get();
    // The monitor test is published for the routines and not as a direct slot of Components like
    // the dialogs above.
    Components.Routines.MonitorTest = MonitorTest.get();
    if (!SimpleImageDialog) {
        SimpleImageDialog = Create(Creators.SimpleImageDialog, SectionKeys("SimpleImageDialog\\"));
    }
    if (FormManager) {
        // CreateFormManager makes the same assignment, so the panorama selector arrives whichever
        // of the two is created first.
        FormManager->Requests.PanoramaSelector = SimpleImageDialog.get();
    }
}
