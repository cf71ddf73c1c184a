/*
 * Keeps one registration per owner and flattens them all into the list of categories that overlays
 * read. Adding and removing change the registrations first and then rebuild that list from
 * scratch, so the two agree after each call; references to its categories or entries do not
 * outlive the next change. The panel is separate state: a pointer, with a panel that does nothing
 * standing in while it is null.
 */
#include "sdk/debugoverlay/DebugOverlay.h"

#include <utility>

namespace Sdk::DebugOverlay {

namespace {

struct Registration {
    const void* owner = nullptr;
    std::vector<Entry> entries;
};

class NoPanel final : public Panel {
public:
    void Show() override {}
    void Hide() override {}
    bool IsShown() const override { return false; }
};

std::vector<Registration> registrations;
// Rebuilt on every change, so that an overlay drawing each frame reads a ready list.
std::vector<Category> categories;
NoPanel noPanel;
Panel* installed = nullptr;

void Rebuild() {
    categories.clear();
    for (const Registration& registration : registrations) {
        for (const Entry& entry : registration.entries) {
            auto found = std::find_if(categories.begin(), categories.end(),
                                      [&](const Category& category) { return category.name == entry.category; });
            if (found == categories.end()) {
                categories.push_back({entry.category, {}});
                // push_back may have moved the storage, so the iterator from the search is
                // replaced before it is used.
                found = categories.end() - 1;
            }
            found->entries.push_back(entry);
        }
    }
    for (Category& category : categories) {
        std::stable_sort(category.entries.begin(), category.entries.end(),
                         [](const Entry& a, const Entry& b) { return a.order < b.order; });
    }
}

} // namespace

void AddOptions(const void* owner, std::vector<Entry> entries) {
    auto found = std::find_if(registrations.begin(), registrations.end(),
                              [&](const Registration& registration) { return registration.owner == owner; });
    if (found != registrations.end()) {
        // Replaced in place, so the owner keeps its turn in the rebuild and its entries do not
        // move behind those of later owners.
        found->entries = std::move(entries);
    } else {
        registrations.push_back({owner, std::move(entries)});
    }
    Rebuild();
}

void RemoveOptions(const void* owner) {
    std::erase_if(registrations, [&](const Registration& registration) { return registration.owner == owner; });
    Rebuild();
}

const std::vector<Category>& GetCategories() { return categories; }

void SetPanel(Panel* panel) { installed = panel; }

Panel& GetPanel() { return installed != nullptr ? *installed : noPanel; }

void HidePanel() { GetPanel().Hide(); }

} // namespace Sdk::DebugOverlay
