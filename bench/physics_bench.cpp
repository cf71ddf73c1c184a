// Time of one 50 Hz physics step on the card table: a blast of 16 cards and 5 characters, the
// table at rest, and the tap ray cast. Built from engine parts only, so it measures physics alone.
#include "engine/core/Runtime.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times three things on one shared fixture: a physics step while bodies fly, a step while they are
// all held still, and a ray cast at the cards. Each benchmark builds its own table from the same
// seed, fetches the physics world once outside the timed loop and calls it directly, so no whole
// runtime frame is timed. Bodies start frozen, and only a blast releases them.
constexpr float Step = Engine::Time::FixedDeltaTime;
constexpr glm::vec3 CardSize{2.4f, 0.04f, 3.36f};
constexpr glm::vec3 CharacterSize{1.6f, 3.0f, 1.4f};
// A blast has settled or left the table well within this.
constexpr int StepsPerBlast = 150;

struct BlastTable {
    Engine::Runtime runtime{{.seed = 1}};
    std::vector<Engine::RigidBody*> bodies;
    std::vector<glm::vec3> homes;

    BlastTable() {
        Engine::Scene& scene = runtime.GetScene();
        auto& table = scene.CreateObject("table");
        table.GetTransform().SetLocalPosition({0.0f, -0.25f, 0.0f});
        table.AddComponent<Engine::BoxCollider>().SetSize({17.5f, 0.5f, 13.0f});
        auto& floor = scene.CreateObject("floor");
        floor.GetTransform().SetLocalPosition({0.0f, -7.5f, 0.0f});
        floor.AddComponent<Engine::BoxCollider>().SetSize({120.0f, 1.0f, 120.0f});

        for (int slot = 0; slot < 16; ++slot) {
            // Row-major 4 by 4 grid, 3 units apart: slot 6 is column 2, row 1, so x = 1.5 and z =
            // -1.5. Half the card's thickness as y puts its underside on the table top at y = 0.
            const glm::vec3 home{-4.5f + 3.0f * static_cast<float>(slot % 4), 0.02f,
                                 -4.5f + 3.0f * static_cast<float>(slot / 4)};
            Add(std::to_string(slot), home, CardSize);
        }
        for (int i = 0; i < 5; ++i) {
            Add("character" + std::to_string(i), {-6.0f + 3.0f * static_cast<float>(i), 1.5f, 5.5f}, CharacterSize);
        }
    }

    void Add(const std::string& name, glm::vec3 home, glm::vec3 size) {
        auto& object = runtime.GetScene().CreateObject(name);
        object.GetTransform().SetLocalPosition(home);
        object.AddComponent<Engine::BoxCollider>().SetSize(size);
        auto& body = object.AddComponent<Engine::RigidBody>();
        // Holds the body at its home until Blast loosens it; the resting benchmark never does, so
        // it steps frozen bodies.
        body.SetConstraints(Engine::Constraints::FreezeAll);
        // Both lists grow together, because Blast pairs body and home by index.
        bodies.push_back(&body);
        homes.push_back(home);
    }

    // Back to the table and blown away the way a miss does it.
    void Blast() {
        Engine::Random& random = runtime.GetRandom();
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            Engine::RigidBody& body = *bodies[i];
            body.GetTransform().SetLocalPosition(homes[i]);
            body.GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            body.SetConstraints(Engine::Constraints::FreezeRotationX);
            // Speed left from the previous blast would otherwise add to the new one.
            body.SetLinearVelocity(glm::vec3(0.0f));
            body.SetAngularVelocity(glm::vec3(0.0f));
            const glm::vec3 p = homes[i];
            // The centre lies 2.5 to 5 below the home, so the push is mainly upward; the sideways
            // offset of up to 1.5 tilts it.
            const glm::vec3 centre{p.x - random.Range(-1.5f, 1.5f), p.y - random.Range(2.5f, 5.0f),
                                   p.z - random.Range(-1.5f, 1.5f)};
            body.AddTorque(-centre, Engine::ForceMode::Impulse);
            body.AddExplosionForce(static_cast<float>(random.Range(250, 600)), centre, 5000.0f);
        }
    }
};

void BM_BlastStep(benchmark::State& state) {
    BlastTable table;
    Engine::PhysicsWorld& physics = table.runtime.GetPhysics();
    int step = 0;
    for (auto _ : state) {
        // True at steps 0, 150, 300 and so on, so the first timed step already has bodies in
        // flight. Resetting them is kept off the clock.
        if (step++ % StepsPerBlast == 0) {
            state.PauseTiming();
            table.Blast();
            state.ResumeTiming();
        }
        physics.FixedStep(Step);
    }
    state.counters["bodies"] = static_cast<double>(physics.BodyCount());
}
BENCHMARK(BM_BlastStep)->Unit(benchmark::kMicrosecond);

void BM_RestingTableStep(benchmark::State& state) {
    BlastTable table;
    Engine::PhysicsWorld& physics = table.runtime.GetPhysics();
    for (auto _ : state) {
        physics.FixedStep(Step);
    }
}
BENCHMARK(BM_RestingTableStep)->Unit(benchmark::kMicrosecond);

void BM_TapRaycast(benchmark::State& state) {
    BlastTable table;
    Engine::PhysicsWorld& physics = table.runtime.GetPhysics();
    const glm::vec3 camera{2.9f, 16.7f, -24.94f};
    int slot = 0;
    for (auto _ : state) {
        // The cards were added before the characters, so indices 0 to 15 are card homes only.
        const glm::vec3 target = table.homes[static_cast<std::size_t>(slot++ % 16)];
        benchmark::DoNotOptimize(physics.Raycast({camera, target - camera}, 200.0f));
    }
}
BENCHMARK(BM_TapRaycast)->Unit(benchmark::kMicrosecond);

} // namespace
