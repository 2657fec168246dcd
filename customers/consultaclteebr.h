#pragma once
// ConsultaClte's statements of the risk-based (EBR) exports and the two records one row of them
// becomes: a customer line (its main row, or one of its identifications, addresses, activities,
// telephones, related persons or related customers) and an operation line with the customer
// beside it. The export writers walk the rows and call the fills.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>

class QSqlQuery;
class TdmMain;

namespace ConsultaClte {

// A statement with its bound values (the dates travel as values, never as text of the SQL).
struct SentenciaEBR
{
    QString sql;
    QVariantList params;
};

struct RCR_EBR_USR
{
    int NumEmp = 0;
    QString ClaveCliente, Nombre, ApellidoPaterno, ApellidoMaterno, NombreCompleto;
    QString TipoRel, NombreRel, ApPatRel, ApMatRel, NombreCompletoRel;
    QString ClasePersona;
    bool PM = false, Fideicomiso = false, Extranjero = false;
    QString PaisNacionalidad, CvePaisNacionalidad, EdoNacimiento, CveEdoNacim, PaisNacimiento, CvePaisNacimiento;
    bool EsPaisNacRiesgo = false;
    QDate FecNacConst;
    QString FecNacConstTxt;
    QString TipoIdentificacion, CveId, Identificacion;
    QDate VencimientoIdent;
    QString VencimientoIdentTxt;
    int Genero = 0;
    QString GeneroTxt;
    QString Domicilio, NumExt, NumInt, Colonia, CP, Municipio, Ciudad, CveCiudad, CveLocalidad, Estado, CveEstado, Pais,
        CvePais, DomicilioCompleto;
    QString Actividad, DescActividadOficial, CveSector, CveActividad;
    bool EsSectorRiesgo = false;
    QString RFC, CURP, Tel, EMail, Riesgo, CveRiesgo;
    bool EsPosiblePEP = false;
    QString EsPosiblePEPTxt;
    bool EsRiesgo = false;
    QString MotivoRiesgo;
    QDate FechaAlta;
    QString FechaAltaTxt, FIEL, ClaveORegistro;
    QDate FecActExp;
    QString FecActExpTxt, ObjetoSocial, CapitalSocial;
};

struct RCR_EBR_OPS
{
    int NumEmp = 0;
    QString NumEmpTxt, Tipo;
    qint64 Folio = 0;
    QString FolioTxt;
    double Cantidad = 0, Cotizacion = 0, ImporteCaptura = 0, ImporteCalc = 0;
    QString CantidadTxt, CotizacionTxt, ImporteCapturaTxt, ImporteCalcTxt;
    QDate Fecha;
    QString FechaTxt;
    QTime Hora;
    QString HoraTxt;
    bool Cancelado = false;
    QString CanceladoTxt;
    QString ClaveEmp, Observaciones, NumeroCheque, RemiteCheque, NumCuenta, ClteRel, ClaveCliente, Divisa, Simbolo,
        InstMonet, NombreAcude, ApPatAcude, ApMatAcude, NombreCompAcude, Banco, DescDocto;
};

// What the fills keep between rows of one walk: the official activity catalogue of this
// computer, read once, and the last customer's screening, so a customer is screened once
// however many lines it has.
class ContextoEBR
{
public:
    explicit ContextoEBR(TdmMain &dm);
    TdmMain &dm;
    QHash<QString, QString> actividadesOficiales;
    QString claveCribada;
    bool riesgo = false, pep = false;
    QString motivo;
    // Below 0 when a list could not be read for the last customer screened (the screening's code,
    // its text in `motivo`): that customer's risk and PEP columns would not be true, so a writer stops.
    int codigoLista = 0;
    int cribados = 0; // screenings made (for tests and the benchmark)
};

// The customer statement: the seven branches stacked under the same 55 columns (plus the
// branch number that keeps each customer's main line first), ordered by customer. With
// `soloConOperaciones` only the customers (company and key) with an operation between the
// dates.
void DameSQLUsuariosEBR(bool soloConOperaciones, SentenciaEBR &sentencia, const QDate &desde, const QDate &hasta);
// The operations statement: purchases and sales between the dates, one line per company,
// currency, type and folio with its sums, and the customer's columns beside it.
void DameSQLOperacionesEBR(SentenciaEBR &sentencia, const QDate &desde, const QDate &hasta);

// The customer line of the row the query stands on (a customer row or an operation row).
void LlenaRegistroEBRUsuario(RCR_EBR_USR &r, const QSqlQuery &fila, ContextoEBR &contexto);
void LlenaRegistroEBROperacion(RCR_EBR_OPS &r, const QSqlQuery &fila);
// The customer columns the EBR files share, from the person class to the share capital.
QStringList CamposUsuarioEBR(const RCR_EBR_USR &u);

// The person class: "P.R.", "F.", "S.D.E.", "P.M.E.", "P.F.E.", "P.M.M." or "P.F.M.".
QString ClasePersona(const QString &tipoRel, bool pm, bool fideicomiso, bool extranjero, const QString &actividad,
                     const QString &cveActividad);

} // namespace ConsultaClte
