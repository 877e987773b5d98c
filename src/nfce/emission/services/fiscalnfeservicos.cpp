// The services address table shipped inside the program (resource "FISCALNFESERVICOS").
//
// One INI section per document model, place and environment ("NFCe_MT_P", "NFe_SVRS_H", ...).
// A key "<service>_<version>" holds the address of that service version; "URL-QRCode" and
// "URL-ConsultaNFCe" (optionally with a version suffix) are the NFC-e QR-code base and the
// consumer consultation page; "Usar" sends every address a section lacks to another section;
// "WSDL" and "SoapAction" name the sections that give each service's namespace and SOAP action.
// The addresses are the ones the tax authorities publish for layout 4.00. Only the 4.00 services are
// listed (the system issues nothing older). Santa Catarina's NFC-e sections carry the state's own
// QR-code and consultation keys beside their redirection to SVRS (see the comment in the table). A file named after the
// resource in the program folder replaces this table completely (see TWebServicesConf::LerParams).
#include "nfce/emission/services/recursos.h"

namespace corvane::nfce {

namespace {

const char kFiscalNFeServicos[] = R"INI(; Tabela de enderecos dos servicos da SEFAZ - NF-e (modelo 55) e NFC-e (modelo 65), leiaute 4.00
[NFe_AC_P]
Usar=NFe_SVRS_P

[NFe_AC_H]
Usar=NFe_SVRS_H

[NFe_AL_P]
Usar=NFe_SVRS_P

[NFe_AL_H]
Usar=NFe_SVRS_H

[NFe_AP_P]
Usar=NFe_SVRS_P

[NFe_AP_H]
Usar=NFe_SVRS_H

[NFe_AM_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.am.gov.br/services2/services/NfeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.am.gov.br/services2/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.am.gov.br/services2/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.am.gov.br/services2/services/NfeConsulta4
NfeInutilizacao_4.00=https://nfe.sefaz.am.gov.br/services2/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.am.gov.br/services2/services/RecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefaz.am.gov.br/services2/services/cadconsultacadastro2

[NFe_AM_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homnfe.sefaz.am.gov.br/services2/services/NfeStatusServico4
NfeAutorizacao_4.00=https://homnfe.sefaz.am.gov.br/services2/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://homnfe.sefaz.am.gov.br/services2/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homnfe.sefaz.am.gov.br/services2/services/NfeConsulta4
NfeInutilizacao_4.00=https://homnfe.sefaz.am.gov.br/services2/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://homnfe.sefaz.am.gov.br/services2/services/RecepcaoEvento4
NfeConsultaCadastro_4.00=https://homnfe.sefaz.am.gov.br/services2/services/cadconsultacadastro2

[NFe_BA_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4_BA
NfeStatusServico_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeInutilizacao4/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe.sefaz.ba.gov.br/webservices/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NfeConsultaCadastro_4.00=https://nfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx

[NFe_BA_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4_BA
NfeStatusServico_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeInutilizacao4/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://hnfe.sefaz.ba.gov.br/webservices/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NfeConsultaCadastro_4.00=https://hnfe.sefaz.ba.gov.br/webservices/CadConsultaCadastro4/CadConsultaCadastro4.asmx

[NFe_CE_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefaz.ce.gov.br/nfe4/services/CadConsultaCadastro4

[NFe_CE_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfeh.sefaz.ce.gov.br/nfe4/services/CadConsultaCadastro4

[NFe_DF_P]
Usar=NFe_SVRS_P

[NFe_DF_H]
Usar=NFe_SVRS_H

[NFe_ES_P]
Usar=NFe_SVRS_P

[NFe_ES_H]
Usar=NFe_SVRS_H

[NFe_GO_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefaz.go.gov.br/nfe/services/CadConsultaCadastro4

[NFe_GO_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeStatusServico4
NfeAutorizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://homolog.sefaz.go.gov.br/nfe/services/CadConsultaCadastro4

[NFe_MA_P]
Usar=NFe_SVAN_P

[NFe_MA_H]
Usar=NFe_SVAN_H

[NFe_MT_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeConsulta4
NfeInutilizacao_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/RecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefaz.mt.gov.br/nfews/v2/services/CadConsultaCadastro4

[NFe_MT_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeStatusServico4
NfeAutorizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeConsulta4
NfeInutilizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/RecepcaoEvento4
NfeConsultaCadastro_4.00=https://homologacao.sefaz.mt.gov.br/nfews/v2/services/CadConsultaCadastro4

[NFe_MS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.ms.gov.br/ws/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefaz.ms.gov.br/ws/CadConsultaCadastro4

[NFe_MS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeStatusServico4
NfeAutorizacao_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeInutilizacao4
RecepcaoEvento_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://hom.nfe.sefaz.ms.gov.br/ws/CadConsultaCadastro4

[NFe_MG_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.fazenda.mg.gov.br/nfe2/services/CadConsultaCadastro4

[NFe_MG_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeStatusServico4
NfeAutorizacao_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://hnfe.fazenda.mg.gov.br/nfe2/services/CadConsultaCadastro4

[NFe_PA_P]
Usar=NFe_SVRS_P

[NFe_PA_H]
Usar=NFe_SVRS_H

[NFe_PB_P]
Usar=NFe_SVRS_P

[NFe_PB_H]
Usar=NFe_SVRS_H

[NFe_PR_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefa.pr.gov.br/nfe/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://nfe.sefa.pr.gov.br/nfe/CadConsultaCadastro4

[NFe_PR_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeStatusServico4
NfeAutorizacao_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeInutilizacao4
RecepcaoEvento_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=https://homologacao.nfe.sefa.pr.gov.br/nfe/CadConsultaCadastro4

[NFe_PE_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeRecepcaoEvento4

[NFe_PE_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfehomolog.sefaz.pe.gov.br/nfe-service/services/NFeRecepcaoEvento4

[NFe_PI_P]
Usar=NFe_SVRS_P

[NFe_PI_H]
Usar=NFe_SVRS_H

[NFe_RJ_P]
Usar=NFe_SVRS_P

[NFe_RJ_H]
Usar=NFe_SVRS_H

[NFe_RN_P]
Usar=NFe_SVRS_P

[NFe_RN_H]
Usar=NFe_SVRS_H

[NFe_RS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfe.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://cad.sefazrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx

[NFe_RS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://cad.sefazrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx

[NFe_RO_P]
Usar=NFe_SVRS_P

[NFe_RO_H]
Usar=NFe_SVRS_H

[NFe_RR_P]
Usar=NFe_SVRS_P

[NFe_RR_H]
Usar=NFe_SVRS_H

[NFe_SC_P]
Usar=NFe_SVRS_P

[NFe_SC_H]
Usar=NFe_SVRS_H

[NFe_SP_P]
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP
NfeStatusServico_4.00=https://nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx
NfeAutorizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nferetautorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx
NfeInutilizacao_4.00=https://nfe.fazenda.sp.gov.br/ws/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe.fazenda.sp.gov.br/ws/nferecepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx

[NFe_SP_H]
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP
NfeStatusServico_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx
NfeAutorizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx
NfeRetAutorizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nferetautorizacao4.asmx
NfeConsultaProtocolo_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeconsultaprotocolo4.asmx
NfeInutilizacao_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/nferecepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://homologacao.nfe.fazenda.sp.gov.br/ws/cadconsultacadastro4.asmx

[NFe_SE_P]
Usar=NFe_SVRS_P

[NFe_SE_H]
Usar=NFe_SVRS_H

[NFe_TO_P]
Usar=NFe_SVRS_P

[NFe_TO_H]
Usar=NFe_SVRS_H

[NFe_SVAN_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeInutilizacao4/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://www.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx

[NFe_SVAN_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeInutilizacao4/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://hom.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx

[NFe_SVRS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfe.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://cad.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx

[NFe_SVRS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
NfeConsultaCadastro_4.00=https://cad-homologacao.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx

[NFe_SVC-AN_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://www.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://www.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://www.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://www.svc.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
RecepcaoEvento_4.00=https://www.svc.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx

[NFe_SVC-AN_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hom.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://hom.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://hom.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://hom.svc.fazenda.gov.br/NFeConsultaProtocolo4/NFeConsultaProtocolo4.asmx
RecepcaoEvento_4.00=https://hom.svc.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx

[NFe_SVC-RS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
RecepcaoEvento_4.00=https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx

[NFe_SVC-RS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
RecepcaoEvento_4.00=https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx

[NFe_AN_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
RecepcaoEvento_4.00=https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NFeDistribuicaoDFe_1.01=https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx
NfeConsultaDest_1.01=https://www.nfe.fazenda.gov.br/NFeConsultaDest/NFeConsultaDest.asmx
NfeDownloadNF_1.00=https://www.nfe.fazenda.gov.br/NfeDownloadNF/NfeDownloadNF.asmx

[NFe_AN_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
RecepcaoEvento_4.00=https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx
NFeDistribuicaoDFe_1.01=https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx
NfeConsultaDest_1.01=https://hom.nfe.fazenda.gov.br/NFeConsultaDest/NFeConsultaDest.asmx
NfeDownloadNF_1.00=https://hom.nfe.fazenda.gov.br/NfeDownloadNF/NfeDownloadNF.asmx

[NFCe_AC_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.sefaznet.ac.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.sefaznet.ac.gov.br/nfce/consulta

[NFCe_AC_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.hml.sefaznet.ac.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.hml.sefaznet.ac.gov.br/nfce/consulta

[NFCe_AL_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://nfce.sefaz.al.gov.br/QRCode/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.al.gov.br/nfce/consulta

[NFCe_AL_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://nfce.sefaz.al.gov.br/QRCode/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.al.gov.br/nfce/consulta

[NFCe_AP_P]
Usar=NFCe_SVRS_P
URL-QRCode=https://www.sefaz.ap.gov.br/nfce/nfcep.php
URL-ConsultaNFCe=www.sefaz.ap.gov.br/nfce/consulta

[NFCe_AP_H]
Usar=NFCe_SVRS_H
URL-QRCode=https://www.sefaz.ap.gov.br/nfcehml/nfce.php
URL-ConsultaNFCe=www.sefaz.ap.gov.br/nfce/consulta

[NFCe_AM_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/NfeStatusServico4
NfeAutorizacao_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/NfeConsulta4
NfeInutilizacao_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://nfce.sefaz.am.gov.br/nfce-services/services/RecepcaoEvento4
URL-QRCode=https://sistemas.sefaz.am.gov.br/nfceweb/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.am.gov.br/nfce/consulta

[NFCe_AM_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeStatusServico4
NfeAutorizacao_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeConsulta4
NfeInutilizacao_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://homnfce.sefaz.am.gov.br/nfce-services/services/RecepcaoEvento4
URL-QRCode=https://sistemas.sefaz.am.gov.br/nfceweb-hom/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.am.gov.br/nfce/consulta

[NFCe_BA_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://nfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx
URL-ConsultaNFCe=http://www.sefaz.ba.gov.br/nfce/consulta

[NFCe_BA_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://hnfe.sefaz.ba.gov.br/servicos/nfce/qrcode.aspx
URL-ConsultaNFCe=http://hinternet.sefaz.ba.gov.br/nfce/consulta

[NFCe_CE_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfce.sefaz.ce.gov.br/nfce4/services/NFeRecepcaoEvento4
URL-QRCode=http://nfce.sefaz.ce.gov.br/pages/ShowNFCe.html
URL-ConsultaNFCe=www.sefaz.ce.gov.br/nfce/consulta

[NFCe_CE_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfceh.sefaz.ce.gov.br/nfce4/services/NFeRecepcaoEvento4
URL-QRCode=http://nfceh.sefaz.ce.gov.br/pages/ShowNFCe.html
URL-ConsultaNFCe=www.sefaz.ce.gov.br/nfce/consulta

[NFCe_DF_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.fazenda.df.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.fazenda.df.gov.br/nfce/consulta

[NFCe_DF_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.fazenda.df.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.fazenda.df.gov.br/nfce/consulta

[NFCe_ES_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://app.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx
URL-ConsultaNFCe=www.sefaz.es.gov.br/nfce/consulta

[NFCe_ES_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://homologacao.sefaz.es.gov.br/ConsultaNFCe/qrcode.aspx
URL-ConsultaNFCe=www.sefaz.es.gov.br/nfce/consulta

[NFCe_GO_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfe.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4
URL-QRCode=https://nfeweb.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe
URL-ConsultaNFCe=www.sefaz.go.gov.br/nfce/consulta

[NFCe_GO_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeStatusServico4
NfeAutorizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://homolog.sefaz.go.gov.br/nfe/services/NFeRecepcaoEvento4
URL-QRCode=https://nfewebhomolog.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe
URL-ConsultaNFCe=www.sefaz.go.gov.br/nfce/consulta

[NFCe_MA_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.ma.gov.br/nfce/consulta

[NFCe_MA_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.hom.nfce.sefaz.ma.gov.br/portal/consultarNFCe.jsp
URL-ConsultaNFCe=www.sefaz.ma.gov.br/nfce/consulta

[NFCe_MT_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/NfeStatusServico4
NfeAutorizacao_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/NfeConsulta4
NfeInutilizacao_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://nfce.sefaz.mt.gov.br/nfcews/services/RecepcaoEvento4
URL-QRCode=http://www.sefaz.mt.gov.br/nfce/consultanfce
URL-ConsultaNFCe=www.sefaz.mt.gov.br/nfce/consulta

[NFCe_MT_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeStatusServico4
NfeAutorizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeAutorizacao4
NfeRetAutorizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeConsulta4
NfeInutilizacao_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/NfeInutilizacao4
RecepcaoEvento_4.00=https://homologacao.sefaz.mt.gov.br/nfcews/services/RecepcaoEvento4
URL-QRCode=http://homologacao.sefaz.mt.gov.br/nfce/consultanfce
URL-ConsultaNFCe=http://homologacao.sefaz.mt.gov.br/nfce/consulta

[NFCe_MS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeStatusServico4
NfeAutorizacao_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfce.sefaz.ms.gov.br/ws/NFeRecepcaoEvento4
URL-QRCode=http://www.dfe.ms.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.dfe.ms.gov.br/nfce/consulta

[NFCe_MS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeStatusServico4
NfeAutorizacao_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeInutilizacao4
RecepcaoEvento_4.00=https://hom.nfce.sefaz.ms.gov.br/ws/NFeRecepcaoEvento4
URL-QRCode=http://www.dfe.ms.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.dfe.ms.gov.br/nfce/consulta

[NFCe_MG_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4
NfeAutorizacao_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfce.fazenda.mg.gov.br/nfce/services/NFeRecepcaoEvento4
URL-QRCode=https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml
URL-ConsultaNFCe=https://portalsped.fazenda.mg.gov.br/portalnfce

[NFCe_MG_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeStatusServico4
NfeAutorizacao_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeInutilizacao4
RecepcaoEvento_4.00=https://hnfce.fazenda.mg.gov.br/nfce/services/NFeRecepcaoEvento4
URL-QRCode=https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml
URL-ConsultaNFCe=https://hportalsped.fazenda.mg.gov.br/portalnfce

[NFCe_PA_P]
Usar=NFCe_SVRS_P
URL-QRCode=https://appnfc.sefa.pa.gov.br/portal/view/consultas/nfce/nfceForm.seam
URL-ConsultaNFCe=www.sefa.pa.gov.br/nfce/consulta

[NFCe_PA_H]
Usar=NFCe_SVRS_H
URL-QRCode=https://appnfc.sefa.pa.gov.br/portal-homologacao/view/consultas/nfce/nfceForm.seam
URL-ConsultaNFCe=www.sefa.pa.gov.br/nfce/consulta

[NFCe_PB_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.sefaz.pb.gov.br/nfce
URL-ConsultaNFCe=www.sefaz.pb.gov.br/nfce/consulta

[NFCe_PB_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.sefaz.pb.gov.br/nfcehom
URL-ConsultaNFCe=www.sefaz.pb.gov.br/nfcehom

[NFCe_PR_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeStatusServico4
NfeAutorizacao_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeInutilizacao4
RecepcaoEvento_4.00=https://nfce.sefa.pr.gov.br/nfce/NFeRecepcaoEvento4
URL-QRCode_1.00=http://www.dfeportal.fazenda.pr.gov.br/dfe-portal/rest/servico/consultaNFCe
URL-QRCode_2.00=http://www.fazenda.pr.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.fazenda.pr.gov.br/nfce/consulta

[NFCe_PR_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeStatusServico4
NfeAutorizacao_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeAutorizacao4
NfeRetAutorizacao_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeConsultaProtocolo4
NfeInutilizacao_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeInutilizacao4
RecepcaoEvento_4.00=https://homologacao.nfce.sefa.pr.gov.br/nfce/NFeRecepcaoEvento4
URL-QRCode_1.00=http://www.dfeportal.fazenda.pr.gov.br/dfe-portal/rest/servico/consultaNFCe
URL-QRCode_2.00=http://www.fazenda.pr.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.fazenda.pr.gov.br/nfce/consulta

[NFCe_PE_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://nfce.sefaz.pe.gov.br/nfce/consulta
URL-ConsultaNFCe=nfce.sefaz.pe.gov.br/nfce/consulta

[NFCe_PE_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://nfcehomolog.sefaz.pe.gov.br/nfce/consulta
URL-ConsultaNFCe=nfce.sefaz.pe.gov.br/nfce/consulta

[NFCe_PI_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.sefaz.pi.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.sefaz.pi.gov.br/nfce/consulta

[NFCe_PI_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.sefaz.pi.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.sefaz.pi.gov.br/nfce/consulta

[NFCe_RJ_P]
Usar=NFCe_SVRS_P
URL-QRCode=https://consultadfe.fazenda.rj.gov.br/consultaNFCe/QRCode
URL-ConsultaNFCe=www.fazenda.rj.gov.br/nfce/consulta

[NFCe_RJ_H]
Usar=NFCe_SVRS_H
URL-QRCode=https://consultadfe.fazenda.rj.gov.br/consultaNFCe/QRCode
URL-ConsultaNFCe=www.fazenda.rj.gov.br/nfce/consulta

[NFCe_RN_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://nfce.set.rn.gov.br/consultarNFCe.aspx
URL-ConsultaNFCe=www.set.rn.gov.br/nfce/consulta

[NFCe_RN_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://hom.nfce.set.rn.gov.br/consultarNFCe.aspx
URL-ConsultaNFCe=www.set.rn.gov.br/nfce/consulta

[NFCe_RS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfce.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfce.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
AdministrarCSCNFCe_1.00=https://nfce.sefazrs.rs.gov.br/ws/CscNFCe/CscNFCe.asmx
URL-QRCode=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-ConsultaNFCe=www.sefaz.rs.gov.br/nfce/consulta

[NFCe_RS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
AdministrarCSCNFCe_1.00=https://nfce-homologacao.sefazrs.rs.gov.br/ws/CscNFCe/CscNFCe.asmx
URL-QRCode=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx
URL-ConsultaNFCe=www.sefaz.rs.gov.br/nfce/consulta

[NFCe_RO_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp
URL-ConsultaNFCe=www.sefin.ro.gov.br/nfce/consulta

[NFCe_RO_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.nfce.sefin.ro.gov.br/consultanfce/consulta.jsp
URL-ConsultaNFCe=www.sefin.ro.gov.br/nfce/consulta

[NFCe_RR_P]
Usar=NFCe_SVRS_P
URL-QRCode=https://www.sefaz.rr.gov.br/servlet/qrcode
URL-ConsultaNFCe=www.sefaz.rr.gov.br/nfce/consulta

[NFCe_RR_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://200.174.88.103:8080/nfce/servlet/qrcode
URL-ConsultaNFCe=www.sefaz.rr.gov.br/nfce/servlet/wp_consulta_nfce

[NFCe_SC_P]
; Santa Catarina authorises through SVRS, but its QR code and consultation page are the state's
; own and SVRS publishes none: with the redirection alone no NFC-e of SC could ever be signed.
Usar=NFCe_SVRS_P
URL-QRCode=https://sat.sef.sc.gov.br/nfce/consulta
URL-ConsultaNFCe=https://sat.sef.sc.gov.br/nfce/consulta

[NFCe_SC_H]
; Santa Catarina authorises through SVRS, but its QR code and consultation page are the state's
; own and SVRS publishes none: with the redirection alone no NFC-e of SC could ever be signed.
Usar=NFCe_SVRS_H
URL-QRCode=https://hom.sat.sef.sc.gov.br/nfce/consulta
URL-ConsultaNFCe=https://hom.sat.sef.sc.gov.br/nfce/consulta

[NFCe_SP_P]
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP
NfeStatusServico_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx
EventoEPEC_1.00=https://nfce.epec.fazenda.sp.gov.br/EPECws/RecepcaoEPEC.asmx
URL-QRCode_1.00=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx
URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica

[NFCe_SP_H]
WSDL=WSDL_V4_SP
SoapAction=SOAP_V4_SP
NfeStatusServico_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeStatusServico4.asmx
NfeAutorizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeConsultaProtocolo4.asmx
NfeInutilizacao_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeInutilizacao4.asmx
RecepcaoEvento_4.00=https://homologacao.nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx
EventoEPEC_1.00=https://homologacao.nfce.epec.fazenda.sp.gov.br/EPECws/RecepcaoEPEC.asmx
URL-QRCode_1.00=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx
URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica

[NFCe_SE_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.nfce.se.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.nfce.se.gov.br/nfce/consulta

[NFCe_SE_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://www.hom.nfe.se.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://www.hom.nfe.se.gov.br/nfce/consulta

[NFCe_TO_P]
Usar=NFCe_SVRS_P
URL-QRCode=http://www.sefaz.to.gov.br/nfce/qrcode
URL-ConsultaNFCe=www.sefaz.to.gov.br/nfce/consulta

[NFCe_TO_H]
Usar=NFCe_SVRS_H
URL-QRCode=http://homologacao.sefaz.to.gov.br/nfce/qrcode
URL-ConsultaNFCe=http://homologacao.sefaz.to.gov.br/nfce/consulta

[NFCe_SVAN_P]

[NFCe_SVAN_H]

[NFCe_SVRS_P]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfce.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfce.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfce.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
AdministrarCSCNFCe_1.00=https://nfce.svrs.rs.gov.br/ws/cscnfce/cscnfce.asmx

[NFCe_SVRS_H]
WSDL=WSDL_V4
SoapAction=SOAP_V4
NfeStatusServico_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx
NfeAutorizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx
NfeRetAutorizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx
NfeConsultaProtocolo_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx
NfeInutilizacao_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx
RecepcaoEvento_4.00=https://nfce-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx
AdministrarCSCNFCe_1.00=https://nfce-homologacao.svrs.rs.gov.br/ws/cscnfce/cscnfce.asmx

[WSDL_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
NfeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4

[SOAP_V4]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
NfeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro

[WSDL_V4_SP]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4
NfeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4

[SOAP_V4_SP]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote
NfeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/consultaCadastro

[SOAP_V4_BA]
NfeStatusServico_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/NfeStatusServicoNF
NfeAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/NfeAutorizacaoLote
NfeRetAutorizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/NfeRetAutorizacaoLote
NfeConsultaProtocolo_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/NfeConsultaNF
NfeInutilizacao_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/NfeInutilizacaoNF
RecepcaoEvento_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/NfeRecepcaoEvento
NfeConsultaCadastro_4.00=http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4/ConsultaCadastro

)INI";

} // namespace

QByteArray LerRecursoDados(const QString &nome)
{
    if (nome.compare(QLatin1String("FISCALNFESERVICOS"), Qt::CaseInsensitive) == 0)
        return QByteArray(kFiscalNFeServicos, int(sizeof(kFiscalNFeServicos) - 1)).replace("\n", "\r\n");
    return QByteArray();
}

} // namespace corvane::nfce
