/*
 * Exports a grid to an .xlsx workbook through libxlsxwriter, in the columns and row order the view
 * shows. ExcelKaydet gets a file name from a replaceable asker, adds the .xlsx suffix, confirms
 * any overwrite and calls ExcelYaz. ExcelYaz writes into a temporary file beside the target and
 * renames it over the target only after the workbook closes without error, so a failed export
 * leaves the target as it was. SheetWriter turns record rows, group captions, group footers and
 * the grand footer into typed cells, and Workbook owns the libxlsxwriter handle and its cached
 * formats. Every failure travels as std::runtime_error up to ExcelKaydet, which shows it.
 */
#include "grid_export.h"

#include "client/common/folders.h"
#include "client/common/message_dialog.h"
#include "client/widgets/dataset.h"
#include "grid.h"
#include "grid_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <xlsxwriter.h>

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#endif

namespace orvel {

namespace {

// Guards sorucu, which KayitDosyasiSorucuAyarla may replace while ExcelKaydet reads it; an empty
// sorucu means the real save dialog.
std::mutex sorucuKilidi;
KayitDosyasiSorucu sorucu;

// The save dialog starts in the user's documents folder (the home folder where
// there is none), never in the program's.
QString kayitKlasoru()
{
    const QString belgeler = BelgelerKlasoru();
    return QFileInfo(belgeler).isDir() ? belgeler : QDir::homePath();
}

QString gercekSor(QWidget *parent, const QString &filter)
{
    // The overwrite question is ours: it names the file that will really be written.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Excel Kaydet"), kayitKlasoru(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

#ifndef _WIN32
// The permissions a newly created file gets: 0666 less the process umask. It is
// read from /proc where it can be: setting the umask to learn it would race with
// other threads creating files.
mode_t yeniDosyaIzinleri()
{
    mode_t maske = 022;
    QFile durum(QStringLiteral("/proc/self/status"));
    bool okundu = false;
    if (durum.open(QIODevice::ReadOnly)) {
        for (const QByteArray &satir : durum.readAll().split('\n')) {
            if (satir.startsWith("Umask:")) {
                // The field is octal: "Umask:\t0022" gives 022, and 0666 & ~022 is 0644.
                maske = static_cast<mode_t>(satir.mid(6).trimmed().toUInt(&okundu, 8));
                break;
            }
        }
    }
    if (!okundu) {
        // umask(0) returns the old mask while clearing it, and the next line puts it back at once.
        maske = ::umask(0);
        ::umask(maske);
    }
    return 0666 & ~maske;
}
#endif

// One workbook being written; closes (and so frees) it on every path.
class Workbook {
public:
    explicit Workbook(const QByteArray &path)
    {
        lxw_workbook_options options{};
        // Constant-memory mode needs cells written row by row in increasing order, which the
        // export keeps: header row 0, then one line per model row, then the footer.
        options.constant_memory = LXW_TRUE;  // rows go straight to disk
        book_ = workbook_new_opt(path.constData(), &options);
        // Nothing is created when this throws; the destructor sees a null book_ and does nothing.
        if (!book_)
            throw std::runtime_error("workbook could not be created");
        sheet_ = workbook_add_worksheet(book_, "Sayfa1");
    }
    ~Workbook()
    {
        // Also runs on exception paths so the handle is always freed; after close() book_ is null
        // and the book is never closed twice.
        if (book_)
            workbook_close(book_);
    }
    void close()
    {
        const lxw_error err = workbook_close(book_);
        // Cleared before any throw, so the destructor does not close the book again after a failed
        // close.
        book_ = nullptr;
        if (err != LXW_NO_ERROR)
            throw std::runtime_error(lxw_strerror(err));
    }
    lxw_worksheet *sheet() const { return sheet_; }

    lxw_format *numberFormat(const QString &pattern)
    {
        // An empty pattern means no format; null is libxlsxwriter's default format.
        if (pattern.isEmpty())
            return nullptr;
        // One format per distinct pattern, reused by every cell that needs it instead of a new
        // format per cell.
        auto it = formats_.find(pattern);
        if (it == formats_.end()) {
            lxw_format *f = workbook_add_format(book_);
            format_set_num_format(f, pattern.toUtf8().constData());
            it = formats_.emplace(pattern, f).first;
        }
        return it->second;
    }
    lxw_format *bold()
    {
        // Created on first use and shared by the header row and the group captions.
        if (!bold_) {
            bold_ = workbook_add_format(book_);
            format_set_bold(bold_);
        }
        return bold_;
    }

private:
    lxw_workbook *book_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    std::map<QString, lxw_format *> formats_;
    lxw_format *bold_ = nullptr;
};

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(err));
}

// Writes the cells of one export; the grid's model decides what a cell is.
class SheetWriter {
public:
    SheetWriter(const GridModel &model, Workbook &book, std::vector<int> columns)
        : model_(model), book_(book), columns_(std::move(columns))
    {}

    void header(const QTableView &view)
    {
        // x is the sheet column and c the model column; columns_ maps one to the other.
        for (int x = 0; x < static_cast<int>(columns_.size()); ++x) {
            const int c = columns_[x];
            // Sheet width in characters from the on-screen width at 7 px per character, at least
            // 4: a 140 px column gets 20.
            const double chars = std::max(4.0, view.horizontalHeader()->sectionSize(c) / 7.0);
            check(worksheet_set_column(book_.sheet(), x, x, chars, nullptr));
        }
        for (int x = 0; x < static_cast<int>(columns_.size()); ++x)
            text(0, x, model_.columns()[columns_[x]].title(), book_.bold());
        // Freezes row 0 so the header stays in view while scrolling.
        worksheet_freeze_panes(book_.sheet(), 1, 0);
    }

    void record(int row, int record)
    {
        for (int x = 0; x < static_cast<int>(columns_.size()); ++x)
            cell(row, x, columns_[x], record);
    }

    void groupRow(int row, const QString &caption) { text(row, 0, caption, book_.bold()); }

    // begin and end index into order, the export's record order; groupFooter picks each column's
    // group summary instead of its footer summary.
    void summaries(int row, const std::vector<int> &order, int begin, int end, bool groupFooter)
    {
        for (int x = 0; x < static_cast<int>(columns_.size()); ++x) {
            const int c = columns_[x];
            const Summary s = groupFooter ? model_.columns()[c].groupSummary : model_.columns()[c].footerSummary;
            if (s == Summary::None)
                continue;
            const double v = model_.summaryValue(c, s, order, begin, end);
            // Counts are written plain; other summaries take the column's number format, converted
            // by spreadsheetFormat.
            number(row, x, v, s == Summary::Count ? nullptr : book_.numberFormat(sheetFormat(c)));
        }
    }

private:
    QString sheetFormat(int c) const
    {
        const QString pattern = model_.numberFormat(c);
        return pattern.isEmpty() ? QString() : spreadsheetFormat(pattern);
    }

    void cell(int row, int x, int c, int record)
    {
        const GridColumn &col = model_.columns()[c];
        switch (col.kind) {
        // Check boxes become 1 or 0, image columns leave the cell empty, and picture-list and
        // custom columns take the model's cell text.
        case ColumnKind::CheckBox: number(row, x, model_.isChecked(c, record) ? 1 : 0, nullptr); return;
        case ColumnKind::Image: return;
        case ColumnKind::PictureList:
        case ColumnKind::Custom: text(row, x, model_.cellText(c, record), nullptr); return;
        case ColumnKind::Text: break;
        }
        const Dataset *ds = model_.dataset();
        // Own rows: a value that converts to a number and is not a string is written as a number,
        // so text such as "007" stays text.
        if (!ds) {
            const QVariant v = model_.ownValue(c, record);
            bool numeric = false;
            const double d = v.toDouble(&numeric);
            if (numeric && v.typeId() != QMetaType::QString)
                number(row, x, d, nullptr);
            else
                text(row, x, v.toString(), nullptr);
            return;
        }
        const int f = model_.fieldOf(c);
        // An unknown field or a null value leaves the cell empty.
        if (f < 0 || ds->isNull(record, f))
            return;
        if (ds->isNumeric(f)) {
            number(row, x, ds->asDouble(record, f), book_.numberFormat(sheetFormat(c)));
            return;
        }
        // Date fields become spreadsheet dates; a value that does not parse falls through to the
        // cell text.
        if (date(row, x, ds->fieldType(f), ds->asText(record, f)))
            return;
        text(row, x, model_.cellText(c, record), nullptr);
    }

    bool date(int row, int x, wire::FieldType type, const QString &value)
    {
        using wire::FieldType;
        if (type != FieldType::Date && type != FieldType::DateTime && type != FieldType::TimeStamp)
            return false;
        // Values of at least 19 characters are cut to the date-and-time part; a shorter value must
        // be a bare date, otherwise parsing fails and it is written as text.
        const QDateTime dt = QDateTime::fromString(
            value.left(19), value.size() >= 19 ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
        if (!dt.isValid())
            return false;
        lxw_datetime when{dt.date().year(), dt.date().month(),  dt.date().day(),
                          dt.time().hour(), dt.time().minute(), static_cast<double>(dt.time().second())};
        // A time of exactly midnight is treated as date-only, so such a date-time shows without
        // its time.
        const bool withTime = dt.time() != QTime(0, 0);
        check(worksheet_write_datetime(
            book_.sheet(), row, x, &when,
            book_.numberFormat(withTime ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : QStringLiteral("dd.mm.yyyy"))));
        return true;
    }

    void text(int row, int x, const QString &value, lxw_format *format)
    {
        // Empty texts write no cell at all.
        if (value.isEmpty())
            return;
        constexpr qsizetype kCellLimit = 32767;  // longer texts are refused by spreadsheet programs
        check(worksheet_write_string(book_.sheet(), row, x, value.left(kCellLimit).toUtf8().constData(), format));
    }

    void number(int row, int x, double value, lxw_format *format)
    {
        check(worksheet_write_number(book_.sheet(), row, x, value, format));
    }

    const GridModel &model_;
    Workbook &book_;
    std::vector<int> columns_;
};

}  // namespace

// Returns the previous asker so a caller can restore it; installing an empty one brings back the
// real dialog.
KayitDosyasiSorucu KayitDosyasiSorucuAyarla(KayitDosyasiSorucu yeni)
{
    std::lock_guard lock(sorucuKilidi);
    return std::exchange(sorucu, std::move(yeni));
}

QString ExcelDosyaAdi(const QString &secilen)
{
    // "rapor.xls" becomes "rapor.xlsx", "rapor" and "rapor.csv" get ".xlsx" appended, and
    // "rapor.XLSX" is kept as typed.
    const QString suffix = QFileInfo(secilen).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return secilen;
    if (suffix == QLatin1String("xls"))
        return secilen + u'x';
    return secilen + QStringLiteral(".xlsx");
}

void ExcelYaz(const Grid &grid, const QString &path)
{
    const GridModel &model = *grid.model();
    const QTableView &view = *grid.view();
    std::vector<int> columns;
    // v is a header position and logicalIndex maps it to the model column, so moved columns export
    // in their on-screen order and hidden ones are left out.
    for (int v = 0; v < model.columnCount(); ++v) {
        const int c = view.horizontalHeader()->logicalIndex(v);
        if (!view.isColumnHidden(c))
            columns.push_back(c);
    }

    const QFileInfo target(path);
    // The temporary file sits in the target's folder so the final rename stays within one file
    // system; XXXXXX becomes a unique part of the name.
    QTemporaryFile temp(
        target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.xlsx").arg(target.completeBaseName())));
    if (!temp.open())
        throw std::runtime_error(temp.errorString().toStdString());
    // Only the name is needed, since libxlsxwriter opens the file by path; the QTemporaryFile
    // still owns the file until it is renamed.
    temp.close();

    Workbook book(QFile::encodeName(temp.fileName()));
    SheetWriter sheet(model, book, columns);
    sheet.header(view);
    std::vector<int> order;
    std::vector<GridModel::Group> groups;
    // Fills order and groups; a row's index is a record for record rows and an index into groups
    // for group and group-footer rows.
    const std::vector<GridModel::Row> rows = model.exportRows(order, groups);
    int line = 1;
    for (const GridModel::Row &row : rows) {
        switch (row.kind) {
        case GridModel::RecordRow: sheet.record(line, row.index); break;
        case GridModel::GroupRow: {
            const auto &g = groups[row.index];
            // Caption "column title : key (n)", where n = end - begin is the number of records in
            // the group.
            sheet.groupRow(line, QStringLiteral("%1 : %2 (%3)")
                                     .arg(model.columns()[model.groupColumn()].title(), g.key)
                                     .arg(g.end - g.begin));
            break;
        }
        case GridModel::GroupFooterRow:
            sheet.summaries(line, order, groups[row.index].begin, groups[row.index].end, true);
            break;
        }
        ++line;
    }
    // The grand footer is written only when some exported column has a footer summary, and it
    // covers every record in order.
    bool footer = false;
    for (int c : columns)
        footer |= model.columns()[c].footerSummary != Summary::None;
    if (footer)
        sheet.summaries(line, order, 0, static_cast<int>(order.size()), false);
    book.close();

#ifndef _WIN32
    // The temporary file is private (0600); the saved file gets what a normal save
    // gives: an overwritten file keeps its permissions, a new one follows the umask.
    struct stat onceki {};
    const mode_t izinler = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &onceki) == 0
                               ? (onceki.st_mode & 07777)
                               : yeniDosyaIzinleri();
    if (::chmod(QFile::encodeName(temp.fileName()).constData(), izinler) != 0)
        throw std::runtime_error(std::strerror(errno));
#endif

    std::error_code ec;
    // Replaces an existing target; with the error_code overload a failure does not throw from the
    // library and is rethrown below as runtime_error.
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec)
        throw std::runtime_error(ec.message());
}

bool ExcelKaydet(Grid &grid, QWidget *parent)
{
    // The asker is copied under the lock and called outside it, so a modal dialog never holds the
    // lock.
    KayitDosyasiSorucu sor;
    {
        std::lock_guard lock(sorucuKilidi);
        sor = sorucu ? sorucu : KayitDosyasiSorucu(gercekSor);
    }
    const QString secilen = sor(parent ? parent : &grid, QStringLiteral("Excel (*.xlsx)"));
    if (secilen.isEmpty())
        return false;
    const QString path = ExcelDosyaAdi(secilen);
    // The overwrite question uses the final name, after the suffix is added; declining returns
    // false and writes nothing.
    if (QFileInfo::exists(path)
        && MesajGoster(QStringLiteral("\"%1\" dosyası zaten var.\r\nDeğiştirmek istiyor musunuz?")
                           .arg(QFileInfo(path).fileName()),
                       Soru, DugmeEvet | DugmeHayir, 2)
               != SonucEvet)
        return false;
    try {
        ExcelYaz(grid, path);
    } catch (const std::exception &e) {
        // Any failure of ExcelYaz reaches the user as a message naming the path, and the export
        // reports false.
        MesajGoster(QStringLiteral("Excel dosyası kaydedilemedi: %1\n%2").arg(path, QString::fromLocal8Bit(e.what())),
                    Hata, DugmeTamam, 2);
        return false;
    }
    return true;
}

}  // namespace orvel
