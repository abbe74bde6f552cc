// The DRM page's protect routine: each failing step ends it with its result and its
// text in log/drm.txt; a good run returns the key id of a file that decrypts.

#include "client/shell/client_globals.h"
#include "drm/asf_file_transform.h"
#include "drm/content_key.h"
#include "drm/protect_routine.h"
#include "drm/protected_file_info.h"
#include "drm_test_media.h"
#include "platform/code_page.h"
#include "protection_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drm;
using namespace drm_test;

namespace {

class ProtectRoutine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new QTemporaryDir;
        clip_ = MakeAsfmuxWmv(media_->filePath("clip.wmv"), 2);
    }
    static void TearDownTestSuite() { delete media_; }
    void SetUp() override {
        Globals().programFolder = dir_.path() + "/";
        QDir(dir_.path()).mkdir("log");
    }
    QString Trace() const {
        QFile file(dir_.filePath("log/drm.txt"));
        return file.open(QIODevice::ReadOnly) ? platform::FromAnsi(file.readAll()) : QString();
    }
    QString Out(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    static QTemporaryDir* media_;
    static QString clip_;
};

QTemporaryDir* ProtectRoutine::media_ = nullptr;
QString ProtectRoutine::clip_;

TEST_F(ProtectRoutine, ReturnsTheKeyIdOfAFileThatDecryptsWithTheSeedsKey) {
    ASSERT_FALSE(clip_.isEmpty());
    QString kid;
    ASSERT_EQ(ProtectMediaFile(TestSeed(), TestPrivateKey(), "http://licence/x", clip_, Out("p.wmv"), &kid), S_OK);
    ProtectedFileInfo info;
    ASSERT_EQ(ReadProtectedFile(Out("p.wmv"), &info), S_OK);
    EXPECT_EQ(info.rights.data.keyId, kid);
    EXPECT_EQ(info.rights.data.licenceUrl, "http://licence/x");
    EXPECT_TRUE(info.signatureValid);
    QByteArray raw, key;
    ASSERT_TRUE(DecodeKeyId(kid, &raw));
    ASSERT_TRUE(DeriveContentKey(TestSeed(), raw, &key));
    ASSERT_EQ(asf::DecryptFile(Out("p.wmv"), Out("d.wmv"), key), S_OK);
    EXPECT_EQ(ReadAll(Out("d.wmv")), ReadAll(clip_));
    EXPECT_TRUE(Trace().isEmpty()) << Trace().toStdString();
}

TEST_F(ProtectRoutine, EachFailingStepTracesItsText) {
    ASSERT_FALSE(clip_.isEmpty());
    const QString notAsf = Out("song.mp3");
    ASSERT_TRUE(WriteAll(notAsf, QByteArray("ID3\x03\0\0\0\0\0\0", 10) + QByteArray(5000, 'm')));
    struct Case {
        const char* name;
        QString seed, key, input, output;
        HRESULT expected;
        const char* trace;
        bool keyIdReturned;
    };
    const Case cases[] = {
        {"short seed", "seed", TestPrivateKey(), clip_, Out("a.wmv"), NS_E_DRM_INVALID_SEED, "put_Seed失败！", false},
        {"bad key", TestSeed(), "-----BEGIN EC PRIVATE KEY-----\nnonsense\n-----END EC PRIVATE KEY-----\n", clip_,
         Out("b.wmv"), NS_E_DRM_INVALID_SIGNING_KEY, "Sign失败！", true},
        {"missing input", TestSeed(), TestPrivateKey(), Out("none.wmv"), Out("c.wmv"), E_FILE_NOT_FOUND,
         "put_InputFile失败！", true},
        {"not asf", TestSeed(), TestPrivateKey(), notAsf, Out("d.mp3"), NS_E_DRM_NOT_ASF, "ProtectFile失败！", true},
        {"no output folder", TestSeed(), TestPrivateKey(), clip_, Out("gone/e.wmv"), E_ACCESSDENIED,
         "ProtectFile失败！", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir_.filePath("log/drm.txt"));
        QString kid;
        EXPECT_EQ(ProtectMediaFile(c.seed, c.key, "http://licence/x", c.input, c.output, &kid), c.expected);
        EXPECT_EQ(!kid.isEmpty(), c.keyIdReturned);
        EXPECT_FALSE(QFile::exists(c.output));
        const QString trace = Trace();
        EXPECT_TRUE(trace.endsWith(QString::fromUtf8(c.trace) + "\r\n")) << trace.toStdString();
        EXPECT_EQ(trace.count('\n'), 1);
        // No secret in the trace.
        EXPECT_FALSE(trace.contains(c.seed) && c.seed.size() > 8);
        EXPECT_FALSE(trace.contains("PRIVATE KEY"));
    }
}

}  // namespace
