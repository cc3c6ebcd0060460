#pragma once

#include <QFont>

#include "control_table.h"

class QWidget;

namespace quorvel::window {

// Creates every control of the control table inside the client area, with
// its place, size, colours, font, initial text and spoken name, stacks
// siblings front to back and sets the keyboard order. Controls are found afterwards by their object
// names.
void buildControls(QWidget* clientArea);

// The font of a style: "MS Sans Serif" where the system has it, otherwise a
// plain sans-serif face with Cyrillic letters (PT Sans, Liberation Sans) at
// the same size.
QFont fontFor(form::FontStyle style);

}  // namespace quorvel::window
