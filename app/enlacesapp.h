#pragma once
// What the program wires when it starts: what the data module shows through the main window
// and the common dialogs, and every window behind the main window's commands. A library, so
// the tests put together the same program.

class QTranslator;
class TdmMain;
class TfrmMain;

namespace enlacesapp {

// Both below.
void EnlazaVentana(TfrmMain &ventana, TdmMain &dm);
void EnlazaPresentacion(TfrmMain &ventana, TdmMain &dm);
// Registers with the main window the opener of every window that exists.
void RegistraVentanas(TfrmMain &ventana, TdmMain &dm);
// Qt's own dialogs (the file picker, the font dialog, the buttons of the message boxes) in
// Spanish: Qt's translations installed with the system; the translator, owned by the
// application, or nothing when the system has none.
QTranslator *CargaTraduccionesQt();

} // namespace enlacesapp
