#pragma once
// The windows of the imports over Qt Widgets: the quick import's progress
// window, messages and report window, the choice among the patients of an
// import with patient data, and the file manager's message boxes.

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QIcon>

#include "exchange/FileManager.h"
#include "exchange/FileResourceTree.h"
#include "exchange/QuickImporter.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// The "Quick Import" report: a label and a read-only list per non-empty
// list, and OK.
class TFormQuickImportReport : public QDialog {
    Q_OBJECT
public:
    explicit TFormQuickImportReport(const std::vector<TRQQuickImportReportList>& lists, QWidget* parent = nullptr);
    std::vector<QLabel*> Labels;
    std::vector<QPlainTextEdit*> Memos;
    QPushButton* ButtonOK = nullptr;
};

class TRQQtQuickImportUi : public IRQQuickImportUi {
public:
    std::unique_ptr<IRQQuickImportProgress> CreateProgress() override;
    int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowReport(const std::vector<TRQQuickImportReportList>& lists) override;
};

// A quick importer that shows its windows over Qt.
std::unique_ptr<TRQQuickImporter> CreateQtQuickImporter();

// The choice among the patients named by the chosen files.
class TFormImportPatientList : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportPatientList(QWidget* parent = nullptr);
    void SetDictionaryName(const std::string& name) { DictionaryName = name; }
    bool AddPatient(int imageCount, const TPatientPtr& patient);
    // The GUID text of the selected row's patient; "" without a selection.
    std::string GetSelectedPatientGuid() const;
    void ButtonOKClick();
    void FormResize();

    QLabel* LabelPrompt = nullptr;
    QTreeWidget* ListView = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string DictionaryName;
    std::vector<TPatientPtr> Rows;
};

class TRQQtImportPatientChoice : public IRQImportPatientChoice {
public:
    std::string Choose(const std::vector<std::pair<int, TPatientPtr>>& rows, const std::string& dictionaryName) override;
};

class TRQQtFileManagerMessages : public IRQFileManagerMessages {
public:
    int ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
};

// ---- The browsing tree's adapters ----
class QComboBox;
class QFileIconProvider;
class TRQFileResourceHandler;
class TRQLinuxFileResourcePlatform;

// Gives the Linux back end its type names (the MIME database's comment; none
// for content it does not know, so the tree builds "DCM File") and the
// icon provider's pictures, added to the small and large picture lists.
class TRQQtFileResourceIcons {
public:
    TRQQtFileResourceIcons();
    ~TRQQtFileResourceIcons();
    void Bind(TRQLinuxFileResourcePlatform& platform);
    // 16 fixed pictures first (0, 1 sort marks; 2..15 the places), then the
    // file pictures in the order they were added.
    std::vector<QIcon> Small;

private:
    std::unique_ptr<QFileIconProvider> Provider;
};

// Fills the location box (owner-drawn rows with their indent) and the list
// (columns of the set, one item per listed resource).
class TRQQtFileResourceView {
public:
    TRQQtFileResourceView(TRQFileResourceHandler& handler, TRQQtFileResourceIcons& icons, QComboBox* locations,
                          QTreeWidget* list);
    // Rebuilds both from the handler (the dialog's refresh).
    void Refresh();
    TRQFileColumnSet GetColumnSet() const { return Columns; }

private:
    TRQFileResourceHandler& Handler;
    TRQQtFileResourceIcons& Icons;
    QComboBox* Locations;
    QTreeWidget* List;
    TRQFileColumnSet Columns = fcsFiles;
};
