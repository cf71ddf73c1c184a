#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/render/Render.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace Engine {

namespace {

// A zero-sized screen (a minimised window) would divide by zero; one pixel keeps the maths finite.
glm::vec2 UsableScreen(glm::vec2 screenSize) {
    return glm::max(screenSize, glm::vec2(1.0f));
}

glm::vec2 CurrentScreen() {
    return glm::vec2(GetRuntime().GetDevice().GetScreenSize());
}

} // namespace

Camera* Camera::Main() {
    for (Camera* camera : GetScene().FindComponents<Camera>()) {
        if (camera->IsMain() && camera->IsActiveAndEnabled()) {
            return camera;
        }
    }
    return nullptr;
}

glm::mat4 Camera::GetViewMatrix() const {
    const Transform& pose = GetTransform();
    // The inverse of the camera's rigid pose; scale is left out so a scaled parent does not
    // distort the view.
    const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(pose.GetRotation()));
    return glm::translate(rotation, -pose.GetPosition());
}

float Camera::GetVerticalFieldOfView(float aspect) const {
    if (!(narrowestAspect > 0.0f) || !(aspect > 0.0f) || aspect >= narrowestAspect) {
        return fieldOfView;
    }
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f) * narrowestAspect / aspect;
    return glm::degrees(2.0f * std::atan(tanHalf));
}

glm::mat4 Camera::GetProjectionMatrix(float aspect) const {
    // Left-handed: view-space +Z is into the screen, as the scene's forward.
    return glm::perspectiveLH_NO(glm::radians(GetVerticalFieldOfView(aspect)), aspect, nearClip, farClip);
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint) const {
    return ScreenPointToRay(screenPoint, CurrentScreen());
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return WorldToScreenPoint(world, CurrentScreen());
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint, glm::vec2 screenSize) const {
    const glm::vec2 screen = UsableScreen(screenSize);
    const float aspect = screen.x / screen.y;
    const glm::vec2 ndc{screenPoint.x / screen.x * 2.0f - 1.0f, 1.0f - screenPoint.y / screen.y * 2.0f};
    const float tanHalf = std::tan(glm::radians(GetVerticalFieldOfView(aspect)) * 0.5f);
    // The point on the plane one unit in front of the camera, in view space.
    const glm::vec3 viewPoint{ndc.x * tanHalf * aspect, ndc.y * tanHalf, 1.0f};

    const Transform& pose = GetTransform();
    const glm::quat rotation = pose.GetRotation();
    const glm::vec3 direction = glm::normalize(rotation * viewPoint);
    return Ray{pose.GetPosition() + rotation * (viewPoint * nearClip), direction};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const {
    const glm::vec2 screen = UsableScreen(screenSize);
    const glm::vec4 view = GetViewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = GetProjectionMatrix(screen.x / screen.y) * view;
    const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    const glm::vec2 ndc{clip.x / w, clip.y / w};
    return {(ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, view.z};
}

} // namespace Engine
