/*
 * Checks the life of a dialog's form: created, shown and freed by Execute or SetVisible, with busy
 * events, errors and placement settings around it. TestDialog replaces the modal loop with a
 * script and logs its steps, while DialogRecorder logs what the dialog reports to its owner.
 * TestToolDialog and RealDialog keep the inherited showing, so their tests open real Qt windows.
 * Each derived dialog calls InitializeDefaults in its constructor and FreeForm in its destructor,
 * while its own overrides are still in force.
 */
#include "documents/qt/RQCustomDialog.h"

#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// Keeps settings in memory.
class MemorySaver : public TRQCustomSettingSaver {
public:
    // Keyed by section and key joined with a slash, such as "ImageDialog/DialogLeft".
    std::map<std::string, std::string> values;
    // A missing entry gives the default value and the answer false, so a caller can tell it from a
    // stored value that equals the default.
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        const auto it = values.find(section + "/" + key);
        value = it == values.end() ? defaultValue : it->second;
        return it != values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        values[section + "/" + key] = value;
        return true;
    }
};

// A modal dialog without a window: ShowModal logs the step, runs duringShow as if the user were at
// work, and returns showResult at once. A virtual call from the base constructor would not reach
// GetDefaultSizeInfo below, hence the call in this constructor.
class TestDialog : public TRQCustomModalDialog {
public:
    std::vector<std::string> events;
    bool createAnswer = true;
    bool createThrows = false;
    int showResult = QDialog::Accepted;
    std::function<void(TestDialog&)> duringShow;
    TRQCustomForm* created = nullptr;

    TestDialog() { InitializeDefaults(); }
    ~TestDialog() override { FreeForm(); }

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override { info = TRQSizeInfo(100, 100, 640, 480, false); }
    // The form is handed over before the throw or the false answer, so both failures leave a form
    // behind that Execute has to free.
    bool CreateForm() override
    {
        events.push_back("create");
        created = new TRQCustomForm();
        SetForm(created);
        if (createThrows)
            throw std::runtime_error("no form");
        return createAnswer;
    }
    int ShowModal() override
    {
        events.push_back("show");
        if (duringShow)
            duringShow(*this);
        return showResult;
    }
};

struct DialogRecorder {
    std::vector<std::string> events;
    std::vector<TRQError> errors;
    // The dialog's callbacks hold a pointer to this recorder, so it has to live as long as the
    // dialog can still report.
    void Bind(TestDialog& d)
    {
        d.SetOnBusyStart([this](TRQCustomDialog*) { events.push_back("busy start"); });
        d.SetOnBusyEnd([this](TRQCustomDialog*) { events.push_back("busy end"); });
        d.OnError = [this](TRQCustomDialog*, const TRQError& e) { errors.push_back(e); };
    }
};

TEST(CustomDialog, ExecuteRunsBusyCreateShowAndFrees)
{
    qttest::EnsureQtApplication();
    TestDialog d;
    DialogRecorder r;
    r.Bind(d);
    d.duringShow = [&](TestDialog& self) {
        // Nested busy periods of the form report only at the outermost level.
        self.GetForm()->BusyStart();
        self.GetForm()->BusyStart();
        self.GetForm()->BusyEnd();
        self.GetForm()->BusyEnd();
        // A re-entrant Execute answers false and leaves the open form alone.
        EXPECT_FALSE(self.Execute());
        EXPECT_NE(self.GetForm(), nullptr);
    };
    EXPECT_TRUE(d.Execute());
    // The first pair comes from creating the form, the second from the four nested calls during
    // the show. The refused inner Execute adds none.
    EXPECT_EQ(r.events, (std::vector<std::string>{"busy start", "busy end", "busy start", "busy end"}));
    EXPECT_EQ(d.GetForm(), nullptr);
    d.showResult = QDialog::Rejected;
    d.duringShow = nullptr;
    EXPECT_FALSE(d.Execute());
}

// Creation fails first by answering false and then by throwing. In both cases "show" is missing
// from the log, the busy period is closed or the error reported, and no form stays.
TEST(CustomDialog, FailedCreationShowsNothingAndFreesTheForm)
{
    qttest::EnsureQtApplication();
    TestDialog d;
    DialogRecorder r;
    r.Bind(d);
    d.createAnswer = false;
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.events, std::vector<std::string>{"create"});
    EXPECT_EQ(r.events, (std::vector<std::string>{"busy start", "busy end"}));
    EXPECT_EQ(d.GetForm(), nullptr);

    d.createAnswer = true;
    d.createThrows = true;
    d.events.clear();
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.events, std::vector<std::string>{"create"});
    EXPECT_EQ(d.GetForm(), nullptr);
    // The recorder was bound through both halves, so a count of one also shows that the plain
    // false answer reported no error.
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].ErrorMessage.Type, 3);
    EXPECT_TRUE(r.errors[0].ErrorMessage.Silent);
    EXPECT_EQ(r.errors[0].ErrorMessage.Function, "Execute");
}

TEST(CustomDialog, PlacementRoundTripAndEmptySettingsPath)
{
    qttest::EnsureQtApplication();
    // The three dialogs below work on this one saver; the raw pointer just gives the test a look
    // at its map.
    auto* memory = new MemorySaver();
    TRQSettingSaverPtr saver(memory);
    TestDialog d;
    d.SetSettingSaver(saver);
    EXPECT_FALSE(d.SaveSettings());  // no settings path: nothing touched
    EXPECT_FALSE(d.LoadSettings());
    EXPECT_TRUE(memory->values.empty());

    d.SettingsPath = "ImageDialog";
    d.AssignSizeInfo(TRQSizeInfo(11, 22, 333, 444, true));
    EXPECT_TRUE(d.SaveSettings());
    EXPECT_EQ(memory->values.count("ImageDialog/DialogLeft"), 1u);
    EXPECT_EQ(memory->values.count("ImageDialog/DialogMaximized"), 1u);

    TestDialog other;
    other.SetSettingSaver(saver);
    other.SettingsPath = "ImageDialog";
    EXPECT_TRUE(other.LoadSettings());
    EXPECT_EQ(other.GetSizeInfo(), TRQSizeInfo(11, 22, 333, 444, true));

    TestDialog fixed;
    fixed.SetSettingSaver(saver);
    fixed.SettingsPath = "ImageDialog";
    // With the size not restored, the position 11, 22 still comes from the settings, while 640 by
    // 480 and the normal state come from the defaults.
    fixed.RestoreSize = false;
    EXPECT_TRUE(fixed.LoadSettings());
    EXPECT_EQ(fixed.GetSizeInfo(), TRQSizeInfo(11, 22, 640, 480, false));
}

// Creates a real tool form and leaves its showing and closing to the base class.
class TestToolDialog : public TRQCustomToolDialog {
public:
    TestToolDialog() { InitializeDefaults(); }
    ~TestToolDialog() override { FreeForm(); }

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override { info = TRQSizeInfo(50, 50, 200, 150, false); }
    bool CreateForm() override
    {
        SetForm(new TRQCustomToolForm());
        return true;
    }
};

TEST(CustomDialog, ToolWindowVisibilityAndUserClose)
{
    qttest::EnsureQtApplication();
    TestToolDialog tool;
    std::vector<bool> changes;
    tool.OnVisibilityChanged = [&](TRQCustomToolDialog*, bool byUser) { changes.push_back(byUser); };
    tool.SetVisible(true);
    ASSERT_NE(tool.GetForm(), nullptr);
    EXPECT_TRUE(tool.GetForm()->isVisible());
    EXPECT_TRUE(tool.GetForm()->windowFlags() & Qt::WindowStaysOnTopHint);
    tool.SetVisible(false);
    EXPECT_EQ(tool.GetForm(), nullptr);
    tool.SetVisible(true);
    tool.GetForm()->close();  // the window's own close button
    // Lets the events left by the close be handled before the form is expected to be gone.
    QApplication::processEvents();
    EXPECT_FALSE(tool.GetVisible());
    EXPECT_EQ(tool.GetForm(), nullptr);
    // Show, hide and show by the program report false; the window's own close reports true.
    EXPECT_EQ(changes, (std::vector<bool>{false, false, false, true}));
}

}  // namespace

namespace {

// Does not override ShowModal, so Execute opens the real modal dialog and needs a driver to end
// it.
class RealDialog : public TRQCustomModalDialog {
public:
    RealDialog() { InitializeDefaults(); }
    ~RealDialog() override { FreeForm(); }

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override { info = TRQSizeInfo(30, 30, 300, 200, false); }
    bool CreateForm() override
    {
        SetForm(new TRQCustomForm());
        return true;
    }
};

TEST(CustomDialog, ShowsItsFormInAModalDialogOnlyDuringExecute)
{
    qttest::EnsureQtApplication();
    RealDialog d;
    bool sawForm = false;
    {
        qttest::ModalDialogDriver driver([&](QWidget* modal) {
            // Looked at from inside the modal loop, because the form is gone once Execute returns.
            // The last part tells that the form sits inside the dialog and is no window of its
            // own.
            sawForm = d.GetForm() && d.GetForm()->isVisible() && d.GetForm()->window() == modal;
            static_cast<QDialog*>(modal)->accept();
        });
        EXPECT_TRUE(d.Execute());
    }
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(d.GetForm(), nullptr);
    {
        // Abort closes the dialog from within its own loop, and Execute then answers false. Each
        // driver has a block of its own, so it serves one Execute.
        qttest::ModalDialogDriver driver([&](QWidget*) { EXPECT_TRUE(d.Abort()); });
        EXPECT_FALSE(d.Execute());
    }
}

}  // namespace
