#pragma once

namespace orv {

// Chains the picture, box and viewport kinds into the object factory: "image", "mainimage",
// "box", "frame", "viewport" and "mask"; every other class goes on to the factory installed
// before. Called once during start-up, before any thread reads a tree; later calls do nothing.
void RegisterPictureObjectKinds();

}  // namespace orv
