// The debug options overlay: a panel of named options in categories, over the running game.
//
// Implements: the entry model (integer properties with a range and a step, and actions), the
// declaration table an options class writes its entries in, the options-class base that makes
// the one instance on first use and registers it, the process-wide list of registered entries
// that every overlay reads, and the one installed panel (with none installed, a panel that is
// never shown, as in a headless run or a build without the overlay).
// Does not: draw anything (backends/imgui draws the desktop panel), save options of its own, or
// notify anyone of a change: each read asks the getter again.
// Needs: nothing beyond the standard library.
//
// Main thread only: the overlay calls getters, setters and actions where it draws.
//
// An options class, in short:
//   class MyOptions final : public Sdk::DebugOverlay::OptionsClass<MyOptions> {
//   public:
//       int GetLevel() const; void SetLevel(int value); void Reset();
//       static constexpr auto Declarations = std::to_array<Sdk::DebugOverlay::Declaration<MyOptions>>({
//           Sdk::DebugOverlay::IntProperty<MyOptions>("Level", "General", 0, "Level", {1, 9, 1},
//                                                     &MyOptions::GetLevel, &MyOptions::SetLevel),
//           Sdk::DebugOverlay::Action<MyOptions>("Reset", "General", 1, "Reset", &MyOptions::Reset),
//       });
//   };
//   MyOptions::Register();                       // at start: the instance is made and listed
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Sdk::DebugOverlay {

enum class EntryKind {
    IntProperty,
    Action,
};

// What a number editor may offer: values from min to max (both included), moved by step.
// The setters behind it do not clamp; keeping to the range is the editor's work.
struct NumberRange {
    int min = 0;
    int max = 0;
    int step = 1;

    // One step up (direction > 0) or down from value, kept inside the range. A value already
    // outside the range (set by the game itself) goes to the end it is beyond when stepped
    // towards the range, and stays where it is when stepped away from it.
    constexpr int StepFrom(int value, int direction) const {
        const int by = step > 0 ? step : 1;
        if (direction > 0) {
            return value >= max ? value : value < min ? min : std::min(value + by, max);
        }
        if (direction < 0) {
            return value <= min ? value : value > max ? max : std::max(value - by, min);
        }
        return value;
    }

    // A value picked on a slider: inside the range and on the grid of steps counted from min
    // (max itself stays reachable when the grid does not end on it).
    constexpr int Snap(int value) const {
        const int by = step > 0 ? step : 1;
        if (value <= min) {
            return min;
        }
        if (value >= max) {
            return max;
        }
        const int steps = (value - min + by / 2) / by;
        return std::min(min + steps * by, max);
    }
};

// One declared entry of the options class T: what the overlay shows and which members it calls.
template <typename T>
struct Declaration {
    EntryKind kind = EntryKind::Action;
    std::string_view name;
    std::string_view category;
    // Position inside the category, lowest first.
    int order = 0;
    std::string_view label;
    // Only for properties.
    NumberRange range{};
    int (T::*get)() const = nullptr;
    void (T::*set)(int) = nullptr;
    // Only for actions.
    void (T::*invoke)() = nullptr;
};

template <typename T>
constexpr Declaration<T> IntProperty(std::string_view name, std::string_view category, int order, std::string_view label,
                                     NumberRange range, int (T::*get)() const, void (T::*set)(int)) {
    return {EntryKind::IntProperty, name, category, order, label, range, get, set, nullptr};
}

template <typename T>
constexpr Declaration<T> Action(std::string_view name, std::string_view category, int order, std::string_view label,
                                void (T::*invoke)()) {
    return {EntryKind::Action, name, category, order, label, {}, nullptr, nullptr, invoke};
}

// A declared entry bound to its options instance: what an overlay draws and calls.
struct Entry {
    EntryKind kind = EntryKind::Action;
    std::string name;
    std::string category;
    int order = 0;
    std::string label;
    NumberRange range{};
    std::function<int()> get;
    std::function<void(int)> set;
    std::function<void()> invoke;
};

struct Category {
    std::string name;
    // By their order, entries of equal order as they were declared.
    std::vector<Entry> entries;
};

template <typename T, typename Table>
std::vector<Entry> Bind(T& instance, const Table& declarations) {
    std::vector<Entry> entries;
    for (const Declaration<T>& declared : declarations) {
        Entry entry;
        entry.kind = declared.kind;
        entry.name = declared.name;
        entry.category = declared.category;
        entry.order = declared.order;
        entry.label = declared.label;
        entry.range = declared.range;
        if (declared.get != nullptr) {
            entry.get = [&instance, get = declared.get] { return (instance.*get)(); };
        }
        if (declared.set != nullptr) {
            entry.set = [&instance, set = declared.set](int value) { (instance.*set)(value); };
        }
        if (declared.invoke != nullptr) {
            entry.invoke = [&instance, invoke = declared.invoke] { (instance.*invoke)(); };
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Lists an options instance's entries; registering the same owner again replaces its entries.
void AddOptions(const void* owner, std::vector<Entry> entries);
void RemoveOptions(const void* owner);
// Every registered entry by category: categories in the order they were first registered.
const std::vector<Category>& GetCategories();

// The overlay's side of an options class: the one instance, made on first use, and its
// registration from the class's own `Declarations` table.
template <typename Derived>
class OptionsClass {
public:
    static Derived& Current() {
        static Derived instance;
        return instance;
    }

    static void Register() {
        Derived& instance = Current();
        AddOptions(&instance, Bind(instance, Derived::Declarations));
    }

    static void Unregister() { RemoveOptions(&Current()); }

protected:
    OptionsClass() = default;
};

// The panel as the game and the options see it.
class Panel {
public:
    virtual ~Panel() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
};

// Not owned: the start-up code keeps the panel alive while it is installed. Null uninstalls.
void SetPanel(Panel* panel);
// The installed panel, or one that is never shown.
Panel& GetPanel();
void HidePanel();

} // namespace Sdk::DebugOverlay
