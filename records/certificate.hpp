// The certificate the web pages and the phone link are served with over TLS: the office's own
// (a PEM certificate and key it gives), or one this program makes at its first start and keeps
// beside the pairing key. A phone checks the SHA-256 fingerprint shown with the pairing address.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace daon {

struct ServerCertificate {
  QByteArray certificatePem; // the certificate (with any chain after it)
  QByteArray keyPem;         // its private key
  // The SHA-256 of the certificate's DER, as pairs of hex digits joined by ':' (upper case), the
  // way browsers show it.
  QString fingerprint;
};

class ServerCertificates {
public:
  // The files kept in the data folder, readable by the owner only.
  static constexpr const char *kCertificateFile = "daon-web.crt";
  static constexpr const char *kKeyFile = "daon-web.pem";

  // The certificate of DATA_DIR: the one kept there, else a new self-signed one (an EC P-256 key,
  // valid for ten years, named "다온" with the given host names and addresses) written there
  // first. Throws RecordsError saying why it could not be read or made.
  static ServerCertificate ofFolder(const QString &dataDir, const QStringList &hosts = {});
  // The office's certificate and key from PEM files; throws RecordsError naming the file when one
  // cannot be read, is not PEM, or the key is not the certificate's.
  static ServerCertificate fromFiles(const QString &certificateFile, const QString &keyFile);
  // The fingerprint of a PEM certificate (its first); empty when it is not one.
  static QString fingerprintOf(const QByteArray &certificatePem);
};

} // namespace daon
