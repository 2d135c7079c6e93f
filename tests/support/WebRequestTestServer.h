#pragma once
// Support for the HTTP client tests: the loopback servers (an httplib server on 127.0.0.1 with
// a free port, a raw TCP server for replies no well-behaved server sends), a self-signed
// certificate maker, and a pump loop that waits for a condition with a bound.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "platform/engine/WebRequest.h"
#include "support/LoopbackHttp.h"
#include "support/LoopbackSocket.h"

namespace mjtest {

// Pumps the client until cond() holds or maxSeconds of real time pass; true when it held.
template <class Cond>
bool PumpUntil(Cond cond, double maxSeconds = 15.0, const std::function<void()>& perFrame = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    engine::WebRequestManager::Pump();
    if (perFrame) perFrame();
    if (cond()) return true;
    engine::WebRequestManager::Wait(5);
  }
  engine::WebRequestManager::Pump();
  if (perFrame) perFrame();
  return cond();
}

// A gate that server handlers wait on; released by the test (or at tear-down) so that no
// handler ever needs a timed sleep.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  // Waits until opened; gives up after maxSeconds so a failing test cannot hang its server.
  bool WaitOpen(double maxSeconds = 10.0) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::duration<double>(maxSeconds), [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Writes a self-signed certificate for the DNS name "localhost" and its key as PEM files.
inline bool MakeSelfSignedCert(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  if (!key) return false;
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  const char* exts[][2] = {{"subjectAltName", "DNS:localhost"}, {"basicConstraints", "critical,CA:TRUE"}};
  for (auto& e : exts) {
    X509_EXTENSION* ex = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
    if (ex) {
      X509_add_ext(x, ex, -1);
      X509_EXTENSION_free(ex);
    }
  }
  X509_sign(x, key, EVP_sha256());
  FILE* cf = std::fopen(certPath.c_str(), "wb");
  FILE* kf = std::fopen(keyPath.c_str(), "wb");
  bool ok = cf && kf && PEM_write_X509(cf, x) && PEM_write_PrivateKey(kf, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (cf) std::fclose(cf);
  if (kf) std::fclose(kf);
  X509_free(x);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace mjtest
