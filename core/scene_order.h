// The eight scenes in the order the show plays them.
#pragma once

using SceneRoutine = void (*)();

extern const SceneRoutine scene_sequence[8];
