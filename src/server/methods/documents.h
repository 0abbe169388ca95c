#pragma once
// Printable documents: simple HTML laid out by QTextDocument into an A4 PDF.
#include <QByteArray>
#include <QString>

namespace orvel::server {

QByteArray pdfYap(const QString &baslik, const QString &htmlGovde);
QString htmlKacis(const QString &text);  // text safe inside HTML

}  // namespace orvel::server
