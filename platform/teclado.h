#pragma once
// The keyboard habits of the platform the program was first written for, which every window
// relies on: an edit entered from the keyboard (or moved to by the program) selects its whole
// text, so typing replaces what it shows; and Enter on a focused push button that neither the
// button nor its window took presses it, so the Enter walks end by pressing their last button.

class QCoreApplication;

namespace teclado {

// Installs the habits for every window of the application, once.
void instala(QCoreApplication *app);

} // namespace teclado
