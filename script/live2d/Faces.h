// The face picture beside the message text: loaded for the current window (mirrored when faces sit on the
// right), anchored at the interface's bottom corner, and slid in from outside the interface while the window
// fades in. Window thread only.
#pragma once

class D3DPlane;

namespace live2d {

// Replaces the current window's face with "face\<name>" (read folder 17); null, "" or a name beginning with
// "*" leaves the window without one, as does a picture that does not load.
void SetFace(const char16_t* name);
// The face plane's update callback; `user` is the window record.
int FaceDrawCallback(D3DPlane* plane, double dt, void* user);

} // namespace live2d
