/* libSelvaro.so, the outside client library of the PEP-list web service "Quién es Quién", as
 * the program loads it: with dlopen, by absolute path from the program's own folder, once for
 * each search, unloaded after it. Six plain-C exports; every text a zero-terminated
 * Windows-1252 string; every flag one byte (1 true, 0 false); a null text pointer is an empty
 * text. The program calls them in this order and stops at the first that fails:
 *
 * void F00ConxWSQeQProduccion(uint8_t bProduccion)      production service (1) or test service (0)
 * void F02MuestraDebug(uint8_t bDebug)                  the library's own debug messages
 * void F1PonParamsIni(sUsuario, sContrasena)            the account
 * uint8_t F2ConexionWS(&sTituloError, &sTextoError)     1 when the service answers; 0 with why
 * int32_t F3BusquedaWS(sNombre, sPaterno, sMaterno, sClaveEmpresa, sNombreEmpresa, bEsEmpresa,
 *                      &sTituloError, &sTextoError)
 *     a person: the three name parts and bEsEmpresa 0; a company: its key (RFC), its name and
 *     bEsEmpresa 1; the other texts empty. The number of matches; 0 none; 99 the search
 *     failed (the two texts say why).
 * void F4ConsultaResultadoWS(TSelvaroLista *pLista, int32_t *pNoUsado1, int32_t *pNoUsado2)
 *     fills the list the program passes empty (nItems 0, aItems null) with the matches of the
 *     last search, in the service's order. Each item is an array of SELVARO_RANURAS text
 *     pointers; slots 1 to 14 hold key, first weight, second weight, name, paternal and maternal
 *     surname, CURP, RFC, birth date, sex, list, status, agency and post; 20 the checked RFC,
 *     21 ISSSTE, 22 IMSS, 27 the checked CURP. The two counters are not read.
 *
 * The out texts, the list and its items belong to the library and stay valid until its next
 * call or its unloading; the program copies what it keeps. Calls run on the caller's thread,
 * one at a time, and block until the service answers. */
#ifndef TAVRIN_COMPLIANCE_SELVARO_H
#define TAVRIN_COMPLIANCE_SELVARO_H

#include <stdint.h>

#define SELVARO_RANURAS 28
#define SELVARO_ERROR_BUSQUEDA 99

typedef struct TSelvaroLista
{
    int32_t nItems;
    const char *const *const *aItems;
} TSelvaroLista;

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TF00ConxWSQeQProduccion)(uint8_t);
typedef void (*TF02MuestraDebug)(uint8_t);
typedef void (*TF1PonParamsIni)(const char *, const char *);
typedef uint8_t (*TF2ConexionWS)(const char **, const char **);
typedef int32_t (*TF3BusquedaWS)(const char *, const char *, const char *, const char *, const char *, uint8_t,
                                 const char **, const char **);
typedef void (*TF4ConsultaResultadoWS)(TSelvaroLista *, int32_t *, int32_t *);

#ifdef __cplusplus
}
#endif

#endif
