#pragma once
// This computer's identity for encrypted exchange: an ECDSA P-256 key and a
// self-signed certificate (valid for 100 years), in "identity/" of the user
// data folder (beside sticker.ini, never in the synced documents folder):
//   key.pem   the private key (PKCS #8), mode 0600 from the moment it exists
//   cert.pem  the certificate
// Made with OpenSSL (Qt reads keys and certificates but makes none). The
// key's fingerprint (PeerKeys.h) covers the public key only, so a lost or
// expired certificate is issued again from the same key without breaking any
// pairing. A key file that cannot be read is reported and left alone: a new
// key would silently break every pairing.
#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <memory>

namespace pv::net {

struct ComputerIdentity
{
    QSslKey Key;
    QSslCertificate Certificate;
    QByteArray Spki;     // the public key's SubjectPublicKeyInfo, DER
    QString Fingerprint; // KeyFingerprint(Spki)
};

inline const QString IdentityFolderName = QStringLiteral("identity");
inline const QString IdentityKeyFileName = QStringLiteral("key.pem");
inline const QString IdentityCertificateFileName = QStringLiteral("cert.pem");

struct IdentityLoad
{
    std::shared_ptr<const ComputerIdentity> Identity; // null on failure
    bool Created = false;                             // a new key was made
    QString Error;                                    // why there is none, for the user
};

// Loads the identity in `folder` (UserDataFolder + "identity/"), making the
// folder (mode 0700), the key and the certificate when there is no key yet,
// and the certificate again when it is missing, damaged or not the key's.
IdentityLoad LoadOrCreateIdentity(const QString &folder);

// TLS 1.3 or later, presenting `identity`, asking for the peer's certificate
// without checking it against certificate authorities: the caller checks
// the peer's key against the pinned keys.
QSslConfiguration TlsConfigurationFor(const ComputerIdentity &identity);

// The SubjectPublicKeyInfo (DER) of a certificate; empty when it has none.
QByteArray SpkiOfCertificate(const QSslCertificate &certificate);

} // namespace pv::net
