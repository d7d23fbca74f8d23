// The eight scenes in the order the show plays them. A scene sets itself up, installs its
// hook, draws until its time is up or Esc, and frees what it allocated.
#pragma once

using SceneRoutine = void (*)();

// Scenes not yet in the show are null and skipped.
extern const SceneRoutine scene_sequence[8];
