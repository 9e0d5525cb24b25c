#include "procedures/common/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <atomic>
#include <cstring>

namespace VelmoraDll {

namespace {

// Qt's source texts as its widgets ask for them, and the Croatian the program shows.
struct Row {
    const char* qt;
    const char* hr;
};
constexpr Row kCroatian[] = {
    // Message boxes and button boxes.
    {"OK", "OK"}, {"&OK", "&OK"}, {"&Yes", "&Da"}, {"&No", "&Ne"}, {"Yes", "Da"}, {"No", "Ne"},
    {"Cancel", "Prekid"}, {"&Cancel", "&Prekid"}, {"Close", "Zatvori"}, {"&Close", "&Zatvori"}, {"Abort", "Prekini"},
    {"Retry", "Probaj opet"}, {"Ignore", "Zanemari"}, {"Help", "Upute"}, {"Apply", "Primijeni"}, {"Save", "Spremi"},
    {"&Save", "&Spremi"}, {"Open", "Otvori"}, {"&Open", "&Otvori"}, {"Discard", "Odbaci"}, {"Reset", "Poništi"},
    {"Restore Defaults", "Vrati zadano"}, {"Save All", "Spremi sve"}, {"Yes to &All", "Da za &sve"},
    {"N&o to All", "N&e za sve"}, {"Close without Saving", "Zatvori bez spremanja"}, {"Show Details...", "Prikaži detalje..."},
    {"Hide Details...", "Sakrij detalje..."}, {"End program", "Završi program"}, {"Go on", "Nastavi"},
    // The file dialog.
    {"Look in:", "Traži u:"}, {"File &name:", "&Naziv datoteke:"}, {"Files of type:", "Vrsta datoteka:"},
    {"Save As", "Spremi kao"}, {"Directory:", "Mapa:"}, {"&Choose", "&Odaberi"}, {"Find Directory", "Odaberi mapu"},
    {"Back", "Natrag"}, {"Forward", "Naprijed"}, {"Parent Directory", "Mapa iznad"}, {"Create New Folder", "Nova mapa"},
    {"New Folder", "Nova mapa"}, {"List View", "Popis"}, {"Detail View", "Detalji"}, {"Name", "Naziv"}, {"Size", "Veličina"},
    {"Type", "Vrsta"}, {"Kind", "Vrsta"}, {"Date Modified", "Promijenjeno"}, {"My Computer", "Računalo"},
    {"Computer", "Računalo"}, {"Recent Places", "Nedavna mjesta"}, {"Sidebar", "Bočna traka"}, {"Files", "Datoteke"},
    {"Directories", "Mape"}, {"All Files (*)", "Sve datoteke (*)"}, {"&Rename", "P&reimenuj"}, {"&Delete", "&Obriši"},
    {"Show &hidden files", "Prikaži &skrivene datoteke"}, {"&New Folder", "&Nova mapa"}, {"File Folder", "Mapa"},
    {"Folder", "Mapa"}, {"Drive", "Pogon"}, {"File", "Datoteka"}, {"Unknown", "Nepoznato"},
    // The editing menu of entries and text fields.
    {"&Undo", "&Poništi"}, {"&Redo", "&Ponovi"}, {"Cu&t", "&Izreži"}, {"&Copy", "&Kopiraj"}, {"&Paste", "&Zalijepi"},
    {"Delete", "Obriši"}, {"Select All", "Odaberi sve"}, {"Copy &Link Location", "Kopiraj &poveznicu"},
    // The print preview.
    {"Print Preview", "Pregled ispisa"}, {"Print", "Ispis"}, {"Page setup", "Postavke stranice"},
    {"Next page", "Sljedeća stranica"}, {"Previous page", "Prethodna stranica"}, {"First page", "Prva stranica"},
    {"Last page", "Zadnja stranica"}, {"Fit width", "Prilagodi širini"}, {"Fit page", "Cijela stranica"},
    {"Zoom in", "Povećaj"}, {"Zoom out", "Smanji"}, {"Portrait", "Uspravno"}, {"Landscape", "Položeno"},
    {"Show single page", "Jedna stranica"}, {"Show facing pages", "Dvije stranice"},
    {"Show overview of all pages", "Sve stranice"}, {"Export to PDF", "Izvoz u PDF"},
    // The print dialog, where Qt's own Croatian has no word.
    {"Double Sided Printing", "Obostrani ispis"},
    // The library's own windows that ask Qt for their texts: the picker of a list's cell, the
    // saved queries, the toolbar and the text editor.
    {"Choose", "Odaberi"}, {"Query Name", "Naziv upita"}, {"&Query Name:", "&Naziv upita:"}, {"Ok", "OK"},
    {"Error!", "Greška!"}, {"Query List", "Popis upita"}, {"Select", "Odaberi"}, {"&Up", "&Gore"},
    {"&Down", "&Dolje"}, {"&Hide/Show", "&Sakrij/prikaži"}, {"Customize", "Prilagodi"}, {"Cut", "Izreži"},
    {"Copy", "Kopiraj"}, {"Paste", "Zalijepi"}, {"Undo", "Poništi"}, {"Redo", "Ponovi"}, {"Find", "Traži"},
    {"Replace", "Zamijeni"}, {"New", "Novo"}, {"Bullets", "Grafičke oznake"}, {"Numbers", "Numeriranje"},
    {"Indents", "Uvlake"}, {"Tabs", "Tabulatori"}, {"Justify", "Obostrano"}, {"Left", "Lijevo"},
    {"Center", "Centrirano"}, {"Right", "Desno"},
};

class ProgramTexts : public QTranslator {
public:
    std::atomic<int> language{0};
    QString translate(const char*, const char* source, const char*, int) const override
    {
        const char* t = qtText(source, language);
        return t == source ? QString() : QString::fromUtf8(t);
    }
    bool isEmpty() const override { return false; }
};

ProgramTexts* texts()
{
    static ProgramTexts* t = new ProgramTexts; // lives as long as the application's translators
    return t;
}

// Qt's own translation of its windows (the print and file dialogs among them), under the
// program's table, which keeps the words the program uses elsewhere.
QTranslator* qtCatalogue()
{
    static QTranslator* t = new QTranslator;
    return t;
}

} // namespace

const char* qtText(const char* source, int language)
{
    if (!source || language != 1)
        return source;
    for (const Row& r : kCroatian)
        if (std::strcmp(r.qt, source) == 0)
            return r.hr;
    return source;
}

void useLanguageForQt(int language)
{
    switch (language) {
    case 1: QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia)); break;
    case 2: QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); break;
    case 3: QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); break;
    default: break; // Qt's own texts only; the locale stays
    }
    if (!QCoreApplication::instance())
        return;
    texts()->language = language;
    QCoreApplication::removeTranslator(texts());
    QCoreApplication::removeTranslator(qtCatalogue());
    const char* catalogue = language == 1 ? "qtbase_hr" : language == 3 ? "qtbase_ru" : nullptr;
    if (catalogue && qtCatalogue()->load(QLatin1String(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtCatalogue());
    if (language == 1)
        QCoreApplication::installTranslator(texts());
}

int languageForQt() { return texts()->language; }

} // namespace VelmoraDll
