/*
 * Gives the settings call an empty body, without any effect.
 */
#include "game/Common/Velmo/OpenSetting.h"

namespace Common::Velmo {

void OpenSetting::OpenSettingUrl() {}

} // namespace Common::Velmo
