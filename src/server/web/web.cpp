/*
 * Serves the distributor's web endpoints through a single HttpHandler that dispatches on method
 * and path. It uses the same form table, page builder and validation rules as the httplib routes.
 * Every request runs inside withStore with settings.storeWait, and the response is reset at the
 * start of that lambda, so each run of it begins from a default response. Before an access request
 * is stored, postaSiniri is called with the computer ID and the peer address. A refusal there is
 * answered with 429 and a Retry-After header; a refusal while storing is answered with 503. Either
 * way the form comes back with its values and the error text.
 */
#include "server/web/web.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>
#include <map>
#include <memory>

#include "server/methods/documents.h"
#include "server/methods/messages.h"
#include "server/store/availability.h"

namespace orvel::server {
namespace {

constexpr const char *kHtml = "text/html; charset=utf-8";

// Fields of the access request form: name, caption, required.
struct Alan {
    const char *ad;
    const char *etiket;
    bool zorunlu;
};
const Alan kAlanlar[] = {
    {"firmaadi", "Firma Adı", true},
    {"adres1", "Adres", true},
    {"adres2", "Adres 2", false},
    {"ilce", "İlçe", true},
    {"sehir", "Şehir", true},
    {"telefon", "Telefon", true},
    {"fax", "Fax", false},
    {"vd", "Vergi Dairesi", false},
    {"vn", "Vergi No", false},
    {"yetkili", "Yetkili", true},
    {"kullaniciadi", "Kullanıcı Adı", true},
    {"mail", "Mail", true},
    {"kargoambar", "Kargo Ambar", false},
    {"not", "Not", false},
};

using Degerler = std::map<QString, QString>;

// Every inserted value and message is escaped with htmlKacis; a missing key gives an empty field.
QString formSayfasi(const Degerler &v, const QStringList &hatalar)
{
    auto deger = [&](const char *ad) {
        auto it = v.find(QString::fromLatin1(ad));
        return it == v.end() ? QString() : it->second;
    };
    QString h = QStringLiteral(
        "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Erişim İsteği</title>"
        "<style>body{font-family:Tahoma,sans-serif;margin:20px}label{display:inline-block;width:140px}"
        ".hata{color:#c00}input,textarea{width:320px;margin:3px}</style></head><body>"
        "<h2>Bayi Erişim İsteği</h2><p>Bu bilgisayar henüz tanımlı değil. Bilgilerinizi gönderin; "
        "temsilciniz hesabınızı bu bilgisayara bağlasın.</p>");
    if (!hatalar.isEmpty()) {
        h += QStringLiteral("<ul class=\"hata\">");
        for (const QString &e : hatalar)
            h += QStringLiteral("<li>%1</li>").arg(htmlKacis(e));
        h += QStringLiteral("</ul>");
    }
    h += QStringLiteral(
             "<form method=\"post\" action=\"formmailgonder.aspx\">"
             "<input type=\"hidden\" name=\"id\" value=\"%1\"><input type=\"hidden\" name=\"carino\" value=\"%2\">"
             "<p>Bilgisayar ID: <b>%1</b></p>")
             .arg(htmlKacis(deger("id")), htmlKacis(deger("carino")));
    // The note field becomes a textarea; the others become inputs, and required ones also carry
    // the browser's required attribute.
    for (const Alan &a : kAlanlar) {
        const QString ad = QString::fromLatin1(a.ad);
        const QString etiket = QString::fromUtf8(a.etiket) + (a.zorunlu ? QStringLiteral(" *") : QString());
        if (ad == QLatin1String("not"))
            h += QStringLiteral(
                     "<div><label for=\"%1\">%2</label><textarea id=\"%1\" name=\"%1\" rows=\"4\">%3</textarea></div>")
                     .arg(ad, htmlKacis(etiket), htmlKacis(deger(a.ad)));
        else
            h += QStringLiteral("<div><label for=\"%1\">%2</label><input id=\"%1\" name=\"%1\" value=\"%3\"%4></div>")
                     .arg(ad, htmlKacis(etiket), htmlKacis(deger(a.ad)),
                          a.zorunlu ? QStringLiteral(" required") : QString());
    }
    return h + QStringLiteral("<div><button type=\"submit\">Gönder</button></div></form></body></html>");
}

// An empty result means the values are accepted. Values are trimmed before every check.
QStringList denetle(const Degerler &v)
{
    QStringList hatalar;
    auto deger = [&](const char *ad) {
        auto it = v.find(QString::fromLatin1(ad));
        return it == v.end() ? QString() : it->second.trimmed();
    };
    for (const Alan &a : kAlanlar) {
        if (a.zorunlu && deger(a.ad).isEmpty())
            hatalar << QStringLiteral("%1 boş olamaz.").arg(QString::fromUtf8(a.etiket));
        if (deger(a.ad).size() > 500)
            hatalar << QStringLiteral("%1 çok uzun.").arg(QString::fromUtf8(a.etiket));
    }
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!deger("mail").isEmpty() && !mail.match(deger("mail")).hasMatch())
        hatalar << QStringLiteral("Mail adresi geçersiz.");
    // Digits are counted after removing everything else, so "0 (532) 111 22 33" has 11 digits and
    // passes.
    QString rakam = deger("telefon");
    rakam.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!deger("telefon").isEmpty() && rakam.size() < 10)
        hatalar << QStringLiteral("Telefon en az 10 rakam olmalı.");
    if (deger("id").isEmpty())
        hatalar << QStringLiteral("Bilgisayar ID eksik.");
    return hatalar;
}

// '+' is replaced before decoding, so only a raw '+' becomes a space; if a key repeats, the last
// value wins.
Degerler sorgudan(const QString &query)
{
    Degerler v;
    QString q = query;
    q.replace(u'+', u' ');
    for (const auto &[k, val] : QUrlQuery(q).queryItems(QUrl::FullyDecoded))
        v[k] = val;
    return v;
}

}  // namespace

namespace {

// Reads id from the URL query. A missing or non-numeric id still runs the query with -1 and
// returns a 404.
void picture(const ServerSettings &settings, const HttpRequest &req, HttpResponse &res)
{
    bool ok = false;
    const int id = sorgudan(QString::fromStdString(req.query))[QStringLiteral("id")].toInt(&ok);
    QSqlQuery &q = Db::forThread(settings.database)
                       .run("SELECT r.tur, r.veri FROM stok s JOIN resim r ON r.resimno = s.resimno WHERE s.stokno = ?",
                            {ok ? id : -1});
    if (!ok || !q.next()) {
        Db::forThread(settings.database).release();
        res.status = 404;
        res.body = "Resim yok";
        return;
    }
    const QByteArray b = q.value(1).toByteArray();
    // The content type comes from the row and is copied, together with the bytes, before the
    // connection is released.
    res.contentType = q.value(0).toString().toStdString();
    Db::forThread(settings.database).release();
    res.body = b.toStdString();
}

void accessForm(const HttpRequest &req, HttpResponse &res)
{
    // Pre-fills the form from URL parameters, trimmed in place, without validating them.
    Degerler v = sorgudan(QString::fromStdString(req.query));
    for (auto &[k, val] : v)
        val = val.trimmed();
    res.contentType = kHtml;
    res.body = formSayfasi(v, {}).toStdString();
}

void accessRequest(const ServerSettings &settings, const HttpRequest &req, HttpResponse &res)
{
    const Degerler v = sorgudan(QString::fromStdString(req.body));
    const QStringList hatalar = denetle(v);
    res.contentType = kHtml;
    if (!hatalar.isEmpty()) {
        res.status = 400;
        res.body = formSayfasi(v, hatalar).toStdString();
        return;
    }
    auto deger = [&](const char *ad) {
        auto it = v.find(QString::fromLatin1(ad));
        return it == v.end() ? QString() : it->second.trimmed();
    };
    QStringList alanlar{deger("id"), QStringLiteral("Yeni Kullanıcı İsteği")};
    for (const char *ad :
         {"firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax", "vd", "vn", "yetkili", "kullaniciadi"})
        alanlar << deger(ad);
    alanlar << QString() << deger("mail") << deger("kargoambar");
    Db &db = Db::forThread(settings.database);
    const QString ip = QString::fromStdString(req.peer);
    int no = 0;
    // sinirda stays true until postaSiniri returns, so an RpcError from the limit check gives 429
    // with a one-hour Retry-After, while one from postaKaydet gives 503. Exceptions other than
    // RpcError leave this function and reach webHandler's 500 path.
    bool sinirda = true;
    try {
        postaSiniri(db, deger("id"), ip);
        sinirda = false;
        no = postaKaydet(db, QStringLiteral("FORM"), alanlar, deger("not"), ip);
    } catch (const RpcError &e) {  // refused: the form again with the typed values and why
        res.status = sinirda ? 429 : 503;
        if (sinirda)
            res.headers.emplace_back("Retry-After", "3600");
        // The refusal text is shown as the only error above the form, with the typed values kept.
        res.body = formSayfasi(v, {QString::fromUtf8(e.what())}).toStdString();
        return;
    }
    res.body = QStringLiteral(
                   "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Teşekkürler</title>"
                   "</head><body style=\"font-family:Tahoma,sans-serif\"><h2>İsteğiniz alındı</h2>"
                   "<p>İstek numaranız: <b>%1</b>. Temsilciniz en kısa sürede size ulaşacak.</p></body></html>")
                   .arg(no)
                   .toStdString();
}

void installerFile(const QString &installer, HttpResponse &res)
{
    auto file = std::make_shared<QFile>(installer);
    if (installer.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        res.status = 404;
        res.body = "Kurulum dosyası yok";
        return;
    }
    res.contentType = "application/octet-stream";
    res.streamSize = std::size_t(file->size());
    // For each offset, the callback reads up to 256 KiB into piece. It returns false when the seek
    // fails or nothing is left to read.
    res.stream = [file](std::size_t offset, std::string &piece) {
        if (!file->seek(qint64(offset)))
            return false;
        piece = file->read(qint64(256u << 10)).toStdString();
        return !piece.empty();
    };
}

}  // namespace

HttpHandler webHandler(const ServerSettings &settings, const QString &installer)
{
    // settings and installer are copied into the handler, so the caller's objects need not outlive
    // it.
    return [settings, installer](const HttpRequest &req, HttpResponse &res) {
        // HEAD is routed like GET. Only the form path accepts POST, and every other method or path
        // gets a 404 with an empty body.
        const bool get = req.method == "GET" || req.method == "HEAD";
        try {
            withStore(settings.storeWait, [&] {
                res = HttpResponse();
                if (get && req.path == "/resimgoster.ashx")
                    picture(settings, req, res);
                else if (get && req.path == "/formmailgonder.aspx")
                    accessForm(req, res);
                else if (req.method == "POST" && req.path == "/formmailgonder.aspx")
                    accessRequest(settings, req, res);
                else if (get && req.path == "/ip")
                    res.body = req.peer;
                else if (get && req.path == "/exe/OrvelSetup.exe")
                    installerFile(installer, res);
                else
                    res.status = 404;
            });
        } catch (const std::exception &e) {
            // Whatever was partly written is discarded, and the exception's message becomes the
            // 500 body.
            res = HttpResponse();
            res.status = 500;
            res.body = e.what();
        }
    };
}

}  // namespace orvel::server
