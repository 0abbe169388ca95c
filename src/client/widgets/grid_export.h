#pragma once
// "Excel Kaydet": the export of every grid to an Office Open XML workbook.
// Every record is written (filters and collapsed groups do not matter), visible
// columns in their on-screen order under their captions, numbers as numbers with
// the grid's display format, pictures as their descriptions, check boxes as 1/0.
#include <QString>
#include <functional>

class QWidget;

namespace orvel {

class Grid;

// Asks for the file to save; an empty answer means cancelled.
using KayitDosyasiSorucu = std::function<QString(QWidget *parent, const QString &filter)>;

// Replaces the save dialog (tests answer it without a window); an empty
// function restores the real dialog. Returns the previous one.
KayitDosyasiSorucu KayitDosyasiSorucuAyarla(KayitDosyasiSorucu sorucu);

// The name actually written: "a.xls" -> "a.xlsx", "a" -> "a.xlsx".
QString ExcelDosyaAdi(const QString &secilen);

// Writes the grid to path through a temporary file in the same folder, so that
// a failure leaves no half file; the file gets the permissions of a normal save.
// Throws std::runtime_error with the reason.
void ExcelYaz(const Grid &grid, const QString &path);

// Save dialog with the filter "Excel (*.xlsx)", starting in the documents
// folder, then the export to ExcelDosyaAdi of the answer, after a question when
// that file exists. Cancelling does nothing; a failure is shown with the shared
// message dialog. True when written.
bool ExcelKaydet(Grid &grid, QWidget *parent = nullptr);

}  // namespace orvel
