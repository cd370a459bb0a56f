// Scene wiring of the game: which scenes exist and which objects each one creates.
#pragma once

#include "app/game_context.h"
#include "app/options.h"
#include "engine/engine.h"

namespace gw {

/// Registers "Splash" and "Main Scene" (and the tool scenes the options ask for).
void registerScenes(Engine& engine, GameContext& context);
/// The scene the game starts with for these options.
std::string firstScene(const AppOptions& options);
/// Adds the game's own driver commands (settings, store ...).
void addGameCommands(class Driver& driver, Engine& engine, GameContext& context);

}  // namespace gw
