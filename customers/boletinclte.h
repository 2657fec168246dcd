#pragma once
// BoletinClte: the house's black list (tBoletin) as the customer file adds a customer to it,
// and the texts the risk tab shows of the customer's profiles and risk matrix, without widgets.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class TdmMain;

namespace BoletinClte {

// True when tBoletin has a row of that name, compared without case. Throws db::DbError.
bool YaBoletinado(const QString &nombre);

// Appends the row in one transaction with NoBoletin drawn inside it (the highest plus one, 1
// for an empty list; drawn again when another station took the same number), then writes the
// journal line of the insertion (operation 0, `usuario`). Returns the number. Throws
// db::DbError with nothing written.
qint64 Agrega(TdmMain &dm, const QString &nombre, const QString &rfc, const QString &ident, const QString &motivo,
              const QString &usuario);

} // namespace BoletinClte

namespace TextosRiesgo {

// "Perfil Inicial" for the initial row; otherwise "Mar-2024".
QString MesAno(bool esInicial, const QDate &fecha);
// "0" + the number of the instrument with the most operations (the first on a tie); empty
// when all are 0.
QString InstMonCom(const std::array<int, 7> &cuentas);
// "Ambas", "Compra", "Venta" for "B", "C", "V"; empty otherwise.
QString TipoOpMCTxt(const QString &tipoMComun);
// The score + ", Al " + the last day of the month before `hoy`, dd/MM/yyyy.
QString TextoPuntaje(double puntaje, const QDate &hoy);

// The customer's monthly and initial profiles in date order, each row as the tab shows it:
// MesAno, NumOps, MontoAcEqDll, PromedioDlls, NivelTrans, InstMonCom, TipoOpMCTxt. Throws
// db::DbError.
QList<QStringList> Perfiles(int numEmp, const QString &claveCliente);
inline const QStringList Encabezados{QStringLiteral("Mes-Año"),     QStringLiteral("No. Ops."),
                                     QStringLiteral("Monto Dlls."), QStringLiteral("Promedio Dlls."),
                                     QStringLiteral("Nivel"),       QStringLiteral("Inst. Mon."),
                                     QStringLiteral("Tipo Op.")};

// What the list screening reads of the customer besides its names: the risk flags of its
// sector and nationality and the sector's official activity. Throws db::DbError.
struct RiesgoCliente
{
    bool SectorRiesgo = false, PaisRiesgo = false, PersonaMoral = false;
    QString ClaveActividad;
};
RiesgoCliente LeeRiesgo(int numEmp, const QString &claveCliente);
// The sector's risk text beside the activity.
QString TextoSectorRiesgo(bool sectorRiesgo);
// The Comentarios of a risk level (empty for none). Throws db::DbError.
QString ComentariosNivel(const QString &claveNivel);
// The list result panel's text.
QString TextoListas(bool aparece, const QString &motivo, bool conQeQ);

// The state of a city (empty when it has none). Throws db::DbError.
QString EstadoDeCiudad(const QString &claveCiudad);

} // namespace TextosRiesgo
