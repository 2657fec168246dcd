#pragma once
// The main window's commands as one table: every menu item, tool button and unbound handler
// with its caption, who may use it, the guards that run before it and how its window lives.
// The menus and tool bars are built from it; each window registers how it is made under its
// command's name (TfrmMain::RegistraVentana / RegistraAccion), and the command does the rest.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct Modulos;
struct Preferencias;
class TfrmMain;

namespace comandos {

// Who may use a command: the user's level and the rights preferences.
enum class Derecho { Todos, T, T2, R, C1, C2, C3, NC, NQ, NQ2, F, K, S };

// Guards, run after the rights test in this order.
enum Guarda : unsigned {
    B = 1u << 0,    // no company busy in a one-user process
    U = 1u << 1,    // nobody else working in the active company
    UMas = 1u << 2, // as U, and the window runs as a one-user process
    W = 1u << 3,    // the other windows of the main window are closed first
};

enum class Vida {
    Nueva,                // a new instance each time, freed when it closes
    Conservada,           // made on first use and reused while it exists
    ConservadaRestaurada, // as kept, and set back to normal when it is minimised
};

enum class Clase {
    Menu,      // a top menu or a sub-menu
    Item,      // a menu item (or a handler bound to nothing when it has no menu)
    Separador, // a line between items
};

// One row of the table.
struct Comando
{
    QString nombre;
    QString menu; // where the item sits; empty: in no menu
    QString titulo;
    Clase clase = Clase::Item;
    Derecho derecho = Derecho::Todos;
    unsigned guardas = 0;
    QString espera; // the wait window's text; empty: none
    Vida vida = Vida::Nueva;
    bool noModal = false;
    bool delPrograma = false;         // owned by the application, not by the main window
    bool Modulos::*modulo = nullptr;  // hidden at every start unless this part of the program is on
    bool invisible = false;           // never shown
    QString ventana;                  // the kept instance it shares with other commands; empty: its own
    QString rechazo;                  // its own refusal text instead of the rights code's
    int Preferencias::*usa = nullptr; // usable only while this setting is 1
    int codigo = 0;                   // its window's code for message 0x406 and the function keys
    // What the command does before its guards (a refusal of its own) and after its window closed.
    bool (*antes)(TfrmMain &) = nullptr;
    void (*despues)(TfrmMain &) = nullptr;
};

// A tool button: the command it runs (its own rights are the command's).
struct Boton
{
    QString nombre;
    QString titulo; // on the side bar a symbol, not a caption
    QString comando;
    bool lateral = false;
    QString hint; // "short| long"
};

const std::vector<Comando> &tabla();
const std::vector<Boton> &botones();
const Comando *busca(const QString &nombre);
// The command that opens the working window of a code of message 0x406; empty for other codes.
QString comandoDeCodigo(int codigo);

// The refusal text when a user of that level may not use a command of that code; nothing when
// he may.
std::optional<QString> rechazoDerecho(Derecho derecho, int nivel, const Preferencias &pref);

// The guards' refusals.
QString textoOcupada();
QString textoOtroUsuario(const QString &clave);

} // namespace comandos
