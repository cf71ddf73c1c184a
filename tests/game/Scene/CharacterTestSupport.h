// Shared helpers of the character tests: finding parts, and snapshots of a body's poses.
#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace CharacterTests {

// Tests each child and then everything below it before the next sibling, so a deep match under the
// first child wins over a direct child further on. The root's own name is not compared, and no
// match gives null.
inline Engine::GameObject* FindDescendant(const Engine::GameObject& root, std::string_view name) {
    for (const auto& child : root.GetChildren()) {
        if (child->GetName() == name) {
            return child.get();
        }
        if (auto* found = FindDescendant(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Goes on below a match, so a part nested inside one of the same name counts twice. The root
// itself is not counted.
inline int CountDescendants(const Engine::GameObject& root, std::string_view name) {
    int count = 0;
    for (const auto& child : root.GetChildren()) {
        count += (child->GetName() == name ? 1 : 0) + CountDescendants(*child, name);
    }
    return count;
}

struct LocalPose {
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

// The local poses of an object and everything below it, depth first.
inline std::vector<LocalPose> Snapshot(const Engine::GameObject& root) {
    std::vector<LocalPose> poses;
    // A lambda cannot call itself by name, so it is handed itself as the first argument.
    const auto visit = [&poses](const auto& self, const Engine::GameObject& object) -> void {
        const Engine::Transform& t = object.GetTransform();
        // A parent is stored before its children, so index i means the same object in two
        // snapshots as long as the tree keeps its shape. Compare relies on this.
        poses.push_back({t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale()});
        for (const auto& child : object.GetChildren()) {
            self(self, *child);
        }
    };
    visit(visit, root);
    return poses;
}

struct PoseDifference {
    float position = 0.0f;  // scene units
    float rotation = 0.0f;  // degrees
    float scale = 0.0f;
};

// The largest difference over all objects of two snapshots of the same tree.
inline PoseDifference Compare(const std::vector<LocalPose>& a, const std::vector<LocalPose>& b) {
    PoseDifference worst;
    // Pairs poses by index and leaves out the surplus of the longer list. Two empty snapshots give
    // no difference.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst.position = std::max(worst.position, glm::length(a[i].position - b[i].position));
        // A quaternion and its negative are the same rotation, hence the absolute value. The cap
        // at 1 keeps rounding from turning acos into NaN. A dot product of 0.9659 is a half angle
        // of 15 degrees, so 30 in all.
        const float cosHalf = std::min(1.0f, std::abs(glm::dot(a[i].rotation, b[i].rotation)));
        worst.rotation = std::max(worst.rotation, glm::degrees(2.0f * std::acos(cosHalf)));
        worst.scale = std::max(worst.scale, glm::length(a[i].scale - b[i].scale));
    }
    return worst;
}

// Rotation gets a looser limit because acos is steep near 1: a dot product short of 1 by 6e-8
// already reads as about 0.04 degrees.
inline bool IsSame(const PoseDifference& d) { return d.position < 1e-5f && d.rotation < 0.1f && d.scale < 1e-5f; }

} // namespace CharacterTests
