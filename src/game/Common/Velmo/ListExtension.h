// Helpers on lists of any element type, with the element type's own equality.
//
// Out-of-range access is a slip in the calling code: it is logged with the list's size and the
// index, then std::out_of_range is thrown for the caller to handle, as an index past the end
// would be. Random picks use the engine's generator. Main thread only.
#pragma once

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Common::Velmo::ListExtension {

template <typename T>
void AddToNotDuplicate(std::vector<T>& list, const T& element) {
    if (std::find(list.begin(), list.end(), element) == list.end()) {
        list.push_back(element);
    }
}

// Keeps the first occurrence of each element, in their order. Only equality is asked of
// the element type, so this is quadratic; the lists it is meant for are short.
template <typename T>
void RemoveDuplicate(std::vector<T>& list) {
    std::vector<T> kept;
    kept.reserve(list.size());
    for (T& element : list) {
        if (std::find(kept.begin(), kept.end(), element) == kept.end()) {
            kept.push_back(std::move(element));
        }
    }
    list = std::move(kept);
}

// Each position swaps with one drawn from the whole list: the same draws for the same seed.
template <typename T>
std::vector<T>& Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    Engine::Random& random = Engine::GetRandom();
    for (int i = 0; i < count; ++i) {
        const int j = random.Range(0, count);
        std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
    }
    return list;
}

// Removes the first element equal to the one at `targetNo` (an earlier equal one goes first)
// and returns it. Throws std::out_of_range, after logging, for an index outside the list.
template <typename T>
T GetAndRemove(std::vector<T>& list, int targetNo) {
    const int count = static_cast<int>(list.size());
    if (targetNo < 0 || targetNo >= count) {
        const std::string message = "リストの範囲を超えています！(ListCount : " + std::to_string(count) +
                                    ", No : " + std::to_string(targetNo) + ")";
        Engine::Log::Error(message);
        throw std::out_of_range(message);
    }
    T element = list[static_cast<std::size_t>(targetNo)];
    list.erase(std::find(list.begin(), list.end(), element));
    return element;
}

template <typename T>
T Pop(std::vector<T>& list) {
    return GetAndRemove(list, static_cast<int>(list.size()) - 1);
}

template <typename T>
T Dequeue(std::vector<T>& list) {
    return GetAndRemove(list, 0);
}

// Throws std::out_of_range, after logging, for an empty list.
template <typename T>
const T& GetAtRandom(const std::vector<T>& list) {
    if (list.empty()) {
        const std::string message = "リストが空です！";
        Engine::Log::Error(message);
        throw std::out_of_range(message);
    }
    const int index = Engine::GetRandom().Range(0, static_cast<int>(list.size()));
    return list[static_cast<std::size_t>(index)];
}

template <typename T>
T GetAndRemoveAtRandom(std::vector<T>& list) {
    T element = GetAtRandom(list);
    list.erase(std::find(list.begin(), list.end(), element));
    return element;
}

} // namespace Common::Velmo::ListExtension
