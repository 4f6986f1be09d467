/*
 * Exercises the XML settings wrapper through paths that join a file name and the elements below
 * it, followed by a key. Reads fill an output and fall back to a default; writes change a document
 * held in memory, which reaches the disk on SaveFile, CloseFile or destruction. Tests therefore
 * often use a second wrapper or read the raw file to see what was really stored. The hook and
 * shared wrapper functions work on process-wide state, which the fixture resets after each test.
 */
#include "settings/IniWrapper.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

// The panorama keys cover the texts that typed reads must tell apart. Toolbars contains an element
// of its own name, for the case of a key that holds structure instead of text.
const char kDocument[] =
    "<Settings>\n"
    "  <FormManager>\n"
    "    <panorama>\n"
    "      <zoom>150</zoom>\n"
    "      <empty></empty>\n"
    "      <word>yes</word>\n"
    "      <two>2</two>\n"
    "      <mixed>12abc</mixed>\n"
    "      <hex1>0x1F</hex1>\n"
    "      <hex2>$FF</hex2>\n"
    "      <comma>1,5</comma>\n"
    "    </panorama>\n"
    "  </FormManager>\n"
    "  <Toolbars><Toolbars><bar name=\"main\"/></Toolbars></Toolbars>\n"
    "</Settings>\n";

class IniWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own fresh copy, so writes in one can't change what another reads.
        file_ = folder_.Write("QuentarLite.xml", kDocument);
        section_ = file_ + "\\Settings\\FormManager\\panorama";
    }
    void TearDown() override
    {
        // Hooks and the shared wrapper outlive a test, and the hooks capture its locals by
        // reference, so both have to go before the next test starts.
        SetIniWrapperHooks(nullptr, nullptr);
        ReleaseIniWrapper();
    }

    CScratchFolder folder_;
    std::string file_;
    std::string section_;
};

TEST_F(IniWrapper, SplitSettingsPath)
{
    std::string fileName;
    std::vector<std::string> parts;
    // A doubled delimiter yields an empty part, while a trailing one adds nothing.
    EXPECT_TRUE(TRQXmlIniWrapper::SplitSettingsPath(file_ + "\\Settings\\A\\\\B\\", fileName, parts, true));
    EXPECT_EQ(fileName, file_);
    EXPECT_EQ(parts, (std::vector<std::string>{"Settings", "A", "", "B"}));
    // Plain slashes separate too, but not between quotes, so the attribute value a/b stays in one
    // piece.
    EXPECT_TRUE(TRQXmlIniWrapper::SplitSettingsPath(file_ + "/Settings/item name=\"a/b\"", fileName, parts, true));
    EXPECT_EQ(parts, (std::vector<std::string>{"Settings", "item name=\"a/b\""}));
    // A path that names no element, a two-character path, a missing file.
    EXPECT_FALSE(TRQXmlIniWrapper::SplitSettingsPath(file_, fileName, parts, true));
    EXPECT_FALSE(TRQXmlIniWrapper::SplitSettingsPath("ab", fileName, parts, false));
    // The last argument demands that the file exists. Writers need false here, or they could never
    // start a new file.
    EXPECT_FALSE(TRQXmlIniWrapper::SplitSettingsPath(folder_.File("new.xml") + "\\Settings", fileName, parts, true));
    EXPECT_TRUE(TRQXmlIniWrapper::SplitSettingsPath(folder_.File("new.xml") + "\\Settings", fileName, parts, false));
    EXPECT_EQ(fileName, folder_.File("new.xml"));
}

TEST_F(IniWrapper, TypedReadsTable)
{
    TRQXmlIniWrapper wrapper;
    std::string text;
    EXPECT_TRUE(wrapper.ReadString(section_, "zoom", text, "d"));
    EXPECT_EQ(text, "150");
    // An element that is present but empty counts as found, so the default d is not used.
    EXPECT_TRUE(wrapper.ReadString(section_, "empty", text, "d"));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(wrapper.ReadString(section_, "missing", text, "d"));
    EXPECT_EQ(text, "d");
    // A missing section and a different root element behave like a missing key: false, with the
    // default in the output.
    EXPECT_FALSE(wrapper.ReadString(file_ + "\\Settings\\Nowhere", "zoom", text, "d"));
    EXPECT_FALSE(wrapper.ReadString(file_ + "\\Other\\FormManager", "zoom", text, "d"));

    struct BoolCase {
        const char* key;
        bool result;
        bool value;
    };
    // The result tells whether the key was found, not whether its text made sense: 2 is true as a
    // non-zero number, while yes is found but gives false.
    for (const BoolCase& c : {BoolCase{"two", true, true}, BoolCase{"word", true, false}, BoolCase{"missing", false, false}}) {
        // Starts as true so that each expected false must have been written by the call.
        bool value = true;
        EXPECT_EQ(wrapper.ReadBool(section_, c.key, value, false), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    int number = 0;
    EXPECT_TRUE(wrapper.ReadInteger(section_, "mixed", number, 7));  // found, but no integer
    EXPECT_EQ(number, 7);
    // Both hexadecimal prefixes are understood: 0x1F is 16 + 15 = 31 and $FF is 240 + 15 = 255.
    EXPECT_TRUE(wrapper.ReadHexInteger(section_, "hex1", number, 0));
    EXPECT_EQ(number, 31);
    EXPECT_TRUE(wrapper.ReadHexInteger(section_, "hex2", number, 0));
    EXPECT_EQ(number, 255);
    // Without a prefix the text is decimal, so 150 stays 150 and does not become 336.
    EXPECT_TRUE(wrapper.ReadHexInteger(section_, "zoom", number, 0));
    EXPECT_EQ(number, 150);
    // Unreadable text returns false here, whereas ReadInteger above returns true for it. Both
    // store the default.
    EXPECT_FALSE(wrapper.ReadHexInteger(section_, "word", number, 9));
    EXPECT_EQ(number, 9);
    double value = 0;
    // A comma is accepted as the decimal separator.
    EXPECT_TRUE(wrapper.ReadFloat(section_, "comma", value, 0));
    EXPECT_DOUBLE_EQ(value, 1.5);
    std::int64_t currency = 0;
    EXPECT_TRUE(wrapper.ReadCurrency(section_, "comma", currency, 0));
    // Currency is an integer counting ten-thousandths, so 1,5 becomes 15000. The default is in the
    // same unit and passes through unscaled.
    EXPECT_EQ(currency, 15000);
    EXPECT_FALSE(wrapper.ReadCurrency(section_, "missing", currency, 12345));
    EXPECT_EQ(currency, 12345);
}

TEST_F(IniWrapper, StructuredValuesReadAsXml)
{
    TRQXmlIniWrapper wrapper;
    std::string text;
    // A key with child elements comes back as XML text, markup included, not as its bare character
    // content.
    ASSERT_TRUE(wrapper.ReadString(file_ + "\\Settings", "Toolbars", text, ""));
    EXPECT_NE(text.find("<Toolbars>"), std::string::npos);
    EXPECT_NE(text.find("<bar name=\"main\""), std::string::npos);
}

TEST_F(IniWrapper, WritesCreateSectionsAndSave)
{
    {
        TRQXmlIniWrapper wrapper;
        // Neither New nor Deeper exists yet; the write creates the whole chain.
        EXPECT_TRUE(wrapper.WriteInteger(file_ + "\\Settings\\New\\Deeper", "count", -3));
        EXPECT_TRUE(wrapper.IsModified());
        int number = 0;
        // Sees the value before it is saved, and the trailing backslash makes no difference to the
        // section.
        EXPECT_TRUE(wrapper.ReadInteger(file_ + "\\Settings\\New\\Deeper\\", "count", number, 0));
        EXPECT_EQ(number, -3);
        // Must be stored in plain decimals, not as 1.5e-05.
        EXPECT_TRUE(wrapper.WriteFloat(section_, "tiny", 0.000015));
        // Hexadecimal values are padded to eight digits, giving 0x00FF0000.
        EXPECT_TRUE(wrapper.WriteHexInteger(section_, "color", 0xFF0000));
        // 123456 ten-thousandths are written as 12.3456, the reverse of the scaling on reading.
        EXPECT_TRUE(wrapper.WriteCurrency(section_, "money", 123456));
        EXPECT_TRUE(wrapper.WriteBool(section_, "flag", true));
    }  // destruction saves
    // Read after the block has closed, because the wrapper writes the file in its destructor.
    std::string saved = CScratchFolder::Read(file_);
    EXPECT_NE(saved.find("<count>-3</count>"), std::string::npos);
    EXPECT_NE(saved.find("<tiny>0.000015</tiny>"), std::string::npos);
    EXPECT_NE(saved.find("<color>0x00FF0000</color>"), std::string::npos);
    EXPECT_NE(saved.find("<money>12.3456</money>"), std::string::npos);
    EXPECT_NE(saved.find("<flag>1</flag>"), std::string::npos);
    // A key that was not written must survive the save.
    EXPECT_NE(saved.find("<zoom>150</zoom>"), std::string::npos);
}

TEST_F(IniWrapper, WriteReplacesChildrenAndStoresMarkupAsText)
{
    TRQXmlIniWrapper wrapper;
    std::string text;
    // A plain number replaces the element's children.
    ASSERT_TRUE(wrapper.WriteString(file_ + "\\Settings", "Toolbars", "5"));
    ASSERT_TRUE(wrapper.ReadString(file_ + "\\Settings", "Toolbars", text, ""));
    EXPECT_EQ(text, "5");
    // XML whose root bears the key's name replaces the content.
    ASSERT_TRUE(wrapper.WriteString(file_ + "\\Settings", "Toolbars", "<Toolbars><a>1</a><b/></Toolbars>"));
    ASSERT_TRUE(wrapper.ReadString(file_ + "\\Settings\\Toolbars", "a", text, ""));
    EXPECT_EQ(text, "1");
    // Markup that is no structured value of this key stays text, and the key keeps its name.
    for (const char* value : {"<b>x</b>", "<b><i>x</i></b>", "a < b", "<unclosed>"}) {
        // The values in this loop either have another root name than note or are not well-formed,
        // so they come back exactly as given.
        ASSERT_TRUE(wrapper.WriteString(section_, "note", value)) << value;
        ASSERT_TRUE(wrapper.ReadString(section_, "note", text, "")) << value;
        EXPECT_EQ(text, value);
    }
    ASSERT_TRUE(wrapper.SaveFile());
    TRQXmlIniWrapper reread;
    // The loop's last value returns from disk unchanged, so its angle brackets were escaped when
    // saved and did not damage the document.
    ASSERT_TRUE(reread.ReadString(section_, "note", text, ""));
    EXPECT_EQ(text, "<unclosed>");
}

TEST_F(IniWrapper, SameValueLeavesNodeButCountsAsModified)
{
    TRQXmlIniWrapper wrapper;
    // Writes 150 over a stored 150. The modified flag is set all the same, and a successful save
    // clears it.
    ASSERT_TRUE(wrapper.WriteString(section_, "zoom", "150"));
    EXPECT_TRUE(wrapper.IsModified());
    ASSERT_TRUE(wrapper.SaveFile());
    EXPECT_FALSE(wrapper.IsModified());
}

TEST_F(IniWrapper, NewFileIsCreatedAtSave)
{
    std::string newFile = folder_.File("fresh.xml");
    TRQXmlIniWrapper wrapper;
    std::string text;
    // A read from a file that doesn't exist gives the default and must not stop the write that
    // follows from creating it.
    EXPECT_FALSE(wrapper.ReadString(newFile + "\\Settings", "key", text, "d"));
    ASSERT_TRUE(wrapper.WriteString(newFile + "\\Settings\\Sec", "key", "v"));
    ASSERT_TRUE(wrapper.CloseFile());
    // Position 0 means that the file starts with the root element, with no XML declaration before
    // it.
    EXPECT_EQ(CScratchFolder::Read(newFile).find("<Settings>"), 0u);
    TRQXmlIniWrapper other;
    ASSERT_TRUE(other.ReadString(newFile + "\\Settings\\Sec", "key", text, ""));
    EXPECT_EQ(text, "v");
}

TEST_F(IniWrapper, DamagedFileIsNeverOverwritten)
{
    // The closing root tag is missing, so the text can't be parsed.
    std::string damaged = folder_.Write("damaged.xml", "<Settings><a>1</a>");
    TRQXmlIniWrapper wrapper;
    std::string text;
    EXPECT_FALSE(wrapper.ReadString(damaged + "\\Settings", "a", text, "d"));
    // Refusing the write is what protects the user's data: accepting it would mean starting an
    // empty document and saving that over the old text.
    EXPECT_FALSE(wrapper.WriteString(damaged + "\\Settings", "a", "2"));
    // Closing succeeds because the refused write left nothing to save.
    EXPECT_TRUE(wrapper.CloseFile());
    EXPECT_EQ(CScratchFolder::Read(damaged), "<Settings><a>1</a>");
}

// A write the held document has no place for (another root element) is
// refused alone: what other writers changed stays and is saved.
TEST_F(IniWrapper, WrongRootIsRefusedAndKeepsUnsavedChanges)
{
    TRQXmlIniWrapper wrapper;
    // This unsaved change is what the refused writes below must not lose.
    ASSERT_TRUE(wrapper.WriteString(section_, "zoom", "200"));
    EXPECT_FALSE(wrapper.WriteString(file_ + "\\Other", "zoom", "1"));
    // A path that names no element is refused in the same way as a foreign root.
    EXPECT_FALSE(wrapper.WriteString(file_ + "\\", "zoom", "1"));
    EXPECT_EQ(wrapper.GetFileName(), file_);
    EXPECT_TRUE(wrapper.IsModified());
    std::string text;
    ASSERT_TRUE(wrapper.ReadString(section_, "zoom", text, ""));
    EXPECT_EQ(text, "200");
    ASSERT_TRUE(wrapper.SaveFile());
    TRQXmlIniWrapper reader;
    ASSERT_TRUE(reader.ReadString(section_, "zoom", text, ""));
    EXPECT_EQ(text, "200");
    // The refused root must not have reached the file either.
    EXPECT_EQ(CScratchFolder::Read(file_).find("<Other>"), std::string::npos);
}

TEST_F(IniWrapper, PlacementAndToolbarKeys)
{
    TRQXmlIniWrapper wrapper;
    TRQSizeInfo placement{100, 50, 800, 600, true};
    // The key serves as a prefix for the fields, so the width is stored under DialogWidth.
    ASSERT_TRUE(wrapper.WriteSizeInfo(section_, "Dialog", placement));
    TRQSizeInfo read;
    EXPECT_TRUE(wrapper.ReadSizeInfo(section_, "Dialog", read, TRQSizeInfo{}));
    EXPECT_EQ(read, placement);
    int width = 0;
    EXPECT_TRUE(wrapper.ReadInteger(section_, "DialogWidth", width, 0));
    EXPECT_EQ(width, 800);

    TRQToolbarSizeInfo bar(11, 22, 300, 40, 2, 5, 1, true);
    // With an empty prefix the fields keep their bare names, such as FloatHeight.
    ASSERT_TRUE(wrapper.WriteToolbarSizeInfo(section_, "", bar));
    TRQToolbarSizeInfo readBar;
    EXPECT_TRUE(wrapper.ReadToolbarSizeInfo(section_, "", readBar, TRQToolbarSizeInfo{}));
    EXPECT_EQ(readBar, bar);
    int height = 0;
    EXPECT_TRUE(wrapper.ReadInteger(section_, "FloatHeight", height, 0));
    EXPECT_EQ(height, 40);

    // A partly stored placement is read as far as it goes, then fitted.
    TRQSizeInfo partial;
    // Nothing is stored under this prefix, so the result is false and the default is used. It is
    // fitted like a stored placement: left goes from -9000 to 0 and width from 10 to 136.
    EXPECT_FALSE(wrapper.ReadSizeInfo(section_, "Nothing", partial, TRQSizeInfo{-9000, 0, 10, 10, false}));
    EXPECT_EQ(partial.Left, 0);
    EXPECT_EQ(partial.Width, 136);

    // Values near 2^31 in the file are clamped before any arithmetic on them.
    for (const char* key : {"HugeLeft", "HugeTop", "HugeWidth", "HugeHeight"})
        ASSERT_TRUE(wrapper.WriteInteger(section_, key, 2147483600));
    ASSERT_TRUE(wrapper.WriteBool(section_, "HugeMaximized", false));
    TRQSizeInfo huge;
    // Left and width are both 2147483600, whose sum would overflow a 32-bit integer if it were
    // formed before clamping.
    EXPECT_TRUE(wrapper.ReadSizeInfo(section_, "Huge", huge, TRQSizeInfo{}));
    EXPECT_LT(huge.Left, kMaxPlacement);
    EXPECT_LT(huge.Width, kMaxPlacement);
    EXPECT_GT(huge.Width, 0);
}

TEST_F(IniWrapper, FileNameLetterCase)
{
    // The two names differ only in letter case, so this test needs a file system that tells them
    // apart.
    std::string upper = folder_.Write("CASE.xml", "<Settings><k>upper</k></Settings>");
    folder_.Write("case.xml", "<Settings><k>lower</k></Settings>");
    TRQXmlIniWrapper wrapper;
    std::string text;
    ASSERT_TRUE(wrapper.ReadString(upper + "\\Settings", "k", text, ""));
    EXPECT_EQ(text, "upper");
    ASSERT_TRUE(wrapper.ReadString(folder_.File("case.xml") + "\\Settings", "k", text, ""));
    EXPECT_EQ(text, "lower");  // a read reloads
    ASSERT_TRUE(wrapper.WriteString(upper + "\\Settings", "w", "1"));  // a write does not
    // The write matched the held document of case.xml although the case differs, and took over the
    // new spelling. The next read therefore finds its own file name, does not reload, and still
    // returns lower.
    EXPECT_EQ(wrapper.GetFileName(), upper);
    ASSERT_TRUE(wrapper.ReadString(upper + "\\Settings", "k", text, ""));
    EXPECT_EQ(text, "lower");
}

TEST_F(IniWrapper, HooksReplaceTheFile)
{
    std::string memory = "<Settings><MainForm><Width>640</Width></MainForm></Settings>";
    int loads = 0;
    int saves = 0;
    // The first hook saves and the second loads. Both report success through the flag, and the
    // text lives in a local string instead of a file.
    SetIniWrapperHooks(
        [&](TRQIniWrapper*, const std::string&, bool& ok, const std::string& text) {
            memory = text;
            ++saves;
            ok = true;
        },
        [&](TRQIniWrapper*, const std::string&, bool& ok, std::string& text) {
            text = memory;
            ++loads;
            ok = true;
        });
    std::string path = folder_.File("QuentarLite-never-written.xml") + "\\Settings\\MainForm";
    TRQIniWrapperPtr wrapper = GetIniWrapper(rqiwXml);
    ASSERT_TRUE(wrapper.Get());
    int width = 0;
    EXPECT_TRUE(wrapper->ReadInteger(path, "Width", width, 0));
    EXPECT_EQ(width, 640);
    EXPECT_TRUE(wrapper->WriteInteger(path, "Width", 800));
    EXPECT_TRUE(wrapper->ReadInteger(path, "Width", width, 0));
    // Two reads and a write shared one load, because the document stays in memory between calls.
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(SaveIniWrapper());
    EXPECT_EQ(saves, 1);
    EXPECT_NE(memory.find("<Width>800</Width>"), std::string::npos);
    // A non-zero result means that the file doesn't exist: the hooks replaced disk access
    // completely.
    EXPECT_NE(access(folder_.File("QuentarLite-never-written.xml").c_str(), F_OK), 0);

    // Releasing the last owner closes the document; a new wrapper loads again.
    wrapper.Release();
    // The first call gives up the shared owner and reports true. The second finds none left and
    // reports false.
    EXPECT_TRUE(ReleaseIniWrapper());
    EXPECT_FALSE(ReleaseIniWrapper());
    // A new wrapper has to load again, and it gets the 800 that the save hook stored.
    EXPECT_TRUE(GetIniWrapper(rqiwXml)->ReadInteger(path, "Width", width, 0));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(loads, 2);
    // A type with no wrapper behind it gives an empty pointer, so callers have to test the result
    // before using it.
    EXPECT_FALSE(GetIniWrapper(static_cast<TRQIniWrapperType>(1)).Get());
}

TEST_F(IniWrapper, ChildSpecifiersAsPathComponents)
{
    std::string file = folder_.Write("spec.xml",
                                     "<Settings><Sec><Attribute name=\"mode\">fast</Attribute>"
                                     "<item name=\"a/b\"><v>1</v></item><item name=\"c\"><v>2</v></item></Sec></Settings>");
    TRQXmlIniWrapper wrapper;
    std::string text;
    // The element name plus an attribute selects one child, here as the key and below as a
    // section. Without the attribute the two item elements could not be told apart.
    ASSERT_TRUE(wrapper.ReadString(file + "\\Settings\\Sec", "Attribute name=\"mode\"", text, ""));
    EXPECT_EQ(text, "fast");
    ASSERT_TRUE(wrapper.ReadString(file + "\\Settings\\Sec\\item name=\"c\"", "v", text, ""));
    EXPECT_EQ(text, "2");
    // The slash inside the quotes belongs to the attribute value and must not split the path.
    ASSERT_TRUE(wrapper.ReadString(file + "\\Settings\\Sec\\item name=\"a/b\"", "v", text, ""));
    EXPECT_EQ(text, "1");
    // The same text has to find the existing element on writing, so that its content changes and
    // its attribute stays.
    ASSERT_TRUE(wrapper.WriteString(file + "\\Settings\\Sec", "Attribute name=\"mode\"", "slow"));
    ASSERT_TRUE(wrapper.SaveFile());
    EXPECT_NE(CScratchFolder::Read(file).find("<Attribute name=\"mode\">slow</Attribute>"), std::string::npos);
}

TEST(IniWrapperNoWrapper, SaveWithoutWrapperFails)
{
    // Clears a shared wrapper that may be left from elsewhere. The result is ignored because there
    // may be none.
    ReleaseIniWrapper();
    EXPECT_FALSE(SaveIniWrapper());
}

}  // namespace
