/*
 * Registers the distributor's web endpoints as httplib routes: a stock item's picture read from
 * the database, a GET/POST pair that serves and accepts the dealer access request form, the
 * caller's address, and a streamed installer download. The kAlanlar table drives both the HTML
 * that formSayfasi renders and the checks in denetle, so a field added there shows up on the page
 * and is validated. A POST that fails validation gets the same form back with status 400, its
 * typed values kept and the errors listed above the fields. A POST that passes is stored through
 * postaKaydet and answered with its request number. Any exception a handler lets escape becomes a
 * plain-text 500.
 */
#include "web.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>
#include <httplib.h>
#include <map>
#include <memory>

#include "documents.h"
#include "messages.h"

namespace orvel::server {
namespace {

// Content type shared by the form page and the thank-you page.
constexpr const char *kHtml = "text/html; charset=utf-8";

// Fields of the access request form: name, caption, required.
struct Alan {
    const char *ad;
    const char *etiket;
    bool zorunlu;
};
// The order here is the order fields appear on the page and the order their empty or too-long
// errors are listed.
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

// Builds the whole page from the values in v, looked up by field name, plus any error messages.
// Every value and message goes through htmlKacis, the hidden fields included. A missing key
// renders an empty input.
QString formSayfasi(const Degerler &v, const QStringList &hatalar)
{
    // Untrimmed lookup that gives an empty QString for a missing key, so the page shows exactly
    // what was typed.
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
    // id and carino travel as hidden inputs so a form sent back after an error still carries them.
    // %1 is used twice, once for the hidden value and once for the visible ID.
    h += QStringLiteral(
             "<form method=\"post\" action=\"formmailgonder.aspx\">"
             "<input type=\"hidden\" name=\"id\" value=\"%1\"><input type=\"hidden\" name=\"carino\" value=\"%2\">"
             "<p>Bilgisayar ID: <b>%1</b></p>")
             .arg(htmlKacis(deger("id")), htmlKacis(deger("carino")));
    for (const Alan &a : kAlanlar) {
        const QString ad = QString::fromLatin1(a.ad);
        const QString etiket = QString::fromUtf8(a.etiket) + (a.zorunlu ? QStringLiteral(" *") : QString());
        // Only the note field is a multi-line textarea. The other fields are single-line inputs,
        // and required ones get the HTML required attribute, so the browser checks them as well as
        // denetle.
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

// Returns the messages in a fixed order: empty and too-long errors per field in kAlanlar order,
// then mail, telephone and id. An empty list means the values are accepted.
QStringList denetle(const Degerler &v)
{
    QStringList hatalar;
    auto deger = [&](const char *ad) {
        auto it = v.find(QString::fromLatin1(ad));
        // Values are trimmed here, so a value of only spaces counts as empty.
        return it == v.end() ? QString() : it->second.trimmed();
    };
    for (const Alan &a : kAlanlar) {
        if (a.zorunlu && deger(a.ad).isEmpty())
            hatalar << QStringLiteral("%1 boş olamaz.").arg(QString::fromUtf8(a.etiket));
        // The 500-character limit applies to every field, optional ones too, and is measured after
        // trimming.
        if (deger(a.ad).size() > 500)
            hatalar << QStringLiteral("%1 çok uzun.").arg(QString::fromUtf8(a.etiket));
    }
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    // The format is checked only when the field is non-empty; an empty mail has already been
    // reported by the required-field loop, so it is not reported twice.
    if (!deger("mail").isEmpty() && !mail.match(deger("mail")).hasMatch())
        hatalar << QStringLiteral("Mail adresi geçersiz.");
    // Only digits count: "(0212) 555 12 34" leaves "02125551234", which has 11 digits and passes,
    // while "555 12 34" leaves 7 and fails.
    QString rakam = deger("telefon");
    rakam.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!deger("telefon").isEmpty() && rakam.size() < 10)
        hatalar << QStringLiteral("Telefon en az 10 rakam olmalı.");
    // id is not in kAlanlar, so it is checked separately; it comes from the hidden field.
    if (deger("id").isEmpty())
        hatalar << QStringLiteral("Bilgisayar ID eksik.");
    return hatalar;
}

// Parses a urlencoded body. '+' is turned into a space before QUrlQuery decodes, so "%2B" still
// ends up as a literal '+'. If a key repeats, the later value overwrites the earlier one.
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

// settings is captured by reference in the routes, so it must outlive the server. installer is
// captured by copy.
void addWebRoutes(httplib::Server &web, const ServerSettings &settings, const QString &installer)
{
    web.Get("/resimgoster.ashx", [&settings](const httplib::Request &req, httplib::Response &res) {
        bool ok = false;
        // A missing or non-numeric id leaves ok false. The query still runs, with -1, and the
        // response is a 404.
        const int id = QString::fromStdString(req.get_param_value("id")).toInt(&ok);
        QSqlQuery &q =
            Db::forThread(settings.database)
                .run("SELECT r.tur, r.veri FROM stok s JOIN resim r ON r.resimno = s.resimno WHERE s.stokno = ?",
                     {ok ? id : -1});
        // The connection is released on both paths. On success, the bytes and the stored type are
        // taken from the row before the release on the next path.
        if (!ok || !q.next()) {
            Db::forThread(settings.database).release();
            res.status = 404;
            res.set_content("Resim yok", "text/plain; charset=utf-8");
            return;
        }
        const QByteArray b = q.value(1).toByteArray();
        const std::string type = q.value(0).toString().toStdString();
        Db::forThread(settings.database).release();
        // The stored type column becomes the response Content-Type.
        res.set_content(b.toStdString(), type);
    });
    // The GET only pre-fills the form from URL parameters, such as a link carrying id and carino,
    // trimmed. It shows no errors.
    web.Get("/formmailgonder.aspx", [](const httplib::Request &req, httplib::Response &res) {
        Degerler v;
        for (const auto &[k, val] : req.params)
            v[QString::fromStdString(k)] = QString::fromStdString(val).trimmed();
        res.set_content(formSayfasi(v, {}).toStdString(), kHtml);
    });
    web.Post("/formmailgonder.aspx", [&settings](const httplib::Request &req, httplib::Response &res) {
        const Degerler v = sorgudan(QString::fromUtf8(req.body));
        const QStringList hatalar = denetle(v);
        if (!hatalar.isEmpty()) {
            res.status = 400;
            res.set_content(formSayfasi(v, hatalar).toStdString(), kHtml);
            return;
        }
        // The same trimmed lookup as in denetle, so stored values match the ones that were
        // validated.
        auto deger = [&](const char *ad) {
            auto it = v.find(QString::fromLatin1(ad));
            return it == v.end() ? QString() : it->second.trimmed();
        };
        // 16 entries: id, a fixed title, the eleven fields below, an empty string, mail and
        // kargoambar. This is the order of mailParams in method_catalogue.cpp, with the empty
        // string in the sifre position.
        QStringList alanlar{deger("id"), QStringLiteral("Yeni Kullanıcı İsteği")};
        for (const char *ad :
             {"firmaadi", "adres1", "adres2", "ilce", "sehir", "telefon", "fax", "vd", "vn", "yetkili", "kullaniciadi"})
            alanlar << deger(ad);
        alanlar << QString() << deger("mail") << deger("kargoambar");
        // The note is passed apart from the list, and the caller's address is stored with the
        // request.
        const int no = postaKaydet(Db::forThread(settings.database), QStringLiteral("FORM"), alanlar, deger("not"),
                                   QString::fromStdString(req.remote_addr));
        res.set_content(
            QStringLiteral("<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>Teşekkürler</title>"
                           "</head><body style=\"font-family:Tahoma,sans-serif\"><h2>İsteğiniz alındı</h2>"
                           "<p>İstek numaranız: <b>%1</b>. Temsilciniz en kısa sürede size ulaşacak.</p></body></html>")
                .arg(no)
                .toStdString(),
            kHtml);
    });
    // Echoes the peer address as seen by the server.
    web.Get("/ip", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.remote_addr, "text/plain; charset=utf-8");
    });
    web.Get("/exe/OrvelSetup.exe", [installer](const httplib::Request &, httplib::Response &res) {
        // shared_ptr keeps the file open inside the content provider, which runs after this
        // handler returns.
        auto file = std::make_shared<QFile>(installer);
        if (installer.isEmpty() || !file->open(QIODevice::ReadOnly)) {
            res.status = 404;
            res.set_content("Kurulum dosyası yok", "text/plain; charset=utf-8");
            return;
        }
        // The length is fixed when the file is opened. httplib calls the provider with increasing
        // offsets until that many bytes are sent.
        const std::size_t size = std::size_t(file->size());
        res.set_content_provider(
            size, "application/octet-stream", [file](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                if (!file->seek(qint64(offset)))
                    return false;
                // Each call seeks to the given offset and reads at most the requested length or
                // 256 KiB (262144 bytes). An empty read or a failed write returns false, which
                // stops the transfer.
                const QByteArray chunk = file->read(qint64(std::min<std::size_t>(length, 256u << 10)));
                return !chunk.isEmpty() && sink.write(chunk.constData(), std::size_t(chunk.size()));
            });
    });
    // A std::exception's message becomes the body; any other exception keeps the default "Sunucu
    // hatası".
    web.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        std::string text = "Sunucu hatası";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            text = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(text, "text/plain; charset=utf-8");
    });
}

}  // namespace orvel::server
