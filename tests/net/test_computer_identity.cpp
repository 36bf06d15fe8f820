// This computer's key and certificate: made once, private from the start,
// read back with the same fingerprint, a damaged key reported and left alone.
#include "core/PeerKeys.h"
#include "net/ComputerIdentity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace pv::net;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st{};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct UmaskGuard
{
    explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old); }
    mode_t old;
};

} // namespace

TEST(ComputerIdentity, IsMadeOncePrivateAndReadBack)
{
    // Even with a umask that lets everyone read, the key never is.
    const UmaskGuard open(0);
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("data/identity"));
    const IdentityLoad made = LoadOrCreateIdentity(folder);
    ASSERT_TRUE(made.Identity) << made.Error.toStdString();
    EXPECT_TRUE(made.Created);
    const QString keyPath = folder + QStringLiteral("/key.pem");
    EXPECT_EQ(modeOf(keyPath), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_FALSE(QFile::exists(keyPath + QStringLiteral(".new")));
    EXPECT_EQ(made.Identity->Fingerprint, KeyFingerprint(made.Identity->Spki));
    EXPECT_EQ(SpkiOfCertificate(made.Identity->Certificate), made.Identity->Spki);
    EXPECT_EQ(made.Identity->Key.algorithm(), QSsl::Ec);
    // About a hundred years.
    const qint64 days = made.Identity->Certificate.effectiveDate().daysTo(made.Identity->Certificate.expiryDate());
    EXPECT_GE(days, 365 * 100);
    EXPECT_LE(days, 366 * 101);

    const IdentityLoad again = LoadOrCreateIdentity(folder);
    ASSERT_TRUE(again.Identity) << again.Error.toStdString();
    EXPECT_FALSE(again.Created);
    EXPECT_EQ(again.Identity->Fingerprint, made.Identity->Fingerprint);
    EXPECT_EQ(again.Identity->Certificate, made.Identity->Certificate);
}

TEST(ComputerIdentity, LostCertificateIsIssuedAgainForTheSameKey)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("identity"));
    const IdentityLoad made = LoadOrCreateIdentity(folder);
    ASSERT_TRUE(made.Identity);
    for (const QByteArray &damage : {QByteArray(), QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n")}) {
        QFile::remove(folder + QStringLiteral("/cert.pem"));
        if (!damage.isEmpty()) {
            QFile file(folder + QStringLiteral("/cert.pem"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(damage);
        }
        const IdentityLoad again = LoadOrCreateIdentity(folder);
        ASSERT_TRUE(again.Identity) << again.Error.toStdString();
        EXPECT_FALSE(again.Created);
        EXPECT_EQ(again.Identity->Fingerprint, made.Identity->Fingerprint);
        EXPECT_FALSE(again.Identity->Certificate.isNull());
    }
    // Another key's certificate is not taken either.
    QTemporaryDir other;
    const IdentityLoad stranger = LoadOrCreateIdentity(other.filePath(QStringLiteral("identity")));
    ASSERT_TRUE(stranger.Identity);
    QFile::remove(folder + QStringLiteral("/cert.pem"));
    ASSERT_TRUE(QFile::copy(other.filePath(QStringLiteral("identity/cert.pem")), folder + QStringLiteral("/cert.pem")));
    const IdentityLoad mine = LoadOrCreateIdentity(folder);
    ASSERT_TRUE(mine.Identity);
    EXPECT_EQ(SpkiOfCertificate(mine.Identity->Certificate), made.Identity->Spki);
}

TEST(ComputerIdentity, DamagedKeyIsReportedAndNeverReplaced)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("identity"));
    ASSERT_TRUE(LoadOrCreateIdentity(folder).Identity);
    const QString keyPath = folder + QStringLiteral("/key.pem");
    for (const QByteArray &damaged : {QByteArray("-----BEGIN PRIVATE KEY-----\ngarbage\n-----END PRIVATE KEY-----\n"),
                                      QByteArray()}) {
        {
            QFile file(keyPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        const IdentityLoad load = LoadOrCreateIdentity(folder);
        EXPECT_FALSE(load.Identity);
        EXPECT_TRUE(load.Error.contains(QStringLiteral("damaged"))) << load.Error.toStdString();
        EXPECT_EQ(readAll(keyPath), damaged) << "the file is left as it is";
    }
    // An unreadable key is said too.
    ::chmod(QFile::encodeName(keyPath).constData(), 0);
    if (::geteuid() != 0) {
        const IdentityLoad load = LoadOrCreateIdentity(folder);
        EXPECT_FALSE(load.Identity);
        EXPECT_TRUE(load.Error.contains(QStringLiteral("cannot be read"))) << load.Error.toStdString();
    }
}
