/*
 * Renders a title and an HTML body into A4 PDF bytes held in memory. The title is escaped but the
 * body is inserted as given. One static mutex lets only one render run at a time, and a QBuffer
 * writes the PDF straight into the returned byte array.
 */
#include "server/methods/documents.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <mutex>

namespace orvel::server {

QString htmlKacis(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray pdfYap(const QString &baslik, const QString &htmlGovde)
{
    // Font and layout machinery is shared process-wide; render one at a time.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(96);
        pdf.setTitle(baslik);
        pdf.setCreator(QStringLiteral("orvel-server"));
        QTextDocument doc;
        doc.setDefaultStyleSheet(QStringLiteral(
            "body{font-family:sans-serif;font-size:10pt} h1{font-size:16pt} table{border-collapse:collapse}"
            "th{background:#3d414a;color:white;padding:3px} td{padding:3px;border-bottom:1px solid #ccc}"
            ".r{text-align:right}"));
        doc.setHtml(QStringLiteral("<html><body><h1>%1</h1>%2</body></html>").arg(htmlKacis(baslik), htmlGovde));
        // The document's page size is the writer's paint rect in pixels at its resolution, so the
        // text breaks onto pages where the writer's pages end.
        doc.setPageSize(pdf.pageLayout().paintRectPixels(pdf.resolution()).size());
        doc.print(&pdf);
    }
    return bytes;
}

}  // namespace orvel::server
