#pragma once

namespace quorvel::window {

// The Fusion style draws button faces and panel fills in the colours that
// the window asks for on every desktop; native themes may ignore them.
void useWindowStyle();

}  // namespace quorvel::window
