#!/bin/sh
# Makes the demo shop's certificate once, with openssl, into the given folder (the program
# folder's Certificados/): a CA (ac-demo.cer, a name the store does not read) and a PKCS#12
# "loja-demo.pfx" whose subject and ICP-Brasil otherName carry the demo company's CNPJ, protected by the password given (default 1234, the one cfg.ini's
# [Certificado] Senha must hold). Prints the certificate's serial number (upper-case hex),
# the value for PARAMETROS.NFCE_NUMERO_SERIE_CERTIFICADO. Run again, it makes nothing and
# prints the same serial.
#   usage: make-demo-certificate.sh <folder> [password] [CNPJ] [company name]
set -eu
dir=${1:?usage: make-demo-certificate.sh <folder> [password] [CNPJ] [company name]}
pass=${2:-1234}
cnpj=${3:-12345678000195}
name=${4:-LOJA DEMO LTDA}
serial=0D3E0C0A1B2C

mkdir -p "$dir"
if [ ! -f "$dir/loja-demo.pfx" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    printf 'subjectAltName=otherName:2.16.76.1.3.3;OCTETSTRING:%s\nextendedKeyUsage=clientAuth\n' "$cnpj" \
        > "$work/ext.cnf"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$dir/ac-demo.cer" \
        -subj "/C=BR/O=ICP-Brasil/CN=AC Demo Corvane" -days 3650 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout "$work/shop.key" -out "$work/shop.csr" \
        -subj "/C=BR/O=ICP-Brasil/OU=Demo/CN=$name:$cnpj" 2>/dev/null
    openssl x509 -req -in "$work/shop.csr" -CA "$dir/ac-demo.cer" -CAkey "$work/ca.key" \
        -set_serial "0x$serial" -days 3650 -extfile "$work/ext.cnf" -out "$work/shop.pem" 2>/dev/null
    openssl pkcs12 -export -in "$work/shop.pem" -inkey "$work/shop.key" -passout "pass:$pass" \
        -out "$dir/loja-demo.pfx"
fi
openssl pkcs12 -in "$dir/loja-demo.pfx" -passin "pass:$pass" -nokeys -clcerts 2>/dev/null \
    | openssl x509 -noout -serial | sed 's/^serial=//'
