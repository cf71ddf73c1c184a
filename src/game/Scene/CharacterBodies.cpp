/*
 * Builds the five character figures out of scaled primitives and puts them side by side under one
 * parent, with only the first switched on. Each builder starts with BuildSkeleton, which lays out
 * the body, head, arm and leg joints from a few measurements, and then hangs coloured shapes on
 * those joints. Ears, tails and the antenna get joints of their own, because clips move them too.
 * No state is kept between calls. A joint has to exist before its shapes, and the builder table at
 * the end has to stay in step with CharacterBodyNames.
 */
#include "game/Scene/CharacterBodies.h"

#include "engine/render/Render.h"

#include <string>

// Index of this file
// [SECTION] Building blocks
// [SECTION] Bear
// [SECTION] Rabbit
// [SECTION] Robot
// [SECTION] Cat
// [SECTION] Penguin

namespace Scene {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Building blocks
//-----------------------------------------------------------------------------
// Joints are empty objects placed where a part turns (hip, neck, shoulder); the visible
// shapes hang below them, so a clip rotating "ArmR" swings the arm from the shoulder.
// Shapes are unit primitives scaled by their pose and never have children, so a squashed
// sphere never shears anything below it.

using Engine::PrimitiveShape;
using Colour = glm::vec4;

constexpr Colour Black{0.07f, 0.06f, 0.07f, 1.0f};
constexpr Colour White{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour Blush{1.0f, 0.58f, 0.62f, 1.0f};

// Left parts sit at -X, right parts at +X (the character faces +Z).
constexpr float LeftSide = -1.0f;
constexpr float RightSide = 1.0f;

// Position and angles are relative to the parent. The scale is left alone, so offsets below a
// joint are free of any squash, and the returned reference lets the caller hang shapes or further
// joints on it.
Engine::GameObject& Joint(Engine::GameObject& parent, std::string name, glm::vec3 position,
                          glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
    Engine::GameObject& joint = parent.CreateChild(std::move(name));
    joint.GetTransform().SetLocalPosition(position);
    joint.GetTransform().SetLocalEulerAngles(eulerDegrees);
    return joint;
}

// `size` is the shape's bounding box. The unit capsule is half as wide as it is tall, so it
// is widened here to keep every shape's size meaning the same thing.
Engine::GameObject& Shape(Engine::GameObject& parent, std::string name, PrimitiveShape shape, glm::vec3 position,
                          glm::vec3 size, Colour colour, glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
    Engine::GameObject& object = Joint(parent, std::move(name), position, eulerDegrees);
    // A bear arm asks for 0.34 x 0.75 x 0.34 and is scaled by 0.68, 0.75, 0.68; the half-wide
    // capsule then comes out 0.34 wide. The size is a by-value parameter, so the caller's vector
    // stays as it was.
    if (shape == PrimitiveShape::Capsule) {
        size *= glm::vec3(2.0f, 1.0f, 2.0f);
    }
    object.GetTransform().SetLocalScale(size);
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.shape = shape;
    renderer.color = colour;
    return object;
}

// The side is a sign, not an index: -1 turns "Arm" into "ArmL" and +1 into "ArmR". Clips and the
// promised "EyeL" and "EyeR" depend on these suffixes.
std::string Sided(const char* name, float side) { return std::string(name) + (side < 0.0f ? "L" : "R"); }

// The joints BuildSkeleton made, so that a builder can attach shapes without looking them up by
// name. The pointers do not own the objects and serve only while a figure is being built.
struct Skeleton {
    Engine::GameObject* body;
    Engine::GameObject* head;
    // Index 0 is the left limb and 1 the right, the order in which BuildSkeleton walks the sides.
    // The legs follow the same order.
    Engine::GameObject* arms[2];
    Engine::GameObject* legs[2];
};

// Heights above the feet; `shoulder` and `neck` are measured from the hip joint.
struct SkeletonLayout {
    // Shared by the body joint and both leg joints. It must equal the distance from the leg joint
    // down to the sole, or the figure floats or sinks.
    float hipHeight;
    // Distance of each leg from the middle, so 0.3 puts the legs 0.6 apart.
    float legSpread;
    // X is the distance of each shoulder from the middle, Y its height. The bear's 0.95 above a
    // hip at 0.55 puts its shoulders 1.5 above the feet.
    glm::vec2 shoulder;
    float neckHeight;
    // Arms rest slightly away from the body (degrees), so their silhouette reads.
    float armSplay = 6.0f;
};

// Head and arms hang from the body joint, but the legs hang from the figure itself. A clip that
// breathes or leans by moving "Body" therefore carries the upper half along and leaves the feet
// planted, while one that moves the whole figure takes everything with it.
Skeleton BuildSkeleton(Engine::GameObject& figure, const SkeletonLayout& layout) {
    Skeleton skeleton{};
    skeleton.body = &Joint(figure, "Body", {0.0f, layout.hipHeight, 0.0f});
    skeleton.head = &Joint(*skeleton.body, "Head", {0.0f, layout.neckHeight, 0.0f});
    int index = 0;
    for (float side : {LeftSide, RightSide}) {
        // Multiplying by the side mirrors both the offset and the splay. At the default 6 degrees
        // the left arm gets -6 about Z and the right +6, and since arms hang down, both swing
        // outwards.
        skeleton.arms[index] = &Joint(*skeleton.body, Sided("Arm", side),
                                      {side * layout.shoulder.x, layout.shoulder.y, 0.0f},
                                      {0.0f, 0.0f, side * layout.armSplay});
        skeleton.legs[index] = &Joint(figure, Sided("Leg", side), {side * layout.legSpread, layout.hipHeight, 0.0f});
        ++index;
    }
    return skeleton;
}

// Round eyes with a white glint (lit from the upper left on both eyes): the one feature every
// look shares.
void Eyes(Engine::GameObject& head, glm::vec3 rightEyeCentre, glm::vec3 size, Colour colour = Black) {
    for (float side : {LeftSide, RightSide}) {
        glm::vec3 centre{side * rightEyeCentre.x, rightEyeCentre.y, rightEyeCentre.z};
        Shape(head, Sided("Eye", side), PrimitiveShape::Sphere, centre, size, colour);
        // The offset is not multiplied by the side, which keeps the glint towards -X on both eyes.
        // At 0.45 of the eye's depth its centre lies just short of the front, which is at 0.5;
        // being 0.35 as deep as the eye, it reaches 0.625 and stands out.
        Shape(head, Sided("EyeShine", side), PrimitiveShape::Sphere,
              centre + glm::vec3(-0.22f * size.x, 0.22f * size.y, 0.45f * size.z), size * 0.35f, White);
    }
}

// Takes the right cheek's centre and mirrors it in X, as Eyes does. Z has to bring the flat sphere
// close to the surface of the face, or the skull hides it.
void Cheeks(Engine::GameObject& head, glm::vec3 rightCheekCentre, glm::vec3 size) {
    for (float side : {LeftSide, RightSide}) {
        Shape(head, Sided("Cheek", side), PrimitiveShape::Sphere,
              {side * rightCheekCentre.x, rightCheekCentre.y, rightCheekCentre.z}, size, Blush);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Bear
//-----------------------------------------------------------------------------

void BuildBear(Engine::GameObject& figure) {
    constexpr Colour Fur{0.60f, 0.39f, 0.22f, 1.0f};
    constexpr Colour DarkFur{0.42f, 0.26f, 0.14f, 1.0f};
    constexpr Colour Muzzle{0.90f, 0.75f, 0.55f, 1.0f};

    // Designated initialisers must follow the order in which SkeletonLayout declares its fields.
    Skeleton s = BuildSkeleton(figure, {.hipHeight = 0.55f, .legSpread = 0.3f, .shoulder = {0.6f, 0.95f},
                                        .neckHeight = 1.15f});
    Shape(*s.body, "Torso", PrimitiveShape::Sphere, {0.0f, 0.58f, 0.0f}, {1.25f, 1.3f, 1.05f}, Fur);
    // Overlapping spheres show only where one passes the other. The belly reaches 0.34 + 0.2 =
    // 0.54 forward against the torso's 0.525, so it appears as a patch on the front; a little less
    // depth would bury it.
    Shape(*s.body, "Belly", PrimitiveShape::Sphere, {0.0f, 0.5f, 0.34f}, {0.8f, 0.85f, 0.4f}, Muzzle);
    // The puff is a separate shape because clips turn the "Tail" joint, and a joint must not carry
    // the puff's scale.
    Shape(Joint(*s.body, "Tail", {0.0f, 0.25f, -0.5f}), "Puff", PrimitiveShape::Sphere, {0.0f, 0.0f, 0.0f},
          glm::vec3(0.3f), DarkFur);

    Engine::GameObject& head = *s.head;
    Shape(head, "Skull", PrimitiveShape::Sphere, {0.0f, 0.55f, 0.0f}, {1.3f, 1.15f, 1.1f}, Fur);
    Shape(head, "Muzzle", PrimitiveShape::Sphere, {0.0f, 0.37f, 0.46f}, {0.56f, 0.4f, 0.34f}, Muzzle);
    Shape(head, "Nose", PrimitiveShape::Sphere, {0.0f, 0.47f, 0.62f}, {0.2f, 0.13f, 0.12f}, Black);
    Eyes(head, {0.25f, 0.72f, 0.46f}, {0.15f, 0.2f, 0.1f});
    Cheeks(head, {0.42f, 0.42f, 0.38f}, {0.2f, 0.12f, 0.1f});
    for (float side : {LeftSide, RightSide}) {
        // Both ear shapes share one joint, so a flick moves them together. The inner one reaches
        // 0.12 forward against the outer's 0.1 and so shows from the front.
        Engine::GameObject& ear = Joint(head, Sided("Ear", side), {side * 0.42f, 1.0f, -0.05f});
        Shape(ear, "Outer", PrimitiveShape::Sphere, {0.0f, 0.05f, 0.0f}, {0.38f, 0.38f, 0.2f}, Fur);
        Shape(ear, "Inner", PrimitiveShape::Sphere, {0.0f, 0.04f, 0.06f}, {0.22f, 0.22f, 0.12f}, Muzzle);
    }
    for (Engine::GameObject* arm : s.arms) {
        Shape(*arm, "Arm", PrimitiveShape::Capsule, {0.0f, -0.3f, 0.0f}, {0.34f, 0.75f, 0.34f}, Fur);
        Shape(*arm, "Paw", PrimitiveShape::Sphere, {0.0f, -0.6f, 0.02f}, {0.36f, 0.3f, 0.36f}, DarkFur);
    }
    for (Engine::GameObject* leg : s.legs) {
        Shape(*leg, "Leg", PrimitiveShape::Capsule, {0.0f, -0.25f, 0.0f}, {0.42f, 0.6f, 0.42f}, Fur);
        // The sole is at -0.45 - 0.1 = -0.55 from the joint, which cancels the hip height of 0.55
        // and puts the feet at 0. Change one and the other has to follow.
        Shape(*leg, "Foot", PrimitiveShape::Sphere, {0.0f, -0.45f, 0.1f}, {0.45f, 0.2f, 0.55f}, DarkFur);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Rabbit
//-----------------------------------------------------------------------------

void BuildRabbit(Engine::GameObject& figure) {
    constexpr Colour Fur{0.97f, 0.96f, 0.93f, 1.0f};
    constexpr Colour Cream{1.0f, 0.9f, 0.8f, 1.0f};
    constexpr Colour Pink{1.0f, 0.66f, 0.74f, 1.0f};
    constexpr Colour Vest{0.35f, 0.6f, 0.95f, 1.0f};

    Skeleton s = BuildSkeleton(figure, {.hipHeight = 0.5f, .legSpread = 0.28f, .shoulder = {0.55f, 0.9f},
                                        .neckHeight = 1.1f});
    Shape(*s.body, "Torso", PrimitiveShape::Sphere, {0.0f, 0.55f, 0.0f}, {1.1f, 1.2f, 0.95f}, Fur);
    // A bow tie: a white rabbit against a pale table needs one strong colour.
    for (float side : {LeftSide, RightSide}) {
        // Turning the cones by 90 degrees with the sign of their side points both tips at the
        // middle, which makes the knot. The Y size then runs sideways, as the scale applies before
        // the turn.
        Shape(*s.body, Sided("Bow", side), PrimitiveShape::Cone, {side * 0.12f, 1.02f, 0.4f},
              {0.2f, 0.2f, 0.1f}, Vest, {0.0f, 0.0f, side * 90.0f});
    }
    Shape(*s.body, "Belly", PrimitiveShape::Sphere, {0.0f, 0.48f, 0.3f}, {0.7f, 0.8f, 0.4f}, Cream);
    Shape(Joint(*s.body, "Tail", {0.0f, 0.2f, -0.45f}), "Puff", PrimitiveShape::Sphere, {0.0f, 0.0f, 0.0f},
          glm::vec3(0.36f), White);

    Engine::GameObject& head = *s.head;
    Shape(head, "Skull", PrimitiveShape::Sphere, {0.0f, 0.5f, 0.0f}, {1.15f, 1.05f, 1.0f}, Fur);
    for (float side : {LeftSide, RightSide}) {
        Shape(head, Sided("MuzzlePuff", side), PrimitiveShape::Sphere, {side * 0.09f, 0.33f, 0.45f},
              {0.2f, 0.16f, 0.14f}, White);
    }
    Shape(head, "Nose", PrimitiveShape::Sphere, {0.0f, 0.42f, 0.5f}, {0.13f, 0.09f, 0.08f}, Pink);
    Shape(head, "Teeth", PrimitiveShape::Cube, {0.0f, 0.25f, 0.48f}, {0.13f, 0.1f, 0.04f}, White);
    Eyes(head, {0.24f, 0.62f, 0.42f}, {0.14f, 0.19f, 0.1f});
    Cheeks(head, {0.36f, 0.38f, 0.36f}, {0.18f, 0.11f, 0.1f});
    for (float side : {LeftSide, RightSide}) {
        // The sign is the opposite of the arm splay because ears point up: -10 about Z leans the
        // right ear towards +X, so both ears lean outwards.
        Engine::GameObject& ear =
            Joint(head, Sided("Ear", side), {side * 0.22f, 0.88f, 0.0f}, {0.0f, 0.0f, -side * 10.0f});
        // Centred 0.4 up and 0.85 tall, the ear starts 0.025 below its joint, so it turns about
        // its root and not its middle.
        Shape(ear, "Outer", PrimitiveShape::Capsule, {0.0f, 0.4f, 0.0f}, {0.26f, 0.85f, 0.16f}, Fur);
        Shape(ear, "Inner", PrimitiveShape::Capsule, {0.0f, 0.4f, 0.05f}, {0.14f, 0.65f, 0.1f}, Pink);
    }
    for (Engine::GameObject* arm : s.arms) {
        Shape(*arm, "Arm", PrimitiveShape::Capsule, {0.0f, -0.28f, 0.0f}, {0.28f, 0.65f, 0.28f}, Fur);
    }
    for (Engine::GameObject* leg : s.legs) {
        Shape(*leg, "Leg", PrimitiveShape::Capsule, {0.0f, -0.22f, 0.0f}, {0.36f, 0.5f, 0.36f}, Fur);
        // The long foot is pushed forward, and its sole still meets the hip height: 0.41 + 0.09 =
        // 0.5.
        Shape(*leg, "Foot", PrimitiveShape::Sphere, {0.0f, -0.41f, 0.15f}, {0.38f, 0.18f, 0.62f}, Fur);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Robot
//-----------------------------------------------------------------------------

void BuildRobot(Engine::GameObject& figure) {
    constexpr Colour Metal{0.58f, 0.68f, 0.82f, 1.0f};
    constexpr Colour Plate{0.86f, 0.89f, 0.93f, 1.0f};
    constexpr Colour Dark{0.24f, 0.27f, 0.34f, 1.0f};
    constexpr Colour Glow{0.3f, 0.95f, 1.0f, 1.0f};
    constexpr Colour Red{0.95f, 0.25f, 0.2f, 1.0f};
    constexpr Colour Amber{1.0f, 0.8f, 0.2f, 1.0f};

    Skeleton s = BuildSkeleton(figure, {.hipHeight = 0.6f, .legSpread = 0.3f, .shoulder = {0.7f, 0.9f},
                                        .neckHeight = 1.15f, .armSplay = 4.0f});
    Shape(*s.body, "Torso", PrimitiveShape::Cube, {0.0f, 0.55f, 0.0f}, {1.2f, 1.05f, 0.85f}, Metal);
    // Flat parts are layered in small steps of depth. The torso ends at 0.425, the panel at 0.45
    // and the grille at 0.465; faces at equal depth would flicker against each other.
    Shape(*s.body, "Panel", PrimitiveShape::Cube, {0.0f, 0.6f, 0.43f}, {0.6f, 0.42f, 0.04f}, Dark);
    Shape(*s.body, "LampA", PrimitiveShape::Sphere, {-0.13f, 0.66f, 0.45f}, {0.12f, 0.12f, 0.05f}, Red);
    Shape(*s.body, "LampB", PrimitiveShape::Sphere, {0.13f, 0.66f, 0.45f}, {0.12f, 0.12f, 0.05f}, Amber);
    Shape(*s.body, "Grille", PrimitiveShape::Cube, {0.0f, 0.5f, 0.45f}, {0.4f, 0.05f, 0.03f}, Glow);

    Engine::GameObject& head = *s.head;
    // Hangs from the head joint, not the body, so it turns with the head.
    Shape(head, "Neck", PrimitiveShape::Cylinder, {0.0f, 0.04f, 0.0f}, {0.32f, 0.16f, 0.32f}, Dark);
    Shape(head, "Skull", PrimitiveShape::Cube, {0.0f, 0.5f, 0.0f}, {1.1f, 0.85f, 0.9f}, Plate);
    Shape(head, "Visor", PrimitiveShape::Cube, {0.0f, 0.55f, 0.45f}, {0.85f, 0.36f, 0.04f}, Dark);
    // The visor's front is at 0.47, the depth of the eye centres, so the front half of each eye
    // stands out of it.
    Eyes(head, {0.2f, 0.56f, 0.47f}, {0.18f, 0.18f, 0.06f}, Glow);
    Shape(head, "Mouth", PrimitiveShape::Cube, {0.0f, 0.27f, 0.455f}, {0.34f, 0.06f, 0.02f}, Dark);
    for (float side : {LeftSide, RightSide}) {
        // A cylinder stands along Y, so 90 degrees about Z lays it across the head and its Y size
        // becomes the thickness. It looks the same from both ends, so the angle needs no side.
        Shape(head, Sided("Bolt", side), PrimitiveShape::Cylinder, {side * 0.58f, 0.5f, 0.0f}, {0.22f, 0.1f, 0.22f},
              Dark, {0.0f, 0.0f, 90.0f});
    }
    // Sits just inside the top of the skull (0.92 against 0.925), so the antenna wobbles from its
    // base without a gap.
    Engine::GameObject& antenna = Joint(head, "Antenna", {0.0f, 0.92f, 0.0f});
    Shape(antenna, "Stalk", PrimitiveShape::Cylinder, {0.0f, 0.18f, 0.0f}, {0.06f, 0.36f, 0.06f}, Dark);
    Shape(antenna, "Tip", PrimitiveShape::Sphere, {0.0f, 0.4f, 0.0f}, glm::vec3(0.18f), Red);

    for (Engine::GameObject* arm : s.arms) {
        // An even sphere centred on the joint looks the same at every arm angle and covers the
        // flat top of the cylinder.
        Shape(*arm, "Shoulder", PrimitiveShape::Sphere, {0.0f, 0.0f, 0.0f}, glm::vec3(0.34f), Dark);
        Shape(*arm, "Arm", PrimitiveShape::Cylinder, {0.0f, -0.32f, 0.0f}, {0.24f, 0.6f, 0.24f}, Metal);
        Shape(*arm, "Hand", PrimitiveShape::Sphere, {0.0f, -0.66f, 0.0f}, glm::vec3(0.3f), Dark);
    }
    for (Engine::GameObject* leg : s.legs) {
        Shape(*leg, "Leg", PrimitiveShape::Cylinder, {0.0f, -0.26f, 0.0f}, {0.3f, 0.52f, 0.3f}, Metal);
        Shape(*leg, "Foot", PrimitiveShape::Cube, {0.0f, -0.53f, 0.08f}, {0.42f, 0.14f, 0.56f}, Dark);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Cat
//-----------------------------------------------------------------------------

void BuildCat(Engine::GameObject& figure) {
    constexpr Colour Fur{0.98f, 0.62f, 0.28f, 1.0f};
    constexpr Colour Stripe{0.82f, 0.42f, 0.14f, 1.0f};
    constexpr Colour Cream{1.0f, 0.93f, 0.82f, 1.0f};
    constexpr Colour Pink{1.0f, 0.6f, 0.66f, 1.0f};

    Skeleton s = BuildSkeleton(figure, {.hipHeight = 0.5f, .legSpread = 0.28f, .shoulder = {0.55f, 0.92f},
                                        .neckHeight = 1.12f});
    Shape(*s.body, "Torso", PrimitiveShape::Sphere, {0.0f, 0.56f, 0.0f}, {1.1f, 1.22f, 0.95f}, Fur);
    Shape(*s.body, "Belly", PrimitiveShape::Sphere, {0.0f, 0.48f, 0.3f}, {0.7f, 0.8f, 0.4f}, Cream);
    // Curls up behind the back, tipped with cream so it reads from above.
    Engine::GameObject& tail = Joint(*s.body, "Tail", {0.0f, 0.2f, -0.42f}, {-35.0f, 0.0f, 0.0f});
    // Shaft and tip lie along the joint's own Y axis, so its -35 degrees lean the whole tail
    // backwards. The tip spans 0.8 to 1.0 and caps the shaft, which ends at 0.925.
    Shape(tail, "Shaft", PrimitiveShape::Capsule, {0.0f, 0.45f, 0.0f}, {0.18f, 0.95f, 0.18f}, Fur);
    Shape(tail, "Tip", PrimitiveShape::Sphere, {0.0f, 0.9f, 0.0f}, glm::vec3(0.2f), Cream);

    Engine::GameObject& head = *s.head;
    Shape(head, "Skull", PrimitiveShape::Sphere, {0.0f, 0.52f, 0.0f}, {1.3f, 1.05f, 1.05f}, Fur);
    Shape(head, "Muzzle", PrimitiveShape::Sphere, {0.0f, 0.35f, 0.43f}, {0.5f, 0.32f, 0.3f}, Cream);
    Shape(head, "Nose", PrimitiveShape::Sphere, {0.0f, 0.44f, 0.58f}, {0.13f, 0.09f, 0.08f}, Pink);
    Eyes(head, {0.26f, 0.62f, 0.44f}, {0.14f, 0.22f, 0.1f});
    Cheeks(head, {0.44f, 0.4f, 0.34f}, {0.16f, 0.1f, 0.1f});
    // The bars are long in Z, and 30 degrees about X lowers their front ends to follow the curve
    // of the forehead.
    for (float x : {-0.15f, 0.0f, 0.15f}) {
        Shape(head, "Stripe", PrimitiveShape::Cube, {x, 0.97f, 0.25f}, {0.08f, 0.05f, 0.24f}, Stripe,
              {30.0f, 0.0f, 0.0f});
    }
    for (float side : {LeftSide, RightSide}) {
        for (float tilt : {-8.0f, 8.0f}) {
            // The tilt sets both height and angle, so the whiskers fan out: +8 gives a height of
            // 0.424 with the outer end up, -8 gives 0.296 with the outer end down. Multiplying the
            // angle by the side mirrors the fan.
            Shape(head, Sided("Whisker", side), PrimitiveShape::Cube, {side * 0.42f, 0.36f + 0.008f * tilt, 0.42f},
                  {0.38f, 0.025f, 0.02f}, Black, {0.0f, 0.0f, side * tilt});
        }
        Engine::GameObject& ear =
            Joint(head, Sided("Ear", side), {side * 0.36f, 0.92f, 0.0f}, {0.0f, 0.0f, -side * 15.0f});
        Shape(ear, "Outer", PrimitiveShape::Cone, {0.0f, 0.12f, 0.0f}, {0.36f, 0.4f, 0.22f}, Fur);
        Shape(ear, "Inner", PrimitiveShape::Cone, {0.0f, 0.1f, 0.05f}, {0.2f, 0.26f, 0.1f}, Pink);
    }
    for (Engine::GameObject* arm : s.arms) {
        Shape(*arm, "Arm", PrimitiveShape::Capsule, {0.0f, -0.28f, 0.0f}, {0.28f, 0.65f, 0.28f}, Fur);
        Shape(*arm, "Paw", PrimitiveShape::Sphere, {0.0f, -0.56f, 0.02f}, {0.3f, 0.26f, 0.3f}, Cream);
    }
    for (Engine::GameObject* leg : s.legs) {
        Shape(*leg, "Leg", PrimitiveShape::Capsule, {0.0f, -0.22f, 0.0f}, {0.36f, 0.52f, 0.36f}, Fur);
        Shape(*leg, "Foot", PrimitiveShape::Sphere, {0.0f, -0.41f, 0.1f}, {0.38f, 0.18f, 0.48f}, Cream);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Penguin
//-----------------------------------------------------------------------------

void BuildPenguin(Engine::GameObject& figure) {
    constexpr Colour Navy{0.16f, 0.19f, 0.28f, 1.0f};
    constexpr Colour Belly{0.97f, 0.97f, 0.97f, 1.0f};
    constexpr Colour Orange{1.0f, 0.6f, 0.15f, 1.0f};

    // The torso is 0.625 from middle to side, wider than the shoulders at 0.6, so flippers hanging
    // straight would be partly buried. The splay of 14 degrees brings them out.
    Skeleton s = BuildSkeleton(figure, {.hipHeight = 0.35f, .legSpread = 0.25f, .shoulder = {0.6f, 1.0f},
                                        .neckHeight = 1.3f, .armSplay = 14.0f});
    Shape(*s.body, "Torso", PrimitiveShape::Sphere, {0.0f, 0.72f, 0.0f}, {1.25f, 1.55f, 1.1f}, Navy);
    Shape(*s.body, "Belly", PrimitiveShape::Sphere, {0.0f, 0.62f, 0.22f}, {0.95f, 1.25f, 0.7f}, Belly);
    Shape(Joint(*s.body, "Tail", {0.0f, 0.08f, -0.5f}), "Nub", PrimitiveShape::Sphere, {0.0f, 0.0f, -0.05f},
          {0.35f, 0.15f, 0.3f}, Navy);

    Engine::GameObject& head = *s.head;
    Shape(head, "Skull", PrimitiveShape::Sphere, {0.0f, 0.42f, 0.0f}, {1.05f, 0.95f, 0.95f}, Navy);
    // Reaches 0.18 + 0.31 = 0.49 forward against the skull's 0.475, so only a front patch shows,
    // edged by the navy skull.
    Shape(head, "Face", PrimitiveShape::Sphere, {0.0f, 0.36f, 0.18f}, {0.85f, 0.7f, 0.62f}, Belly);
    Shape(head, "Tuft", PrimitiveShape::Sphere, {0.0f, 0.92f, 0.0f}, {0.15f, 0.26f, 0.15f}, Navy,
          {-20.0f, 0.0f, 0.0f});
    // Cone tips point up; tipped forward it becomes a beak.
    Shape(head, "Beak", PrimitiveShape::Cone, {0.0f, 0.32f, 0.55f}, {0.24f, 0.3f, 0.2f}, Orange, {90.0f, 0.0f, 0.0f});
    Eyes(head, {0.19f, 0.48f, 0.45f}, {0.13f, 0.17f, 0.08f});
    Cheeks(head, {0.32f, 0.3f, 0.4f}, {0.15f, 0.09f, 0.08f});
    for (Engine::GameObject* arm : s.arms) {
        // Thin in X and broad in Z, so it lies flat against the side. Its top is 0.05 above the
        // joint, which keeps the pivot inside the flipper.
        Shape(*arm, "Flipper", PrimitiveShape::Sphere, {0.0f, -0.35f, 0.0f}, {0.18f, 0.8f, 0.42f}, Navy);
    }
    for (Engine::GameObject* leg : s.legs) {
        Shape(*leg, "Leg", PrimitiveShape::Sphere, {0.0f, -0.15f, 0.0f}, {0.2f, 0.25f, 0.2f}, Orange);
        Shape(*leg, "Foot", PrimitiveShape::Sphere, {0.0f, -0.29f, 0.15f}, {0.36f, 0.12f, 0.5f}, Orange);
    }
}

using BodyBuilder = void (*)(Engine::GameObject& figure);
// Entry i builds the look named by CharacterBodyNames[i], so both lists must change together. Too
// many builders fail to compile, but too few leave null entries that the loop below would call.
constexpr std::array<BodyBuilder, CharacterBodyNames.size()> BodyBuilders{BuildBear, BuildRabbit, BuildRobot, BuildCat,
                                                                          BuildPenguin};

} // namespace

// Meant to run once per parent: it does not look for figures already there, so a second call would
// add another set.
void BuildCharacterBodies(Engine::GameObject& geometry) {
    for (std::size_t i = 0; i < CharacterBodyNames.size(); ++i) {
        Engine::GameObject& figure = geometry.CreateChild(std::string(CharacterBodyNames[i]));
        BodyBuilders[i](figure);
        // Goes by position, so reordering the names also changes which look is worn at the start.
        figure.SetActive(i == 0);
    }
}

} // namespace Scene
