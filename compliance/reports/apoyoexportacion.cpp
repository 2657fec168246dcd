/*
 * Encodes export lines and builds, fills and reads the date boxes of the export windows. Linea
 * passes each field through En1252 before quoting it, so no stored character can stop a line. The
 * date routines share one format: CajaFecha sets the mask, EligeFecha writes into the box and
 * LeeFecha reads it back.
 */
#include "compliance/reports/apoyoexportacion.h"

#include "common/codec1252.h"
#include "common/csv.h"
#include "shell/apoyodialogos.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace apoyoexportacion {

namespace {

using namespace colores;
// Must keep agreeing with the mask in CajaFecha, or a fully typed date would not parse.
const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

QByteArray En1252(const QString &texto)
{
    // The usual case is converted in one go; only a text that fails is walked character by
    // character.
    if (auto bytes = codec1252::intentaCodificar(texto))
        return *bytes;
    QByteArray r;
    // By character, not by UTF-16 unit: an emoji is one "?", not two.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype largo =
            texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate() ? 2 : 1;
        const auto byte = codec1252::intentaCodificar(texto.mid(i, largo));
        r += byte ? *byte : QByteArray("?");
        // The loop adds one itself, so a surrogate pair needs just one more step.
        i += largo - 1;
    }
    return r;
}

QByteArray Linea(const QStringList &campos)
{
    TCsv csv;
    for (const QString &c : campos)
        csv.AgregaCampo(En1252(c));
    return csv.DameLinea() + "\r\n";
}

QLineEdit *CajaFecha(QWidget *padre, const QString &nombre)
{
    auto *caja = new QLineEdit(padre);
    caja->setObjectName(nombre);
    caja->setInputMask(QStringLiteral("99/99/9999;_"));
    caja->setMaximumWidth(110);
    return caja;
}

std::optional<QDate> LeeFecha(QLineEdit *caja, const QString &vacia, const QString &incorrecta, bool avisa)
{
    QString texto = caja->text();
    texto.remove(u'_');
    // The mask's two slashes remain in a box where nothing was typed, so "//" counts as empty,
    // while "12//" is an incorrect date.
    const QString mensaje = texto.trimmed().isEmpty() || texto.trimmed() == QLatin1String("//") ? vacia : incorrecta;
    const QDate fecha = QDate::fromString(texto.trimmed(), kFormato);
    if (fecha.isValid())
        return fecha;
    if (avisa) {
        apoyo::advierte(mensaje);
        caja->setFocus();
    }
    return std::nullopt;
}

std::optional<QDate> LeeFechaDelRango(QLineEdit *caja, bool inicial, bool avisa)
{
    const QString cual = inicial ? QStringLiteral("Inicial") : QStringLiteral("Final");
    return LeeFecha(caja, QStringLiteral("Debe escribir una Fecha ") + cual + u'.',
                    QStringLiteral("Debe escribir una Fecha ") + cual + QStringLiteral(" correcta."), avisa);
}

QGridLayout *FilaFechas(QWidget *padre, QLineEdit *ini, QPushButton *calIni, QLineEdit *fin, QPushButton *calFin,
                        bool enDosRenglones)
{
    auto *fechas = new QGridLayout;
    // In one row the final date takes columns 3 to 5 and column 6 stretches; in two rows it takes
    // columns 0 to 2 and column 3 stretches.
    const int columna = enDosRenglones ? 0 : 3;
    const int renglon = enDosRenglones ? 1 : 0;
    fechas->addWidget(new QLabel(QStringLiteral("Fecha Inicial:"), padre), 0, 0);
    fechas->addWidget(ini, 0, 1);
    fechas->addWidget(calIni, 0, 2);
    fechas->addWidget(new QLabel(QStringLiteral("Fecha Final:"), padre), renglon, columna);
    fechas->addWidget(fin, renglon, columna + 1);
    fechas->addWidget(calFin, renglon, columna + 2);
    fechas->setColumnStretch(columna + 3, 1);
    for (QPushButton *b : {calIni, calFin})
        b->setFixedWidth(36);
    return fechas;
}

bool EligeFecha(QLineEdit *caja, const QDate &hoy, const std::function<std::optional<QDate>(const QDate &)> &pideFecha)
{
    const QDate actual = QDate::fromString(caja->text().trimmed(), kFormato);
    // A box that is blank or half typed opens the picker on hoy. With no picker, or no choice
    // made, the box is left untouched.
    const std::optional<QDate> elegida = pideFecha ? pideFecha(actual.isValid() ? actual : hoy) : std::nullopt;
    if (!elegida)
        return false;
    caja->setText(elegida->toString(kFormato));
    return true;
}

QString NumeroGeneral(double v)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written "0.3".
    return QString::number(v, 'g', 15);
}

} // namespace apoyoexportacion
