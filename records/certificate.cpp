#include "records/certificate.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "files/error.hpp"
#include "files/safefile.hpp"

namespace daon {
namespace {

// OpenSSL's objects, freed on every way out.
struct FreeBio {
  void operator()(BIO *b) const { BIO_free(b); }
};
struct FreeX509 {
  void operator()(X509 *x) const { X509_free(x); }
};
struct FreeKey {
  void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct FreeExtension {
  void operator()(X509_EXTENSION *e) const { X509_EXTENSION_free(e); }
};
using Bio = std::unique_ptr<BIO, FreeBio>;
using Certificate = std::unique_ptr<X509, FreeX509>;
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;

Bio readBio(const QByteArray &bytes) {
  return Bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

QByteArray bioBytes(BIO *b) {
  char *data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return QByteArray(data, static_cast<qsizetype>(n));
}

Certificate certificateOf(const QByteArray &pem) {
  const Bio b = readBio(pem);
  return Certificate(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key keyOf(const QByteArray &pem) {
  const Bio b = readBio(pem);
  return Key(b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

QString fingerprintOfCertificate(X509 *x) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(x, EVP_sha256(), md, &n) != 1) return {};
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char *>(md), static_cast<qsizetype>(n))
          .toHex(':')
          .toUpper());
}

[[noreturn]] void fail(const QString &what) {
  throw RecordsError(QStringLiteral("인증서를 만들 수 없습니다: %1").arg(what));
}

void addExtension(X509 *x, int nid, const QByteArray &value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  const std::unique_ptr<X509_EXTENSION, FreeExtension> e(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData()));
  if (!e || X509_add_ext(x, e.get(), -1) != 1) fail(QString::fromLatin1(value));
}

// A self-signed certificate for a TLS server, with its key.
ServerCertificate make(const QStringList &hosts) {
  const Key key(EVP_EC_gen("P-256"));
  if (!key) fail(QStringLiteral("키"));
  const Certificate x(X509_new());
  if (!x) fail(QStringLiteral("X509"));
  X509_set_version(x.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) fail(QStringLiteral("난수"));
  serial[0] &= 0x7f; // a positive number
  BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 10L * 365 * 24 * 60 * 60);
  X509_set_pubkey(x.get(), key.get());
  X509_NAME *name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char *>("다온"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char *>("다온 서버"), -1, -1, 0);
  X509_set_issuer_name(x.get(), name);
  // The names a phone may reach it by: this computer's, and the addresses it was made with.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.:-]{1,253}$"));
  QStringList names{QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")};
  for (const QString &h : hosts) {
    if (!plain.match(h).hasMatch()) continue;
    static const QRegularExpression address(
        QStringLiteral("^([0-9.]+|[0-9A-Fa-f:]*:[0-9A-Fa-f:.]*)$"));
    const QString entry =
        (address.match(h).hasMatch() ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + h;
    if (!names.contains(entry)) names << entry;
  }
  addExtension(x.get(), NID_subject_alt_name, names.join(',').toLatin1());
  addExtension(x.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(x.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(x.get(), NID_ext_key_usage, "serverAuth");
  addExtension(x.get(), NID_subject_key_identifier, "hash");
  if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0) fail(QStringLiteral("서명"));
  ServerCertificate out;
  const Bio c(BIO_new(BIO_s_mem())), k(BIO_new(BIO_s_mem()));
  if (!c || !k || PEM_write_bio_X509(c.get(), x.get()) != 1 ||
      PEM_write_bio_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    fail(QStringLiteral("PEM"));
  out.certificatePem = bioBytes(c.get());
  out.keyPem = bioBytes(k.get());
  out.fingerprint = fingerprintOfCertificate(x.get());
  return out;
}

// WHAT is "인증서" or "인증서 키": both take 를.
QByteArray readWhole(const QString &path, const QString &what) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw RecordsError(
        QStringLiteral("%1를 읽을 수 없습니다: %2 (%3)").arg(what, path, f.errorString()));
  return f.readAll();
}

} // namespace

QString ServerCertificates::fingerprintOf(const QByteArray &certificatePem) {
  const Certificate x = certificateOf(certificatePem);
  return x ? fingerprintOfCertificate(x.get()) : QString();
}

ServerCertificate ServerCertificates::fromFiles(const QString &certificateFile,
                                                const QString &keyFile) {
  ServerCertificate out;
  out.certificatePem = readWhole(certificateFile, QStringLiteral("인증서"));
  out.keyPem = readWhole(keyFile, QStringLiteral("인증서 키"));
  const Certificate x = certificateOf(out.certificatePem);
  if (!x) throw RecordsError(QStringLiteral("PEM 인증서가 아닙니다: %1").arg(certificateFile));
  const Key key = keyOf(out.keyPem);
  if (!key) throw RecordsError(QStringLiteral("PEM 개인 키가 아닙니다: %1").arg(keyFile));
  if (X509_check_private_key(x.get(), key.get()) != 1)
    throw RecordsError(
        QStringLiteral("키가 인증서의 키가 아닙니다: %1, %2").arg(keyFile, certificateFile));
  out.fingerprint = fingerprintOfCertificate(x.get());
  return out;
}

ServerCertificate ServerCertificates::ofFolder(const QString &dataDir, const QStringList &hosts) {
  const QDir dir(dataDir);
  const QString cert = dir.filePath(QLatin1String(kCertificateFile));
  const QString key = dir.filePath(QLatin1String(kKeyFile));
  if (QFile::exists(cert) && QFile::exists(key)) return fromFiles(cert, key);
  // Made once: the key first, so that a certificate never stands without its key.
  const ServerCertificate made = make(hosts);
  writeFileSafely(key, made.keyPem, FileAccess::OwnerOnly);
  writeFileSafely(cert, made.certificatePem, FileAccess::OwnerOnly);
  return made;
}

} // namespace daon
