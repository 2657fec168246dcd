/* A stand-in for libSelvaro.so, the PEP web-service client, for the screening's tests. It
 * answers by the name searched (a person's given name, or a company's name):
 *   "TRES"           three matches weighing 100, 80 and 100
 *   "VENCIDODOS"     one "VENC" match whose status is "2 años"
 *   "VENCIDOCINCO"   one "VENC" match whose status is "5 años"
 *   "DEBIL"          one match weighing 80
 *   "MUCHOS"         130 matches weighing 100
 *   "LARGO"          one match whose post is longer than its column
 *   "FALLA"          the search fails (99)
 *   anything else    no match
 * and the user "NOCONECTA" cannot connect. With SELVARO_PRUEBA_BITACORA set, every call
 * appends its export's name (and for F1PonParamsIni the user) to that file. */
#include "compliance/screening/selvaro.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTA __attribute__((visibility("default")))
#define MAX_ITEMS 130

static char g_usuario[64];
static const char *g_items[MAX_ITEMS][SELVARO_RANURAS];
static const char *const *g_lista[MAX_ITEMS];
static int g_cuenta;

static void anota(const char *que, const char *detalle)
{
    const char *archivo = getenv("SELVARO_PRUEBA_BITACORA");
    if (!archivo)
        return;
    FILE *f = fopen(archivo, "a");
    if (!f)
        return;
    fprintf(f, "%s%s%s\n", que, detalle ? " " : "", detalle ? detalle : "");
    fclose(f);
}

static void item(int i, const char *clave, const char *peso, const char *lista, const char *estatus, const char *puesto,
                 const char *dependencia)
{
    for (int r = 0; r < SELVARO_RANURAS; ++r)
        g_items[i][r] = "";
    g_items[i][1] = clave;
    g_items[i][2] = peso;
    g_items[i][3] = "0";
    g_items[i][4] = "PERSONA";
    g_items[i][5] = "PATERNO";
    g_items[i][6] = "MATERNO";
    g_items[i][7] = "CURP000000HDFXXX00";
    g_items[i][8] = "RFC DESCARTADO";
    g_items[i][9] = "01/02/1960";
    g_items[i][10] = "H";
    g_items[i][11] = lista;
    g_items[i][12] = estatus;
    g_items[i][13] = dependencia;
    g_items[i][14] = puesto;
    g_items[i][20] = "PEPA600201ABC";
    g_items[i][21] = "ISSSTE1";
    g_items[i][22] = "IMSS1";
    g_items[i][27] = "CURPOK";
    g_lista[i] = g_items[i];
}

EXPORTA void F00ConxWSQeQProduccion(uint8_t produccion)
{
    anota(produccion ? "F00 produccion" : "F00 pruebas", NULL);
}

EXPORTA void F02MuestraDebug(uint8_t debug)
{
    (void)debug;
    anota("F02", NULL);
}

EXPORTA void F1PonParamsIni(const char *usuario, const char *contrasena)
{
    snprintf(g_usuario, sizeof g_usuario, "%s", usuario ? usuario : "");
    anota("F1", g_usuario);
    anota(contrasena && *contrasena ? "F1 con contrasena" : "F1 sin contrasena", NULL);
}

EXPORTA uint8_t F2ConexionWS(const char **titulo, const char **texto)
{
    anota("F2", NULL);
    if (strcmp(g_usuario, "NOCONECTA") == 0) {
        *titulo = "Sin conexi\xf3n";
        *texto = "El servicio no respondi\xf3.";
        return 0;
    }
    *titulo = "";
    *texto = "";
    return 1;
}

EXPORTA int32_t F3BusquedaWS(const char *nombre, const char *paterno, const char *materno, const char *claveEmpresa,
                             const char *nombreEmpresa, uint8_t esEmpresa, const char **titulo, const char **texto)
{
    (void)paterno;
    (void)materno;
    (void)claveEmpresa;
    anota(esEmpresa ? "F3 empresa" : "F3 persona", esEmpresa ? nombreEmpresa : nombre);
    const char *n = esEmpresa ? nombreEmpresa : nombre;
    *titulo = "";
    *texto = "";
    g_cuenta = 0;
    if (strcmp(n, "FALLA") == 0) {
        *titulo = "Error del servicio";
        *texto = "Tiempo de espera agotado";
        return SELVARO_ERROR_BUSQUEDA;
    }
    if (strcmp(n, "TRES") == 0) {
        item(0, "Q1", "100", "PPE", "ACTIVO", "SENADOR", "SENADO");
        item(1, "Q2", "80", "PPE", "ACTIVO", "REGIDOR", "MUNICIPIO");
        item(2, "Q3", "100", "FUNC", "ACTIVO", "JUEZ", "PODER JUDICIAL");
        g_cuenta = 3;
    } else if (strcmp(n, "VENCIDODOS") == 0) {
        item(0, "Q4", "100", "VENC", "2 a\xf1os", "DIPUTADO", "CONGRESO");
        g_cuenta = 1;
    } else if (strcmp(n, "VENCIDOCINCO") == 0) {
        item(0, "Q5", "100", "VENC", "5 a\xf1os", "DIPUTADO", "CONGRESO");
        g_cuenta = 1;
    } else if (strcmp(n, "DEBIL") == 0) {
        item(0, "Q6", "80", "PPE", "ACTIVO", "ALCALDE", "MUNICIPIO");
        g_cuenta = 1;
    } else if (strcmp(n, "MUCHOS") == 0) {
        for (int i = 0; i < MAX_ITEMS; ++i)
            item(i, "QM", "100", "PPE", "ACTIVO", "CONSEJERO", "INSTITUTO");
        g_cuenta = MAX_ITEMS;
    } else if (strcmp(n, "LARGO") == 0) {
        item(0, "Q7", "100", "PPE", "ACTIVO",
             "SECRETARIO DE ESTADO ENCARGADO DEL DESPACHO DE LOS ASUNTOS DE LA HACIENDA PUBLICA Y DEL CREDITO", "SHCP");
        g_cuenta = 1;
    }
    return g_cuenta;
}

EXPORTA void F4ConsultaResultadoWS(TSelvaroLista *lista, int32_t *noUsado1, int32_t *noUsado2)
{
    anota("F4", NULL);
    *noUsado1 = 0;
    *noUsado2 = 0;
    lista->nItems = g_cuenta;
    lista->aItems = g_lista;
}
