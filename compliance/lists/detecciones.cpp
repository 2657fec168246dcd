/*
 * Screens the active company's customers against the PSR list, lists the detections recorded and
 * supplies the texts for entering one as an unusual operation. BuscaEnListaPSR walks a customer
 * dataset such as the one AbreClientes opens, searches by its calculated NombreCompleto and
 * records hits through Listas::RegistraDeteccion. AbreDetecciones shows the recorded rows, and
 * MarcaAgregado sets the flag that takes a row out of the pending view.
 */
#include "compliance/lists/detecciones.h"

#include "core/datamain.h"
#include "core/db/dberror.h"
#include "core/schema/esquema.h"

#include <QDebug>

namespace Detecciones {

namespace {

// Not owned here, and null until something is installed, so whoever calls actual() has to allow
// for null.
AltaInusual *g_alta = nullptr;

const QString kDetec = QStringLiteral("tUsrDetecBloq");

// Serves both datasets as a calculated field, so each must carry Nombre, the two surnames and
// PersonaMoral; the detections query joins tCliente to have them.
void ponNombreCompleto(db::Dataset &ds)
{
    ds.setValue(QStringLiteral("NombreCompleto"),
                NombreCompleto(ds.text(QStringLiteral("Nombre")), ds.text(QStringLiteral("ApellidoPaterno")),
                               ds.text(QStringLiteral("ApellidoMaterno")), ds.boolean(QStringLiteral("PersonaMoral"))));
}

} // namespace

void AltaInusual::instala(AltaInusual *alta)
{
    g_alta = alta;
}

AltaInusual *AltaInusual::actual()
{
    return g_alta;
}

// An empty surname is skipped together with its space, so "A", "" and "C" give "A C" without a
// double blank. For a PersonaMoral the surnames are ignored even when filled in. BuscaEnListaPSR
// searches by this text, so a change of order or spacing changes what is looked up.
QString NombreCompleto(const QString &nombre, const QString &paterno, const QString &materno, bool personaMoral)
{
    QString r = nombre;
    if (!personaMoral) {
        if (!paterno.isEmpty())
            r += u' ' + paterno;
        if (!materno.isEmpty())
            r += u' ' + materno;
    }
    return r;
}

QString TituloAgregar(bool listaBlq)
{
    return listaBlq ? QStringLiteral("&Agregar como Inusual...") : QStringLiteral("&Agregar como Alerta...");
}

// listaBlq picks the wording and the class, 2 for the blocked-persons list and 1 for SDN OFAC;
// perRel then chooses between the related person's and the customer's texts. motivoDeteccion is
// used only for a related person, at the end of the reason; for a customer it is dropped.
Alta TextosAlta(const QString &nombre, bool listaBlq, bool perRel, const QString &motivoDeteccion)
{
    Alta a;
    a.aviso = QStringLiteral("Se agregará a: ") + nombre + QStringLiteral("\rComo una Operación Inusual de 24 Horas\r");
    if (listaBlq) {
        a.aviso += QStringLiteral("con la Leyenda \"Lista de Personas Bloqueadas\".\r\rDeberá informar por escrito al "
                                  "Usuario/Proveedor\rque aparece en dicha lista.");
        a.observacion = perRel ? QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA DE PERSONAS BLOQUEADAS")
                               : QStringLiteral("BUSQUEDA DE USUARIO EN LISTA DE PERSONAS BLOQUEADAS");
        a.motivo = perRel ? QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS "
                                           "ACTUALIZADA :") +
                                motivoDeteccion
                          : QStringLiteral("USUARIO SE ENCUENTRA EN LISTA DE PERSONAS BLOQUEADAS ACTUALIZADA");
        a.clase = 2;
    } else {
        a.aviso += QStringLiteral("con la Leyenda \"Reporte 24 Horas\".\r\rDeberá realizar el Dictamen "
                                  "correspondiente\ry en su caso, Reportarla.");
        a.observacion = perRel ? QStringLiteral("BUSQUEDA DE PERSONA RELACIONADA EN LISTA SDN OFAC")
                               : QStringLiteral("BUSQUEDA DE USUARIO EN LISTA SDN OFAC");
        a.motivo = perRel ? QStringLiteral("PERSONA RELACIONADA SE ENCUENTRA EN LISTA SDN OFAC ACTUALIZADA : ") +
                                motivoDeteccion
                          : QStringLiteral("USUARIO SE ENCUENTRA EN LISTA SDN OFAC ACTUALIZADA");
        a.clase = 1;
    }
    return a;
}

std::unique_ptr<db::Dataset> AbreDetecciones(TdmMain &dm, bool todos)
{
    db::QueryDef q;
    // The left join keeps a detection whose customer record is gone, with its name fields null. It
    // matches on company and customer key together, the same pair that identifies a row below.
    q.sql = QStringLiteral("SELECT d.NumEmp, d.ClaveCliente, d.Motivo, d.FecDetec, d.AgregadoInus, d.ListaBlq, "
                           "d.PerRel, c.Nombre, c.ApellidoPaterno, c.ApellidoMaterno, c.PersonaMoral "
                           "FROM tUsrDetecBloq d LEFT JOIN tCliente c ON c.NumEmp = d.NumEmp AND "
                           "c.ClaveCliente = d.ClaveCliente");
    q.keyColumns = {QStringLiteral("NumEmp"), QStringLiteral("ClaveCliente")};
    q.columnTypes = {db::ColumnDef::of(QStringLiteral("NumEmp"), db::FieldType::Integer),
                     db::ColumnDef::text(QStringLiteral("ClaveCliente"), 8),
                     db::ColumnDef::text(QStringLiteral("Motivo"), 254),
                     db::ColumnDef::of(QStringLiteral("FecDetec"), db::FieldType::Date),
                     db::ColumnDef::of(QStringLiteral("AgregadoInus"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("ListaBlq"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("PerRel"), db::FieldType::Boolean),
                     db::ColumnDef::of(QStringLiteral("PersonaMoral"), db::FieldType::Boolean)};
    q.tableForErrors = kDetec;
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), q);
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("NombreCompleto"), 230));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("Status"), 10));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("Lista"), 4));
    // Derived from the stored flags for display: AgregadoInus true reads AGREGADO and otherwise
    // PENDIENTE, ListaBlq true reads Bloq and otherwise OFAC.
    ds->events.calcFields = [](db::Dataset &d) {
        ponNombreCompleto(d);
        d.setValue(QStringLiteral("Status"), d.boolean(QStringLiteral("AgregadoInus")) ? QStringLiteral("AGREGADO")
                                                                                       : QStringLiteral("PENDIENTE"));
        d.setValue(QStringLiteral("Lista"),
                   d.boolean(QStringLiteral("ListaBlq")) ? QStringLiteral("Bloq") : QStringLiteral("OFAC"));
    };
    // The dialog of the unusual operation finds the customer in the active company only, so
    // only the active company's detections can be worked off here.
    db::Filter filtro = db::Field(QStringLiteral("NumEmp")) == dm.EmpresaActiva;
    if (!todos)
        filtro &= db::Field(QStringLiteral("AgregadoInus")) == false;
    ds->setFilter(filtro);
    ds->open();
    return ds;
}

std::unique_ptr<db::Dataset> AbreClientes(TdmMain &dm)
{
    auto ds = std::make_unique<db::Dataset>(dm.dbMain(), esquema::tabla(db::names::Main, QStringLiteral("tCliente")));
    ds->addCalcField(db::ColumnDef::text(QStringLiteral("NombreCompleto"), 230));
    ds->events.calcFields = ponNombreCompleto;
    // Besides the customers of other companies, the one with key 10000000 is left out, so a search
    // over this dataset does not look it up.
    ds->setFilter(db::Field(QStringLiteral("NumEmp")) == dm.EmpresaActiva &&
                  db::Field(QStringLiteral("ClaveCliente")) != QStringLiteral("10000000"));
    ds->open();
    return ds;
}

bool MarcaAgregado(TdmMain &dm, int empresa, const QString &claveCliente)
{
    try {
        // True needs at least one updated row: if the pair has no detection the count is 0 and the
        // answer is false, with nothing logged. A database error also gives false, but is logged
        // and not shown to the user.
        return dm.dbMain().exec(QStringLiteral("UPDATE tUsrDetecBloq SET AgregadoInus = ? WHERE NumEmp = ? AND "
                                               "ClaveCliente = ?"),
                                {true, empresa, claveCliente}, kDetec) > 0;
    } catch (const db::DbError &e) {
        dm.GrabaError(e.message(), kDetec);
        qWarning().noquote() << "No se pudo marcar la detección de" << claveCliente << ":" << e.message();
        return false;
    }
}

int BuscaEnListaPSR(TdmMain &dm, db::Dataset &clientes, const Listas::Avance &avance)
{
    int agregados = 0;
    // Starts from the first record wherever the cursor stood, and leaves the dataset at its end.
    for (clientes.first(); !clientes.eof(); clientes.next()) {
        const QString nombre = clientes.text(QStringLiteral("NombreCompleto"));
        const QString clave = clientes.text(QStringLiteral("ClaveCliente"));
        avance.ponNombre(QStringLiteral("Buscando a ") + nombre + QStringLiteral("..."));
        QString motivo;
        const int codigo = dm.BuscaEnListaPSR(nombre, motivo);
        // Only codes 10 and 11 lead to a detection; any other answer moves on to the next
        // customer.
        if (codigo != 10 && codigo != 11)
            continue;
        // Keeps the recorded reason from being blank when the search found the name but gave no
        // reason.
        if (motivo.isEmpty())
            motivo = QStringLiteral("No especificado");
        try {
            const int antes = agregados;
            // The running count goes in and the new one comes back. With 3 so far, a result of 4
            // means one was added and the panel says so; a result of 3 means nothing new was
            // counted.
            agregados = Listas::RegistraDeteccion(dm, agregados, clave, -1, true, motivo);
            if (agregados > antes)
                avance.ponNombre(QStringLiteral("Agregando a ") + nombre + QStringLiteral("..."));
        } catch (const db::DbError &e) {
            // An error concerns this customer only: it is logged and shown, the count keeps its
            // former value because the assignment did not happen, and the loop goes on.
            dm.GrabaError(e.message(), kDetec);
            dm.MuestraErrorBD(e, kDetec);
        }
    }
    return agregados;
}

} // namespace Detecciones
