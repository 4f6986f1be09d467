// The implant library form's model: the groups as a tree that opens a group
// on demand, the chosen implant and its outline preview, and the user's own
// rectangular "custom" implants (add and delete). It never touches a
// database: group contents are refreshed and stored through two callbacks the
// implant dialog sets. The window (overlay_qt) mirrors the tree and the fields
// and calls the verbs; the messages and the close go through virtual hooks.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "graphics/Geometry.h"

using TImplantGroupPtrList = std::list<TImplantGroupPtr>;

// Text comparison without letter case, negative / 0 / positive. The window
// gives the user's locale (a case-insensitive collator); the default folds
// ASCII letters and compares bytes.
using TOVGCompareText = std::function<int(const std::string&, const std::string&)>;
int CompareTextIgnoringAsciiCase(const std::string& a, const std::string& b);

// The name that marks the user's own implant group.
inline constexpr const char* kCustomImplantsGroupName = "Custom Implants";
// The text of the one child of a group that is not loaded yet.
inline constexpr const char* kImplantLoadingText = "Loading...";

struct TOVGImplantTreeNode;

// The data of a group node.
struct TOVGImplantGroupData {
    TOVGImplantTreeNode* Node = nullptr;
    TImplantGroupPtr Group;
    bool Loaded = false;
};

// One node of the tree: level 0 a group (with its data), level 1 an implant
// (or the "Loading..." child of an unloaded group).
struct TOVGImplantTreeNode {
    std::string Text;
    TOVGImplantTreeNode* Parent = nullptr;
    TOVGImplantGroupData* Data = nullptr;
    std::vector<std::unique_ptr<TOVGImplantTreeNode>> Children;

    int Level() const { return Parent ? Parent->Level() + 1 : 0; }
    TOVGImplantTreeNode* AddChild(const std::string& text);
};

// One line of the preview, in preview pixels.
struct TOVGPreviewLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TOVGPreviewLine&) const = default;
};

// The group refresh and update callbacks: (sender, group, ok by reference).
using TOVGImplantGroupEvent = std::function<void(void* sender, TImplantGroupPtr group, bool& ok)>;

class TOVGImplantDialogFormModel {
public:
    TOVGImplantDialogFormModel();
    virtual ~TOVGImplantDialogFormModel();
    TOVGImplantDialogFormModel(const TOVGImplantDialogFormModel&) = delete;
    TOVGImplantDialogFormModel& operator=(const TOVGImplantDialogFormModel&) = delete;

    // ---- Set by the dialog before showing ----
    TImplantGroupPtrList ImplantGroups;
    bool CustomGroupLocked = false;
    TOVGImplantGroupEvent OnRefreshGroup;
    TOVGImplantGroupEvent OnUpdateGroup;
    // In: the preselection; out: the chosen implant.
    tXmlTreeNodePtr SelectedImplant;
    TOVGCompareText CompareText = CompareTextIgnoringAsciiCase;

    // ---- Verbs ----
    // The show step: sorts the groups, fills the tree, preselects.
    void DoShow();
    // Before a node expands: false refuses (the window collapses it again).
    bool Expanding(TOVGImplantTreeNode* node);
    // The tree's selection moved (the window's current item).
    void SelectionChanged(TOVGImplantTreeNode* node);
    void Click();
    void KeyUp();
    // Times in seconds of one monotonic clock.
    void DoubleClick(double now);
    void MouseUp(bool leftButton, double now);
    void OkClick();
    void AddNewClick();
    void DeleteClick();
    void SetNameText(const std::string& text);
    void SetWidthText(const std::string& text);
    void SetHeightText(const std::string& text);
    // Whether a typed character may go into the width or height edit.
    static bool IsNumberEditChar(char c);

    // ---- State ----
    const std::vector<std::unique_ptr<TOVGImplantTreeNode>>& Roots() const { return Tree; }
    TOVGImplantTreeNode* GetSelected() const { return Selected; }
    const std::vector<tXmlTreeNodePtr>& GetLoadedImplants() const { return LoadedImplants; }
    std::string NameText, WidthText, HeightText;
    bool EditsEnabled = false;
    bool AddNewEnabled = false;
    bool DeleteEnabled = false;
    bool OkEnabled = false;
    // The outline of the selected implant, for a preview of PreviewWidth x
    // PreviewHeight pixels on white.
    int PreviewWidth = 100;
    int PreviewHeight = 100;
    std::vector<TOVGPreviewLine> PreviewLines;

    // ---- Operations (public for the dialog and the tests) ----
    bool IsCustomImplantValid() const;
    tXmlTreeNodePtr BuildCustomImplantXml() const;
    static std::string BuildOutlinePoints(double width, double height);
    bool UpdateSelectedImplant();
    void UpdatePreview();
    void UpdateControls();
    void SelectImplantNode(const tXmlTreeNodePtr& xml);
    TImplantGroupPtr FindImplantGroup(const std::string& name) const;

protected:
    virtual void ShowMessage(const std::string& text) = 0;
    // OK confirmed: hide the window and end the modal run as OK shortly after.
    virtual void HideAndCloseOk() = 0;
    // The tree or the fields changed outside the window's own edits.
    virtual void ModelChanged() {}

private:
    bool LoadGroup(TOVGImplantTreeNode* node);
    void LoadGroupImplants(TOVGImplantTreeNode* node, const TImplantGroupPtr& group);
    tXmlTreeNodePtr FindLoadedImplant(const std::string& group, const std::string& implant) const;
    bool AddImplantToGroup(const TImplantGroupPtr& group, const tXmlTreeNodePtr& implant);
    bool RemoveImplantFromGroup(const TImplantGroupPtr& group, const std::string& name);
    bool FireUpdate(const TImplantGroupPtr& group);
    bool SameText(const std::string& a, const std::string& b) const { return CompareText(a, b) == 0; }
    TOVGImplantTreeNode* CustomGroupNode(const TImplantGroupPtr& group) const;
    void SelectNode(TOVGImplantTreeNode* node);

    std::vector<std::unique_ptr<TOVGImplantTreeNode>> Tree;
    std::vector<std::unique_ptr<TOVGImplantGroupData>> GroupDataList;
    std::vector<tXmlTreeNodePtr> LoadedImplants;
    TOVGImplantTreeNode* Selected = nullptr;
    double LastDoubleClickTime = -1e300;
};

// Adds the attribute child ImplantGroupDisplayName = name to an implant that
// has none; an existing one stays.
void MarkImplantGroup(const tXmlTreeNodePtr& implant, const std::string& name);

// The preview lines of an implant outline (outline units, y downward, x = 0
// the reference column) for a width x height preview: 2 pixels of margin, one
// scale for both axes so that the outline keeps its shape and fits, x = 0 on
// the middle column and the topmost point on row 0. Nothing when the outline
// has no extent or its coordinates are not finite.
std::vector<TOVGPreviewLine> ComputeImplantPreview(const std::list<CGLine>& lines, int width, int height);
