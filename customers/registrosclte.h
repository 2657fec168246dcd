#pragma once
// The customer's know-your-customer records in memory: what a sub-record window fills, what
// the validations read and what the sub-record queries move to and from the tables, one
// sub-record at a time. A text field is bounded to its width and a longer value is cut when
// it is copied in, so a record always fits the columns it is written to (the data layer
// refuses an over-long value instead of cutting it).

#include <QDate>
#include <QString>

// A text of at most N characters: assigning a longer one keeps its first N.
template <int N> class TextoAcotado
{
public:
    static constexpr int Ancho = N;

    TextoAcotado() = default;
    TextoAcotado(const QString &texto) : m_texto(texto.left(N)) {}
    TextoAcotado(const char *texto) : TextoAcotado(QString::fromUtf8(texto)) {}
    TextoAcotado &operator=(const QString &texto)
    {
        m_texto = texto.left(N);
        return *this;
    }
    TextoAcotado &operator=(const char *texto) { return *this = QString::fromUtf8(texto); }

    operator const QString &() const { return m_texto; }
    const QString &str() const { return m_texto; }
    bool isEmpty() const { return m_texto.isEmpty(); }
    void clear() { m_texto.clear(); }

    friend bool operator==(const TextoAcotado &a, const QString &b) { return a.m_texto == b; }
    friend bool operator==(const TextoAcotado &a, const TextoAcotado &b) { return a.m_texto == b.m_texto; }

private:
    QString m_texto;
};

// A telephone of the customer (tTelefonos).
struct TRCR_Telefono
{
    int IdTelefono = 0;
    TextoAcotado<30> Tel;
    TextoAcotado<50> Descripcion;
    bool Principal = false;
};

// An address of the customer (tDomicilios) with the names of its city, state and country.
struct TRCR_Domicilio
{
    int IdDomicilio = 0;
    TextoAcotado<100> Domicilio;
    TextoAcotado<30> NumExt;
    TextoAcotado<30> NumInt;
    TextoAcotado<12> CP;
    TextoAcotado<60> Colonia;
    TextoAcotado<4> ClaveCiudad;
    TextoAcotado<50> Ciudad;
    TextoAcotado<3> ClaveEstado;
    TextoAcotado<40> Estado;
    TextoAcotado<3> ClavePais;
    TextoAcotado<40> Pais;
    TextoAcotado<50> Municipio;
    TextoAcotado<50> Descripcion;
    bool Extranjero = false; // a foreign address: its postal code and colony follow other rules
    bool Principal = false;
};

// An economic activity of the customer (tActividades) with its sector's name and official key.
struct TRCR_Actividad
{
    int IdActividad = 0;
    TextoAcotado<4> ClaveSector;
    TextoAcotado<50> Sector;
    TextoAcotado<7> ClaveActividad;
    TextoAcotado<50> Descripcion;
    bool Principal = false;
};

// An identification document of the customer (tIdentificaciones).
struct TRCR_Identificacion
{
    int IdIdentificacion = 0;
    TextoAcotado<30> Ident;
    QDate FecVencId; // invalid when the document does not expire
    TextoAcotado<3> ClaveId;
    QString TipoId; // the name of the identification type
    TextoAcotado<50> Descripcion;
    bool Principal = false;
};

// A person: a customer (by ClaveCliente) or a related person of tPersonas (by IdPersona).
struct TRCR_Persona
{
    int IdPersona = 0;
    TextoAcotado<8> ClaveCliente;
    TextoAcotado<100> Nombre;
    TextoAcotado<60> ApellidoPaterno;
    TextoAcotado<60> ApellidoMaterno;
    bool PersonaMoral = false;
    QString RFC;
    QString Observaciones;
};

// A customer-to-person relation (tRelCltesPers) with both of its ends.
struct TRCR_Relaciones
{
    int IdRelCltePer = 0;
    TRCR_Persona Cliente;
    TRCR_Persona Relacionado;
    int IdIdRelacion = -1; // the detail row (tSocios, tEstrucCorp, tDetenCont); -1 without one
    int IdRelTipo = 0;
    QString Descripcion; // the kind's description
};

// A partner of a company customer: the relation and its tSocios row.
struct TRCR_Socio
{
    TRCR_Relaciones Relacion;
    double Capital = 0;
    double Porcentaje = 0;
    TextoAcotado<13> RFC;
    TextoAcotado<18> CURP;
    QString Observaciones;
};

// An officer of a company customer: the relation and its tEstrucCorp row.
struct TRCR_EstructuraCorp
{
    TRCR_Relaciones Relacion;
    QString Cargo;
    QString Observaciones;
};

// A beneficial owner: the relation whose related person is the owner (a customer, by its
// ClaveCliente) and its tDetenCont row in IdIdRelacion.
struct TRCR_PropReal
{
    TRCR_Relaciones Relacion;
    bool Control1 = false;
    bool Control2 = false;
    bool Control3 = false;
    bool Control4 = false;
    bool Control5 = false;
    int Control = 0; // how many of the five forms are ticked
    QString Observaciones;
};

// The working record a sub-record window hands to the validations.
struct TRCR_Validaciones
{
    TRCR_Persona Persona;
};

// A customer with its principal identification, for the related-persons reports.
struct TRCR_Cliente
{
    TRCR_Persona Persona;
    TRCR_Identificacion Identificacion;
};
