// CreateDRMProfile: the export holds the named, attributed profile under its password
// (mode 0600); bad material makes nothing and leaves the outputs alone.

#include "vekencoder/vekencoder.h"

#include "drm/certificates.h"
#include "drm/drm_profile_collection.h"
#include "drm/profile_export.h"
#include "drm/signing_key.h"
#include "../support/tool_run.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Live material as the platform issues it: a root, a signed key, the licence server's certificate.
struct Material {
    QString privateKey, signedPublicKey, licenceCert, rootCert;
};

Material MakeMaterial() {
    const auto root = drm::SigningKey::Generate();
    const auto key = drm::SigningKey::Generate();
    const auto licence = drm::SigningKey::Generate();
    Material m;
    m.rootCert = drm::IssueCertificate(root->PublicKeyDer(), "root", *root, {}, 30, true);
    m.privateKey = key->PrivatePem();
    m.signedPublicKey = drm::IssueCertificate(key->PublicKeyDer(), "broadcast", *root, m.rootCert, 30, false);
    m.licenceCert = drm::IssueCertificate(licence->PublicKeyDer(), "licence", *root, m.rootCert, 30, false);
    return m;
}

TEST(CreateDRMProfile, ExportsTheNamedProfileUnderItsPassword) {
    QTemporaryDir dir;
    const Material m = MakeMaterial();
    // A profile already there: the new one is still the one exported.
    QString k1, i1, s1;
    ASSERT_TRUE(CreateDRMProfile(dir.filePath("first.drm"), "pw", "http://provider", "http://licence/1", m.privateKey,
                                 m.signedPublicKey, m.licenceCert, m.rootCert, k1, i1, s1));
    const QString path = dir.filePath("profile.drm");
    QString publicKey, id, seed;
    ASSERT_TRUE(CreateDRMProfile(path, "s3cret", "http://provider", "http://licence/2", m.privateKey,
                                 m.signedPublicKey, m.licenceCert, m.rootCert, publicKey, id, seed));
    EXPECT_EQ(publicKey, QString::fromLatin1(drm::SigningKey::FromPem(m.privateKey)->PublicKeyDer().toBase64()));
    EXPECT_TRUE(id.startsWith('{') && id.endsWith('}')) << id.toStdString();
    EXPECT_NE(id, i1);
    EXPECT_GE(seed.size(), 20);
    EXPECT_NE(seed, s1);

    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QByteArray bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(bytes.contains("PRIVATE KEY"));
    EXPECT_FALSE(bytes.contains(seed.toLatin1()));

    const auto shown = test_support::RunTool("castora-drm", {"profile-info", path, "--password", "s3cret"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.Value("id"), id);
    EXPECT_EQ(shown.Value("name"), "Castora");
    EXPECT_EQ(shown.Value("description"), "Live");
    EXPECT_EQ(shown.Value("licence"), "http://licence/2");
    EXPECT_EQ(shown.Value("attribute.SECURITYVERSION"), "2.8");
    EXPECT_EQ(shown.Value("attribute.ContentID"), "10011");

    const auto wrong = test_support::RunTool("castora-drm", {"profile-info", path, "--password", "guess"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(wrong.err.contains("wrong password")) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.Value("name").isEmpty());

    // The export keeps the key material for whoever knows the password.
    drm::ProfileExport contents;
    ASSERT_EQ(drm::ReadProfileExport(path, "s3cret", &contents), drm::S_OK);
    EXPECT_EQ(contents.profile.seed, seed);
    EXPECT_EQ(contents.profile.privateKey, m.privateKey);
}

TEST(CreateDRMProfile, BadMaterialMakesNothingAndLeavesTheOutputs) {
    QTemporaryDir dir;
    const Material m = MakeMaterial();
    const Material other = MakeMaterial();
    const int before = drm::DrmProfileCollection::Instance().Count();
    const struct {
        const char* name;
        QString key, signedKey, licence, root;
    } cases[] = {
        {"malformed key", "-----BEGIN PRIVATE KEY-----\nxx\n-----END PRIVATE KEY-----\n", m.signedPublicKey,
         m.licenceCert, m.rootCert},
        {"certificate of another key", other.privateKey, m.signedPublicKey, m.licenceCert, m.rootCert},
        {"another root", m.privateKey, m.signedPublicKey, m.licenceCert, other.rootCert},
        {"garbage certificate", m.privateKey, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
         m.licenceCert, m.rootCert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString publicKey = "kept", id = "kept", seed = "kept";
        EXPECT_FALSE(CreateDRMProfile(dir.filePath("x.drm"), "pw", "p", "l", c.key, c.signedKey, c.licence, c.root,
                                      publicKey, id, seed));
        EXPECT_EQ(publicKey, "kept");
        EXPECT_EQ(id, "kept");
        EXPECT_EQ(seed, "kept");
        EXPECT_FALSE(QFile::exists(dir.filePath("x.drm")));
    }
    EXPECT_EQ(drm::DrmProfileCollection::Instance().Count(), before);

    // Failing at the export: the profile's outputs are already given, the call fails.
    QString publicKey, id, seed;
    EXPECT_FALSE(CreateDRMProfile(dir.filePath("no/folder/x.drm"), "pw", "p", "l", m.privateKey, m.signedPublicKey,
                                  m.licenceCert, m.rootCert, publicKey, id, seed));
    EXPECT_FALSE(id.isEmpty());
    EXPECT_FALSE(CreateDRMProfile(dir.filePath("y.drm"), "", "p", "l", m.privateKey, m.signedPublicKey, m.licenceCert,
                                  m.rootCert, publicKey, id, seed))
        << "an empty password would leave the keys unprotected";
    EXPECT_FALSE(QFile::exists(dir.filePath("y.drm")));
}

}  // namespace
