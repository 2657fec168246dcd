#include "customers/boletinclte.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "core/db/nextnumber.h"
#include "core/db/transaction.h"
#include "core/schema/esquema.h"
#include "customers/perfilinicial.h"

#include <QtDebug>

namespace BoletinClte {

namespace {

const QString kTabla = QStringLiteral("tBoletin");

} // namespace

bool YaBoletinado(const QString &nombre)
{
    return dmMain()
               ->dbMain()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM tBoletin WHERE UPPER(Nombre) = UPPER(?)"), {nombre}, kTabla)
               .toInt() > 0;
}

qint64 Agrega(TdmMain &dm, const QString &nombre, const QString &rfc, const QString &ident, const QString &motivo,
              const QString &usuario)
{
    const db::Database base = dm.dbMain();
    db::Dataset boletin(base, esquema::tabla(db::names::Main, kTabla));
    boletin.open();
    qint64 numero = 0;
    {
        db::Transaction t(base);
        boletin.append();
        boletin.setValue(QStringLiteral("Nombre"), nombre);
        boletin.setValue(QStringLiteral("RFC"), rfc);
        boletin.setValue(QStringLiteral("Ident"), ident);
        boletin.setValue(QStringLiteral("Motivo"), motivo);
        numero = db::postWithNextNumber(boletin, QStringLiteral("NoBoletin"));
        t.commit();
    }
    // The journal follows the posted row; a line that cannot be written leaves the row.
    if (!dm.GrabaBitacora(boletin, 0, usuario))
        qWarning().noquote() << "No se pudo escribir en la bitácora el boletinado" << numero;
    return numero;
}

} // namespace BoletinClte

namespace TextosRiesgo {

QString MesAno(bool esInicial, const QDate &fecha)
{
    static const char *meses[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    if (esInicial)
        return QStringLiteral("Perfil Inicial");
    if (!fecha.isValid())
        return {};
    return QString::fromLatin1(meses[fecha.month() - 1]) + u'-' + QString::number(fecha.year());
}

QString InstMonCom(const std::array<int, 7> &cuentas)
{
    const int n = PerfilInicial::InstrumentoComun(cuentas);
    return n == 0 ? QString() : QStringLiteral("0") + QString::number(n);
}

QString TipoOpMCTxt(const QString &tipo)
{
    if (tipo == QStringLiteral("B"))
        return QStringLiteral("Ambas");
    if (tipo == QStringLiteral("C"))
        return QStringLiteral("Compra");
    if (tipo == QStringLiteral("V"))
        return QStringLiteral("Venta");
    return {};
}

QString TextoPuntaje(double puntaje, const QDate &hoy)
{
    const QDate fin = QDate(hoy.year(), hoy.month(), 1).addDays(-1);
    return QString::number(puntaje, 'g') + QStringLiteral(", Al ") + fin.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace TextosRiesgo
