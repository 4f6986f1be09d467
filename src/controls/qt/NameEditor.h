#pragma once
// Edits a person's name in five parts (prefix, first name, initials, last
// name, suffix) and shows one combined line while not being edited: the
// combined line takes the focus, turns into the five fields with their
// captions above them, and turns back when the focus leaves the fields.

#include "controls/NameEditorModel.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

class QFrame;
class QLineEdit;
class TRQEditBox;

class TRQNameEditor : public QWidget {
    Q_OBJECT
public:
    explicit TRQNameEditor(QWidget* parent = nullptr);

    void SetPrefixItems(const std::vector<std::string>& items);
    void SetSuffixItems(const std::vector<std::string>& items);
    std::string PrefixCaption = "Pre.";
    std::string SuffixCaption = "Suf.";
    std::string FirstNameCaption = "First name";
    std::string InitialsCaption = "Init.";
    std::string LastNameCaption = "Last name";
    QFont CaptionFont;
    int GetCaptionHeight() const { return captionHeight_; }
    // 0 … 255; the control grows or shrinks by the change so the fields keep their height.
    void SetCaptionHeight(int height);

    std::string GetPrefix() const { return parts_[0]; }
    std::string GetFirstName() const { return parts_[1]; }
    std::string GetInitials() const { return parts_[2]; }
    std::string GetLastName() const { return parts_[3]; }
    std::string GetSuffix() const { return parts_[4]; }
    void SetPrefix(const std::string& text) { SetPart(0, text); }
    void SetFirstName(const std::string& text) { SetPart(1, text); }
    void SetInitials(const std::string& text) { SetPart(2, text); }
    void SetLastName(const std::string& text) { SetPart(3, text); }
    void SetSuffix(const std::string& text) { SetPart(4, text); }

    bool IsEditing() const;
    QLineEdit* CombinedLine() const { return line_; }
    TRQEditBox* Field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
    QFrame* Panel() const { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPart(int index, const std::string& text);
    void Layout();
    void RebuildLine();
    void EnterEditing();
    void LeaveEditing();

    QLineEdit* line_;
    QFrame* panel_;
    std::array<TRQEditBox*, 5> fields_{};
    std::array<std::string, 5> parts_;
    int captionHeight_ = 11;
};
