#include "till/registracompra.h"

#include "core/datamain.h"
#include "core/db/dataset.h"
#include "till/capturacompra.h"
#include "till/renglonoperacion.h"

namespace {

const QString kPublico = QStringLiteral("10000000");
using Foco = ValidaCompra::Foco;
using Fin = ValidaCompra::Fin;

ValidaCompra::Resultado termina(Fin fin, Foco foco)
{
    ValidaCompra::Resultado r;
    r.fin = fin;
    r.foco = foco;
    return r;
}

} // namespace

RegistraCompra::RegistraCompra(TdmMain &dm, CapturaCompra &captura, const PreguntasCaja &preguntas)
    : m_dm(dm), m_captura(captura), m_preguntas(preguntas)
{
}

std::optional<ValidaCompra::Resultado> RegistraCompra::aplicaReglas(DatosGrabacion &datos)
{
    db::Dataset &m = m_captura.movtos();
    const ValoresDolar &dolar = m_captura.dolar();
    datos.claveCliente = m.text(QStringLiteral("ClaveCliente"));
    datos.nombre = m.text(QStringLiteral("NomComp"));
    datos.producto = m.boolean(QStringLiteral("EsProducto"));
    datos.publicoGeneral = datos.claveCliente.isEmpty() || datos.claveCliente == kPublico;
    datos.fecha = m.date(QStringLiteral("Fecha"));
    datos.cotizOficial = dolar.oficial;
    datos.usd = m_captura.dameLimiteIdentificacion().equivalente;
    datos.limConsInu = dolar.limConsInu;
    datos.limRelevant = dolar.limRelevant;
    datos.personaCentral = m_captura.FPersonaCentral;
    const RenglonOperacion::Relacionados rel = RenglonOperacion::LeeRelacionados(m_dm, m);
    datos.nombreDivisa = m.text(QStringLiteral("Divisa"));
    datos.claveActividad = rel.claveActividad;
    return std::nullopt;
}

ValidaCompra::Resultado RegistraCompra::registra()
{
    DatosGrabacion datos;
    if (auto fin = aplicaReglas(datos))
        return *fin;
    CapturaCompra &c = m_captura;
    const GrabaOperacion::Renglon renglon{c.movtos(), [&c] { c.posteaGrabacion(); }, [&c] { c.confirmaGrabacion(); },
                                          [&c](const QVariantMap &v) { c.restauraGrabacion(v); }};
    const GrabaOperacion::Resultado r = GrabaOperacion::Graba(m_dm, TextosOperacion::compra(), renglon, datos);
    if (r.fin != GrabaOperacion::Fin::Grabada)
        return termina(Fin::Rechazada, Foco::Imprime);
    return termina(Fin::Impresa, Foco::Ninguno);
}
