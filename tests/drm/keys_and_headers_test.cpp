// Keys, ids, the counter-mode cipher, signed rights headers and the rights manager's
// objects: their checks and the order they insist on.

#include "drm/content_key.h"
#include "drm/ctr_cipher.h"
#include "drm/rights_header.h"
#include "drm/rights_manager.h"
#include "drm/signing_key.h"
#include "protection_fixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace drm;

namespace {

TEST(ContentKeys, DerivedFromSeedAndKeyIdOnly) {
    QByteArray kid1, kid2, a, b, c, d;
    ASSERT_TRUE(DecodeKeyId(NewKeyId(), &kid1));
    ASSERT_TRUE(DecodeKeyId(NewKeyId(), &kid2));
    ASSERT_NE(kid1, kid2);
    const QString seed = drm_test::TestSeed();
    ASSERT_TRUE(DeriveContentKey(seed, kid1, &a));
    ASSERT_TRUE(DeriveContentKey(seed, kid1, &b));
    ASSERT_TRUE(DeriveContentKey(seed, kid2, &c));
    ASSERT_TRUE(DeriveContentKey(seed + "x", kid1, &d));
    EXPECT_EQ(a.size(), kContentKeyBytes);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_FALSE(DeriveContentKey("short seed", kid1, &a));
    EXPECT_FALSE(DeriveContentKey(seed, kid1.left(8), &a));
    // The checksum tells keys apart without being the key.
    EXPECT_EQ(KeyChecksum(a), KeyChecksum(b));
    EXPECT_NE(KeyChecksum(a), KeyChecksum(c));
    EXPECT_FALSE(KeyChecksum(a).contains(EncodeKey(a)));
}

TEST(ContentKeys, IdsAreCanonicalBase64OfSixteenBytes) {
    QByteArray raw;
    const QString id = NewKeyId();
    EXPECT_EQ(id.size(), 24);
    EXPECT_TRUE(DecodeKeyId(id, &raw));
    EXPECT_FALSE(DecodeKeyId("", &raw));
    EXPECT_FALSE(DecodeKeyId("not base64 at all!!!!!==", &raw));
    EXPECT_FALSE(DecodeKeyId(QString::fromLatin1(QByteArray(15, 'a').toBase64()), &raw));
    EXPECT_FALSE(DecodeKeyId(id + "\n", &raw));
}

TEST(CtrCipher, PiecesAtTheirOffsetsMatchTheWholeAndUndoThemselves) {
    const QByteArray key = RandomBytes(16);
    CtrCipher whole(key), pieces(key);
    ASSERT_TRUE(whole.Valid());
    const CtrNonce nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    QByteArray plain = RandomBytes(1000);
    QByteArray a = plain, b = plain;
    ASSERT_TRUE(whole.Crypt(nonce, 0, reinterpret_cast<std::uint8_t*>(a.data()), 1000));
    EXPECT_NE(a, plain);
    const int bounds[] = {0, 7, 16, 333, 500, 999, 1000};
    for (int i = 0; i + 1 < 7; ++i)
        ASSERT_TRUE(pieces.Crypt(nonce, static_cast<std::uint64_t>(bounds[i]),
                                 reinterpret_cast<std::uint8_t*>(b.data()) + bounds[i],
                                 static_cast<std::size_t>(bounds[i + 1] - bounds[i])));
    EXPECT_EQ(b, a);
    ASSERT_TRUE(whole.Crypt(nonce, 0, reinterpret_cast<std::uint8_t*>(a.data()), 1000));
    EXPECT_EQ(a, plain);
    EXPECT_FALSE(CtrCipher(QByteArray(15, 'k')).Valid());
}

TEST(RightsHeaders, SignedHeaderReadsBackAndTamperingShows) {
    const auto key = SigningKey::FromPem(drm_test::TestPrivateKey());
    ASSERT_TRUE(key);
    RightsHeaderData data{NewKeyId(), NewKeyId(), "http://host/drm/license?a=1&b=<2>", "Y2hlY2tzdW0=",
                          {{"SECURITYVERSION", "2.8"}}};
    const auto text = BuildSignedHeader(data, *key);
    ASSERT_TRUE(text);
    const auto header = ParseRightsHeader(*text);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->data.keyId, data.keyId);
    EXPECT_EQ(header->data.contentId, data.contentId);
    EXPECT_EQ(header->data.licenceUrl, data.licenceUrl);
    EXPECT_EQ(header->data.attributes, data.attributes);
    EXPECT_EQ(header->signerPublicKey, key->PublicKeyDer());
    EXPECT_TRUE(HeaderSignatureValid(*header));

    // A changed licence address keeps the header readable but breaks its signature.
    QString forged = *text;
    forged.replace("http://host/", "http://evil/");
    const auto tampered = ParseRightsHeader(forged);
    ASSERT_TRUE(tampered);
    EXPECT_FALSE(HeaderSignatureValid(*tampered));
    // Signed by another key and carrying that key: valid, but it names another signer.
    const auto other = SigningKey::Generate();
    const auto resigned = ParseRightsHeader(*BuildSignedHeader(data, *other));
    ASSERT_TRUE(resigned && HeaderSignatureValid(*resigned));
    EXPECT_NE(resigned->signerPublicKey, header->signerPublicKey);
}

TEST(RightsHeaders, MalformedTextsAreNotHeaders) {
    const auto key = SigningKey::FromPem(drm_test::TestPrivateKey());
    const QString good = *BuildSignedHeader({NewKeyId(), NewKeyId(), "u", "c", {}}, *key);
    const QString kid = ParseRightsHeader(good)->data.keyId;
    // A key id outside the signed part is not the header's key id.
    QString outside = good;
    outside.replace("<SIGNATURE>", "<SIGNATURE><KID>" + NewKeyId() + "</KID>");
    ASSERT_TRUE(ParseRightsHeader(outside));
    EXPECT_EQ(ParseRightsHeader(outside)->data.keyId, kid);
    QString twice = good;
    twice.replace("</DATA>", "<KID>" + kid + "</KID></DATA>");
    QString cipher = good;
    cipher.replace("AES-128-CTR", "RC4");
    for (const QString& text : {QString(), QString("garbage"), good.left(good.size() / 2), twice, cipher,
                                QString(good).replace("WRMHEADER", "OTHER"), QString(good).replace("<DATA>", "<DATA><DATA>"),
                                good + QString(kMaxRightsHeaderLength, ' ')})
        EXPECT_FALSE(ParseRightsHeader(text)) << text.left(120).toStdString();
}

TEST(RightsManager, ObjectsNeedTheLayerSetUpOnTheirThread) {
    std::unique_ptr<CWMRMKeys> keys;
    EXPECT_EQ(CreateInstance(&keys), CO_E_NOTINITIALIZED);
    ASSERT_EQ(Initialize(), S_OK);
    EXPECT_EQ(CreateInstance(&keys), S_OK);
    HRESULT otherThread = S_OK;
    std::thread([&otherThread] {
        std::unique_ptr<CWMRMHeader> header;
        otherThread = CreateInstance(&header);
    }).join();
    EXPECT_EQ(otherThread, CO_E_NOTINITIALIZED);
    Uninitialize();
    EXPECT_EQ(CreateInstance(&keys), CO_E_NOTINITIALIZED);
}

TEST(RightsManager, EachStepChecksWhatItIsGiven) {
    CWMRMKeys keys;
    QString kid, key;
    EXPECT_EQ(keys.put_Seed(""), NS_E_DRM_INVALID_SEED);
    EXPECT_EQ(keys.put_KeyID("not-a-key-id"), NS_E_DRM_INVALID_KID);
    EXPECT_EQ(keys.GenerateKey(&key), E_UNEXPECTED);  // neither seed nor key id yet
    ASSERT_EQ(keys.put_Seed(drm_test::TestSeed()), S_OK);
    ASSERT_EQ(keys.GenerateKeyID(&kid), S_OK);
    ASSERT_EQ(keys.put_KeyID(kid), S_OK);
    ASSERT_EQ(keys.GenerateKey(&key), S_OK);

    CWMRMHeader header;
    QString text;
    EXPECT_EQ(header.SetCheckSum("short"), NS_E_DRM_INVALID_KEY);
    EXPECT_EQ(header.Sign(drm_test::TestPrivateKey()), NS_E_DRM_HEADER_INCOMPLETE);
    EXPECT_EQ(header.get_Header(&text), NS_E_DRM_HEADER_INCOMPLETE);
    ASSERT_EQ(header.put_KeyID(kid), S_OK);
    ASSERT_EQ(header.put_ContentID(NewKeyId()), S_OK);
    ASSERT_EQ(header.SetCheckSum(key), S_OK);
    for (const QString& badKey : {QString(), QString("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
                                  QString("drm-private-key-1001")})
        EXPECT_EQ(header.Sign(badKey), NS_E_DRM_INVALID_SIGNING_KEY);
    ASSERT_EQ(header.Sign(drm_test::TestPrivateKey()), S_OK);
    ASSERT_EQ(header.get_Header(&text), S_OK);
    EXPECT_FALSE(text.contains(key)) << "the header must not carry the content key";

    CWMRMProtect protect;
    EXPECT_EQ(protect.put_Key(key), E_UNEXPECTED);  // no header yet
    EXPECT_EQ(protect.put_Header(QString(text).replace("AES", "DES")), NS_E_DRM_INVALID_HEADER);
    ASSERT_EQ(protect.put_Header(text), S_OK);
    QString otherKey;
    keys.put_KeyID(NewKeyId());
    keys.GenerateKey(&otherKey);
    EXPECT_EQ(protect.put_Key(otherKey), NS_E_DRM_KEY_MISMATCH);
    EXPECT_EQ(protect.put_Key(key), S_OK);
    EXPECT_EQ(protect.put_V1KeyID("x"), NS_E_DRM_INVALID_KID);
    EXPECT_EQ(protect.put_InputFile("/no/such/file.wmv"), E_FILE_NOT_FOUND);
    EXPECT_EQ(protect.ProtectFile("/tmp/out.wmv"), E_UNEXPECTED);  // no input file
}

}  // namespace
