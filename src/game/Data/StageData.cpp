/*
 * Loads the stage rows in OnCreate through the line reader in Data::detail and draws from them on
 * request. A failed load leaves the list empty, which GetRandomStage answers with a warning and no
 * stage.
 */
#include "game/Data/StageData.h"

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "game/Common/Velmo/ListExtension.h"
#include "game/Data/detail/MasterTableText.h"

#include <utility>

namespace Data {

Stage::Stage(std::int32_t id, std::string name) : Id(id), Name(std::move(name)) {}

std::optional<Stage> StageData::GetRandomStage() const {
    if (stages.empty()) {
        Engine::Log::Warning(std::string(ResourcePath) + ": no rows to draw a stage from");
        return std::nullopt;
    }
    return Common::Velmo::ListExtension::GetAtRandom(stages);
}

void StageData::OnCreate() {
    if (const std::optional<std::string> text = Engine::GetRuntime().GetResources().LoadText(ResourcePath)) {
        CsvRead(*text);
    } else {
        Engine::Log::Error(std::string(ResourcePath) + ": the stage table is missing or unreadable");
    }
}

void StageData::CsvRead(std::string_view csvText) {
    detail::ForEachDataLine(csvText, ResourcePath, [this](const detail::DataLine& line) {
        // Only the field's presence is tested: "7," splits into two fields and gives a stage with
        // an empty name.
        if (line.fields.size() < 2) {
            detail::WarnSkippedLine(ResourcePath, line.lineNumber, "a stage row needs a name after its id");
            return;
        }
        // Copied, since the view's text does not outlive OnCreate.
        stages.emplace_back(line.key, std::string(line.fields[1]));
    });
}

} // namespace Data
