// PlayPieces: what level play adds to the pieces that frame an attempt: the
// start piece (a hole with the start piston under it and the start trigger),
// the end piece (a pit with the end piston and the end trigger), shards and the
// artifact. The piece templates give the shapes; rig() adds what is missing, so
// a template made with these parts already (the pistons "StartPiston" and
// "EndPiston", "StartTrigger", "EndTrigger", "Cage", "Ball", "ScoreText",
// "Explosion", "Look") keeps them and only gets the behaviours.
//
// Grid facts used here: a piece's walking surface is the top of its colliders;
// the marble has radius 0.5; the piston hole is 1.6 units square.
#pragma once

class GameObject;

namespace PlayPieces {

constexpr float kHole = 1.6f;  // side of the piston's square hole

void rigStart(GameObject& root);
void rigEnd(GameObject& root);
void rigShard(GameObject& root);
void rigArtifact(GameObject& root);

}  // namespace PlayPieces
