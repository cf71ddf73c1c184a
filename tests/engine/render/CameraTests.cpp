#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/render/Render.h"

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Engine::Camera;

constexpr glm::vec2 Screen{1080.0f, 1920.0f};
constexpr glm::vec2 Centre = Screen * 0.5f;

// A camera off the origin and turned on all three axes, so that a mix-up of rotation order,
// handedness or axis signs shows.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        runtime.GetDevice().SetScreenSize(glm::ivec2(Screen));
        Engine::GameObject& object = runtime.GetScene().CreateObject("Main Camera");
        object.GetTransform().SetLocalPosition({2.9f, 16.7f, -64.94f});
        object.GetTransform().SetLocalEulerAngles({63.5f, -90.0f, 10.0f});
        camera = &object.AddComponent<Camera>();
        camera->SetMain(true);
    }

    glm::vec3 Position() const { return camera->GetTransform().GetPosition(); }
    glm::vec3 Axis(glm::vec3 local) const { return camera->GetTransform().GetRotation() * local; }

    Engine::Runtime runtime{{.seed = 42}};
    Camera* camera = nullptr;
};

float DistanceToRay(const Engine::Ray& ray, glm::vec3 point) {
    const glm::vec3 along = point - ray.origin;
    return glm::length(along - ray.direction * glm::dot(along, ray.direction));
}

TEST_F(CameraTest, PointStraightAheadLandsInTheCentreAtItsDistance) {
    for (const float distance : {0.5f, 10.0f, 250.0f}) {
        const glm::vec3 screen = camera->WorldToScreenPoint(Position() + Axis({0, 0, 1}) * distance);
        EXPECT_NEAR(screen.x, Centre.x, 0.05f) << distance;
        EXPECT_NEAR(screen.y, Centre.y, 0.05f) << distance;
        EXPECT_NEAR(screen.z, distance, distance * 1e-4f) << distance;
    }
    EXPECT_LT(camera->WorldToScreenPoint(Position() - Axis({0, 0, 1}) * 5.0f).z, 0.0f) << "behind the camera";
}

TEST_F(CameraTest, RayThroughTheCentreFollowsForwardFromTheNearPlane) {
    const Engine::Ray ray = camera->ScreenPointToRay(Centre);
    const glm::vec3 forward = Axis({0, 0, 1});
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(ray.direction, forward), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(ray.origin, Position() + forward * camera->nearClip), 0.0f, 1e-4f);
}

// Screen y grows downwards, the scene's up is +Y: a top corner must lean up, a left one left.
TEST_F(CameraTest, RaysThroughTheCornersLeanTheirWay) {
    struct Case {
        const char* corner;
        glm::vec2 point;
        float rightSign;
        float upSign;
    };
    const std::vector<Case> cases = {
        {"top-left", {0, 0}, -1, 1},
        {"top-right", {Screen.x, 0}, 1, 1},
        {"bottom-left", {0, Screen.y}, -1, -1},
        {"bottom-right", Screen, 1, -1},
    };
    const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    const float aspect = Screen.x / Screen.y;
    for (const Case& c : cases) {
        const glm::vec3 direction = camera->ScreenPointToRay(c.point).direction;
        const float forward = glm::dot(direction, Axis({0, 0, 1}));
        // Exactly at the frustum's edges: half the vertical field of view up or down, the
        // aspect's share of it sideways.
        EXPECT_NEAR(glm::dot(direction, Axis({1, 0, 0})) / forward, c.rightSign * tanHalf * aspect, 1e-4f) << c.corner;
        EXPECT_NEAR(glm::dot(direction, Axis({0, 1, 0})) / forward, c.upSign * tanHalf, 1e-4f) << c.corner;
    }
}

TEST_F(CameraTest, WorldToScreenAndBackMeetAtThePoint) {
    const std::vector<glm::vec3> offsets = {{0, 0, 20}, {3, -2, 15}, {-4, 5, 40}, {0.2f, 0.1f, 1.0f}, {-30, -40, 180}};
    for (const glm::vec3& offset : offsets) {
        const glm::vec3 world = Position() + Axis(offset);
        const glm::vec3 screen = camera->WorldToScreenPoint(world);
        const Engine::Ray ray = camera->ScreenPointToRay(glm::vec2(screen));
        EXPECT_NEAR(DistanceToRay(ray, world), 0.0f, 1e-3f * offset.z) << offset.x << ", " << offset.y << ", " << offset.z;
        EXPECT_NEAR(screen.z, offset.z, 1e-3f * offset.z);
    }
}

// A camera framed for 9:16 on a taller, narrower screen sees what it sees at 9:16 side to side
// (more above and below); at 9:16 and wider the vertical field of view holds. Drawing, rays
// and projections agree at every shape.
TEST_F(CameraTest, ANarrowScreenKeepsTheWidthTheCameraWasFramedFor) {
    camera->narrowestAspect = 9.0f / 16.0f;
    const float tanHalf = std::tan(glm::radians(camera->fieldOfView) * 0.5f);
    for (const glm::vec2 screen : {glm::vec2(1080, 1920), glm::vec2(900, 1950), glm::vec2(400, 1000), glm::vec2(1280, 720)}) {
        SCOPED_TRACE(std::to_string(screen.x) + " x " + std::to_string(screen.y));
        const float aspect = screen.x / screen.y;
        const glm::vec3 right = camera->ScreenPointToRay({screen.x, screen.y * 0.5f}, screen).direction;
        const float sideways = glm::dot(right, Axis({1, 0, 0})) / glm::dot(right, Axis({0, 0, 1}));
        EXPECT_NEAR(sideways, tanHalf * std::max(aspect, 9.0f / 16.0f), 1e-4f);
        const glm::vec3 world = Position() + Axis({3.0f, -2.0f, 15.0f});
        const glm::vec3 seen = camera->WorldToScreenPoint(world, screen);
        EXPECT_NEAR(DistanceToRay(camera->ScreenPointToRay(glm::vec2(seen), screen), world), 0.0f, 1e-2f);
    }
    EXPECT_FLOAT_EQ(camera->GetVerticalFieldOfView(1.0f), camera->fieldOfView);
}

// The scene is left-handed: with no rotation +X is to the right of the screen and +Y up.
TEST(CameraHandedness, UnturnedCameraSeesXRightAndYUp) {
    Engine::Runtime runtime({.seed = 42});
    runtime.GetDevice().SetScreenSize({1000, 1000});
    auto& camera = runtime.GetScene().CreateObject("Camera").AddComponent<Camera>();
    const glm::vec3 right = camera.WorldToScreenPoint({1, 0, 10});
    const glm::vec3 up = camera.WorldToScreenPoint({0, 1, 10});
    EXPECT_GT(right.x, 500.0f);
    EXPECT_NEAR(right.y, 500.0f, 1e-3f);
    EXPECT_LT(up.y, 500.0f);
    EXPECT_NEAR(up.x, 500.0f, 1e-3f);

    // The projection puts what is in front into GL's depth range, nearer in front of farther.
    const glm::mat4 projection = camera.GetProjectionMatrix(1.0f);
    const glm::vec4 nearPoint = projection * camera.GetViewMatrix() * glm::vec4(0, 0, camera.nearClip, 1);
    const glm::vec4 farPoint = projection * camera.GetViewMatrix() * glm::vec4(0, 0, camera.farClip, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-4f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-4f);
}

TEST(CameraMain, FirstActiveCameraMarkedMain) {
    Engine::Runtime runtime({.seed = 42});
    Engine::Scene& scene = runtime.GetScene();
    EXPECT_EQ(Camera::Main(), nullptr);

    scene.CreateObject("Unmarked").AddComponent<Camera>();
    Engine::GameObject& hiddenObject = scene.CreateObject("Hidden");
    auto& hidden = hiddenObject.AddComponent<Camera>();
    hidden.SetMain(true);
    hiddenObject.SetActive(false);
    auto& marked = scene.CreateObject("Marked").AddComponent<Camera>();
    marked.SetMain(true);
    EXPECT_EQ(Camera::Main(), &marked);

    hiddenObject.SetActive(true);
    EXPECT_EQ(Camera::Main(), &hidden) << "earlier in creation order once active";
    hidden.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &marked);
}

} // namespace
