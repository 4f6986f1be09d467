#pragma once
// A form that others may point at without owning it. Holders keep the pointer
// together with the form's life token and read null once the form is gone.

#include <memory>

class IRQGuardedForm {
public:
    IRQGuardedForm() : LifeToken(std::make_shared<int>(0)) {}
    IRQGuardedForm(const IRQGuardedForm&) = delete;
    IRQGuardedForm& operator=(const IRQGuardedForm&) = delete;
    virtual ~IRQGuardedForm() = default;

    std::weak_ptr<int> GetLifeToken() const { return LifeToken; }

private:
    std::shared_ptr<int> LifeToken;
};

// A guarded pointer to such a form.
template <class TForm> class TRQGuardedPtr {
public:
    TRQGuardedPtr() = default;
    TRQGuardedPtr(TForm* form) { Reset(form); }
    void Reset(TForm* form)
    {
        Form = form;
        Life = form ? form->GetLifeToken() : std::weak_ptr<int>();
    }
    TForm* Get() const { return Life.expired() ? nullptr : Form; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    TForm* Form = nullptr;
    std::weak_ptr<int> Life;
};
