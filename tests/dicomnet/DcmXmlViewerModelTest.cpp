/*
 * Drives the XML tree viewer's model without a window, so loading, sorting, editing, menus, mouse
 * input and dragging are checked through its public calls. Tests load one shared data set with
 * SetXml, act on nodes found by tag, then read back the tree, the XML text or the recorded events.
 * The model reaches the outside through callbacks: the fixture records change and warning events,
 * and a scripted callback stands in for the value editor's dialog. Edit mode and order style steer
 * what the same call does, so tests set them before the step that depends on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmXmlViewerModel.h"

namespace {

// After loading, the top-level positions are 0 (0010,0020), 1 (0010,0010), 2 the sequence
// (0040,0100), 3 (0008,0020) and 4 (0009,1001), because something_else takes no place. Tests index
// by these positions, and the tags are out of order on purpose to give sorting something to do.
// The second tag has an upper-case 0X prefix and no name or vr, the last one no vr; adding or
// moving an entry shifts the expected counts and indexes.
const char* kDataSet =
    "<dicom_item>"
    "<dicom_tag group=\"0x0010\" element=\"0x0020\" name=\"PatientID\" vr=\"LO\">P-1</dicom_tag>"
    "<dicom_tag group=\"0X0010\" element=\"0x0010\">DOE^JOHN</dicom_tag>"
    "<dicom_sequence group=\"0x0040\" element=\"0x0100\" name=\"ScheduledProcedureStepSequence\" vr=\"SQ\">"
    "<dicom_item><dicom_tag group=\"0x0040\" element=\"0x0007\" name=\"ScheduledProcedureStepDescription\" "
    "vr=\"LO\">PANO</dicom_tag></dicom_item>"
    "</dicom_sequence>"
    "<something_else><dicom_tag group=\"0x0008\" element=\"0x0060\">DX</dicom_tag></something_else>"
    "<dicom_tag group=\"0x0008\" element=\"0x0020\" name=\"StudyDate\" vr=\"DA\" extra=\"x\">20240101</dicom_tag>"
    "<dicom_tag group=\"0x0009\" element=\"0x1001\" name=\"PrivateThing\">v</dicom_tag>"
    "</dicom_item>";

// GoogleTest builds a new fixture for each test, so the model, the change count and the warnings
// start fresh and no test sees another's edits.
class ViewerModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded before any XML is set, because the model fills missing names and VRs from this
        // dictionary.
        EnsureDefaultDcmDictionaryLoaded();
        model.OnChanged = [this](TDcmXmlViewerModel*) { ++changes; };
        model.ShowWarning = [this](const std::string& text) { warnings.push_back(text); };
    }

    // Looks at the top level only, so a tag inside a sequence item gives nullptr. The pointer is
    // borrowed from the model's tree: fetch it again after SetXml or after a deletion that removes
    // the node.
    TDcmXmlViewerNode* Top(TDicomTag tag)
    {
        for (const auto& node : model.GetTopLevel())
            if (node->Data.GetTag() == tag)
                return node.get();
        return nullptr;
    }

    // Answers the editor with the given tag text, VR position and value; the
    // editor's checks (and the viewer's duplicate check) decide as in the dialog.
    void AnswerEditor(const std::string& tagText, int vrIndex, const std::string& value, bool* refused = nullptr)
    {
        // Captured by value because the callback stays installed after this function returns and
        // answers every later editor call until it is replaced. Only the refused pointer is
        // shared, so the flag it points to must live as long as the callback can run.
        model.ExecuteEditor = [=](TDcmValueEditorModel& editor) {
            editor.Show();
            editor.TagTextChanged(tagText);
            editor.VRIndexChanged(vrIndex);
            // Checked after the tag text is entered, so a name is typed only if that step left the
            // field empty.
            if (editor.Controls().NameText.empty())
                editor.NameTextChanged("Some name");
            editor.ValueTextChanged(value);
            std::string message;
            TDcmValueEditorControl focus;
            const bool ok = editor.Accept(message, focus);
            // Written only when the editor really runs; otherwise the caller's flag keeps its
            // earlier value.
            if (refused)
                *refused = !ok;
            return ok;
        };
    }

    TDcmXmlViewerModel model;
    // Counts from the start of the test and is not reset between steps, so expected values add up
    // over the whole test.
    int changes = 0;
    std::vector<std::string> warnings;
};

TEST_F(ViewerModel, XmlRoundTripNormalisesFillsFromTheDictionaryAndDropsUnknownParts)
{
    model.SetXml(kDataSet);
    ASSERT_EQ(model.GetTopLevel().size(), 5u);  // something_else skipped with its subtree
    CXmlTreeNode root;
    // The output is parsed again instead of compared as text, so the checks rest on structure and
    // not on whitespace or quoting.
    ASSERT_TRUE(root.ParseXml(model.GetXml()));
    EXPECT_EQ(root.GetName(), "dicom_item");
    const auto* children = root.GetChildren();
    ASSERT_EQ(children->size(), 5u);
    // Order kept (custom order), group normalised, name and vr filled.
    const auto& second = *(*children)[1];
    // The input had 0X0010 here; the prefix comes back in lower case.
    EXPECT_EQ(second.AttributeValue("group"), "0x0010");
    EXPECT_EQ(second.AttributeValue("element"), "0x0010");
    EXPECT_EQ(second.AttributeValue("name"), "PatientName");
    EXPECT_EQ(second.AttributeValue("vr"), "PN");
    EXPECT_EQ(second.GetValue(), "DOE^JOHN");
    // Attribute order: group, element, name, vr.
    ASSERT_NE(second.GetAttributes(), nullptr);
    ASSERT_EQ(second.GetAttributes()->size(), 4u);
    EXPECT_EQ((*second.GetAttributes())[0].Name, "group");
    EXPECT_EQ((*second.GetAttributes())[3].Name, "vr");
    // Unknown attribute dropped; unknown VR written empty.
    const auto& date = *(*children)[3];
    EXPECT_EQ(date.AttributeValue("extra"), "");
    size_t pos = 0;
    // AttributeValue gives an empty string for a missing attribute as well as an empty one, so
    // FindAttribute is needed to tell them apart: extra is absent, while vr on the private tag
    // below is present but empty.
    EXPECT_FALSE(date.FindAttribute("extra", pos));
    const auto& priv = *(*children)[4];
    EXPECT_TRUE(priv.FindAttribute("vr", pos));
    EXPECT_EQ(priv.AttributeValue("vr"), "");
    // Sequence with its item and tag.
    const auto& sequence = *(*children)[2];
    EXPECT_EQ(sequence.GetName(), "dicom_sequence");
    ASSERT_EQ(sequence.GetChildCount(), 1u);
    EXPECT_EQ(sequence.GetChildAt(0)->GetName(), "dicom_item");
    // Empty text and empty tree.
    model.SetXml("");
    EXPECT_TRUE(model.GetTopLevel().empty());
    CXmlTreeNode empty;
    ASSERT_TRUE(empty.ParseXml(model.GetXml()));
    EXPECT_EQ(empty.GetName(), "dicom_item");
    EXPECT_EQ(empty.GetChildCount(), 0u);
}

TEST_F(ViewerModel, SortByTagOrdersEveryLevelAndNodeTextsFollowTheTable)
{
    model.SetOrderStyle(vosSortByTag);
    model.SetXml(kDataSet);
    std::vector<TDicomTag> tags;
    for (const auto& node : model.GetTopLevel())
        tags.push_back(node->Data.GetTag());
    const std::vector<TDicomTag> expected = {
        {0x0008, 0x0020}, {0x0009, 0x1001}, {0x0010, 0x0010}, {0x0010, 0x0020}, {0x0040, 0x0100}};
    EXPECT_EQ(tags, expected);
    TDcmXmlViewerNode* id = Top({0x0010, 0x0020});
    std::string name;
    // The expected name is taken from the dictionary at run time, so the test does not depend on
    // how the dictionary words it.
    GetDefaultDcmDictionary().GetTagName({0x0010, 0x0020}, name);
    EXPECT_EQ(TDcmXmlViewerModel::NodeText(id), "0010,0020 " + name + ": P-1");
    TDcmXmlViewerNode* sequence = Top({0x0040, 0x0100});
    // A sequence has no value of its own, so its text ends without the colon that separates name
    // and value.
    EXPECT_EQ(TDcmXmlViewerModel::NodeText(sequence).find(':'), std::string::npos);
    EXPECT_EQ(TDcmXmlViewerModel::NodeText(sequence->GetChildren()[0].get()), "Item");
    EXPECT_EQ(TDcmXmlViewerModel::NodeText(Top({0x0009, 0x1001})), "0009,1001 PrivateThing: v");
    // Switching back to custom order keeps the sorted order.
    model.SetOrderStyle(vosCustom);
    // In the input the first node was (0010,0020). Finding (0008,0020) here shows that the switch
    // does not bring the loaded order back.
    EXPECT_EQ(model.GetTopLevel()[0]->Data.GetTag(), TDicomTag(0x0008, 0x0020));
}

TEST_F(ViewerModel, DuplicateTagIsRefusedAtItsLevelOnly)
{
    model.SetEditMode(vemDirect);
    model.SetXml(kDataSet);
    bool refused = false;
    AnswerEditor("0010,0010", 15, "X", &refused);
    // A null node means the top level, where (0010,0010) already exists.
    model.AddAttribute(nullptr);
    EXPECT_TRUE(refused);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Tag already exists.");
    EXPECT_EQ(model.GetTopLevel().size(), 5u);
    // Zero also shows that loading the XML raised no change event, since the count runs from the
    // start of the test.
    EXPECT_EQ(changes, 0);
    // Inside an item of a sequence the same tag is new.
    TDcmXmlViewerNode* item = Top({0x0040, 0x0100})->GetChildren()[0].get();
    // The editor answer from above is still installed, so the same tag and value are tried again;
    // refused turning from true to false shows that the editor ran a second time.
    model.AddAttribute(item);
    EXPECT_FALSE(refused);
    EXPECT_EQ(item->GetChildren().size(), 2u);
    EXPECT_EQ(changes, 1);
    // Editing is no add: the same tag is fine.
    AnswerEditor("0010,0010", 15, "NEW^NAME", &refused);
    model.EditAttribute(Top({0x0010, 0x0010}));
    EXPECT_FALSE(refused);
    EXPECT_EQ(Top({0x0010, 0x0010})->Data.Value, "NEW^NAME");
    EXPECT_TRUE(Top({0x0010, 0x0010})->Data.Override.empty());  // direct mode sets no marks
}

TEST_F(ViewerModel, OverrideDeleteKeepsMarkedNodeAndRestoreBringsTheOriginalBack)
{
    model.SetOrderStyle(vosSortByTag);
    model.SetEditMode(vemOverride);
    model.SetXml(kDataSet);
    // Must follow SetXml, which empties the original; in the reverse order there would be nothing
    // to restore from.
    model.SetOriginalXml(kDataSet);
    TDcmXmlViewerNode* id = Top({0x0010, 0x0020});
    model.DeleteAttribute(id);
    // Compares pointers: the deleted node stays in the tree as the same object, so id remains
    // usable for the checks below.
    ASSERT_EQ(Top({0x0010, 0x0020}), id);
    EXPECT_EQ(id->Data.Status, "deleted");
    EXPECT_EQ(id->Data.Value, "");
    EXPECT_EQ(TDcmXmlViewerModel::ImageIndex(id), 5);  // TAG_DEL
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(model.TextColor(id, false), (TDcmRgb{192, 192, 192}));
    EXPECT_NE(model.GetXml().find("status=\"deleted\""), std::string::npos);
    // RunMenuCommand takes only a command, so the node it acts on has to be set first.
    model.SetContextNode(id);
    EXPECT_EQ(model.MenuCommands(id), (std::vector<TDcmXmlViewerCommand>{vcAddAttribute, vcRestoreOriginal}));
    model.RunMenuCommand(vcRestoreOriginal);
    EXPECT_EQ(id->Data.Value, "P-1");
    EXPECT_EQ(id->Data.Status, "");
    EXPECT_EQ(id->Data.Override, "");
    EXPECT_EQ(TDcmXmlViewerModel::ImageIndex(id), 2);
    // An attribute the original lacks goes away for good.
    AnswerEditor("0010,1010", 2, "042Y");
    model.AddAttribute(nullptr);
    TDcmXmlViewerNode* age = Top({0x0010, 0x1010});
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->Data.Override, "image");
    // (0010,1010) is not in the original, so the node is removed outright, unlike (0010,0020)
    // above, which stays with the status "deleted".
    model.DeleteAttribute(age);
    EXPECT_EQ(Top({0x0010, 0x1010}), nullptr);
}

TEST_F(ViewerModel, OverrideEditInsideASequenceMarksItAndRestoreRebuildsItsItems)
{
    model.SetEditMode(vemOverride);
    model.SetXml(kDataSet);
    model.SetOriginalXml(kDataSet);
    TDcmXmlViewerNode* sequence = Top({0x0040, 0x0100});
    TDcmXmlViewerNode* step = sequence->GetChildren()[0]->GetChildren()[0].get();
    AnswerEditor("0040,0007", 10, "CEPH");
    model.EditAttribute(step);
    EXPECT_EQ(step->Data.Value, "CEPH");
    // The edit was made two levels down, yet the mark is put on the enclosing top-level sequence;
    // the edited tag gets its icon and colour from that ancestor.
    EXPECT_EQ(sequence->Data.Override, "image");
    EXPECT_EQ(TDcmXmlViewerModel::ImageIndex(sequence), 6);  // SEQUENCE_OR_IMG
    EXPECT_EQ(TDcmXmlViewerModel::ImageIndex(step), 8);      // TAG_OR_IMG by its ancestor
    EXPECT_EQ(model.TextColor(step, false), (TDcmRgb{0, 0, 255}));
    EXPECT_EQ(model.TextColor(step, true), (TDcmRgb{166, 202, 240}));
    EXPECT_EQ(model.MenuCommands(sequence),
              (std::vector<TDcmXmlViewerCommand>{vcAddAttribute, vcAddItem, vcDeleteSequence, vcRestoreOriginal}));
    model.SetContextNode(sequence);
    model.RunMenuCommand(vcRestoreOriginal);
    ASSERT_EQ(sequence->GetChildren().size(), 1u);
    // Read again through the sequence and not through step, because restoring rebuilds the items
    // and the old pointer may no longer belong to the tree.
    EXPECT_EQ(sequence->GetChildren()[0]->GetChildren()[0]->Data.Value, "PANO");
    EXPECT_EQ(sequence->Data.Override, "");
    // Setting Xml after OriginalXml empties the original: no restore offered.
    model.SetOriginalXml(kDataSet);
    model.SetXml(kDataSet);
    sequence = Top({0x0040, 0x0100});
    // The mark is set by hand so that the missing original is the only reason for restore to be
    // left out: three commands here against four above.
    sequence->Data.Override = "image";
    EXPECT_EQ(model.MenuCommands(sequence).size(), 3u);
}

TEST_F(ViewerModel, DirectDeleteRemovesWhateverTheOriginalHolds)
{
    model.SetEditMode(vemDirect);
    model.SetXml(kDataSet);
    model.SetOriginalXml(kDataSet);
    // An original is loaded and still holds this sequence, but in direct mode the node goes away
    // instead of staying marked as deleted.
    model.DeleteSequence(Top({0x0040, 0x0100}));
    EXPECT_EQ(Top({0x0040, 0x0100}), nullptr);
    EXPECT_EQ(model.GetXml().find("override"), std::string::npos);
    EXPECT_GE(changes, 1);
    // Commands of the wrong type do nothing.
    const int before = changes;
    // Both calls are given a plain tag, which is neither an item nor a sequence, so the tree and
    // the change count must stay as they are.
    model.DeleteItem(Top({0x0010, 0x0010}));
    model.DeleteSequence(Top({0x0010, 0x0010}));
    EXPECT_EQ(changes, before);
    EXPECT_NE(Top({0x0010, 0x0010}), nullptr);
}

TEST_F(ViewerModel, MenuAndAllowEventsDecideWhatRuns)
{
    model.SetEditMode(vemDirect);
    model.SetXml(kDataSet);
    TDcmXmlViewerNode* item = Top({0x0040, 0x0100})->GetChildren()[0].get();
    EXPECT_EQ(model.MenuCommands(nullptr), std::vector<TDcmXmlViewerCommand>{vcAddAttribute});
    EXPECT_EQ(model.MenuCommands(item), (std::vector<TDcmXmlViewerCommand>{vcAddItem, vcAddAttribute, vcDeleteItem}));
    EXPECT_EQ(model.MenuCommands(Top({0x0010, 0x0010})),
              (std::vector<TDcmXmlViewerCommand>{vcAddAttribute, vcEditAttribute, vcDeleteAttribute}));
    int asked = 0;
    model.OnAllowDelete = [&](TDcmXmlViewerModel*, TDcmXmlViewerNode*, TDcmXmlItemType type, TDicomTag tag,
                              bool& allow) {
        ++asked;
        EXPECT_EQ(type, xitTag);
        EXPECT_EQ(tag, TDicomTag(0x0010, 0x0010));
        // Clearing the flag vetoes the deletion after the menu command has already been chosen.
        allow = false;
    };
    model.SetContextNode(Top({0x0010, 0x0010}));
    model.RunMenuCommand(vcDeleteAttribute);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(Top({0x0010, 0x0010}), nullptr);
    // Add item on an item adds to its parent sequence after asking with it.
    TDcmXmlViewerNode* askedWith = nullptr;
    // The flag is left untouched, and the adds below still go through, so an add is allowed unless
    // a handler objects.
    model.OnAllowAdd = [&](TDcmXmlViewerModel*, TDcmXmlViewerNode* node, bool&) { askedWith = node; };
    model.SetContextNode(item);
    model.RunMenuCommand(vcAddItem);
    EXPECT_EQ(askedWith, Top({0x0040, 0x0100}));
    EXPECT_EQ(Top({0x0040, 0x0100})->GetChildren().size(), 2u);
    // Add attribute on a top-level tag asks with none and adds at the top level.
    AnswerEditor("0010,0030", 4, "19700101");
    model.SetContextNode(Top({0x0010, 0x0010}));
    model.RunMenuCommand(vcAddAttribute);
    // askedWith held the sequence from the step before, so nullptr proves that the handler was
    // called again.
    EXPECT_EQ(askedWith, nullptr);
    EXPECT_NE(Top({0x0010, 0x0030}), nullptr);
}

TEST_F(ViewerModel, MouseAndDoubleClickFollowTheEditMode)
{
    model.SetXml(kDataSet);
    TDcmXmlViewerNode* step = Top({0x0040, 0x0100})->GetChildren()[0]->GetChildren()[0].get();
    TDicomTag clicked, root;
    model.OnClickElement = [&](TDcmXmlViewerModel*, TDcmXmlViewerNode*, TDcmXmlItemType, TDicomTag tag,
                               TDicomTag rootTag, TDcmMouseButton) {
        clicked = tag;
        root = rootTag;
    };
    bool drag = false;
    // The result tells whether a context menu should open, while drag is set by the call to tell
    // whether a drag may start. The click event fires in either case, with the clicked tag and
    // that of its top-level ancestor.
    EXPECT_FALSE(model.MouseDown(step, dmbRight, drag));  // no menu without editing
    EXPECT_EQ(clicked, TDicomTag(0x0040, 0x0007));
    EXPECT_EQ(root, TDicomTag(0x0040, 0x0100));
    model.SetEditMode(vemDirect);
    EXPECT_TRUE(model.MouseDown(step, dmbRight, drag));
    EXPECT_EQ(model.GetContextNode(), step);
    EXPECT_FALSE(model.MouseDown(Top({0x0010, 0x0010}), dmbLeft, drag));
    EXPECT_TRUE(drag);
    model.SetOrderStyle(vosSortByTag);
    model.MouseDown(Top({0x0010, 0x0010}), dmbLeft, drag);
    // drag was true from the click before, so false shows that the call cleared it: sorted nodes
    // have no free position to be dragged to.
    EXPECT_FALSE(drag);
    int edits = 0;
    model.ExecuteEditor = [&](TDcmValueEditorModel& editor) {
        ++edits;
        EXPECT_EQ(editor.GetMode(), vedEditTag);
        // Returning false acts as a cancelled dialog, so only the opening of the editor is
        // counted.
        return false;
    };
    model.DoubleClick(Top({0x0010, 0x0010}));
    model.DoubleClick(Top({0x0040, 0x0100}));  // not a tag
    EXPECT_EQ(edits, 1);
}

TEST_F(ViewerModel, DragAndDropMovesTopLevelNodes)
{
    model.SetEditMode(vemDirect);
    model.SetXml(kDataSet);
    auto order = [this] {
        std::vector<std::uint16_t> elements;
        for (const auto& node : model.GetTopLevel())
            elements.push_back(node->Data.GetTag().element);
        return elements;
    };
    const auto initial = order();  // 0020, 0010, 0100, 0020(date), 1001
    TDcmXmlViewerNode* first = model.GetTopLevel()[0].get();
    bool drag = false;
    // On itself: nothing, no change event.
    model.MouseDown(first, dmbLeft, drag);
    model.DragDrop(first);
    EXPECT_EQ(order(), initial);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model.GetContextNode(), nullptr);
    // Onto a later node: lands after it.
    model.MouseDown(first, dmbLeft, drag);
    model.DragDrop(model.GetTopLevel()[2].get());
    // Taking the node out of position 0 moves the target from 2 to 1, so landing after the target
    // puts the node at 2.
    EXPECT_EQ(model.GetTopLevel()[2].get(), first);
    EXPECT_EQ(changes, 1);
    // Below the last node: to the end.
    model.MouseDown(model.GetTopLevel()[0].get(), dmbLeft, drag);
    // Fetched before the drop, since position 0 holds another node afterwards.
    TDcmXmlViewerNode* moved = model.GetTopLevel()[0].get();
    model.DragDrop(nullptr);
    EXPECT_EQ(model.GetTopLevel().back().get(), moved);
    // Only top-level targets are accepted, and only in custom order with x > 0.
    TDcmXmlViewerNode* item = Top({0x0040, 0x0100})->GetChildren()[0].get();
    EXPECT_FALSE(model.CanDropOn(item, 5));
    EXPECT_TRUE(model.CanDropOn(nullptr, 5));
    EXPECT_FALSE(model.CanDropOn(nullptr, 0));
}

}  // namespace
