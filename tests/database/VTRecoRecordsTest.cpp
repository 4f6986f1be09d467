/*
 * Checks three records that keep their values as text in an XML tree: a reconstruction task, the
 * program embedded in it, and a server entry. Values are written through the typed setters and
 * looked at in the tree, or planted in the tree and read through the getters, so both directions
 * are covered separately. The recurring theme is the Guid, which exists once in the object and
 * once as a child node, and the tests fix when the two agree and when they may differ.
 */
#include <gtest/gtest.h>

#include "database/VTRecoProgram.h"
#include "database/VTRecoTask.h"
#include "database/VTZuzaZerazu.h"

namespace {

// Keeps the order of the children, so comparing the result also checks the position at which a
// node was added.
std::vector<std::string> ChildNames(const tXmlTreeNodePtr& node)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        names.push_back(node->GetChildAt(i)->GetName());
    }
    return names;
}

// Reads the stored text itself and not through a typed getter, which shows how a number was
// written and not only that it reads back.
std::string Text(const tXmlTreeNodePtr& node, const char* name) { return node->GetChild(name)->GetValue(); }

}  // namespace

TEST(VTRecoTask, NewTaskIsTheRootWithItsGuid)
{
    CVTRecoTask task;
    const std::string guid = task.GetGuid().GetString();
    // 32 hexadecimal digits and 4 hyphens; the loop below admits lower case only.
    ASSERT_EQ(guid.size(), 36u);
    for (char c : guid) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << guid;
    }
    EXPECT_EQ(task.GetXmlNode()->GetXml(), "<VTRecoTask>\n  <Guid>" + guid + "</Guid>\n</VTRecoTask>");

    // Reading a missing value leaves it behind, empty.
    task.GetXmlNode()->SetModifiedDeep(false);
    EXPECT_EQ(task.GetPriority(), 0);
    EXPECT_EQ(ChildNames(task.GetXmlNode()), (std::vector<std::string>{"Guid", "Priority"}));
    EXPECT_TRUE(task.GetXmlNode()->IsModified());
}

TEST(VTRecoTask, NumbersAreWrittenWithoutLossAndReadLeniently)
{
    struct Row {
        int progress;
        const char* text;
    };
    // The two values in the millions would suffer from a six-digit floating-point format: 1234567
    // would turn into 1.23457e+06 and read back as 1234570.
    const Row rows[] = {{75, "75"}, {1000000, "1000000"}, {1234567, "1234567"}, {-3, "-3"}};
    for (const Row& row : rows) {
        CVTRecoTask task;
        task.SetProgress(row.progress);
        EXPECT_EQ(Text(task.GetXmlNode(), "Progress"), row.text);
        EXPECT_EQ(task.GetProgress(), row.progress);
    }
    // Texts of older writers: the exponent form of six digits, and leading numbers.
    struct ReadRow {
        const char* text;
        int progress;
    };
    const ReadRow reads[] = {{"1e+06", 1000000}, {"1.23457e+06", 1234570}, {" 42abc", 42}, {"abc", 0}, {"", 0}};
    for (const ReadRow& row : reads) {
        CVTRecoTask task;
        task.GetXmlNode()->GetOrAddChild("Progress")->SetText(row.text);
        EXPECT_EQ(task.GetProgress(), row.progress) << row.text;
    }

    CVTRecoTask task;
    task.SetWorkEstimate(0.1);
    EXPECT_EQ(Text(task.GetXmlNode(), "WorkEstimate"), "0.1");
    // Unlike Progress, this value is written with six significant digits, so 12345678 is stored as
    // 1.23457e+07 and comes back as 12345700.
    task.SetWorkEstimate(12345678.0);
    EXPECT_EQ(Text(task.GetXmlNode(), "WorkEstimate"), "1.23457e+07");
    EXPECT_DOUBLE_EQ(task.GetWorkEstimate(), 12345700.0);
    task.GetXmlNode()->GetOrAddChild("ErrorCode")->SetText("  -12 trailing");
    EXPECT_EQ(task.GetErrorCode(), -12);
}

TEST(VTRecoTask, UnchangedTextIsNotModifiedAndChildrenAreDropped)
{
    CVTRecoTask task;
    task.SetOwner("WS-1");
    task.GetXmlNode()->SetModifiedDeep(false);
    task.SetOwner("WS-1");
    EXPECT_FALSE(task.GetXmlNode()->GetChild("Owner")->IsModified());
    // Setting the same text again still has an effect here: the planted child has to go, although
    // an unchanged text alone does not mark the node as modified.
    task.GetXmlNode()->GetChild("Owner")->AddChildWithValue("inner", "x");
    task.SetOwner("WS-1");
    EXPECT_EQ(task.GetXmlNode()->GetChild("Owner")->GetChildCount(), 0u);
    EXPECT_EQ(task.GetOwner(), "WS-1");
}

TEST(VTRecoTask, XmlGuidChangesTheTextOnly)
{
    CVTRecoTask task;
    const std::string own = task.GetGuid().GetString();
    CGuid other;
    // Only the Guid node is rewritten. The object keeps its own identity, so GetXmlGuid and
    // GetGuid differ from here on.
    task.SetXmlGuid(other);
    EXPECT_EQ(task.GetXmlGuid(), other.GetString());
    EXPECT_EQ(task.GetGuid().GetString(), own);
}

TEST(VTRecoTask, ProgramIsEmbeddedAsACopyAndComesBackUnderANewGuid)
{
    CVTRecoTask task;
    // A null program still creates the parameters node but leaves it without children, and reading
    // the program then gives null.
    task.SetVTRecoProgram(TVTRecoProgramPtr());
    EXPECT_EQ(task.GetXmlNode()->GetChild("VTRecoTaskParameters")->GetChildCount(), 0u);
    EXPECT_FALSE(task.GetVTRecoProgram().Get());

    TVTRecoProgramPtr program(new CVTRecoProgram());
    program->SetName("Standard");
    ASSERT_TRUE(program->SetSettings("<Settings><Method>ART</Method><Iterations level=\"2\">4</Iterations></Settings>"));
    task.SetVTRecoProgram(program);
    // Renaming after the hand-over shows that the task holds a copy: the name read back below is
    // still "Standard".
    program->SetName("changed afterwards");

    TVTRecoProgramPtr back = task.GetVTRecoProgram();
    ASSERT_TRUE(back.Get());
    EXPECT_EQ(back->GetName(), "Standard");
    // The settings are written out anew from the tree, so they return indented by two spaces, with
    // the attribute kept.
    EXPECT_EQ(back->GetSettings(),
              "<Settings>\n  <Method>ART</Method>\n  <Iterations level=\"2\">4</Iterations>\n</Settings>");
    const std::string embeddedGuid =
        task.GetXmlNode()->GetChild("VTRecoTaskParameters")->GetChild("VTRecoProgram")->GetChild("Guid")->GetValue();
    EXPECT_EQ(embeddedGuid, program->GetGuid().GetString());
    // Three identities are in play: the embedded node keeps that of the source program, while the
    // program handed back gets a new one and carries it in its own Guid node too.
    EXPECT_NE(back->GetGuid().GetString(), embeddedGuid);
    EXPECT_EQ(back->GetXmlNode()->GetChild("Guid")->GetValue(), back->GetGuid().GetString());

    task.SetVTRecoProgram(TVTRecoProgramPtr());
    EXPECT_FALSE(task.GetVTRecoProgram().Get());
}

TEST(VTRecoProgram, LoadFromXmlTakesOrWritesTheGuid)
{
    CVTRecoProgram program;
    // With true as the second argument the Guid text is adopted as it stands, without a check of
    // its form.
    ASSERT_TRUE(program.LoadFromXml("<VTRecoProgram><Guid>not-a-guid</Guid><Name>A</Name></VTRecoProgram>", true));
    EXPECT_EQ(program.GetGuid().GetString(), "not-a-guid");
    EXPECT_EQ(program.GetName(), "A");

    CVTRecoProgram second;
    const std::string own = second.GetGuid().GetString();
    // An empty Guid gives nothing to adopt, so the object keeps its own and fills the node with
    // it.
    ASSERT_TRUE(second.LoadFromXml("<VTRecoProgram><Guid></Guid><Name>B</Name></VTRecoProgram>", true));
    EXPECT_EQ(second.GetGuid().GetString(), own);
    EXPECT_EQ(second.GetXmlNode()->GetChild("Guid")->GetValue(), own);
    // With false the text in the document is ignored and overwritten by the object's own Guid.
    ASSERT_TRUE(second.LoadFromXml("<VTRecoProgram><Guid>kept-out</Guid></VTRecoProgram>", false));
    EXPECT_EQ(second.GetXmlNode()->GetChild("Guid")->GetValue(), own);
}

TEST(VTRecoProgram, AFailedParseLeavesTheRecordAsItWas)
{
    CVTRecoProgram program;
    program.SetName("Kept");
    ASSERT_TRUE(program.SetSettings("<Settings><SID>500</SID></Settings>"));
    // The whole XML is remembered, so a parse that failed halfway and left even one node behind
    // would show.
    const std::string before = program.GetXmlNode()->GetXml();
    EXPECT_FALSE(program.LoadFromXml("<VTRecoProgram><Name>half", true));
    EXPECT_FALSE(program.SetSettings("<Settings><SID>"));
    EXPECT_EQ(program.GetXmlNode()->GetXml(), before);
    EXPECT_EQ(program.GetName(), "Kept");

    // A document with another root renames the child; the next read appends a new one.
    ASSERT_TRUE(program.SetSettings("<Other/>"));
    EXPECT_EQ(program.GetSettings(), "<Settings/>");
}

TEST(VTRecoProgram, ExternalEntitiesAreNotLoaded)
{
    CVTRecoProgram program;
    // If the entity were resolved, the name would take in the text of a local file, where "root"
    // is expected to occur. The result of the load is not checked, because rejecting the document
    // is as good as leaving the entity out.
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE VTRecoProgram [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                            "<VTRecoProgram><Name>&x;</Name></VTRecoProgram>";
    program.LoadFromXml(xml, false);
    EXPECT_EQ(program.GetName().find("root"), std::string::npos);
}

TEST(VTZuzaZerazu, ValuesRoundTrip)
{
    CVTZuzaZerazu server;
    server.SetName("Server A");
    server.SetIp("10.0.0.5");
    server.SetPort(5001);
    server.SetSpeed(7);
    server.SetErrorCode(-2);
    EXPECT_EQ(server.GetName(), "Server A");
    EXPECT_EQ(server.GetIp(), "10.0.0.5");
    EXPECT_EQ(server.GetPort(), 5001);
    EXPECT_EQ(server.GetSpeed(), 7);
    EXPECT_EQ(server.GetErrorCode(), -2);
    EXPECT_EQ(server.GetPIDBVersion(), "");
    // Guid stands first because the record is created with it, ahead of anything the setters add.
    EXPECT_EQ(ChildNames(server.GetXmlNode()).front(), "Guid");
}
