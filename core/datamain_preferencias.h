#pragma once
// The installation's preferences: what TdmMain::LeePreferencias reads from the shared
// settings file `Pravedb.zel` (section Control) and from the computer's own `Tavrin.INI`.
// Each member carries the key's name and its default; a key that is missing, or that does
// not hold a value of its type, keeps the default (dates: no date). Flags are the integers
// 1 and 0, as the file stores them.

#include <QDate>
#include <QString>
#include <QStringList>

struct Preferencias
{
    // ---- Pravedb.zel, section Control, in the order they are read ----
    QString Leyenda;
    int DiasPlazo = 30;
    int PausaPrn = 10;
    int PausaShowRpt = 5;
    int ShowCorte = 1;
    int ValExiNomb = 1;
    int PorcPIni = 30;
    int PorcPromClte = 300;
    int NivelUnPorc = 1;
    int UseKorvelDB = 0;
    int UseQeQDB = 0;
    int SvrQeQ = 1;
    QString UsrQeQ;
    QString PassQeQ; // protected at rest
    int DebQeQ = 0;
    int UseSATdb = 0;
    int SATPreInu = 0;
    int LetDespRFC = 0;
    int PuntRsRef = 5;
    int PedirAutoriz = 1;
    int ReportarDocto = 0;
    int EnvCodAut = 1;
    int CajTCamb = 0;
    int AutorResCanc = 0;
    int AutorESCaj = 0;
    int PermCambCj = 1;
    int TimeRetCompra = 0;
    int CorteDefinitivo = 0;
    int PeriodoReporteRelevantes = 3;
    int PeriodoReporteInusuales = 1;
    int ImprDirAngosto = 0;
    int ShowListaCV = 1;
    int ShowHora = 1;
    int RecAutVArt = 0;
    double MargIzq = 0.8125;
    double MargSup = 0.625;
    double MargLat = 0.8125;
    double ExtrHorz = 3.5;
    double ExtrVert = 2;
    double IdAlto = 2;
    double IdAncho = 3.5;
    int NumHorz = 1;
    int NumVert = 1;
    int IncAut = 0;
    QString ImgFondo = QStringLiteral("\\tavrin.bmp");
    QDate FecUltCierreCltes;
    QDate FecUltCierreCompany;
    QDate FecUltCotiza;
    QDate FecUltChkAct;
    int IndLstSQLChk = 0;
    QString NombRFC = QStringLiteral("R.F.C.");
    int FillCveClt = 0;
    int PlazoDM = 24;
    int IncDiaIni = 0;
    int BoletasFoliadas = 0;
    int ForzaInteresesNoCob = 0;
    int DiasLiq = 5;
    int ComDiaCheq = 1;
    int ComMenCheq = 12;
    int PzoCheque = 10;
    int PzoDMCheq = 24;
    int DesglosarIvaPagos = 0;
    int ContGenInt = 1;
    int PorcAvaluo = 50;
    int ImgMode = 0;
    int ExigeDesgl = 0;
    int ExigDesDoc = 0;
    int SwDesglose = 0;
    int IncluirCajeroCV = 0;
    int EmpenosArranque = 0;
    int AutorReImp = 1;
    int ReImpResp = 0;
    int RepsVerCajero = 0;
    int RepsVerCajUts = 0;
    int ExisVerCajero = 1;
    int ImpCapComp = 0;
    int ImpCapVent = 0;
    int ShowVentanaCambio = 0;
    int ShowRecepCambCV = 1;
    int CapOrdCajero = 0;
    int NumPoliza = 1;
    double IVA = 16;
    QString NombIVA = QStringLiteral("I.V.A.");
    int OpsInuMes = 1;
    int DiasOpsInu = 5;
    int PedirPerfilIni = 0;
    int CreaPerfilIni = 1;
    QString FecActLstBloq = QStringLiteral("28/01/2011");
    QString FecActPEPsZut = QStringLiteral("28/01/2011");
    QString FecActSAT = QStringLiteral("28/01/2011");
    QString ClaveOrder = QStringLiteral("XXXX");
    int PermBloqs = 1;
    int PermOpsBloqs = 0;
    int DownListaONU = 1;
    int ChkUsrActListas = 1;
    int AddDeclaraCV = 1;
    QString TxtDeclara =
        QStringLiteral("DECLARO BAJO PROTESTA DE DECIR  VERDAD ESTAR ACTUANDO A NOMBRE Y POR CUENTA PROPIA");
    QString OfacSite; // https folder of the OFAC files; no built-in address
    int UtiLiIdInu = 1;
    int DescEmpe = 0;
    int TipoBonifPromo = 3;
    QString FecVigProm;
    int PzoPagos = 1;
    int DivisaDoctoDefault = 100;
    double ComisCambCheqDefault = 0;
    QDate FecUltExportCltes;
    QString OpenBoxPrg;
    int PermsEmpenos = 3;
    int PermCajeroCierre = 0;
    int ExigeDocto = 0;
    QString ArchivoCertifDig;
    QString KeyCertifDig;
    QString PassCert; // protected at rest
    QString eMailCFDI;
    int CFDIUsarPAC = 0;
    QString UsrPAC;
    QString CvePAC; // protected at rest
    QString LogoCFDI;
    int CajaCFDI = 1;
    int CFDIServerRoP = 1;
    int CFDIShowProces = 0;
    // The PAC's test account and the test issuer used while CFDIServerRoP is not 1 (the tax
    // authority's published test taxpayer).
    QString RFCPruebaPAC = QStringLiteral("EKU9003173C9");
    QString RFCPruebaEmisor = QStringLiteral("EKU9003173C9");
    int UseSQL = 0;
    QString SQLServerName;
    QString SQLDBName;
    QString SQLDSNName = QStringLiteral("TavrinSQLDB");
    QString SQLUID;
    QString SQLUPS; // protected at rest
    int SQLReen = 0;
    int SQLReenTim = 10;
    QString DirMail;
    QString SMTPDir;
    QString PortDir;
    QString PassFrom; // protected at rest
    QString RecMail;
    QString PopDir;
    QString CtaMail;
    QString PassMail; // protected at rest
    int AvisExpe = 1;
    int VencExp = 30;
    int VencIdent = 30;
    int AvisAlert = 1;
    int DiaPInu = 60;
    int TDiaPInu = 0;
    int DiaRInu = 3;
    int TDiaRInu = 1;
    int DiaRPre = 3;
    int TDiaRPre = 1;
    int ShwPosDesglosada = 0;
    QString ClaveSector = QStringLiteral("89");
    int SucPoliz = 0;

    // ---- Pravedb.zel, keys other routines and windows read, so that every key has one default ----
    int CpyDbPAnt = 1;                               // the old own PEP list is still to be moved
    int UpdateDtSist = 1;                            // the system data are brought up to date
    QDate CkSeFe;                                    // record seals are checked for the days after this one
    QString ImgAbout = QStringLiteral("\\Logo.bmp"); // logo of the splash and about windows
    int UpdateCvePaisesUIF = 0;
    int PrimTrimCQ = 2; // the quarterly report of cash dollar purchases
    int PrimYearCQ = 2015;
    int TrimEspecial = 4;
    int YearEspecial = 2015;
    int ValorEspecial = 500;
    QString FechaEspecial = QStringLiteral("29/12/2015");
    // Section External: the PEP-list vendor's program.
    QString RutaActKorvelDb = QStringLiteral("C:\\KorvelDb\\KorvelDb.exe");
    QString RutaBuscKorvelDb = QStringLiteral("C:\\KorvelDb\\KorvelDb.exe");
    // Section InfoReportes: the compliance reports.
    int IncCompDllsRelev = 0;
    QString TipoOpInuUsr = QStringLiteral("03");
    QString TipoOpPreoc = QStringLiteral("03");

    // ---- Tavrin.INI ----
    int BrincarLineas = 7;      // Control: blank lines after a receipt printed straight to the port
    int ImpOrdsFmtsLastSel = 1; // ImpOrdsFmts/LastSel: format chosen last in the order import
    int ExpOpsFmtsLastSel = 1;  // ExpOpsFmts/LastSel: format chosen last in the operations export
    int PrintDirect = 1;
    QString ChatLinea;      // the maker's support chat page; none configured
    QString EnvCNBVWebPage; // the supervisor's reporting site; none configured
    QString CopyDBTarget;   // folders and files remembered by the copy, export and order windows
    QString CopyTarget;
    QString TargetOrds;
    QString ArchSucOrigFile;

    // ---- set at every reading, not read from the file ----
    bool ValExiNombActivo = false;       // the switch that would let ValExiNomb act stays off
    bool LimDllsVal = true;              // "utilizar los límites en base a la Cantidad" in dollar operations
    int PosCredencial = 1;               // the credential position counter
    double MontoAutorizPMoral = 8000;    // from it an operation with a legal person needs authorization
    double MontoLimiteReportes = 100000; // amount limit read by the compliance reports

    // The keys whose values are passwords: stored protected, never logged or shown.
    static const QStringList &clavesSecretas();
    static bool esSecreta(const QString &clave);

    bool operator==(const Preferencias &) const = default;
};
