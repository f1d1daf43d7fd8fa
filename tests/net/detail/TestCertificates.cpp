/*
 * Builds throwaway certificates with OpenSSL. newKey makes a P-256 key, and makeCertificate fills
 * in the serial, validity, subject, issuer and v3 extensions, then signs with SHA-256. pemOf turns
 * a certificate or key into PEM text through a memory BIO. The CA constructor makes a self-signed
 * CA certificate and keeps its key and certificate in Keys to sign later issue calls;
 * selfSignedIdentity goes the same way without a CA. Each failing OpenSSL call reaches check and
 * throws std::runtime_error.
 */
#include "tests/net/detail/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <stdexcept>

namespace cw::test {

namespace {

// With the backdate, each certificate is valid from one hour before creation until 24 hours after
// it, 25 hours in all.
constexpr long kValidSeconds = 24 * 3600;
constexpr long kBackdateSeconds = 3600;  // tolerate clock skew between the two ends

// Deleters let unique_ptr free keys and certificates with OpenSSL's own free functions on every
// path, including a throw from check.
struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* x) const { X509_free(x); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

// A failure reads, for example, "test certificate: signing failed".
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void addExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  // The extension is built from an OpenSSL config string such as "critical,CA:TRUE", with ctx
  // supplying the issuer and subject certificates.
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  check(X509_add_ext(cert, ext, -1) == 1, "adding an extension");
  X509_EXTENSION_free(ext);
}

// Signed by `issuerKey`; self-signed when `issuer` is null.
CertPtr makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool isCA, const std::vector<std::string>& subjectAltNames) {
  CertPtr cert(X509_new());
  check(cert != nullptr, "X509_new");
  X509* x = cert.get();
  // X.509 versions are zero-based, so 2 means v3, the version that carries extensions.
  check(X509_set_version(x, 2) == 1, "version");
  std::uint64_t serial = 0;
  check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "serial");
  // Shifting right one bit clears the top bit, so the random 64-bit value fits a non-negative
  // int64.
  check(ASN1_INTEGER_set_int64(X509_get_serialNumber(x), static_cast<std::int64_t>(serial >> 1)) == 1, "serial");
  X509_gmtime_adj(X509_getm_notBefore(x), -kBackdateSeconds);
  X509_gmtime_adj(X509_getm_notAfter(x), kValidSeconds);
  check(X509_set_pubkey(x, subjectKey) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(x);
  // The length -1 makes OpenSSL take the string up to its terminator; location -1 appends the
  // entry.
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1,
        "subject");
  // A self-signed certificate names itself as issuer.
  check(X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The issuer certificate in ctx is the CA, or the certificate itself when self-signed. The
  // subject key identifier is added before "keyid:always" so that a self-signed certificate finds
  // its own key identifier.
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  addExtension(x, &ctx, NID_basic_constraints, isCA ? "critical,CA:TRUE" : "critical,CA:FALSE");
  // The CA may sign certificates and CRLs; a leaf may only make digital signatures.
  addExtension(x, &ctx, NID_key_usage, isCA ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  addExtension(x, &ctx, NID_subject_key_identifier, "hash");
  addExtension(x, &ctx, NID_authority_key_identifier, "keyid:always");
  // Leaves are limited to TLS server authentication.
  if (!isCA) addExtension(x, &ctx, NID_ext_key_usage, "serverAuth");
  if (!subjectAltNames.empty()) {
    std::string list;
    for (const auto& n : subjectAltNames) list += (list.empty() ? "" : ",") + n;
    addExtension(x, &ctx, NID_subject_alt_name, list);
  }
  // Signed with the issuer's key, which for a self-signed certificate is the subject's own key.
  check(X509_sign(x, issuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

// The memory BIO owns its buffer, so the bytes are copied into the string before BIO_free.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

std::string pemOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  check(PEM_write_bio_X509(bio, cert) == 1, "writing a certificate");
  return bioText(bio);
}

std::string pemOf(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "writing a key");
  return bioText(bio);
}

}  // namespace

struct TestCertificateAuthority::Keys {
  KeyPtr key;
  CertPtr cert;
};

// The CA certificate is self-signed with its own key; keys_ keeps both alive to sign every later
// issue call.
TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : keys_(std::make_unique<Keys>()) {
  keys_->key = newKey();
  keys_->cert = makeCertificate(keys_->key.get(), commonName, nullptr, keys_->key.get(), true, {});
  identity_ = TlsIdentity{pemOf(keys_->cert.get()), pemOf(keys_->key.get())};
}

// Defined here, where Keys is complete, so unique_ptr<Keys> can delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

// Each issued identity gets a fresh key and is signed by the CA's key.
TlsIdentity TestCertificateAuthority::issue(const std::string& commonName,
                                            const std::vector<std::string>& subjectAltNames) {
  KeyPtr key = newKey();
  CertPtr cert =
      makeCertificate(key.get(), commonName, keys_->cert.get(), keys_->key.get(), false, subjectAltNames);
  return {pemOf(cert.get()), pemOf(key.get())};
}

TlsIdentity selfSignedIdentity(const std::string& commonName, const std::vector<std::string>& subjectAltNames) {
  KeyPtr key = newKey();
  // isCA is false, so this self-signed certificate gets leaf extensions, including serverAuth.
  CertPtr cert = makeCertificate(key.get(), commonName, nullptr, key.get(), false, subjectAltNames);
  return {pemOf(cert.get()), pemOf(key.get())};
}

}  // namespace cw::test
