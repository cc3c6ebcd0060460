#pragma once

// Qt's own texts in the user's language.

namespace quorvel::window {

// Loads Qt's translation of its own dialogs and menus (the print preview
// and print dialog, the file questions, the entry boxes' context menu) for
// the user's locale from Qt's translations directory, so that a Russian
// window asks nothing in English. Where none is found, Qt's English stays.
void useQtTranslation();

}  // namespace quorvel::window
