#pragma once
// The logic of the DICOM data tree viewer: one data set (dicom_item XML) as a
// tree of attributes, sequences and sequence items, with adding, editing,
// deleting, restoring against an original data set, ordering by tag and
// moving top-level nodes. The tree widget (dicomnet/qt/DcmXmlViewer.h) shows
// the nodes held here and forwards the user's mouse and menu actions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicomnet/DcmValueEditorModel.h"

enum TDcmXmlViewerOrderStyle : int { vosSortByTag = 0, vosCustom = 1 };
enum TDcmXmlViewerEditMode : int { vemNoEdit = 0, vemDirect = 1, vemOverride = 2 };
enum TDcmXmlItemType : std::uint8_t { xitSequence = 0, xitItem = 1, xitTag = 2 };

// The context menu's commands, in the order the menu holds them.
enum TDcmXmlViewerCommand : int {
    vcAddAttribute = 0,
    vcAddItem = 1,
    vcEditAttribute = 2,
    vcDeleteSequence = 3,
    vcDeleteItem = 4,
    vcDeleteAttribute = 5,
    vcRestoreOriginal = 6,
};
const char* DcmXmlViewerCommandCaption(TDcmXmlViewerCommand command);

enum TDcmMouseButton : int { dmbLeft = 0, dmbRight = 1, dmbMiddle = 2 };

struct TDcmXmlItemData {
    TDcmXmlItemType Type = xitTag;
    std::string Group;
    std::string Element;
    std::string XmlName;
    std::string DisplayName;
    std::string VR;
    std::string Override;
    std::string Value;
    std::string Status;

    // Group and element read as numbers ("0x" hexadecimal); (0,0) for items
    // and when either is not within 0..0xFFFF.
    TDicomTag GetTag() const;
    bool IsDeleted() const;
    bool IsOverridden() const;
};

class TDcmXmlViewerNode {
public:
    TDcmXmlItemData Data;
    TDcmXmlViewerNode* GetParent() const { return Parent; }
    const std::vector<std::unique_ptr<TDcmXmlViewerNode>>& GetChildren() const { return Children; }
    int GetIndex() const;

private:
    friend class TDcmXmlViewerModel;
    TDcmXmlViewerNode* Parent = nullptr;
    std::vector<std::unique_ptr<TDcmXmlViewerNode>> Children;
};

// RGB colours of the override mode's texts.
struct TDcmRgb {
    std::uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TDcmRgb&) const = default;
};

class TDcmXmlViewerModel {
public:
    TDcmXmlViewerModel();
    ~TDcmXmlViewerModel();

    // ---- Events ----
    std::function<void(TDcmXmlViewerModel*, TDicomTag tag, std::string& value, bool& valueOK, bool& valueFixed)>
        OnValidateValue;
    std::function<void(TDcmXmlViewerModel*, TDcmXmlViewerNode* node, bool& allow)> OnAllowAdd;
    std::function<void(TDcmXmlViewerModel*, TDcmXmlViewerNode* node, TDcmXmlItemType type, TDicomTag tag, bool& allow)>
        OnAllowEdit;
    std::function<void(TDcmXmlViewerModel*, TDcmXmlViewerNode* node, TDcmXmlItemType type, TDicomTag tag, bool& allow)>
        OnAllowDelete;
    std::function<void(TDcmXmlViewerModel*, TDcmXmlViewerNode* node, TDcmXmlItemType type, TDicomTag tag,
                       TDicomTag rootTag)>
        OnDoubleClickElement;
    std::function<void(TDcmXmlViewerModel*, TDcmXmlViewerNode* node, TDcmXmlItemType type, TDicomTag tag,
                       TDicomTag rootTag, TDcmMouseButton button)>
        OnClickElement;
    std::function<void(TDcmXmlViewerModel*)> OnChanged;
    // Raised after every change of the tree's structure or of node texts, so
    // that a view can rebuild or refresh (not part of the public events above).
    std::function<void(TDcmXmlViewerModel*)> OnTreeChanged;
    // Shows the value editor modally; true on OK. Unset, every edit is cancelled.
    std::function<bool(TDcmValueEditorModel& editor)> ExecuteEditor;
    // Shows a warning; unset, nothing is shown.
    std::function<void(const std::string& translatedText)> ShowWarning;

    // ---- Properties ----
    const std::string& GetDictionaryName() const { return DictionaryName; }
    void SetDictionaryName(const std::string& name);
    std::string GetXml() const;
    void SetXml(const std::string& xml);
    std::string GetOriginalXml() const;
    void SetOriginalXml(const std::string& xml);
    TDcmXmlViewerOrderStyle GetOrderStyle() const { return OrderStyle; }
    void SetOrderStyle(TDcmXmlViewerOrderStyle style);
    TDcmXmlViewerEditMode GetEditMode() const { return EditMode; }
    void SetEditMode(TDcmXmlViewerEditMode mode) { EditMode = mode; }
    void Clear();

    // ---- Tree ----
    const std::vector<std::unique_ptr<TDcmXmlViewerNode>>& GetTopLevel() const { return Root.Children; }
    static TDcmXmlViewerNode* TopLevelAncestor(TDcmXmlViewerNode* node);
    // Node text and image index (node type + 0, 3 deleted, 6 overridden).
    static std::string NodeText(const TDcmXmlViewerNode* node);
    static int ImageIndex(const TDcmXmlViewerNode* node);
    // The text colour of a node (override mode only; black otherwise).
    TDcmRgb TextColor(const TDcmXmlViewerNode* node, bool selected) const;
    bool IsCustomDrawn() const { return EditMode == vemOverride; }

    // ---- Commands ----
    void AddAttribute(TDcmXmlViewerNode* parent);
    void AddItem(TDcmXmlViewerNode* sequence);
    void EditAttribute(TDcmXmlViewerNode* node);
    void DeleteNode(TDcmXmlViewerNode* node);
    void DeleteSequence(TDcmXmlViewerNode* node);
    void DeleteItem(TDcmXmlViewerNode* node);
    void DeleteAttribute(TDcmXmlViewerNode* node);
    void RestoreOriginal(TDcmXmlViewerNode* node);

    // ---- Menu, mouse, drag and drop ----
    TDcmXmlViewerNode* GetContextNode() const { return ContextNode; }
    void SetContextNode(TDcmXmlViewerNode* node) { ContextNode = node; }
    // The visible menu commands for the context node, in menu order.
    std::vector<TDcmXmlViewerCommand> MenuCommands(TDcmXmlViewerNode* context) const;
    // A menu command chosen on the context node (asks the OnAllow events).
    void RunMenuCommand(TDcmXmlViewerCommand command);
    // A press on a node (or none): answers true when the menu is to be shown
    // (right button in an edit mode) and sets dragStart for a left press on a
    // top-level node in custom order in an edit mode.
    bool MouseDown(TDcmXmlViewerNode* node, TDcmMouseButton button, bool& dragStart);
    void DoubleClick(TDcmXmlViewerNode* selected);
    bool CanDropOn(TDcmXmlViewerNode* target, int x) const;
    // Drops the context node on target (none: the end of the top level).
    void DragDrop(TDcmXmlViewerNode* target);

    // The value editor's validation: duplicate check, then OnValidateValue.
    void ValidateValue(std::string& value, bool& ok, TDicomTag tag);

private:
    TDcmXmlItemData BuildRecord(const CXmlTreeNode& element, bool& known) const;
    void AddChildren(const CXmlTreeNode& element, TDcmXmlViewerNode* parent);
    tXmlTreeNodePtr BuildElement(const TDcmXmlViewerNode* node) const;
    TDcmXmlViewerNode* AddNode(TDcmXmlViewerNode* parent, const TDcmXmlItemData& data);
    void RemoveNode(TDcmXmlViewerNode* node);
    void SortAll();
    void SortChildren(TDcmXmlViewerNode* node);
    void SetChanged();
    void TreeChanged();
    void MarkOverride(TDcmXmlViewerNode* node);
    bool OriginalHolds(const TDcmXmlViewerNode* node) const;
    TDcmXmlViewerNode* Owner(TDcmXmlViewerNode* node) { return node ? node : &Root; }

    std::string DictionaryName = "Dictionary1";
    TDcmXmlViewerOrderStyle OrderStyle = vosCustom;
    TDcmXmlViewerEditMode EditMode = vemNoEdit;
    std::unique_ptr<TDcmXmlInfo> Original;
    TDcmValueEditorModel Editor;
    TDcmXmlViewerNode Root;
    TDcmXmlViewerNode* ContextNode = nullptr;
    TDcmXmlViewerNode* EditParent = nullptr;
    bool Adding = true;
};
