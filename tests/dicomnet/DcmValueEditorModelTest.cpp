/*
 * Plays the part of a dialog for TDcmValueEditorModel: the tests send in typed text and list
 * positions, read back Controls(), and finish with Accept. Show loads the public fields into the
 * controls, so fields set before it are what editing starts from. Accept goes the other way,
 * writing the fields on success or returning a message and a control to focus on refusal. Tests
 * that rely on known tags load the default dictionary first, because VR and name are looked up
 * there.
 */
#include <gtest/gtest.h>

#include "dicom/DicomDictionary.h"
#include "dicomnet/DcmValueEditorModel.h"

namespace dcm_value_editor_model_test {

namespace {

struct TagCase {
    const char* text;
    bool ok;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TagCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TagCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ValueEditorTagParse : public ::testing::TestWithParam<TagCase> {};

TEST_P(ValueEditorTagParse, AcceptsOnlyTwoHexNumbersSeparatedByAComma)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmValueEditorModel editor;
    editor.VR = "PN";
    editor.DisplayName = "Name";
    editor.Show();
    editor.TagTextChanged(GetParam().text);
    // VR and name are filled in validly, which leaves the tag text as the sole possible cause of a
    // refusal.
    editor.VRIndexChanged(15);  // PN
    editor.NameTextChanged("Name");
    std::string message;
    TDcmValueEditorControl focus = vecNone;
    EXPECT_EQ(editor.Accept(message, focus), GetParam().ok) << GetParam().text;
    if (GetParam().ok) {
        EXPECT_EQ(editor.Tag, TDicomTag(0x0010, 0x0010));
    } else {
        EXPECT_EQ(message, "Tag number is invalid.");
        EXPECT_EQ(focus, vecTag);
        EXPECT_EQ(editor.Tag, TDicomTag());
    }
}

// Digits are read as hexadecimal with or without 0x, so 10,10 gives 0x0010,0x0010. The group 10000
// is one more than 16 bits can hold (0xFFFF).
INSTANTIATE_TEST_SUITE_P(Texts, ValueEditorTagParse,
                         ::testing::Values(TagCase{"10,10", true}, TagCase{"0x0010, 0x0010", true},
                                           TagCase{" 0010 , 0010 ", true}, TagCase{"0010 0010", false},
                                           TagCase{"10000,0010", false}, TagCase{"", false},
                                           TagCase{"zz,0010", false}));

TEST(ValueEditor, ChecksRunInOrderAndOnlyTheFirstFailureIsReported)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmValueEditorModel editor;
    editor.Show();
    std::string message;
    TDcmValueEditorControl focus = vecNone;
    // Everything wrong: the tag is reported.
    EXPECT_FALSE(editor.Accept(message, focus));
    EXPECT_EQ(message, "Tag number is invalid.");
    // A private tag the dictionary does not know: no VR, no name.
    editor.TagTextChanged("0009,1001");
    EXPECT_EQ(editor.Controls().VRIndex, -1);
    EXPECT_EQ(editor.Controls().NameText, "");
    EXPECT_FALSE(editor.Accept(message, focus));
    EXPECT_EQ(message, "Value representation must be selected.");
    EXPECT_EQ(focus, vecVR);
    editor.VRIndexChanged(10);  // LO
    editor.NameTextChanged("   ");
    EXPECT_FALSE(editor.Accept(message, focus));
    EXPECT_EQ(message, "Name must be specified.");
    EXPECT_EQ(focus, vecName);
    editor.NameTextChanged("  Private thing ");
    int validations = 0;
    editor.OnValidate = [&](TDcmValueEditorModel*, std::string& value, bool& ok, TDicomTag tag) {
        ++validations;
        EXPECT_EQ(tag, TDicomTag(0x0009, 0x1001));
        // The handler refuses and rewrites in the same call, so the first Accept also checks that
        // the rewritten [bad] does not reach Value.
        ok = value != "bad";
        value = "[" + value + "]";
    };
    editor.ValueTextChanged("bad");
    EXPECT_FALSE(editor.Accept(message, focus));
    EXPECT_EQ(message, "");
    EXPECT_EQ(focus, vecValue);
    EXPECT_EQ(editor.Value, "");  // fields unchanged on a refusal
    // Line breaks at the end are cut before the handler runs: the text arrives as good and comes
    // back as [good]. Cleaning afterwards would leave the breaks inside the brackets.
    editor.ValueTextChanged("good\r\n\n");
    EXPECT_TRUE(editor.Accept(message, focus));
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(editor.Value, "[good]");
    EXPECT_EQ(editor.VR, "LO");
    EXPECT_EQ(editor.DisplayName, "Private thing");
    EXPECT_EQ(editor.XmlName, "Private thing");  // unknown tag: the entered name
}

TEST(ValueEditor, TypingAKnownTagSelectsItsVRAndNameAndFillsTheXmlName)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmValueEditorModel editor;
    editor.Show();
    editor.TagTextChanged("0008,0020");
    // Position -1 means that no VR is selected, and indexing the list with it below would be out
    // of range, so the test stops here in that case.
    ASSERT_GE(editor.Controls().VRIndex, 0);
    EXPECT_EQ(TDcmValueEditorModel::VRList()[editor.Controls().VRIndex], "DA");
    std::string name;
    GetDefaultDcmDictionary().GetTagName(TDicomTag(0x0008, 0x0020), name);
    EXPECT_EQ(editor.Controls().NameText, name);
    editor.TagTextChanged("not a tag");  // changes nothing
    EXPECT_EQ(editor.Controls().NameText, name);
    // Accept reads the tag text again, so the unreadable text has to be replaced by a valid tag
    // first.
    editor.TagTextChanged("0008,0020");
    std::string message;
    TDcmValueEditorControl focus;
    ASSERT_TRUE(editor.Accept(message, focus)) << message << " name=" << name;
    std::string xmlName;
    GetDefaultDcmDictionary().GetTagXmlName(TDicomTag(0x0008, 0x0020), xmlName);
    EXPECT_EQ(editor.XmlName, xmlName);
}

TEST(ValueEditor, SequenceLocksTheValueAndSwitchingBackShowsTheStoredValue)
{
    TDcmValueEditorModel editor;
    editor.Value = "stored\n";
    editor.VR = "LO";
    editor.Show();
    EXPECT_EQ(editor.Controls().ValueText, "stored");
    editor.ValueTextChanged("typed");
    editor.VRIndexChanged(TDcmValueEditorModel::kSequencePosition);
    EXPECT_TRUE(editor.Controls().ValueLocked);
    EXPECT_EQ(editor.Controls().ValueText, "");
    // Leaving the sequence reloads the text from the Value field, so what was typed before the
    // switch is gone.
    editor.VRIndexChanged(10);
    EXPECT_FALSE(editor.Controls().ValueLocked);
    EXPECT_EQ(editor.Controls().ValueText, "stored");
}

TEST(ValueEditor, ModesSetEnabledControlsCaptionAndFocus)
{
    TDcmValueEditorModel editor;
    EXPECT_EQ(editor.GetCaption(), "Add tag");
    EXPECT_EQ(TDcmValueEditorModel::VRList().size(), 28u);
    EXPECT_EQ(TDcmValueEditorModel::VRList()[18], "SQ");
    // SetMode by itself updates the caption and the enabled flags; the control to focus is the
    // return value of Show.
    editor.SetMode(vedEditTag);
    EXPECT_EQ(editor.GetCaption(), "Edit tag");
    EXPECT_FALSE(editor.Controls().TagEnabled);
    EXPECT_FALSE(editor.Controls().VREnabled);
    EXPECT_FALSE(editor.Controls().NameEnabled);
    EXPECT_TRUE(editor.Controls().ValueEnabled);
    EXPECT_EQ(editor.Show(), vecValue);
    editor.SetMode(vedAddSequence);
    EXPECT_EQ(editor.GetCaption(), "Add sequence");
    EXPECT_TRUE(editor.Controls().TagEnabled);
    EXPECT_FALSE(editor.Controls().VREnabled);
    EXPECT_FALSE(editor.Controls().ValueEnabled);
    EXPECT_EQ(editor.Show(), vecTag);
    EXPECT_EQ(editor.Controls().VRIndex, TDcmValueEditorModel::kSequencePosition);
    EXPECT_TRUE(editor.Controls().ValueLocked);
}

TEST(ValueEditor, CleaningKeepsInnerBreaksAndTrailingBlanks)
{
    // CR and LF are removed from the end in any mix until another character is met. In the second
    // case the tab stops the cut, so just the final LF goes.
    EXPECT_EQ(TDcmValueEditorModel::CleanValue("a\r\nb\r\n\r\n"), "a\r\nb");
    EXPECT_EQ(TDcmValueEditorModel::CleanValue("a \t\n"), "a \t");
    EXPECT_EQ(TDcmValueEditorModel::CleanValue("\n\r"), "");
}

}  // namespace

}  // namespace dcm_value_editor_model_test
