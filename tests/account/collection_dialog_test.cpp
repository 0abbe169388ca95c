// The collection window and the card payment receipt: lines against a real
// orvel-server, "PDF Al" by the payment number, and the receipt file written
// whole or not at all, from the real server and from scripted answers.
#include "account_fixture.h"
#include "client/account/collection_dialog.h"
#include "client/common/document_opener.h"
#include "client/common/folders.h"
#include "support/modal_wait.h"
#include "support/qt_print.h"
#include "support/scripted_server.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;
using namespace orvel::test;

namespace {

// The documents folder of these tests is inside a temporary home.
QTemporaryDir &ev()
{
    // A function-local static: every test in the process shares one temporary home. It is created
    // on the first call and removed when the program exits.
    static QTemporaryDir d;
    return d;
}

// For its lifetime it installs an opener that only records the paths it is given, and its
// destructor puts the previous opener back. Tests can then check which files would have been
// opened without opening any.
class AcilanBelgeler {
public:
    AcilanBelgeler()
    {
        onceki_ = BelgeAciciAyarla([this](const QString &dosya) { dosyalar << dosya; });
    }
    ~AcilanBelgeler() { BelgeAciciAyarla(std::move(onceki_)); }
    QStringList dosyalar;

private:
    BelgeAcici onceki_;
};

class TahsilatTest : public HesapTesti {
protected:
    static void SetUpTestSuite()
    {
        // HOME must be set before the base suite setup creates the application. XDG_CONFIG_HOME is
        // removed so that HOME alone decides the folder, which SetUp then checks.
        qputenv("HOME", ev().path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        HesapTesti::SetUpTestSuite();
    }

    void SetUp() override
    {
        // Stops the test before any server starts if the documents folder is outside the temporary
        // home, so no receipt is written to a real home directory.
        ASSERT_TRUE(BelgelerKlasoru().startsWith(QDir::toNativeSeparators(ev().path())));
        HesapTesti::SetUp();
    }

    // IDNO of the account's collection with or without a card payment, and its payment number.
    std::pair<int, int> tahsilat(bool kartli)
    {
        // Picks the lowest IDNO among the logged-in account's Tahsilat movements. The %1 makes the
        // condition IS NOT NULL for a card payment and IS NULL for none. COALESCE gives 0 as the
        // number when no payment row joined.
        const auto v = vt->satir(
            QStringLiteral("SELECT h.idno, COALESCE(p.sirano, 0) FROM cari_hareket h "
                           "LEFT JOIN sanalpos p ON p.idno = h.idno WHERE h.carino = ? "
                           "AND h.turadi = 'Tahsilat' AND p.sirano IS %1 NULL ORDER BY h.idno LIMIT 1")
                .arg(kartli ? "NOT" : ""),
            {sbilgi.CARINO()});
        EXPECT_EQ(v.size(), 2u);
        // A missing row returns {0, 0}, so the callers' ASSERTs fail instead of indexing an empty
        // row.
        return v.size() == 2 ? std::pair{v[0].toInt(), v[1].toInt()} : std::pair{0, 0};
    }

    AcilanBelgeler acilan;
};

TEST_F(TahsilatTest, LinesWithFieldNamesAndTheReceiptOfACardPayment)
{
    const auto [idno, sirano] = tahsilat(true);
    ASSERT_GT(sirano, 0);
    // The path is built from the payment number and removed first, so reading it later proves that
    // this run wrote it.
    const QString yol = QDir(BelgelerKlasoru()).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
    QFile::remove(yol);
    bool calisti = false;
    // The lambda receives the dialog while it is shown. calisti proves the lambda ran before
    // TahsilatAyrintiGoster returned.
    ModalBekleyici<CollectionDialog> bekle([&](CollectionDialog &p) {
        calisti = true;
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Evrak Ayrıntı"));
        EXPECT_EQ(p.sirano, sirano);
        EXPECT_TRUE(p.pdfButton->isVisible());
        EXPECT_TRUE(p.grid->isFooterShown());
        // The dialog must hold exactly as many lines as the database has for this collection.
        EXPECT_EQ(p.dataset.recordCount(),
                  vt->deger("SELECT COUNT(*) FROM tahsilat_satir WHERE idno = ?", {idno}).toInt());
        const QStringList secici = p.grid->chooserFields();
        for (const char *alan : {"Tarih", "Türü", "Cins", "Vade", "Tutar", "Açıklama"}) {
            const QString a = QString::fromUtf8(alan);
            EXPECT_TRUE(p.grid->isColumnShown(a)) << alan;
            EXPECT_EQ(p.grid->columns()[p.grid->columnIndex(a)].title(), a);
        }
        // These fields start hidden but stay available in the chooser. The next group is neither
        // shown nor offered.
        for (const char *alan : {"EvrakNo", "Ref", "Saat"}) {
            EXPECT_FALSE(p.grid->isColumnShown(QString::fromUtf8(alan))) << alan;
            EXPECT_TRUE(secici.contains(QString::fromUtf8(alan))) << alan;
        }
        for (const char *alan : {"Kur", "KurTL", "Döviz Tutar"}) {
            EXPECT_FALSE(p.grid->isColumnShown(QString::fromUtf8(alan))) << alan;
            EXPECT_FALSE(secici.contains(QString::fromUtf8(alan))) << alan;
        }
        // The PDF is requested while the dialog is still open. The file and the opener's record
        // are checked only after the dialog has closed.
        p.pdfButton->click();
        p.closeButton->click();
    });
    TahsilatAyrintiGoster(&pencere, baglam, idno);
    ASSERT_TRUE(calisti);
    EXPECT_EQ(acilan.dosyalar, QStringList{yol});
    QFile f(yol);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // After the dialog ends, the connection is closed and no message has been captured.
    EXPECT_FALSE(bagc.Connected());
    EXPECT_TRUE(yakalama.istekler.empty());
    QFile::remove(yol);
}

TEST_F(TahsilatTest, NoPdfButtonWithoutACardPayment)
{
    const auto [idno, sirano] = tahsilat(false);
    ASSERT_GT(idno, 0);
    ASSERT_EQ(sirano, 0);
    int okunan = -99;
    bool gorunur = true;
    ModalBekleyici<CollectionDialog> bekle([&](CollectionDialog &p) {
        okunan = p.sirano;
        gorunur = p.pdfButton->isVisible();
    });
    TahsilatAyrintiGoster(&pencere, baglam, idno);
    ASSERT_TRUE(bekle.calisti());
    EXPECT_EQ(okunan, 0);
    EXPECT_FALSE(gorunur);

    // Only a number above 0 shows the button.
    CollectionDialog p(&pencere, bagc);
    p.show();
    // The sequence goes back to 0 after 7, so it checks that the button hides again, not only that
    // it starts hidden.
    for (const auto &[no, beklenen] : {std::pair{-1, false}, {0, false}, {7, true}, {0, false}}) {
        p.setSirano(no);
        EXPECT_EQ(p.pdfButton->isVisible(), beklenen) << no;
    }
}

// ---- the receipt download, from scripted answers ----

struct Akis {
    const char *ad;
    qint64 bildirilen;  // the announced size
    int gelen;          // bytes that arrive
    bool hata;          // the call fails instead
    // Whether the receipt file is expected on disk afterwards, with exactly the bytes that
    // arrived.
    bool yazilir;
};

// No real server: only the application, the documents folder and the opener.
class MakbuzTemeli : public TahsilatTest {
protected:
    // HesapTesti::SetUp is skipped: no server starts and nobody logs in. The empty TearDown
    // therefore has nothing to release.
    void SetUp() override { ASSERT_TRUE(BelgelerKlasoru().startsWith(QDir::toNativeSeparators(ev().path()))); }
    void TearDown() override {}
};

class MakbuzTest : public MakbuzTemeli, public ::testing::WithParamInterface<Akis> {};

TEST_P(MakbuzTest, WrittenWholeOrNotAtAll)
{
    const Akis a = GetParam();
    // Deterministic payload bytes, so a lost or shifted byte shows up in the comparison. For
    // example, byte 0 is 3 and byte 1 is 10.
    QByteArray icerik(a.gelen, Qt::Uninitialized);
    for (int i = 0; i < a.gelen; ++i)
        icerik[i] = char(i * 7 + 3);
    // The answer is {"result":[announced,[bytes...]]}, with the bytes written as unsigned numbers.
    // For example, bildirilen 3000 with two bytes gives {"result":[3000,[3,10]]}.
    std::string govde = R"({"result":[)" + std::to_string(a.bildirilen) + ",[";
    for (int i = 0; i < a.gelen; ++i)
        govde += (i ? "," : "") + std::to_string(static_cast<unsigned char>(icerik[i]));
    govde += "]]}";
    // Answers only SAnalPosPdfVer. It checks that the payment number is the only parameter and
    // fails the call with a 500 when hata is set.
    DenemeSunucusu deneme([&](const AlinanIstek &i) -> DenemeSunucusu::Cevap {
        if (i.metod != "SAnalPosPdfVer")
            return {404, R"({"error":"unknown"})"};
        EXPECT_EQ(i.govde, R"({"_parameters":[4321]})");
        if (a.hata)
            return {500, R"({"error":"dekont yok"})"};
        return {200, govde};
    });
    Connection con;
    con.setHostName("127.0.0.1");
    con.setPort(QString::number(deneme.port()));
    CollectionDialog p(nullptr, con);
    p.setSirano(4321);
    const QString yol = p.ReceiptPath();
    EXPECT_EQ(yol, QDir(BelgelerKlasoru()).filePath("sanalposodeme4321.pdf"));
    QDir().mkpath(BelgelerKlasoru());
    {
        // A stale file is in place first, so the cases that write nothing must also remove it
        // rather than leave it.
        QFile eski(yol);  // a receipt from an earlier attempt
        ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
        eski.write("eski dekont");
    }

    p.PdfAl();
    // Exactly one request: a failed or inconsistent download is not retried.
    EXPECT_EQ(deneme.istekler().size(), 1u);
    EXPECT_FALSE(con.Connected());
    if (a.yazilir) {
        QFile f(yol);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), icerik);
        EXPECT_EQ(acilan.dosyalar, QStringList{yol});
    } else {
        EXPECT_FALSE(QFile::exists(yol));
        EXPECT_TRUE(acilan.dosyalar.isEmpty());
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(BelgelerKlasoru()).entryList({"sanalposodeme4321*"}, QDir::Files | QDir::Hidden),
              a.yazilir ? QStringList{"sanalposodeme4321.pdf"} : QStringList{});
    QFile::remove(yol);
}

// Only Complete and ExactMultipleOf1024 write a file. Fewer bytes than announced (2000 of 3000),
// more (1024 against 1000), a zero announcement with or without bytes, and a failing call all
// leave none.
INSTANTIATE_TEST_SUITE_P(
    Akislar, MakbuzTest,
    ::testing::Values(Akis{"Complete", 3000, 3000, false, true}, Akis{"ExactMultipleOf1024", 2048, 2048, false, true},
                      Akis{"Short", 3000, 2000, false, false}, Akis{"Longer", 1000, 1024, false, false},
                      Akis{"AnnouncedZero", 0, 0, false, false}, Akis{"ZeroAnnouncedWithBytes", 0, 10, false, false},
                      Akis{"CallFails", 0, 0, true, false}),
    [](const auto &i) { return std::string(i.param.ad); });

// Nothing listens on KapaliPort. PdfAl throws ConnectionError, and the old receipt is still gone,
// so it is removed even when the call never connects.
TEST_F(MakbuzTemeli, ClosedConnectionPropagatesAfterRemovingTheOldReceipt)
{
    Connection con;
    con.setHostName("127.0.0.1");
    con.setPort(QString::number(KapaliPort()));
    CollectionDialog p(nullptr, con);
    p.setSirano(99);
    QDir().mkpath(BelgelerKlasoru());
    QFile eski(p.ReceiptPath());
    ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
    eski.close();
    EXPECT_THROW(p.PdfAl(), ConnectionError);
    EXPECT_FALSE(QFile::exists(p.ReceiptPath()));
    EXPECT_TRUE(acilan.dosyalar.isEmpty());
}

}  // namespace
