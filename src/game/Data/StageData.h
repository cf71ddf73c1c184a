// The stage table: numbered, named stages read once from "Master/question" when the component
// is created. Play does not use it (stages are generated); it answers callers that want a
// random stage row.
//
// The text is one row per line, "id,name"; lines whose first field is not an integer (the
// header, blank lines) are not rows, and fields after the second are ignored. A row with an
// id but no name is logged with its line number and skipped; a missing table is logged and
// reads as empty.
#pragma once

#include "game/Common/Velmo/SceneSingleton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Data {

struct Stage {
    Stage(std::int32_t id, std::string name);

    std::int32_t Id;
    std::string Name;
};

class StageData final : public Common::Velmo::SceneSingleton<StageData> {
public:
    static constexpr std::string_view ResourcePath = "Master/question";

    // A row drawn uniformly with the engine's generator; nothing (and a warning) when empty.
    std::optional<Stage> GetRandomStage() const;
    // In file order.
    const std::vector<Stage>& GetStages() const { return stages; }

    void OnCreate() override;

private:
    void CsvRead(std::string_view csvText);

    std::vector<Stage> stages;
};

} // namespace Data
