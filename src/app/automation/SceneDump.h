// The automation's JSON view of the running scene: the `dump` answer, and numbers rounded to
// the digits people read in an answer.
#pragma once

#include "engine/core/Scene.h"

#include <nlohmann/json.hpp>

namespace App::Automation {

// A float as the double that prints the same short digits ("4.95", not 4.949999809265137), for
// JSON answers that people read.
double ShortestDouble(float value);
// The value rounded to `decimals` places, as the double that prints just those digits.
double Rounded(double value, int decimals);

// The answer of the `dump` command without its status fields: the screen size, the objects
// under `root` (all roots when null), the cards and the stage.
nlohmann::ordered_json DumpScene(Engine::Scene& scene, const Engine::GameObject* root);

} // namespace App::Automation
