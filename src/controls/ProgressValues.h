#pragma once
// Progress of several running jobs, and the nesting counter that turns nested
// busy-start and busy-end calls into one start and one end event.

#include <functional>
#include <vector>

// One progress value per job object (not owned); the status bar shows the
// highest and hides its bar while the container is empty.
class TRQProgressInfoContainer {
public:
    struct Item {
        const void* Object = nullptr;
        int Progress = 0;
    };

    int GetCount() const { return static_cast<int>(items_.size()); }
    // The highest progress; 0 without items or when all are lower.
    int GetMaxProgress() const;
    int IndexOf(const void* object) const;
    // Adds an item for an unknown object, stores the value and fires OnChange.
    void SetProgress(const void* object, int value);
    // Removes the object's item and fires OnChange; nothing for an unknown object.
    void RemoveObject(const void* object);
    const std::vector<Item>& Items() const { return items_; }

    std::function<void(TRQProgressInfoContainer* sender)> OnChange;

private:
    std::vector<Item> items_;
};

class TRQStartEndNotifier {
public:
    explicit TRQStartEndNotifier(void* owner = nullptr) : Owner(owner) {}

    // Counts up; the first start fires OnStart(Owner).
    void Start();
    // Counts down (to 0 at once with force); reaching 0 fires OnEnd(Owner).
    // Nothing when idle.
    void End(bool force = false);
    int GetCount() const { return Count; }

    void* Owner;
    std::function<void(void* sender)> OnStart;
    std::function<void(void* sender)> OnEnd;

private:
    int Count = 0;
};
