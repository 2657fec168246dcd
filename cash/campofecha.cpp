#include "cash/campofecha.h"

#include "cash/reportecajero.h"
#include "shell/apoyodialogos.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace CampoFecha {

namespace {
const QString kFormato = QStringLiteral("dd/MM/yyyy");
}

void Crea(QWidget *padre, QGridLayout *rejilla, int fila, QLineEdit *&edFecha, QPushButton *&btFecha)
{
    edFecha = new QLineEdit(padre);
    edFecha->setObjectName(QStringLiteral("edFecha"));
    edFecha->setInputMask(QStringLiteral("99/99/0000;_"));
    btFecha = new QPushButton(QStringLiteral("..."), padre);
    btFecha->setObjectName(QStringLiteral("btFecha"));
    rejilla->addWidget(new QLabel(QStringLiteral("Fecha:"), padre), fila, 0);
    rejilla->addWidget(edFecha, fila, 1);
    rejilla->addWidget(btFecha, fila, 2);
}

QDate Lee(const QLineEdit *edFecha)
{
    return QDate::fromString(edFecha->text(), kFormato);
}

void Pon(QLineEdit *edFecha, const QDate &fecha)
{
    edFecha->setText(fecha.toString(kFormato));
}

bool Valida(QLineEdit *edFecha)
{
    const QString rechazo = ReporteCajero::RechazoTextoFecha(edFecha->text());
    if (rechazo.isEmpty())
        return true;
    apoyo::advierte(rechazo);
    edFecha->setFocus();
    return false;
}

std::optional<QDate> Elige(const Peticiones::Preguntas &preguntas, QLineEdit *edFecha)
{
    QDate inicial = Lee(edFecha);
    if (!inicial.isValid())
        inicial = QDate::currentDate();
    const std::optional<QDate> elegida = preguntas.calendario(inicial);
    if (elegida)
        Pon(edFecha, *elegida);
    return elegida;
}

} // namespace CampoFecha
