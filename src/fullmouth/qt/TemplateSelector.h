/*
 * Declares a widget that is filled through setters, read back through the GetSelected family and
 * reports through optional callbacks, which the code tests before calling. SetDefaultTemplate
 * belongs after the lists are set, and again after they change, because the default is kept as a
 * row number and rebuilding the list does not recompute it.
 */
#pragma once
// The template selector: the entries on the left (continue, single
// exposures, templates), a splitter, and a preview of the selected entry's
// slots on the right. The default entry is drawn bold.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "database/FMSeries.h"
#include "fullmouth/TemplateSelectorModel.h"
#include "fullmouth/qt/RQTemplate.h"

class QListWidget;
class QSplitter;

// Format decides which other field counts; icfNone asks SetDefaultTemplate to take the current
// selection.
struct TRQSelectorDefault {
    TRQIntraCaptureFormat Format = icfNone;
    std::string TemplateId;
    unsigned long Orientation = 7;
};

class TRQTemplateSelector : public QWidget {
    Q_OBJECT
public:
    explicit TRQTemplateSelector(QWidget* parent = nullptr);
    ~TRQTemplateSelector() override;

    void SetTemplateList(const std::vector<TTemplatePtr>& templates);
    void SetContinueTemplate(const TTemplatePtr& templ);
    void SetShowSingleIntras(bool value);
    bool GetShowSingleIntras() const { return ShowSingleIntras; }
    bool CreateSingleIntra(unsigned long orientation, TTemplatePtr& templ);
    // False means nothing is selected; orientation is then left untouched.
    bool GetSelected(TTemplatePtr& templ, long& orientation, TRQIntraCaptureFormat& format) const;
    TTemplatePtr GetSelectedTemplate() const;
    TRQIntraCaptureFormat GetSelectedFormat() const;
    long GetSelectedSingleOrientation() const;
    void SetDefaultTemplate(const TRQSelectorDefault& info);
    int GetDefaultIndex() const { return DefaultIndex; }
    void SetSplitterPosition(int position);
    int GetSplitterPosition() const;
    void SetSensorImageSetName(const std::string& name) { Preview->SetSensorImageSetName(name); }
    bool ReleaseTemplates();

    QListWidget* List() const { return NameList; }
    TRQTemplate* PreviewTemplate() const { return Preview; }
    // Selects an entry (-1: none) as a click would.
    void SelectEntry(int index);

    std::function<void(TRQTemplateSelector*)> OnDoubleClick;
    std::function<void(TRQTemplateSelector*)> OnSplitterMove;
    // Here count is the number of rows and checked tells whether an entry is selected.
    std::function<void(TRQTemplateSelector*, int count, bool checked)> OnListChange;
    std::function<void(TRQTemplateSelector*, Qt::MouseButton, QPoint)> OnListMouseDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateListBox();
    void PopulateSingleIntras();
    void Clicked();
    TRQSelectorLayout Layout() const;

    QSplitter* Splitter = nullptr;
    QListWidget* NameList = nullptr;
    TRQTemplate* Preview = nullptr;
    bool ShowSingleIntras = false;
    // Filled on first need, in the order of kSingleOrientations.
    std::vector<TTemplatePtr> SingleIntras;
    std::vector<TTemplatePtr> TemplateList;
    TTemplatePtr ContinueTemplate;
    // A row of NameList, not an index into TemplateList; -1 means no default.
    int DefaultIndex = -1;
};
