// Snapshots of the card table's initial poses, and the reset that puts an object back: pose
// restored, its tweens stopped without completing, its rigid body frozen and halted.
#pragma once

#include "game/Common/Velmo/SceneSingleton.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <span>
#include <unordered_map>
#include <vector>

namespace Common::Velmo {

// One pose snapshot, in local values (relative to the parent), never world values.
class InitSave {
public:
    explicit InitSave(const Engine::Transform& pose);

    void SetTransform(Engine::Transform& pose) const;
    void ResetTransform(Engine::Transform& pose) const;

    glm::vec3 Position;
    glm::quat Rotation;
    glm::vec3 Scale;
};

class InitSaveManager final : public SceneSingleton<InitSaveManager> {
public:
    // A pose registered twice throws std::invalid_argument (after its second snapshot has been
    // appended, which nothing reads).
    void Register(Engine::Transform& pose);
    void Register(std::span<Engine::GameObject* const> objects);

    // Every lookup of a pose that was never registered logs a warning with the object's name
    // and throws std::out_of_range; the rest of the caller's operation is abandoned.
    void SetTransform(Engine::Transform& pose) const;
    glm::vec3 GetSaveLocalPosition(const Engine::Transform& pose) const;
    glm::quat GetSaveLocalRotation(const Engine::Transform& pose) const;
    glm::vec3 GetSaveLocalScale(const Engine::Transform& pose) const;
    void ResetTransform(Engine::Transform& pose) const;
    void ResetTransform(std::span<Engine::GameObject* const> objects) const;

private:
    const InitSave& Lookup(const Engine::Transform& pose) const;

    std::vector<InitSave> initSaves;
    std::unordered_map<int, int> initSaveKeys;
};

} // namespace Common::Velmo
