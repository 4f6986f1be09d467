/*
 * The constructor installs a handler that logs each box in Shown and takes its reply from the
 * front of Answers; the destructor removes it, so boxes are recorded only during the recorder's
 * lifetime.
 */
#pragma once
// Records the patient components' message boxes and answers them from a
// queue (the answer No, or OK, once the queue is empty).

#include <deque>
#include <string>
#include <vector>

#include "patients/PatientEditorMessages.h"

struct TPatientMessageRecorder {
    struct Entry {
        std::string Text;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    };
    std::vector<Entry> Shown;
    std::deque<int> Answers;

    TPatientMessageRecorder()
    {
        // The handler keeps a pointer to this object. Copying is therefore deleted, and the
        // destructor must unset the handler before the members disappear.
        SetPatientMessageDialog([this](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
            Shown.push_back({text, type, buttons});
            if (!Answers.empty()) {
                int answer = Answers.front();
                Answers.pop_front();
                return answer;
            }
            return HasButton(buttons, mbOK) ? mrOk : mrNo;
        });
    }
    ~TPatientMessageRecorder() { SetPatientMessageDialog(nullptr); }
    TPatientMessageRecorder(const TPatientMessageRecorder&) = delete;
    TPatientMessageRecorder& operator=(const TPatientMessageRecorder&) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Entry& e : Shown) {
            texts.push_back(e.Text);
        }
        return texts;
    }
};
