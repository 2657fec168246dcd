/*
 * Shows the currencies noted in a local table as errors, under a text given by the caller.
 * MuestraErrores is the entry point: it builds the window, lets Prepara load the grid and runs it
 * modally only if that worked. The rows are local, while the currency names are added as an extra
 * field.
 */
#include "compliance/reports/errsmontot.h"

#include "core/datamain.h"
#include "core/schema/esquema.h"
#include "shell/apoyodialogos.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmErrsMonTot::TfrmErrsMonTot(QWidget *duenio) : QDialog(duenio), FDm(*dmMain())
{
    setObjectName(QStringLiteral("frmErrsMonTot"));
    setWindowTitle(QStringLiteral("Errores en la Generación de Montos Totales"));
    lbErrores = new QLabel(this);
    lbErrores->setObjectName(QStringLiteral("lbErrores"));
    lbErrores->setWordWrap(true);
    grdErrores = new QTableView(this);
    grdErrores->setObjectName(QStringLiteral("grdErrores"));
    grdErrores->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdErrores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdErrores->verticalHeader()->hide();
    btCerrar = apoyo::boton(this, QStringLiteral("&Cerrar"), QStringLiteral("btCerrar"));
    auto *capas = new QVBoxLayout(this);
    capas->addWidget(lbErrores);
    capas->addWidget(grdErrores, 1);
    capas->addLayout(apoyo::filaBotones({btCerrar}));
    connect(btCerrar, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 560);
}

TfrmErrsMonTot::~TfrmErrsMonTot()
{
    // Released here, while the dataset it reads still exists.
    FModelo.reset();
}

// Can be called again on the same window, since it replaces the previous rows. False means the
// error has already been shown to the user.
bool TfrmErrsMonTot::Prepara(const QString &texto)
{
    lbErrores->setText(QString(texto).replace(u'\r', u'\n'));
    try {
        // The order matters: the view lets go of the model, and the model goes before the dataset
        // it refers to is replaced.
        grdErrores->setModel(nullptr);
        FModelo.reset();
        FErrores = std::make_unique<db::Dataset>(FDm.dbLocal(),
                                                 esquema::tabla(db::names::Local, QStringLiteral("tTempDivNotFound")));
        // The currency's name comes from the main database's catalogue.
        FDm.AgregaCampoDivisa(*FErrores, QStringLiteral("Divisa"), QStringLiteral("Divisa"));
        FErrores->open();
        FModelo = std::make_unique<db::DatasetModel>(*FErrores);
        FModelo->setColumns({QStringLiteral("NumeroDivisa"), QStringLiteral("Divisa"), QStringLiteral("ClaveMoneda"),
                             QStringLiteral("Observaciones")},
                            {QStringLiteral("Num. Div. o Cve."), QStringLiteral("Divisa"),
                             QStringLiteral("Símbolo Actual"), QStringLiteral("Observaciones")});
        grdErrores->setModel(FModelo.get());
        grdErrores->horizontalHeader()->setStretchLastSection(true);
    } catch (const std::exception &e) {
        FDm.MuestraErrorBD(e, QStringLiteral("tTempDivNotFound"));
        return false;
    }
    return true;
}

void TfrmErrsMonTot::MuestraErrores(const QString &texto, QWidget *duenio)
{
    TfrmErrsMonTot ventana(duenio);
    ventana.setWindowFlag(Qt::Window);
    // A failed load has already given its message, so an empty window is not opened after it.
    if (ventana.Prepara(texto))
        ventana.exec();
}
