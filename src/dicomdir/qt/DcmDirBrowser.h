#pragma once
// TDcmDirBrowser: the control in which the user picks records of a DICOMDIR
// (import) or of the export list (export): patients with check boxes, the
// studies of the active patient with check boxes, and the series of the
// patient or study as a row of thumbnail slots ticked by pressing them. The
// records, texts and check rules live in TDcmDirBrowserModel; this widget
// shows them. It loads no image: it asks its owner for thumbnails with
// OnStartLoadingImages and takes them back through InsertLoadedImage.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "dicomdir/DcmDirBrowserModel.h"
#include "settings/RQError.h"

class CImage;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class TRQImageSlotList;

enum TPatientColumn { pcName = 0, pcPatId = 1 };
enum TStudyColumn { scModalities = 0, scDate = 1, scTime = 2, scDescription = 3, scRequestingPhysician = 4 };

// The visual parts of the browser.
class TDcmDirBrowserFrame : public QWidget {
    Q_OBJECT
public:
    explicit TDcmDirBrowserFrame(QWidget* parent = nullptr);
    void ClearLists();

    QSplitter* SplitterHorz;  // between the top area and PanelBottom
    QSplitter* SplitterVert;  // between PanelPatients and PanelStudies
    QWidget* PanelPatients;
    QWidget* PanelStudies;
    QWidget* PanelBottom;
    QLabel* LabelPatients;
    QLabel* LabelStudies;
    QTreeWidget* CheckListViewPat;
    QTreeWidget* CheckListViewStu;
    QScrollArea* ImageScrollBox;
    TRQImageSlotList* ImageSlotList;
    QMenu* PopupMenu;
    QAction* ItemSelectall;
    QAction* ItemUnselectall;
};

class TDcmDirBrowser : public QWidget {
    Q_OBJECT
public:
    // Width of the state images: a press left of it is on the check box.
    static constexpr int kStateImageWidth = 18;

    explicit TDcmDirBrowser(QWidget* parent = nullptr);
    ~TDcmDirBrowser() override;

    void SetXml(const std::string& xml);
    // SetXml over the data set tree the text would be written from.
    void SetXmlTree(const CSafePtr<CXmlTreeNode>& tree);
    // SetXmlTree over the read records the tree would be written from.
    void SetDicomDirRecords(const TDicomDirRecordsPtr& records);
    bool AddPatient(const std::string& xml);
    void ClearGui();
    std::string GetResultXml() const { return Model.GetResultXml(); }
    void UpdatePatientCheckBoxes();
    void UpdatePatientCheckListBox(int patient);
    void UpdateCheckStatusesInGui();
    void GetActiveModalities(std::vector<std::string>& list) const;
    bool InsertLoadedImage(const CSafePtr<CImage>& image, int slot);
    // With a colour mode of the slot list (TRQSlotColorMode: 0 colour, 1
    // grey-scale); lets pending events through before it returns.
    bool InsertLoadedImage(const CSafePtr<CImage>& image, int slot, int mode);
    void HandleErrorMessage(void* sender, TRQError& error);
    bool GetActiveIndices(int& patient, int& study);

    int GetHorzSplitterPos() const;
    void SetHorzSplitterPos(int value);
    int GetVertSplitterPos() const;
    void SetVertSplitterPos(int value);
    // The slot list's colour mode (TRQSlotColorMode), grey-scale at first.
    int GetColorMode() const;
    void SetColorMode(int mode);
    int GetPatColumnWidth(int column) const;
    void SetPatColumnWidth(int column, int width);
    int GetStudyColumnWidth(int column) const;
    void SetStudyColumnWidth(int column, int width);
    static std::string GetPatColumnName(int column);
    static std::string GetStudyColumnName(int column);
    static constexpr int kPatColumnCount = 2;
    static constexpr int kStudyColumnCount = 5;

    bool BreakUpSeriesesWithMultipleImages = false;
    std::function<void(void* sender, TRQError& error)> OnError;
    // One image record per slot, in slot order.
    std::function<void(TDcmDirBrowser* sender, const TDirItemList& images)> OnStartLoadingImages;
    std::function<void(TDcmDirBrowser* sender)> OnStopLoadingImages;

    TDcmDirBrowserFrame* Frame;
    const TDcmDirBrowserModel& GetModel() const { return Model; }
    // The state image (0 ticked, 1 partly, 2 empty) a row shows.
    int GetPatientRowState(int row) const;
    int GetStudyRowState(int row) const;

    // What the slots show.
    int GetSlotCount() const;
    bool IsSlotSelected(int slot) const;
    bool SlotHasImage(int slot) const;
    std::string GetSlotMessage(int slot) const;
    std::string GetSlotInfoText(int slot) const;

    // The presses (the viewport filter calls them; public for owners).
    void OnPatientMouseDown(int x, int y);
    void OnStudyMouseDown(int x, int y);
    void OnImageSlotClick(int slot);
    void OnSelectAllPatients(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddPatientRow(int patient);
    void UpdateGUIContentsPatient(int patient);
    void UpdateGUIContentsStudy(int patient, int study);
    void FillImageList();
    void StopLoading();

    TDcmDirBrowserModel Model;
    int LastPatientIndex = -1;
    int LastStudyIndex = -1;
    int HorzPos = 192;
    int VertPos = 161;
};

// The three state images, drawn by code.
QIcon DcmDirStateIcon(int state);
