#include "scenes/scenes.h"

const SceneRoutine scene_sequence[8] = {nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr};
