// The implant library dialog on screen: its window TOVGImplantDialogForm (a
// tree of groups that open on demand, the outline preview, the custom implant
// edits and buttons) over the plain form model, and TQtOVGImplantDialog, the
// component the container creates: the library events (IRQImplantDialog), the
// form manager's request (IRQImplantDialogForm) and the component's settings.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "overlay/ImplantDialog.h"
#include "shell/FormDialogPorts.h"
#include "shell/ShellPorts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;

// Case-insensitive comparison in the user's locale (QCollator); ASCII
// folding where the collator cannot ignore letter case.
TOVGCompareText LocaleCompareTextIgnoringCase();

class TOVGImplantDialogForm : public TRQCustomForm {
public:
    explicit TOVGImplantDialogForm(QWidget* parent = nullptr);
    ~TOVGImplantDialogForm() override;

    TOVGImplantDialogFormModel& Model();
    // OK confirmed (the window is to be hidden and the run to end as OK
    // about 100 ms later) and Cancel; set by the dialog that shows the form.
    std::function<void()> OnCloseOk;
    std::function<void()> OnCancel;

    // Mirrors the model into the widgets.
    void Refresh();

    // The widgets, for the tests that drive them.
    QTreeWidget* Tree() const { return TreeView; }
    QLineEdit* EditName() const { return NameEdit; }
    QLineEdit* EditWidth() const { return WidthEdit; }
    QLineEdit* EditHeight() const { return HeightEdit; }
    QPushButton* ButtonAddNew() const { return AddNewButton; }
    QPushButton* ButtonDelete() const { return DeleteButton; }
    QPushButton* ButtonOK() const { return OkButton; }
    QPushButton* ButtonCancel() const { return CancelButton; }
    QLabel* ImplantPreview() const { return Preview; }
    // The tree item of a model node (null when it has none).
    QTreeWidgetItem* ItemOf(const TOVGImplantTreeNode* node) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TModel;
    void LayOut();
    void SyncTree();
    void RefreshControls();
    void RefreshPreview();
    TOVGImplantTreeNode* NodeOf(QTreeWidgetItem* item) const;

    std::unique_ptr<TModel> FormModel;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QTreeWidget* TreeView = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* WidthEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QPushButton* AddNewButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* Preview = nullptr;
    bool Shown = false;
    bool Syncing = false;
};

class TQtOVGImplantDialog : public TOVGImplantDialog, public IRQComponent, public IRQImplantDialogForm {
public:
    explicit TQtOVGImplantDialog(const std::string& settingsPath = {});
    ~TQtOVGImplantDialog() override;

    void LoadSettings() override;
    bool Execute() override;
    void SetImplant(const CSafePtr<CXmlTreeNode>& implant) override { SelectedImplant = implant; }
    CSafePtr<CXmlTreeNode> GetImplant() const override { return SelectedImplant; }

    // The open form (null outside a run); tests drive it.
    TOVGImplantDialogForm* GetOpenForm() const;
    // Ends an open run as aborted; true without one.
    bool AbortModal();
    // Called with the form once it is shown (tests, screenshots).
    std::function<void(TOVGImplantDialogForm&)> OnFormShown;

protected:
    bool ShowForm() override;

private:
    class THost;
    std::unique_ptr<THost> Host;
};
