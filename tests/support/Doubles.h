// Scriptable stand-ins for the platform services, and a runtime per case that installs them.
#pragma once

#include "engine/core/Runtime.h"
#include "game/Common/InstalledServices.h"
#include "sdk/vibrator/Vibrator.h"

#include <gtest/gtest.h>

#include <vector>

namespace DevicesTests {

// A vibrator that keeps what reached it, with or without amplitude control (API level 26+).
class RecordingVibrator final : public Sdk::Vibrator::VibratorService {
public:
    bool hasAmplitudeControl = true;
    std::vector<Sdk::Vibrator::Pulse> pulses;

    bool HasVibrator() const override { return true; }
    bool HasAmplitudeControl() const override { return hasAmplitudeControl; }
    void Vibrate(const Sdk::Vibrator::Pulse& pulse) override { pulses.push_back(pulse); }
};

class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override { services.Install({.vibrator = &vibrator}); }
    void TearDown() override { services.Remove(); }

    Engine::Runtime runtime{{.seed = 7}};
    RecordingVibrator vibrator;
    Common::InstalledServices services;
};

} // namespace DevicesTests
