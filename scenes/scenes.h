// The eight scenes. A scene sets itself up, installs its hook, draws until its time is up or
// Esc, and frees what it allocated.
#pragma once

void scene1();
void scene2();
void scene3();
void scene4();
void scene5();
void scene6();
void scene7();
void scene8();
