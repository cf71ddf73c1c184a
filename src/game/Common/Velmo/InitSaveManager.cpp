/*
 * Records the local poses of objects and puts the objects back to them. Register appends a
 * snapshot and maps the transform's instance id to its index; the other operations find the
 * snapshot again through Lookup. Register has to run while an object still stands in the pose to
 * be restored, and before anything asks for that pose.
 */
#include "game/Common/Velmo/InitSaveManager.h"

#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"

#include <stdexcept>
#include <string>

namespace Common::Velmo {

InitSave::InitSave(const Engine::Transform& pose)
    : Position(pose.GetLocalPosition()), Rotation(pose.GetLocalRotation()), Scale(pose.GetLocalScale()) {}

void InitSave::SetTransform(Engine::Transform& pose) const {
    pose.SetLocalPosition(Position);
    pose.SetLocalRotation(Rotation);
    pose.SetLocalScale(Scale);
}

void InitSave::ResetTransform(Engine::Transform& pose) const {
    SetTransform(pose);
    Engine::Tween::KillTweensOf(pose, false);
    if (auto* body = pose.GetGameObject().GetComponent<Engine::RigidBody>()) {
        // Nothing here lifts the freeze again: code that wants the body to move after a reset has
        // to set its constraints anew.
        body->SetConstraints(Engine::Constraints::FreezeAll);
        // Angular velocity is left as it is: with every axis frozen it no longer turns anything.
        body->SetLinearVelocity(glm::vec3(0.0f));
    }
}

void InitSaveManager::Register(Engine::Transform& pose) {
    initSaves.emplace_back(pose);
    const int index = static_cast<int>(initSaves.size()) - 1;
    // For a known id, emplace keeps the old index, so lookups after the throw still give the first
    // pose.
    if (!initSaveKeys.emplace(pose.GetInstanceId(), index).second) {
        throw std::invalid_argument("pose registered twice: " + pose.GetName());
    }
}

void InitSaveManager::Register(std::span<Engine::GameObject* const> objects) {
    for (Engine::GameObject* object : objects) {
        Register(object->GetTransform());
    }
}

// The reference points into initSaves, which a later Register may reallocate; use it at once or
// copy from it.
const InitSave& InitSaveManager::Lookup(const Engine::Transform& pose) const {
    const auto found = initSaveKeys.find(pose.GetInstanceId());
    if (found == initSaveKeys.end()) {
        Engine::Log::Warning("initSavesへの登録がありません: name: " + pose.GetName());
        throw std::out_of_range("no pose snapshot for " + pose.GetName());
    }
    return initSaves.at(static_cast<std::size_t>(found->second));
}

void InitSaveManager::SetTransform(Engine::Transform& pose) const { Lookup(pose).SetTransform(pose); }

glm::vec3 InitSaveManager::GetSaveLocalPosition(const Engine::Transform& pose) const { return Lookup(pose).Position; }

glm::quat InitSaveManager::GetSaveLocalRotation(const Engine::Transform& pose) const { return Lookup(pose).Rotation; }

glm::vec3 InitSaveManager::GetSaveLocalScale(const Engine::Transform& pose) const { return Lookup(pose).Scale; }

void InitSaveManager::ResetTransform(Engine::Transform& pose) const { Lookup(pose).ResetTransform(pose); }

// An unregistered object throws midway: those before it are already reset, those after it stay
// untouched.
void InitSaveManager::ResetTransform(std::span<Engine::GameObject* const> objects) const {
    for (Engine::GameObject* object : objects) {
        ResetTransform(object->GetTransform());
    }
}

} // namespace Common::Velmo
