/*
 * Loads or makes the key and certificate this computer presents in TLS, and extracts public keys
 * in one binary form for both ends. LoadOrCreateIdentity() works in a fixed order, folder, key,
 * certificate, Qt objects, because the certificate is checked against the key or issued from it.
 * PEM text links the two libraries: OpenSSL makes and checks it, then Qt parses the same bytes
 * again. TlsConfigurationFor() turns the result into socket settings, and SpkiOfCertificate()
 * gives for a peer's certificate what spkiOf() gives for this computer's own key.
 */
#include "net/ComputerIdentity.h"

#include "core/PeerKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslSocket>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::net {

namespace {

// One deleter serves all three OpenSSL types: the overload is picked by pointer type, so each
// object reaches its own free function on every early return.
struct Free
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

// 100 x 365.25 days, leap days included.
constexpr long HundredYearsInDays = 36525;

QByteArray bioBytes(BIO *bio)
{
    // BIO_get_mem_data() hands out a pointer into the BIO's own buffer. The bytes are copied so
    // that the result outlives the BIO.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

QByteArray spkiOf(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, so it must go back through
    // OPENSSL_free() once copied.
    const int size = i2d_PUBKEY(key, &der);
    if (size <= 0)
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return bytes;
}

// Builds a certificate signed by its own key. Any failing step returns null, and the half-built
// certificate is freed with `cert`.
Cert issueCertificate(EVP_PKEY *key)
{
    Cert cert(X509_new());
    // The version field counts from zero: 2 stands for X.509 version 3.
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        return nullptr;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clearing the top bit leaves 127 random bits and keeps the DER number within 16 bytes: a
    // first byte of 0xC4 becomes 0x44.
    serial[0] &= 0x7F; // a positive number
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    if (!serialSet)
        return nullptr;
    // Starting a day in the past keeps the certificate valid for a peer whose clock is up to a day
    // behind.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 60 * 60)
        || !X509_time_adj_ex(X509_getm_notAfter(cert.get()), HundredYearsInDays, 0, nullptr))
        return nullptr;
    // The name belongs to the certificate, so adding to it edits the subject in place; the same
    // name then becomes the issuer. Signing must stay last because the signature covers every
    // field set before it. X509_sign() returns the signature's length, hence the test for <= 0.
    X509_NAME *name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Pinvale"), -1,
                                   -1, 0)
            != 1
        || X509_set_issuer_name(cert.get(), name) != 1 || X509_set_pubkey(cert.get(), key) != 1
        || X509_sign(cert.get(), key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

QByteArray certificatePem(X509 *cert)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return QByteArray();
    return bioBytes(bio.get());
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the key file so that no other user can read it at any moment: a
// new file made with mode 0600 (O_EXCL, no link followed), filled and synced,
// then linked to its name, which fails rather than replace a key that
// appeared meanwhile.
bool writeKeyFile(const QString &path, const QByteArray &pem, QString &error)
{
    const QByteArray target = QFile::encodeName(path);
    // Kept beside the target, since a hard link cannot cross file systems. A leftover from an
    // interrupted run is removed first, or O_EXCL would fail each time.
    const QByteArray temporary = target + ".new";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    // The umask can take bits away from the mode given to open(); fchmod() sets exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    qint64 written = 0;
    // write() may take only part of the data, so the loop goes on from `written`. An interrupted
    // call is repeated; any other error, or a write of no bytes, ends it as a failure.
    while (ok && written < pem.size()) {
        const ssize_t n = ::write(fd, pem.constData() + written, size_t(pem.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += std::max<ssize_t>(n, 0);
    }
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    ok = ok && ::link(temporary.constData(), target.constData()) == 0;
    if (!ok)
        error = systemError(errno ? errno : savedErrno);
    ::unlink(temporary.constData());
    return ok;
}

bool writeCertificate(const QString &path, const QByteArray &pem, QString &error)
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves
    // the former certificate in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pem) != pem.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QSslConfiguration TlsConfigurationFor(const ComputerIdentity &identity)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_3OrLater);
    tls.setLocalCertificate(identity.Certificate);
    tls.setPrivateKey(identity.Key);
    // QueryPeer asks for a certificate but lets the handshake succeed without one. Callers must
    // therefore check that the peer's key is not empty.
    tls.setPeerVerifyMode(QSslSocket::QueryPeer);
    tls.setCaCertificates({});
    return tls;
}

QByteArray SpkiOfCertificate(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    // d2i_X509() moves the pointer it is given, so it gets this separate one.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    Cert cert(d2i_X509(nullptr, &p, der.size()));
    if (!cert)
        return QByteArray();
    // This points into `cert` and is not freed here; only the encoded copy in `out` is.
    X509_PUBKEY *key = X509_get_X509_PUBKEY(cert.get());
    unsigned char *out = nullptr;
    const int size = key ? i2d_X509_PUBKEY(key, &out) : 0;
    if (size <= 0)
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char *>(out), size);
    OPENSSL_free(out);
    return bytes;
}

IdentityLoad LoadOrCreateIdentity(const QString &folder)
{
    IdentityLoad result;
    const QDir dir(folder);
    const QString keyPath = dir.filePath(IdentityKeyFileName);
    const QString certPath = dir.filePath(IdentityCertificateFileName);
    // Returns a copy of the result with Identity still null. Created may already be true when a
    // step after the making of the key fails.
    const auto fail = [&](const QString &why) {
        result.Error = why;
        return result;
    };
    if (!QDir().mkpath(folder))
        return fail(QCoreApplication::translate("pv::net", "The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder)));
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    Key key;
    QByteArray keyPem;
    const QFileInfo keyInfo(keyPath);
    // exists() follows links and is false for a dangling one. The second test sends that case to
    // the error below instead of making a new key.
    if (keyInfo.exists() || keyInfo.isSymLink()) {
        QFile file(keyPath);
        if (!keyInfo.isFile() || !file.open(QIODevice::ReadOnly))
            return fail(QCoreApplication::translate("pv::net", "The key file %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(keyPath), file.errorString()));
        keyPem = file.read(64 * 1024);
        Bio bio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())));
        key.reset(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        // An empty file, text that is no PEM key and a key of another type such as RSA all end
        // here, with the file unchanged.
        if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC)
            return fail(QStringLiteral("The key file %1 is damaged. It was left as it is: move it away to make a "
                                       "new key (computers paired with this one will then have to forget its old key).")
                            .arg(QDir::toNativeSeparators(keyPath)));
        // A key that others could read is made private again.
        if (keyInfo.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                     | QFileDevice::WriteOther))
            ::chmod(QFile::encodeName(keyPath).constData(), 0600);
    } else {
        key.reset(EVP_EC_gen("P-256"));
        if (!key)
            return fail(QCoreApplication::translate("pv::net", "No key could be made for this computer."));
        Bio bio(BIO_new(BIO_s_mem()));
        // No cipher and no password: the PEM is stored unencrypted, so the file's mode is what
        // keeps it private.
        if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return fail(QCoreApplication::translate("pv::net", "No key could be made for this computer."));
        keyPem = bioBytes(bio.get());
        QString error;
        if (!writeKeyFile(keyPath, keyPem, error))
            return fail(QCoreApplication::translate("pv::net", "The key file %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(keyPath), error));
        result.Created = true;
        // A certificate still lying here belongs to an earlier key.
        QFile::remove(certPath);
    }

    // The certificate: kept when it is this key's, issued again otherwise.
    QByteArray certPem;
    {
        QFile file(certPath);
        if (file.open(QIODevice::ReadOnly))
            certPem = file.read(256 * 1024);
    }
    Cert cert;
    if (!certPem.isEmpty()) {
        Bio bio(BIO_new_mem_buf(certPem.constData(), int(certPem.size())));
        cert.reset(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        // Compares the certificate's public key with the loaded key. On a mismatch `cert` is
        // emptied, which leads to the issuing below just as a missing or unreadable file does.
        if (cert && X509_check_private_key(cert.get(), key.get()) != 1)
            cert.reset();
    }
    if (!cert) {
        cert = issueCertificate(key.get());
        certPem = cert ? certificatePem(cert.get()) : QByteArray();
        QString error;
        if (certPem.isEmpty())
            return fail(QCoreApplication::translate("pv::net", "No certificate could be made for this computer."));
        if (!writeCertificate(certPath, certPem, error))
            return fail(QCoreApplication::translate("pv::net", "The certificate %1 cannot be written: %2")
                            .arg(QDir::toNativeSeparators(certPath), error));
    }

    auto identity = std::make_shared<ComputerIdentity>();
    identity->Key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    identity->Certificate = QSslCertificate(certPem, QSsl::Pem);
    identity->Spki = spkiOf(key.get());
    identity->Fingerprint = KeyFingerprint(identity->Spki);
    // Qt may reject what OpenSSL accepted, for instance when its TLS support is not available, so
    // its own objects are tested before the identity is handed out.
    if (identity->Key.isNull() || identity->Certificate.isNull() || identity->Spki.isEmpty())
        return fail(QCoreApplication::translate("pv::net", "This computer's key cannot be used for encrypted exchange."));
    result.Identity = identity;
    return result;
}

} // namespace pv::net
