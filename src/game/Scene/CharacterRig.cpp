/*
 * Poses a body by combining offsets with rest transforms that were captured beforehand. Rebuild
 * caches the part pointers and rest values of each figure, and the other public methods reach that
 * cache through FindActiveBody, which fills it on first use. Rebuild reads the live transforms, so
 * it has to run while the bodies are still unposed; otherwise the current pose becomes the new
 * rest.
 */
#include "game/Scene/CharacterRig.h"

#include <string_view>

namespace Scene {

namespace {

// Depth first: parts sit at different depths (the head hangs from the body so that it
// follows the torso's sway).
Engine::GameObject* FindDescendant(const Engine::GameObject& root, std::string_view name) {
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

} // namespace

void CharacterRig::Rebuild() {
    bodies.clear();
    activeIndex = 0;
    // Set before the early return, so a character without "Geometry" is not searched again on each
    // call; an explicit Rebuild is then needed.
    built = true;
    Engine::GameObject* geometry = GetGameObject().FindChild("Geometry");
    if (!geometry) {
        return;
    }
    for (const auto& figure : geometry->GetChildren()) {
        BodyParts body;
        body.figure = figure.get();
        for (std::size_t i = 0; i < PartCount; ++i) {
            Engine::GameObject* object =
                i == static_cast<std::size_t>(Part::Figure) ? figure.get() : FindDescendant(*figure, PartNames[i]);
            // A missing part keeps its null pointer, which Apply skips and GetPart returns.
            if (!object) {
                continue;
            }
            Engine::Transform& pose = object->GetTransform();
            body.parts[i] = &pose;
            body.rest[i] = {pose.GetLocalPosition(), pose.GetLocalRotation(), pose.GetLocalScale()};
        }
        bodies.push_back(body);
    }
}

CharacterRig::BodyParts* CharacterRig::FindActiveBody() {
    if (!built) {
        Rebuild();
    }
    // The last body found is tried first; the full scan runs once it is hidden or destroyed.
    if (activeIndex < bodies.size()) {
        Engine::GameObject* figure = bodies[activeIndex].figure.Get();
        if (figure && figure->IsActiveSelf()) {
            return &bodies[activeIndex];
        }
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        Engine::GameObject* figure = bodies[i].figure.Get();
        if (figure && figure->IsActiveSelf()) {
            activeIndex = i;
            return &bodies[i];
        }
    }
    return nullptr;
}

void CharacterRig::Apply(const CharacterPose& pose) {
    BodyParts* body = FindActiveBody();
    if (!body) {
        return;
    }
    for (std::size_t i = 0; i < PartCount; ++i) {
        Engine::Transform* part = body->parts[i];
        if (!part) {
            continue;
        }
        const RestPose& rest = body->rest[i];
        const PartPose& offset = pose.parts[i];
        part->SetLocalPosition(rest.position + offset.position);
        // Computed from rest rather than from the current transform, so repeated writes don't
        // accumulate: rest scale 0.5 with offset 1.2 gives 0.6 each time.
        part->SetLocalRotation(rest.rotation * Engine::Transform::EulerToQuat(offset.euler));
        part->SetLocalScale(rest.scale * offset.scale);
    }
}

Engine::GameObject* CharacterRig::GetActiveBody() {
    BodyParts* body = FindActiveBody();
    return body ? body->figure.Get() : nullptr;
}

Engine::Transform* CharacterRig::GetPart(Part part) {
    BodyParts* body = FindActiveBody();
    return body ? body->parts[static_cast<std::size_t>(part)] : nullptr;
}

} // namespace Scene
