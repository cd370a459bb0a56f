/*
 * Fills all four pointers of an inert seam with newly made objects, so complete() holds for it
 * too.
 */
#include "match/scene_seam.h"

#include "audio/game_sound.h"
#include "audio/vibration.h"
#include "profile/profile_data.h"
#include "text/translator.h"

namespace gw {

SceneSeam SceneSeam::Inert() {
    return {std::make_shared<MemoryProfileData>(), std::make_shared<GameSound>(),
            std::make_shared<Translator>(ResourceLoader{}), std::make_shared<RecordingVibration>()};
}

}  // namespace gw
