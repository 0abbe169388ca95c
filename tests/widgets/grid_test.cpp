/*
 * Exercises Grid bound to a Dataset of five sale lines. The fixture loads lineTable() in the
 * Turkish locale, applies the Double format and declares ten columns with weights, pictures,
 * footers and hidden or fixed flags. The tests then cover width from weights and best fit, cell
 * wrapping, footers under filters, the column chooser and user kinds, incremental search, picture
 * cells, check boxes, grouping and sorting. They also cover a dataset deleted under the grid,
 * Excel export read back through Python's openpyxl, the save dialog's naming, questions and
 * permissions, and detach/attach while another thread refills the dataset. One QApplication serves
 * the whole suite.
 */
#include "client/common/message_dialog.h"
#include "client/widgets/dataset.h"
#include "client/widgets/grid.h"
#include "client/widgets/grid_export.h"
#include "client/widgets/grid_model.h"
#include "support/message_capture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <thread>

using namespace orvel;
using wire::ColumnInfo;
using wire::FieldType;

namespace {

// One source row; tutar NaN becomes a null NETTUTAR, and durum and depo are keys of the picture
// lists.
struct Line {
    const char *satici, *barkod, *adi;
    double miktar;
    double tutar;  // NaN: null
    int sec;
    const char *durum, *depo;
};

// Ali has three lines and Veli two. The non-null amounts sum to 1345.004, shown as "1.345,00", and
// MIKTAR averages 15 / 5 = 3.
const Line kLines[] = {
    {"Ali", "AB-100", "FREN BALATASI", 2, 1234.5, 1, "1", "VAR"},
    {"Veli", "AB-200", "YAĞ FİLTRESİ", 1, 10.004, 0, "0", "YOK"},
    {"Ali", "CD-300", "ŞANZIMAN", 3, 0.5, 1, "2", "VAR"},
    {"Veli", "ÇE-400", "İÇ LASTİK", 4, 100, 0, "10", "YOK"},
    {"Ali", "AB-150", "KAPI KOLU", 5, std::nan(""), 0, "1", "VAR"},
};
// Must equal the number of kLines rows.
constexpr int kCount = 5;

// Nine columns; the appends below address them by index, so their order must follow this list.
wire::Table lineTable()
{
    wire::Table t;
    for (ColumnInfo info : {ColumnInfo{"SATICI", FieldType::WideString}, ColumnInfo{"BARKOD", FieldType::WideString},
                            ColumnInfo{"ADI", FieldType::WideString}, ColumnInfo{"MIKTAR", FieldType::Double},
                            ColumnInfo{"NETTUTAR", FieldType::Double}, ColumnInfo{"SEC", FieldType::Int32},
                            ColumnInfo{"DURUM", FieldType::WideString}, ColumnInfo{"DEPO2", FieldType::WideString},
                            ColumnInfo{"KURTL", FieldType::Currency}})
        t.addColumn(info);
    for (const Line &l : kLines) {
        t.columns[0].appendText(l.satici);
        t.columns[1].appendText(l.barkod);
        t.columns[2].appendText(l.adi);
        t.columns[3].appendReal(l.miktar);
        if (std::isnan(l.tutar))
            t.columns[4].appendNull();
        else
            t.columns[4].appendReal(l.tutar);
        t.columns[5].appendInt(l.sec);
        t.columns[6].appendText(l.durum);
        t.columns[7].appendText(l.depo);
        // KURTL holds twice the amount; it is hidden in the fixture and shown only in the layout
        // test.
        t.columns[8].appendReal(l.tutar * 2);
    }
    return t;
}

// A single-colour 16x16 picture, so one pixel at a cell's centre tells which picture was drawn.
QPixmap solid(QColor c)
{
    QPixmap pm(16, 16);
    pm.fill(c);
    return pm;
}

const QColor kVar(0, 160, 0), kYok(200, 0, 0), kAra(0, 0, 200), kOzel(120, 60, 0);

// Each value names its image by index and its description: "0" uses 4 (kYok), "1" uses 0 (kVar),
// "2" uses 8 (kAra), "10" uses 3 (cyan) with an empty description. The grey images only fill the
// indexes between.
PictureList durumPictures()
{
    PictureList list;
    list.images = {solid(kVar),     solid(kOzel),    solid(Qt::yellow), solid(Qt::cyan), solid(kYok),
                   solid(Qt::gray), solid(Qt::gray), solid(Qt::gray),   solid(kAra)};
    list.values = {{"0", 4, "Yok"}, {"1", 0, "Var"}, {"2", 8, "Ara"}, {"10", 3, ""}};
    return list;
}

class GridTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps references to argc and argv for its whole life; it is
        // created only when none exists yet.
        static int argc = 1;
        static char name[] = "grid_test";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        // The locale is set before load and the Double format applied after it, so every number in
        // these tests reads in the Turkish "#,###,##0.00" form.
        ds.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        ds.load(lineTable());
        SayiFormatiAyarla(ds);
        using C = GridColumn;
        PictureList depo{{solid(kVar), solid(kYok)}, {{"VAR", 0, "Var"}, {"YOK", 1, "Yok"}}};
        // SEC and KURTL are fixed, which keeps them out of the chooser; SATICI, KURTL and OLMAYAN
        // start hidden, and OLMAYAN names a field the table lacks.
        grid.setColumns({
            C("SEC", "Seç").checkBox().fixed(),
            C("DURUM", "Durum").pictured(durumPictures()).centred(),
            C("DEPO2", "Depo").pictured(depo),
            C("BARKOD", "Barkod").weighted(2).footer(Summary::Count).groupFooter(Summary::Count),
            C("ADI", "Açıklama").weighted(3),
            C("MIKTAR", "Miktar").footer(Summary::Average),
            C("NETTUTAR", "Net Tutar").footer(Summary::Sum).groupFooter(Summary::Sum),
            C("SATICI").hidden(),
            C("KURTL").hidden().fixed().weighted(0),
            C("OLMAYAN", "Yok Alan").hidden(),
        });
        grid.setDataset(&ds);
        // The layout tests start from this 1000 px width.
        grid.resize(1000, 400);
    }

    // Types text as the keyboard would, Turkish letters included.
    static void type(QWidget *w, const QString &text)
    {
        for (QChar ch : text) {
            // Key code 0 with only text makes the grid see typed characters regardless of keyboard
            // layout, so Turkish letters get through.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }

    // Sorting and grouping change the order of view rows, so rows are found by barcode; -1 means
    // none is visible.
    int viewRowOfBarkod(const QString &barkod) const
    {
        for (int r = 0; r < grid.visibleRowCount(); ++r)
            if (grid.cellText(r, u"BARKOD") == barkod)
                return r;
        return -1;
    }

    Dataset ds;
    Grid grid;
};

TEST_F(GridTest, WeightLayoutUsesVisibleWeightsLessThirty)
{
    // visible weights: SEC 1, DURUM 1, DEPO2 1, BARKOD 2, ADI 3, MIKTAR 1, NETTUTAR 1 = 10
    const struct {
        int width;
        int unit;
    } cases[] = {{1000, 97}, {1039, 100}, {35, 0}, {20, 0}};
    for (const auto &c : cases) {
        grid.resize(c.width, 300);
        grid.setWidthsFromWeights();
        EXPECT_EQ(grid.columnWidth(u"SEC"), c.unit) << c.width;
        EXPECT_EQ(grid.columnWidth(u"BARKOD"), 2 * c.unit) << c.width;
        EXPECT_EQ(grid.columnWidth(u"ADI"), 3 * c.unit) << c.width;
    }
    // a weight-0 column that is shown gets width 0; hidden columns count nothing
    grid.resize(1000, 300);
    // KURTL is weighted 0, so showing it adds no weight; hiding ADI removes 3, leaving 7, so SEC
    // gets 970 / 7 = 138.
    grid.setColumnShown(u"KURTL", true);
    grid.setColumnShown(u"ADI", false);
    grid.setWidthsFromWeights();
    EXPECT_EQ(grid.columnWidth(u"KURTL"), 0);
    EXPECT_EQ(grid.columnWidth(u"SEC"), (1000 - 30) / 7);
    EXPECT_TRUE(grid.isColumnShown(u"KURTL"));

    // Too narrow for the figures' weights: numbers take what they need from the
    // text columns with room to spare; check boxes keep theirs; the total does not grow.
    grid.setColumnShown(u"KURTL", false);
    grid.setColumnShown(u"ADI", true);
    // 470 / 10 = 47 px a weight, too narrow for the formatted amounts.
    grid.resize(500, 300);  // 47 px a weight
    grid.setWidthsFromWeights();
    const QFontMetrics fm = grid.view()->fontMetrics();
    int total = 0;
    for (const GridColumn &col : grid.columns())
        if (grid.isColumnShown(col.field))
            total += grid.columnWidth(col.field);
    EXPECT_LE(total, 10 * 47);
    EXPECT_EQ(grid.columnWidth(u"SEC"), 47);
    // Every number text must fit its column; the extra width comes from ADI, which ends below its
    // 3 * 47.
    for (const char16_t *f : {u"MIKTAR", u"NETTUTAR"}) {
        const int c = grid.columnIndex(f);
        for (int r = 0; r < grid.view()->model()->rowCount(); ++r) {
            const QString text = grid.view()->model()->index(r, c).data().toString();
            EXPECT_LE(fm.horizontalAdvance(text), grid.columnWidth(f)) << text.toStdString();
        }
    }
    EXPECT_LT(grid.columnWidth(u"ADI"), 3 * 47);

    // narrow screens get best fit, wide ones the weights
    grid.resize(1000, 300);
    // bestFit sizes ADI by content; KolonGenislikAyarla then takes the weights for a screen width
    // of 1153 and best fit for 1152.
    grid.bestFit();
    const int fitted = grid.columnWidth(u"ADI");
    ASSERT_NE(fitted, 3 * ((1000 - 30) / 10));
    KolonGenislikAyarla(grid, 1153);
    EXPECT_EQ(grid.columnWidth(u"ADI"), 3 * ((1000 - 30) / 10));
    KolonGenislikAyarla(grid, 1152);
    EXPECT_EQ(grid.columnWidth(u"ADI"), fitted);
}

// A cell wraps at blanks; what does not fit ends in an ellipsis, never mid-value.
TEST_F(GridTest, CellTextWrapsAtBlanksAndElidesWhatDoesNotFit)
{
    // A fixed font and pixel size keep the widths reproducible, and the expected lines are elided
    // with the same metrics.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    const QString date = QStringLiteral("11.12.2026"), time = QStringLiteral("11:30:00");
    const int dateWidth = fm.horizontalAdvance(date);
    const struct {
        QString text;
        int width, maxLines;
        QStringList lines;
    } cases[] = {
        {date + ' ' + time, dateWidth + 2, 2, {date, time}},
        {date + ' ' + time,
         dateWidth - 4,
         2,
         {fm.elidedText(date, Qt::ElideRight, dateWidth - 4), fm.elidedText(time, Qt::ElideRight, dateWidth - 4)}},
        {date + ' ' + time, dateWidth + 2, 1, {fm.elidedText(date + ' ' + time, Qt::ElideRight, dateWidth + 2)}},
        {QStringLiteral("10.231,67"), 20, 2, {fm.elidedText(QStringLiteral("10.231,67"), Qt::ElideRight, 20)}},
        {QString(), 50, 2, {QString()}},
    };
    for (const auto &c : cases) {
        // The cases: a width that fits the date splits at the blank into date and time; a narrower
        // one elides each line; one line elides the whole text; a value without blanks is elided,
        // not split; empty text gives one empty line.
        const QStringList lines = wrappedCellLines(fm, c.text, c.width, c.maxLines);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString() << " in " << c.width;
        for (const QString &l : lines) {
            EXPECT_LE(fm.horizontalAdvance(l), c.width) << l.toStdString();
            // Any line that is not a whole date, a whole time or empty must end in the ellipsis
            // U+2026.
            if (l != date && l != time && !l.isEmpty()) {
                EXPECT_TRUE(l.endsWith(QChar(0x2026))) << l.toStdString();
            }
        }
    }
}

// Columns fill the grid width: widened when they leave room, narrowed in
// proportion when they would need sideways scrolling.
TEST_F(GridTest, BestFitFilledTakesExactlyTheViewWidth)
{
    // Shown so the viewport has a real width to fill.
    grid.show();
    QStringList shown;
    for (const GridColumn &col : grid.columns())
        if (grid.isColumnShown(col.field))
            shown << col.field;
    auto widths = [&] {
        std::vector<int> w;
        for (const QString &f : shown)
            w.push_back(grid.columnWidth(f));
        return w;
    };
    auto sum = [](const std::vector<int> &w) { return std::accumulate(w.begin(), w.end(), 0); };
    grid.resize(300, 300);
    grid.bestFit();
    const std::vector<int> fitted = widths();
    // At 300 px best fit is wider than the viewport, so bestFitFilled has to narrow every column.
    ASSERT_GT(sum(fitted), grid.view()->viewport()->width());
    grid.bestFitFilled();  // too narrow: every column gives up its share
    const std::vector<int> narrowed = widths();
    for (size_t i = 0; i < narrowed.size(); ++i)
        EXPECT_LE(narrowed[i], fitted[i]) << shown[int(i)].toStdString();
    EXPECT_EQ(sum(narrowed), grid.view()->viewport()->width());
    // Processing events lets the scroll bar take the new range; a maximum of 0 means no sideways
    // scrolling.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.view()->horizontalScrollBar()->maximum(), 0);

    // At 2400 px every column grows from its fitted width and the widths add up exactly to the
    // viewport.
    grid.resize(2400, 300);
    grid.bestFitFilled();
    const std::vector<int> filled = widths();
    int total = 0;
    for (size_t i = 0; i < filled.size(); ++i) {
        EXPECT_GE(filled[i], fitted[i]) << shown[int(i)].toStdString();
        total += filled[i];
    }
    EXPECT_EQ(total, grid.view()->viewport()->width());
    // In proportion: the widest fitted column stays the widest.
    const auto widest = std::max_element(fitted.begin(), fitted.end()) - fitted.begin();
    EXPECT_EQ(std::max_element(filled.begin(), filled.end()) - filled.begin(), widest);
}

TEST_F(GridTest, FootersUseTheDisplayFormatOverFilteredRecords)
{
    // Count of BARKOD is 5; ADI declares no footer, so its footer is empty.
    EXPECT_EQ(grid.footerText(u"BARKOD"), "5");
    EXPECT_EQ(grid.footerText(u"NETTUTAR"), "1.345,00");  // 1234.5 + 10.004 + 0.5 + 100, null skipped
    EXPECT_EQ(grid.footerText(u"MIKTAR"), "3,00");        // (2+1+3+4+5) / 5
    EXPECT_EQ(grid.footerText(u"ADI"), "");

    // Filtering by the description "Yok" keeps Veli's two lines: 10.004 + 100 = 110.004 shows
    // "110,00".
    EXPECT_EQ(grid.filterValues(u"DEPO2"), QStringList({"Var", "Yok"}));  // descriptions, not values
    grid.setFilter(u"DEPO2", {"Yok"});
    EXPECT_TRUE(grid.isFiltered());
    EXPECT_EQ(grid.visibleRecordCount(), 2);
    EXPECT_EQ(grid.footerText(u"BARKOD"), "2");
    EXPECT_EQ(grid.footerText(u"NETTUTAR"), "110,00");
    EXPECT_EQ(grid.cellText(0, u"BARKOD"), "AB-200");

    // numbers are offered in numeric order and matched by their shown text
    EXPECT_EQ(grid.filterValues(u"MIKTAR"), QStringList({"1,00", "2,00", "3,00", "4,00", "5,00"}));
    // The MIKTAR filter is added to the DEPO2 one: of the lines with 4 and 5 only ÇE-400 is "YOK",
    // so one remains.
    grid.setFilter(u"MIKTAR", {"4,00", "5,00"});  // both filters hold
    EXPECT_EQ(grid.visibleRecordCount(), 1);
    EXPECT_EQ(grid.footerText(u"BARKOD"), "1");

    grid.clearFilter();
    EXPECT_FALSE(grid.isFiltered());
    EXPECT_EQ(grid.visibleRecordCount(), kCount);
    EXPECT_EQ(grid.footerText(u"NETTUTAR"), "1.345,00");
}

TEST_F(GridTest, ChooserOffersOnlyOfferedColumnsAndRoleSwitchesChangeThat)
{
    // Every column that is not fixed is offered, hidden ones included; SEC and KURTL are fixed.
    EXPECT_EQ(grid.chooserFields(),
              QStringList({"DURUM", "DEPO2", "BARKOD", "ADI", "MIKTAR", "NETTUTAR", "SATICI", "OLMAYAN"}));
    // Withdrawing DURUM and offering KURTL, although fixed, change what the chooser lists.
    grid.setColumnOffered(u"DURUM", false);  // a role that must not see the status
    grid.setColumnShown(u"DURUM", false);
    grid.setColumnOffered(u"KURTL", true);
    EXPECT_FALSE(grid.chooserFields().contains("DURUM"));
    EXPECT_TRUE(grid.chooserFields().contains("KURTL"));

    std::unique_ptr<QMenu> menu(grid.createColumnChooser(&grid));
    QStringList titles;
    QAction *satici = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->isCheckable())
            titles << a->text();
        if (a->text() == "SATICI")  // no caption: the field name
            satici = a;
    }
    // Checkable actions use the caption or, without one, the field name, in declaration order.
    EXPECT_EQ(titles,
              QStringList({"Depo", "Barkod", "Açıklama", "Miktar", "Net Tutar", "SATICI", "KURTL", "Yok Alan"}));
    ASSERT_NE(satici, nullptr);
    EXPECT_FALSE(satici->isChecked());
    satici->setChecked(true);  // the user shows an offered hidden column
    EXPECT_TRUE(grid.isColumnShown(u"SATICI"));
    EXPECT_EQ(grid.cellText(0, u"OLMAYAN"), "");  // a field the answer lacks shows empty
}

// Per-kind visibility declared on the column: on-kinds show and offer it,
// off-kinds hide and withdraw it, every other kind keeps the declaration.
TEST_F(GridTest, UserKindAppliesTheColumnsDeclaredForIt)
{
    using C = GridColumn;
    // DURUM is off for kind 3 and KALAN, hidden and fixed, is on for kinds 1 and 2. Other kinds
    // keep the declaration, so KALAN stays hidden and unoffered there.
    const struct {
        int kind;
        bool kalanShown, kalanOffered, durumShown, durumOffered;
    } cases[] = {
        {0, false, false, true, true},   {1, true, true, true, true},   {2, true, true, true, true},
        {3, false, false, false, false}, {4, false, false, true, true},
    };
    for (const auto &c : cases) {
        // A fresh Grid for each kind keeps one case's result out of the next.
        Grid g;
        g.setColumns({C("DURUM", "Durum").offFor({3}), C("KALAN", "Kalan").hidden().fixed().onFor({1, 2}),
                      C("BARKOD", "Barkod")});
        g.applyUserKind(c.kind);
        EXPECT_EQ(g.isColumnShown(u"KALAN"), c.kalanShown) << c.kind;
        EXPECT_EQ(g.chooserFields().contains("KALAN"), c.kalanOffered) << c.kind;
        EXPECT_EQ(g.isColumnShown(u"DURUM"), c.durumShown) << c.kind;
        EXPECT_EQ(g.chooserFields().contains("DURUM"), c.durumOffered) << c.kind;
        EXPECT_TRUE(g.isColumnShown(u"BARKOD")) << c.kind;
    }
}

TEST_F(GridTest, IncrementalSearchFindsNextRowOfFocusedColumn)
{
    grid.show();
    QTableView *view = grid.view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, grid.columnIndex(u"BARKOD")));
    // The search starts in the focused BARKOD column, ignores case and moves to the first row
    // whose text starts with what was typed.
    type(view, "ab-2");
    EXPECT_EQ(grid.cellText(view->currentIndex().row(), u"BARKOD"), "AB-200");
    EXPECT_EQ(grid.searchText(), "ab-2");
    EXPECT_EQ(ds.recNo(), 1);  // the focused row is the dataset's current record

    // A character that matches nothing is dropped from the search text.
    type(view, "x");  // no row starts with AB-2X: nothing moves
    EXPECT_EQ(grid.searchText(), "ab-2");
    EXPECT_EQ(grid.cellText(view->currentIndex().row(), u"BARKOD"), "AB-200");

    // Escape clears the search text, so the next typing starts a new search.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(grid.searchText(), "");
    type(view, "ce");  // Turkish letters fold: "ce" finds "ÇE-400"
    EXPECT_EQ(grid.cellText(view->currentIndex().row(), u"BARKOD"), "ÇE-400");
    QTest::keyClick(view, Qt::Key_Escape);

    view->setCurrentIndex(view->model()->index(0, grid.columnIndex(u"ADI")));
    type(view, "iç");  // search runs in the focused column, wrapping past the end
    EXPECT_EQ(grid.cellText(view->currentIndex().row(), u"ADI"), "İÇ LASTİK");
}

TEST_F(GridTest, IncrementalSearchSurvivesModifierKeysAlone)
{
    grid.show();
    QTableView *view = grid.view();
    view->setFocus();
    for (Qt::Key modifier :
         {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr, Qt::Key_CapsLock}) {
        QTest::keyClick(view, Qt::Key_Escape);
        view->setCurrentIndex(view->model()->index(0, grid.columnIndex(u"BARKOD")));
        // Capitals typed with Shift, and the modifier pressed and released alone between characters.
        for (char ch : {'A', 'B', '-', '2'}) {
            // Each modifier is pressed and released on its own before every character; none of
            // them may reset the search.
            QTest::sendKeyEvent(QTest::Press, view, modifier, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, view, modifier, QString(), Qt::NoModifier);
            // Letters come with Shift, so the search text keeps the capitals "AB-2".
            QTest::keyClick(view, ch, std::isalpha(ch) ? Qt::ShiftModifier : Qt::NoModifier);
        }
        EXPECT_EQ(grid.searchText(), "AB-2") << modifier;
        EXPECT_EQ(grid.cellText(view->currentIndex().row(), u"BARKOD"), "AB-200") << modifier;
    }
}

TEST_F(GridTest, PictureListMapsValuesAndDrawsOnlyThePicture)
{
    const struct {
        const char *barkod;
        QColor colour;
        const char *description;
    } cases[] = {{"AB-100", kVar, "Var"}, {"AB-200", kYok, "Yok"}, {"CD-300", kAra, "Ara"}, {"ÇE-400", Qt::cyan, ""}};
    // Rows 30 px high give room for the picture; the screenshot is taken once after showing.
    grid.setRowHeight(30);
    grid.show();
    const QImage shot = grid.grab().toImage();
    QTableView *view = grid.view();
    for (const auto &c : cases) {
        const int row = viewRowOfBarkod(c.barkod);
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid.cellText(row, u"DURUM"), QString::fromUtf8(c.description)) << c.barkod;
        const QRect cell = view->visualRect(view->model()->index(row, grid.columnIndex(u"DURUM")));
        // visualRect is in viewport coordinates, mapped to the grid's because the screenshot is of
        // the grid.
        const QPoint centre = view->viewport()->mapTo(&grid, cell.center());
        // The centre pixel must be the picture's colour, with no description text drawn over it.
        EXPECT_EQ(shot.pixelColor(centre), c.colour) << c.barkod;
    }
}

TEST_F(GridTest, CheckBoxReadsOneAsTickedAndFollowsEdits)
{
    // The SEC values of kLines in order; only 1 counts as ticked.
    const int seen[] = {1, 0, 1, 0, 0};
    for (int r = 0; r < kCount; ++r)
        EXPECT_EQ(grid.isChecked(viewRowOfBarkod(kLines[r].barkod), u"SEC"), seen[r] == 1) << r;
    EXPECT_EQ(grid.cellText(viewRowOfBarkod("AB-100"), u"SEC"), "1");

    // One edit must give one dataChanged whose first index is the edited record's view row.
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(ds.locate(u"BARKOD", "AB-200"));
    ds.field(u"SEC").setValue(1);
    EXPECT_TRUE(grid.isChecked(viewRowOfBarkod("AB-200"), u"SEC"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), viewRowOfBarkod("AB-200"));
    // A null value unticks the box.
    ds.field(u"SEC").setValue(QVariant());  // empty counts as not ticked
    EXPECT_FALSE(grid.isChecked(viewRowOfBarkod("AB-200"), u"SEC"));
}

TEST_F(GridTest, GroupingAddsGroupRowsFootersAndCollapses)
{
    auto action = [](QMenu *menu, const QString &text) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    std::unique_ptr<QMenu> plain(grid.createHeaderMenu(grid.columnIndex(u"SATICI"), &grid));
    // The grouping action appears only after setGroupingAllowed(true).
    EXPECT_EQ(action(plain.get(), "Bu Kolona Göre Grupla"), nullptr);  // grids group only where allowed
    grid.setGroupingAllowed(true);
    std::unique_ptr<QMenu> menu(grid.createHeaderMenu(grid.columnIndex(u"SATICI"), &grid));
    ASSERT_NE(action(menu.get(), "Bu Kolona Göre Grupla"), nullptr);
    action(menu.get(), "Bu Kolona Göre Grupla")->trigger();
    // Ali: 3 records, Veli: 2 records; each group has a header and a footer row
    ASSERT_EQ(grid.visibleRowCount(), 2 + 3 + 2 + 2);
    const GridModel &m = *grid.model();
    EXPECT_EQ(m.rowAt(0).kind, GridModel::GroupRow);
    // The group row reads field, value and record count.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), "SATICI : Ali (3)");
    EXPECT_EQ(m.rowAt(4).kind, GridModel::GroupFooterRow);
    const int barkod = grid.columnIndex(u"BARKOD"), tutar = grid.columnIndex(u"NETTUTAR");
    EXPECT_EQ(m.data(m.index(4, barkod), Qt::DisplayRole).toString(), "3");
    // Ali's amounts 1234.5 + 0.5 + null sum to "1.235,00"; Veli's footer at row 8 is "110,00", and
    // the grand footer still covers all five.
    EXPECT_EQ(m.data(m.index(4, tutar), Qt::DisplayRole).toString(), "1.235,00");
    EXPECT_EQ(m.data(m.index(8, tutar), Qt::DisplayRole).toString(), "110,00");
    EXPECT_EQ(grid.footerText(u"NETTUTAR"), "1.345,00");

    grid.collapseAll();
    // Collapsed, each group keeps its header and footer; a group row maps to no record, so
    // recordAt gives -1.
    EXPECT_EQ(grid.visibleRowCount(), 4);  // one line and its footer per seller
    EXPECT_EQ(grid.recordAt(0), -1);
    grid.expandAll();
    EXPECT_EQ(grid.visibleRowCount(), 9);
    // An empty field name removes the grouping.
    grid.groupBy(u"");
    EXPECT_EQ(grid.visibleRowCount(), kCount);
}

TEST_F(GridTest, HeaderClickSortsKeepingTheFocusedRecordAndAutoWidthFills)
{
    grid.show();
    QHeaderView *header = grid.view()->horizontalHeader();
    ASSERT_TRUE(ds.locate(u"BARKOD", "CD-300"));
    // The focused record is CD-300, record 2.
    grid.setFocusedRecord(ds.recNo());
    const int miktar = grid.columnIndex(u"MIKTAR");
    // 10 px into the MIKTAR section, so the click lands on that header.
    const QPoint centre(header->sectionViewportPosition(miktar) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    QStringList order;
    for (int r = 0; r < grid.visibleRowCount(); ++r)
        order << grid.cellText(r, u"MIKTAR");
    EXPECT_EQ(order, QStringList({"1,00", "2,00", "3,00", "4,00", "5,00"}));
    // A second click sorts descending; the focused record and the dataset's cursor stay on CD-300.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);  // again: descending
    EXPECT_EQ(grid.cellText(0, u"MIKTAR"), "5,00");
    EXPECT_EQ(grid.focusedRecord(), 2);  // still CD-300
    EXPECT_EQ(ds.field(u"BARKOD").asText(), "CD-300");

    // Sorting follows the Turkish alphabet: İ after F, Ş after K.
    grid.sortBy(u"ADI");  // the Turkish alphabet, not byte order
    order.clear();
    for (int r = 0; r < grid.visibleRowCount(); ++r)
        order << grid.cellText(r, u"ADI");
    EXPECT_EQ(order, QStringList({"FREN BALATASI", "İÇ LASTİK", "KAPI KOLU", "ŞANZIMAN", "YAĞ FİLTRESİ"}));

    // With sorting off, a header click leaves the ADI order in place.
    grid.setSortingAllowed(false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(grid.cellText(0, u"ADI"), "FREN BALATASI");

    // With auto width, resizing spreads the shown columns over the whole viewport.
    grid.setAutoWidth(true);
    grid.resize(1200, 300);
    int total = 0;
    for (const GridColumn &col : grid.columns())
        total += grid.isColumnShown(col.field) ? grid.columnWidth(col.field) : 0;
    EXPECT_EQ(total, grid.view()->viewport()->width());
}

TEST_F(GridTest, DatasetGoingAwayLeavesAnEmptyGrid)
{
    // Deleting the grid's dataset must clear dataset() and the rows while painting and footers go
    // on.
    auto *own = new Dataset;
    own->load(lineTable());
    grid.setDataset(own);
    grid.show();
    ASSERT_EQ(grid.visibleRowCount(), kCount);
    delete own;
    EXPECT_EQ(grid.dataset(), nullptr);
    EXPECT_EQ(grid.visibleRowCount(), 0);
    EXPECT_EQ(grid.footerText(u"BARKOD"), "0");
    EXPECT_FALSE(grid.grab().isNull());
}

// ---- export ----

QJsonObject readBack(const QString &path)
{
    // Loads the workbook with openpyxl and prints each cell's value and number format as JSON;
    // default=str turns other values into text.
    const char *script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
rows = [[c.value for c in r] for r in ws.iter_rows()]
fmts = [[c.number_format for c in r] for r in ws.iter_rows()]
print(json.dumps({"rows": rows, "formats": fmts}, default=str))
)";
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, path});
    // A failure is recorded, and the JSON of whatever output came back is still returned.
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        ADD_FAILURE() << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

TEST_F(GridTest, ExportWritesEveryRecordWithFormatsAndDescriptions)
{
    QTemporaryDir dir;
    // Filter, grouping, collapse and a moved column: the export still writes every record,
    // grouped, in the on-screen column order.
    grid.setFilter(u"DEPO2", {"Yok"});  // filters and collapsed groups do not limit the export
    grid.groupBy(u"SATICI");
    grid.collapseAll();
    // ADI moves to the front, so "Açıklama" is the first exported column; hidden columns are left
    // out.
    grid.view()->horizontalHeader()->moveSection(grid.columnIndex(u"ADI"), 0);
    const QString path = dir.filePath("liste.xlsx");
    ExcelYaz(grid, path);

    const QJsonObject book = readBack(path);
    const QJsonArray rows = book["rows"].toArray();
    const QJsonArray formats = book["formats"].toArray();
    // header, 2 groups x (group row + records + group footer), grand footer
    ASSERT_EQ(rows.size(), 1 + 2 + kCount + 2 + 1);
    EXPECT_EQ(rows[0].toArray().toVariantList(),
              QVariantList({"Açıklama", "Seç", "Durum", "Depo", "Barkod", "Miktar", "Net Tutar"}));
    EXPECT_EQ(rows[1].toArray()[0].toString(), "SATICI : Ali (3)");
    const QJsonArray first = rows[2].toArray();  // Ali's first record
    EXPECT_EQ(first[0].toString(), "FREN BALATASI");
    // The check box is written as the number 1, and picture cells as their descriptions.
    EXPECT_EQ(first[1].toDouble(), 1);
    EXPECT_EQ(first[2].toString(), "Var");
    EXPECT_EQ(first[3].toString(), "Var");
    EXPECT_EQ(first[4].toString(), "AB-100");
    EXPECT_EQ(first[6].toDouble(), 1234.5);
    // Double columns carry the spreadsheet form of the display format, "#,##0.00".
    EXPECT_EQ(formats[2].toArray()[6].toString(), "#,##0.00");
    EXPECT_EQ(formats[2].toArray()[5].toString(), "#,##0.00");
    // rows[4] is AB-150, Ali's third line, whose amount is null.
    EXPECT_TRUE(rows[4].toArray()[6].isNull());  // a null amount stays an empty cell
    const QJsonArray aliFooter = rows[5].toArray();
    EXPECT_EQ(aliFooter[4].toDouble(), 3);
    EXPECT_EQ(aliFooter[6].toDouble(), 1235.0);
    QStringList barkods;
    for (int r = 1; r < rows.size(); ++r)
        barkods << rows[r].toArray()[4].toString();
    for (const Line &l : kLines)
        EXPECT_TRUE(barkods.contains(QString::fromUtf8(l.barkod))) << l.barkod;
    const QJsonArray total = rows[rows.size() - 1].toArray();
    // The grand total is the exact sum 1345.004, not the rounded display text.
    EXPECT_NEAR(total[6].toDouble(), 1345.004, 1e-9);
    EXPECT_EQ(total[4].toDouble(), kCount);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"liste.xlsx"}));  // no temp left
}

TEST_F(GridTest, ExcelKaydetNamesCancelsAndReportsFailures)
{
    // An ".xls" extension in any case gets an "x" added, keeping its case; any other or no
    // extension gets ".xlsx" added.
    const struct {
        const char *chosen, *written;
    } names[] = {{"/x/a.xls", "/x/a.xlsx"},
                 {"/x/a", "/x/a.xlsx"},
                 {"/x/a.xlsx", "/x/a.xlsx"},
                 {"/x/a.XLS", "/x/a.XLSx"},
                 {"/x/rapor.2026", "/x/rapor.2026.xlsx"}};
    for (const auto &n : names)
        EXPECT_EQ(ExcelDosyaAdi(n.chosen), n.written);

    QTemporaryDir dir;
    QStringList messages;
    int replaceAnswer = SonucHayir;
    // Captured messages are collected; questions are answered with replaceAnswer, everything else
    // with SonucTamam.
    test::MesajYakalama yakalama([&](const MesajIstegi &m) {
        messages << m.metin;
        return m.tip == Soru ? replaceAnswer : int(SonucTamam);
    });
    QString answer;
    QString filterSeen;
    // The real file dialog comes back also when an assertion below ends the test.
    struct SorucuGeriAl {
        KayitDosyasiSorucu onceki;
        ~SorucuGeriAl() { KayitDosyasiSorucuAyarla(std::move(onceki)); }
    } sorucuGeriAl{KayitDosyasiSorucuAyarla([&](QWidget *, const QString &filter) {
        filterSeen = filter;
        return answer;
    })};

    // An empty answer is a cancel: false, no file and no message.
    answer.clear();  // cancelled
    EXPECT_FALSE(ExcelKaydet(grid));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(filterSeen, "Excel (*.xlsx)");  // the format really written

    // Chosen "sepet.xls" writes "sepet.xlsx": header, five records and footer, 7 rows.
    answer = dir.filePath("sepet.xls");
    EXPECT_TRUE(ExcelKaydet(grid));
    EXPECT_TRUE(QFile::exists(dir.filePath("sepet.xlsx")));
    EXPECT_EQ(readBack(dir.filePath("sepet.xlsx"))["rows"].toArray().size(), 1 + kCount + 1);
    EXPECT_TRUE(messages.isEmpty());

    // "sepet.xls" again: the question names the file that would be replaced, and
    // "Hayır" leaves it as it was.
    QFile eski(dir.filePath("sepet.xlsx"));
    // The file is overwritten with "eski" so that a replacement can be seen.
    ASSERT_TRUE(eski.open(QIODevice::WriteOnly));
    eski.write("eski");
    eski.close();
    EXPECT_FALSE(ExcelKaydet(grid));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "\"sepet.xlsx\" dosyası zaten var.\r\nDeğiştirmek istiyor musunuz?");
    ASSERT_TRUE(eski.open(QIODevice::ReadOnly));
    EXPECT_EQ(eski.readAll(), "eski");
    eski.close();
    // Answering Evet replaces the file with a real export.
    replaceAnswer = SonucEvet;
    EXPECT_TRUE(ExcelKaydet(grid));
    EXPECT_EQ(readBack(dir.filePath("sepet.xlsx"))["rows"].toArray().size(), 1 + kCount + 1);
    messages.clear();

    // A folder that does not exist: false, one message naming the path, and no file.
    answer = dir.filePath("yok/klasor/sepet.xlsx");
    EXPECT_FALSE(ExcelKaydet(grid));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(dir.filePath("yok/klasor/sepet.xlsx"))) << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("yok/klasor/sepet.xlsx")));
}

TEST_F(GridTest, ExcelKaydetStartsInDocumentsAndSavesAnOrdinaryFile)
{
    QTemporaryDir dir;
    // A home of the test's own, so that the documents folder is known.
    const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_CONFIG_HOME");
    struct OrtamGeriAl {
        QByteArray home, xdg;
        ~OrtamGeriAl()
        {
            qputenv("HOME", home);
            if (xdg.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", xdg);
        }
    } ortamGeriAl{home, xdg};
    // HOME points at the temporary folder and XDG_CONFIG_HOME is removed, so the documents
    // location comes from this HOME.
    qputenv("HOME", QFile::encodeName(dir.path()));
    qunsetenv("XDG_CONFIG_HOME");

    // The real dialog: where it starts, with and without a documents folder.
    KayitDosyasiSorucu onceki = KayitDosyasiSorucuAyarla({});
    struct SorucuGeriAl {
        KayitDosyasiSorucu onceki;
        ~SorucuGeriAl() { KayitDosyasiSorucuAyarla(std::move(onceki)); }
    } sorucuGeriAl{std::move(onceki)};
    // A 10 ms timer runs inside the dialog's event loop, records the folder of the active modal
    // QFileDialog and rejects it, so ExcelKaydet returns false.
    const auto baslangic = [this] {
        QString klasor;
        QTimer kapatici;
        QObject::connect(&kapatici, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                klasor = d->directory().absolutePath();
                d->reject();
            }
        });
        kapatici.start(10);
        EXPECT_FALSE(ExcelKaydet(grid));
        return klasor;
    };
    EXPECT_EQ(baslangic(), dir.path());  // no documents folder: home
    // Once Documents exists, the dialog starts there.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Documents"));
    EXPECT_EQ(baslangic(), dir.filePath("Documents"));

    // The saved file is readable like any other: a new one by the umask, an
    // overwritten one keeps its permissions.
    struct MaskeGeriAl {
        // With umask 027 a new file gets 0666 & ~027 = 0640; the file first set to 0604 must keep
        // 0604 after being overwritten.
        mode_t eski = ::umask(027);
        ~MaskeGeriAl() { ::umask(eski); }
    } maskeGeriAl;
    const struct {
        const char *ad;
        int oncekiIzinler;  // -1: a new file
        int izinler;
    } dosyalar[] = {{"yeni.xlsx", -1, 0640}, {"eski.xlsx", 0604, 0604}};
    // The replace question for the existing file is answered Evet.
    test::MesajYakalama degistir([](const MesajIstegi &) { return int(SonucEvet); });
    for (const auto &d : dosyalar) {
        const QString path = dir.filePath(d.ad);
        if (d.oncekiIzinler >= 0) {
            // An existing file is created empty and given its permissions first.
            QFile(path).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(path).constData(), d.oncekiIzinler);
        }
        KayitDosyasiSorucuAyarla([&](QWidget *, const QString &) { return path; });
        EXPECT_TRUE(ExcelKaydet(grid)) << d.ad;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << d.ad;
        // Only the permission bits are compared; a failure prints them in octal.
        EXPECT_EQ(st.st_mode & 07777, mode_t(d.izinler)) << d.ad << " " << std::oct << (st.st_mode & 07777);
    }
}

// ---- detach / attach ----

TEST_F(GridTest, DetachedGridNeverReadsWhileAWorkerRefills)
{
    std::atomic<int> painted{0};
    using C = GridColumn;
    // The second column has no field and is painted only by the callback, which counts its calls.
    grid.setColumns({C("BARKOD", "Barkod"), C({}, "Fiyat Bilgisi").drawn([&](QPainter &p, const CellPaint &cell) {
                         ++painted;
                         p.fillRect(cell.rect, cell.background);
                     })});
    grid.show();
    grid.grab();
    ASSERT_GT(painted.load(), 0);

    // Detached, the grid shows no rows and must not paint from the dataset.
    grid.detach();
    EXPECT_EQ(grid.visibleRowCount(), 0);
    painted = 0;
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    std::atomic<bool> done{false};
    // The worker reloads the dataset 100 times with controls disabled while the main thread keeps
    // painting.
    std::thread worker([&] {
        ds.disableControls();
        for (int round = 0; round < 50; ++round) {
            wire::Table t = lineTable();
            // Only the first two columns get 200 more values, so the columns differ in length.
            for (int i = 0; i < 200; ++i)
                t.columns[1].appendText("EK"), t.columns[0].appendText("X");
            ds.load(std::move(t));  // columns of unequal length: half-filled on purpose
            ds.load(lineTable());
        }
        ds.enableControls();
        done = true;
    });
    // The main thread grabs and processes events until the worker finishes.
    while (!done) {
        grid.grab();
        QCoreApplication::processEvents();
    }
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.load(), 0);
    EXPECT_EQ(grid.visibleRowCount(), 0);

    grid.attach();
    // Attaching gives exactly one modelReset and shows the five rows of the last load.
    EXPECT_EQ(resets.count(), 1);  // one reset, one drawing
    EXPECT_EQ(grid.visibleRowCount(), kCount);
    grid.grab();
    EXPECT_GT(painted.load(), 0);
}

TEST_F(GridTest, OwnRowsForAnUnboundGrid)
{
    Grid own;
    using C = GridColumn;
    // RESIM is an image column sized 605; the two hidden fixed columns keep the chooser to RESIM.
    own.setColumns({C("RESIM").image().sized(605), C("BASLIK").hidden().fixed(), C("ARAMA").hidden().fixed()});
    own.detach();
    // Rows added while detached appear only after attach().
    own.addRow({QVariant::fromValue(solid(kVar).scaled(605, 405)), "Kampanya", "#KAMPANYA#"});
    own.addRow({QVariant(), "Yeni ürünler", "#YENİ#"});
    EXPECT_EQ(own.visibleRowCount(), 0);
    own.attach();
    ASSERT_EQ(own.visibleRowCount(), 2);
    EXPECT_EQ(own.rowValue(1, u"ARAMA").toString(), "#YENİ#");
    EXPECT_EQ(own.chooserFields(), QStringList({"RESIM"}));
    QSignalSpy dbl(&own, &Grid::recordDoubleClicked);
    own.resize(700, 500);
    own.show();
    QTableView *view = own.view();
    const QRect cell = view->visualRect(view->model()->index(0, 0));
    // A double click on the first cell emits recordDoubleClicked with row 0.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 0);
    own.clearRows();
    EXPECT_EQ(own.visibleRowCount(), 0);
}

}  // namespace

// Best fit keeps a footer sum that is wider than every cell of its column whole.
TEST_F(GridTest, BestFitKeepsFooterSumsWhole)
{
    wire::Table t;
    t.addColumn(ColumnInfo{"TUTAR", FieldType::Double});
    for (int i = 0; i < 20; ++i)
        t.columns[0].appendReal(9999999.99);
    Dataset tutarlar;
    tutarlar.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    tutarlar.load(std::move(t));
    SayiFormatiAyarla(tutarlar);
    Grid g;
    g.setColumns({GridColumn("TUTAR").footer(Summary::Sum)});
    g.setFooterShown(true);
    g.setDataset(&tutarlar);
    g.resize(600, 300);
    g.show();
    g.bestFit();
    const QString toplam = g.footerText(u"TUTAR");
    ASSERT_EQ(toplam, "199.999.999,80");
    // The fitted width must hold the footer text plus 8 px.
    EXPECT_GE(g.columnWidth(u"TUTAR"), QFontMetrics(g.font()).horizontalAdvance(toplam) + 8);
}
