#pragma once
// The restore-media selector: a modal list of the archive media of a series
// from which the user picks the one to restore from, optionally from
// another folder, and whether the images are only opened.

#include "options/RestoreMediaSelection.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TRQSizeGrip;

class TFormRestoreMediaSelector : public QDialog {
    Q_OBJECT
public:
    explicit TFormRestoreMediaSelector(TRQRestoreMediaSelection& selection, QWidget* parent = nullptr);
    void ButtonRestoreClick();
    void ButtonRestoreFromClick();

    QTreeWidget* ListViewMedia;
    QCheckBox* CheckBoxDoNotCopy;
    QPushButton *ButtonRestore, *ButtonRestoreFrom, *ButtonCancel;

    // The folder browser (empty answer: cancelled) and the information box;
    // replaceable in tests.
    std::function<std::string()> BrowseFolder;
    std::function<void(const std::string& text)> ShowInformation;

private:
    void Apply(TRQRestoreMediaSelection::TAnswer answer);
    TRQRestoreMediaSelection& Selection;
};

class TRQRestoreMediaSelector {
public:
    TRQRestoreMediaSelector();
    ~TRQRestoreMediaSelector();

    std::string DictionaryName = "Dictionary1";
    TRQRestoreMediaSelection Selection;

    // True when the user chose a medium.
    bool Execute();
    // Ends a shown form with the abort result; true.
    bool Abort();
    // Called with the shown form (tests drive it from here).
    std::function<void(TFormRestoreMediaSelector& form)> OnFormShown;
    TFormRestoreMediaSelector* Form() const { return form_; }

private:
    TFormRestoreMediaSelector* form_ = nullptr;
};
