// Throwaway certificates made at test time with OpenSSL: a CA and server certificates it
// signs, or self-signed ones, each for the names given. EC P-256 keys, valid for a day.
//
//   TestCertificateAuthority ca("cuewright test CA");
//   TlsIdentity server = ca.issue("127.0.0.1", {"IP:127.0.0.1"});
//   TlsIdentity stranger = selfSignedIdentity("127.0.0.1", {"IP:127.0.0.1"});
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cw::test {

// A certificate and its private key, both PEM.
struct TlsIdentity {
  std::string certificatePem;
  std::string keyPem;
};

class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName);
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // The CA's own certificate, PEM: what a client is told to trust.
  [[nodiscard]] const std::string& certificatePem() const { return identity_.certificatePem; }
  // A server certificate signed by this CA. `subjectAltNames`: "IP:127.0.0.1", "DNS:name".
  [[nodiscard]] TlsIdentity issue(const std::string& commonName, const std::vector<std::string>& subjectAltNames);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  TlsIdentity identity_;
};

// A self-signed server certificate no client trusts unless told to.
[[nodiscard]] TlsIdentity selfSignedIdentity(const std::string& commonName,
                                             const std::vector<std::string>& subjectAltNames);

}  // namespace cw::test
