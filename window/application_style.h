#pragma once

namespace quorvel::window {

// The window's style: Fusion, with every designed colour painted as it is.
// Fusion shades button faces with a gradient and panel interiors with a
// translucent frame; here a push button's face is filled flat with its
// button colour and a panel shows exactly its own colour inside a plain border.
void useWindowStyle();

}  // namespace quorvel::window
