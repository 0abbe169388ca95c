// An order's total is its lines' net amounts, each rounded to the kuruş, added
// up: the same figure on the back office's list, order page and Özet and in
// the wire's order readers, on SQLite and PostgreSQL.
#include <QRegularExpression>
#include <httplib.h>

#include "server_fixture.h"

using namespace orvel::test;

namespace {

// Takes the session by value and returns the altered copy, leaving the caller's session as it was.
QJsonObject withCarino(QJsonObject session, int carino)
{
    // toObject() gives a separate object, so the fields must be stored back below or the new
    // FCARINO is lost.
    QJsonObject f = session.value(QStringLiteral("fields")).toObject();
    f[QStringLiteral("FCARINO")] = carino;
    session[QStringLiteral("fields")] = f;
    return session;
}

// A basket line at the staff's own price and first discount rate.
QJsonArray sepetEkle(const QJsonObject &s, int carino, int stokno, double miktar, double fiyat, double ind1)
{
    const int veren = s.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FSirano")).toInt();
    return {s, carino, stokno, "", "", miktar, 20.0, fiyat, ind1, veren, 0, 0.0, 0.0, 0.0};
}

// "1.234,56" as 1234.56.
double tutar(QString s)
{
    // The dots go before the comma turns into a point, or the decimal point would be stripped too;
    // text that is no number, such as an empty capture, gives 0.0.
    return s.remove(u'.').replace(u',', u'.').toDouble();
}

class OrderTotals : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // Only the PostgreSQL instance needs ORVEL_PG_URL; without it that instance is skipped.
        if (GetParam() == "postgresql" && qEnvironmentVariableIsEmpty("ORVEL_PG_URL"))
            GTEST_SKIP() << "ORVEL_PG_URL is not set";
        server_.serveOptions << QStringLiteral("--admin-port") << QStringLiteral("0");
        std::string why;
        ASSERT_TRUE(server_.start(GetParam(), 50, why)) << why;
        ofis_ = server_.client(server_.adminPort);
        // Login takes two requests: the GET's cookie value must come back both as the Cookie
        // header and as the belirtec field; for 'k=abc; Path=/' giris is 'k=abc' and belirtec is
        // 'abc'.
        const auto form = ofis_->Get("/giris");
        ASSERT_TRUE(form);
        const std::string cerez = form->get_header_value("Set-Cookie");
        const std::string giris = cerez.substr(0, cerez.find(';'));
        const std::string belirtec = giris.substr(giris.find('=') + 1);
        const auto girdi = ofis_->Post("/giris", {{"Cookie", giris}},
                                       "kullanici=TEMSILCI&sifre=1234&belirtec=" + belirtec,
                                       "application/x-www-form-urlencoded");
        ASSERT_TRUE(girdi);
        ASSERT_EQ(girdi->status, 303) << girdi->body;
        const std::string oturum = girdi->get_header_value("Set-Cookie");
        // Only the name=value part of the session cookie is kept; sayfa sends it with each
        // request.
        oturum_ = oturum.substr(0, oturum.find(';'));
    }

    // A back-office page as the logged-in staff user sees it.
    QString sayfa(const std::string &yol)
    {
        const auto r = ofis_->Get(yol, {{"Cookie", oturum_}});
        EXPECT_TRUE(r && r->status == 200) << yol;
        // A failed request yields an empty page, so the pattern in rakam fails to match instead of
        // the code dereferencing a null response.
        return r ? QString::fromStdString(r->body) : QString();
    }

    // The figure that `desen`'s first group captures on the page at `yol`.
    double rakam(const std::string &yol, const QString &desen)
    {
        const QString s = sayfa(yol);
        const QRegularExpressionMatch m = QRegularExpression(desen).match(s);
        EXPECT_TRUE(m.hasMatch()) << yol << ": " << desen.toStdString();
        return tutar(m.captured(1));
    }

    double ozetBugun()
    {
        return rakam("/ozet", QStringLiteral("<span>Bugün</span><b>\\d+ sipariş</b><span>([\\d.,]+) TL"));
    }

    ServerProcess server_;
    std::unique_ptr<httplib::Client> ofis_;
    std::string oturum_;
};

}  // namespace

// Lines whose unrounded nets come to 60,03 while the rounded ones come to
// 60,05: three at 10,005 (10,01 each) and one of 2 x 16,675 less 10 %
// (30,015: 30,02).
TEST_P(OrderTotals, EveryPageAddsTheRoundedLines)
{
    const QJsonObject bayi = server_.session();
    const QJsonObject personel = withCarino(server_.session(QStringLiteral("DEMO-TEMSILCI")), 1);
    server_.call(QStringLiteral("SepetHepsiniSil"), {bayi});
    // Özet's today figure already counts the day's earlier orders, so only its change across this
    // test is checked.
    const double ozetOnce = ozetBugun();
    for (int stok : {1, 2, 3})
        ASSERT_EQ(server_.call(QStringLiteral("SepetEkle2"), sepetEkle(personel, 1, stok, 1, 10.005, 0)).status, 200);
    ASSERT_EQ(server_.call(QStringLiteral("SepetEkle2"), sepetEkle(personel, 1, 4, 2, 16.675, 10)).status, 200);
    const int veren = personel.value(QStringLiteral("fields")).toObject().value(QStringLiteral("FSirano")).toInt();
    const Answer kaydet = server_.call(QStringLiteral("SiparisKaydet"), {personel, 1, 1, 1, "", veren, 0});
    ASSERT_EQ(kaydet.status, 200) << kaydet.error().toStdString();
    ASSERT_TRUE(kaydet.result().at(0).toBool());

    // The new order is taken as the one with the highest IDNO among cari 1's orders; with no rows
    // idno stays 0.
    const TableView onceki = server_.table(QStringLiteral("OncekiSiparisler"), {1});
    int idno = 0;
    for (int r = 0; r < onceki.rows(); ++r)
        idno = std::max(idno, onceki.at(QStringLiteral("IDNO"), r).toInt());
    const std::string no = std::to_string(idno);

    const double beklenen = 60.05;
    EXPECT_DOUBLE_EQ(onceki.at(QStringLiteral("NETTUTAR"), onceki.rowWhere(QStringLiteral("IDNO"), idno)).toDouble(),
                     beklenen);
    const TableView rapor = server_.table(QStringLiteral("RaporAlinanSiparisler"),
                                          {personel, "2000-01-01 00:00:00.000", "2100-01-01 00:00:00.000"});
    EXPECT_DOUBLE_EQ(rapor.at(QStringLiteral("NETTUTAR"), rapor.rowWhere(QStringLiteral("IDNO"), idno)).toDouble(),
                     beklenen);
    // The lazy .*? stops at the first number cell after the order's link; . does not cross a
    // newline, so the link and the cell must be on one line.
    EXPECT_DOUBLE_EQ(rakam("/siparisler?cari=120.01.001",
                           QStringLiteral("siparis\\?no=%1\">%1</a>.*?<td class=\"sayi\">([\\d.,]+)</td>").arg(idno)),
                     beklenen);
    // The capture ends at the first ' /', so of net, KDV and total only the net is read.
    EXPECT_DOUBLE_EQ(rakam("/siparis?no=" + no, QStringLiteral("Net / KDV / Toplam</th><th[^>]*>([\\d.,]+) /")),
                     beklenen);
    // A difference of two parsed doubles is not exact, hence a tolerance instead of the exact
    // comparisons above.
    EXPECT_NEAR(ozetBugun() - ozetOnce, beklenen, 1e-6);
}

// Each test runs once per backend; backendName names the instances.
INSTANTIATE_TEST_SUITE_P(Backends, OrderTotals, ::testing::Values("sqlite", "postgresql"), backendName);
