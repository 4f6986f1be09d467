/*
 * Runs a modal window that lists capture templates and lets the user create, edit, copy, delete,
 * import, export and set a default one. The form holds the selector, buttons and context menu and
 * only raises callbacks. The dialog object fills those callbacks in Execute and does the work on
 * template records, while storage is left to its own handlers such as OnSaveTemplate and
 * OnGetTemplateList. EditedTemplate links the two halves of an edit: it is set before the editor
 * opens, and the editor's save handler writes the edited XML back into it. After a change the list
 * is fetched again through ReloadList, which also marks DefaultTemplate anew.
 */
#include "fullmouth/qt/TemplateSelectDialog.h"

#include "controls/qt/QtText.h"
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <unistd.h>

#include "documents/DocumentMessages.h"
#include "fullmouth/TemplateEnums.h"
#include "fullmouth/TemplateFiles.h"
#include "settings/Translator.h"

namespace {


// The error_code overload does not throw; on failure the path, and so the returned string, is
// empty.
std::string CurrentFolder()
{
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

// Gives "/data/tmpl" for "/data/tmpl/a.FMS", and an empty string for a bare file name.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

}  // namespace

// ---- form ----

TRQTemplateSelectForm::TRQTemplateSelectForm(QWidget* parent) : QDialog(parent)
{
    // This size stands only until LoadSettings finds a stored one; the minimum size still bounds
    // whatever is restored.
    setWindowTitle(TranslatedText("Templates"));
    resize(522, 405);
    setMinimumSize(495, 255);
    auto* layout = new QVBoxLayout(this);
    SelectorControl = new TRQTemplateSelector(this);
    // The single intraoral exposures stand above the templates.
    SelectorControl->SetShowSingleIntras(true);
    layout->addWidget(SelectorControl, 1);
    auto* buttons = new QHBoxLayout();
    btnNew = new QPushButton(TranslatedText("New"), this);
    btnNew->setToolTip(TranslatedText("Create new template"));
    btnImport = new QPushButton(TranslatedText("Import"), this);
    btnImport->setToolTip(TranslatedText("Import template from file"));
    btnClose = new QPushButton(TranslatedText("Close"), this);
    btnClose->setToolTip(TranslatedText("Close template selector"));
    buttons->addWidget(btnNew);
    buttons->addWidget(btnImport);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // The callbacks are tested at click time because Execute assigns them after the form is built;
    // with none set the button does nothing.
    connect(btnNew, &QPushButton::clicked, this, [this]() {
        if (OnNewClick)
            OnNewClick();
    });
    connect(btnImport, &QPushButton::clicked, this, [this]() {
        if (OnImportClick)
            OnImportClick();
    });
    connect(btnClose, &QPushButton::clicked, this, [this]() { close(); });

    Popup = new QMenu(this);
    struct Entry {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Entry entries[] = {{"FMenuItemDelete", "Delete", "Delete selected template"},
                             {"FMenuItemEdit", "Edit", "Edit selected template"},
                             {"FMenuItemExport", "Export", "Export selected template"},
                             {"FMenuItemCopy", "Copy", "Copy selected template"}};
    for (const Entry& e : entries) {
        QAction* action = Popup->addAction(TranslatedText(e.caption));
        // The object name is the key MenuAction searches by, so it must stay the same as the names
        // used in the connects below and in UpdatePopupMenu.
        action->setObjectName(e.name);
        action->setStatusTip(TranslatedText(e.hint));
    }
    Popup->addSeparator();
    QAction* setDefault = Popup->addAction(TranslatedText("Set as default"));
    setDefault->setObjectName("FMenuItemSetAsDefault");
    setDefault->setStatusTip(TranslatedText("Set selected template as default"));
    // Takes the address of the callback member, not its value: the members are still empty here
    // and are filled later by Execute. The template is also looked up at trigger time, so the
    // action works on the current selection and does nothing without one.
    auto withTemplate = [this](std::function<void(const TTemplatePtr&)>* handler) {
        return [this, handler]() {
            TTemplatePtr templ = SelectorControl->GetSelectedTemplate();
            if (templ.Get() && *handler)
                (*handler)(templ);
        };
    };
    // Delete does not go through withTemplate because it has to ask for confirmation first.
    connect(MenuAction("FMenuItemDelete"), &QAction::triggered, this, [this]() { DeleteClick(); });
    connect(MenuAction("FMenuItemEdit"), &QAction::triggered, this, withTemplate(&OnEditClick));
    connect(MenuAction("FMenuItemExport"), &QAction::triggered, this, withTemplate(&OnExportClick));
    connect(MenuAction("FMenuItemCopy"), &QAction::triggered, this, withTemplate(&OnCopyClick));
    connect(setDefault, &QAction::triggered, this, [this]() {
        if (!OnSetDefaultClick || !SelectorControl) {
            return;
        }
        // The choice: the selected template, or the selected single exposure
        // with its orientation; a reset choice otherwise.
        TRQSelectorDefault info;
        // A selected template wins over a single exposure. With neither, info keeps its
        // default-constructed values.
        if (TTemplatePtr templ = SelectorControl->GetSelectedTemplate(); templ.Get()) {
            info.TemplateId = templ->GetGuid().GetString();
            info.Format = SelectorControl->GetSelectedFormat();
        } else if (SelectorControl->GetSelectedFormat() == icfSingle) {
            info.Format = icfSingle;
            info.Orientation = static_cast<unsigned long>(SelectorControl->GetSelectedSingleOrientation());
        }
        // With the wiring made in Execute this reaches SetDefault, which keeps and saves the
        // choice before the mark in the list is moved.
        OnSetDefaultClick(info);
        // No choice named: the selector marks its selected entry.
        TRQSelectorDefault selected;
        selected.Orientation = 0;
        SelectorControl->SetDefaultTemplate(selected);
    });
    // A double click takes the same route as the Edit menu item; without a selected template it is
    // ignored.
    SelectorControl->OnDoubleClick = [this](TRQTemplateSelector*) {
        if (TTemplatePtr templ = SelectorControl->GetSelectedTemplate(); templ.Get() && OnEditClick)
            OnEditClick(templ);
    };
    SelectorControl->OnListMouseDown = [this](TRQTemplateSelector*, Qt::MouseButton button, QPoint at) {
        if (button != Qt::RightButton)
            return;
        // The enabled states are brought up to date just before the menu opens, since the
        // selection may have changed since the last time. The position is mapped from the list's
        // viewport, as popup expects global coordinates.
        UpdatePopupMenu();
        Popup->popup(SelectorControl->List()->viewport()->mapToGlobal(at));
    };
}

void TRQTemplateSelectForm::DeleteClick()
{
    TTemplatePtr templ = SelectorControl->GetSelectedTemplate();
    // Both conditions are checked before the question, so the user is not asked to confirm a
    // deletion that nobody would carry out.
    if (!templ.Get() || !OnDeleteClick) {
        return;
    }
    if (docmsg::Show(Translate("Are you sure you want to delete the selected template?"), docmsg::Confirmation,
                     docmsg::Yes | docmsg::No) == docmsg::ResultYes) {
        OnDeleteClick(templ);
    }
}

void TRQTemplateSelectForm::SetDefaultTemplate(const TRQSelectorDefault& info)
{
    SelectorControl->SetDefaultTemplate(info);
    SelectorControl->update();
}

void TRQTemplateSelectForm::LoadSettings()
{
    // Without a settings store the window keeps the size from its constructor, and SaveSettings
    // likewise writes nothing.
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    TRQSizeInfo stored;
    // The stored values go through move and resize, which in turn fire moveEvent and resizeEvent
    // and so refresh Placement.
    if (settings->ReadSizeInfo(SettingsPath, "", stored, TRQSizeInfo(0, 0, 640, 480, false))) {
        // The stored maximised state is not applied.
        // Left and Top are the frame's corner, as UpdatePlacement takes them.
        move(stored.Left, stored.Top);
        resize(stored.Width, stored.Height);
    }
    int splitter = 100;
    // The splitter position has its own entry and is read even when no window size could be.
    if (settings->ReadInteger(SettingsPath, "SplitterPos", splitter, 100)) {
        SelectorControl->SetSplitterPosition(splitter);
    }
}

void TRQTemplateSelectForm::SaveSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    // The last placement, as the window stood when it closed.
    UpdatePlacement();
    settings->WriteSizeInfo(SettingsPath, "", Placement);
    settings->WriteInteger(SettingsPath, "SplitterPos", SelectorControl->GetSplitterPosition());
}

// Remembers the last normal placement. When the window is maximised, or at least as wide as its
// screen (1920 on a 1920 pixel screen), only the flag is set, so Left, Top, Width and Height keep
// the values from before. x() and y() include the window frame while width() and height() do not,
// which matches what move and resize take in LoadSettings.
void TRQTemplateSelectForm::UpdatePlacement()
{
    const QScreen* screen = this->screen();
    if (isMaximized() || (screen && width() >= screen->geometry().width())) {
        Placement.Maximized = true;
        return;
    }
    Placement = TRQSizeInfo(x(), y(), width(), height(), false);
}

void TRQTemplateSelectForm::moveEvent(QMoveEvent* event)
{
    // The base class handles the event first; the placement is then read from the window's new
    // geometry.
    QDialog::moveEvent(event);
    UpdatePlacement();
}

void TRQTemplateSelectForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdatePlacement();
}

QAction* TRQTemplateSelectForm::MenuAction(const std::string& name) const
{
    // Compares object names, not captions, because captions are translated. The separator is among
    // the actions too, but it was given no name. An unknown name gives null.
    for (QAction* action : Popup->actions()) {
        if (action->objectName().toStdString() == name)
            return action;
    }
    return nullptr;
}

void TRQTemplateSelectForm::UpdatePopupMenu()
{
    const bool templ = SelectorControl->GetSelectedTemplate().Get() != nullptr;
    for (const char* name : {"FMenuItemCopy", "FMenuItemEdit", "FMenuItemExport", "FMenuItemDelete"}) {
        // The result is used without a null check, so each name in this list must belong to an
        // action created in the constructor.
        MenuAction(name)->setEnabled(templ);
    }
    // Setting a default also makes sense for a single exposure, which has no template record; the
    // other four actions need one.
    MenuAction("FMenuItemSetAsDefault")->setEnabled(templ || SelectorControl->GetSelectedFormat() == icfSingle);
}

// ---- dialog ----

TRQTemplateSelectDialog::TRQTemplateSelectDialog()
{
    TemplateEditor.ToothMapEnabled = false;
    // These handlers capture this, so the dialog object must stay at the same address for as long
    // as the editor may call them.
    TemplateEditor.OnError = [this](TRQTemplateEditor*, TRQError& error) { HandleError(error); };
    TemplateEditor.OnSaveButtonClick = [this](TRQTemplateEditor* editor, bool& success) {
        // Success starts as false and only OnSaveTemplate can raise it. With no window, no edited
        // record or no such handler, the editor is therefore told that nothing was stored.
        success = false;
        if (!SelectForm) {
            return;
        }
        if (!EditedTemplate.Get()) {
            ReportNoTemplate("OnSaveEditedTemplateClick", "tmpl.get() == 0");
            return;
        }
        tXmlTreeNodePtr& node = EditedTemplate->GetXmlPtr();
        node->ParseXml(editor->GetXml(), false);
        // The parsed text may bring its own root name, so the name is set again after ParseXml;
        // doing it before would let the text override it.
        node->SetName("full_mouth_series_template");
        // The record's own identity, whatever the edited text carried.
        node->SetAttributeChildValue("guid", EditedTemplate->GetGuid().GetString());
        // Whatever type the edited text carried, the saved record becomes a user template.
        SetTemplateType(node, ttUser);
        if (OnSaveTemplate) {
            OnSaveTemplate(EditedTemplate, success);
        }
        // Runs after the save so that the list shows a new or renamed template while the editor
        // may still be open.
        ReloadList();
    };
    InitialOpenDir = CurrentFolder();
    InitialSaveDir = InitialOpenDir;
    DefaultTemplate.Orientation = 7;
}

TRQTemplateSelectDialog::~TRQTemplateSelectDialog() { delete SelectForm; }

// An OnError handler receives every error, silent ones included, and replaces the message box.
// Without a handler a silent error is dropped and the others are shown translated.
void TRQTemplateSelectDialog::HandleError(TRQError error)
{
    if (OnError) {
        OnError(error);
    } else if (!error.ErrorMessage.Silent) {
        docmsg::Show(Translate(error.ErrorMessage.Message), docmsg::Error, docmsg::Ok);
    }
}

void TRQTemplateSelectDialog::ReportNoTemplate(const std::string& function, const std::string& details)
{
    HandleError(TRQError("No template pointer.", 0, "TRQTemplateSelectDialog", function, details, true));
}

TTemplatePtrList TRQTemplateSelectDialog::GetTemplateList()
{
    // Without a handler the list stays empty, and ReloadList then empties the selector.
    TTemplatePtrList list;
    if (OnGetTemplateList) {
        OnGetTemplateList(list);
    }
    return list;
}

void TRQTemplateSelectDialog::ReloadList()
{
    // Copy, import and the other operations call this unconditionally; with no window open there
    // is nothing to refresh.
    if (!SelectForm) {
        return;
    }
    const TTemplatePtrList list = GetTemplateList();
    SelectForm->Selector()->SetTemplateList(std::vector<TTemplatePtr>(list.begin(), list.end()));
    // The default is applied after the list, so that its mark is set against the entries just
    // loaded.
    SelectForm->SetDefaultTemplate(DefaultTemplate);
}

// Shows the window and blocks until it closes. Returns false at once if it is already open, and
// true otherwise however the user closed it; the work itself happens in the callbacks during exec.
bool TRQTemplateSelectDialog::Execute()
{
    if (SelectForm) {
        return false;
    }
    SelectForm = new TRQTemplateSelectForm();
    // Whatever happens from here on, the window's settings are kept and the
    // window goes with the end of the run.
    struct TFormEnd {
        // A reference to the SelectForm member, so that setting it to null here is what lets a
        // later Execute open a new window. The settings are written before the delete because they
        // are read from the live form.
        TRQTemplateSelectForm*& Form;
        ~TFormEnd()
        {
            Form->SaveSettings();
            delete Form;
            Form = nullptr;
        }
    } end{SelectForm};
    SelectForm->SaveSettingsTo = SaveSettingsTo;
    // Relies on the trailing backslash added by SetSettingsPath: "Clinic" is held as "Clinic\" and
    // gives "Clinic\TemplateSelector" here.
    SelectForm->SettingsPath = SettingsPath + "TemplateSelector";
    // The window's placement and splitter, then the default template.
    SelectForm->LoadSettings();
    // Must come before ReloadList, which passes DefaultTemplate on to the selector.
    LoadSettings();
    SelectForm->OnNewClick = [this]() { NewTemplate(); };
    SelectForm->OnImportClick = [this]() { ImportTemplates(); };
    SelectForm->OnEditClick = [this](const TTemplatePtr& t) { EditTemplate(t); };
    SelectForm->OnCopyClick = [this](const TTemplatePtr& t) { CopyTemplate(t); };
    SelectForm->OnDeleteClick = [this](const TTemplatePtr& t) { DeleteTemplate(t); };
    SelectForm->OnExportClick = [this](const TTemplatePtr& t) { ExportTemplate(t); };
    SelectForm->OnSetDefaultClick = [this](const TRQSelectorDefault& info) { SetDefault(info); };
    ReloadList();
    if (OnFormShown) {
        // A zero timer fires once exec has started its event loop, when the window is up. The form
        // is the timer's context object, so the call is dropped if the form is destroyed first.
        QTimer::singleShot(0, SelectForm, [this]() { OnFormShown(SelectForm); });
    }
    SelectForm->exec();
    return true;
}

void TRQTemplateSelectDialog::ReleaseTemplates()
{
    // Lets go of the records held here and in the selector; the window itself stays open.
    EditedTemplate.Reset();
    if (SelectForm) {
        SelectForm->Selector()->ReleaseTemplates();
    }
}

void TRQTemplateSelectDialog::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    // Adds the backslash only where one is needed. An empty path stays empty, so the sections are
    // then named without a prefix.
    if (!SettingsPath.empty() && SettingsPath.back() != '\\') {
        SettingsPath += '\\';
    }
    TemplateEditor.SetSettingsPath(SettingsPath + "TemplateEditor");
    // An open window takes the new path at once, so its settings are saved under it when it
    // closes.
    if (SelectForm) {
        SelectForm->SettingsPath = SettingsPath + "TemplateSelector";
    }
}

void TRQTemplateSelectDialog::LoadSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    settings->ReadString(SettingsPath, "InitialOpenDir", InitialOpenDir, CurrentFolder());
    settings->ReadString(SettingsPath, "InitialSaveDir", InitialSaveDir, CurrentFolder());
    std::string id;
    settings->ReadString(SettingsPath, "DefaultTemplateID", id, "");
    // One entry holds two kinds of default: the word "Single" means a single exposure, and any
    // other text, an empty one included, is taken as a template guid.
    if (id == "Single") {
        DefaultTemplate.Format = icfSingle;
        DefaultTemplate.TemplateId.clear();
    } else {
        DefaultTemplate.Format = icfTemplate;
        DefaultTemplate.TemplateId = id;
    }
    std::string orientation;
    settings->ReadString(SettingsPath, "DefaultTemplateOrientation", orientation, "");
    long long value = 0;
    // A stored "3" gives 3; a negative number such as "-1", or text that ReadTemplateInt rejects,
    // gives 0. The sign is checked before the cast because a negative value would turn into a huge
    // unsigned one.
    DefaultTemplate.Orientation =
        ReadTemplateInt(orientation, value) && value >= 0 ? static_cast<unsigned long>(value) : 0;
}

void TRQTemplateSelectDialog::SaveSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (!settings.Get()) {
        return;
    }
    settings->WriteString(SettingsPath, "InitialOpenDir", InitialOpenDir);
    settings->WriteString(SettingsPath, "InitialSaveDir", InitialSaveDir);
    // Mirrors the reading in LoadSettings: the word "Single" takes the place of the guid, and the
    // orientation goes in its own entry.
    settings->WriteString(SettingsPath, "DefaultTemplateID",
                          DefaultTemplate.Format == icfSingle ? "Single" : DefaultTemplate.TemplateId);
    settings->WriteString(SettingsPath, "DefaultTemplateOrientation", std::to_string(DefaultTemplate.Orientation));
}

void TRQTemplateSelectDialog::NewTemplate()
{
    // The record must be in EditedTemplate before the editor runs, because the save handler writes
    // into it. It reaches storage only if the user saves.
    EditedTemplate = TTemplatePtr(new CFMSTemplate());
    TemplateEditor.SetXml(EditedTemplate->GetXmlPtr()->GetXml());
    if (OnBeforeEditTemplate) {
        OnBeforeEditTemplate(EditedTemplate);
    }
    TemplateEditor.Execute(true);
    // Runs however the editor was closed, also when nothing was saved.
    if (OnAfterEditTemplate) {
        OnAfterEditTemplate(EditedTemplate);
    }
}

void TRQTemplateSelectDialog::EditTemplate(const TTemplatePtr& templ)
{
    if (!templ.Get()) {
        ReportNoTemplate("OnEditTemplateClick", "template.get() == 0");
        return;
    }
    // The editor works on a text taken from this record; the record itself changes only when the
    // save handler parses the edited text back into it.
    EditedTemplate = templ;
    TemplateEditor.SetXml(templ->GetXmlPtr()->GetXml());
    if (OnBeforeEditTemplate) {
        OnBeforeEditTemplate(EditedTemplate);
    }
    TemplateEditor.Execute(false);
    if (OnAfterEditTemplate) {
        OnAfterEditTemplate(EditedTemplate);
    }
}

void TRQTemplateSelectDialog::CopyTemplate(const TTemplatePtr& templ)
{
    if (!templ.Get()) {
        ReportNoTemplate("OnCopyTemplateClick", "tmpl.get() == 0");
        return;
    }
    EditedTemplate = TTemplatePtr(new CFMSTemplate());
    tXmlTreeNodePtr& node = EditedTemplate->GetXmlPtr();
    node->ParseXml(templ->GetXmlPtr()->GetXml(), false);
    // The parsed text carries the source template's guid, so the new record's own guid is written
    // over it after parsing. Otherwise the copy would be stored under the identity of the
    // original.
    node->SetAttributeChildValue("guid", EditedTemplate->GetGuid().GetString());
    SetTemplateType(node, ttUser);
    bool success = false;
    if (OnSaveTemplate) {
        OnSaveTemplate(EditedTemplate, success);
    }
    ReloadList();
}

void TRQTemplateSelectDialog::DeleteTemplate(const TTemplatePtr& templ)
{
    if (!templ.Get()) {
        ReportNoTemplate("OnDeleteTemplateClick", "Template.get() == 0");
        return;
    }
    if (OnDeleteTemplate) {
        bool result = false;
        OnDeleteTemplate(templ, result);
        // A default that names the deleted template is reset before the list is reloaded, so the
        // selector is not asked to mark an entry by that guid.
        if (templ->GetGuid().GetString() == DefaultTemplate.TemplateId) {
            DefaultTemplate = TRQSelectorDefault();
        }
    }
    ReloadList();
}

void TRQTemplateSelectDialog::ExportTemplate(const TTemplatePtr& templ)
{
    if (!templ.Get()) {
        return;
    }
    TTemplatePtrList list{templ};
    // A handler takes over the export completely: no file is asked for and InitialSaveDir stays as
    // it is.
    if (OnExportTemplates) {
        OnExportTemplates(list);
        return;
    }
    // ChooseExportFile, when set, stands in for the file dialog. An empty name from either one
    // means the export was cancelled.
    std::string file = ChooseExportFile ? ChooseExportFile(InitialSaveDir)
                                        : QFileDialog::getSaveFileName(nullptr, TranslatedText("Export"),
                                                                       QString::fromStdString(InitialSaveDir),
                                                                       TranslatedText("Template files (*.FMS)"))
                                              .toStdString();
    if (file.empty()) {
        return;
    }
    // Only a name without an extension gets one: "series" becomes "series.FMS", while "series.xml"
    // is left alone.
    if (std::filesystem::path(file).extension().empty()) {
        file += ".FMS";
    }
    int i = 0;
    for (const TTemplatePtr& item : list) {
        std::filesystem::path path(file);
        const std::string name =
            i == 0 ? file
                   : (path.parent_path() / (path.stem().string() + std::to_string(i + 1) + path.extension().string()))
                         .string();
        std::string error;
        if (!WriteTemplateFile(name, item->GetXmlPtr()->GetXml(), error)) {
            HandleError(TRQError("Exception occurred when exporting template.", 2, "TRQTemplateSelectDialog",
                                 "OnExportTemplateClick", "Template file: " + name + "\n" + error, false));
        }
        ++i;
    }
    InitialSaveDir = FolderOf(file);
}

void TRQTemplateSelectDialog::ImportTemplates()
{
    TTemplatePtrList list;
    if (OnImportTemplates) {
        OnImportTemplates(list);
    } else {
        std::vector<std::string> files;
        if (ChooseImportFiles) {
            files = ChooseImportFiles(InitialOpenDir);
        } else {
            for (const QString& name : QFileDialog::getOpenFileNames(nullptr, TranslatedText("Import"),
                                                                     QString::fromStdString(InitialOpenDir),
                                                                     TranslatedText("Template files (*.FMS)"))) {
                files.push_back(name.toStdString());
            }
        }
        for (const std::string& file : files) {
            std::string xml;
            std::string message;
            if (!ReadTemplateFile(file, xml, message)) {
                HandleError(TRQError("Exception occurred when importing template.", 0, "TRQTemplateSelectDialog",
                                     "OnImportTemplateClick", "Template file: " + file + "\n" + message, true));
                // One unreadable file is reported and skipped; the remaining files are still
                // imported.
                continue;
            }
            // A text that does not parse leaves the record's root element
            // alone; that template is imported like the others.
            TTemplatePtr templ(new CFMSTemplate());
            templ->GetXmlPtr()->ParseXml(xml, false);
            templ->GetXmlPtr()->SetName("full_mouth_series_template");
            // The file's guid gives way to that of the new record, so an import does not take over
            // the identity written in the file.
            templ->GetXmlPtr()->SetAttributeChildValue("guid", templ->GetGuid().GetString());
            list.push_back(templ);
        }
        // A cancelled dialog leaves no files, and back() must not be called on an empty vector;
        // the last folder is then kept.
        if (!files.empty()) {
            InitialOpenDir = FolderOf(files.back());
        }
    }
    // Templates from OnImportTemplates and those read above are stored the same way, each as a
    // user template. Null entries are passed over, and the list is reloaded once at the end
    // instead of after each one.
    for (TTemplatePtr& templ : list) {
        if (OnSaveTemplate && templ.Get()) {
            SetTemplateType(templ->GetXmlPtr(), ttUser);
            bool success = false;
            OnSaveTemplate(templ, success);
        }
    }
    ReloadList();
}

void TRQTemplateSelectDialog::SetDefault(const TRQSelectorDefault& info)
{
    DefaultTemplate = info;
    // Saved at once, so the choice does not depend on how the window is closed later. This also
    // writes the current open and save folders.
    SaveSettings();
}
